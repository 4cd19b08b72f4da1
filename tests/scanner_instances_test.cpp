// Every scanner instance of the catalogue, and a new scanner of each
// instance's class: the properties the scanner base promises, checked over
// all of them, and their literal values (language, filter, ranges, identifier
// characters, options, kinds, roles, attributes with their colours and styles)
// as listed once in tests/golden/instances.txt.
// CORVANE_UPDATE_GOLDEN=1 writes that list instead (review it!).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/catalogue.h"
#include "scanner_cases.h"
#include "scanners/cpp_scanner.h"
#include "scanners/dfm_scanner.h"
#include "scanners/foxpro_scanner.h"
#include "scanners/html_scanner.h"
#include "scanners/ini_scanner.h"
#include "scanners/inno_scanner.h"
#include "scanners/java_scanner.h"
#include "scanners/jscript_scanner.h"
#include "scanners/pas_scanner.h"
#include "scanners/perl_scanner.h"
#include "scanners/php_scanner.h"
#include "scanners/vb_scanner.h"
#include "scanners/xml_scanner.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// A new scanner of the class of s, as its constructor leaves it.
template <class... Classes>
std::unique_ptr<TCustomScanner> NewOfClass(const TCustomScanner& s) {
  std::unique_ptr<TCustomScanner> made;
  ((!made && typeid(s) == typeid(Classes) ? void(made = std::make_unique<Classes>()) : void()),
   ...);
  return made;
}

std::unique_ptr<TCustomScanner> NewOfSameClass(const TCustomScanner& s) {
  return NewOfClass<TCppScanner, TDfmScanner, TFoxproScanner, THTMLScanner, TIniScanner,
                    TInnoScanner, TJavaScanner, TJScriptScanner, TPasScanner, TPerlScanner,
                    TPHPScanner, TVBScanner, TXMLScanner>(s);
}

// Every instance in creation order, each with a new scanner of its class.
struct Subject {
  TCustomScanner* instance;
  std::unique_ptr<TCustomScanner> unconfigured;
};

std::vector<Subject> Subjects(const TScannerCatalogue& catalogue) {
  std::vector<Subject> subjects;
  for (std::size_t i = 0; i < catalogue.Owner().ComponentCount(); ++i) {
    auto* s = dynamic_cast<TCustomScanner*>(catalogue.Owner().Component(i));
    if (s == nullptr) continue;
    subjects.push_back({s, NewOfSameClass(*s)});
    EXPECT_NE(subjects.back().unconfigured, nullptr) << "no class listed for " << s->Name();
  }
  return subjects;
}

// The kinds a scanner names: ordinals 0, 1, ... up to the first without a name.
int KindCount(const TCustomScanner& s) {
  int n = 0;
  while (!s.TokenKindName(n).empty()) ++n;
  return n;
}

// The extensions of a filter's patterns ("*.pas;*.inc" gives ".pas", ".inc").
std::vector<std::string> Extensions(std::string_view patterns, std::string_view separators) {
  std::vector<std::string> out;
  std::string item;
  for (char c : std::string(patterns) + separators[0]) {
    if (separators.find(c) == std::string_view::npos) {
      item += c;
      continue;
    }
    out.push_back(item.starts_with("*") ? item.substr(1) : "?" + item);
    item.clear();
  }
  return out;
}

// --- The literal values ---

std::string ColourName(TColor c) {
  static const std::pair<TColor, const char*> kNames[] = {
      {clNone, "clNone"},   {clWindow, "clWindow"}, {clWindowText, "clWindowText"},
      {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clOlive, "clOlive"},
      {clNavy, "clNavy"},   {clTeal, "clTeal"},     {clGreen, "clGreen"},
      {clGray, "clGray"},   {clSilver, "clSilver"}, {clRed, "clRed"},
      {clLime, "clLime"},   {clYellow, "clYellow"}, {clBlue, "clBlue"},
      {clWhite, "clWhite"},
  };
  for (const auto& [value, name] : kNames)
    if (value == c) return name;
  char hex[16];
  std::snprintf(hex, sizeof hex, "$%08X", static_cast<unsigned>(c));
  return hex;
}

std::string StyleName(TFontStyles style) {
  std::string out;
  for (const auto& [bit, name] :
       {std::pair{fsBold, "bold"}, std::pair{fsItalic, "italic"},
        std::pair{fsUnderline, "underline"}, std::pair{fsStrikeOut, "strikeout"}})
    if (style & bit) out += out.empty() ? name : std::string(" ") + name;
  return out.empty() ? "none" : out;
}

// The bytes of a set as runs ("0-9 A-Z _ a-z"), bytes outside printable
// ASCII as \xNN.
std::string CharRuns(const CharSet& set) {
  const auto show = [](int c) {
    if (c > ' ' && c < 0x7F) return std::string(1, static_cast<char>(c));
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    return std::string(hex);
  };
  std::string out;
  for (int c = 0; c < 256;) {
    if (!set.test(static_cast<std::size_t>(c))) {
      ++c;
      continue;
    }
    int last = c;
    while (last < 255 && set.test(static_cast<std::size_t>(last + 1))) ++last;
    if (!out.empty()) out += ' ';
    out += show(c);
    if (last > c) out += (last > c + 1 ? "-" : " ") + show(last);
    c = last + 1;
  }
  return out;
}

// The options that change how a scanner scans.
std::string OptionsOf(const TCustomScanner& s) {
  if (const auto* pas = dynamic_cast<const TPasScanner*>(&s))
    return "Delphi " + std::to_string(pas->DelphiVersion() + 1) +
           (pas->PackageSource() ? ", package source" : ", no package source");
  if (const auto* xml = dynamic_cast<const TXMLScanner*>(&s))
    return xml->WantBracesParsed() ? "braces parsed" : "braces not parsed";
  return "none";
}

// One line "key: value" for each literal value of a scanner.
std::vector<std::string> Describe(const TCustomScanner& s) {
  std::vector<std::string> lines = {
      "language: " + std::string(s.LanguageName()),
      "filter: " + s.DefaultFilter(),
      "initial range: " + std::to_string(s.GetRange()),
      "identifier characters: " + CharRuns(s.IdentifierChars()),
      "options: " + OptionsOf(s),
  };
  std::string kinds;
  for (int k = 0; k < KindCount(s); ++k) kinds += (k ? " " : "") + std::string(s.TokenKindName(k));
  lines.push_back("kinds: " + kinds);
  static const char* const kRoles[] = {"comment", "identifier", "keyword",
                                       "string",  "whitespace", "symbol"};
  std::string roles;
  for (int r = 0; r < 6; ++r) {
    const TTokenAttributes* a = s.DefaultAttribute(r);
    roles += std::string(r ? ", " : "") + kRoles[r] + " " + (a ? a->Name() : "-");
  }
  lines.push_back("roles: " + roles);
  for (int i = 0; i < s.AttributeCount(); ++i) {
    const TTokenAttributes* a = s.AttributeAt(i);
    lines.push_back("attribute " + a->Name() + ": " + ColourName(a->Foreground()) + " on " +
                    ColourName(a->Background()) + ", " + StyleName(a->Style()));
  }
  return lines;
}

// The list: each instance's values, and under a value that a new scanner of
// its class has otherwise, that value.
std::string ListOfInstances(const std::vector<Subject>& subjects) {
  std::string out =
      "# Every scanner instance of the catalogue (app/instances/), in creation order,\n"
      "# before any settings file is read. Where a new scanner of the instance's class\n"
      "# has another value, it follows as \"unconfigured\".\n"
      "# Colours: clName, or $00BBGGRR. Written by scanner_instances_test.cpp.\n";
  for (const Subject& subject : subjects) {
    const std::vector<std::string> configured = Describe(*subject.instance);
    const std::vector<std::string> unconfigured = Describe(*subject.unconfigured);
    out += "\n[" + subject.instance->Name() + "]\n";
    for (std::size_t i = 0; i < configured.size(); ++i) {
      out += configured[i] + "\n";
      if (i < unconfigured.size() && unconfigured[i] != configured[i])
        out += "  unconfigured: " + unconfigured[i].substr(unconfigured[i].find(": ") + 2) + "\n";
    }
  }
  return out;
}

TEST(ScannerInstances, LiteralValuesAreThoseListed) {
  const TScannerCatalogue catalogue;
  const std::string actual = ListOfInstances(Subjects(catalogue));
  const std::string path = std::string(CORVANE_GOLDEN_DIR) + "/instances.txt";
  if (const char* update = std::getenv("CORVANE_UPDATE_GOLDEN"); update && *update == '1') {
    test::WriteFile(path, actual);
    return;
  }
  ASSERT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(actual, test::ReadFile(path));
}

// --- The properties ---

void ExpectKindsNamed(const TCustomScanner& s) {
  const int n = KindCount(s);
  std::set<std::string_view> names;
  for (int k = 0; k < n; ++k) EXPECT_TRUE(names.insert(s.TokenKindName(k)).second) << k;
  EXPECT_TRUE(names.contains("EndOfLine"));
  EXPECT_TRUE(names.contains("Space"));
  for (int k = n; k < n + 64; ++k) EXPECT_EQ(s.TokenKindName(k), "") << k;
  EXPECT_EQ(s.TokenKindName(-1), "");
}

void ExpectAttributesSortedWithRoles(const TCustomScanner& s) {
  ASSERT_GT(s.AttributeCount(), 0);
  std::set<const TTokenAttributes*> listed;
  for (int i = 0; i < s.AttributeCount(); ++i) {
    ASSERT_NE(s.AttributeAt(i), nullptr) << i;
    listed.insert(s.AttributeAt(i));
    // Sorted by name ignoring case, no two names equal ignoring case.
    if (i > 0) {
      EXPECT_LT(CompareText(s.AttributeAt(i - 1)->Name(), s.AttributeAt(i)->Name()), 0)
          << s.AttributeAt(i - 1)->Name() << " before " << s.AttributeAt(i)->Name();
    }
  }
  EXPECT_EQ(s.AttributeAt(s.AttributeCount()), nullptr);
  EXPECT_EQ(s.AttributeAt(-1), nullptr);
  for (int r = drComment; r <= drSymbol; ++r) {
    const TTokenAttributes* a = s.DefaultAttribute(r);
    if (a != nullptr) {
      EXPECT_TRUE(listed.contains(a)) << "role " << r << " " << a->Name();
    }
  }
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);
  EXPECT_EQ(s.DefaultAttribute(drSymbol + 1), nullptr);
}

// "<description> (<extensions>)|<patterns>": the extensions in the
// parentheses are the patterns'; an offered instance puts two blanks before
// the parentheses, where its description ends (FilterDescriptions).
void ExpectFilterParses(const TCustomScanner& s, bool offered) {
  static const std::regex kFilter(R"(([^|]*[^ |])( {1,2})\(([^()|]*)\)\|([^|]+))");
  std::smatch m;
  const std::string& filter = s.DefaultFilter();
  ASSERT_TRUE(std::regex_match(filter, m, kFilter)) << filter;
  const std::vector<std::string> patterns = Extensions(m[4].str(), ";");
  EXPECT_EQ(Extensions(m[3].str(), ",;"), patterns) << filter;
  for (const std::string& ext : patterns) {
    EXPECT_GT(ext.size(), 1u) << filter;
    EXPECT_EQ(ext.find_first_not_of(".abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos)
        << ext;
  }
  if (offered) {
    EXPECT_EQ(m[2].str(), "  ") << filter;
  }
}

// An offered instance is found by its names and by each of its extensions,
// in any case (an extension two languages claim finds the first in the list).
void ExpectFoundInTheCatalogue(const TScannerCatalogue& catalogue, TCustomScanner& s) {
  EXPECT_EQ(catalogue.FindOffered(s.Name()), &s);
  EXPECT_EQ(catalogue.FindOffered(s.LanguageName()), &s);
  const std::string& filter = s.DefaultFilter();
  for (const std::string& ext : Extensions(filter.substr(filter.find('|') + 1), ";")) {
    for (const std::string& spelt : {ext, test::Upper(ext)}) {
      const TCustomScanner* found = FindByExtension(&catalogue.ByLanguage(), spelt);
      ASSERT_NE(found, nullptr) << spelt;
      if (found != &s) {
        const std::string& other = found->DefaultFilter();
        const std::vector<std::string> claimed = Extensions(other.substr(other.find('|') + 1), ";");
        EXPECT_NE(std::find(claimed.begin(), claimed.end(), ext), claimed.end())
            << spelt << " found " << found->Name();
      }
    }
  }
}

// Every attribute tells the listeners of a real change, once, and of no
// other.
void ExpectListenersHearChanges(TCustomScanner& s) {
  int calls = 0;
  const auto id = s.HookChange([&](TCustomScanner&) { ++calls; });
  for (int i = 0; i < s.AttributeCount(); ++i) {
    TTokenAttributes* a = s.AttributeAt(i);
    a->SetStyle(a->Style());
    a->SetForeground(a->Foreground());
    EXPECT_EQ(calls, i) << a->Name();
    a->SetForeground(a->Foreground() == clRed ? clBlue : clRed);
    EXPECT_EQ(calls, i + 1) << a->Name();
  }
  s.UnhookChange(id);
}

void ExpectResetRangeGivesTheInitialRange(TCustomScanner& s, int initial) {
  for (int range : {0, 1, 2, 5, 7, 99}) {
    s.SetRange(range);
    s.ResetRange();
    EXPECT_EQ(s.GetRange(), initial) << "from " << range;
  }
}

// The sample the settings page shows is the golden input sample.in of the
// instance, where it has one, and else empty.
void ExpectSampleIsTheGoldenSample(const TCustomScanner& s, const std::string& instance) {
  const fs::path sample = fs::path(CORVANE_GOLDEN_DIR) / instance / "sample.in";
  EXPECT_EQ(s.SampleSource(), fs::exists(sample) ? test::ReadFile(sample.string()) : "");
}

TEST(ScannerInstances, EveryInstanceKeepsThePromisesOfTheBase) {
  const TScannerCatalogue catalogue;
  for (const Subject& subject : Subjects(catalogue)) {
    TCustomScanner& instance = *subject.instance;
    const bool offered = instance.Name() != kPageHtmlInstance;
    for (TCustomScanner* s : {subject.instance, subject.unconfigured.get()}) {
      SCOPED_TRACE(instance.Name() + (s == subject.instance ? "" : " unconfigured"));
      ExpectKindsNamed(*s);
      ExpectAttributesSortedWithRoles(*s);
      ExpectFilterParses(*s, offered && s == subject.instance);
      ExpectSampleIsTheGoldenSample(*s, instance.Name());
      ExpectResetRangeGivesTheInitialRange(*s, subject.unconfigured->GetRange());
      ExpectListenersHearChanges(*s);
    }
    if (offered) ExpectFoundInTheCatalogue(catalogue, instance);
  }
}

}  // namespace
}  // namespace corvane

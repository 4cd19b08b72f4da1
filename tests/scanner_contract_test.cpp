// The scanning protocol every configured scanner must keep, in both
// encodings: on random lines and on the golden inputs under every option
// that changes how it scans, and on every line of one or two bytes and
// every short line of markup from every range it can start in. Tokens tile
// the line up to its first NUL and are empty only as the scanner's rules
// allow; every reported kind has a name and always the same attribute, one
// of the scanner's; the end of the line stays the end; the line leaves a
// range the scanner can start from; a scanner handed the range a line
// started in gives the same tokens and end range whatever it scanned before;
// and scanning many tokens per call gives the tokens one at a time gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "core/state_pool.h"
#include "scanners/pas_scanner.h"
#include "scanners/perl_scanner.h"
#include "scanners/php_scanner.h"
#include "scanners/xml_scanner.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// What each scanner's own rules allow beyond the protocol.
struct Allowance {
  // The ranges a line can end in (the values of the scanner's Range, 0 for
  // one that carries nothing), which are those it can start from. A line
  // started in another range may also end in that range.
  std::vector<int> ranges;
  // Ranges a line can start in though none ends there (state within a line).
  std::vector<int> otherStarts = {};
  // How many tokens without text may follow one another.
  int emptyTokensInARow = 0;
  // Kinds whose tokens have no attribute, besides EndOfLine.
  std::set<std::string_view> kindsWithoutAttribute = {};
  // For a scanner whose ranges carry more than a list can name (a current
  // syntax's terminators and nesting): whether a line may end in it.
  // `ranges` then lists ranges to start lines from.
  std::function<bool(int)> endsIn = nullptr;
};

const std::map<std::string_view, Allowance>& Allowances() {
  static const std::map<std::string_view, Allowance> allowances = [] {
    // An ampersand in a tag, then the text before an entity reference, give
    // two empty tokens; a line can start at the entity a line stopped at.
    const Allowance html = {{1, 2, 3, 4, 5, 7}, {0, 6}, 2};
    return std::map<std::string_view, Allowance>{
        {"PASCAL", {{1, 2, 3, 4, 5, 6, 7, 8}}},
        {"SEHTML", html},
        {"HTML", html},
        {"PHP", {{0, 1, 2, 3}}},
        {"PERL", {{0}}},
        {"INI", {{0}}},
        {"VisualBasic", {{0}}},
        // An empty piece of a preprocessor line before a comment.
        {"CPP", {{0, 1, 2, 3, 4, 5, 7, 10, 11}, {}, 1}},
        {"INNO", {{0}}},
        {"JAVA", {{1, 2, 3}}},
        {"JAVASCRIPT", {{0, 1}, {}, 0, {"Unknown"}}},
        // Empty names and values where a tag gives none.
        {"XML", {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}, {}, 2}},
        {"BORLANDFORM", {{1, 2}}},
        {"FOXPRO", {{0}}},
    };
  }();
  return allowances;
}

// Every state of PHP's current syntax, inside an attribute too, and the
// here- and nowdocs with a terminator from the pool; a line ends in a range
// CurrentRangeOf keeps as it is.
Allowance PhpCurrentAllowance() {
  using P = TPHPScanner;
  const int doc = InternState("EOT") << P::kDocShift;
  const int inAttribute = 1 << P::kDepthShift;
  std::vector<int> ranges = {P::CurHtml, P::CurHeredoc | doc, P::CurNowdoc | doc,
                             P::CurHeredoc | doc | inAttribute};
  for (int state : {P::CurCode, P::CurSingle, P::CurDouble, P::CurComment, P::CurBacktick})
    ranges.insert(ranges.end(), {state, state | inAttribute, state | P::kDepthMask});
  Allowance a{ranges};
  a.endsIn = [](int range) { return P::CurrentRangeOf(range) == range; };
  return a;
}

// The same for the current syntax of the instances that offer one.
const std::map<std::string_view, Allowance>& CurrentAllowances() {
  static const std::map<std::string_view, Allowance> allowances = [] {
    return std::map<std::string_view, Allowance>{
        // C++ (current): a raw string's range holds its delimiter (short
        // ones in the number, others by their pool number); a header name
        // comes next only within a line.
        {"CPP",
         {{0, 1, 2, 3, 4, 5, 7, 10, 11, 12, 12 | InternState("delimiter") << 8,
           16 | ('x' - 32) << 8 | ('y' - 32) << 15, 14},
          {13, 15},
          1,
          {},
          [](int r) {
            const int state = r & 0xFF;
            return (state == 12 && r >> 8 < kStatePoolLimit) ||
                   (state == 16 && r >> 8 != 0 && r >> 8 < 1 << 21) ||
                   (r >> 8 == 0 &&
                    (state <= 5 || state == 7 || state == 10 || state == 11 || state == 14));
          }}},
        // Java (current)
        {"JAVA", {{1, 2, 3, 4}}},
        //
        // JavaScript (current)
        // Every state with every "what came before", outside and inside
        // substitutions; a line ends in any of them, nesting through the pool.
        {"JAVASCRIPT",
         [] {
           Allowance a{{}, {}, 0, {"Unknown"}};
           // Nestings held in the range, and deeper ones in the pool.
           std::vector<int> nestings = {0, 1 << 8, 1 << 8 | 3 << 11, 1 << 8 | 2 << 9 | 5 << 19};
           for (const char* text : {"0;1;0;2;", "17;"}) nestings.push_back(InternState(text) << 9);
           // Every state in every nesting, and every state after every kind
           // of token; what came before does not depend on the nesting.
           for (const int nesting : nestings)
             for (int state = 0; state <= 4; ++state)
               for (int before = 0; before <= 6; ++before)
                 if (before == 0 || nesting == 0) a.ranges.push_back(state | before << 4 | nesting);
           a.endsIn = [](int r) {
             const auto high = static_cast<unsigned>(r) >> 8;
             const bool nesting =
                 (high & 1) ? (high >> 1 & 3) < 3 && high >> (3 + 4 * ((high >> 1 & 3) + 1)) == 0
                            : high == 0 || !StateText(static_cast<int>(high >> 1)).empty();
             return (r & 0xF) <= 4 && (r >> 4 & 0xF) <= 6 && nesting;
           };
           return a;
         }()},
        // PHP (current)
        {"PHP", PhpCurrentAllowance()},
        // Perl (current)
        // Documentation, data, here-documents waiting (one, two, an empty
        // terminator) and open strings and patterns (nested, in a second part).
        {"PERL",
         {{TPerlScanner::Normal, TPerlScanner::InPod, TPerlScanner::InData,
           TPerlScanner::InPodInData, TPerlScanner::InHereDoc | InternState(" EOF") << 8,
           TPerlScanner::InHereDoc | InternState("~END\n ") << 8,
           TPerlScanner::InHereDoc | InternState(" ") << 8, TPerlScanner::InQuote | '"' << 8,
           TPerlScanner::InQuote | 0x10 | '/' << 8,
           TPerlScanner::InQuote | 0x10 | 0x20 | 0x40 | '}' << 8,
           TPerlScanner::InQuote | 0x10 | 0x20 | '#' << 8,
           TPerlScanner::InQuote | ')' << 8 | 2 << 16},
          {},
          0,
          {},
          [](int r) {
            const int state = r & 0xF;
            if (state == TPerlScanner::InHereDoc) return !StateText(r >> 8).empty();
            if (state == TPerlScanner::InQuote) return r >> 24 == 0;
            return r >= TPerlScanner::Normal && r <= TPerlScanner::InPodInData;
          }}},
        // Object Pascal (current)
        {"PASCAL",
         {{1, 2, 3, 4, 5, 6, 7, 8, 9 | 8 << 4 | 3 << 8, 9 | 6 << 4 | 5 << 8, 9 | 7 << 4 | 255 << 8},
          {},
          0,
          {},
          [](int range) {
            // The classic states, or a multi-line string: the state to go
            // back to and the odd count of quotes that opened it.
            if (range >= 1 && range <= 8) return true;
            const int back = range >> 4 & 0xF;
            const int quotes = range >> 8;
            return (range & 0xF) == 9 && (back == 6 || back == 7 || back == 8) && quotes >= 3 &&
                   quotes <= 255 && quotes % 2 == 1;
          }}},
        //
    };
  }();
  return allowances;
}

// An option setting under which a scanner is checked.
struct Variant {
  std::string name;
  std::function<void(TCustomScanner&)> apply;
};

// Every setting of the options that change how the scanner scans.
std::vector<Variant> VariantsOf(const TCustomScanner& s) {
  std::vector<Variant> variants;
  if (dynamic_cast<const TPasScanner*>(&s) != nullptr) {
    // Versions 1 and 2 cannot have package source.
    for (int v = dvDelphi1; v <= dvDelphi6; ++v)
      for (bool package : {false, true})
        if (!package || v >= dvDelphi3)
          variants.push_back({"Delphi " + std::to_string(v + 1) + (package ? " package" : ""),
                              [v, package](TCustomScanner& t) {
                                auto& pas = dynamic_cast<TPasScanner&>(t);
                                pas.SetDelphiVersion(static_cast<TDelphiVersion>(v));
                                pas.SetPackageSource(package);
                              }});
  } else if (dynamic_cast<const TXMLScanner*>(&s) != nullptr) {
    for (bool braces : {false, true})
      variants.push_back(
          {braces ? "braces parsed" : "braces not parsed", [braces](TCustomScanner& t) {
             dynamic_cast<TXMLScanner&>(t).SetWantBracesParsed(braces);
           }});
  } else {
    variants.push_back({"as configured", [](TCustomScanner&) {}});
  }
  return variants;
}

struct Token {
  int start;
  int kind;
  std::string text;
  std::string attribute;
  bool operator==(const Token&) const = default;
  friend void PrintTo(const Token& t, std::ostream* os) {
    *os << t.start << " " << t.kind << ":" << testing::PrintToString(t.text) << " [" << t.attribute
        << "]";
  }
};

// One scanner under check: what it must keep, and the attribute each kind
// showed so far.
class Checked {
 public:
  Checked(TCustomScanner& s, const Allowance& allowance)
      : s_(s), allowance_(allowance), attributes_(AttributesOf(s)) {}

  // Scans the line from the range as it stands and checks the protocol.
  std::vector<Token> Scan(const std::string& line, int number) {
    const int before = s_.GetRange();
    s_.SetLine(line, number);
    std::vector<Token> tokens;
    std::size_t covered = 0;
    int emptyRun = 0;
    const std::size_t visible = std::strlen(line.c_str());
    while (!s_.AtEndOfLine()) {
      const std::string_view text = s_.TokenText();
      const std::string_view kind = s_.TokenKindName(s_.TokenKind());
      const TTokenAttributes* attribute = s_.TokenAttribute();
      EXPECT_EQ(static_cast<std::size_t>(s_.TokenStart()), covered);
      EXPECT_FALSE(kind.empty()) << s_.TokenKind();
      EXPECT_NE(kind, "EndOfLine");
      if (attribute == nullptr) {
        EXPECT_TRUE(allowance_.kindsWithoutAttribute.contains(kind)) << kind << " has none";
      } else {
        EXPECT_TRUE(attributes_.contains(attribute)) << kind << " has a foreign attribute";
      }
      const auto [seen, first] = kindAttribute_.emplace(s_.TokenKind(), attribute);
      EXPECT_EQ(seen->second, attribute) << kind << " shows two attributes";
      emptyRun = text.empty() ? emptyRun + 1 : 0;
      EXPECT_LE(emptyRun, allowance_.emptyTokensInARow) << "tokens without text";
      tokens.push_back({s_.TokenStart(), s_.TokenKind(), std::string(text),
                        attribute ? attribute->Name() : std::string()});
      covered += text.size();
      if (tokens.size() > 4 * visible + 8) {
        ADD_FAILURE() << "scanning does not advance";
        break;
      }
      s_.Next();
    }
    EXPECT_EQ(covered, visible);
    for (int again = 0; again < 2; ++again, s_.Next()) {
      EXPECT_TRUE(s_.AtEndOfLine());
      EXPECT_EQ(s_.TokenKindName(s_.TokenKind()), "EndOfLine");
      EXPECT_EQ(s_.TokenAttribute(), nullptr);
      EXPECT_EQ(s_.TokenText(), "");
      EXPECT_EQ(static_cast<std::size_t>(s_.TokenStart()), visible);
    }
    const int after = s_.GetRange();
    EXPECT_TRUE(Listed(after) || after == before) << "ends in range " << after;
    ExpectSameByTheBatch(line, number, before, tokens, after);
    return tokens;
  }

  // Scanned again from the same range many tokens per call, in batches of
  // 1 to 5 (so that batches end everywhere), the line gives the same tokens
  // and the same end range.
  void ExpectSameByTheBatch(const std::string& line, int number, int before,
                            const std::vector<Token>& tokens, int after) {
    s_.SetRange(before);
    s_.SetLine(line, number);
    std::vector<Token> batched;
    TCustomScanner::TokenMark marks[6];
    while (const std::size_t n = s_.ScanTokens(marks, 1 + batch_++ % (std::size(marks) - 1))) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t end = marks[i + 1].start;
        const TTokenAttributes* attribute = marks[i].attribute;
        batched.push_back({static_cast<int>(marks[i].start), marks[i].kind,
                           line.substr(marks[i].start, end - marks[i].start),
                           attribute ? attribute->Name() : std::string()});
      }
    }
    EXPECT_EQ(batched, tokens) << "many tokens per call";
    EXPECT_TRUE(s_.AtEndOfLine());
    EXPECT_EQ(s_.GetRange(), after) << "many tokens per call";
  }

  bool Listed(int range) const {
    if (allowance_.endsIn) return allowance_.endsIn(range);
    return std::find(allowance_.ranges.begin(), allowance_.ranges.end(), range) !=
           allowance_.ranges.end();
  }

 private:
  static std::set<const TTokenAttributes*> AttributesOf(const TCustomScanner& s) {
    std::set<const TTokenAttributes*> out;
    for (int i = 0; i < s.AttributeCount(); ++i) out.insert(s.AttributeAt(i));
    return out;
  }

  TCustomScanner& s_;
  const Allowance& allowance_;
  std::set<const TTokenAttributes*> attributes_;
  std::map<int, const TTokenAttributes*> kindAttribute_;
  std::size_t batch_ = 0;
};

std::string RandomLine(std::mt19937& rng) {
  static const std::string kPieces[] = {"'",
                                        "\"",
                                        "(*",
                                        "*)",
                                        "{",
                                        "}",
                                        "{$",
                                        "//",
                                        "/*",
                                        "*/",
                                        "<",
                                        ">",
                                        "<!--",
                                        "-->",
                                        "&",
                                        ";",
                                        "=",
                                        "[",
                                        "]",
                                        "#",
                                        "$",
                                        "@@",
                                        "..",
                                        ".",
                                        "0x1F",
                                        "1.5e-3",
                                        "12",
                                        " ",
                                        "\t",
                                        "\r",
                                        "\n",
                                        "asm",
                                        "end",
                                        "property",
                                        "read",
                                        "exports",
                                        "name",
                                        "begin",
                                        "<?",
                                        "?>",
                                        "\\",
                                        "\x82\xa0",
                                        "\xe3\x81\x82",
                                        "\x82",
                                        "\xff",
                                        "abc",
                                        "_x1",
                                        "E",
                                        "+",
                                        "-",
                                        std::string(1, '\0')};
  std::uniform_int_distribution<int> count(0, 14), pick(0, std::size(kPieces) - 1), byte(1, 255),
      mode(0, 5);
  std::string line;
  for (int n = count(rng); n > 0; --n)
    line += mode(rng) == 0 ? std::string(1, static_cast<char>(byte(rng))) : kPieces[pick(rng)];
  return line;
}

// Each instance of the catalogue with its allowance and its twin in another
// catalogue.
// Each at the current syntax level too, where it offers one.
template <class Fn>
void ForEveryInstance(Fn fn) {
  for (const SyntaxLevel level : {SyntaxLevel::Classic, SyntaxLevel::Current}) {
    const TScannerCatalogue catalogue, twins;
    const auto& allowances = level == SyntaxLevel::Classic ? Allowances() : CurrentAllowances();
    for (std::size_t i = 0; i < catalogue.Owner().ComponentCount(); ++i) {
      auto* s = dynamic_cast<TCustomScanner*>(catalogue.Owner().Component(i));
      if (s == nullptr) continue;
      if (level == SyntaxLevel::Current && !s->OffersCurrentSyntax()) continue;
      TCustomScanner& twin = *twins.Instance(s->Name());
      s->SetSyntax(level);
      twin.SetSyntax(level);
      SCOPED_TRACE(s->Name() + (level == SyntaxLevel::Current ? " (current)" : ""));
      const auto allowance = allowances.find(s->Name());
      ASSERT_NE(allowance, allowances.end()) << "no allowance for " << s->Name();
      fn(*s, twin, allowance->second);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// Scans the lines one after another under every option setting, in each
// encoding; each line is scanned again from the range it started in, by the
// scanner itself and by its twin after the twin scanned another line from
// another range.
void ScanText(TCustomScanner& s, TCustomScanner& twin, const Allowance& allowance,
              const std::vector<std::string>& lines, std::initializer_list<Encoding> encodings) {
  for (const Variant& variant : VariantsOf(s)) {
    SCOPED_TRACE(variant.name);
    variant.apply(s);
    variant.apply(twin);
    for (Encoding e : encodings) {
      SCOPED_TRACE(EncodingName(e));
      s.SetTextEncoding(e);
      twin.SetTextEncoding(e);
      Checked through(s, allowance), other(twin, allowance);
      s.ResetRange();
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int n = static_cast<int>(i) + 1;
        SCOPED_TRACE(testing::PrintToString(line));
        const int before = s.GetRange();
        const std::vector<Token> tokens = through.Scan(line, n);
        const int after = s.GetRange();
        s.SetRange(before);
        EXPECT_EQ(through.Scan(line, n), tokens);
        EXPECT_EQ(s.GetRange(), after);

        twin.SetRange(allowance.ranges[i % allowance.ranges.size()]);
        other.Scan(lines[(i + 1) % lines.size()], n + 1);
        twin.SetRange(before);
        EXPECT_EQ(other.Scan(line, n), tokens);
        EXPECT_EQ(twin.GetRange(), after);
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(ScannerContract, RandomLinesForEveryInstanceAndOption) {
  ForEveryInstance([](TCustomScanner& s, TCustomScanner& twin, const Allowance& allowance) {
    std::mt19937 rng(12345);
    std::vector<std::string> lines(3000);
    for (std::string& line : lines) line = RandomLine(rng);
    ScanText(s, twin, allowance, lines, {Encoding::ShiftJis, Encoding::Utf8});
  });
}

// The instance's golden inputs, each in its own encoding: real text carries
// comments, strings, directives and assembler blocks from line to line.
TEST(ScannerContract, GoldenInputsForEveryInstanceAndOption) {
  ForEveryInstance([](TCustomScanner& s, TCustomScanner& twin, const Allowance& allowance) {
    const fs::path folder = fs::path(CORVANE_GOLDEN_DIR) / s.Name();
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), {});
    // And today's code, at both levels.
    const fs::path current = fs::path(CORVANE_GOLDEN_CURRENT_DIR) / s.Name();
    if (fs::is_directory(current))
      entries.insert(entries.end(), fs::directory_iterator(current), fs::directory_iterator());
    for (const auto& entry : entries) {
      if (entry.path().extension() != ".in") continue;
      SCOPED_TRACE(entry.path().filename().string());
      const std::string text = test::ReadFile(entry.path().string());
      std::vector<std::string> lines;
      for (std::string_view line : SplitLines(text)) lines.emplace_back(line);
      if (lines.empty()) continue;
      ScanText(s, twin, allowance, lines, {DetectEncoding(text)});
    }
  });
}

// A scanner keeps each range a line can leave when it is handed it; one
// that carries nothing between lines ignores any other.
TEST(ScannerContract, SetRangeKeepsTheRangesALineCanLeave) {
  ForEveryInstance([](TCustomScanner& s, TCustomScanner&, const Allowance& allowance) {
    for (int range : allowance.ranges) {
      s.SetRange(range);
      EXPECT_EQ(s.GetRange(), range);
    }
    if (allowance.ranges.size() == 1) {
      for (int range : {1, 5, -1}) {
        s.SetRange(range);
        EXPECT_EQ(s.GetRange(), allowance.ranges[0]) << range;
      }
    }
  });
}

// Scans every line from every range a line can start in, in both encodings.
void ScanFromEveryRange(const std::vector<std::string>& lines) {
  ForEveryInstance([&](TCustomScanner& s, TCustomScanner&, const Allowance& allowance) {
    std::vector<int> starts = allowance.ranges;
    starts.insert(starts.end(), allowance.otherStarts.begin(), allowance.otherStarts.end());
    for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) {
      SCOPED_TRACE(EncodingName(e));
      s.SetTextEncoding(e);
      Checked checked(s, allowance);
      for (int range : starts) {
        for (const std::string& line : lines) {
          s.SetRange(range);
          checked.Scan(line, 1);
          if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "from range " << range << ": " << testing::PrintToString(line);
            return;
          }
        }
      }
    }
  });
}

// Every line made of up to count pieces.
std::vector<std::string> Lines(const std::vector<std::string>& pieces, int count) {
  std::vector<std::string> lines = {""}, longer = {""};
  for (int n = 0; n < count; ++n) {
    std::vector<std::string> next;
    for (const std::string& line : longer)
      for (const std::string& piece : pieces) next.push_back(line + piece);
    lines.insert(lines.end(), next.begin(), next.end());
    longer = std::move(next);
  }
  return lines;
}

TEST(ScannerContract, EveryLineOfOneOrTwoBytes) {
  std::vector<std::string> bytes;
  for (int b = 1; b < 256; ++b) bytes.emplace_back(1, static_cast<char>(b));
  ScanFromEveryRange(Lines(bytes, 2));
}

// Lines of markup: every line of up to four of the bytes that open and
// close its parts, and of up to three of those and the longer openers,
// names, line breaks and multi-byte characters.
TEST(ScannerContract, EveryShortLineOfMarkup) {
  const std::vector<std::string> bytes = {"&", "#", ";", "<", ">", "=",  "\"", "!",
                                          "-", "%", "a", "1", " ", "\t", "/",  "\r"};
  std::vector<std::string> pieces = bytes;
  for (const char* more : {"?", "[", "]", "'", "\n", "xmlns", "&#", "&lt;", "<!--", "-->", "\x83",
                           "\x5d", "\xe3\x81\x82"})
    pieces.push_back(more);
  std::vector<std::string> lines = Lines(bytes, 4);
  for (std::string& line : Lines(pieces, 3)) lines.push_back(std::move(line));
  ScanFromEveryRange(lines);
}

}  // namespace
}  // namespace corvane

// Themes: the attribute-to-class table over every scanner instance, the
// contrast of every built-in theme, theme files read, refused and written
// back, and themes through the conversion and the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/convert.h"
#include "app/token_dump.h"
#include "cli_run.h"
#include "core/ini_file.h"
#include "test_util.h"
#include "themes/builtin_themes.h"
#include "themes/theme.h"
#include "themes/theme_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::RunCorvane;

// Every instance the catalogue makes, the desktop program's own HTML page
// included.
std::vector<TCustomScanner*> EveryInstance(const TScannerCatalogue& catalogue) {
  // The pointers are borrowed from the catalogue, so it has to outlive the returned vector. The
  // page scanner is added by hand because ByInstance() does not list it. Instance() may hand back
  // null for an unknown name, and nothing here filters that out; the first test below asserts on
  // it.
  std::vector<TCustomScanner*> all;
  for (const auto& [name, scanner] : catalogue.ByInstance()) all.push_back(scanner);
  all.push_back(catalogue.Instance(kPageHtmlInstance));
  return all;
}

// The scanners' shared vocabulary, as the attributes are named.
const std::set<std::string> kVocabulary = {"Asp",
                                           "Assembler",
                                           "Attribute Name",
                                           "Attribute Value",
                                           "CDATA Section",
                                           "Character",
                                           "Comment",
                                           "Constant",
                                           "Directive",
                                           "DOCTYPE Section",
                                           "Documentation",
                                           "Element Name",
                                           "Entity Reference",
                                           "Escape ampersand",
                                           "Event",
                                           "Float",
                                           "Hexadecimal",
                                           "Identifier",
                                           "Illegal char",
                                           "Invalid symbol",
                                           "Key",
                                           "Namespace Attribute Name",
                                           "Namespace Attribute Value",
                                           "Non-reserved keyword",
                                           "Number",
                                           "Octal",
                                           "Operator",
                                           "Pragma",
                                           "Preprocessor",
                                           "Processing Instruction",
                                           "Reserved word",
                                           "Section",
                                           "Space",
                                           "String",
                                           "Symbol",
                                           "Text",
                                           "Unknown word",
                                           "Value",
                                           "Variable",
                                           "Whitespace"};

// Works in both directions. An attribute name outside kVocabulary fails at once with its scanner's
// name, and the set comparison at the end fails when the vocabulary holds a name that no scanner
// uses. Adding, renaming or dropping a scanner attribute therefore means editing kVocabulary as
// well.
TEST(ThemeClasses, EveryAttributeOfEveryInstanceIsOfTheVocabularyAndAllOfItIsUsed) {
  const TScannerCatalogue catalogue;
  std::set<std::string> used;
  for (TCustomScanner* s : EveryInstance(catalogue)) {
    // A fatal assertion, because the next line would dereference the null pointer.
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < s->AttributeCount(); ++i) {
      const std::string& name = s->AttributeAt(i)->Name();
      EXPECT_TRUE(kVocabulary.count(name)) << s->Name() << " " << name << " has no class";
      used.insert(name);
    }
  }
  // Names were inserted whether or not they were known, so an unknown name shows up here a second
  // time, in the printed difference of the two sets.
  EXPECT_EQ(used, kVocabulary);
}

// The current syntax's own attributes are in the table too.
TEST(ThemeClasses, EveryAttributeOfTheCurrentSyntaxHasAClass) {
  // The catalogue is local since SetSyntax below changes its scanners; sharing one with other
  // tests would leave them on the current syntax.
  const TScannerCatalogue catalogue;
  for (TCustomScanner* s : EveryInstance(catalogue)) {
    if (!s->OffersCurrentSyntax()) continue;
    // The switch has to come before the attributes are counted, or the loop would walk the
    // attributes of the syntax the scanner started with.
    s->SetSyntax(SyntaxLevel::Current);
    for (int i = 0; i < s->AttributeCount(); ++i) {
      const std::string& name = s->AttributeAt(i)->Name();
      // FindClassOfAttribute gives a result that tests false when the table has no entry, which is
      // what this needs. ClassOfAttribute, used further down, returns a plain TokenClass and could
      // not tell the two apart here.
      EXPECT_TRUE(FindClassOfAttribute(s->Name(), name)) << s->Name() << " " << name;
    }
  }
}

// The same attribute name can fall into different classes depending on the scanner: "Key" is a
// Keyword in BORLANDFORM but a Key in INI, and "Symbol" is a Tag in HTML and XML but an Operator
// in JAVA. The table pairs such exceptions with a scanner that keeps the shared meaning, so a
// change to either side is noticed.
TEST(ThemeClasses, NamesMeanTheirLanguagesThing) {
  struct Case {
    const char* instance;
    const char* attribute;
    TokenClass cls;
  };
  // The exceptions, each checked to be an attribute the instance has, and
  // the shared meaning of the same names elsewhere.
  const Case cases[] = {
      {"BORLANDFORM", "Key", TokenClass::Keyword},
      {"INI", "Key", TokenClass::Key},
      {"HTML", "Reserved word", TokenClass::Tag},
      {"SEHTML", "Reserved word", TokenClass::Tag},
      {"CPP", "Reserved word", TokenClass::Keyword},
      {"HTML", "Identifier", TokenClass::AttributeName},
      {"SEHTML", "Identifier", TokenClass::AttributeName},
      {"PASCAL", "Identifier", TokenClass::Identifier},
      {"HTML", "Value", TokenClass::AttributeValue},
      {"SEHTML", "Value", TokenClass::AttributeValue},
      {"HTML", "Symbol", TokenClass::Tag},
      {"XML", "Symbol", TokenClass::Tag},
      {"JAVA", "Symbol", TokenClass::Operator},
      {"INI", "Text", TokenClass::Value},
      {"HTML", "Text", TokenClass::Text},
      {"XML", "Text", TokenClass::Text},
      {"INNO", "Preprocessor", TokenClass::Key},
      {"INNO", "Directive", TokenClass::Preprocessor},
      {"CPP", "Preprocessor", TokenClass::Preprocessor},
      {"PERL", "Pragma", TokenClass::Preprocessor},
      {"JAVASCRIPT", "Event", TokenClass::SecondaryKeyword},
      {"JAVASCRIPT", "Non-reserved keyword", TokenClass::SecondaryKeyword},
      {"INNO", "Constant", TokenClass::Constant},
      {"HTML", "Unknown word", TokenClass::Tag},
      {"HTML", "Escape ampersand", TokenClass::Entity},
      {"HTML", "Asp", TokenClass::Embedded},
      {"CPP", "Assembler", TokenClass::Embedded},
      {"JAVA", "Documentation", TokenClass::Documentation},
      {"XML", "Whitespace", TokenClass::Text},
  };
  const TScannerCatalogue catalogue;
  for (const Case& c : cases) {
    const TCustomScanner* s = catalogue.Instance(c.instance);
    ASSERT_NE(s, nullptr) << c.instance;
    // A linear search that proves the row is about a real attribute. A misspelt name or one the
    // scanner has since dropped could still be given a class by the lookup, and the row would then
    // test nothing.
    bool has = false;
    for (int i = 0; i < s->AttributeCount(); ++i)
      has = has || s->AttributeAt(i)->Name() == c.attribute;
    EXPECT_TRUE(has) << c.instance << " has no attribute " << c.attribute;
    // Compares the names of the classes and not the enum values, so a failure prints words such as
    // Tag and Operator in place of bare numbers.
    EXPECT_EQ(TokenClassName(ClassOfAttribute(c.instance, c.attribute)), TokenClassName(c.cls))
        << c.instance << " " << c.attribute;
  }
}

TEST(ThemeClasses, ClassNamesReadBackIgnoringCase) {
  // The cast relies on TokenClass running without gaps from 0 to kTokenClassCount - 1. A class
  // added to the enum is covered here as long as the count grows with it.
  for (std::size_t i = 0; i < kTokenClassCount; ++i) {
    const auto c = static_cast<TokenClass>(i);
    std::string upper(TokenClassName(c));
    // toupper is undefined for negative values other than EOF, and plain char may be signed, hence
    // the step through unsigned char.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(ParseTokenClass(upper), c) << upper;
  }
  // One letter more than the real name "Keyword". The parser has to match the whole name, not a
  // prefix, and report a miss as an empty optional instead of some default class.
  EXPECT_EQ(ParseTokenClass("Keywords"), std::nullopt);
}

// WCAG 2.1 AA: text 4.5:1, line numbers (not read as text) 3:1.
constexpr double kTextContrast = 4.5;
// The lower limit applies to the line number column alone, measured against that column's own
// background.
constexpr double kLineNumberContrast = 3.0;
// A highlighted line must be seen as one.
constexpr double kHighlightDistinct = 1.15;

// The ratio is (lighter luminance + 0.05) / (darker luminance + 0.05). Black on white gives 1.05 /
// 0.05 = 21, and a colour on itself gives 1. Pure red has luminance 0.2126, so 1.05 / 0.2626 is
// about 4.0; pure blue has 0.0722, so 1.05 / 0.1222 is about 8.59. Reading the channels in the
// wrong order would swap the last two results, while the grey and black checks would still pass.
TEST(ThemeContrast, ContrastRatioIsTheGuidelinesOne) {
  EXPECT_NEAR(Contrast(clBlack, clWhite), 21.0, 1e-9);
  EXPECT_NEAR(Contrast(clWhite, clWhite), 1.0, 1e-9);
  EXPECT_NEAR(Contrast(0x767676, clWhite), 4.54, 0.01);  // the lightest grey at AA on white
  EXPECT_NEAR(Contrast(clRed, clWhite), 4.0, 0.01);      // red is 0x0000FF in BGR
  EXPECT_NEAR(Contrast(clBlue, clWhite), 8.59, 0.01);
}

TEST(ThemeContrast, EveryClassOfEveryBuiltinThemeIsReadable) {
  for (const Theme& t : BuiltinThemes()) {
    // The classic theme is passed over because applying it leaves the scanners' own colours in
    // place, so its class table does not describe what a reader sees.
    if (t.classic) continue;
    SCOPED_TRACE(t.name);
    EXPECT_GE(Contrast(t.text, t.background), kTextContrast);
    EXPECT_GE(Contrast(t.text, t.highlightedLine), kTextContrast);
    EXPECT_GE(Contrast(t.lineNumbers, t.lineNumbersBackground), kLineNumberContrast);
    // Checks the two backgrounds against each other. The text limits above would also hold if the
    // highlighted line had exactly the page's colour, a ratio of 1.0, and then the highlight would
    // be invisible.
    EXPECT_GE(Contrast(t.background, t.highlightedLine), kHighlightDistinct);
    for (std::size_t i = 0; i < kTokenClassCount; ++i) {
      const ClassStyle& s = t.classes[i];
      // clNone means the class sets no colour and the page's text colour shows through. It is a
      // marker and not a colour, so it must be replaced before any contrast is computed.
      const TColor fg = s.foreground == clNone ? t.text : s.foreground;
      const std::string cls(TokenClassName(static_cast<TokenClass>(i)));
      // A class with its own background covers the page and the highlighted line alike, so one
      // comparison is enough. Without one, the token appears on either of the two page backgrounds
      // and has to be readable on both.
      if (s.background != clNone) {
        EXPECT_GE(Contrast(fg, s.background), kTextContrast) << cls;
      } else {
        EXPECT_GE(Contrast(fg, t.background), kTextContrast) << cls;
        EXPECT_GE(Contrast(fg, t.highlightedLine), kTextContrast) << cls << " highlighted";
      }
    }
  }
}

// The same after applying each theme to every instance: what the writers
// then see, per-language exceptions included.
TEST(ThemeContrast, EveryAttributeOfEveryInstanceIsReadableAfterApplying) {
  for (const Theme& t : BuiltinThemes()) {
    if (t.classic) continue;
    // Fresh catalogues for each theme, so that colours one theme applied cannot carry over and
    // hide a gap in the next. Both stay in scope for the whole loop body, which the borrowed
    // pointers in scanners need.
    const TScannerCatalogue catalogue, current;
    current.SetSyntax(SyntaxLevel::Current);
    std::vector<TCustomScanner*> scanners = EveryInstance(catalogue);
    // Scanners without a current syntax keep their old one after SetSyntax and are already in the
    // list from the first catalogue. The filter adds only those that really switched.
    for (TCustomScanner* s : EveryInstance(current))
      if (s->Syntax() == SyntaxLevel::Current) scanners.push_back(s);
    for (TCustomScanner* s : scanners) {
      // Applied after the syntax was chosen, so that the attributes walked below are the ones that
      // received the colours.
      ApplyTheme(t, *s);
      for (int i = 0; i < s->AttributeCount(); ++i) {
        const TTokenAttributes& a = *s->AttributeAt(i);
        SCOPED_TRACE(t.name + " " + s->Name() + " " + a.Name());
        const TColor fg = a.Foreground() == clNone ? t.text : a.Foreground();
        // A plain colour uses the low three bytes for blue, green and red; system colours are
        // marked in the top byte. Such a value has no fixed red, green and blue, so a contrast
        // computed from it would mean nothing. clNone has already been replaced by the page's text
        // colour at this point.
        EXPECT_EQ(fg & 0xFF000000, 0) << "a system colour is left";
        if (a.Background() != clNone) {
          EXPECT_GE(Contrast(fg, a.Background()), kTextContrast);
        } else {
          EXPECT_GE(Contrast(fg, t.background), kTextContrast);
          EXPECT_GE(Contrast(fg, t.highlightedLine), kTextContrast);
        }
      }
    }
  }
}

TEST(ThemeApply, SetsClassStylesAndOverridesAndClassicSetsOnlyOverrides) {
  // Takes a copy, because the lookup returns a pointer to the shared built-in theme and the next
  // line changes it.
  Theme t = *FindBuiltinTheme("dark");
  // The override is spelt in lower case on purpose, while the scanner and its attribute are "CPP"
  // and "Reserved word". It is found only if both names are compared ignoring case.
  t.overrides.push_back({"cpp", "reserved word", {clRed, clNone, fsUnderline}});
  const TScannerCatalogue catalogue;
  TCustomScanner& cpp = *catalogue.Instance("CPP");
  int changes = 0;
  // The hook shows that applying a theme notifies the scanner's listeners. The exact number of
  // calls is left open; the test asks for at least one.
  cpp.HookChange([&changes](TCustomScanner&) { ++changes; });
  ApplyTheme(t, cpp);
  EXPECT_GT(changes, 0);
  for (int i = 0; i < cpp.AttributeCount(); ++i) {
    const TTokenAttributes& a = *cpp.AttributeAt(i);
    // The override wins over the class style and replaces it whole, background and font style
    // included. For the other attributes the expected style comes from the class table. want is a
    // reference into t, so t must not be changed inside this loop.
    const ClassStyle& want = a.Name() == "Reserved word" ? t.overrides.back().style
                                                         : t.Of(ClassOfAttribute("CPP", a.Name()));
    EXPECT_EQ(a.Foreground(), want.foreground) << a.Name();
    EXPECT_EQ(a.Background(), want.background) << a.Name();
    EXPECT_EQ(a.Style(), want.style) << a.Name();
  }

  Theme classic = *FindBuiltinTheme("classic");
  classic.overrides.push_back({"PASCAL", "Comment", {clRed, clYellow, fsBold}});
  // One catalogue receives the theme and the other stays untouched as the yardstick. The loop
  // compares attributes by index, which works because both catalogues build the same PASCAL
  // scanner.
  const TScannerCatalogue fresh, reference;
  TCustomScanner& pas = *fresh.Instance("PASCAL");
  ApplyTheme(classic, pas);
  const TCustomScanner& before = *reference.Instance("PASCAL");
  for (int i = 0; i < pas.AttributeCount(); ++i) {
    const TTokenAttributes& a = *pas.AttributeAt(i);
    const TTokenAttributes& b = *before.AttributeAt(i);
    // Only the overridden attribute may differ from the untouched scanner. The three fields are
    // checked separately, since an override carries foreground, background and font style
    // together.
    if (a.Name() == "Comment") {
      EXPECT_EQ(a.Foreground(), clRed);
      EXPECT_EQ(a.Background(), clYellow);
      EXPECT_EQ(a.Style(), fsBold);
    } else {
      EXPECT_EQ(a.Foreground(), b.Foreground()) << a.Name();
      EXPECT_EQ(a.Background(), b.Background()) << a.Name();
      EXPECT_EQ(a.Style(), b.Style()) << a.Name();
    }
  }
}

// Writes a theme as text, reads it back and compares whole Theme values, so a field that the
// writer omits or the reader ignores breaks equality as soon as one theme here gives it a value
// other than its default. The edited themes exist to supply such values.
TEST(ThemeFile, EveryBuiltinThemeAndAnEditedOneReadBackAsTheyWere) {
  std::vector<Theme> themes = BuiltinThemes();
  Theme edited = themes[1];
  edited.name = "mine";
  // The description contains the character that separates key from value and the one that starts a
  // comment line. Both have to survive inside a value.
  edited.description = "with = and ; inside";
  // Sets both colours and the four font styles at once. The two digits groups differ in every
  // byte, so a swap of channels or of foreground and background would show.
  edited.Of(TokenClass::Keyword) = {0x123456, 0x654321,
                                    fsBold | fsItalic | fsUnderline | fsStrikeOut};
  // These two overrides leave out different parts: the first has no background and no font style,
  // the second has no foreground. The reader must bring the absent parts back as clNone and 0, not
  // as colours of the page.
  edited.overrides.push_back({"CPP", "Reserved word", {clRed, clNone, 0}});
  edited.overrides.push_back({"INNO", "Illegal char", {clNone, clYellow, fsStrikeOut}});
  themes.push_back(edited);
  // Relies on the order of the built-in list, where the classic theme comes first. It covers
  // overrides on a theme that takes its other colours from the scanners.
  Theme classicEdited = themes[0];
  classicEdited.overrides.push_back({"XML", "Element Name", {clNavy, clNone, fsBold}});
  themes.push_back(classicEdited);
  for (const Theme& t : themes) {
    const std::string text = WriteThemeText(t);
    // The second argument is the name used in error messages, not a path to open; the text is
    // parsed straight from memory.
    EXPECT_EQ(ReadThemeText(text, "t.ini"), t) << text;
    // The same from a file, with CR LF line ends and a byte order mark.
    std::string crlf = "\xEF\xBB\xBF";
    // Replaces each line feed by the pair CR LF and copies other characters unchanged. A reader
    // that kept the CR would see it as part of the last value on a line, and one that kept the
    // three leading bytes would not recognise the first line.
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadThemeText(crlf, "t.ini"), t);
  }
}

TEST(ThemeFile, MissingPageKeysHaveDefaultsAndCaseIsIgnored) {
  const Theme t = ReadThemeText(
      "[theme]\nbackground = #102030\nTEXT=#a0b0c0\n\n[keyword]\nstyle = Bold, ITALIC\n", "t");
  // Files write colours as #RRGGBB while TColor stores blue in the high byte, so the bytes turn
  // round: #102030 has red 0x10, green 0x20 and blue 0x30 and becomes 0x302010.
  EXPECT_EQ(t.background, 0x302010);
  EXPECT_EQ(t.text, 0xC0B0A0);
  // Background and Text are the two required keys, and the other page colours are derived from
  // them: line numbers take the text colour, while their background and the highlighted line take
  // the page background.
  EXPECT_EQ(t.lineNumbers, t.text);
  EXPECT_EQ(t.lineNumbersBackground, t.background);
  EXPECT_EQ(t.highlightedLine, t.background);
  EXPECT_EQ(t.Of(TokenClass::Keyword).style, fsBold | fsItalic);
  // A class section that gives only a style leaves its colour unset. It is not filled with the
  // page's text colour at reading time, so writing the theme back does not invent a key.
  EXPECT_EQ(t.Of(TokenClass::Keyword).foreground, clNone);
}

TEST(ThemeFile, ErrorsNameTheLineAndTheKey) {
  const std::string page = "[Theme]\nBackground=#FFFFFF\nText=#000000\n";
  struct Case {
    std::string text;
    std::vector<std::string> said;  // each in the message
  };
  const Case cases[] = {
      {page + "[Comment]\nForground=#000000\n", {"line 5", "key \"Forground\"", "Foreground"}},
      {"[Theme]\nBackground=#FFF\nText=#000000\n", {"line 2", "key \"Background\"", "#RRGGBB"}},
      {"[Theme]\nBackground=white\nText=#000000\n", {"line 2", "\"white\" is not a colour"}},
      {page + "[String]\nForeground=#12345G\n", {"line 5", "key \"Foreground\""}},
      {page + "[Number]\nStyle=bolt\n", {"line 5", "key \"Style\"", "\"bolt\" is not a style"}},
      {page + "[Number]\nStyle=\n", {"line 5", "key \"Style\"", "no style given"}},
      {page + "[Keywords]\nStyle=bold\n", {"line 4", "unknown section [Keywords]", "Keyword"}},
      {page + "[:Comment]\n", {"line 4", "unknown section"}},
      {page + "[Comment\n", {"line 4", "closing ]"}},
      {page + "just words\n", {"line 4", "neither a [section] nor a key=value line"}},
      {"Name=x\n[Theme]\n", {"line 1", "key \"Name\"", "before the first section"}},
      {page + "Colour=#000000\n", {"line 4", "key \"Colour\"", "not a key of [Theme]"}},
      {page + "Classic=maybe\n", {"line 4", "key \"Classic\"", "neither yes nor no"}},
      {page + "[Comment]\nStyle=bold\n[comment]\n", {"line 6", "given twice"}},
      {page + "[Comment]\nStyle=bold\nstyle=italic\n", {"line 6", "key \"style\"", "given twice"}},
      {"[Comment]\nStyle=bold\n", {"no [Theme] section"}},
      {"\n; only the page's text\n[Theme]\nText=#000000\n",
       {"line 3", "key \"Background\"", "missing in [Theme]"}},
      {"[Theme]\nBackground=#000000\n", {"line 1", "key \"Text\"", "missing in [Theme]"}},
      {page + "[Comment]\nForeground=#00\x01\x1b[31m\n", {"line 5", "\\x01\\x1B[31m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ReadThemeText(c.text, "my.ini");
      // Reached only when no exception was thrown. An exception of another type is not caught
      // below and fails the test too, so the error type is part of what is checked.
      ADD_FAILURE() << "read without an error";
    } catch (const ThemeFileError& e) {
      const std::string m = e.what();
      // The message has to open with the quoted file name that was passed in, so that it makes
      // sense when several files are involved.
      EXPECT_TRUE(m.starts_with("\"my.ini\"")) << m;
      for (const std::string& s : c.said)
        EXPECT_NE(m.find(s), std::string::npos) << m << " / " << s;
    }
  }
}

// What a theme file of that name says when read, or "" when it reads.
std::string ReadProblem(const std::string& path) {
  // An empty result means the file was read without complaint. The test below then fails by
  // itself, because none of its expected phrases can be found in an empty string. Exceptions other
  // than ThemeFileError pass through.
  try {
    ReadThemeFile(path);
    return {};
  } catch (const ThemeFileError& e) {
    return e.what();
  }
}

// Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
// reader therefore has to find out that the path is not a regular file without waiting on it;
// otherwise this test hangs instead of failing.
TEST(ThemeFile, HostileFilesGiveClearErrorsWithoutWaiting) {
  const test::TempDir dir;
  const std::string fifo = dir / "fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir / "folder.ini");
  std::string huge;
  while (huge.size() <= kMaxIniFileSize) huge += "; a comment line of a huge theme file\n";
  // The beginning is a complete theme and the filler consists of comment lines, so size is the one
  // thing left to object to. The loop above stops once the filler by itself exceeds
  // kMaxIniFileSize.
  test::WriteFile(dir / "huge.ini", "[Theme]\nBackground=#FFFFFF\nText=#000000\n" + huge);
  std::string binary;
  // Gives the same bytes on each run. The factor is odd, so i * 7919 modulo 256 passes through all
  // 256 byte values before repeating: 0x00, 0xEF, 0xDE and so on. The 4096 bytes hold that cycle
  // 16 times, NUL and control characters included.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  test::WriteFile(dir / "binary.ini", binary);
  std::string wrong = "[Theme]\n";
  for (int i = 0; i < 2000; ++i)
    wrong += "Key" + std::to_string(i) + "=" + std::string(100, 'x') + "\n";
  test::WriteFile(dir / "wrong.ini", wrong);

  struct Case {
    std::string path;
    std::string said;
  };
  const Case cases[] = {
      {dir / "missing.ini", "Cannot open file \"" + (dir / "missing.ini") + "\". No such file"},
      {fifo, "is not a regular file"},
      {dir / "folder.ini", "is not a regular file"},
      {dir / "huge.ini", "is larger than 1 MB"},
      {dir / "binary.ini", "line 1"},
      {dir / "wrong.ini", "line 2, key \"Key0\""},
  };
  for (const Case& c : cases) {
    const std::string m = ReadProblem(c.path);
    EXPECT_NE(m.find(c.said), std::string::npos) << c.path << ": " << m;
    // Short, and nothing of the file that could drive a terminal.
    EXPECT_LT(m.size(), 400u) << m;
    // The comparison is made on unsigned char, because bytes from 0x80 up are negative where char
    // is signed and would wrongly count as control characters. Line feeds are below 0x20 as well,
    // so the message has to fit on one line.
    EXPECT_TRUE(std::none_of(m.begin(), m.end(), [](char ch) {
      return static_cast<unsigned char>(ch) < 0x20;
    })) << m;
  }
}

TEST(ThemeResolve, NamesFilesAndUnknownNames) {
  // ResolveTheme takes either a built-in name, ignoring case, or the path of a theme file. Both
  // ways return a Theme by value that can be compared directly.
  EXPECT_EQ(ResolveTheme("DARK"), *FindBuiltinTheme("dark"));
  const test::TempDir dir;
  test::WriteFile(dir / "t.ini", WriteThemeText(*FindBuiltinTheme("light")));
  EXPECT_EQ(ResolveTheme(dir / "t.ini"), *FindBuiltinTheme("light"));
  try {
    ResolveTheme("drak");
    ADD_FAILURE();
  } catch (const ThemeFileError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("unknown theme \"drak\""), std::string::npos) << m;
    // The list of known names follows the colon, one to a line and indented by two spaces, with
    // classic at its head.
    EXPECT_NE(m.find(":\n  classic\n"), std::string::npos) << m;
  }
  // A name that looks like a file but does not exist ends in the same exception type, so callers
  // need a single handler for both kinds of mistake.
  EXPECT_THROW(ResolveTheme("nope.ini"), ThemeFileError);
}

// Html goes through the writer the catalogue owns, the other three through writers made by
// MakeFormatWriter. The helper below follows that split.
const OutputFormat kFormats[] = {OutputFormat::Html, OutputFormat::Html5, OutputFormat::Ansi,
                                 OutputFormat::Rtf};

// The writer of a format as a caller without themes configures it: the
// scanner's own colours and the writer's page.
std::string ConvertWithoutTheme(const TScannerCatalogue& catalogue, const std::string& text,
                                const std::string& instance, OutputFormat format, bool full) {
  // Builds the output step by step from the lower-level calls, without going through ConvertToHtml
  // or ApplyTheme. That independence is what gives the comparison in the next test its worth.
  TCustomScanner& scanner = *catalogue.Instance(instance);
  const Encoding encoding = DetectEncoding(text);
  // own holds a writer made here and frees it on return. For Html it stays empty, because that
  // writer belongs to the catalogue, and writer is a plain pointer to whichever of the two is in
  // use.
  std::unique_ptr<TCustomExporter> own;
  TCustomExporter* writer = nullptr;
  if (format == OutputFormat::Html) {
    writer = &catalogue.Writer();
    PrepareWriter(catalogue.Writer(), scanner, encoding, fs02);
    // The writer's setting is the opposite of the parameter: a full document is one that is not a
    // fragment.
    catalogue.Writer().SetCreateHTMLFragment(!full);
  } else {
    FormatOptions options;
    options.full = full;
    own = MakeFormatWriter(format, options);
    // These writers do not pass through PrepareWriter, so the scanner and the encoding are set by
    // hand. The encoding goes to both writer and scanner, which have to agree on how the bytes are
    // read.
    own->SetHighlighter(&scanner);
    own->SetTextEncoding(encoding);
    scanner.SetTextEncoding(encoding);
    writer = own.get();
  }
  writer->SetUseBackground(true);
  std::string out;
  // The sink keeps a reference to out and appends the pieces as they arrive, so out must be
  // declared before the stream begins and live until the conversion has ended.
  writer->BeginStream([&out](std::string_view piece) { out.append(piece); });
  long long lines = 0;
  bool firstLineEmpty = false;
  ForEachLine(text, [&](std::string_view line) {
    // The count is raised before the comparison, so the condition holds for the first line alone
    // and later lines cannot overwrite the flag. A text that yields no lines leaves 0 and false.
    if (++lines == 1) firstLineEmpty = line.empty();
    writer->StreamLine(line);
  });
  // Has to run before out is returned, since it finishes the stream and can still write to the
  // sink. It is given the line count and the first-line flag because the writer itself was fed
  // line by line.
  EndConversion(*writer, lines, firstLineEmpty);
  return out;
}

// classic is no theme at all: the same bytes in every format, fragment and
// full document, for every golden input.
TEST(ThemeConvert, ClassicIsByteIdenticalToNoThemeForTheGoldenInputs) {
  int compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(CORVANE_GOLDEN_DIR)) {
    if (!e.is_regular_file() || e.path().extension() != ".in") continue;
    // The folder that directly holds an input names the scanner instance to use, so the golden
    // directory's layout is part of the test's input.
    const std::string instance = e.path().parent_path().filename().string();
    const TScannerCatalogue catalogue;
    if (!catalogue.FindOffered(instance)) continue;  // the page's own HTML is not offered
    const std::string text = test::ReadFile(e.path().string());
    // Text holding a NUL is refused whatever the theme.
    if (text.find('\0') != std::string::npos) continue;
    for (const OutputFormat format : kFormats)
      for (const bool full : {false, true}) {
        ConvertOptions classic;
        classic.format = format;
        classic.full = full;
        classic.theme = *FindBuiltinTheme("classic");
        // A new catalogue for each comparison, because the scanners and the Html writer keep the
        // settings of a previous run.
        const TScannerCatalogue fresh;
        EXPECT_EQ(ConvertToHtml(text, instance, classic),
                  ConvertWithoutTheme(fresh, text, instance, format, full))
            << e.path() << " " << FormatName(format) << (full ? " full" : "");
        ++compared;
      }
  }
  // Guards against passing on an empty or moved directory. Each accepted input adds 4 formats
  // times 2 document kinds, 8 comparisons, so at least 13 inputs are needed: 12 give 96 and 13
  // give 104.
  EXPECT_GT(compared, 100);
}

// The command line's --theme classic is the library's classic, in every
// format; html has it without --theme too.
TEST(ThemeConvert, ClassicOnTheCommandLineIsNoTheme) {
  // A new temporary folder given as the settings folder to both the program and the library call,
  // so that settings of the user running the tests cannot alter the colours.
  const test::TempDir settings;
  for (const auto& e : fs::directory_iterator(CORVANE_EXAMPLES_DIR)) {
    if (!e.is_regular_file()) continue;
    const std::string text = test::ReadFile(e.path().string());
    const TScannerCatalogue catalogue;
    const TCustomScanner* scanner =
        FindByExtension(&catalogue.ByLanguage(), e.path().extension().string());
    ASSERT_NE(scanner, nullptr) << e.path();
    for (const std::string format : {"html", "html5", "ansi", "rtf"}) {
      const std::vector<std::string> args = {
          "convert",        "--syntax", "classic", "--settings-dir", settings.path().string(),
          "--format",       format,     "--full",  "--title",        "T",
          e.path().string()};
      std::vector<std::string> themed = args;
      // Inserted right after the subcommand, so the two runs differ in nothing but the theme
      // option.
      themed.insert(themed.begin() + 1, {"--theme", "classic"});
      const test::Result a = RunCorvane(args), b = RunCorvane(themed);
      ASSERT_EQ(a.status, 0) << a.err;
      EXPECT_EQ(b.status, 0) << b.err;
      // The library call has to repeat each option of the command line that affects the output:
      // format, full document, title and settings folder. An option added to args needs its
      // counterpart here.
      ConvertOptions classic;
      classic.format = *ParseFormat(format);
      classic.full = true;
      classic.title = "T";
      classic.theme = *FindBuiltinTheme("classic");
      classic.settingsFolder = settings.path().string();
      EXPECT_EQ(b.out, ConvertToHtml(text, scanner->Name(), classic)) << e.path() << " " << format;
      // Without --theme, html keeps the scanner's own colours and so equals classic, while the
      // other formats fall back to a default theme and must differ from it.
      if (format == "html") {
        EXPECT_EQ(b.out, a.out) << e.path();
      } else {
        EXPECT_NE(b.out, a.out) << e.path() << ": the default is a theme";
      }
    }
  }
}

// The colour of the span the token is written in, "" for none.
std::string ColourOf(const std::string& html, const std::string& token) {
  // The search starts at the code element, so that a match in the document head is not taken for
  // the token. If there is no such element, the position is npos, the second search finds nothing
  // and the result is "not found".
  const std::size_t code = html.find("<code>");
  const std::size_t at = html.find(token, code);
  if (at == std::string::npos) return "not found";
  const std::size_t open = html.rfind("<span style=\"", at);
  const std::size_t close = html.rfind("</span>", at);
  // Looks backwards from the token for the nearest opening and closing tag. A closing tag that
  // comes later than the opening one means that span ended before the token, which therefore
  // stands in plain text.
  if (open == std::string::npos || (close != std::string::npos && close > open)) return {};
  const std::size_t colour = html.find("color:#", open);
  if (colour == std::string::npos || colour > at) return {};
  // "color:" is six characters long, so the result starts at the # and its seven characters are
  // the form #RRGGBB: from color:#0000FF it returns #0000FF.
  return html.substr(colour + 6, 7);
}

// ColourOf finds the first place where a token's text occurs in the markup, tags included. Sample
// texts have to be chosen so that this first place is the token meant, with nothing equal in an
// earlier token or style attribute.
TEST(ThemeConvert, ALightThemeColoursEveryKindOfTokenDistinctly) {
  struct Case {
    const char* language;
    const char* text;
    std::vector<std::pair<std::string, TokenClass>> tokens;
  };
  const Case cases[] = {
      {"CPP",
       "#include <x>\nint main() { return 42; } // c\nchar* s = \"str\";\n",
       {{"#include", TokenClass::Preprocessor},
        {"int", TokenClass::Keyword},
        {"42", TokenClass::Number},
        {"// c", TokenClass::Comment},
        {"\"str\"", TokenClass::String}}},
      {"JAVA",
       "class A { int x = 42; String s = \"str\"; } // c\n",
       {{"class", TokenClass::Keyword},
        {"42", TokenClass::Number},
        {"\"str\"", TokenClass::String},
        {"// c", TokenClass::Comment}}},
      {"JAVASCRIPT",
       "var x = 42; // c\nvar s = \"str\";\n",
       {{"var", TokenClass::Keyword},
        {"42", TokenClass::Number},
        {"// c", TokenClass::Comment},
        {"\"str\"", TokenClass::String}}},
      {"PHP",
       "<?php\n$x = 42; // c\nif ($x) { echo \"str\"; }\n",
       {{"$x", TokenClass::Variable},
        {"42", TokenClass::Number},
        {"// c", TokenClass::Comment},
        {"if", TokenClass::Keyword},
        {"\"str\"", TokenClass::String}}},
      {"PERL",
       "use strict;\nmy $x = 42; # c\nmy $s = \"str\";\n",
       {{"strict", TokenClass::Preprocessor},
        {"my", TokenClass::Keyword},
        {"42", TokenClass::Number},
        {"# c", TokenClass::Comment},
        {"\"str\"", TokenClass::String}}},
      {"FOXPRO",
       "* c\nIF x = 42\n  s = \"str\"\nENDIF\n",
       {{"* c", TokenClass::Comment},
        {"IF", TokenClass::Keyword},
        {"42", TokenClass::Number},
        {"\"str\"", TokenClass::String}}},
      {"VisualBasic",
       "' c\nDim x = 42\nDim s = \"str\"\n",
       {{"' c", TokenClass::Comment},
        {"Dim", TokenClass::Keyword},
        {"42", TokenClass::Number},
        {"\"str\"", TokenClass::String}}},
  };
  const Theme& light = *FindBuiltinTheme("light");
  for (const Case& c : cases) {
    ConvertOptions options;
    options.format = OutputFormat::Html5;
    // Needed because ColourOf reads colours from style attributes. With classes in the markup the
    // colours would be in a stylesheet, out of its reach, and a token such as "class" would also
    // match the attribute name.
    options.options.inlineStyles = true;
    options.theme = light;
    const std::string html = ConvertToHtml(c.text, c.language, options);
    std::set<std::string> colours;
    for (const auto& [token, cls] : c.tokens) {
      const std::string colour = ColourOf(html, token);
      EXPECT_EQ(colour, ColorHex(light.Of(cls).foreground)) << c.language << " " << token << "\n"
                                                            << html;
      colours.insert(colour);
    }
    // A set drops duplicates, so its size equals the number of tokens only when no two of them
    // share a colour. The comparison above would still pass if the theme itself gave two classes
    // the same one.
    EXPECT_EQ(colours.size(), c.tokens.size()) << c.language << ": classes share a colour";
    // The page: the theme's background and text.
    ConvertOptions plain = options;
    // Differs from the themed options in the theme alone, so unequal output shows that the theme
    // had an effect.
    plain.theme = *FindBuiltinTheme("classic");
    EXPECT_NE(html, ConvertToHtml(c.text, c.language, plain));
  }
}

TEST(ThemeConvert, ThePageTakesTheThemesColoursInHtmlAndHtml5) {
  const Theme& dark = *FindBuiltinTheme("dark");
  // The format is left at its default, which is the plain html writer; the <body> attributes
  // checked below belong to that format. The same options are then reused for html5, where the
  // page colours move into a stylesheet rule.
  ConvertOptions options;
  options.full = true;
  options.theme = dark;
  const std::string html = ConvertToHtml("x := 1;\n", "PASCAL", options);
  EXPECT_NE(html.find("<body text=\"" + ColorHex(dark.text) + "\" bgcolor=\"" +
                      ColorHex(dark.background) + "\">"),
            std::string::npos)
      << html;
  options.format = OutputFormat::Html5;
  const std::string html5 = ConvertToHtml("x := 1;\n", "PASCAL", options);
  EXPECT_NE(html5.find(".corvane{background-color:" + ColorHex(dark.background) +
                       ";color:" + ColorHex(dark.text) + ";"),
            std::string::npos)
      << html5;
}

// A pair is its light member wherever one set of colours is all there is
// (style attributes, rtf, a light terminal), its dark member on a dark
// terminal, and in html5's stylesheet both: the markup stays that of one
// theme, so the output does not grow but for the stylesheet.
TEST(ThemePairs, EachFormatTakesTheMemberItCanShow) {
  const std::string text = "#include <x>\nint main() { return 42; } // c\n";
  // The pair holds pointers to its two themes, which the options below copy by dereferencing.
  const ThemePair& pair = *FindBuiltinThemePair("high-contrast");
  struct Case {
    const char* what;
    OutputFormat format;
    bool inlineStyles, full;
    FormatOptions::Background background;
    const Theme* same;  // the pair's output equals this one theme's
  };
  // The two rows that ask for a dark background but expect the light member show that this setting
  // matters to ansi output only. The ansi rows differ in that setting alone and expect different
  // members.
  const Case cases[] = {
      {"html5 fragment", OutputFormat::Html5, false, false, FormatOptions::Background::Light,
       pair.light},
      {"html5 style attributes", OutputFormat::Html5, true, true, FormatOptions::Background::Dark,
       pair.light},
      {"rtf", OutputFormat::Rtf, false, true, FormatOptions::Background::Dark, pair.light},
      {"ansi on light", OutputFormat::Ansi, false, false, FormatOptions::Background::Light,
       pair.light},
      {"ansi on dark", OutputFormat::Ansi, false, false, FormatOptions::Background::Dark,
       pair.dark},
  };
  for (const Case& c : cases) {
    ConvertOptions both;
    both.format = c.format;
    both.full = c.full;
    both.options.inlineStyles = c.inlineStyles;
    both.options.background = c.background;
    both.theme = *pair.light;
    both.darkTheme = *pair.dark;
    // Copied from the pair's options, so format, document kind and background stay equal. Clearing
    // darkTheme is what turns the pair into a single theme; left in place, the run would compare
    // one pair with another.
    ConvertOptions one = both;
    one.theme = *c.same;
    one.darkTheme.reset();
    EXPECT_EQ(ConvertToHtml(text, "CPP", both), ConvertToHtml(text, "CPP", one)) << c.what;
  }
  // Without a theme: html as configured, the others the default pair.
  ConvertOptions plain;
  // No theme is set here. The check ties the built-in default to the light member of
  // DefaultThemePair(), so changing that pair changes themeless rtf output as well.
  plain.format = OutputFormat::Rtf;
  ConvertOptions light = plain;
  light.theme = *DefaultThemePair().light;
  EXPECT_EQ(ConvertToHtml(text, "CPP", plain), ConvertToHtml(text, "CPP", light));

  // A complete html5 document: the same block, a stylesheet with both.
  ConvertOptions both;
  both.format = OutputFormat::Html5;
  both.full = true;
  both.theme = *pair.light;
  both.darkTheme = *pair.dark;
  ConvertOptions one = both;
  one.darkTheme.reset();
  const std::string dual = ConvertToHtml(text, "CPP", both),
                    single = ConvertToHtml(text, "CPP", one);
  // Cuts away everything before the <pre element, the stylesheet included, so that only the markup
  // is compared. If the element is missing, find returns npos and substr throws, which fails the
  // test.
  const auto block = [](const std::string& html) { return html.substr(html.find("<pre")); };
  EXPECT_EQ(block(dual), block(single));
  // The reader's system preference selects the dark colours unless the page is explicitly marked
  // light, and a data-theme attribute of dark selects them regardless of the preference. The last
  // entry shows that the dark member's colours really are the values behind the custom properties.
  for (const std::string& rule : std::vector<std::string>{
           "@media (prefers-color-scheme:dark){:root:not([data-theme=light]){",
           "[data-theme=dark]{", ":root,[data-theme=light]{",
           "--cv-comment-color:" + ColorHex(pair.dark->Of(TokenClass::Comment).foreground)})
    EXPECT_NE(dual.find(rule), std::string::npos) << rule << "\n" << dual;
}

// A class one member leaves plain and the other styles still gets its span,
// and every property either member sets is set by both.
TEST(ThemePairs, AClassStyledInOneMemberOnlyIsWrittenForBoth) {
  Theme light = *FindBuiltinTheme("light");
  Theme dark = *FindBuiltinTheme("dark");
  // The light member has no style of its own for comments, the dark one has a colour and bold.
  // Looking at the light theme alone, a writer could leave the span out, and the dark rules would
  // have nothing to apply to.
  light.Of(TokenClass::Comment) = {};
  dark.Of(TokenClass::Comment) = {0x00FFFF, clNone, fsBold};
  ConvertOptions options;
  options.format = OutputFormat::Html5;
  options.full = true;
  options.theme = light;
  options.darkTheme = dark;
  const std::string html = ConvertToHtml("x := 1; { c }\n", "PASCAL", options);
  EXPECT_NE(html.find("<span class=\"cv-comment\">{ c }</span>"), std::string::npos) << html;
  EXPECT_NE(html.find(":root,[data-theme=light]{"), std::string::npos);
  // The section from the light selector up to the media query, which depends on the light rules
  // being written first. Cutting it out matters because the dark rules define the same property
  // names and could satisfy the searches below.
  const std::string lightRules =
      html.substr(html.find(":root,"), html.find("@media") - html.find(":root,"));
  // The light member sets no comment colour, so its page text colour stands in, and its weight is
  // written out as normal. Were either left out, that property would have no value in light mode.
  EXPECT_NE(lightRules.find("--cv-comment-color:" + ColorHex(light.text)), std::string::npos)
      << lightRules;
  EXPECT_NE(lightRules.find("--cv-comment-weight:normal"), std::string::npos) << lightRules;
  EXPECT_NE(html.find("--cv-comment-weight:bold"), std::string::npos);
  // The rule is matched up to its closing brace, so it holds these two properties and no others.
  // Neither member sets a background for comments, and none may appear.
  EXPECT_NE(html.find(".corvane .cv-comment{color:var(--cv-comment-color);"
                      "font-weight:var(--cv-comment-weight)}"),
            std::string::npos)
      << html;
}

TEST(ThemeCli, ThemesListsAndThemePrintsAFileThatReadsBack) {
  const test::Result list = RunCorvane({"themes"});
  ASSERT_EQ(list.status, 0) << list.err;
  // The space after the name marks its end in the list. Without it, "high-contrast" would also be
  // found inside "high-contrast-dark" and a missing entry could go unnoticed.
  for (const ThemePair& p : BuiltinThemePairs())
    EXPECT_NE(list.out.find(p.name + " "), std::string::npos) << list.out;
  for (const Theme& t : BuiltinThemes()) {
    EXPECT_NE(list.out.find(t.name + " "), std::string::npos) << list.out;
    const test::Result one = RunCorvane({"theme", t.name});
    ASSERT_EQ(one.status, 0) << one.err;
    // The printed text must be a complete theme file, since equality covers the name and
    // description as well as the styles.
    EXPECT_EQ(ReadThemeText(one.out, t.name), t);
  }
  // Not a terminal: no escapes.
  EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
}

TEST(ThemeCli, WrongThemesAreUsageErrorsAndNothingIsWritten) {
  const test::TempDir dir;
  test::WriteFile(dir / "a.pas", "x := 1;\n");
  test::WriteFile(dir / "bad.ini",
                  "[Theme]\nBackground=#FFFFFF\nText=#000000\n[Comment]\nColor=#1\n");
  // Nothing writes to this FIFO, so a program that simply opened it as a theme would wait forever.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  // The cases cover both places a theme can be named, the --theme option and the theme command's
  // own argument. The pair name "default" is refused by the latter because one theme file
  // describes one theme, and the message points to a member to use instead.
  const Case cases[] = {
      {{"convert", "--theme", "drak", dir / "a.pas"}, "unknown theme \"drak\""},
      {{"convert", "--theme", dir / "bad.ini", "-o", dir / "out.htm", dir / "a.pas"},
       "line 5, key \"Color\""},
      {{"convert", "--theme", dir / "fifo", dir / "a.pas"}, "is not a regular file"},
      {{"convert", "--theme", dir / "none.ini", dir / "a.pas"}, "Cannot open file"},
      {{"convert", "--theme", dir.path().string(), dir / "a.pas"}, "is not a regular file"},
      {{"convert", "--theme", dir / "bad.ini", "-o", dir / "outdir", dir / "a.pas", dir / "a.pas"},
       "line 5"},
      {{"stylesheet", "--lang", "pas", "--theme", dir / "bad.ini"}, "line 5"},
      {{"theme", "drak"}, "unknown theme"},
      {{"theme", "default"}, "\"default\" is a pair of two themes; corvane theme light"},
      {{"theme"}, "theme takes one theme name or file"},
  };
  for (const Case& c : cases) {
    const test::Result r = RunCorvane(c.args);
    // Status 2 stands for a usage error. The message goes to the error stream and standard output
    // stays empty, so a redirected result holds no half-written document.
    EXPECT_EQ(r.status, 2) << c.args[2] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  // The theme has to be read before any output is opened: neither the file named by -o nor the
  // output folder of the run with two inputs may be left behind.
  EXPECT_FALSE(fs::exists(dir / "out.htm"));
  EXPECT_FALSE(fs::exists(dir / "outdir"));
}

TEST(ThemeCli, ConvertBatchAndStylesheetTakeTheTheme) {
  const test::TempDir dir;
  fs::create_directory(dir / "src");
  test::WriteFile(dir / "src/a.cpp", "int x = 42; // c\n");
  test::WriteFile(dir / "src/b.java", "class B {}\n");
  const Theme& dark = *FindBuiltinTheme("high-contrast-dark");
  // Left open at the end, because more declarations follow the background colour in the rule. The
  // same prefix serves the documents and the stylesheet.
  const std::string block = ".corvane{background-color:" + ColorHex(dark.background);
  const std::string keyword = "color:" + ColorHex(dark.Of(TokenClass::Keyword).foreground);

  const test::Result one = RunCorvane({"convert", "--theme", "high-contrast-dark", "--format",
                                       "html5", "--full", dir / "src/a.cpp"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find(block), std::string::npos) << one.out;
  EXPECT_NE(one.out.find(keyword), std::string::npos);

  // Uses the joined form --theme=name, where the run above passed the name as a separate argument.
  // Given a folder as input, the output keeps that folder's name under the target and appends
  // .html to the full file name, so src/a.cpp becomes out/src/a.cpp.html.
  const test::Result batch = RunCorvane({"convert", "--theme=high-contrast-dark", "--format",
                                         "html5", "--full", "-o", dir / "out", dir / "src"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  for (const char* name : {"out/src/a.cpp.html", "out/src/b.java.html"}) {
    const std::string html = test::ReadFile(dir / name);
    EXPECT_NE(html.find(block), std::string::npos) << name << "\n" << html;
    EXPECT_NE(html.find(keyword), std::string::npos) << name;
  }
  // A file of one's own, as `corvane theme` printed it.
  test::WriteFile(dir / "mine.ini", RunCorvane({"theme", "high-contrast-dark"}).out);
  // The stylesheet gets its colours from a file printed by the program, so this covers the path
  // from built-in theme to text, back to a theme and on to CSS.
  const test::Result sheet =
      RunCorvane({"stylesheet", "--lang", "cpp", "--theme", dir / "mine.ini"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_NE(sheet.out.find(block), std::string::npos) << sheet.out;
  // The rule is named after the scanner's attribute, "Reserved word", while its colour comes from
  // the Keyword class that attribute belongs to. Finding both in one rule shows that the mapping
  // was applied.
  EXPECT_NE(sheet.out.find(".corvane .cv-reserved-word{" + keyword), std::string::npos)
      << sheet.out;
}

}  // namespace
}  // namespace corvane

#include "scanners/java_scanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "cli/convert_io.h"
#include "scanner_cases.h"
#include "test_util.h"

namespace corvane {
namespace {

using namespace std::string_literals;
using namespace test;
using J = TJavaScanner;

const char* const kKeywordList =
    "abstract assert boolean break byte case catch char class const continue default do "
    "double else extends false final finally float for goto if implements import "
    "instanceof int interface long native new null package private protected public "
    "return short static strictfp super switch synchronized this throw throws transient "
    "true try void volatile while";

// Keyword recognition must be exactly case-sensitive membership in the list.
// The candidates are words near the keywords: every prefix, longer words,
// other capitalisations, letters reversed, and words whose letters weigh the
// same as a keyword's ("Ig" vs "if": "I" weighs one less than "i", "g" one
// more than "f").
TEST(JavaScanner, KeywordsAreExactlyTheListedWords) {
  const std::vector<std::string> keywords = Words(kKeywordList);
  ASSERT_EQ(keywords.size(), 52u);
  const std::set<std::string> listed(keywords.begin(), keywords.end());
  std::vector<std::string> candidates = {
      "Ig",           "cp",    "nit",  "od",     "fi", "rof",   "$", "_", "zzzzzzzzzzzzzzzzzzzz",
      "synchronizee", "Class", "NULL", "String", "$x", "my$var"};
  for (const std::string& k : keywords) {
    for (std::size_t n = 1; n <= k.size(); ++n) candidates.push_back(k.substr(0, n));
    for (const char* tail : {"$", "_", "0", "Q", "s", "e"}) candidates.push_back(k + tail);
    candidates.push_back("$" + k);
    candidates.push_back("_" + k);
    const std::string upper = Upper(k), reversed(k.rbegin(), k.rend());
    std::string capital = k;
    capital[0] = upper[0];
    candidates.insert(candidates.end(), {upper, capital, reversed});
  }
  J s;
  for (const std::string& word : candidates) {
    const std::string kind = listed.count(word) ? "Keyword:" : "Identifier:";
    EXPECT_EQ(ScanLine(s, word), kind + word);
    // Whatever follows that is no identifier character ends the word.
    EXPECT_EQ(ScanLine(s, word + "(").substr(0, kind.size() + word.size()), kind + word);
  }
}

// Lines with line-break characters or NUL inside, and lines scanned from a
// given range: what the golden files cannot hold.
TEST(JavaScanner, LinesFromARange) {
  const RangedLine cases[] = {
      {J::Normal, "a\rb", "Identifier:a Space:\r Identifier:b", J::Normal},
      {J::Normal, "a\r\nb", "Identifier:a Space:\r\n Identifier:b", J::Normal},
      {J::Normal, "a\n\rb", "Identifier:a Space:\n Space:\r Identifier:b", J::Normal},
      {J::Normal, "\t\x01\x0b\x0c\x1f \nx", "Space:\t\x01\x0b\x0c\x1f  Space:\n Identifier:x",
       J::Normal},
      {J::Normal, "1\r5", "Number:1 Space:\r Number:5", J::Normal},
      {J::Normal, "// x\r\ny", "Comment:// x Space:\r\n Identifier:y", J::Normal},
      {J::Normal, "//\n", "Comment:// Space:\n", J::Normal},
      // A string stops at a line break and takes it along.
      {J::Normal, "\"ab\rc\"", "String:\"ab\r Identifier:c String:\"", J::Normal},
      {J::Normal, "\"a\r\nb", "String:\"a\r Space:\n Identifier:b", J::Normal},
      {J::Normal, "'\n'", "String:'\n String:'", J::Normal},
      // An escaped line break is only an escaped byte.
      {J::Normal, "\"a\\\nb\" c", "String:\"a\\\nb\" Space:  Identifier:c", J::Normal},
      {J::Normal, "'\\\r'", "String:'\\\r'", J::Normal},
      {J::Normal, "/* a\r\n*/ b", "Comment:/* a Space:\r\n Comment:*/ Space:  Identifier:b",
       J::Normal},
      {J::Normal, "/** a\nb", "Documentation:/** a Space:\n Documentation:b", J::InDocumentation},
      {J::Normal, "/*\n", "Comment:/* Space:\n", J::InComment},
      {J::Normal, "/*\r*/", "Comment:/* Space:\r Comment:*/", J::Normal},
      {J::InComment, "\r\nx*/", "Space:\r\n Comment:x*/", J::Normal},
      {J::InDocumentation, "\n\n*/", "Space:\n Space:\n Documentation:*/", J::Normal},
      {J::InComment, "*\n/", "Comment:* Space:\n Comment:/", J::InComment},
      // NUL ends the line everywhere.
      {J::Normal, "ab\0cd"s, "Identifier:ab", J::Normal},
      {J::Normal, "\"a\\\0b\""s, "String:\"a\\", J::Normal},
      {J::Normal, "'\0'"s, "String:'", J::Normal},
      {J::Normal, "/* a\0*/"s, "Comment:/* a", J::InComment},
      {J::InDocumentation, "x*\0/"s, "Documentation:x*", J::InDocumentation},
      {J::Normal, "// x\0y"s, "Comment:// x", J::Normal},
      {J::Normal,
       "1\0"s
       "2",
       "Number:1", J::Normal},
      // An empty line keeps a comment open; values that are no comment
      // state count as Normal and are replaced by it.
      {J::InComment, "", "", J::InComment},
      {J::InDocumentation, "", "", J::InDocumentation},
      {J::Normal, "", "", J::Normal},
      {0, "", "", J::Normal},
      {0, "*/", "Symbol:* Symbol:/", J::Normal},
      {4, "/** x", "Documentation:/** x", J::InDocumentation},
      {-1, "a", "Identifier:a", J::Normal},
  };
  J s;
  ExpectLines(s, cases);
}

// Bytes outside strings and comments that Java does not use: a character of
// the text's encoding is one token, never reaching past the line's end.
TEST(JavaScanner, OtherBytesByEncoding) {
  const EncodedLine cases[] = {
      {Encoding::ShiftJis, "\x82\xa0x", "Unknown:\x82\xa0 Identifier:x"},
      {Encoding::ShiftJis, "\x95\\n", "Unknown:\x95\\ Identifier:n"},
      {Encoding::ShiftJis, "a\x82", "Identifier:a Unknown:\x82"},
      {Encoding::ShiftJis, "\x82\0x"s, "Unknown:\x82"},
      {Encoding::ShiftJis, "\xb1\x80\xa0\xfd\xff",
       "Unknown:\xb1 Unknown:\x80 Unknown:\xa0 "
       "Unknown:\xfd Unknown:\xff"},
      {Encoding::Utf8, "\xe3\x81\x82x", "Unknown:\xe3\x81\x82 Identifier:x"},
      {Encoding::Utf8, "\xf0\x9f\x98\x80", "Unknown:\xf0\x9f\x98\x80"},
      {Encoding::Utf8, "\xe3\x81", "Unknown:\xe3 Unknown:\x81"},
      {Encoding::Utf8, "\x82\xa0", "Unknown:\x82 Unknown:\xa0"},
      {Encoding::Utf8, "\\`\x7f", "Unknown:\\ Unknown:` Unknown:\x7f"},
      // Inside strings and comments the bytes are plain text, so a second
      // byte that is a backslash escapes the quote after it.
      {Encoding::ShiftJis, "\"\x95\\\" x", "String:\"\x95\\\" x"},
      {Encoding::ShiftJis, "// \x95\\", "Comment:// \x95\\"},
  };
  J s;
  ExpectLines(s, cases);
}

// Each kind reports its own attribute; Unknown shares the invalid one and the
// end of the line has none.
TEST(JavaScanner, AttributeOfEachKind) {
  const KindCase cases[] = {
      {J::Normal, "/* c", "Comment", "Comment"},
      {J::Normal, "/** d", "Documentation", "Documentation"},
      {J::Normal, "x", "Identifier", "Identifier"},
      {J::Normal, "@", "Invalid", "Invalid symbol"},
      {J::Normal, "int", "Keyword", "Reserved word"},
      {J::Normal, "1", "Number", "Number"},
      {J::Normal, " ", "Space", "Space"},
      {J::Normal, "'a'", "String", "String"},
      {J::Normal, ";", "Symbol", "Symbol"},
      {J::Normal, "`", "Unknown", "Invalid symbol"},
      {J::Normal, "", "EndOfLine", ""},
  };
  J s;
  ExpectKinds(s, cases);
}

// --- Current syntax ---

// A scanner at the current level.
struct CurrentJ : J {
  CurrentJ() { SetSyntax(SyntaxLevel::Current); }
};

// The same line at both levels: classic keeps its reading, current gives
// the construct its own.
struct BothLevels {
  std::string line;
  std::string classic;
  std::string current;
};

TEST(JavaScanner, ConstructsAtBothLevels) {
  const BothLevels cases[] = {
      // Annotations, qualified ones too; "@interface" declares one.
      {"@Override", "Invalid:@ Identifier:Override", "Annotation:@Override"},
      {"@a.b.C(1)",
       "Invalid:@ Identifier:a Symbol:. Identifier:b Symbol:. Identifier:C Symbol:( "
       "Number:1 Symbol:)",
       "Annotation:@a.b.C Symbol:( Number:1 Symbol:)"},
      {"@interface A", "Invalid:@ Keyword:interface Space:  Identifier:A",
       "Keyword:@interface Space:  Identifier:A"},
      {"@interfaceX", "Invalid:@ Identifier:interfaceX", "Annotation:@interfaceX"},
      {"@x.", "Invalid:@ Identifier:x Symbol:.", "Annotation:@x Symbol:."},
      {"@ x", "Invalid:@ Space:  Identifier:x", "Invalid:@ Space:  Identifier:x"},
      {"@1", "Invalid:@ Number:1", "Invalid:@ Number:1"},
      {"@", "Invalid:@", "Invalid:@"},
      // Reserved words added since.
      {"enum E", "Identifier:enum Space:  Identifier:E", "Keyword:enum Space:  Identifier:E"},
      {"_ _x", "Identifier:_ Space:  Identifier:_x", "Keyword:_ Space:  Identifier:_x"},
      // Numbers by Java's grammar.
      {"1_000", "Number:1 Identifier:_000", "Number:1_000"},
      {"0b1010L", "Number:0b1010L", "Number:0b1010L"},
      {"0b12", "Number:0b12", "Number:0b1 Number:2"},
      {"0x1.8p-3f", "Number:0x1.8 Identifier:p Symbol:- Number:3f", "Number:0x1.8p-3f"},
      {"0xFFp", "Number:0xFF Identifier:p", "Number:0xFF Identifier:p"},
      {"1e+5", "Number:1e Symbol:+ Number:5", "Number:1e+5"},
      {"1e", "Number:1e", "Number:1 Identifier:e"},
      {"1-2", "Number:1-2", "Number:1 Symbol:- Number:2"},
      {"1..2", "Number:1 Symbol:. Number:.2", "Number:1 Symbol:. Number:.2"},
      {"1.f", "Number:1.f", "Number:1.f"},
      {"10L+1l", "Number:10L Symbol:+ Number:1l", "Number:10L Symbol:+ Number:1l"},
      {"1.5L", "Number:1.5L", "Number:1.5 Identifier:L"},
      {"2D", "Number:2D", "Number:2D"},
      {"12abc", "Number:12abc", "Number:12 Identifier:abc"},
      {".5e3d", "Number:.5e3d", "Number:.5e3d"},
      {"x.y", "Identifier:x Symbol:. Identifier:y", "Identifier:x Symbol:. Identifier:y"},
      // Character literals; what is no character literal stays a string.
      {"'a'", "String:'a'", "Character:'a'"},
      {"'\\''", "String:'\\''", "Character:'\\''"},
      {"'\\u00e9'", "String:'\\u00e9'", "Character:'\\u00e9'"},
      {"'\\uu0041'", "String:'\\uu0041'", "Character:'\\uu0041'"},
      {"'\\u00'", "String:'\\u00'", "String:'\\u00'"},
      {"'\\377'", "String:'\\377'", "Character:'\\377'"},
      {"'\\47'", "String:'\\47'", "Character:'\\47'"},
      {"'\\477'", "String:'\\477'", "String:'\\477'"},
      {"'ab'", "String:'ab'", "String:'ab'"},
      {"''", "String:''", "String:''"},
      {"'a", "String:'a", "String:'a"},
      {"'\\", "String:'\\", "String:'\\"},
      // Text blocks open only where the quotes end the line (blanks aside).
      {"\"\"\"abc\"\"\"", "String:\"\"\"abc\" String:\"\"", "String:\"\"\"abc\" String:\"\""},
      {"\"\"\"", "String:\"\"\"", "TextBlock:\"\"\""},
      {"x = \"\"\" \t", "Identifier:x Space:  Symbol:= Space:  String:\"\"\" \t",
       "Identifier:x Space:  Symbol:= Space:  TextBlock:\"\"\" \t"},
      {"\"\"", "String:\"\"", "String:\"\""},
      // Contextual keywords where they act as keywords, names elsewhere.
      {"var x", "Identifier:var Space:  Identifier:x",
       "ContextualKeyword:var Space:  Identifier:x"},
      {"var = 1", "Identifier:var Space:  Symbol:= Space:  Number:1",
       "Identifier:var Space:  Symbol:= Space:  Number:1"},
      {"a.var x", "Identifier:a Symbol:. Identifier:var Space:  Identifier:x",
       "Identifier:a Symbol:. Identifier:var Space:  Identifier:x"},
      {"record P(", "Identifier:record Space:  Identifier:P Symbol:(",
       "ContextualKeyword:record Space:  Identifier:P Symbol:("},
      {"record P<T>", "Identifier:record Space:  Identifier:P Symbol:< Identifier:T Symbol:>",
       "ContextualKeyword:record Space:  Identifier:P Symbol:< Identifier:T Symbol:>"},
      {"record instanceof R", "Identifier:record Space:  Keyword:instanceof Space:  Identifier:R",
       "Identifier:record Space:  Keyword:instanceof Space:  Identifier:R"},
      {"sealed class", "Identifier:sealed Space:  Keyword:class",
       "ContextualKeyword:sealed Space:  Keyword:class"},
      {"non-sealed class", "Identifier:non Symbol:- Identifier:sealed Space:  Keyword:class",
       "ContextualKeyword:non-sealed Space:  Keyword:class"},
      {"non-sealed;", "Identifier:non Symbol:- Identifier:sealed Symbol:;",
       "Identifier:non Symbol:- Identifier:sealed Symbol:;"},
      {"non-sealedX y", "Identifier:non Symbol:- Identifier:sealedX Space:  Identifier:y",
       "Identifier:non Symbol:- Identifier:sealedX Space:  Identifier:y"},
      {"permits A", "Identifier:permits Space:  Identifier:A",
       "ContextualKeyword:permits Space:  Identifier:A"},
      {"yield -1;", "Identifier:yield Space:  Symbol:- Number:1 Symbol:;",
       "ContextualKeyword:yield Space:  Symbol:- Number:1 Symbol:;"},
      {"yield--;", "Identifier:yield Symbol:-- Symbol:;", "Identifier:yield Symbol:-- Symbol:;"},
      {"yield \"s\";", "Identifier:yield Space:  String:\"s\" Symbol:;",
       "ContextualKeyword:yield Space:  String:\"s\" Symbol:;"},
      {"Thread.yield();", "Identifier:Thread Symbol:. Identifier:yield Symbol:( Symbol:) Symbol:;",
       "Identifier:Thread Symbol:. Identifier:yield Symbol:( Symbol:) Symbol:;"},
      {"c when c", "Identifier:c Space:  Identifier:when Space:  Identifier:c",
       "Identifier:c Space:  ContextualKeyword:when Space:  Identifier:c"},
      {"when)", "Identifier:when Symbol:)", "Identifier:when Symbol:)"},
      {"var", "Identifier:var", "Identifier:var"},
      // Module directives: the line's first word, and its inner words.
      {"requires transitive a;",
       "Identifier:requires Space:  Identifier:transitive Space:  Identifier:a Symbol:;",
       "ContextualKeyword:requires Space:  ContextualKeyword:transitive Space:  Identifier:a "
       "Symbol:;"},
      {"\t exports a to b;",
       "Space:\t  Identifier:exports Space:  Identifier:a Space:  Identifier:to Space:  "
       "Identifier:b Symbol:;",
       "Space:\t  ContextualKeyword:exports Space:  Identifier:a Space:  ContextualKeyword:to "
       "Space:  Identifier:b Symbol:;"},
      // A comment before the directive hides it.
      {"/**/ uses a;", "Documentation:/**/ Space:  Identifier:uses Space:  Identifier:a Symbol:;",
       "Documentation:/**/ Space:  Identifier:uses Space:  Identifier:a Symbol:;"},
      {"x exports a to b",
       "Identifier:x Space:  Identifier:exports Space:  Identifier:a Space:  "
       "Identifier:to Space:  Identifier:b",
       "Identifier:x Space:  Identifier:exports Space:  Identifier:a Space:  Identifier:to "
       "Space:  Identifier:b"},
      {"uses a with b",
       "Identifier:uses Space:  Identifier:a Space:  Identifier:with Space:  "
       "Identifier:b",
       "ContextualKeyword:uses Space:  Identifier:a Space:  Identifier:with Space:  "
       "Identifier:b"},
      {"open module m {",
       "Identifier:open Space:  Identifier:module Space:  Identifier:m Space:  "
       "Symbol:{",
       "ContextualKeyword:open Space:  ContextualKeyword:module Space:  Identifier:m Space:  "
       "Symbol:{"},
      {"module m { uses s; }",
       "Identifier:module Space:  Identifier:m Space:  Symbol:{ Space:  Identifier:uses Space:  "
       "Identifier:s Symbol:; Space:  Symbol:}",
       "ContextualKeyword:module Space:  Identifier:m Space:  Symbol:{ Space:  "
       "ContextualKeyword:uses Space:  Identifier:s Symbol:; Space:  Symbol:}"},
      {"f(); uses x",
       "Identifier:f Symbol:( Symbol:) Symbol:; Space:  Identifier:uses Space:  "
       "Identifier:x",
       "Identifier:f Symbol:( Symbol:) Symbol:; Space:  Identifier:uses Space:  Identifier:x"},
      {"open(f);", "Identifier:open Symbol:( Identifier:f Symbol:) Symbol:;",
       "Identifier:open Symbol:( Identifier:f Symbol:) Symbol:;"},
  };
  J classic;
  CurrentJ current;
  for (const BothLevels& c : cases) {
    classic.ResetRange();
    current.ResetRange();
    EXPECT_EQ(ScanLine(classic, c.line), c.classic) << "classic: " << c.line;
    EXPECT_EQ(ScanLine(current, c.line), c.current) << "current: " << c.line;
  }
}

// A directive's inner words belong to the line it starts on: the next line
// starts afresh, even from the same buffer.
TEST(JavaScanner, DirectiveEndsWithItsLine) {
  const std::vector<TextLine> texts[] = {
      {{"exports a", "ContextualKeyword:exports Space:  Identifier:a", J::Normal},
       {"  to b;", "Space:   Identifier:to Space:  Identifier:b Symbol:;", J::Normal}},
      {{"requires x;", "ContextualKeyword:requires Space:  Identifier:x Symbol:;", J::Normal},
       {"}transitive y", "Symbol:} Identifier:transitive Space:  Identifier:y", J::Normal}},
  };
  CurrentJ s;
  ExpectTexts(s, texts);
}

// Text blocks across lines, from a range, with line breaks and NUL inside.
TEST(JavaScanner, TextBlocksFromARange) {
  const RangedLine cases[] = {
      {J::Normal, "s = \"\"\"", "Identifier:s Space:  Symbol:= Space:  TextBlock:\"\"\"",
       J::InTextBlock},
      {J::InTextBlock, "  a \"\" b", "TextBlock:  a \"\" b", J::InTextBlock},
      {J::InTextBlock, "", "", J::InTextBlock},
      {J::InTextBlock, "  \"\"\";", "TextBlock:  \"\"\" Symbol:;", J::Normal},
      {J::InTextBlock, "\"\"\"\"", "TextBlock:\"\"\" String:\"", J::Normal},
      {J::InTextBlock, "a\\\"\"\"\" b", "TextBlock:a\\\"\"\"\" Space:  Identifier:b", J::Normal},
      {J::InTextBlock, "a\\\"\"\"", "TextBlock:a\\\"\"\"", J::InTextBlock},
      {J::InTextBlock, "a \\", "TextBlock:a \\", J::InTextBlock},
      {J::InTextBlock, "\\\\\"\"\"", "TextBlock:\\\\\"\"\"", J::Normal},
      // Comments do not open inside, and a text block does not open inside
      // a comment.
      {J::InTextBlock, "/* x", "TextBlock:/* x", J::InTextBlock},
      {J::InComment, "\"\"\"", "Comment:\"\"\"", J::InComment},
      {J::Normal, "// \"\"\"", "Comment:// \"\"\"", J::Normal},
      // Line breaks and NUL end a piece of the block as they end a comment.
      {J::Normal, "\"\"\"\nab\"\"\" x",
       "TextBlock:\"\"\" Space:\n TextBlock:ab\"\"\" Space:  Identifier:x", J::Normal},
      {J::InTextBlock, "a\r\nb", "TextBlock:a Space:\r\n TextBlock:b", J::InTextBlock},
      {J::InTextBlock, "a\\\nb", "TextBlock:a\\ Space:\n TextBlock:b", J::InTextBlock},
      {J::InTextBlock, "a\0\"\"\""s, "TextBlock:a", J::InTextBlock},
      {J::Normal, "\"\"\" \0x"s, "TextBlock:\"\"\" ", J::InTextBlock},
      // Other values count as Normal.
      {7, "\"\"\"", "TextBlock:\"\"\"", J::InTextBlock},
      {-1, "a", "Identifier:a", J::Normal},
  };
  CurrentJ s;
  ExpectLines(s, cases);
}

// The classic level knows no text block state: it is read as Normal.
TEST(JavaScanner, ClassicReadsTheTextBlockRangeAsNormal) {
  const RangedLine cases[] = {
      {J::InTextBlock, "a\"\"\"", "Identifier:a String:\"\"\"", J::Normal},
  };
  J s;
  ExpectLines(s, cases);
}

// Reserved words at the current level: the classic ones, "enum" and "_".
TEST(JavaScanner, CurrentReservedWordsAreExactlyTheListedWords) {
  const std::vector<std::string> keywords = Words(std::string(kKeywordList) + " enum _");
  const std::set<std::string> listed(keywords.begin(), keywords.end());
  std::vector<std::string> candidates = {"__", "_$", "$_", "Enum", "ENUM", "enums", "mune"};
  for (const std::string& k : keywords) {
    for (std::size_t n = 1; n <= k.size(); ++n) candidates.push_back(k.substr(0, n));
    candidates.push_back(k + "_");
    candidates.push_back(Upper(k));
  }
  CurrentJ s;
  for (const std::string& word : candidates) {
    // Followed by ";", no contextual word acts as a keyword either.
    const std::string kind = listed.count(word) ? "Keyword:" : "Identifier:";
    EXPECT_EQ(ScanLine(s, word + ";"), kind + word + " Symbol:;");
  }
}

// The current kinds' attributes, and the attribute list at each level.
TEST(JavaScanner, CurrentAttributes) {
  const KindCase cases[] = {
      {J::Normal, "@A", "Annotation", "Annotation"},
      {J::Normal, "'a'", "Character", "Character"},
      {J::Normal, "var x", "ContextualKeyword", "Non-reserved keyword"},
      {J::Normal, "\"\"\"", "TextBlock", "String"},
      {J::InTextBlock, "x", "TextBlock", "String"},
      {J::Normal, "enum", "Keyword", "Reserved word"},
      {J::Normal, "'ab'", "String", "String"},
  };
  CurrentJ s;
  ExpectKinds(s, cases);

  auto names = [](const J& scanner) {
    std::vector<std::string> out;
    for (int i = 0; i < scanner.AttributeCount(); ++i)
      out.push_back(scanner.AttributeAt(i)->Name());
    return out;
  };
  const std::vector<std::string> classic = {"Comment",        "Documentation", "Identifier",
                                            "Invalid symbol", "Number",        "Reserved word",
                                            "Space",          "String",        "Symbol"};
  EXPECT_EQ(names(s).size(), classic.size() + 3);
  EXPECT_EQ(s.TokenKindName(J::TextBlock), "TextBlock");
  // Back at classic: the classic list, kinds and rules again.
  s.SetSyntax(SyntaxLevel::Classic);
  EXPECT_EQ(names(s), classic);
  EXPECT_EQ(s.TokenKindName(J::Annotation), "");
  EXPECT_EQ(ScanLine(s, "@A var x 1_0"),
            "Invalid:@ Identifier:A Space:  Identifier:var Space:  Identifier:x Space:  Number:1 "
            "Identifier:_0");
}

// Text blocks, comments and directives cut at every few bytes: parallel
// export at the current level gives the serial bytes.
TEST(JavaScanner, CurrentParallelExportGivesTheSerialBytes) {
  namespace fs = std::filesystem;
  const TScannerCatalogue catalogue;
  TCustomScanner* java = catalogue.Instance("JAVA");
  ASSERT_NE(java, nullptr);
  java->SetSyntax(SyntaxLevel::Current);
  const test::TempDir dir;
  const std::string path = (dir.path() / "input.java").string();
  auto convert = [&](unsigned jobs, std::size_t partBytes) {
    ConvertInput input(path);
    std::string out;
    ConvertLines(
        catalogue, *java, OutputLook{}, Encoding::Utf8, input,
        [&out](std::string_view b) { out.append(b); }, jobs, partBytes);
    return out;
  };
  for (const auto& entry : fs::directory_iterator(fs::path(CORVANE_GOLDEN_CURRENT_DIR) / "JAVA")) {
    if (entry.path().extension() != ".in") continue;
    SCOPED_TRACE(entry.path().filename().string());
    test::WriteFile(path, test::ReadFile(entry.path().string()));
    const std::string serial = convert(1, 1);
    for (std::size_t partBytes : {1, 3, 17, 200})
      for (unsigned jobs : {2u, 3u})
        ASSERT_EQ(convert(jobs, partBytes), serial) << jobs << " threads, parts of " << partBytes;
  }
}

}  // namespace
}  // namespace corvane

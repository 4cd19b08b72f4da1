#include "scanners/java_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/token_dump.h"
#include "test_util.h"

namespace corvane {
namespace {

using namespace std::string_literals;
using test::ScanLine;
using J = TJavaScanner;

const char* const kKeywordList =
    "abstract assert boolean break byte case catch char class const continue default do "
    "double else extends false final finally float for goto if implements import "
    "instanceof int interface long native new null package private protected public "
    "return short static strictfp super switch synchronized this throw throws transient "
    "true try void volatile while";

std::vector<std::string> Words(const std::string& list) {
  std::vector<std::string> words;
  std::istringstream in(list);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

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
    std::string upper = k, capital = k, reversed(k.rbegin(), k.rend());
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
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
  struct Case {
    int rangeBefore;
    std::string line;
    std::string tokens;
    int rangeAfter;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    s.SetRange(c.rangeBefore);
    EXPECT_EQ(s.GetRange(), c.rangeBefore);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << testing::PrintToString(c.line);
    EXPECT_EQ(s.GetRange(), c.rangeAfter) << testing::PrintToString(c.line);
  }
}

// Bytes outside strings and comments that Java does not use: a character of
// the text's encoding is one token, never reaching past the line's end.
TEST(JavaScanner, OtherBytesByEncoding) {
  struct Case {
    Encoding encoding;
    std::string line;
    std::string tokens;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    s.SetTextEncoding(c.encoding);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << testing::PrintToString(c.line);
  }
}

TEST(JavaScanner, Identity) {
  J s;
  EXPECT_EQ(s.LanguageName(), "Java");
  EXPECT_EQ(s.DefaultFilter(), "Java Files (*.java)|*.java");
  EXPECT_EQ(s.GetRange(), J::Normal);
  s.SetRange(J::InComment);
  s.ResetRange();
  EXPECT_EQ(s.GetRange(), J::Normal);
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(s.IdentifierChars().test(static_cast<std::size_t>(c)),
              std::isalnum(c) != 0 || c == '_' || c == '$')
        << c;
  const std::string_view sample = s.SampleSource();
  const std::vector<std::string_view> lines = SplitLines(sample);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[5], "  public static void main(String[] args) {");
  EXPECT_TRUE(sample.starts_with("/* Java syntax highlighting */\r\nimport java.util.*;\r\n\r\n"));
  EXPECT_TRUE(sample.ends_with("\r\n  }\r\n}"));
  const char* const names[] = {"Comment", "Documentation", "Identifier", "Invalid",
                               "Keyword", "EndOfLine",     "Number",     "Space",
                               "String",  "Symbol",        "Unknown"};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(s.TokenKindName(k), names[k]);
  EXPECT_EQ(s.TokenKindName(11), "");
  EXPECT_EQ(s.TokenKindName(-1), "");
}

TEST(JavaScanner, AttributesDefaultsAndRoles) {
  J s;
  struct Expect {
    const char* name;
    TTokenAttributes* attr;
    TColor foreground;
    TFontStyles style;
  };
  const Expect expected[] = {
      {"Comment", s.CommentAttri, clNone, fsItalic},
      {"Documentation", s.DocumentAttri, clNone, fsItalic},
      {"Identifier", s.IdentifierAttri, clNone, 0},
      {"Invalid symbol", s.InvalidAttri, clNone, 0},
      {"Number", s.NumberAttri, clNone, 0},
      {"Reserved word", s.KeyAttri, clNone, fsBold},
      {"Space", s.SpaceAttri, clWindow, 0},
      {"String", s.StringAttri, clNone, 0},
      {"Symbol", s.SymbolAttri, clNone, 0},
  };
  ASSERT_EQ(s.AttributeCount(), 9);
  for (int i = 0; i < 9; ++i) {
    const Expect& e = expected[i];
    EXPECT_EQ(s.AttributeAt(i), e.attr) << i;
    EXPECT_EQ(e.attr->Name(), e.name);
    EXPECT_EQ(e.attr->Foreground(), e.foreground) << e.name;
    EXPECT_EQ(e.attr->Background(), clNone) << e.name;
    EXPECT_EQ(e.attr->Style(), e.style) << e.name;
  }
  EXPECT_EQ(s.AttributeAt(9), nullptr);

  const TTokenAttributes* roles[] = {s.CommentAttri, s.IdentifierAttri, s.KeyAttri,
                                     s.StringAttri,  s.SpaceAttri,      s.SymbolAttri};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);

  int calls = 0;
  s.HookChange([&](TCustomScanner&) { ++calls; });
  for (int i = 0; i < 9; ++i) s.AttributeAt(i)->SetBackground(clYellow);
  EXPECT_EQ(calls, 9);
}

// Each kind reports its own attribute; Unknown shares the invalid one and the
// end of the line has none.
TEST(JavaScanner, AttributeOfEachKind) {
  J s;
  const std::pair<std::string, TTokenAttributes*> cases[] = {
      {"/* c", s.CommentAttri}, {"/** d", s.DocumentAttri}, {"x", s.IdentifierAttri},
      {"@", s.InvalidAttri},    {"int", s.KeyAttri},        {"1", s.NumberAttri},
      {" ", s.SpaceAttri},      {"'a'", s.StringAttri},     {";", s.SymbolAttri},
      {"`", s.InvalidAttri},
  };
  for (const auto& [line, attr] : cases) {
    s.ResetRange();
    s.SetLine(line, 1);
    EXPECT_EQ(s.TokenAttribute(), attr) << line;
  }
  s.SetLine("", 1);
  EXPECT_TRUE(s.AtEndOfLine());
  EXPECT_EQ(s.TokenKind(), J::EndOfLine);
  EXPECT_EQ(s.TokenAttribute(), nullptr);
  s.Next();
  EXPECT_TRUE(s.AtEndOfLine());
  EXPECT_EQ(s.TokenStart(), 0);
  EXPECT_EQ(s.TokenText(), "");
}

}  // namespace
}  // namespace corvane

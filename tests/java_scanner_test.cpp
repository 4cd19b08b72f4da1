#include "scanners/java_scanner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scanner_cases.h"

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

}  // namespace
}  // namespace corvane

/*
 * Compares the tokens of single INI lines with expected text. Column zero decides much of the
 * reading: a section, a comment or a key is recognised only there, and the same characters further
 * on become Text, one byte per token. Tables go through ExpectLines and ExpectKinds; kinds that
 * need an earlier token are reached with SetLine and Next.
 */
#include "scanners/ini_scanner.h"

#include <gtest/gtest.h>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;

TEST(IniScanner, Lines) {
  // A single quote closes at the next one, so 'a''b' is two strings, while three double quotes in
  // a row open one string that runs to the next. A string left open takes a carriage return with
  // it, and only what follows is Text.
  const Line cases[] = {
      {"", ""},
      {"; Syntax highlighting", "Comment:; Syntax highlighting"},
      {"x=a ; b", "Key:x Symbol:= Text:a Space:  Text:; Space:  Text:b"},
      {"[Section]", "Section:[Section]"},
      {"[Sec", "Section:[Sec"},
      {"[a]b]", "Section:[a] Text:b Text:]"},
      {" [Section]", "Space:  Text:[ Text:S Text:e Text:c Text:t Text:i Text:o Text:n Text:]"},
      {"Key=value", "Key:Key Symbol:= Text:v Text:a Text:l Text:u Text:e"},
      {"String=\"Arial\"", "Key:String Symbol:= String:\"Arial\""},
      {"Number=123456", "Key:Number Symbol:= Number:123456"},
      {"x=1.5e3", "Key:x Symbol:= Number:1.5e3"},
      {"123=4", "Key:123 Symbol:= Number:4"},
      {"  Key=1", "Space:   Text:K Text:e Text:y Symbol:= Number:1"},
      {"just a key line", "Key:just a key line"},
      {"'a''b'", "String:'a' String:'b'"},
      {"\"\"\"x\"", "String:\"\"\"x\""},
      {"k='a''b'", "Key:k Symbol:= String:'a' String:'b'"},
      {"k=\"\"\"x\"", "Key:k Symbol:= String:\"\"\"x\""},
      {"k=\"\"", "Key:k Symbol:= String:\"\""},
      {"k=\"open", "Key:k Symbol:= String:\"open"},
      {"=x", "Symbol:= Text:x"},
      {"k=\t\x01 x", "Key:k Symbol:= Space:\t\x01  Text:x"},
      {"k=;[", "Key:k Symbol:= Text:; Text:["},
      {"k=\"a\rb", "Key:k Symbol:= String:\"a\r Text:b"},
      {"a\r\nb", "Key:a Space:\r\n Text:b"},
      {"a=\n", "Key:a Symbol:= Space:\n"},
      {";c\rd", "Comment:;c Space:\r Text:d"},
  };
  TIniScanner s;
  ExpectLines(s, cases);
}

TEST(IniScanner, DoubleByteCharactersAfterColumnZeroAreSingleBytes) {
  TIniScanner s;
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) {
    s.SetTextEncoding(e);
    EXPECT_EQ(ScanLine(s, "k=\x82\xa0"), "Key:k Symbol:= Text:\x82 Text:\xa0");
    EXPECT_EQ(ScanLine(s, "k=\xe3\x81\x82"), "Key:k Symbol:= Text:\xe3 Text:\x81 Text:\x82");
  }
}

// Each kind is shown with its attribute of the same name.
TEST(IniScanner, AttributeOfEachKind) {
  const KindCase cases[] = {
      {0, ";c", "Comment", "Comment"},  {0, " =x", "Space", "Space"},
      {0, "[S]", "Section", "Section"}, {0, "k", "Key", "Key"},
      {0, "=", "Symbol", "Symbol"},     {0, "'s'", "String", "String"},
      {0, "", "EndOfLine", ""},
  };
  TIniScanner s;
  ExpectKinds(s, cases);
  // Text and numbers come only after "=".
  s.SetLine("=1x", 1);
  // SetLine stands on "=", so this step reaches the 1, and the number ends before the x.
  s.Next();
  EXPECT_EQ(s.TokenKindName(s.TokenKind()), "Number");
  EXPECT_EQ(s.TokenAttribute()->Name(), "Number");
  s.Next();
  EXPECT_EQ(s.TokenKindName(s.TokenKind()), "Text");
  EXPECT_EQ(s.TokenAttribute()->Name(), "Text");
}

}  // namespace
}  // namespace corvane

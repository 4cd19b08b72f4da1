#include "scanners/ini_scanner.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace corvane {
namespace {

using test::ScanLine;

TEST(IniScanner, Lines) {
  struct Case {
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
}

TEST(IniScanner, DoubleByteCharactersAfterColumnZeroAreSingleBytes) {
  TIniScanner s;
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) {
    s.SetTextEncoding(e);
    EXPECT_EQ(ScanLine(s, "k=\x82\xa0"), "Key:k Symbol:= Text:\x82 Text:\xa0");
    EXPECT_EQ(ScanLine(s, "k=\xe3\x81\x82"), "Key:k Symbol:= Text:\xe3 Text:\x81 Text:\x82");
  }
}

TEST(IniScanner, Identity) {
  TIniScanner s;
  EXPECT_EQ(s.LanguageName(), "INI file");
  EXPECT_EQ(s.DefaultFilter(), "INI Files (*.ini)|*.ini");
  std::vector<std::string> names;
  for (int i = 0; i < s.AttributeCount(); ++i) names.push_back(s.AttributeAt(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Comment", "Key", "Number", "Section", "Space",
                                             "String", "Symbol", "Text"}));
  EXPECT_EQ(s.CommentAttri->Foreground(), clGreen);
  EXPECT_EQ(s.CommentAttri->Style(), fsItalic);
  EXPECT_EQ(s.SectionAttri->Style(), fsBold);
  const TTokenAttributes* roles[] = {s.CommentAttri, nullptr,      s.KeyAttri,
                                     s.StringAttri,  s.SpaceAttri, s.SymbolAttri};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);
  EXPECT_TRUE(s.IdentifierChars().test('_'));
  EXPECT_FALSE(s.IdentifierChars().test('-'));
  s.SetRange(5);
  EXPECT_EQ(s.GetRange(), 0);
}

}  // namespace
}  // namespace corvane

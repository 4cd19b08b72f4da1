#include "scanners/dfm_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace corvane {
namespace {

using test::ScanLine;
using D = TDfmScanner;

// Lines scanned from the initial range; what golden files cannot hold
// (line-break characters inside a line, text after a NUL) is here too.
TEST(DfmScanner, Lines) {
  struct Case {
    std::string line;
    const char* tokens;
    int rangeAfter;
  };
  const Case cases[] = {
      {"", "", D::Normal},
      {"object TestForm: TTestForm",
       "Key:object Space:  Identifier:TestForm OtherChar:: Space:  Identifier:TTestForm",
       D::Normal},
      {"  Left = 273", "Space:   Identifier:Left Space:  Symbol:= Space:  Number:273", D::Normal},
      {"Font.Style = [fsBold, fsItalic]",
       "Identifier:Font Symbol:. Identifier:Style Space:  Symbol:= Space:  Symbol:[ "
       "Identifier:fsBold Symbol:, Space:  Identifier:fsItalic Symbol:]",
       D::Normal},
      // Numbers: a point ends the number unless a second point follows.
      {"1.5", "Number:1. Number:5", D::Normal},
      {"1..2", "Number:1 Symbol:. Symbol:. Number:2", D::Normal},
      {"1.", "Number:1.", D::Normal},
      {"1E5 1e+5", "Number:1E5 Space:  Number:1e OtherChar:+ Number:5", D::Normal},
      {"-0.25", "OtherChar:- Number:0. Number:25", D::Normal},
      {"5end", "Number:5e Identifier:nd", D::Normal},
      {"12px", "Number:12 Identifier:px", D::Normal},
      {"$00FF $ $fgh", "Number:$00FF Space:  Number:$ Space:  Number:$f Identifier:gh", D::Normal},
      // Strings and character codes.
      {"'It''s'", "String:'It''s'", D::Normal},
      {"'' '''", "String:'' Space:  String:'''", D::Normal},
      {"'a'b'", "String:'a' Identifier:b String:'", D::Normal},
      {"'abc", "String:'abc", D::Normal},
      {"'{ not a comment }'", "String:'{ not a comment }'", D::Normal},
      {"#13#10'x'#$0D", "String:#13 String:#10 String:'x' String:# Number:$0D", D::Normal},
      {"#", "String:#", D::Normal},
      // Comments and braces.
      {"{ abc } x", "Comment:{ abc } Space:  Identifier:x", D::Normal},
      {"{}", "Comment:{}", D::Normal},
      {"{ abc", "Comment:{ abc", D::InComment},
      {"x { '", "Identifier:x Space:  Comment:{ '", D::InComment},
      {"a}b", "Identifier:a Identifier:} Identifier:b", D::Normal},
      {"{ {inner} }", "Comment:{ {inner} Space:  Identifier:}", D::Normal},
      // Every symbol, then every other character of the ASCII range.
      {"(),./<=>[]",
       "Symbol:( Symbol:) Symbol:, Symbol:. Symbol:/ Symbol:< Symbol:= Symbol:> Symbol:[ Symbol:]",
       D::Normal},
      {"!\"%&*+-:;?@\\^`|~\x7f",
       "OtherChar:! OtherChar:\" OtherChar:% OtherChar:& OtherChar:* OtherChar:+ OtherChar:- "
       "OtherChar:: OtherChar:; OtherChar:? OtherChar:@ OtherChar:\\ OtherChar:^ OtherChar:` "
       "OtherChar:| OtherChar:~ OtherChar:\x7f",
       D::Normal},
      // Whitespace runs and line-break characters.
      {"\t \x01\x0b\x0c\x0e\x1f|", "Space:\t \x01\x0b\x0c\x0e\x1f OtherChar:|", D::Normal},
      {"a\nb", "Identifier:a Space:\n Identifier:b", D::Normal},
      {"a\r\nb", "Identifier:a Space:\r\n Identifier:b", D::Normal},
      {"\n\n\r\r \n\r", "Space:\n Space:\n Space:\r Space:\r Space:  Space:\n Space:\r", D::Normal},
      {"'ab\ncd'", "String:'ab Space:\n Identifier:cd String:'", D::Normal},
      // A line break stops a comment token but stays inside the comment: the
      // next token takes it as its first character.
      {"{ a\nb } c", "Comment:{ a Comment:\nb } Space:  Identifier:c", D::Normal},
      {"{ a\r\n", "Comment:{ a Comment:\r Comment:\n", D::InComment},
      {"{\n}", "Comment:{ Comment:\n}", D::Normal},
      // A NUL ends the line.
      {std::string("abc\0def", 7), "Identifier:abc", D::Normal},
      {std::string("{\0}", 3), "Comment:{", D::InComment},
  };
  D s;
  for (const Case& c : cases) {
    s.ResetRange();
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << testing::PrintToString(c.line);
    EXPECT_EQ(s.GetRange(), c.rangeAfter) << testing::PrintToString(c.line);
  }
}

// The three keywords are whole words in any case; anything longer, shorter
// or merely similar is an identifier.
TEST(DfmScanner, Keywords) {
  struct Case {
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
      {"object", "Key:object"},
      {"OBJECT", "Key:OBJECT"},
      {"oBjEcT", "Key:oBjEcT"},
      {"end", "Key:end"},
      {"End", "Key:End"},
      {"END", "Key:END"},
      {"inherited", "Key:inherited"},
      {"Inherited", "Key:Inherited"},
      {"INHERITED", "Key:INHERITED"},
      // The character after the word decides.
      {"end.", "Key:end Symbol:."},
      {"end;", "Key:end OtherChar:;"},
      {"object:", "Key:object OtherChar::"},
      {"end{x}", "Key:end Comment:{x}"},
      {"end'x'", "Key:end String:'x'"},
      {"end\x7f", "Key:end OtherChar:\x7f"},
      {"end end", "Key:end Space:  Key:end"},
      {"objects", "Identifier:objects"},
      {"endless", "Identifier:endless"},
      {"end_", "Identifier:end_"},
      {"end1", "Identifier:end1"},
      {"inherited1", "Identifier:inherited1"},
      {"inheritedForm", "Identifier:inheritedForm"},
      {"endend", "Identifier:endend"},
      {"e", "Identifier:e"},
      {"en", "Identifier:en"},
      {"obj", "Identifier:obj"},
      {"inherit", "Identifier:inherit"},
      {"Ind", "Identifier:Ind"},
      {"emd", "Identifier:emd"},
      {"object1:", "Identifier:object1 OtherChar::"},
      // Only the word's own first letter picks its keyword, and only at the
      // start of a word.
      {"_end", "Identifier:_end"},
      {"xend", "Identifier:xend"},
      {"9end", "Number:9e Identifier:nd"},
      // Other words that are keywords in program source are not keywords
      // here.
      {"item begin class", "Identifier:item Space:  Identifier:begin Space:  Identifier:class"},
      {"True False nil", "Identifier:True Space:  Identifier:False Space:  Identifier:nil"},
  };
  D s;
  for (const Case& c : cases) EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
  // Before a multi-byte character the word ends too.
  s.SetTextEncoding(Encoding::ShiftJis);
  EXPECT_EQ(ScanLine(s, "end\x82\xa0"), "Key:end OtherChar:\x82\xa0");
  s.SetTextEncoding(Encoding::Utf8);
  EXPECT_EQ(ScanLine(s, "end\xe3\x81\x82"), "Key:end OtherChar:\xe3\x81\x82");
}

// What a line does depends on the range it starts in, and the range at its
// end is what the next line needs.
TEST(DfmScanner, CommentRangeCarriesAcrossLines) {
  struct Case {
    int rangeBefore;
    const char* line;
    const char* tokens;
    int rangeAfter;
  };
  const Case cases[] = {
      {D::InComment, "", "", D::InComment},
      {D::InComment, "}", "Comment:}", D::Normal},
      {D::InComment, "x } y", "Comment:x } Space:  Identifier:y", D::Normal},
      {D::InComment, "} }", "Comment:} Space:  Identifier:}", D::Normal},
      {D::InComment, "  still open", "Comment:  still open", D::InComment},
      {D::InComment, "'a } b'", "Comment:'a } Space:  Identifier:b String:'", D::Normal},
      {D::InComment, "{ x } {", "Comment:{ x } Space:  Comment:{", D::InComment},
      {D::InComment, "0A1B2C3D}", "Comment:0A1B2C3D}", D::Normal},
      {D::Normal, "}", "Identifier:}", D::Normal},
      {D::Normal, "Data = {", "Identifier:Data Space:  Symbol:= Space:  Comment:{", D::InComment},
  };
  D s;
  for (const Case& c : cases) {
    s.SetRange(c.rangeBefore);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.rangeBefore << " " << c.line;
    EXPECT_EQ(s.GetRange(), c.rangeAfter) << c.rangeBefore << " " << c.line;
  }
}

// Outside strings and comments a multi-byte character is one token of its
// own; its bytes are counted by the text's encoding.
TEST(DfmScanner, MultiByteCharactersAreOneOtherChar) {
  struct Case {
    Encoding encoding;
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
      {Encoding::ShiftJis, "\x82\xa0\x82\xa2", "OtherChar:\x82\xa0 OtherChar:\x82\xa2"},
      {Encoding::ShiftJis, "a\x82", "Identifier:a OtherChar:\x82"},
      {Encoding::ShiftJis, "\xb1\xb2", "OtherChar:\xb1 OtherChar:\xb2"},  // half-width kana
      {Encoding::ShiftJis, "\x81}x", "OtherChar:\x81} Identifier:x"},
      {Encoding::ShiftJis, "'\x82\xa0'", "String:'\x82\xa0'"},
      {Encoding::Utf8, "\xe3\x81\x82x", "OtherChar:\xe3\x81\x82 Identifier:x"},
      {Encoding::Utf8, "\xf0\x9f\x98\x80", "OtherChar:\xf0\x9f\x98\x80"},
      {Encoding::Utf8, "\x82\xa0", "OtherChar:\x82 OtherChar:\xa0"},
      {Encoding::Utf8, "\xe3\x81", "OtherChar:\xe3 OtherChar:\x81"},
  };
  D s;
  for (const Case& c : cases) {
    s.SetTextEncoding(c.encoding);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << testing::PrintToString(std::string(c.line));
  }
}

TEST(DfmScanner, Identity) {
  D s;
  EXPECT_EQ(s.LanguageName(), "Borland Form definition");
  EXPECT_EQ(s.DefaultFilter(), "Borland Form Files (*.dfm;*.xfm)|*.dfm;*.xfm");
  EXPECT_EQ(s.SampleSource(),
            "{ Delphi/C++ Builder Form Definitions }\r\n"
            "object TestForm: TTestForm\r\n"
            "  Left = 273\r\n"
            "  Top = 103\r\n"
            "  Caption = 'Sample source'\r\n"
            "end");
  EXPECT_EQ(s.IdentifierChars(), MakeCharSet("0-9A-Za-z_"));
  EXPECT_EQ(s.GetRange(), D::Normal);
  s.SetRange(D::InComment);
  s.ResetRange();
  EXPECT_EQ(s.GetRange(), D::Normal);
  s.SetLine("", 0);
  EXPECT_TRUE(s.AtEndOfLine());
  EXPECT_EQ(s.TokenKind(), D::EndOfLine);
  EXPECT_EQ(s.TokenAttribute(), nullptr);
  s.Next();
  EXPECT_TRUE(s.AtEndOfLine());
}

TEST(DfmScanner, AttributesAreListedByNameWithTheirDefaults) {
  D s;
  struct Expected {
    const char* name;
    TFontStyles style;
  };
  const Expected expected[] = {{"Comment", fsItalic}, {"Identifier", 0}, {"Key", fsBold},
                               {"Number", 0},         {"Space", 0},      {"String", 0},
                               {"Symbol", 0}};
  ASSERT_EQ(s.AttributeCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < s.AttributeCount(); ++i) {
    const TTokenAttributes* a = s.AttributeAt(i);
    EXPECT_EQ(a->Name(), expected[i].name);
    EXPECT_EQ(a->Style(), expected[i].style) << a->Name();
    EXPECT_EQ(a->Foreground(), clNone) << a->Name();
    EXPECT_EQ(a->Background(), clNone) << a->Name();
  }
  EXPECT_EQ(s.CommentAttri->Name(), "Comment");
  EXPECT_EQ(s.IdentifierAttri->Name(), "Identifier");
  EXPECT_EQ(s.KeyAttri->Name(), "Key");
  EXPECT_EQ(s.NumberAttri->Name(), "Number");
  EXPECT_EQ(s.SpaceAttri->Name(), "Space");
  EXPECT_EQ(s.StringAttri->Name(), "String");

  TTokenAttributes* symbol = s.AttributeAt(6);
  const TTokenAttributes* roles[] = {s.CommentAttri, s.IdentifierAttri, s.KeyAttri,
                                     s.StringAttri,  s.SpaceAttri,      symbol};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);

  // Every kind with its name and attribute; OtherChar shares "Identifier".
  struct KindCase {
    const char* line;
    int kind;
    const char* name;
    const TTokenAttributes* attr;
  };
  const KindCase kinds[] = {
      {"{c}", D::Comment, "Comment", s.CommentAttri},
      {"x", D::Identifier, "Identifier", s.IdentifierAttri},
      {"end", D::Key, "Key", s.KeyAttri},
      {"1", D::Number, "Number", s.NumberAttri},
      {" ", D::Space, "Space", s.SpaceAttri},
      {"'s'", D::String, "String", s.StringAttri},
      {"=", D::Symbol, "Symbol", symbol},
      {":", D::OtherChar, "OtherChar", s.IdentifierAttri},
  };
  for (const KindCase& k : kinds) {
    s.SetLine(k.line, 1);
    EXPECT_EQ(s.TokenKind(), k.kind) << k.line;
    EXPECT_EQ(s.TokenKindName(k.kind), k.name);
    EXPECT_EQ(s.TokenAttribute(), k.attr) << k.line;
  }
  EXPECT_EQ(s.TokenKindName(D::EndOfLine), "EndOfLine");
  EXPECT_EQ(s.TokenKindName(9), "");
  EXPECT_EQ(s.TokenKindName(-1), "");
}

TEST(DfmScanner, AttributeChangesReachListeners) {
  D s;
  int calls = 0;
  s.HookChange([&](TCustomScanner&) { ++calls; });
  s.AttributeAt(6)->SetForeground(clRed);  // Symbol, which has no property of its own
  s.KeyAttri->SetStyle(fsBold);            // unchanged
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace corvane

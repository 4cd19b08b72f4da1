#include "scanners/dfm_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using D = TDfmScanner;

// Lines scanned from the initial range; what golden files cannot hold
// (line-break characters inside a line, text after a NUL) is here too.
TEST(DfmScanner, Lines) {
  const RangedLine cases[] = {
      {D::Normal, "", "", D::Normal},
      {D::Normal, "object TestForm: TTestForm",
       "Key:object Space:  Identifier:TestForm OtherChar:: Space:  Identifier:TTestForm",
       D::Normal},
      {D::Normal, "  Left = 273", "Space:   Identifier:Left Space:  Symbol:= Space:  Number:273",
       D::Normal},
      {D::Normal, "Font.Style = [fsBold, fsItalic]",
       "Identifier:Font Symbol:. Identifier:Style Space:  Symbol:= Space:  Symbol:[ "
       "Identifier:fsBold Symbol:, Space:  Identifier:fsItalic Symbol:]",
       D::Normal},
      // Numbers: a point ends the number unless a second point follows.
      {D::Normal, "1.5", "Number:1. Number:5", D::Normal},
      {D::Normal, "1..2", "Number:1 Symbol:. Symbol:. Number:2", D::Normal},
      {D::Normal, "1.", "Number:1.", D::Normal},
      {D::Normal, "1E5 1e+5", "Number:1E5 Space:  Number:1e OtherChar:+ Number:5", D::Normal},
      {D::Normal, "-0.25", "OtherChar:- Number:0. Number:25", D::Normal},
      {D::Normal, "5end", "Number:5e Identifier:nd", D::Normal},
      {D::Normal, "12px", "Number:12 Identifier:px", D::Normal},
      {D::Normal, "$00FF $ $fgh", "Number:$00FF Space:  Number:$ Space:  Number:$f Identifier:gh",
       D::Normal},
      // Strings and character codes.
      {D::Normal, "'It''s'", "String:'It''s'", D::Normal},
      {D::Normal, "'' '''", "String:'' Space:  String:'''", D::Normal},
      {D::Normal, "'a'b'", "String:'a' Identifier:b String:'", D::Normal},
      {D::Normal, "'abc", "String:'abc", D::Normal},
      {D::Normal, "'{ not a comment }'", "String:'{ not a comment }'", D::Normal},
      {D::Normal, "#13#10'x'#$0D", "String:#13 String:#10 String:'x' String:# Number:$0D",
       D::Normal},
      {D::Normal, "#", "String:#", D::Normal},
      // Comments and braces.
      {D::Normal, "{ abc } x", "Comment:{ abc } Space:  Identifier:x", D::Normal},
      {D::Normal, "{}", "Comment:{}", D::Normal},
      {D::Normal, "{ abc", "Comment:{ abc", D::InComment},
      {D::Normal, "x { '", "Identifier:x Space:  Comment:{ '", D::InComment},
      {D::Normal, "a}b", "Identifier:a Identifier:} Identifier:b", D::Normal},
      {D::Normal, "{ {inner} }", "Comment:{ {inner} Space:  Identifier:}", D::Normal},
      // Every symbol, then every other character of the ASCII range.
      {D::Normal, "(),./<=>[]",
       "Symbol:( Symbol:) Symbol:, Symbol:. Symbol:/ Symbol:< Symbol:= Symbol:> Symbol:[ Symbol:]",
       D::Normal},
      {D::Normal, "!\"%&*+-:;?@\\^`|~\x7f",
       "OtherChar:! OtherChar:\" OtherChar:% OtherChar:& OtherChar:* OtherChar:+ OtherChar:- "
       "OtherChar:: OtherChar:; OtherChar:? OtherChar:@ OtherChar:\\ OtherChar:^ OtherChar:` "
       "OtherChar:| OtherChar:~ OtherChar:\x7f",
       D::Normal},
      // Whitespace runs and line-break characters.
      {D::Normal, "\t \x01\x0b\x0c\x0e\x1f|", "Space:\t \x01\x0b\x0c\x0e\x1f OtherChar:|",
       D::Normal},
      {D::Normal, "a\nb", "Identifier:a Space:\n Identifier:b", D::Normal},
      {D::Normal, "a\r\nb", "Identifier:a Space:\r\n Identifier:b", D::Normal},
      {D::Normal, "\n\n\r\r \n\r", "Space:\n Space:\n Space:\r Space:\r Space:  Space:\n Space:\r",
       D::Normal},
      {D::Normal, "'ab\ncd'", "String:'ab Space:\n Identifier:cd String:'", D::Normal},
      // A line break stops a comment token but stays inside the comment: the
      // next token takes it as its first character.
      {D::Normal, "{ a\nb } c", "Comment:{ a Comment:\nb } Space:  Identifier:c", D::Normal},
      {D::Normal, "{ a\r\n", "Comment:{ a Comment:\r Comment:\n", D::InComment},
      {D::Normal, "{\n}", "Comment:{ Comment:\n}", D::Normal},
      // A NUL ends the line.
      {D::Normal, std::string("abc\0def", 7), "Identifier:abc", D::Normal},
      {D::Normal, std::string("{\0}", 3), "Comment:{", D::InComment},
  };
  D s;
  ExpectLines(s, cases);
}

// The three keywords are whole words in any case; anything longer, shorter
// or merely similar is an identifier.
TEST(DfmScanner, Keywords) {
  const Line cases[] = {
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
  ExpectLines(s, cases);
  // Before a multi-byte character the word ends too.
  s.SetTextEncoding(Encoding::ShiftJis);
  EXPECT_EQ(ScanLine(s, "end\x82\xa0"), "Key:end OtherChar:\x82\xa0");
  s.SetTextEncoding(Encoding::Utf8);
  EXPECT_EQ(ScanLine(s, "end\xe3\x81\x82"), "Key:end OtherChar:\xe3\x81\x82");
}

// What a line does depends on the range it starts in, and the range at its
// end is what the next line needs.
TEST(DfmScanner, CommentRangeCarriesAcrossLines) {
  const RangedLine cases[] = {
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
  ExpectLines(s, cases);
}

// Outside strings and comments a multi-byte character is one token of its
// own; its bytes are counted by the text's encoding.
TEST(DfmScanner, MultiByteCharactersAreOneOtherChar) {
  const EncodedLine cases[] = {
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
  ExpectLines(s, cases);
}

// Every kind with the attribute it is shown with; OtherChar shares
// "Identifier", and Symbol's attribute has no member of its own.
TEST(DfmScanner, AttributeOfEachKind) {
  const KindCase cases[] = {
      {D::Normal, "{c}", "Comment", "Comment"}, {D::Normal, "x", "Identifier", "Identifier"},
      {D::Normal, "end", "Key", "Key"},         {D::Normal, "1", "Number", "Number"},
      {D::Normal, " ", "Space", "Space"},       {D::Normal, "'s'", "String", "String"},
      {D::Normal, "=", "Symbol", "Symbol"},     {D::Normal, ":", "OtherChar", "Identifier"},
      {D::Normal, "", "EndOfLine", ""},
  };
  D s;
  ExpectKinds(s, cases);
}

}  // namespace
}  // namespace corvane

/*
 * Checks how TVBScanner cuts a line of Visual Basic into tokens and which kind each token gets.
 * ScanLine renders a line as "Kind:text" entries parted by one blank, and the tables pair a source
 * line with that rendering, so a wrong cut shows as clearly as a wrong kind. A blank token prints
 * its own blank before the separator, which is why "Space:" is followed by two. The scanner's
 * range stays 0 from line to line, so the plain tables need no starting state, unlike a scanner
 * with multi-line constructs.
 */
#include "scanners/vb_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using V = TVBScanner;

// The reserved words in the order the scanner files them.
constexpr const char* kReservedWords =
    "abs and appactivate array as asc atn attribute base beep begin boolean byte call case "
    "cbool cbyte ccur cdate cdbl chdir chdrive chr cint circle class clear clng close command "
    "compare const cos createobject csng cstr curdir currency cvar cverr date dateadd datediff "
    "datepart dateserial datevalue ddb deftype dim dir do doevents double each else elseif "
    "empty end environ eof eqv erase err error exit exp explicit fileattr filecopy "
    "filedatetime filelen fix for form format freefile function fv get getattr getobject "
    "gosub goto hex hour if iif imp input instr int integer ipmt irr is isarray isdate "
    "isempty iserror ismissing isnull isnumeric isobject kill lbound lcase left len let line "
    "loc lock lof log long loop lset ltrim me mid minute mirr mkdir mod module month msgbox "
    "name new next not nothing now nper npv object oct on open option or pmt ppmt print "
    "private property pset public put pv qbcolor raise randomize rate redim reset resume "
    "return rgb right rmdir rnd rset rtrim second seek select sendkeys set setattr sgn shell "
    "sin single sln space spc sqr static stop str strcomp strconv string sub switch syd "
    "system tab tan then time timer timeserial timevalue to trim typename ubound ucase "
    "unlock until val variant vartype version weekday wend while width with write xor";

// The word as written, in capitals, and with a capital first letter.
std::vector<std::string> Spellings(const std::string& word) {
  // For "dim" this yields "dim", "DIM" and "Dim". The word must not be empty, because its first
  // character is overwritten in the copy.
  std::string title = word;
  // toupper is defined only for EOF and values that fit an unsigned char, so a plain char that may
  // be negative is converted first.
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return {word, Upper(word), title};
}

// Lookup ignores case, but the token text keeps the spelling of the source. The tails work only
// while no reserved word is another one plus "x", "1", "_" or "e"; adding such a word to the list
// would break the inner loop.
TEST(VBScanner, EveryReservedWordIsAKeywordInAnyCase) {
  V s;
  const std::vector<std::string> words = Words(kReservedWords);
  // An assertion rather than an expectation: a word lost from the list would otherwise just not be
  // looped over, and the test would still pass.
  ASSERT_EQ(words.size(), 213u);
  for (const std::string& word : words) {
    for (const std::string& text : Spellings(word)) {
      EXPECT_EQ(ScanLine(s, text), "Keyword:" + text);
      // Any further identifier character makes another word.
      for (const char* tail : {"x", "1", "_", "E"})
        EXPECT_EQ(ScanLine(s, text + tail), "Identifier:" + text + tail);
      // A character that cannot continue an identifier ends the word and leaves it a keyword.
      EXPECT_EQ(ScanLine(s, text + "("), "Keyword:" + text + " Symbol:(");
    }
  }
}

// Once the whole word is recognised, the rest of the line belongs to the comment, so quotes,
// apostrophes and colons after it start nothing. It need not stand first: in "x = 1 : REM this"
// seven tokens and a blank come before it. In "rem1" the digit extends the word, so the lookup
// sees another identifier.
TEST(VBScanner, RemStartsACommentOnlyAsAWholeWord) {
  const Line cases[] = {
      {"rem", "Comment:rem"},
      {"Rem this", "Comment:Rem this"},
      {"rEM'x\"y", "Comment:rEM'x\"y"},
      {"rem:x = 1", "Comment:rem:x = 1"},
      {"x = 1 : REM this",
       "Identifier:x Space:  Symbol:= Space:  Number:1 Space:  Symbol:: Space:  Comment:REM this"},
      {"  Rem", "Space:   Comment:Rem"},
      // The comment stops where a line break character stands.
      {"rem a\rb", "Comment:rem a Space:\r Identifier:b"},
      {"rem\r\nx", "Comment:rem Space:\r\n Identifier:x"},
      {"Remark rem1 rem_ xrem _rem",
       "Identifier:Remark Space:  Identifier:rem1 Space:  Identifier:rem_ Space:  "
       "Identifier:xrem Space:  Identifier:_rem"},
      // Words filed under the same hash as "rem".
      {"clng rnd mer erm",
       "Keyword:clng Space:  Keyword:rnd Space:  Identifier:mer Space:  "
       "Identifier:erm"},
      {"\"rem\" #rem# 'rem", "String:\"rem\" Space:  String:#rem# Space:  Comment:'rem"},
  };
  V s;
  ExpectLines(s, cases);
}

TEST(VBScanner, Lines) {
  // Three quotes at the start of a string are the exception to ending at the next quote: the
  // second and third are passed over. Six quotes thus give one token of four, closed by the
  // fourth, and then an empty string of two. A number starts with a digit and runs through digits,
  // dots and "e" in any order, so "1.2.3e.E9" is one token, while the sign in "1.5E-3" splits it
  // into three.
  const Line cases[] = {
      {"", ""},
      // Words.
      {"Dim DIM dim Dimension",
       "Keyword:Dim Space:  Keyword:DIM Space:  Keyword:dim Space:  "
       "Identifier:Dimension"},
      {"End With", "Keyword:End Space:  Keyword:With"},
      // Same hash as "dim"; "mid" and "eof" are keywords, "dmi" is not.
      {"mid eof dmi", "Keyword:mid Space:  Keyword:eof Space:  Identifier:dmi"},
      // Same hash and length as "to" and "and", other characters.
      {"d_ _d a1r", "Identifier:d_ Space:  Identifier:_d Space:  Identifier:a1r"},
      // "property" has the largest hash of the list; one more is out of the table.
      {"Property propertz", "Keyword:Property Space:  Identifier:propertz"},
      {"_ x_1 A9", "Identifier:_ Space:  Identifier:x_1 Space:  Identifier:A9"},
      {"Response.Write", "Identifier:Response Symbol:. Keyword:Write"},
      {"s$ = Left$(a, 1)",
       "Identifier:s Unknown:$ Space:  Symbol:= Space:  Keyword:Left Unknown:$ Symbol:( "
       "Identifier:a Symbol:, Space:  Number:1 Symbol:)"},
      // Comments.
      {"' Syntax highlighting", "Comment:' Syntax highlighting"},
      {"x 'a \"b\" #c", "Identifier:x Space:  Comment:'a \"b\" #c"},
      {"'", "Comment:'"},
      // Strings: the first quote after the opening one ends the string.
      {"\"The number is \"", "String:\"The number is \""},
      {"\"a\"\"b\"", "String:\"a\" String:\"b\""},
      {"\"\"\"\"", "String:\"\"\"\""},
      {"\"\"\"abc\" x", "String:\"\"\"abc\" Space:  Identifier:x"},
      {"\"\"\"", "String:\"\"\""},
      {"\"\"x", "String:\"\" Identifier:x"},
      {"\"\"\"\"\"\"", "String:\"\"\"\" String:\"\""},
      {"\"abc", "String:\"abc"},
      {"\"", "String:\""},
      {"\"'x\"y", "String:\"'x\" Identifier:y"},
      // A line break character stopping a string or date belongs to it.
      {"\"ab\rc\"", "String:\"ab\r Identifier:c String:\""},
      {"\"ab\r\nc", "String:\"ab\r Space:\n Identifier:c"},
      {"\"\nx", "String:\"\n Identifier:x"},
      // Date literals.
      {"#1/1/2000#", "String:#1/1/2000#"},
      {"d = #1/1/2000# + 1",
       "Identifier:d Space:  Symbol:= Space:  String:#1/1/2000# Space:  Symbol:+ Space:  Number:1"},
      {"##", "String:##"},
      {"###", "String:## String:#"},
      {"#", "String:#"},
      {"x# = 1", "Identifier:x String:# = 1"},
      {"#a\rb#", "String:#a\r Identifier:b String:#"},
      {"#\"#\"", "String:#\"# String:\""},
      // Numbers.
      {"123456 1.0 1.5E3 1e",
       "Number:123456 Space:  Number:1.0 Space:  Number:1.5E3 Space:  "
       "Number:1e"},
      {"1.5E-3", "Number:1.5E Symbol:- Number:3"},
      {".5", "Symbol:. Number:5"},
      {"1.2.3e.E9", "Number:1.2.3e.E9"},
      {"12ab 3&", "Number:12 Identifier:ab Space:  Number:3 Symbol:&"},
      {"&h4c &o8", "Symbol:& Identifier:h4c Space:  Symbol:& Identifier:o8"},
      // Symbols.
      {"<><=>=", "Symbol:<> Symbol:<= Symbol:>="},
      {"=< >> <<", "Symbol:= Symbol:< Space:  Symbol:> Symbol:> Space:  Symbol:< Symbol:<"},
      {"<", "Symbol:<"},
      {"&()*+,-./:;=^{}",
       "Symbol:& Symbol:( Symbol:) Symbol:* Symbol:+ Symbol:, Symbol:- Symbol:. Symbol:/ "
       "Symbol:: Symbol:; Symbol:= Symbol:^ Symbol:{ Symbol:}"},
      {"!$%?@[\\]`|~\x7f",
       "Unknown:! Unknown:$ Unknown:% Unknown:? Unknown:@ Unknown:[ Unknown:\\ Unknown:] "
       "Unknown:` Unknown:| Unknown:~ Unknown:\x7f"},
      {"I = I + @;",
       "Identifier:I Space:  Symbol:= Space:  Identifier:I Space:  Symbol:+ Space:  "
       "Unknown:@ Symbol:;"},
      // A continuation mark is an ordinary identifier.
      {"a = b & _",
       "Identifier:a Space:  Symbol:= Space:  Identifier:b Space:  Symbol:& Space:  "
       "Identifier:_"},
      // Whitespace: blanks and control characters run together; LF and CR do not.
      {" \t\x01\x0b\x0c\x0e\x1f x", "Space: \t\x01\x0b\x0c\x0e\x1f  Identifier:x"},
      {"a\rb", "Identifier:a Space:\r Identifier:b"},
      {"a\r\nb", "Identifier:a Space:\r\n Identifier:b"},
      {"\n\r \t\r\r\n", "Space:\n Space:\r Space: \t Space:\r Space:\r\n"},
      {"'c\rd", "Comment:'c Space:\r Identifier:d"},
  };
  V s;
  ExpectLines(s, cases);
}

// A NUL ends the line even inside an open string, date or comment. The s suffix is needed because
// a string built from a plain literal would itself stop at the NUL, and the scanner would never
// meet it. In the row with two quotes, a NUL and a third quote, the third is not seen, so the
// token is the closed pair.
TEST(VBScanner, TextAfterNulIsNotScanned) {
  using namespace std::string_literals;
  const Line cases[] = {
      {"abc\0def"s, "Identifier:abc"}, {"\"ab\0\""s, "String:\"ab"}, {"#\0#"s, "String:#"},
      {"\"\"\0\""s, "String:\"\""},    {"\"\0\"\""s, "String:\""},   {"rem x\0y"s, "Comment:rem x"},
  };
  V s;
  ExpectLines(s, cases);
}

// Each opener would leave something pending in a scanner that continued constructs over lines;
// here the range must stay 0 after it.
TEST(VBScanner, NothingIsCarriedToTheNextLine) {
  V s;
  s.ResetRange();
  EXPECT_EQ(s.GetRange(), 0);
  for (const char* open : {"\"open", "#open", "rem open", "x = _", "' comment"}) {
    EXPECT_FALSE(ScanLine(s, open).empty());
    EXPECT_EQ(s.GetRange(), 0) << open;
    // If a string were still open, "x" would be inside it and the quote would close it; a carried
    // comment would swallow both.
    EXPECT_EQ(ScanLine(s, "x\""), "Identifier:x String:\"") << open;
  }
  // A range set from outside is ignored as well, so 0 is read back and the next line scans as
  // usual.
  s.SetRange(5);
  EXPECT_EQ(s.GetRange(), 0);
  EXPECT_EQ(ScanLine(s, "a"), "Identifier:a");
}

// The encoding decides how many bytes form one Unknown token. In Shift-JIS 0x83 0x41 is one
// character; read byte by byte, its 0x41 would be "A" and begin the identifier "Ax". A lead byte
// at the end of the line has no partner and stands alone. In UTF-8 an incomplete sequence falls
// apart into one token per byte.
TEST(VBScanner, NonAsciiCharactersAreUnknownTokens) {
  const EncodedLine cases[] = {
      {Encoding::ShiftJis, "\x82\xa0", "Unknown:\x82\xa0"},
      // The second byte may look like a letter or a backslash.
      {Encoding::ShiftJis, "\x83\x41x", "Unknown:\x83\x41 Identifier:x"},
      {Encoding::ShiftJis, "\x95\\\x8c\xea", "Unknown:\x95\\ Unknown:\x8c\xea"},
      {Encoding::ShiftJis, "a\x82", "Identifier:a Unknown:\x82"},
      {Encoding::ShiftJis, "\xb1\x80\xa0\xfd",
       "Unknown:\xb1 Unknown:\x80 Unknown:\xa0 Unknown:\xfd"},
      {Encoding::Utf8, "\xe3\x81\x82x", "Unknown:\xe3\x81\x82 Identifier:x"},
      {Encoding::Utf8, "\xe3\x81", "Unknown:\xe3 Unknown:\x81"},
      {Encoding::Utf8, "\x82\xa0", "Unknown:\x82 Unknown:\xa0"},
      // Inside strings, dates and comments the bytes are only text.
      {Encoding::ShiftJis, "\"\x93\xfa\x96{\" '\x8c\xea",
       "String:\"\x93\xfa\x96{\" Space:  Comment:'\x8c\xea"},
      {Encoding::Utf8, "#\xe3\x81\x82# Rem \xe3\x81\x82",
       "String:#\xe3\x81\x82# Space:  Comment:Rem \xe3\x81\x82"},
  };
  V s;
  ExpectLines(s, cases);
}

// One token of every kind, with the attribute it is shown with; unknown
// bytes look like identifiers.
TEST(VBScanner, AttributeOfEachKind) {
  // The columns are the range to start from, the text, the kind of its token and the attribute's
  // name. The range is 0 throughout because this scanner has no other.
  const KindCase cases[] = {
      {0, " ", "Space", "Space"},
      {0, "x", "Identifier", "Identifier"},
      {0, "dim", "Keyword", "Reserved word"},
      {0, "1", "Number", "Number"},
      {0, "\"s\"", "String", "String"},
      {0, "=", "Symbol", "Symbol"},
      {0, "@", "Unknown", "Identifier"},
      {0, "'c", "Comment", "Comment"},
      {0, "", "EndOfLine", ""},
  };
  V s;
  ExpectKinds(s, cases);
}

}  // namespace
}  // namespace corvane

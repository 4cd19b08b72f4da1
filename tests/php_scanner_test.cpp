#include "scanners/php_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using P = TPHPScanner;

// The whole keyword list; nothing else is a keyword.
constexpr const char* kKeywordList =
    "__FILE__ __LINE__ and array break case cfunction class const continue default die do "
    "double echo else elseif empty endfor endif endswitch endwhile eval exit extends false "
    "float for function global highlight_file highlight_string if include int integer isset "
    "list new object old_function or print real require return show_source static string "
    "switch true unset var while xor";

// Every other letter in capitals, starting with the first or the second.
std::string Alternating(std::string s, int from) {
  for (std::size_t i = static_cast<std::size_t>(from); i < s.size(); i += 2)
    s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
  return s;
}

bool IsKeyword(const std::string& word) {
  for (const std::string& k : Words(kKeywordList))
    if (Lower(k) == Lower(word)) return true;
  return false;
}

TEST(PHPScanner, EveryKeywordInAnyCase) {
  P s;
  const std::vector<std::string> keywords = Words(kKeywordList);
  ASSERT_EQ(keywords.size(), 55u);
  for (const std::string& word : keywords) {
    for (const std::string& text :
         {word, Upper(word), Lower(word), Alternating(Lower(word), 0), Alternating(Lower(word), 1)})
      EXPECT_EQ(ScanLine(s, text), "Keyword:" + text);
    EXPECT_EQ(s.GetRange(), P::Normal);
  }
}

// Longer or shorter words, and words of the same letters in another order
// (same hash, same length), are identifiers.
TEST(PHPScanner, WordsNearKeywordsAreIdentifiers) {
  P s;
  for (const std::string& word : Words(kKeywordList)) {
    for (const char* tail : {"x", "1", "_", "0_0"})
      EXPECT_EQ(ScanLine(s, word + tail), "Identifier:" + word + tail);
    const std::string shorter = word.substr(0, word.size() - 1);
    if (!IsKeyword(shorter)) {
      EXPECT_EQ(ScanLine(s, shorter), "Identifier:" + shorter);
    }
    std::string reversed(word.rbegin(), word.rend());
    if (!IsKeyword(reversed)) {
      EXPECT_EQ(ScanLine(s, reversed), "Identifier:" + reversed);
    }
    std::string rotated = word.substr(1) + word[0];
    if (!IsKeyword(rotated)) {
      EXPECT_EQ(ScanLine(s, rotated), "Identifier:" + rotated);
    }
  }
}

TEST(PHPScanner, Words) {
  const Line cases[] = {
      {"echo ECHO Echo __file__",
       "Keyword:echo Space:  Keyword:ECHO Space:  Keyword:Echo Space:  "
       "Keyword:__file__"},
      {"echo2 printf null not foreach",
       "Identifier:echo2 Space:  Identifier:printf Space:  Identifier:null Space:  "
       "Identifier:not Space:  Identifier:foreach"},
      // The heaviest keyword sits at the last hash of the table; a digit
      // weighs nothing but still makes the word longer.
      {"HIGHLIGHT_STRING highlight_strinG2 highlight_strings",
       "Keyword:HIGHLIGHT_STRING Space:  Identifier:highlight_strinG2 Space:  "
       "Identifier:highlight_strings"},
      {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
       "Identifier:zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"},
      {"_ __ _1 a1b2",
       "Identifier:_ Space:  Identifier:__ Space:  Identifier:_1 Space:  "
       "Identifier:a1b2"},
      {"$name $_GET $x1 $ $$a $9 $a$b",
       "Variable:$name Space:  Variable:$_GET Space:  Variable:$x1 Space:  Variable:$ Space:  "
       "Variable:$ Variable:$a Space:  Variable:$9 Space:  Variable:$a Variable:$b"},
      {"$echo", "Variable:$echo"},
      {"@fopen \\ ` a\\b",
       "InvalidSymbol:@ Identifier:fopen Space:  Unknown:\\ Space:  Unknown:` Space:  "
       "Identifier:a Unknown:\\ Identifier:b"},
  };
  P s;
  ExpectLines(s, cases);
}

// Every first byte goes to the rule of its class; a byte alone on a line
// shows which.
TEST(PHPScanner, FirstByteDispatch) {
  struct Class {
    std::string bytes;
    const char* kind;
    int rangeAfter;
  };
  std::string spaces, others;
  for (int c = 1; c <= 32; ++c) spaces += static_cast<char>(c);
  for (int c = 127; c <= 255; ++c) others += static_cast<char>(c);
  const Class classes[] = {
      {spaces, "Space", P::Normal},
      {"'", "String", P::InSingleQuoteString},
      {"\"", "String", P::InDoubleQuoteString},
      {"#", "Comment", P::Normal},
      {"/!%&()*+,-.:;<=>?[]^{|}~", "Symbol", P::Normal},
      {"$", "Variable", P::Normal},
      {"0123456789", "Number", P::Normal},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz", "Identifier", P::Normal},
      {"@", "InvalidSymbol", P::Normal},
      {"\\`" + others, "Unknown", P::Normal},
  };
  P s;
  int seen = 0;
  for (const Class& k : classes) {
    for (const char c : k.bytes) {
      const std::string line(1, c);
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, line), std::string(k.kind) + ":" + line)
          << "byte " << static_cast<int>(static_cast<unsigned char>(c));
      EXPECT_EQ(s.GetRange(), k.rangeAfter) << static_cast<int>(static_cast<unsigned char>(c));
      ++seen;
    }
  }
  EXPECT_EQ(seen, 255);
}

TEST(PHPScanner, OperatorsTakeTheLongestListedForm) {
  const Line cases[] = {
      {"!=!", "Symbol:!= Symbol:!"},
      {"%=%", "Symbol:%= Symbol:%"},
      {"&&&=&", "Symbol:&& Symbol:&= Symbol:&"},
      {"*=**", "Symbol:*= Symbol:* Symbol:*"},
      {"+++=+", "Symbol:++ Symbol:+= Symbol:+"},
      {"---=->-", "Symbol:-- Symbol:-= Symbol:-> Symbol:-"},
      {"<<=<<<=<", "Symbol:<<= Symbol:<< Symbol:<= Symbol:<"},
      {"<<<", "Symbol:<< Symbol:<"},
      {"====>=", "Symbol:== Symbol:== Symbol:>="},
      {"=>", "Symbol:=>"},
      {">=>>>", "Symbol:>= Symbol:>> Symbol:>"},
      {">>=", "Symbol:>> Symbol:="},
      {"^=^", "Symbol:^= Symbol:^"},
      {"|=|||", "Symbol:|= Symbol:|| Symbol:|"},
      {"/=/", "Symbol:/= Symbol:/"},
      {"!==", "Symbol:!= Symbol:="},
      {".=...", "Symbol:. Symbol:= Symbol:. Symbol:. Symbol:."},
      {"::?:~", "Symbol:: Symbol:: Symbol:? Symbol:: Symbol:~"},
      {"<>", "Symbol:< Symbol:>"},
      {"()[]{},;", "Symbol:( Symbol:) Symbol:[ Symbol:] Symbol:{ Symbol:} Symbol:, Symbol:;"},
      {"$a === $b", "Variable:$a Space:  Symbol:== Symbol:= Space:  Variable:$b"},
      {"$o->p", "Variable:$o Symbol:-> Identifier:p"},
  };
  P s;
  ExpectLines(s, cases);
}

TEST(PHPScanner, Numbers) {
  const Line cases[] = {
      {"1234 0x1F 1.5 10L",
       "Number:1234 Space:  Number:0x1F Space:  Number:1.5 Space:  Number:10L"},
      {"1-2", "Number:1-2"},
      {"1e+5", "Number:1e Symbol:+ Number:5"},
      {"1E-5", "Number:1E-5"},
      {".5", "Symbol:. Number:5"},
      {"1..9", "Number:1 Symbol:. Symbol:. Number:9"},
      {"1.2.3.", "Number:1.2.3."},
      {"0XfFlLxX-g", "Number:0XfFlLxX- Identifier:g"},
      {"7_", "Number:7 Identifier:_"},
      {"9$", "Number:9 Variable:$"},
  };
  P s;
  ExpectLines(s, cases);
}

// Lines scanned one after another; the range after each line is checked.
TEST(PHPScanner, RangeCarriesAcrossLines) {
  const std::vector<std::vector<TextLine>> texts = {
      {{"# note", "Comment:# note", P::Normal}, {"// note", "Comment:// note", P::Normal}},
      {{"/* a */ b", "Comment:/* a */ Space:  Identifier:b", P::Normal}},
      {{"/* open", "Comment:/* open", P::InComment},
       {"", "", P::InComment},
       {"x */ y", "Comment:x */ Space:  Identifier:y", P::Normal}},
      {{"/*/", "Comment:/*/", P::InComment}, {"*/", "Comment:*/", P::Normal}},
      {{"/**/x", "Comment:/**/ Identifier:x", P::Normal}},
      {{"/*", "Comment:/*", P::InComment},
       {"'a' /* b", "Comment:'a' /* b", P::InComment},
       {"*/'", "Comment:*/ String:'", P::InSingleQuoteString}},
      {{"'it\\'s' \"a\\\"b\"", "String:'it\\'s' Space:  String:\"a\\\"b\"", P::Normal}},
      {{"\"abc", "String:\"abc", P::InDoubleQuoteString},
       {"def\" . $x", "String:def\" Space:  Symbol:. Space:  Variable:$x", P::Normal}},
      {{"\"abc", "String:\"abc", P::InDoubleQuoteString},
       {"it\\\"s\"", "String:it\\\"s\"", P::Normal}},
      {{"'x", "String:'x", P::InSingleQuoteString}, {"'", "String:'", P::Normal}},
      // The other quote and comment openers are only text inside a string.
      {{"'a \" /* #", "String:'a \" /* #", P::InSingleQuoteString},
       {"\"", "String:\"", P::InSingleQuoteString},
       {"", "", P::InSingleQuoteString},
       {"b' // c", "String:b' Space:  Comment:// c", P::Normal}},
      // An escaped backslash does not escape the quote after it; a single one does.
      {{"\"a\\\\\" x", "String:\"a\\\\\" Space:  Identifier:x", P::Normal}},
      {{"\"a\\\" x", "String:\"a\\\" x", P::InDoubleQuoteString},
       {"\\\\\" x", "String:\\\\\" Space:  Identifier:x", P::Normal}},
      {{"'a\\", "String:'a\\", P::InSingleQuoteString}, {"\\'b'", "String:\\'b'", P::Normal}},
      // A backslash before any other byte is just a byte.
      {{"'\\n\\\"'", "String:'\\n\\\"'", P::Normal}},
      {{"\"", "String:\"", P::InDoubleQuoteString},
       {"\"\"", "String:\" String:\"", P::InDoubleQuoteString}},
  };
  P s;
  ExpectTexts(s, texts);
}

// Lines handed over with LF or CR inside: the break is whitespace of its
// own; a string's first piece takes the break with it, a continued piece
// and a comment stop before it.
TEST(PHPScanner, LineBreakCharactersInsideALine) {
  const RangedLine cases[] = {
      {P::Normal, "a\rb", "Identifier:a Space:\r Identifier:b", P::Normal},
      {P::Normal, "a\r\nb", "Identifier:a Space:\r\n Identifier:b", P::Normal},
      {P::Normal, "a\n\rb", "Identifier:a Space:\n Space:\r Identifier:b", P::Normal},
      {P::Normal, " \t\n \r\r\n", "Space: \t Space:\n Space:  Space:\r Space:\r\n", P::Normal},
      {P::Normal, "# x\ny", "Comment:# x Space:\n Identifier:y", P::Normal},
      {P::Normal, "// x\r\ny", "Comment:// x Space:\r\n Identifier:y", P::Normal},
      {P::Normal, "/* a\nb */", "Comment:/* a Space:\n Comment:b */", P::Normal},
      {P::Normal, "/*\r\n", "Comment:/* Space:\r\n", P::InComment},
      {P::InComment, "\nx", "Space:\n Comment:x", P::InComment},
      {P::Normal, "'ab\nc'", "String:'ab\n String:c'", P::Normal},
      {P::Normal, "\"ab\r\nc\"", "String:\"ab\r Space:\n String:c\"", P::Normal},
      {P::Normal, "'\n'", "String:'\n String:'", P::Normal},
      {P::Normal, "'a\\\nb'", "String:'a\\\n String:b'", P::Normal},
      {P::InSingleQuoteString, "a\nb'", "String:a Space:\n String:b'", P::Normal},
      {P::InDoubleQuoteString, "\r\n\"", "Space:\r\n String:\"", P::Normal},
      {P::InDoubleQuoteString, "\r", "Space:\r", P::InDoubleQuoteString},
      {P::Normal, "1\n2", "Number:1 Space:\n Number:2", P::Normal},
      {P::Normal, "$a\n", "Variable:$a Space:\n", P::Normal},
  };
  P s;
  ExpectLines(s, cases);
}

// An empty line keeps every range; text after a NUL is not scanned,
// whatever is open.
TEST(PHPScanner, EmptyLinesAndNul) {
  using namespace std::string_literals;
  const RangedLine cases[] = {
      {P::Normal, "", "", P::Normal},
      {P::InSingleQuoteString, "", "", P::InSingleQuoteString},
      {P::InDoubleQuoteString, "", "", P::InDoubleQuoteString},
      {P::InComment, "", "", P::InComment},
      {P::Normal, "ab\0cd"s, "Identifier:ab", P::Normal},
      {P::InSingleQuoteString, "ab\0cd"s, "String:ab", P::InSingleQuoteString},
      {P::InComment, "ab\0cd"s, "Comment:ab", P::InComment},
      {P::Normal, "'a\0'"s, "String:'a", P::InSingleQuoteString},
  };
  P s;
  ExpectLines(s, cases);
}

// A range value that is none of the four states is kept as given until the
// next token, which treats it as Normal and puts Normal in its place.
TEST(PHPScanner, UnknownRangeIsNormal) {
  P s;
  for (int range : {4, 99, -1}) {
    const RangedLine cases[] = {
        {range, "x */ 'y", "Identifier:x Space:  Symbol:* Symbol:/ Space:  String:'y",
         P::InSingleQuoteString},
        {range, "", "", P::Normal},
    };
    ExpectLines(s, cases);
  }
}

// Multi-byte characters are never kept together: in code each byte is
// scanned by its own value, in strings and comments bytes are only text,
// except that a second byte equal to "\" escapes a quote after it. The
// encoding makes no difference.
TEST(PHPScanner, MultiByteCharactersAreScannedByteByByte) {
  const RangedLine cases[] = {
      {P::Normal, "\x82\xa0", "Unknown:\x82 Unknown:\xa0", P::Normal},
      {P::Normal, "\x83\x41x = 1", "Unknown:\x83 Identifier:Ax Space:  Symbol:= Space:  Number:1",
       P::Normal},
      {P::Normal, "\x81\x40", "Unknown:\x81 InvalidSymbol:@", P::Normal},
      {P::Normal, "\x83\x7c=", "Unknown:\x83 Symbol:|=", P::Normal},
      {P::Normal, "\x95\x5c", "Unknown:\x95 Unknown:\\", P::Normal},
      {P::Normal, "\x81\x5b\x81\x60", "Unknown:\x81 Symbol:[ Unknown:\x81 Unknown:`", P::Normal},
      {P::Normal, "$\x95\xcf", "Variable:$ Unknown:\x95 Unknown:\xcf", P::Normal},
      {P::Normal, "a\x82", "Identifier:a Unknown:\x82", P::Normal},
      {P::Normal, "\xe3\x81\x82", "Unknown:\xe3 Unknown:\x81 Unknown:\x82", P::Normal},
      {P::Normal, "'\x95\x5c' x", "String:'\x95\\' x", P::InSingleQuoteString},
      {P::Normal, "\"\x95\x5c\\\" x", "String:\"\x95\\\\\" Space:  Identifier:x", P::Normal},
      {P::Normal, "'\x83\x7c\x81\x40'", "String:'\x83|\x81@'", P::Normal},
      {P::Normal, "// \x95\x5c", "Comment:// \x95\\", P::Normal},
      {P::Normal, "/* \x83\x2a/ */", "Comment:/* \x83*/ Space:  Symbol:* Symbol:/", P::Normal},
  };
  P s;
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) ExpectLines(s, e, cases);
}

// The attribute each kind is shown with; unknown bytes look like identifiers.
TEST(PHPScanner, AttributeOfEachKind) {
  const KindCase cases[] = {
      {P::Normal, "# c", "Comment", "Comment"},
      {P::Normal, "x", "Identifier", "Identifier"},
      {P::Normal, "@", "InvalidSymbol", "Invalid symbol"},
      {P::Normal, "echo", "Keyword", "Reserved word"},
      {P::Normal, "", "EndOfLine", ""},
      {P::Normal, "1", "Number", "Number"},
      {P::Normal, " ", "Space", "Space"},
      {P::Normal, "'s'", "String", "String"},
      {P::Normal, ";", "Symbol", "Symbol"},
      {P::Normal, "`", "Unknown", "Identifier"},
      {P::Normal, "$v", "Variable", "Variable"},
  };
  P s;
  ExpectKinds(s, cases);
}

}  // namespace
}  // namespace corvane

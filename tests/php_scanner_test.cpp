/*
 * Drives a PHP line scanner and compares what it yields with tables of expected text, where each
 * token is written as its kind, a colon and its bytes. Besides the tokens, the tests follow the
 * range, the integer that a line leaves behind and the next line starts from, so that open
 * strings, comments and heredocs carry over. The first group scans with a default-constructed
 * scanner, which is at the classic level. The second uses a scanner switched to the current level,
 * where a range also packs a bracket depth and the id of a heredoc terminator. A test usually
 * keeps one scanner for all its inputs, so wherever lines are scanned directly the range has to be
 * set, reset or known beforehand.
 */
#include "scanners/php_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/state_pool.h"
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
  // Only the chosen positions are raised and the others keep their case, so callers lower the word
  // first. "echo" becomes "EcHo" from 0 and "eChO" from 1; an underscore uses up a position but
  // stays as it is. The cast to unsigned char is needed because toupper is undefined for negative
  // values.
  for (std::size_t i = static_cast<std::size_t>(from); i < s.size(); i += 2)
    s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
  return s;
}

// Compares in lower case on both sides, since the list itself holds capitals in "__FILE__" and
// "__LINE__". The test below uses it as a guard: a word made by cutting or shuffling a keyword may
// only be expected as an identifier if it is not a keyword itself.
bool IsKeyword(const std::string& word) {
  for (const std::string& k : Words(kKeywordList))
    if (Lower(k) == Lower(word)) return true;
  return false;
}

TEST(PHPScanner, EveryKeywordInAnyCase) {
  P s;
  const std::vector<std::string> keywords = Words(kKeywordList);
  // Pins the size of the list. The literal is joined from several pieces, and a piece that lost
  // its trailing blank would glue two words together, such as "do" and "double", and both would
  // drop out of the test unnoticed.
  ASSERT_EQ(keywords.size(), 55u);
  for (const std::string& word : keywords) {
    for (const std::string& text :
         {word, Upper(word), Lower(word), Alternating(Lower(word), 0), Alternating(Lower(word), 1)})
      EXPECT_EQ(ScanLine(s, text), "Keyword:" + text);
    // A keyword must leave nothing open; the next word is scanned from this range without a reset.
    EXPECT_EQ(s.GetRange(), P::Normal);
  }
}

// Longer or shorter words, and words of the same letters in another order
// (same hash, same length), are identifiers.
TEST(PHPScanner, WordsNearKeywordsAreIdentifiers) {
  P s;
  for (const std::string& word : Words(kKeywordList)) {
    // The tails consist of bytes that may continue an identifier, so word and tail have to stay
    // one token: "echo" with "0_0" is Identifier:echo0_0, not a keyword followed by a number.
    for (const char* tail : {"x", "1", "_", "0_0"})
      EXPECT_EQ(ScanLine(s, word + tail), "Identifier:" + word + tail);
    // The shortest words in the list have two letters, so at least one letter is left: "do" gives
    // "d", "elseif" gives "elsei".
    const std::string shorter = word.substr(0, word.size() - 1);
    if (!IsKeyword(shorter)) {
      EXPECT_EQ(ScanLine(s, shorter), "Identifier:" + shorter);
    }
    // "for" turns into "rof" here and "echo" into "choe" by the rotation below. Length and letters
    // are unchanged, so a lookup that trusted the hash without comparing the text would report a
    // keyword.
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

// At the classic level a variable is a dollar sign with the identifier bytes after it, digits
// included. So "$9" is one token, a lone "$" is still a variable, "$$a" splits into "$" and "$a",
// and "$echo" is not checked against the keywords.
TEST(PHPScanner, Words) {
  // Expected text has two blanks after "Space:" where the token is a single blank: the first is
  // the token's own text, the second separates it from the next token. Dropping one of them makes
  // the row fail.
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
  // A group of first bytes that share an outcome: the kind reported for a line holding just that
  // byte, and the range left after it. Only the two quotes leave something open; "#" is a comment
  // that ends with its line, and "/" alone is a plain symbol.
  struct Class {
    std::string bytes;
    const char* kind;
    int rangeAfter;
  };
  // These two groups are built by loops because they are runs of byte values. Spaces start at 1,
  // since a NUL ends the scan instead of giving a token, and take in every control byte up to the
  // blank at 32. The others start at 127, just after "~".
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
      // Needed because the quote groups leave a string open; without the reset the byte after them
      // would be read as string text and not by its class.
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, line), std::string(k.kind) + ":" + line)
          << "byte " << static_cast<int>(static_cast<unsigned char>(c));
      EXPECT_EQ(s.GetRange(), k.rangeAfter) << static_cast<int>(static_cast<unsigned char>(c));
      ++seen;
    }
  }
  // Shows that no byte was forgotten: 32 spaces, 2 quotes, "#", 24 symbols, "$", 10 digits, 53
  // identifier bytes, "@" and 131 unknown ones make 255, which is all byte values but NUL. A byte
  // moved between groups keeps the sum; one left out lowers it.
  EXPECT_EQ(seen, 255);
}

// At each position the scanner takes the longest form it knows and starts afresh after it:
// "<<=<<<=<" gives "<<=", then "<<", then "<=", then "<". The classic level has "<<=" but not
// ">>=", "===", "!==", ".=", "::" or "<>", so those fall apart into shorter symbols. The current
// level joins them, as the Constructs test shows.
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

// A classic number is a run of accepted bytes that starts with a digit, not a checked grammar. "-"
// is accepted and "+" is not, so "1-2" is one number while "1e+5" breaks into three tokens. A dot
// is taken unless another dot follows it: "1.2.3." stays whole, "1..9" does not. A leading dot is
// a symbol.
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
  // Escapes are worked out within one line. A backslash that ends a line does not reach the first
  // byte of the next: after "'a\" the following line begins with its own "\'" pair, which is text,
  // and the string closes at the last quote.
  ExpectTexts(s, texts);
}

// Lines handed over with LF or CR inside: the break is whitespace of its
// own; a string's first piece takes the break with it, a continued piece
// and a comment stop before it.
TEST(PHPScanner, LineBreakCharactersInsideALine) {
  // A row holds the range to start from, the input, the expected tokens and the range left behind.
  // CR LF is one space token, LF CR is two. In "'ab\nc'" the first piece ends with the LF, but
  // with CR LF inside double quotes it takes only the CR, so the LF follows as a space of its own
  // before the string goes on. A block comment also resumes after the break, whereas "#" and "//"
  // comments are over.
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
  // The s suffix keeps the bytes after the NUL in the input; a plain literal would be cut at the
  // NUL when converted, and the rows would prove nothing. In the last row the closing quote comes
  // after the NUL, so the string counts as still open.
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
  // 0x5C is the second byte in several rows and equals "\". In single quotes it escapes the
  // closing quote, so the string runs on; in the double-quoted row a further backslash follows,
  // the two pair up and the quote closes. Likewise 0x2A equals "*", so with "/" after it the
  // comment ends early. In code, 0x41 is the letter "A" and joins the "x" after it into one
  // identifier.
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
  // Both encodings run against the same table, so any difference in how lead bytes are treated
  // would fail one of the two passes.
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) ExpectLines(s, e, cases);
}

// The attribute each kind is shown with; unknown bytes look like identifiers.
TEST(PHPScanner, AttributeOfEachKind) {
  // A row gives the starting range, a text, the kind of its token and the name of the attribute
  // for that kind. The empty text yields the end-of-line kind, which has no attribute name.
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

// --- The current syntax ---

// Today's keywords, type names and constants.
constexpr const char* kCurrentKeywordList =
    "__halt_compiler __CLASS__ __DIR__ __FILE__ __FUNCTION__ __LINE__ __METHOD__ "
    "__NAMESPACE__ __TRAIT__ abstract and array as bool break callable case catch class clone "
    "const continue declare default die do echo else elseif empty enddeclare endfor endforeach "
    "endif endswitch endwhile enum eval exit extends false final finally float fn for foreach "
    "from function global goto if implements include include_once instanceof insteadof int "
    "interface isset iterable list match mixed namespace never new null object or parent print "
    "private protected public readonly require require_once return self static string switch "
    "throw trait true try unset use var void while xor yield";

// Switches the level on construction, which also puts the range at the page outside the tags. A
// test that wants to scan code therefore has to set CurCode first, or the words come out as page
// text.
struct CurrentScanner : P {
  CurrentScanner() { SetSyntax(SyntaxLevel::Current); }
};

// Builds the range of an open here- or nowdoc: the state, with the id of its terminator shifted
// above it; the shift binds tighter than the "|". Interning the name makes it known to the pool,
// so a row can start inside a heredoc that was never opened by a scan. Comparing with a range left
// by the scanner relies on the same name giving the same id. A bracket depth is added by the
// caller.
int Doc(int state, std::string_view name) {
  return state | InternState(name) << P::kDocShift;
}

TEST(PHPScannerCurrent, EveryKeywordInAnyCaseButNotAsAMember) {
  CurrentScanner s;
  const std::vector<std::string> keywords = Words(kCurrentKeywordList);
  // Catches words lost or glued together where the pieces of the literal meet, as for the classic
  // list.
  ASSERT_EQ(keywords.size(), 94u);
  for (const std::string& word : keywords) {
    for (const std::string& text : {word, Upper(word), Lower(word), Alternating(Lower(word), 1)}) {
      // Set before every scan so that a keyword cannot influence the word after it, and so that
      // the first one is not read as page text.
      s.SetRange(P::CurCode);
      EXPECT_EQ(ScanLine(s, text), "Keyword:" + text);
    }
    s.SetRange(P::CurCode);
    EXPECT_EQ(ScanLine(s, word + "x"), "Identifier:" + word + "x");
    s.SetRange(P::CurCode);
    // After "->" or "?->" the word names a member, so the keyword table must not apply, whichever
    // keyword it is.
    EXPECT_EQ(ScanLine(s, "$a->" + word), "Variable:$a Symbol:-> Identifier:" + word);
    s.SetRange(P::CurCode);
    EXPECT_EQ(ScanLine(s, "$a?->" + word), "Variable:$a Symbol:?-> Identifier:" + word);
  }
  // Classic keywords that are gone, and words that only look like keywords.
  for (const char* word : {"cfunction", "old_function", "highlight_file", "real", "printf"}) {
    // These come out as plain identifiers even though four of the five are keywords at the classic
    // level; the two levels must not share one table.
    s.SetRange(P::CurCode);
    EXPECT_EQ(ScanLine(s, word), std::string("Identifier:") + word);
  }
}

// One line from a range; the range it leaves.
TEST(PHPScannerCurrent, Constructs) {
  const int C = P::CurCode, H = P::CurHtml;
  // The depth counts the square brackets open in an attribute, with the "#[" itself as the first;
  // round ones are not counted, so "#[A(" leaves 1. From depth 2, the text "])]" goes to 1 at the
  // first "]", which is a symbol, passes ")" and reaches 0 at the last "]", which closes the
  // attribute. At depth 0 a "]" is always an ordinary symbol.
  const int A1 = C | 1 << P::kDepthShift, A2 = C | 2 << P::kDepthShift;
  const RangedLine cases[] = {
      // The page around the tags.
      {H, "<p>a</p>", "HtmlText:<p>a</p>", H},
      {H, "<b><?php echo 1; ?></b>",
       "HtmlText:<b> Tag:<?php Space:  Keyword:echo Space:  Number:1 Symbol:; Space:  Tag:?> "
       "HtmlText:</b>",
       H},
      {H, "<?PhP", "Tag:<?PhP", C},
      {H, "<?php\tx", "Tag:<?php Space:\t Identifier:x", C},
      {H, "<?= $x ?>", "Tag:<?= Space:  Variable:$x Space:  Tag:?>", H},
      {H, "<? x", "Tag:<? Space:  Identifier:x", C},
      {H, "<?phpx", "Tag:<? Identifier:phpx", C},
      {H, "<?xml version='1.0'?>", "HtmlText:<?xml version='1.0'?>", H},
      {H, "a < b <? ", "HtmlText:a < b  Tag:<? Space: ", C},
      {H, "?> $x // y", "HtmlText:?> $x // y", H},
      // Comments end at the close tag; a block comment does not.
      {C, "// a ?> b", "Comment:// a  Tag:?> HtmlText: b", H},
      {C, "# a ?> b", "Comment:# a  Tag:?> HtmlText: b", H},
      {C, "// a ? > b", "Comment:// a ? > b", C},
      {C, "/* ?> */ x", "Comment:/* ?> */ Space:  Identifier:x", C},
      {C, "/* ?>", "Comment:/* ?>", P::CurComment},
      {C, "'?>' \"?>\"", "String:'?>' Space:  String:\"?>\"", C},
      // Attributes.
      {C, "#[Pure]", "Attribute:#[Pure Attribute:]", C},
      {C, "#[\\A\\B(1)]", "Attribute:#[\\A\\B Symbol:( Number:1 Symbol:) Attribute:]", C},
      {C, "#[A([1, [2]])]",
       "Attribute:#[A Symbol:( Symbol:[ Number:1 Symbol:, Space:  Symbol:[ Number:2 Symbol:] "
       "Symbol:] Symbol:) Attribute:]",
       C},
      {C, "#[A(", "Attribute:#[A Symbol:(", A1},
      {A1, "[x", "Symbol:[ Identifier:x", A2},
      {A2, "])]", "Symbol:] Symbol:) Attribute:]", C},
      {C, "#comment [x]", "Comment:#comment [x]", C},
      {C, "# [x]", "Comment:# [x]", C},
      {C, "$a[1]]", "Variable:$a Symbol:[ Number:1 Symbol:] Symbol:]", C},
      {A1, "?>", "Tag:?>", H},
      {P::CurSingle | 1 << P::kDepthShift, "x'", "String:x'", A1},
      // Variables.
      {C, "$a $$b $$$c ${d} ${'e'} $ $1 $\xc3\xa9",
       "Variable:$a Space:  Variable:$$b Space:  Variable:$$$c Space:  Variable:${d} Space:  "
       "Variable:$ Symbol:{ String:'e' Symbol:} Space:  Variable:$ Space:  Variable:$ Number:1 "
       "Space:  Variable:$\xc3\xa9",
       C},
      // Operators.
      {C, "?-> ?? ?\?= ?: <=> === !== ** **= ... .= :: <> <<= >>= @ \\",
       "Symbol:?-> Space:  Symbol:?? Space:  Symbol:?\?= Space:  Symbol:? Symbol:: Space:  "
       "Symbol:<=> Space:  Symbol:=== Space:  Symbol:!== Space:  Symbol:** Space:  Symbol:**= "
       "Space:  Symbol:... Space:  Symbol:.= Space:  Symbol::: Space:  Symbol:<> Space:  "
       "Symbol:<<= Space:  Symbol:>>= Space:  Symbol:@ Space:  Symbol:\\",
       C},
      {C, "1 <<< 2", "Number:1 Space:  Symbol:<< Symbol:< Space:  Number:2", C},
      // Numbers.
      {C, "0x1F 0b1_0 0o17 017 1_000 1.5 .5 6.02e23 1E-5 1e+5",
       "Number:0x1F Space:  Number:0b1_0 Space:  Number:0o17 Space:  Number:017 Space:  "
       "Number:1_000 Space:  Number:1.5 Space:  Number:.5 Space:  Number:6.02e23 Space:  "
       "Number:1E-5 Space:  Number:1e+5",
       C},
      {C, "1__0 1_ 0x 1e 1.e2 1..2 1-2",
       "Number:1 Identifier:__0 Space:  Number:1 Identifier:_ Space:  Number:0 Identifier:x "
       "Space:  Number:1 Identifier:e Space:  Number:1 Symbol:. Identifier:e2 Space:  Number:1 "
       "Symbol:. Number:.2 Space:  Number:1 Symbol:- Number:2",
       C},
      // Strings: variables inside double quotes, backquotes and heredocs.
      {C, "\"a $b {$c} ${d} \\$e $ $1\"",
       "String:\"a  Variable:$b String: { Variable:$c String:}  Variable:${d} String: \\$e $ $1\"",
       C},
      {C, "\"$a\"", "String:\" Variable:$a String:\"", C},
      {C, "`ls $d`", "String:`ls  Variable:$d String:`", C},
      {C, "'$a \\' \\\\' x", "String:'$a \\' \\\\' Space:  Identifier:x", C},
      {C, "\"a\\\"", "String:\"a\\\"", P::CurDouble},
      {P::CurDouble, "$x\"", "Variable:$x String:\"", C},
      {P::CurDouble, "\\\"\"", "String:\\\"\"", C},
      {P::CurBacktick, "`", "String:`", C},
      // Here- and nowdocs open only at the end of a line.
      {C, "$a = <<<EOT", "Variable:$a Space:  Symbol:= Space:  String:<<<EOT",
       Doc(P::CurHeredoc, "EOT")},
      {C, "<<< \"EOT\"  ", "String:<<< \"EOT\"  ", Doc(P::CurHeredoc, "EOT")},
      {C, "<<<'EOT'", "String:<<<'EOT'", Doc(P::CurNowdoc, "EOT")},
      {A1, "<<<EOT", "String:<<<EOT", Doc(P::CurHeredoc, "EOT") | 1 << P::kDepthShift},
      {C, "<<<EOT;", "Symbol:<< Symbol:< Identifier:EOT Symbol:;", C},
      {C, "<<<'EOT\"", "Symbol:<< Symbol:< String:'EOT\"", P::CurSingle},
      {C, "<<<1", "Symbol:<< Symbol:< Number:1", C},
      // Their lines, and the marker that closes them.
      {Doc(P::CurHeredoc, "EOT"), "a $b", "String:a  Variable:$b", Doc(P::CurHeredoc, "EOT")},
      {Doc(P::CurNowdoc, "EOT"), "a $b", "String:a $b", Doc(P::CurNowdoc, "EOT")},
      {Doc(P::CurHeredoc, "EOT"), "EOT;", "String:EOT Symbol:;", C},
      {Doc(P::CurNowdoc, "EOT"), "  \tEOT, 1)", "String:  \tEOT Symbol:, Space:  Number:1 Symbol:)",
       C},
      {Doc(P::CurHeredoc, "EOT") | 1 << P::kDepthShift, "EOT)]", "String:EOT Symbol:) Attribute:]",
       C},
      {Doc(P::CurHeredoc, "EOT"), "EOTX", "String:EOTX", Doc(P::CurHeredoc, "EOT")},
      {Doc(P::CurHeredoc, "EOT"), "eot", "String:eot", Doc(P::CurHeredoc, "EOT")},
      {Doc(P::CurHeredoc, "EOT"), "x EOT", "String:x EOT", Doc(P::CurHeredoc, "EOT")},
      {Doc(P::CurHeredoc, "EOT"), "?> // EOT", "String:?> // EOT", Doc(P::CurHeredoc, "EOT")},
      {Doc(P::CurHeredoc, "EOT"), "", "", Doc(P::CurHeredoc, "EOT")},
  };
  CurrentScanner s;
  // The marker closes a heredoc only as the first thing on its line after optional blanks, in the
  // same case and not followed by another identifier byte: "EOT;" closes, "EOTX", "eot" and "x
  // EOT" do not. The blanks belong to the string token and the rest of the line is scanned as
  // code. The bracket depth outlives the heredoc, which is why "EOT)]" can still end the attribute
  // around it.
  ExpectLines(s, cases);
}

// Texts from the start of a file, which is the page outside the tags.
TEST(PHPScannerCurrent, ConstructsOverLines) {
  const int C = P::CurCode, H = P::CurHtml;
  // Page text and code can look the same, and only the range tells them apart: "echo 1;" is a
  // keyword and a number after "<?php", but plain text after "?>". The close tag has no effect
  // inside an open string or block comment, and an empty line keeps the heredoc with its
  // terminator id.
  const std::vector<std::vector<TextLine>> texts = {
      {{"<html>", "HtmlText:<html>", H},
       {"<?php", "Tag:<?php", C},
       {"echo 1;", "Keyword:echo Space:  Number:1 Symbol:;", C},
       {"?>", "Tag:?>", H},
       {"echo 1;", "HtmlText:echo 1;", H}},
      {{"<?php $s = \"a", "Tag:<?php Space:  Variable:$s Space:  Symbol:= Space:  String:\"a",
        P::CurDouble},
       {"", "", P::CurDouble},
       {"$b ?> c\";", "Variable:$b String: ?> c\" Symbol:;", C}},
      {{"<?php /*", "Tag:<?php Space:  Comment:/*", P::CurComment},
       {"?> */ ?>", "Comment:?> */ Space:  Tag:?>", H}},
      {{"<?php $x = <<<SQL", "Tag:<?php Space:  Variable:$x Space:  Symbol:= Space:  String:<<<SQL",
        Doc(P::CurHeredoc, "SQL")},
       {"  SELECT $c", "String:  SELECT  Variable:$c", Doc(P::CurHeredoc, "SQL")},
       {"", "", Doc(P::CurHeredoc, "SQL")},
       {"  SQL;", "String:  SQL Symbol:;", C}},
  };
  CurrentScanner s;
  ExpectTexts(s, texts);
}

// A range a line cannot end in is made one: an unknown state is the page,
// a here- or nowdoc whose terminator the pool does not know is code, and
// bits the state does not use are cleared.
TEST(PHPScannerCurrent, EveryValueIsMadeARange) {
  const int doc = Doc(P::CurHeredoc, "EOT");
  // Pairs of a value and the range it must become. The depth is kept when a nowdoc without a known
  // terminator falls back to code, but not on the page. The row with the last possible pool id
  // holds only while the pool has not been filled that far.
  const std::pair<int, int> cases[] = {
      {-1, P::CurHtml},
      {8, P::CurHtml},
      {15, P::CurHtml},
      {P::CurHtml | 1 << P::kDepthShift, P::CurHtml},
      {P::CurCode | 3 << P::kDocShift, P::CurCode},
      {P::CurHeredoc, P::CurCode},
      {P::CurNowdoc | 2 << P::kDepthShift, P::CurCode | 2 << P::kDepthShift},
      {P::CurHeredoc | (kStatePoolLimit - 1) << P::kDocShift, P::CurCode},
      {doc, doc},
      {doc | 5 << P::kDepthShift, doc | 5 << P::kDepthShift},
      {P::CurSingle | P::kDepthMask, P::CurSingle | P::kDepthMask},
  };
  CurrentScanner s;
  for (const auto& [value, range] : cases) {
    s.SetRange(value);
    EXPECT_EQ(s.GetRange(), range) << value;
    // Making a range out of a value that already is one must change nothing; otherwise a stored
    // range could differ from the one read back.
    EXPECT_EQ(P::CurrentRangeOf(range), range) << value;
  }
  // Scanning from such a range follows what it was made.
  s.SetRange(P::CurHeredoc);
  // The fallback is code and not a heredoc waiting for its marker: "EOT" is an identifier here,
  // not the end of a string.
  EXPECT_EQ(ScanLine(s, "EOT x"), "Identifier:EOT Space:  Identifier:x");
}

// A terminator the pool cannot keep (longer than it keeps) opens no
// heredoc: "<<<" is then read as operators and the lines after it as code.
TEST(PHPScannerCurrent, TerminatorThePoolCannotKeepOpensNothing) {
  CurrentScanner s;
  // One letter more than the pool accepts; the name below has exactly the limit, so the two scans
  // test both sides of the boundary.
  const std::string name(kStateTextLimit + 1, 'A');
  s.SetRange(P::CurCode);
  EXPECT_EQ(ScanLine(s, "<<<" + name), "Symbol:<< Symbol:< Identifier:" + name);
  EXPECT_EQ(s.GetRange(), P::CurCode);
  const std::string longest(kStateTextLimit, 'A');
  // Starts without setting the range, because the line before was just shown to leave plain code.
  EXPECT_EQ(ScanLine(s, "<<<" + longest), "String:<<<" + longest);
  EXPECT_EQ(s.GetRange(), Doc(P::CurHeredoc, longest));
}

// The classic level stays as it was after a visit to the current one.
TEST(PHPScannerCurrent, BackToClassic) {
  P s;
  ASSERT_TRUE(s.OffersCurrentSyntax());
  // Nine is the number of attribute names that the classic kinds map to in the test above. The
  // current level adds "Text", "PHP Tag" and "Attribute", which makes the twelve expected further
  // down.
  EXPECT_EQ(s.AttributeCount(), 9);
  EXPECT_EQ(ScanLine(s, "<?php #[A] $$a"),
            "Symbol:< Symbol:? Identifier:php Space:  Comment:#[A] $$a");
  // Bytes from 0x80 up belong to identifiers only at the current level. The set has to follow each
  // switch, so it is asked before, between and after.
  EXPECT_FALSE(s.IdentifierChars()[0xE9]);
  s.SetSyntax(SyntaxLevel::Current);
  EXPECT_TRUE(s.IdentifierChars()[0xE9]);
  EXPECT_EQ(s.AttributeCount(), 12);
  // The switch itself moves the range to the page, and the scan below depends on it to read
  // "<?php" as a tag.
  EXPECT_EQ(s.GetRange(), P::CurHtml);
  EXPECT_EQ(s.SampleSource().substr(0, 4), "<h1>");
  EXPECT_EQ(ScanLine(s, "<?php #[A] $$a"),
            "Tag:<?php Space:  Attribute:#[A Attribute:] Space:  Variable:$$a");
  s.SetSyntax(SyntaxLevel::Classic);
  EXPECT_FALSE(s.IdentifierChars()[0xE9]);
  EXPECT_EQ(s.AttributeCount(), 9);
  EXPECT_EQ(s.TokenKindName(P::HtmlText), "");
  EXPECT_EQ(s.SampleSource().substr(0, 2), "//");
  // The range left before the switch belonged to the current level. These tokens show that it is
  // not taken for an open classic string or comment.
  EXPECT_EQ(ScanLine(s, "<?php #[A] $$a"),
            "Symbol:< Symbol:? Identifier:php Space:  Comment:#[A] $$a");
  s.SetRange(P::Normal);
  EXPECT_EQ(ScanLine(s, "\x80 @ \\"), "Unknown:\x80 Space:  InvalidSymbol:@ Space:  Unknown:\\");
  s.SetRange(5);
  // The classic level keeps an unknown value as it is given, unlike the current one, which would
  // turn it into a valid range at once.
  EXPECT_EQ(s.GetRange(), 5);
}

TEST(PHPScannerCurrent, AttributeOfEachNewKind) {
  // "@" is an ordinary symbol here and no longer an invalid one, and 0x80 now starts an
  // identifier. 0x7F remains unknown and only borrows the identifier's attribute.
  const KindCase cases[] = {
      {P::CurHtml, "<p>", "HtmlText", "Text"},
      {P::CurHtml, "<?php", "Tag", "PHP Tag"},
      {P::CurCode, "?>", "Tag", "PHP Tag"},
      {P::CurCode, "#[A]", "Attribute", "Attribute"},
      {P::CurCode, "$a", "Variable", "Variable"},
      {P::CurCode, "\x80", "Identifier", "Identifier"},
      {P::CurCode, "\x7f", "Unknown", "Identifier"},
      {P::CurCode, "@", "Symbol", "Symbol"},
  };
  CurrentScanner s;
  ExpectKinds(s, cases);
}

}  // namespace
}  // namespace corvane

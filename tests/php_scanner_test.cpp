#include "scanners/php_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "app/token_dump.h"
#include "test_util.h"

namespace corvane {
namespace {

using test::ScanLine;
using P = TPHPScanner;

// The whole keyword list; nothing else is a keyword.
constexpr const char* kKeywordList =
    "__FILE__ __LINE__ and array break case cfunction class const continue default die do "
    "double echo else elseif empty endfor endif endswitch endwhile eval exit extends false "
    "float for function global highlight_file highlight_string if include int integer isset "
    "list new object old_function or print real require return show_source static string "
    "switch true unset var while xor";

std::vector<std::string> Words(const std::string& list) {
  std::vector<std::string> words;
  std::istringstream in(list);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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
  struct Case {
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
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
  struct Case {
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
}

TEST(PHPScanner, Numbers) {
  struct Case {
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
}

// Lines scanned one after another; the range after each line is checked.
TEST(PHPScanner, RangeCarriesAcrossLines) {
  struct Line {
    const char* text;
    const char* tokens;
    int rangeAfter;
  };
  const std::vector<std::vector<Line>> texts = {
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
  for (const auto& lines : texts) {
    P s;
    for (const Line& line : lines) {
      EXPECT_EQ(ScanLine(s, line.text), line.tokens) << line.text;
      EXPECT_EQ(s.GetRange(), line.rangeAfter) << line.text;
    }
  }
}

// Lines handed over with LF or CR inside: the break is whitespace of its
// own; a string's first piece takes the break with it, a continued piece
// and a comment stop before it.
TEST(PHPScanner, LineBreakCharactersInsideALine) {
  struct Case {
    int rangeBefore;
    const char* line;
    const char* tokens;
    int rangeAfter;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    s.SetRange(c.rangeBefore);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << testing::PrintToString(c.line);
    EXPECT_EQ(s.GetRange(), c.rangeAfter) << testing::PrintToString(c.line);
  }
}

TEST(PHPScanner, EndOfLine) {
  P s;
  for (int range : {P::Normal, P::InSingleQuoteString, P::InDoubleQuoteString, P::InComment}) {
    s.SetRange(range);
    s.SetLine("", 1);
    EXPECT_TRUE(s.AtEndOfLine());
    EXPECT_EQ(s.TokenKind(), P::EndOfLine);
    EXPECT_EQ(s.TokenStart(), 0);
    EXPECT_TRUE(s.TokenText().empty());
    EXPECT_EQ(s.TokenAttribute(), nullptr);
    s.Next();
    EXPECT_TRUE(s.AtEndOfLine());
    EXPECT_EQ(s.GetRange(), range);
  }
  // Text after a NUL is not scanned, whatever is open.
  for (int range : {P::Normal, P::InSingleQuoteString, P::InComment}) {
    s.SetRange(range);
    const std::string line("ab\0cd", 5);
    EXPECT_EQ(ScanLine(s, line), range == P::Normal      ? "Identifier:ab"
                                 : range == P::InComment ? "Comment:ab"
                                                         : "String:ab");
    EXPECT_EQ(s.GetRange(), range);
  }
  s.ResetRange();
  EXPECT_EQ(ScanLine(s, std::string("'a\0'", 4)), "String:'a");
  EXPECT_EQ(s.GetRange(), P::InSingleQuoteString);
}

// A range value that is none of the four states is kept as given until the
// next token, which treats it as Normal and puts Normal in its place.
TEST(PHPScanner, UnknownRangeIsNormal) {
  P s;
  for (int range : {4, 99, -1}) {
    s.SetRange(range);
    EXPECT_EQ(s.GetRange(), range);
    EXPECT_EQ(ScanLine(s, "x */ 'y"), "Identifier:x Space:  Symbol:* Symbol:/ Space:  String:'y");
    EXPECT_EQ(s.GetRange(), P::InSingleQuoteString);
    s.SetRange(range);
    EXPECT_EQ(ScanLine(s, ""), "");
    EXPECT_EQ(s.GetRange(), P::Normal);
  }
}

// Multi-byte characters are never kept together: in code each byte is
// scanned by its own value, in strings and comments bytes are only text,
// except that a second byte equal to "\" escapes a quote after it. The
// encoding makes no difference.
TEST(PHPScanner, MultiByteCharactersAreScannedByteByByte) {
  struct Case {
    const char* line;
    const char* tokens;
    int rangeAfter;
  };
  const Case cases[] = {
      {"\x82\xa0", "Unknown:\x82 Unknown:\xa0", P::Normal},
      {"\x83\x41x = 1", "Unknown:\x83 Identifier:Ax Space:  Symbol:= Space:  Number:1", P::Normal},
      {"\x81\x40", "Unknown:\x81 InvalidSymbol:@", P::Normal},
      {"\x83\x7c=", "Unknown:\x83 Symbol:|=", P::Normal},
      {"\x95\x5c", "Unknown:\x95 Unknown:\\", P::Normal},
      {"\x81\x5b\x81\x60", "Unknown:\x81 Symbol:[ Unknown:\x81 Unknown:`", P::Normal},
      {"$\x95\xcf", "Variable:$ Unknown:\x95 Unknown:\xcf", P::Normal},
      {"a\x82", "Identifier:a Unknown:\x82", P::Normal},
      {"\xe3\x81\x82", "Unknown:\xe3 Unknown:\x81 Unknown:\x82", P::Normal},
      {"'\x95\x5c' x", "String:'\x95\\' x", P::InSingleQuoteString},
      {"\"\x95\x5c\\\" x", "String:\"\x95\\\\\" Space:  Identifier:x", P::Normal},
      {"'\x83\x7c\x81\x40'", "String:'\x83|\x81@'", P::Normal},
      {"// \x95\x5c", "Comment:// \x95\\", P::Normal},
      {"/* \x83\x2a/ */", "Comment:/* \x83*/ Space:  Symbol:* Symbol:/", P::Normal},
  };
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) {
    P s;
    s.SetTextEncoding(e);
    for (const Case& c : cases) {
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, c.line), c.tokens) << EncodingName(e) << " " << c.line;
      EXPECT_EQ(s.GetRange(), c.rangeAfter) << EncodingName(e) << " " << c.line;
    }
  }
}

// Describes the rest of the line's tokens as "ordinal:text ..." and leaves the
// scanner at the end of the line.
std::string DescribeTokens(P& s) {
  std::string out;
  for (; !s.AtEndOfLine(); s.Next())
    out += std::to_string(s.TokenKind()) + ":" + std::string(s.TokenText()) + " ";
  return out;
}

// A display control keeps only the range between lines: a new scanner that is
// handed the saved range must go on exactly like one that scanned the lines
// before.
TEST(PHPScanner, SavedRangeIsTheWholeStateBetweenLines) {
  const std::string text = std::string(P().SampleSource()) +
                           "\r\n/* a\r\n\r\nb */ 'c\r\nd\\\\'\r\n\"e\\\r\n\"f\r\n$g; # h";
  P through;
  through.ResetRange();
  int saved = P::Normal;
  int number = 0;
  for (std::string_view view : SplitLines(text)) {
    const std::string line(view);
    P fresh;
    fresh.SetRange(saved);
    fresh.SetLine(line, ++number);
    through.SetLine(line, number);
    EXPECT_EQ(DescribeTokens(fresh), DescribeTokens(through)) << line;
    saved = fresh.GetRange();
    EXPECT_EQ(saved, through.GetRange()) << line;
  }
  EXPECT_EQ(saved, P::Normal);
}

TEST(PHPScanner, Identity) {
  P s;
  EXPECT_EQ(s.LanguageName(), "PHP");
  EXPECT_EQ(s.DefaultFilter(), "PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc");
  EXPECT_EQ(s.GetRange(), P::Normal);
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(s.IdentifierChars().test(static_cast<std::size_t>(c)),
              std::isalnum(c) != 0 || c == '_')
        << c;
  const std::string_view sample = s.SampleSource();
  const std::vector<std::string_view> lines = SplitLines(sample);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "// Syntax highlighting");
  EXPECT_EQ(lines[4], "  print \"The number is $number\";");
  EXPECT_EQ(lines[9], "    $x += 1.0;");
  EXPECT_EQ(lines[11], "  $number += @; // illegal character");
  EXPECT_TRUE(sample.ends_with("character\r\n}"));
  EXPECT_EQ(std::count(sample.begin(), sample.end(), '\n'), 12);
  EXPECT_EQ(std::count(sample.begin(), sample.end(), '\r'), 12);

  const char* names[] = {"Comment", "Identifier", "InvalidSymbol", "Keyword", "EndOfLine", "Number",
                         "Space",   "String",     "Symbol",        "Unknown", "Variable"};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(s.TokenKindName(k), names[k]) << k;
  EXPECT_EQ(s.TokenKindName(11), "");
  EXPECT_EQ(s.TokenKindName(-1), "");
}

TEST(PHPScanner, AttributesAreListedByNameWithTheirDefaults) {
  P s;
  struct Expect {
    const char* name;
    TTokenAttributes* attr;
    TFontStyles style;
  };
  const Expect expected[] = {
      {"Comment", s.CommentAttri, fsItalic},
      {"Identifier", s.IdentifierAttri, 0},
      {"Invalid symbol", s.InvalidSymbolAttri, 0},
      {"Number", s.NumberAttri, 0},
      {"Reserved word", s.KeyAttri, fsBold},
      {"Space", s.SpaceAttri, 0},
      {"String", s.StringAttri, 0},
      {"Symbol", s.SymbolAttri, 0},
      {"Variable", s.VariableAttri, 0},
  };
  ASSERT_EQ(s.AttributeCount(), 9);
  for (int i = 0; i < 9; ++i) {
    const Expect& e = expected[i];
    EXPECT_EQ(s.AttributeAt(i), e.attr) << i;
    EXPECT_EQ(e.attr->Name(), e.name);
    EXPECT_EQ(e.attr->Style(), e.style) << e.name;
    EXPECT_EQ(e.attr->Foreground(), clNone) << e.name;
    EXPECT_EQ(e.attr->Background(), clNone) << e.name;
  }
  EXPECT_EQ(s.AttributeAt(9), nullptr);

  const TTokenAttributes* roles[] = {s.CommentAttri, s.IdentifierAttri, s.KeyAttri,
                                     s.StringAttri,  s.SpaceAttri,      s.SymbolAttri};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);

  int calls = 0;
  s.HookChange([&](TCustomScanner&) { ++calls; });
  s.VariableAttri->SetForeground(clRed);
  s.InvalidSymbolAttri->SetStyle(fsUnderline);
  EXPECT_EQ(calls, 2);
}

// The attribute each kind is shown with; unknown bytes look like identifiers.
TEST(PHPScanner, TokenAttributes) {
  P s;
  struct Case {
    const char* line;
    TTokenAttributes* attr;
  };
  const Case cases[] = {
      {"# c", s.CommentAttri}, {"x", s.IdentifierAttri}, {"@", s.InvalidSymbolAttri},
      {"echo", s.KeyAttri},    {"1", s.NumberAttri},     {" ", s.SpaceAttri},
      {"'s'", s.StringAttri},  {";", s.SymbolAttri},     {"`", s.IdentifierAttri},
      {"$v", s.VariableAttri},
  };
  for (const Case& c : cases) {
    s.SetLine(c.line, 1);
    EXPECT_EQ(s.TokenText(), c.line);
    EXPECT_EQ(s.TokenAttribute(), c.attr) << c.line;
  }
}

}  // namespace
}  // namespace corvane

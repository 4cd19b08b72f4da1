/*
 * Runs single lines of C++ source through TCppScanner and compares the tokens, their kinds and
 * attributes, and the range left for the next line with written-out expectations. Most tests build
 * a table of RangedLine rows and hand it to ExpectLines; a row holds the starting range, the line,
 * the expected tokens and the ending range. That range is the state passed from line to line, so
 * open comments, strings, directives and assembler blocks are tested by starting a row in the
 * middle of one. The first tests use a freshly built scanner, which reads the classic syntax. The
 * later ones switch to the current syntax through Current() and often set the two readings side by
 * side.
 */
#include "scanners/cpp_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "core/state_pool.h"
#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using C = TCppScanner;

// The classic keywords, shared by three tests: they must be recognised at the classic level, must
// stay keywords at the current one, and are the raw material for near misses. A word added here
// therefore changes what all three check.
const std::vector<std::string>& KeywordList() {
  // Built once, on the first call, and returned by reference afterwards. The pieces are joined by
  // the compiler into one string before Words splits it, so each piece except the last must end in
  // a space; otherwise its last word fuses with the first of the next piece.
  static const std::vector<std::string> words = Words(
      "__asm __automated __cdecl __classid __closure __declspec __dispid __except __export "
      "__fastcall __finally __import __int16 __int32 __int64 __int8 __pascal __property "
      "__published __rtti __stdcall __thread __try _asm _cdecl _export _fastcall _import "
      "_pascal _stdcall asm auto bool break case catch cdecl char class const const_cast "
      "continue default delete do double dynamic_cast else enum explicit extern false float "
      "for friend goto if inline int long mutable namespace new operator pascal private "
      "protected public register reinterpret_cast return short signed sizeof static "
      "static_cast struct switch template this throw true try typedef typeid typename union "
      "unsigned using virtual void volatile wchar_t while");
  return words;
}

// True for the three words that are reported as Keyword even inside assembler code and that leave
// the scanner in InAsm. The tests use it to choose both the expected kind and the expected ending
// range.
bool IsAsmOpener(const std::string& w) {
  return w == "asm" || w == "_asm" || w == "__asm";
}

// Every keyword, from every range in which words are looked up; the three
// assembler words also open an assembler statement.
TEST(CppScanner, EveryKeywordIsRecognised) {
  // Guards the list itself: a word dropped by mistake, or two words fused by a lost space between
  // the string pieces, changes the count. ASSERT stops the test here, before a damaged list is
  // used.
  ASSERT_EQ(KeywordList().size(), 94u);
  std::vector<RangedLine> cases;
  for (const std::string& w : KeywordList()) {
    // Three rows for each word. "int" gives Keyword:int in Normal and Asm:int in InAsm and
    // InAsmBlock, with the range unchanged each time. "asm" gives Keyword:asm and ends in InAsm
    // from all three, so inside a block it replaces InAsmBlock.
    for (int range : {C::Normal, C::InAsm, C::InAsmBlock}) {
      const bool opener = IsAsmOpener(w);
      // The || binds tighter than the ?:, so this reads as (opener or Normal) ? "Keyword:" :
      // "Asm:".
      const std::string kind = opener || range == C::Normal ? "Keyword:" : "Asm:";
      cases.push_back({range, w, kind + w, opener ? C::InAsm : range});
    }
  }
  C s;
  ExpectLines(s, cases);
}

// Matching is exact: other capitalisation, a longer word, or the same letters
// in another order (same hash, same length) give an identifier.
TEST(CppScanner, WordsThatAreNotKeywords) {
  // A set, because each variant made below is looked up in it to make sure it is not itself a
  // keyword.
  const std::set<std::string> keywords(KeywordList().begin(), KeywordList().end());
  C s;
  std::vector<std::string> others;
  for (const std::string& w : KeywordList()) {
    // Three variants start from the word itself: all capitals, first letter capital, and the
    // letters backwards. For "asm" these are "ASM", "Asm" and "msa".
    std::string upper = w, capital = w, reversed(w.rbegin(), w.rend());
    // toupper takes an int that must be in the range of unsigned char or be EOF, hence the cast on
    // the way in and the one back to char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Skips leading underscores, since capitalising an underscore would change nothing and leave
    // the keyword as it was: "__int8" becomes "__Int8". The result is used as an index without a
    // check, so every word in the list needs at least one character that is not an underscore.
    const auto first = capital.find_first_not_of('_');
    capital[first] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[first])));
    // The three longer forms check that a keyword is not matched as a mere prefix. Variants that
    // start with a digit are dropped because they would scan as numbers: "__int16" reversed is
    // "61tni__".
    for (const std::string& other : {upper, capital, reversed, w + "x", w + "1", w + "_"})
      if (!keywords.contains(other) && !std::isdigit(static_cast<unsigned char>(other[0])))
        others.push_back(other);
  }
  // Near misses picked by hand: other capitals, a keyword without its underscores, one changed
  // letter, nothing but underscores, and "__int", which is only the beginning of several keywords.
  for (const char* w : {"Int", "INT", "int32", "Wchar_t", "Jnt", "_", "__", "__int", "zzzzzzzzzz"})
    others.push_back(w);
  std::vector<RangedLine> cases;
  for (const std::string& w : others) cases.push_back({C::Normal, w, "Identifier:" + w, C::Normal});
  ExpectLines(s, cases);
}

// Pins where a number token ends and which kind it gets. A number that runs straight into a letter
// or underscore it cannot use becomes Unknown, and the rest is scanned afresh, so "12abc" is
// Unknown:12 and Identifier:abc. An operator, a space or a byte such as 0x82 just ends it and
// leaves the kind alone. Two points in a row are not part of the number: "1..2" is Number:1,
// Symbol:. and Float:.2.
TEST(CppScanner, Numbers) {
  // The zeros are the ranges before and after the line. Expected tokens are written as kind, colon
  // and text, with one space between tokens. After "Space:" the first blank is therefore the
  // token's own text and the second the separator, and dropping either makes the row fail.
  const RangedLine cases[] = {
      {0, "123", "Number:123", 0},
      {0, "0", "Number:0", 0},
      {0, "0x1F", "Hex:0x1F", 0},
      {0, "0x1FUL", "Hex:0x1FUL", 0},
      {0, "0XaBcDeF", "Hex:0XaBcDeF", 0},
      {0, "0x1e+2", "Hex:0x1e Symbol:+ Number:2", 0},
      {0, "017", "Octal:017", 0},
      {0, "00", "Octal:00", 0},
      {0, "018", "Unknown:018", 0},
      {0, "09", "Unknown:09", 0},
      {0, "0.9", "Float:0.9", 0},
      {0, "08.5", "Float:08.5", 0},  // "." makes any non-hex kind Float
      {0, "1.5", "Float:1.5", 0},
      {0, ".5", "Float:.5", 0},
      {0, "1.", "Float:1.", 0},
      {0, "1e10", "Float:1e10", 0},
      {0, "1.0e-5", "Float:1.0e-5", 0},
      {0, "1E+5", "Float:1E+5", 0},
      {0, "1.5f", "Float:1.5f", 0},
      {0, "1f", "Float:1f", 0},
      {0, "1.5L", "Float:1.5L", 0},
      {0, "1.5.3", "Float:1.5.3", 0},
      {0, "10UL", "Number:10UL", 0},
      {0, "1lu", "Number:1lu", 0},
      {0, "1e", "Unknown:1 Identifier:e", 0},
      {0, "1.e5", "Unknown:1. Identifier:e5", 0},  // "e" needs a digit before it
      {0, "12abc", "Unknown:12 Identifier:abc", 0},
      {0, "1_000", "Unknown:1 Identifier:_000", 0},
      {0, "1ll", "Unknown:1l Identifier:l", 0},
      {0, "1uu", "Unknown:1u Identifier:u", 0},
      {0, "1.5ff", "Unknown:1.5f Identifier:f", 0},
      {0, "1.5lf", "Unknown:1.5l Identifier:f", 0},
      {0, "1.5fl", "Unknown:1.5f Identifier:l", 0},
      {0, "1e5e5", "Unknown:1e5 Identifier:e5", 0},
      {0, "1.5u", "Unknown:1.5 Identifier:u", 0},
      {0, "0X;", "Unknown:0X Symbol:;", 0},
      {0, "0x", "Unknown:0x", 0},
      {0, "0xg", "Unknown:0 Identifier:xg", 0},
      {0, "1x", "Unknown:1x", 0},
      {0, "12x", "Unknown:12 Identifier:x", 0},
      {0, "0x1x", "Unknown:0x1x", 0},
      {0, "0x1xy", "Unknown:0x1 Identifier:xy", 0},
      {0, "0x1.5", "Unknown:0x1 Float:.5", 0},
      {0, "1e5-2", "Float:1e5 Symbol:- Number:2", 0},
      {0, "1-2", "Number:1 Symbol:- Number:2", 0},
      {0, "1e+", "Unknown:1e+", 0},
      {0, "1.5e-x", "Unknown:1.5e- Identifier:x", 0},
      {0, "1e+-2", "Float:1e+ Symbol:- Number:2", 0},
      {0, "1..2", "Number:1 Symbol:. Float:.2", 0},
      {0, "1...", "Number:1 Symbol:...", 0},
      {0, "x.5", "Identifier:x Float:.5", 0},
      {0, "x1.5", "Identifier:x1 Float:.5", 0},
      {0, "1 .5e3f;", "Number:1 Space:  Float:.5e3f Symbol:;", 0},
      {0, "1\x82", "Number:1 Unknown:\x82", 0},
      // Bytes next to the ones a number looks at end it.
      {0, "0x80,1,.5,-0x1",
       "Hex:0x80 Symbol:, Number:1 Symbol:, Float:.5 Symbol:, Symbol:- Hex:0x1", 0},
      {0, "1*2/3", "Number:1 Symbol:* Number:2 Symbol:/ Number:3", 0},
  };
  // One scanner serves the whole table, since each row brings its own starting range.
  C s;
  ExpectLines(s, cases);
}

// Longest match over the operator table; bytes outside it are unknown.
TEST(CppScanner, Operators) {
  // The first rows put spaces between the operators, so each is matched alone; the later ones run
  // them together to show where the match stops. In ">>>>=" the scanner takes ">>" and then ">>=",
  // "|||" splits into "||" and "|", and ".." gives two single points because only three in a row
  // form a longer operator.
  const RangedLine cases[] = {
      {0, "!= ! %= % && &= & *= * ++ += + -- -= -> -",
       "Symbol:!= Space:  Symbol:! Space:  Symbol:%= Space:  Symbol:% Space:  Symbol:&& Space:  "
       "Symbol:&= Space:  Symbol:& Space:  Symbol:*= Space:  Symbol:* Space:  Symbol:++ Space:  "
       "Symbol:+= Space:  Symbol:+ Space:  Symbol:-- Space:  Symbol:-= Space:  Symbol:-> Space:  "
       "Symbol:-",
       0},
      {0, ":: : <<= << <= < == = >>= >> >= > |= || | ^= ^ /= / ... .",
       "Symbol::: Space:  Symbol:: Space:  Symbol:<<= Space:  Symbol:<< Space:  Symbol:<= Space:  "
       "Symbol:< Space:  Symbol:== Space:  Symbol:= Space:  Symbol:>>= Space:  Symbol:>> Space:  "
       "Symbol:>= Space:  Symbol:> Space:  Symbol:|= Space:  Symbol:|| Space:  Symbol:| Space:  "
       "Symbol:^= Space:  Symbol:^ Space:  Symbol:/= Space:  Symbol:/ Space:  Symbol:... Space:  "
       "Symbol:.",
       0},
      {0, "(),;?[]{}~",
       "Symbol:( Symbol:) Symbol:, Symbol:; Symbol:? Symbol:[ Symbol:] Symbol:{ Symbol:} Symbol:~",
       0},
      // Never more than the table gives.
      {0, "->*!==&&=|||:::<<<>>>>=....",
       "Symbol:-> Symbol:* Symbol:!= Symbol:= Symbol:&& Symbol:= Symbol:|| Symbol:| Symbol::: "
       "Symbol:: Symbol:<< Symbol:< Symbol:>> Symbol:>>= Symbol:... Symbol:.",
       0},
      {0, "a>>=b", "Identifier:a Symbol:>>= Identifier:b", 0},
      {0, "x...", "Identifier:x Symbol:...", 0},
      {0, "..", "Symbol:. Symbol:.", 0},
      {0, "((~", "Symbol:( Symbol:( Symbol:~", 0},
      {0, "@$`\\\x7f", "Unknown:@ Unknown:$ Unknown:` Unknown:\\ Unknown:\x7f", 0},
  };
  C s;
  ExpectLines(s, cases);
}

// Block comments, preprocessor lines and strings carried from line to line,
// and lines started in every range.
TEST(CppScanner, RangesCarryConstructsAcrossLines) {
  using R = C::Range;
  const RangedLine cases[] = {
      // Comments.
      {R::Normal, "/* a */ b", "Comment:/* a */ Space:  Identifier:b", R::Normal},
      {R::Normal, "/* open", "Comment:/* open", R::InComment},
      {R::Normal, "/*", "Comment:/*", R::InComment},
      {R::Normal, "/*/ x", "Comment:/*/ x", R::InComment},
      {R::InComment, "still */ x", "Comment:still */ Space:  Identifier:x", R::Normal},
      {R::InComment, "", "", R::InComment},
      {R::InComment, "*/", "Comment:*/", R::Normal},
      {R::InComment, "/*/", "Comment:/*/", R::Normal},
      {R::InComment, "a * / b", "Comment:a * / b", R::InComment},
      {R::Normal, "// note */", "Comment:// note */", R::Normal},
      {R::InAsm, "// x", "Comment:// x", R::InAsm},
      {R::InAsm, "/* a */ b", "Comment:/* a */ Space:  Asm:b", R::InAsm},
      {R::InAsm, "/* a", "Comment:/* a", R::InAsmComment},
      {R::InAsmComment, "a */ b;", "Comment:a */ Space:  Asm:b Symbol:;", R::Normal},
      {R::InAsmBlock, "/*", "Comment:/*", R::InAsmBlockComment},
      {R::InAsmBlockComment, "*/ }", "Comment:*/ Space:  Symbol:}", R::Normal},
      {R::InAsmBlockComment, "", "", R::InAsmBlockComment},
      // Preprocessor lines.
      {R::Normal, "#include <stdio.h> // c", "Directive:#include <stdio.h>  Comment:// c",
       R::Normal},
      {R::Normal, "#define A /* c */ 1", "Directive:#define A  Comment:/* c */ Directive: 1",
       R::Normal},
      {R::Normal, "#define A /* c */", "Directive:#define A  Comment:/* c */", R::Normal},
      {R::Normal, "#define A /* c", "Directive:#define A  Comment:/* c", R::InDirectiveComment},
      {R::InDirectiveComment, "d */ 2", "Comment:d */ Directive: 2", R::Normal},
      {R::InDirectiveComment, "d */", "Comment:d */", R::Normal},
      {R::InDirectiveComment, "", "", R::InDirectiveComment},
      {R::InDirectiveComment, "*/\\", "Comment:*/ Directive:\\", R::InMultiLineDirective},
      // The comment after a directive is scanned from its own "/": "/*/" closes.
      {R::Normal, "#x /*/ y", "Directive:#x  Comment:/*/ Directive: y", R::Normal},
      {R::Normal, "#define MAX(a) \\", "Directive:#define MAX(a) \\", R::InMultiLineDirective},
      {R::Normal, "#", "Directive:#", R::Normal},
      {R::Normal, "#\\", "Directive:#\\", R::InMultiLineDirective},
      {R::Normal, "#a \\ b", "Directive:#a \\ b", R::Normal},
      {R::Normal, "#a \"//\"", "Directive:#a \" Comment://\"", R::Normal},
      {R::InMultiLineDirective, "   ((a) + 1)", "Directive:   ((a) + 1)", R::Normal},
      {R::InMultiLineDirective, "", "", R::InMultiLineDirective},
      {R::InMultiLineDirective, "a \\", "Directive:a \\", R::InMultiLineDirective},
      {R::InMultiLineDirective, "\\", "Directive:\\", R::InMultiLineDirective},
      {R::InMultiLineDirective, "// c", "Directive: Comment:// c", R::Normal},
      {R::InMultiLineDirective, "/* c */ x", "Directive: Comment:/* c */ Directive: x", R::Normal},
      {R::InMultiLineDirective, "/* c", "Directive: Comment:/* c", R::InDirectiveComment},
      {R::InMultiLineDirective, "#x", "Directive:#x", R::Normal},
      {R::Normal, "   #pragma once", "Space:    Directive:#pragma once", R::Normal},
      {R::Normal, "\t\x01#if", "Space:\t\x01 Directive:#if", R::Normal},
      {R::Normal, "x = #y", "Identifier:x Space:  Symbol:= Space:  Unknown:# Identifier:y",
       R::Normal},
      {R::Normal, "/* c */ #if", "Comment:/* c */ Space:  Unknown:# Keyword:if", R::Normal},
      {R::Normal, "\x82\xa0#", "Unknown:\x82\xa0 Unknown:#", R::Normal},
      // The test is on the line's first visible byte, wherever the "#" is.
      {R::InComment, "#a */ #b", "Comment:#a */ Space:  Directive:#b", R::Normal},
      {R::InAsm, "#if X", "Asm:#if X", R::InAsm},
      {R::InAsmBlock, "#x \\", "Directive:#x \\", R::InMultiLineDirective},
      {R::InAsm, "#x // y", "Directive:#x  Comment:// y", R::Normal},
      // Strings.
      {R::Normal, "\"a\\\"b\"", "String:\"a\\\"b\"", R::Normal},
      {R::Normal, "\"a\\\\\" x", "String:\"a\\\\\" Space:  Identifier:x", R::Normal},
      {R::Normal, "\"abc", "String:\"abc", R::Normal},
      {R::Normal, "\"\"\"", "String:\"\" String:\"", R::Normal},
      {R::Normal, "\"abc\\", "String:\"abc\\", R::InMultiLineString},
      {R::Normal, "\"\\", "String:\"\\", R::InMultiLineString},
      {R::Normal, "\"a\\\\", "String:\"a\\\\", R::Normal},
      {R::Normal, "\"a\\\"", "String:\"a\\\"", R::Normal},
      {R::InMultiLineString, "def\" x", "String:def\" Space:  Identifier:x", R::Normal},
      {R::InMultiLineString, "\" x", "String:\" Space:  Identifier:x", R::Normal},
      {R::InMultiLineString, "", "", R::InMultiLineString},
      {R::InMultiLineString, "more\\", "String:more\\", R::InMultiLineString},
      {R::InMultiLineString, "\\", "String:\\", R::InMultiLineString},
      {R::InMultiLineString, "\\\" a", "String:\\\" a", R::Normal},
      {R::InAsm, "\"s\" x", "Asm:\"s\" Space:  Asm:x", R::InAsm},
      {R::InAsm, "\"s\\", "String:\"s\\", R::InMultiLineString},
      // Character literals never continue.
      {R::Normal, "'a' '\\'' '\\\\'", "Char:'a' Space:  Char:'\\'' Space:  Char:'\\\\'", R::Normal},
      {R::Normal, "'ab", "Char:'ab", R::Normal},
      {R::Normal, "'\\", "Char:'\\", R::Normal},
      {R::Normal, "''", "Char:''", R::Normal},
      {R::Normal, "'\"'", "Char:'\"'", R::Normal},
      // Assembler statements and blocks.
      {R::Normal, "asm mov eax, 1; x",
       "Keyword:asm Space:  Asm:mov Space:  Asm:eax Asm:, Space:  Asm:1 Symbol:; Space:  "
       "Identifier:x",
       R::Normal},
      {R::Normal, "__asm {", "Keyword:__asm Space:  Symbol:{", R::InAsmBlock},
      {R::InAsmBlock, "mov ax; }", "Asm:mov Space:  Asm:ax Asm:; Space:  Symbol:}", R::Normal},
      {R::InAsm, "}", "Asm:}", R::InAsm},
      {R::InAsmBlock, "{ }", "Asm:{ Space:  Symbol:}", R::Normal},
      {R::InAsmBlock, "asm mov", "Keyword:asm Space:  Asm:mov", R::InAsm},
      {R::InAsm, "", "", R::InAsm},
      {R::Normal, "_asm", "Keyword:_asm", R::InAsm},
  };
  // Rows do not depend on one another: a range that one row ends in reaches another only if that
  // row names it as its start.
  C s;
  ExpectLines(s, cases);
}

// A stored range that the scanner never produces scans as Normal and is
// replaced by Normal; SetRange itself keeps what it is given.
TEST(CppScanner, RangesNeverProducedActAsNormal) {
  C s;
  // Values both between and beyond the ranges in use, and a negative one, so that neither a gap
  // nor a value out of bounds is taken for a live construct.
  for (int range : {6, 8, 9, 12, 255, -1}) {
    const RangedLine cases[] = {
        {range, "a */ \"b\\", "Identifier:a Space:  Symbol:* Symbol:/ Space:  String:\"b\\",
         C::InMultiLineString},
        {range, "", "", C::Normal},
        {range, "{", "Symbol:{", C::Normal},
    };
    ExpectLines(s, cases);
  }
}

// CR and LF inside a line are whitespace wherever they occur and end the
// current piece of a comment, string, character literal or directive.
TEST(CppScanner, LineBreakBytesAreSpace) {
  using R = C::Range;
  // CR followed by LF is one token, but LF followed by CR is two, and a break also splits a run of
  // blanks: " \t\n \r" gives four Space tokens. A block comment resumes after the break, while a
  // line comment, a string or a character literal does not, so the "b" in "// a\rb" is an
  // identifier. A backslash just before the break does not carry a string or directive on, because
  // it is no longer the last byte of the line. After a break "#" can open a directive again.
  const RangedLine cases[] = {
      {R::Normal, "a\rb\r\nc\n\rd",
       "Identifier:a Space:\r Identifier:b Space:\r\n Identifier:c "
       "Space:\n Space:\r Identifier:d",
       R::Normal},
      {R::Normal, " \t\n \r", "Space: \t Space:\n Space:  Space:\r", R::Normal},
      {R::Normal, "// a\rb", "Comment:// a Space:\r Identifier:b", R::Normal},
      {R::Normal, "/* a\r*/", "Comment:/* a Space:\r Comment:*/", R::Normal},
      {R::Normal, "/*\n", "Comment:/* Space:\n", R::InComment},
      {R::InComment, "\r\nx */", "Space:\r\n Comment:x */", R::Normal},
      {R::Normal, "\"a\rb\"", "String:\"a Space:\r Identifier:b String:\"", R::Normal},
      {R::Normal, "\"a\\\r", "String:\"a\\ Space:\r", R::Normal},
      {R::Normal, "'a\r'", "Char:'a Space:\r Char:'", R::Normal},
      {R::Normal, "#if\r#x", "Directive:#if Space:\r Directive:#x", R::Normal},
      {R::Normal, "#a \\\r", "Directive:#a \\ Space:\r", R::Normal},
      {R::Normal, "#a /* c */\rb", "Directive:#a  Comment:/* c */ Space:\r Identifier:b",
       R::Normal},
      {R::InMultiLineDirective, "\rx", "Space:\r Directive:x", R::Normal},
      {R::InMultiLineString, "\n\"", "Space:\n String:\"", R::Normal},
      {R::InDirectiveComment, "\n*/ y", "Space:\n Comment:*/ Directive: y", R::Normal},
      {R::Normal, "1.5\r", "Float:1.5 Space:\r", R::Normal},
      {R::Normal, "asm\rmov", "Keyword:asm Space:\r Asm:mov", R::InAsm},
  };
  C s;
  ExpectLines(s, cases);
}

// Outside strings, comments and directives a character of several bytes must come out as one
// Unknown token, and a byte that does not form a complete character as a token of its own.
TEST(CppScanner, MultiByteCharacters) {
  using R = C::Range;
  // A lead byte takes the byte after it whatever that is, so 0x95 swallows a backslash and 0xE0 a
  // space. At the end of the line a lead byte stands alone, as do 0xB1, 0xA0, 0x80 and 0xFD.
  // Inside a string the bytes are read one by one: in the row with 0x95, a backslash and a quote,
  // the backslash escapes the quote and the string runs to the end of the line.
  const RangedLine shiftJis[] = {
      {R::Normal, "\x82\xa0\x88\x9f", "Unknown:\x82\xa0 Unknown:\x88\x9f", R::Normal},
      {R::Normal, "a\x82", "Identifier:a Unknown:\x82", R::Normal},
      {R::Normal, "\x95\\x", "Unknown:\x95\\ Identifier:x", R::Normal},
      {R::Normal, "\xb1\xa0\x80\xfd", "Unknown:\xb1 Unknown:\xa0 Unknown:\x80 Unknown:\xfd",
       R::Normal},
      {R::Normal, "\xe0\x20", "Unknown:\xe0\x20", R::Normal},
      // Inside strings, comments and directives a trailing byte 0x5C is a
      // backslash.
      {R::Normal, "\"\x95\\", "String:\"\x95\\", R::InMultiLineString},
      {R::Normal, "\"\x95\\\" x", "String:\"\x95\\\" x", R::Normal},
      {R::Normal, "'\x95\\' x", "Char:'\x95\\' x", R::Normal},
      {R::Normal, "#define T \"\x95\\", "Directive:#define T \"\x95\\", R::InMultiLineDirective},
      {R::Normal, "// \x95\\", "Comment:// \x95\\", R::Normal},
  };
  // Complete sequences of two, three and four bytes are one token each. A sequence cut short, or
  // continuation bytes without a lead, fall apart into single bytes. When adding rows, note that a
  // hex escape in a C++ literal takes every hex digit that follows, so text beginning with a to f
  // or a digit needs a separate literal after it.
  const RangedLine utf8[] = {
      {R::Normal, "\xe3\x81\x82x", "Unknown:\xe3\x81\x82 Identifier:x", R::Normal},
      {R::Normal, "\xc3\xa9\xf0\x9f\x98\x80", "Unknown:\xc3\xa9 Unknown:\xf0\x9f\x98\x80",
       R::Normal},
      {R::Normal, "\x82\xa0", "Unknown:\x82 Unknown:\xa0", R::Normal},
      {R::Normal, "\xe3\x81", "Unknown:\xe3 Unknown:\x81", R::Normal},
      {R::Normal, "\"\xe3\x81\x82\" /* \xe3\x81\x82 */",
       "String:\"\xe3\x81\x82\" Space:  Comment:/* \xe3\x81\x82 */", R::Normal},
  };
  C s;
  // The encoding alone decides the split: the bytes 0x82 0xA0 are one token in this table and two
  // in the UTF-8 one.
  ExpectLines(s, Encoding::ShiftJis, shiftJis);
  ExpectLines(s, Encoding::Utf8, utf8);
}

// Only the assembler words and the bytes that close their statement decide
// what is reported as Asm; the kinds come with their attributes.
TEST(CppScanner, ReportedKindAndAttribute) {
  // Drives the scanner by hand instead of through ExpectLines, to compare attribute pointers and
  // to look at the state after the last token.
  C s;
  s.ResetRange();
  // SetLine already stands on the first token, so the loop below reads before it calls Next.
  // Calling Next first would skip "asm".
  s.SetLine("asm { x /* c */ 1", 1);
  // The brace after "asm" is a Symbol because it opens the block; from there on the word and the
  // number both come out as Asm, while blanks and the comment keep their own kinds. Attributes are
  // compared by address, so each token must return the scanner's own object and not an equal one.
  const std::pair<int, TTokenAttributes*> expected[] = {
      {C::Keyword, s.KeyAttri},     {C::Space, s.SpaceAttri}, {C::Symbol, s.SymbolAttri},
      {C::Space, s.SpaceAttri},     {C::Asm, s.AsmAttri},     {C::Space, s.SpaceAttri},
      {C::Comment, s.CommentAttri}, {C::Space, s.SpaceAttri}, {C::Asm, s.AsmAttri}};
  for (const auto& [kind, attr] : expected) {
    // ASSERT rather than EXPECT: if the line gives fewer tokens than expected, there is no point
    // in comparing the rest.
    ASSERT_FALSE(s.AtEndOfLine());
    EXPECT_EQ(s.TokenKind(), kind) << s.TokenText();
    EXPECT_EQ(s.TokenAttribute(), attr) << s.TokenText();
    s.Next();
  }
  EXPECT_TRUE(s.AtEndOfLine());
  EXPECT_EQ(s.TokenKind(), C::EndOfLine);
  // The end of the line has no attribute, so callers must be ready for a null pointer here.
  EXPECT_EQ(s.TokenAttribute(), nullptr);
  // The line is 17 bytes long, so the end token starts just past its last byte.
  EXPECT_EQ(s.TokenStart(), 17);
  // Calling Next at the end must leave the scanner there and not run past the line.
  s.Next();
  EXPECT_TRUE(s.AtEndOfLine());
  // No "}" closed the block, so the next line would go on inside it. The comment in between has
  // ended and left no trace in the range.
  EXPECT_EQ(s.GetRange(), C::InAsmBlock);
}

// The attribute a token of each kind is shown with.
TEST(CppScanner, AttributeOfEachKind) {
  // Each row is a line of a single token, with the starting range, the name of the kind and the
  // name of the attribute. The names of kinds and attributes differ in places, as in Hex and
  // "Hexadecimal" or Unknown and "Illegal char". The empty line gives EndOfLine, which has no
  // attribute and so an empty name.
  const KindCase cases[] = {
      {C::Normal, "x", "Identifier", "Identifier"},
      {C::Normal, "int", "Keyword", "Reserved word"},
      {C::Normal, "12", "Number", "Number"},
      {C::Normal, "1.5", "Float", "Float"},
      {C::Normal, "0x1", "Hex", "Hexadecimal"},
      {C::Normal, "01", "Octal", "Octal"},
      {C::Normal, "'c'", "Char", "Character"},
      {C::Normal, "\"s\"", "String", "String"},
      {C::Normal, "@", "Unknown", "Illegal char"},
      {C::Normal, "#", "Directive", "Preprocessor"},
      {C::Normal, "//", "Comment", "Comment"},
      {C::Normal, " ", "Space", "Space"},
      {C::Normal, ";", "Symbol", "Symbol"},
      {C::InAsm, "mov", "Asm", "Assembler"},
      {C::Normal, "", "EndOfLine", ""},
  };
  C s;
  ExpectKinds(s, cases);
}

// --- The current syntax ---

C& Current() {
  // One scanner shared by all callers in this program. Its range survives from one use to the
  // next, so callers must reset it or give a range for each line. The syntax level is set again on
  // every call, so it holds whatever an earlier user did.
  static C s;
  s.SetSyntax(SyntaxLevel::Current);
  return s;
}

// Today's keywords and alternative tokens, from every range in which words
// are looked up; the classic ones stay keywords; none is one at the classic
// level.
TEST(CppScanner, CurrentKeywords) {
  // Words that are plain identifiers at the classic level. "export" belongs here although
  // "__export" and "_export" are classic keywords.
  const std::vector<std::string> added = Words(
      "alignas alignof and and_eq bitand bitor char8_t char16_t char32_t co_await co_return "
      "co_yield compl concept consteval constexpr constinit decltype export noexcept not "
      "not_eq nullptr or or_eq requires static_assert thread_local xor xor_eq");
  std::vector<RangedLine> current, classic;
  // Three rows for each word: a keyword at the current level, Asm inside an assembler block like
  // the classic keywords, and an identifier at the classic level.
  for (const std::string& w : added) {
    current.push_back({C::Normal, w, "Keyword:" + w, C::Normal});
    current.push_back({C::InAsmBlock, w, "Asm:" + w, C::InAsmBlock});
    classic.push_back({C::Normal, w, "Identifier:" + w, C::Normal});
  }
  // The classic words are checked again because the current level must add to them and not replace
  // them. The assembler words still leave the range at InAsm.
  for (const std::string& w : KeywordList())
    current.push_back({C::Normal, w, "Keyword:" + w, IsAsmOpener(w) ? C::InAsm : C::Normal});
  ExpectLines(Current(), current);
  C s;
  ExpectLines(s, classic);
}

// Each construct at both levels: the current reading, then the classic one.
TEST(CppScanner, CurrentConstructsAtBothLevels) {
  // One line with its two readings. Only the tokens are compared here, not the range the line
  // leaves behind.
  struct Case {
    std::string line;
    // At this level a suffix belongs to the literal, as in "12_km", and a malformed number stays
    // in one piece: "0b12" is a single Unknown. A quote inside a number must have a digit after
    // it, so "1'_a" is Unknown, and a hexadecimal number with a point needs its "p" exponent. An
    // attribute specifier ignores "]]" inside a string but gives up at ";", so an unclosed "[["
    // cannot swallow the code after it.
    std::string current;
    // The same text read without the newer rules. It falls into older tokens: "<=>" is "<=" and
    // ">", and "u8" before a quote is an identifier followed by a string.
    std::string classic;
  };
  // Many rows come with a near miss that must not trigger the rule: "import" counts only when it
  // opens the line or follows an opening "export", "a[b[0]]" holds no attribute specifier, "u16"
  // and "BR" are no prefixes, and "#include X" has no header name to set apart. Where both columns
  // agree, the row shows that the newer syntax leaves that text alone.
  const Case cases[] = {
      // Contextual keywords; import and module only opening a line.
      {"void f() override final;",
       "Keyword:void Space:  Identifier:f Symbol:( Symbol:) Space:  ContextualKeyword:override "
       "Space:  ContextualKeyword:final Symbol:;",
       "Keyword:void Space:  Identifier:f Symbol:( Symbol:) Space:  Identifier:override Space:  "
       "Identifier:final Symbol:;"},
      {"export module m;",
       "Keyword:export Space:  ContextualKeyword:module Space:  Identifier:m Symbol:;",
       "Identifier:export Space:  Identifier:module Space:  Identifier:m Symbol:;"},
      {"  import <vector>;", "Space:   ContextualKeyword:import Space:  String:<vector> Symbol:;",
       "Space:   Identifier:import Space:  Symbol:< Identifier:vector Symbol:> Symbol:;"},
      {"x = import + module;",
       "Identifier:x Space:  Symbol:= Space:  Identifier:import Space:  Symbol:+ Space:  "
       "Identifier:module Symbol:;",
       "Identifier:x Space:  Symbol:= Space:  Identifier:import Space:  Symbol:+ Space:  "
       "Identifier:module Symbol:;"},
      {"exported import", "Identifier:exported Space:  Identifier:import",
       "Identifier:exported Space:  Identifier:import"},
      {"\texport  import x",
       "Space:\t Keyword:export Space:   ContextualKeyword:import Space:  Identifier:x",
       "Space:\t Identifier:export Space:   Identifier:import Space:  Identifier:x"},
      {"x export import", "Identifier:x Space:  Keyword:export Space:  Identifier:import",
       "Identifier:x Space:  Identifier:export Space:  Identifier:import"},
      {"import import", "ContextualKeyword:import Space:  Identifier:import",
       "Identifier:import Space:  Identifier:import"},
      {"\n #if", "Space:\n Space:  Directive:#if", "Space:\n Space:  Directive:#if"},
      {"*/ #if", "Symbol:* Symbol:/ Space:  Unknown:# Keyword:if",
       "Symbol:* Symbol:/ Space:  Unknown:# Keyword:if"},
      // Numbers: separators are no character literals.
      {"1'000'000", "Number:1'000'000", "Number:1 Char:'000' Octal:000"},
      {"0x7f'ff", "Hex:0x7f'ff", "Hex:0x7f Char:'ff"},
      {"0b1010", "Number:0b1010", "Unknown:0 Identifier:b1010"},
      {"0b12", "Unknown:0b12", "Unknown:0 Identifier:b12"},
      {"0x1.8p3", "Float:0x1.8p3", "Unknown:0x1 Unknown:.8 Identifier:p3"},
      {"0x1p-2f", "Float:0x1p-2f", "Unknown:0x1 Identifier:p Symbol:- Float:2f"},
      {"0x1.8", "Unknown:0x1.8", "Unknown:0x1 Float:.8"},
      {"12_km", "Number:12_km", "Unknown:12 Identifier:_km"},
      {"1.5_mi", "Float:1.5_mi", "Unknown:1.5 Identifier:_mi"},
      {"10ms", "Number:10ms", "Unknown:10 Identifier:ms"},
      {"017 018", "Octal:017 Space:  Unknown:018", "Octal:017 Space:  Unknown:018"},
      {"1'_a", "Unknown:1'_a", "Number:1 Char:'_a"},
      {"1.e5", "Float:1.e5", "Unknown:1. Identifier:e5"},
      {"1e", "Unknown:1e", "Unknown:1 Identifier:e"},
      {"x'a'", "Identifier:x Char:'a'", "Identifier:x Char:'a'"},
      // Operators.
      {"a<=>b", "Identifier:a Symbol:<=> Identifier:b",
       "Identifier:a Symbol:<= Symbol:> Identifier:b"},
      {"a.*b->*c", "Identifier:a Symbol:.* Identifier:b Symbol:->* Identifier:c",
       "Identifier:a Symbol:. Symbol:* Identifier:b Symbol:-> Symbol:* Identifier:c"},
      // Encoding prefixes and suffixes.
      {"u8\"a\" u\"b\" U\"c\" L\"d\"",
       "String:u8\"a\" Space:  String:u\"b\" Space:  String:U\"c\" Space:  String:L\"d\"",
       "Identifier:u8 String:\"a\" Space:  Identifier:u String:\"b\" Space:  Identifier:U "
       "String:\"c\" "
       "Space:  Identifier:L String:\"d\""},
      {"u8'a' L'\\''", "Char:u8'a' Space:  Char:L'\\''",
       "Identifier:u8 Char:'a' Space:  Identifier:L Char:'\\''"},
      {"u16\"x\"", "Identifier:u16 String:\"x\"", "Identifier:u16 String:\"x\""},
      {"\"s\"sv+'c'_x", "String:\"s\"sv Symbol:+ Char:'c'_x",
       "String:\"s\" Identifier:sv Symbol:+ Char:'c' Identifier:_x"},
      // Raw strings.
      {"R\"(a\\\")\"", "String:R\"(a\\\")\"", "Identifier:R String:\"(a\\\")\""},
      {"R\"x()\")x\"_s;", "String:R\"x()\")x\"_s Symbol:;",
       "Identifier:R String:\"x()\" Symbol:) Identifier:x String:\"_s;"},
      {"LR\"(a)\" u8R\"(b)\"", "String:LR\"(a)\" Space:  String:u8R\"(b)\"",
       "Identifier:LR String:\"(a)\" Space:  Identifier:u8R String:\"(b)\""},
      {"R\"a b(x)a b\"", "String:R\"a b(x)a b\"", "Identifier:R String:\"a b(x)a b\""},
      {"BR\"(x)\"", "Identifier:BR String:\"(x)\"", "Identifier:BR String:\"(x)\""},
      // Attribute specifiers.
      {"[[nodiscard]] int", "AttributeSpecifier:[[nodiscard]] Space:  Keyword:int",
       "Symbol:[ Symbol:[ Identifier:nodiscard Symbol:] Symbol:] Space:  Keyword:int"},
      {"[[deprecated(\"]]\")]]x", "AttributeSpecifier:[[deprecated(\"]]\")]] Identifier:x",
       "Symbol:[ Symbol:[ Identifier:deprecated Symbol:( String:\"]]\" Symbol:) Symbol:] Symbol:] "
       "Identifier:x"},
      {"a[b[0]]", "Identifier:a Symbol:[ Identifier:b Symbol:[ Number:0 Symbol:] Symbol:]",
       "Identifier:a Symbol:[ Identifier:b Symbol:[ Number:0 Symbol:] Symbol:]"},
      {"[[x; y", "AttributeSpecifier:[[x Symbol:; Space:  Identifier:y",
       "Symbol:[ Symbol:[ Identifier:x Symbol:; Space:  Identifier:y"},
      // Header names.
      {"#include <a.h> // c", "Directive:#include  String:<a.h> Directive:  Comment:// c",
       "Directive:#include <a.h>  Comment:// c"},
      {"# include_next \"a.h\"", "Directive:# include_next  String:\"a.h\"",
       "Directive:# include_next \"a.h\""},
      {"#embed <d> limit(1)", "Directive:#embed  String:<d> Directive: limit(1)",
       "Directive:#embed <d> limit(1)"},
      {"#if __has_include(<a>)", "Directive:#if __has_include( String:<a> Directive:)",
       "Directive:#if __has_include(<a>)"},
      {"#if __has_include(X)", "Directive:#if __has_include(X)", "Directive:#if __has_include(X)"},
      {"#include X", "Directive:#include X", "Directive:#include X"},
      {"#elifdef A", "Directive:#elifdef A", "Directive:#elifdef A"},
      {"x #include <a>",
       "Identifier:x Space:  Unknown:# Identifier:include Space:  Symbol:< Identifier:a Symbol:>",
       "Identifier:x Space:  Unknown:# Identifier:include Space:  Symbol:< Identifier:a Symbol:>"},
  };
  // A second scanner, never switched, so that the two levels cannot influence each other.
  C classic;
  for (const Case& c : cases) {
    // ScanLine is given no starting range, so both scanners are reset before each line; otherwise
    // a construct left open by one case could colour the next.
    Current().ResetRange();
    EXPECT_EQ(ScanLine(Current(), c.line), c.current) << c.line;
    classic.ResetRange();
    EXPECT_EQ(ScanLine(classic, c.line), c.classic) << c.line;
  }
}

// What the current constructs carry from one line to the next: a raw
// string its delimiter (through the pool), an attribute specifier, and a
// header name's preprocessor line.
TEST(CppScanner, CurrentRangesAcrossLines) {
  // Up to three bytes of a delimiter in the range, more by their pool number.
  const int ab = C::InShortRawString | ('a' - 32) << 8 | ('b' - 32) << 15;
  // The pool must give one number for equal text, since the scanner interns "abcd" on its own
  // while scanning and has to arrive at this very range.
  const int longer = C::InRawString | InternState("abcd") << 8;
  // The empty delimiter is InRawString with nothing in the upper bits. Only ")", the whole
  // delimiter and a quote close a raw string, so with "ab" the texts )" and )a" are content, and a
  // backslash at the end of a line means nothing special. In the "---" rows each '-' is 45 - 32 =
  // 13, placed at bits 8, 15 and 22. A suffix after the closing quote stays in the String token
  // even when the string began on an earlier line. An open attribute specifier ends at a brace,
  // which is then an ordinary Symbol.
  const RangedLine cases[] = {
      {C::Normal, "x = R\"(one", "Identifier:x Space:  Symbol:= Space:  String:R\"(one",
       C::InRawString},
      {C::Normal, "R\"ab(", "String:R\"ab(", ab},
      {C::Normal, "R\"(a)\" R\"ab(", "String:R\"(a)\" Space:  String:R\"ab(", ab},
      {C::InRawString, "", "", C::InRawString},
      {C::InRawString, "\\", "String:\\", C::InRawString},
      {C::InRawString, "*/ \"x\" // )", "String:*/ \"x\" // )", C::InRawString},
      {C::InRawString, ")\"sv;", "String:)\"sv Symbol:;", C::Normal},
      {ab, ")\" )a\" )ab", "String:)\" )a\" )ab", ab},
      {ab, ")\" )ab\" x", "String:)\" )ab\" Space:  Identifier:x", C::Normal},
      {C::Normal, "R\"abcd(", "String:R\"abcd(", longer},
      {longer, ")abc\" )ab\"", "String:)abc\" )ab\"", longer},
      {longer, ")abcd\"", "String:)abcd\"", C::Normal},
      {C::Normal, "R\"---(", "String:R\"---(", C::InShortRawString | 13 << 8 | 13 << 15 | 13 << 22},
      {C::InShortRawString | 13 << 8 | 13 << 15 | 13 << 22, ")--\" )---\"", "String:)--\" )---\"",
       C::Normal},
      // A number the pool never gave: the empty delimiter.
      {C::InRawString | (kStatePoolLimit - 1) << 8, "a)\"", "String:a)\"", C::Normal},
      {C::Normal, "[[deprecated(", "AttributeSpecifier:[[deprecated(", C::InAttribute},
      {C::InAttribute, "  \"why\")]] int", "AttributeSpecifier:  \"why\")]] Space:  Keyword:int",
       C::Normal},
      {C::InAttribute, "", "", C::InAttribute},
      {C::InAttribute, "x", "AttributeSpecifier:x", C::InAttribute},
      {C::InAttribute, "{ x", "Symbol:{ Space:  Identifier:x", C::Normal},
      {C::InAttribute, "x }", "AttributeSpecifier:x  Symbol:}", C::Normal},
      {C::Normal, "#include <a> \\", "Directive:#include  String:<a> Directive: \\",
       C::InMultiLineDirective},
      {C::InMultiLineDirective, "__has_include(\"a\")",
       "Directive:__has_include( String:\"a\" Directive:)", C::Normal},
      {C::Normal, "#include <a", "Directive:#include  String:<a", C::Normal},
      {C::Normal, "\"a\\", "String:\"a\\", C::InMultiLineString},
      {C::InMultiLineString, "b\"s", "String:b\"s", C::Normal},
      // Within a line only: what comes after "#include" and "import".
      {C::InDirectiveHeader, "x", "Directive:x", C::Normal},
      {C::InImportHeader, "  <a> x", "Space:   String:<a> Space:  Identifier:x", C::Normal},
  };
  ExpectLines(Current(), cases);
}

// At the classic level the current ranges mean nothing: they act as Normal.
TEST(CppScanner, CurrentRangesAreNormalAtTheClassicLevel) {
  C s;
  // The line holds )" because it would close a raw string if one of these values were taken for
  // one. Read as Normal, the quote opens a string instead, and that string ends with the line for
  // lack of a backslash.
  for (int range : {12, 13, 14, 15}) {
    const RangedLine cases[] = {
        {range, "x)\"", "Identifier:x Symbol:) String:\"", C::Normal},
    };
    ExpectLines(s, cases);
  }
}

// The current syntax's own kinds and attributes, in the list at its level only.
TEST(CppScanner, CurrentAttributesAndKinds) {
  // The first two kinds exist at the current level only. The raw string and the number with a
  // separator show that newer forms of old constructs keep the old kinds and attributes.
  const KindCase cases[] = {
      {C::Normal, "override", "ContextualKeyword", "Contextual keyword"},
      {C::Normal, "[[x]]", "AttributeSpecifier", "Attribute specifier"},
      {C::Normal, "R\"(x)\"", "String", "String"},
      {C::Normal, "1'0", "Number", "Number"},
  };
  ExpectKinds(Current(), cases);
  // Collects the names in the scanner's attribute list as it stands at the moment of the call, so
  // it has to be called again after each change of level. Being a set, it gives a count of 0 or 1.
  const auto names = [](const C& s) {
    std::set<std::string> out;
    for (int i = 0; i < s.AttributeCount(); ++i) out.insert(s.AttributeAt(i)->Name());
    return out;
  };
  C s;
  // At the classic level a kind that belongs to the current syntax has an empty name.
  EXPECT_EQ(s.TokenKindName(C::ContextualKeyword), "");
  EXPECT_EQ(names(s).count("Contextual keyword"), 0u);
  EXPECT_EQ(names(s).count("Attribute specifier"), 0u);
  // The same object changes level here and back again below, to show that the list follows the
  // level and is not fixed when the scanner is built.
  s.SetSyntax(SyntaxLevel::Current);
  EXPECT_EQ(s.TokenKindName(C::AttributeSpecifier), "AttributeSpecifier");
  EXPECT_EQ(names(s).count("Contextual keyword"), 1u);
  EXPECT_EQ(names(s).count("Attribute specifier"), 1u);
  s.SetSyntax(SyntaxLevel::Classic);
  // Back to the 14 attributes named in AttributeOfEachKind, so the two added ones are gone from
  // the list again.
  EXPECT_EQ(s.AttributeCount(), 14);
  // The words must follow as well as the list: "override" is a plain identifier again.
  ExpectLines(s,
              std::vector<RangedLine>{{C::Normal, "override", "Identifier:override", C::Normal}});
}

}  // namespace
}  // namespace corvane

#include "scanners/cpp_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using C = TCppScanner;

const std::vector<std::string>& KeywordList() {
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

bool IsAsmOpener(const std::string& w) {
  return w == "asm" || w == "_asm" || w == "__asm";
}

// Every keyword, from every range in which words are looked up; the three
// assembler words also open an assembler statement.
TEST(CppScanner, EveryKeywordIsRecognised) {
  ASSERT_EQ(KeywordList().size(), 94u);
  std::vector<RangedLine> cases;
  for (const std::string& w : KeywordList()) {
    for (int range : {C::Normal, C::InAsm, C::InAsmBlock}) {
      const bool opener = IsAsmOpener(w);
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
  const std::set<std::string> keywords(KeywordList().begin(), KeywordList().end());
  C s;
  std::vector<std::string> others;
  for (const std::string& w : KeywordList()) {
    std::string upper = w, capital = w, reversed(w.rbegin(), w.rend());
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto first = capital.find_first_not_of('_');
    capital[first] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[first])));
    for (const std::string& other : {upper, capital, reversed, w + "x", w + "1", w + "_"})
      if (!keywords.contains(other) && !std::isdigit(static_cast<unsigned char>(other[0])))
        others.push_back(other);
  }
  for (const char* w : {"Int", "INT", "int32", "Wchar_t", "Jnt", "_", "__", "__int", "zzzzzzzzzz"})
    others.push_back(w);
  std::vector<RangedLine> cases;
  for (const std::string& w : others) cases.push_back({C::Normal, w, "Identifier:" + w, C::Normal});
  ExpectLines(s, cases);
}

TEST(CppScanner, Numbers) {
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
  C s;
  ExpectLines(s, cases);
}

// Longest match over the operator table; bytes outside it are unknown.
TEST(CppScanner, Operators) {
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
  C s;
  ExpectLines(s, cases);
}

// A stored range that the scanner never produces scans as Normal and is
// replaced by Normal; SetRange itself keeps what it is given.
TEST(CppScanner, RangesNeverProducedActAsNormal) {
  C s;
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

TEST(CppScanner, MultiByteCharacters) {
  using R = C::Range;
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
  ExpectLines(s, Encoding::ShiftJis, shiftJis);
  ExpectLines(s, Encoding::Utf8, utf8);
}

// Only the assembler words and the bytes that close their statement decide
// what is reported as Asm; the kinds come with their attributes.
TEST(CppScanner, ReportedKindAndAttribute) {
  C s;
  s.ResetRange();
  s.SetLine("asm { x /* c */ 1", 1);
  const std::pair<int, TTokenAttributes*> expected[] = {
      {C::Keyword, s.KeyAttri},     {C::Space, s.SpaceAttri}, {C::Symbol, s.SymbolAttri},
      {C::Space, s.SpaceAttri},     {C::Asm, s.AsmAttri},     {C::Space, s.SpaceAttri},
      {C::Comment, s.CommentAttri}, {C::Space, s.SpaceAttri}, {C::Asm, s.AsmAttri}};
  for (const auto& [kind, attr] : expected) {
    ASSERT_FALSE(s.AtEndOfLine());
    EXPECT_EQ(s.TokenKind(), kind) << s.TokenText();
    EXPECT_EQ(s.TokenAttribute(), attr) << s.TokenText();
    s.Next();
  }
  EXPECT_TRUE(s.AtEndOfLine());
  EXPECT_EQ(s.TokenKind(), C::EndOfLine);
  EXPECT_EQ(s.TokenAttribute(), nullptr);
  EXPECT_EQ(s.TokenStart(), 17);
  s.Next();
  EXPECT_TRUE(s.AtEndOfLine());
  EXPECT_EQ(s.GetRange(), C::InAsmBlock);
}

// The attribute a token of each kind is shown with.
TEST(CppScanner, AttributeOfEachKind) {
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

}  // namespace
}  // namespace corvane

#include "scanners/pas_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/token_dump.h"
#include "test_util.h"

namespace corvane {
namespace {

using test::ScanLine;
using P = TPasScanner;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> Words(const std::string& list) {
  std::vector<std::string> words;
  std::istringstream in(list);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The options a keyword can depend on, as the scanner holds them.
struct Context {
  TDelphiVersion version;
  bool package;
  int range;
};

// Every keyword with the circumstances under which it counts and the range
// it leaves behind (0: the range it found).
struct KeywordGroup {
  std::string words;  // separated by blanks
  std::function<bool(const Context&)> counts;
  int rangeAfter;
};

const std::vector<KeywordGroup>& KeywordGroups() {
  const auto always = [](const Context&) { return true; };
  const auto inProperty = [](const Context& c) { return c.range == P::PropertyClause; };
  const auto from = [](TDelphiVersion v) {
    return [v](const Context& c) { return c.version >= v; };
  };
  static const std::vector<KeywordGroup> groups = {
      {"Absolute Abstract And Array As Assembler Begin Case Class Const Constructor "
       "Default Destructor Div Do Downto Dynamic Else Except Export External Far File "
       "Finally For Forward Function Goto If Implementation In Inherited Initialization "
       "Inline Interface Is Label Library Message Mod Near Nil Not Object Of on Or Out "
       "Override Packed Pascal Private Procedure Program Protected Public Published "
       "Raise Record Register Repeat Set Shl Shr String Then To Try Type Unit Until "
       "Uses Var Virtual While With Xor",
       always, 0},
      {"Asm", always, P::AsmBlock},
      {"End", always, P::Normal},
      {"Property", always, P::PropertyClause},
      {"Exports", always, P::ExportsClause},
      {"Read Write Stored Nodefault", inProperty, 0},
      {"Readonly Writeonly",
       [](const Context& c) { return c.range == P::PropertyClause && c.version >= dvDelphi3; }, 0},
      {"Implements",
       [](const Context& c) { return c.range == P::PropertyClause && c.version >= dvDelphi4; }, 0},
      {"Index",
       [](const Context& c) { return c.range == P::PropertyClause || c.range == P::ExportsClause; },
       0},
      {"name", [](const Context& c) { return c.range == P::ExportsClause; }, 0},
      {"Cdecl Stdcall Finalization", from(dvDelphi2), 0},
      {"Safecall Dispid Threadvar Automated Dispinterface Resourcestring Stringresource",
       from(dvDelphi3), 0},
      {"overload Reintroduce", from(dvDelphi4), 0},
      {"deprecated platform", from(dvDelphi6), 0},
      {"package contains requires", [](const Context& c) { return c.package; }, 0},
  };
  return groups;
}

// Every keyword, as written, in capitals and in lower case, under every
// combination of version, package option and starting range.
TEST(PasScanner, KeywordsCountOnlyUnderTheirConditions) {
  P s;
  for (int v = dvDelphi1; v <= dvDelphi6; ++v) {
    for (bool package : {false, true}) {
      s.SetDelphiVersion(static_cast<TDelphiVersion>(v));
      s.SetPackageSource(package);
      for (int range : {P::Normal, P::PropertyClause, P::ExportsClause}) {
        const Context ctx{s.DelphiVersion(), s.PackageSource(), range};
        for (const KeywordGroup& g : KeywordGroups()) {
          const bool counts = g.counts(ctx);
          for (const std::string& word : Words(g.words)) {
            for (const std::string& text : {word, Upper(word), Lower(word)}) {
              s.SetRange(range);
              const std::string kind = counts ? "Keyword:" : "Identifier:";
              EXPECT_EQ(ScanLine(s, text), kind + text)
                  << "version " << ctx.version << " package " << ctx.package << " range " << range;
              EXPECT_EQ(s.GetRange(), counts && g.rangeAfter ? g.rangeAfter : range) << text;
            }
          }
        }
      }
    }
  }
}

// A keyword's letters followed by more identifier characters make another
// word, whatever the options.
TEST(PasScanner, LongerWordsAreIdentifiers) {
  P s;
  for (const KeywordGroup& g : KeywordGroups()) {
    for (const std::string& word : Words(g.words)) {
      for (const char* tail : {"x", "1", "_", "_1", "9z"}) {
        for (int range : {P::Normal, P::PropertyClause, P::ExportsClause}) {
          s.SetRange(range);
          EXPECT_EQ(ScanLine(s, word + tail), "Identifier:" + word + tail);
          EXPECT_EQ(s.GetRange(), range) << word + tail;
        }
      }
    }
  }
}

TEST(PasScanner, Words) {
  struct Case {
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
      {"BEGIN begin Beginning", "Keyword:BEGIN Space:  Keyword:begin Space:  Identifier:Beginning"},
      // Same length and letter weights as "End"/"In": only equal words match.
      {"Fmd Jm Dne", "Identifier:Fmd Space:  Identifier:Jm Space:  Identifier:Dne"},
      // The hash takes one digit or "_" after the letters; the rest of the word
      // is part of the token but not of the hash.
      {"end1 end_ in2x", "Identifier:end1 Space:  Identifier:end_ Space:  Identifier:in2x"},
      {"_ _end __", "Identifier:_ Space:  Identifier:_end Space:  Identifier:__"},
      {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
       "Identifier:zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"},
      {"Resourcestring STRINGRESOURCE", "Keyword:Resourcestring Space:  Keyword:STRINGRESOURCE"},
      {"begin\xe9", "Keyword:begin Unknown:\xe9"},
  };
  P s;
  for (const Case& c : cases) EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
}

TEST(PasScanner, OptionsKeepVersionAndPackageSourceConsistent) {
  struct Step {
    std::function<void(P&)> act;
    TDelphiVersion version;
    bool package;
    bool d4;
  };
  const auto version = [](TDelphiVersion v) { return [v](P& s) { s.SetDelphiVersion(v); }; };
  const auto package = [](bool b) { return [b](P& s) { s.SetPackageSource(b); }; };
  const auto d4 = [](bool b) { return [b](P& s) { s.SetD4syntax(b); }; };
  const Step steps[] = {
      {[](P&) {}, dvDelphi6, true, true},  // defaults
      {d4(false), dvDelphi6, true, true},
      {version(dvDelphi5), dvDelphi5, true, true},
      {version(dvDelphi4), dvDelphi4, true, true},
      {version(dvDelphi3), dvDelphi3, true, false},
      {d4(true), dvDelphi3, true, false},
      {version(dvDelphi2), dvDelphi2, false, false},
      {package(true), dvDelphi3, true, false},
      {version(dvDelphi1), dvDelphi1, false, false},
      {package(false), dvDelphi1, false, false},
      {package(true), dvDelphi3, true, false},
      {package(false), dvDelphi3, false, false},
      {version(dvDelphi2), dvDelphi2, false, false},
      {version(dvDelphi6), dvDelphi6, false, true},
      {package(true), dvDelphi6, true, true},
      {version(dvDelphi1), dvDelphi1, false, false},
      {version(dvDelphi4), dvDelphi4, false, true},
  };
  P s;
  int i = 0;
  for (const Step& step : steps) {
    step.act(s);
    EXPECT_EQ(s.DelphiVersion(), step.version) << "step " << i;
    EXPECT_EQ(s.PackageSource(), step.package) << "step " << i;
    EXPECT_EQ(s.D4syntax(), step.d4) << "step " << i;
    ++i;
  }
}

TEST(PasScanner, LineCommentNeedsVersion2) {
  P s;
  for (int v = dvDelphi1; v <= dvDelphi6; ++v) {
    s.SetDelphiVersion(static_cast<TDelphiVersion>(v));
    s.SetRange(P::PropertyClause);
    EXPECT_EQ(ScanLine(s, "a//b"), v == dvDelphi1 ? "Identifier:a Symbol:/ Symbol:/ Identifier:b"
                                                  : "Identifier:a Comment://b");
    EXPECT_EQ(s.GetRange(), P::PropertyClause);
  }
}

TEST(PasScanner, Identity) {
  P s;
  EXPECT_EQ(s.LanguageName(), "ObjectPascal");
  EXPECT_EQ(s.DefaultFilter(), "Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc");
  EXPECT_EQ(s.GetRange(), P::Normal);
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(s.IdentifierChars().test(static_cast<std::size_t>(c)),
              std::isalnum(c) != 0 || c == '_')
        << c;
  const std::string_view sample = s.SampleSource();
  EXPECT_EQ(SplitLines(sample).size(), 21u);
  EXPECT_TRUE(sample.starts_with("{ Syntax highlighting }\r\nprocedure"));
  EXPECT_TRUE(sample.ends_with("  {$R-}\r\nend;"));
  EXPECT_EQ(s.TokenKindName(0), "Assembler");
  EXPECT_EQ(s.TokenKindName(13), "Character");
  EXPECT_EQ(s.TokenKindName(14), "");
  EXPECT_EQ(s.TokenKindName(-1), "");
}

TEST(PasScanner, AttributesAreListedByNameWithTheirDefaults) {
  P s;
  struct Expect {
    const char* name;
    TTokenAttributes* attr;
    TFontStyles style;
  };
  const Expect expected[] = {
      {"Assembler", s.AsmAttri, 0},          {"Character", s.CharAttri, 0},
      {"Comment", s.CommentAttri, fsItalic}, {"Float", s.FloatAttri, 0},
      {"Hexadecimal", s.HexAttri, 0},        {"Identifier", s.IdentifierAttri, 0},
      {"Number", s.NumberAttri, 0},          {"Preprocessor", s.DirectiveAttri, fsItalic},
      {"Reserved word", s.KeyAttri, fsBold}, {"Space", s.SpaceAttri, 0},
      {"String", s.StringAttri, 0},          {"Symbol", s.SymbolAttri, 0},
  };
  ASSERT_EQ(s.AttributeCount(), 12);
  for (int i = 0; i < 12; ++i) {
    const Expect& e = expected[i];
    EXPECT_EQ(s.AttributeAt(i), e.attr) << i;
    EXPECT_EQ(e.attr->Name(), e.name);
    EXPECT_EQ(e.attr->Style(), e.style) << e.name;
    EXPECT_EQ(e.attr->Foreground(), clNone) << e.name;
    EXPECT_EQ(e.attr->Background(), clNone) << e.name;
  }
  EXPECT_EQ(s.AttributeAt(12), nullptr);

  const TTokenAttributes* roles[] = {s.CommentAttri, s.IdentifierAttri, s.KeyAttri,
                                     s.StringAttri,  s.SpaceAttri,      s.SymbolAttri};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);
}

TEST(PasScanner, AttributeChangesReachListeners) {
  P s;
  int calls = 0;
  s.HookChange([&](TCustomScanner&) { ++calls; });
  s.KeyAttri->SetForeground(clRed);
  s.SymbolAttri->SetStyle(fsUnderline);
  EXPECT_EQ(calls, 2);
}

// Lines scanned one after another; the range after each line is checked.
TEST(PasScanner, RangeCarriesAcrossLines) {
  struct Line {
    const char* text;
    const char* tokens;
    int rangeAfter;
  };
  const std::vector<std::vector<Line>> texts = {
      {{"{ open", "Comment:{ open", P::BraceComment},
       {"", "", P::BraceComment},
       {"{$still comment} x", "Comment:{$still comment} Space:  Identifier:x", P::Normal}},
      {{"(* open", "Comment:(* open", P::ParenComment}, {"*)", "Comment:*)", P::Normal}},
      {{"asm (*", "Keyword:asm Space:  Comment:(*", P::ParenCommentInAsm},
       {"*) mov", "Comment:*) Space:  Assembler:mov", P::AsmBlock},
       {"{x", "Comment:{x", P::BraceCommentInAsm},
       {"} end", "Comment:} Space:  Keyword:end", P::Normal}},
      {{"property X: Integer {",
        "Keyword:property Space:  Identifier:X Symbol:: Space:  "
        "Identifier:Integer Space:  Comment:{",
        P::BraceComment},
       {"} read", "Comment:} Space:  Identifier:read", P::Normal}},
      {{"exports", "Keyword:exports", P::ExportsClause},
       {"  F index 1 name 'F';",
        "Space:   Identifier:F Space:  Keyword:index Space:  Number:1 "
        "Space:  Keyword:name Space:  String:'F' Symbol:;",
        P::Normal},
       {"name", "Identifier:name", P::Normal}},
      {{"'open", "String:'open", P::Normal}, {"x'", "Identifier:x String:'", P::Normal}},
  };
  for (const auto& lines : texts) {
    P s;
    for (const Line& line : lines) {
      EXPECT_EQ(ScanLine(s, line.text), line.tokens);
      EXPECT_EQ(s.GetRange(), line.rangeAfter) << line.text;
    }
  }
}

// Line breaks inside a line are whitespace wherever they occur, and end
// strings, line comments and the current piece of a comment.
TEST(PasScanner, LineBreakCharactersAreSpace) {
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
      {P::Normal, "\n\n \t\r\r\n", "Space:\n Space:\n Space: \t Space:\r Space:\r\n", P::Normal},
      {P::Normal, "'ab\rc'", "String:'ab Space:\r Identifier:c String:'", P::Normal},
      {P::Normal, "// x\r\ny", "Comment:// x Space:\r\n Identifier:y", P::Normal},
      {P::Normal, "{ a\rb }", "Comment:{ a Space:\r Comment:b }", P::Normal},
      {P::Normal, "{$A\n+}", "Directive:{$A Space:\n Comment:+}", P::Normal},
      {P::Normal, "{\r{$X}", "Comment:{ Space:\r Comment:{$X}", P::Normal},
      {P::Normal, "(* a\r\n*)", "Comment:(* a Space:\r\n Comment:*)", P::Normal},
      {P::Normal, "(*\rx*)", "Comment:(* Space:\r Comment:x*)", P::Normal},
      {P::Normal, "(*\n", "Comment:(* Space:\n", P::ParenComment},
      {P::Normal, "1.\r5e\n", "Float:1. Space:\r Float:5e Space:\n", P::Normal},
      {P::Normal, "asm\rmov", "Keyword:asm Space:\r Assembler:mov", P::AsmBlock},
      {P::ParenComment, "\r\nx*)", "Space:\r\n Comment:x*)", P::Normal},
      {P::ParenCommentInAsm, "\n*) x", "Space:\n Comment:*) Space:  Assembler:x", P::AsmBlock},
      {P::BraceComment, "\r", "Space:\r", P::BraceComment},
      {P::BraceCommentInAsm, "\n}", "Space:\n Comment:}", P::AsmBlock},
      {P::PropertyClause, "read\r;\nread",
       "Keyword:read Space:\r Symbol:; Space:\n Identifier:read", P::Normal},
  };
  P s;
  for (const Case& c : cases) {
    s.SetRange(c.rangeBefore);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
    EXPECT_EQ(s.GetRange(), c.rangeAfter) << c.line;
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
TEST(PasScanner, SavedRangeIsTheWholeStateBetweenLines) {
  const std::string text = std::string(P().SampleSource()) +
                           "\r\nasm {$X\r\n} mov (* a\r\n*) end\r\nproperty P read\r\n"
                           "  R write W;\r\nexports F index 1\r\nname 'N';";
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
}

TEST(PasScanner, NonAsciiCharactersAreUnknownTokens) {
  struct Case {
    Encoding encoding;
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
      {Encoding::ShiftJis, "\x82\xa0", "Unknown:\x82\xa0"},
      {Encoding::ShiftJis, "\x82\xa0\x88\x9f", "Unknown:\x82\xa0 Unknown:\x88\x9f"},
      {Encoding::ShiftJis, "a\x82", "Identifier:a Unknown:\x82"},
      {Encoding::ShiftJis, "\x83|", "Unknown:\x83|"},
      {Encoding::ShiftJis, "\xe0x", "Unknown:\xe0x"},
      {Encoding::ShiftJis, "\xb1\x82\xa0", "Unknown:\xb1 Unknown:\x82\xa0"},
      {Encoding::ShiftJis, "\x80\xa0\xfd", "Unknown:\x80 Unknown:\xa0 Unknown:\xfd"},
      {Encoding::ShiftJis, "||\x7f", "Unknown:| Unknown:| Unknown:\x7f"},
      {Encoding::Utf8, "\xe3\x81\x82x", "Unknown:\xe3\x81\x82 Identifier:x"},
      {Encoding::Utf8, "\xc3\xa9\xf0\x9f\x98\x80", "Unknown:\xc3\xa9 Unknown:\xf0\x9f\x98\x80"},
      {Encoding::Utf8, "\x82\xa0", "Unknown:\x82 Unknown:\xa0"},
      {Encoding::Utf8, "\xe3\x81", "Unknown:\xe3 Unknown:\x81"},
      {Encoding::Utf8, "\xe3\x81x", "Unknown:\xe3 Unknown:\x81 Identifier:x"},
      {Encoding::Utf8, "||\x7f", "Unknown:| Unknown:| Unknown:\x7f"},
      // Inside strings and comments the bytes are only text.
      {Encoding::ShiftJis, "'\x82\xa0' {\x82\xa0}", "String:'\x82\xa0' Space:  Comment:{\x82\xa0}"},
      {Encoding::Utf8, "'\xe3\x81\x82'", "String:'\xe3\x81\x82'"},
  };
  P s;
  for (const Case& c : cases) {
    s.SetTextEncoding(c.encoding);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << EncodingName(c.encoding) << " " << c.line;
  }
}

// Whatever the bytes and the range a line starts in, the tokens cover the
// line up to its first NUL, in order, without gaps and without empty tokens.
TEST(PasScanner, TokensTileEveryLine) {
  const std::string alphabet = "{}(*)$#'/.:;<>=@|_aeEzAsmndpRx019 \t\r\n\x7f\x82\xa0\xe3\x81+-";
  std::mt19937 random(20240521);
  P s;
  for (int round = 0; round < 4000; ++round) {
    std::string line;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
    if (round % 7 == 0) line += std::string("\0tail", 5);
    s.SetTextEncoding(round % 2 ? Encoding::Utf8 : Encoding::ShiftJis);
    s.SetDelphiVersion(static_cast<TDelphiVersion>(round % 6));
    const int start = 1 + round % 8;
    s.SetRange(start);
    s.SetLine(line, 1);
    const std::string_view expected(line.c_str());
    std::size_t pos = 0;
    int guard = 0;
    while (!s.AtEndOfLine() && ++guard < 1000) {
      ASSERT_EQ(static_cast<std::size_t>(s.TokenStart()), pos) << line;
      ASSERT_FALSE(s.TokenText().empty()) << line;
      ASSERT_NE(s.TokenAttribute(), nullptr) << line;
      pos += s.TokenText().size();
      s.Next();
    }
    EXPECT_EQ(pos, expected.size()) << "range " << start << " line " << line;
    EXPECT_TRUE(s.TokenText().empty());
    EXPECT_EQ(s.TokenKind(), P::EndOfLine);
    EXPECT_EQ(s.TokenAttribute(), nullptr);
    s.Next();
    EXPECT_TRUE(s.AtEndOfLine());
    EXPECT_GE(s.GetRange(), 1);
    EXPECT_LE(s.GetRange(), 8);
  }
}

}  // namespace
}  // namespace corvane

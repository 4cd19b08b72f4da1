/*
 * Scans short pieces of Pascal source with one scanner object per test and compares the tokens,
 * written as "Kind:text" and joined by blanks, with expected strings. The range is the integer
 * state that a line leaves for the next one; tests set or reset it before a scan and read it back
 * afterwards, so both the tokens and the carried state are checked. Options such as version,
 * package source and syntax level stay on the scanner between scans, so the order of setter calls
 * matters. The first part covers the classic syntax, and the part under the current syntax heading
 * switches the level and often compares it with classic.
 */
#include "scanners/pas_scanner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using P = TPasScanner;

// The options a keyword can depend on, as the scanner holds them.
struct Context {
  // Version and package are what the scanner reports after its setters ran, which can differ from
  // what the loop asked for.
  TDelphiVersion version;
  bool package;
  // The range set just before the word is scanned, not the one it leaves.
  int range;
};

// Every keyword with the circumstances under which it counts and the range
// it leaves behind (0: the range it found).
struct KeywordGroup {
  std::string words;  // separated by blanks
  // Decides the expected kind: true means the word must come out as Keyword, false means the same
  // text must come out as Identifier.
  std::function<bool(const Context&)> counts;
  // Zero is tested as false where the expected range is worked out, so a group can only ask for a
  // range whose value is not zero. It applies only when the word counts; a word read as an
  // identifier must leave the range alone.
  int rangeAfter;
};

// The table is built once, on the first call, and shared by reference. Words that count under the
// same condition and leave the same range sit together, so a word whose condition differs needs
// another group: Index stands apart from Read because it counts in an exports clause as well.
const std::vector<KeywordGroup>& KeywordGroups() {
  const auto always = [](const Context&) { return true; };
  const auto inProperty = [](const Context& c) { return c.range == P::PropertyClause; };
  // Makes a condition that holds from version v on. The inner lambda copies v because it outlives
  // this call, and the comparison relies on the enumerators rising with the version:
  // from(dvDelphi3) is false for dvDelphi2 and true for dvDelphi3.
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
      // The version goes in before the package option, and again for each package value, because
      // turning the package option on can raise the version.
      s.SetDelphiVersion(static_cast<TDelphiVersion>(v));
      s.SetPackageSource(package);
      for (int range : {P::Normal, P::PropertyClause, P::ExportsClause}) {
        // Reading the options back keeps the expectations right where they influence each other.
        // With v at dvDelphi2 and package true the scanner reports dvDelphi3, so Safecall is
        // expected as a keyword although the loop asked for version 2.
        const Context ctx{s.DelphiVersion(), s.PackageSource(), range};
        for (const KeywordGroup& g : KeywordGroups()) {
          const bool counts = g.counts(ctx);
          for (const std::string& word : Words(g.words)) {
            for (const std::string& text : {word, Upper(word), Lower(word)}) {
              // Set again for each spelling, since a word such as Asm or Property leaves another
              // range behind and the next spelling would start from it.
              s.SetRange(range);
              const std::string kind = counts ? "Keyword:" : "Identifier:";
              EXPECT_EQ(ScanLine(s, text), kind + text)
                  << "version " << ctx.version << " package " << ctx.package << " range " << range;
              // Property scanned in an exports clause must leave PropertyClause, while Begin, with
              // rangeAfter 0, must leave the exports clause as it was. A word that does not count
              // takes the last branch too.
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
  // A new scanner starts at Delphi 6 with package source on, so the version and package conditions
  // are met. If a longer word were matched by its first letters only, it would show up here as a
  // keyword.
  P s;
  for (const KeywordGroup& g : KeywordGroups()) {
    for (const std::string& word : Words(g.words)) {
      for (const char* tail : {"x", "1", "_", "_1", "9z"}) {
        for (int range : {P::Normal, P::PropertyClause, P::ExportsClause}) {
          s.SetRange(range);
          EXPECT_EQ(ScanLine(s, word + tail), "Identifier:" + word + tail);
          // Catches a word that is named correctly but still changes state: Asm1 must not open an
          // asm block, nor End_ drop a property clause.
          EXPECT_EQ(s.GetRange(), range) << word + tail;
        }
      }
    }
  }
}

TEST(PasScanner, Words) {
  // A token of one blank prints as "Space: " and the separator adds another blank, which is why
  // the expected strings show two blanks after "Space:". Counting letters from A as 1, End gives
  // 5+14+4 = 23 and Fmd gives 6+13+4 = 23; In gives 9+14 = 23 and Jm 10+13 = 23. Dne has the very
  // letters of End. In the last row the byte \xe9 ends the word, so begin before it is still a
  // keyword.
  const Line cases[] = {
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
  ExpectLines(s, cases);
}

TEST(PasScanner, OptionsKeepVersionAndPackageSourceConsistent) {
  struct Step {
    std::function<void(P&)> act;
    // The three values the scanner must report once act has run.
    TDelphiVersion version;
    bool package;
    bool d4;
  };
  const auto version = [](TDelphiVersion v) { return [v](P& s) { s.SetDelphiVersion(v); }; };
  const auto package = [](bool b) { return [b](P& s) { s.SetPackageSource(b); }; };
  const auto d4 = [](bool b) { return [b](P& s) { s.SetD4syntax(b); }; };
  // The rows build on each other, so moving or removing one changes what the later ones start
  // from. Package source needs version 3: switching it on at version 2 or 1 raises the version to
  // 3, and going below 3 switches it off. Returning to a higher version does not bring it back, as
  // the row from dvDelphi2 to dvDelphi6 shows. D4syntax follows the version, true from 4 on, and
  // setting it directly changes nothing in the two rows that try.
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
    // Starting inside a property clause shows that neither the two slashes nor the comment ends
    // it; a semicolon would.
    s.SetRange(P::PropertyClause);
    EXPECT_EQ(ScanLine(s, "a//b"), v == dvDelphi1 ? "Identifier:a Symbol:/ Symbol:/ Identifier:b"
                                                  : "Identifier:a Comment://b");
    EXPECT_EQ(s.GetRange(), P::PropertyClause);
  }
}

// Lines scanned one after another; the range after each line is checked.
TEST(PasScanner, RangeCarriesAcrossLines) {
  // A comment opened in an asm block has a range of its own, so closing it leads back to the block
  // and mov is Assembler. One opened in a property clause has none: after "}" the word read is a
  // plain identifier, since the clause is forgotten. The semicolon ends the exports clause, so
  // name on the next line no longer counts. An unclosed string ends with its line and carries
  // nothing over. An empty line keeps an open comment open.
  const std::vector<std::vector<TextLine>> texts = {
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
  P s;
  ExpectTexts(s, texts);
}

// Line breaks inside a line are whitespace wherever they occur, and end
// strings, line comments and the current piece of a comment.
TEST(PasScanner, LineBreakCharactersAreSpace) {
  // The columns are the starting range, the line, its tokens and the range after. CR LF makes one
  // token, but LF CR makes two, and CR CR LF splits into CR and CR LF. Blanks never join a break.
  // In "'ab\rc'" the break ends the string, so c is an identifier and the last quote opens a new
  // string. A directive cut by a break goes on as Comment, because the range it leaves is that of
  // a brace comment.
  const RangedLine cases[] = {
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
  ExpectLines(s, cases);
}

TEST(PasScanner, NonAsciiCharactersAreUnknownTokens) {
  // In Shift-JIS a lead byte takes its trail byte along, even one that is an ASCII character such
  // as "|" in "\x83|", while a lead byte at the end of the line stands alone. In UTF-8 a whole
  // sequence is one token and an incomplete or stray one gives a token per byte. The bytes 82 A0
  // are therefore one token in the first encoding and two in the second.
  const EncodedLine cases[] = {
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
  ExpectLines(s, cases);
}

// Each kind is shown with its attribute; unknown bytes look like symbols.
TEST(PasScanner, AttributeOfEachKind) {
  // The columns are the starting range, the text, the name of the kind and the name of the
  // attribute. The two names can differ, as Keyword and "Reserved word" do. The empty line yields
  // EndOfLine, which has no attribute name.
  const KindCase cases[] = {
      {P::AsmBlock, "mov", "Assembler", "Assembler"},
      {P::Normal, "{ c }", "Comment", "Comment"},
      {P::Normal, "x", "Identifier", "Identifier"},
      {P::Normal, "begin", "Keyword", "Reserved word"},
      {P::Normal, "", "EndOfLine", ""},
      {P::Normal, "12", "Number", "Number"},
      {P::Normal, " ", "Space", "Space"},
      {P::Normal, "'s'", "String", "String"},
      {P::Normal, ";", "Symbol", "Symbol"},
      {P::Normal, "\x82", "Unknown", "Symbol"},
      {P::Normal, "1.5", "Float", "Float"},
      {P::Normal, "$1F", "Hex", "Hexadecimal"},
      {P::Normal, "{$R-}", "Directive", "Preprocessor"},
      {P::Normal, "#13", "Character", "Character"},
  };
  P s;
  ExpectKinds(s, cases);
}

// --- The current syntax ---

// A multi-line string's range: the state it returns to and its quotes.
constexpr int MultiLine(int back = P::Normal, int quotes = 3) {
  // The low four bits hold the MultiLineString value, the next four the state to return to, and
  // the bits from 8 up the number of quotes, so back must stay below 16 or it would run into the
  // count. Five quotes add 5 << 8 = 1280. The shifts bind tighter than the bars, so no parentheses
  // are needed.
  return P::MultiLineString | back << 4 | quotes << 8;
}

// The same line at both levels: what classic gives stays, what current
// adds shows.
struct BothLevels {
  std::string line;
  std::string classic;
  std::string current;
};

TEST(PasScannerCurrent, ConstructsAtBothLevels) {
  // After "&" the next character decides: 1 starts an octal number, a letter or "_" an escaped
  // identifier, and 8 leaves a lone symbol. An underscore joins digits only after a first digit,
  // so "$_1" stays split, and in "1_0..2" the two dots remain a symbol instead of starting a
  // fraction. Context words depend on their neighbours: strict counts before private but not
  // before privateer or ":=". Rows must end in the normal range at both levels, so lines that
  // leave something open belong in the other tables.
  const BothLevels cases[] = {
      // Binary, octal, digit separators.
      {"%1010_0101", "Symbol:% Number:1010 Identifier:_0101", "Binary:%1010_0101"},
      {"%2 %", "Symbol:% Number:2 Space:  Symbol:%", "Symbol:% Number:2 Space:  Symbol:%"},
      {"&17 &8", "Symbol:& Number:17 Space:  Symbol:& Number:8",
       "Octal:&17 Space:  Symbol:& Number:8"},
      {"1_000_000", "Number:1 Identifier:_000_000", "Number:1_000_000"},
      {"$FF_FF $_1", "Hex:$FF Identifier:_FF Space:  Hex:$ Identifier:_1",
       "Hex:$FF_FF Space:  Hex:$ Identifier:_1"},
      {"1_0.5e-1_0 1_0..2",
       "Number:1 Identifier:_0 Symbol:. Float:5e-1 Identifier:_0 Space:  Number:1 Identifier:_0 "
       "Symbol:.. Number:2",
       "Float:1_0.5e-1_0 Space:  Number:1_0 Symbol:.. Number:2"},
      // Escaped identifiers.
      {"&type &begin1 &_",
       "Symbol:& Keyword:type Space:  Symbol:& Identifier:begin1 Space:  "
       "Symbol:& Identifier:_",
       "Identifier:&type Space:  Identifier:&begin1 Space:  Identifier:&_"},
      {"a && b", "Identifier:a Space:  Symbol:& Symbol:& Space:  Identifier:b",
       "Identifier:a Space:  Symbol:& Symbol:& Space:  Identifier:b"},
      // Words added since.
      {"sealed final static",
       "Identifier:sealed Space:  Identifier:final Space:  Identifier:static",
       "Keyword:sealed Space:  Keyword:final Space:  Keyword:static"},
      // Context words.
      {"strict private", "Identifier:strict Space:  Keyword:private",
       "Keyword:strict Space:  Keyword:private"},
      {"STRICT\tProtected", "Identifier:STRICT Space:\t Keyword:Protected",
       "Keyword:STRICT Space:\t Keyword:Protected"},
      {"strict privateer", "Identifier:strict Space:  Identifier:privateer",
       "Identifier:strict Space:  Identifier:privateer"},
      {"strict := private", "Identifier:strict Space:  Symbol::= Space:  Keyword:private",
       "Identifier:strict Space:  Symbol::= Space:  Keyword:private"},
      {"reference to", "Identifier:reference Space:  Keyword:to",
       "Keyword:reference Space:  Keyword:to"},
      {"reference := to", "Identifier:reference Space:  Symbol::= Space:  Keyword:to",
       "Identifier:reference Space:  Symbol::= Space:  Keyword:to"},
      {"record helper for", "Keyword:record Space:  Identifier:helper Space:  Keyword:for",
       "Keyword:record Space:  Keyword:helper Space:  Keyword:for"},
      {"class helper(T)", "Keyword:class Space:  Identifier:helper Symbol:( Identifier:T Symbol:)",
       "Keyword:class Space:  Keyword:helper Symbol:( Identifier:T Symbol:)"},
      {"Helper.Free", "Identifier:Helper Symbol:. Identifier:Free",
       "Identifier:Helper Symbol:. Identifier:Free"},
      {"class operator Add", "Keyword:class Space:  Identifier:operator Space:  Identifier:Add",
       "Keyword:class Space:  Keyword:operator Space:  Identifier:Add"},
      {"subclass operator", "Identifier:subclass Space:  Identifier:operator",
       "Identifier:subclass Space:  Identifier:operator"},
      {"operator + (", "Identifier:operator Space:  Symbol:+ Space:  Symbol:(",
       "Keyword:operator Space:  Symbol:+ Space:  Symbol:("},
      {"Operator := '+'", "Identifier:Operator Space:  Symbol::= Space:  String:'+'",
       "Identifier:Operator Space:  Symbol::= Space:  String:'+'"},
      {"name 'F'", "Identifier:name Space:  String:'F'", "Keyword:name Space:  String:'F'"},
      {"name := 'F'", "Identifier:name Space:  Symbol::= Space:  String:'F'",
       "Identifier:name Space:  Symbol::= Space:  String:'F'"},
      // The newest version's "//" (the default version here has it too).
      {"a//b", "Identifier:a Comment://b", "Identifier:a Comment://b"},
      // Quotes that do not open a multi-line string.
      {"'''x'", "String:'''x'", "String:'''x'"},
      {"''''", "String:''''", "String:''''"},
      {"''' x", "String:''' x", "String:''' x"},
      {"''", "String:''", "String:''"},
      // Attributes and generics stay symbols and identifiers.
      {"[Weak] F: TList<T>;",
       "Symbol:[ Identifier:Weak Symbol:] Space:  Identifier:F Symbol:: Space:  Identifier:TList "
       "Symbol:< Identifier:T Symbol:> Symbol:;",
       "Symbol:[ Identifier:Weak Symbol:] Space:  Identifier:F Symbol:: Space:  Identifier:TList "
       "Symbol:< Identifier:T Symbol:> Symbol:;"},
  };
  P s;
  for (const SyntaxLevel level : {SyntaxLevel::Classic, SyntaxLevel::Current}) {
    s.SetSyntax(level);
    for (const BothLevels& c : cases) {
      // EXPECT lets the loop go on after a failure, so the reset keeps a wrong range in one row
      // from spoiling the next.
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, c.line), level == SyntaxLevel::Classic ? c.classic : c.current)
          << testing::PrintToString(c.line) << (level == SyntaxLevel::Classic ? " classic" : "");
      EXPECT_EQ(s.GetRange(), P::Normal) << c.line;
    }
  }
}

// Current means the newest version: the version-bound words count at every
// DelphiVersion; the package words still follow PackageSource.
TEST(PasScannerCurrent, NewestWordsWhateverTheVersion) {
  // These are the words that KeywordGroups ties to a version alone. Readonly and implements also
  // need a property clause and are scanned separately below. A word added to one list belongs in
  // the other.
  const std::string versioned =
      "Cdecl Stdcall Finalization Safecall Dispid Threadvar Automated Dispinterface "
      "Resourcestring Stringresource overload Reintroduce deprecated platform";
  const std::string added =
      "sealed final static experimental varargs winapi delayed generic specialize bitpacked";
  P s;
  s.SetSyntax(SyntaxLevel::Current);
  for (int v = dvDelphi1; v <= dvDelphi6; ++v) {
    for (bool package : {false, true}) {
      s.SetDelphiVersion(static_cast<TDelphiVersion>(v));
      s.SetPackageSource(package);
      for (const std::string& word : Words(versioned + " " + added)) {
        s.ResetRange();
        EXPECT_EQ(ScanLine(s, Upper(word)), "Keyword:" + Upper(word)) << "version " << v;
      }
      for (const std::string& word : Words("package contains requires")) {
        s.ResetRange();
        // Asks the scanner instead of the loop variable, because the version and package setters
        // can change each other's option.
        EXPECT_EQ(ScanLine(s, word), (s.PackageSource() ? "Keyword:" : "Identifier:") + word);
      }
      // At classic, readonly needs version 3 and implements version 4; here both must count even
      // at version 1, though still only inside the property clause.
      s.SetRange(P::PropertyClause);
      EXPECT_EQ(ScanLine(s, "readonly implements"), "Keyword:readonly Space:  Keyword:implements");
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, "a//b"), "Identifier:a Comment://b");
    }
  }
  // Back at classic the version decides again.
  s.SetSyntax(SyntaxLevel::Classic);
  // Stdcall needs version 2 at classic, so version 1 turns it back into an identifier. Sealed is
  // not a classic word at any version.
  s.SetDelphiVersion(dvDelphi1);
  s.ResetRange();
  EXPECT_EQ(ScanLine(s, "stdcall sealed"), "Identifier:stdcall Space:  Identifier:sealed");
}

TEST(PasScannerCurrent, MultiLineStrings) {
  // An odd run of three or more quotes with only blanks after it on the line opens the string. It
  // closes at a run at least as long that comes first on a line, blanks aside, so ''' after other
  // text is content. With five quotes open, ''' is content too, and of six quotes the first five
  // close while the sixth opens an ordinary string that ends with the line. The state held in the
  // range comes back on closing: read counts again after a string opened in a property clause.
  const std::vector<std::vector<TextLine>> texts = {
      {{"S = '''", "Identifier:S Space:  Symbol:= Space:  String:'''", MultiLine()},
       {"  it's { not } a (* comment", "String:  it's { not } a (* comment", MultiLine()},
       {"", "", MultiLine()},
       {"  '' x ''' y", "String:  '' x ''' y", MultiLine()},
       {"  ''';", "String:  ''' Symbol:;", P::Normal}},
      // Blanks after the opening quotes; text right at the start of a line.
      {{"'''  \t", "String:''' Space:  \t", MultiLine()},
       {"x", "String:x", MultiLine()},
       {"'''", "String:'''", P::Normal}},
      // Five quotes hold three; the closing run's first quotes close.
      {{"'''''", "String:'''''", MultiLine(P::Normal, 5)},
       {"'''", "String:'''", MultiLine(P::Normal, 5)},
       {" '''''' x", "String: ''''' String:' x", P::Normal}},
      // Opened in a property declaration, back in it after.
      {{"property P: string default '''",
        "Keyword:property Space:  Identifier:P Symbol:: Space:  Keyword:string Space:  "
        "Keyword:default Space:  String:'''",
        MultiLine(P::PropertyClause)},
       {"read", "String:read", MultiLine(P::PropertyClause)},
       {"''' read F;", "String:''' Space:  Keyword:read Space:  Identifier:F Symbol:;", P::Normal}},
      // In an asm block quotes belong to the assembler.
      {{"asm db '''", "Keyword:asm Space:  Assembler:db Space:  Assembler:'''", P::AsmBlock}},
      // A line break inside the line starts a line of the string.
      {{"'''\r\n  '''\nx", "String:''' Space:\r\n String:  ''' Space:\n Identifier:x", P::Normal}},
  };
  P s;
  s.SetSyntax(SyntaxLevel::Current);
  ExpectTexts(s, texts);
  // Classic has no such strings.
  s.SetSyntax(SyntaxLevel::Classic);
  // At classic the three quotes are an ordinary unclosed string, which ends with the line, so the
  // range must stay normal.
  s.ResetRange();
  EXPECT_EQ(ScanLine(s, "'''"), "String:'''");
  EXPECT_EQ(s.GetRange(), P::Normal);
}

// A range the scanner never gives (a settings file, a fuzzer) is read as
// the nearest one it does: no empty tokens, no running state.
TEST(PasScannerCurrent, MalformedMultiLineRangesAreRepaired) {
  // The range forced on the scanner, the line, its expected tokens and the range expected
  // afterwards.
  struct Case {
    int range;
    std::string line;
    std::string tokens;
    int after;
  };
  // A missing count or a count of 1 is read as three quotes: '' does not close the string, '''
  // does. A return into an asm block becomes a return to normal, as such a string cannot open
  // there. The last row is well formed and must pass unchanged: seven quotes close it and lead
  // back to the exports clause.
  const Case cases[] = {
      {P::MultiLineString, "x", "String:x", MultiLine()},
      {P::MultiLineString | 1 << 8, "'' '''", "String:'' '''", MultiLine()},
      {P::MultiLineString | 1 << 8, "'''", "String:'''", P::Normal},
      {P::MultiLineString | P::AsmBlock << 4, "'''", "String:'''", P::Normal},
      {MultiLine(P::ExportsClause, 7), "'''''''", "String:'''''''", P::ExportsClause},
  };
  P s;
  s.SetSyntax(SyntaxLevel::Current);
  for (const Case& c : cases) {
    s.SetRange(c.range);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.range;
    EXPECT_EQ(s.GetRange(), c.after) << c.range;
  }
}

TEST(PasScannerCurrent, AttributesOfTheNewKinds) {
  // Binary and octal numbers bring kinds and attributes of their own, whereas an escaped
  // identifier, a number with separators and the text of a multi-line string keep the existing
  // ones.
  const KindCase cases[] = {
      {P::Normal, "%1", "Binary", "Binary"},         {P::Normal, "&7", "Octal", "Octal"},
      {P::Normal, "&x", "Identifier", "Identifier"}, {MultiLine(), "text", "String", "String"},
      {P::Normal, "1_0", "Number", "Number"},
  };
  P s;
  s.SetSyntax(SyntaxLevel::Current);
  ExpectKinds(s, cases);
  // Classic keeps its twelve attributes and fourteen kinds.
  s.SetSyntax(SyntaxLevel::Classic);
  std::vector<std::string> names;
  for (int i = 0; i < s.AttributeCount(); ++i) names.push_back(s.AttributeAt(i)->Name());
  // Comparing the whole list checks the number and order of the attributes along with their names,
  // so a Binary or Octal entry left over from the current level would fail here.
  EXPECT_EQ(names, (std::vector<std::string>{"Assembler", "Character", "Comment", "Float",
                                             "Hexadecimal", "Identifier", "Number", "Preprocessor",
                                             "Reserved word", "Space", "String", "Symbol"}));
  // The kind's constant exists at both levels, but at classic it must have no name.
  EXPECT_EQ(s.TokenKindName(P::Binary), "");
}

}  // namespace
}  // namespace corvane

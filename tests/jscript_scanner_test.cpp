/*
 * Checks, token by token, how the JavaScript scanner splits lines at its classic and its current
 * syntax level. A case gives a line, in some tables with a starting range. The scanner's tokens
 * are written out as "Kind:text" and compared with the expected string, and the multi-line and
 * ranged cases also compare the range left behind. The word lists at the top feed KindOfWord and
 * Expected, which the first two tests use as their reference. One scanner object usually serves a
 * whole table, and its range carries from one line to the next unless a case sets it or ResetRange
 * clears it.
 */
#include "scanners/jscript_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using J = TJScriptScanner;
using namespace std::string_literals;

// The three word classes, written out independently of the scanner's tables.
struct WordClass {
  // The class that the scanner must report for each word in the list beside it. A word belongs to
  // one class only, which KindOfWord checks while it builds its map.
  J::Kind kind;
  std::string words;
};

// The order of the three entries matters: the size checks in
// EveryListedWordHasItsClassAndAttribute index them as 0 for keywords, 1 for non-reserved keys and
// 2 for events. The lists describe the classic level; the current level has lists of its own in
// CurrentReservedWordsAndBuiltIns.
const std::vector<WordClass>& WordClasses() {
  static const std::vector<WordClass> classes = {
      {J::Keyword,
       "abstract boolean break byte callee case catch char class const constructor continue "
       "debugger default delete do double else enum export extends false final finally float "
       "for function goto if implements import in instanceof int interface long NaN native new "
       "null package private protected prototype public return short start static super switch "
       "synchronized this throw throws transient true try typeof var void while with"},
      {J::NonReservedKey,
       "abs acos action alert align alinkColor All all Anchor anchor anchors appCodeName Applet "
       "applets appName appVersion Area Arguments arguments Array asin atan atan2 back background "
       "bgColor big blink blur body bold Boolean border bottom Button call caller captureEvents "
       "ceil charAt charCodeAt Checkbox checked clear clearInterval clearTimeout click close "
       "closed color complete concat confirm cookie cos current Date defaultChecked "
       "defaultSelected defaultStatus defaultValue description display document domain E "
       "elements Embed embeds enabledPlugin encoding escape eval event exp fgColor filename "
       "FileUpload find fixed Float floor focus fontcolor fontsize Form form forms forward Frame "
       "frames fromCharCode Function getDate getDay getElementById getFullYear getHours "
       "getMilliseconds getMinutes getMonth getSeconds getTime getTimezoneOffset getUTCDate "
       "getUTCDay getUTCFullYear getUTCHours getUTCMilliseconds getUTCMinutes getUTCMonth "
       "getUTCSeconds getYear Global go handleEvent hash height Hidden History history home host "
       "hostname href hspace Image images index indexOf Infinity innerHeight innerWidth input "
       "isFinite isNaN italics java javaEnabled join lastIndexOf lastModified Layer layers left "
       "length Link link linkColor links LN10 LN2 Location location locationbar log LOG10E LOG2E "
       "logon lowsrc match Math max MAX_VALUE menubar method MimeType mimeTypes min MIN_VALUE "
       "moveBy moveTo name Navigator navigator NEGATIVE_INFINITY netscape next Null Number "
       "Object open opener Option options outerHeight outerWidth Packages pageX pageXOffset pageY "
       "pageYOffset parent parse parseFloat parseInt Password pathname personalbar PI platform "
       "Plugin plugins port POSITIVE_INFINITY pow previous print prompt protocol Radio random "
       "referrer refresh RegExp releaseEvents reload replace Reset reset resizeBy resizeTo "
       "reverse right round routeEvent screen scroll scrollbars scrollBy scrollTo search Select "
       "select selected selectedIndex self setDate setFullYear setHours setInterval "
       "setMilliseconds setMinutes setMonth setSeconds setTime setTimeout setUTCDate "
       "setUTCFullYear setUTCHours setUTCMilliseconds setUTCMinutes setUTCMonth setUTCSeconds "
       "setYear sin slice small sort split sqrt SQRT1_2 SQRT2 src status statusbar stop strike "
       "String style sub Submit submit substr substring suffixes sup tags taint taintEnabled tan "
       "target Text text Textarea title toGMTString toLocaleString toLowerCase toolbar top "
       "toSource toString toUpperCase toUTCString type Undefined undefined unescape untaint "
       "unwatch URL userAgent UTC value valueOf visibility vlinkColor vspace watch width Window "
       "window write writeln zIndex"},
      {J::Event,
       "onAbort onBlur onChange onClick onDblClick onError onFocus onKeyDown onKeyPress onKeyUp "
       "onLoad onMouseDown onMouseMove onMouseOut onMouseOver onMouseUp onReset onSelect "
       "onSubmit onUnload"},
  };
  return classes;
}

// Every listed word with its kind; anything else is an identifier.
const std::map<std::string, J::Kind>& KindOfWord() {
  // Built once, on the first call, so a word listed twice is reported as a failure of whichever
  // test calls this first. emplace does not overwrite, so after such a failure the map still holds
  // the class that came first.
  static const std::map<std::string, J::Kind> kinds = [] {
    std::map<std::string, J::Kind> m;
    for (const WordClass& c : WordClasses())
      for (const std::string& w : Words(c.words)) EXPECT_TRUE(m.emplace(w, c.kind).second) << w;
    return m;
  }();
  return kinds;
}

// Gives the text ScanLine should produce for a line made of this one word. "Float" gives
// "NonReservedKey:Float", while "taolf" is not in the map and gives "Identifier:taolf". The word
// must be a single token by itself; one starting with a digit would get a wrong expectation, as
// the scanner would read a number first.
std::string Expected(const std::string& word) {
  // Used only to turn a kind into its name, so it never scans a line and can be shared by all
  // calls.
  static const J names;
  const auto it = KindOfWord().find(word);
  return std::string(names.TokenKindName(it == KindOfWord().end() ? J::Identifier : it->second)) +
         ":" + word;
}

TEST(JScriptScanner, EveryListedWordHasItsClassAndAttribute) {
  J s;
  // Filled from s itself because the check below compares pointers, not attribute names. Pointers
  // taken from a second scanner would not be the same objects.
  const std::map<J::Kind, TTokenAttributes*> attribute = {
      {J::Keyword, s.KeyAttri},
      {J::NonReservedKey, s.NonReservedKeyAttri},
      {J::Event, s.EventAttri}};
  for (const WordClass& c : WordClasses()) {
    for (const std::string& w : Words(c.words)) {
      // SetLine already makes the first token current, so the checks that follow come before any
      // call of Next.
      s.SetLine(w, 1);
      EXPECT_EQ(s.TokenKind(), c.kind) << w;
      EXPECT_EQ(s.TokenText(), w);
      EXPECT_EQ(s.TokenAttribute(), attribute.at(c.kind)) << w;
      // One step must use up the line. This catches a scanner that reports the right word and then
      // yields something more after it.
      s.Next();
      EXPECT_TRUE(s.AtEndOfLine()) << w;
    }
  }
  // The loop can only test words that are still listed. The fixed counts make the test fail when a
  // word is dropped from a list by accident, so adding or removing one means changing the number
  // here too.
  EXPECT_EQ(Words(WordClasses()[0].words).size(), 63u);
  EXPECT_EQ(Words(WordClasses()[1].words).size(), 316u);
  EXPECT_EQ(Words(WordClasses()[2].words).size(), 20u);
}

// Words near a listed one: another case, the same letters in another order
// (same hash and length), or more identifier characters after it. Each is an
// identifier unless it is itself listed ("float" and "Float" both are).
TEST(JScriptScanner, WordsAreMatchedExactly) {
  // "float" becomes "Float" and "Array" becomes "array". The cast to unsigned char is needed
  // because islower, toupper and tolower have undefined behaviour for negative values, which a
  // plain char can hold.
  const auto flipFirst = [](std::string w) {
    const auto c = static_cast<unsigned char>(w[0]);
    w[0] = static_cast<char>(std::islower(c) ? std::toupper(c) : std::tolower(c));
    return w;
  };
  J s;
  // The scanner is reused without a reset, since at the classic level a word leaves nothing open
  // that could change how the next line is read.
  for (const auto& [word, kind] : KindOfWord()) {
    std::string reversed(word.rbegin(), word.rend());
    // A word that ends in a digit would start with one when reversed and be scanned as a number.
    // "LN10" turns into "01NL", so it is tested as "_01NL", which is still one identifier.
    if (!std::isalpha(static_cast<unsigned char>(reversed[0]))) reversed = "_" + reversed;
    // Some variants are the word itself or another listed word: "E" reversed is "E", and Upper
    // leaves "PI" as it is. Expected looks each variant up in the map, so such cases need no
    // exception here.
    for (const std::string& near : {flipFirst(word), Upper(word), Lower(word), reversed, word + "x",
                                    word + "1", word + "_", "_" + word, word + word})
      EXPECT_EQ(ScanLine(s, near), Expected(near)) << word;
  }
}

TEST(JScriptScanner, OddWords) {
  // Tokens are joined by one blank, so a token that is itself a blank shows up as "Space:"
  // followed by two blanks, the first being its text and the second the separator. Thus "var Var"
  // is expected as "Keyword:var Space:  Identifier:Var". The end of the line is not written out.
  const Line cases[] = {
      // Spelled-out examples of case sensitivity.
      {"var Var onClick onclick DOCUMENT",
       "Keyword:var Space:  Identifier:Var Space:  Event:onClick Space:  Identifier:onclick "
       "Space:  Identifier:DOCUMENT"},
      {"float Float null Null",
       "Keyword:float Space:  NonReservedKey:Float Space:  Keyword:null "
       "Space:  NonReservedKey:Null"},
      // The heaviest listed words weigh exactly 252.
      {"getUTCMilliseconds setUTCMilliseconds",
       "NonReservedKey:getUTCMilliseconds Space:  NonReservedKey:setUTCMilliseconds"},
      {"zzzzzzzzzz _ __ _1",
       "Identifier:zzzzzzzzzz Space:  Identifier:_ Space:  Identifier:__ "
       "Space:  Identifier:_1"},
      // Digits weigh nothing but belong to the word.
      {"LN10 LN2 LN3 atan2 atan20",
       "NonReservedKey:LN10 Space:  NonReservedKey:LN2 Space:  Identifier:LN3 Space:  "
       "NonReservedKey:atan2 Space:  Identifier:atan20"},
      {"var$x var\x82", "Keyword:var Unknown:$ Identifier:x Space:  Keyword:var Unknown:\x82"},
      {"document.write", "NonReservedKey:document Symbol:. NonReservedKey:write"},
  };
  J s;
  ExpectLines(s, cases);
}

// One line at a time from a given range, with the range it leaves.
TEST(JScriptScanner, Lines) {
  // The two ranges that matter at the classic level. A block comment left open ends a line in C,
  // while a string left open still ends it in N, so the next line starts as code.
  constexpr int N = J::Normal, C = J::InComment;
  const RangedLine cases[] = {
      {N, "", "", N},
      {C, "", "", C},
      {N, " \t\x01\x1f x", "Space: \t\x01\x1f  Identifier:x", N},
      {N, "abc\0def"s, "Identifier:abc", N},

      // Comments.
      {N, "/* a */ b", "Comment:/* a */ Space:  Identifier:b", N},
      {N, "/**/x", "Comment:/**/ Identifier:x", N},
      {N, "/*/", "Comment:/*/", C},
      {N, "/* open", "Comment:/* open", C},
      {C, "x */ y", "Comment:x */ Space:  Identifier:y", N},
      {C, "*/", "Comment:*/", N},
      {C, "**//*", "Comment:**/ Comment:/*", C},
      {C, "a /* b", "Comment:a /* b", C},
      {N, "/* a */ /* b", "Comment:/* a */ Space:  Comment:/* b", C},
      {N, "// a /* b", "Comment:// a /* b", N},
      {C, "// */ c", "Comment:// */ Space:  Identifier:c", N},
      {N, "///", "Comment:///", N},
      {N, "a/b/=c/", "Identifier:a Symbol:/ Identifier:b Symbol:/= Identifier:c Symbol:/", N},

      // Strings end at an unescaped quote of their own kind or at the end of the line.
      {N, R"("a\"b" x)", R"(String:"a\"b" Space:  Identifier:x)", N},
      {N, R"('it\'s')", R"(String:'it\'s')", N},
      {N, R"("a\\" b)", R"(String:"a\\" b)", N},
      {N, R"("abc)", R"(String:"abc)", N},
      {N, R"('a"b' "c'd")", R"(String:'a"b' Space:  String:"c'd")", N},
      {N, R"(""'')", R"(String:"" String:'')", N},
      {N, R"(")", R"(String:")", N},
      {N, R"("\)", R"(String:"\)", N},
      {N, R"("/*" x)", R"(String:"/*" Space:  Identifier:x)", N},
      // A quote right after the opening one closes the string, unless two follow.
      {N, R"("""a" b)", R"(String:"""a" Space:  Identifier:b)", N},
      {N, R"("""" b)", R"(String:"""" Space:  Identifier:b)", N},
      {N, R"(""")", R"(String:""")", N},
      {N, R"('''x)", R"(String:'''x)", N},

      // Symbols: comparisons are single bytes, a few operators are longer.
      {N, "a == b", "Identifier:a Space:  Symbol:= Symbol:= Space:  Identifier:b", N},
      {N, "!==<=>=", "Symbol:! Symbol:= Symbol:= Symbol:< Symbol:= Symbol:> Symbol:=", N},
      {N, "x += 1", "Identifier:x Space:  Symbol:+= Space:  Number:1", N},
      {N, "a && b", "Identifier:a Space:  Symbol:&& Space:  Identifier:b", N},
      {N, "&&& &= &", "Symbol:&& Symbol:& Space:  Symbol:&= Space:  Symbol:&", N},
      {N, "||| |= |", "Symbol:|| Symbol:| Space:  Symbol:|= Space:  Symbol:|", N},
      {N, "+++ +=+", "Symbol:++ Symbol:+ Space:  Symbol:+= Symbol:+", N},
      {N, "--- -= -> ->>",
       "Symbol:-- Symbol:- Space:  Symbol:-= Space:  Symbol:-> Space:  "
       "Symbol:-> Symbol:>",
       N},
      {N, "**= %%=", "Symbol:* Symbol:*= Space:  Symbol:% Symbol:%=", N},
      {N, "....", "Symbol:... Symbol:.", N},
      {N, ".. .", "Symbol:. Symbol:. Space:  Symbol:.", N},
      {N, "=>", "Symbol:= Symbol:>", N},
      {N, "(){}[],:;?~",
       "Symbol:( Symbol:) Symbol:{ Symbol:} Symbol:[ Symbol:] Symbol:, "
       "Symbol:: Symbol:; Symbol:? Symbol:~",
       N},
      {N, "&\0&"s, "Symbol:&", N},
      {N, ".\0.."s, "Symbol:.", N},

      // Numbers: digits and dots, hexadecimal after "0x"; no sign, no exponent.
      {N, "0x1F 0XaB 1.5", "Number:0x1F Space:  Number:0XaB Space:  Number:1.5", N},
      {N, "1e5", "Number:1 Identifier:e5", N},
      {N, "0xG", "Number:0 Identifier:xG", N},
      {N, "0x", "Number:0 Identifier:x", N},
      {N, "00x1 1x1", "Number:00 Identifier:x1 Space:  Number:1 Identifier:x1", N},
      {N, "0x0x1", "Number:0x0 Identifier:x1", N},
      {N, ".5", "Symbol:. Number:5", N},
      {N, "1.2.3 1. 9.x", "Number:1.2.3 Space:  Number:1. Space:  Number:9. Identifier:x", N},
      {N, "1..5 1...", "Number:1 Symbol:. Symbol:. Number:5 Space:  Number:1 Symbol:...", N},
      {N, "0xfF.a1", "Number:0xfF.a1", N},
      {N, "12ab 0a", "Number:12 Identifier:ab Space:  Number:0 Identifier:a", N},
      {N, "-1", "Symbol:- Number:1", N},

      // Bytes outside the language have a token of their own.
      {N, "#$@\\^`\x7f",
       "Unknown:# Unknown:$ Unknown:@ Unknown:\\ Unknown:^ Unknown:` Unknown:\x7f", N},
      {N, "i += @; // x",
       "Identifier:i Space:  Symbol:+= Space:  Unknown:@ Symbol:; Space:  "
       "Comment:// x",
       N},

      // Line breaks inside a line.
      {N, "a\rb\r\nc\n\rd",
       "Identifier:a Space:\r Identifier:b Space:\r\n Identifier:c "
       "Space:\n Space:\r Identifier:d",
       N},
      {N, " \t\r\n", "Space: \t Space:\r\n", N},
      {N, "\"ab\ncd\"", "String:\"ab\n Identifier:cd String:\"", N},
      {N, "'ab\r\nc", "String:'ab\r Space:\n Identifier:c", N},
      {N, "// x\r\ny", "Comment:// x Space:\r\n Identifier:y", N},
      {N, "/* a\nb */ c", "Comment:/* a Comment:\nb */ Space:  Identifier:c", N},
      {N, "/*\n", "Comment:/* Comment:\n", C},
      {C, "\r\n\r\n", "Comment:\r Comment:\n Comment:\r Comment:\n", C},
      {C, "\n*/", "Comment:\n*/", N},
      {C, "\r*\n/", "Comment:\r* Comment:\n/", C},

      // Range values other than InComment are kept and act like Normal.
      {7, "a /* b */", "Identifier:a Space:  Comment:/* b */", N},
      {7, "a", "Identifier:a", 7},
      {-1, "*/", "Symbol:* Symbol:/", -1},
  };
  J s;
  ExpectLines(s, cases);
}

TEST(JScriptScanner, MultiByteCharacters) {
  // Each case names its encoding, because the same bytes split differently: 0x82 0xA0 is one
  // character and one token in Shift-JIS, but two stray bytes and two tokens in UTF-8. A lead byte
  // without a valid continuation becomes a token of one byte, as in "\xe3\x81x", where the two
  // bytes are separate and the x is still read as an identifier.
  const EncodedLine cases[] = {
      {Encoding::ShiftJis, "\x82\xa0\x88\x9fx", "Unknown:\x82\xa0 Unknown:\x88\x9f Identifier:x"},
      {Encoding::ShiftJis, "a\x82", "Identifier:a Unknown:\x82"},
      {Encoding::ShiftJis, "\x83|\xe0x", "Unknown:\x83| Unknown:\xe0x"},
      {Encoding::ShiftJis, "\x80\xa0\xfd\xff",
       "Unknown:\x80 Unknown:\xa0 Unknown:\xfd Unknown:\xff"},
      // The second byte of "ソ" is a backslash: before a closing quote it
      // keeps the string open.
      {Encoding::ShiftJis, "'\x83\\' + x", "String:'\x83\\' + x"},
      {Encoding::ShiftJis, "/*\x83*/ //\x82\xa0", "Comment:/*\x83*/ Space:  Comment://\x82\xa0"},
      {Encoding::Utf8, "\xe3\x81\x82x\xc3\xa9",
       "Unknown:\xe3\x81\x82 Identifier:x Unknown:\xc3\xa9"},
      {Encoding::Utf8, "\xf0\x9f\x98\x80", "Unknown:\xf0\x9f\x98\x80"},
      {Encoding::Utf8, "\x82\xa0", "Unknown:\x82 Unknown:\xa0"},
      {Encoding::Utf8, "\xe3\x81x", "Unknown:\xe3 Unknown:\x81 Identifier:x"},
      {Encoding::Utf8, "\"\xe3\x81\x82\"", "String:\"\xe3\x81\x82\""},
  };
  J s;
  ExpectLines(s, cases);
}

// The attribute of a token of every kind; Unknown tokens and the end of the
// line have none.
TEST(JScriptScanner, AttributeOfEachKind) {
  // Each row gives the starting range, a line, the kind of its first token and the name of that
  // token's attribute, with "" for none. Kind and attribute names need not agree: a Keyword token
  // has the attribute "Reserved word".
  const KindCase cases[] = {
      {J::Normal, "/**/", "Comment", "Comment"},
      {J::Normal, "x", "Identifier", "Identifier"},
      {J::Normal, "var", "Keyword", "Reserved word"},
      {J::Normal, "", "EndOfLine", ""},
      {J::Normal, "1", "Number", "Number"},
      {J::Normal, " ", "Space", "Space"},
      {J::Normal, "'a'", "String", "String"},
      {J::Normal, ";", "Symbol", "Symbol"},
      {J::Normal, "#", "Unknown", ""},
      {J::Normal, "\xff", "Unknown", ""},
      {J::Normal, "window", "NonReservedKey", "Non-reserved keyword"},
      {J::Normal, "onLoad", "Event", "Event"},
  };
  J s;
  ExpectKinds(s, cases);
}

// --- The current syntax ---

struct CurrentScanner : J {
  // A plain J starts at the classic level, so the level is raised here, in the constructor body,
  // once the base scanner is complete. The tests below can then construct it and scan at once.
  CurrentScanner() { SetSyntax(SyntaxLevel::Current); }
};

// What a line's last token leaves, as the current range holds it (bits 4-7).
constexpr int kValue = 1 << 4;

// A line read at both levels, from the initial range.
struct TwoLevelLine {
  // Scanned unchanged by both scanners, so a difference between the two expectations comes from
  // the syntax level alone.
  std::string line;
  std::string current;
  std::string classic;  // "" where the classic reading is not the point
};

// What a "/" means depends on the token before it. After a name, a number, "this", a closing
// parenthesis or bracket, or a postfix "++" it divides; after an operator, "(", "return" or
// "typeof" it opens a regular expression. A "}" likewise depends on nesting: in "`${ {a:{}} }`"
// the first two close plain braces and are symbols, and only the third, with no brace left open,
// ends the substitution and returns to template text.
TEST(JScriptScanner, CurrentConstructsAndTheirClassicReading) {
  const TwoLevelLine cases[] = {
      // Words: today's reserved and contextual ones, the old ones no more.
      {"let x = await y",
       "Keyword:let Space:  Identifier:x Space:  Symbol:= Space:  Keyword:await "
       "Space:  Identifier:y",
       "Identifier:let Space:  Identifier:x Space:  Symbol:= Space:  Identifier:await Space:  "
       "Identifier:y"},
      {"int float goto NaN",
       "Identifier:int Space:  Identifier:float Space:  Identifier:goto "
       "Space:  NonReservedKey:NaN",
       "Keyword:int Space:  Keyword:float Space:  Keyword:goto Space:  Keyword:NaN"},
      {"for (a of b)",
       "Keyword:for Space:  Symbol:( Identifier:a Space:  Keyword:of Space:  "
       "Identifier:b Symbol:)",
       ""},
      {"of = get(set)",
       "Identifier:of Space:  Symbol:= Space:  Identifier:get Symbol:( "
       "Identifier:set Symbol:)",
       ""},
      {"get #a() {}",
       "Keyword:get Space:  PrivateName:#a Symbol:( Symbol:) Space:  Symbol:{ "
       "Symbol:}",
       "Identifier:get Space:  Unknown:# Identifier:a Symbol:( Symbol:) Space:  Symbol:{ Symbol:}"},
      {"async () => 1",
       "Keyword:async Space:  Symbol:( Symbol:) Space:  Symbol:=> Space:  Number:1", ""},
      {"async.map", "Identifier:async Symbol:. Identifier:map", ""},
      {"x.default.new y.catch()",
       "Identifier:x Symbol:. Identifier:default Symbol:. "
       "Identifier:new Space:  Identifier:y Symbol:. Identifier:catch "
       "Symbol:( Symbol:)",
       ""},
      {"x.write?.length",
       "Identifier:x Symbol:. NonReservedKey:write Symbol:?. "
       "NonReservedKey:length",
       ""},
      {"new.target import.meta x.target",
       "Keyword:new Symbol:. Keyword:target Space:  Keyword:import Symbol:. Keyword:meta Space:  "
       "Identifier:x Symbol:. NonReservedKey:target",
       ""},
      {"$ $x _$", "Identifier:$ Space:  Identifier:$x Space:  Identifier:_$",
       "Unknown:$ Space:  Unknown:$ Identifier:x Space:  Identifier:_ Unknown:$"},
      {"Promise globalThis", "NonReservedKey:Promise Space:  NonReservedKey:globalThis",
       "Identifier:Promise Space:  Identifier:globalThis"},
      // Numbers.
      {"1_000 12n 0b1 0o7 0xFn",
       "Number:1_000 Space:  Number:12n Space:  Number:0b1 Space:  "
       "Number:0o7 Space:  Number:0xFn",
       "Number:1 Identifier:_000 Space:  Number:12 Identifier:n Space:  Number:0 Identifier:b1 "
       "Space:  Number:0 Identifier:o7 Space:  Number:0xF Identifier:n"},
      {"1e5 .5e-1 1.e2", "Number:1e5 Space:  Number:.5e-1 Space:  Number:1.e2",
       "Number:1 Identifier:e5 Space:  Symbol:. Number:5 Identifier:e Symbol:- Number:1 Space:  "
       "Number:1. Identifier:e2"},
      {"0b2 0x_1 1_", "Number:0 Identifier:b2 Space:  Number:0 Identifier:x_1 Space:  Number:1_",
       ""},
      // Operators.
      {"a?.b ?? c ?\?= d",
       "Identifier:a Symbol:?. Identifier:b Space:  Symbol:?? Space:  "
       "Identifier:c Space:  Symbol:?\?= Space:  Identifier:d",
       "Identifier:a Symbol:? Symbol:. Identifier:b Space:  Symbol:? Symbol:? Space:  "
       "Identifier:c Space:  Symbol:? Symbol:? Symbol:= Space:  Identifier:d"},
      {"a?.5:1", "Identifier:a Symbol:? Number:.5 Symbol:: Number:1", ""},
      {"a**=b&&=c||=d",
       "Identifier:a Symbol:**= Identifier:b Symbol:&&= Identifier:c "
       "Symbol:||= Identifier:d",
       ""},
      {"a===b!==c=>d>>>=e",
       "Identifier:a Symbol:=== Identifier:b Symbol:!== Identifier:c "
       "Symbol:=> Identifier:d Symbol:>>>= Identifier:e",
       ""},
      {"a^b->c", "Identifier:a Symbol:^ Identifier:b Symbol:- Symbol:> Identifier:c",
       "Identifier:a Unknown:^ Identifier:b Symbol:-> Identifier:c"},
      // Strings: escapes end where they should.
      {R"("a\\" + 'b\'c')", R"(String:"a\\" Space:  Symbol:+ Space:  String:'b\'c')",
       R"(String:"a\\" + 'b\'c')"},
      {R"("" + '')", R"(String:"" Space:  Symbol:+ Space:  String:'')", ""},
      // Regular expressions and division.
      {"x = /a[/]b\\/c/gu.test(s)",
       "Identifier:x Space:  Symbol:= Space:  "
       "Regex:/a[/]b\\/c/gu Symbol:. Identifier:test Symbol:( "
       "Identifier:s Symbol:)",
       ""},
      {"a / b / c",
       "Identifier:a Space:  Symbol:/ Space:  Identifier:b Space:  Symbol:/ Space:  "
       "Identifier:c",
       ""},
      {"(a) / 2, x[0] /= 2, 1 / 2",
       "Symbol:( Identifier:a Symbol:) Space:  Symbol:/ Space:  "
       "Number:2 Symbol:, Space:  Identifier:x Symbol:[ Number:0 "
       "Symbol:] Space:  Symbol:/= Space:  Number:2 Symbol:, "
       "Space:  Number:1 Space:  Symbol:/ Space:  Number:2",
       ""},
      {"return /x/; typeof /y/",
       "Keyword:return Space:  Regex:/x/ Symbol:; Space:  "
       "Keyword:typeof Space:  Regex:/y/",
       ""},
      {"this / 2; i++ / 2; (/=/)",
       "Keyword:this Space:  Symbol:/ Space:  Number:2 Symbol:; "
       "Space:  Identifier:i Symbol:++ Space:  Symbol:/ Space:  "
       "Number:2 Symbol:; Space:  Symbol:( Regex:/=/ Symbol:)",
       ""},
      {"/re/x", "Regex:/re/ Identifier:x", ""},
      {"/open [/", "Regex:/open [/", "Symbol:/ NonReservedKey:open Space:  Symbol:[ Symbol:/"},
      // Templates within a line.
      {"`a${b}c`", "Template:`a Substitution:${ Identifier:b Substitution:} Template:c`",
       "Unknown:` Identifier:a Unknown:$ Symbol:{ Identifier:b Symbol:} Identifier:c Unknown:`"},
      {"`${`${1}`}`",
       "Template:` Substitution:${ Template:` Substitution:${ Number:1 "
       "Substitution:} Template:` Substitution:} Template:`",
       ""},
      {"`${ {a:{}} }`",
       "Template:` Substitution:${ Space:  Symbol:{ Identifier:a Symbol:: "
       "Symbol:{ Symbol:} Symbol:} Space:  Substitution:} Template:`",
       ""},
      {R"(`\` \${x} $ {y}`)", R"(Template:`\` \${x} $ {y}`)", ""},
      {"x}`", "Identifier:x Symbol:} Template:`", ""},
      // Private names, the hashbang line and bytes still out of place.
      {"this.#x = #y in o",
       "Keyword:this Symbol:. PrivateName:#x Space:  Symbol:= Space:  "
       "PrivateName:#y Space:  Keyword:in Space:  Identifier:o",
       ""},
      {"#!/usr/bin/env node", "Comment:#!/usr/bin/env node",
       "Unknown:# Symbol:! Symbol:/ Identifier:usr Symbol:/ Identifier:bin Symbol:/ "
       "Identifier:env Space:  Identifier:node"},
      {"a #! b # @ \\",
       "Identifier:a Space:  Unknown:# Symbol:! Space:  Identifier:b Space:  "
       "Unknown:# Space:  Unknown:@ Space:  Unknown:\\",
       ""},
  };
  CurrentScanner current;
  J classic;
  for (const TwoLevelLine& c : cases) {
    // Needed before each case, since some lines leave something open. "x}`" ends inside a
    // template, and without the reset the next line would be read as template text.
    current.ResetRange();
    EXPECT_EQ(ScanLine(current, c.line), c.current) << c.line;
    // An empty string means not checked, so this table cannot state that the classic level yields
    // no tokens for a line.
    if (c.classic.empty()) continue;
    classic.ResetRange();
    EXPECT_EQ(ScanLine(classic, c.line), c.classic) << c.line;
  }
}

TEST(JScriptScanner, CurrentReservedWordsAndBuiltIns) {
  CurrentScanner s;
  // Words whose class depends on their neighbours, such as "of", "get" and "async", are not in
  // this list, because a line holding just the word could not show it. They are covered by the
  // table of the test above.
  const std::string keywords =
      "await break case catch class const continue debugger default delete do else enum export "
      "extends false finally for function if import in instanceof new null return super switch "
      "this throw true try typeof var void while with yield let static implements interface "
      "package private protected public";
  // Nothing resets the range between words, so each word is scanned with whatever the previous one
  // left as the token before it. That must not change the class of the words listed here.
  for (const std::string& w : Words(keywords)) EXPECT_EQ(ScanLine(s, w), "Keyword:" + w);
  const std::string noLongerReserved =
      "abstract boolean byte char double final float goto int long native short synchronized "
      "throws transient start";
  for (const std::string& w : Words(noLongerReserved)) EXPECT_EQ(ScanLine(s, w), "Identifier:" + w);
  // The first four, "callee", "constructor", "prototype" and "NaN", are keywords at the classic
  // level and change class here, unlike "document", "window" and "Array", which are non-reserved
  // keys at both.
  const std::string builtIns =
      "callee constructor prototype NaN Promise Symbol Map Set WeakMap WeakSet WeakRef "
      "FinalizationRegistry Proxy Reflect JSON BigInt BigInt64Array Uint8ClampedArray Intl "
      "AggregateError globalThis console document window Array";
  for (const std::string& w : Words(builtIns)) EXPECT_EQ(ScanLine(s, w), "NonReservedKey:" + w);
  EXPECT_EQ(ScanLine(s, "onClick"), "Event:onClick");
}

// Range values: the state in bits 0-3, what came before in bits 4-7,
// small nestings from bit 8.
constexpr int kInTemplate = J::InTemplate;
// The range part for a single open substitution that has this many plain braces open inside it.
// Bit 8 says that the nesting is held in the range itself, and the brace count starts at bit 11:
// Nest1(0) is 256 and Nest1(1) is 256 + 2048 = 2304. The state and the kind of the last token are
// added with "|".
constexpr int Nest1(int braces) {
  return 1 << 8 | braces << 11;
}

TEST(JScriptScanner, CurrentConstructsOverLines) {
  // Each inner list is one text, read line by line, with the range every line must leave. In the
  // first text the fourth line leaves 16 + 256 + 512 + 2048: a value came last, the nesting is in
  // the range, it is two deep, and the outer substitution has one brace open. The fifth line
  // undoes this in order: the first "}" ends the inner substitution, the backquote its template,
  // the next "}" the plain brace, and the last one the outer substitution.
  const std::vector<TextLine> texts[] = {
      {{"x = `one", "Identifier:x Space:  Symbol:= Space:  Template:`one", kInTemplate},
       {"", "", kInTemplate},
       {"two ${ a +", "Template:two  Substitution:${ Space:  Identifier:a Space:  Symbol:+",
        Nest1(0)},
       {"{ b: `in ${ c",
        "Symbol:{ Space:  Identifier:b Symbol:: Space:  Template:`in  "
        "Substitution:${ Space:  Identifier:c",
        kValue | 1 << 8 | 1 << 9 | 1 << 11},
       {"} ` } } three`;",
        "Substitution:} Template: ` Space:  Symbol:} Space:  Substitution:} "
        "Template: three` Symbol:;",
        0}},
      // A comment inside a substitution keeps its nesting.
      {{"`${ /* }", "Template:` Substitution:${ Space:  Comment:/* }", J::InComment | Nest1(0)},
       {"*/ 1 }`", "Comment:*/ Space:  Number:1 Space:  Substitution:} Template:`", kValue}},
      // A backslash at the line's end continues a string.
      {{R"(s = "a\)", R"(Identifier:s Space:  Symbol:= Space:  String:"a\)",
        J::InDoubleString | kValue},
       {R"(b\)", R"(String:b\)", J::InDoubleString | kValue},
       {R"(c" + 'd)", R"(String:c" Space:  Symbol:+ Space:  String:'d)", kValue},
       {"e'", "Identifier:e String:'", kValue}},
      // A "/" opening a line divides after a value and starts a regular
      // expression after an operator.
      {{"width", "NonReservedKey:width", kValue},
       {"  / count / 2",
        "Space:   Symbol:/ Space:  Identifier:count Space:  Symbol:/ Space:  "
        "Number:2",
        kValue},
       {"x =", "Identifier:x Space:  Symbol:=", 0},
       {"  /re/g", "Space:   Regex:/re/g", kValue}},
  };
  CurrentScanner s;
  ExpectTexts(s, texts);
}

// A line that opens substitutions deeper than a range holds, read on by a
// twin from the range alone.
TEST(JScriptScanner, DeepNestingGoesThroughThePool) {
  // Five templates, each with a substitution that holds two open braces. The closing line mirrors
  // it per level: "}}" for the braces, "}" for the substitution and a backquote for the template.
  // Both strings need the same number of rounds, or the closing line would not end outside
  // everything.
  std::string open;
  for (int i = 0; i < 5; ++i) open += "`${ {{ ";
  std::string close;
  for (int i = 0; i < 5; ++i) close += "}} }` ";
  CurrentScanner s, twin;
  ScanLine(s, open);
  const int range = s.GetRange();
  // The low byte is the state and what came before. The line stops in code, inside a substitution,
  // and its last token is "{", which is not a value, so both parts are zero and only the nesting
  // is left in the higher bits.
  EXPECT_EQ(range & 0xFF, 0);
  EXPECT_EQ(range >> 8 & 1, 0) << "in the pool, not in the range";
  // The twin has not seen the opening line; the number is all it gets. It can only close the
  // nesting correctly if the number leads to the stored nesting from any scanner, and giving the
  // same number back shows that it is kept as it was.
  twin.SetRange(range);
  EXPECT_EQ(twin.GetRange(), range);
  const std::string tokens = ScanLine(twin, close);
  // The last backquote completes a template, which counts as a value, and the blank after it does
  // not change that. No nesting bits may remain.
  EXPECT_EQ(twin.GetRange(), kValue);
  // The scanner that read the opening line itself must go on in the same way as the one that only
  // received the range.
  EXPECT_EQ(ScanLine(s, close), tokens);
  // Two Symbol tokens between two Substitution ends show that the brace count was restored
  // separately for each level.
  EXPECT_NE(tokens.find("Substitution:} Template:` Space:  Symbol:} Symbol:} Space:  "
                        "Substitution:} Template:`"),
            std::string::npos)
      << tokens;
  EXPECT_EQ(tokens.find("Unknown"), std::string::npos) << tokens;
}

// Past the deepest nesting kept, "${" is template text; the text still
// ends at its backquote.
TEST(JScriptScanner, NestingStopsAtItsLimit) {
  std::string line;
  // The "<=" opens one template more than the limit allows. The last "${" is therefore the one
  // that must not become a substitution.
  for (int i = 0; i <= J::kMaxNesting; ++i) line += "`${";
  CurrentScanner s;
  const std::string tokens = ScanLine(s, line + "x`");
  std::size_t opened = 0;
  // The step by one after a match makes the next search start behind it; otherwise find would
  // return the same position for ever.
  for (std::size_t at = 0; (at = tokens.find("Substitution:${", at)) != std::string::npos; ++at)
    ++opened;
  EXPECT_EQ(opened, static_cast<std::size_t>(J::kMaxNesting));
  // The innermost template is one token from its backquote to the closing one, with the refused
  // "${" and the x as plain text.
  EXPECT_NE(tokens.find("Template:`${x`"), std::string::npos) << tokens;
  // Closing them all leaves the code outside again.
  std::string close;
  // One round fewer than above, because the extra template already ended on its own line. Each
  // "}`" closes one substitution and then the template around it.
  for (int i = 0; i < J::kMaxNesting; ++i) close += "}`";
  ScanLine(s, close + ";");
  // The mask keeps just the state bits, so this checks that no template is left open and says
  // nothing about the other bits.
  EXPECT_EQ(s.GetRange() & 0xF, J::Normal);
}

// A value this scanner never gives reads as Normal; the classic level keeps
// any value as it is.
TEST(JScriptScanner, CurrentRangesItDidNotGive) {
  CurrentScanner s;
  // The values cover different parts of a range: the low bits alone, all bits set, nestings marked
  // as held in the range with further bits that do not fit, and high bits with bit 8 clear, as for
  // a nesting in the pool.
  for (const int value : {5, 0x7F, -1, 1 << 8 | 3 << 9, 1 << 8 | 1 << 30, 0x3FFFF << 9}) {
    s.SetRange(value);
    EXPECT_EQ(ScanLine(s, "a / b"), "Identifier:a Space:  Symbol:/ Space:  Identifier:b") << value;
    // After the line the range is 16, the mark for a value and nothing else, so no part of the odd
    // number is carried on to later lines.
    EXPECT_EQ(s.GetRange(), kValue) << value;
  }
  J classic;
  // The classic level does not divide a range into bit fields, so the number must come back whole.
  classic.SetRange(0x1234);
  EXPECT_EQ(classic.GetRange(), 0x1234);
}

TEST(JScriptScanner, CurrentAttributesOnlyAtTheCurrentLevel) {
  J s;
  // Reads s by reference on every call, so it shows the attributes of the level that is set at
  // that moment. Each name is followed by a comma, the last one too.
  const auto names = [&] {
    std::string out;
    for (int i = 0; i < s.AttributeCount(); ++i) out += s.AttributeAt(i)->Name() + ",";
    return out;
  };
  const std::string classic =
      "Comment,Event,Identifier,Non-reserved keyword,Number,Reserved word,Space,String,Symbol,";
  EXPECT_EQ(names(), classic);
  s.SetSyntax(SyntaxLevel::Current);
  // The additional attributes appear at their places in the alphabet, not at the end. "Reserved
  // word" moves from index 5 to 7, so an index obtained at one level must not be used at the
  // other.
  EXPECT_EQ(names(),
            "Comment,Event,Identifier,Non-reserved keyword,Number,Private name,Regular "
            "expression,Reserved word,Space,String,Substitution,Symbol,Template,");
  // The Substitution row has to start inside a template: only there is "${" the first token. From
  // Normal a backquote would have to come first, and the check would see the Template token
  // instead.
  const KindCase cases[] = {
      {J::Normal, "`a`", "Template", "Template"},
      {J::Normal, "`${a}`", "Template", "Template"},
      {J::InTemplate, "${a}`", "Substitution", "Substitution"},
      {J::Normal, "/a/", "Regex", "Regular expression"},
      {J::Normal, "#a", "PrivateName", "Private name"},
      {J::Normal, "#", "Unknown", ""},
  };
  ExpectKinds(s, cases);
  // Going back on the same scanner must hide the added attributes again and also undo the scanning
  // rules: the backquote is once more an unknown byte.
  s.SetSyntax(SyntaxLevel::Classic);
  EXPECT_EQ(names(), classic);
  EXPECT_EQ(ScanLine(s, "`a`"), "Unknown:` Identifier:a Unknown:`");
}

}  // namespace
}  // namespace corvane

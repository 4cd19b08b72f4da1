#include "scanners/foxpro_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using F = TFoxproScanner;

// Every command and function word, full and shortened forms.
constexpr const char* kKeywordList =
    "_msysmenu _screen abs accept acti activate again alias all alltrim alternate and "
    "ansi ansitooem aplabout appe append array asc at atan atline autosave backcolor bar "
    "barcount barprompt begin bell between blan blank blink blocksize bof border bott "
    "bottom box brow browse brstatus build call cancel capslock caption carry case "
    "century chr class classlib clear clock clos close collate color comm command "
    "commands compatible confirm console copy create curdir currency cursor database "
    "databases date debug decimals default define dele delete deleted delimite "
    "delimiters development device dim dimension display do dohistory echo edit else "
    "empty endcase enddo endfor endif endproc endscan eof escape event events exact "
    "exclusive fclose fcount fcreate field fields file files fill filter fixed fopen for "
    "format fputs from fullpath func functi function fwrite gath gather get go headings "
    "help helpfilter hours if index insert intensity into key keycomp library local "
    "locate lock logerrors macdesktop machelp mackey margin mark memo memowidth memvar "
    "menu message modal modi modify mouse multilocks near next nocptrans not notify "
    "nowait odometer of off on optimize or order otherwise palette para parameter "
    "parameters path pdsetup point printer private proc proced procedure prompt public "
    "push quit read readborder recno refresh region regional rela relati relation "
    "release repl repla replace reprocess resource retu return rgb safety say scan scat "
    "scatt scatter scheme schemes scoreboard screen seek sele select separator set "
    "shadows skip space status step sticky store str sysmenu table tag talk text "
    "textmerge this thisform to top topic trbetween typeahead udfparms unique use val "
    "view volume wait while window with xcmdfile year";

std::string Capitalised(std::string s) {
  for (char& c : s) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      break;
    }
  }
  return s;
}

TEST(FoxproScanner, EveryKeywordInAnyCase) {
  F s;
  for (const std::string& w : Words(kKeywordList)) {
    for (const std::string& form : {w, Upper(w), Capitalised(w)})
      EXPECT_EQ(ScanLine(s, form), "Keyword:" + form);
  }
}

// Words that share a keyword's letters, hash or beginning but are not in the
// list: the comparison must look at every letter and at the length.
TEST(FoxproScanner, NearKeywordsAreIdentifiers) {
  F s;
  const std::vector<std::string> keywords = Words(kKeywordList);
  const std::set<std::string> listed(keywords.begin(), keywords.end());
  for (const std::string& w : keywords) {
    EXPECT_EQ(ScanLine(s, w + "1"), "Identifier:" + w + "1");
    EXPECT_EQ(ScanLine(s, w + "_"), "Identifier:" + w + "_");
    std::string reversed(w.rbegin(), w.rend());  // same hash, same length
    if (!listed.contains(reversed)) {
      EXPECT_EQ(ScanLine(s, reversed), "Identifier:" + reversed);
    }
    for (std::size_t n = 1; n < w.size(); ++n) {
      const std::string prefix = w.substr(0, n);
      if (!listed.contains(prefix)) {
        EXPECT_EQ(ScanLine(s, prefix), "Identifier:" + prefix);
      }
    }
  }
  for (const char* w : {"NOTE", "replac", "DIME", "ENDFUNC", "x", "zzzzzzzzzz", "_msysmenus"})
    EXPECT_EQ(ScanLine(s, w), std::string("Identifier:") + w);
}

// What a line can hold besides ordinary text: line-break characters, a NUL,
// dotted words cut off by the end of the line, a lone "&" or "*" at the end.
TEST(FoxproScanner, LineEdges) {
  const Line cases[] = {
      {"", ""},
      {std::string("ab\0cd", 5), "Identifier:ab"},
      {std::string("\"ab\0\"", 5), "String:\"ab"},
      {"a\rb", "Identifier:a Space:\r Identifier:b"},
      {"a\r\nb", "Identifier:a Space:\r\n Identifier:b"},
      {"a\n\rb", "Identifier:a Space:\n Space:\r Identifier:b"},
      {"* note\rx", "Comment:* note Space:\r Identifier:x"},
      {"&& note\nx", "Comment:&& note Space:\n Identifier:x"},
      // An open string stops at a line break and takes it as its last byte.
      {"\"ab\rc", "String:\"ab\r Identifier:c"},
      {"'ab\nc", "String:'ab\n Identifier:c"},
      // A backslash carries a double-quoted or brace string over a line feed.
      {"\"a\\\nb\" x", "String:\"a\\\nb\" Space:  Identifier:x"},
      {"{a\\\nb} x", "String:{a\\\nb} Space:  Identifier:x"},
      {"'a\\\nb'", "String:'a\\\n Identifier:b String:'"},
      {"\"a\\", "String:\"a\\"},
      {".", "Symbol:."},
      {".T", "Symbol:. Identifier:T"},
      {".AN", "Symbol:. Identifier:AN"},
      {".NOT", "Symbol:. Keyword:NOT"},
      {".o", "Symbol:. Identifier:o"},
      {"&", "Symbol:&"},
      {"x *", "Identifier:x Space:  Symbol:*"},
      {"<<", "Symbol:<<"},
      {">", "Symbol:>"},
      {"1.", "Number:1."},
      {"\"\"\"", "String:\"\"\""},
      {"\x01\x0b\x0c\x1f \t", "Space:\x01\x0b\x0c\x1f \t"},
      {"\x7f\xff", "Unknown:\x7f Unknown:\xff"},
  };
  F s;
  ExpectLines(s, cases);
}

// Nothing is carried between lines: open strings end with their line, and
// the range stays 0 whatever it is set to.
TEST(FoxproScanner, NoStateBetweenLines) {
  F s;
  EXPECT_EQ(ScanLine(s, "? \"open"), "Symbol:? Space:  String:\"open");
  EXPECT_EQ(s.GetRange(), 0);
  EXPECT_EQ(ScanLine(s, "x\""), "Identifier:x String:\"");
  EXPECT_EQ(ScanLine(s, "{open"), "String:{open");
  EXPECT_EQ(ScanLine(s, "x}"), "Identifier:x Unknown:}");
  s.SetRange(5);
  EXPECT_EQ(s.GetRange(), 0);
  s.ResetRange();
  EXPECT_EQ(s.GetRange(), 0);
}

TEST(FoxproScanner, DoubleByteCharactersByEncoding) {
  F s;
  // Shift-JIS: a lead byte takes the next byte, even a backslash or letter.
  EXPECT_EQ(ScanLine(s, "x\x95\\y\x83Rz"),
            "Identifier:x Unknown:\x95\\ Identifier:y Unknown:\x83R Identifier:z");
  EXPECT_EQ(ScanLine(s, "x\x95"), "Identifier:x Unknown:\x95");
  EXPECT_EQ(ScanLine(s, "\xa0\xfd"), "Unknown:\xa0 Unknown:\xfd");
  s.SetTextEncoding(Encoding::Utf8);
  EXPECT_EQ(ScanLine(s, "\xe6\xbc\xa2\xe5\xad"), "Unknown:\xe6\xbc\xa2 Unknown:\xe5 Unknown:\xad");
  EXPECT_EQ(ScanLine(s, "\x95\\"), "Unknown:\x95 Unknown:\\");
}

// Each kind is shown with its attribute; "@" is a keyword and unknown bytes
// look like identifiers.
TEST(FoxproScanner, AttributeOfEachKind) {
  const KindCase cases[] = {
      {0, "* c", "Comment", "Comment"},       {0, "abc", "Identifier", "Identifier"},
      {0, "use", "Keyword", "Reserved word"}, {0, "@", "Keyword", "Reserved word"},
      {0, "12", "Number", "Number"},          {0, " ", "Space", "Space"},
      {0, "'s'", "String", "String"},         {0, ".or.", "Symbol", "Symbol"},
      {0, "#", "Unknown", "Identifier"},      {0, "", "EndOfLine", ""},
  };
  F s;
  ExpectKinds(s, cases);
}

}  // namespace
}  // namespace corvane

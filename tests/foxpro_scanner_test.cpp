#include "scanners/foxpro_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "test_util.h"

namespace corvane {
namespace {

using test::ScanLine;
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
  struct Case {
    std::string line;
    const char* tokens;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
}

TEST(FoxproScanner, EndOfLineStays) {
  F s;
  s.SetLine("x", 0);
  s.Next();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.AtEndOfLine());
    EXPECT_EQ(s.TokenKind(), F::EndOfLine);
    EXPECT_EQ(s.TokenAttribute(), nullptr);
    EXPECT_EQ(s.TokenStart(), 1);
    EXPECT_EQ(s.TokenText(), "");
    s.Next();
  }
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

TEST(FoxproScanner, TokenAttributesByKind) {
  F s;
  struct Case {
    const char* line;
    F::Kind kind;
    TTokenAttributes* attr;
  };
  const Case cases[] = {
      {"* c", F::Comment, s.CommentAttri},  {"abc", F::Identifier, s.IdentifierAttri},
      {"use", F::Keyword, s.KeyAttri},      {"@", F::Keyword, s.KeyAttri},
      {"12", F::Number, s.NumberAttri},     {" ", F::Space, s.SpaceAttri},
      {"'s'", F::String, s.StringAttri},    {".or.", F::Symbol, s.SymbolAttri},
      {"#", F::Unknown, s.IdentifierAttri},
  };
  for (const Case& c : cases) {
    s.SetLine(c.line, 0);
    EXPECT_EQ(s.TokenKind(), c.kind) << c.line;
    EXPECT_EQ(s.TokenAttribute(), c.attr) << c.line;
  }
}

TEST(FoxproScanner, Identity) {
  F s;
  EXPECT_EQ(s.LanguageName(), "Foxpro");
  EXPECT_EQ(s.DefaultFilter(), "Foxpro Files (*.prg)|*.prg");
  EXPECT_EQ(s.SampleSource(), "");
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(s.IdentifierChars().test(static_cast<std::size_t>(c)),
              std::isalnum(c) != 0 || c == '_')
        << c;
  const char* names[] = {"Comment", "Identifier", "Keyword", "EndOfLine", "Number",
                         "Space",   "String",     "Symbol",  "Unknown"};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(s.TokenKindName(k), names[k]) << k;
  EXPECT_EQ(s.TokenKindName(9), "");
  EXPECT_EQ(s.TokenKindName(-1), "");
}

TEST(FoxproScanner, AttributesAreListedByNameWithoutColours) {
  F s;
  const std::pair<const char*, TTokenAttributes*> expected[] = {
      {"Comment", s.CommentAttri},   {"Identifier", s.IdentifierAttri}, {"Number", s.NumberAttri},
      {"Reserved word", s.KeyAttri}, {"Space", s.SpaceAttri},           {"String", s.StringAttri},
      {"Symbol", s.SymbolAttri},
  };
  ASSERT_EQ(s.AttributeCount(), 7);
  for (int i = 0; i < 7; ++i) {
    const auto& [name, attr] = expected[i];
    EXPECT_EQ(s.AttributeAt(i), attr) << i;
    EXPECT_EQ(attr->Name(), name);
    EXPECT_EQ(attr->Foreground(), clNone) << name;
    EXPECT_EQ(attr->Background(), clNone) << name;
    EXPECT_EQ(attr->Style(), 0) << name;
  }
  EXPECT_EQ(s.AttributeAt(7), nullptr);

  const TTokenAttributes* roles[] = {s.CommentAttri, s.IdentifierAttri, s.KeyAttri,
                                     s.StringAttri,  s.SpaceAttri,      s.SymbolAttri};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);

  int calls = 0;
  s.HookChange([&](TCustomScanner&) { ++calls; });
  s.KeyAttri->SetStyle(fsBold);
  s.CommentAttri->SetForeground(clGreen);
  EXPECT_EQ(calls, 2);
}

TEST(FoxproScanner, MainWindowInstance) {
  const TScannerCatalogue catalogue;
  auto* s = dynamic_cast<F*>(catalogue.Instance("FOXPRO"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->DefaultFilter(), "Foxpro ファイル  (*.prg)|*.prg");
  for (int i = 0; i < s->AttributeCount(); ++i) {
    EXPECT_EQ(s->AttributeAt(i)->Foreground(), clNone);
    EXPECT_EQ(s->AttributeAt(i)->Background(), clNone);
    EXPECT_EQ(s->AttributeAt(i)->Style(), 0);
  }
}

}  // namespace
}  // namespace corvane

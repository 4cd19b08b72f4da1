#include "scanners/perl_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "test_util.h"

namespace corvane {
namespace {

using test::ScanLine;
using P = TPerlScanner;

std::vector<std::string> Words(const std::string& list) {
  std::vector<std::string> words;
  std::istringstream in(list);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Every word the lookup knows, list by list.
struct WordList {
  const char* kind;
  std::string words;  // separated by blanks
};

const std::vector<WordList>& WordLists() {
  static const std::vector<WordList> lists = {
      {"Keyword",
       "abs accept alarm atan2 bind binmode bless caller chdir chmod chomp chop chown chr "
       "chroot close closedir connect cos crypt dbmclose dbmopen defined delete die do dump "
       "each else elsif endgrent endhostent endnetent endprotoent endpwent endservent eof "
       "eval exec exists exit exp fcntl fileno flock for foreach fork format formline getc "
       "getgrent getgrgid getgrnam gethostbyaddr gethostbyname gethostent getlogin "
       "getnetbyaddr getnetbyname getnetent getpeername getpgrp getppid getpriority "
       "getprotobyname getprotobynumber getprotoent getpwent getpwnam getpwuid getservbyname "
       "getservbyport getservent getsockname getsockopt glob gmtime goto grep hex if import "
       "index int ioctl join keys kill last lc lcfirst length link listen local localtime "
       "log lstat m map mkdir msgctl msgget msgrcv msgsnd my next no oct open opendir ord "
       "pack package pipe pop pos print push q qq quotemeta qw qx rand read readdir readlink "
       "recv redo ref rename require reset return reverse rewinddir rindex rmdir scalar seek "
       "seekdir select semctl semget semop send setgrent sethostent setnetent setpgrp "
       "setpriority setprotoent setpwent setservent setsockopt shift shmctl shmget shmread "
       "shmwrite shutdown sin sleep socket socketpair sort splice split sprintf sqrt srand "
       "stat study sub substr symlink syscall sysread system syswrite tell telldir tie time "
       "times tr truncate uc ucfirst umask undef unless unlink unpack unshift untie use utime "
       "values vec wait waitpid wantarray warn while write"},
      {"Operator", "and cmp eq ge gt le lt ne not or xor"},
      {"Pragma", "constant diagnostics integer less locale sigtrap strict subs vars"},
      {"Variable",
       "$ACCUMULATOR $ARG $ARGV $BASETIME $CHILD_ERROR $DEBUGGING $EFFECTIVE_GROUP_ID "
       "$EFFECTIVE_USER_ID $EGID $ENV $ERRNO $EUID $EVAL_ERROR $EXECUTABLE_NAME "
       "$FORMAT_FORMFEED $FORMAT_LINES_LEFT $FORMAT_LINES_PER_PAGE "
       "$FORMAT_LINE_BREAK_CHARACTERS $FORMAT_NAME $FORMAT_PAGE_NUMBER $FORMAT_TOP_NAME $GID "
       "$INPLACE_EDIT $INPUT_LINE_NUMBER $INPUT_RECORD_SEPARATOR $LAST_PAREN_MATCH "
       "$LIST_SEPARATOR $MATCH $MULTILINE_MATCHING $NR $OFMT $ORS $OS_ERROR $OUTPUT_AUTOFLUSH "
       "$OUTPUT_FIELD_SEPARATOR $PERLDB $PERL_VERSION $PID $POSTMATCH $PREMATCH $PROCESS_ID "
       "$PROGRAM_NAME $REAL_GROUP_ID $REAL_USER_ID $RS $SIG $SUBSCRIPT_SEPARATOR $SUBSEP "
       "$SYSTEM_FD_MAX $UID $WARNING %INC @ARGV @INC"},
  };
  return lists;
}

// Word to the kind it must yield.
const std::map<std::string, std::string>& KnownWords() {
  static const std::map<std::string, std::string> known = [] {
    std::map<std::string, std::string> m;
    for (const WordList& list : WordLists())
      for (const std::string& w : Words(list.words)) m.emplace(w, list.kind);
    return m;
  }();
  return known;
}

std::string KindOfWord(const std::string& word) {
  const auto it = KnownWords().find(word);
  return it == KnownWords().end() ? "Identifier" : it->second;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every word of every list is found, with its own kind, alone and amid other
// tokens; the lookup is case-sensitive.
TEST(PerlScanner, EveryListedWordIsRecognised) {
  P s;
  for (const WordList& list : WordLists()) {
    for (const std::string& word : Words(list.words)) {
      const std::string kind = list.kind;
      EXPECT_EQ(ScanLine(s, word), kind + ":" + word);
      EXPECT_EQ(ScanLine(s, "(" + word + ");"),
                "Symbol:( " + kind + ":" + word + " Symbol:) Symbol:;");
      for (const std::string& variant : {Upper(word), Lower(word)})
        EXPECT_EQ(ScanLine(s, variant), KindOfWord(variant) + ":" + variant);
    }
  }
}

// A word is looked up as the whole run of word bytes, so anything more of
// them makes another word; so do the same bytes in another order, which have
// the same sum and length.
TEST(PerlScanner, OnlyTheExactRunIsAWord) {
  P s;
  for (const auto& [word, kind] : KnownWords()) {
    for (const char* tail : {"1", "_", "s", "$", "%x", "@"}) {
      const std::string longer = word + tail;
      EXPECT_EQ(ScanLine(s, longer), KindOfWord(longer) + ":" + longer);
    }
    std::string reversed(word.rbegin(), word.rend());
    if (reversed[0] >= '0' && reversed[0] <= '9') continue;  // would start a number
    EXPECT_EQ(ScanLine(s, reversed), KindOfWord(reversed) + ":" + reversed);
    std::string rotated = word;
    std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
    if (std::isalpha(static_cast<unsigned char>(rotated[0])) || rotated[0] == '_') {
      EXPECT_EQ(ScanLine(s, rotated), KindOfWord(rotated) + ":" + rotated);
    }
  }
}

TEST(PerlScanner, LongRunsAreIdentifiers) {
  P s;
  // Past the largest keyword sum, nothing is compared.
  EXPECT_EQ(ScanLine(s, "$FORMAT_LINE_BREAK_CHARACTERS_"),
            "Identifier:$FORMAT_LINE_BREAK_CHARACTERS_");
  // A run as long as a big line: the byte sum must not overflow.
  const std::string huge(20'000'000, 'z');
  s.SetLine(huge, 1);
  EXPECT_EQ(s.TokenKind(), P::Identifier);
  EXPECT_EQ(s.TokenText().size(), huge.size());
  s.Next();
  EXPECT_TRUE(s.AtEndOfLine());
}

// The byte after "$", "$^", "%" and "x" decides before any lookup.
TEST(PerlScanner, SpecialVariablesAndSymbolsBeforeTheLookup) {
  const std::string punct = "!\"#$%&'()*+-./0123456789:;<=>?@[\\]_`|~";
  const std::string caret = "ADFILPTWX";
  const auto wordByte = [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c == '%' || c == '@';
  };
  P s;
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string after(1, c);
    // "$" and one byte, then a blank.
    std::string line = "$" + after + " ";
    s.SetLine(line, 1);
    std::string first(s.TokenText());
    int kind = s.TokenKind();
    if (punct.find(c) != std::string::npos) {
      EXPECT_EQ(kind, P::Variable) << b;
      EXPECT_EQ(first, "$" + after) << b;
    } else if (wordByte(static_cast<unsigned char>(c))) {
      EXPECT_EQ(kind, P::Identifier) << b;
      EXPECT_EQ(first, "$" + after) << b;
    } else if (c == '^') {
      EXPECT_EQ(kind, P::Identifier) << b;  // "$^" then a blank
      EXPECT_EQ(first, "$") << b;
    } else {
      EXPECT_EQ(kind, P::Identifier) << b;
      EXPECT_EQ(first, "$") << b;
    }

    // "$^" and one byte.
    line = "$^" + after;
    s.SetLine(line, 1);
    first = s.TokenText();
    kind = s.TokenKind();
    if (caret.find(c) != std::string::npos) {
      EXPECT_EQ(kind, P::Variable) << b;
      EXPECT_EQ(first, line) << b;
    } else if (c == '\n' || c == '\r') {
      EXPECT_EQ(kind, P::Variable) << b;
      EXPECT_EQ(first, "$^") << b;
    } else {
      EXPECT_EQ(kind, P::Identifier) << b;
      EXPECT_EQ(first, "$") << b;
    }

    // "%" and "x" with one byte.
    for (const char lead : {'%', 'x'}) {
      line = std::string(1, lead) + after;
      s.SetLine(line, 1);
      first = s.TokenText();
      kind = s.TokenKind();
      if (c == '\n' || c == '\r') {
        EXPECT_EQ(kind, P::Symbol) << lead << b;
        EXPECT_EQ(first, std::string(1, lead)) << b;
      } else if (c == '=') {
        EXPECT_EQ(kind, P::Symbol) << lead << b;
        EXPECT_EQ(first, line) << b;
      } else {
        EXPECT_EQ(kind, P::Identifier) << lead << b;
        EXPECT_EQ(first, wordByte(static_cast<unsigned char>(c)) ? line : line.substr(0, 1))
            << lead << b;
      }
    }
  }
  // The end of the text counts like a line break.
  EXPECT_EQ(ScanLine(s, "$^"), "Variable:$^");
  EXPECT_EQ(ScanLine(s, "$"), "Identifier:$");
  EXPECT_EQ(ScanLine(s, "%"), "Symbol:%");
  EXPECT_EQ(ScanLine(s, "x"), "Symbol:x");
  EXPECT_EQ(ScanLine(s, "@"), "Identifier:@");
}

TEST(PerlScanner, OperatorsTakeTheirLongestForm) {
  P s;
  for (const std::string& op :
       Words("!= !~ ! &&= && &= & **= ** *= * ++ += + -- -= -> - /= / :: : <<= << <=> <= < "
             "== => =~ = >>= >> >= > ^= ^ |= ||= || |")) {
    EXPECT_EQ(ScanLine(s, op), "Symbol:" + op);
    EXPECT_EQ(ScanLine(s, op + "a"), "Symbol:" + op + " Identifier:a");
  }
  struct Case {
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
      {"<==>", "Symbol:<= Symbol:=>"},
      {"<<<", "Symbol:<< Symbol:<"},
      {"|||=", "Symbol:|| Symbol:|="},
      {"***", "Symbol:** Symbol:*"},
      {"&&&", "Symbol:&& Symbol:&"},
      {"-->", "Symbol:-- Symbol:>"},
      {":::", "Symbol::: Symbol::"},
      {">>>=", "Symbol:>> Symbol:>="},
      {"===", "Symbol:== Symbol:="},
      {"!!=", "Symbol:! Symbol:!="},
      {"(),;?[\\]{}~",
       "Symbol:( Symbol:) Symbol:, Symbol:; Symbol:? Symbol:[ Symbol:\\ "
       "Symbol:] Symbol:{ Symbol:} Symbol:~"},
      {"~~", "Symbol:~ Symbol:~"},
      {".. ... .... .=",
       "Symbol:.. Space:  Symbol:... Space:  Symbol:... Number:. Space:  "
       "Symbol:.="},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
}

// Bytes that should not occur in a line still end up in tokens: a NUL ends
// the text, and line breaks are blanks of their own.
TEST(PerlScanner, LineBreaksAndNul) {
  struct Case {
    std::string line;
    const char* tokens;
  };
  const Case cases[] = {
      {"a\rb", "Identifier:a Space:\r Identifier:b"},
      {"a\r\n\n\r b", "Identifier:a Space:\r\n Space:\n Space:\r Space:  Identifier:b"},
      {"a \t\x01\x1f\v\f\n", "Identifier:a Space: \t\x01\x1f\v\f Space:\n"},
      {"# note\r\nx", "Comment:# note Space:\r\n Symbol:x"},
      // An unterminated string takes the line-break byte that stops it.
      {"\"ab\r\ncd", "String:\"ab\r Space:\n Identifier:cd"},
      {"'ab\ncd'", "String:'ab\n Identifier:cd String:'"},
      {"\"\r", "String:\"\r"},
      {"\"\"\"\n", "String:\"\"\"\n"},
      {"x\r", "Symbol:x Space:\r"},
      {"%\n=", "Symbol:% Space:\n Symbol:="},
      {"$^\rW", "Variable:$^ Space:\r Identifier:W"},
      {std::string("print\0$x", 8), "Keyword:print"},
      {std::string("\"ab\0\"", 5), "String:\"ab"},
      {std::string("'\0'", 3), "String:'"},
      {std::string("$\0_", 3), "Identifier:$"},
      {std::string("$^\0W", 4), "Variable:$^"},
      {std::string("%\0=", 3), "Symbol:%"},
      {std::string("<\0=", 3), "Symbol:<"},
      {std::string("<=\0>", 4), "Symbol:<="},
      {std::string("|\0|=", 4), "Symbol:|"},
      {std::string("1.\0.", 4), "Number:1."},
      {std::string(".\0.", 3), "Number:."},
      {std::string("1-\0e", 4), "Number:1 Symbol:-"},
      {std::string("#a\0b", 4), "Comment:#a"},
      {std::string("\0abc", 4), ""},
  };
  P s;
  for (const Case& c : cases) EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
}

TEST(PerlScanner, NonAsciiBytesAreUnknownTokens) {
  struct Case {
    Encoding encoding;
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
      {Encoding::ShiftJis, "\x82\xa0\x88\x9f", "Unknown:\x82\xa0 Unknown:\x88\x9f"},
      {Encoding::ShiftJis, "$a\x82", "Identifier:$a Unknown:\x82"},
      {Encoding::ShiftJis, "\x83|x", "Unknown:\x83| Symbol:x"},
      {Encoding::ShiftJis, "\xb1\x80\xa0\xfd\x7f`",
       "Unknown:\xb1 Unknown:\x80 Unknown:\xa0 "
       "Unknown:\xfd Unknown:\x7f Unknown:`"},
      {Encoding::Utf8, "\xe3\x81\x82$x", "Unknown:\xe3\x81\x82 Identifier:$x"},
      {Encoding::Utf8, "\xe3\x81x", "Unknown:\xe3 Unknown:\x81 Symbol:x"},
      {Encoding::Utf8, "\x82\xa0", "Unknown:\x82 Unknown:\xa0"},
      // Inside strings and comments the bytes are only text; a lead byte does not take the quote or
      // backslash after it there.
      {Encoding::ShiftJis, "'\x82' \"\x83\\\" # \x82\xa0",
       "String:'\x82' Space:  String:\"\x83\\\" # \x82\xa0"},
      {Encoding::ShiftJis, "# \x82\xa0", "Comment:# \x82\xa0"},
  };
  P s;
  for (const Case& c : cases) {
    s.SetTextEncoding(c.encoding);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.line;
  }
}

TEST(PerlScanner, EndOfLineStaysAndNothingCarriesOver) {
  P s;
  s.SetLine("", 1);
  for (int i = 0; i < 3; ++i, s.Next()) {
    EXPECT_TRUE(s.AtEndOfLine());
    EXPECT_EQ(s.TokenKind(), P::EndOfLine);
    EXPECT_EQ(s.TokenAttribute(), nullptr);
    EXPECT_EQ(s.TokenText(), "");
  }
  for (const char* line : {"\"open", "'open", "# comment", "<<EOF", "=pod", "q{"}) {
    ScanLine(s, line);
    EXPECT_EQ(s.GetRange(), 0) << line;
  }
  s.SetRange(5);
  EXPECT_EQ(s.GetRange(), 0);
  EXPECT_EQ(ScanLine(s, "end\""), "Identifier:end String:\"");
}

TEST(PerlScanner, Identity) {
  P s;
  EXPECT_EQ(s.LanguageName(), "Perl");
  EXPECT_EQ(s.DefaultFilter(), "Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi");
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(s.IdentifierChars().test(static_cast<std::size_t>(c)),
              std::isalnum(c) != 0 || c == '_' || c == '$' || c == '%' || c == '@')
        << c;
  const std::string_view sample = s.SampleSource();
  const std::vector<std::string_view> lines = SplitLines(sample);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "#!/bin/perl");
  EXPECT_EQ(lines[6], "        while ($_ ne \"fred\")    {");
  EXPECT_EQ(lines[7], "                sleep 5;");
  EXPECT_EQ(sample.find('\n'), sample.find('\r') + 1);  // CR LF between lines
  EXPECT_TRUE(sample.ends_with("}\r\n}"));
  const char* names[] = {"Comment", "Identifier", "Keyword", "EndOfLine", "Number",  "Operator",
                         "Pragma",  "Space",      "String",  "Symbol",    "Unknown", "Variable"};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(s.TokenKindName(k), names[k]);
  EXPECT_EQ(s.TokenKindName(12), "");
  EXPECT_EQ(s.TokenKindName(-1), "");
}

TEST(PerlScanner, AttributesAreListedByNameWithTheirDefaults) {
  P s;
  struct Expect {
    const char* name;
    TTokenAttributes* attr;
    TColor foreground;
    TFontStyles style;
  };
  const Expect expected[] = {
      {"Comment", s.CommentAttri, clNone, fsItalic}, {"Identifier", s.IdentifierAttri, clNone, 0},
      {"Illegal char", s.InvalidAttri, clNone, 0},   {"Number", s.NumberAttri, clNone, 0},
      {"Operator", s.OperatorAttri, clNone, 0},      {"Pragma", s.PragmaAttri, clNone, fsBold},
      {"Reserved word", s.KeyAttri, clNone, fsBold}, {"Space", s.SpaceAttri, clWindow, 0},
      {"String", s.StringAttri, clNone, 0},          {"Symbol", s.SymbolAttri, clNone, 0},
      {"Variable", s.VariableAttri, clNone, fsBold},
  };
  ASSERT_EQ(s.AttributeCount(), 11);
  for (int i = 0; i < 11; ++i) {
    const Expect& e = expected[i];
    EXPECT_EQ(s.AttributeAt(i), e.attr) << i;
    EXPECT_EQ(e.attr->Name(), e.name);
    EXPECT_EQ(e.attr->Foreground(), e.foreground) << e.name;
    EXPECT_EQ(e.attr->Background(), clNone) << e.name;
    EXPECT_EQ(e.attr->Style(), e.style) << e.name;
  }
  EXPECT_EQ(s.AttributeAt(11), nullptr);

  const TTokenAttributes* roles[] = {s.CommentAttri, s.IdentifierAttri, s.KeyAttri,
                                     s.StringAttri,  s.SpaceAttri,      s.SymbolAttri};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);

  // Each kind shows its own attribute.
  struct KindCase {
    const char* line;
    TTokenAttributes* attr;
  };
  const KindCase kinds[] = {
      {"#", s.CommentAttri}, {"$x", s.IdentifierAttri}, {"if", s.KeyAttri},
      {"1", s.NumberAttri},  {"eq", s.OperatorAttri},   {"vars", s.PragmaAttri},
      {" ", s.SpaceAttri},   {"''", s.StringAttri},     {";", s.SymbolAttri},
      {"`", s.InvalidAttri}, {"$0", s.VariableAttri},
  };
  for (const KindCase& k : kinds) {
    s.SetLine(k.line, 1);
    EXPECT_EQ(s.TokenAttribute(), k.attr) << k.line;
  }

  int calls = 0;
  s.HookChange([&](TCustomScanner&) { ++calls; });
  s.VariableAttri->SetForeground(clRed);
  s.PragmaAttri->SetStyle(0);
  EXPECT_EQ(calls, 2);
}

TEST(PerlScanner, MainWindowInstance) {
  const TScannerCatalogue cat;
  auto* perl = dynamic_cast<P*>(cat.Instance("PERL"));
  ASSERT_NE(perl, nullptr);
  EXPECT_EQ(perl->DefaultFilter(), "Perl ファイル  (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi");
  EXPECT_EQ(perl->SpaceAttri->Foreground(), clNone);
  EXPECT_EQ(perl->KeyAttri->Style(), fsBold);
  EXPECT_EQ(perl->CommentAttri->Style(), fsItalic);
  EXPECT_EQ(cat.FindOffered("Perl"), perl);
}

}  // namespace
}  // namespace corvane

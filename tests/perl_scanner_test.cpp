#include "scanners/perl_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using P = TPerlScanner;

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
  const Line cases[] = {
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
  ExpectLines(s, cases);
}

// Bytes that should not occur in a line still end up in tokens: a NUL ends
// the text, and line breaks are blanks of their own.
TEST(PerlScanner, LineBreaksAndNul) {
  const Line cases[] = {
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
  ExpectLines(s, cases);
}

TEST(PerlScanner, NonAsciiBytesAreUnknownTokens) {
  const EncodedLine cases[] = {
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
  ExpectLines(s, cases);
}

TEST(PerlScanner, NothingCarriesOver) {
  P s;
  for (const char* line : {"\"open", "'open", "# comment", "<<EOF", "=pod", "q{"}) {
    ScanLine(s, line);
    EXPECT_EQ(s.GetRange(), 0) << line;
  }
  s.SetRange(5);
  EXPECT_EQ(s.GetRange(), 0);
  EXPECT_EQ(ScanLine(s, "end\""), "Identifier:end String:\"");
}

// Each kind shows its own attribute.
TEST(PerlScanner, AttributeOfEachKind) {
  const KindCase cases[] = {
      {0, "#", "Comment", "Comment"},        {0, "$x", "Identifier", "Identifier"},
      {0, "if", "Keyword", "Reserved word"}, {0, "", "EndOfLine", ""},
      {0, "1", "Number", "Number"},          {0, "eq", "Operator", "Operator"},
      {0, "vars", "Pragma", "Pragma"},       {0, " ", "Space", "Space"},
      {0, "''", "String", "String"},         {0, ";", "Symbol", "Symbol"},
      {0, "`", "Unknown", "Illegal char"},   {0, "$0", "Variable", "Variable"},
  };
  P s;
  ExpectKinds(s, cases);
}

}  // namespace
}  // namespace corvane

/*
 * Checks how TPerlScanner cuts lines of Perl into tokens, first at its classic level and then at
 * the current one. Expected results are strings of "kind:text" items, compared with what ScanLine
 * or the table helpers get from the scanner. For the classic tests, WordLists feeds KnownWords,
 * and KindOfWord uses that map to predict the kind of words the tests build themselves. The
 * current tests take their scanner from CurrentScanner, and also compare the range, the integer
 * that carries an open construct from the end of one line to the start of the next. HereDocRange
 * builds the expected range for here-documents, through the state pool.
 */
#include "scanners/perl_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/state_pool.h"
#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using P = TPerlScanner;

// Every word the lookup knows, list by list.
struct WordList {
  // Spelled exactly as ScanLine prints the kind, because the tests build their expected strings
  // from it.
  const char* kind;
  std::string words;  // separated by blanks
};

// Built on the first call and kept for the whole run, so callers may hold the reference. A word
// added to the scanner's tables has to be added here too: KindOfWord predicts "Identifier" for
// whatever these lists lack.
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
  // Filled by a lambda that is called on the spot, so the map can be const and is built once, on
  // first use.
  static const std::map<std::string, std::string> known = [] {
    std::map<std::string, std::string> m;
    // emplace keeps the first entry for a word, so a word put in two lists would have the kind of
    // the earlier one here, while EveryListedWordIsRecognised would demand both kinds and fail.
    for (const WordList& list : WordLists())
      for (const std::string& w : Words(list.words)) m.emplace(w, list.kind);
    return m;
  }();
  return known;
}

// The prediction for words that a test derives from listed ones. A derived word can be a listed
// word itself, so its kind has to be looked up rather than taken to be "Identifier".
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
      // Converted to std::string so that the + below joins strings; kind + ":" on two plain char
      // pointers would not compile.
      const std::string kind = list.kind;
      EXPECT_EQ(ScanLine(s, word), kind + ":" + word);
      // Brackets are no word bytes, so the run has to end right before ")" and the word keeps its
      // kind without blanks around it.
      EXPECT_EQ(ScanLine(s, "(" + word + ");"),
                "Symbol:( " + kind + ":" + word + " Symbol:) Symbol:;");
      // One of the two variants is often the word itself: upper case leaves "$ARG" a Variable,
      // while lower case gives "$arg", an Identifier.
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
    // The tails cover a digit, an underscore, a letter and the sigils, which count as word bytes
    // inside a run. The result may be listed too: "time" with "s" is "times", a Keyword, so the
    // expected kind comes from KindOfWord.
    for (const char* tail : {"1", "_", "s", "$", "%x", "@"}) {
      const std::string longer = word + tail;
      EXPECT_EQ(ScanLine(s, longer), KindOfWord(longer) + ":" + longer);
    }
    // Reversing keeps the length and byte sum, so a lookup that compared only those two would
    // wrongly accept the result. A palindrome such as "pop" stays a Keyword.
    std::string reversed(word.rbegin(), word.rend());
    // "atan2" turns into "2nata", which would begin with a number token instead of one word.
    if (reversed[0] >= '0' && reversed[0] <= '9') continue;  // would start a number
    EXPECT_EQ(ScanLine(s, reversed), KindOfWord(reversed) + ":" + reversed);
    std::string rotated = word;
    // Moves the first byte to the end: "$NR" becomes "NR$", again with the same sum and length.
    // One-letter words such as "q" come back unchanged and keep their kind.
    std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
    // Only a start that surely opens a word is tried, since a digit or a sigil in first place is
    // decided by other rules. The cast is needed because isalpha is undefined for negative char
    // values.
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
  // The byte 'z' is 122, so the sum is 20,000,000 * 122 = 2,440,000,000, more than the
  // 2,147,483,647 a signed 32-bit int can hold. SetLine already stands on the first token, so no
  // Next comes before the checks.
  s.SetLine(huge, 1);
  EXPECT_EQ(s.TokenKind(), P::Identifier);
  EXPECT_EQ(s.TokenText().size(), huge.size());
  // A single step reaches the end, which shows that the run came out as one token and not in
  // pieces.
  s.Next();
  EXPECT_TRUE(s.AtEndOfLine());
}

// The byte after "$", "$^", "%" and "x" decides before any lookup.
TEST(PerlScanner, SpecialVariablesAndSymbolsBeforeTheLookup) {
  // Bytes that make a variable together with "$". The comma, the braces and "^" are not among
  // them, so "$," gives only "$" as an Identifier here.
  const std::string punct = "!\"#$%&'()*+-./0123456789:;<=>?@[\\]_`|~";
  // Letters that make a variable after "$^". They are matched by case: "$^W" is a Variable, but
  // "$^w" yields just "$" as an Identifier.
  const std::string caret = "ADFILPTWX";
  // Takes unsigned char because isalnum is undefined for negative values, which bytes from 128 up
  // would be where char is signed.
  const auto wordByte = [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c == '%' || c == '@';
  };
  P s;
  // Starts at 1 because a NUL ends the text; LineBreaksAndNul covers that byte.
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::string after(1, c);
    // "$" and one byte, then a blank.
    std::string line = "$" + after + " ";
    s.SetLine(line, 1);
    // Copied into a string of its own, so the value does not depend on line, which is rebuilt for
    // the next check.
    std::string first(s.TokenText());
    int kind = s.TokenKind();
    // Has to be asked before wordByte, as digits, "_", "$", "%" and "@" are in both sets: "$1" is
    // a Variable, whereas "$a" is an Identifier.
    if (punct.find(c) != std::string::npos) {
      EXPECT_EQ(kind, P::Variable) << b;
      EXPECT_EQ(first, "$" + after) << b;
    } else if (wordByte(static_cast<unsigned char>(c))) {
      EXPECT_EQ(kind, P::Identifier) << b;
      EXPECT_EQ(first, "$" + after) << b;
    } else if (c == '^') {
      // A blank is neither one of the caret letters nor a line break, so the caret is not taken.
      // With a line break in its place, "$^" would be a Variable, as checked further down.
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
      // The line is just these two bytes, so nothing beyond them can lengthen the run: "%a" and
      // "xa" are whole Identifiers, "x=" is a Symbol, and "x+" gives the Identifier "x" alone.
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
  // Unlike "%" and "x", which turn into Symbols when nothing follows them, a lone "$" or "@" stays
  // an Identifier.
  EXPECT_EQ(ScanLine(s, "$"), "Identifier:$");
  EXPECT_EQ(ScanLine(s, "%"), "Symbol:%");
  EXPECT_EQ(ScanLine(s, "x"), "Symbol:x");
  EXPECT_EQ(ScanLine(s, "@"), "Identifier:@");
}

TEST(PerlScanner, OperatorsTakeTheirLongestForm) {
  P s;
  // "%" and "." are left out because they do not fit the two checks: "%a" is one Identifier, and a
  // lone "." is a Number.
  for (const std::string& op :
       Words("!= !~ ! &&= && &= & **= ** *= * ++ += + -- -= -> - /= / :: : <<= << <=> <= < "
             "== => =~ = >>= >> >= > ^= ^ |= ||= || |")) {
    EXPECT_EQ(ScanLine(s, op), "Symbol:" + op);
    // The letter cannot belong to an operator, so a scanner that looks ahead for a longer form has
    // to give it back as a token of its own.
    EXPECT_EQ(ScanLine(s, op + "a"), "Symbol:" + op + " Identifier:a");
  }
  // Each token takes the longest operator that fits at its place, without regard to what is left
  // over. In "<==>" the third byte rules out "<=>", so "<=" is taken and "=>" remains. In expected
  // texts the kind ends at the first colon: "Symbol:::" is the token "::", and "Space:  " is a
  // one-blank token followed by the separator.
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
  // The cases with a NUL pass an explicit length, since a string made from the bare literal would
  // stop at the NUL and drop the bytes behind it. Those bytes show that looking ahead stops there
  // too: "<", NUL, "=" gives "<" and not "<=". "\r\n" is one Space token, but "\n\r" is two.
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
  // Outside strings and comments a complete multi-byte character is one Unknown token, while a
  // broken one falls apart: "\xe3\x81" before "x" gives two tokens. In the double-quoted case, the
  // backslash after \x83 still escapes the quote, so the string runs on over the "#" to the end of
  // the line.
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
  // Each of these would leave a construct open at the current level, apart from the comment. At
  // this level the range has to stay 0 after each of them.
  for (const char* line : {"\"open", "'open", "# comment", "<<EOF", "=pod", "q{"}) {
    ScanLine(s, line);
    EXPECT_EQ(s.GetRange(), 0) << line;
  }
  // A range handed in from outside is ignored as well. Were it kept, the next line might be read
  // as the rest of a string, instead of a word followed by a new, unclosed string.
  s.SetRange(5);
  EXPECT_EQ(s.GetRange(), 0);
  EXPECT_EQ(ScanLine(s, "end\""), "Identifier:end String:\"");
}

// Each kind shows its own attribute.
TEST(PerlScanner, AttributeOfEachKind) {
  // The columns are the range to start from, the line, the kind name of its first token and the
  // name of its attribute. An empty line stands at EndOfLine at once, which has no attribute name.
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

// --- The current syntax ---

std::unique_ptr<P> CurrentScanner() {
  // A new scanner reads at the classic level, as the tests above rely on, so the level has to be
  // set before the first line.
  auto s = std::make_unique<P>();
  s->SetSyntax(SyntaxLevel::Current);
  return s;
}

int HereDocRange(std::string_view pending) {
  // The low bits name the construct and the pool number sits from bit 8 up; << binds tighter than
  // |. The pending text lists the terminators in the order they end, split by "\n", each led by
  // "~" if it may be indented or by a blank if not. Comparing ranges this way relies on the pool
  // giving equal texts the same number.
  return P::InHereDoc | InternState(pending) << 8;
}

// One line each, from the start: what each construct gives at the current
// level.
TEST(PerlCurrent, ConstructsOfOneLine) {
  // Many expectations turn on whether a value came just before. After "$a" a "/" divides, but
  // after "split" it opens a pattern; after "$s" an "x" is an Operator, but at the start of "x <<
  // y" it is an Identifier. The same care applies to names: read as quote-like, the "s" in "$h{s}"
  // would take "}" for its delimiter and swallow what follows.
  const Line cases[] = {
      // Sigils.
      {"$x, @a, %h, &f",
       "Variable:$x Symbol:, Space:  Variable:@a Symbol:, Space:  Variable:%h Symbol:, Space:  "
       "Variable:&f"},
      {"$_ $0 $12 $@ $! $/ $\\ $; $, $$",
       "Variable:$_ Space:  Variable:$0 Space:  Variable:$12 "
       "Space:  Variable:$@ Space:  Variable:$! Space:  "
       "Variable:$/ Space:  Variable:$\\ Space:  Variable:$; "
       "Space:  Variable:$, Space:  Variable:$$"},
      {"$^W ${^NAME} ${name} $#list $#{$r} $#$r",
       "Variable:$^W Space:  Variable:${^NAME} Space:  Variable:${name} Space:  Variable:$#list "
       "Space:  Variable:$#{ Variable:$r Symbol:} Space:  Variable:$#$r"},
      {"@{$r} ${ $r } $$r @$r, %$r",
       "Variable:@{ Variable:$r Symbol:} Space:  Variable:${ Space:  "
       "Variable:$r Space:  Symbol:} Space:  Variable:$$r Space:  "
       "Variable:@$r Symbol:, Space:  Variable:%$r"},
      {"$Foo::Bar::x @::y", "Variable:$Foo::Bar::x Space:  Variable:@::y"},
      {"*STDOUT = *{\"x\"}",
       "Variable:*STDOUT Space:  Symbol:= Space:  Variable:*{ String:\"x\" "
       "Symbol:}"},
      {"$r->@* $r->$#* $r->%*",
       "Variable:$r Symbol:-> Variable:@* Space:  Variable:$r Symbol:-> "
       "Variable:$#* Space:  Variable:$r Symbol:-> Variable:%*"},
      // After a value "%", "&" and "*" are operators.
      {"$a % 2 & $b * 3",
       "Variable:$a Space:  Symbol:% Space:  Number:2 Space:  Symbol:& Space:  "
       "Variable:$b Space:  Symbol:* Space:  Number:3"},
      {"$a %= 2", "Variable:$a Space:  Symbol:%= Space:  Number:2"},
      {"$a && &$code", "Variable:$a Space:  Symbol:&& Space:  Variable:&$code"},
      // Words.
      {"say state our until",
       "Keyword:say Space:  Keyword:state Space:  Keyword:our Space:  "
       "Keyword:until"},
      {"use warnings; use utf8;",
       "Keyword:use Space:  Pragma:warnings Symbol:; Space:  "
       "Keyword:use Space:  Pragma:utf8 Symbol:;"},
      {"try catch finally defer class method field",
       "Keyword:try Space:  Keyword:catch Space:  Keyword:finally Space:  Keyword:defer Space:  "
       "Keyword:class Space:  Keyword:method Space:  Keyword:field"},
      {"$o isa Foo::Bar", "Variable:$o Space:  Operator:isa Space:  Identifier:Foo::Bar"},
      {"$s x 3 x= 2",
       "Variable:$s Space:  Operator:x Space:  Number:3 Space:  Operator:x= Space:  "
       "Number:2"},
      {"$s x= 2", "Variable:$s Space:  Operator:x= Space:  Number:2"},
      {"print => 1, {keys}, $o->print",
       "Identifier:print Space:  Symbol:=> Space:  Number:1 "
       "Symbol:, Space:  Symbol:{ Identifier:keys Symbol:} "
       "Symbol:, Space:  Variable:$o Symbol:-> Identifier:print"},
      {"use v5.38.0;", "Keyword:use Space:  Number:v5.38.0 Symbol:;"},
      // Numbers.
      {"0x1F_FF 0b101 0o17 017 1_000 3.14 1e-5 .5 1..10",
       "Number:0x1F_FF Space:  Number:0b101 Space:  Number:0o17 Space:  Number:017 Space:  "
       "Number:1_000 Space:  Number:3.14 Space:  Number:1e-5 Space:  Number:.5 Space:  Number:1 "
       "Symbol:.. Number:10"},
      {"$a . $b .= 1",
       "Variable:$a Space:  Symbol:. Space:  Variable:$b Space:  Symbol:.= Space:  "
       "Number:1"},
      // Strings.
      {"\"a \\\" b\" 'it\\'s' `ls`",
       "String:\"a \\\" b\" Space:  String:'it\\'s' Space:  "
       "String:`ls`"},
      // Quote-like operators, any delimiter, brackets nested.
      {"q(a(b)c) qq{x{y}} qw/a b/ qx!ls! q<a<b>>",
       "String:q(a(b)c) Space:  String:qq{x{y}} "
       "Space:  String:qw/a b/ Space:  String:qx!ls! "
       "Space:  String:q<a<b>>"},
      {"m/a/i qr{b}x s/a/b/g s{a}{b} s{a} [b]e tr/a-z/A-Z/ y,a,b,",
       "Regex:m/a/i Space:  Regex:qr{b}x Space:  Regex:s/a/b/g Space:  Regex:s{a}{b} Space:  "
       "Regex:s{a} [b]e Space:  Regex:tr/a-z/A-Z/ Space:  Regex:y,a,b,"},
      {"q \"x\" qw (a b)", "String:q \"x\" Space:  String:qw (a b)"},
      {"s/a\\/b/c/ q{\\}}", "Regex:s/a\\/b/c/ Space:  String:q{\\}}"},
      // Not quote-like: a hash key, a method, a file test, a spaced "=".
      {"(q => 1, s => 2)",
       "Symbol:( Identifier:q Space:  Symbol:=> Space:  Number:1 Symbol:, "
       "Space:  Identifier:s Space:  Symbol:=> Space:  Number:2 Symbol:)"},
      {"$h{s} $h{ y } $o->s -s $f",
       "Variable:$h Symbol:{ Identifier:s Symbol:} Space:  "
       "Variable:$h Symbol:{ Space:  Identifier:y Space:  Symbol:} "
       "Space:  Variable:$o Symbol:-> Identifier:s Space:  Symbol:- "
       "Identifier:s Space:  Variable:$f"},
      // A slash: division after a value, a pattern where a term starts.
      {"$a / $b / 2",
       "Variable:$a Space:  Symbol:/ Space:  Variable:$b Space:  Symbol:/ Space:  "
       "Number:2"},
      {"($a) / 2 + $h{n} / $x[0] / 3",
       "Symbol:( Variable:$a Symbol:) Space:  Symbol:/ Space:  Number:2 Space:  Symbol:+ Space:  "
       "Variable:$h Symbol:{ Identifier:n Symbol:} Space:  Symbol:/ Space:  Variable:$x Symbol:[ "
       "Number:0 Symbol:] Space:  Symbol:/ Space:  Number:3"},
      {"split /,/, $s", "Keyword:split Space:  Regex:/,/ Symbol:, Space:  Variable:$s"},
      {"$s =~ /a\\/b/gi", "Variable:$s Space:  Symbol:=~ Space:  Regex:/a\\/b/gi"},
      {"if (/x/) {", "Keyword:if Space:  Symbol:( Regex:/x/ Symbol:) Space:  Symbol:{"},
      {"$a //= $b // 1 /= 2",
       "Variable:$a Space:  Symbol://= Space:  Variable:$b Space:  "
       "Symbol:// Space:  Number:1 Space:  Symbol:/= Space:  Number:2"},
      // Shifts are no here-documents.
      {"1 <<2", "Number:1 Space:  Symbol:<< Number:2"},
      {"x << y", "Identifier:x Space:  Symbol:<< Space:  Identifier:y"},
      {"$a << $b <<= 1 <=> 2",
       "Variable:$a Space:  Symbol:<< Space:  Variable:$b Space:  "
       "Symbol:<<= Space:  Number:1 Space:  Symbol:<=> Space:  Number:2"},
      // A comment is still the rest of the line.
      {"$a # q{ /x/ <<EOF", "Variable:$a Space:  Comment:# q{ /x/ <<EOF"},
  };
  const auto s = CurrentScanner();
  ExpectLines(*s, cases);
  // The last case hides "q{" and "<<EOF" in a comment, and neither may leave anything open for the
  // next line.
  EXPECT_EQ(s->GetRange(), P::Normal);
}

// Texts whose constructs go on over lines, with the range after each line.
TEST(PerlCurrent, ConstructsAcrossLines) {
  // The closing byte is kept from bit 8 and the count of inner brackets from bit 16. For "qw(a (b"
  // one inner bracket is open, hence 1 << 16; on the line "c) d);" the first ")" takes the count
  // to 0 and the second closes the quote.
  const int quoteParen = P::InQuote | ')' << 8;
  // Each entry holds a line, its tokens and the range at its end. 0x10 is set in both open "s"
  // cases, which go on as Regex, and not in the string cases. 0x40 is added for "s{a}", whose
  // second part has yet to open, but not for "s/a/", where the middle slash already opened it.
  // "=cutting" does not end documentation, as the word must be exactly "cut", and after "__END__"
  // the "=cut" leads back to data, not to code.
  const std::vector<TextLine> texts[] = {
      {{"print <<\"EOF\";", "Keyword:print Space:  HereDoc:<<\"EOF\" Symbol:;",
        HereDocRange(" EOF")},
       {"  $body", "HereDoc:  $body", HereDocRange(" EOF")},
       {"", "", HereDocRange(" EOF")},
       {" EOF", "HereDoc: EOF", HereDocRange(" EOF")},  // not indented: must stand alone
       {"EOF", "HereDoc:EOF", P::Normal},
       {"1;", "Number:1 Symbol:;", P::Normal}},
      {{"f(<<~A, <<'B', <<\\C);",
        "Identifier:f Symbol:( HereDoc:<<~A Symbol:, Space:  "
        "HereDoc:<<'B' Symbol:, Space:  HereDoc:<<\\C Symbol:) Symbol:;",
        HereDocRange("~A\n B\n C")},
       {"    A", "HereDoc:    A", HereDocRange(" B\n C")},
       {"B", "HereDoc:B", HereDocRange(" C")},
       {"C", "HereDoc:C", P::Normal}},
      {{"print $fh << \"X\";",
        "Keyword:print Space:  Variable:$fh Space:  Symbol:<< Space:  "
        "String:\"X\" Symbol:;",
        P::Normal}},
      {{"my $t = <<\"\";",
        "Keyword:my Space:  Variable:$t Space:  Symbol:= Space:  "
        "HereDoc:<<\"\" Symbol:;",
        HereDocRange(" ")},
       {"text", "HereDoc:text", HereDocRange(" ")},
       {"", "", P::Normal},
       {"1", "Number:1", P::Normal}},
      {{"my @w = qw(a (b", "Keyword:my Space:  Variable:@w Space:  Symbol:= Space:  String:qw(a (b",
        quoteParen | 1 << 16},
       {"", "", quoteParen | 1 << 16},
       {"c) d);", "String:c) d) Symbol:;", P::Normal}},
      {{"s{a}", "Regex:s{a}", P::InQuote | 0x10 | 0x40 | '}' << 8},
       {"  {b}x;", "Regex:  {b}x Symbol:;", P::Normal}},
      {{"s/a/", "Regex:s/a/", P::InQuote | 0x10 | '/' << 8}, {"b/g", "Regex:b/g", P::Normal}},
      {{"\"one", "String:\"one", P::InQuote | '"' << 8},
       {"two\" . 1",
        "String:two\" Space:  "
        "Symbol:. Space:  Number:1",
        P::Normal}},
      {{"=head1 NAME", "Documentation:=head1 NAME", P::InPod},
       {"", "", P::InPod},
       {"$x q{ <<EOF", "Documentation:$x q{ <<EOF", P::InPod},
       {"=cut", "Documentation:=cut", P::Normal},
       {"=cutting", "Documentation:=cutting", P::InPod},
       {"=cut more", "Documentation:=cut more", P::Normal}},
      {{"$a", "Variable:$a", P::Normal},
       {"==1", "Symbol:== Number:1", P::Normal},
       {" =head1", "Space:  Symbol:= Identifier:head1", P::Normal}},
      {{"__END__ junk", "Keyword:__END__ Data: junk", P::InData},
       {"any 'thing", "Data:any 'thing", P::InData},
       {"=pod", "Documentation:=pod", P::InPodInData},
       {"x", "Documentation:x", P::InPodInData},
       {"=cut", "Documentation:=cut", P::InData},
       {"y", "Data:y", P::InData}},
      {{"__DATA__", "Keyword:__DATA__", P::InData}, {"1", "Data:1", P::InData}},
      // An opener in a line that ends inside a string: the string goes on.
      {{"f(<<X, \"a", "Identifier:f Symbol:( HereDoc:<<X Symbol:, Space:  String:\"a",
        P::InQuote | '"' << 8},
       {"X\"", "String:X\"", P::Normal}},
  };
  const auto s = CurrentScanner();
  // Some texts end in data and the next one starts as code, so each text needs a fresh start,
  // while the lines within it hand the range on.
  ExpectTexts(*s, texts);
}

// Asking for tokens at the end of a line again changes nothing: an empty
// line that ends here-documents with empty terminators ends them all.
TEST(PerlCurrent, EndOfLineAgainKeepsTheRange) {
  const auto s = CurrentScanner();
  ScanLine(*s, "f(<<'', <<'', <<Z);");
  // Three terminators wait: two empty ones, each kept as a lone blank, and then "Z".
  EXPECT_EQ(s->GetRange(), HereDocRange(" \n \n Z"));
  s->SetLine("", 2);
  // The line has no tokens, so these calls are all made at its end. The one empty line has already
  // closed both empty terminators, and repeating Next must neither drop "Z" nor bring anything
  // back.
  for (int i = 0; i < 5; ++i) s->Next();
  EXPECT_TRUE(s->AtEndOfLine());
  EXPECT_EQ(s->GetRange(), HereDocRange(" Z"));
  EXPECT_EQ(ScanLine(*s, "Z"), "HereDoc:Z");
  EXPECT_EQ(s->GetRange(), P::Normal);
}

// What the pool cannot hold, and ranges the scanner never gives, fall back
// to reading code.
TEST(PerlCurrent, FallbacksAreCode) {
  const auto s = CurrentScanner();
  // A terminator too long to keep: the body is read as code.
  ScanLine(*s, "print <<" + std::string(300, 'E') + ";");
  // Without a pool number there is nothing to put in the range, so the scanner gives up the
  // here-document rather than carry one it could never end.
  EXPECT_EQ(s->GetRange(), P::Normal);
  // The second value carries a pool number at the very top, 6 and 15 are low bits without a
  // construct, and the last has every bit from 4 to 30 set over a low part of 0. Reading "$x;" as
  // ordinary tokens shows that none of them is taken at its word.
  const int strange[] = {P::InHereDoc,  // no pool number
                         P::InHereDoc | (kStatePoolLimit - 1) << 8, 6, 15, 0x7FFFFFF0};
  for (const int range : strange) {
    s->SetRange(range);
    EXPECT_EQ(ScanLine(*s, "$x;"), "Variable:$x Symbol:;") << range;
    EXPECT_EQ(s->GetRange(), P::Normal) << range;
  }
  // A quote whose closing byte is not on the line runs to its end.
  s->SetRange(P::InQuote);
  // The closing byte in this range is 0, and a NUL ends the text, so nothing on a line can match
  // it. The ")" is therefore plain text, and the range comes out as it went in.
  EXPECT_EQ(ScanLine(*s, "a)"), "String:a)");
  EXPECT_EQ(s->GetRange(), P::InQuote);
}

// Nesting deeper than the range counts closes early, never reads past the
// line, and leaves a range the scanner can start from.
TEST(PerlCurrent, DeepNestingIsBounded) {
  const auto s = CurrentScanner();
  // Opens 1000 inner brackets, far more than the eight bits of the count can hold.
  ScanLine(*s, "q(" + std::string(1000, '('));
  const int range = s->GetRange();
  EXPECT_EQ(range & 0xF, P::InQuote);
  // The count stops at 255 instead of wrapping round or spilling into the bits above it.
  EXPECT_EQ(range >> 16 & 0xFF, 255);
  // With 255 counted, as many ")" bring the count to 0 and the 256th closes the quote, so ";" is
  // code again although 1001 brackets were opened.
  EXPECT_EQ(ScanLine(*s, std::string(256, ')') + ";"),
            "String:" + std::string(256, ')') + " Symbol:;");
  EXPECT_EQ(s->GetRange(), P::Normal);
}

// The classic level keeps reading these as it always did, and switching
// back drops a carried construct.
TEST(PerlCurrent, ClassicIsUntouched) {
  // Lines that the current level reads quite differently: there "$x" is a Variable, "q{a}" one
  // String, "=head1" Documentation and "/a/" a Regex.
  const Line cases[] = {
      {"$x q{a}", "Identifier:$x Space:  Keyword:q Symbol:{ Identifier:a Symbol:}"},
      {"=head1", "Symbol:= Identifier:head1"},
      {"__END__", "Identifier:__END__"},
      {"/a/", "Symbol:/ Identifier:a Symbol:/"},
  };
  P classic;
  ExpectLines(classic, cases);
  // Leaves documentation open on purpose, so that the switch has something to drop. Had it been
  // kept, the lines below would not be read as code.
  const auto s = CurrentScanner();
  ScanLine(*s, "=pod");
  EXPECT_EQ(s->GetRange(), P::InPod);
  s->SetSyntax(SyntaxLevel::Classic);
  EXPECT_EQ(s->GetRange(), 0);
  ExpectLines(*s, cases);
  // A valid range of the current level is refused too once the scanner is back at the classic one.
  s->SetRange(P::InPod);
  EXPECT_EQ(s->GetRange(), 0);
}

// The current kinds show their own attributes, which are in the list only
// at the current level.
TEST(PerlCurrent, AttributesOfTheCurrentKinds) {
  // The "x" needs InData as its start; from Normal it would be read as code and never reach the
  // Data kind.
  const KindCase cases[] = {
      {P::Normal, "/a/", "Regex", "Regular expression"},
      {P::Normal, "<<EOF", "HereDoc", "Here document"},
      {P::Normal, "=pod", "Documentation", "Documentation"},
      {P::InData, "x", "Data", "Data"},
      {P::Normal, "$x", "Variable", "Variable"},
  };
  const auto s = CurrentScanner();
  ExpectKinds(*s, cases);
  // Walks the attribute list by name, since what matters here is whether an attribute is listed,
  // not its place in the list.
  const auto has = [](const P& p, std::string_view name) {
    for (int i = 0; i < p.AttributeCount(); ++i)
      if (p.AttributeAt(i)->Name() == name) return true;
    return false;
  };
  P classic;
  for (const char* name : {"Regular expression", "Here document", "Documentation", "Data"}) {
    EXPECT_TRUE(has(*s, name)) << name;
    EXPECT_FALSE(has(classic, name)) << name;
  }
  // At the classic level the kind has no name at all, so its attribute is missing from the list
  // and its kind from the names alike.
  EXPECT_EQ(classic.TokenKindName(P::Regex), "");
  EXPECT_EQ(s->TokenKindName(P::Regex), "Regex");
}

}  // namespace
}  // namespace corvane

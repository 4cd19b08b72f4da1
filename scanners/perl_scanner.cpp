/*
 * Splits Perl source into tokens for colouring, with one rule set for the classic syntax and one
 * for the current syntax. A dispatch table keyed by the byte at pos_ picks a rule, which sets
 * kind_ and moves pos_ past the token. The current rules also pass valueBefore_ from token to
 * token, so that "/", "%", "&", "*" and "<<" can be told apart as operators or as openers of
 * something longer. What outlives a line is packed into range_, and CurrentNext lets
 * ContinueCarried resume it before any fresh scanning. Here-documents opened on a line queue up in
 * pending_ until the line's end turns them into such a range.
 */
#include "scanners/perl_scanner.h"

#include <algorithm>

#include "core/state_pool.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter = "Perl Files (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi";
constexpr std::string_view kSample =
    "#!/bin/perl\r\n"
    "require \"cgi-lib.pl\";\r\n"
    "use sigtrap;\r\n"
    "do 'envars.pl';\r\n"
    "$_ = $password1;\r\n"
    "sub WriteBack {\r\n"
    "        while ($_ ne \"fred\")    {\r\n"
    "                sleep 5;\r\n"
    "        }\r\n"
    "}";

using T = TPerlScanner;
// A row's position is its kind's number, so the rows must follow the enum's order. EndOfLine has
// no attribute because a line end has nothing to colour.
constexpr T::KindRow kKinds[] = {
    {"Comment", &T::CommentAttri}, {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},     {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},   {"Operator", &T::OperatorAttri},
    {"Pragma", &T::PragmaAttri},   {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},   {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::InvalidAttri}, {"Variable", &T::VariableAttri},
};
// Catches a missing or surplus row when the enum or the table changes; two rows in swapped order
// would still compile.
static_assert(std::size(kKinds) == T::Variable + 1);
// The current syntax: the classic kinds and its own.
constexpr T::KindRow kCurrentKinds[] = {
    {"Comment", &T::CommentAttri},
    {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},
    {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},
    {"Operator", &T::OperatorAttri},
    {"Pragma", &T::PragmaAttri},
    {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},
    {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::InvalidAttri},
    {"Variable", &T::VariableAttri},
    {"Regex", &T::RegexAttri},
    {"HereDoc", &T::HereDocAttri},
    {"Documentation", &T::DocumentationAttri},
    {"Data", &T::DataAttri},
};
// Data is the last kind of the current syntax, so a kind added after it must change this line too.
static_assert(std::size(kCurrentKinds) == T::Data + 1);

// Every word the lookup knows, tagged with the kind it yields. Words are
// compared exactly, case included.
constexpr std::array<corvane::Keyword, 282> kWords = {{
    // Built-in functions and statements.
    {"abs", TPerlScanner::Keyword},
    {"accept", TPerlScanner::Keyword},
    {"alarm", TPerlScanner::Keyword},
    {"atan2", TPerlScanner::Keyword},
    {"bind", TPerlScanner::Keyword},
    {"binmode", TPerlScanner::Keyword},
    {"bless", TPerlScanner::Keyword},
    {"caller", TPerlScanner::Keyword},
    {"chdir", TPerlScanner::Keyword},
    {"chmod", TPerlScanner::Keyword},
    {"chomp", TPerlScanner::Keyword},
    {"chop", TPerlScanner::Keyword},
    {"chown", TPerlScanner::Keyword},
    {"chr", TPerlScanner::Keyword},
    {"chroot", TPerlScanner::Keyword},
    {"close", TPerlScanner::Keyword},
    {"closedir", TPerlScanner::Keyword},
    {"connect", TPerlScanner::Keyword},
    {"cos", TPerlScanner::Keyword},
    {"crypt", TPerlScanner::Keyword},
    {"dbmclose", TPerlScanner::Keyword},
    {"dbmopen", TPerlScanner::Keyword},
    {"defined", TPerlScanner::Keyword},
    {"delete", TPerlScanner::Keyword},
    {"die", TPerlScanner::Keyword},
    {"do", TPerlScanner::Keyword},
    {"dump", TPerlScanner::Keyword},
    {"each", TPerlScanner::Keyword},
    {"else", TPerlScanner::Keyword},
    {"elsif", TPerlScanner::Keyword},
    {"endgrent", TPerlScanner::Keyword},
    {"endhostent", TPerlScanner::Keyword},
    {"endnetent", TPerlScanner::Keyword},
    {"endprotoent", TPerlScanner::Keyword},
    {"endpwent", TPerlScanner::Keyword},
    {"endservent", TPerlScanner::Keyword},
    {"eof", TPerlScanner::Keyword},
    {"eval", TPerlScanner::Keyword},
    {"exec", TPerlScanner::Keyword},
    {"exists", TPerlScanner::Keyword},
    {"exit", TPerlScanner::Keyword},
    {"exp", TPerlScanner::Keyword},
    {"fcntl", TPerlScanner::Keyword},
    {"fileno", TPerlScanner::Keyword},
    {"flock", TPerlScanner::Keyword},
    {"for", TPerlScanner::Keyword},
    {"foreach", TPerlScanner::Keyword},
    {"fork", TPerlScanner::Keyword},
    {"format", TPerlScanner::Keyword},
    {"formline", TPerlScanner::Keyword},
    {"getc", TPerlScanner::Keyword},
    {"getgrent", TPerlScanner::Keyword},
    {"getgrgid", TPerlScanner::Keyword},
    {"getgrnam", TPerlScanner::Keyword},
    {"gethostbyaddr", TPerlScanner::Keyword},
    {"gethostbyname", TPerlScanner::Keyword},
    {"gethostent", TPerlScanner::Keyword},
    {"getlogin", TPerlScanner::Keyword},
    {"getnetbyaddr", TPerlScanner::Keyword},
    {"getnetbyname", TPerlScanner::Keyword},
    {"getnetent", TPerlScanner::Keyword},
    {"getpeername", TPerlScanner::Keyword},
    {"getpgrp", TPerlScanner::Keyword},
    {"getppid", TPerlScanner::Keyword},
    {"getpriority", TPerlScanner::Keyword},
    {"getprotobyname", TPerlScanner::Keyword},
    {"getprotobynumber", TPerlScanner::Keyword},
    {"getprotoent", TPerlScanner::Keyword},
    {"getpwent", TPerlScanner::Keyword},
    {"getpwnam", TPerlScanner::Keyword},
    {"getpwuid", TPerlScanner::Keyword},
    {"getservbyname", TPerlScanner::Keyword},
    {"getservbyport", TPerlScanner::Keyword},
    {"getservent", TPerlScanner::Keyword},
    {"getsockname", TPerlScanner::Keyword},
    {"getsockopt", TPerlScanner::Keyword},
    {"glob", TPerlScanner::Keyword},
    {"gmtime", TPerlScanner::Keyword},
    {"goto", TPerlScanner::Keyword},
    {"grep", TPerlScanner::Keyword},
    {"hex", TPerlScanner::Keyword},
    {"if", TPerlScanner::Keyword},
    {"import", TPerlScanner::Keyword},
    {"index", TPerlScanner::Keyword},
    {"int", TPerlScanner::Keyword},
    {"ioctl", TPerlScanner::Keyword},
    {"join", TPerlScanner::Keyword},
    {"keys", TPerlScanner::Keyword},
    {"kill", TPerlScanner::Keyword},
    {"last", TPerlScanner::Keyword},
    {"lc", TPerlScanner::Keyword},
    {"lcfirst", TPerlScanner::Keyword},
    {"length", TPerlScanner::Keyword},
    {"link", TPerlScanner::Keyword},
    {"listen", TPerlScanner::Keyword},
    {"local", TPerlScanner::Keyword},
    {"localtime", TPerlScanner::Keyword},
    {"log", TPerlScanner::Keyword},
    {"lstat", TPerlScanner::Keyword},
    {"m", TPerlScanner::Keyword},
    {"map", TPerlScanner::Keyword},
    {"mkdir", TPerlScanner::Keyword},
    {"msgctl", TPerlScanner::Keyword},
    {"msgget", TPerlScanner::Keyword},
    {"msgrcv", TPerlScanner::Keyword},
    {"msgsnd", TPerlScanner::Keyword},
    {"my", TPerlScanner::Keyword},
    {"next", TPerlScanner::Keyword},
    {"no", TPerlScanner::Keyword},
    {"oct", TPerlScanner::Keyword},
    {"open", TPerlScanner::Keyword},
    {"opendir", TPerlScanner::Keyword},
    {"ord", TPerlScanner::Keyword},
    {"pack", TPerlScanner::Keyword},
    {"package", TPerlScanner::Keyword},
    {"pipe", TPerlScanner::Keyword},
    {"pop", TPerlScanner::Keyword},
    {"pos", TPerlScanner::Keyword},
    {"print", TPerlScanner::Keyword},
    {"push", TPerlScanner::Keyword},
    {"q", TPerlScanner::Keyword},
    {"qq", TPerlScanner::Keyword},
    {"quotemeta", TPerlScanner::Keyword},
    {"qw", TPerlScanner::Keyword},
    {"qx", TPerlScanner::Keyword},
    {"rand", TPerlScanner::Keyword},
    {"read", TPerlScanner::Keyword},
    {"readdir", TPerlScanner::Keyword},
    {"readlink", TPerlScanner::Keyword},
    {"recv", TPerlScanner::Keyword},
    {"redo", TPerlScanner::Keyword},
    {"ref", TPerlScanner::Keyword},
    {"rename", TPerlScanner::Keyword},
    {"require", TPerlScanner::Keyword},
    {"reset", TPerlScanner::Keyword},
    {"return", TPerlScanner::Keyword},
    {"reverse", TPerlScanner::Keyword},
    {"rewinddir", TPerlScanner::Keyword},
    {"rindex", TPerlScanner::Keyword},
    {"rmdir", TPerlScanner::Keyword},
    {"scalar", TPerlScanner::Keyword},
    {"seek", TPerlScanner::Keyword},
    {"seekdir", TPerlScanner::Keyword},
    {"select", TPerlScanner::Keyword},
    {"semctl", TPerlScanner::Keyword},
    {"semget", TPerlScanner::Keyword},
    {"semop", TPerlScanner::Keyword},
    {"send", TPerlScanner::Keyword},
    {"setgrent", TPerlScanner::Keyword},
    {"sethostent", TPerlScanner::Keyword},
    {"setnetent", TPerlScanner::Keyword},
    {"setpgrp", TPerlScanner::Keyword},
    {"setpriority", TPerlScanner::Keyword},
    {"setprotoent", TPerlScanner::Keyword},
    {"setpwent", TPerlScanner::Keyword},
    {"setservent", TPerlScanner::Keyword},
    {"setsockopt", TPerlScanner::Keyword},
    {"shift", TPerlScanner::Keyword},
    {"shmctl", TPerlScanner::Keyword},
    {"shmget", TPerlScanner::Keyword},
    {"shmread", TPerlScanner::Keyword},
    {"shmwrite", TPerlScanner::Keyword},
    {"shutdown", TPerlScanner::Keyword},
    {"sin", TPerlScanner::Keyword},
    {"sleep", TPerlScanner::Keyword},
    {"socket", TPerlScanner::Keyword},
    {"socketpair", TPerlScanner::Keyword},
    {"sort", TPerlScanner::Keyword},
    {"splice", TPerlScanner::Keyword},
    {"split", TPerlScanner::Keyword},
    {"sprintf", TPerlScanner::Keyword},
    {"sqrt", TPerlScanner::Keyword},
    {"srand", TPerlScanner::Keyword},
    {"stat", TPerlScanner::Keyword},
    {"study", TPerlScanner::Keyword},
    {"sub", TPerlScanner::Keyword},
    {"substr", TPerlScanner::Keyword},
    {"symlink", TPerlScanner::Keyword},
    {"syscall", TPerlScanner::Keyword},
    {"sysread", TPerlScanner::Keyword},
    {"system", TPerlScanner::Keyword},
    {"syswrite", TPerlScanner::Keyword},
    {"tell", TPerlScanner::Keyword},
    {"telldir", TPerlScanner::Keyword},
    {"tie", TPerlScanner::Keyword},
    {"time", TPerlScanner::Keyword},
    {"times", TPerlScanner::Keyword},
    {"tr", TPerlScanner::Keyword},
    {"truncate", TPerlScanner::Keyword},
    {"uc", TPerlScanner::Keyword},
    {"ucfirst", TPerlScanner::Keyword},
    {"umask", TPerlScanner::Keyword},
    {"undef", TPerlScanner::Keyword},
    {"unless", TPerlScanner::Keyword},
    {"unlink", TPerlScanner::Keyword},
    {"unpack", TPerlScanner::Keyword},
    {"unshift", TPerlScanner::Keyword},
    {"untie", TPerlScanner::Keyword},
    {"use", TPerlScanner::Keyword},
    {"utime", TPerlScanner::Keyword},
    {"values", TPerlScanner::Keyword},
    {"vec", TPerlScanner::Keyword},
    {"wait", TPerlScanner::Keyword},
    {"waitpid", TPerlScanner::Keyword},
    {"wantarray", TPerlScanner::Keyword},
    {"warn", TPerlScanner::Keyword},
    {"while", TPerlScanner::Keyword},
    {"write", TPerlScanner::Keyword},
    // Word operators.
    {"and", TPerlScanner::Operator},
    {"cmp", TPerlScanner::Operator},
    {"eq", TPerlScanner::Operator},
    {"ge", TPerlScanner::Operator},
    {"gt", TPerlScanner::Operator},
    {"le", TPerlScanner::Operator},
    {"lt", TPerlScanner::Operator},
    {"ne", TPerlScanner::Operator},
    {"not", TPerlScanner::Operator},
    {"or", TPerlScanner::Operator},
    {"xor", TPerlScanner::Operator},
    // Pragmas.
    {"constant", TPerlScanner::Pragma},
    {"diagnostics", TPerlScanner::Pragma},
    {"integer", TPerlScanner::Pragma},
    {"less", TPerlScanner::Pragma},
    {"locale", TPerlScanner::Pragma},
    {"sigtrap", TPerlScanner::Pragma},
    {"strict", TPerlScanner::Pragma},
    {"subs", TPerlScanner::Pragma},
    {"vars", TPerlScanner::Pragma},
    // Special variables by their long names.
    {"$ACCUMULATOR", TPerlScanner::Variable},
    {"$ARG", TPerlScanner::Variable},
    {"$ARGV", TPerlScanner::Variable},
    {"$BASETIME", TPerlScanner::Variable},
    {"$CHILD_ERROR", TPerlScanner::Variable},
    {"$DEBUGGING", TPerlScanner::Variable},
    {"$EFFECTIVE_GROUP_ID", TPerlScanner::Variable},
    {"$EFFECTIVE_USER_ID", TPerlScanner::Variable},
    {"$EGID", TPerlScanner::Variable},
    {"$ENV", TPerlScanner::Variable},
    {"$ERRNO", TPerlScanner::Variable},
    {"$EUID", TPerlScanner::Variable},
    {"$EVAL_ERROR", TPerlScanner::Variable},
    {"$EXECUTABLE_NAME", TPerlScanner::Variable},
    {"$FORMAT_FORMFEED", TPerlScanner::Variable},
    {"$FORMAT_LINES_LEFT", TPerlScanner::Variable},
    {"$FORMAT_LINES_PER_PAGE", TPerlScanner::Variable},
    {"$FORMAT_LINE_BREAK_CHARACTERS", TPerlScanner::Variable},
    {"$FORMAT_NAME", TPerlScanner::Variable},
    {"$FORMAT_PAGE_NUMBER", TPerlScanner::Variable},
    {"$FORMAT_TOP_NAME", TPerlScanner::Variable},
    {"$GID", TPerlScanner::Variable},
    {"$INPLACE_EDIT", TPerlScanner::Variable},
    {"$INPUT_LINE_NUMBER", TPerlScanner::Variable},
    {"$INPUT_RECORD_SEPARATOR", TPerlScanner::Variable},
    {"$LAST_PAREN_MATCH", TPerlScanner::Variable},
    {"$LIST_SEPARATOR", TPerlScanner::Variable},
    {"$MATCH", TPerlScanner::Variable},
    {"$MULTILINE_MATCHING", TPerlScanner::Variable},
    {"$NR", TPerlScanner::Variable},
    {"$OFMT", TPerlScanner::Variable},
    {"$ORS", TPerlScanner::Variable},
    {"$OS_ERROR", TPerlScanner::Variable},
    {"$OUTPUT_AUTOFLUSH", TPerlScanner::Variable},
    {"$OUTPUT_FIELD_SEPARATOR", TPerlScanner::Variable},
    {"$PERLDB", TPerlScanner::Variable},
    {"$PERL_VERSION", TPerlScanner::Variable},
    {"$PID", TPerlScanner::Variable},
    {"$POSTMATCH", TPerlScanner::Variable},
    {"$PREMATCH", TPerlScanner::Variable},
    {"$PROCESS_ID", TPerlScanner::Variable},
    {"$PROGRAM_NAME", TPerlScanner::Variable},
    {"$REAL_GROUP_ID", TPerlScanner::Variable},
    {"$REAL_USER_ID", TPerlScanner::Variable},
    {"$RS", TPerlScanner::Variable},
    {"$SIG", TPerlScanner::Variable},
    {"$SUBSCRIPT_SEPARATOR", TPerlScanner::Variable},
    {"$SUBSEP", TPerlScanner::Variable},
    {"$SYSTEM_FD_MAX", TPerlScanner::Variable},
    {"$UID", TPerlScanner::Variable},
    {"$WARNING", TPerlScanner::Variable},
    {"%INC", TPerlScanner::Variable},
    {"@ARGV", TPerlScanner::Variable},
    {"@INC", TPerlScanner::Variable},
}};

// Bytes that make up a word run: its token and its hash.
constexpr CharTable kWordChars = MakeCharTable("$%0-9@A-Z_a-z");
// What may follow "$" in a two-byte special variable ("$_", "$0", "$!").
constexpr CharTable kPunctVarChars = MakeCharTable("-!\"#$%&'()*+./0-9:;<=>?@[\\]_`|~");
// What may follow "$^" in a three-byte special variable ("$^W").
constexpr CharTable kCaretVarChars = MakeCharTable("ADFILPTWX");
// What continues a number after its first byte.
constexpr CharTable kNumberChars = MakeCharTable("0-9A-Fa-f_xX.-");
// What may start a name. Digits are left out, which keeps ".5" a number while ".name" is a dot and
// a word.
constexpr CharTable kLetterOrUnderscore = MakeCharTable("A-Z_a-z");

// Operators; the other punctuation is one-byte symbols.
constexpr OperatorTable kOperators({
    {'!', {"!=", "!~", "!"}},
    {'&', {"&&=", "&&", "&=", "&"}},
    {'*', {"**=", "**", "*=", "*"}},
    {'+', {"++", "+=", "+"}},
    {'-', {"--", "-=", "->", "-"}},
    {'/', {"/=", "/"}},
    {':', {"::", ":"}},
    {'<', {"<<=", "<=>", "<<", "<=", "<"}},
    {'=', {"==", "=>", "=~", "="}},
    {'>', {">>=", ">>", ">=", ">"}},
    {'^', {"^=", "^"}},
    {'|', {"||=", "||", "|=", "|"}},
});

// The hash of a word: the sum of its byte values.
constexpr int HashWord(std::string_view word) {
  // The order of the letters does not count, so different words can share a sum: "my" is 109 + 121
  // = 230 and "tr" is 116 + 114 = 230. A lookup must therefore still compare the text.
  int hash = 0;
  // Plain char may be signed; without the cast a byte from 128 up would lower the sum, and the
  // result would differ between platforms.
  for (const char c : word) hash += static_cast<unsigned char>(c);
  return hash;
}

// Evaluated at compile time, so that the constructor can check the header's kMaxHash against the
// words really listed.
constexpr int LargestHash() {
  int largest = 0;
  for (const corvane::Keyword& w : kWords) largest = std::max(largest, HashWord(w.text));
  return largest;
}

}  // namespace

// Adding a word to kWords that outweighs the present largest one stops the build here until
// kMaxHash is raised. Without that check LookUpWord would turn the new word away before comparing
// it.
TPerlScanner::TPerlScanner() : keywords_(kWords, HashWord) {
  static_assert(LargestHash() == kMaxHash, "the routine table must end at the largest keyword");
  CommentAttri = AddAttribute("Comment", clNone, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  InvalidAttri = AddAttribute("Illegal char");
  KeyAttri = AddAttribute("Reserved word", clNone, fsBold);
  NumberAttri = AddAttribute("Number");
  OperatorAttri = AddAttribute("Operator");
  PragmaAttri = AddAttribute("Pragma", clNone, fsBold);
  SpaceAttri = AddAttribute("Space", clWindow);
  StringAttri = AddAttribute("String");
  SymbolAttri = AddAttribute("Symbol");
  VariableAttri = AddAttribute("Variable", clNone, fsBold);
  // Patterns and here-documents are strings of their own kind; the
  // embedded documentation reads like a comment.
  RegexAttri = AddCurrentAttribute("Regular expression");
  HereDocAttri = AddCurrentAttribute("Here document");
  DocumentationAttri = AddCurrentAttribute("Documentation", clNone, fsItalic);
  DataAttri = AddCurrentAttribute("Data");
  ConnectAttributes();

  SetIdentifierChars(kWordChars);
  // The scanner starts with the classic kinds and dispatch, the same pair that SyntaxChanged
  // installs when it goes back to that syntax.
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  BuildClassicDispatch();
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

// Fill comes first and gives every byte a rule, then the later calls claim theirs. "%" goes to
// WordRule and not to the operators because names such as "%INC" begin with it; WordRule sorts out
// "%=" itself.
void TPerlScanner::BuildClassicDispatch() {
  Dispatch()
      .Fill(&T::UnknownRule)  // "`" and 127..255 keep it
      .LineAndBlanks()
      .On("#", &T::CommentRule)
      .On("\"", &T::InterpolatedStringRule)
      .On("'", &T::LiteralStringRule)
      .On("$%@_", &T::WordRule)
      .On('A', 'Z', &T::WordRule)
      .On('a', 'z', &T::WordRule)
      .On('0', '9', &T::NumberRule)
      .On(".", &T::NumberRule)
      .On(kOperators, &T::OperatorRule)
      .On("(),;?[\\]{}~", &T::SymbolRule);
}

// Both syntaxes use this rule. It takes the "#" without testing it and stops before the line end,
// which becomes a token of its own.
void TPerlScanner::CommentRule() {
  kind_ = Comment;
  do ++pos_;
  while (!EndsLine(Peek()));
}

// Runs to the first double quote not preceded by a backslash. A line break
// byte that stops an unterminated string is taken into it, like a closing
// quote; only the end of the text is not.
void TPerlScanner::InterpolatedStringRule() {
  kind_ = String;
  // Three quotes in a row count as one opening: the scan goes on from the third, so "\"\"\"a\"" is
  // a single token. Two quotes alone still make an empty string.
  if (Peek(1) == '"' && Peek(2) == '"') pos_ += 2;
  while (!EndsLine(Peek())) {
    // Steps over the backslash here and over the quote on the next line, so the test below does
    // not see an escaped quote. In "\"a\\\"b\"" pos_ goes 0, 1, 2, then 4, 5, and the token is six
    // bytes long.
    if (Match("\\\"")) ++pos_;
    ++pos_;
    // Tested after the step, not before it, or the opening quote would be taken for the closing
    // one.
    if (Peek() == '"') break;
  }
  if (Peek() != '\0') ++pos_;
}

// Runs to the next single quote; there is no escape.
void TPerlScanner::LiteralStringRule() {
  kind_ = String;
  while (!EndsLine(Peek())) {
    ++pos_;
    if (Peek() == '\'') break;
  }
  if (Peek() != '\0') ++pos_;
}

// Settles the special variables and the two operators that begin with a word byte, then leaves
// everything else to LookUpWord.
void TPerlScanner::WordRule() {
  const char first = Peek();
  const char second = Peek(1);
  if (first == '$') {
    // Long names such as "$ARGV" get past this test because the table holds no letters; they are
    // looked up whole further down.
    if (In(kPunctVarChars, second)) {
      kind_ = Variable;
      pos_ += 2;
      return;
    }
    // A listed letter makes three bytes and a line end makes two. Anything else falls through to
    // LookUpWord, where "^" is not a word byte, so the "$" stands alone as an identifier.
    if (second == '^') {
      const char third = Peek(2);
      if (In(kCaretVarChars, third)) {
        kind_ = Variable;
        pos_ += 3;
        return;
      }
      if (EndsLine(third)) {
        kind_ = Variable;
        pos_ += 2;
        return;
      }
    }
  } else if (first == '%' || first == 'x') {
    // "%" and "x" are operators when the line ends after them or when "=" follows, as in "x=". In
    // other places they belong to a word run, so "%INC" and "xor" reach the lookup intact.
    if (EndsLine(second)) {
      kind_ = Symbol;
      ++pos_;
      return;
    }
    if (second == '=') {
      kind_ = Symbol;
      pos_ += 2;
      return;
    }
  }
  LookUpWord();
}

// The byte at pos_ must be a word byte, or the token would be empty and the scan would not
// advance. WordRule meets this, since each byte dispatched to it is in kWordChars.
void TPerlScanner::LookUpWord() {
  const char* word = line_ + pos_;
  // Sum in a wide type: a run may be as long as the line.
  std::size_t hash = 0;
  std::size_t length = 0;
  while (In(kWordChars, word[length])) hash += static_cast<unsigned char>(word[length++]);
  // The answer for a word that no list holds.
  kind_ = Identifier;
  // Tested in the wide type before the cast to int: it keeps the index within the table and drops
  // long runs at once.
  if (hash <= static_cast<std::size_t>(kMaxHash)) {
    for (const corvane::Keyword* keyword : keywords_.Routine(static_cast<int>(hash))) {
      // Words with the same sum share a routine, so only the exact text decides, and "Print" is
      // not "print".
      if (EqualExactly(word, length, keyword->text)) {
        kind_ = static_cast<Kind>(keyword->tag);
        break;
      }
    }
  }
  pos_ += length;
}

void TPerlScanner::NumberRule() {
  // A dot may be a range, an assignment, a concatenation before a name, or the start of a number
  // such as ".5". The first three are settled here and leave as symbols.
  if (Peek() == '.') {
    const char next = Peek(1);
    if (next == '.') {
      kind_ = Symbol;
      pos_ += Peek(2) == '.' ? 3 : 2;
      return;
    }
    if (next == '=') {
      kind_ = Symbol;
      pos_ += 2;
      return;
    }
    if (In(kLetterOrUnderscore, next)) {
      kind_ = Symbol;
      ++pos_;
      return;
    }
  }
  kind_ = Number;
  ++pos_;
  for (;;) {
    const char c = Peek();
    if (!In(kNumberChars, c)) return;
    // At the first dot of "1..10" the next byte is a dot too, so the number ends as "1" and the
    // range operator becomes the next token.
    if (c == '.' && Peek(1) == '.') return;  // a range "1..10"
    if (c == '-' && Peek(1) != 'e' && Peek(1) != 'E') return;
    ++pos_;
  }
}

void TPerlScanner::OperatorRule() {
  // Punctuation operators are reported as Symbol; the Operator kind is kept for words such as "eq"
  // and "and".
  kind_ = Symbol;
  // The lists put longer spellings before their own prefixes, so "**=" is one token. Every list
  // also ends with the bare byte, which gives each byte dispatched here a match of at least one.
  pos_ += kOperators.LengthAt(line_ + pos_);
}

void TPerlScanner::SymbolRule() {
  kind_ = Symbol;
  ++pos_;
}

// A byte no rule takes: one token, together with the rest of its character
// when it starts a multi-byte one.
void TPerlScanner::UnknownRule() {
  // Taking the whole character keeps a multi-byte one from being split into several unknown
  // tokens.
  kind_ = Unknown;
  pos_ += CharLengthAt(pos_);
}

// ---------------------------------------------------------------------------
// The current syntax.
//
// The range: the low four bits are the State. InHereDoc keeps, from bit 8,
// the pool number of the pending here-documents' list; InQuote keeps the
// open construct: bit 4 a pattern, bit 5 a replacement part still to come,
// bit 6 that part's opening delimiter not yet seen, bits 8-15 the closing
// delimiter, bits 16-23 how deep bracket delimiters nest.

namespace {

// Words the current syntax adds to the classic lists.
constexpr std::array<corvane::Keyword, 64> kCurrentWords = {{
    {"say", TPerlScanner::Keyword},       {"state", TPerlScanner::Keyword},
    {"our", TPerlScanner::Keyword},       {"until", TPerlScanner::Keyword},
    {"given", TPerlScanner::Keyword},     {"when", TPerlScanner::Keyword},
    {"default", TPerlScanner::Keyword},   {"break", TPerlScanner::Keyword},
    {"continue", TPerlScanner::Keyword},  {"lock", TPerlScanner::Keyword},
    {"prototype", TPerlScanner::Keyword}, {"fc", TPerlScanner::Keyword},
    {"printf", TPerlScanner::Keyword},    {"readline", TPerlScanner::Keyword},
    {"readpipe", TPerlScanner::Keyword},  {"sysopen", TPerlScanner::Keyword},
    {"sysseek", TPerlScanner::Keyword},   {"evalbytes", TPerlScanner::Keyword},
    {"try", TPerlScanner::Keyword},       {"catch", TPerlScanner::Keyword},
    {"finally", TPerlScanner::Keyword},   {"defer", TPerlScanner::Keyword},
    {"class", TPerlScanner::Keyword},     {"method", TPerlScanner::Keyword},
    {"field", TPerlScanner::Keyword},     {"ADJUST", TPerlScanner::Keyword},
    {"BEGIN", TPerlScanner::Keyword},     {"END", TPerlScanner::Keyword},
    {"INIT", TPerlScanner::Keyword},      {"CHECK", TPerlScanner::Keyword},
    {"UNITCHECK", TPerlScanner::Keyword}, {"AUTOLOAD", TPerlScanner::Keyword},
    {"DESTROY", TPerlScanner::Keyword},   {"__FILE__", TPerlScanner::Keyword},
    {"__LINE__", TPerlScanner::Keyword},  {"__PACKAGE__", TPerlScanner::Keyword},
    {"__SUB__", TPerlScanner::Keyword},   {"__CLASS__", TPerlScanner::Keyword},
    {"__END__", TPerlScanner::Keyword},   {"__DATA__", TPerlScanner::Keyword},
    {"isa", TPerlScanner::Operator},      {"warnings", TPerlScanner::Pragma},
    {"utf8", TPerlScanner::Pragma},       {"feature", TPerlScanner::Pragma},
    {"parent", TPerlScanner::Pragma},     {"base", TPerlScanner::Pragma},
    {"lib", TPerlScanner::Pragma},        {"overload", TPerlScanner::Pragma},
    {"bytes", TPerlScanner::Pragma},      {"bigint", TPerlScanner::Pragma},
    {"bignum", TPerlScanner::Pragma},     {"bigrat", TPerlScanner::Pragma},
    {"builtin", TPerlScanner::Pragma},    {"experimental", TPerlScanner::Pragma},
    {"fields", TPerlScanner::Pragma},     {"mro", TPerlScanner::Pragma},
    {"re", TPerlScanner::Pragma},         {"threads", TPerlScanner::Pragma},
    {"autodie", TPerlScanner::Pragma},    {"version", TPerlScanner::Pragma},
    {"encoding", TPerlScanner::Pragma},   {"filetest", TPerlScanner::Pragma},
    {"attributes", TPerlScanner::Pragma}, {"charnames", TPerlScanner::Pragma},
}};

// Sizes the second word table. Here the bound is computed from the list, so a new word needs no
// constant changed by hand.
constexpr int LargestCurrentHash() {
  int largest = 0;
  for (const corvane::Keyword& w : kCurrentWords) largest = std::max(largest, HashWord(w.text));
  return largest;
}

// The table is built on the first call and then shared by all scanners. Being local to the
// function, it needs no member in the class, and the language guarantees that it is initialised
// once even with several threads.
const KeywordRoutineTable<LargestCurrentHash()>& CurrentWordTable() {
  static const KeywordRoutineTable<LargestCurrentHash()> table(kCurrentWords, HashWord);
  return table;
}

// A name's bytes after its first: letters, digits and "_".
constexpr CharTable kNameChars = MakeCharTable("0-9A-Z_a-z");
constexpr CharTable kAsciiLetters = MakeCharTable("A-Za-z");
constexpr CharTable kDigits = MakeCharTable("0-9");
// What may open a quote-like operator's body when blanks come between.
constexpr CharTable kSpacedDelimiters = MakeCharTable("{([</|!'\"");
// What never opens a body right after the word ("$h{s}", "(q)"); any
// other punctuation does, as in "m,/," and "s;a;b;".
constexpr CharTable kNotDelimiters = MakeCharTable(")]}>");

// For anything but a bracket the result equals the argument. Callers use that equality to see that
// a delimiter cannot nest.
constexpr char ClosingOf(char open) {
  switch (open) {
    case '(':
      return ')';
    case '[':
      return ']';
    case '{':
      return '}';
    case '<':
      return '>';
    default:
      return open;
  }
}
// Lets a range store the closing delimiter alone, the opening one being recovered from it. 0 means
// the delimiter does not nest; it matches no byte of a body, because scanning stops at the text's
// closing 0 first.
constexpr char OpeningOf(char close) {
  switch (close) {
    case ')':
      return '(';
    case ']':
      return '[';
    case '}':
      return '{';
    case '>':
      return '<';
    default:
      return 0;
  }
}

// Must cover every State value, and the flags from bit 4 up must stay clear of it.
constexpr int kStateMask = 0xF;
// valueBefore_: a term may start, after a bare word, after a value, after "->".
constexpr int kTerm = 0;
// The numeric order matters: HashRule and AmpersandRule test for less than kValue to accept both a
// term's start and the place after a bare word. SlashRule and StarRule ask for kTerm alone.
constexpr int kAfterWord = 1;
constexpr int kValue = 2;
// Lies above kValue, so a test for less than kValue does not include it; the rules that care about
// an arrow ask for it by name.
constexpr int kAfterArrow = 3;
// Indexed by kind. Entries not set stay 0, which is kTerm, so a keyword or operator is followed by
// a term. In "split /,/" the keyword lets the slash open a pattern, while in "total / 2" the plain
// identifier gives kAfterWord and the slash divides.
constexpr std::array<int, TPerlScanner::Data + 1> kValueAfter = [] {
  std::array<int, TPerlScanner::Data + 1> v{};
  v[TPerlScanner::Identifier] = kAfterWord;
  for (const int k : {TPerlScanner::Number, TPerlScanner::String, TPerlScanner::Regex,
                      TPerlScanner::Variable, TPerlScanner::HereDoc})
    v[static_cast<std::size_t>(k)] = kValue;
  return v;
}();
constexpr CharTable kClosers = MakeCharTable(")]}");
constexpr int kQuoteRegex = 1 << 4;
constexpr int kQuoteSecondPart = 1 << 5;
constexpr int kQuoteAwaitingOpen = 1 << 6;
// The largest count that fits the eight bits the range has for it; one more would spill past bit
// 23.
constexpr int kMaxQuoteDepth = 255;
// The flag byte before a pending here-document's terminator.
constexpr char kIndented = '~';
// A plain document carries a flag byte as well, so a terminator starts at index 1 in each entry,
// and an entry with an empty terminator is still not empty.
constexpr char kFlush = ' ';

}  // namespace

// Kinds and dispatch must change together, since the current rules yield kinds that the classic
// table has no row for. The carried range and the queued documents are dropped because they mean
// nothing to the other rules.
void TPerlScanner::SyntaxChanged() {
  current_ = Syntax() == SyntaxLevel::Current;
  range_ = Normal;
  pendingLength_ = 0;
  if (current_) {
    SetKinds(kCurrentKinds);
    BuildCurrentDispatch();
  } else {
    SetKinds(kKinds);
    BuildClassicDispatch();
  }
}

// Order matters, as a later call replaces an earlier one. The operators are set as a group first,
// then "*", "=", "&", "/" and "<" get rules that look at the context. Likewise the byte 0 is taken
// back from the blanks' rules, so that the end of a line can hand queued here-documents to the
// next.
void TPerlScanner::BuildCurrentDispatch() {
  Dispatch()
      .Fill(&T::UnknownRule)
      .LineAndBlanks()
      .On(0, 0, &T::CurrentEndOfLineRule)
      .On("#", &T::CommentRule)
      .On("\"'`", &T::QuoteRule)
      .On("$", &T::ScalarRule)
      .On("@", &T::ArrayRule)
      .On("_", &T::CurrentWordRule)
      .On('A', 'Z', &T::CurrentWordRule)
      .On('a', 'z', &T::CurrentWordRule)
      .On('0', '9', &T::CurrentNumberRule)
      .On(".", &T::CurrentNumberRule)
      .On(kOperators, &T::CurrentOperatorRule)
      .On("*", &T::StarRule)
      .On("=", &T::EqualsRule)
      .On("%", &T::HashRule)
      .On("&", &T::AmpersandRule)
      .On("/", &T::SlashRule)
      .On("<", &T::LessRule)
      .On("(),;?[\\]{}~", &T::CurrentSymbolRule);
}

// Each current rule leaves in valueBefore_ what its token says about the
// next; blanks and comments leave it as it is.
void TPerlScanner::CurrentNext() {
  // A line starts from range_ alone, so scanning it again from the same range gives the same
  // tokens. Clearing the queue also keeps a second pass over the line from queuing its
  // here-documents twice.
  if (pos_ == 0) {
    valueBefore_ = kTerm;
    pendingLength_ = 0;
  }
  // ContinueCarried returns false when the text at pos_ is to be read as code; it may have reset
  // range_ by then, but it has not moved.
  if (range_ == Normal || !ContinueCarried()) ScanToken();
}

// Runs after the token is complete, so the byte before pos_ is the token's last. "${name}" ends in
// "}" and is a value, "${" is followed by an expression, and a lone sigil reported as Symbol is
// followed by a term too.
void TPerlScanner::AfterSigil() {
  valueBefore_ =
      kind_ == Variable && line_[pos_ - 1] != '{' ? kValue : kTerm;  // "${" opens a block
}

void TPerlScanner::CurrentOperatorRule() {
  OperatorRule();
  // "->" is the one operator that starts with "-" and ends with ">".
  valueBefore_ = line_[tokenPos_] == '-' && line_[pos_ - 1] == '>' ? kAfterArrow : kTerm;
}

// After a closing bracket a value stands.
void TPerlScanner::CurrentSymbolRule() {
  kind_ = Symbol;
  // The byte is tested and passed in one step. After "(" or "," a slash opens a pattern, as in
  // "split(/,/", while after "$h{a}" it divides.
  valueBefore_ = In(kClosers, line_[pos_++]) ? kValue : kTerm;
}

// Returns true when it has made a token. Most states act only at a line's start: a range set
// halfway through a line is meant for the next one, and what is left of the present line still
// goes to the ordinary rules.
bool TPerlScanner::ContinueCarried() {
  const int state = range_ & kStateMask;
  switch (state) {
    // The one state without a test for the line's start, because "__END__" sets it in mid-line and
    // the rest of that line is data already.
    case InData:
      if (LineEndRule()) return true;
      if (pos_ == 0 && Peek() == '=' && In(kAsciiLetters, Peek(1))) {
        kind_ = Documentation;
        // The byte after "=cut" must not continue a name, so "=cute" does not count. A "=cut" with
        // no documentation open is a single documentation line and leaves the state at InData.
        const bool cut = Match("=cut") && !In(kNameChars, Peek(4));
        SkipToLineEnd();
        // A state of its own remembers that "=cut" must lead back to data and not to code.
        if (!cut) range_ = InPodInData;
        return true;
      }
      kind_ = Data;
      SkipToLineEnd();
      return true;
    case InPod:
    case InPodInData: {
      if (pos_ != 0) return false;
      // An empty line inside the documentation is just a line end and leaves the range alone.
      if (LineEndRule()) return true;
      kind_ = Documentation;
      const bool cut = Match("=cut") && !In(kNameChars, Peek(4));
      SkipToLineEnd();
      // Changed after the "=cut" line has been taken whole, so that line still shows as
      // documentation and the next is the first to be read otherwise.
      if (cut) range_ = state == InPod ? Normal : InData;
      return true;
    }
    case InHereDoc: {
      if (pos_ != 0) return false;
      // The list holds the waiting documents in opening order, one entry a line: a flag byte, then
      // the terminator. "~EOF\n END" is an indented document ended by "EOF", then a plain one
      // ended by "END".
      std::string_view list = StateText(range_ >> 8);
      // With no text behind the number there is no terminator to look for, so the line is read as
      // code.
      if (list.empty()) {
        range_ = Normal;
        return false;
      }
      // Drops the first entry. The last entry has no line feed after it, and dropping it leaves
      // the list empty.
      const auto next = [&list] {
        const std::size_t lf = list.find('\n');
        list = lf == std::string_view::npos ? std::string_view() : list.substr(lf + 1);
      };
      const std::string_view first = list.substr(0, list.find('\n'));
      const std::string_view terminator = first.substr(1);
      if (LineEndRule()) {
        // An empty line is ordinary body text unless the terminator itself is empty. In the loop
        // below, a last entry has no line feed, so the count passed to substr becomes huge and is
        // cut to the entry's end.
        if (!terminator.empty()) return true;
        // An empty line ends every empty terminator waiting in a row, so
        // that asking again at this line's end changes nothing more.
        while (!list.empty() && list.substr(1, list.find('\n') - 1).empty()) next();
      } else {
        kind_ = HereDoc;
        // Leading blanks are skipped for the comparison alone; the token still covers the whole
        // line. For "  EOF" with an indented "EOF", start is 2 and pos_ is 5, so the three bytes
        // "EOF" are compared.
        std::size_t start = 0;
        if (first[0] == kIndented)
          while (Peek(start) == ' ' || Peek(start) == '\t') ++start;
        SkipToLineEnd();
        // The rest of the line must equal the terminator exactly, so "EOF;" or "EOF" with a
        // trailing blank is still body text.
        if (std::string_view(line_ + start, pos_ - start) != terminator) return true;
        next();
      }
      // What is left of the list gets a pool number of its own. 0 stands for nothing waiting, and
      // then the next line is code again.
      int id = 0;
      if (!list.empty()) id = InternState(list);
      range_ = id != 0 ? InHereDoc | id << 8 : Normal;
      return true;
    }
    case InQuote: {
      if (pos_ != 0) return false;
      if (LineEndRule()) return true;
      // Unpacks what StartQuote or the end of this case packed; the three places must agree on the
      // bits.
      quote_.regex = (range_ & kQuoteRegex) != 0;
      quote_.secondPart = (range_ & kQuoteSecondPart) != 0;
      quote_.awaitingOpen = (range_ & kQuoteAwaitingOpen) != 0;
      quote_.close = static_cast<char>((range_ >> 8) & 0xFF);
      quote_.open = OpeningOf(quote_.close);
      quote_.depth = (range_ >> 16) & 0xFF;
      kind_ = quote_.regex ? Regex : String;
      // When the construct closes on this line, the rest of the line is read as code after a
      // value, so a slash that follows divides.
      if (ScanQuoteBody()) {
        range_ = Normal;
        valueBefore_ = kValue;
      } else {
        // The scan may have changed any of these, for example by passing into the replacement
        // part, so the range is built anew. A line ending after "s{a" gives InQuote with bits 4
        // and 5 set and "}", 0x7D, in bits 8 to 15. The cast keeps a delimiter byte from 128 up
        // from setting the bits above its own field.
        range_ = InQuote | (quote_.regex ? kQuoteRegex : 0) |
                 (quote_.secondPart ? kQuoteSecondPart : 0) |
                 (quote_.awaitingOpen ? kQuoteAwaitingOpen : 0) |
                 static_cast<unsigned char>(quote_.close) << 8 | quote_.depth << 16;
      }
      return true;
    }
    default:
      range_ = Normal;  // no range of ours: read the line as code
      return false;
  }
}

// Here-documents opened on the line start with the next one, unless the
// line ends inside a string: that string goes on, the documents are lost.
void TPerlScanner::CurrentEndOfLineRule() {
  kind_ = EndOfLine;
  // A line without here-documents keeps the range it has, which may be that of an open string.
  if (pendingLength_ == 0) return;
  if (range_ == Normal) {
    // The last line feed is left out, so that it separates entries and does not leave an empty one
    // at the end.
    const int id = InternState(std::string_view(pending_.data(), pendingLength_ - 1));
    if (id != 0) range_ = InHereDoc | id << 8;
  }
  pendingLength_ = 0;
}

// Expects pos_ on the opening delimiter. The token runs to the construct's end, or to the line's
// end with the remaining state packed into range_ for ContinueCarried.
void TPerlScanner::StartQuote(char open, bool regex, bool twoParts) {
  kind_ = regex ? Regex : String;
  valueBefore_ = kValue;
  quote_.close = ClosingOf(open);
  // Left at 0 when both delimiters are the same byte, so that a "/" inside a pattern closes it and
  // is not counted as a level.
  quote_.open = quote_.close != open ? open : 0;
  quote_.depth = 0;
  quote_.regex = regex;
  quote_.secondPart = twoParts;
  quote_.awaitingOpen = false;
  ++pos_;
  if (!ScanQuoteBody())
    range_ = InQuote | (regex ? kQuoteRegex : 0) | (quote_.secondPart ? kQuoteSecondPart : 0) |
             (quote_.awaitingOpen ? kQuoteAwaitingOpen : 0) |
             static_cast<unsigned char>(quote_.close) << 8 | quote_.depth << 16;
}

// Returns true once the construct is closed and false at the line's end, with quote_ describing
// the place reached. In "s{a}{b}g" the first "}" asks for a new opener, the second "{" supplies
// it, the second "}" finds no part left and "g" is taken as a modifier.
bool TPerlScanner::ScanQuoteBody() {
  for (;;) {
    if (quote_.awaitingOpen) {
      while (IsBlank(Peek())) ++pos_;
      const char c = Peek();
      // awaitingOpen stays set, so the replacement's delimiter may stand on a later line.
      if (EndsLine(c)) return false;
      // The second part chooses its own delimiters, as in "s{a}/b/", so both are worked out again
      // and the depth starts from 0.
      quote_.close = ClosingOf(c);
      quote_.open = quote_.close != c ? c : 0;
      quote_.depth = 0;
      quote_.awaitingOpen = false;
      ++pos_;
      continue;
    }
    const char c = Peek();
    if (EndsLine(c)) return false;
    if (c == '\\') {
      ++pos_;
      // The escaped character is passed whole, so an escaped delimiter closes nothing. A backslash
      // at the line's end escapes nothing, and the construct goes on to the next line.
      if (!EndsLine(Peek())) pos_ += CharLengthAt(pos_);
    } else if (c == quote_.close) {
      ++pos_;
      // In "q{a{b}c}" the inner "{" raises the depth to 1 and the inner "}" brings it back to 0,
      // so only the last "}" closes.
      if (quote_.depth > 0) {
        --quote_.depth;
      } else if (quote_.secondPart) {
        quote_.secondPart = false;
        // With one delimiter for both, as in "s/a/b/", the middle "/" ends the first part and
        // opens the second, so no new opener is awaited.
        if (quote_.open != 0) quote_.awaitingOpen = true;
      } else {
        // Plain strings take no modifiers; letters after "qw(a b)" are left for the next token.
        if (quote_.regex)
          while (In(kAsciiLetters, Peek())) ++pos_;  // the modifiers
        return true;
      }
    } else if (c == quote_.open) {
      // Deeper than the range can count, a closing bracket ends a level
      // too early; no real code nests that far.
      if (quote_.depth < kMaxQuoteDepth) ++quote_.depth;
      ++pos_;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      pos_ += CharLengthAt(pos_);  // a trail byte is no delimiter
    } else {
      ++pos_;
    }
  }
}

void TPerlScanner::QuoteRule() {
  StartQuote(Peek(), false, false);
}

// "::" and name bytes, as in "Foo::Bar::baz" and "::main".
void TPerlScanner::SkipName() {
  // A single ":" ends the name, while a trailing "::" is taken, so "Foo::" stays in one piece.
  // With no name at pos_ nothing moves.
  for (;;) {
    if (In(kNameChars, Peek()))
      ++pos_;
    else if (Peek() == ':' && Peek(1) == ':')
      pos_ += 2;
    else
      return;
  }
}

namespace {
// Checks that all bytes are digits. An empty run passes, so the caller tests the length first.
bool IsVersion(const char* digits, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (!In(kDigits, digits[i])) return false;
  return true;
}
bool StartsName(const char* p) {
  return In(kLetterOrUnderscore, p[0]) || (p[0] == ':' && p[1] == ':' && In(kNameChars, p[2]));
}
// The end of "{name}" or "{^NAME}" starting at p, or 0.
std::size_t BracedNameEnd(const char* line, std::size_t p) {
  // Returns the position after the "}", so for "${name}" with p at 1 the result is 7. A real end
  // is never 0, which frees 0 to mean that the braces hold something other than a plain name, such
  // as an expression.
  if (line[p] != '{') return 0;
  std::size_t q = p + 1;
  if (line[q] == '^') ++q;
  if (!In(kLetterOrUnderscore, line[q])) return 0;
  while (In(kNameChars, line[q])) ++q;
  return line[q] == '}' ? q + 1 : 0;
}
}  // namespace

// The scanning is a function of its own so that each of its early returns still passes through
// AfterSigil. Until then valueBefore_ describes the token before this one, which ScalarToken
// relies on.
void TPerlScanner::ScalarRule() {
  ScalarToken();
  AfterSigil();
}

// The order of the tests matters. "$#" and "$$" come before the punctuation test because
// kPunctVarChars holds "#" and "$". Names and digits come before it too, since the table also
// holds "_", ":" and digits, and "$_list" or "$10" would be cut after two bytes.
void TPerlScanner::ScalarToken() {
  kind_ = Variable;
  const char next = Peek(1);
  if (next == '#') {  // the last index: "$#list", "$#{...}", "$#$ref"
    pos_ += 2;
    if (valueBefore_ == kAfterArrow && Peek() == '*') {  // "->$#*"
      ++pos_;
      return;
    }
    // In "$#$ref" every "$" of the reference is passed before the name.
    if (Peek() == '$' || StartsName(line_ + pos_)) {
      while (Peek() == '$') ++pos_;
      SkipName();
    } else if (Peek() == '{') {
      const std::size_t end = BracedNameEnd(line_, pos_);
      pos_ = end != 0 ? end : pos_ + 1;  // "$#{name}", or "$#{" before an expression
    }
    return;
  }
  if (next == '{') {
    const std::size_t end = BracedNameEnd(line_, pos_ + 1);
    pos_ = end != 0 ? end : pos_ + 2;  // "${name}", or "${" before an expression
    return;
  }
  if (next == '$') {  // "$$ref", "$$$ref", "$${...}"; "$$" alone is the process
    // Looks ahead past all the "$" before deciding. With a name behind them the token takes it
    // all, and before "{" it stops so that the bracket becomes its own symbol. Otherwise just "$$"
    // is taken, whatever number of "$" was passed.
    std::size_t p = pos_ + 1;
    while (line_[p] == '$') ++p;
    if (StartsName(line_ + p)) {
      pos_ = p;
      SkipName();
    } else {
      pos_ = line_[p] == '{' ? p : pos_ + 2;
    }
    return;
  }
  if (next == '^') {  // "$^W"
    pos_ += In(kAsciiLetters, Peek(2)) || Peek(2) == '_' ? 3 : 2;
    return;
  }
  if (StartsName(line_ + pos_ + 1)) {
    ++pos_;
    SkipName();
    return;
  }
  if (In(kDigits, next)) {  // "$1", "$10"
    ++pos_;
    while (In(kDigits, Peek())) ++pos_;
    return;
  }
  // The comma is tested apart because the table, shared with the classic rules, leaves it out.
  if (In(kPunctVarChars, next) || next == ',') {  // "$_" "$@" "$!" "$/" "$,"
    pos_ += 2;
    return;
  }
  kind_ = Symbol;
  ++pos_;
}

void TPerlScanner::ArrayRule() {
  ArrayToken();
  AfterSigil();
}

// Serves "@" and also, through ArrayRule, "%", "&" and "*". It looks at what follows the sigil and
// not at the sigil itself.
void TPerlScanner::ArrayToken() {
  const char next = Peek(1);
  kind_ = Variable;
  if (valueBefore_ == kAfterArrow) {  // postfix dereference: "->@*", "->%*", "->@[0, 1]"
    // "@*" is complete in two bytes. In "->@[0, 1]" the sigil stands alone and the bracket is
    // scanned as a symbol.
    pos_ += next == '*' ? 2 : 1;
    return;
  }
  if (StartsName(line_ + pos_ + 1)) {
    ++pos_;
    SkipName();
  } else if (next == '$') {
    ++pos_;
    while (Peek() == '$') ++pos_;
    SkipName();
  } else if (next == '{') {
    const std::size_t end = BracedNameEnd(line_, pos_ + 1);
    // Without a plain name the token is "@{", whose last byte tells AfterSigil that a term
    // follows.
    pos_ = end != 0 ? end : pos_ + 2;
  } else {
    kind_ = Symbol;
    ++pos_;
  }
}

// A hash after a term, the remainder operator after a value.
void TPerlScanner::HashRule() {
  // Asked first because kAfterArrow is larger than kValue, so the test below would read "->%*" as
  // a remainder.
  if (valueBefore_ == kAfterArrow) {
    ArrayRule();
    return;
  }
  if (valueBefore_ < kValue) {
    const char next = Peek(1);
    if (next == '^' && In(kAsciiLetters, Peek(2))) {  // "%^H"
      kind_ = Variable;
      pos_ += 3;
      return;
    }
    // The sigil must touch what it names. "% $m" is read as the operator even where a term could
    // start.
    if (StartsName(line_ + pos_ + 1) || next == '$' || next == '{') {
      ArrayRule();
      return;
    }
  }
  kind_ = Symbol;
  valueBefore_ = kTerm;
  pos_ += Peek(1) == '=' ? 2 : 1;
}

// "&name" and "&$code" call code; after a value "&" is the bit operator.
void TPerlScanner::AmpersandRule() {
  const char next = Peek(1);
  // After a bare word "&" still calls, as in "foo &bar", but after a value "$a &$b" combines bits.
  if (valueBefore_ < kValue && next != '&' &&
      (StartsName(line_ + pos_ + 1) || next == '$' || next == '{')) {
    ArrayRule();
    return;
  }
  CurrentOperatorRule();
}

// Where a term starts "*" names a typeglob ("*STDOUT", "*{$name}", "*;").
void TPerlScanner::StarRule() {
  const char next = Peek(1);
  // Stricter than the rules for "%" and "&": after a bare word "*" multiplies. "print *STDOUT"
  // still names a typeglob, because "print" is a keyword and leaves kTerm. "**" and "*=" are left
  // to the operators.
  if (valueBefore_ == kTerm && next != '*' && next != '=') {
    if (StartsName(line_ + pos_ + 1) || next == '$' || next == '{') {
      ArrayRule();
      return;
    }
    if (In(kPunctVarChars, next) || next == ',') {
      kind_ = Variable;
      valueBefore_ = kValue;
      pos_ += 2;
      return;
    }
  }
  CurrentOperatorRule();
}

// Expects a word of one or two bytes at tokenPos_, with end just past it. On true the whole
// construct, or as much of it as the line holds, has been scanned; on false pos_ is untouched and
// WordToken goes on with the word.
bool TPerlScanner::WordIsQuoteLike(std::size_t length, std::size_t end) {
  const char* w = line_ + tokenPos_;
  const bool one = length == 1, two = length == 2;
  const bool regex = (one && (w[0] == 'm' || w[0] == 's' || w[0] == 'y')) ||
                     (two && ((w[0] == 'q' && w[1] == 'r') || (w[0] == 't' && w[1] == 'r')));
  const bool quote =
      (one && w[0] == 'q') || (two && w[0] == 'q' && (w[1] == 'q' || w[1] == 'w' || w[1] == 'x'));
  if (!regex && !quote) return false;
  // A method name, a file test ("-s $file") or a hash key is no operator.
  if (valueBefore_ == kAfterArrow || (tokenPos_ > 0 && line_[tokenPos_ - 1] == '-')) return false;
  std::size_t q = end;
  while (IsBlank(line_[q])) ++q;
  const char c = line_[q];
  // Leaves out a word at the line's end, a hash key as in "s => 1", and a word before a closing
  // bracket as in "{s}".
  if (EndsLine(c) || (c == '=' && line_[q + 1] == '>') || In(kNotDelimiters, c)) return false;
  // A blank before the delimiter narrows the choice: "s,a,b," is a substitution but "y - 1" is a
  // subtraction. Without a blank, any byte that could not continue a name will do.
  if (q != end ? !In(kSpacedDelimiters, c)
               : (In(kNameChars, c) || static_cast<unsigned char>(c) >= 0x80))
    return false;
  // Moves onto the delimiter, so blanks between the word and its body become part of the token.
  pos_ = q;
  // True for "s", "y" and "tr", but also for "q", which has one part; the "&& regex" in the call
  // below removes that case.
  const bool twoParts = (one && w[0] != 'm') || (two && w[0] == 't');
  StartQuote(c, regex, twoParts && regex);
  return true;
}

void TPerlScanner::CurrentWordRule() {
  WordToken();
  // A quote-like word comes back as Regex or String, for which the table gives the kValue that
  // StartQuote has already set.
  valueBefore_ = kValueAfter[static_cast<std::size_t>(kind_)];
}

// The tests run from the most to the least specific: qualified name, version, quote-like operator,
// plain name by context, repetition, then the two word lists. Each early return leaves the kind
// its test decided on, Identifier being the default.
void TPerlScanner::WordToken() {
  std::size_t length = 0;
  std::size_t hash = 0;
  const char* word = line_ + pos_;
  while (In(kNameChars, word[length])) hash += static_cast<unsigned char>(word[length++]);
  bool qualified = false;
  while (word[length] == ':' && word[length + 1] == ':') {
    qualified = true;
    length += 2;
    while (In(kNameChars, word[length])) ++length;
  }
  const std::size_t end = pos_ + length;
  kind_ = Identifier;
  // Leaves before the lookups, because hash covers just the part before the first "::".
  // "Foo::print" is thus a plain name.
  if (qualified) {
    pos_ = end;
    return;
  }
  if (word[0] == 'v' && length > 1 && IsVersion(word + 1, length - 1)) {  // "v5.36.0"
    kind_ = Number;
    pos_ = end;
    // The word run stops at "v5", and each turn adds a dot with its digits: ".36", then ".0". A
    // dot without a digit after it is left as an operator.
    while (Peek() == '.' && In(kDigits, Peek(1))) {
      ++pos_;
      while (In(kDigits, Peek())) ++pos_;
    }
    return;
  }
  if (length <= 2 && WordIsQuoteLike(length, end)) return;
  pos_ = end;
  // A hash key ("keys => 1", "{default}") and a method name are plain names.
  std::size_t q = end;
  while (IsBlank(line_[q])) ++q;
  if (line_[q] == '=' && line_[q + 1] == '>') return;
  if (valueBefore_ == kAfterArrow) return;
  // Both braces must touch the word, blanks aside. In "{ $x = shift }" the byte before "shift" is
  // "=", so the word stays a keyword.
  if (line_[q] == '}') {
    std::size_t b = tokenPos_;
    while (b > 0 && IsBlank(line_[b - 1])) --b;
    if (b > 0 && line_[b - 1] == '{') return;
  }
  if (length == 1 && word[0] == 'x' && valueBefore_ == kValue) {  // repetition, "x="
    kind_ = Operator;
    // Takes the "=" of "x=" but leaves "==" and "=~" whole. "x =>" needs no test, having returned
    // above as a hash key.
    if (line_[end] == '=' && line_[end + 1] != '=' && line_[end + 1] != '~') ++pos_;
    return;
  }
  // The classic list is asked first, so its tag wins over the current one for a word found in
  // both.
  if (hash <= static_cast<std::size_t>(kMaxHash)) {
    for (const corvane::Keyword* keyword : keywords_.Routine(static_cast<int>(hash)))
      if (EqualExactly(word, length, keyword->text)) {
        kind_ = static_cast<Kind>(keyword->tag);
        return;
      }
  }
  if (hash <= static_cast<std::size_t>(LargestCurrentHash())) {
    for (const corvane::Keyword* keyword : CurrentWordTable().Routine(static_cast<int>(hash)))
      if (EqualExactly(word, length, keyword->text)) {
        kind_ = static_cast<Kind>(keyword->tag);
        // The length test spares most keywords the two comparisons, the shorter marker having
        // seven bytes. Setting InData makes the next call report the rest of this line as data
        // already. A marker used as a hash key or method name has returned before this point.
        if (length >= 7 &&
            (EqualExactly(word, length, "__END__") || EqualExactly(word, length, "__DATA__")))
          range_ = InData;
        return;
      }
  }
}

// Decimal, hexadecimal ("0x1F"), binary ("0b101") and octal ("0o17")
// numbers with "_" between digits, fractions and exponents ("1.5e-3").
void TPerlScanner::CurrentNumberRule() {
  NumberToken();
  // A dot operator comes back as Symbol and is followed by a term, while a number is a value, so
  // the slash in "10 / 2" divides.
  valueBefore_ = kValueAfter[static_cast<std::size_t>(kind_)];
}

void TPerlScanner::NumberToken() {
  // A dot before a digit goes on below: for ".5" the loop over whole digits takes nothing and the
  // fraction test takes the rest.
  if (Peek() == '.' && !In(kDigits, Peek(1))) {
    kind_ = Symbol;
    if (Peek(1) == '.')
      pos_ += Peek(2) == '.' ? 3 : 2;
    else
      pos_ += Peek(1) == '=' ? 2 : 1;
    return;
  }
  kind_ = Number;
  if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X' || Peek(1) == 'b' || Peek(1) == 'B' ||
                        Peek(1) == 'o' || Peek(1) == 'O')) {
    // One digit set serves all three prefixes, so the digits are not checked against the base and
    // "0b12" is one token.
    pos_ += 2;
    while (IsHexDigit(Peek()) || Peek() == '_') ++pos_;
    return;
  }
  while (In(kDigits, Peek()) || Peek() == '_') ++pos_;
  // The dot must have a digit after it, which leaves "1..10" as "1" before a range operator.
  if (Peek() == '.' && In(kDigits, Peek(1))) {
    ++pos_;
    while (In(kDigits, Peek()) || Peek() == '_') ++pos_;
  }
  // Without a digit the "e" is not taken and starts a word. Skipping two bytes passes the "e" and
  // either the sign or the first digit: "1.5e-3" moves from "e" to "3", and the loop finishes it.
  if ((Peek() == 'e' || Peek() == 'E') &&
      (In(kDigits, Peek(1)) || ((Peek(1) == '-' || Peek(1) == '+') && In(kDigits, Peek(2))))) {
    pos_ += 2;
    while (In(kDigits, Peek())) ++pos_;
  }
}

// A pattern where a term may start ("split /,/"), division after a value.
void TPerlScanner::SlashRule() {
  if (valueBefore_ == kTerm) {
    StartQuote('/', true, false);
    return;
  }
  kind_ = Symbol;
  valueBefore_ = kTerm;
  ++pos_;
  // "//" is missing from kOperators, so this rule builds its tokens itself: "/", "//", "/=" and
  // "//=".
  if (Peek() == '/') ++pos_;
  if (Peek() == '=') ++pos_;
}

// "=head1", "=pod", "=begin" ... at a line's start open documentation up to
// the "=cut" line; elsewhere "=" is an operator.
void TPerlScanner::EqualsRule() {
  if (pos_ == 0 && In(kAsciiLetters, Peek(1))) {
    kind_ = Documentation;
    // A "=cut" with nothing open is documentation for its own line only, and the next line is
    // code.
    const bool cut = Match("=cut") && !In(kNameChars, Peek(4));
    SkipToLineEnd();
    if (!cut) range_ = InPod;
    return;
  }
  CurrentOperatorRule();
}

void TPerlScanner::LessRule() {
  // When TryHereDoc refuses it has changed nothing, so the operator rule reads "<<" or "<<=" from
  // the same place.
  if (Peek(1) == '<' && TryHereDoc()) return;
  CurrentOperatorRule();
}

// "<<EOF", "<<~EOF", "<<\"EOF\"", "<< 'EOF'", "<<\EOF": the opener is one
// token; the body starts with the next line. A name or quote right after
// the "<<" opens one even after a value ("print $fh <<EOF"); with a blank
// between only where a term starts. "1 <<2" and "x << y" shift.
bool TPerlScanner::TryHereDoc() {
  std::size_t p = pos_ + 2;
  const bool indented = line_[p] == '~';
  if (indented) ++p;
  std::size_t q = p;
  while (line_[q] == ' ' || line_[q] == '\t') ++q;
  const char c = line_[q];
  std::size_t from, to, end;
  if (c == '"' || c == '\'') {
    // q differs from p when blanks were skipped. After a value, "<< \"" is then a shift of a
    // string.
    if (valueBefore_ != kTerm && q != p) return false;
    from = q + 1;
    to = from;
    while (!EndsLine(line_[to]) && line_[to] != c) ++to;
    // Without its closing quote on the line the terminator is unknown, so "<<" is read as an
    // operator.
    if (line_[to] != c) return false;
    end = to + 1;
  } else if (q == p &&
             (In(kLetterOrUnderscore, c) || (c == '\\' && In(kLetterOrUnderscore, line_[q + 1])))) {
    from = c == '\\' ? q + 1 : q;
    to = from;
    while (In(kNameChars, line_[to])) ++to;
    end = to;
  } else {
    return false;
  }
  const std::size_t size = to - from;
  // A list too long for the pool's texts drops this document: its body is
  // then read as code.
  if (pendingLength_ + size + 2 <= pending_.size()) {
    // Entries are appended in the order of the openers, which is the order their bodies follow in.
    // "<<~EOF" and then "<<'END'" leave "~EOF\n END\n".
    pending_[pendingLength_++] = indented ? kIndented : kFlush;
    std::copy(line_ + from, line_ + to, pending_.data() + pendingLength_);
    pendingLength_ += size;
    pending_[pendingLength_++] = '\n';
  }
  // The opener is reported as a here-document even when its entry did not fit the queue.
  kind_ = HereDoc;
  valueBefore_ = kValue;
  pos_ = end;
  return true;
}

void TPerlScanner::AppendRange(int range, std::string& out) const {
  // Here-documents alone keep a pool number above bit 8, so their state byte and number are handed
  // over separately. In an InQuote range the high bits are the delimiter and the depth themselves
  // and need no pool.
  if (current_ && (range & 0xF) == InHereDoc && (range >> 8) != 0)
    AppendPooledRange(range & 0xFF, range >> 8, out);
  else
    TCustomScanner::AppendRange(range, out);
}

}  // namespace corvane

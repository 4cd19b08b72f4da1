#include "scanners/perl_scanner.h"

#include <algorithm>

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
constexpr T::KindRow kKinds[] = {
    {"Comment", &T::CommentAttri}, {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},     {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},   {"Operator", &T::OperatorAttri},
    {"Pragma", &T::PragmaAttri},   {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},   {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::InvalidAttri}, {"Variable", &T::VariableAttri},
};
static_assert(std::size(kKinds) == T::Variable + 1);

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
  int hash = 0;
  for (const char c : word) hash += static_cast<unsigned char>(c);
  return hash;
}

constexpr int LargestHash() {
  int largest = 0;
  for (const corvane::Keyword& w : kWords) largest = std::max(largest, HashWord(w.text));
  return largest;
}

}  // namespace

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
  ConnectAttributes();

  SetIdentifierChars(kWordChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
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
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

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
  if (Peek(1) == '"' && Peek(2) == '"') pos_ += 2;
  while (!EndsLine(Peek())) {
    if (Match("\\\"")) ++pos_;
    ++pos_;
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

void TPerlScanner::WordRule() {
  const char first = Peek();
  const char second = Peek(1);
  if (first == '$') {
    if (In(kPunctVarChars, second)) {
      kind_ = Variable;
      pos_ += 2;
      return;
    }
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

void TPerlScanner::LookUpWord() {
  const char* word = line_ + pos_;
  // Sum in a wide type: a run may be as long as the line.
  std::size_t hash = 0;
  std::size_t length = 0;
  while (In(kWordChars, word[length])) hash += static_cast<unsigned char>(word[length++]);
  kind_ = Identifier;
  if (hash <= static_cast<std::size_t>(kMaxHash)) {
    for (const corvane::Keyword* keyword : keywords_.Routine(static_cast<int>(hash))) {
      if (EqualExactly(word, length, keyword->text)) {
        kind_ = static_cast<Kind>(keyword->tag);
        break;
      }
    }
  }
  pos_ += length;
}

void TPerlScanner::NumberRule() {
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
    if (c == '.' && Peek(1) == '.') return;  // a range "1..10"
    if (c == '-' && Peek(1) != 'e' && Peek(1) != 'E') return;
    ++pos_;
  }
}

void TPerlScanner::OperatorRule() {
  kind_ = Symbol;
  pos_ += kOperators.LengthAt(line_ + pos_);
}

void TPerlScanner::SymbolRule() {
  kind_ = Symbol;
  ++pos_;
}

// A byte no rule takes: one token, together with the rest of its character
// when it starts a multi-byte one.
void TPerlScanner::UnknownRule() {
  kind_ = Unknown;
  pos_ += CharLengthAt(pos_);
}

}  // namespace corvane

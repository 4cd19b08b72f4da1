#include "scanners/php_scanner.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter =
    "PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc";
constexpr std::string_view kSample =
    "// Syntax highlighting\r\n"
    "function printNumber()\r\n"
    "{\r\n"
    "  $number = 1234;\r\n"
    "  print \"The number is $number\";\r\n"
    "  for ($i = 0; $i <= $number; $i++)\r\n"
    "  {\r\n"
    "    $x++;\r\n"
    "    $x--;\r\n"
    "    $x += 1.0;\r\n"
    "  }\r\n"
    "  $number += @; // illegal character\r\n"
    "}";

using T = TPHPScanner;
constexpr T::KindRow kKinds[] = {
    {"Comment", &T::CommentAttri},
    {"Identifier", &T::IdentifierAttri},
    {"InvalidSymbol", &T::InvalidSymbolAttri},
    {"Keyword", &T::KeyAttri},
    {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},
    {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},
    {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::IdentifierAttri},
    {"Variable", &T::VariableAttri},
};
static_assert(std::size(kKinds) == T::Variable + 1);

// Every keyword counts wherever it stands; words of equal hash are compared
// in this order.
constexpr std::array<Keyword, 55> kKeywords = {{
    {"__FILE__", 0},
    {"__LINE__", 0},
    {"and", 0},
    {"array", 0},
    {"break", 0},
    {"case", 0},
    {"cfunction", 0},
    {"class", 0},
    {"const", 0},
    {"continue", 0},
    {"default", 0},
    {"die", 0},
    {"do", 0},
    {"double", 0},
    {"echo", 0},
    {"else", 0},
    {"elseif", 0},
    {"empty", 0},
    {"endfor", 0},
    {"endif", 0},
    {"endswitch", 0},
    {"endwhile", 0},
    {"eval", 0},
    {"exit", 0},
    {"extends", 0},
    {"false", 0},
    {"float", 0},
    {"for", 0},
    {"function", 0},
    {"global", 0},
    {"highlight_file", 0},
    {"highlight_string", 0},
    {"if", 0},
    {"include", 0},
    {"int", 0},
    {"integer", 0},
    {"isset", 0},
    {"list", 0},
    {"new", 0},
    {"object", 0},
    {"old_function", 0},
    {"or", 0},
    {"print", 0},
    {"real", 0},
    {"require", 0},
    {"return", 0},
    {"show_source", 0},
    {"static", 0},
    {"string", 0},
    {"switch", 0},
    {"true", 0},
    {"unset", 0},
    {"var", 0},
    {"while", 0},
    {"xor", 0},
}};

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Z_a-z");
// Bytes that continue a number after its first digit.
constexpr CharTable kNumberChars = MakeCharTable("0-9A-Fa-fLlXx.-");

constexpr WeightTable kWeights = LetterWeights(1, 1, {{'_', 31}});

// A keyword's hash: the weights of all its characters.
constexpr int KeywordHash(std::string_view word) {
  int hash = 0;
  for (const char c : word) hash += kWeights[static_cast<unsigned char>(c)];
  return hash;
}

// Operators; "#" and "/" have rules of their own.
constexpr OperatorTable kOperators({
    {'!', {"!=", "!"}},
    {'%', {"%=", "%"}},
    {'&', {"&&", "&=", "&"}},
    {'*', {"*=", "*"}},
    {'+', {"++", "+=", "+"}},
    {'-', {"--", "-=", "->", "-"}},
    {'<', {"<<=", "<<", "<=", "<"}},
    {'=', {"==", "=>", "="}},
    {'>', {">=", ">>", ">"}},
    {'^', {"^=", "^"}},
    {'|', {"||", "|=", "|"}},
    {'(', {"("}},
    {')', {")"}},
    {',', {","}},
    {'.', {"."}},
    {':', {":"}},
    {';', {";"}},
    {'?', {"?"}},
    {'[', {"["}},
    {']', {"]"}},
    {'{', {"{"}},
    {'}', {"}"}},
    {'~', {"~"}},
});

}  // namespace

TPHPScanner::TPHPScanner() : keywords_(std::span<const corvane::Keyword>(), KeywordHash) {
  CommentAttri = AddAttribute("Comment", clNone, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  InvalidSymbolAttri = AddAttribute("Invalid symbol");
  KeyAttri = AddAttribute("Reserved word", clNone, fsBold);
  NumberAttri = AddAttribute("Number");
  SpaceAttri = AddAttribute("Space");
  StringAttri = AddAttribute("String");
  SymbolAttri = AddAttribute("Symbol");
  VariableAttri = AddAttribute("Variable");
  ConnectAttributes();

  // The routine table starts empty (every word an identifier) and gets its
  // keywords once the attributes exist.
  keywords_ = KeywordRoutineTable<kMaxHash>(kKeywords, KeywordHash);

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  Dispatch()
      .LineAndBlanks()
      .On("'", &T::SingleQuoteRule)
      .On("\"", &T::DoubleQuoteRule)
      .On("#", &T::HashCommentRule)
      .On("/", &T::SlashRule)
      .On("$", &T::VariableRule)
      .On('0', '9', &T::NumberRule)
      .On('A', 'Z', &T::IdentifierRule)
      .On('a', 'z', &T::IdentifierRule)
      .On("_", &T::IdentifierRule)
      .On(kOperators, &T::OperatorRule)
      .On("@", &T::InvalidSymbolRule)
      .On("\\`", &T::UnknownRule)
      .On(127, 255, &T::UnknownRule);
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

void TPHPScanner::Next() {
  tokenPos_ = pos_;
  switch (range_) {
    case InSingleQuoteString:
      ContinueString('\'');
      break;
    case InDoubleQuoteString:
      ContinueString('"');
      break;
    case InComment:
      ContinueComment();
      break;
    default:
      range_ = Normal;
      ScanToken();
  }
}

void TPHPScanner::SingleQuoteRule() {
  StringRule('\'');
}

void TPHPScanner::DoubleQuoteRule() {
  StringRule('"');
}

// Starts at the opening quote. A backslash before the quote or before
// another backslash takes that byte with it. The token ends after the
// closing quote; when the line (or its current piece) ends first it takes
// the LF or CR there too, and the string stays open.
void TPHPScanner::StringRule(char quote) {
  kind_ = String;
  range_ = quote == '\'' ? InSingleQuoteString : InDoubleQuoteString;
  for (;;) {
    if (EndsLine(Peek())) break;
    if (Peek() == '\\' && (Peek(1) == quote || Peek(1) == '\\')) ++pos_;
    ++pos_;
    if (Peek() == quote) break;
  }
  if (Peek() == quote) range_ = Normal;
  if (Peek() != '\0') ++pos_;
}

// Unlike the first line of a string, a continued piece stops before the LF
// or CR that ends it.
void TPHPScanner::ContinueString(char quote) {
  if (LineEndRule()) return;
  kind_ = String;
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    if (c == quote) {
      ++pos_;
      range_ = Normal;
      return;
    }
    pos_ += c == '\\' && (Peek(1) == quote || Peek(1) == '\\') ? 2 : 1;
  }
}

void TPHPScanner::HashCommentRule() {
  kind_ = Comment;
  do ++pos_;
  while (!EndsLine(Peek()));
}

void TPHPScanner::SlashRule() {
  switch (Peek(1)) {
    case '/':
      kind_ = Comment;
      pos_ += 2;
      SkipToLineEnd();
      return;
    case '*':
      // "/**/" closes at once; "/*/" does not: the search starts after "/*".
      kind_ = Comment;
      pos_ += 2;
      range_ = InComment;
      return ScanToCommentEnd();
    case '=':
      kind_ = Symbol;
      pos_ += 2;
      return;
    default:
      kind_ = Symbol;
      ++pos_;
  }
}

void TPHPScanner::ContinueComment() {
  if (LineEndRule()) return;
  kind_ = Comment;
  ScanToCommentEnd();
}

void TPHPScanner::ScanToCommentEnd() {
  if (SkipPast("*/")) range_ = Normal;
}

void TPHPScanner::VariableRule() {
  kind_ = Variable;
  do ++pos_;
  while (In(kIdentChars, Peek()));
}

// No float or hexadecimal forms of their own: after the first digit the
// number runs over digits, hexadecimal letters, "L", "X", "." and "-" (so
// "1-2" is one number and "1e+5" is not); only ".." stops it.
void TPHPScanner::NumberRule() {
  kind_ = Number;
  ++pos_;
  while (In(kNumberChars, Peek())) {
    if (Match("..")) return;
    ++pos_;
  }
}

// The word's hash is the weight of all its characters; the keyword list is
// compared only for words that weigh little enough to be filed.
void TPHPScanner::IdentifierRule() {
  const char* word = line_ + pos_;
  std::size_t length = 0;
  int hash = 0;
  for (; In(kIdentChars, word[length]); ++length)
    if (hash <= kMaxHash) hash += kWeights[static_cast<unsigned char>(word[length])];
  kind_ = Identifier;
  for (const corvane::Keyword* keyword : keywords_.Routine(hash)) {
    if (EqualByWeights(kWeights, word, length, keyword->text)) {
      kind_ = Keyword;
      break;
    }
  }
  pos_ += length;
}

// The longest operator that starts here.
void TPHPScanner::OperatorRule() {
  kind_ = Symbol;
  pos_ += kOperators.LengthAt(line_ + pos_);
}

void TPHPScanner::InvalidSymbolRule() {
  kind_ = InvalidSymbol;
  ++pos_;
}

// One byte, even when it starts a multi-byte character: the byte after it
// is scanned by its own value.
void TPHPScanner::UnknownRule() {
  kind_ = Unknown;
  ++pos_;
}

}  // namespace corvane

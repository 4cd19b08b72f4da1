#include "scanners/java_scanner.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter = "Java Files (*.java)|*.java";
constexpr std::string_view kSample =
    "/* Java syntax highlighting */\r\n"
    "import java.util.*;\r\n"
    "\r\n"
    "/** Example class */\r\n"
    "public class Sample {\r\n"
    "  public static void main(String[] args) {\r\n"
    "    int i = 0;\r\n"
    "    for(i = 0; i < 10; i++)\r\n"
    "      System.out.println(\"Hello world\");\r\n"
    "  }\r\n"
    "}";

using T = TJavaScanner;
constexpr T::KindRow kKinds[] = {
    {"Comment", &T::CommentAttri},       {"Documentation", &T::DocumentAttri},
    {"Identifier", &T::IdentifierAttri}, {"Invalid", &T::InvalidAttri},
    {"Keyword", &T::KeyAttri},           {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},         {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},         {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::InvalidAttri},
};
static_assert(std::size(kKinds) == T::Unknown + 1);

// All keywords yield the keyword kind unconditionally; the tag is unused.
constexpr std::array<Keyword, 52> kKeywords = {{
    {"abstract", 0},   {"assert", 0},    {"boolean", 0},      {"break", 0},      {"byte", 0},
    {"case", 0},       {"catch", 0},     {"char", 0},         {"class", 0},      {"const", 0},
    {"continue", 0},   {"default", 0},   {"do", 0},           {"double", 0},     {"else", 0},
    {"extends", 0},    {"false", 0},     {"final", 0},        {"finally", 0},    {"float", 0},
    {"for", 0},        {"goto", 0},      {"if", 0},           {"implements", 0}, {"import", 0},
    {"instanceof", 0}, {"int", 0},       {"interface", 0},    {"long", 0},       {"native", 0},
    {"new", 0},        {"null", 0},      {"package", 0},      {"private", 0},    {"protected", 0},
    {"public", 0},     {"return", 0},    {"short", 0},        {"static", 0},     {"strictfp", 0},
    {"super", 0},      {"switch", 0},    {"synchronized", 0}, {"this", 0},       {"throw", 0},
    {"throws", 0},     {"transient", 0}, {"true", 0},         {"try", 0},        {"void", 0},
    {"volatile", 0},   {"while", 0},
}};

// Operators; "/" and "." have rules of their own.
constexpr OperatorTable kOperators({
    {'!', {"!=", "!"}},
    {'%', {"%=", "%"}},
    {'&', {"&&", "&=", "&"}},
    {'*', {"*=", "*"}},
    {'+', {"++", "+=", "+"}},
    {'-', {"--", "-=", "-"}},
    {'<', {"<<=", "<<", "<=", "<"}},
    {'=', {"==", "="}},
    {'>', {">>>=", ">>>", ">>=", ">>", ">=", ">"}},
    {'|', {"|=", "||", "|"}},
    {'^', {"^=", "^"}},
    {'(', {"("}},
    {')', {")"}},
    {',', {","}},
    {':', {":"}},
    {';', {";"}},
    {'?', {"?"}},
    {'[', {"["}},
    {']', {"]"}},
    {'{', {"{"}},
    {'}', {"}"}},
    {'~', {"~"}},
});

constexpr CharTable kIdentChars = MakeCharTable("$0-9A-Z_a-z");
// Bytes that continue a number after its first byte.
constexpr CharTable kNumberChars = MakeCharTable("-.0-9A-Fa-fLlXx");

constexpr WeightTable kWeights = LetterWeights(1, 2);

constexpr int HashWord(std::string_view word) {
  int hash = 0;
  for (char c : word) hash += kWeights[static_cast<unsigned char>(c)];
  return hash;
}

}  // namespace

TJavaScanner::TJavaScanner() : keywords_(kKeywords, HashWord) {
  CommentAttri = AddAttribute("Comment", clNone, fsItalic);
  DocumentAttri = AddAttribute("Documentation", clNone, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  InvalidAttri = AddAttribute("Invalid symbol");
  KeyAttri = AddAttribute("Reserved word", clNone, fsBold);
  NumberAttri = AddAttribute("Number");
  SpaceAttri = AddAttribute("Space", clWindow);
  StringAttri = AddAttribute("String");
  SymbolAttri = AddAttribute("Symbol");
  ConnectAttributes();

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  Dispatch()
      .Fill(&T::UnknownRule)  // "\", "`" and 127..255 keep this
      .LineAndBlanks()
      .On("\"", &T::StringRule)
      .On("'", &T::SingleQuoteRule)
      .On("/", &T::SlashRule)
      .On('0', '9', &T::NumberRule)
      .On(".", &T::PointRule)
      .On("$", &T::IdentifierRule)
      .On('A', 'Z', &T::IdentifierRule)
      .On("_", &T::IdentifierRule)
      .On('a', 'z', &T::IdentifierRule);
  Dispatch().On(kOperators, &T::OperatorRule).On("@", &T::InvalidRule).On("#", &T::InvalidRule);
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

void TJavaScanner::Next() {
  tokenPos_ = pos_;
  if (range_ == InComment || range_ == InDocumentation) return ContinueComment();
  range_ = Normal;
  ScanToken();
}

void TJavaScanner::OperatorRule() {
  kind_ = Symbol;
  pos_ += kOperators.LengthAt(line_ + pos_);
}

void TJavaScanner::PointRule() {
  if (IsDigit(Peek(1))) {
    ++pos_;  // the number begins at the point and goes on as from its digit
    NumberRule();
    return;
  }
  kind_ = Symbol;
  ++pos_;
}

void TJavaScanner::NumberRule() {
  kind_ = Number;
  ++pos_;
  for (;;) {
    const char c = Peek();
    if (!In(kNumberChars, c)) return;
    if (c == '.' && Peek(1) == '.') return;
    ++pos_;
  }
}

void TJavaScanner::SlashRule() {
  switch (Peek(1)) {
    case '/':
      kind_ = Comment;
      pos_ += 2;
      SkipToLineEnd();
      return;
    case '*':
      if (Peek(2) == '*') {
        kind_ = Documentation;
        range_ = InDocumentation;
      } else {
        kind_ = Comment;
        range_ = InComment;
      }
      pos_ += 2;
      ScanCommentBody();
      return;
    case '=':
      kind_ = Symbol;
      pos_ += 2;
      return;
    default:
      kind_ = Symbol;
      ++pos_;
  }
}

void TJavaScanner::ContinueComment() {
  if (LineEndRule()) return;
  kind_ = range_ == InDocumentation ? Documentation : Comment;
  ScanCommentBody();
}

void TJavaScanner::ScanCommentBody() {
  if (SkipPast("*/")) range_ = Normal;
}

void TJavaScanner::IdentifierRule() {
  const char* word = line_ + pos_;
  // One pass measures the run and sums its weights; past kMaxHash the sum
  // no longer matters, so it stops growing there.
  std::size_t length = 0;
  int hash = 0;
  do {
    if (hash <= kMaxHash) hash += kWeights[static_cast<unsigned char>(word[length])];
    ++length;
  } while (In(kIdentChars, word[length]));
  kind_ = Identifier;
  for (const corvane::Keyword* keyword : keywords_.Routine(hash)) {
    if (EqualExactly(word, length, keyword->text)) {
      kind_ = Keyword;
      break;
    }
  }
  pos_ += length;
}

void TJavaScanner::StringRule() {
  if (Peek(1) == '"' && Peek(2) == '"') pos_ += 2;
  ScanQuoted('"');
}

void TJavaScanner::SingleQuoteRule() {
  ScanQuoted('\'');
}

// Byte by byte: a backslash takes the byte after it along, whatever it is;
// the first quote that is not taken along ends the literal, and so does the
// end of the line piece (the LF or CR there joins the token).
void TJavaScanner::ScanQuoted(char quote) {
  kind_ = String;
  for (;;) {
    if (EndsLine(Peek())) break;
    if (Peek() == '\\') ++pos_;
    if (Peek() != '\0') ++pos_;
    if (Peek() == quote) break;
  }
  if (Peek() != '\0') ++pos_;
}

void TJavaScanner::InvalidRule() {
  kind_ = Invalid;
  ++pos_;
}

void TJavaScanner::UnknownRule() {
  kind_ = Unknown;
  pos_ += CharLengthAt(pos_);
}

}  // namespace corvane

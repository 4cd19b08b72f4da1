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
// The current syntax names its own kinds after the classic ones.
constexpr T::KindRow kCurrentKinds[] = {
    {"Comment", &T::CommentAttri},
    {"Documentation", &T::DocumentAttri},
    {"Identifier", &T::IdentifierAttri},
    {"Invalid", &T::InvalidAttri},
    {"Keyword", &T::KeyAttri},
    {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},
    {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},
    {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::InvalidAttri},
    {"Annotation", &T::AnnotationAttri},
    {"ContextualKeyword", &T::NonReservedAttri},
    {"Character", &T::CharacterAttri},
    {"TextBlock", &T::StringAttri},
};
static_assert(std::size(kCurrentKinds) == T::TextBlock + 1);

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

// The current syntax's reserved words: the classic ones, "enum" and "_".
constexpr std::array<Keyword, 54> kCurrentKeywords = [] {
  std::array<Keyword, 54> all{};
  for (std::size_t i = 0; i < kKeywords.size(); ++i) all[i] = kKeywords[i];
  all[52] = {"enum", 0};
  all[53] = {"_", 0};
  return all;
}();

// Contextual keywords; the tag says where each acts as one (ActsAsKeyword).
enum ContextTag : int {
  kVar = 1,
  kRecord,
  kModifier,  // sealed, permits
  kNon,       // "non" of "non-sealed"
  kYield,
  kWhen,
  // Module directives: the first word of a line.
  kModule,
  kOpen,
  kRequires,
  kExports,
  kOpens,
  kUses,
  kProvides,
  // Words within a directive.
  kTransitive,
  kTo,
  kWith,
};
constexpr std::array<Keyword, 17> kContextual = {{
    {"var", kVar},
    {"record", kRecord},
    {"sealed", kModifier},
    {"permits", kModifier},
    {"non", kNon},
    {"yield", kYield},
    {"when", kWhen},
    {"module", kModule},
    {"open", kOpen},
    {"requires", kRequires},
    {"exports", kExports},
    {"opens", kOpens},
    {"uses", kUses},
    {"provides", kProvides},
    {"transitive", kTransitive},
    {"to", kTo},
    {"with", kWith},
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

constexpr CharTable kIdentStart = MakeCharTable("$A-Z_a-z");
constexpr CharTable kDecimalDigits = MakeCharTable("0-9_");
constexpr CharTable kHexDigits = MakeCharTable("0-9A-Fa-f_");
constexpr CharTable kBinaryDigits = MakeCharTable("01_");

constexpr bool IsOctalDigit(char c) {
  return c >= '0' && c <= '7';
}
constexpr char Lower(char c) {
  return static_cast<char>(c | 0x20);
}

constexpr WeightTable kWeights = LetterWeights(1, 2);

constexpr int HashWord(std::string_view word) {
  int hash = 0;
  for (char c : word) hash += kWeights[static_cast<unsigned char>(c)];
  return hash;
}

}  // namespace

TJavaScanner::TJavaScanner()
    : keywords_(kKeywords, HashWord),
      currentKeywords_(kCurrentKeywords, HashWord),
      contextual_(kContextual, HashWord) {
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
  AnnotationAttri = AddCurrentAttribute("Annotation", clGray);
  CharacterAttri = AddCurrentAttribute("Character");
  NonReservedAttri = AddCurrentAttribute("Non-reserved keyword", clNone, fsBold);

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  FillDispatch(false);
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

void TJavaScanner::FillDispatch(bool current) {
  const Rule identifier = current ? &T::CurrentIdentifierRule : &T::IdentifierRule;
  Dispatch()
      .Fill(&T::UnknownRule)  // "\", "`" and 127..255 keep this
      .LineAndBlanks()
      .On("\"", current ? &T::CurrentStringRule : &T::StringRule)
      .On("'", current ? &T::CharacterRule : &T::SingleQuoteRule)
      .On("/", &T::SlashRule)
      .On('0', '9', current ? &T::CurrentNumberRule : &T::NumberRule)
      .On(".", current ? &T::CurrentPointRule : &T::PointRule)
      .On("$", identifier)
      .On('A', 'Z', identifier)
      .On("_", identifier)
      .On('a', 'z', identifier);
  Dispatch()
      .On(kOperators, &T::OperatorRule)
      .On("@", current ? &T::AtRule : &T::InvalidRule)
      .On("#", &T::InvalidRule);
}

void TJavaScanner::SyntaxChanged() {
  current_ = Syntax() == SyntaxLevel::Current;
  FillDispatch(current_);
  if (current_)
    SetKinds(kCurrentKinds);
  else
    SetKinds(kKinds);
}

void TJavaScanner::Next() {
  if (current_) return NextCurrent();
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

// --- Current syntax ---

void TJavaScanner::NextCurrent() {
  if (pos_ == 0) directive_ = 0;
  tokenPos_ = pos_;
  switch (range_) {
    case InComment:
    case InDocumentation:
      return ContinueComment();
    case InTextBlock:
      return ContinueTextBlock();
    default:
      range_ = Normal;
      ScanToken();
  }
}

// A text block opens with three quotes and nothing but blanks after them on
// the line; three quotes followed by text keep the classic string reading.
void TJavaScanner::CurrentStringRule() {
  if (Peek(1) == '"' && Peek(2) == '"') {
    std::size_t n = 3;
    while (IsBlank(Peek(n))) ++n;
    if (EndsLine(Peek(n))) {
      kind_ = TextBlock;
      range_ = InTextBlock;
      pos_ += n;
      return;
    }
  }
  StringRule();
}

void TJavaScanner::ContinueTextBlock() {
  if (LineEndRule()) return;
  kind_ = TextBlock;
  ScanTextBlockBody();
}

void TJavaScanner::ScanTextBlockBody() {
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    if (c == '\\') {
      ++pos_;
      if (!EndsLine(Peek())) ++pos_;
      continue;
    }
    if (c == '"' && Peek(1) == '"' && Peek(2) == '"') {
      pos_ += 3;
      range_ = Normal;
      return;
    }
    ++pos_;
  }
}

// One character or one escape between single quotes; anything else is read
// as the classic single-quoted text.
void TJavaScanner::CharacterRule() {
  std::size_t n = 1;  // bytes of the literal before its closing quote
  const char c = Peek(1);
  if (c == '\\') {
    const char e = Peek(2);
    if (e == 'u') {
      n = 3;
      while (Peek(n) == 'u') ++n;
      for (int i = 0; i < 4; ++i, ++n)
        if (!IsHexDigit(Peek(n))) return SingleQuoteRule();
    } else if (IsOctalDigit(e)) {
      n = 3;
      if (IsOctalDigit(Peek(3))) {
        n = 4;
        if (e <= '3' && IsOctalDigit(Peek(4))) n = 5;
      }
    } else if (!EndsLine(e)) {
      n = 3;
    } else {
      return SingleQuoteRule();
    }
  } else if (c != '\'' && !EndsLine(c)) {
    n = 1 + CharLengthAt(pos_ + 1);
  } else {
    return SingleQuoteRule();
  }
  if (Peek(n) != '\'') return SingleQuoteRule();
  kind_ = Character;
  pos_ += n + 1;
}

void TJavaScanner::SkipDigits(const CharTable& digits) {
  while (In(digits, Peek())) ++pos_;
}

void TJavaScanner::SkipExponent(char letter) {
  if (Lower(Peek()) != letter) return;
  const std::size_t sign = Peek(1) == '+' || Peek(1) == '-' ? 1 : 0;
  if (!IsDigit(Peek(1 + sign))) return;
  pos_ += 1 + sign;
  SkipDigits(kDecimalDigits);
}

// Java's literals: decimal, octal, hexadecimal and binary integers with
// underscores and an "L" suffix; decimal and hexadecimal floating-point
// numbers with their exponents and "f"/"d" suffixes. The token ends where
// the literal does; what follows is scanned as its own token.
void TJavaScanner::CurrentNumberRule() {
  kind_ = Number;
  bool floating = false;
  if (Peek() == '0' && Lower(Peek(1)) == 'x') {
    pos_ += 2;
    SkipDigits(kHexDigits);
    if (Peek() == '.' && Peek(1) != '.') {
      ++pos_;
      SkipDigits(kHexDigits);
      floating = true;
    }
    const std::size_t before = pos_;
    SkipExponent('p');
    floating = floating || pos_ != before;
  } else if (Peek() == '0' && Lower(Peek(1)) == 'b') {
    pos_ += 2;
    SkipDigits(kBinaryDigits);
  } else {
    SkipDigits(kDecimalDigits);
    if (Peek() == '.' && Peek(1) != '.') {
      ++pos_;
      SkipDigits(kDecimalDigits);
      floating = true;
    }
    const std::size_t before = pos_;
    SkipExponent('e');
    floating = floating || pos_ != before;
    if (Lower(Peek()) == 'f' || Lower(Peek()) == 'd') {
      ++pos_;
      return;
    }
  }
  const char suffix = Lower(Peek());
  if (floating ? suffix == 'f' || suffix == 'd' : suffix == 'l') ++pos_;
}

void TJavaScanner::CurrentPointRule() {
  if (!IsDigit(Peek(1))) {
    kind_ = Symbol;
    ++pos_;
    return;
  }
  kind_ = Number;
  ++pos_;
  SkipDigits(kDecimalDigits);
  SkipExponent('e');
  if (Lower(Peek()) == 'f' || Lower(Peek()) == 'd') ++pos_;
}

void TJavaScanner::CurrentIdentifierRule() {
  const char* word = line_ + pos_;
  std::size_t length = 0;
  int hash = 0;
  do {
    if (hash <= kMaxHash) hash += kWeights[static_cast<unsigned char>(word[length])];
    ++length;
  } while (In(kIdentChars, word[length]));
  pos_ += length;
  kind_ = Identifier;
  for (const corvane::Keyword* keyword : currentKeywords_.Routine(hash)) {
    if (EqualExactly(word, length, keyword->text)) {
      kind_ = Keyword;
      return;
    }
  }
  for (const corvane::Keyword* keyword : contextual_.Routine(hash)) {
    if (EqualExactly(word, length, keyword->text)) {
      if (ActsAsKeyword(keyword->tag)) kind_ = ContextualKeyword;
      return;
    }
  }
}

// Read from the byte before the blanks that precede the word (the last of
// the token before it on this line) and the byte after the blanks that
// follow it, so nothing is scanned twice but those blanks: a member access
// (".var") is never a keyword, and
// each word has the followers it takes as a keyword. Module directives are
// keywords as the first word of a line (or after "{" or ";" on a line that
// began with one), their inner words on that line only.
bool TJavaScanner::ActsAsKeyword(int tag) {
  std::size_t start = tokenPos_;
  while (start > 0 && IsBlank(line_[start - 1])) --start;
  const char last = start == 0 ? '\0' : line_[start - 1];
  if (last == '.') return false;
  std::size_t n = 0;
  while (IsBlank(Peek(n))) ++n;
  const char next = Peek(n);
  const bool word = In(kIdentStart, next);
  switch (tag) {
    case kVar:
    case kModifier:
      return word;
    case kRecord: {
      // A record declaration names the record, then its header or type
      // parameters: "record Point(", "record Pair<".
      if (!word) return false;
      while (In(kIdentChars, Peek(n))) ++n;
      while (IsBlank(Peek(n))) ++n;
      return Peek(n) == '(' || Peek(n) == '<';
    }
    case kNon: {
      // "non-sealed", written without blanks, is one token.
      if (!Match("-sealed") || In(kIdentChars, Peek(7))) return false;
      n = 7;
      while (IsBlank(Peek(n))) ++n;
      if (!In(kIdentStart, Peek(n))) return false;
      pos_ += 7;
      return true;
    }
    case kYield:
      return word || IsDigit(next) || next == '"' || next == '\'' || next == '(' || next == '!' ||
             next == '~' || (next == '-' && Peek(n + 1) != '-' && Peek(n + 1) != '=');
    case kWhen:
      return word || next == '(' || next == '!';
    case kModule:
      if (word && (last == '\0' || directive_ == kOpen)) {
        directive_ = kModule;
        return true;
      }
      return false;
    case kOpen:
    case kRequires:
    case kExports:
    case kOpens:
    case kUses:
    case kProvides:
      // A line's first directive, or one after another's "{" or ";".
      if (!word || !(last == '\0' || (directive_ != 0 && (last == '{' || last == ';'))))
        return false;
      directive_ = tag;
      return true;
    case kTransitive:
      return word && directive_ == kRequires;
    case kTo:
      return word && (directive_ == kExports || directive_ == kOpens);
    case kWith:
      return word && directive_ == kProvides;
    default:
      return false;
  }
}

// "@interface" declares an annotation type; "@" before a name is an
// annotation, qualified names included; "@" alone stays invalid.
void TJavaScanner::AtRule() {
  if (!In(kIdentStart, Peek(1))) return InvalidRule();
  if (Match("@interface") && !In(kIdentChars, Peek(10))) {
    kind_ = Keyword;
    pos_ += 10;
    return;
  }
  kind_ = Annotation;
  ++pos_;
  for (;;) {
    while (In(kIdentChars, Peek())) ++pos_;
    if (Peek() != '.' || !In(kIdentStart, Peek(1))) return;
    ++pos_;
  }
}

}  // namespace corvane

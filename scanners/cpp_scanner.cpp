#include "scanners/cpp_scanner.h"

#include "core/state_pool.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter = "C++ Files (*.c,*.cpp,*.h,*.hpp)|*.c;*.cpp;*.h;*.hpp";
constexpr std::string_view kSample =
    "// Syntax Highlighting\r\n"
    "void __fastcall TForm1::Button1Click(TObject *Sender)\r\n"
    "{\r\n"
    "  int number = 123456;\r\n"
    "  char c = 'a';\r\n"
    "  Caption = \"The number is \" + IntToStr(i);\r\n"
    "  for (int i = 0; i <= number; i++)\r\n"
    "  {\r\n"
    "    x -= 0xff;\r\n"
    "    x -= 023;\r\n"
    "    x += 1.0;\r\n"
    "    x += @; /* illegal character */\r\n"
    "  }\r\n"
    "  #ifdef USE_ASM\r\n"
    "    asm\r\n"
    "    {\r\n"
    "      ASM MOV AX, 0x1234\r\n"
    "      ASM MOV i, AX\r\n"
    "    }\r\n"
    "  #endif\r\n"
    "}";

using T = TCppScanner;
constexpr T::KindRow kKinds[] = {
    {"Asm", &T::AsmAttri},         {"Comment", &T::CommentAttri},
    {"Directive", &T::DirecAttri}, {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},     {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},   {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},   {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::InvalidAttri}, {"Char", &T::CharAttri},
    {"Float", &T::FloatAttri},     {"Hex", &T::HexAttri},
    {"Octal", &T::OctalAttri},
};
static_assert(std::size(kKinds) == T::Octal + 1);

// The current syntax's kinds: the classic ones, then its own.
constexpr T::KindRow kCurrentKinds[] = {
    {"Asm", &T::AsmAttri},
    {"Comment", &T::CommentAttri},
    {"Directive", &T::DirecAttri},
    {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},
    {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},
    {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},
    {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::InvalidAttri},
    {"Char", &T::CharAttri},
    {"Float", &T::FloatAttri},
    {"Hex", &T::HexAttri},
    {"Octal", &T::OctalAttri},
    {"ContextualKeyword", &T::ContextKeyAttri},
    {"AttributeSpecifier", &T::AttributeSpecAttri},
};
static_assert(std::size(kCurrentKinds) == T::AttributeSpecifier + 1);

enum KeywordTag : int {
  kwPlain,
  kwAsm,         // opens an assembler statement
  kwContextual,  // a keyword only where it is used as one: always read so
  kwModule,      // contextual, and only as the line's first word (after "export")
};

// Compared in this order among words of equal hash.
constexpr std::array<Keyword, 94> kKeywords = {{
    {"__asm", kwAsm},
    {"__automated", kwPlain},
    {"__cdecl", kwPlain},
    {"__classid", kwPlain},
    {"__closure", kwPlain},
    {"__declspec", kwPlain},
    {"__dispid", kwPlain},
    {"__except", kwPlain},
    {"__export", kwPlain},
    {"__fastcall", kwPlain},
    {"__finally", kwPlain},
    {"__import", kwPlain},
    {"__int16", kwPlain},
    {"__int32", kwPlain},
    {"__int64", kwPlain},
    {"__int8", kwPlain},
    {"__pascal", kwPlain},
    {"__property", kwPlain},
    {"__published", kwPlain},
    {"__rtti", kwPlain},
    {"__stdcall", kwPlain},
    {"__thread", kwPlain},
    {"__try", kwPlain},
    {"_asm", kwAsm},
    {"_cdecl", kwPlain},
    {"_export", kwPlain},
    {"_fastcall", kwPlain},
    {"_import", kwPlain},
    {"_pascal", kwPlain},
    {"_stdcall", kwPlain},
    {"asm", kwAsm},
    {"auto", kwPlain},
    {"bool", kwPlain},
    {"break", kwPlain},
    {"case", kwPlain},
    {"catch", kwPlain},
    {"cdecl", kwPlain},
    {"char", kwPlain},
    {"class", kwPlain},
    {"const", kwPlain},
    {"const_cast", kwPlain},
    {"continue", kwPlain},
    {"default", kwPlain},
    {"delete", kwPlain},
    {"do", kwPlain},
    {"double", kwPlain},
    {"dynamic_cast", kwPlain},
    {"else", kwPlain},
    {"enum", kwPlain},
    {"explicit", kwPlain},
    {"extern", kwPlain},
    {"false", kwPlain},
    {"float", kwPlain},
    {"for", kwPlain},
    {"friend", kwPlain},
    {"goto", kwPlain},
    {"if", kwPlain},
    {"inline", kwPlain},
    {"int", kwPlain},
    {"long", kwPlain},
    {"mutable", kwPlain},
    {"namespace", kwPlain},
    {"new", kwPlain},
    {"operator", kwPlain},
    {"pascal", kwPlain},
    {"private", kwPlain},
    {"protected", kwPlain},
    {"public", kwPlain},
    {"register", kwPlain},
    {"reinterpret_cast", kwPlain},
    {"return", kwPlain},
    {"short", kwPlain},
    {"signed", kwPlain},
    {"sizeof", kwPlain},
    {"static", kwPlain},
    {"static_cast", kwPlain},
    {"struct", kwPlain},
    {"switch", kwPlain},
    {"template", kwPlain},
    {"this", kwPlain},
    {"throw", kwPlain},
    {"true", kwPlain},
    {"try", kwPlain},
    {"typedef", kwPlain},
    {"typeid", kwPlain},
    {"typename", kwPlain},
    {"union", kwPlain},
    {"unsigned", kwPlain},
    {"using", kwPlain},
    {"virtual", kwPlain},
    {"void", kwPlain},
    {"volatile", kwPlain},
    {"wchar_t", kwPlain},
    {"while", kwPlain},
}};

// The words the current syntax adds: the newer keywords and alternative
// tokens, and the contextual keywords.
constexpr std::array<Keyword, 34> kAddedKeywords = {{
    {"alignas", kwPlain},       {"alignof", kwPlain},       {"and", kwPlain},
    {"and_eq", kwPlain},        {"bitand", kwPlain},        {"bitor", kwPlain},
    {"char16_t", kwPlain},      {"char32_t", kwPlain},      {"char8_t", kwPlain},
    {"co_await", kwPlain},      {"co_return", kwPlain},     {"co_yield", kwPlain},
    {"compl", kwPlain},         {"concept", kwPlain},       {"consteval", kwPlain},
    {"constexpr", kwPlain},     {"constinit", kwPlain},     {"decltype", kwPlain},
    {"export", kwPlain},        {"final", kwContextual},    {"import", kwModule},
    {"module", kwModule},       {"noexcept", kwPlain},      {"not", kwPlain},
    {"not_eq", kwPlain},        {"nullptr", kwPlain},       {"or", kwPlain},
    {"or_eq", kwPlain},         {"override", kwContextual}, {"requires", kwPlain},
    {"static_assert", kwPlain}, {"thread_local", kwPlain},  {"xor", kwPlain},
    {"xor_eq", kwPlain},
}};

// The current syntax: every classic word and those it adds.
constexpr auto kCurrentKeywords = [] {
  std::array<Keyword, kKeywords.size() + kAddedKeywords.size()> all{};
  std::size_t n = 0;
  for (const Keyword& k : kKeywords) all[n++] = k;
  for (const Keyword& k : kAddedKeywords) all[n++] = k;
  return all;
}();

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Z_a-z");
constexpr CharTable kLetterOrUnderscore = MakeCharTable("A-Z_a-z");
constexpr CharTable kHexDigits = MakeCharTable("0-9A-Fa-f");
// Bytes the number rule looks at; any other byte ends a number. ("-" goes
// last: between two characters it would make a range.)
constexpr CharTable kNumberBytes = MakeCharTable(".0-9A-Fa-fLlUuXx+-");

constexpr WeightTable kWeights = LetterWeights(1, 2);

// Operators; "/" and "." have rules of their own, "{", "}" and ";" too.
constexpr OperatorTable kOperators({
    {'!', {"!=", "!"}},
    {'%', {"%=", "%"}},
    {'&', {"&&", "&=", "&"}},
    {'*', {"*=", "*"}},
    {'+', {"++", "+=", "+"}},
    {'-', {"--", "-=", "->", "-"}},
    {':', {"::", ":"}},
    {'<', {"<<=", "<<", "<=", "<"}},
    {'=', {"==", "="}},
    {'>', {">>=", ">>", ">=", ">"}},
    {'^', {"^=", "^"}},
    {'|', {"||", "|=", "|"}},
    {'(', {"("}},
    {')', {")"}},
    {',', {","}},
    {'?', {"?"}},
    {'[', {"["}},
    {']', {"]"}},
    {'~', {"~"}},
});

// The same with the three-way comparison and the pointer-to-member
// operators ("->*"; ".*" is the point rule's).
constexpr OperatorTable kCurrentOperators({
    {'!', {"!=", "!"}},
    {'%', {"%=", "%"}},
    {'&', {"&&", "&=", "&"}},
    {'*', {"*=", "*"}},
    {'+', {"++", "+=", "+"}},
    {'-', {"->*", "--", "-=", "->", "-"}},
    {':', {"::", ":"}},
    {'<', {"<=>", "<<=", "<<", "<=", "<"}},
    {'=', {"==", "="}},
    {'>', {">>=", ">>", ">=", ">"}},
    {'^', {"^=", "^"}},
    {'|', {"||", "|=", "|"}},
    {'(', {"("}},
    {')', {")"}},
    {',', {","}},
    {'?', {"?"}},
    {'[', {"["}},
    {']', {"]"}},
    {'~', {"~"}},
});

// The longest raw string delimiter the language allows.
constexpr std::size_t kMaxDelimiter = 16;

// Bytes a raw string delimiter may hold: printable ASCII but for space,
// parentheses and backslash.
constexpr bool IsDelimiterByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 32 && u < 127 && c != '(' && c != ')' && c != '\\';
}

constexpr int HashWord(std::string_view word) {
  int hash = 0;
  for (const char c : word) hash += kWeights[static_cast<unsigned char>(c)];
  return hash;
}

// Whether one of the two letters occurs in [from, to).
bool Contains(const char* from, const char* to, char upper, char lower) {
  for (; from < to; ++from)
    if (*from == upper || *from == lower) return true;
  return false;
}

}  // namespace

TCppScanner::TCppScanner()
    : keywords_(kKeywords, HashWord), currentKeywords_(kCurrentKeywords, HashWord) {
  AsmAttri = AddAttribute("Assembler");
  CommentAttri = AddAttribute("Comment", clNone, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  InvalidAttri = AddAttribute("Illegal char");
  KeyAttri = AddAttribute("Reserved word", clNone, fsBold);
  NumberAttri = AddAttribute("Number");
  CharAttri = AddAttribute("Character");
  FloatAttri = AddAttribute("Float");
  HexAttri = AddAttribute("Hexadecimal");
  OctalAttri = AddAttribute("Octal");
  SpaceAttri = AddAttribute("Space", clWindow);
  StringAttri = AddAttribute("String");
  SymbolAttri = AddAttribute("Symbol");
  DirecAttri = AddAttribute("Preprocessor");
  ConnectAttributes();
  ContextKeyAttri = AddCurrentAttribute("Contextual keyword", clNone, fsBold);
  AttributeSpecAttri = AddCurrentAttribute("Attribute specifier");

  SetIdentifierChars(kIdentChars);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  InstallRules(false);

  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

void TCppScanner::InstallRules(bool current) {
  Dispatch()
      .LineAndBlanks()
      .On("\"", &T::StringRule)
      .On("'", &T::CharRule)
      .On("#", &T::DirectiveRule)
      .On("/", &T::SlashRule)
      .On('0', '9', &T::NumberRule)
      .On(".", &T::PointRule)
      .On('A', 'Z', &T::IdentifierRule)
      .On('a', 'z', &T::IdentifierRule)
      .On("_", &T::IdentifierRule)
      .On(kOperators, &T::OperatorRule)
      .On("{};", &T::AsmBoundaryRule)
      .On("$@\\`", &T::UnknownRule)
      .On(127, 255, &T::UnknownRule);
  if (!current) {
    SetKinds(kKinds);
    return;
  }
  SetKinds(kCurrentKinds);
  Dispatch()
      .On("\"", &T::CurrentStringRule)
      .On("'", &T::CurrentCharRule)
      .On("#", &T::CurrentDirectiveRule)
      .On('0', '9', &T::CurrentNumberRule)
      .On(".", &T::CurrentPointRule)
      .On('A', 'Z', &T::CurrentIdentifierRule)
      .On('a', 'z', &T::CurrentIdentifierRule)
      .On("_", &T::CurrentIdentifierRule)
      .On(kCurrentOperators, &T::CurrentOperatorRule)
      .On("[", &T::BracketRule);
}

void TCppScanner::SyntaxChanged() {
  current_ = Syntax() == SyntaxLevel::Current;
  InstallRules(current_);
}

void TCppScanner::SetRange(int value) {
  if (!current_) {
    range_ = static_cast<Range>(value);
    return;
  }
  // The low byte is the state; a raw string's delimiter number sits above.
  range_ = static_cast<Range>(value & 0xFF);
  rawId_ = range_ == InRawString        ? (value >> 8) & (kStatePoolLimit - 1)
           : range_ == InShortRawString ? (value >> 8) & ((1 << 21) - 1)
                                        : 0;
}

void TCppScanner::Next() {
  asmOpener_ = false;
  tokenPos_ = pos_;
  switch (range_) {
    case InComment:
    case InAsmComment:
    case InAsmBlockComment:
    case InDirectiveComment:
      ContinueComment();
      return;
    case InMultiLineString:
      ContinueString();
      return;
    case InMultiLineDirective:
      ContinueDirective();
      return;
    case InAsm:
    case InAsmBlock:
      break;
    case InRawString:
    case InShortRawString:
      if (current_) {
        ContinueRawString();
        return;
      }
      range_ = Normal;
      break;
    case InDirectiveHeader:
      if (current_) {
        ContinueHeaderName();
        return;
      }
      range_ = Normal;
      break;
    case InAttribute:
      if (current_) {
        ContinueAttribute();
        return;
      }
      range_ = Normal;
      break;
    case InImportHeader:
      if (current_) {
        ContinueImport();
        return;
      }
      range_ = Normal;
      break;
    default:
      range_ = Normal;
  }
  ScanToken();
}

void TCppScanner::OperatorRule() {
  kind_ = Symbol;
  pos_ += kOperators.LengthAt(line_ + pos_);
}

// "{", "}" and ";" are one-byte symbols that also open or close an asm
// block or statement.
void TCppScanner::AsmBoundaryRule() {
  kind_ = Symbol;
  switch (line_[pos_++]) {
    case '{':
      if (range_ == InAsm) {
        range_ = InAsmBlock;
        asmOpener_ = true;
      }
      break;
    case '}':
      if (range_ == InAsmBlock) range_ = Normal;
      break;
    default:  // ;
      if (range_ == InAsm) range_ = Normal;
  }
}

void TCppScanner::PointRule() {
  if (Peek(1) == '.' && Peek(2) == '.') {
    kind_ = Symbol;
    pos_ += 3;
  } else if (IsDigit(Peek(1))) {
    NumberRule();
  } else {
    kind_ = Symbol;
    ++pos_;
  }
}

void TCppScanner::SlashRule() {
  switch (Peek(1)) {
    case '/':
      kind_ = Comment;
      pos_ += 2;
      SkipToLineEnd();
      return;
    case '*':
      BlockCommentRule();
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

void TCppScanner::BlockCommentRule() {
  kind_ = Comment;
  range_ = range_ == InAsm ? InAsmComment : range_ == InAsmBlock ? InAsmBlockComment : InComment;
  pos_ += 2;
  ScanCommentEnd();
}

void TCppScanner::ScanCommentEnd() {
  if (!SkipPast("*/")) return;
  switch (range_) {
    case InAsmComment:
      range_ = InAsm;
      break;
    case InAsmBlockComment:
      range_ = InAsmBlock;
      break;
    case InDirectiveComment:
      // The preprocessor line goes on when more text follows.
      range_ = EndsLine(Peek()) ? Normal : InMultiLineDirective;
      break;
    default:
      range_ = Normal;
  }
}

void TCppScanner::ContinueComment() {
  if (LineEndRule()) return;
  kind_ = Comment;
  ScanCommentEnd();
}

bool TCppScanner::LineStartsWithHash() const {
  std::size_t i = 0;
  while (line_[i] != '\0' && static_cast<unsigned char>(line_[i]) <= 32) ++i;
  return line_[i] == '#';
}

void TCppScanner::DirectiveRule() {
  if (!LineStartsWithHash()) {
    kind_ = Unknown;
    ++pos_;
    return;
  }
  kind_ = Directive;
  ScanDirectiveBody();
}

void TCppScanner::ContinueDirective() {
  if (LineEndRule()) return;
  kind_ = Directive;
  range_ = Normal;
  if (current_)
    ScanCurrentDirectiveBody();
  else
    ScanDirectiveBody();
}

// Runs to the end of the line, but stops before a comment, and after a
// backslash that ends the line (the line then goes on).
void TCppScanner::ScanDirectiveBody() {
  for (;;) {
    const char c = Peek();
    if (c == '/' && Peek(1) == '/') {
      range_ = Normal;
      return;
    }
    if (c == '/' && Peek(1) == '*') {
      range_ = InDirectiveComment;
      return;
    }
    if (c == '\\' && Peek(1) == '\0') {
      ++pos_;
      range_ = InMultiLineDirective;
      return;
    }
    ++pos_;
    SkipToLineEndOr({{'/', '\\'}});
    if (EndsLine(Peek())) return;
  }
}

void TCppScanner::StringRule() {
  kind_ = String;
  ++pos_;
  ScanStringBody();
}

void TCppScanner::ContinueString() {
  if (LineEndRule()) return;
  kind_ = String;
  range_ = Normal;
  ScanStringBody();
  if (current_) SkipLiteralSuffix();
}

// From inside a string to its closing quote, which it takes, or to the end of
// the line. A backslash that is the line's last byte continues the string on
// the next line.
void TCppScanner::ScanStringBody() {
  constexpr StopBytes kQuoteOrEscape{{'"', '\\'}};
  for (SkipToLineEndOr(kQuoteOrEscape); Peek() == '\\'; SkipToLineEndOr(kQuoteOrEscape)) {
    const char next = Peek(1);
    if (next == '\0') {
      ++pos_;
      range_ = InMultiLineString;
      return;
    }
    if (next == '"' || next == '\\') ++pos_;
    ++pos_;
  }
  if (Peek() == '"') ++pos_;
}

void TCppScanner::CharRule() {
  kind_ = Char;
  for (;;) {
    if (Peek() == '\\' && (Peek(1) == '\'' || Peek(1) == '\\')) ++pos_;
    ++pos_;
    const char c = Peek();
    if (EndsLine(c) || c == '\'') break;
  }
  if (Peek() == '\'') ++pos_;
}

void TCppScanner::NumberRule() {
  kind_ = Number;
  const char* const s = line_ + pos_;
  // Entered from the point rule the scan starts at the "." itself.
  if (*s != '.') ++pos_;
  // A number that runs straight into a word is malformed; the word is not
  // part of it.
  if (ScanNumberBody(s) && In(kLetterOrUnderscore, Peek())) kind_ = Unknown;
}

// Looks back only at the token itself, from its first byte s. Returns false
// when the number ended at once, true when it ended at a byte that may still
// make it malformed.
bool TCppScanner::ScanNumberBody(const char* s) {
  for (;; ++pos_) {
    const char* const p = line_ + pos_;
    const char c = *p;
    if (!In(kNumberBytes, c)) return true;
    switch (c) {
      case '.':
        if (p[1] == '.') return true;  // a range "1..2"
        if (kind_ == Hex) {
          kind_ = Unknown;
          return false;
        }
        kind_ = Float;
        break;
      case '+':
      case '-':
        // Only the sign of an exponent belongs to the number.
        if (kind_ != Float || (p[-1] != 'E' && p[-1] != 'e')) return false;
        if (p[1] != '+' && p[1] != '-' && !IsDigit(p[1])) {
          ++pos_;
          kind_ = Unknown;
          return false;
        }
        break;
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
        if (p == s + 1 && *s == '0') kind_ = Octal;
        break;
      case '8':
      case '9':
        if (*s == '0' && kind_ != Hex && kind_ != Float) kind_ = Unknown;
        break;
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'a':
      case 'b':
      case 'c':
      case 'd':
        if (kind_ != Hex) return true;
        break;
      case 'E':
      case 'e':
        if (kind_ == Hex) break;
        if (!IsDigit(p[-1])) return true;
        if (Contains(s, p, 'E', 'e')) {
          kind_ = Unknown;
          return false;
        }
        if (p[1] != '+' && p[1] != '-' && !IsDigit(p[1])) return true;
        kind_ = Float;
        break;
      case 'F':
      case 'f':
        if (kind_ == Hex) break;
        if (Contains(s, p, 'F', 'f')) {
          kind_ = Unknown;
          return false;
        }
        if (kind_ == Float && (p[-1] == 'L' || p[-1] == 'l')) return true;
        kind_ = Float;
        break;
      case 'L':
      case 'l':
        if (Contains(s, p, 'L', 'l')) {
          kind_ = Unknown;
          return false;
        }
        if (kind_ == Float && (p[-1] == 'F' || p[-1] == 'f')) return true;
        break;
      case 'U':
      case 'u':
        if (kind_ == Float) return true;
        if (Contains(s, p, 'U', 'u')) {
          kind_ = Unknown;
          return false;
        }
        break;
      default:  // X x
        if (p == s + 1 && *s == '0' && In(kHexDigits, p[1])) {
          kind_ = Hex;
          break;
        }
        // When the second byte is an "x", an "x" with no word character after
        // it still joins the token, which is then malformed ("0x;", "0x1x").
        if (!In(kIdentChars, p[1]) && (s[1] == 'X' || s[1] == 'x')) {
          ++pos_;
          kind_ = Unknown;
        }
        return true;
    }
  }
}

void TCppScanner::IdentifierRule() {
  const char* const word = line_ + pos_;
  std::size_t length = 0;
  int hash = 0;
  while (In(kIdentChars, word[length]))
    hash += kWeights[static_cast<unsigned char>(word[length++])];
  wordLength_ = length;
  kind_ = Identifier;
  for (const corvane::Keyword* keyword : keywords_.Routine(hash)) {
    if (EqualExactly(word, wordLength_, keyword->text)) {
      kind_ = Keyword;
      if (keyword->tag == kwAsm) {
        range_ = InAsm;
        asmOpener_ = true;
      }
      break;
    }
  }
  pos_ += length;
}

void TCppScanner::UnknownRule() {
  kind_ = Unknown;
  pos_ += CharLengthAt(pos_);
}

// --- The current syntax ---

void TCppScanner::CurrentOperatorRule() {
  kind_ = Symbol;
  pos_ += kCurrentOperators.LengthAt(line_ + pos_);
}

void TCppScanner::CurrentPointRule() {
  if (IsDigit(Peek(1))) {
    CurrentNumberRule();
    return;
  }
  kind_ = Symbol;
  pos_ += Peek(1) == '.' && Peek(2) == '.' ? 3 : Peek(1) == '*' ? 2 : 1;
}

// "[[" opens an attribute specifier (the language allows two left brackets
// in a row nowhere else). It runs to "]]" outside a string, over lines if
// need be, but stops before a ";", "{" or "}", which no attribute holds: a
// stray "[[" (an Objective-C message in a header) then costs one statement.
void TCppScanner::BracketRule() {
  kind_ = Symbol;
  ++pos_;
  if (Peek() != '[') return;
  kind_ = AttributeSpecifier;
  ++pos_;
  if (range_ == Normal) range_ = InAttribute;
  ScanAttributeBody();
}

void TCppScanner::ContinueAttribute() {
  if (LineEndRule()) return;
  kind_ = AttributeSpecifier;
  ScanAttributeBody();
}

// To past "]]" or before a statement's punctuation (the range then goes back
// to Normal), or to the end of the line (it stays). A string in an argument
// ends at its line's end.
void TCppScanner::ScanAttributeBody() {
  for (char c = Peek(); !EndsLine(c); c = Peek()) {
    if (c == ';' || c == '{' || c == '}') {
      if (range_ == InAttribute) range_ = Normal;
      if (pos_ == tokenPos_) AsmBoundaryRule();  // never an empty token
      return;
    }
    if (c == ']' && Peek(1) == ']') {
      pos_ += 2;
      if (range_ == InAttribute) range_ = Normal;
      return;
    }
    ++pos_;
    if (c != '"') continue;
    for (c = Peek(); !EndsLine(c) && c != '"'; c = Peek())
      pos_ += c == '\\' && !EndsLine(Peek(1)) ? 2 : 1;
    if (c == '"') ++pos_;
  }
}

// After "import" opens a line: blanks, then a header unit's <name> as a
// string; anything else is scanned as usual.
void TCppScanner::ContinueImport() {
  if (IsBlank(Peek())) {
    SpaceRule();
    return;
  }
  range_ = Normal;
  if (Peek() != '<') {
    ScanToken();
    return;
  }
  kind_ = String;
  ++pos_;
  while (!EndsLine(Peek()) && Peek() != '>') ++pos_;
  if (Peek() == '>') ++pos_;
}

// A user-defined literal's suffix ("s"sv, 'c'_ch) belongs to its literal.
void TCppScanner::SkipLiteralSuffix() {
  if (!In(kLetterOrUnderscore, Peek())) return;
  do ++pos_;
  while (In(kIdentChars, Peek()));
}

void TCppScanner::CurrentStringRule() {
  kind_ = String;
  ++pos_;
  ScanStringBody();
  SkipLiteralSuffix();
}

void TCppScanner::CurrentCharRule() {
  CharRule();
  SkipLiteralSuffix();
}

// The word of the given length at the scan position, followed by a quote:
// when it is an encoding prefix (u8 u U L) or a raw string's (R after one of
// them or alone), scans the literal it starts and answers true.
bool TCppScanner::PrefixedLiteral(std::size_t length) {
  const char* const word = line_ + pos_;
  const char quote = word[length];
  const bool raw = word[length - 1] == 'R';
  const std::string_view encoding(word, raw ? length - 1 : length);
  if (!encoding.empty() && encoding != "u8" && encoding != "u" && encoding != "U" &&
      encoding != "L")
    return false;
  if (raw) {
    if (quote != '"') return false;
    RawStringRule(pos_ + length);
    return true;
  }
  if (encoding.empty()) return false;
  pos_ += length;
  if (quote == '"')
    CurrentStringRule();
  else
    CurrentCharRule();
  return true;
}

// R"delimiter( ... )delimiter": no escapes, any line breaks. A quote that
// is not followed by a valid delimiter and "(" starts an ordinary string.
void TCppScanner::RawStringRule(std::size_t quote) {
  kind_ = String;
  std::size_t open = quote + 1;
  while (open - quote - 1 < kMaxDelimiter && IsDelimiterByte(line_[open])) ++open;
  if (line_[open] != '(') {
    pos_ = quote + 1;
    ScanStringBody();
    SkipLiteralSuffix();
    return;
  }
  const std::string_view delimiter(line_ + quote + 1, open - quote - 1);
  pos_ = open + 1;
  if (ScanRawBody(delimiter)) return;
  // The line ends inside. A delimiter of up to three bytes goes into the
  // range, a longer one to the pool (a full pool gives 0, and the string
  // then ends at the first ")\"").
  if (delimiter.size() <= shortDelimiter_.size() && !delimiter.empty()) {
    range_ = InShortRawString;
    rawId_ = 0;
    for (std::size_t i = delimiter.size(); i-- > 0;)
      rawId_ = rawId_ << 7 | (static_cast<unsigned char>(delimiter[i]) - 32);
    return;
  }
  range_ = InRawString;
  rawId_ = delimiter.empty() ? 0 : InternState(delimiter);
}

// The delimiter of the raw string a line starts in.
std::string_view TCppScanner::OpenDelimiter() {
  if (range_ == InRawString) return StateText(rawId_);
  std::size_t n = 0;
  for (int bits = rawId_; bits != 0 && n < shortDelimiter_.size(); bits >>= 7)
    shortDelimiter_[n++] = static_cast<char>((bits & 0x7F) + 32);
  return {shortDelimiter_.data(), n};
}

void TCppScanner::ContinueRawString() {
  if (LineEndRule()) return;
  kind_ = String;
  if (!ScanRawBody(OpenDelimiter())) return;
  range_ = Normal;
  rawId_ = 0;
}

// To past the closing ")delimiter\"" and any suffix (true), or to the end of
// the line (false). Each ")" is compared with at most the delimiter's bytes.
bool TCppScanner::ScanRawBody(std::string_view delimiter) {
  for (char c = Peek(); !EndsLine(c); c = Peek()) {
    ++pos_;
    if (c != ')' || !Match(delimiter) || Peek(delimiter.size()) != '"') continue;
    pos_ += delimiter.size() + 1;
    SkipLiteralSuffix();
    return true;
  }
  return false;
}

void TCppScanner::CurrentIdentifierRule() {
  const char* const word = line_ + pos_;
  std::size_t length = 0;
  int hash = 0;
  while (In(kIdentChars, word[length]))
    hash += kWeights[static_cast<unsigned char>(word[length++])];
  if ((word[length] == '"' || word[length] == '\'') && length <= 3 && PrefixedLiteral(length))
    return;
  wordLength_ = length;
  kind_ = Identifier;
  for (const corvane::Keyword* keyword : currentKeywords_.Routine(hash)) {
    if (EqualExactly(word, wordLength_, keyword->text)) {
      switch (keyword->tag) {
        case kwAsm:
          kind_ = Keyword;
          range_ = InAsm;
          asmOpener_ = true;
          break;
        case kwContextual:
          kind_ = ContextualKeyword;
          break;
        case kwModule:
          if (!StartsModuleLine()) break;
          kind_ = ContextualKeyword;
          if (word[0] == 'i' && range_ == Normal) range_ = InImportHeader;
          break;
        default:
          kind_ = Keyword;
      }
      break;
    }
  }
  pos_ += length;
}

// Whether only blanks, or blanks and "export", come before the scan
// position. Looks back only over the gap before the word and before
// "export", so a line of many such words is still read in linear time.
bool TCppScanner::StartsModuleLine() const {
  std::size_t i = pos_;
  while (i > 0 && IsBlank(line_[i - 1])) --i;
  if (i == 0) return true;
  if (i == pos_ || i < 6 || std::string_view(line_ + i - 6, 6) != "export") return false;
  i -= 6;
  while (i > 0 && IsBlank(line_[i - 1])) --i;
  return i == 0;
}

// Whether every byte before the scan position is a blank or a line break:
// what LineStartsWithHash answers at a "#" the dispatch reaches, looking back
// only over the gap before it.
bool TCppScanner::OnlyBlanksBefore() const {
  std::size_t i = pos_;
  while (i > 0 && static_cast<unsigned char>(line_[i - 1]) <= 32) --i;
  return i == 0;
}

void TCppScanner::CurrentNumberRule() {
  const std::size_t start = pos_;
  pos_ += Peek() == '.' ? 2 : 1;
  // The whole preprocessing number: word bytes, signs after an exponent
  // letter, digit separators before a word byte, points (not "..").
  for (;;) {
    const char c = Peek();
    if (In(kIdentChars, c)) {
      const bool exponent = c == 'e' || c == 'E' || c == 'p' || c == 'P';
      pos_ += exponent && (Peek(1) == '+' || Peek(1) == '-') ? 2 : 1;
    } else if (c == '\'' && In(kIdentChars, Peek(1))) {
      pos_ += 2;
    } else if (c == '.' && Peek(1) != '.') {
      ++pos_;
    } else {
      break;
    }
  }
  const char* const s = line_ + start;
  const char* const end = line_ + pos_;
  const char* p = s;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
    base = 2;
    p += 2;
  }
  const auto isDigit = [base](char c) {
    return base == 16 ? In(kHexDigits, c) : base == 2 ? c == '0' || c == '1' : IsDigit(c);
  };
  // Digits with separators between them; false when a separator is not.
  std::size_t digits = 0;
  const auto scanDigits = [&]() {
    const char* const from = p;
    while (p < end && (isDigit(*p) || (*p == '\'' && p > from && isDigit(p[1])))) ++p;
    digits += static_cast<std::size_t>(p - from);
    return p == end || *p != '\'';
  };
  bool ok = scanDigits();
  bool isFloat = false;
  bool point = false;
  if (ok && p < end && *p == '.' && base != 2) {
    isFloat = point = true;
    ++p;
    ok = scanDigits();
  }
  ok = ok && digits > 0;
  const char exponentLetter = base == 16 ? 'p' : 'e';
  bool exponent = false;
  if (ok && p < end && base != 2 && (*p | 0x20) == exponentLetter) {
    isFloat = exponent = true;
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    ok = p < end && IsDigit(*p);
    while (p < end && (IsDigit(*p) || (*p == '\'' && IsDigit(p[1])))) ++p;
  }
  if (base == 16 && point && !exponent) ok = false;  // a hexadecimal fraction needs one
  // What is left is the suffix: a standard one or a user-defined literal's.
  if (ok && p < end && !In(kLetterOrUnderscore, *p)) ok = false;
  for (const char* q = p; ok && q < end; ++q)
    if (!In(kIdentChars, *q)) ok = false;
  if (!ok) {
    kind_ = Unknown;
  } else if (isFloat) {
    kind_ = Float;
  } else if (base == 16) {
    kind_ = Hex;
  } else if (base == 10 && s[0] == '0' && p - s > 1) {
    kind_ = Octal;
    for (const char* q = s; q < p; ++q)
      if (*q == '8' || *q == '9') kind_ = Unknown;
  } else {
    kind_ = Number;
  }
}

void TCppScanner::CurrentDirectiveRule() {
  if (!OnlyBlanksBefore()) {
    kind_ = Unknown;
    ++pos_;
    return;
  }
  kind_ = Directive;
  ++pos_;
  while (IsBlank(Peek())) ++pos_;
  const std::size_t name = pos_;
  while (In(kIdentChars, Peek())) ++pos_;
  const std::string_view word(line_ + name, pos_ - name);
  // (Not inside an assembler block, whose range the header name would end.)
  if (range_ == Normal &&
      (word == "include" || word == "include_next" || word == "import" || word == "embed")) {
    while (IsBlank(Peek())) ++pos_;
    if (Peek() == '<' || Peek() == '"') {
      range_ = InDirectiveHeader;
      return;
    }
  }
  if (EndsLine(Peek())) return;
  ScanCurrentDirectiveBody();
}

// The classic body, stopping before the header name of __has_include( and
// its kin as well.
void TCppScanner::ScanCurrentDirectiveBody() {
  for (;;) {
    const char c = Peek();
    if (c == '/' && Peek(1) == '/') {
      range_ = Normal;
      return;
    }
    if (c == '/' && Peek(1) == '*') {
      range_ = InDirectiveComment;
      return;
    }
    if (c == '\\' && Peek(1) == '\0') {
      ++pos_;
      range_ = InMultiLineDirective;
      return;
    }
    if (c == '(' && range_ == Normal) {
      const std::string_view before(line_, pos_);
      if (before.ends_with("__has_include") || before.ends_with("__has_include_next") ||
          before.ends_with("__has_embed")) {
        ++pos_;
        while (IsBlank(Peek())) ++pos_;
        if (Peek() == '<' || Peek() == '"') {
          range_ = InDirectiveHeader;
          return;
        }
        if (EndsLine(Peek())) return;
        continue;
      }
    }
    ++pos_;
    if (EndsLine(Peek())) return;
  }
}

// A header name, <...> or "...", as a string; the preprocessor line goes on
// after it when more follows.
void TCppScanner::ContinueHeaderName() {
  if (LineEndRule()) return;
  const char open = Peek();
  if (open != '<' && open != '"') {
    ContinueDirective();
    return;
  }
  kind_ = String;
  const char close = open == '<' ? '>' : '"';
  ++pos_;
  SkipToLineEndOr({{static_cast<unsigned char>(close)}});
  if (Peek() == close) ++pos_;
  range_ = EndsLine(Peek()) ? Normal : InMultiLineDirective;
}

void TCppScanner::AppendRange(int range, std::string& out) const {
  if (Syntax() == SyntaxLevel::Current && (range & 0xFF) == InRawString && (range >> 8) != 0)
    AppendPooledRange(InRawString, range >> 8, out);
  else
    TCustomScanner::AppendRange(range, out);
}

}  // namespace corvane

#include "scanners/cpp_scanner.h"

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

enum KeywordTag : int {
  kwPlain,
  kwAsm,  // opens an assembler statement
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

TCppScanner::TCppScanner() : keywords_(kKeywords, HashWord) {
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

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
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

  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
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
}

// From inside a string to its closing quote, which it takes, or to the end of
// the line. A backslash that is the line's last byte continues the string on
// the next line.
void TCppScanner::ScanStringBody() {
  for (char c = Peek(); !EndsLine(c) && c != '"'; c = Peek()) {
    if (c == '\\') {
      const char next = Peek(1);
      if (next == '\0') {
        ++pos_;
        range_ = InMultiLineString;
        return;
      }
      if (next == '"' || next == '\\') ++pos_;
    }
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

}  // namespace corvane

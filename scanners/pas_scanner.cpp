#include "scanners/pas_scanner.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter =
    "Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc";
constexpr std::string_view kSample =
    "{ Syntax highlighting }\r\n"
    "procedure TForm1.Button1Click(Sender: TObject);\r\n"
    "var\r\n"
    "  Number, I, X: Integer;\r\n"
    "begin\r\n"
    "  Number := 123456;\r\n"
    "  Caption := 'The Number is' + #32 + IntToStr(Number);\r\n"
    "  for I := 0 to Number do\r\n"
    "  begin\r\n"
    "    Inc(X);\r\n"
    "    Dec(X);\r\n"
    "    X := X + 1.0;\r\n"
    "    X := X - $5E;\r\n"
    "  end;\r\n"
    "  {$R+}\r\n"
    "  asm\r\n"
    "    mov AX, 1234H\r\n"
    "    mov Number, AX\r\n"
    "  end;\r\n"
    "  {$R-}\r\n"
    "end;";

using T = TPasScanner;
constexpr T::KindRow kKinds[] = {
    {"Assembler", &T::AsmAttri},
    {"Comment", &T::CommentAttri},
    {"Identifier", &T::IdentifierAttri},
    {"Keyword", &T::KeyAttri},
    {"EndOfLine", nullptr},
    {"Number", &T::NumberAttri},
    {"Space", &T::SpaceAttri},
    {"String", &T::StringAttri},
    {"Symbol", &T::SymbolAttri},
    {"Unknown", &T::SymbolAttri},
    {"Float", &T::FloatAttri},
    {"Hex", &T::HexAttri},
    {"Directive", &T::DirectiveAttri},
    {"Character", &T::CharAttri},
};
static_assert(std::size(kKinds) == T::Character + 1);

// What a keyword needs to count, or what it does when it counts.
enum KeywordTag : int {
  kwAlways,
  kwAsm,       // opens an asm block
  kwEnd,       // ends an asm block, property declaration or exports clause
  kwProperty,  // opens a property declaration
  kwExports,   // opens an exports clause
  kwInProperty,
  kwInPropertyFromD3,
  kwInPropertyFromD4,
  kwInPropertyOrExports,
  kwInExports,
  kwFromD2,
  kwFromD3,
  kwFromD4,
  kwD6,
  kwPackage,
};

// Compared in this order among words of equal hash.
constexpr std::array<Keyword, 107> kKeywords = {{
    {"Absolute", kwAlways},
    {"Abstract", kwAlways},
    {"And", kwAlways},
    {"Array", kwAlways},
    {"As", kwAlways},
    {"Assembler", kwAlways},
    {"Begin", kwAlways},
    {"Case", kwAlways},
    {"Class", kwAlways},
    {"Const", kwAlways},
    {"Constructor", kwAlways},
    {"Default", kwAlways},
    {"Destructor", kwAlways},
    {"Div", kwAlways},
    {"Do", kwAlways},
    {"Downto", kwAlways},
    {"Dynamic", kwAlways},
    {"Else", kwAlways},
    {"Except", kwAlways},
    {"Export", kwAlways},
    {"External", kwAlways},
    {"Far", kwAlways},
    {"File", kwAlways},
    {"Finally", kwAlways},
    {"For", kwAlways},
    {"Forward", kwAlways},
    {"Function", kwAlways},
    {"Goto", kwAlways},
    {"If", kwAlways},
    {"Implementation", kwAlways},
    {"In", kwAlways},
    {"Inherited", kwAlways},
    {"Initialization", kwAlways},
    {"Inline", kwAlways},
    {"Interface", kwAlways},
    {"Is", kwAlways},
    {"Label", kwAlways},
    {"Library", kwAlways},
    {"Message", kwAlways},
    {"Mod", kwAlways},
    {"Near", kwAlways},
    {"Nil", kwAlways},
    {"Not", kwAlways},
    {"Object", kwAlways},
    {"Of", kwAlways},
    {"on", kwAlways},
    {"Or", kwAlways},
    {"Out", kwAlways},
    {"Override", kwAlways},
    {"Packed", kwAlways},
    {"Pascal", kwAlways},
    {"Private", kwAlways},
    {"Procedure", kwAlways},
    {"Program", kwAlways},
    {"Protected", kwAlways},
    {"Public", kwAlways},
    {"Published", kwAlways},
    {"Raise", kwAlways},
    {"Record", kwAlways},
    {"Register", kwAlways},
    {"Repeat", kwAlways},
    {"Set", kwAlways},
    {"Shl", kwAlways},
    {"Shr", kwAlways},
    {"String", kwAlways},
    {"Then", kwAlways},
    {"To", kwAlways},
    {"Try", kwAlways},
    {"Type", kwAlways},
    {"Unit", kwAlways},
    {"Until", kwAlways},
    {"Uses", kwAlways},
    {"Var", kwAlways},
    {"Virtual", kwAlways},
    {"While", kwAlways},
    {"With", kwAlways},
    {"Xor", kwAlways},
    {"Asm", kwAsm},
    {"End", kwEnd},
    {"Property", kwProperty},
    {"Exports", kwExports},
    {"Read", kwInProperty},
    {"Write", kwInProperty},
    {"Stored", kwInProperty},
    {"Nodefault", kwInProperty},
    {"Readonly", kwInPropertyFromD3},
    {"Writeonly", kwInPropertyFromD3},
    {"Implements", kwInPropertyFromD4},
    {"Index", kwInPropertyOrExports},
    {"name", kwInExports},
    {"Cdecl", kwFromD2},
    {"Stdcall", kwFromD2},
    {"Finalization", kwFromD2},
    {"Safecall", kwFromD3},
    {"Dispid", kwFromD3},
    {"Threadvar", kwFromD3},
    {"Automated", kwFromD3},
    {"Dispinterface", kwFromD3},
    {"Resourcestring", kwFromD3},
    {"Stringresource", kwFromD3},
    {"overload", kwFromD4},
    {"Reintroduce", kwFromD4},
    {"deprecated", kwD6},
    {"platform", kwD6},
    {"package", kwPackage},
    {"contains", kwPackage},
    {"requires", kwPackage},
}};

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Z_a-z");
constexpr CharTable kLetters = MakeCharTable("A-Za-z");
constexpr CharTable kDigitOrUnderscore = MakeCharTable("0-9_");

constexpr WeightTable kWeights = LetterWeights(1, 1, {{'_', 31}});

// Hash of a word: the run of letters at its start, plus the character after
// the run when that is a digit or "_".
constexpr HashSpan HashWord(std::string_view word) {
  std::size_t n = 0;
  while (n < word.size() && In(kLetters, word[n])) ++n;
  if (n < word.size() && In(kDigitOrUnderscore, word[n])) ++n;
  int hash = 0;
  for (std::size_t i = 0; i < n; ++i) hash += kWeights[static_cast<unsigned char>(word[i])];
  return {hash, n};
}

}  // namespace

TPasScanner::TPasScanner()
    : keywords_(kKeywords, [](std::string_view word) { return HashWord(word).hash; }) {
  AsmAttri = AddAttribute("Assembler");
  CommentAttri = AddAttribute("Comment", clNone, fsItalic);
  DirectiveAttri = AddAttribute("Preprocessor", clNone, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  KeyAttri = AddAttribute("Reserved word", clNone, fsBold);
  NumberAttri = AddAttribute("Number");
  FloatAttri = AddAttribute("Float");
  HexAttri = AddAttribute("Hexadecimal");
  SpaceAttri = AddAttribute("Space");
  StringAttri = AddAttribute("String");
  CharAttri = AddAttribute("Character");
  SymbolAttri = AddAttribute("Symbol");
  ConnectAttributes();

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  Dispatch()
      .Fill(&T::SymbolRule)
      .LineAndBlanks()
      .On("#", &T::CharacterRule)
      .On("$", &T::HexRule)
      .On("'", &T::StringRule)
      .On("(", &T::ParenOpenRule)
      .On(".", &T::PointRule)
      .On("/", &T::SlashRule)
      .On('0', '9', &T::NumberRule)
      .On(":", &T::ColonOrGreaterRule)
      .On(">", &T::ColonOrGreaterRule)
      .On(";", &T::SemicolonRule)
      .On("<", &T::LessRule)
      .On("@", &T::AtRule)
      .On('A', 'Z', &T::IdentifierRule)
      .On('a', 'z', &T::IdentifierRule)
      .On("_", &T::IdentifierRule)
      .On("{", &T::BraceOpenRule)
      .On("|", &T::UnknownRule)
      .On(127, 255, &T::UnknownRule);

  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

void TPasScanner::SetDelphiVersion(TDelphiVersion value) {
  version_ = value;
  d4syntax_ = value >= dvDelphi4;
  if (value <= dvDelphi2 && packageSource_) packageSource_ = false;
}

void TPasScanner::SetPackageSource(bool value) {
  packageSource_ = value;
  if (value && version_ <= dvDelphi2) SetDelphiVersion(dvDelphi3);
}

void TPasScanner::Next() {
  asmStart_ = false;
  tokenPos_ = pos_;
  switch (range_) {
    case ParenComment:
    case ParenCommentInAsm:
      ContinueParenComment();
      break;
    case BraceComment:
    case BraceCommentInAsm:
      ContinueBraceComment(false);
      break;
    default:
      ScanToken();
  }
}

void TPasScanner::CharacterRule() {
  kind_ = Character;
  ++pos_;
  while (Peek() == '$' || IsHexDigit(Peek())) ++pos_;
}

void TPasScanner::HexRule() {
  kind_ = Hex;
  ++pos_;
  while (IsHexDigit(Peek())) ++pos_;
}

void TPasScanner::StringRule() {
  kind_ = String;
  ++pos_;
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    ++pos_;
    if (c == '\'') {
      if (Peek() != '\'') return;
      ++pos_;  // a doubled quote stands for one quote
    }
  }
}

void TPasScanner::ParenOpenRule() {
  switch (Peek(1)) {
    case '*':
      pos_ += 2;
      range_ = range_ == AsmBlock ? ParenCommentInAsm : ParenComment;
      kind_ = Comment;
      if (!EndsLine(Peek())) ContinueParenComment();
      return;
    case '.':
      pos_ += 2;
      kind_ = Symbol;
      return;
    default:
      ++pos_;
      kind_ = Symbol;
  }
}

void TPasScanner::ContinueParenComment() {
  if (LineEndRule()) return;
  kind_ = Comment;
  do {
    if (Match("*)")) {
      pos_ += 2;
      range_ = range_ == ParenCommentInAsm ? AsmBlock : Normal;
      return;
    }
    ++pos_;
  } while (!EndsLine(Peek()));
}

void TPasScanner::PointRule() {
  kind_ = Symbol;
  const char c = Peek(1);
  pos_ += c == '.' || c == ')' ? 2 : 1;
}

void TPasScanner::SlashRule() {
  if (Peek(1) == '/' && version_ != dvDelphi1) {
    kind_ = Comment;
    pos_ += 2;
    SkipToLineEnd();
    return;
  }
  kind_ = Symbol;
  ++pos_;
}

void TPasScanner::NumberRule() {
  kind_ = Number;
  ++pos_;
  for (;;) {
    const char c = Peek();
    if (IsDigit(c)) {
      // part of the number
    } else if (c == 'E' || c == 'e') {
      kind_ = Float;
    } else if (c == '.') {
      if (Peek(1) == '.') return;  // a range "1..9"
      kind_ = Float;
    } else if (c == '+' || c == '-') {
      const char before = line_[pos_ - 1];
      if (kind_ != Float || (before != 'E' && before != 'e')) return;
    } else {
      return;
    }
    ++pos_;
  }
}

void TPasScanner::ColonOrGreaterRule() {
  kind_ = Symbol;
  pos_ += Peek(1) == '=' ? 2 : 1;
}

void TPasScanner::SemicolonRule() {
  kind_ = Symbol;
  ++pos_;
  if (range_ == PropertyClause || range_ == ExportsClause) range_ = Normal;
}

void TPasScanner::LessRule() {
  kind_ = Symbol;
  const char c = Peek(1);
  pos_ += c == '=' || c == '>' ? 2 : 1;
}

void TPasScanner::AtRule() {
  kind_ = Symbol;
  pos_ += Peek(1) == '@' ? 2 : 1;
}

void TPasScanner::IdentifierRule() {
  const char* word = line_ + pos_;
  std::size_t length = 1;
  while (In(kIdentChars, word[length])) ++length;
  const HashSpan span = HashWord({word, length});
  kind_ = Identifier;
  for (const corvane::Keyword* keyword : keywords_.Routine(span.hash)) {
    if (EqualByWeights(kWeights, word, span.length, keyword->text) && AcceptKeyword(keyword->tag)) {
      kind_ = Keyword;
      break;
    }
  }
  pos_ += length;
}

bool TPasScanner::AcceptKeyword(int tag) {
  switch (tag) {
    case kwAlways:
      return true;
    case kwAsm:
      range_ = AsmBlock;
      asmStart_ = true;
      return true;
    case kwEnd:
      range_ = Normal;
      return true;
    case kwProperty:
      range_ = PropertyClause;
      return true;
    case kwExports:
      range_ = ExportsClause;
      return true;
    case kwInProperty:
      return range_ == PropertyClause;
    case kwInPropertyFromD3:
      return range_ == PropertyClause && version_ >= dvDelphi3;
    case kwInPropertyFromD4:
      return range_ == PropertyClause && version_ >= dvDelphi4;
    case kwInPropertyOrExports:
      return range_ == PropertyClause || range_ == ExportsClause;
    case kwInExports:
      return range_ == ExportsClause;
    case kwFromD2:
      return version_ >= dvDelphi2;
    case kwFromD3:
      return version_ >= dvDelphi3;
    case kwFromD4:
      return version_ >= dvDelphi4;
    case kwD6:
      return version_ == dvDelphi6;
    case kwPackage:
      return packageSource_;
    default:
      return false;
  }
}

void TPasScanner::BraceOpenRule() {
  range_ = range_ == AsmBlock ? BraceCommentInAsm : BraceComment;
  ContinueBraceComment(Peek(1) == '$');
}

void TPasScanner::ContinueBraceComment(bool directive) {
  if (LineEndRule()) return;
  kind_ = directive ? Directive : Comment;
  do {
    if (Peek() == '}') {
      ++pos_;
      range_ = range_ == BraceCommentInAsm ? AsmBlock : Normal;
      return;
    }
    ++pos_;
  } while (!EndsLine(Peek()));
}

void TPasScanner::UnknownRule() {
  kind_ = Unknown;
  pos_ += CharLengthAt(pos_);
}

void TPasScanner::SymbolRule() {
  kind_ = Symbol;
  ++pos_;
}

}  // namespace corvane

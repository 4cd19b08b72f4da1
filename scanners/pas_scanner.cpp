/*
 * Splits Pascal source into tokens, one for each call of Next, at a classic or a current syntax
 * level. Next first resumes a comment or multi-line string left open in range_; otherwise a
 * dispatch table picks a rule by the token's first character. A rule sets kind_ and moves pos_
 * past the token. Words are found by hash, and the tag of a match may test range_ or change it, so
 * tokens have to be scanned in text order. To start in mid-text, the range saved at that point
 * goes through SetRange first. SyntaxChanged swaps the rules and the kinds together.
 */
#include "scanners/pas_scanner.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr std::string_view kFilter =
    "Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc";
// The sample holds comments, directives, an asm block and character, hexadecimal and float
// constants, so that these attributes all show in a preview.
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
// This compares only the number of rows with the last classic kind. Two swapped rows would still
// compile, so a new row has to go in at its kind's own place.
static_assert(std::size(kKinds) == T::Character + 1);

// The current syntax's kinds: the classic ones and its own.
constexpr T::KindRow kCurrentKinds[] = {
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
    {"Binary", &T::BinaryAttri},
    {"Octal", &T::OctalAttri},
};
// The first fourteen rows repeat the classic table, so a change to a shared kind has to be made in
// both tables.
static_assert(std::size(kCurrentKinds) == T::Octal + 1);

// What a keyword needs to count, or what it does when it counts.
enum KeywordTag : int {
  // The one tag that needs no test. The others are decided by range_, the chosen version, the
  // package setting or the neighbouring words.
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
  // The current syntax's context words.
  kwStrict,     // before "private" or "protected"
  kwReference,  // before "to"
  kwHelper,     // after "class" or "record", or before "for"
  kwOperator,   // after "class", or before an operator sign
  kwName,       // in an exports clause, or before a string (external ... name 'X')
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

// The words the current syntax adds to the newest version's.
constexpr std::array<Keyword, 14> kAddedKeywords = {{
    {"sealed", kwAlways},
    {"final", kwAlways},
    {"static", kwAlways},
    {"experimental", kwAlways},
    {"varargs", kwAlways},
    {"winapi", kwAlways},
    {"delayed", kwAlways},
    {"generic", kwAlways},
    {"specialize", kwAlways},
    {"bitpacked", kwAlways},
    {"strict", kwStrict},
    {"reference", kwReference},
    {"helper", kwHelper},
    {"operator", kwOperator},
}};

// What a classic word is in the current syntax: the newest version's
// reading, whatever version is chosen.
constexpr int NewestTag(int tag) {
  // Tags left to the default keep their condition: "contains" still needs a package source, and
  // "read" still needs a property declaration. "name" moves to kwName, which also accepts it
  // before a string.
  switch (tag) {
    case kwFromD2:
    case kwFromD3:
    case kwFromD4:
    case kwD6:
      return kwAlways;
    case kwInPropertyFromD3:
    case kwInPropertyFromD4:
      return kwInProperty;
    case kwInExports:
      return kwName;
    default:
      return tag;
  }
}

// The current syntax's words: every classic word as the newest version
// reads it, and the words added since.
constexpr auto kCurrentKeywords = [] {
  // The size is the exact sum, 107 + 14 = 121, so the two loops below fill every element. Classic
  // words come first and keep their order.
  std::array<Keyword, kKeywords.size() + kAddedKeywords.size()> all{};
  std::size_t n = 0;
  for (const Keyword& k : kKeywords) all[n++] = {k.text, NewestTag(k.tag)};
  for (const Keyword& k : kAddedKeywords) all[n++] = k;
  return all;
}();

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Z_a-z");
constexpr CharTable kLetters = MakeCharTable("A-Za-z");
constexpr CharTable kDigitOrUnderscore = MakeCharTable("0-9_");

// Words are compared through these weights and not byte by byte, so two characters of equal weight
// count as the same. The hash is summed from the same table, which keeps lookup and comparison in
// step.
constexpr WeightTable kWeights = LetterWeights(1, 1, {{'_', 31}});

// Hash of a word: the run of letters at its start, plus the character after
// the run when that is a digit or "_".
constexpr HashSpan HashWord(std::string_view word) {
  std::size_t n = 0;
  while (n < word.size() && In(kLetters, word[n])) ++n;
  // The extra character keeps longer identifiers apart from keywords: "Begin1" gives a span of 6,
  // one more than "Begin" has letters. One character is enough, since the keywords consist of
  // letters alone.
  if (n < word.size() && In(kDigitOrUnderscore, word[n])) ++n;
  int hash = 0;
  for (std::size_t i = 0; i < n; ++i) hash += kWeights[static_cast<unsigned char>(word[i])];
  return {hash, n};
}

}  // namespace

// Both keyword tables are filled with the same HashWord that the identifier rules use for lookup.
// A different hash on either side would leave keywords unfound. Both are built once, so a change
// of syntax level only changes which one is consulted.
TPasScanner::TPasScanner()
    : keywords_(kKeywords, [](std::string_view word) { return HashWord(word).hash; }),
      currentKeywords_(kCurrentKeywords,
                       [](std::string_view word) { return HashWord(word).hash; }) {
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
  // Plain like the classic number attributes.
  BinaryAttri = AddCurrentAttribute("Binary");
  OctalAttri = AddCurrentAttribute("Octal");
  ConnectAttributes();

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  // The attribute pointers are read at this point, so the assignments above have to come first.
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  BuildDispatch(false);

  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

// Fill gives every character a default rule and the later entries replace it, so the order of the
// calls matters. The current level lays its own rules over the classic ones. As each call starts
// again from Fill, going back to the classic level turns "%" and "&" into plain symbols again.
void TPasScanner::BuildDispatch(bool current) {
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
  if (!current) return;
  Dispatch()
      .On("'", &T::CurrentStringRule)
      .On("$", &T::CurrentHexRule)
      .On('0', '9', &T::CurrentNumberRule)
      .On("/", &T::CurrentSlashRule)
      .On('A', 'Z', &T::CurrentIdentifierRule)
      .On('a', 'z', &T::CurrentIdentifierRule)
      .On("_", &T::CurrentIdentifierRule)
      .On("%", &T::PercentRule)
      .On("&", &T::AmpersandRule);
}

// Rules and kinds have to change together: the current rules can yield Binary and Octal, for which
// the classic kind table has no row.
void TPasScanner::SyntaxChanged() {
  const bool current = Syntax() == SyntaxLevel::Current;
  BuildDispatch(current);
  if (current)
    SetKinds(kCurrentKinds);
  else
    SetKinds(kKinds);
}

void TPasScanner::SetRange(int value) {
  // The current syntax unpacks a multi-line string's state; a number it
  // never gives is read as the nearest one it does.
  if (Syntax() == SyntaxLevel::Current && (value & 0xF) == MultiLineString) {
    // A multi-line string packs three values: the range in bits 0 to 3, the range to return to in
    // bits 4 to 7, and the number of quotes in bits 8 to 15. With five quotes inside a property
    // declaration the value is MultiLineString + PropertyClause * 16 + 5 * 256.
    range_ = MultiLineString;
    const int back = value >> 4 & 0xF;
    // Only the two clauses can be returned to besides Normal, because CurrentStringRule opens no
    // multi-line string inside an asm block.
    returnRange_ =
        back == PropertyClause || back == ExportsClause ? static_cast<Range>(back) : Normal;
    // Three is the shortest opening run, so a smaller count, such as the 0 of a bare
    // MultiLineString, is raised to it.
    stringQuotes_ = std::max(3, value >> 8 & 0xFF);
    return;
  }
  range_ = static_cast<Range>(value);
}

void TPasScanner::SetDelphiVersion(TDelphiVersion value) {
  version_ = value;
  d4syntax_ = value >= dvDelphi4;
  // Package sources need at least Delphi 3. Choosing an older version drops the setting, just as
  // SetPackageSource raises the version, so whichever of the two is set last wins.
  if (value <= dvDelphi2 && packageSource_) packageSource_ = false;
}

void TPasScanner::SetPackageSource(bool value) {
  packageSource_ = value;
  // packageSource_ is already true here and stays so, because SetDelphiVersion clears it only for
  // Delphi 2 and below.
  if (value && version_ <= dvDelphi2) SetDelphiVersion(dvDelphi3);
}

void TPasScanner::Next() {
  // Cleared for each token, so the flag is true only while the current token is the word "asm"
  // itself.
  asmStart_ = false;
  // PreviousWordIs looks back from this position, so it has to be set before a rule runs.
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
    case MultiLineString:
      ContinueMultiLineString();
      break;
    default:
      ScanToken();
  }
}

// Takes "$" and hexadecimal digits in any mix, which covers both #32 and #$0D. A second "#" ends
// the run, so #13#10 gives two tokens.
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
  // The line end is tested before moving on, so an unclosed string stops there and leaves range_
  // alone. In 'it''s' the second quote is followed by another, both are passed over, and the
  // string ends at the last quote.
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
      // Both characters are taken before the search for the end, so the "*" in "(*)" cannot also
      // serve as part of a closing "*)".
      pos_ += 2;
      // The comment range itself records whether an asm block has to be resumed after the closing
      // sign.
      range_ = range_ == AsmBlock ? ParenCommentInAsm : ParenComment;
      kind_ = Comment;
      // When the line ends right after "(*", the call would handle the line end and overwrite this
      // token's kind. The comment then goes on with the next call of Next.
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

// Takes the rest of the comment on this line as one token. LineEndRule has dealt with a line end
// first, so the loop may take one character before it tests for the end. range_ stays a comment
// range until "*)" is met.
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
  // ".." and ".)" are one symbol each; ".)" is the counterpart of the "(." in ParenOpenRule.
  pos_ += c == '.' || c == ')' ? 2 : 1;
}

void TPasScanner::SlashRule() {
  // Delphi 1 has no "//" comment, so there the two slashes come out as two symbols.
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
      // The range operator is left for the next token: "1..9" gives the number "1", the symbol
      // ".." and the number "9".
      if (Peek(1) == '.') return;  // a range "1..9"
      kind_ = Float;
    } else if (c == '+' || c == '-') {
      const char before = line_[pos_ - 1];
      // A sign belongs to the number only right after the exponent letter. "1E-5" is one token,
      // while "1.5-2" stops at the "-" because the character before it is "5".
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
  // A semicolon closes a property declaration or exports clause, after which words such as "read"
  // are identifiers again. An asm block is not touched and lasts until "end".
  if (range_ == PropertyClause || range_ == ExportsClause) range_ = Normal;
}

void TPasScanner::LessRule() {
  kind_ = Symbol;
  const char c = Peek(1);
  pos_ += c == '=' || c == '>' ? 2 : 1;
}

void TPasScanner::AtRule() {
  kind_ = Symbol;
  // "@@", which starts a local label in assembler code, is one symbol.
  pos_ += Peek(1) == '@' ? 2 : 1;
}

void TPasScanner::IdentifierRule() {
  const char* word = line_ + pos_;
  std::size_t length = 1;
  while (In(kIdentChars, word[length])) ++length;
  const HashSpan span = HashWord({word, length});
  kind_ = Identifier;
  for (const corvane::Keyword* keyword : keywords_.Routine(span.hash)) {
    // The text has to match before AcceptKeyword is asked, because that call can change range_.
    // When the tag is refused, the search goes on among words of the same hash, and the word stays
    // an identifier if none is accepted.
    if (EqualByWeights(kWeights, word, span.length, keyword->text) && AcceptKeyword(keyword->tag)) {
      kind_ = Keyword;
      break;
    }
  }
  pos_ += length;
}

// Decides whether a matched word counts as a keyword here. This is more than a test: "asm", "end",
// "property" and "exports" also set range_, which the conditions of later words read.
bool TPasScanner::AcceptKeyword(int tag) {
  switch (tag) {
    case kwAlways:
      return true;
    case kwAsm:
      range_ = AsmBlock;
      asmStart_ = true;
      return true;
    case kwEnd:
      // Every "end" gives Normal, whether it closes an asm block or a begin block; in the latter
      // case range_ is normally Normal already.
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
    // The context words of the current syntax are not decided here; AcceptCurrentKeyword handles
    // them before it falls back to this method.
    default:
      return false;
  }
}

void TPasScanner::BraceOpenRule() {
  range_ = range_ == AsmBlock ? BraceCommentInAsm : BraceComment;
  // The brace is not taken yet: ContinueBraceComment takes it as its first character. The
  // character after it tells a directive such as {$R+} from a comment.
  ContinueBraceComment(Peek(1) == '$');
}

// The flag comes from the opening brace alone and range_ does not record it, so the lines after
// the first are given the kind Comment.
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

// --- The current syntax ---

// A run of three or more quotes, odd in number, with nothing but blanks
// after it on the line opens a multi-line string; the first line that
// starts (after blanks) with as many quotes closes it. Any other quote
// starts an ordinary string. Not inside an asm block: its strings belong
// to the assembler.
void TPasScanner::CurrentStringRule() {
  if (range_ != AsmBlock) {
    std::size_t quotes = 1;
    while (Peek(quotes) == '\'') ++quotes;
    // Three or five quotes can open a multi-line string, but four cannot: '''' is an ordinary
    // string holding one quote. The upper limit matters because SetRange reads the count back from
    // eight bits.
    if (quotes >= 3 && quotes % 2 == 1 && quotes <= kMaxStringQuotes) {
      std::size_t after = quotes;
      while (IsBlank(Peek(after))) ++after;
      // With text behind the quotes, as in '''abc''', the token is an ordinary string on one line.
      if (EndsLine(Peek(after))) {
        kind_ = String;
        // Only the quotes are taken. Blanks after them become a token of their own in
        // ContinueMultiLineString.
        pos_ += quotes;
        // The clause is kept so that words after the closing quotes are still read as part of it.
        returnRange_ = range_ == PropertyClause || range_ == ExportsClause ? range_ : Normal;
        stringQuotes_ = static_cast<int>(quotes);
        range_ = MultiLineString;
        return;
      }
    }
  }
  StringRule();
}

void TPasScanner::ContinueMultiLineString() {
  if (LineEndRule()) return;
  // True only on the opening line, behind the quotes. A line starts at position 0 or just after a
  // line-end character, so the test also holds when line_ contains several lines.
  if (pos_ > 0 && !EndsLine(line_[pos_ - 1])) {
    // The blanks after the opening quotes; the text starts on the next line.
    if (IsBlank(Peek())) {
      kind_ = Space;
      SkipBlankRun();
      return;
    }
    kind_ = String;
    SkipToLineEnd();
    return;
  }
  kind_ = String;
  std::size_t at = 0;
  while (IsBlank(Peek(at))) ++at;
  // Counting stops at the opening number, so a longer run closes the string too and its remaining
  // quotes go to the next token. The blanks before the quotes belong to the closing token.
  std::size_t quotes = 0;
  while (quotes < static_cast<std::size_t>(stringQuotes_) && Peek(at + quotes) == '\'') ++quotes;
  if (quotes == static_cast<std::size_t>(stringQuotes_)) {
    pos_ += at + quotes;
    range_ = returnRange_;
    return;
  }
  // Quotes further along the line do not close the string; only those at its start do.
  SkipToLineEnd();
}

// Digits may be grouped with "_" after the first one (1_000, $FF_FF).
void TPasScanner::CurrentHexRule() {
  kind_ = Hex;
  ++pos_;
  // A "_" directly after "$" is not a digit separator: "$_1" gives "$" alone as Hex and then the
  // identifier "_1".
  if (!IsHexDigit(Peek())) return;
  while (IsHexDigit(Peek()) || Peek() == '_') ++pos_;
}

void TPasScanner::CurrentNumberRule() {
  kind_ = Number;
  ++pos_;
  for (;;) {
    const char c = Peek();
    if (IsDigit(c) || c == '_') {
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

// Today's compilers all know "//".
void TPasScanner::CurrentSlashRule() {
  if (Peek(1) == '/') {
    kind_ = Comment;
    pos_ += 2;
    SkipToLineEnd();
    return;
  }
  kind_ = Symbol;
  ++pos_;
}

// "%" with binary digits is a binary number; otherwise a symbol.
void TPasScanner::PercentRule() {
  ++pos_;
  // Other digits end the number: "%102" gives the binary "%10" and then the number "2".
  if (Peek() != '0' && Peek() != '1') {
    kind_ = Symbol;
    return;
  }
  kind_ = Binary;
  while (Peek() == '0' || Peek() == '1' || Peek() == '_') ++pos_;
}

// "&" with octal digits is an octal number, "&" with a word a word used as
// an identifier even where it is a keyword (&type); otherwise a symbol.
void TPasScanner::AmpersandRule() {
  ++pos_;
  const char c = Peek();
  // "&17" is octal. In "&8" the digit is out of range, so "&" is a symbol and "8" a number of its
  // own.
  if (c >= '0' && c <= '7') {
    kind_ = Octal;
    while ((Peek() >= '0' && Peek() <= '7') || Peek() == '_') ++pos_;
    return;
  }
  // The word is not looked up, so "&property" opens no clause and "&end" leaves range_ as it is.
  if (In(kLetters, c) || c == '_') {
    kind_ = Identifier;
    while (In(kIdentChars, Peek())) ++pos_;
    return;
  }
  kind_ = Symbol;
}

void TPasScanner::CurrentIdentifierRule() {
  const char* word = line_ + pos_;
  std::size_t length = 1;
  while (In(kIdentChars, word[length])) ++length;
  const HashSpan span = HashWord({word, length});
  kind_ = Identifier;
  for (const corvane::Keyword* keyword : currentKeywords_.Routine(span.hash)) {
    // pos_ still stands at the start of the word, so the tests that look ahead are given the
    // position just after it.
    if (EqualByWeights(kWeights, word, span.length, keyword->text) &&
        (keyword->tag == kwAlways || AcceptCurrentKeyword(keyword->tag, pos_ + length))) {
      kind_ = Keyword;
      break;
    }
  }
  pos_ += length;
}

bool TPasScanner::AcceptCurrentKeyword(int tag, std::size_t end) {
  switch (tag) {
    case kwStrict:
      return NextWordIs(end, "private") || NextWordIs(end, "protected");
    case kwReference:
      return NextWordIs(end, "to");
    case kwHelper:
      // "class helper (TAncestor) for" has the ancestor between.
      return PreviousWordIs("class") || PreviousWordIs("record") || NextWordIs(end, "for");
    // After "class" any operator name may follow. Otherwise a sign has to come next, and testing
    // its first character is enough: "<=", "<>" and ">=" are covered by "<" and ">".
    case kwOperator: {
      if (PreviousWordIs("class")) return true;
      std::size_t at = end;
      while (IsBlank(line_[at])) ++at;
      const char c = line_[at];
      return c == '+' || c == '-' || c == '*' || c == '/' || c == '<' || c == '>';
    }
    // Outside an exports clause, "name" counts only directly before a quote. In "Name := 'x'" the
    // next character is ":", so it stays an identifier.
    case kwName: {
      if (range_ == ExportsClause) return true;
      std::size_t at = end;
      while (IsBlank(line_[at])) ++at;
      return line_[at] == '\'';
    }
    default:
      // The tags that arrive here no longer depend on a version, since NewestTag has replaced
      // those that did. The chosen Delphi version therefore has no effect on them.
      return AcceptKeyword(tag);
  }
}

// Compares the text after the blanks at end with word. The first difference stops the comparison,
// so it does not run past the end of a shorter line.
bool TPasScanner::NextWordIs(std::size_t end, std::string_view word) const {
  std::size_t at = end;
  while (IsBlank(line_[at])) ++at;
  for (const char w : word) {
    if (kWeights[static_cast<unsigned char>(line_[at])] != kWeights[static_cast<unsigned char>(w)])
      return false;
    ++at;
  }
  // The word has to end here too: with "to" asked for, "total" matches two letters, but the
  // following "t" makes the answer false.
  return !In(kIdentChars, line_[at]);
}

bool TPasScanner::PreviousWordIs(std::string_view word) const {
  std::size_t at = tokenPos_;
  while (at > 0 && IsBlank(line_[at - 1])) --at;
  // at is unsigned, so without this test the subtraction would wrap round when too little text
  // stands before the token.
  if (at < word.size()) return false;
  at -= word.size();
  // Rejects the tail of a longer word, such as "myclass" when "class" is asked for, and "&class",
  // which is an identifier.
  if (at > 0 && (In(kIdentChars, line_[at - 1]) || line_[at - 1] == '&')) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (kWeights[static_cast<unsigned char>(line_[at + i])] !=
        kWeights[static_cast<unsigned char>(word[i])])
      return false;
  return true;
}

}  // namespace corvane

#include "scanners/php_scanner.h"

#include <algorithm>

#include "core/state_pool.h"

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

constexpr T::KindRow kCurrentKinds[] = {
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
    {"HtmlText", &T::TextAttri},
    {"Tag", &T::TagAttri},
    {"Attribute", &T::AttributeAttri},
};
static_assert(std::size(kCurrentKinds) == T::Attribute + 1);

constexpr std::string_view kCurrentSample =
    "<h1><?= $title ?></h1>\r\n"
    "<?php\r\n"
    "// Syntax highlighting\r\n"
    "namespace App;\r\n"
    "\r\n"
    "#[Attribute]\r\n"
    "final readonly class Point\r\n"
    "{\r\n"
    "  public function __construct(private int $x = 0x1F, private ?float $y = 1_000.5) {}\r\n"
    "\r\n"
    "  public function describe(?self $other): string\r\n"
    "  {\r\n"
    "    $name = $other?->name ?? 'none';\r\n"
    "    $cmp = $this->x <=> $other->x;\r\n"
    "    return match (true) {\r\n"
    "      $cmp < 0 => \"before $name\",\r\n"
    "      default => <<<EOT\r\n"
    "        after {$name}\r\n"
    "        EOT,\r\n"
    "    };\r\n"
    "  }\r\n"
    "}\r\n"
    "?>\r\n"
    "<p>done</p>";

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

// Today's keywords, type names and constants; matching ignores case.
constexpr Keyword kCurrentKeywords[] = {
    {"__halt_compiler", 0},
    {"__CLASS__", 0},
    {"__DIR__", 0},
    {"__FILE__", 0},
    {"__FUNCTION__", 0},
    {"__LINE__", 0},
    {"__METHOD__", 0},
    {"__NAMESPACE__", 0},
    {"__TRAIT__", 0},
    {"abstract", 0},
    {"and", 0},
    {"array", 0},
    {"as", 0},
    {"bool", 0},
    {"break", 0},
    {"callable", 0},
    {"case", 0},
    {"catch", 0},
    {"class", 0},
    {"clone", 0},
    {"const", 0},
    {"continue", 0},
    {"declare", 0},
    {"default", 0},
    {"die", 0},
    {"do", 0},
    {"echo", 0},
    {"else", 0},
    {"elseif", 0},
    {"empty", 0},
    {"enddeclare", 0},
    {"endfor", 0},
    {"endforeach", 0},
    {"endif", 0},
    {"endswitch", 0},
    {"endwhile", 0},
    {"enum", 0},
    {"eval", 0},
    {"exit", 0},
    {"extends", 0},
    {"false", 0},
    {"final", 0},
    {"finally", 0},
    {"float", 0},
    {"fn", 0},
    {"for", 0},
    {"foreach", 0},
    {"from", 0},
    {"function", 0},
    {"global", 0},
    {"goto", 0},
    {"if", 0},
    {"implements", 0},
    {"include", 0},
    {"include_once", 0},
    {"instanceof", 0},
    {"insteadof", 0},
    {"int", 0},
    {"interface", 0},
    {"isset", 0},
    {"iterable", 0},
    {"list", 0},
    {"match", 0},
    {"mixed", 0},
    {"namespace", 0},
    {"never", 0},
    {"new", 0},
    {"null", 0},
    {"object", 0},
    {"or", 0},
    {"parent", 0},
    {"print", 0},
    {"private", 0},
    {"protected", 0},
    {"public", 0},
    {"readonly", 0},
    {"require", 0},
    {"require_once", 0},
    {"return", 0},
    {"self", 0},
    {"static", 0},
    {"string", 0},
    {"switch", 0},
    {"throw", 0},
    {"trait", 0},
    {"true", 0},
    {"try", 0},
    {"unset", 0},
    {"use", 0},
    {"var", 0},
    {"void", 0},
    {"while", 0},
    {"xor", 0},
    {"yield", 0},
};

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Z_a-z");
// Names at the current level: PHP takes every byte from 128 on as a letter.
constexpr CharTable kNameStart = MakeCharTable("A-Z_a-z\x80-\xff");
constexpr CharTable kNameChars = MakeCharTable("0-9A-Z_a-z\x80-\xff");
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

// Today's operators; "#", "/", "$", "<", "?", "." and the brackets have
// rules of their own that end in this table where nothing else fits.
constexpr OperatorTable kCurrentOperators({
    {'!', {"!==", "!=", "!"}},
    {'%', {"%=", "%"}},
    {'&', {"&&", "&=", "&"}},
    {'*', {"**=", "**", "*=", "*"}},
    {'+', {"++", "+=", "+"}},
    {'-', {"--", "-=", "->", "-"}},
    {'<', {"<<=", "<=>", "<<", "<=", "<>", "<"}},
    {'=', {"===", "==", "=>", "="}},
    {'>', {">>=", ">=", ">>", ">"}},
    {'^', {"^=", "^"}},
    {'|', {"||", "|=", "|"}},
    {'?', {"?\?=", "?->", "??", "?"}},
    {'.', {"...", ".=", "."}},
    {':', {"::", ":"}},
    {'(', {"("}},
    {')', {")"}},
    {',', {","}},
    {';', {";"}},
    {'[', {"["}},
    {']', {"]"}},
    {'{', {"{"}},
    {'}', {"}"}},
    {'~', {"~"}},
    {'@', {"@"}},
});

constexpr bool IsDocBlank(char c) {
  return c == ' ' || c == '\t';
}

// How long the open tag at p is ("<?php" before a blank or the line's
// end, "<?=", "<?"); 0 where there is none. "<?xml" is an XML declaration
// in the page, not a short open tag.
std::size_t OpenTagLength(const char* p) {
  if (p[0] != '<' || p[1] != '?') return 0;
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  if (lower(p[2]) == 'p' && lower(p[3]) == 'h' && lower(p[4]) == 'p' &&
      (p[5] == '\0' || (static_cast<unsigned char>(p[5]) <= 32)))
    return 5;
  if (p[2] == '=') return 3;
  if (lower(p[2]) == 'x' && lower(p[3]) == 'm' && lower(p[4]) == 'l') return 0;
  return 2;
}

// How long "{name}" at p is; 0 where there is none.
std::size_t BracedNameLength(const char* p) {
  if (p[0] != '{' || !In(kNameStart, p[1])) return 0;
  std::size_t end = 2;
  while (In(kNameChars, p[end])) ++end;
  return p[end] == '}' ? end + 1 : 0;
}

}  // namespace

int TPHPScanner::CurrentRangeOf(int value) {
  if (value < 0) return CurHtml;
  const int state = value & kStateMask;
  const int depth = value & kDepthMask;
  switch (state) {
    case CurHtml:
      return CurHtml;
    case CurHeredoc:
    case CurNowdoc: {
      const int id = value >> kDocShift;
      if (id >= kStatePoolLimit || StateText(id).empty()) return CurCode | depth;
      return value;
    }
    case CurCode:
    case CurSingle:
    case CurDouble:
    case CurComment:
    case CurBacktick:
      return state | depth;
    default:
      return CurHtml;
  }
}

TPHPScanner::TPHPScanner()
    : keywords_(std::span<const corvane::Keyword>(), KeywordHash),
      currentKeywords_(std::span<const corvane::Keyword>(), KeywordHash) {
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
  TextAttri = AddCurrentAttribute("Text");
  TagAttri = AddCurrentAttribute("PHP Tag", clNone, fsBold);
  AttributeAttri = AddCurrentAttribute("Attribute");

  // The routine table starts empty (every word an identifier) and gets its
  // keywords once the attributes exist.
  keywords_ = KeywordRoutineTable<kMaxHash>(kKeywords, KeywordHash);
  currentKeywords_ = KeywordRoutineTable<kMaxCurrentHash>(kCurrentKeywords, KeywordHash);

  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  SetDefaultFilter(std::string(kFilter));
  SyntaxChanged();
}

void TPHPScanner::SyntaxChanged() {
  current_ = Syntax() == SyntaxLevel::Current;
  if (current_) {
    SetKinds(kCurrentKinds);
    SetIdentifierChars(kNameChars);
    Dispatch()
        .Fill(&T::UnknownRule)
        .LineAndBlanks()
        .On("'", &T::CurSingleQuoteRule)
        .On("\"", &T::CurDoubleQuoteRule)
        .On("`", &T::CurBacktickRule)
        .On("#", &T::CurHashRule)
        .On("/", &T::CurSlashRule)
        .On("$", &T::CurVariableRule)
        .On('0', '9', &T::CurNumberRule)
        .On('A', 'Z', &T::CurIdentifierRule)
        .On('a', 'z', &T::CurIdentifierRule)
        .On("_", &T::CurIdentifierRule)
        .On(128, 255, &T::CurIdentifierRule)
        .On(kCurrentOperators, &T::CurOperatorRule)
        .On("<", &T::CurLessRule)
        .On("?", &T::CurQuestionRule)
        .On(".", &T::CurDotRule)
        .On("[", &T::OpenBracketRule)
        .On("]", &T::CloseBracketRule)
        .On("\\", &T::BackslashRule);
    SetSampleSource(kCurrentSample);
    return;
  }
  SetKinds(kKinds);
  SetIdentifierChars(kIdentChars);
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
}

void TPHPScanner::Next() {
  if (current_) return NextCurrent();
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

// --- The current syntax ---

void TPHPScanner::NextCurrent() {
  tokenPos_ = pos_;
  switch (range_ & kStateMask) {
    case CurHtml:
      return HtmlRule();
    case CurSingle:
      if (LineEndRule()) return;
      kind_ = String;
      return SingleQuotedText();
    case CurDouble:
      if (LineEndRule()) return;
      return InterpolatedPiece('"');
    case CurBacktick:
      if (LineEndRule()) return;
      return InterpolatedPiece('`');
    case CurComment:
      if (LineEndRule()) return;
      kind_ = Comment;
      if (SkipPast("*/")) SetState(CurCode);
      return;
    case CurHeredoc:
      return DocRule(true);
    case CurNowdoc:
      return DocRule(false);
    default:
      ScanToken();
  }
}

// Text of the page up to the next open tag, or the open tag itself.
void TPHPScanner::HtmlRule() {
  if (LineEndRule()) return;
  if (const std::size_t tag = OpenTagLength(line_ + pos_)) {
    kind_ = Tag;
    pos_ += tag;
    range_ = CurCode;
    return;
  }
  kind_ = HtmlText;
  do ++pos_;
  while (!EndsLine(Peek()) && !(Peek() == '<' && OpenTagLength(line_ + pos_) != 0));
}

void TPHPScanner::CurSingleQuoteRule() {
  kind_ = String;
  ++pos_;
  SetState(CurSingle);
  SingleQuotedText();
}

// Only "\'" and "\\" are escapes in single quotes.
void TPHPScanner::SingleQuotedText() {
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    if (c == '\'') {
      ++pos_;
      SetState(CurCode);
      return;
    }
    pos_ += c == '\\' && (Peek(1) == '\'' || Peek(1) == '\\') ? 2 : 1;
  }
}

void TPHPScanner::CurDoubleQuoteRule() {
  ++pos_;
  SetState(CurDouble);
  InterpolatedPiece('"');
  kind_ = String;  // the opening quote belongs to the text even before a variable
}

void TPHPScanner::CurBacktickRule() {
  ++pos_;
  SetState(CurBacktick);
  InterpolatedPiece('`');
  kind_ = String;
}

void TPHPScanner::InterpolatedPiece(char quote) {
  if (Peek() == '$' && pos_ == tokenPos_) {
    if (In(kNameStart, Peek(1))) {
      kind_ = Variable;
      pos_ += 2;
      while (In(kNameChars, Peek())) ++pos_;
      return;
    }
    if (const std::size_t length = BracedNameLength(line_ + pos_ + 1)) {
      kind_ = Variable;
      pos_ += 1 + length;
      return;
    }
  }
  kind_ = String;
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    if (c == quote) {
      ++pos_;
      SetState(CurCode);
      return;
    }
    if (c == '\\' && !EndsLine(Peek(1))) {
      pos_ += 2;
      continue;
    }
    if (c == '$' && (In(kNameStart, Peek(1)) || BracedNameLength(line_ + pos_ + 1) != 0)) return;
    ++pos_;
  }
}

// The closing marker may stand after blanks (PHP 7.3) and be followed by
// anything but a name character ("EOT;", "EOT)", "EOT,").
bool TPHPScanner::ClosesDoc() {
  const std::string_view name = StateText(range_ >> kDocShift);
  std::size_t at = pos_;
  while (IsDocBlank(line_[at])) ++at;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (line_[at + i] != name[i]) return false;
  if (In(kNameChars, line_[at + name.size()])) return false;
  kind_ = String;
  pos_ = at + name.size();
  range_ = (range_ & kDepthMask) | CurCode;
  return true;
}

void TPHPScanner::DocRule(bool interpolate) {
  if (pos_ == 0 && ClosesDoc()) return;
  if (LineEndRule()) return;
  if (interpolate) return InterpolatedPiece('\0');
  kind_ = String;
  SkipToLineEnd();
}

void TPHPScanner::CodeLineComment() {
  kind_ = Comment;
  while (!EndsLine(Peek()) && !(Peek() == '?' && Peek(1) == '>')) ++pos_;
}

// "#[" opens an attribute: the token takes the name after it.
void TPHPScanner::CurHashRule() {
  if (Peek(1) != '[') return CodeLineComment();
  kind_ = Attribute;
  pos_ += 2;
  while (In(kNameChars, Peek()) || Peek() == '\\') ++pos_;
  const int depth = (range_ & kDepthMask) >> kDepthShift;
  if (depth < 15) range_ += 1 << kDepthShift;
}

void TPHPScanner::OpenBracketRule() {
  kind_ = Symbol;
  ++pos_;
  const int depth = (range_ & kDepthMask) >> kDepthShift;
  if (depth > 0 && depth < 15) range_ += 1 << kDepthShift;
}

// The "]" that brings the depth back to 0 closes the attribute.
void TPHPScanner::CloseBracketRule() {
  kind_ = Symbol;
  ++pos_;
  if ((range_ & kDepthMask) == 0) return;
  range_ -= 1 << kDepthShift;
  if ((range_ & kDepthMask) == 0) kind_ = Attribute;
}

void TPHPScanner::CurSlashRule() {
  switch (Peek(1)) {
    case '/':
      return CodeLineComment();
    case '*':
      kind_ = Comment;
      pos_ += 2;
      SetState(CurComment);
      if (SkipPast("*/")) SetState(CurCode);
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

// "$name", "$$name" (a variable variable) and "${name}" are one token; a
// "$" before anything else stands alone.
void TPHPScanner::CurVariableRule() {
  kind_ = Variable;
  ++pos_;
  while (Peek() == '$') ++pos_;
  if (In(kNameStart, Peek())) {
    while (In(kNameChars, Peek())) ++pos_;
  } else {
    pos_ += BracedNameLength(line_ + pos_);
  }
}

// Decimal, "0x", "0o" and "0b" numbers with "_" between digits, a
// fraction and an exponent.
void TPHPScanner::CurNumberRule() {
  kind_ = Number;
  const auto digits = [this](bool (*ok)(char)) {
    while (ok(Peek()) || (Peek() == '_' && ok(Peek(1)))) ++pos_;
  };
  if (Peek() == '0') {
    const char base = static_cast<char>(Peek(1) | 0x20);
    bool (*ok)(char) = nullptr;
    if (base == 'x')
      ok = [](char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); };
    else if (base == 'o')
      ok = [](char c) { return c >= '0' && c <= '7'; };
    else if (base == 'b')
      ok = [](char c) { return c == '0' || c == '1'; };
    if (ok && ok(Peek(2))) {
      pos_ += 2;
      return digits(ok);
    }
  }
  digits(IsDigit);
  if (Peek() == '.' && IsDigit(Peek(1))) {
    ++pos_;
    digits(IsDigit);
  }
  if ((Peek() | 0x20) == 'e' &&
      (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
    pos_ += 2;
    digits(IsDigit);
  }
}

void TPHPScanner::CurDotRule() {
  if (IsDigit(Peek(1))) {
    kind_ = Number;
    ++pos_;
    while (IsDigit(Peek()) || (Peek() == '_' && IsDigit(Peek(1)))) ++pos_;
    if ((Peek() | 0x20) == 'e' &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      pos_ += 2;
      while (IsDigit(Peek())) ++pos_;
    }
    return;
  }
  CurOperatorRule();
}

// A name right after "->" or "?->" is a member, whatever its spelling
// ($query->from(), $list->match()).
void TPHPScanner::CurIdentifierRule() {
  const char* word = line_ + pos_;
  std::size_t length = 0;
  int hash = 0;
  for (; In(kNameChars, word[length]); ++length)
    if (hash <= kMaxCurrentHash) hash += kWeights[static_cast<unsigned char>(word[length])];
  pos_ += length;
  kind_ = Identifier;
  if (tokenPos_ >= 2 && line_[tokenPos_ - 1] == '>' && line_[tokenPos_ - 2] == '-') return;
  for (const corvane::Keyword* keyword : currentKeywords_.Routine(hash)) {
    if (EqualByWeights(kWeights, word, length, keyword->text)) {
      kind_ = Keyword;
      return;
    }
  }
}

void TPHPScanner::CurOperatorRule() {
  kind_ = Symbol;
  pos_ += kCurrentOperators.LengthAt(line_ + pos_);
}

// "?>" closes the tag (and any attribute left open).
void TPHPScanner::CurQuestionRule() {
  if (Peek(1) != '>') return CurOperatorRule();
  kind_ = Tag;
  pos_ += 2;
  range_ = CurHtml;
}

// "<<<NAME", "<<<\"NAME\"" or "<<<'NAME'" at the end of a line opens a
// here- or nowdoc; anything else is an operator.
void TPHPScanner::CurLessRule() {
  if (Peek(1) == '<' && Peek(2) == '<') {
    std::size_t at = pos_ + 3;
    while (IsDocBlank(line_[at])) ++at;
    const char quote = line_[at] == '"' || line_[at] == '\'' ? line_[at] : '\0';
    if (quote) ++at;
    const std::size_t name = at;
    if (In(kNameStart, line_[at])) {
      while (In(kNameChars, line_[at])) ++at;
      const std::size_t nameEnd = at;
      if (!quote || line_[at++] == quote) {
        // The token takes the blanks after the name: the doc starts on the
        // next line.
        while (IsDocBlank(line_[at])) ++at;
        if (EndsLine(line_[at])) {
          const int id = InternState({line_ + name, nameEnd - name});
          if (id != 0) {
            kind_ = String;
            pos_ = at;
            range_ =
                (range_ & kDepthMask) | (quote == '\'' ? CurNowdoc : CurHeredoc) | id << kDocShift;
            return;
          }
        }
      }
    }
  }
  CurOperatorRule();
}

// A namespace separator.
void TPHPScanner::BackslashRule() {
  kind_ = Symbol;
  ++pos_;
}

void TPHPScanner::AppendRange(int range, std::string& out) const {
  if (current_ && (range >> kDocShift) != 0)
    AppendPooledRange(range & ((1 << kDocShift) - 1), range >> kDocShift, out);
  else
    TCustomScanner::AppendRange(range, out);
}

}  // namespace corvane

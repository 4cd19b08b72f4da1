#include "scanners/dfm_scanner.h"

#include "core/keyword_table.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter = "Borland Form Files (*.dfm;*.xfm)|*.dfm;*.xfm";
constexpr std::string_view kSample =
    "{ Delphi/C++ Builder Form Definitions }\r\n"
    "object TestForm: TTestForm\r\n"
    "  Left = 273\r\n"
    "  Top = 103\r\n"
    "  Caption = 'Sample source'\r\n"
    "end";

constexpr std::array<std::string_view, 9> kKindNames = {"Comment",   "Identifier", "Key",
                                                        "EndOfLine", "Number",     "Space",
                                                        "String",    "Symbol",     "OtherChar"};

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Za-z_");

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

TDfmScanner::TDfmScanner() {
  CommentAttri = AddAttribute("Comment", clNone, fsItalic);
  IdentifierAttri = AddAttribute("Identifier");
  KeyAttri = AddAttribute("Key", clNone, fsBold);
  NumberAttri = AddAttribute("Number");
  SpaceAttri = AddAttribute("Space");
  StringAttri = AddAttribute("String");
  symbolAttri_ = AddAttribute("Symbol");
  ConnectAttributes();

  kindAttri_ = {CommentAttri, IdentifierAttri, KeyAttri,     nullptr,        NumberAttri,
                SpaceAttri,   StringAttri,     symbolAttri_, IdentifierAttri};
  const auto set = [this](int from, int to, Rule rule) {
    for (int c = from; c <= to; ++c) procTable_[static_cast<std::size_t>(c)] = rule;
  };
  set(0, 255, &TDfmScanner::OtherCharRule);
  set(0, 0, &TDfmScanner::EndOfLineRule);
  set(1, 32, &TDfmScanner::SpaceRule);
  set('\n', '\n', &TDfmScanner::LineBreakRule);
  set('\r', '\r', &TDfmScanner::LineBreakRule);
  set('#', '#', &TDfmScanner::CharacterCodeRule);
  set('$', '$', &TDfmScanner::HexRule);
  set('\'', '\'', &TDfmScanner::StringRule);
  for (const char c : {'(', ')', ',', '.', '/', '<', '=', '>', '[', ']'})
    set(c, c, &TDfmScanner::SymbolRule);
  set('0', '9', &TDfmScanner::NumberRule);
  set('A', 'Z', &TDfmScanner::IdentifierRule);
  set('a', 'z', &TDfmScanner::IdentifierRule);
  set('_', '_', &TDfmScanner::IdentifierRule);
  set('E', 'E', &TDfmScanner::EndRule);
  set('e', 'e', &TDfmScanner::EndRule);
  set('I', 'I', &TDfmScanner::InheritedRule);
  set('i', 'i', &TDfmScanner::InheritedRule);
  set('O', 'O', &TDfmScanner::ObjectRule);
  set('o', 'o', &TDfmScanner::ObjectRule);
  set('{', '{', &TDfmScanner::BraceOpenRule);
  set('}', '}', &TDfmScanner::BraceCloseRule);

  SetDefaultFilter(std::string(kFilter));
  range_ = Normal;
}

TTokenAttributes* TDfmScanner::DefaultAttribute(int role) const {
  switch (role) {
    case drComment:
      return CommentAttri;
    case drIdentifier:
      return IdentifierAttri;
    case drKeyword:
      return KeyAttri;
    case drString:
      return StringAttri;
    case drWhitespace:
      return SpaceAttri;
    case drSymbol:
      return symbolAttri_;
    default:
      return nullptr;
  }
}

const CharSet& TDfmScanner::IdentifierChars() const {
  static const CharSet set = MakeCharSet("0-9A-Za-z_");
  return set;
}

std::string_view TDfmScanner::SampleSource() const {
  return kSample;
}

std::string_view TDfmScanner::TokenKindName(int kind) const {
  return KindName(kKindNames, kind);
}

void TDfmScanner::Next() {
  tokenPos_ = run_;
  if (range_ == InComment) {
    if (line_[run_] == '\0')
      EndOfLineRule();
    else
      ContinueComment();
    return;
  }
  (this->*procTable_[static_cast<unsigned char>(line_[run_])])();
}

void TDfmScanner::EndOfLineRule() {
  kind_ = EndOfLine;
}

void TDfmScanner::SpaceRule() {
  kind_ = Space;
  SkipBlankRun();
}

void TDfmScanner::LineBreakRule() {
  kind_ = Space;
  SkipLineBreak();
}

void TDfmScanner::CharacterCodeRule() {
  kind_ = String;
  ++run_;
  while (IsDigit(line_[run_])) ++run_;
}

void TDfmScanner::HexRule() {
  kind_ = Number;
  ++run_;
  while (IsHexDigit(line_[run_])) ++run_;
}

void TDfmScanner::StringRule() {
  kind_ = String;
  ++run_;
  for (;;) {
    const char c = line_[run_];
    if (EndsLine(c)) return;
    ++run_;
    if (c == '\'') {
      if (line_[run_] != '\'') return;
      ++run_;  // a doubled quote stands for one quote
    }
  }
}

void TDfmScanner::SymbolRule() {
  kind_ = Symbol;
  ++run_;
}

void TDfmScanner::NumberRule() {
  kind_ = Number;
  ++run_;
  for (;;) {
    const char c = line_[run_];
    if (IsDigit(c) || c == 'E' || c == 'e') {
      ++run_;
    } else if (c == '.') {
      // "1..2" is a range: the points are symbols of their own. Otherwise
      // the point closes the number and its fraction digits follow apart.
      if (line_[run_ + 1] != '.') ++run_;
      return;
    } else {
      return;
    }
  }
}

void TDfmScanner::EndRule() {
  KeywordOrIdentifier("end");
}

void TDfmScanner::InheritedRule() {
  KeywordOrIdentifier("inherited");
}

void TDfmScanner::ObjectRule() {
  KeywordOrIdentifier("object");
}

void TDfmScanner::KeywordOrIdentifier(std::string_view keyword) {
  const char* word = line_ + run_;
  std::size_t i = 0;
  // Setting bit 5 folds an ASCII capital onto its small letter and maps no
  // other byte onto a small letter; a NUL mismatches, so the text is never
  // read past its end.
  while (i < keyword.size() &&
         (static_cast<unsigned char>(word[i]) | 0x20) == static_cast<unsigned char>(keyword[i]))
    ++i;
  if (i == keyword.size() && !In(kIdentChars, word[i])) {
    kind_ = Key;
    run_ += i;
    return;
  }
  IdentifierRule();
}

void TDfmScanner::IdentifierRule() {
  kind_ = Identifier;
  ++run_;
  while (In(kIdentChars, line_[run_])) ++run_;
}

void TDfmScanner::BraceOpenRule() {
  range_ = InComment;
  kind_ = Comment;
  ++run_;
  RunThroughComment();
}

void TDfmScanner::BraceCloseRule() {
  kind_ = Identifier;
  ++run_;
  range_ = Normal;
}

void TDfmScanner::ContinueComment() {
  kind_ = Comment;
  const char c = line_[run_++];
  if (c == '}') {
    range_ = Normal;
    return;
  }
  // Whatever the first character is (a line break too), it belongs to the
  // comment, so a continued comment always advances.
  RunThroughComment();
}

void TDfmScanner::RunThroughComment() {
  for (;;) {
    const char c = line_[run_];
    if (EndsLine(c)) return;
    ++run_;
    if (c == '}') {
      range_ = Normal;
      return;
    }
  }
}

void TDfmScanner::OtherCharRule() {
  kind_ = OtherChar;
  run_ += CharLengthAt(run_);
}

}  // namespace corvane

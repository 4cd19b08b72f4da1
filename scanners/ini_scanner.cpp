#include "scanners/ini_scanner.h"

#include "core/keyword_table.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter = "INI Files (*.ini)|*.ini";
constexpr std::string_view kSample =
    "; Syntax highlighting\r\n"
    "[Section]\r\n"
    "Key=value\r\n"
    "String=\"Arial\"\r\n"
    "Number=123456";

constexpr std::array<std::string_view, 9> kKindNames = {
    "Comment", "Text", "Section", "Key", "EndOfLine", "Number", "Space", "String", "Symbol"};

}  // namespace

TIniScanner::TIniScanner() {
  CommentAttri = AddAttribute("Comment", clGreen, fsItalic);
  TextAttri = AddAttribute("Text");
  SectionAttri = AddAttribute("Section", clNone, fsBold);
  KeyAttri = AddAttribute("Key");
  NumberAttri = AddAttribute("Number");
  SpaceAttri = AddAttribute("Space");
  StringAttri = AddAttribute("String");
  SymbolAttri = AddAttribute("Symbol");
  ConnectAttributes();
  SetDefaultFilter(std::string(kFilter));

  kindAttri_ = {CommentAttri, TextAttri,  SectionAttri, KeyAttri,   nullptr,
                NumberAttri,  SpaceAttri, StringAttri,  SymbolAttri};
  for (int c = 0; c < 256; ++c) {
    Rule rule = &TIniScanner::WordRule;
    if (c == 0)
      rule = &TIniScanner::EndOfLineRule;
    else if (c == '\n' || c == '\r')
      rule = &TIniScanner::LineBreakRule;
    else if (c <= 32)
      rule = &TIniScanner::SpaceRule;
    else if (c == '"' || c == '\'')
      rule = &TIniScanner::StringRule;
    else if (c >= '0' && c <= '9')
      rule = &TIniScanner::NumberRule;
    else if (c == ';')
      rule = &TIniScanner::CommentRule;
    else if (c == '=')
      rule = &TIniScanner::EqualRule;
    else if (c == '[')
      rule = &TIniScanner::SectionRule;
    procTable_[static_cast<std::size_t>(c)] = rule;
  }
}

TTokenAttributes* TIniScanner::DefaultAttribute(int role) const {
  switch (role) {
    case drComment:
      return CommentAttri;
    case drKeyword:
      return KeyAttri;
    case drString:
      return StringAttri;
    case drWhitespace:
      return SpaceAttri;
    case drSymbol:
      return SymbolAttri;
    default:
      return nullptr;
  }
}

const CharSet& TIniScanner::IdentifierChars() const {
  static const CharSet set = MakeCharSet("0-9A-Za-z_");
  return set;
}

std::string_view TIniScanner::SampleSource() const {
  return kSample;
}

std::string_view TIniScanner::TokenKindName(int kind) const {
  return KindName(kKindNames, kind);
}

void TIniScanner::Next() {
  tokenPos_ = run_;
  (this->*procTable_[static_cast<unsigned char>(line_[run_])])();
}

void TIniScanner::EndOfLineRule() {
  kind_ = EndOfLine;
}

void TIniScanner::SpaceRule() {
  kind_ = Space;
  SkipBlankRun();
}

void TIniScanner::LineBreakRule() {
  kind_ = Space;
  SkipLineBreak();
}

void TIniScanner::StringRule() {
  kind_ = String;
  const char quote = line_[run_];
  if (line_[run_ + 1] == quote && line_[run_ + 2] == quote) run_ += 2;
  while (!EndsLine(line_[run_])) {
    ++run_;
    if (line_[run_] == quote) break;
  }
  if (line_[run_] != '\0') ++run_;
}

void TIniScanner::NumberRule() {
  if (run_ == 0) return KeyRule();
  kind_ = Number;
  ++run_;
  for (char c = line_[run_]; c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e';
       c = line_[run_])
    ++run_;
}

void TIniScanner::CommentRule() {
  if (run_ != 0) {
    kind_ = Text;
    ++run_;
    return;
  }
  kind_ = Comment;
  while (!EndsLine(line_[run_])) ++run_;
}

void TIniScanner::EqualRule() {
  kind_ = Symbol;
  ++run_;
}

void TIniScanner::SectionRule() {
  if (run_ != 0) {
    kind_ = Text;
    ++run_;
    return;
  }
  kind_ = Section;
  ++run_;
  while (!EndsLine(line_[run_])) {
    if (line_[run_++] == ']') break;
  }
}

void TIniScanner::WordRule() {
  if (run_ == 0) return KeyRule();
  kind_ = Text;
  ++run_;
}

void TIniScanner::KeyRule() {
  kind_ = Key;
  ++run_;
  for (char c = line_[run_]; c != '=' && !EndsLine(c); c = line_[run_]) ++run_;
}

}  // namespace corvane

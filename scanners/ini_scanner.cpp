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

using T = TIniScanner;
constexpr T::KindRow kKinds[] = {
    {"Comment", &T::CommentAttri}, {"Text", &T::TextAttri},     {"Section", &T::SectionAttri},
    {"Key", &T::KeyAttri},         {"EndOfLine", nullptr},      {"Number", &T::NumberAttri},
    {"Space", &T::SpaceAttri},     {"String", &T::StringAttri}, {"Symbol", &T::SymbolAttri},
};
static_assert(std::size(kKinds) == T::Symbol + 1);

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

  SetKinds(kKinds);
  SetRoles({CommentAttri, nullptr, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  Dispatch()
      .Fill(&T::WordRule)
      .LineAndBlanks()
      .On("\"'", &T::StringRule)
      .On('0', '9', &T::NumberRule)
      .On(";", &T::CommentRule)
      .On("=", &T::EqualRule)
      .On("[", &T::SectionRule);
}

const CharSet& TIniScanner::IdentifierChars() const {
  static const CharSet set = MakeCharSet("0-9A-Za-z_");
  return set;
}

std::string_view TIniScanner::SampleSource() const {
  return kSample;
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

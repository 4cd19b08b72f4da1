/*
 * Splits a line of INI text into tokens, picking a rule from the character each token starts with.
 * Position 0 matters most: section headers, comments and keys can start only there, and further on
 * the same characters give plain text or numbers. Each rule sets kind_ and moves pos_ at least one
 * character on, and none keeps anything for the next line.
 */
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
// Rows stand in the order of Kind; this checks only their number, so two swapped rows would still
// compile.
static_assert(std::size(kKinds) == T::Symbol + 1);

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Za-z_");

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
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, nullptr, KeyAttri, StringAttri, SpaceAttri, SymbolAttri});
  Dispatch()
      .Fill(&T::WordRule)
      .LineAndBlanks()
      .On("\"'", &T::StringRule)
      .On('0', '9', &T::NumberRule)
      .On(";", &T::CommentRule)
      .On("=", &T::EqualsRule)
      .On("[", &T::SectionRule);
}

void TIniScanner::StringRule() {
  kind_ = String;
  const char quote = Peek();
  // With three quotes in a row the scan starts from the third, so the second is not taken as the
  // closing one.
  if (Peek(1) == quote && Peek(2) == quote) pos_ += 2;
  while (!EndsLine(Peek())) {
    ++pos_;
    if (Peek() == quote) break;
  }
  if (Peek() != '\0') ++pos_;
}

void TIniScanner::NumberRule() {
  // Digits in the first column begin a key: "2x=a" gives the key "2x".
  if (pos_ == 0) return KeyRule();
  kind_ = Number;
  ++pos_;
  for (char c = Peek(); c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e'; c = Peek())
    ++pos_;
}

void TIniScanner::CommentRule() {
  if (pos_ != 0) {
    kind_ = Text;
    ++pos_;
    return;
  }
  kind_ = Comment;
  SkipToLineEnd();
}

void TIniScanner::EqualsRule() {
  kind_ = Symbol;
  ++pos_;
}

void TIniScanner::SectionRule() {
  if (pos_ != 0) {
    kind_ = Text;
    ++pos_;
    return;
  }
  kind_ = Section;
  ++pos_;
  while (!EndsLine(Peek())) {
    if (line_[pos_++] == ']') break;
  }
}

void TIniScanner::WordRule() {
  if (pos_ == 0) return KeyRule();
  kind_ = Text;
  ++pos_;
}

void TIniScanner::KeyRule() {
  kind_ = Key;
  ++pos_;
  // Blanks belong to the key: "My Key=1" gives "My Key", and the "=" is left for EqualsRule.
  SkipToLineEndOr({{'='}});
}

}  // namespace corvane

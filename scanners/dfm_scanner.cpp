/*
 * Splits the text form of window definitions into tokens, one for each call of Next. Next marks
 * where the token starts, then either goes on with a brace comment left open or lets ScanToken
 * choose a rule by the first byte, from the table the constructor fills. A rule sets kind_ and
 * moves pos_ past its token. range_ carries an open comment from token to token and from line to
 * line: BraceOpenRule sets it and the closing brace clears it.
 */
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

constexpr CharTable kIdentChars = MakeCharTable("0-9A-Za-z_");

using T = TDfmScanner;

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

  static constexpr KindRow kKinds[] = {
      {"Comment", &T::CommentAttri},
      {"Identifier", &T::IdentifierAttri},
      {"Key", &T::KeyAttri},
      {"EndOfLine", nullptr},
      {"Number", &T::NumberAttri},
      {"Space", &T::SpaceAttri},
      {"String", &T::StringAttri},
      {"Symbol", &T::symbolAttri_},
      {"OtherChar", &T::IdentifierAttri},
  };
  // Rows are matched to Kind by position, so they must follow the order of the enumeration. This
  // catches a missing or extra row, but not two rows that are swapped.
  static_assert(std::size(kKinds) == OtherChar + 1);
  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  SetRoles({CommentAttri, IdentifierAttri, KeyAttri, StringAttri, SpaceAttri, symbolAttri_});
  Dispatch()
      .Fill(&T::UnknownRule)
      .LineAndBlanks()
      .On("#", &T::CharacterCodeRule)
      .On("$", &T::HexRule)
      .On("'", &T::StringRule)
      .On("(),./<=>[]", &T::SymbolRule)
      .On('0', '9', &T::NumberRule)
      .On('A', 'Z', &T::IdentifierRule)
      .On('a', 'z', &T::IdentifierRule)
      .On("_", &T::IdentifierRule)
      .On("E", &T::EndRule)
      .On("e", &T::EndRule)
      .On("I", &T::InheritedRule)
      .On("i", &T::InheritedRule)
      .On("O", &T::ObjectRule)
      .On("o", &T::ObjectRule)
      .On("{", &T::BraceOpenRule)
      .On("}", &T::BraceCloseRule);
  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

void TDfmScanner::Next() {
  tokenPos_ = pos_;
  if (range_ == InComment) {
    if (Peek() == '\0')
      EndOfLineRule();
    else
      ContinueComment();
    return;
  }
  ScanToken();
}

// Each "#" starts a token of its own: "#13#10" gives the two strings "#13" and "#10". A "#"
// without digits is still a String of one byte.
void TDfmScanner::CharacterCodeRule() {
  kind_ = String;
  ++pos_;
  while (IsDigit(Peek())) ++pos_;
}

void TDfmScanner::HexRule() {
  kind_ = Number;
  ++pos_;
  while (IsHexDigit(Peek())) ++pos_;
}

// For 'It''s' the second quote is followed by another, so both are taken and the scan goes on to
// the last one. A string still open at the end of the line stops there, and nothing is carried
// over.
void TDfmScanner::StringRule() {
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

void TDfmScanner::SymbolRule() {
  kind_ = Symbol;
  ++pos_;
}

void TDfmScanner::NumberRule() {
  kind_ = Number;
  ++pos_;
  for (;;) {
    const char c = Peek();
    if (IsDigit(c) || c == 'E' || c == 'e') {
      ++pos_;
    } else if (c == '.') {
      // "1..2" is a range: the points are symbols of their own. Otherwise
      // the point closes the number and its fraction digits follow apart.
      if (Peek(1) != '.') ++pos_;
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

// In "endless" all three letters of "end" match, but the "l" after them continues the word, so the
// whole of it becomes an Identifier. pos_ has not moved by then, which lets IdentifierRule start
// again from the first letter.
void TDfmScanner::KeywordOrIdentifier(std::string_view keyword) {
  const char* word = line_ + pos_;
  std::size_t i = 0;
  // Setting bit 5 folds an ASCII capital onto its small letter and maps no
  // other byte onto a small letter; a NUL mismatches, so the text is never
  // read past its end.
  while (i < keyword.size() &&
         (static_cast<unsigned char>(word[i]) | 0x20) == static_cast<unsigned char>(keyword[i]))
    ++i;
  if (i == keyword.size() && !In(kIdentChars, word[i])) {
    kind_ = Key;
    pos_ += i;
    return;
  }
  IdentifierRule();
}

void TDfmScanner::IdentifierRule() {
  kind_ = Identifier;
  ++pos_;
  while (In(kIdentChars, Peek())) ++pos_;
}

void TDfmScanner::BraceOpenRule() {
  // Must be set before the run, because RunThroughComment puts Normal back when it finds the "}"
  // on this line.
  range_ = InComment;
  kind_ = Comment;
  ++pos_;
  RunThroughComment();
}

void TDfmScanner::BraceCloseRule() {
  kind_ = Identifier;
  ++pos_;
  range_ = Normal;
}

void TDfmScanner::ContinueComment() {
  kind_ = Comment;
  const char c = line_[pos_++];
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
    const char c = Peek();
    if (EndsLine(c)) return;
    ++pos_;
    if (c == '}') {
      range_ = Normal;
      return;
    }
  }
}

void TDfmScanner::UnknownRule() {
  kind_ = OtherChar;
  pos_ += CharLengthAt(pos_);
}

}  // namespace corvane

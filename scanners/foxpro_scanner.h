// Scanner for FoxPro program source. Knows the two comment forms (a "*" in
// the first column, "&&" anywhere), three string forms (double quotes, single
// quotes, braces), the dotted logical operators and constants, and a list of
// command and function words that includes the shortened command forms.
// Nothing is carried from one line to the next.
#pragma once

#include <array>

#include "core/keyword_table.h"
#include "core/table_scanner.h"

namespace corvane {

class TFoxproScanner : public TTableScanner<TFoxproScanner> {
 public:
  enum Kind : int {
    Comment,
    Identifier,
    Keyword,
    EndOfLine,
    Number,
    Space,
    String,
    Symbol,
    Unknown,
  };

  // Largest keyword hash ("_msysmenu"); the routine table has one entry more.
  static constexpr int kMaxHash = 160;

  TFoxproScanner();

  std::string_view LanguageName() const override { return "Foxpro"; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;

 private:
  void StarRule();
  void AmpersandRule();
  void DoubleQuoteRule();
  void SingleQuoteRule();
  void BraceRule();
  void PointRule();
  void NumberRule();
  void IdentifierRule();
  void AtRule();
  void LessRule();
  void GreaterRule();
  void EqualsRule();
  void SymbolRule();
  void UnknownRule();

  // Takes the rest of the string up to and including the closing byte (or to
  // the end of the line); a backslash before a line feed takes the line feed.
  void StringBody(char closing);
  // Token of the rest of the line, up to the first NUL, LF or CR.
  void RestOfLine();

  KeywordRoutineTable<kMaxHash> keywords_;
  std::size_t wordLength_ = 0;  // length of the word last hashed
};

}  // namespace corvane

// Scanner for Visual Basic source. Every line is scanned on its own: "'" and
// the word "rem" start a comment that runs to the end of the line, strings
// and "#...#" date literals end at the end of the line, and nothing is carried
// to the next line. Keywords are matched without regard to case.
#pragma once

#include <array>

#include "core/keyword_table.h"
#include "core/table_scanner.h"

namespace corvane {

class TVBScanner : public TTableScanner<TVBScanner> {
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

  TVBScanner();

  std::string_view LanguageName() const override { return "Visual Basic"; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;

 private:
  // Words whose letters weigh more than this are never keywords.
  static constexpr int kMaxHash = 133;

  void CommentRule();
  void StringRule();
  void DateRule();
  void NumberRule();
  void SymbolRule();
  void LessRule();
  void GreaterRule();
  void IdentifierRule();
  void UnknownRule();

  KeywordRoutineTable<kMaxHash> keywords_;
};

}  // namespace corvane

// Scanner for Visual Basic source. Every line is scanned on its own: "'" and
// the word "rem" start a comment that runs to the end of the line, strings
// and "#...#" date literals end at the end of the line, and nothing is carried
// to the next line. Keywords are matched without regard to case.
#pragma once

#include <array>

#include "core/keyword_table.h"
#include "core/scanner.h"

namespace corvane {

class TVBScanner : public TCustomScanner {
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

  TTokenAttributes* DefaultAttribute(int role) const override;
  const CharSet& IdentifierChars() const override;
  std::string_view SampleSource() const override;
  std::string_view LanguageName() const override { return "Visual Basic"; }

  bool AtEndOfLine() const override { return kind_ == EndOfLine; }
  void Next() override;
  int TokenKind() const override { return kind_; }
  std::string_view TokenKindName(int kind) const override;
  TTokenAttributes* TokenAttribute() const override { return kindAttri_[kind_]; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;

 private:
  using Rule = void (TVBScanner::*)();
  // Words whose letters weigh more than this are never keywords.
  static constexpr int kMaxHash = 133;

  void EndOfLineRule();
  void SpaceRule();
  void LineBreakRule();  // LF, or CR with a following LF
  void CommentRule();
  void StringRule();
  void DateRule();
  void NumberRule();
  void SymbolRule();
  void LowerRule();
  void GreaterRule();
  void IdentifierRule();
  void UnknownRule();

  // Extends the current token up to the first NUL, LF or CR.
  void RunToEndOfLine();

  std::array<Rule, 256> procTable_;
  std::array<TTokenAttributes*, 9> kindAttri_;
  KeywordRoutineTable<kMaxHash> keywords_;
  Kind kind_ = EndOfLine;
};

}  // namespace corvane

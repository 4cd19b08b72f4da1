// Scanner for INI-style configuration files. Section headers, comments and
// keys are recognised in the first column only; nothing is carried between
// lines.
#pragma once

#include <array>

#include "core/scanner.h"

namespace corvane {

class TIniScanner : public TCustomScanner {
 public:
  enum Kind : int {
    Comment,
    Text,
    Section,
    Key,
    EndOfLine,
    Number,
    Space,
    String,
    Symbol,
  };

  TIniScanner();

  TTokenAttributes* DefaultAttribute(int role) const override;
  const CharSet& IdentifierChars() const override;
  std::string_view SampleSource() const override;
  std::string_view LanguageName() const override { return "INI file"; }

  bool AtEndOfLine() const override { return kind_ == EndOfLine; }
  void Next() override;
  int TokenKind() const override { return kind_; }
  std::string_view TokenKindName(int kind) const override;
  TTokenAttributes* TokenAttribute() const override { return kindAttri_[kind_]; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* TextAttri;
  TTokenAttributes* SectionAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;

 private:
  using Rule = void (TIniScanner::*)();
  void EndOfLineRule();
  void SpaceRule();
  void LineBreakRule();  // LF, or CR with a following LF
  void StringRule();
  void NumberRule();
  void CommentRule();
  void EqualRule();
  void SectionRule();
  void WordRule();
  void KeyRule();

  std::array<Rule, 256> procTable_;
  std::array<TTokenAttributes*, 9> kindAttri_;
  Kind kind_ = EndOfLine;
};

}  // namespace corvane

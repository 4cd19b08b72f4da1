// Scanner for INI-style configuration files. Section headers, comments and
// keys are recognised in the first column only; nothing is carried between
// lines.
#pragma once

#include "core/table_scanner.h"

namespace corvane {

class TIniScanner : public TTableScanner<TIniScanner> {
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

  std::string_view LanguageName() const override { return "INI file"; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* TextAttri;
  TTokenAttributes* SectionAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;

 private:
  void StringRule();
  void NumberRule();
  void CommentRule();
  void EqualsRule();
  void SectionRule();
  void WordRule();
  void KeyRule();
};

}  // namespace corvane

// Scanner for PHP code (the code alone: the markers around a PHP block and the
// HTML outside it are not recognised). Variables ("$" and a name) have an
// attribute of their own; comments start with "#", "//" or "/*"; keywords
// ignore case; strings in single or double quotes may run over several
// lines. An open string or block comment is carried to the next line in the
// range. Everything is scanned byte by byte: a multi-byte character is never
// kept together, in code, strings or comments.
#pragma once

#include <array>

#include "core/keyword_table.h"
#include "core/table_scanner.h"

namespace corvane {

class TPHPScanner : public TTableScanner<TPHPScanner> {
 public:
  enum Kind : int {
    Comment,
    Identifier,
    InvalidSymbol,
    Keyword,
    EndOfLine,
    Number,
    Space,
    String,
    Symbol,
    Unknown,  // shown like an identifier
    Variable,
  };

  // State at the end of a line.
  enum Range : int {
    Normal,
    InSingleQuoteString,  // inside a string opened by "'" on an earlier line
    InDoubleQuoteString,  // inside a string opened by '"' on an earlier line
    InComment,            // inside "/*"
  };

  TPHPScanner();

  std::string_view LanguageName() const override { return "PHP"; }

  void Next() override;
  // Any value is stored as given; Next treats one that is not a state above
  // as Normal (and replaces it).
  int GetRange() const override { return range_; }
  void SetRange(int value) override { range_ = value; }
  void ResetRange() override { range_ = Normal; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* InvalidSymbolAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;
  TTokenAttributes* VariableAttri;

 private:
  // Words whose letters weigh more than this are never keywords.
  static constexpr int kMaxHash = 206;

  void SingleQuoteRule();
  void DoubleQuoteRule();
  void HashCommentRule();
  void SlashRule();
  void VariableRule();
  void NumberRule();
  void IdentifierRule();
  void OperatorRule();
  void InvalidSymbolRule();
  void UnknownRule();

  // A string from its opening quote, and the rest of one carried over from
  // an earlier line.
  void StringRule(char quote);
  void ContinueString(char quote);
  // The rest of a block comment carried over from an earlier line.
  void ContinueComment();
  // Up to and including "*/" (the range becomes Normal), or up to the end of
  // the line or its current piece.
  void ScanToCommentEnd();
  // What a carried-over string or comment does first when the line (or
  // its current piece) ends at once; false when there is text to scan.

  KeywordRoutineTable<kMaxHash> keywords_;
  int range_ = Normal;
};

}  // namespace corvane

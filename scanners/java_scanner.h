// Scanner for Java source. Block comments are the one construct that runs
// over several lines; those opened by "/**" are documentation comments with
// an attribute of their own. Strings, character literals and line comments
// end with their line. Numbers are one loose class (digits, hexadecimal
// letters, "x", "L", "." and "-"); keywords are matched case-sensitively.
#pragma once

#include <array>

#include "core/keyword_table.h"
#include "core/table_scanner.h"

namespace corvane {

class TJavaScanner : public TTableScanner<TJavaScanner> {
 public:
  enum Kind : int {
    Comment,
    Documentation,
    Identifier,
    Invalid,
    Keyword,
    EndOfLine,
    Number,
    Space,
    String,
    Symbol,
    Unknown,
  };

  // State at the end of a line. 0 is never produced.
  enum Range : int {
    InComment = 1,    // inside "/*"
    InDocumentation,  // inside "/**"
    Normal,
  };

  TJavaScanner();

  std::string_view LanguageName() const override { return "Java"; }

  void Next() override;
  // Any value is kept as given; Next treats values other than the two
  // comment states as Normal.
  int GetRange() const override { return range_; }
  void SetRange(int value) override { range_ = value; }
  void ResetRange() override { range_ = Normal; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* DocumentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* InvalidAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;

 private:
  // Words whose bytes weigh more than this are never keywords.
  static constexpr int kMaxHash = 172;

  void StringRule();       // double-quoted
  void SingleQuoteRule();  // character literal, or any single-quoted text
  void SlashRule();
  void NumberRule();
  void PointRule();
  void IdentifierRule();
  void OperatorRule();
  void InvalidRule();  // "@" and "#"
  void UnknownRule();  // bytes Java leaves to strings and comments

  // Shared by both quote forms; the scan position is on the opening quote,
  // or on the last of three opening double quotes.
  void ScanQuoted(char quote);
  // Looks for "*/" from the scan position up to the end of the line piece;
  // closes the comment when it is found.
  void ScanCommentBody();
  void ContinueComment();

  KeywordRoutineTable<kMaxHash> keywords_;
  int range_ = Normal;
};

}  // namespace corvane

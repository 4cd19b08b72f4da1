// Scanner for Perl source. Besides plain keywords it tells apart word
// operators ("eq", "and"), pragma names ("strict") and the special variables
// ("$_", "$ARGV", "@INC"); operators made of punctuation get their full
// length ("**=", "<=>", "||="). Nothing is carried between lines: strings and
// comments end with their line, and embedded documentation, here-documents
// and quote-like operators are scanned as ordinary code.
#pragma once

#include <array>

#include "core/keyword_table.h"
#include "core/table_scanner.h"

namespace corvane {

class TPerlScanner : public TTableScanner<TPerlScanner> {
 public:
  enum Kind : int {
    Comment,
    Identifier,
    Keyword,
    EndOfLine,
    Number,
    Operator,
    Pragma,
    Space,
    String,
    Symbol,
    Unknown,
    Variable,
  };

  TPerlScanner();

  std::string_view LanguageName() const override { return "Perl"; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* InvalidAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* OperatorAttri;
  TTokenAttributes* PragmaAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;
  TTokenAttributes* VariableAttri;

 private:
  // The byte sum of the longest keyword, "$FORMAT_LINE_BREAK_CHARACTERS";
  // words that sum to more are never keywords.
  static constexpr int kMaxHash = 2167;

  void CommentRule();
  void InterpolatedStringRule();
  void LiteralStringRule();
  void WordRule();
  void NumberRule();
  void OperatorRule();
  void SymbolRule();
  void UnknownRule();

  // Gives the kind of the word run at the scan position and moves past it.
  void LookUpWord();

  KeywordRoutineTable<kMaxHash> keywords_;
};

}  // namespace corvane

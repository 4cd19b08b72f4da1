// Scanner for Java source. Block comments are the one construct that runs
// over several lines; those opened by "/**" are documentation comments with
// an attribute of their own. Strings, character literals and line comments
// end with their line. Numbers are one loose class (digits, hexadecimal
// letters, "x", "L", "." and "-"); keywords are matched case-sensitively.
//
// The current syntax adds annotations, text blocks (a range of their own),
// character literals, Java's own number grammar, the newer reserved words
// and the contextual keywords, read from what follows them on the line.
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
    // Current syntax only.
    Annotation,         // "@Name", "@a.b.Name"
    ContextualKeyword,  // var, record, yield, ... where they act as keywords
    Character,          // a well-formed character literal
    TextBlock,          // the lines of a triple-quoted text block
  };

  // State at the end of a line. 0 is never produced.
  enum Range : int {
    InComment = 1,    // inside "/*"
    InDocumentation,  // inside "/**"
    Normal,
    InTextBlock,  // current syntax: inside a text block
  };

  TJavaScanner();

  std::string_view LanguageName() const override { return "Java"; }
  bool OffersCurrentSyntax() const override { return true; }

  void Next() override;
  // Any value is kept as given; Next treats values other than the two
  // comment states (and, at the current level, InTextBlock) as Normal.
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
  // Current syntax only.
  TTokenAttributes* AnnotationAttri;
  TTokenAttributes* CharacterAttri;
  TTokenAttributes* NonReservedAttri;

 protected:
  void SyntaxChanged() override;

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

  // --- Current syntax ---
  void FillDispatch(bool current);
  void NextCurrent();
  void CurrentStringRule();  // text block opening, else as StringRule
  void CharacterRule();      // a character literal, else as SingleQuoteRule
  void CurrentNumberRule();
  void CurrentPointRule();
  void CurrentIdentifierRule();  // reserved and contextual keywords
  void AtRule();                 // annotation, "@interface", else invalid
  void ContinueTextBlock();
  // Up to the first unescaped triple quote, which closes the block.
  void ScanTextBlockBody();
  // Digits with underscores between them, of a class.
  void SkipDigits(const CharTable& digits);
  // A decimal or hexadecimal exponent at the scan position, if well formed.
  void SkipExponent(char letter);
  // Whether the contextual word just scanned (tag, ending at the scan
  // position) acts as a keyword here.
  bool ActsAsKeyword(int tag);

  KeywordRoutineTable<kMaxHash> keywords_;
  KeywordRoutineTable<kMaxHash> currentKeywords_;
  KeywordRoutineTable<kMaxHash> contextual_;
  int range_ = Normal;
  bool current_ = false;
  // The module directive the current line starts with (0: none).
  int directive_ = 0;
};

}  // namespace corvane

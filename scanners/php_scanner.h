// Scanner for PHP code (the code alone: the markers around a PHP block and the
// HTML outside it are not recognised). Variables ("$" and a name) have an
// attribute of their own; comments start with "#", "//" or "/*"; keywords
// ignore case; strings in single or double quotes may run over several
// lines. An open string or block comment is carried to the next line in the
// range. Everything is scanned byte by byte: a multi-byte character is never
// kept together, in code, strings or comments.
//
// At the current syntax level a file reads as PHP reads it: HTML text up
// to an open tag ("<?php", "<?=", "<?"), code up to "?>", today's keywords,
// operators and numbers, "#[...]" attributes, variables inside strings,
// and here- and nowdocs over many lines (their terminator kept in the
// state pool).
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
    // The current syntax's own kinds.
    HtmlText,   // text outside the PHP tags
    Tag,        // "<?php", "<?=", "<?" and "?>"
    Attribute,  // "#[" with the name after it, and the "]" that closes it
  };

  // State at the end of a line.
  enum Range : int {
    Normal,
    InSingleQuoteString,  // inside a string opened by "'" on an earlier line
    InDoubleQuoteString,  // inside a string opened by '"' on an earlier line
    InComment,            // inside "/*"
  };

  // The range at the current level: the state in the low four bits, the
  // depth of "[" inside an attribute in the next four (up to 15), and for
  // a here- or nowdoc the pool number of its terminator from bit 8 on.
  enum CurrentRange : int {
    CurHtml,      // outside the PHP tags (where a file starts)
    CurCode,      // inside the PHP tags
    CurSingle,    // inside '...'
    CurDouble,    // inside "..."
    CurComment,   // inside "/*"
    CurHeredoc,   // inside <<<NAME or <<<"NAME"
    CurNowdoc,    // inside <<<'NAME'
    CurBacktick,  // inside `...`
  };
  static constexpr int kStateMask = 0xF;
  static constexpr int kDepthShift = 4;
  static constexpr int kDepthMask = 0xF << kDepthShift;
  static constexpr int kDocShift = 8;
  // The range a current-level line may start from for any value: an
  // unknown state is CurHtml, a here- or nowdoc whose terminator the pool
  // does not know is code; bits a state does not use are cleared.
  static int CurrentRangeOf(int value);

  TPHPScanner();

  std::string_view LanguageName() const override { return "PHP"; }

  void Next() override;
  // Any value is stored as given; Next treats one that is not a state above
  // as Normal (and replaces it).
  int GetRange() const override { return range_; }
  // At the current level the value is first made one of its ranges.
  void SetRange(int value) override { range_ = current_ ? CurrentRangeOf(value) : value; }
  bool OffersCurrentSyntax() const override { return true; }
  void ResetRange() override { range_ = Normal; }
  // A here- or nowdoc's range shows its terminator.
  void AppendRange(int range, std::string& out) const override;

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* InvalidSymbolAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;
  TTokenAttributes* VariableAttri;
  // The current syntax's own attributes.
  TTokenAttributes* TextAttri;
  TTokenAttributes* TagAttri;
  TTokenAttributes* AttributeAttri;

 private:
  // Words whose letters weigh more than this are never keywords.
  static constexpr int kMaxHash = 206;
  static constexpr int kMaxCurrentHash = 300;

  void SyntaxChanged() override;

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

  // The current syntax's rules.
  void NextCurrent();
  void HtmlRule();
  void CurSingleQuoteRule();
  void CurDoubleQuoteRule();
  void CurBacktickRule();
  void CurHashRule();
  void CurSlashRule();
  void CurVariableRule();
  void CurNumberRule();
  void CurDotRule();
  void CurIdentifierRule();
  void CurOperatorRule();
  void CurLessRule();
  void CurQuestionRule();
  void OpenBracketRule();
  void CloseBracketRule();
  void BackslashRule();
  // The rest of a '...' string on this line.
  void SingleQuotedText();
  // A piece of a string that takes variables (quote 0: a heredoc): the
  // variable at the scan position, or the text up to the next one, the
  // closing quote (taken) or the line's end.
  void InterpolatedPiece(char quote);
  // A line inside a here- or nowdoc.
  void DocRule(bool interpolate);
  bool ClosesDoc();
  // "//" or "#": up to the line's end or a "?>", which closes the tag.
  void CodeLineComment();
  void SetState(int state) { range_ = (range_ & ~kStateMask) | state; }

  KeywordRoutineTable<kMaxHash> keywords_;
  KeywordRoutineTable<kMaxCurrentHash> currentKeywords_;
  int range_ = Normal;
  bool current_ = false;
};

}  // namespace corvane

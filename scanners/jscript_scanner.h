// Scanner for JavaScript source as it is embedded in web pages. Besides the
// reserved words it tells apart two further word classes, each with its own
// attribute: the names of the built-in objects, properties and methods of
// browser scripting, and the event-handler names. Words are matched
// case-sensitively. The block comment is the only construct that runs over
// several lines; bytes that have no place in the language ("#", "$", "@", "\",
// "^", "`" and everything from 127 up) are reported without an attribute.
#pragma once

#include <array>

#include "core/keyword_table.h"
#include "core/scanner.h"

namespace corvane {

class TJScriptScanner : public TCustomScanner {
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
    Unknown,  // no attribute
    NonReservedKey,
    Event,
  };

  enum Range : int {
    Normal,
    InComment,  // inside "/*"
  };

  TJScriptScanner();

  TTokenAttributes* DefaultAttribute(int role) const override;
  const CharSet& IdentifierChars() const override;
  std::string_view SampleSource() const override;
  std::string_view LanguageName() const override { return "Javascript"; }

  bool AtEndOfLine() const override { return kind_ == EndOfLine; }
  void Next() override;
  int TokenKind() const override { return kind_; }
  std::string_view TokenKindName(int kind) const override;
  // Null for EndOfLine and for Unknown tokens.
  TTokenAttributes* TokenAttribute() const override { return kindAttri_[kind_]; }
  // Any value is kept as given; only InComment is told apart from Normal.
  int GetRange() const override { return range_; }
  void SetRange(int value) override { range_ = value; }
  void ResetRange() override { range_ = Normal; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NonReservedKeyAttri;
  TTokenAttributes* EventAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;

 private:
  using Rule = void (TJScriptScanner::*)();
  // Words whose letters weigh more than this are never looked up.
  static constexpr int kMaxHash = 252;

  void EndOfLineRule();
  void SpaceRule();
  void LineBreakRule();  // LF, or CR with a following LF
  void StringRule();
  void SlashRule();
  void NumberRule();
  void IdentifierRule();
  void OperatorRule();
  void SymbolRule();
  void UnknownRule();

  void BlockComment();
  void ContinueBlockComment();

  std::array<Rule, 256> procTable_;
  std::array<TTokenAttributes*, 11> kindAttri_;
  KeywordRoutineTable<kMaxHash> keywords_;
  int range_ = Normal;
  Kind kind_ = EndOfLine;
};

}  // namespace corvane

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
#include "core/table_scanner.h"

namespace corvane {

class TJScriptScanner : public TTableScanner<TJScriptScanner> {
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

  std::string_view LanguageName() const override { return "Javascript"; }

  void Next() override;
  // Null for EndOfLine and for Unknown tokens.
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
  // Words whose letters weigh more than this are never looked up.
  static constexpr int kMaxHash = 252;

  void StringRule();
  void SlashRule();
  void NumberRule();
  void IdentifierRule();
  void OperatorRule();
  void SymbolRule();
  void UnknownRule();

  void BlockComment();
  void ContinueBlockComment();

  KeywordRoutineTable<kMaxHash> keywords_;
  int range_ = Normal;
};

}  // namespace corvane

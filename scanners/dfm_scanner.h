// Scanner for the text form of window definitions: nested object blocks
// closed by end, one property assignment per line. Three block keywords,
// identifiers, numbers, hexadecimal numbers, quoted strings, character
// codes, brace comments (binary property data in braces counts as one) and
// symbols. The only state carried between lines is whether a brace comment
// is open.
#pragma once

#include <array>

#include "core/table_scanner.h"

namespace corvane {

class TDfmScanner : public TTableScanner<TDfmScanner> {
 public:
  enum Kind : int {
    Comment,
    Identifier,
    Key,
    EndOfLine,
    Number,
    Space,
    String,
    Symbol,
    OtherChar,
  };

  // State at the end of a line. 0 is never produced.
  enum Range : int {
    InComment = 1,  // inside "{"
    Normal,
  };

  TDfmScanner();

  std::string_view LanguageName() const override { return "Borland Form definition"; }

  void Next() override;
  int GetRange() const override { return range_; }
  void SetRange(int value) override { range_ = static_cast<Range>(value); }
  void ResetRange() override { range_ = Normal; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;

 private:
  void CharacterCodeRule();
  void HexRule();
  void StringRule();
  void SymbolRule();
  void NumberRule();
  void EndRule();
  void InheritedRule();
  void ObjectRule();
  void IdentifierRule();
  void BraceOpenRule();
  void BraceCloseRule();
  void UnknownRule();

  // Consumes the word at the scan position as a Key when it is the keyword
  // (lower-case letters, compared ignoring case) and not the start of a
  // longer word; otherwise scans an identifier.
  void KeywordOrIdentifier(std::string_view keyword);
  // Runs on through a brace comment from the scan position to its "}" or the
  // end of the line.
  void RunThroughComment();
  void ContinueComment();

  TTokenAttributes* symbolAttri_;  // "Symbol" is reached through the list only
  Range range_ = Normal;
};

}  // namespace corvane

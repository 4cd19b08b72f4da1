// Scanner for HTML documents: text between tags, tag delimiters, listed and
// unlisted tag names, attribute names and values, quoted strings, character
// entity references, comments ("<!--" to "-->") and server-script blocks
// ("<%" to "%>"). Comments, server-script blocks and open tags run on over
// line ends in the range state. Several rules give tokens of no characters
// (the text before an entity reference that starts a run, a tag name of no
// name characters, the stray ampersand inside a tag); each is followed by a
// rule that consumes, so scanning always advances.
#pragma once

#include <array>
#include <cstdint>

#include "core/keyword_table.h"
#include "core/table_scanner.h"

namespace corvane {

class THTMLScanner : public TTableScanner<THTMLScanner> {
 public:
  enum Kind : int {
    Entity,
    Asp,
    Comment,
    Identifier,
    Keyword,
    EndOfLine,
    Space,
    String,
    Symbol,
    Text,
    UnknownTag,
    Value,
  };

  // State between tokens and at the end of a line. 6 is never produced;
  // AtEntity never outlives the line it was set on.
  enum Range : int {
    AtEntity,    // the next token is the entity reference the text stopped at
    InAsp,       // inside "<%"
    InComment,   // inside "<!--"
    InTagName,   // after "<": the next word is the tag name
    InTag,       // after the tag name: attribute names, "=", values
    InText,      // outside tags
    InValue = 7  // after "=" in a tag
  };

  THTMLScanner();

  std::string_view LanguageName() const override { return "HTML document"; }

  void Next() override;
  int GetRange() const override { return range_; }
  // A range given from outside forgets any entity the text rule had found:
  // it belonged to a line that is no longer scanned.
  void SetRange(int value) override {
    range_ = static_cast<Range>(value);
    entity_ = kNoEntity;
  }
  void ResetRange() override { SetRange(InText); }

  TTokenAttributes* ASPAttri;
  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* SymbolAttri;
  TTokenAttributes* TextAttri;
  TTokenAttributes* UndefKeyAttri;
  TTokenAttributes* ValueAttri;
  TTokenAttributes* AndAttri;

  // Tag names hashing above this are never looked up.
  static constexpr int kMaxHash = 243;

 private:
  static constexpr std::int16_t kNoEntity = -1;

  void StringRule();
  void AmpersandRule();
  void OpenRule();
  void EqualsRule();
  void CloseRule();
  void WordRule();

  void TextRule();
  // The server-script and comment blocks: up to the line's end or to a ">"
  // preceded on the same line by closer.
  void BlockRule(Kind kind, std::string_view closer);
  void TagNameRule();
  // Index of the entity named at pos, or kNoEntity.
  std::int16_t FindEntity(std::size_t pos) const;

  KeywordRoutineTable<kMaxHash> keywords_;
  Range range_ = InText;
  std::int16_t entity_ = kNoEntity;  // found by the text rule, taken by the entity token
  std::size_t tagNameLength_ = 0;    // extent of the last tag-name lookup
};

}  // namespace corvane

// Scanner for JavaScript source as it is embedded in web pages. Besides the
// reserved words it tells apart two further word classes, each with its own
// attribute: the names of the built-in objects, properties and methods of
// browser scripting, and the event-handler names. Words are matched
// case-sensitively. The block comment is the only construct that runs over
// several lines; bytes that have no place in the language ("#", "$", "@", "\",
// "^", "`" and everything from 127 up) are reported without an attribute.
//
// At the current syntax level it reads the language as written today:
// today's reserved and contextual words, template literals with nested
// substitutions over several lines, regular-expression literals, private
// names, the newer number forms and operators, and a "#!" first line. What
// it carries between lines (an open comment, template or continued string,
// and the nesting of substitutions) stays one range number; the nesting
// goes through the process-wide state pool (see GetRange).
#pragma once

#include <array>
#include <cstdint>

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
    // Current syntax only.
    Template,      // the text of a template literal, its backquotes included
    Substitution,  // the "${" and "}" around a template's substitution
    Regex,         // a regular-expression literal with its flags
    PrivateName,   // "#name"
  };

  // At the current level the low four bits are one of these, the next four
  // what the line's last token leaves (whether a "/" opening the next line
  // divides), and the bits from 8 up the pool number of the open
  // substitutions' nesting (0: none).
  enum Range : int {
    Normal,
    InComment,  // inside "/*"
    // Current syntax only.
    InTemplate,      // inside a template literal's text
    InDoubleString,  // a '"' string continued by a backslash at the line's end
    InSingleString,  // the same for "'"
  };

  TJScriptScanner();

  std::string_view LanguageName() const override { return "Javascript"; }

  void Next() override;
  // Null for EndOfLine and for Unknown tokens.
  // Classic: any value is kept as given; only InComment is told apart from
  // Normal. Current: a value this scanner did not give reads as Normal.
  int GetRange() const override { return current_ ? CurrentRange() : range_; }
  void SetRange(int value) override;
  void ResetRange() override;
  // A nesting kept in the pool shows as its text.
  void AppendRange(int range, std::string& out) const override;
  bool OffersCurrentSyntax() const override { return true; }

  TTokenAttributes* CommentAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NonReservedKeyAttri;
  TTokenAttributes* EventAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* SymbolAttri;
  // Current syntax only.
  TTokenAttributes* TemplateAttri;
  TTokenAttributes* SubstitutionAttri;
  TTokenAttributes* RegexAttri;
  TTokenAttributes* PrivateNameAttri;

  // Substitutions nest this deep at most; deeper, "${" is template text.
  static constexpr int kMaxNesting = 32;

 protected:
  void SyntaxChanged() override;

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

  // The current syntax's rules.
  void ClassicDispatch();
  void CurrentDispatch();
  void CurrentNext();
  void CurrentStringRule();
  void StringBody(char quote);
  void TemplateRule();
  void TemplateBody();
  void OpenSubstitution();
  void BraceRule();
  void CurrentSlashRule();
  void RegexRule();
  void CurrentNumberRule();
  void DotRule();
  void CurrentIdentifierRule();
  void CurrentOperatorRule();
  void OpenerRule();
  void CloserRule();
  void HashRule();
  void Fraction();
  bool ContextualWordFollows(bool parenCounts) const;
  int CurrentRange() const;

  // What the token before says about a "/" and a word after it.
  enum Before : std::uint8_t {
    Operand,     // an operand is expected: "/" starts a regular expression
    Value,       // a value ends here: "/" divides
    Dot,         // a property name follows
    NewWord,     // "new"
    ImportWord,  // "import"
    NewDot,      // "new."
    ImportDot,   // "import."
  };

  KeywordRoutineTable<kMaxHash> keywords_;
  // Words of the current syntax weigh up to this.
  static constexpr int kMaxCurrentHash = 511;
  KeywordRoutineTable<kMaxCurrentHash> currentKeywords_;
  int range_ = Normal;
  bool current_ = false;
  Before before_ = Operand;
  // The open substitutions, outermost first: the braces open in each.
  std::array<std::uint16_t, kMaxNesting> braces_{};
  int depth_ = 0;
  // The pool number of braces_[0..depth_), once asked for.
  mutable int nestingId_ = 0;
  mutable bool nestingIdKnown_ = true;
};

}  // namespace corvane

// Scanner for Object Pascal source: units, programs, packages and include
// files. Three comment forms, compiler directives, strings, character codes,
// decimal, float and hexadecimal numbers, and a keyword set that depends on
// the language version and on whether package keywords are wanted. Inside
// asm ... end every token but comments and whitespace is reported as
// assembler; inside property declarations and exports clauses a few extra
// context keywords are recognised.
//
// At the Current syntax level the scanner reads the language as written
// today (newest keyword set, multi-line strings, binary and octal
// literals, digit separators, escaped identifiers); see
// docs/current-syntax.md for the readings chosen.
#pragma once

#include <array>

#include "core/keyword_table.h"
#include "core/table_scanner.h"

namespace corvane {

enum TDelphiVersion : int {
  dvDelphi1,
  dvDelphi2,
  dvDelphi3,
  dvDelphi4,
  dvDelphi5,
  dvDelphi6,
};

class TPasScanner : public TTableScanner<TPasScanner> {
 public:
  enum Kind : int {
    Assembler,
    Comment,
    Identifier,
    Keyword,
    EndOfLine,
    Number,
    Space,
    String,
    Symbol,
    Unknown,
    Float,
    Hex,
    Directive,
    Character,
    // Current syntax only.
    Binary,  // %1010
    Octal,   // &17
  };

  // State at the end of a line. 0 is never produced.
  enum Range : int {
    ParenComment = 1,   // inside "(*"
    ParenCommentInAsm,  // inside "(*" opened within an asm block
    AsmBlock,
    BraceComment,       // inside "{" (comment or directive)
    BraceCommentInAsm,  // inside "{" opened within an asm block
    PropertyClause,     // after "property", before ";" or "end"
    ExportsClause,      // after "exports", before ";" or "end"
    Normal,
    // Current syntax only: inside a ''' string. The range number also holds
    // the state to return to (bits 4-7) and the opening quote count (bits
    // 8-15), so no pool is needed.
    MultiLineString,
  };
  // The longest quote run that opens a multi-line string; a longer one is
  // read as an ordinary string.
  static constexpr int kMaxStringQuotes = 255;

  TPasScanner();

  std::string_view LanguageName() const override { return "ObjectPascal"; }

  bool OffersCurrentSyntax() const override { return true; }

  void Next() override;
  int GetRange() const override {
    return range_ == MultiLineString ? MultiLineString | returnRange_ << 4 | stringQuotes_ << 8
                                     : range_;
  }
  void SetRange(int value) override;
  void ResetRange() override { range_ = Normal; }

  // Options. Versions 1 and 2 cannot have package source: turning one on
  // moves the other.
  TDelphiVersion DelphiVersion() const { return version_; }
  void SetDelphiVersion(TDelphiVersion value);
  bool PackageSource() const { return packageSource_; }
  void SetPackageSource(bool value);
  // True from version 4 on; follows DelphiVersion, assigning it does nothing.
  bool D4syntax() const { return d4syntax_; }
  void SetD4syntax(bool) {}

  TTokenAttributes* AsmAttri;
  TTokenAttributes* CommentAttri;
  TTokenAttributes* DirectiveAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* FloatAttri;
  TTokenAttributes* HexAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* CharAttri;
  TTokenAttributes* SymbolAttri;
  // Current syntax only.
  TTokenAttributes* BinaryAttri;
  TTokenAttributes* OctalAttri;

 protected:
  void SyntaxChanged() override;

 private:
  // Words whose letters weigh more than this are never keywords.
  static constexpr int kMaxHash = 191;

  // The kind TokenKind and TokenAttribute report (the shared base asks):
  // the scanned kind, except that inside an asm block everything but
  // comments, whitespace and the opening "asm" is reported as Assembler.
  friend class TTableScanner<TPasScanner>;
  int ReportedKind() const {
    return range_ == AsmBlock && !asmStart_ && kind_ != Comment && kind_ != EndOfLine &&
                   kind_ != Space
               ? Assembler
               : kind_;
  }

  void CharacterRule();
  void HexRule();
  void StringRule();
  void ParenOpenRule();
  void PointRule();
  void SlashRule();
  void NumberRule();
  void ColonOrGreaterRule();
  void SemicolonRule();
  void LessRule();
  void AtRule();
  void IdentifierRule();
  void BraceOpenRule();
  void UnknownRule();
  void SymbolRule();

  // The current syntax's rules.
  void CurrentStringRule();
  void CurrentHexRule();
  void CurrentNumberRule();
  void CurrentSlashRule();
  void CurrentIdentifierRule();
  void PercentRule();
  void AmpersandRule();
  void ContinueMultiLineString();
  bool AcceptCurrentKeyword(int tag, std::size_t end);
  // Whether the next word on the line after end (past blanks) is word.
  bool NextWordIs(std::size_t end, std::string_view word) const;
  // Whether the word before the current token on the line is word.
  bool PreviousWordIs(std::string_view word) const;

  void BuildDispatch(bool current);
  void ContinueParenComment();
  void ContinueBraceComment(bool directive);
  // Whether a keyword of the list with this tag counts here; applies its
  // side effect when it does.
  bool AcceptKeyword(int tag);

  KeywordRoutineTable<kMaxHash> keywords_;
  KeywordRoutineTable<kMaxHash> currentKeywords_;
  Range range_ = Normal;
  // While range_ is MultiLineString: the quotes that close it, and the
  // range to go back to after them.
  int stringQuotes_ = 3;
  Range returnRange_ = Normal;
  bool asmStart_ = false;  // the current token is the "asm" opening a block
  TDelphiVersion version_ = dvDelphi6;
  bool packageSource_ = true;
  bool d4syntax_ = true;
};

}  // namespace corvane

// Scanner for C and C++ source. Line and block comments, preprocessor lines
// (continued by a final backslash, and resumed around a block comment inside
// them), strings continued by a final backslash, character literals, decimal,
// octal, hexadecimal and floating-point numbers with their suffixes, the
// operators of the language, and a case-sensitive keyword set that includes
// compiler extensions (calling conventions, sized integers, structured
// exception handling, properties and closures). After "asm" (or
// "_asm", "__asm") everything up to the next ";", or inside the braces that
// follow, is reported as assembler, apart from comments and whitespace.
//
// At the current syntax level the scanner also knows the language as it is
// written today: the newer keywords and alternative tokens, contextual
// keywords, raw string literals across lines, encoding prefixes and literal
// suffixes, digit separators, binary and hexadecimal floating literals,
// attribute specifiers and header names in preprocessor lines
// (docs/current-syntax.md lists the readings).
#pragma once

#include <array>

#include "core/keyword_table.h"
#include "core/table_scanner.h"

namespace corvane {

class TCppScanner : public TTableScanner<TCppScanner> {
 public:
  enum Kind : int {
    Asm,
    Comment,
    Directive,
    Identifier,
    Keyword,
    EndOfLine,
    Number,
    Space,
    String,
    Symbol,
    Unknown,
    Char,
    Float,
    Hex,
    Octal,
    // Current syntax only.
    ContextualKeyword,   // override, final; import and module starting a line
    AttributeSpecifier,  // [[nodiscard]], [[deprecated("x")]]
  };

  // State at the end of a line. 6, 8 and 9 are never produced; Next treats
  // them, and anything above InMultiLineDirective or below Normal, as Normal
  // at the classic level. At the current level a raw string's range carries
  // its delimiter above the low byte (GetRange): up to three bytes in the
  // number itself, a longer one as its pool number.
  enum Range : int {
    Normal = 0,
    InComment = 1,
    InAsmComment = 2,           // block comment opened in InAsm
    InAsmBlockComment = 3,      // block comment opened in InAsmBlock
    InAsm = 4,                  // after "asm", up to the next ";" or "{"
    InAsmBlock = 5,             // inside the braces of an asm block
    InDirectiveComment = 7,     // block comment opened within a preprocessor line
    InMultiLineString = 10,     // a string went on past a final backslash
    InMultiLineDirective = 11,  // a preprocessor line goes on
    // Current syntax only.
    InRawString = 12,        // a raw string goes on; delimiter's pool number << 8
    InDirectiveHeader = 13,  // within a line: a header name comes next
    InAttribute = 14,        // an attribute specifier goes on
    InImportHeader = 15,     // within a line: after "import", a header unit may come
    InShortRawString = 16,   // a raw string goes on; 7 bits per delimiter byte << 8
  };

  TCppScanner();

  std::string_view LanguageName() const override { return "C++"; }

  bool OffersCurrentSyntax() const override { return true; }

  void Next() override;
  int GetRange() const override { return rawId_ == 0 ? range_ : range_ | rawId_ << 8; }
  void SetRange(int value) override;
  void ResetRange() override {
    range_ = Normal;
    rawId_ = 0;
  }
  // A raw string whose delimiter is in the pool shows the delimiter.
  void AppendRange(int range, std::string& out) const override;

  TTokenAttributes* AsmAttri;
  TTokenAttributes* CommentAttri;
  TTokenAttributes* DirecAttri;
  TTokenAttributes* IdentifierAttri;
  TTokenAttributes* InvalidAttri;
  TTokenAttributes* KeyAttri;
  TTokenAttributes* NumberAttri;
  TTokenAttributes* FloatAttri;
  TTokenAttributes* HexAttri;
  TTokenAttributes* OctalAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* StringAttri;
  TTokenAttributes* CharAttri;
  TTokenAttributes* SymbolAttri;
  // Current syntax only.
  TTokenAttributes* ContextKeyAttri;
  TTokenAttributes* AttributeSpecAttri;

 protected:
  void SyntaxChanged() override;

 private:
  // Words whose weights add up to more than this are never keywords.
  static constexpr int kMaxHash = 206;
  static constexpr int kMaxCurrentHash = 320;

  // The kind TokenKind and TokenAttribute report (the shared base asks):
  // the scanned kind, except that in an assembler statement or block every
  // token but comments, whitespace and the one that opened it is Asm.
  friend class TTableScanner<TCppScanner>;
  int ReportedKind() const {
    return (range_ == InAsm || range_ == InAsmBlock) && !asmOpener_ && kind_ != Comment &&
                   kind_ != Space && kind_ != EndOfLine
               ? Asm
               : kind_;
  }

  // First-byte rules.
  void StringRule();
  void CharRule();
  void DirectiveRule();
  void SlashRule();
  void NumberRule();
  void PointRule();
  void IdentifierRule();
  void OperatorRule();
  void AsmBoundaryRule();
  void UnknownRule();

  // The current syntax's first-byte rules.
  void CurrentStringRule();
  void CurrentCharRule();
  void CurrentDirectiveRule();
  void CurrentNumberRule();
  void CurrentPointRule();
  void CurrentIdentifierRule();
  void CurrentOperatorRule();
  void BracketRule();

  // The dispatch and kind tables of a level.
  void InstallRules(bool current);

  // Rules for a line that starts inside an open construct.
  void ContinueComment();
  void ContinueString();
  void ContinueDirective();
  void ContinueRawString();
  void ContinueHeaderName();
  void ContinueAttribute();
  void ContinueImport();

  // Shared pieces.
  void BlockCommentRule();  // at "/*"
  void ScanCommentEnd();    // from the scan position to "*/" or the end of the line
  void ScanDirectiveBody();
  void ScanStringBody();
  bool ScanNumberBody(const char* s);
  // The current syntax's pieces.
  void ScanCurrentDirectiveBody();
  bool PrefixedLiteral(std::size_t length);  // the word at the scan position
  void RawStringRule(std::size_t quote);     // quote: the '"' after the prefix
  bool ScanRawBody(std::string_view delimiter);
  std::string_view OpenDelimiter();
  void SkipLiteralSuffix();
  void ScanAttributeBody();
  bool StartsModuleLine() const;
  bool OnlyBlanksBefore() const;
  // The end-of-line, line feed or carriage return rule for the byte at the
  // scan position, when it is one of 0, LF, CR; false otherwise.
  // Whether the first byte of the line above 32 is "#".
  bool LineStartsWithHash() const;

  KeywordRoutineTable<kMaxHash> keywords_;
  KeywordRoutineTable<kMaxCurrentHash> currentKeywords_;
  Range range_ = Normal;
  // An open raw string's delimiter as the range holds it (0: empty), and
  // the bytes of a short one.
  int rawId_ = 0;
  std::array<char, 3> shortDelimiter_{};
  bool current_ = false;
  bool asmOpener_ = false;      // the current token opened an asm statement or block
  std::size_t wordLength_ = 0;  // length of the word hashed last
};

}  // namespace corvane

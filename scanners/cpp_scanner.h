// Scanner for C and C++ source. Line and block comments, preprocessor lines
// (continued by a final backslash, and resumed around a block comment inside
// them), strings continued by a final backslash, character literals, decimal,
// octal, hexadecimal and floating-point numbers with their suffixes, the
// operators of the language, and a case-sensitive keyword set that includes
// compiler extensions (calling conventions, sized integers, structured
// exception handling, properties and closures). After "asm" (or
// "_asm", "__asm") everything up to the next ";", or inside the braces that
// follow, is reported as assembler, apart from comments and whitespace.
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
  };

  // State at the end of a line. 6, 8 and 9 are never produced; Next treats
  // them, and anything above InMultiLineDirective or below Normal, as Normal.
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
  };

  TCppScanner();

  std::string_view LanguageName() const override { return "C++"; }

  void Next() override;
  int GetRange() const override { return range_; }
  void SetRange(int value) override { range_ = static_cast<Range>(value); }
  void ResetRange() override { range_ = Normal; }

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

 private:
  // Words whose weights add up to more than this are never keywords.
  static constexpr int kMaxHash = 206;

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

  // Rules for a line that starts inside an open construct.
  void ContinueComment();
  void ContinueString();
  void ContinueDirective();

  // Shared pieces.
  void BlockCommentRule();  // at "/*"
  void ScanCommentEnd();    // from the scan position to "*/" or the end of the line
  void ScanDirectiveBody();
  void ScanStringBody();
  bool ScanNumberBody(const char* s);
  // The end-of-line, line feed or carriage return rule for the byte at the
  // scan position, when it is one of 0, LF, CR; false otherwise.
  // Whether the first byte of the line above 32 is "#".
  bool LineStartsWithHash() const;

  KeywordRoutineTable<kMaxHash> keywords_;
  Range range_ = Normal;
  bool asmOpener_ = false;      // the current token opened an asm statement or block
  std::size_t wordLength_ = 0;  // length of the word hashed last
};

}  // namespace corvane

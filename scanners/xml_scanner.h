// Scanner for XML documents: element and attribute names (namespace
// declarations told apart), attribute values in either quote, entity
// references, text, comments, processing instructions, CDATA sections and
// DOCTYPE declarations with an internal subset. There is no keyword list: a
// state machine decides every token, and its state travels from line to line,
// so tags, values, comments, processing instructions, CDATA sections and
// DOCTYPE declarations may all span lines. Several rules give empty tokens;
// each of them moves the state on, so scanning always advances.
#pragma once

#include <array>

#include "core/table_scanner.h"

namespace corvane {

class TXMLScanner : public TTableScanner<TXMLScanner> {
 public:
  // Apos: single-quoted values; Quote: double-quoted ones; Ns: the values of
  // namespace declarations.
  enum Kind : int {
    AposValue,
    AposEntityRef,
    AttributeName,
    CData,
    Comment,
    ElementName,
    EntityRef,
    Equals,
    EndOfLine,
    ProcessingInstruction,
    QuoteValue,
    QuoteEntityRef,
    Space,
    Symbol,
    Text,
    NsAposValue,
    NsAposEntityRef,
    NsAttributeName,
    NsEquals,
    NsQuoteValue,
    NsQuoteEntityRef,
    DocType,
  };

  enum Range : int {
    InAposValue,
    InAposEntityRef,  // "&" met inside a single-quoted value
    InAttributeName,  // inside a tag, before an attribute name
    InCData,
    InComment,
    InElementName,  // after "<", "</" or "<!"
    InEntityRef,    // "&" met in text
    InEquals,       // after an attribute name
    InProcessingInstruction,
    InQuoteValue,
    InQuoteEntityRef,  // "&" met inside a double-quoted value
    InText,            // outside markup; the initial state
    InNsAposValue,
    InNsAposEntityRef,
    InNsEquals,  // after a namespace attribute name
    InNsQuoteValue,
    InNsQuoteEntityRef,
    InDocType,
    InDocTypeSubset,  // inside "[" ... "]" of a DOCTYPE, carried from an earlier line
  };
  static constexpr int kRangeCount = InDocTypeSubset + 1;

  TXMLScanner();

  std::string_view LanguageName() const override { return "XML document"; }

  void Next() override;
  int GetRange() const override { return range_; }
  // Values that are not states of this scanner are ignored.
  void SetRange(int value) override;
  void ResetRange() override { range_ = InText; }

  // Kept for configurations that set it; no rule reads it. A new scanner
  // holds false, although a stored configuration treats true as the default.
  bool WantBracesParsed() const { return wantBracesParsed_; }
  void SetWantBracesParsed(bool value) { wantBracesParsed_ = value; }

  TTokenAttributes* SymbolAttri;
  TTokenAttributes* ProcessingInstructionAttri;
  TTokenAttributes* DocTypeAttri;
  TTokenAttributes* CommentAttri;
  TTokenAttributes* ElementAttri;
  TTokenAttributes* AttributeAttri;
  TTokenAttributes* NamespaceAttributeAttri;
  TTokenAttributes* AttributeValueAttri;
  TTokenAttributes* NamespaceAttributeValueAttri;
  TTokenAttributes* EntityRefAttri;
  TTokenAttributes* CDATAAttri;
  TTokenAttributes* SpaceAttri;
  TTokenAttributes* TextAttri;

 private:
  void OpenRule();
  void GreaterRule();
  void RangeRule() { (this->*rangeRules_[range_])(); }

  // Rules of the states.
  void ElementNameRule();
  void AttributeNameRule();
  void EqualsRule();
  void QuoteValueRule();
  void AposValueRule();
  void ValueRule(char quote);
  void EntityRefRule();
  void TextRule();
  void CommentRule();
  void ProcessingInstructionRule();
  void CDataRule();
  void DocTypeRule();
  // Runs a processing instruction or CDATA section on to the end of the line
  // or to a ">" right after `closer`.
  void ScanUntilCloser(Kind kind, char closer);
  // Consumes up to and including the next "]"; false when the line ends first.
  bool ScanThroughCloseBracket();
  // Bytes to step over at pos: a double-byte character is one step, so its
  // second byte is never taken for a bracket.
  std::size_t CharStep(std::size_t pos) const;
  bool TextAt(std::size_t pos, std::string_view text) const;

  std::array<Rule, kRangeCount> rangeRules_;
  Range range_ = InText;
  bool wantBracesParsed_ = false;
};

}  // namespace corvane

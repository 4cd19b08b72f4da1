/*
 * Splits XML text into tokens with a state machine whose state, range_, says what is expected next
 * and is kept from one line to the next. Next sends text, comments, CDATA, processing instructions
 * and DOCTYPE straight to their rules, because "<", ">" or blanks can be content there. In the
 * other states the first character decides: "<" opens markup, ">" returns to text, blanks and line
 * ends have their own rules, and the rest goes through rangeRules_ to the rule of the state. Most
 * rules set both the kind of the token and the state for the following one.
 */
#include "scanners/xml_scanner.h"

#include "core/keyword_table.h"

namespace corvane {

namespace {

constexpr std::string_view kFilter =
    "XML Document (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd";
constexpr std::string_view kSample =
    "<?xml version=\"1.0\"?>\r\n"
    "<!DOCTYPE root [\r\n"
    "  ]>\r\n"
    "<!-- Comment -->\r\n"
    "<root version=\"&test;\">\r\n"
    "  <![CDATA[ **CDATA section** ]]>\r\n"
    "</root>";

using T = TXMLScanner;
// The rows follow the Kind enum, one for each kind in the same order. Several kinds share an
// attribute: the entity references look alike wherever they stand, although their kinds tell the
// place apart.
constexpr T::KindRow kKinds[] = {
    {"AposValue", &T::AttributeValueAttri},
    {"AposEntityRef", &T::EntityRefAttri},
    {"AttributeName", &T::AttributeAttri},
    {"CData", &T::CDATAAttri},
    {"Comment", &T::CommentAttri},
    {"ElementName", &T::ElementAttri},
    {"EntityRef", &T::EntityRefAttri},
    {"Equals", &T::SymbolAttri},
    {"EndOfLine", nullptr},
    {"ProcessingInstruction", &T::ProcessingInstructionAttri},
    {"QuoteValue", &T::AttributeValueAttri},
    {"QuoteEntityRef", &T::EntityRefAttri},
    {"Space", &T::SpaceAttri},
    {"Symbol", &T::SymbolAttri},
    {"Text", &T::TextAttri},
    {"NsAposValue", &T::NamespaceAttributeValueAttri},
    {"NsAposEntityRef", &T::EntityRefAttri},
    {"NsAttributeName", &T::NamespaceAttributeAttri},
    {"NsEquals", &T::SymbolAttri},
    {"NsQuoteValue", &T::NamespaceAttributeValueAttri},
    {"NsQuoteEntityRef", &T::EntityRefAttri},
    {"DocType", &T::DocTypeAttri},
};
// Checks the number of rows only; their order has to be kept by hand.
static_assert(std::size(kKinds) == T::DocType + 1);

// Characters of element and attribute names.
constexpr CharTable kNameChars = MakeCharTable("-.0-9:A-Za-z_");

// Makes comparisons with 32 work for bytes above 127. Where char is signed, 0xC3 would be -61 and
// count as a control character, ending a text run; here it is 195.
constexpr unsigned char Code(char c) {
  return static_cast<unsigned char>(c);
}

// Unlike kNameChars this has no ":". The scanner reads "xs:element" as one name, while the
// identifier characters given to the base class stop at the colon.
constexpr CharTable kIdentChars = MakeCharTable("-.0-9A-Za-z_");

}  // namespace

TXMLScanner::TXMLScanner() {
  SymbolAttri = AddAttribute("Symbol", clBlue);
  ProcessingInstructionAttri = AddAttribute("Processing Instruction", clBlue);
  DocTypeAttri = AddAttribute("DOCTYPE Section", clBlue, fsItalic);
  CommentAttri = AddAttribute("Comment", clGray, fsBold | fsItalic, clSilver);
  ElementAttri = AddAttribute("Element Name", clMaroon, fsBold);
  AttributeAttri = AddAttribute("Attribute Name", clMaroon);
  NamespaceAttributeAttri = AddAttribute("Namespace Attribute Name", clRed);
  AttributeValueAttri = AddAttribute("Attribute Value", clNavy, fsBold);
  NamespaceAttributeValueAttri = AddAttribute("Namespace Attribute Value", clRed, fsBold);
  EntityRefAttri = AddAttribute("Entity Reference", clBlue, fsBold);
  CDATAAttri = AddAttribute("CDATA Section", clOlive, fsItalic);
  SpaceAttri = AddAttribute("Whitespace");
  TextAttri = AddAttribute("Text", clBlack, fsBold);
  ConnectAttributes();

  SetIdentifierChars(kIdentChars);
  SetKinds(kKinds);
  // The fourth place, where the Visual Basic scanner gives its string attribute, is empty because
  // this scanner has no string kind.
  SetRoles({CommentAttri, AttributeAttri, ElementAttri, nullptr, SpaceAttri, SymbolAttri});
  Dispatch()
      .Fill(&T::RangeRule)
      .LineAndBlanks(&T::TabApartSpaceRule)
      .On("<", &T::OpenRule)
      .On(">", &T::GreaterRule);
  // Indexed by range_, so the rows must keep the order of the Range enum. A state added without a
  // row shifts the rows after it or leaves a null pointer at the end, and neither stops the build.
  rangeRules_ = {
      &TXMLScanner::AposValueRule,              // InAposValue
      &TXMLScanner::EntityRefRule,              // InAposEntityRef
      &TXMLScanner::AttributeNameRule,          // InAttributeName
      &TXMLScanner::CDataRule,                  // InCData
      &TXMLScanner::CommentRule,                // InComment
      &TXMLScanner::ElementNameRule,            // InElementName
      &TXMLScanner::EntityRefRule,              // InEntityRef
      &TXMLScanner::EqualsRule,                 // InEquals
      &TXMLScanner::ProcessingInstructionRule,  // InProcessingInstruction
      &TXMLScanner::QuoteValueRule,             // InQuoteValue
      &TXMLScanner::EntityRefRule,              // InQuoteEntityRef
      &TXMLScanner::TextRule,                   // InText
      &TXMLScanner::AposValueRule,              // InNsAposValue
      &TXMLScanner::EntityRefRule,              // InNsAposEntityRef
      &TXMLScanner::EqualsRule,                 // InNsEquals
      &TXMLScanner::QuoteValueRule,             // InNsQuoteValue
      &TXMLScanner::EntityRefRule,              // InNsQuoteEntityRef
      &TXMLScanner::DocTypeRule,                // InDocType
      &TXMLScanner::DocTypeRule,                // InDocTypeSubset
  };

  SetSampleSource(kSample);
  SetDefaultFilter(std::string(kFilter));
}

void TXMLScanner::SetRange(int value) {
  // range_ is used as an index into rangeRules_, so nothing outside 0 to 18 may get in. With -1 or
  // 19 the earlier state stays.
  if (value >= 0 && value < kRangeCount) range_ = static_cast<Range>(value);
}

void TXMLScanner::Next() {
  // Must come before any rule runs: AttributeNameRule reads its own token back through TokenText.
  tokenPos_ = pos_;
  switch (range_) {
    case InCData:
      return CDataRule();
    case InComment:
      return CommentRule();
    case InProcessingInstruction:
      return ProcessingInstructionRule();
    case InText:
      return TextRule();
    case InDocType:
    case InDocTypeSubset:
      return DocTypeRule();
    default:
      return ScanToken();
  }
}

std::size_t TXMLScanner::CharStep(std::size_t) const {
  // Sections are read byte by byte, like every rule of this scanner.
  return 1;
}

// Compares byte for byte, so case counts: "<!doctype" is not taken for a DOCTYPE and is read as a
// tag named "doctype".
bool TXMLScanner::TextAt(std::size_t pos, std::string_view text) const {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (line_[pos + i] != text[i]) return false;  // stops at the line's NUL
  return true;
}

// --- First-character dispatch ---

void TXMLScanner::OpenRule() {
  kind_ = Symbol;
  // The default for plain tags; the special openings below replace it.
  range_ = InElementName;
  ++pos_;
  if (Peek() == '/') ++pos_;
  if (Peek() == '!') {
    if (TextAt(pos_ + 1, "--")) {
      // pos_ is at the "!", so 3 covers "!--", and the 8 used below covers "!DOCTYPE" as well as
      // "![CDATA[". The token includes the "<" taken before.
      pos_ += 3;
      range_ = InComment;
    } else if (TextAt(pos_ + 1, "DOCTYPE")) {
      pos_ += 8;
      kind_ = DocType;
      range_ = InDocType;
    } else if (TextAt(pos_ + 1, "[CDATA[")) {
      pos_ += 8;
      kind_ = CData;
      range_ = InCData;
    } else {
      // Another "<!" is one symbol, and the word after it is read as an element name.
      ++pos_;
    }
  } else if (Peek() == '?') {
    ++pos_;
    kind_ = ProcessingInstruction;
    range_ = InProcessingInstruction;
  }
}

void TXMLScanner::GreaterRule() {
  kind_ = Symbol;
  ++pos_;
  range_ = InText;
}

// --- Inside tags ---

void TXMLScanner::ElementNameRule() {
  if (Peek() == '/') ++pos_;
  while (In(kNameChars, Peek())) ++pos_;
  kind_ = ElementName;
  range_ = InAttributeName;
}

void TXMLScanner::AttributeNameRule() {
  // The closing quote that ValueRule left behind. The state does not change, so another attribute
  // may follow: a="b" gives the name a, then =", then b, then the last quote as a symbol.
  if (Peek() == '"' || Peek() == '\'') {
    ++pos_;
    kind_ = Symbol;
    return;
  }
  while (In(kNameChars, Peek())) ++pos_;
  // Looks for "xmlns" anywhere in the name, which covers both "xmlns" and "xmlns:xs".
  if (TokenText().find("xmlns") != std::string_view::npos) {
    kind_ = NsAttributeName;
    range_ = InNsEquals;
  } else {
    kind_ = AttributeName;
    range_ = InEquals;
  }
}

// "=" and the opening quote make one token; anything up to the quote
// (blanks and ">" included) joins it.
void TXMLScanner::EqualsRule() {
  // Read before the loop changes range_, because the value must stay marked as a namespace value.
  const bool ns = range_ == InNsEquals;
  kind_ = ns ? NsEquals : Equals;
  for (;;) {
    const char c = Peek();
    // The state is kept, so the opening quote may stand on a later line.
    if (EndsLine(c)) return;
    ++pos_;
    switch (c) {
      // Reached by the end of an empty element. In "<a/>" the attribute-name rule finds no name at
      // "/" and gives an empty token, then this case takes the "/" as a symbol and the ">" closes
      // the tag.
      case '/':
        kind_ = Symbol;
        range_ = InElementName;
        return;
      case '"':
        range_ = ns ? InNsQuoteValue : InQuoteValue;
        return;
      case '\'':
        range_ = ns ? InNsAposValue : InAposValue;
        return;
    }
  }
}

void TXMLScanner::QuoteValueRule() {
  ValueRule('"');
}

void TXMLScanner::AposValueRule() {
  ValueRule('\'');
}

void TXMLScanner::ValueRule(char quote) {
  Range entity;
  // Picks the entity state that matches the quote and the namespace mark, so that EntityRefRule
  // can find its way back to the same value. The default is InAposValue, the one state left that
  // leads here.
  switch (range_) {
    case InQuoteValue:
      kind_ = QuoteValue;
      entity = InQuoteEntityRef;
      break;
    case InNsQuoteValue:
      kind_ = NsQuoteValue;
      entity = InNsQuoteEntityRef;
      break;
    case InNsAposValue:
      kind_ = NsAposValue;
      entity = InNsAposEntityRef;
      break;
    default:
      kind_ = AposValue;
      entity = InAposEntityRef;
  }
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    // The "&" is left for EntityRefRule. For "&test;" in quotes this gives an empty value token,
    // the reference, another empty value token at the closing quote, and then the quote itself.
    if (c == '&') {
      range_ = entity;
      return;
    }
    if (c == quote) {  // left for the attribute-name rule
      range_ = InAttributeName;
      return;
    }
    ++pos_;
  }
}

// Takes the "&" and what follows up to and including ";", or up to a blank or the line's end. The
// state it came from decides both the kind and the state to return to.
void TXMLScanner::EntityRefRule() {
  while (Code(Peek()) > 32 && Peek() != ';') ++pos_;
  if (Peek() == ';') ++pos_;
  switch (range_) {
    case InQuoteEntityRef:
      kind_ = QuoteEntityRef;
      range_ = InQuoteValue;
      break;
    case InNsQuoteEntityRef:
      kind_ = NsQuoteEntityRef;
      range_ = InNsQuoteValue;
      break;
    case InAposEntityRef:
      kind_ = AposEntityRef;
      range_ = InAposValue;
      break;
    case InNsAposEntityRef:
      kind_ = NsAposEntityRef;
      range_ = InNsAposValue;
      break;
    default:
      kind_ = EntityRef;
      range_ = InText;
  }
}

// --- Outside tags ---

void TXMLScanner::TextRule() {
  // Tabs and line ends are below 32 and go to the dispatch, as does "<". A blank is 32 and stays
  // in the text, so "a b" is one token.
  if (Code(Peek()) < 32 || Peek() == '<') return ScanToken();
  kind_ = Text;
  for (;;) {
    const char c = Peek();
    if (Code(c) < 32 || c == '<') return;
    if (c == '&') {  // an empty token when the run starts with it
      range_ = InEntityRef;
      return;
    }
    ++pos_;
  }
}

void TXMLScanner::CommentRule() {
  // The closer is a symbol of its own, so it is tested at the start of a token and the loop below
  // stops in front of it: "<!--", " Comment " and "-->" are three tokens.
  if (TextAt(pos_, "-->")) {
    pos_ += 3;
    kind_ = Symbol;
    range_ = InText;
    return;
  }
  if (EndsLine(Peek())) return ScanToken();
  kind_ = Comment;
  do ++pos_;
  while (!EndsLine(Peek()) && !TextAt(pos_, "-->"));
}

void TXMLScanner::ProcessingInstructionRule() {
  ScanUntilCloser(ProcessingInstruction, '?');
}

void TXMLScanner::CDataRule() {
  ScanUntilCloser(CData, ']');
}

void TXMLScanner::ScanUntilCloser(Kind kind, char closer) {
  // The line end becomes its own token while range_ stays, so the section goes on in the next
  // line.
  if (EndsLine(Peek())) return ScanToken();
  kind_ = kind;
  // The closer may end the token before (as the "?" of "<?>"); a ">" in the
  // first column never closes.
  bool afterCloser = pos_ > 0 && line_[pos_ - 1] == closer;
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    // The closing characters belong to the section's token, unlike those of a comment: <?xml
    // version="1.0"?> gives "<?" and then all the rest as one token.
    if (c == '>' && afterCloser) {
      ++pos_;
      range_ = InText;
      return;
    }
    const std::size_t step = CharStep(pos_);
    afterCloser = step == 1 && c == closer;
    pos_ += step;
  }
}

void TXMLScanner::DocTypeRule() {
  if (EndsLine(Peek())) return ScanToken();
  kind_ = DocType;
  if (range_ == InDocTypeSubset) {
    // Back to InDocType after the "]", where the ">" that ends the declaration is still to come.
    if (ScanThroughCloseBracket()) range_ = InDocType;
    return;
  }
  for (;;) {
    const char c = Peek();
    if (EndsLine(c)) return;
    if (c == '>') {
      ++pos_;
      range_ = InAttributeName;
      return;
    }
    if (c == '[') {
      ++pos_;
      // Inside the brackets a ">" does not end the DOCTYPE, so they are scanned separately. If "]"
      // is on the same line the state stays InDocType; if the line ends first, the subset state
      // makes the next line look for the "]".
      if (!ScanThroughCloseBracket()) range_ = InDocTypeSubset;
      return;
    }
    pos_ += CharStep(pos_);
  }
}

bool TXMLScanner::ScanThroughCloseBracket() {
  for (;;) {
    const char c = Peek();
    // The line end is not consumed; false tells the caller that the bracket is still open.
    if (EndsLine(c)) return false;
    if (c == ']') {
      ++pos_;
      return true;
    }
    pos_ += CharStep(pos_);
  }
}

}  // namespace corvane

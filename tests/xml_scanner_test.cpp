/*
 * Checks TXMLScanner, which reads XML as a state machine whose state, the range, outlives the
 * line. A row sets the range, scans one line, and compares both the rendered tokens and the range
 * left behind, so constructs that span lines are tested without scanning the lines before. Within
 * a tag the state moves from element name to attribute name, equals sign and quoted value, then
 * back to attribute name until the tag closes. A state that finds nothing to take still emits an
 * empty token, such as "ElementName:" with no text, and hands over to the next state.
 */
#include "scanners/xml_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using X = TXMLScanner;

// Markup openers and the sections that run until their own closer.
TEST(XmlScanner, OpenersAndSections) {
  // The columns are the range before the line, the line, its tokens and the range after it. A
  // closer counts only if its characters stand together on one line and within one token: "]", a
  // carriage return and ">" leave the CDATA section open. One "]" before ">" is enough to close
  // it, so "a > <b> ]>c" ends at "]>". In "<!--->" the opener takes both dashes, and the "->" left
  // over is too short to close the comment.
  const RangedLine cases[] = {
      {X::InText, "<?xml version=\"1.0\"?>",
       "ProcessingInstruction:<? ProcessingInstruction:xml version=\"1.0\"?>", X::InText},
      {X::InText, "<?>", "ProcessingInstruction:<? ProcessingInstruction:>", X::InText},
      {X::InText, "<?a > b?>c", "ProcessingInstruction:<? ProcessingInstruction:a > b?> Text:c",
       X::InText},
      {X::InText, "<?pi", "ProcessingInstruction:<? ProcessingInstruction:pi",
       X::InProcessingInstruction},
      {X::InProcessingInstruction, "a?", "ProcessingInstruction:a?", X::InProcessingInstruction},
      // The "?" must be on the same line: ">" in the first column never closes.
      {X::InProcessingInstruction, ">", "ProcessingInstruction:>", X::InProcessingInstruction},
      {X::InProcessingInstruction, "a\r?>",
       "ProcessingInstruction:a Space:\r ProcessingInstruction:?>", X::InText},
      {X::InProcessingInstruction, "\r>", "Space:\r ProcessingInstruction:>",
       X::InProcessingInstruction},
      {X::InText, "</?x", "ProcessingInstruction:</? ProcessingInstruction:x",
       X::InProcessingInstruction},

      {X::InText, "<!-- Comment -->", "Symbol:<!-- Comment: Comment  Symbol:-->", X::InText},
      {X::InText, "<!---->", "Symbol:<!-- Symbol:-->", X::InText},
      {X::InText, "<!--->", "Symbol:<!-- Comment:->", X::InComment},
      {X::InText, "<!-- a -- b --->x", "Symbol:<!-- Comment: a -- b - Symbol:--> Text:x",
       X::InText},
      {X::InText, "</!--x", "Symbol:</!-- Comment:x", X::InComment},
      {X::InComment, "", "", X::InComment},
      {X::InComment, "<a> & b", "Comment:<a> & b", X::InComment},
      {X::InComment, "a\nb", "Comment:a Space:\n Comment:b", X::InComment},
      {X::InComment, "-->", "Symbol:-->", X::InText},

      {X::InText, "<![CDATA[x]]>", "CData:<![CDATA[ CData:x]]>", X::InText},
      {X::InText, "<![CDATA[]]>", "CData:<![CDATA[ CData:]]>", X::InText},
      {X::InText, "<![CDATA[>", "CData:<![CDATA[ CData:>", X::InCData},
      {X::InText, "<![CDATA[", "CData:<![CDATA[", X::InCData},
      {X::InCData, "a > <b> ]>c", "CData:a > <b> ]> Text:c", X::InText},
      {X::InCData, ">", "CData:>", X::InCData},
      {X::InCData, "]\r>", "CData:] Space:\r CData:>", X::InCData},
      // Wrong case or a short opener: an ordinary "<!" tag.
      {X::InText, "<![cdata[x", "Symbol:<! ElementName: AttributeName: Equals:[cdata[x",
       X::InEquals},
      {X::InText, "<!-x", "Symbol:<! ElementName:-x", X::InAttributeName},
      {X::InText, "<!", "Symbol:<!", X::InElementName},
      {X::InText, "<", "Symbol:<", X::InElementName},
  };
  // One scanner can run the whole table because each row names its own starting range.
  X s;
  ExpectLines(s, cases);
}

// The range tells whether the scanner is inside the square brackets. "[" enters the subset without
// ending the token, "]" ends the token and leaves the subset, and ">" closes the declaration only
// outside it. So in the ENTITY row the inner ">" is plain text, "]" ends the first long token, and
// " >" forms a second one. After the closing ">" the range is InAttributeName, which is why the
// "x" behind it is an attribute name.
TEST(XmlScanner, DocType) {
  const RangedLine cases[] = {
      {X::InText, "<!DOCTYPE root [", "DocType:<!DOCTYPE DocType: root [", X::InDocTypeSubset},
      {X::InDocTypeSubset, "  ]>", "DocType:  ] DocType:>", X::InAttributeName},
      {X::InDocTypeSubset, "<!ENTITY e 'v'>", "DocType:<!ENTITY e 'v'>", X::InDocTypeSubset},
      {X::InDocTypeSubset, "]", "DocType:]", X::InDocType},
      {X::InText, "<!DOCTYPE a [<!ENTITY e \"v\">] >x",
       "DocType:<!DOCTYPE DocType: a [<!ENTITY e \"v\">] DocType: > AttributeName:x", X::InEquals},
      {X::InText, "<!DOCTYPE a>", "DocType:<!DOCTYPE DocType: a>", X::InAttributeName},
      {X::InText, "<!DOCTYPE", "DocType:<!DOCTYPE", X::InDocType},
      {X::InDocType, "[a][b", "DocType:[a] DocType:[b", X::InDocTypeSubset},
      {X::InDocType, "[", "DocType:[", X::InDocTypeSubset},
      {X::InDocType, "  SYSTEM \"a.dtd\"", "DocType:  SYSTEM \"a.dtd\"", X::InDocType},
      {X::InDocType, "a\rb>", "DocType:a Space:\r DocType:b>", X::InAttributeName},
      {X::InDocTypeSubset, "a\n]", "DocType:a Space:\n DocType:]", X::InDocType},
      // Lower case is no DOCTYPE opener.
      {X::InText, "<!doctype html>",
       "Symbol:<! ElementName:doctype Space:  AttributeName:html Symbol:>", X::InText},
  };
  X s;
  ExpectLines(s, cases);
}

// The equals token includes the opening quote, and that quote chooses the value state, so a double
// quote does not end a value opened by an apostrophe. A name containing "xmlns" switches to the Ns
// variants of the equals, value and entity states until the value closes. An entity reference
// splits a value, and the parts around it are emitted even when empty: "&test;" between quotes
// gives an empty QuoteValue, the reference, and another empty QuoteValue.
TEST(XmlScanner, Tags) {
  // An unquoted value never meets the quote the equals rule looks for. In "<a b=c>text" the rest
  // of the line becomes one Equals token and the range stays InEquals for the next line. If a "/"
  // or a final ">" comes first, as in "x/>", the run is a Symbol instead.
  const RangedLine cases[] = {
      {X::InText, "<root version=\"&test;\">",
       "Symbol:< ElementName:root Space:  AttributeName:version Equals:=\" QuoteValue: "
       "QuoteEntityRef:&test; QuoteValue: Symbol:\" Symbol:>",
       X::InText},
      {X::InText, "</root>", "Symbol:</ ElementName:root Symbol:>", X::InText},
      {X::InText, "<br/>", "Symbol:< ElementName:br AttributeName: Symbol:/ Symbol:>", X::InText},
      {X::InText, "<a x='1'/>",
       "Symbol:< ElementName:a Space:  AttributeName:x Equals:=' AposValue:1 Symbol:' "
       "AttributeName: Symbol:/ Symbol:>",
       X::InText},
      {X::InText, "<//a", "Symbol:</ ElementName:/a", X::InAttributeName},
      {X::InElementName, "ns:el-1.x_y z", "ElementName:ns:el-1.x_y Space:  AttributeName:z",
       X::InEquals},
      // The equals rule runs through blanks, names and ">" to a quote.
      {X::InText, "<a b c=\"x\">",
       "Symbol:< ElementName:a Space:  AttributeName:b Space:  Equals:c=\" QuoteValue:x "
       "Symbol:\" Symbol:>",
       X::InText},
      {X::InText, "<a b = 'x y'>",
       "Symbol:< ElementName:a Space:  AttributeName:b Space:  Equals:= ' AposValue:x y "
       "Symbol:' Symbol:>",
       X::InText},
      {X::InText, "<a b=c>text", "Symbol:< ElementName:a Space:  AttributeName:b Equals:=c>text",
       X::InEquals},
      {X::InEquals, "=c>x</a>", "Symbol:=c>x</ ElementName:a Symbol:>", X::InText},
      {X::InEquals, "x/>", "Symbol:x/ Symbol:>", X::InText},
      {X::InEquals, ">", "Symbol:>", X::InText},
      {X::InEquals, "\t=\"", "Space:\t Equals:=\"", X::InQuoteValue},
      {X::InText, "<a b>", "Symbol:< ElementName:a Space:  AttributeName:b Symbol:>", X::InText},
      {X::InAttributeName, "=\"v\"", "AttributeName: Equals:=\" QuoteValue:v Symbol:\"",
       X::InAttributeName},
      {X::InAttributeName, "'\"", "Symbol:' Symbol:\"", X::InAttributeName},
      // Namespace declarations: "xmlns" anywhere in the name, exact case.
      {X::InAttributeName, "xmlns:a=\"u\"",
       "NsAttributeName:xmlns:a NsEquals:=\" NsQuoteValue:u Symbol:\"", X::InAttributeName},
      {X::InAttributeName, "xmlns='u&amp;v'",
       "NsAttributeName:xmlns NsEquals:=' NsAposValue:u NsAposEntityRef:&amp; NsAposValue:v "
       "Symbol:'",
       X::InAttributeName},
      {X::InAttributeName, "my-xmlns-b=\"&x;\"",
       "NsAttributeName:my-xmlns-b NsEquals:=\" NsQuoteValue: NsQuoteEntityRef:&x; "
       "NsQuoteValue: Symbol:\"",
       X::InAttributeName},
      {X::InAttributeName, "XMLNS=\"u\"", "AttributeName:XMLNS Equals:=\" QuoteValue:u Symbol:\"",
       X::InAttributeName},
      {X::InAttributeName, "xmlNs:a=\"u\"",
       "AttributeName:xmlNs:a Equals:=\" QuoteValue:u Symbol:\"", X::InAttributeName},
      {X::InAttributeName, "xmlns/>", "NsAttributeName:xmlns Symbol:/ Symbol:>", X::InText},
      {X::InAttributeName, "a='&a;'",
       "AttributeName:a Equals:=' AposValue: AposEntityRef:&a; AposValue: Symbol:'",
       X::InAttributeName},
      // Values: blanks, "<" and ">" are ordinary inside, but not at a token start.
      {X::InQuoteValue, "x<y>z '", "QuoteValue:x<y>z '", X::InQuoteValue},
      {X::InAposValue, "a\"b'", "AposValue:a\"b Symbol:'", X::InAttributeName},
      {X::InQuoteValue, " x", "Space:  QuoteValue:x", X::InQuoteValue},
      {X::InQuoteValue, "<x>\"", "Symbol:< ElementName:x Symbol:> Text:\"", X::InText},
      {X::InNsQuoteValue, "u\nv\"", "NsQuoteValue:u Space:\n NsQuoteValue:v Symbol:\"",
       X::InAttributeName},
      // Quotes and ">" do not stop an entity reference.
      {X::InQuoteValue, "&amp\">", "QuoteValue: QuoteEntityRef:&amp\">", X::InQuoteValue},
      {X::InAposValue, "&a b'", "AposValue: AposEntityRef:&a Space:  AposValue:b Symbol:'",
       X::InAttributeName},
      {X::InNsAposValue, "&&;", "NsAposValue: NsAposEntityRef:&&;", X::InNsAposValue},
  };
  X s;
  ExpectLines(s, cases);
}

// A reference in text runs to ";" or a blank, through anything else including "<", so "&a<b;" is
// one token. A line that opens with "&" yields an empty Text first, because the text state hands
// over to the entity state. In the row of blanks around a tab, the leading blanks are Text, the
// tab starts a Space token that takes the blanks after it, and "x" is Text again. The row with a
// NUL passes its length, 5, since the literal alone would be cut at the NUL.
TEST(XmlScanner, TextAndWhitespace) {
  const RangedLine cases[] = {
      {X::InText, "", "", X::InText},
      {X::InText, "a > b", "Text:a > b", X::InText},
      {X::InText, "&amp;", "Text: EntityRef:&amp;", X::InText},
      {X::InText, "&amp x", "Text: EntityRef:&amp Text: x", X::InText},
      {X::InText, "a &lt;&gt; b", "Text:a  EntityRef:&lt; Text: EntityRef:&gt; Text: b", X::InText},
      {X::InText, "&a<b;c", "Text: EntityRef:&a<b; Text:c", X::InText},
      {X::InText, "x</a>", "Text:x Symbol:</ ElementName:a Symbol:>", X::InText},
      // Blanks are text; other control codes start a whitespace token, which
      // takes in blanks but never a tab.
      {X::InText, "  \t  x", "Text:   Space:\t   Text:x", X::InText},
      {X::InText, "\t\tx", "Space:\t Space:\t Text:x", X::InText},
      {X::InText, "\x01 \x02\x7fx", "Space:\x01 \x02 Text:\x7fx", X::InText},
      {X::InText, "a\r\nb\n\rc", "Text:a Space:\r\n Text:b Space:\n Space:\r Text:c", X::InText},
      {X::InElementName, "  \x0b\t a", "Space:  \x0b Space:\t  ElementName:a", X::InAttributeName},
      // A line ends at its first NUL.
      {X::InText, std::string("ab\0<c", 5), "Text:ab", X::InText},
  };
  X s;
  ExpectLines(s, cases);
}

// Only DOCTYPE declarations and CDATA sections look for bytes that can be
// the second byte of a Shift-JIS character ("[" and "]"); there a double-byte
// character counts as one. UTF-8 sequences never hold such bytes.
TEST(XmlScanner, DoubleByteCharacters) {
  // Bytes of 0x80 and above are not name characters, so after "<" both the element name and the
  // attribute name come out empty and the equals rule takes the bytes.
  const RangedLine shiftJis[] = {
      // Names take no double-byte characters: the tag falls to the equals rule.
      {X::InText, "<\x83\x41>x", "Symbol:< ElementName: AttributeName: Equals:\x83\x41>x",
       X::InEquals},
      {X::InText, "<a\x83\x41=\"\x83\x5d\">",
       "Symbol:< ElementName:a AttributeName: Equals:\x83\x41=\" QuoteValue:\x83\x5d Symbol:\" "
       "Symbol:>",
       X::InText},
      // Sections are read byte by byte in either encoding, so a second byte
      // "]" or "[" ("ゾ" is 0x83 0x5D, "ー" 0x81 0x5B) counts as that character.
      {X::InCData, "\x83\x5d>", "CData:\x83\x5d>", X::InText},
      {X::InDocType, "\x81\x5b", "DocType:\x81\x5b", X::InDocTypeSubset},
      // A lead byte at the end of the line, or before a line break, stands alone.
      {X::InDocTypeSubset, "\x83", "DocType:\x83", X::InDocTypeSubset},
      {X::InDocTypeSubset, "\x83\r]", "DocType:\x83 Space:\r DocType:]", X::InDocType},
      {X::InCData, "]\x83\r>", "CData:]\x83 Space:\r CData:>", X::InCData},
      // Text, values, comments and entities end on bytes no second byte can be.
      {X::InText, "\x93\xfa\x96\x7b&\x8c\xea;<!--\x83\x52-->",
       "Text:\x93\xfa\x96\x7b EntityRef:&\x8c\xea; Symbol:<!-- Comment:\x83\x52 Symbol:-->",
       X::InText},
  };
  // The section rows repeat bytes from the Shift-JIS table and expect the same tokens and ranges.
  // They are not valid UTF-8, yet the bracket byte is still found.
  const RangedLine utf8[] = {
      {X::InText, "<\xe3\x81\x82>x", "Symbol:< ElementName: AttributeName: Equals:\xe3\x81\x82>x",
       X::InEquals},
      {X::InCData, "\x83\x5d>", "CData:\x83\x5d>", X::InText},
      {X::InDocType, "\x81\x5b", "DocType:\x81\x5b", X::InDocTypeSubset},
  };
  X s;
  ExpectLines(s, Encoding::ShiftJis, shiftJis);
  ExpectLines(s, Encoding::Utf8, utf8);
}

// The numeric value 18 is pinned as well as the name, so renumbering the states fails here.
TEST(XmlScanner, RangeStates) {
  X s;
  EXPECT_EQ(s.GetRange(), X::InText);
  s.SetRange(X::InDocTypeSubset);
  EXPECT_EQ(s.GetRange(), 18);
  // Values outside the states are ignored rather than clamped or reset: after 19 and -1 the range
  // is still the 18 set before.
  s.SetRange(19);
  s.SetRange(-1);
  EXPECT_EQ(s.GetRange(), X::InDocTypeSubset);
  s.ResetRange();
  EXPECT_EQ(s.GetRange(), X::InText);
  // SetLine keeps the range.
  s.SetRange(X::InComment);
  // An empty line is at its end as soon as it is set, with no call to advance, and an open comment
  // stays open across it.
  s.SetLine("", 1);
  EXPECT_TRUE(s.AtEndOfLine());
  EXPECT_EQ(s.TokenKind(), X::EndOfLine);
  EXPECT_EQ(s.GetRange(), X::InComment);
}

// No rule reads WantBracesParsed.
TEST(XmlScanner, WantBracesParsedChangesNothing) {
  // Two instances, so that the flag is the only difference between them and neither sees the
  // other's range.
  X plain, braces;
  EXPECT_FALSE(plain.WantBracesParsed());
  braces.SetWantBracesParsed(true);
  EXPECT_TRUE(braces.WantBracesParsed());
  const std::string lines[] = {"<a b='{x}' c=\"[y]\">{z}</a>", "<![CDATA[ { ]]>",
                               "<!DOCTYPE d [ { ] }>"};
  // The braces stand in quoted values, in text, in a CDATA section and in a DOCTYPE subset.
  // Comparing the ranges too catches a difference that would only show on the following line.
  for (const std::string& line : lines) {
    EXPECT_EQ(ScanLine(plain, line), ScanLine(braces, line));
    EXPECT_EQ(plain.GetRange(), braces.GetRange());
  }
}

// Each kind is shown with its attribute: the quoted values and their
// entity references share one each, and equals signs are symbols.
TEST(XmlScanner, AttributeOfEachKind) {
  // Entity and equals states are entered directly so that the wanted token comes first. From
  // InText, "&a;" would begin with an empty Text token, and from InAttributeName "=" would begin
  // with an empty AttributeName. Kinds that share an attribute remain separate because each
  // belongs to its own state, with its own closing quote or its own Ns successor.
  const KindCase cases[] = {
      {X::InAposValue, "v", "AposValue", "Attribute Value"},
      {X::InAposEntityRef, "&a;", "AposEntityRef", "Entity Reference"},
      {X::InAttributeName, "a", "AttributeName", "Attribute Name"},
      {X::InCData, "x", "CData", "CDATA Section"},
      {X::InComment, "x", "Comment", "Comment"},
      {X::InElementName, "a", "ElementName", "Element Name"},
      {X::InEntityRef, "&a;", "EntityRef", "Entity Reference"},
      {X::InEquals, "=", "Equals", "Symbol"},
      {X::InText, "", "EndOfLine", ""},
      {X::InProcessingInstruction, "x", "ProcessingInstruction", "Processing Instruction"},
      {X::InQuoteValue, "v", "QuoteValue", "Attribute Value"},
      {X::InQuoteEntityRef, "&a;", "QuoteEntityRef", "Entity Reference"},
      {X::InText, "\t", "Space", "Whitespace"},
      {X::InText, "<", "Symbol", "Symbol"},
      {X::InText, "x", "Text", "Text"},
      {X::InNsAposValue, "v", "NsAposValue", "Namespace Attribute Value"},
      {X::InNsAposEntityRef, "&a;", "NsAposEntityRef", "Entity Reference"},
      {X::InAttributeName, "xmlns", "NsAttributeName", "Namespace Attribute Name"},
      {X::InNsEquals, "=", "NsEquals", "Symbol"},
      {X::InNsQuoteValue, "v", "NsQuoteValue", "Namespace Attribute Value"},
      {X::InNsQuoteEntityRef, "&a;", "NsQuoteEntityRef", "Entity Reference"},
      {X::InDocType, "x", "DocType", "DOCTYPE Section"},
  };
  // Reusing one scanner is fine here too, as the first column sets the state for each row.
  X s;
  ExpectKinds(s, cases);
}

}  // namespace
}  // namespace corvane

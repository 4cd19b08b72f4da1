#include "scanners/xml_scanner.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/instances/instances.h"
#include "test_util.h"

namespace corvane {
namespace {

using test::ScanLine;
using X = TXMLScanner;

struct Case {
  X::Range start;
  const char* line;
  const char* tokens;
  X::Range end;
};

void Check(X& s, const Case& c) {
  s.SetRange(c.start);
  EXPECT_EQ(ScanLine(s, c.line), c.tokens) << testing::PrintToString(c.line);
  EXPECT_EQ(s.GetRange(), c.end) << testing::PrintToString(c.line);
}

// Markup openers and the sections that run until their own closer.
TEST(XmlScanner, OpenersAndSections) {
  const Case cases[] = {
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
  X s;
  for (const Case& c : cases) Check(s, c);
}

TEST(XmlScanner, DocType) {
  const Case cases[] = {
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
  for (const Case& c : cases) Check(s, c);
}

TEST(XmlScanner, Tags) {
  const Case cases[] = {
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
  for (const Case& c : cases) Check(s, c);
}

TEST(XmlScanner, TextAndWhitespace) {
  const Case cases[] = {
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
  };
  X s;
  for (const Case& c : cases) Check(s, c);
  // A line ends at its first NUL.
  s.ResetRange();
  EXPECT_EQ(ScanLine(s, std::string("ab\0<c", 5)), "Text:ab");
  EXPECT_EQ(s.GetRange(), X::InText);
}

// Only DOCTYPE declarations and CDATA sections look for bytes that can be
// the second byte of a Shift-JIS character ("[" and "]"); there a double-byte
// character counts as one. UTF-8 sequences never hold such bytes.
TEST(XmlScanner, DoubleByteCharacters) {
  struct EncodedCase {
    Encoding encoding;
    Case c;
  };
  const EncodedCase cases[] = {
      // Names take no double-byte characters: the tag falls to the equals rule.
      {Encoding::ShiftJis,
       {X::InText, "<\x83\x41>x", "Symbol:< ElementName: AttributeName: Equals:\x83\x41>x",
        X::InEquals}},
      {Encoding::Utf8,
       {X::InText, "<\xe3\x81\x82>x", "Symbol:< ElementName: AttributeName: Equals:\xe3\x81\x82>x",
        X::InEquals}},
      {Encoding::ShiftJis,
       {X::InText, "<a\x83\x41=\"\x83\x5d\">",
        "Symbol:< ElementName:a AttributeName: Equals:\x83\x41=\" QuoteValue:\x83\x5d Symbol:\" "
        "Symbol:>",
        X::InText}},
      // Sections are read byte by byte in either encoding, so a second byte
      // "]" or "[" ("ゾ" is 0x83 0x5D, "ー" 0x81 0x5B) counts as that character.
      {Encoding::ShiftJis, {X::InCData, "\x83\x5d>", "CData:\x83\x5d>", X::InText}},
      {Encoding::ShiftJis, {X::InDocType, "\x81\x5b", "DocType:\x81\x5b", X::InDocTypeSubset}},
      {Encoding::Utf8, {X::InCData, "\x83\x5d>", "CData:\x83\x5d>", X::InText}},
      {Encoding::Utf8, {X::InDocType, "\x81\x5b", "DocType:\x81\x5b", X::InDocTypeSubset}},
      // A lead byte at the end of the line, or before a line break, stands alone.
      {Encoding::ShiftJis, {X::InDocTypeSubset, "\x83", "DocType:\x83", X::InDocTypeSubset}},
      {Encoding::ShiftJis,
       {X::InDocTypeSubset, "\x83\r]", "DocType:\x83 Space:\r DocType:]", X::InDocType}},
      {Encoding::ShiftJis, {X::InCData, "]\x83\r>", "CData:]\x83 Space:\r CData:>", X::InCData}},
      // Text, values, comments and entities end on bytes no second byte can be.
      {Encoding::ShiftJis,
       {X::InText, "\x93\xfa\x96\x7b&\x8c\xea;<!--\x83\x52-->",
        "Text:\x93\xfa\x96\x7b EntityRef:&\x8c\xea; Symbol:<!-- Comment:\x83\x52 Symbol:-->",
        X::InText}},
  };
  X s;
  for (const EncodedCase& e : cases) {
    s.SetTextEncoding(e.encoding);
    SCOPED_TRACE(EncodingName(e.encoding));
    Check(s, e.c);
  }
}

// From every state, on every one- and two-byte line and on the lines made of
// a few markup pieces, the tokens tile the line and end, whatever the state.
TEST(XmlScanner, ScanningAlwaysAdvances) {
  const std::string pieces[] = {"<",  ">", "/",     "!",    "?",    "-",           "[",  "]",
                                "&",  ";", "\"",    "'",    "=",    " ",           "\t", "\r",
                                "\n", "a", "xmlns", "\x83", "\x5d", "\xe3\x81\x82"};
  std::vector<std::string> lines;
  for (int a = 1; a < 256; ++a) {
    lines.emplace_back(1, static_cast<char>(a));
    for (int b = 1; b < 256; ++b) lines.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  for (const std::string& a : pieces)
    for (const std::string& b : pieces)
      for (const std::string& c : pieces) lines.push_back(a + b + c);
  X s;
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) {
    s.SetTextEncoding(e);
    for (int range = 0; range < X::kRangeCount; ++range) {
      for (const std::string& line : lines) {
        s.SetRange(range);
        s.SetLine(line, 1);
        std::size_t covered = 0, tokens = 0;
        while (!s.AtEndOfLine() && tokens <= 3 * line.size()) {
          ASSERT_EQ(static_cast<std::size_t>(s.TokenStart()), covered);
          covered += s.TokenText().size();
          ++tokens;
          s.Next();
        }
        ASSERT_TRUE(s.AtEndOfLine())
            << "no end from " << range << " on " << testing::PrintToString(line);
        ASSERT_EQ(covered, line.size()) << range << " " << testing::PrintToString(line);
        ASSERT_GE(s.GetRange(), 0);
        ASSERT_LT(s.GetRange(), X::kRangeCount);
        s.Next();  // stays at the end
        ASSERT_TRUE(s.AtEndOfLine());
      }
    }
  }
}

TEST(XmlScanner, RangeStates) {
  X s;
  EXPECT_EQ(s.GetRange(), X::InText);
  s.SetRange(X::InDocTypeSubset);
  EXPECT_EQ(s.GetRange(), 18);
  s.SetRange(19);
  s.SetRange(-1);
  EXPECT_EQ(s.GetRange(), X::InDocTypeSubset);
  s.ResetRange();
  EXPECT_EQ(s.GetRange(), X::InText);
  // SetLine keeps the range.
  s.SetRange(X::InComment);
  s.SetLine("", 1);
  EXPECT_TRUE(s.AtEndOfLine());
  EXPECT_EQ(s.TokenKind(), X::EndOfLine);
  EXPECT_EQ(s.GetRange(), X::InComment);
}

// No rule reads WantBracesParsed.
TEST(XmlScanner, WantBracesParsedChangesNothing) {
  X plain, braces;
  EXPECT_FALSE(plain.WantBracesParsed());
  braces.SetWantBracesParsed(true);
  EXPECT_TRUE(braces.WantBracesParsed());
  const std::string lines[] = {"<a b='{x}' c=\"[y]\">{z}</a>", "<![CDATA[ { ]]>",
                               "<!DOCTYPE d [ { ] }>"};
  for (const std::string& line : lines) {
    EXPECT_EQ(ScanLine(plain, line), ScanLine(braces, line));
    EXPECT_EQ(plain.GetRange(), braces.GetRange());
  }
}

TEST(XmlScanner, Identity) {
  X s;
  EXPECT_EQ(s.LanguageName(), "XML document");
  EXPECT_EQ(s.DefaultFilter(),
            "XML Document (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd");
  EXPECT_EQ(s.IdentifierChars(), MakeCharSet("-.0-9A-Za-z_"));
  EXPECT_EQ(s.SampleSource(),
            "<?xml version=\"1.0\"?>\r\n<!DOCTYPE root [\r\n  ]>\r\n<!-- Comment -->\r\n"
            "<root version=\"&test;\">\r\n  <![CDATA[ **CDATA section** ]]>\r\n</root>");
  EXPECT_EQ(s.SampleSource(), test::ReadFile(std::string(CORVANE_GOLDEN_DIR) + "/XML/sample.in"));

  const char* kinds[] = {"AposValue",
                         "AposEntityRef",
                         "AttributeName",
                         "CData",
                         "Comment",
                         "ElementName",
                         "EntityRef",
                         "Equals",
                         "EndOfLine",
                         "ProcessingInstruction",
                         "QuoteValue",
                         "QuoteEntityRef",
                         "Space",
                         "Symbol",
                         "Text",
                         "NsAposValue",
                         "NsAposEntityRef",
                         "NsAttributeName",
                         "NsEquals",
                         "NsQuoteValue",
                         "NsQuoteEntityRef",
                         "DocType"};
  for (int k = 0; k < 22; ++k) EXPECT_EQ(s.TokenKindName(k), kinds[k]) << k;
  EXPECT_EQ(s.TokenKindName(22), "");

  constexpr TColor clMaroon = 0x000080, clOlive = 0x008080;
  struct Attr {
    TTokenAttributes* attr;
    const char* name;
    TColor foreground, background;
    TFontStyles style;
  };
  const Attr attrs[] = {
      {s.AttributeAttri, "Attribute Name", clMaroon, clNone, 0},
      {s.AttributeValueAttri, "Attribute Value", clNavy, clNone, fsBold},
      {s.CDATAAttri, "CDATA Section", clOlive, clNone, fsItalic},
      {s.CommentAttri, "Comment", clGray, clSilver, fsBold | fsItalic},
      {s.DocTypeAttri, "DOCTYPE Section", clBlue, clNone, fsItalic},
      {s.ElementAttri, "Element Name", clMaroon, clNone, fsBold},
      {s.EntityRefAttri, "Entity Reference", clBlue, clNone, fsBold},
      {s.NamespaceAttributeAttri, "Namespace Attribute Name", clRed, clNone, 0},
      {s.NamespaceAttributeValueAttri, "Namespace Attribute Value", clRed, clNone, fsBold},
      {s.ProcessingInstructionAttri, "Processing Instruction", clBlue, clNone, 0},
      {s.SymbolAttri, "Symbol", clBlue, clNone, 0},
      {s.TextAttri, "Text", clBlack, clNone, fsBold},
      {s.SpaceAttri, "Whitespace", clNone, clNone, 0},
  };
  ASSERT_EQ(s.AttributeCount(), 13);
  for (int i = 0; i < 13; ++i) {
    const Attr& a = attrs[i];
    EXPECT_EQ(s.AttributeAt(i), a.attr) << i;
    EXPECT_EQ(a.attr->Name(), a.name);
    EXPECT_EQ(a.attr->Foreground(), a.foreground) << a.name;
    EXPECT_EQ(a.attr->Background(), a.background) << a.name;
    EXPECT_EQ(a.attr->Style(), a.style) << a.name;
  }

  const TTokenAttributes* roles[] = {s.CommentAttri, s.AttributeAttri, s.ElementAttri,
                                     nullptr,        s.SpaceAttri,     s.SymbolAttri};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);
}

TEST(XmlScanner, MainWindowInstance) {
  const std::unique_ptr<TCustomScanner> made = instances::MakeXML();
  auto* s = dynamic_cast<X*>(made.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->DefaultFilter(),
            "XML ドキュメント  (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd");
  EXPECT_FALSE(s->WantBracesParsed());
  EXPECT_EQ(s->GetRange(), X::InText);
}

}  // namespace
}  // namespace corvane

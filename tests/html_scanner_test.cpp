/*
 * Feeds the HTML scanner single lines and compares the tokens, and the range it is left in, with
 * expected text. A range is the state carried from one line to the next, so a comment, a server
 * script block or a tag left open on one line decides how the following line is read. Tables and
 * generated strings go through ExpectLines, ExpectKinds and ScanLine, while the tests on state
 * left over between lines also call SetLine, Next and SetRange by hand. SetLine already stands on
 * the first token, and Next moves on from there.
 */
#include "scanners/html_scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "scanner_cases.h"

namespace corvane {
namespace {

using namespace test;
using H = THTMLScanner;

// Every listed tag name.
const std::string kTagNames =
    "A ABBR ACRONYM ADDRESS APPLET AREA B BASE BASEFONT BGSOUND BIG BLINK BLOCKQUOTE BODY BR "
    "BUTTON CAPTION CENTER CITE CODE COL COLGROUP COMMENT DD DEL DFN DIR DIV DL DT EM EMBED "
    "FIELDSET FONT FORM FRAME FRAMESET H1 H2 H3 H4 H5 H6 HEAD HR HTML I IFRAME ILAYER IMG "
    "INPUT INS ISINDEX KBD KEYGEN LABEL LAYER LEGend LI LINK LISTING MAP MARQUEE MENU META "
    "MULTICOL NEXTID NOBR NOEMBED NOFRAMES NOLAYER NOSCRIPT object OL OPTION P PARAM PLAINTEXT "
    "PRE Q S SAMP SCRIPT SELECT SERVER SMALL SPACER SPAN STRIKE STRONG STYLE SUB SUP TABLE "
    "TBODY TD TEXTAREA TFOOT TH THEAD TITLE TR TT U UL var WBR XMP /A /ABBR /ACRONYM /ADDRESS "
    "/APPLET /B /BIG /BLINK /BLOCKQUOTE /BODY /BUTTON /CAPTION /CENTER /CITE /CODE /COLGROUP "
    "/COMMENT /DD /DEL /DFN /DIR /DIV /DL /DT /EM /EMBED /FIELDSET /FONT /FORM /FRAMESET /H1 "
    "/H2 /H3 /H4 /H5 /H6 /HEAD /HTML /I /IFRAME /ILAYER /INS /KBD /LABEL /LAYER /LEGend /LI "
    "/LISTING /MAP /MARQUEE /MENU /MULTICOL /NOBR /NOEMBED /NOFRAMES /NOLAYER /NOSCRIPT "
    "/object /OL /OPTION /P /PRE /Q /S /SAMP /SCRIPT /SELECT /SERVER /SMALL /SPAN /STRIKE "
    "/STRONG /STYLE /SUB /SUP /TABLE /TBODY /TD /TEXTAREA /TFOOT /TH /THEAD /TITLE /TR /TT /U "
    "/UL /var /XMP !DOCTYPE ";

// Every named character reference.
const std::string kEntities =
    "&Alpha; &Beta; &Gamma; &Delta; &Epsilon; &Zeta; &Eta; &Theta; &Iota; &Kappa; &Lambda; "
    "&Mu; &Nu; &Xi; &Omicron; &Pi; &Rho; &Sigma; &Tau; &Upsilon; &Phi; &Chi; &Psi; &Omega; "
    "&alpha; &beta; &gamma; &delta; &epsilon; &zeta; &eta; &theta; &iota; &kappa; &lambda; "
    "&mu; &nu; &xi; &omicron; &pi; &rho; &sigmaf; &sigma; &tau; &upsilon; &phi; &chi; &psi; "
    "&omega; &thetasym; &upsih; &piv; &bull; &hellip; &prime; &Prime; &oline; &frasl; &weierp; "
    "&image; &real; &trade; &alefsym; &larr; &uarr; &rarr; &darr; &harr; &crarr; &lArr; &uArr; "
    "&rArr; &dArr; &hArr; &forall; &part; &exist; &empty; &nabla; &isin; &notin; &ni; &prod; "
    "&sum; &minus; &lowast; &radic; &prop; &infin; &ang; &and; &or; &cap; &cup; &int; &there4; "
    "&sim; &cong; &asymp; &ne; &equiv; &le; &ge; &sub; &sup; &nsub; &sube; &supe; &oplus; "
    "&otimes; &perp; &sdot; &lceil; &rceil; &lfloor; &rfloor; &lang; &rang; &loz; &spades; "
    "&clubs; &hearts; &diams; &lsquo; &rsquo; &sbquo; &ldquo; &rdquo; &bdquo; &dagger; "
    "&Dagger; &permil; &lsaquo; &rsaquo; &quot; &amp; &lt; &gt; &ndash; &mdash; &nbsp; "
    "&thinsp; &ensp; &emsp; &iexcl; &cent; &pound; &curren; &yen; &brvbar; &brkbar; &sect; "
    "&uml; &die; &copy; &ordf; &laquo; &not; &shy; &reg; &macr; &hibar; &deg; &plusmn; &sup2; "
    "&sup3; &acute; &micro; &para; &middot; &cedil; &sup1; &ordm; &raquo; &frac14; &frac12; "
    "&frac34; &iquest; &Agrave; &Aacute; &Acirc; &Atilde; &Auml; &Aring; &AElig; &Ccedil; "
    "&Egrave; &Eacute; &Ecirc; &Euml; &Igrave; &Iacute; &Icirc; &Iuml; &ETH; &Ntilde; &Ograve; "
    "&Oacute; &Ocirc; &Otilde; &Ouml; &times; &Oslash; &Ugrave; &Uacute; &Ucirc; &Uuml; "
    "&Yacute; &THORN; &szlig; &agrave; &aacute; &acirc; &atilde; &auml; &aring; &aelig; "
    "&ccedil; &egrave; &eacute; &ecirc; &euml; &igrave; &iacute; &icirc; &iuml; &eth; &ntilde; "
    "&ograve; &oacute; &ocirc; &otilde; &ouml; &divide; &oslash; &ugrave; &uacute; &ucirc; "
    "&uuml; &yacute; &thorn; &yuml; &euro; &OElig; &oelig; &scaron; &Scaron; &fnof; &circ; ";

// One line scanned from a given range: its tokens ("Kind:text", empty tokens
// included as "Kind:") and the range it leaves.
TEST(HtmlScanner, Lines) {
  // Each row holds the starting range, the line, its tokens joined by blanks and the range
  // afterwards. A blank inside a token therefore shows beside the separator: for " <invalid>" the
  // Text token is one blank, and a second blank parts it from "Symbol:<". A reference at the start
  // of a text line comes after an empty Text token, as in "&copy; 2001". The NUL row gives its
  // length, 4, because a std::string built from the bare literal would stop before the NUL.
  const RangedLine cases[] = {
      // Text, and what ends a text token.
      {H::InText, "a \"b\" c = d > e", "Text:a \"b\" c = d > e", H::InText},
      {H::InText, " <invalid>", "Text:  Symbol:< UnknownTag:invalid Symbol:>", H::InText},
      {H::InText, "a\tb", "Text:a Space:\t Text:b", H::InText},
      {H::InText, "a\t b", "Text:a Space:\t  Text:b", H::InText},
      {H::InText, "\x01 a", "Space:\x01  Text:a", H::InText},
      {H::InText, "a\r\nb\nc", "Text:a Space:\r\n Text:b Space:\n Text:c", H::InText},
      // Entity references in text.
      {H::InText, "&copy; 2001", "Text: Entity:&copy; Text: 2001", H::InText},
      {H::InText, "&COPY;", "Text: Entity:&COPY;", H::InText},
      {H::InText, "a&amp;b", "Text:a Entity:&amp; Text:b", H::InText},
      {H::InText, "&sigmaf;&sigma;", "Text: Entity:&sigmaf; Text: Entity:&sigma;", H::InText},
      {H::InText, "&foo; x", "Text:&foo; x", H::InText},
      {H::InText, "a & b", "Text:a & b", H::InText},
      {H::InText, "x&copy", "Text:x&copy", H::InText},
      {H::InText, "&apos;", "Text:&apos;", H::InText},
      {H::InText, "&#169;", "Text: Entity:&#169;", H::InText},
      {H::InText, "a&#169;b", "Text:a Entity:&#169; Text:b", H::InText},
      {H::InText, "&#;", "Text: Entity:&#;", H::InText},
      {H::InText, "a&#169x", "Text:a&#169 Text:x", H::InText},
      {H::InText, "&#x41;", "Text:&# Text:x41;", H::InText},
      {H::InText, "&#12&#13;", "Text:&#12 Text: Entity:&#13;", H::InText},
      {H::InText, "&#", "Text:&#", H::InText},
      // Comments and server script.
      {H::InText, "<!-- a -->", "Comment:<!-- Comment: a -->", H::InText},
      {H::InText, "<!-->", "Comment:<!-- Comment:>", H::InText},
      {H::InText, "<!--->x", "Comment:<!-- Comment:-> Text:x", H::InText},
      {H::InText, "<!-- a -- >", "Comment:<!-- Comment: a -- >", H::InComment},
      {H::InText, "<!-x>", "Symbol:< UnknownTag:! Identifier:-x Symbol:>", H::InText},
      {H::InText, "<%>", "Asp:<% Asp:>", H::InText},
      {H::InText, "<% x %> y", "Asp:<% Asp: x %> Text: y", H::InText},
      {H::InText, "<% a > b", "Asp:<% Asp: a > b", H::InAsp},
      {H::InComment, "->", "Comment:->", H::InComment},
      {H::InComment, ">", "Comment:>", H::InComment},
      {H::InComment, "a -->b", "Comment:a --> Text:b", H::InText},
      {H::InComment, "a\r-->", "Comment:a Space:\r Comment:-->", H::InText},
      {H::InComment, "-\r->", "Comment:- Space:\r Comment:->", H::InComment},
      {H::InComment, "<a>", "Comment:<a>", H::InComment},
      {H::InAsp, "%>", "Asp:%>", H::InText},
      {H::InAsp, ">", "Asp:>", H::InAsp},
      {H::InAsp, "a %> <b>", "Asp:a %> Text:  Symbol:< Keyword:b Symbol:>", H::InText},
      // Tags.
      {H::InText, "<zzzzzzzzzz>", "Symbol:< Identifier:zzzzzzzzzz Symbol:>", H::InText},
      {H::InText, "<br/>", "Symbol:< UnknownTag:br/ Symbol:>", H::InText},
      {H::InText, "</BR>", "Symbol:< UnknownTag:/BR Symbol:>", H::InText},
      {H::InText, "<h1x>", "Symbol:< Keyword:h1 Identifier:x Symbol:>", H::InText},
      {H::InText, "<?xml", "Symbol:< UnknownTag: Identifier:?xml", H::InTag},
      {H::InText, "<>", "Symbol:< Symbol:>", H::InText},
      {H::InText, "<a href=x.htm>",
       "Symbol:< Keyword:a Space:  Identifier:href Symbol:= Value:x.htm Symbol:>", H::InText},
      {H::InText, "<a href = 'x y'>",
       "Symbol:< Keyword:a Space:  Identifier:href Space:  Symbol:= Space:  Value:'x Space:  "
       "Identifier:y' Symbol:>",
       H::InText},
      {H::InText, "<a b = \"x y\" \"z\">",
       "Symbol:< Keyword:a Space:  Identifier:b Space:  Symbol:= Space:  Value:\"x y\" Space:  "
       "String:\"z\" Symbol:>",
       H::InText},
      {H::InText, "<a", "Symbol:< Keyword:a", H::InTag},
      {H::InTag, "href=x>", "Identifier:href Symbol:= Value:x Symbol:>", H::InText},
      {H::InTag, "b=c=d>e", "Identifier:b Symbol:= Value:c=d Symbol:> Text:e", H::InText},
      {H::InTag, "b\"c\"d", "Identifier:b String:\"c\" Identifier:d", H::InTag},
      {H::InTag, "b=\"open", "Identifier:b Symbol:= Value:\"open", H::InTag},
      {H::InTag, "x&y=1", "Identifier:x&y Symbol:= Value:1", H::InTag},
      {H::InTagName, "\"x\" a>", "String:\"x\" Space:  Keyword:a Symbol:>", H::InText},
      {H::InTagName, "=x>", "Symbol:= Value:x Symbol:>", H::InText},
      {H::InTagName, "123>", "UnknownTag:123 Symbol:>", H::InText},
      {H::InTagName, "my_tag>", "UnknownTag:my Identifier:_tag Symbol:>", H::InText},
      {H::InValue, "\"a b\" c>", "Value:\"a b\" Space:  Identifier:c Symbol:>", H::InText},
      {H::InValue, " x<y>", "Space:  Value:x<y Symbol:>", H::InText},
      // Whitespace in tags: a tab starts a token but never continues one.
      {H::InTag, "\t\tb", "Space:\t Space:\t Identifier:b", H::InTag},
      {H::InTag, "  \tb", "Space:   Space:\t Identifier:b", H::InTag},
      {H::InTag, "\t  b", "Space:\t   Identifier:b", H::InTag},
      {H::InTag, "x\r\ny\n\rz",
       "Identifier:x Space:\r\n Identifier:y Space:\n Space:\r Identifier:z", H::InTag},
      // An ampersand in a tag leaves the tag: a numeric reference is taken
      // first, anything else leaves an empty token of the kind before it.
      {H::InTag, "a &x>", "Identifier:a Space:  Space: Text:&x>", H::InText},
      {H::InText, "<&x>", "Symbol:< Symbol: Text:&x>", H::InText},
      {H::InTag, "&#65; b>", "Entity:&#65; Text: b>", H::InText},
      {H::InTag, "&#65 b>", "Text:&#65 Text: b>", H::InText},
      {H::InValue, "&#65;", "Entity:&#65;", H::InText},
      // At the start of a line the kind before is the end of the last line.
      {H::InTag, "&x y>", "Text: Text:&x y>", H::InText},
      {H::InTag, "&copy; b>", "Text: Text: Entity:&copy; Text: b>", H::InText},
      // A NUL ends the line.
      {H::InText, std::string("a\0<b", 4), "Text:a", H::InText},
  };
  H s;
  ExpectLines(s, cases);
}

// An empty line gives no token at all, so the expected text is "" and not "Text:", which would be
// an empty Text token. The range has to come out as it went in, otherwise a blank line inside a
// comment or an open tag would change how the lines below it are read.
TEST(HtmlScanner, EmptyLineKeepsEveryRange) {
  H s;
  // AtEntity is not among these ranges: it stands for a reference already found further along the
  // same line, and an empty line has none.
  for (int range : {H::InAsp, H::InComment, H::InTagName, H::InTag, H::InText, H::InValue}) {
    const RangedLine empty[] = {{range, "", "", range}};
    ExpectLines(s, empty);
  }
}

// A tag left open at the end of a line, and a next line that starts with an
// ampersand: the empty token it gives must not read as the end of the line.
TEST(HtmlScanner, AmpersandStartingALineInAnOpenTagKeepsTheLine) {
  H s;
  s.ResetRange();
  EXPECT_EQ(ScanLine(s, "<a"), "Symbol:< Keyword:a");
  // No ">" came, so the tag stays open and the next line begins in InTag.
  EXPECT_EQ(s.GetRange(), H::InTag);
  s.SetLine("&x y>", 2);
  // An empty token and the end of the line both have no text. A loop over tokens has to ask
  // AtEndOfLine, because stopping at the first empty TokenText would drop the whole of "&x y>".
  EXPECT_FALSE(s.AtEndOfLine());
  // Inside a line the empty token repeats the kind before it, for instance Space in "a &x>". Here
  // that would be the end-of-line kind, so Text is reported instead.
  EXPECT_EQ(s.TokenKind(), H::Text);
  EXPECT_EQ(s.TokenAttribute(), s.TextAttri);
  EXPECT_EQ(s.TokenStart(), 0);
  EXPECT_EQ(s.TokenText(), "");
  // The range has already changed to text on the empty token, before the ampersand is consumed.
  // That is why the next token runs through the blank and the ">" to the end of the line, with no
  // Symbol after it.
  EXPECT_EQ(s.GetRange(), H::InText);
  s.Next();
  EXPECT_EQ(s.TokenKind(), H::Text);
  EXPECT_EQ(s.TokenText(), "&x y>");
  s.Next();
  EXPECT_TRUE(s.AtEndOfLine());
}

// The list itself mixes cases ("LEGend", "object"), so each name is tried as written, in upper and
// in lower case. The slash of a closing tag belongs to the name: "/A" in lower case becomes the
// line "</a>" and must give "Symbol:< Keyword:/a Symbol:>", spelt as in the line.
TEST(HtmlScanner, EveryTagNameIsAKeywordInAnyCase) {
  H s;
  for (const std::string& name : Words(kTagNames))
    for (const std::string& spelt : {name, Upper(name), Lower(name)}) {
      // EXPECT_EQ lets the loop go on after a failure, so the range is reset each time to keep one
      // bad name from spoiling the next.
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, "<" + spelt + ">"), "Symbol:< Keyword:" + spelt + " Symbol:>");
    }
}

// Unlisted names are unknown tags while their hash fits the table and
// identifiers beyond it; the token is the name extent only.
TEST(HtmlScanner, UnlistedTagNames) {
  // The hash adds up the characters: letters count 1 to 26, digits their own value and "/" 122. So
  // "/blockquote" is 122 + 121 = 243, while "//a" is 122 + 122 + 1 = 245, past the table and hence
  // an Identifier. Within the table the name itself must match too: "h10" is 8 + 1 + 0 = 9 like
  // "h1", yet stays an UnknownTag. The name extent can be empty, as for "-"; an empty UnknownTag
  // then comes first and the rest follows as an Identifier.
  const RangedLine cases[] = {
      {H::InTagName, "/blockquote", "Keyword:/blockquote",
       H::InTag},  // 243, the largest keyword hash
      {H::InTagName, "/blockquoud", "UnknownTag:/blockquoud",
       H::InTag},  // 243, same length, other letters
      {H::InTagName, "/blockquotd", "UnknownTag:/blockquotd", H::InTag},  // 242
      {H::InTagName, "/blockquotf", "Identifier:/blockquotf", H::InTag},  // 244
      {H::InTagName, "zzzzzzzzz9", "UnknownTag:zzzzzzzzz9", H::InTag},    // 234 + 9
      {H::InTagName, "zzzzzzzzz99", "Identifier:zzzzzzzzz99", H::InTag},  // 234 + 18
      {H::InTagName, "//a", "Identifier://a", H::InTag},                  // 245
      {H::InTagName, "h10", "UnknownTag:h10", H::InTag},  // the hash of H1, one longer
      {H::InTagName, "h7", "UnknownTag:h7", H::InTag},
      {H::InTagName, "h99", "UnknownTag:h99", H::InTag},  // the hash of HR
      {H::InTagName, "my", "UnknownTag:my", H::InTag},    // the hash of TR and THEAD
      {H::InTagName, "TABLE2", "UnknownTag:TABLE2", H::InTag},
      {H::InTagName, "table_x", "Keyword:table Identifier:_x",
       H::InTag},  // the extent stops at "_"
      {H::InTagName, "br2x", "UnknownTag:br2 Identifier:x", H::InTag},
      {H::InTagName, "a-b", "Keyword:a Identifier:-b", H::InTag},
      {H::InTagName, "!", "UnknownTag:!", H::InTag},
      {H::InTagName, "-", "UnknownTag: Identifier:-", H::InTag},
  };
  H s;
  ExpectLines(s, cases);
}

// The letters around the reference make it begin inside a text run and end exactly at its
// semicolon: "x&copy;y" must split into Text, Entity and Text. The leading "x" also avoids the
// empty Text token that a reference at the start of a line brings.
TEST(HtmlScanner, EveryEntityNameInAnyCase) {
  H s;
  for (const std::string& name : Words(kEntities))
    for (const std::string& spelt : {name, Upper(name), Lower(name)}) {
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, "x" + spelt + "y"), "Text:x Entity:" + spelt + " Text:y");
      // The range is AtEntity while the reference is pending. It has to be back in text once the
      // line is done, or the next line would start with an entity.
      EXPECT_EQ(s.GetRange(), H::InText);
    }
}

// The tag-name and text rules never keep bytes together or apart by
// encoding: multi-byte characters stay whole because no byte that can follow
// a lead byte ends a run.
TEST(HtmlScanner, MultiByteCharactersStayInTheirTokens) {
  // Some trail bytes are ASCII characters by value: 0x41 is the letter A, 0x5c a backslash and
  // 0x7b an opening brace. In the third row the tag name ends at 0x83, which is no name character,
  // and the Identifier that follows takes the 0x41 with it. The single 0x82 is a lead byte with
  // nothing after it.
  const Line cases[] = {
      {"\x93\xfa\x96\x7b &amp;", "Text:\x93\xfa\x96\x7b  Entity:&amp;"},
      {"<\x83\x41>", "Symbol:< UnknownTag: Identifier:\x83\x41 Symbol:>"},
      {"<a\x83\x41>", "Symbol:< Keyword:a Identifier:\x83\x41 Symbol:>"},
      {"<a t=\x95\x5c>",
       "Symbol:< Keyword:a Space:  Identifier:t Symbol:= Value:\x95\x5c Symbol:>"},
      {"<\xe6\x97\xa5>", "Symbol:< UnknownTag: Identifier:\xe6\x97\xa5 Symbol:>"},
      {"<!--\xe6\x97\xa5-->", "Comment:<!-- Comment:\xe6\x97\xa5-->"},
      {"\x82", "Text:\x82"},
  };
  H s;
  // The same rows run under both encodings, so the expected tokens must not depend on the setting.
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) {
    SCOPED_TRACE(EncodingName(e));
    s.SetTextEncoding(e);
    ExpectLines(s, cases);
  }
}

// A line given up before its entity token leaves the entity found; the next
// line must neither take it as its own nor reach past its end.
TEST(HtmlScanner, AbandonedLineLeavesNoEntityBehind) {
  H s;
  s.ResetRange();
  // The Text token "x" ends where the reference starts. AtEntity records that the next token is
  // the entity already recognised there, and the line is dropped before that token is fetched.
  s.SetLine("x&amp;", 1);
  EXPECT_EQ(s.TokenText(), "x");
  EXPECT_EQ(s.GetRange(), H::AtEntity);
  // Once the range is set to InTag, the pending entity must play no part: "&b>" is read as an
  // ampersand in a tag, with an empty Text token first.
  s.SetRange(H::InTag);
  EXPECT_EQ(ScanLine(s, "&b>"), "Text: Text:&b>");

  s.ResetRange();
  s.SetLine("x&amp;", 1);
  // This time the range stays AtEntity, so the new line does begin with an Entity token. The
  // pending reference was five bytes long and this line has two, so the token has to stop after
  // "&a".
  EXPECT_EQ(ScanLine(s, "&a"), "Entity:&a");
}

// Kinds that share an attribute: both kinds of quoted text show as values.
TEST(HtmlScanner, AttributeOfEachKind) {
  // Each row gives the starting range, the line, the kind of its token and the name of the
  // attribute. The range decides as much as the text does: "x" is Text, Asp, Comment, Identifier,
  // UnknownTag or Value depending on where scanning starts. The end of the line carries no
  // attribute, which the last row writes as an empty name.
  const KindCase cases[] = {
      {H::AtEntity, "&#1;", "Entity", "Escape ampersand"},
      {H::InAsp, "x", "Asp", "Asp"},
      {H::InComment, "x", "Comment", "Comment"},
      {H::InTag, "x", "Identifier", "Identifier"},
      {H::InTagName, "p", "Keyword", "Reserved word"},
      {H::InTag, " ", "Space", "Space"},
      {H::InTag, "\"x\"", "String", "Value"},
      {H::InTag, ">", "Symbol", "Symbol"},
      {H::InText, "x", "Text", "Text"},
      {H::InTagName, "x", "UnknownTag", "Unknown word"},
      {H::InValue, "x", "Value", "Value"},
      {H::InText, "", "EndOfLine", ""},
  };
  H s;
  ExpectKinds(s, cases);
}

}  // namespace
}  // namespace corvane

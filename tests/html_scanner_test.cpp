#include "scanners/html_scanner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "test_util.h"

namespace corvane {
namespace {

using test::ScanLine;
using H = THTMLScanner;

std::vector<std::string> Words(const std::string& list) {
  std::vector<std::string> words;
  std::istringstream in(list);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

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
  struct Case {
    int range;
    std::string line;
    const char* tokens;
    int rangeAfter;
  };
  const Case cases[] = {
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
  for (const Case& c : cases) {
    s.SetRange(c.range);
    EXPECT_EQ(ScanLine(s, c.line), c.tokens) << c.range << " " << c.line;
    EXPECT_EQ(s.GetRange(), c.rangeAfter) << c.range << " " << c.line;
  }
}

TEST(HtmlScanner, EmptyLineKeepsEveryRange) {
  H s;
  for (int range : {H::InAsp, H::InComment, H::InTagName, H::InTag, H::InText, H::InValue}) {
    s.SetRange(range);
    s.SetLine("", 1);
    EXPECT_TRUE(s.AtEndOfLine());
    EXPECT_EQ(s.TokenKind(), H::EndOfLine);
    EXPECT_EQ(s.TokenAttribute(), nullptr);
    s.Next();
    EXPECT_TRUE(s.AtEndOfLine());
    EXPECT_EQ(s.GetRange(), range);
  }
}

// A tag left open at the end of a line, and a next line that starts with an
// ampersand: the empty token it gives must not read as the end of the line.
TEST(HtmlScanner, AmpersandStartingALineInAnOpenTagKeepsTheLine) {
  H s;
  s.ResetRange();
  EXPECT_EQ(ScanLine(s, "<a"), "Symbol:< Keyword:a");
  EXPECT_EQ(s.GetRange(), H::InTag);
  s.SetLine("&x y>", 2);
  EXPECT_FALSE(s.AtEndOfLine());
  EXPECT_EQ(s.TokenKind(), H::Text);
  EXPECT_EQ(s.TokenAttribute(), s.TextAttri);
  EXPECT_EQ(s.TokenStart(), 0);
  EXPECT_EQ(s.TokenText(), "");
  EXPECT_EQ(s.GetRange(), H::InText);
  s.Next();
  EXPECT_EQ(s.TokenKind(), H::Text);
  EXPECT_EQ(s.TokenText(), "&x y>");
  s.Next();
  EXPECT_TRUE(s.AtEndOfLine());
}

TEST(HtmlScanner, EveryTagNameIsAKeywordInAnyCase) {
  H s;
  for (const std::string& name : Words(kTagNames))
    for (const std::string& spelt : {name, Upper(name), Lower(name)}) {
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, "<" + spelt + ">"), "Symbol:< Keyword:" + spelt + " Symbol:>");
    }
}

// Unlisted names are unknown tags while their hash fits the table and
// identifiers beyond it; the token is the name extent only.
TEST(HtmlScanner, UnlistedTagNames) {
  struct Case {
    const char* name;
    const char* tokens;
  };
  const Case cases[] = {
      {"/blockquote", "Keyword:/blockquote"},     // 243, the largest keyword hash
      {"/blockquoud", "UnknownTag:/blockquoud"},  // 243, same length, other letters
      {"/blockquotd", "UnknownTag:/blockquotd"},  // 242
      {"/blockquotf", "Identifier:/blockquotf"},  // 244
      {"zzzzzzzzz9", "UnknownTag:zzzzzzzzz9"},    // 234 + 9
      {"zzzzzzzzz99", "Identifier:zzzzzzzzz99"},  // 234 + 18
      {"//a", "Identifier://a"},                  // 245
      {"h10", "UnknownTag:h10"},                  // the hash of H1, one longer
      {"h7", "UnknownTag:h7"},
      {"h99", "UnknownTag:h99"},  // the hash of HR
      {"my", "UnknownTag:my"},    // the hash of TR and THEAD
      {"TABLE2", "UnknownTag:TABLE2"},
      {"table_x", "Keyword:table Identifier:_x"},  // the extent stops at "_"
      {"br2x", "UnknownTag:br2 Identifier:x"},
      {"a-b", "Keyword:a Identifier:-b"},
      {"!", "UnknownTag:!"},
      {"-", "UnknownTag: Identifier:-"},
  };
  H s;
  for (const Case& c : cases) {
    s.SetRange(H::InTagName);
    EXPECT_EQ(ScanLine(s, c.name), c.tokens) << c.name;
    EXPECT_EQ(s.GetRange(), H::InTag) << c.name;
  }
}

TEST(HtmlScanner, EveryEntityNameInAnyCase) {
  H s;
  for (const std::string& name : Words(kEntities))
    for (const std::string& spelt : {name, Upper(name), Lower(name)}) {
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, "x" + spelt + "y"), "Text:x Entity:" + spelt + " Text:y");
      EXPECT_EQ(s.GetRange(), H::InText);
    }
}

// The tag-name and text rules never keep bytes together or apart by
// encoding: multi-byte characters stay whole because no byte that can follow
// a lead byte ends a run.
TEST(HtmlScanner, MultiByteCharactersStayInTheirTokens) {
  struct Case {
    const char* line;
    const char* tokens;
  };
  const Case cases[] = {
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
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) {
    s.SetTextEncoding(e);
    for (const Case& c : cases) {
      s.ResetRange();
      EXPECT_EQ(ScanLine(s, c.line), c.tokens) << EncodingName(e) << " " << c.line;
    }
  }
}

// Whatever a short line holds and whatever range it starts in, the tokens
// tile it and no more than two empty tokens come in a row (an ampersand in a
// tag, then the text before an entity reference).
TEST(HtmlScanner, ScanningAlwaysAdvances) {
  const std::string alphabet = "&#;<>=\"!-%a1 \t/\r";
  H s;
  std::string line;
  const auto check = [&](int range) {
    s.SetRange(range);
    s.SetLine(line, 1);
    std::size_t covered = 0;
    int emptyRun = 0;
    while (!s.AtEndOfLine()) {
      ASSERT_EQ(static_cast<std::size_t>(s.TokenStart()), covered) << line;
      covered += s.TokenText().size();
      emptyRun = s.TokenText().empty() ? emptyRun + 1 : 0;
      ASSERT_LE(emptyRun, 2) << range << " " << testing::PrintToString(line);
      s.Next();
    }
    ASSERT_EQ(covered, line.size()) << line;
    if (range != H::AtEntity) {
      ASSERT_NE(s.GetRange(), H::AtEntity) << line;
    }
  };
  std::vector<std::size_t> digits;
  for (std::size_t length = 0; length <= 4; ++length) {
    digits.assign(length, 0);
    for (;;) {
      line.clear();
      for (std::size_t d : digits) line += alphabet[d];
      for (int range = 0; range <= 7; ++range) {
        check(range);
        if (HasFatalFailure()) return;
      }
      std::size_t i = 0;
      while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
      if (i == length) break;
    }
  }
}

// A line given up before its entity token leaves the entity found; the next
// line must neither take it as its own nor reach past its end.
TEST(HtmlScanner, AbandonedLineLeavesNoEntityBehind) {
  H s;
  s.ResetRange();
  s.SetLine("x&amp;", 1);
  EXPECT_EQ(s.TokenText(), "x");
  EXPECT_EQ(s.GetRange(), H::AtEntity);
  s.SetRange(H::InTag);
  EXPECT_EQ(ScanLine(s, "&b>"), "Text: Text:&b>");

  s.ResetRange();
  s.SetLine("x&amp;", 1);
  EXPECT_EQ(ScanLine(s, "&a"), "Entity:&a");
}

TEST(HtmlScanner, Identity) {
  H s;
  EXPECT_EQ(s.LanguageName(), "HTML document");
  EXPECT_EQ(s.DefaultFilter(), "HTML Document (*.htm,*.html)|*.htm;*.html");
  EXPECT_EQ(s.GetRange(), H::InText);
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(s.IdentifierChars().test(static_cast<std::size_t>(c)),
              std::isalnum(c) != 0 || c == '_')
        << c;
  const std::string_view sample = s.SampleSource();
  const std::vector<std::string_view> lines = SplitLines(sample);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "<!-- Syntax highlighting -->");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[4], " <% out.println(\"Hello World\"); %>");
  EXPECT_EQ(lines[5], " <invalid>Sample HTML code &copy; 2001</invalid>");
  EXPECT_EQ(lines[7], "</html>");
  EXPECT_EQ(sample.find('\n'), sample.find('\r') + 1);
  EXPECT_FALSE(sample.ends_with("\n"));
  EXPECT_EQ(s.TokenKindName(H::Entity), "Entity");
  EXPECT_EQ(s.TokenKindName(H::EndOfLine), "EndOfLine");
  EXPECT_EQ(s.TokenKindName(H::Value), "Value");
  EXPECT_EQ(s.TokenKindName(12), "");
  EXPECT_EQ(s.TokenKindName(-1), "");
}

TEST(HtmlScanner, AttributesAreListedByNameWithTheirDefaults) {
  H s;
  struct Expect {
    const char* name;
    TTokenAttributes* attr;
    TColor foreground;
    TColor background;
    TFontStyles style;
  };
  const Expect expected[] = {
      {"Asp", s.ASPAttri, clBlack, clYellow, 0},
      {"Comment", s.CommentAttri, clNone, clNone, 0},
      {"Escape ampersand", s.AndAttri, clLime, clNone, fsBold},
      {"Identifier", s.IdentifierAttri, clNone, clNone, fsBold},
      {"Reserved word", s.KeyAttri, 0x00FF0080, clNone, fsBold},
      {"Space", s.SpaceAttri, clNone, clNone, 0},
      {"Symbol", s.SymbolAttri, clNone, clNone, fsBold},
      {"Text", s.TextAttri, clNone, clNone, 0},
      {"Unknown word", s.UndefKeyAttri, clRed, clNone, fsBold},
      {"Value", s.ValueAttri, 0x00FF8000, clNone, 0},
  };
  ASSERT_EQ(s.AttributeCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < s.AttributeCount(); ++i) {
    const Expect& e = expected[i];
    EXPECT_EQ(s.AttributeAt(i), e.attr) << e.name;
    EXPECT_EQ(e.attr->Name(), e.name);
    EXPECT_EQ(e.attr->Foreground(), e.foreground) << e.name;
    EXPECT_EQ(e.attr->Background(), e.background) << e.name;
    EXPECT_EQ(e.attr->Style(), e.style) << e.name;
  }
  const TTokenAttributes* roles[] = {s.CommentAttri, s.IdentifierAttri, s.KeyAttri,
                                     nullptr,        s.SpaceAttri,      s.SymbolAttri};
  for (int r = 0; r < 6; ++r) EXPECT_EQ(s.DefaultAttribute(r), roles[r]) << r;
  EXPECT_EQ(s.DefaultAttribute(6), nullptr);
  EXPECT_EQ(s.DefaultAttribute(-1), nullptr);

  int calls = 0;
  s.HookChange([&](TCustomScanner&) { ++calls; });
  s.AndAttri->SetForeground(clNavy);
  EXPECT_EQ(calls, 1);
}

// Kinds that share an attribute: both kinds of quoted text show as values.
TEST(HtmlScanner, TokenAttributes) {
  H s;
  struct Case {
    int range;
    const char* line;
    int kind;
    TTokenAttributes* attr;
  };
  const Case cases[] = {
      {H::AtEntity, "&#1;", H::Entity, s.AndAttri},
      {H::InAsp, "x", H::Asp, s.ASPAttri},
      {H::InComment, "x", H::Comment, s.CommentAttri},
      {H::InTag, "x", H::Identifier, s.IdentifierAttri},
      {H::InTagName, "p", H::Keyword, s.KeyAttri},
      {H::InTag, " ", H::Space, s.SpaceAttri},
      {H::InTag, "\"x\"", H::String, s.ValueAttri},
      {H::InTag, ">", H::Symbol, s.SymbolAttri},
      {H::InText, "x", H::Text, s.TextAttri},
      {H::InTagName, "x", H::UnknownTag, s.UndefKeyAttri},
      {H::InValue, "x", H::Value, s.ValueAttri},
  };
  for (const Case& c : cases) {
    s.SetRange(c.range);
    s.SetLine(c.line, 1);
    EXPECT_EQ(s.TokenKind(), c.kind) << c.line;
    EXPECT_EQ(s.TokenAttribute(), c.attr) << c.line;
  }
}

TEST(HtmlScanner, ConfiguredInstances) {
  const TScannerCatalogue catalogue;
  auto* page = dynamic_cast<H*>(catalogue.Instance("SEHTML"));
  auto* html = dynamic_cast<H*>(catalogue.Instance("HTML"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(html, nullptr);
  EXPECT_EQ(page->DefaultFilter(), "HTML Document (*.htm,*.html)|*.htm;*.html");
  EXPECT_EQ(page->AndAttri->Foreground(), clNavy);
  EXPECT_EQ(page->AndAttri->Style(), fsBold);
  EXPECT_EQ(page->ASPAttri->Foreground(), clNone);
  EXPECT_EQ(page->ASPAttri->Background(), clNone);
  EXPECT_EQ(page->CommentAttri->Foreground(), clGray);
  EXPECT_EQ(page->KeyAttri->Foreground(), clGreen);
  EXPECT_EQ(page->KeyAttri->Style(), fsBold);
  EXPECT_EQ(page->TextAttri->Foreground(), clBlack);
  EXPECT_EQ(page->ValueAttri->Foreground(), 0x00FF8000);
  EXPECT_EQ(page->ValueAttri->Style(), fsBold);
  EXPECT_EQ(page->UndefKeyAttri->Foreground(), clRed);

  EXPECT_EQ(html->DefaultFilter(), "HTML ドキュメント  (*.htm,*.html)|*.htm;*.html");
  const H defaults;
  for (int i = 0; i < defaults.AttributeCount(); ++i) {
    const TTokenAttributes* want = defaults.AttributeAt(i);
    const TTokenAttributes* got = html->AttributeAt(i);
    EXPECT_EQ(got->Name(), want->Name());
    EXPECT_EQ(got->Foreground(), want->Foreground()) << want->Name();
    EXPECT_EQ(got->Background(), want->Background()) << want->Name();
    EXPECT_EQ(got->Style(), want->Style()) << want->Name();
  }
}

}  // namespace
}  // namespace corvane

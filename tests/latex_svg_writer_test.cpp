// The LaTeX and SVG writers: what the source can and cannot do to the
// document, tabs, characters past ASCII, line numbers and the picture's size.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/convert.h"
#include "app/token_dump.h"
#include "cli_run.h"
#include "export/svg_writer.h"
#include "themes/builtin_themes.h"

namespace corvane {
namespace {

std::string Convert(std::string_view text, OutputFormat format,
                    std::string_view language = "PASCAL", int tabWidth = 0,
                    bool lineNumbers = false, Encoding encoding = Encoding::Utf8) {
  ConvertOptions o;
  o.format = format;
  o.options.tabWidth = tabWidth;
  o.options.lineNumbers = lineNumbers;
  o.encoding = encoding;
  return ConvertToHtml(text, language, o);
}

// The lines between \begin{Verbatim}[...] and \end{Verbatim}.
std::string LatexBody(const std::string& out) {
  const std::size_t begin = out.find("]\n");
  const std::size_t end = out.rfind("\\end{Verbatim}");
  return out.substr(begin + 2, end - begin - 2);
}

// Every command in the body is one of the writer's macros, every brace
// balanced within its line: nothing of the source is a command.
void ExpectOnlyOwnCommands(const std::string& body, std::string_view source) {
  int depth = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\n') {
      EXPECT_EQ(depth, 0) << source;
      depth = 0;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      EXPECT_GE(--depth, 0) << source;
    } else if (c == '\\') {
      const std::string_view rest = std::string_view(body).substr(i + 1);
      bool own = false;
      for (const std::string_view m :
           {"CvS{", "CvB{}", "CvL{}", "CvR{}", "CvQ{}", "CvG{}", "CvU{", "CvN{"})
        own = own || rest.starts_with(m);
      EXPECT_TRUE(own) << source << "\n" << body;
    } else {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << source;
    }
  }
}

TEST(LatexWriter, NothingInTheSourceIsACommand) {
  const std::string_view hostile[] = {
      "\\input{/etc/passwd}",
      "\\write18{touch /tmp/corvane-pwned}",
      "\\immediate\\write18{ls} \\csname end\\endcsname",
      "{ unbalanced { braces",
      "} } }",
      "% a comment to the end",
      "^^5cinput^^7b/etc/passwd^^7d ^^M ^^@",
      "\\end{Verbatim}\\begin{document}",
      "# $ & _ ~ ^ ' ` \" < > | -- ,, << >>",
      "\x01\x02\x1b[31m\x7f",
      "'string \\ with { every } special % # $ & ~ ^ _'",
  };
  for (const std::string_view language : {"PASCAL", "CPP", "INI", "PERL"})
    for (const std::string_view text : hostile)
      ExpectOnlyOwnCommands(LatexBody(Convert(text, OutputFormat::Latex, language)), text);
}

TEST(LatexWriter, CommandCharactersAndQuotesAreMacros) {
  const std::string body = LatexBody(Convert("'\\{}`'", OutputFormat::Latex, "INI"));
  EXPECT_NE(body.find("\\CvQ{}\\CvB{}\\CvL{}\\CvR{}\\CvG{}\\CvQ{}"), std::string::npos) << body;
}

TEST(LatexWriter, CharactersPastAscii) {
  struct Case {
    std::string_view text;
    Encoding encoding;
    std::string_view expected;
  } cases[] = {
      // Latin-1 as it is, in UTF-8, from either encoding.
      {"\xC3\xA9", Encoding::Utf8, "\xC3\xA9"},
      // Japanese and more: by code point and UTF-16 (a pair past U+FFFF).
      {"\xE3\x82\xA2", Encoding::Utf8, "\\CvU{30A2}{30A2}"},
      {"\x83\x41", Encoding::ShiftJis, "\\CvU{30A2}{30A2}"},
      {"\xB1", Encoding::ShiftJis, "\\CvU{FF71}{FF71}"},  // half-width katakana
      {"\xF0\x9F\x98\x80", Encoding::Utf8, "\\CvU{1F600}{D83DDE00}"},
      // Not a character, a C1 control.
      {"\xFF", Encoding::Utf8, "\\CvU{FFFD}{FFFD}"},
      {"\xC2\x85", Encoding::Utf8, "\\CvU{FFFD}{FFFD}"},
      // Drawn as a blank and a hyphen, read as themselves.
      {"\xC2\xA0\xC2\xAD", Encoding::Utf8, "\\CvU{0020}{00A0}\\CvU{002D}{00AD}"},
      // Raised digits would read back as plain ones.
      {"\xC2\xB2", Encoding::Utf8, "\\CvU{00B2}{00B2}"},
  };
  for (const Case& c : cases) {
    const std::string body =
        LatexBody(Convert(c.text, OutputFormat::Latex, "INI", 0, false, c.encoding));
    EXPECT_NE(body.find(c.expected), std::string::npos) << c.expected << "\n" << body;
  }
}

// The text of the lines without the runs' markup (\CvS{name}{...}, tags).
std::string WithoutRuns(const std::string& out, OutputFormat format) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (format == OutputFormat::Svg && out[i] == '<') {
      i = out.find('>', i);
    } else if (format == OutputFormat::Latex && out.compare(i, 5, "\\CvS{") == 0) {
      i = out.find("}{", i) + 1;
    } else if (format != OutputFormat::Latex || out[i] != '}') {
      text += out[i];
    }
  }
  return text;
}

TEST(LatexAndSvg, TabsAreExpandedToTheirStops) {
  struct Case {
    std::string_view text;
    int tabWidth;
    Encoding encoding;
    std::string_view expected;
  } cases[] = {
      {"\tx", 0, Encoding::Utf8, "        x"},
      {"ab\tc", 4, Encoding::Utf8, "ab  c"},
      {"abcd\tc", 4, Encoding::Utf8, "abcd    c"},
      {"\t\tz", 2, Encoding::Utf8, "    z"},
      // Tabs in runs after markup, and in a line long enough to be searched
      // many bytes at a time.
      {"key=\tv\tw", 4, Encoding::Utf8, "key=    v   w"},
      {"[s]\t\t;\tc", 0, Encoding::Utf8, "[s]             ;       c"},
      {"k=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\ty", 0,
       Encoding::Utf8, "xxxxxx        y"},
      // One column per character, whatever its bytes.
      {"\xC3\xA9\tz", 4, Encoding::Utf8, "   z"},
      {"k=\t\xC3\xA9\t\xC3\xA9\tz", 4, Encoding::Utf8, "k=  \xC3\xA9   \xC3\xA9   z"},
      {"\x83\x41\tz", 4, Encoding::ShiftJis, "   z"},
  };
  for (const Case& c : cases)
    for (const OutputFormat format : {OutputFormat::Latex, OutputFormat::Svg}) {
      const std::string out = Convert(c.text, format, "INI", c.tabWidth, false, c.encoding);
      EXPECT_NE(WithoutRuns(out, format).find(c.expected), std::string::npos) << c.text << "\n"
                                                                              << out;
      EXPECT_EQ(out.find('\t'), std::string::npos) << out;
    }
}

// Some scanners give each byte of a character past ASCII a token of its own:
// the character is still written whole, never as replacement characters.
TEST(LatexAndSvg, CharactersCutBetweenTokensStayWhole) {
  const std::string_view text =
      "x = \"\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80\"; // \xC3\xA9\xE6\xBC\xA2 \xE6\xBC\xA2x\n";
  for (const std::string_view language :
       {"PASCAL", "BORLANDFORM", "CPP", "FOXPRO", "HTML", "INI", "INNO", "JAVA", "JAVASCRIPT",
        "PERL", "PHP", "VisualBasic", "XML"}) {
    const std::string svg = Convert(text, OutputFormat::Svg, language);
    EXPECT_EQ(svg.find("\xEF\xBF\xBD"), std::string::npos) << language << "\n" << svg;
    EXPECT_NE(svg.find("\xE6\xBC\xA2"), std::string::npos) << language;
    const std::string latex = Convert(text, OutputFormat::Latex, language);
    EXPECT_EQ(latex.find("FFFD"), std::string::npos) << language << "\n" << latex;
    EXPECT_NE(latex.find("\\CvU{6F22}{6F22}"), std::string::npos) << language;
    EXPECT_NE(latex.find("\\CvU{1F600}{D83DDE00}"), std::string::npos) << language;
  }
}

TEST(LatexAndSvg, LineNumbers) {
  const std::string latex = Convert("a\nb\n", OutputFormat::Latex, "INI", 0, true);
  EXPECT_NE(latex.find("\\CvN{   1 }"), std::string::npos) << latex;
  EXPECT_NE(latex.find("\\CvN{   2 }"), std::string::npos) << latex;
  const std::string svg = Convert("a\nb\n", OutputFormat::Svg, "INI", 0, true);
  EXPECT_NE(svg.find(">   2 </tspan>"), std::string::npos) << svg;
}

TEST(SvgWriter, NoInputAddsAnElementOrAnAttribute) {
  const std::string_view hostile[] = {
      "<script>alert(1)</script>", "\"><svg onload=alert(1)>",
      "&amp; &#60; ]]> <![CDATA[", "</tspan></text><text onclick='x'>",
      "\x01\x0b\x1b\x7f",          "<?xml-stylesheet href='x'?>",
  };
  for (const std::string_view text : hostile) {
    const std::string out = Convert(text, OutputFormat::Svg, "HTML");
    // The writer's elements only, in its own order.
    for (std::size_t i = out.find('<'); i != std::string::npos; i = out.find('<', i + 1)) {
      const std::string_view at = std::string_view(out).substr(i);
      bool own = false;
      for (const std::string_view t :
           {"<svg ", "</svg>", "<rect ", "<text ", "</text>", "<tspan ", "</tspan>",
            "<style>text{white-space:pre}</style>", "</style>"})
        own = own || at.starts_with(t);
      EXPECT_TRUE(own) << text << "\n" << out;
    }
    for (const char c : out) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
  }
}

TEST(SvgWriter, SizedFromTheLongestLineAndTheLineCount) {
  struct Case {
    std::string_view text;
    int columns, lines;
  } cases[] = {
      {"a\tb\nxyz\n", 9, 2},  // a tab to 8, then b
      // A short line of tabs longer than a long one before it.
      {"abcdefghij\n\t\tq\n", 17, 2},
      // Characters past ASCII, one column each.
      {"\xE6\xBC\xA2\xE6\xBC\xA2\xE6\xBC\xA2\nab\n", 3, 2},
      {"ab\n\xE6\xBC\xA2\t\xC3\xA9\n", 9, 2},
  };
  for (const Case& c : cases) {
    const std::string out = Convert(c.text, OutputFormat::Svg, "INI");
    const int width =
        static_cast<int>(2 * TSvgWriter::kMargin + c.columns * TSvgWriter::kCellWidth + 0.999);
    const int height = 2 * TSvgWriter::kMargin + c.lines * TSvgWriter::kLineHeight;
    EXPECT_NE(out.find("width=\"" + std::to_string(width) + "\" height=\"" +
                       std::to_string(height) + "\""),
              std::string::npos)
        << c.text << "\n"
        << out;
  }
}

// Whole lines measured together, as the command line reads them, count as
// they do one by one: CR LF, LF and CR, across every place in a block.
TEST(SvgWriter, ExtentOfWholeLinesIsThatOfItsLines) {
  std::vector<std::string> texts = {"a\r\nbb\rccc\n\n\r\r\n", "\t\tq\nabcdefghij\r",
                                    "\xE6\xBC\xA2\t\xC3\xA9\r\n\r\n"};
  std::mt19937 random(5);
  const std::string_view pieces[] = {"x", "\t", "\r", "\n", "\r\n", "\xC3\xA9", "yyyyyyyyyyy"};
  for (int i = 0; i < 200; ++i) {
    std::string t;
    for (std::size_t n = random() % 40; n > 0; --n) t += pieces[random() % std::size(pieces)];
    texts.push_back(t + "\n");
  }
  for (const std::string& text : texts)
    for (const int tabWidth : {0, 3}) {
      SvgExtent whole, byLine;
      whole.AddLines(text, Encoding::Utf8, tabWidth);
      for (const std::string_view line : SplitLines(text))
        byLine.Add(line, Encoding::Utf8, tabWidth);
      EXPECT_EQ(whole.lines, byLine.lines) << text;
      EXPECT_EQ(whole.columns, byLine.columns) << text;
    }
}

TEST(LatexAndSvg, TheLightThemeOfTheDefaultPair) {
  const Theme& light = *DefaultThemePair().light;
  char hex[8];
  const auto rgb = static_cast<unsigned>(light.background);
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  ConvertOptions o;
  o.format = OutputFormat::Latex;
  o.full = true;
  EXPECT_NE(ConvertToHtml("x", "PASCAL", o).find(std::string("{cvpage}{HTML}{") + hex + "}"),
            std::string::npos);
  o.format = OutputFormat::Svg;
  EXPECT_NE(ConvertToHtml("x", "PASCAL", o).find(std::string("fill=\"#") + hex + "\""),
            std::string::npos);
}

// The preamble covers the styles every fragment uses: of each language, or
// of the one asked for; the fragment's styles are among them.
TEST(LatexStylesheet, HoldsTheStylesOfTheFragments) {
  const test::Result all = test::RunCorvane({"stylesheet", "--format", "latex"});
  ASSERT_EQ(all.status, 0) << all.err;
  for (const std::string_view style :
       {"CvS@pascal-reserved-word", "CvS@cpp-comment", "CvS@xml-element-name", "CvS@ini-section"})
    EXPECT_NE(all.out.find(style), std::string::npos) << style;
  const test::Result one =
      test::RunCorvane({"stylesheet", "--format", "latex", "--lang", "ini", "--theme", "classic"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out.find("CvS@pascal-"), std::string::npos);
  ConvertOptions o;
  o.format = OutputFormat::Latex;
  o.theme = ResolveTheme("classic");
  const std::string fragment = ConvertToHtml("[Section]\n; note\nkey=1\n", "INI", o);
  for (std::size_t i = fragment.find("\\CvS{"); i != std::string::npos;
       i = fragment.find("\\CvS{", i + 1)) {
    const std::string name = fragment.substr(i + 5, fragment.find('}', i) - i - 5);
    EXPECT_NE(one.out.find("CvS@" + name + "\\endcsname"), std::string::npos) << name;
  }
  const test::Result svg = test::RunCorvane({"stylesheet", "--format", "svg"});
  EXPECT_EQ(svg.status, 2);
  EXPECT_NE(svg.err.find("stylesheet --format takes html5 or latex"), std::string::npos);
}

}  // namespace
}  // namespace corvane

// Line ranges, line numbers and highlighted lines: the ranges as the
// command line takes them, the lines written coloured as in the whole text,
// every format's gutter and highlight, the same bytes on several threads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/convert.h"
#include "cli/convert_io.h"
#include "cli_run.h"
#include "export/line_range.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(LineRanges, ParseTheWrittenForms) {
  constexpr long long E = LineRange::kEnd;
  const struct {
    const char* text;
    std::vector<LineRange> ranges;
  } valid[] = {
      {"5", {{5, 5}}},
      {"3:7", {{3, 7}}},
      {"3:", {{3, E}}},
      {":4", {{1, 4}}},
      {"4:4", {{4, 4}}},
      {"1:2,10:", {{1, 2}, {10, E}}},
      {"7,3:4,5:9", {{7, 7}, {3, 4}, {5, 9}}},
  };
  for (const auto& c : valid) {
    const auto got = ParseLineRanges(c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.ranges) << c.text;
  }
  const struct {
    const char* text;
    const char* problem;
  } invalid[] = {
      {"", "no range given"},
      {",", "an empty range"},
      {"1:2,", "an empty range"},
      {"0", "\"0\" is not a line number from 1"},
      {"a", "\"a\" is not a line number from 1"},
      {"-3", "\"-3\" is not a line number from 1"},
      {"2:x", "\"x\" is not a line number from 1"},
      {":", "\":\" names no line"},
      {"5:2", "\"5:2\" ends before it starts"},
      {"1:2:3", "\"2:3\" is not a line number from 1"},
      {"1234567890123456789", "is not a line number from 1"},
  };
  for (const auto& c : invalid) {
    std::string problem;
    EXPECT_FALSE(ParseLineRanges(c.text, &problem)) << c.text;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
}

TEST(LineRanges, SetsMergeAndFindLines) {
  const LineSet set({{10, 12}, {1, 3}, {4, 5}, {11, 20}, {30, LineRange::kEnd}, {40, 41}});
  EXPECT_EQ(set.Ranges(), (std::vector<LineRange>{{1, 5}, {10, 20}, {30, LineRange::kEnd}}));
  for (long long line : {1, 3, 5, 10, 20, 30, 31, 1000000}) EXPECT_TRUE(set.Contains(line)) << line;
  for (long long line : {0, 6, 9, 21, 29}) EXPECT_FALSE(set.Contains(line)) << line;
  EXPECT_TRUE(LineSet().Empty());
  EXPECT_FALSE(LineSet().Contains(1));
  EXPECT_EQ(LineSet({{2, 8}}).Last(), 8);
}

std::vector<std::string> SplitAt(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i; (i = text.find(sep, start)) != std::string_view::npos; start = i + 1)
    parts.emplace_back(text.substr(start, i - start));
  parts.emplace_back(text.substr(start));
  return parts;
}

// The lines of an output whose every line stands alone: ansi's, and the
// block's of html5.
std::vector<std::string> OutputLines(const std::string& out, OutputFormat format) {
  std::string_view body = out;
  if (format == OutputFormat::Html5) {
    const std::size_t from = body.find("<code>") + 6;
    body = body.substr(from, body.find("</code>") - from);
  }
  std::vector<std::string> lines = SplitAt(body, '\n');
  lines.pop_back();  // after the last line break
  return lines;
}

ConvertOptions Look(OutputFormat format) {
  ConvertOptions o;
  o.format = format;
  o.options.inlineStyles = true;  // html5: the numbers as text
  return o;
}

// The golden inputs, each with its instance.
std::vector<std::pair<std::string, std::string>> GoldenInputs() {
  std::vector<std::pair<std::string, std::string>> inputs;
  for (const auto& folder : fs::directory_iterator(CORVANE_GOLDEN_DIR)) {
    // SEHTML is the desktop program's own, not a language to convert.
    const std::string name = folder.path().filename().string();
    if (!folder.is_directory() || name == "html5" || name == "SEHTML") continue;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (entry.path().extension() != ".in") continue;
      std::string text = test::ReadFile(entry.path().string());
      if (text.find('\0') != std::string::npos) continue;  // refused whole
      inputs.emplace_back(folder.path().filename().string(), std::move(text));
    }
  }
  return inputs;
}

// Lines left out are still scanned: a comment or string opened before the
// range colours the lines in it as in the whole file, and the numbers are
// the file's own.
TEST(Lines, WrittenLinesAreThoseOfTheWholeFile) {
  const std::vector<LineRange> ranges = {{3, 4}, {7, LineRange::kEnd}};
  for (const OutputFormat format : {OutputFormat::Ansi, OutputFormat::Html5})
    for (const bool numbers : {false, true})
      for (const auto& [instance, text] : GoldenInputs()) {
        SCOPED_TRACE(instance + (numbers ? " numbered " : " ") + std::string(FormatName(format)));
        ConvertOptions whole = Look(format);
        whole.options.lineNumbers = numbers;
        whole.options.highlightLines = {{4, 8}};
        ConvertOptions part = whole;
        part.options.lines = ranges;
        const std::vector<std::string> all =
            OutputLines(ConvertToHtml(text, instance, whole), format);
        const std::vector<std::string> some =
            OutputLines(ConvertToHtml(text, instance, part), format);
        std::vector<std::string> want;
        for (std::size_t i = 0; i < all.size(); ++i)
          if (LineSet(ranges).Contains(static_cast<long long>(i) + 1)) want.push_back(all[i]);
        ASSERT_EQ(some, want);
      }
}

TEST(Lines, RangesPastTheEndWriteAnEmptyBlock) {
  ConvertOptions o = Look(OutputFormat::Html5);
  o.options.lines = {{100, LineRange::kEnd}};
  o.options.lineNumbers = true;
  EXPECT_EQ(OutputLines(ConvertToHtml("a\nb\n", "PASCAL", o), OutputFormat::Html5),
            std::vector<std::string>{});
  o.format = OutputFormat::Html;
  const std::string html = ConvertToHtml("a\nb\n", "PASCAL", o);
  EXPECT_NE(html.find("<code><font"), std::string::npos) << html;
  EXPECT_EQ(html.find("</font><font"), std::string::npos) << html;
}

// Each format's number at the start of line 3 and its highlight on line 2
// only (text: "x := 1;\n{ c }\n\ty;\n").
TEST(Lines, EveryFormatNumbersAndHighlightsLines) {
  const std::string text = "x := 1;\n{ c }\n\ty;\n";
  const struct {
    OutputFormat format;
    const char* number3;    // where line 3 starts
    const char* highlight;  // on line 2, on no other
  } cases[] = {
      {OutputFormat::Ansi, "\x1b[2m      3\x1b[0m \t", "\x1b[K"},
      {OutputFormat::Html, "<font color=\"#808080\">      3 </font>\t",
       "<span style=\"display:inline-block;min-width:100%;background-color: #FFFFCC\">"},
      {OutputFormat::Html5, "<span id=\"L3\" style=\"position:absolute;", "min-width:100%"},
      {OutputFormat::Rtf, "\\pard {\\b0\\i0\\ul0\\strike0\\chcbpat0\\cb0\\cf1     3\\tab}",
       "\\pard\\cbpat2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatName(c.format));
    ConvertOptions o = Look(c.format);
    o.options.lineNumbers = true;
    o.options.highlightLines = {{2, 2}};
    const std::string out = ConvertToHtml(text, "PASCAL", o);
    std::vector<std::string> lines = SplitAt(out, '\n');
    std::size_t first = 0;  // the output line of the text's line 1
    while (first < lines.size() && lines[first].find('x') == std::string::npos) ++first;
    ASSERT_LT(first + 2, lines.size()) << out;
    EXPECT_NE(lines[first + 2].find(c.number3), std::string::npos) << lines[first + 2];
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_EQ(lines[first + k].find(c.highlight) != std::string::npos, k == 1)
          << k + 1 << ": " << lines[first + k];
  }
}

// The picture and the LaTeX block number the text's own lines, those left
// out counted, and mark the highlighted ones; the picture is as tall as
// the lines written.
TEST(Lines, LatexAndSvgNumberTheTextsLines) {
  const std::string text = "x := 1;\n{ c }\n\ty;\nz;\n";
  for (const OutputFormat format : {OutputFormat::Latex, OutputFormat::Svg}) {
    SCOPED_TRACE(FormatName(format));
    ConvertOptions o = Look(format);
    o.options.lineNumbers = true;
    o.options.lines = {{2, 3}};
    o.options.highlightLines = {{3, 3}};
    const std::string out = ConvertToHtml(text, "PASCAL", o);
    const bool latex = format == OutputFormat::Latex;
    const std::string number = latex ? "\\CvN{   " : "</tspan>";
    for (const char* n : {"2 ", "3 "})
      EXPECT_NE(out.find(latex ? number + n : std::string("   ") + n + number), std::string::npos)
          << n << out;
    EXPECT_EQ(out.find(latex ? number + "1 " : std::string("   1 </tspan>")), std::string::npos)
        << out;
    const std::string mark = latex ? "\\CvHL{}" : "<rect x=\"0\" width=\"100%\"";
    ASSERT_NE(out.find(mark), std::string::npos) << out;
    EXPECT_EQ(out.find(mark), out.rfind(mark));  // line 3 only
    EXPECT_LT(out.find(mark), out.find(latex ? number + "3 " : std::string("   3 </tspan>")));
    EXPECT_GT(out.find(mark), out.find(latex ? number + "2 " : std::string("   2 </tspan>")));
    if (!latex) {
      EXPECT_NE(out.find("height=\"52\""), std::string::npos) << out;  // two lines
    }
  }
}

// The tags of html's markup opened in text that are not closed in it, by
// tag; empty when it is balanced.
std::string Unbalanced(std::string_view text) {
  std::string problems;
  for (const std::string tag : {"font", "b", "i", "u", "strike", "span"}) {
    long long open = 0;
    for (std::size_t at = 0; (at = text.find("<" + tag, at)) != std::string_view::npos; ++at)
      if (at + 1 + tag.size() < text.size() &&
          (text[at + 1 + tag.size()] == ' ' || text[at + 1 + tag.size()] == '>'))
        ++open;
    for (std::size_t at = 0; (at = text.find("</" + tag + ">", at)) != std::string_view::npos; ++at)
      --open;
    if (open != 0) problems += tag + " " + std::to_string(open) + " ";
  }
  return problems;
}

// The font-tag writer: with numbers or highlights every line closes what
// it opens; with lines left out the markup stays balanced across the gaps.
// Without these options its bytes are the golden ones (golden_test).
TEST(Lines, HtmlMarkupStaysBalanced) {
  for (const auto& [instance, text] : GoldenInputs()) {
    SCOPED_TRACE(instance);
    ConvertOptions o;
    o.options.lineNumbers = true;
    o.options.highlightLines = {{2, 3}};
    const std::string out = ConvertToHtml(text, instance, o);
    const std::vector<std::string> lines = SplitAt(out, '\n');
    // The block's own font element opens in line 2 and closes after the last.
    for (std::size_t i = 2; i + 3 < lines.size(); ++i)
      ASSERT_EQ(Unbalanced(lines[i]), "") << "line " << i << ": " << lines[i];
    ConvertOptions some;
    some.options.lines = {{2, 3}, {6, LineRange::kEnd}};
    for (const bool full : {false, true}) {
      some.full = full;
      const std::string part = ConvertToHtml(text, instance, some);
      ASSERT_EQ(Unbalanced(part), "") << part;
    }
  }
}

TEST(Lines, Html5NumbersFollowTheFileAfterAGap) {
  ConvertOptions o;
  o.format = OutputFormat::Html5;
  o.options.lineNumbers = true;
  o.options.lines = {{2, 3}, {5, 5}};
  const std::vector<std::string> lines =
      OutputLines(ConvertToHtml("a\nb\nc\nd\ne\nf\n", "PASCAL", o), OutputFormat::Html5);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("<span class=\"cv-line\" id=\"L2\" style=\"counter-set:cv-line 2\">", 0),
            0u);
  EXPECT_EQ(lines[1].rfind("<span class=\"cv-line\" id=\"L3\">", 0), 0u);
  EXPECT_EQ(lines[2].rfind("<span class=\"cv-line\" id=\"L5\" style=\"counter-set:cv-line 5\">", 0),
            0u);
  // A gutter for the widest number written, when the ranges end.
  o.options.lines = {{1, 123456}};
  const std::string wide = ConvertToHtml("a\n", "PASCAL", o);
  EXPECT_NE(wide.find("<pre class=\"corvane cv-numbered\" style=\"--cv-gutter:6ch\">"),
            std::string::npos)
      << wide;
}

// Several threads give the serial bytes with ranges, numbers and
// highlights: each part knows its lines' real numbers.
TEST(Lines, SeveralThreadsGiveTheSerialBytes) {
  const TScannerCatalogue catalogue;
  test::TempDir dir;
  const std::string path = dir / "input";
  const auto convert = [&](TCustomScanner& scanner, const OutputLook& look, unsigned jobs,
                           std::size_t partBytes) {
    ConvertInput input(path);
    const Encoding encoding = input.CheckAndDetectUtf8() ? Encoding::Utf8 : Encoding::ShiftJis;
    std::string out;
    ConvertLines(
        catalogue, scanner, look, encoding, input, [&out](std::string_view b) { out.append(b); },
        jobs, partBytes);
    return out;
  };
  for (const auto& [instance, text] : GoldenInputs()) {
    test::WriteFile(path, text);
    TCustomScanner& scanner = *catalogue.Instance(instance);
    for (const OutputFormat format : {OutputFormat::Html, OutputFormat::Html5, OutputFormat::Ansi,
                                      OutputFormat::Rtf, OutputFormat::Latex, OutputFormat::Svg})
      for (const bool inlineStyles : {false, true}) {
        if (inlineStyles && format != OutputFormat::Html5) continue;
        SCOPED_TRACE(instance + " " + std::string(FormatName(format)));
        OutputLook look;
        look.format = format;
        look.options.inlineStyles = inlineStyles;
        look.options.lineNumbers = true;
        look.options.lines = {{2, 3}, {6, LineRange::kEnd}};
        look.options.highlightLines = {{1, 1}, {3, 7}};
        const std::string serial = convert(scanner, look, 1, 1);
        for (const std::size_t partBytes : {1, 17})
          ASSERT_EQ(convert(scanner, look, 3, partBytes), serial) << "parts of " << partBytes;
      }
  }
}

TEST(Lines, CommandLineTakesLineOptionsInEveryFormat) {
  test::TempDir dir;
  const std::string src = dir / "a.pas";
  test::WriteFile(src, "{ one\ntwo }\nx := 3;\n");
  for (const char* format : {"html", "html5", "ansi", "rtf"}) {
    SCOPED_TRACE(format);
    const test::Result numbered =
        test::RunCorvane({"convert", "--format", format, "--line-numbers", "-o", dir / "out", src});
    EXPECT_EQ(numbered.status, 0) << numbered.err;
    const test::Result once = test::RunCorvane({"convert", "--format", format, "--lines", "1,3",
                                                "--highlight-lines", "3", "-o", dir / "once", src});
    const test::Result twice =
        test::RunCorvane({"convert", "--format", format, "--lines", "1", "--lines=3",
                          "--highlight-lines", "3", "-o", dir / "twice", src});
    EXPECT_EQ(once.status, 0) << once.err;
    EXPECT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(test::ReadFile(dir / "once"), test::ReadFile(dir / "twice"));
    EXPECT_EQ(test::ReadFile(dir / "once").find("two"), std::string::npos);
  }
}

}  // namespace
}  // namespace corvane

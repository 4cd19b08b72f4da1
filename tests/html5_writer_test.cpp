// The html5 format: golden outputs of a few inputs in each of its shapes,
// and the rules for class names, spans and text.
// CORVANE_UPDATE_GOLDEN=1 writes the expected files instead (review them!).
#include "export/html5_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "cli_run.h"
#include "export/formats.h"
#include "hostile_input.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Converts text as `corvane convert --format html5` does, streamed in
// pieces of chunk bytes; the encoding as auto picks it unless forced.
std::string Convert(TCustomScanner& scanner, std::string_view text, const FormatOptions& options,
                    std::size_t chunk = TCustomExporter::kStreamChunk,
                    std::optional<Encoding> forced = {}) {
  const Encoding encoding = forced ? *forced : DetectEncoding(text);
  scanner.SetTextEncoding(encoding);
  std::unique_ptr<TCustomExporter> writer = MakeFormatWriter(OutputFormat::Html5, options);
  writer->SetHighlighter(&scanner);
  writer->SetTextEncoding(encoding);
  writer->SetUseBackground(true);
  writer->SetTitle("a <title> & more");
  std::string out;
  writer->BeginStream([&out](std::string_view piece) { out += piece; }, chunk);
  for (const std::string_view line : SplitLines(text)) writer->StreamLine(line);
  writer->EndStream();
  return out;
}

std::string Convert(std::string_view instance, std::string_view text,
                    const FormatOptions& options = {}) {
  const TScannerCatalogue catalogue;
  return Convert(*catalogue.Instance(instance), text, options);
}

struct Shape {
  const char* name;
  FormatOptions options;
};

FormatOptions Options(bool full, bool inlineStyles, bool lineNumbers, int tabWidth = 0) {
  FormatOptions o;
  o.full = full;
  o.inlineStyles = inlineStyles;
  o.lineNumbers = lineNumbers;
  o.tabWidth = tabWidth;
  return o;
}

const Shape kShapes[] = {
    {"fragment", Options(false, false, false)},    {"full", Options(true, false, false, 4)},
    {"inline", Options(false, true, false)},       {"numbers", Options(true, false, true)},
    {"inline-numbers", Options(true, true, true)},
};

const char* const kInputs[] = {"PASCAL/sample", "CPP/double_byte_utf8", "PASCAL/double_byte_sjis",
                               "HTML/sample"};

TEST(Html5, EveryShapeOfAFewInputsMatchesItsGoldenFile) {
  for (const char* input : kInputs) {
    const fs::path in = fs::path(CORVANE_GOLDEN_DIR) / (std::string(input) + ".in");
    const std::string instance = in.parent_path().filename().string();
    const std::string text = test::ReadFile(in.string());
    for (const Shape& shape : kShapes) {
      const std::string actual = Convert(instance, text, shape.options);
      const fs::path expected = fs::path(CORVANE_GOLDEN_DIR) / "html5" /
                                (instance + "-" + in.stem().string() + "-" + shape.name + ".html");
      if (const char* update = std::getenv("CORVANE_UPDATE_GOLDEN"); update && *update == '1') {
        fs::create_directories(expected.parent_path());
        test::WriteFile(expected.string(), actual);
        continue;
      }
      ASSERT_TRUE(fs::exists(expected)) << expected;
      EXPECT_EQ(actual, test::ReadFile(expected.string())) << expected;
    }
  }
}

TEST(Html5, ClassNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Reserved word", "cv-reserved-word"},          {"Comment", "cv-comment"},
      {"  Symbol (other)  ", "cv-symbol-other"},      {"HTML-Tag__2", "cv-html-tag-2"},
      {"Zeichenkette\xC3\xA4x", "cv-zeichenkette-x"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(Html5ClassName(name), expected) << name;
}

TEST(Html5, EveryScannerHasDistinctClassNames) {
  const TScannerCatalogue catalogue;
  for (const auto& [language, scanner] : catalogue.ByLanguage()) {
    std::set<std::string> names;
    for (int i = 0; i < scanner->AttributeCount(); ++i) {
      const std::string name = Html5ClassName(scanner->AttributeAt(i)->Name());
      EXPECT_TRUE(names.insert(name).second) << language << ": " << name;
      EXPECT_NE(name, "cv-line") << language;  // the line numbers' class
    }
  }
}

TEST(Html5, SpansCloseBeforeEveryLineBreak) {
  // A comment over three lines: a span on each line that has text.
  const std::string out = Convert("PASCAL", "x { one\n\ntwo } y\n");
  EXPECT_EQ(out,
            "<pre class=\"corvane\"><code>x <span class=\"cv-comment\">{ one</span>\n"
            "\n"
            "<span class=\"cv-comment\">two } </span>y\n"
            "</code></pre>\n");
}

TEST(Html5, BlanksJoinASpanUnlessTheyArePainted) {
  // Blanks between two reserved words stay in their span.
  EXPECT_EQ(Convert("PASCAL", "begin end\n"),
            "<pre class=\"corvane\"><code><span class=\"cv-reserved-word\">begin end</span>\n"
            "</code></pre>\n");
  // An underlined attribute paints its blanks: a blank of another
  // attribute leaves its span.
  const TScannerCatalogue catalogue;
  TCustomScanner& pascal = *catalogue.Instance("PASCAL");
  for (int i = 0; i < pascal.AttributeCount(); ++i)
    if (pascal.AttributeAt(i)->Name() == "Reserved word")
      pascal.AttributeAt(i)->SetStyle(fsUnderline);
  EXPECT_EQ(Convert(pascal, "begin end\n", {}),
            "<pre class=\"corvane\"><code><span class=\"cv-reserved-word\">begin</span> "
            "<span class=\"cv-reserved-word\">end</span>\n"
            "</code></pre>\n");
}

TEST(Html5, ControlCharactersBecomeTheReplacementCharacter) {
  // C0 controls but tab, DEL, and the C1 controls and noncharacters of
  // UTF-8; other characters pass as they are.
  const std::string out = Convert("INI", "a\x01\tb\x1B\x7F\xC2\x85\xEF\xBF\xBE\xE6\x97\xA5<&>\n");
  EXPECT_NE(out.find(">a&#xFFFD;\tb&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;\xE6\x97\xA5&lt;&amp;&gt;"),
            std::string::npos)
      << out;
}

TEST(Html5, ShiftJisPassesThroughAndIsNamed) {
  // "日本" and a trail byte that is a markup character elsewhere ("ソ" is
  // 0x83 0x5C) and "÷" (0x81 0x80), which the INI scanner writes byte by
  // byte.
  const std::string text = "x = \x93\xFA\x96\x7B\x83\x5C\x81\x80\n";
  const std::string out = Convert("INI", text, Options(true, false, false));
  EXPECT_NE(out.find("<meta charset=\"shift_jis\">"), std::string::npos) << out;
  EXPECT_NE(out.find("\x93\xFA\x96\x7B\x83\x5C\x81\x80\n"), std::string::npos) << out;
  EXPECT_NE(out.find("<title>a &lt;title&gt; &amp; more</title>"), std::string::npos);
}

TEST(Html5, StreamsInSmallPiecesAsInOne) {
  const TScannerCatalogue catalogue;
  TCustomScanner& pascal = *catalogue.Instance("PASCAL");
  const std::string text =
      test::ReadFile((fs::path(CORVANE_GOLDEN_DIR) / "PASCAL/sample.in").string());
  for (const Shape& shape : kShapes) {
    const std::string whole = Convert(pascal, text, shape.options);
    EXPECT_EQ(Convert(pascal, text, shape.options, 7), whole) << shape.name;
    // The buffer export writes its header after the lines: the same bytes.
    std::unique_ptr<TCustomExporter> writer = MakeFormatWriter(OutputFormat::Html5, shape.options);
    writer->SetHighlighter(&pascal);
    writer->SetTextEncoding(Encoding::Utf8);
    writer->SetUseBackground(true);
    writer->SetTitle("a <title> & more");
    const std::vector<std::string_view> lines = SplitLines(text);
    ASSERT_EQ(writer->ExportLines(lines), ExportResult::Done);
    EXPECT_EQ(writer->Buffer(), whole) << shape.name;
  }
}

TEST(Html5, HostileTextStaysInsideItsLines) {
  // Every scanner, both encodings, every shape: no control byte but tab and
  // the line breaks, no raw markup character, each line's spans closed on
  // that line, and streaming in small pieces gives the same bytes.
  const TScannerCatalogue catalogue;
  for (const test::HostileCase& c : test::HostileCases()) {
    for (const auto& [language, scanner] : catalogue.ByLanguage()) {
      for (const Encoding e : {Encoding::Utf8, Encoding::ShiftJis}) {
        for (const Shape& shape : kShapes) {
          const std::string out = Convert(*scanner, c.bytes, shape.options, 5, e);
          const std::string what = c.name + std::string(" ") + language + " " + shape.name + " " +
                                   std::string(EncodingName(e));
          EXPECT_EQ(out,
                    Convert(*scanner, c.bytes, shape.options, TCustomExporter::kStreamChunk, e))
              << what;
          const std::size_t start = out.find("<code>"), end = out.rfind("</code>");
          ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << what;
          std::size_t line = start + 6;
          for (std::size_t i = line; i < end; ++i) {
            const auto b = static_cast<unsigned char>(out[i]);
            ASSERT_TRUE(b >= 0x20 || b == '\t' || b == '\n') << what << " byte " << int{b};
            ASSERT_NE(b, 0x7F) << what;
            if (b != '\n') continue;
            const std::string_view text(out.data() + line, i - line);
            std::size_t opened = 0, closed = 0;
            for (std::size_t p = text.find("<span"); p != text.npos; p = text.find("<span", p + 1))
              ++opened;
            for (std::size_t p = text.find("</span>"); p != text.npos;
                 p = text.find("</span>", p + 1))
              ++closed;
            EXPECT_EQ(opened, closed) << what << ": " << text;
            // Outside the tags no '<' or '>' is left.
            bool inTag = false;
            for (const char ch : text) {
              if (ch == '<') {
                ASSERT_FALSE(inTag) << what << ": " << text;
                inTag = true;
              } else if (ch == '>') {
                ASSERT_TRUE(inTag) << what << ": " << text;
                inTag = false;
              }
            }
            line = i + 1;
          }
        }
      }
    }
  }
}

TEST(Html5, StylesheetCommandGivesTheConfiguredColours) {
  // The built-in comment colour, then one from a settings file.
  test::Result r = test::RunCorvane({"stylesheet", "--theme", "classic", "--lang", "PASCAL"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(".corvane .cv-comment{color:#000080;font-style:italic}\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(".corvane{background-color:#FFFFFF;color:#000000;"), std::string::npos);
  test::TempDir dir;
  fs::create_directories(dir.path() / "Settings");
  test::WriteFile(dir / "Settings/PASCAL.ini",
                  "[Comment]\nForeground=255\nBackground=65535\nStyle=5\n");
  r = test::RunCorvane(
      {"stylesheet", "--lang", "pas", "--theme", "classic", "--settings-dir", dir.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(".corvane .cv-comment{color:#FF0000;background-color:#FFFF00;"
                       "font-weight:bold;text-decoration:underline}\n"),
            std::string::npos)
      << r.out;
  // It is what convert --full embeds.
  test::WriteFile(dir / "a.pas", "{ c }\n");
  const test::Result full =
      test::RunCorvane({"convert", "--format", "html5", "--full", "--theme", "classic",
                        "--settings-dir", dir.path().string(), dir / "a.pas"});
  EXPECT_NE(full.out.find("<style>\n" + r.out + "</style>"), std::string::npos) << full.out;
  r = test::RunCorvane({"stylesheet", "--lang", "nosuch"});
  EXPECT_EQ(r.status, 2);
  r = test::RunCorvane({"stylesheet"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("stylesheet needs --lang NAME"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace corvane

// One text converted on several threads gives the bytes of the serial
// conversion: parts of a few bytes put the seams between parts everywhere,
// through comments, strings and blocks carried from line to line, in every
// format, with the colours of the scanner converted with.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "cli/convert_io.h"
#include "core/encoding.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

struct Look {
  std::string name;
  OutputLook look;
};

std::vector<Look> Looks() {
  std::vector<Look> looks(9);
  looks[0].name = "html";
  looks[1].name = "html full, no background";
  looks[1].look.full = true;
  looks[1].look.noBackground = true;
  looks[2].name = "html5";
  looks[2].look.format = OutputFormat::Html5;
  looks[3].name = "html5 inline, numbered, tabs expanded";
  looks[3].look.format = OutputFormat::Html5;
  looks[3].look.options.inlineStyles = true;
  looks[3].look.options.lineNumbers = true;
  looks[3].look.options.tabWidth = 4;
  looks[4].name = "ansi";
  looks[4].look.format = OutputFormat::Ansi;
  looks[5].name = "rtf";
  looks[5].look.format = OutputFormat::Rtf;
  looks[6].name = "latex";
  looks[6].look.format = OutputFormat::Latex;
  looks[7].name = "latex full, numbered, tabs of 3";
  looks[7].look.format = OutputFormat::Latex;
  looks[7].look.full = true;
  looks[7].look.options.lineNumbers = true;
  looks[7].look.options.tabWidth = 3;
  looks[8].name = "svg numbered";
  looks[8].look.format = OutputFormat::Svg;
  looks[8].look.options.lineNumbers = true;
  return looks;
}

class ParallelConversion : public ::testing::Test {
 protected:
  // The conversion of text with the scanner, on jobs threads in parts of
  // partBytes.
  std::string Convert(TCustomScanner& scanner, const std::string& text, const OutputLook& look,
                      unsigned jobs, std::size_t partBytes) {
    test::WriteFile(path_, text);
    ConvertInput input(path_);
    const Encoding encoding = input.CheckAndDetectUtf8() ? Encoding::Utf8 : Encoding::ShiftJis;
    std::string out;
    ConvertLines(
        catalogue_, scanner, look, encoding, input, [&out](std::string_view b) { out.append(b); },
        jobs, partBytes);
    return out;
  }

  // Checks every look, a few part sizes and thread counts against the
  // serial conversion.
  void ExpectSerialBytes(TCustomScanner& scanner, const std::string& text) {
    for (const Look& look : Looks()) {
      SCOPED_TRACE(look.name);
      const std::string serial = Convert(scanner, text, look.look, 1, 1);
      for (std::size_t partBytes : {1, 3, 17, 200})
        for (unsigned jobs : {2u, 3u})
          ASSERT_EQ(Convert(scanner, text, look.look, jobs, partBytes), serial)
              << jobs << " threads, parts of " << partBytes;
    }
  }

  const TScannerCatalogue catalogue_;
  test::TempDir dir_;
  const std::string path_ = (dir_.path() / "input").string();
};

TEST_F(ParallelConversion, EveryGoldenInputGivesTheSerialBytes) {
  for (const auto& [name, scanner] : catalogue_.ByInstance()) {
    const fs::path folder = fs::path(CORVANE_GOLDEN_DIR) / name;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".in") continue;
      SCOPED_TRACE(name + "/" + entry.path().filename().string());
      const std::string text = test::ReadFile(entry.path().string());
      if (text.find('\0') != std::string::npos) continue;  // refused whole
      ExpectSerialBytes(*scanner, text);
      if (HasFailure()) return;
    }
  }
}

// Today's code at the current syntax level: raw strings, templates, here-
// documents and text blocks carried across the seams.
TEST_F(ParallelConversion, EveryCurrentGoldenInputGivesTheSerialBytes) {
  for (const auto& [name, scanner] : catalogue_.ByInstance()) {
    const fs::path folder = fs::path(CORVANE_GOLDEN_CURRENT_DIR) / name;
    if (!fs::is_directory(folder)) continue;
    scanner->SetSyntax(SyntaxLevel::Current);
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".in") continue;
      SCOPED_TRACE(name + "/" + entry.path().filename().string() + " (current)");
      const std::string text = test::ReadFile(entry.path().string());
      if (text.find('\0') != std::string::npos) continue;  // refused whole
      ExpectSerialBytes(*scanner, text);
      if (HasFailure()) break;
    }
    scanner->SetSyntax(SyntaxLevel::Classic);
    if (HasFailure()) return;
  }
}

// Random lines of the pieces that open and close what a line can leave
// open, with the scanner's colours changed (backgrounds included), so that
// the state at a seam is seldom the one a part is first exported from.
TEST_F(ParallelConversion, RandomTextsWithChangedColoursGiveTheSerialBytes) {
  static const char* const kPieces[] = {"'",
                                        "\"",
                                        "(*",
                                        "*)",
                                        "{",
                                        "}",
                                        "/*",
                                        "*/",
                                        "<",
                                        ">",
                                        "<!--",
                                        "-->",
                                        "<?",
                                        "?>",
                                        "&",
                                        ";",
                                        "#",
                                        "$",
                                        "asm",
                                        "end",
                                        "begin",
                                        "x",
                                        " ",
                                        "  ",
                                        "\t",
                                        "12",
                                        "=",
                                        "\\",
                                        "\xe3\x81\x82",
                                        "\x82\xa0",
                                        "<script>",
                                        "</script>",
                                        "__END__",
                                        "=pod",
                                        "=cut",
                                        "@\"",
                                        "[",
                                        "]"};
  std::mt19937 rng(2026);
  std::uniform_int_distribution<int> pieces(0, 9), pick(0, std::size(kPieces) - 1), lines(1, 60);
  for (const auto& [name, scanner] : catalogue_.ByInstance()) {
    SCOPED_TRACE(name);
    for (int a = 0; a < scanner->AttributeCount(); ++a) {
      TTokenAttributes& attribute = *scanner->AttributeAt(a);
      attribute.SetForeground(static_cast<TColor>(0x102030 * (a + 1) & 0xFFFFFF));
      if (a % 2 == 0) attribute.SetBackground(static_cast<TColor>(0x0F0F0F * a & 0xFFFFFF));
      attribute.SetStyle(static_cast<TFontStyles>(a % 16));
    }
    for (int round = 0; round < 3; ++round) {
      std::string text;
      for (int n = lines(rng); n > 0; --n) {
        for (int p = pieces(rng); p > 0; --p) text += kPieces[pick(rng)];
        text += rng() % 4 == 0 ? "\r\n" : "\n";
      }
      ExpectSerialBytes(*scanner, text);
      if (HasFailure()) return;
    }
  }
}

// A part guessed to start in the middle of plain code meets the serial
// states within a line or two, in every format: were it exported again
// whole, each part would wait for the one before it and the threads would
// take turns.
TEST_F(ParallelConversion, PartsOfPlainCodeMeetTheSerialStatesSoon) {
  TCustomScanner& scanner = *catalogue_.Instance("CPP");
  std::vector<std::string> text;
  for (int i = 0; i < 6000; ++i)
    text.push_back(i % 3 == 0 ? "int f(int x) { return x + 1; }  // one"
                              : "  const char* s = \"text\"; x = 0x1F;");
  for (const Look& look : Looks()) {
    SCOPED_TRACE(look.name);
    std::unique_ptr<TCustomExporter> own;
    TCustomExporter& writer =
        PrepareConversion(catalogue_, scanner, look.look, Encoding::Utf8, own);
    const ConversionThreads threads(4, scanner, look.look, Encoding::Utf8);
    writer.BeginStream([](std::string_view) {});
    ParallelExport parallel(writer, threads.Writers(), 20000);
    for (const std::string& line : text) parallel.Line(line);
    parallel.Finish();
    writer.EndStream();
    EXPECT_GT(parallel.Parts(), 10u);
    EXPECT_LE(parallel.MostLinesRedone(), 2u);
    // What a part is guessed to start in is the state there.
    EXPECT_EQ(writer.StateInMiddle(), writer.StateBetweenLines());
  }
}

}  // namespace
}  // namespace corvane

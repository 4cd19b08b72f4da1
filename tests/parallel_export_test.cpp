// One text converted on several threads gives the bytes of the serial
// conversion: parts of a few bytes put the seams between parts everywhere,
// through comments, strings and blocks carried from line to line, in every
// format, with the colours of the scanner converted with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "cli/convert_io.h"
#include "core/encoding.h"
#include "core/errors.h"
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

// The reader's blocks go to the threads as read, cut after their last
// whole line: lines across the cuts, CR LF with its halves in two blocks, a
// lone CR at a block's end, lines that fill a part or more (read again on
// their own and converted in place), and the last line of every kind.
TEST_F(ParallelConversion, BlocksCutAnywhereGiveTheSerialBytes) {
  TCustomScanner& scanner = *catalogue_.Instance("CPP");
  std::vector<std::string> texts;
  // Every length of line, so that each break falls at every offset of a
  // block.
  for (const char* brk : {"\r\n", "\r", "\n", "\r\r\n", "\n\r"}) {
    std::string text;
    for (int n = 0; n < 45; ++n) text += std::string(n, n % 7 == 0 ? '*' : 'x') + "/*" + brk;
    texts.push_back(text + "*/ end");
  }
  // Lines as long as a part, two parts and more, a comment open across them.
  std::string longLines = "/* open\n";
  for (const std::size_t n : {199, 200, 201, 399, 400, 401, 1000})
    longLines += std::string(n, 'y') + (n % 2 ? "\r\n" : "\n") + "x = 'a';\n";
  texts.push_back(longLines + "*/\n" + std::string(450, 'z'));
  // The last line: empty, after CR LF, after a CR, without a break.
  for (const char* last : {"int x;\n\n", "int x;\r\n\r\n", "\n\n\n\n", "\r\n\r\n", "abc\r", "abcd",
                           "/* a\n\n", "x\r\r\r\r", "\"s\n\r\n"})
    texts.push_back(last);
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text.substr(0, 60)));
    ExpectSerialBytes(scanner, text);
    if (HasFailure()) return;
  }
}

// A NUL that appears in a later block after the first pass checked the
// file fails the conversion as a change, before any line of its block is
// converted.
TEST_F(ParallelConversion, ANulInALaterBlockIsAChange) {
  TCustomScanner& scanner = *catalogue_.Instance("CPP");
  std::string text;
  for (int i = 0; text.size() < 4000; ++i) text += "int x" + std::to_string(i) + " = 1;\n";
  const auto nulLine = std::count(text.begin(), text.begin() + 3000, '\n');
  test::WriteFile(path_, text);
  ConvertInput input(path_);
  ASSERT_TRUE(input.CheckAndDetectUtf8());
  {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(3000);
    file.put('\0');
  }
  std::string out;
  try {
    ConvertLines(
        catalogue_, scanner, OutputLook(), Encoding::Utf8, input,
        [&out](std::string_view b) { out.append(b); }, 3, 200);
    ADD_FAILURE() << "converted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("changed while it was being converted"), std::string::npos)
        << e.what();
  }
  EXPECT_NE(out.find("x1 "), std::string::npos);  // converted before the block
  for (auto line = nulLine; line < nulLine + 50; ++line)
    EXPECT_EQ(out.find("x" + std::to_string(line) + " "), std::string::npos) << line;
}

// The first pass in slices on several threads gives the one-thread answer:
// characters across the slices' seams at every offset, and the first byte
// that is not UTF-8 (so Shift-JIS) or the first NUL far into the file.
TEST_F(ParallelConversion, TheFirstPassInSlicesGivesTheOneThreadAnswer) {
  constexpr std::size_t kSlice = ConvertInput::kSliceBytes;
  std::string base;
  while (base.size() < 5 * kSlice) base += "int x = 1;  // a line of text\n";
  const std::string smile = "\xf0\x9f\x98\x80", kana = "\xe3\x81\x82";
  // A character starting 0 to 3 bytes before each seam.
  std::string seams = base;
  for (std::size_t k = 1; k <= 4; ++k) seams.replace(k * kSlice - (k - 1), 4, smile);
  seams.replace(3 * kSlice + 100, 3, kana);
  struct Case {
    const char* what;
    std::string text;
    bool utf8;
  };
  std::vector<Case> cases = {{"ASCII", base, true}, {"characters across seams", seams, true}};
  cases.push_back({"Shift-JIS far in", seams, false});
  cases.back().text.replace(4 * kSlice + 12345, 2, "\x82\xa0");
  cases.push_back({"a character cut at a seam", seams, false});
  cases.back().text.replace(2 * kSlice - 3, 4, "\xf0\x9f\x98 ");
  cases.push_back({"four continuation bytes at a seam", base, false});
  cases.back().text.replace(3 * kSlice, 4, "\x80\x80\x80\x80");
  cases.push_back({"a character cut at the end", seams + "\xe3\x81", false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(path_, c.text);
    for (const unsigned threads : {1u, 2u, 4u, 7u}) {
      ConvertInput input(path_);
      EXPECT_EQ(input.CheckAndDetectUtf8(threads), c.utf8) << threads << " threads";
      EXPECT_EQ(input.Size(), c.text.size());
    }
  }
  // The NUL named is the first, by its line, whichever slice finds it.
  std::string nuls = seams;
  nuls[4 * kSlice + 7] = '\0';
  nuls[2 * kSlice + 7] = '\0';
  test::WriteFile(path_, nuls);
  std::string expected;
  for (const unsigned threads : {1u, 4u}) {
    ConvertInput input(path_);
    try {
      input.CheckAndDetectUtf8(threads);
      ADD_FAILURE() << "accepted on " << threads << " threads";
    } catch (const Error& e) {
      if (expected.empty()) expected = e.what();
      EXPECT_EQ(e.what(), expected);
    }
  }
  const auto line = std::count(nuls.begin(), nuls.begin() + 2 * kSlice + 7, '\n') + 1;
  EXPECT_NE(expected.find("NUL byte in line " + std::to_string(line) + ";"), std::string::npos)
      << expected;
}

}  // namespace
}  // namespace corvane

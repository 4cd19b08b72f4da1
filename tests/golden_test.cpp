// Golden files: every tests/golden/<INSTANCE>/<name>.in is scanned by the
// configured instance of that name and must give the token dump
// <name>.tokens and, converted with the application's HTML writer as the
// main window converts an editor holding it (which `corvane convert` does by
// default too), <name>.html, byte for byte.
// CORVANE_UPDATE_GOLDEN=1 writes the expected files instead (review them!).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "app/workflow.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> GoldenInputs() {
  std::vector<fs::path> inputs;
  for (const auto& e : fs::recursive_directory_iterator(CORVANE_GOLDEN_DIR))
    if (e.is_regular_file() && e.path().extension() == ".in") inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class Golden : public ::testing::TestWithParam<fs::path> {
 protected:
  void Compare(const std::string& actual, const char* extension) {
    fs::path expected = GetParam();
    expected.replace_extension(extension);
    if (const char* update = std::getenv("CORVANE_UPDATE_GOLDEN"); update && *update == '1') {
      test::WriteFile(expected.string(), actual);
      return;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected;
    EXPECT_EQ(actual, test::ReadFile(expected.string())) << expected;
  }
};

TEST_P(Golden, TokenDump) {
  const fs::path& input = GetParam();
  const std::string instance = input.parent_path().filename().string();
  const TScannerCatalogue catalogue;
  TCustomScanner* scanner = catalogue.Instance(instance);
  ASSERT_NE(scanner, nullptr) << "no instance " << instance;
  const std::string text = test::ReadFile(input.string());
  scanner->SetTextEncoding(DetectEncoding(text));
  std::string dump;
  DumpTokens(*scanner, text, dump);
  Compare(dump, ".tokens");
}

TEST_P(Golden, Html) {
  const fs::path& input = GetParam();
  const TScannerCatalogue catalogue;
  TCustomScanner* scanner = catalogue.Instance(input.parent_path().filename().string());
  ASSERT_NE(scanner, nullptr);
  const std::string text = test::ReadFile(input.string());
  // The input as the editor's lines, converted as the main window converts
  // them at its default size.
  std::vector<std::string> editorLines;
  for (std::string_view line : SplitLines(text)) editorLines.emplace_back(line);
  const std::vector<std::string> lines = ConversionLines(editorLines, std::nullopt);
  TOstrelExporter& writer = catalogue.Writer();
  PrepareWriter(writer, *scanner, DetectEncoding(text), HtmlFontSizeOfEntry(kDefaultSizeEntry));
  ASSERT_EQ(writer.ExportLines(std::vector<std::string_view>(lines.begin(), lines.end())),
            ExportResult::Done);
  Compare(std::string(writer.Buffer()), ".html");
}

std::string NameOf(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name =
      info.param.parent_path().filename().string() + "_" + info.param.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Golden, ::testing::ValuesIn(GoldenInputs()), NameOf);

// Code as it is written today: every tests/golden-current/<INSTANCE>/<name>.in
// gives <name>.tokens with the current syntax and <name>.classic.tokens with
// the classic one.
std::vector<fs::path> CurrentInputs() {
  std::vector<fs::path> inputs;
  if (!fs::is_directory(CORVANE_GOLDEN_CURRENT_DIR)) return inputs;
  for (const auto& e : fs::recursive_directory_iterator(CORVANE_GOLDEN_CURRENT_DIR))
    if (e.is_regular_file() && e.path().extension() == ".in") inputs.push_back(e.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

class GoldenCurrent : public Golden {};

TEST_P(GoldenCurrent, TokenDumpAtBothLevels) {
  const fs::path& input = GetParam();
  const std::string instance = input.parent_path().filename().string();
  const std::string text = test::ReadFile(input.string());
  for (const SyntaxLevel level : {SyntaxLevel::Current, SyntaxLevel::Classic}) {
    const TScannerCatalogue catalogue;
    TCustomScanner* scanner = catalogue.Instance(instance);
    ASSERT_NE(scanner, nullptr) << "no instance " << instance;
    scanner->SetSyntax(level);
    if (level == SyntaxLevel::Current) {
      ASSERT_EQ(scanner->Syntax(), SyntaxLevel::Current);
    }
    scanner->SetTextEncoding(DetectEncoding(text));
    std::string dump;
    DumpTokens(*scanner, text, dump);
    Compare(dump, level == SyntaxLevel::Current ? ".tokens" : ".classic.tokens");
  }
}

// Instantiated even with no input yet.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenCurrent);
INSTANTIATE_TEST_SUITE_P(Files, GoldenCurrent, ::testing::ValuesIn(CurrentInputs()), NameOf);

}  // namespace
}  // namespace corvane

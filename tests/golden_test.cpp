// Golden token dumps: every tests/golden/<INSTANCE>/<name>.in is scanned by
// the configured instance of that name and must give <name>.tokens exactly.
// CORVANE_UPDATE_GOLDEN=1 writes the .tokens files instead (review them!).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/catalogue.h"
#include "app/token_dump.h"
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

class Golden : public ::testing::TestWithParam<fs::path> {};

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
  fs::path expected = input;
  expected.replace_extension(".tokens");
  if (const char* update = std::getenv("CORVANE_UPDATE_GOLDEN"); update && *update == '1') {
    test::WriteFile(expected.string(), dump);
    return;
  }
  ASSERT_TRUE(fs::exists(expected)) << expected;
  EXPECT_EQ(dump, test::ReadFile(expected.string())) << input;
}

std::string NameOf(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name =
      info.param.parent_path().filename().string() + "_" + info.param.stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Golden, ::testing::ValuesIn(GoldenInputs()), NameOf);

}  // namespace
}  // namespace corvane

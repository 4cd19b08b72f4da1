// The command line's first pass over an input (NUL search and UTF-8 check
// in blocks), on 16 MB of ASCII text and of text with no ASCII byte at all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/input.h"

namespace corvane {
namespace {

constexpr std::size_t kBytes = 16 << 20;

// The inputs, written once to a folder removed at the end.
class Inputs {
 public:
  Inputs() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    folder_ = tmpl;
    Write("ascii", "The quick brown fox jumps over the lazy dog, 0123456789.\n");
    Write("utf8", "あ");
    Write("sjis", "\x82\xA0");
  }
  ~Inputs() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }

 private:
  void Write(const char* name, std::string_view piece) {
    std::string text;
    text.reserve(kBytes + piece.size());
    while (text.size() < kBytes) text += piece;
    std::ofstream(Path(name), std::ios::binary).write(text.data(), static_cast<long>(text.size()));
  }
  std::filesystem::path folder_;
};

void BM_FirstPass(benchmark::State& state) {
  static const Inputs inputs;
  const char* names[] = {"ascii", "utf8", "sjis"};
  const std::string path = inputs.Path(names[state.range(0)]);
  state.SetLabel(names[state.range(0)]);
  for (auto _ : state) {
    ConvertInput input(path);
    benchmark::DoNotOptimize(input.CheckAndDetectUtf8());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_FirstPass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

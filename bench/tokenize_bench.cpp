// Scanning throughput: a large input is split into lines once, then every
// iteration scans all lines through the scanner protocol.
// CORVANE_BENCH_PASCAL / CORVANE_BENCH_INI name other input files.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "bench_input.h"

namespace corvane {
namespace {

void ScanAll(benchmark::State& state, const char* instance, const char* envName,
             const char* example) {
  const std::string text = bench::LoadInput(envName, example);
  if (text.empty()) {
    state.SkipWithError("no input");
    return;
  }
  std::vector<std::string> lines;
  for (std::string_view l : SplitLines(text)) lines.emplace_back(l);
  const TScannerCatalogue catalogue;
  TCustomScanner& s = *catalogue.Instance(instance);
  s.SetTextEncoding(DetectEncoding(text));
  std::size_t tokens = 0;
  for (auto _ : state) {
    s.ResetRange();
    int n = 0;
    for (const std::string& line : lines) {
      s.SetLine(line, ++n);
      while (!s.AtEndOfLine()) {
        benchmark::DoNotOptimize(s.TokenAttribute());
        benchmark::DoNotOptimize(s.TokenText().size());
        ++tokens;
        s.Next();
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

void BM_ScanPascal(benchmark::State& state) {
  ScanAll(state, "PASCAL", "CORVANE_BENCH_PASCAL", "example.pas");
}
void BM_ScanIni(benchmark::State& state) {
  ScanAll(state, "INI", "CORVANE_BENCH_INI", "example.ini");
}
BENCHMARK(BM_ScanPascal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanIni)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

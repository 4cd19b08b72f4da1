// Scanning and export throughput for every offered language: each bundled
// example (examples/example.<ext>, the language found by extension) is
// repeated to about 8 MB and split into lines once; every iteration scans or
// exports all lines. CORVANE_BENCH_<INSTANCE>=FILE measures another input.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "bench_input.h"

namespace corvane {
namespace {

struct Input {
  std::string text;
  std::vector<std::string> lines;  // NUL-terminated copies for SetLine
  std::vector<std::string_view> views;
};

Input Prepare(const std::string& instance, const std::string& example) {
  Input in;
  in.text = bench::LoadInput(("CORVANE_BENCH_" + instance).c_str(), example.c_str());
  in.views = SplitLines(in.text);
  for (std::string_view l : in.views) in.lines.emplace_back(l);
  return in;
}

void Scan(benchmark::State& state, const std::string& instance, const std::string& example,
          SyntaxLevel level) {
  const Input in = Prepare(instance, example);
  const TScannerCatalogue catalogue;
  TCustomScanner& s = *catalogue.Instance(instance);
  s.SetSyntax(level);
  s.SetTextEncoding(DetectEncoding(in.text));
  std::size_t tokens = 0;
  for (auto _ : state) {
    s.ResetRange();
    int n = 0;
    for (const std::string& line : in.lines) {
      s.SetLine(line, ++n);
      while (!s.AtEndOfLine()) {
        benchmark::DoNotOptimize(s.TokenAttribute());
        benchmark::DoNotOptimize(s.TokenText().size());
        ++tokens;
        s.Next();
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.text.size()));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

void Export(benchmark::State& state, const std::string& instance, const std::string& example) {
  const Input in = Prepare(instance, example);
  const TScannerCatalogue catalogue;
  TOstrelExporter& writer = catalogue.Writer();
  TCustomScanner* scanner = catalogue.Instance(instance);
  scanner->SetTextEncoding(DetectEncoding(in.text));
  writer.SetTextEncoding(scanner->TextEncoding());
  writer.SetHighlighter(scanner);
  for (auto _ : state) {
    writer.ExportLines(in.views);
    benchmark::DoNotOptimize(writer.Buffer().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.text.size()));
}

// One scan and one export benchmark per offered language with an example,
// and a scan at the current syntax level where there is one.
const bool kRegistered = [] {
  const TScannerCatalogue catalogue;
  for (const auto& entry : std::filesystem::directory_iterator(CORVANE_EXAMPLES_DIR)) {
    const std::string ext = entry.path().extension().string();
    const TCustomScanner* s = FindByExtension(&catalogue.ByLanguage(), ext);
    if (s == nullptr) continue;
    const std::string instance = s->Name(), file = entry.path().filename().string();
    benchmark::RegisterBenchmark(("BM_Scan/" + instance).c_str(), Scan, instance, file,
                                 SyntaxLevel::Classic)
        ->Unit(benchmark::kMillisecond);
    // The same text at the current syntax level, where the scanner has one.
    if (s->OffersCurrentSyntax())
      benchmark::RegisterBenchmark(("BM_ScanCurrent/" + instance).c_str(), Scan, instance, file,
                                   SyntaxLevel::Current)
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Export/" + instance).c_str(), Export, instance, file)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace corvane

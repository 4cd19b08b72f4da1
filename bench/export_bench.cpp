// Export throughput: escaping alone, and whole exports of a large input
// into the buffer with the application's writer configuration.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/token_dump.h"
#include "bench_input.h"

namespace corvane {
namespace {

// Exposes the engine's escaping.
class EscapeProbe : public TOstrelExporter {
 public:
  using TOstrelExporter::EscapeText;
};

// The two arguments compare a token without special characters to one containing <, &, > and
// quotes.
void BM_Escape(benchmark::State& state) {
  EscapeProbe probe;
  const std::string token = state.range(0) ? "if (a < b && c > \"d\") x := y;" : "Identifier";
  std::string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(probe.EscapeText(token, out));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * token.size()));
}
BENCHMARK(BM_Escape)->Arg(0)->Arg(1);

// Only ExportLines and the access to the buffer are timed; reading, splitting and setting up the
// writer happen once, before the loop.
void ExportAll(benchmark::State& state, const char* instance, const char* envName,
               const char* example) {
  const std::string text = bench::LoadInput(envName, example);
  // LoadInput gives an empty string for a file that is missing or empty, which is reported here
  // instead of timing an export of nothing.
  if (text.empty()) {
    state.SkipWithError("no input");
    return;
  }
  // These are views into text, which therefore has to stay unchanged until the loop ends.
  const std::vector<std::string_view> lines = SplitLines(text);
  const TScannerCatalogue catalogue;
  TOstrelExporter& writer = catalogue.Writer();
  TCustomScanner* scanner = catalogue.Instance(instance);
  // The encoding is detected from the input and set on the scanner first, because the writer's is
  // then copied from it.
  scanner->SetTextEncoding(DetectEncoding(text));
  writer.SetTextEncoding(scanner->TextEncoding());
  writer.SetHighlighter(scanner);
  for (auto _ : state) {
    writer.ExportLines(lines);
    benchmark::DoNotOptimize(writer.Buffer().data());
  }
  // The rate refers to source bytes, line breaks included, not to the size of the exported HTML.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ExportPascal(benchmark::State& state) {
  ExportAll(state, "PASCAL", "CORVANE_BENCH_PASCAL", "example.pas");
}
void BM_ExportIni(benchmark::State& state) {
  ExportAll(state, "INI", "CORVANE_BENCH_INI", "example.ini");
}
BENCHMARK(BM_ExportPascal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportIni)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();

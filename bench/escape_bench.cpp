// Escaping throughput of the HTML writer.
#include <benchmark/benchmark.h>

#include <string>

#include "export/html_writer.h"

namespace corvane {
namespace {

// Exposes the engine's escaping.
class EscapeProbe : public TOstrelExporter {
 public:
  using TOstrelExporter::EscapeText;
};

// Argument 0 measures a plain identifier, argument 1 a token with markup characters and quotes.
void BM_Escape(benchmark::State& state) {
  EscapeProbe probe;
  const std::string token = state.range(0) ? "if (a < b && c > \"d\") x := y;" : "Identifier";
  std::string out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(probe.EscapeText(token, out));
    benchmark::DoNotOptimize(out.data());
  }
  // Counts the bytes of the unescaped token, so the rate does not depend on how much the escapes
  // lengthen the output.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * token.size()));
}
BENCHMARK(BM_Escape)->Arg(0)->Arg(1);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();

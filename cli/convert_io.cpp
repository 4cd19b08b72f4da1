#include "cli/convert_io.h"

#include "core/errors.h"

namespace corvane {

void ConvertLines(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                  const OutputLook& look, Encoding encoding, ConvertInput& input,
                  const std::function<void(std::string_view)>& write, unsigned jobs,
                  std::size_t partBytes) {
  if (!input.Checked()) input.CheckAndDetectUtf8();
  std::unique_ptr<TCustomExporter> own;
  TCustomExporter& writer = PrepareConversion(catalogue, scanner, look, encoding, own);
  writer.BeginStream(write);
  long long lines = 0;
  bool firstLineEmpty = false;
  if (jobs > 1 && input.Size() >= 4 * partBytes) {
    const ConversionThreads threads(jobs, scanner, look, encoding);
    ParallelExport parallel(writer, threads.Writers(), partBytes);
    ForEachCheckedLine(input, [&](std::string_view line) {
      if (++lines == 1) firstLineEmpty = line.empty();
      parallel.Line(line);
    });
    parallel.Finish();
  } else {
    ForEachCheckedLine(input, [&](std::string_view line) {
      if (++lines == 1) firstLineEmpty = line.empty();
      writer.StreamTerminatedLine(line);
    });
  }
  EndConversion(writer, lines, firstLineEmpty);
}

}  // namespace corvane

#include "cli/convert_io.h"

#include <algorithm>

#include "core/errors.h"
#include "export/svg_writer.h"

namespace corvane {

unsigned ConversionThreadCount(unsigned jobs, std::uint64_t bytes, std::size_t partBytes,
                               unsigned processors) {
  partBytes = std::max<std::size_t>(partBytes, 1);
  if (bytes / kParallelFromParts < partBytes) return 1;
  const std::uint64_t parts = bytes / partBytes + (bytes % partBytes != 0);
  return static_cast<unsigned>(
      std::max<std::uint64_t>(1, std::min<std::uint64_t>({jobs, parts, processors})));
}

void ConvertLines(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                  const OutputLook& look, Encoding encoding, ConvertInput& input,
                  const std::function<void(std::string_view)>& write, unsigned jobs,
                  std::size_t partBytes) {
  if (!input.Checked()) input.CheckAndDetectUtf8();
  std::unique_ptr<TCustomExporter> own;
  TCustomExporter& writer = PrepareConversion(catalogue, scanner, look, encoding, own);
  if (auto* svg = dynamic_cast<TSvgWriter*>(&writer)) {
    // The picture's size comes before its lines: a pass of its own.
    SvgExtent extent;
    ForEachCheckedLine(
        input, [&](std::string_view line) { extent.Add(line, encoding, look.options.tabWidth); });
    svg->SetExtent(ConversionExtent(extent));
  }
  writer.BeginStream(write);
  long long lines = 0;
  bool firstLineEmpty = false;
  if (jobs > 1) jobs = ConversionThreadCount(jobs, input.Size(), partBytes, UsableProcessors());
  if (jobs > 1) {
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

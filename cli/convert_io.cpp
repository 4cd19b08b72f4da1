#include "cli/convert_io.h"

#include "app/line_reader.h"
#include "core/errors.h"

namespace corvane {

void ForEachCheckedLine(ConvertInput& input, const std::function<void(std::string_view)>& fn) {
  if (!input.Checked()) input.CheckAndDetectUtf8();
  LineReader reader(input.fd(), input.ReaderOptions());
  reader.Rewind();
  reader.SetLimit(input.Size());  // what the first pass checked, and no more
  std::string_view line;
  while (reader.Next(line)) {
    // A NUL now would cut its line short; it is read with the block that
    // holds it, before any of its lines is used.
    if (reader.SawNul()) input.FailChanged();
    fn(line);
  }
  input.ExpectUnchanged(reader);
}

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

// One conversion, shared by the single-file and the batch form of
// `corvane convert`: the lines of the input streamed through the writer of
// the chosen format into the output.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

#include "app/convert.h"
#include "app/line_reader.h"
#include "app/process_limits.h"
#include "cli/input.h"
#include "cli/output.h"
#include "core/encoding.h"
#include "core/scanner.h"
#include "export/parallel_export.h"

namespace corvane {

class TScannerCatalogue;

// The second pass over the input: calls fn with each line (NUL-terminated
// in place, see LineReader::Next) of the bytes the first pass read (it is
// run first when it has not been); throws the input's "changed" error when
// the file changed.
template <class Fn>
void ForEachCheckedLine(ConvertInput& input, Fn&& fn) {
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

// jobs for a conversion when the user asked for no number of threads: as
// many as gain (DefaultThreadCount).
inline constexpr unsigned kDefaultJobs = 0;

// The first pass over the input (ConvertInput::CheckAndDetectUtf8) on no
// more threads than the conversion may take: jobs (or the processors free
// for the default), and the processors.
bool CheckInput(ConvertInput& input, unsigned jobs);

// An input is converted on several threads from this many parts on: below
// it the threads would cost more than they save.
constexpr std::size_t kParallelFromParts = 4;

// The threads worth starting for an input of that many bytes: no more than
// the jobs asked, the parts it has and the processors; 1 when the input is
// smaller than kParallelFromParts parts.
unsigned ConversionThreadCount(unsigned jobs, std::uint64_t bytes, std::size_t partBytes,
                               unsigned processors);

// The default takes a thread per this many bytes at most: less would cost
// more to start than it saves.
constexpr std::uint64_t kDefaultBytesPerThread = std::uint64_t{1} << 20;

// The threads the default takes for an input of that many bytes: the usable
// processors that other work does not keep busy (one at least), no more
// than one per kDefaultBytesPerThread, and ConversionThreadCount's limits;
// so one for an input under two of those, or on a machine busy already.
unsigned DefaultThreadCount(unsigned usable, unsigned busy, std::uint64_t bytes,
                            std::size_t partBytes);

// Configures the format's writer (PrepareConversion) for the scanner, the
// look and the encoding, then streams the input's lines (from its start) to
// write, piece by piece. The bytes converted are those the input's first
// pass read (it is run first when it has not been); throws the input's
// "changed" error, before the end of the document is written, when the file
// changed. With jobs kDefaultJobs, DefaultThreadCount decides. With jobs
// above one, an input of kParallelFromParts parts or
// more (ParallelExport) is converted on up to that many threads
// (ConversionThreadCount), to the same bytes.
void ConvertLines(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                  const OutputLook& look, Encoding encoding, ConvertInput& input,
                  const std::function<void(std::string_view)>& write, unsigned jobs = 1,
                  std::size_t partBytes = ParallelExport::kPartBytes);

// The lines of the input an SVG picture shows (options.lines) and the
// columns of the longest, tabs expanded: a pass of its own over the bytes
// the first pass read (run first when it has not been).
SvgExtent MeasureInput(ConvertInput& input, Encoding encoding, const FormatOptions& options);

// The same into the output.
inline void ConvertLines(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                         const OutputLook& look, Encoding encoding, ConvertInput& input,
                         ConvertOutput& output, unsigned jobs = 1) {
  ConvertLines(
      catalogue, scanner, look, encoding, input,
      [&output](std::string_view bytes) { output.Write(bytes); }, jobs);
}

}  // namespace corvane

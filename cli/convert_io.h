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

// The first pass over the input (ConvertInput::CheckAndDetectUtf8) on no
// more threads than the conversion may take: jobs, and the processors.
inline bool CheckInput(ConvertInput& input, unsigned jobs) {
  return input.CheckAndDetectUtf8(jobs > 1 ? std::min(jobs, UsableProcessors()) : 1);
}

// An input is converted on several threads from this many parts on: below
// it the threads would cost more than they save.
constexpr std::size_t kParallelFromParts = 4;

// The threads worth starting for an input of that many bytes: no more than
// the jobs asked, the parts it has and the processors; 1 when the input is
// smaller than kParallelFromParts parts.
unsigned ConversionThreadCount(unsigned jobs, std::uint64_t bytes, std::size_t partBytes,
                               unsigned processors);

// Configures the format's writer (PrepareConversion) for the scanner, the
// look and the encoding, then streams the input's lines (from its start) to
// write, piece by piece. The bytes converted are those the input's first
// pass read (it is run first when it has not been); throws the input's
// "changed" error, before the end of the document is written, when the file
// changed. With jobs above one, an input of kParallelFromParts parts or
// more (ParallelExport) is converted on up to that many threads
// (ConversionThreadCount), to the same bytes.
void ConvertLines(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                  const OutputLook& look, Encoding encoding, ConvertInput& input,
                  const std::function<void(std::string_view)>& write, unsigned jobs = 1,
                  std::size_t partBytes = ParallelExport::kPartBytes);

// The same into the output.
inline void ConvertLines(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                         const OutputLook& look, Encoding encoding, ConvertInput& input,
                         ConvertOutput& output, unsigned jobs = 1) {
  ConvertLines(
      catalogue, scanner, look, encoding, input,
      [&output](std::string_view bytes) { output.Write(bytes); }, jobs);
}

}  // namespace corvane

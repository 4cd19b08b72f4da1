#include "cli/convert_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/errors.h"
#include "core/line_breaks.h"
#include "export/svg_writer.h"

namespace corvane {

namespace {

// Where the whole lines of held end: after its last line break; 0 when it
// has none. A CR at its very end may be the first half of CR LF.
std::size_t EndOfWholeLines(std::string_view held) {
  for (std::size_t i = held.size(); i > 0; --i) {
    const char c = held[i - 1];
    if (c == '\n' || (c == '\r' && i < held.size())) return i;
  }
  return 0;
}

// The second pass on several threads: the bytes the first pass checked,
// read block by block straight into the parts, cut after the last whole
// line of each; a line too long for a part is read on its own and
// converted here. Counts the lines and tells whether the first is empty.
void StreamBlocks(ConvertInput& input, ParallelExport& parallel, std::size_t partBytes,
                  long long& lines, bool& firstLineEmpty) {
  const std::uint64_t size = input.Size();
  std::uint64_t offset = 0;  // of the next byte to read
  bool end = size == 0, shrank = false;
  for (;;) {
    const std::span<char> room = parallel.Room();
    if (!end && !room.empty()) {
      // About a part's bytes to a block, the start of a line carried over
      // included.
      const std::size_t held = parallel.Held().size();
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
          held < partBytes ? partBytes - held : room.size(), size - offset));
      const ssize_t n = ::pread(input.fd(), room.data(), want, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Error(std::string("Cannot read the input. ") + std::strerror(errno));
      const auto got = static_cast<std::size_t>(n);
      // A NUL now would cut its line short.
      if (std::memchr(room.data(), '\0', got)) input.FailChanged();
      parallel.Filled(got);
      offset += got;
      end = got == 0 || offset == size;
    }
    const std::string_view held = parallel.Held();
    if (!end && held.size() < partBytes) continue;
    if (lines == 0 && !held.empty()) firstLineEmpty = held[0] == '\n' || held[0] == '\r';
    const std::size_t whole = end ? held.size() : EndOfWholeLines(held);
    if (whole > 0) {
      // The last line of the input may end without a break.
      const char last = held[whole - 1];
      const std::size_t count =
          CountLineBreaks(held.data(), whole) + (last != '\n' && last != '\r' ? 1 : 0);
      lines += static_cast<long long>(count);
      parallel.Lines(whole, count);
    } else if (end) {
      break;
    } else if (parallel.Room().empty()) {
      // The line fills a part: read again on its own (mapped when it is
      // long), it is converted in place.
      LineReader reader(input.fd(), input.ReaderOptions());
      reader.Seek(offset - held.size());
      reader.SetLimit(size);
      parallel.DropHeld();
      // Read again, the line holds all the bytes it had (but a CR that
      // ended them, which may be its break), unless the file changed.
      const std::size_t had = held.size() - (held.back() == '\r' ? 1 : 0);
      std::string_view line;
      if (!reader.Next(line) || reader.SawNul() || line.size() < had) input.FailChanged();
      ++lines;
      parallel.Line(line);
      shrank = shrank || reader.Shrank();
      offset = reader.Offset();
      end = offset >= size;
    }
  }
  input.ExpectUnchanged(offset, false, shrank);
}

}  // namespace

unsigned ConversionThreadCount(unsigned jobs, std::uint64_t bytes, std::size_t partBytes,
                               unsigned processors) {
  partBytes = std::max<std::size_t>(partBytes, 1);
  if (bytes / kParallelFromParts < partBytes) return 1;
  const std::uint64_t parts = bytes / partBytes + (bytes % partBytes != 0);
  return static_cast<unsigned>(
      std::max<std::uint64_t>(1, std::min<std::uint64_t>({jobs, parts, processors})));
}

unsigned DefaultThreadCount(unsigned usable, unsigned busy, std::uint64_t bytes,
                            std::size_t partBytes) {
  const unsigned free = usable > busy ? usable - busy : 1;
  const std::uint64_t byBytes = std::max<std::uint64_t>(1, bytes / kDefaultBytesPerThread);
  return ConversionThreadCount(static_cast<unsigned>(std::min<std::uint64_t>(free, byBytes)), bytes,
                               partBytes, usable);
}

bool CheckInput(ConvertInput& input, unsigned jobs) {
  const unsigned usable = UsableProcessors();
  if (jobs == kDefaultJobs) jobs = std::max(1u, usable - BusyProcessors(usable));
  return input.CheckAndDetectUtf8(std::min(jobs, usable));
}

SvgExtent MeasureInput(ConvertInput& input, Encoding encoding, const FormatOptions& options) {
  SvgExtent extent;
  const LineSet written(options.lines);
  if (!written.Empty()) {
    ForEachCheckedLine(input, [&](std::string_view line) {
      extent.Add(line, encoding, options.tabWidth, written);
    });
    return extent;
  }
  // Every line counts: the buffer's whole lines at a time.
  if (!input.Checked()) input.CheckAndDetectUtf8();
  LineReader reader(input.fd(), input.ReaderOptions());
  reader.Rewind();
  reader.SetLimit(input.Size());
  for (;;) {
    std::string_view text;
    const bool lines = reader.NextLines(text);
    if (!lines && !reader.Next(text)) break;
    if (reader.SawNul()) input.FailChanged();
    if (lines)
      extent.AddLines(text, encoding, options.tabWidth);
    else
      extent.Add(text, encoding, options.tabWidth);
  }
  input.ExpectUnchanged(reader);
  return extent;
}

void ConvertLines(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                  const OutputLook& look, Encoding encoding, ConvertInput& input,
                  const std::function<void(std::string_view)>& write, unsigned jobs,
                  std::size_t partBytes) {
  if (!input.Checked()) CheckInput(input, jobs);
  std::unique_ptr<TCustomExporter> own;
  TCustomExporter& writer = PrepareConversion(catalogue, scanner, look, encoding, own);
  if (auto* svg = dynamic_cast<TSvgWriter*>(&writer)) {
    // The picture's size comes before its lines: a pass of its own.
    svg->SetExtent(ConversionExtent(MeasureInput(input, encoding, look.options)));
  }
  writer.BeginStream(write);
  long long lines = 0;
  bool firstLineEmpty = false;
  if (jobs == kDefaultJobs) {
    const unsigned usable = UsableProcessors();
    jobs = DefaultThreadCount(usable, BusyProcessors(usable), input.Size(), partBytes);
  } else if (jobs > 1) {
    jobs = ConversionThreadCount(jobs, input.Size(), partBytes, UsableProcessors());
  }
  if (jobs > 1) {
    const ConversionThreads threads(jobs, scanner, look, encoding);
    partBytes = std::max<std::size_t>(partBytes, 1);
    ParallelExport parallel(writer, threads.Writers(), partBytes);
    StreamBlocks(input, parallel, partBytes, lines, firstLineEmpty);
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

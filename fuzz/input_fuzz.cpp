// libFuzzer target over the command line's input path: the line reader
// (lines held or mapped from the file), the first pass (NUL refusal and
// UTF-8 detection across block ends), the copy of an input given as a pipe
// (its limit, and its stop at the first NUL), and the second pass streamed
// through the HTML writer.
//
// Input layout (missing bytes read as 0):
//   byte 0     bits 0-2: first-pass block size - 1 (1-8 bytes);
//              bits 3-5: reader chunk - 1 (1-8 bytes);
//              bit 6: the input through a pipe (copied to a temporary file);
//              bit 7: a complete document rather than a fragment
//   byte 1     the length from which a line is mapped (1-255; 0: never)
//   byte 2     the scanner instance (modulo their number)
//   byte 3     the piece size of a second streamed export (0: the default)
//   byte 4     the spool limit of a piped input in bytes (0: the default)
//   the rest   the file
//
// The lines joined with their breaks give the file back; a NUL is refused
// exactly when there is one, naming its line; a piped input is refused as
// too large exactly when it is over the limit before any NUL, and its copy
// never waits for more after a NUL or past the limit (the pipe is left
// open then, so a copy that read on would hang); UTF-8 is detected exactly
// when the whole file is valid UTF-8; the streamed conversion, and a
// stream in pieces of any size, equal the export of all lines at once.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/catalogue.h"
#include "app/line_reader.h"
#include "app/token_dump.h"
#include "cli/convert_io.h"
#include "cli/input.h"
#include "core/encoding.h"
#include "core/errors.h"

using namespace corvane;

namespace {

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "input_fuzz: %s (%lld, %lld)\n", what, a, b);
  std::abort();
}

// The folder of the input file and of the copies of piped input.
const std::string& Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("CORVANE_FUZZ_TMPDIR");
    if (tmp == nullptr || *tmp == '\0') tmp = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(tmp) + "/corvane-input-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a folder");
    ::setenv("TMPDIR", pattern.c_str(), 1);
    return pattern;
  }();
  return folder;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) Fail("cannot write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The lines of the reader, each checked against the text where it should
// start, and its break after it; the breaks and lines must cover the text.
void CheckLines(int fd, const LineReaderOptions& options, std::string_view text) {
  LineReader reader(fd, options);
  std::string_view line;
  std::size_t at = 0;
  long long number = 0;
  while (reader.Next(line)) {
    ++number;
    if (line.data()[line.size()] != '\0') Fail("line not followed by a NUL", number);
    if (text.substr(at, line.size()) != line) Fail("line differs from the text", number, at);
    at += line.size();
    if (at < text.size()) {
      if (text[at] != '\r' && text[at] != '\n') Fail("line ends before a break", number, at);
      at += text.substr(at, 2) == "\r\n" ? 2 : 1;
    } else if (at > text.size()) {
      Fail("line runs past the text", number);
    }
  }
  if (at != text.size()) Fail("lines end before the text", at, text.size());
  if (reader.BytesRead() != text.size()) Fail("bytes read", reader.BytesRead(), text.size());
  if (reader.SawNul() != (text.find('\0') != std::string_view::npos)) Fail("NUL seen wrongly");
  if (reader.Shrank()) Fail("the file seemed to shrink");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TScannerCatalogue catalogue;
  static const std::vector<TCustomScanner*> scanners = [] {
    std::vector<TCustomScanner*> v;
    for (const auto& [name, scanner] : catalogue.ByInstance()) v.push_back(scanner);
    return v;
  }();
  static const std::string path = Folder() + "/input";

  const std::uint8_t flags = size > 0 ? data[0] : 0;
  const std::uint8_t longLine = size > 1 ? data[1] : 0;
  const std::uint8_t instance = size > 2 ? data[2] : 0;
  const std::uint8_t chunk = size > 3 ? data[3] : 0;
  const std::uint8_t spoolLimit = size > 4 ? data[4] : 0;
  const std::size_t header = std::min<std::size_t>(size, 5);
  const std::string_view text(reinterpret_cast<const char*>(data) + header, size - header);
  const bool piped = (flags & 64) != 0 && text.size() < 60000;  // fits the pipe's buffer
  ConvertInputOptions options;
  options.block = 1 + (flags & 7);
  options.reader.chunk = 1 + ((flags >> 3) & 7);
  options.reader.longLine = longLine == 0 ? SIZE_MAX : longLine;
  options.reader.window = 1;  // a page
  if (spoolLimit != 0) options.spoolLimit = spoolLimit;

  const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) Fail("cannot create the input file");
  WriteAll(file, text);
  if (::lseek(file, 0, SEEK_SET) != 0) Fail("cannot seek");
  CheckLines(file, options.reader, text);
  ::close(file);

  // The first pass, from the file or from a pipe.
  const std::size_t nul = text.find('\0');
  const bool nulWithinLimit = !piped || nul < options.spoolLimit;
  const bool overLimit = piped && !(nul < options.spoolLimit) && text.size() > options.spoolLimit;
  int pipeEnds[2] = {-1, -1};
  std::string name = path;
  if (piped) {
    if (::pipe(pipeEnds) != 0) Fail("cannot make a pipe");
    WriteAll(pipeEnds[1], text);
    // The copy needs the end of the pipe only when it must read all of it.
    if (nul == std::string_view::npos && !overLimit) ::close(std::exchange(pipeEnds[1], -1));
    name = "/dev/fd/" + std::to_string(pipeEnds[0]);
  }
  const std::vector<std::string_view> lines = SplitLines(text);
  const auto closePipe = [&] {
    for (int& end : pipeEnds)
      if (end >= 0) ::close(std::exchange(end, -1));
  };
  try {
    std::optional<ConvertInput> opened;
    try {
      opened.emplace(name, options);
    } catch (const Error& e) {
      closePipe();
      if (!overLimit) Fail(e.what());
      if (std::string_view(e.what()).find("holds more than") == std::string_view::npos)
        Fail("over the limit, another failure");
      return 0;
    }
    closePipe();
    if (overLimit) Fail("over the spool limit, not refused");
    ConvertInput& input = *opened;
    bool utf8 = false;
    try {
      utf8 = input.CheckAndDetectUtf8();
    } catch (const Error& e) {
      if (nul == std::string_view::npos || !nulWithinLimit) Fail("refused without a NUL");
      // The NUL's line: the lines that end before it, and one.
      long long line = 1;
      for (std::size_t i = 0; i < nul; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && text.substr(i, 2) != "\r\n")) ++line;
      const std::string expected = "holds a NUL byte in line " + std::to_string(line) + ";";
      if (std::string_view(e.what()).find(expected) == std::string_view::npos)
        Fail("NUL refused naming another line", line);
      return 0;
    }
    if (nul != std::string_view::npos) Fail("a NUL not refused", static_cast<long long>(nul));
    if (utf8 != IsValidUtf8(text)) Fail("UTF-8 detected wrongly", utf8);
    if (input.Size() != text.size()) Fail("first pass size", input.Size(), text.size());

    // The second pass, streamed, against all lines at once.
    TCustomScanner& scanner = *scanners[instance % scanners.size()];
    scanner.SetSyntax((instance & 128) ? SyntaxLevel::Current : SyntaxLevel::Classic);
    OutputLook look;
    look.full = (flags & 128) != 0;
    std::string streamed;
    ConvertLines(catalogue, scanner, look, utf8 ? Encoding::Utf8 : Encoding::ShiftJis, input,
                 [&](std::string_view piece) { streamed.append(piece); });
    std::vector<std::string_view> whole = lines;
    if (whole.empty() || (whole.size() == 1 && whole[0].empty())) whole.resize(whole.size() + 2);
    TOstrelExporter& writer = catalogue.Writer();
    if (writer.ExportLines(whole) != ExportResult::Done) Fail("nothing exported");
    if (streamed != writer.Buffer())
      Fail("streamed conversion differs", static_cast<long long>(streamed.size()),
           static_cast<long long>(writer.Buffer().size()));
    const std::string expected(writer.Buffer());
    streamed.clear();
    writer.BeginStream([&](std::string_view piece) { streamed.append(piece); },
                       chunk == 0 ? TCustomExporter::kStreamChunk : chunk);
    for (const std::string_view line : whole) writer.StreamLine(line);
    writer.EndStream();
    if (streamed != expected)
      Fail("stream in pieces differs", chunk, static_cast<long long>(streamed.size()));
  } catch (const Error& e) {
    Fail(e.what());
  }
  closePipe();
  return 0;
}

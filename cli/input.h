// The input of a conversion, read twice: once to check it, once to convert it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/line_reader.h"

namespace corvane {

struct ConvertInputOptions {
  // The most bytes copied of an input that cannot be read twice, unless
  // the user raises it: a pipe or a device may never end.
  static constexpr std::uint64_t kDefaultSpoolLimit = std::uint64_t{1} << 30;

  // Bytes of each read of the first pass.
  std::size_t block = std::size_t{1} << 18;
  // More than this many bytes to copy fails the conversion.
  std::uint64_t spoolLimit = kDefaultSpoolLimit;
  // Anything but a regular file is refused before it is read: for a path
  // that was one when the run was planned.
  bool regularOnly = false;
  // How the second pass reads lines.
  LineReaderOptions reader;
};

// The input of a conversion, read twice: once to check it (no NUL bytes;
// whether it is valid UTF-8), once to convert it. Anything that cannot be
// read twice (standard input as "-", a pipe, a device, a socket, a file of
// the kernel's that tells no size) is first copied to an unlinked temporary
// file in $TMPDIR (else /tmp), up to the spool limit and no further than
// its first NUL byte, which decides the refusal. The second pass converts exactly the bytes
// the first one read, and the conversion fails if the file changed between
// or during the two passes.
class ConvertInput {
 public:
  explicit ConvertInput(const std::string& path) : ConvertInput(path, ConvertInputOptions()) {}
  ConvertInput(const std::string& path, const ConvertInputOptions& options);
  ~ConvertInput();
  ConvertInput(const ConvertInput&) = delete;
  ConvertInput& operator=(const ConvertInput&) = delete;

  // First pass: refuses a NUL byte, naming its line; tells whether the
  // bytes are valid UTF-8. A large file is checked in slices on up to that
  // many threads, to the same answer.
  bool CheckAndDetectUtf8(unsigned threads = 1);
  // Bytes of each slice checked on a thread of its own.
  static constexpr std::uint64_t kSliceBytes = std::uint64_t{1} << 20;
  bool Checked() const { return checked_; }
  // Bytes the first pass read.
  std::uint64_t Size() const { return size_; }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  const LineReaderOptions& ReaderOptions() const { return options_.reader; }

  // After the second pass: throws the error of FailChanged unless the
  // reader read the first pass's bytes, no NUL among them and none beyond
  // the end of the file, and the file's size, modification and change
  // times are still those it had before the first pass, and its path still
  // names it.
  void ExpectUnchanged(const LineReader& secondPass) const;
  // The same for a second pass read otherwise: the bytes it read, whether
  // it saw a NUL, and whether a mapped line read NUL bytes past the end.
  void ExpectUnchanged(std::uint64_t bytesRead, bool sawNul, bool shrank) const;
  [[noreturn]] void FailChanged() const;

 private:
  [[noreturn]] void Fail(int err) const;
  [[noreturn]] void FailNotRegular(mode_t mode) const;
  // Throws the NUL refusal naming the line of the NUL at that offset.
  [[noreturn]] void FailOnNul(std::uint64_t offset);
  // The first pass in slices, each on the thread that takes it; nothing
  // when the file's size changed under it (the pass is then run again on
  // one thread, which tells the change).
  std::optional<bool> CheckInSlices(unsigned threads);
  // Copies what is left to read from the descriptor into an unlinked
  // temporary file, and returns that file, at its start. Stops after a NUL
  // byte; throws when there is more than the spool limit.
  int Spool(int from);

  std::string path_;
  ConvertInputOptions options_;
  int fd_ = -1;
  struct stat before_ {};  // the file before the first pass
  std::uint64_t size_ = 0;
  bool checked_ = false;
  bool spooled_ = true;  // fd_ is a copy, not the file the path names
};

}  // namespace corvane

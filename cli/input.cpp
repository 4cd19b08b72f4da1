#include "cli/input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {

namespace {

// Bytes at the end of data that start a UTF-8 sequence the data does not
// complete (0 to 3): those wait for the next block. A sequence is at most
// four bytes long, so only the last three bytes can start one.
std::size_t UnfinishedUtf8Tail(const char* data, std::size_t n) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, n); ++back) {
    const auto c = static_cast<unsigned char>(data[n - back]);
    if (c < 0x80) return 0;
    if (c >= 0xC0) {
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      return length > back ? back : 0;
    }
  }
  return 0;
}

// What a file that is not a regular one is, for messages.
const char* KindOf(mode_t mode) {
  return S_ISFIFO(mode)                   ? "a named pipe"
         : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
         : S_ISSOCK(mode)                 ? "a socket"
         : S_ISDIR(mode)                  ? "a folder"
                                          : "not a file";
}

}  // namespace

ConvertInput::ConvertInput(const std::string& path, const ConvertInputOptions& options)
    : path_(path), options_(options) {
  options_.block = std::max<std::size_t>(options_.block, 1);
  if (path == "-") {
    fd_ = Spool(STDIN_FILENO);
  } else {
    // Opened without waiting (a FIFO waits for a writer, a terminal for its
    // line) when only a regular file will do, which fstat then tells.
    const int wait = options_.regularOnly ? O_NONBLOCK | O_NOCTTY : 0;
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | wait));
    struct stat st;
    if (file.get() < 0) {
      const int err = errno;
      if (options_.regularOnly && err == ENXIO && ::stat(path.c_str(), &st) == 0)
        FailNotRegular(st.st_mode);  // a socket cannot be opened at all
      Fail(err);
    }
    if (::fstat(file.get(), &st) != 0) Fail(errno);
    if (options_.regularOnly) {
      if (!S_ISREG(st.st_mode)) FailNotRegular(st.st_mode);
      if (::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        Fail(errno);
    }
    char byte;
    // A regular file of size 0 with something to read is made up by the
    // kernel as it is read (/proc): copied, like a pipe, it reads the same
    // twice. A folder is left to fail on the first read.
    const bool spool = S_ISREG(st.st_mode) ? st.st_size == 0 && ::pread(file.get(), &byte, 1, 0) > 0
                       : S_ISDIR(st.st_mode) ? false
                                             : true;
    fd_ = spool ? Spool(file.get()) : file.Release();
    spooled_ = spool;
  }
  if (::fstat(fd_, &before_) != 0) {
    const int err = errno;
    ::close(fd_);
    Fail(err);
  }
}

ConvertInput::~ConvertInput() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

bool IsUtf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Continuation bytes at the start of data[0, n), at most `most`.
std::size_t LeadingContinuations(const char* data, std::size_t n, std::size_t most) {
  std::size_t k = 0;
  while (k < n && k < most && IsUtf8Continuation(data[k])) ++k;
  return k;
}

}  // namespace

std::optional<bool> ConvertInput::CheckInSlices(unsigned threads) {
  // Each slice checks the UTF-8 of the characters that start in it, the
  // end of the last one included (from the three bytes read past it): cut
  // where a character starts, valid text gives valid pieces and valid
  // pieces give valid text, so the answer is the one-pass answer.
  const auto size = static_cast<std::uint64_t>(before_.st_size);
  const std::uint64_t slices = (size + kSliceBytes - 1) / kSliceBytes;
  struct Slice {
    bool utf8 = true;
    bool whole = true;  // read as far as the size said
    std::uint64_t nul = UINT64_MAX;
    int err = 0;
  };
  std::vector<Slice> results(slices);
  std::atomic<std::uint64_t> next{0};
  const auto check = [&] {
    const auto data = std::make_unique_for_overwrite<char[]>(kSliceBytes + 3);
    for (std::uint64_t s; (s = next.fetch_add(1, std::memory_order_relaxed)) < slices;) {
      Slice& r = results[s];
      const std::uint64_t at = s * kSliceBytes;
      const auto length = static_cast<std::size_t>(std::min(kSliceBytes, size - at));
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length + 3, size - at));
      std::size_t got = 0;
      while (got < want) {
        const ssize_t n = ::pread(fd_, data.get() + got, want - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      if (got < want) {
        r.err = errno;
        r.whole = false;
        continue;
      }
      if (const void* nul = std::memchr(data.get(), '\0', length)) {
        r.nul = at + static_cast<std::size_t>(static_cast<const char*>(nul) - data.get());
        continue;
      }
      // Four continuation bytes in a row start no character anywhere.
      const std::size_t from = s == 0 ? 0 : LeadingContinuations(data.get(), length, 4);
      if (from == 4) {
        r.utf8 = false;
        continue;
      }
      const std::size_t to = length + LeadingContinuations(data.get() + length, want - length, 3);
      r.utf8 = IsValidUtf8(std::string_view(data.get() + from, to - from));
    }
  };
  std::vector<std::thread> pool;
  try {
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(check);
  } catch (...) {
    // Fewer threads do the same work.
  }
  check();
  for (std::thread& t : pool) t.join();
  bool utf8 = true;
  std::uint64_t nul = UINT64_MAX;
  for (const Slice& r : results) {
    if (!r.whole) return std::nullopt;
    utf8 = utf8 && r.utf8;
    nul = std::min(nul, r.nul);
  }
  // Grown since: the one-pass check reads on and tells.
  char byte;
  if (::pread(fd_, &byte, 1, static_cast<off_t>(size)) != 0) return std::nullopt;
  if (nul != UINT64_MAX) FailOnNul(nul);
  size_ = size;
  checked_ = true;
  return utf8;
}

bool ConvertInput::CheckAndDetectUtf8(unsigned threads) {
  if (S_ISREG(before_.st_mode)) {
    threads = static_cast<unsigned>(std::min<std::uint64_t>(
        threads, static_cast<std::uint64_t>(before_.st_size) / kSliceBytes));
    if (threads > 1)
      if (const std::optional<bool> utf8 = CheckInSlices(threads)) return *utf8;
  }
  // Whole blocks, not lines: a NUL search and a UTF-8 check over large runs
  // cost far less than per line. The line of a NUL is looked up only when
  // there is one. At most the three bytes of an unfinished character are
  // carried from one block to the next, so every byte is checked once.
  if (::lseek(fd_, 0, SEEK_SET) < 0) Fail(errno);
  const std::size_t block = options_.block;
  const auto data = std::make_unique_for_overwrite<char[]>(block + 3);
  bool utf8 = true;
  std::size_t kept = 0;  // carried bytes at the start of data
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, data.get() + kept, block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    const auto got = static_cast<std::size_t>(n);
    if (const void* nul = std::memchr(data.get() + kept, '\0', got))
      FailOnNul(total +
                static_cast<std::size_t>(static_cast<const char*>(nul) - data.get() - kept));
    total += got;
    if (got == 0) {
      size_ = total;
      checked_ = true;
      return utf8 && IsValidUtf8(std::string_view(data.get(), kept));
    }
    if (!utf8) continue;
    const std::size_t end = kept + got;
    const std::size_t cut = end - UnfinishedUtf8Tail(data.get(), end);
    utf8 = IsValidUtf8(std::string_view(data.get(), cut));
    kept = utf8 ? end - cut : 0;
    std::memmove(data.get(), data.get() + cut, kept);
  }
}

void ConvertInput::FailOnNul(std::uint64_t offset) {
  // The lines up to the NUL: it ends the last of them.
  if (::lseek(fd_, 0, SEEK_SET) < 0) Fail(errno);
  LineReader reader(fd_, options_.reader);
  reader.SetLimit(offset + 1);
  std::string_view line;
  long long number = 0;
  bool found = false;
  try {
    while (reader.Next(line)) {
      ++number;
      found = !line.empty() && line.back() == '\0';
    }
  } catch (const Error&) {
    Fail(EIO);
  }
  if (!found || reader.Shrank()) FailChanged();  // the NUL went away between the two reads
  throw Error(
      Format("\"%s\" holds a NUL byte in line %s; a NUL ends a line for every "
             "scanner, so the rest of that line would be lost",
             {path_, std::to_string(number)}));
}

namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

void ConvertInput::ExpectUnchanged(const LineReader& secondPass) const {
  ExpectUnchanged(secondPass.BytesRead(), secondPass.SawNul(), secondPass.Shrank());
}

void ConvertInput::ExpectUnchanged(std::uint64_t bytesRead, bool sawNul, bool shrank) const {
  // The change time moves with every write and cannot be set back, unlike
  // the modification time; a file put in the input's place is another inode.
  struct stat after, named;
  if (sawNul || shrank || bytesRead != size_ ||
      static_cast<std::uint64_t>(before_.st_size) != size_ || ::fstat(fd_, &after) != 0 ||
      after.st_size != before_.st_size || !SameTime(after.st_mtim, before_.st_mtim) ||
      !SameTime(after.st_ctim, before_.st_ctim) ||
      (!spooled_ && (::stat(path_.c_str(), &named) != 0 || named.st_dev != before_.st_dev ||
                     named.st_ino != before_.st_ino)))
    FailChanged();
}

void ConvertInput::FailChanged() const {
  throw Error(
      Format("\"%s\" changed while it was being converted; the conversion was abandoned", {path_}));
}

void ConvertInput::FailNotRegular(mode_t mode) const {
  throw Error(Format("\"%s\" is no longer a regular file (it is %s); it was not converted",
                     {path_, KindOf(mode)}));
}

void ConvertInput::Fail(int err) const {
  throw Error(Format("Cannot open file \"%s\". %s", {path_, std::strerror(err)}));
}

namespace {

// A file in the folder with no name at all, so that nothing is left of it
// however the process ends; where the file system cannot make one, a named
// file unlinked at once. Returns the descriptor, or -1 with errno set.
int AnonymousFile(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string tmpl = folder + "/corvane-input-XXXXXX";
  const int named = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(tmpl.c_str());
  return named;
}

std::string SizeText(std::uint64_t bytes) {
  for (const auto& [shift, unit] : {std::pair{40, " TB"}, {30, " GB"}, {20, " MB"}, {10, " KB"}})
    if (bytes >= (std::uint64_t{1} << shift) && bytes % (std::uint64_t{1} << shift) == 0)
      return std::to_string(bytes >> shift) + unit;
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

int ConvertInput::Spool(int from) {
  const char* t = std::getenv("TMPDIR");
  const std::string folder = t && *t ? t : "/tmp";
  const std::string what = path_ == "-" ? "standard input" : "the input \"" + path_ + "\"";
  const auto fail = [&](int err) {
    throw Error(Format("Cannot spool %s to \"%s\". %s", {what, folder, std::strerror(err)}));
  };
  const int fd = AnonymousFile(folder);
  if (fd < 0) fail(errno);
  Descriptor spool(fd);
  constexpr std::size_t kBuffer = std::size_t{1} << 16;
  const auto buf = std::make_unique_for_overwrite<char[]>(kBuffer);
  const std::uint64_t limit = options_.spoolLimit;
  for (std::uint64_t total = 0;;) {
    // One byte past the limit at most, which tells that there is more.
    const std::uint64_t allowed = limit - total;
    const ssize_t n = ::read(from, buf.get(), std::min<std::uint64_t>(kBuffer, allowed + 1));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    const std::size_t within = std::min<std::uint64_t>(got, allowed);
    // The first NUL decides the refusal: nothing after it is needed.
    const void* nul = std::memchr(buf.get(), '\0', within);
    const std::size_t keep =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buf.get()) + 1 : got;
    if (!nul && got > allowed)
      throw Error(
          Format("%s holds more than %s, the most that is copied before it is converted "
                 "(--spool-limit SIZE raises it); nothing was converted",
                 {path_ == "-" ? "standard input" : "\"" + path_ + "\"", SizeText(limit)}));
    if (const int err = WriteAll(fd, std::string_view(buf.get(), keep))) fail(err);
    total += keep;
    if (nul) break;
  }
  if (::lseek(fd, 0, SEEK_SET) < 0) fail(errno);
  return spool.Release();
}

}  // namespace corvane

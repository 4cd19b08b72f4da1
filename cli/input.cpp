#include "cli/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/line_reader.h"
#include "core/encoding.h"
#include "core/errors.h"

namespace corvane {

ConvertInput::ConvertInput(const std::string& path) : path_(path) {
  if (path == "-") {
    fd_ = SpoolStandardInput();
  } else {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
  }
}

ConvertInput::~ConvertInput() {
  ::close(fd_);
}

bool ConvertInput::CheckAndDetectUtf8() {
  // Whole blocks, not lines: a NUL search and a UTF-8 check over large runs
  // cost far less than per line. The line of a NUL is looked up only when
  // there is one.
  constexpr std::size_t kBlock = 1 << 18;
  std::string data;  // bytes not yet checked for UTF-8, then the new block
  bool utf8 = true;
  std::size_t kept = 0;
  for (;;) {
    data.resize(kept + kBlock);
    const ssize_t n = ::read(fd_, data.data() + kept, kBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    const auto got = static_cast<std::size_t>(n);
    if (std::memchr(data.data() + kept, '\0', got)) {
      FailOnNul();
    }
    const std::size_t end = kept + got;
    if (!utf8 || got == 0) {
      if (got == 0) return utf8 && IsValidUtf8(std::string_view(data.data(), kept));
      kept = 0;
      continue;
    }
    // Check up to the last ASCII byte, which no sequence runs across; the
    // bytes after it wait for the next block.
    std::size_t cut = end;
    while (cut > 0 && static_cast<unsigned char>(data[cut - 1]) >= 0x80) --cut;
    utf8 = IsValidUtf8(std::string_view(data.data(), cut));
    kept = end - cut;
    std::memmove(data.data(), data.data() + cut, kept);
  }
}

void ConvertInput::FailOnNul() {
  if (::lseek(fd_, 0, SEEK_SET) < 0) Fail(errno);
  LineReader reader(fd_);
  std::string_view line;
  long long number = 0;
  try {
    while (reader.Next(line)) {
      ++number;
      if (std::memchr(line.data(), '\0', line.size()))
        throw Error(
            Format("\"%s\" holds a NUL byte in line %s; a NUL ends a line for every "
                   "scanner, so the rest of that line would be lost",
                   {path_, std::to_string(number)}));
    }
  } catch (const Error& e) {
    if (std::string_view(e.what()).starts_with("Cannot read")) Fail(EIO);
    throw;
  }
  Fail(EIO);  // the NUL went away between the two reads
}

void ConvertInput::Fail(int err) {
  throw Error(Format("Cannot open file \"%s\". %s", {path_, std::strerror(err)}));
}

int ConvertInput::SpoolStandardInput() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/corvane-stdin-XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) Fail(errno);
  ::unlink(tmpl.c_str());
  auto fail = [fd](int err) {
    ::close(fd);
    return err;
  };
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(fail(errno));
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) Fail(fail(w < 0 ? errno : EIO));
      done += w;
    }
  }
  if (::lseek(fd, 0, SEEK_SET) < 0) Fail(fail(errno));
  return fd;
}

}  // namespace corvane

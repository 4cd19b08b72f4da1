#include "cli/convert_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/catalogue.h"
#include "app/line_reader.h"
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

int TemporaryFiles::Create(std::string& pathTemplate) {
  const std::lock_guard lock(mutex_);
  const int fd = ::mkstemp(pathTemplate.data());
  if (fd >= 0) paths_.insert(pathTemplate);
  return fd;
}

void TemporaryFiles::Forget(const std::string& path) {
  const std::lock_guard lock(mutex_);
  paths_.erase(path);
}

void TemporaryFiles::RemoveAllAndHold() {
  mutex_.lock();
  for (const std::string& path : paths_) ::unlink(path.c_str());
  paths_.clear();
}

ConvertOutput::ConvertOutput(const std::optional<std::string>& out, mode_t umask,
                             TemporaryFiles* temporaries, bool syncEach)
    : fd_(STDOUT_FILENO), temporaries_(temporaries), syncEach_(syncEach) {
  if (!out) return;
  path_ = *out;
  target_ = path_;
  if (char* real = ::realpath(path_.c_str(), nullptr)) {
    target_ = real;
    std::free(real);
  }
  if (struct stat st;
      ::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // A device or a pipe is written in place: renaming a file over it would
    // replace the device itself.
    direct_ = true;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    return;
  }
  const std::size_t slash = target_.rfind('/');
  tmp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) +
         ".corvane-XXXXXX";
  fd_ = temporaries_ ? temporaries_->Create(tmp_) : ::mkstemp(tmp_.data());
  if (fd_ < 0) Fail(errno);
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(EISDIR);
  ::fchmod(fd_, ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~umask));
}

ConvertOutput::~ConvertOutput() {
  Discard();
}

mode_t ConvertOutput::CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void ConvertOutput::Discard() {
  if (fd_ < 0 || fd_ == STDOUT_FILENO) return;
  ::close(fd_);
  fd_ = -1;
  if (direct_) return;
  ::unlink(tmp_.c_str());
  if (temporaries_) temporaries_->Forget(tmp_);
}

void ConvertOutput::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ConvertOutput::Commit() {
  if (fd_ == STDOUT_FILENO) return;
  if (direct_) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(errno);
    return;
  }
  if (syncEach_ && ::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp_.c_str());
    if (temporaries_) temporaries_->Forget(tmp_);
    Fail(err);
  }
  const bool renamed = ::rename(tmp_.c_str(), target_.c_str()) == 0;
  const int err = errno;
  if (!renamed) ::unlink(tmp_.c_str());
  if (temporaries_) temporaries_->Forget(tmp_);
  if (!renamed) Fail(err);
}

void ConvertOutput::Fail(int err) {
  Discard();  // a failed output leaves no temporary file behind
  if (path_.empty()) throw Error(std::string("Cannot write the output. ") + std::strerror(err));
  throw Error(Format("Cannot create file \"%s\". %s", {path_, std::strerror(err)}));
}

void ConvertLines(TOstrelExporter& writer, TCustomScanner& scanner, const HtmlLook& look,
                  Encoding encoding, ConvertInput& input, ConvertOutput& output) {
  PrepareWriter(writer, scanner, encoding, look.size);
  writer.SetCreateHTMLFragment(!look.full);
  writer.SetUseBackground(!look.noBackground);
  if (look.title) writer.SetTitle(*look.title);
  if (look.font) {
    TFont font = writer.Font();
    font.Name = *look.font;
    writer.SetFont(&font);
  }

  LineReader reader(input.fd());
  reader.Rewind();
  writer.BeginStream([&](std::string_view bytes) { output.Write(bytes); });
  std::string_view line;
  long long lines = 0;
  bool onlyEmpty = true;
  while (reader.Next(line)) {
    ++lines;
    onlyEmpty = onlyEmpty && line.empty();
    writer.StreamTerminatedLine(line);
  }
  // As the application converts an editor's text: no lines give two empty
  // lines, one empty line gives three.
  if (lines == 0 || (lines == 1 && onlyEmpty))
    for (int i = 0; i < 2; ++i) writer.StreamLine({});
  writer.EndStream();
}

}  // namespace corvane

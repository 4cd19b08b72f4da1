#include "cli/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"

namespace corvane {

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

}  // namespace corvane

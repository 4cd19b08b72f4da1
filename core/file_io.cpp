/*
 * Reads files whole and replaces them through a temporary file. The readers and writers retry
 * calls interrupted by a signal and hand back errno values instead of throwing their own errors. A
 * FileReplacement goes through Open, Write and Commit in that order; its open descriptor marks a
 * replacement in progress, and a failure at any step removes the temporary file and leaves the
 * target as it was.
 */
#include "core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace corvane {

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int ReadWholeFile(const std::string& path, std::string& data, bool allowStdin) {
  const bool stdinput = allowStdin && path == "-";
  const int fd = stdinput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  struct stat st;
  // Only a hint to save reallocations; the loop reads to the end whatever the size says.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Bytes read before the error stay in data, after anything the caller already had there.
    if (n < 0) err = errno;
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  if (!stdinput) ::close(fd);
  return err;
}

RegularFileResult ReadRegularFile(const std::string& path, std::string& data,
                                  std::size_t maxBytes) {
  data.clear();
  // O_NONBLOCK: opening a pipe must not wait for a writer, nor a device for
  // its line. Nothing is read until fstat has said what was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Kept before stat can overwrite it.
    const int err = errno;
    if (err == ENOENT) return {RegularFileRead::Missing, 0};
    // A socket cannot be opened at all (ENXIO): say what it is instead.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return {RegularFileRead::NotRegular, 0};
    return {RegularFileRead::Failed, err};
  }
  RegularFileResult result;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    result = {RegularFileRead::Failed, errno};
  } else if (!S_ISREG(st.st_mode)) {
    result = {RegularFileRead::NotRegular, 0};
  } else if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    result = {RegularFileRead::TooLarge, 0};
  } else {
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
      // At most one byte past the limit, which tells a file that grew.
      const std::size_t want = std::min(sizeof buf - 1, maxBytes - data.size()) + 1;
      // One byte past the limit is asked for at most: with maxBytes 100 and 100 bytes held, want
      // is 1, and getting that byte proves the file too large. data never exceeds maxBytes here,
      // so the subtraction cannot wrap.
      const ssize_t n = ::read(fd, buf, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = {RegularFileRead::Failed, errno};
        break;
      }
      if (n == 0) break;
      data.append(buf, static_cast<std::size_t>(n));
      if (data.size() > maxBytes) {
        result = {RegularFileRead::TooLarge, 0};
        break;
      }
    }
  }
  ::close(fd);
  // Swapping with an empty string also gives back the reserved memory, which clear() would keep.
  if (result.status != RegularFileRead::Ok) std::string().swap(data);
  return result;
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of nothing is reported as EIO, since trying again might loop forever.
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  FileReplacement file;
  // On an early return the destructor cleans up whatever is still open.
  if (const int err = file.Open(path)) return err;
  if (const int err = file.Write(bytes)) return err;
  return file.Commit();
}

FileReplacement::~FileReplacement() {
  Abandon();
}

int FileReplacement::Open(const std::string& path) {
  // Opening again drops an unfinished earlier replacement.
  Abandon();
  std::string target = path;
  // Links are resolved so that the rename replaces the file they lead to, not the link. For a path
  // that does not exist yet this fails and the path is used as given.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  // Only a regular file is replaced; anything else is refused before a
  // temporary file appears beside it (in /dev, say).
  mode_t mode;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    mode = st.st_mode & 0777;  // never the set-user-ID, set-group-ID or sticky bits
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A new file gets the usual creation mode: a mask of 022 gives 0644.
    mode = 0666 & ~mask;
  }
  const std::size_t slash = target.rfind('/');
  // The temporary file goes in the target's own folder, because a rename cannot cross file
  // systems.
  std::string tmp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                    ".corvane-XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return errno;
  fd_ = fd;
  target_ = std::move(target);
  tmp_ = std::move(tmp);
  // mkstemp creates the file for its owner alone, so the mode is set explicitly.
  if (::fchmod(fd_, mode) != 0) {
    const int err = errno;
    Abandon();
    return err;
  }
  return 0;
}

int FileReplacement::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  const int err = WriteAll(fd_, bytes);
  // This closes the descriptor, so a later Write or Commit returns EBADF and cannot install a
  // partial file.
  if (err) Abandon();
  return err;
}

int FileReplacement::Commit() {
  if (fd_ < 0) return EBADF;
  int err = 0;
  // The data is flushed before the rename, so that after a crash the name does not lead to
  // contents that never reached the disk.
  if (::fsync(fd_) != 0) err = errno;
  // fd_ is reset even if close fails, so the destructor does not close it again. An earlier error
  // takes precedence.
  if (::close(std::exchange(fd_, -1)) != 0 && !err) err = errno;
  if (!err && ::rename(tmp_.c_str(), target_.c_str()) != 0) err = errno;
  if (err) ::unlink(tmp_.c_str());
  tmp_.clear();
  return err;
}

void FileReplacement::Abandon() {
  // After a Commit there is nothing to undo, so the destructor does no harm to the finished file.
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  ::unlink(tmp_.c_str());
  tmp_.clear();
}

}  // namespace corvane

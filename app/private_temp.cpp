#include "app/private_temp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {

namespace {

constexpr mode_t kPrivateMode = 0700;

[[noreturn]] void Fail(const std::string& path, int err) {
  throw Error(Format("Cannot create the temporary folder \"%s\". %s", {path, std::strerror(err)}));
}

// $TMPDIR when set and absolute, else /tmp; without a trailing slash.
std::string TempBase() {
  std::string base = "/tmp";
  if (const char* env = std::getenv("TMPDIR"); env && env[0] == '/') base = env;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Makes path private to us when it is a real directory of ours: narrows its
// mode to 0700 if needed. Returns 0 on success, or the reason it is not
// usable (ENOTDIR for anything but a directory of ours, else the error).
// Everything is done through one descriptor opened without following a
// link, so the name cannot be swapped between the check and the change.
int MakePrivate(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool pathOnly = false;
  if (fd < 0 && errno == EACCES) {
    // A folder of ours we may not read (mode 0300 and the like): a path
    // descriptor still identifies it.
    fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    pathOnly = true;
  }
  if (fd < 0) return errno == ELOOP ? ENOTDIR : errno;  // ELOOP: a link
  const Descriptor dir(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return ENOTDIR;
  if ((st.st_mode & 07777) == kPrivateMode) return 0;
  // A path descriptor cannot be changed directly, but its entry under
  // /proc/self/fd names exactly the directory it holds.
  const int rc = pathOnly ? ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), kPrivateMode)
                          : ::fchmod(fd, kPrivateMode);
  return rc == 0 ? 0 : errno;
}

std::string Obtain(const std::string& base) {
  const std::string own = Join(base, "corvane-" + std::to_string(::getuid()));
  if (::mkdir(own.c_str(), kPrivateMode) != 0 && errno != EEXIST) Fail(own, errno);
  // Just made (the umask may have narrowed it further) or already there.
  if (const int err = MakePrivate(own); err == 0) {
    return own;
  } else if (err != ENOTDIR) {
    Fail(own, err);
  }
  // The name is taken by something that is not ours to use.
  std::string fresh = Join(base, "corvane-XXXXXX");
  if (::mkdtemp(fresh.data()) == nullptr) Fail(fresh, errno);
  if (const int err = MakePrivate(fresh); err != 0) Fail(fresh, err);
  return fresh;
}

}  // namespace

std::string PrivateTempFolder() {
  static std::mutex mutex;
  static std::string knownBase, known;  // the folder last obtained, and its base
  const std::lock_guard lock(mutex);
  const std::string base = TempBase();
  if (!known.empty() && knownBase == base && MakePrivate(known) == 0) return known;
  known = Obtain(base);
  knownBase = base;
  return known;
}

std::string PrivateTempFile(const std::string& name) {
  const std::string path = PrivateTempFolder() + "/" + name;
  // Only our own file belongs there: a link (or a pipe, a device) at the
  // name goes, so writing the file never reaches what the link points at.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    ::unlink(path.c_str());
  return path;
}

}  // namespace corvane

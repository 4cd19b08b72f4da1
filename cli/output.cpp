#include "cli/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "cli/signals.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/text_codec.h"

namespace corvane {

namespace {

constexpr char kTag[] = "user.corvane";
constexpr char kTagValue[] = "output";
constexpr std::string_view kTempPrefix = ".corvane-";

// The number at the start of s and what follows it; nullopt when s does not
// start with a digit.
std::optional<std::pair<long long, std::string_view>> LeadingNumber(std::string_view s) {
  long long n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end == s.data()) return std::nullopt;
  return std::pair{n, s.substr(static_cast<std::size_t>(end - s.data()))};
}

// The descriptor number of a stream name: /dev/stdout, /dev/stderr,
// /dev/stdin, /dev/fd/N and /proc/self/fd/N (also through this process's own
// number). pid receives the process a /proc/<pid>/fd/N name belongs to.
std::optional<int> StreamDescriptor(const std::string& path, long long& pid) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  const std::string p = absolute.lexically_normal().string();
  pid = ::getpid();
  if (p == "/dev/stdin") return 0;
  if (p == "/dev/stdout") return 1;
  if (p == "/dev/stderr") return 2;
  std::string_view rest = p;
  if (rest.starts_with("/dev/fd/")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("/proc/")) {
    rest.remove_prefix(6);
    if (rest.starts_with("self/")) {
      rest.remove_prefix(5);
    } else if (rest.starts_with("thread-self/")) {
      rest.remove_prefix(12);
    } else if (auto n = LeadingNumber(rest); n && n->second.starts_with("/")) {
      pid = n->first;
      rest = n->second.substr(1);
    } else {
      return std::nullopt;
    }
    if (!rest.starts_with("fd/")) return std::nullopt;
    rest.remove_prefix(3);
  } else {
    return std::nullopt;
  }
  const auto n = LeadingNumber(rest);
  if (!n || !n->second.empty() || n->first > 1 << 30) return std::nullopt;
  return static_cast<int>(n->first);
}

// True when that process's descriptor appends.
bool DescriptorAppends(long long pid, int fd) {
  const std::string info = "/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd);
  const int f = ::open(info.c_str(), O_RDONLY | O_CLOEXEC);
  if (f < 0) return false;
  char text[512];
  const ssize_t n = ::read(f, text, sizeof text - 1);
  ::close(f);
  if (n <= 0) return false;
  const std::string_view s(text, static_cast<std::size_t>(n));
  const std::size_t at = s.find("flags:");
  if (at == std::string_view::npos) return false;
  std::size_t i = at + 6;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  unsigned flags = 0;
  std::from_chars(s.data() + i, s.data() + s.size(), flags, 8);
  return (flags & O_APPEND) != 0;
}

// "<prefix><pid>-<six letters or digits>": the temporary files of this
// program; the pid is that of the process writing it.
std::optional<long long> TemporaryOwner(std::string_view name) {
  if (!name.starts_with(kTempPrefix)) return std::nullopt;
  const auto n = LeadingNumber(name.substr(kTempPrefix.size()));
  if (!n || n->second.size() != 7 || n->second[0] != '-') return std::nullopt;
  for (const char c : n->second.substr(1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
  return n->first;
}

// True when a process of that number runs this program (as far as can be
// told: a process we may not look at counts as running it).
bool RunsThisProgram(long long pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  const std::string comm = "/proc/" + std::to_string(pid) + "/comm";
  const int f = ::open(comm.c_str(), O_RDONLY | O_CLOEXEC);
  if (f < 0) return errno != ENOENT;
  char name[64];
  const ssize_t n = ::read(f, name, sizeof name);
  ::close(f);
  return n < 0 ||
         std::string_view(name, static_cast<std::size_t>(std::max<ssize_t>(n, 0))) == "corvane\n";
}

// Removes the temporary files that runs killed outright (SIGKILL, a power
// cut) left in the folder: files of this user named as this program names
// them, whose process is gone. Each folder is looked at once per run.
void RemoveStaleTemporaries(int folder) {
  static std::mutex mutex;
  static std::set<std::pair<dev_t, ino_t>> seen;
  struct stat st;
  if (::fstat(folder, &st) != 0) return;
  {
    const std::lock_guard lock(mutex);
    if (!seen.emplace(st.st_dev, st.st_ino).second) return;
  }
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const long long self = ::getpid();
  while (const dirent* e = ::readdir(dir)) {
    const auto owner = TemporaryOwner(e->d_name);
    if (!owner || *owner == self) continue;
    struct stat file;
    if (::fstatat(fd, e->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode) ||
        file.st_uid != ::geteuid() || RunsThisProgram(*owner))
      continue;
    ::unlinkat(fd, e->d_name, 0);
  }
  ::closedir(dir);
}

// Six letters and digits, different on every call.
std::string RandomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(6, 'x');
  for (char& c : s) {
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    c = kChars[x % 62];
  }
  return s;
}

}  // namespace

std::optional<struct stat> OutputTarget(const std::string& path) {
  struct stat st;
  long long pid = 0;
  if (const auto fd = StreamDescriptor(path, pid); fd && pid == ::getpid())
    return ::fstat(*fd, &st) == 0 ? std::optional(st) : std::nullopt;
  return ::stat(path.c_str(), &st) == 0 ? std::optional(st) : std::nullopt;
}

bool IsTaggedOutput(const std::string& path) {
  char value[sizeof kTagValue];
  const ssize_t n = ::lgetxattr(path.c_str(), kTag, value, sizeof value);
  return n == static_cast<ssize_t>(sizeof kTagValue - 1) &&
         std::memcmp(value, kTagValue, sizeof kTagValue - 1) == 0;
}

ConvertOutput::ConvertOutput() : fd_(STDOUT_FILENO), direct_(true) {}

ConvertOutput::ConvertOutput(const std::string& path, const OutputPolicy& policy)
    : shown_(path), syncEach_(policy.syncEach) {
  long long pid = 0;
  if (const auto stream = StreamDescriptor(path, pid)) {
    // Written where the descriptor points: renaming a file over the name
    // would replace the file behind it instead.
    direct_ = true;
    if (pid == ::getpid()) {
      fd_ = ::fcntl(*stream, F_DUPFD_CLOEXEC, 3);
    } else {
      struct stat st;
      int flags = O_WRONLY | O_CLOEXEC;
      if (DescriptorAppends(pid, *stream))
        flags |= O_APPEND;
      else if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        flags |= O_TRUNC;
      fd_ = ::open(path.c_str(), flags);
    }
    if (fd_ < 0) Fail(errno);
    return;
  }
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  if (struct stat st;
      ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // A device or a pipe is written in place: renaming a file over it would
    // replace the device itself.
    direct_ = true;
    fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    return;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  name_ = slash == std::string::npos ? target : target.substr(slash + 1);
  tmpFolder_ = slash == std::string::npos ? std::string() : folder;
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) Fail(errno);
  Prepare(policy);
}

ConvertOutput::ConvertOutput(int folder, const std::string& name, const std::string& shown,
                             const OutputPolicy& policy)
    : shown_(shown), name_(name), syncEach_(policy.syncEach) {
  folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 3);
  if (folder_ < 0) Fail(errno);
  const std::size_t slash = shown.rfind('/');
  tmpFolder_ = slash == std::string::npos ? std::string() : shown.substr(0, slash + 1);
  Prepare(policy);
}

void ConvertOutput::Prepare(const OutputPolicy& policy) {
  if (name_.empty()) Fail(EISDIR);
  mode_t mode = 0666 & ~policy.umask;
  struct stat st;
  if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(EISDIR);
    if (S_ISREG(st.st_mode)) {
      const bool readOnly =
          (st.st_mode & 0222) == 0 ||
          (::faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
           errno == EACCES);
      if (readOnly && !policy.force)
        FailWith(
            Format("\"%s\" is read-only, so it was not replaced (--force replaces it)", {shown_}));
      // The mode is kept, but never the set-user-ID, set-group-ID or sticky
      // bits: the new file is this user's, not the old owner's.
      mode = st.st_mode & 0777;
    }
  } else if (errno != ENOENT) {
    Fail(errno);
  }
  RemoveStaleTemporaries(folder_);
  const std::string prefix = std::string(kTempPrefix) + std::to_string(::getpid()) + "-";
  for (int attempt = 0;; ++attempt) {
    tmp_ = prefix + RandomSuffix();
    fd_ =
        PendingTemporaryFiles().Create(folder_, tmp_, tmpFolder_ + tmp_,
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) break;
    const int err = errno;
    tmp_.clear();
    if (err != EEXIST || attempt == 100) Fail(err);
  }
  if (::fchmod(fd_, mode) != 0) Fail(errno);
  if (policy.tagAsOutput) ::fsetxattr(fd_, kTag, kTagValue, sizeof kTagValue - 1, 0);
}

ConvertOutput::~ConvertOutput() {
  Discard();
  if (folder_ >= 0) ::close(folder_);
}

mode_t ConvertOutput::CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void ConvertOutput::Discard() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) ::close(fd_);
  fd_ = -1;
  if (tmp_.empty()) return;
  ::unlinkat(folder_, tmp_.c_str(), 0);
  PendingTemporaryFiles().Forget(tmpFolder_ + tmp_);
  tmp_.clear();
}

void ConvertOutput::Write(std::string_view bytes) {
  if (const int err = WriteAll(fd_, bytes)) {
    // Nobody reads the pipe any more: the run ends by SIGPIPE, as it would
    // were that signal not waited for.
    if (err == EPIPE && WatchesBrokenPipes()) EndAsSignalled(SIGPIPE);
    Fail(err);
  }
}

void ConvertOutput::Commit() {
  if (fd_ == STDOUT_FILENO) return;
  if (!direct_ && syncEach_ && ::fsync(fd_) != 0) Fail(errno);
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) Fail(errno);
  if (direct_) return;
  if (::renameat(folder_, tmp_.c_str(), folder_, name_.c_str()) != 0) Fail(errno);
  PendingTemporaryFiles().Forget(tmpFolder_ + tmp_);
  tmp_.clear();
}

void ConvertOutput::Fail(int err) {
  if (shown_.empty()) {
    Discard();
    throw Error(std::string("Cannot write the output. ") + std::strerror(err));
  }
  FailWith(Format("Cannot create file \"%s\". %s", {shown_, std::strerror(err)}));
}

void ConvertOutput::FailWith(const std::string& message) {
  Discard();  // a failed output leaves no temporary file behind
  throw Error(message);
}

std::string Pager::Command() {
  for (const char* name : {"CORVANE_PAGER", "PAGER"})
    if (const char* value = std::getenv(name)) {
      std::string command = value;
      // less shows escapes as text without -R.
      if (command == "less") command += " -R";
      return command;
    }
  return "less -R";
}

Pager::Pager(Paging paging, ConvertOutput& output) : paging_(paging), output_(output) {
  if (paging_ == Paging::Never) return;
  if (Command().empty()) {
    paging_ = Paging::Never;
    return;
  }
  struct winsize size {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
    screenLines_ = size.ws_row;
    screenBytes_ = static_cast<std::size_t>(size.ws_row) * std::max<unsigned>(size.ws_col, 1) * 4;
  } else {
    screenLines_ = 24;
    screenBytes_ = 24 * 80 * 4;
  }
  if (paging_ == Paging::Always) Start();
}

Pager::~Pager() {
  if (pipe_ >= 0) ::close(pipe_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

void Pager::Start() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    paging_ = Paging::Never;  // shown without a pager, nothing lost
    return;
  }
  const std::string command = Command();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[0], STDIN_FILENO);
    // The pager takes the keys and signals of a program of its own.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGPIPE, SIGXFSZ, SIGINT}) ::signal(sig, SIG_DFL);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    paging_ = Paging::Never;
    return;
  }
  pid_ = pid;
  pipe_ = fds[1];
}

void Pager::Write(std::string_view bytes) {
  if (pipe_ >= 0) {
    if (const int err = WriteAll(pipe_, bytes)) {
      if (err == EPIPE) throw PagerClosed{};
      throw Error(std::string("Cannot write the output. ") + std::strerror(err));
    }
    return;
  }
  if (paging_ != Paging::Auto) {
    output_.Write(bytes);
    return;
  }
  held_.append(bytes);
  heldLines_ += std::count(bytes.begin(), bytes.end(), '\n');
  if (heldLines_ < screenLines_ && held_.size() < screenBytes_) return;
  // Taller than the screen: from here on through the pager.
  paging_ = Paging::Never;
  Start();
  std::string held = std::exchange(held_, {});
  Write(held);
}

void Pager::Finish() {
  if (held_.empty()) return;
  std::string held = std::exchange(held_, {});
  if (pipe_ >= 0)
    Write(held);
  else
    output_.Write(held);
}

int Pager::Wait() {
  if (pipe_ >= 0) ::close(std::exchange(pipe_, -1));
  if (pid_ <= 0) return 0;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return 0;
}

Transcoder::Transcoder(Encoding from, std::optional<Encoding> to,
                       std::function<void(std::string_view)> write)
    : active_(to && *to == Encoding::Utf8 && from == Encoding::ShiftJis), write_(std::move(write)) {
  if (!active_) return;
  from_ = std::make_unique<TextCodec>(Encoding::ShiftJis);
  to_ = std::make_unique<TextCodec>(Encoding::Utf8);
}

void Transcoder::Convert(std::string_view whole) {
  try {
    out_ = to_->Encode(from_->Decode(whole));
  } catch (const Error&) {
    // A byte the converter cannot take in one go: a character at a time,
    // and one it cannot take at all shown as the replacement character.
    out_.clear();
    for (std::size_t i = 0; i < whole.size();) {
      const std::size_t n =
          IsShiftJisLead(static_cast<unsigned char>(whole[i])) && i + 1 < whole.size() ? 2 : 1;
      try {
        out_ += to_->Encode(from_->Decode(whole.substr(i, n)));
      } catch (const Error&) {
        out_ += "\xef\xbf\xbd";
      }
      i += n;
    }
  }
}

void Transcoder::Write(std::string_view bytes) {
  if (!active_) {
    write_(bytes);
    return;
  }
  pending_.append(bytes);
  // Up to the last whole character; a lead byte at the very end waits.
  std::size_t whole = 0;
  for (std::size_t i = 0; i < pending_.size();) {
    const std::size_t n = IsShiftJisLead(static_cast<unsigned char>(pending_[i])) ? 2 : 1;
    if (i + n > pending_.size()) break;
    i += n;
    whole = i;
  }
  Convert(std::string_view(pending_).substr(0, whole));
  pending_.erase(0, whole);
  write_(out_);
}

void Transcoder::Finish() {
  if (!active_ || pending_.empty()) return;
  Convert(pending_);
  pending_.clear();
  write_(out_);
}

}  // namespace corvane

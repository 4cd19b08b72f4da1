// Settings files that are not what they should be: pipes, devices, sockets,
// folders, files too large, links that lead nowhere. Loading never waits on
// one, never reads more than the limit, keeps the built-in colours and says
// why; saving never replaces what could not be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/errors.h"
#include "core/file_io.h"
#include "core/ini_file.h"
#include "scanners/ini_scanner.h"
#include "test_util.h"

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_TEST_ASAN 1
#endif
#endif

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Runs fn in a child process and returns what it returned; nothing when the
// child did not finish in good time (it is killed then) or died. A load that
// waits on a pipe fails its test instead of stopping the suite. Outside the
// sanitizers the child's memory is capped as well, so a read without end
// fails with bad_alloc instead of taking the machine's memory.
std::optional<std::string> RunInChild(const std::function<std::string()>& fn) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::close(fds[0]);
#ifndef CORVANE_TEST_ASAN
    const rlim_t cap = rlim_t{1} << 30;
    const struct rlimit limit = {cap, cap};
    ::setrlimit(RLIMIT_DATA, &limit);
#endif
    std::string result;
    try {
      result = fn();
    } catch (const std::exception& e) {
      result = std::string("unexpected: ") + e.what();
    }
    std::string_view rest = result;
    while (!rest.empty()) {
      const ssize_t n = ::write(fds[1], rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ::_exit(1);
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  bool finished = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    struct pollfd p = {fds[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      finished = n == 0;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (!finished) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Settings that change the comment colour from its built-in green to red,
// padded with a comment line to exactly `size` bytes when asked.
const std::string kSettings = "[Comment]\r\nForeground=255\r\n";

std::string SettingsOfSize(std::size_t size) {
  std::string text = kSettings + ";";
  text.resize(size - 2, 'x');
  return text + "\r\n";
}

void MakeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  struct sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0)
      << std::strerror(errno);
  ::close(fd);  // the socket's name stays
}

// What is at a path, without following a link: its kind and, for a file or
// a link, what it holds.
std::string Describe(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(path).string();
  if (S_ISREG(st.st_mode)) {
    const std::string bytes = test::ReadFile(path);
    return "file of " + std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>()(bytes));
  }
  if (S_ISFIFO(st.st_mode)) return "pipe";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISDIR(st.st_mode)) return "folder";
  return "other";
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// One kind of thing found where a settings file is looked for.
struct Case {
  const char* what;
  // Makes it in the folder and returns the path a scanner is given.
  std::function<std::string(const test::TempDir&)> make;
  // What TIniFile::LoadProblem() says, "%s" standing for the path; "" when
  // the file is used (or missing).
  const char* problem;
  bool used;  // the file's settings reach the scanner
  // Why a save over it is refused, after "Unable to write to <path>. ".
  const char* refusal;
};

std::string Plain(const test::TempDir& dir, const std::string& name, const std::string& text) {
  test::WriteFile(dir / name, text);
  return dir / name;
}

std::string Link(const test::TempDir& dir, const std::string& name, const std::string& to) {
  fs::create_symlink(to, dir / name);
  return dir / name;
}

constexpr const char* kNotRegular = "\"%s\" is not a regular file";
constexpr const char* kTooLarge = "\"%s\" is larger than 1 MB";

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"a small file", [](auto& d) { return Plain(d, "PASCAL.ini", kSettings); }, "", true, ""},
      {"a link to a small file",
       [](auto& d) { return Link(d, "PASCAL.ini", Plain(d, "real.ini", kSettings)); }, "", true,
       ""},
      {"exactly 1 MB",
       [](auto& d) { return Plain(d, "PASCAL.ini", SettingsOfSize(kMaxIniFileSize)); }, "", true,
       ""},
      {"no file", [](auto& d) { return d / "PASCAL.ini"; }, "", false, ""},
      {"a link to no file", [](auto& d) { return Link(d, "PASCAL.ini", d / "gone.ini"); }, "",
       false, ""},
      {"one byte over 1 MB",
       [](auto& d) { return Plain(d, "PASCAL.ini", SettingsOfSize(kMaxIniFileSize + 1)); },
       kTooLarge, false, "Larger than 1 MB"},
      {"a 2 MB file",
       [](auto& d) { return Plain(d, "PASCAL.ini", SettingsOfSize(2 * kMaxIniFileSize)); },
       kTooLarge, false, "Larger than 1 MB"},
      {"a pipe",
       [](auto& d) {
         const std::string path = d / "PASCAL.ini";
         if (::mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << std::strerror(errno);
         return path;
       },
       kNotRegular, false, "Not a regular file"},
      {"a link to /dev/zero", [](auto& d) { return Link(d, "PASCAL.ini", "/dev/zero"); },
       kNotRegular, false, "Not a regular file"},
      {"a folder",
       [](auto& d) {
         fs::create_directory(d / "PASCAL.ini");
         return d / "PASCAL.ini";
       },
       kNotRegular, false, "Is a directory"},
      {"a socket",
       [](auto& d) {
         MakeSocket(d / "PASCAL.ini");
         return d / "PASCAL.ini";
       },
       kNotRegular, false, "Not a regular file"},
      {"a link to itself", [](auto& d) { return Link(d, "PASCAL.ini", d / "PASCAL.ini"); },
       "Cannot open file \"%s\". Too many levels of symbolic links", false,
       "Too many levels of symbolic links"},
      {"a file below a file", [](auto& d) { return Plain(d, "Settings", "") + "/PASCAL.ini"; },
       "Cannot open file \"%s\". Not a directory", false, "Not a directory"},
  };
  return cases;
}

// Loading: never waits, keeps the built-in colours unless the file is used,
// and reports the same problem through the INI file and for settings.
TEST(SettingsFile, OnlyRegularFilesOfAtMost1MBAreRead) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string path = c.make(dir);
    const std::optional<std::string> got = RunInChild([&] {
      TIniScanner scanner;
      const TColor before = scanner.CommentAttri->Foreground();
      scanner.LoadSettings(path);
      const TColor after = scanner.CommentAttri->Foreground();
      const std::string colours =
          after == before ? "built-in" : (after == clRed ? "from the file" : "garbled");
      return TIniFile(path).LoadProblem() + "\n" + SettingsFileProblem(path) + "\n" + colours;
    });
    ASSERT_TRUE(got) << "the load did not finish";
    const std::string problem = Format(c.problem, {path});
    const std::string warning =
        problem.empty() ? problem : problem + "; the built-in colours are used";
    EXPECT_EQ(*got, problem + "\n" + warning + "\n" + (c.used ? "from the file" : "built-in"));
  }
}

// A regular file that says it is empty but has no end as it is read (the
// kernel's page map of the reading process: 8 bytes for every page of its
// address space) is read no further than one byte past the limit.
TEST(SettingsFile, AFileThatKeepsGrowingIsReadNoFurtherThanTheLimit) {
  struct stat st;
  if (::stat("/proc/self/pagemap", &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0)
    GTEST_SKIP() << "no page map to read here";
  test::TempDir dir;
  const std::string link = Link(dir, "PASCAL.ini", "/proc/self/pagemap");
  const std::optional<std::string> got = RunInChild([&] {
    std::string data = "left from before";
    // 4095: the page map is read in whole entries of 8 bytes.
    const RegularFileResult r = ReadRegularFile(link, data, 4095);
    return std::string(r.status == RegularFileRead::TooLarge ? "too large" : "not refused") + ", " +
           std::to_string(data.size()) + " bytes kept";
  });
  ASSERT_TRUE(got) << "the read did not finish";
  EXPECT_EQ(*got, "too large, 0 bytes kept");
}

// A file over the limit is refused by its size alone, before a byte of it
// is read: its access time stays behind its change time, where a read would
// move it. Skipped where reads leave access times alone.
TEST(SettingsFile, AFileOverTheLimitIsNotReadAtAll) {
  test::TempDir dir;
  const auto accessedAfterLoading = [](const std::string& path) {
    const struct timespec times[2] = {{0, 0}, {0, UTIME_OMIT}};  // accessed in 1970
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) ADD_FAILURE() << std::strerror(errno);
    const TIniFile ini(path);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) ADD_FAILURE() << std::strerror(errno);
    return st.st_atim.tv_sec != 0;
  };
  if (!accessedAfterLoading(Plain(dir, "small.ini", kSettings)))
    GTEST_SKIP() << "reading leaves access times alone here";
  EXPECT_FALSE(accessedAfterLoading(Plain(dir, "large.ini", SettingsOfSize(kMaxIniFileSize + 1))));
}

// Saving over something that was not read: refused with the usual error,
// and what is there stays as it was, with nothing left beside it.
TEST(SettingsFile, WhatCouldNotBeReadIsNeverReplaced) {
  for (const Case& c : Cases()) {
    if (*c.problem == '\0') continue;
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string path = c.make(dir);
    const std::string before = Describe(path);
    const std::vector<std::string> entries = Entries(dir.path());
    const std::optional<std::string> got = RunInChild([&] {
      TIniScanner scanner;
      scanner.CommentAttri->SetForeground(clBlue);
      try {
        scanner.SaveSettings(path);
      } catch (const Error& e) {
        return std::string(e.what());
      }
      return std::string("saved");
    });
    ASSERT_TRUE(got) << "the save did not finish";
    EXPECT_EQ(*got, "Unable to write to " + path + ". " + c.refusal);
    EXPECT_EQ(Describe(path), before);
    EXPECT_EQ(Entries(dir.path()), entries);
  }
}

// The same holds for a file refused when the INI file was loaded, even if
// a usable file has taken its place by the time of the save: what the
// program holds was never read from it.
TEST(SettingsFile, ARefusedFileStaysRefusedUntilLoadedAgain) {
  test::TempDir dir;
  const std::string path = Plain(dir, "設定.ini", SettingsOfSize(2 * kMaxIniFileSize));
  TIniFile ini(path);
  ASSERT_FALSE(ini.LoadProblem().empty());
  test::WriteFile(path, kSettings);
  ini.WriteString("TMainFrm", "Width", "640");
  try {
    ini.UpdateFile();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ". Larger than 1 MB");
  }
  EXPECT_EQ(test::ReadFile(path), kSettings);
  TIniFile again(path);
  EXPECT_EQ(again.LoadProblem(), "");
  again.WriteString("TMainFrm", "Width", "640");
  again.UpdateFile();
  EXPECT_EQ(test::ReadFile(path), kSettings + "[TMainFrm]\r\nWidth=640\r\n");
}

// A file read well that turns into a pipe or a socket before the save: the
// save is refused and the pipe or socket stays.
TEST(SettingsFile, ASaveNeverReplacesAPipeOrSocketThatTookTheFilesPlace) {
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "pipe" : "socket");
    test::TempDir dir;
    const std::string path = Plain(dir, "PASCAL.ini", kSettings);
    TIniFile ini(path);
    ASSERT_EQ(ini.LoadProblem(), "");
    ini.WriteString("Comment", "Foreground", "16711680");
    ASSERT_EQ(::unlink(path.c_str()), 0);
    if (pipe) {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      MakeSocket(path);
    }
    try {
      ini.UpdateFile();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ". Not a regular file");
    }
    EXPECT_EQ(Describe(path), pipe ? "pipe" : "socket");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PASCAL.ini"});
  }
}

// A pipe is refused for what it is, before a temporary file is tried in its
// folder: here a folder nothing can be made in, which would give another
// error; and nothing reaches the pipe.
TEST(SettingsFile, ReplacingRefusesAPipeBeforeTouchingItsFolder) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string path = "/proc/self/fd/" + std::to_string(fds[1]);
  EXPECT_EQ(ReplaceFileAtomically(path, "bytes"), EINVAL);
  char c;
  EXPECT_EQ(::read(fds[0], &c, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace corvane

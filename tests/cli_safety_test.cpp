// `corvane convert` never destroys a user's file and never reports a loss as
// success: outputs that would replace an input, planted links, protected
// outputs, stream names, stopped runs and failures, tried through the real
// binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using test::Result;
using test::RunCorvane;

const std::string kSource = "begin x := 'it''s'; end;\n";

// Runs corvane in dir.
Result RunIn(const fs::path& dir, std::vector<std::string> args, const std::string& input = "") {
  return RunCorvane(std::move(args), input, [dir] {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
  });
}

// The names in a folder, hidden ones included, sorted.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool HasTemporaryFile(const fs::path& folder) {
  for (const std::string& name : Entries(folder))
    if (name.starts_with(".corvane-")) return true;
  return false;
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// An output that is the input itself, under any of its names, is refused
// before anything is read: the source stays byte for byte.
TEST(CliSafety, AnOutputThatIsTheInputIsRefused) {
  test::TempDir dir;
  test::WriteFile(dir / "a.pas", kSource);
  fs::create_symlink("a.pas", dir.path() / "link.pas");
  fs::create_hard_link(dir.path() / "a.pas", dir.path() / "hard.pas");
  struct Case {
    std::vector<std::string> args;
    std::string message;
    bool stdoutAppendsToInput = false;
    bool stdinIsInput = false;
  };
  const Case cases[] = {
      {{"convert", "--classic", "a.pas", "-o", "a.pas"},
       "the output \"a.pas\" is the input \"a.pas\""},
      {{"convert", "--classic", "a.pas", "-o", "link.pas"},
       "the output \"link.pas\" is the input \"a.pas\""},
      {{"convert", "--classic", "a.pas", "-o", "hard.pas"},
       "the output \"hard.pas\" is the input \"a.pas\""},
      {{"convert", "--classic", "a.pas", "-o", "./sub/../a.pas"}, "is the input \"a.pas\""},
      {{"convert", "--classic", "a.pas"}, "standard output is the input \"a.pas\"", true},
      {{"convert", "--classic", "a.pas", "-o", "/dev/stdout"},
       "the output \"/dev/stdout\" is the input",
       true},
      {{"convert", "--classic", "--lang", "PASCAL", "-", "-o", "a.pas"},
       "the output \"a.pas\" is standard input",
       false,
       true},
  };
  fs::create_directory(dir.path() / "sub");
  for (const Case& c : cases) {
    const Result r = RunCorvane(c.args, "", [&] {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      if (c.stdoutAppendsToInput) ::dup2(::open("a.pas", O_WRONLY | O_APPEND), 1);
      if (c.stdinIsInput) ::dup2(::open("a.pas", O_RDONLY), 0);
    });
    EXPECT_EQ(r.status, 1) << testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was converted"), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(dir / "a.pas"), kSource);
  }
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.pas"));
  EXPECT_EQ(Entries(dir.path()),
            (std::vector<std::string>{"a.pas", "hard.pas", "link.pas", "sub"}));
}

// A folder conversion plans every output first: an input whose output is
// another input fails and is not written, the others are converted.
TEST(CliSafety, AFolderConversionNeverWritesOverAnInput) {
  test::TempDir dir;
  const fs::path d = dir.path();
  test::WriteFile(dir / "a.pas", kSource);
  test::WriteFile(dir / "a.pas.htm", "<p>mine</p>");
  Result r = RunIn(d, {"convert", "--classic", "-o", ".", "a.pas", "a.pas.htm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "corvane: \"a.pas\" is not converted: its output \"./a.pas.htm\" is the input "
            "\"a.pas.htm\"\n");
  EXPECT_EQ(test::ReadFile(dir / "a.pas.htm"), "<p>mine</p>");
  EXPECT_NE(test::ReadFile(dir / "a.pas.htm.htm").find("mine"), std::string::npos);

  // A file without an extension and its neighbour, the same language forced.
  fs::create_directory(d / "src");
  test::WriteFile(dir / "src/index", "<p>index</p>");
  test::WriteFile(dir / "src/index.htm", "<p>user's page</p>");
  r = RunIn(d, {"convert", "--classic", "--lang", "HTML", "-o", ".", "src"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\"src/index\" is not converted: its output \"./src/index.htm\" is the "
                       "input \"src/index.htm\""),
            std::string::npos)
      << r.err;
  EXPECT_EQ(test::ReadFile(dir / "src/index.htm"), "<p>user's page</p>");

  // Run after run into the folder holding the sources: the outputs of the
  // runs before are not taken as inputs, and the sources' outputs are
  // simply replaced.
  fs::create_directory(d / "lib");
  test::WriteFile(dir / "lib/u.pas", kSource);
  for (int run = 0; run < 3; ++run) {
    r = RunIn(d, {"convert", "--classic", "-o", ".", "lib"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Entries(d / "lib"), (std::vector<std::string>{"u.pas", "u.pas.htm"}));
  }
}

// Stream names write to the descriptor itself, so a log appended to keeps
// what it held; no file is renamed over what the descriptor points at.
TEST(CliSafety, StreamNamesAreWrittenInPlace) {
  test::TempDir dir;
  test::WriteFile(dir / "a.pas", kSource);
  const std::string html = RunIn(dir.path(), {"convert", "--classic", "a.pas"}).out;
  ASSERT_NE(html, "");
  for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/fd/5"}) {
    test::WriteFile(dir / "log.html", "kept\n");
    const Result appended = RunCorvane({"convert", "--classic", "a.pas", "-o", name}, "", [&] {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      const int log = ::open("log.html", O_WRONLY | O_APPEND);
      ::dup2(log, name == "/dev/fd/5" ? 5 : 1);
    });
    EXPECT_EQ(appended.status, 0) << name << ": " << appended.err;
    EXPECT_EQ(test::ReadFile(dir / "log.html"), "kept\n" + html) << name;
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.pas", "log.html"})) << name;
  }
  // A descriptor that is not open is an error, not a file of that name.
  const Result closed = RunIn(dir.path(), {"convert", "--classic", "a.pas", "-o", "/dev/fd/9"});
  EXPECT_EQ(closed.status, 1);
  EXPECT_NE(closed.err.find("\"/dev/fd/9\""), std::string::npos) << closed.err;
}

// A link planted inside the output folder never leads an output elsewhere:
// a linked output is replaced itself, and a linked folder is not entered.
// A link the user names as the single output is followed, as a shell
// redirection would.
TEST(CliSafety, LinksInsideTheOutputFolderAreNotFollowed) {
  test::TempDir dir;
  const fs::path d = dir.path();
  fs::create_directories(d / "src");
  fs::create_directories(d / "victim");
  test::WriteFile(dir / "src/x.pas", kSource);
  test::WriteFile(dir / "victim/notes.txt", "notes");
  fs::create_directories(d / "out/src");
  fs::create_symlink("../../victim/notes.txt", d / "out/src/x.pas.htm");
  Result r = RunIn(d, {"convert", "--classic", "-o", "out", "src"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::ReadFile(dir / "victim/notes.txt"), "notes");
  EXPECT_TRUE(S_ISREG(ModeOf(dir / "out/src/x.pas.htm")));
  EXPECT_NE(test::ReadFile(dir / "out/src/x.pas.htm").find("<b>begin"), std::string::npos);

  fs::remove_all(d / "out");
  fs::create_directories(d / "out");
  fs::create_directory_symlink("../victim", d / "out/src");
  r = RunIn(d, {"convert", "--classic", "-o", "out", "src"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "corvane: \"out/src\" is a symbolic link inside the output folder; no output "
            "is written through it\n");
  EXPECT_EQ(Entries(d / "victim"), std::vector<std::string>{"notes.txt"});

  fs::create_symlink("victim/notes.txt", d / "chosen.htm");
  r = RunIn(d, {"convert", "--classic", "src/x.pas", "-o", "chosen.htm"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(d / "chosen.htm"));
  EXPECT_NE(test::ReadFile(dir / "victim/notes.txt").find("<b>begin"), std::string::npos);
}

// A read-only output is kept unless --force is given; a replaced output
// keeps its mode but never the set-user-ID and set-group-ID bits.
TEST(CliSafety, ProtectionsOfAnExistingOutputAreKept) {
  test::TempDir dir;
  const fs::path d = dir.path();
  fs::create_directories(d / "src");
  fs::create_directories(d / "out/src");
  test::WriteFile(dir / "src/a.pas", kSource);
  struct Case {
    std::string out;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"single.htm", {"convert", "--classic", "src/a.pas", "-o", "single.htm"}},
      {"out/src/a.pas.htm", {"convert", "--classic", "-o", "out", "src"}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.out);
    test::WriteFile(d / c.out, "old");
    ::chmod((d / c.out).c_str(), 0444);
    Result r = RunIn(d, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "corvane: \"" + c.out +
                         "\" is read-only, so it was not replaced (--force replaces it)\n");
    EXPECT_EQ(test::ReadFile(d / c.out), "old");

    c.args.insert(c.args.begin() + 1, "--force");
    r = RunIn(d, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(test::ReadFile(d / c.out).find("<b>begin"), std::string::npos);
    EXPECT_EQ(ModeOf(d / c.out) & 07777, 0444u);

    ::chmod((d / c.out).c_str(), 06755);
    r = RunIn(d, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ModeOf(d / c.out) & 07777, 0755u);
  }
  EXPECT_FALSE(HasTemporaryFile(d));
  EXPECT_FALSE(HasTemporaryFile(d / "out/src"));
}

// Starts corvane converting in.pas into out.htm in dir, and returns once
// its temporary output exists.
pid_t StartLongConversion(const fs::path& dir) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    const struct rlimit noCore = {0, 0};  // SIGQUIT dumps no core here
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(SIGPIPE, SIG_DFL);  // the test program ignores it
    ::execl(CORVANE_CLI, CORVANE_CLI, "convert", "--classic", "in.pas", "-o", "out.htm", nullptr);
    ::_exit(127);
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!HasTemporaryFile(dir) && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  return pid;
}

// A single-file run stopped by a signal removes its temporary file and ends
// by that signal; one killed outright leaves a temporary file that the next
// run into the folder recognises as its own and removes.
TEST(CliSafety, AStoppedRunLeavesNoTemporaryFile) {
  test::TempDir dir;
  const fs::path d = dir.path();
  {
    std::string big;
    while (big.size() < (96u << 20)) big += "begin x := 'some text'; { a comment } end;\n";
    test::WriteFile(dir / "in.pas", big);
  }
  test::WriteFile(dir / "out.htm", "old");
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGKILL}) {
    SCOPED_TRACE(sig);
    const pid_t pid = StartLongConversion(d);
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
      ADD_FAILURE() << "the run ended before the signal came; exit " << WEXITSTATUS(status);
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(test::ReadFile(dir / "out.htm"), "old");
    EXPECT_EQ(HasTemporaryFile(d), sig == SIGKILL);
  }
  test::WriteFile(dir / "small.pas", kSource);
  const Result r = RunIn(d, {"convert", "--classic", "small.pas", "-o", "small.htm"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(HasTemporaryFile(d));
  EXPECT_EQ(test::ReadFile(dir / "out.htm"), "old");
}

// A file size limit (ulimit -f) fails the write, which is reported like a
// full disk: a message, exit status 1, no temporary file, the old output
// intact; the signal it sends does not end the run silently.
TEST(CliSafety, AFileSizeLimitIsReportedAndCleanedUp) {
  test::TempDir dir;
  const fs::path d = dir.path();
  std::string big;
  while (big.size() < (1u << 20)) big += kSource;
  test::WriteFile(dir / "in.pas", big);
  fs::create_directories(d / "src");
  test::WriteFile(dir / "src/in.pas", big);
  fs::create_directories(d / "out/src");
  struct Case {
    std::vector<std::string> args;
    std::string output;  // the file that keeps its old bytes
    std::string message;
    bool toStdout = false;
  };
  const Case cases[] = {
      {{"convert", "--classic", "in.pas", "-o", "out.htm"},
       "out.htm",
       "corvane: Cannot create file \"out.htm\". File too large\n"},
      {{"convert", "--classic", "-o", "out", "src"},
       "out/src/in.pas.htm",
       "corvane: Cannot create file \"out/src/in.pas.htm\". File too large\n"},
      {{"convert", "--classic", "in.pas"},
       "stdout.htm",
       "corvane: Cannot write the output. File too large\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    test::WriteFile(d / c.output, "old");
    const Result r = RunCorvane(c.args, "", [&] {
      if (::chdir(d.c_str()) != 0) ::_exit(126);
      if (c.toStdout) ::dup2(::open(c.output.c_str(), O_WRONLY | O_APPEND), 1);
      const struct rlimit limit = {64u << 10, 64u << 10};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    if (!c.toStdout) {
      EXPECT_EQ(test::ReadFile(d / c.output), "old");
    }
    EXPECT_FALSE(HasTemporaryFile(d));
    EXPECT_FALSE(HasTemporaryFile(d / "out/src"));
  }
}

// Output to a pipe nobody reads any more ends the run by SIGPIPE, quietly,
// as a filter's does, and leaves no temporary file.
TEST(CliSafety, APipeNobodyReadsEndsTheRunQuietly) {
  test::TempDir dir;
  std::string big;
  while (big.size() < (8u << 20)) big += kSource;
  test::WriteFile(dir / "in.pas", big);
  int out[2], err[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    for (const int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    ::execl(CORVANE_CLI, CORVANE_CLI, "convert", "--classic", "in.pas", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  char some[100];
  EXPECT_GT(::read(out[0], some, sizeof some), 0);
  ::close(out[0]);  // the reader goes away, as `| head -c 100` does
  const std::string messages = test::Drain(err[0]);
  ::close(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
  EXPECT_EQ(messages, "");
  EXPECT_FALSE(HasTemporaryFile(dir.path()));
}

// Running out of memory is reported like any failure: a message, exit
// status 1, no temporary file, the old output intact.
TEST(CliSafety, OutOfMemoryIsReportedAndCleanedUp) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
  test::TempDir dir;
  test::WriteFile(dir / "in.pas", std::string(48u << 20, 'x'));  // one long line
  test::WriteFile(dir / "out.htm", "old");
  const Result r = RunCorvane({"convert", "--classic", "in.pas", "-o", "out.htm"}, "", [&] {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    const struct rlimit limit = {24u << 20, 24u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err.rfind("corvane: ", 0), 0u) << r.err;
  EXPECT_EQ(test::ReadFile(dir / "out.htm"), "old");
  EXPECT_FALSE(HasTemporaryFile(dir.path()));
#endif
}

}  // namespace
}  // namespace corvane

// `corvane convert` over many files and folders, run as a real process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

using test::Drain;
using test::Result;

// Starts the corvane binary in dir with standard output and error on the
// given descriptors (standard input empty).
pid_t Start(const std::string& dir, std::vector<std::string> args, int out, int err) {
  // Returns as soon as the child exists; the caller has to reap it with Wait or waitpid. The
  // descriptors passed in stay open in the parent, which must close its own copies.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    // _exit ends the child without running the exit handlers or flushing the stdio buffers it
    // inherited from the test process. The folder is changed before execv, so a relative
    // CORVANE_CLI would be looked up from dir.
    if (in < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // execv wants writable char pointers and a null at the end. args was taken by value, so its
    // strings can lend their buffers until the process image is replaced.
    std::vector<char*> argv{const_cast<char*>(CORVANE_CLI)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(CORVANE_CLI, argv.data());
    ::_exit(127);
  }
  return pid;
}

// Gives -1 for a child ended by a signal, which no exit status can equal, as those run from 0 to
// 255.
int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs corvane in dir with pipes for standard output and error.
Result RunIn(const std::string& dir, const std::vector<std::string>& args) {
  int out[2], err[2];
  if (::pipe(out) || ::pipe(err)) std::abort();
  // The parent's write ends are closed right after the start; if one stayed open, reading that
  // pipe would never reach its end.
  const pid_t pid = Start(dir, args, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  Result r;
  // Both pipes are drained at the same time. Reading one to its end first could leave the child
  // blocked on the other once that was full, and neither side would go on.
  std::thread errReader([&] { r.err = Drain(err[0]); });
  r.out = Drain(out[0]);
  errReader.join();
  ::close(out[0]);
  ::close(err[0]);
  // Reaped after the draining, since a child with more output than a pipe holds cannot end until
  // it is read.
  r.status = Wait(pid);
  return r;
}

std::string Example(const std::string& name) {
  return test::ReadFile(std::string(CORVANE_EXAMPLES_DIR) + "/" + name);
}

// Creates the missing parent folders, so tests can name nested files directly.
void Put(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  test::WriteFile(path.string(), bytes);
}

// Every file below root by its path relative to root, with its bytes.
std::map<std::string, std::string> ReadTree(const fs::path& root) {
  // The iterator does not enter linked folders, while a link to a regular file counts as a file.
  // The map sorts by name, so callers can compare names with a fixed list. A root that does not
  // exist makes the iterator throw.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file())
      files[e.path().lexically_relative(root).string()] = test::ReadFile(e.path().string());
  return files;
}

// A tree of several languages, with what a walk must leave out.
void MakeSourceTree(const fs::path& dir) {
  const fs::path src = dir / "src";
  Put(src / "a.pas", Example("example.pas"));
  // Shares its stem with a.pas, so the two outputs would collide if .htm replaced the extension
  // instead of following it.
  Put(src / "a.inc", "{ the same name, another extension }");
  Put(src / "sub/b.cpp", Example("example.cpp"));
  Put(src / "sub/page.html", Example("example.html"));
  Put(src / "sub/deeper/c.php", Example("example.php"));
  // Covers an extension in capitals and an input of no bytes at once.
  Put(src / "sub/deeper/EMPTY.INI", "");
  // A comment left open, then a small file of the same language: one worker
  // converts them one after the other, and the second must start afresh.
  Put(src / "open.pas", "{ a comment never closed\nbegin\n");
  Put(src / "after.pas", "end.");
  Put(src / "sjis.pas", "s := '\x82\xa0';");  // not UTF-8: Shift-JIS
  Put(src / "notes.txt", "no language");
  Put(src / "sub/Makefile", "all:");
  Put(src / ".hidden.pas", "hidden");
  Put(src / ".git/config.ini", "[core]");
  fs::create_directory_symlink("..", src / "sub/loop");  // not followed
  fs::create_symlink("a.pas", src / "link.pas");         // a file: converted
  // Lies outside src and is named as an input itself, so its output goes straight into the output
  // folder.
  Put(dir / "extra.ini", Example("example.ini"));
}

// In the byte order of ReadTree's map, where capitals come before small letters: EMPTY.INI stands
// ahead of c.php.
const std::vector<std::string> kExpectedOutputs = {
    "extra.ini.htm",
    "src/a.inc.htm",
    "src/a.pas.htm",
    "src/after.pas.htm",
    "src/link.pas.htm",
    "src/open.pas.htm",
    "src/sjis.pas.htm",
    "src/sub/b.cpp.htm",
    "src/sub/deeper/EMPTY.INI.htm",
    "src/sub/deeper/c.php.htm",
    "src/sub/page.html.htm",
};

TEST(CliBatch, EveryOutputEqualsTheSingleFileConversion) {
  test::TempDir dir;
  MakeSourceTree(dir.path());
  const std::vector<std::vector<std::string>> optionSets = {{}, {"--full", "--title", "T"}};
  for (const auto& options : optionSets) {
    std::vector<std::string> args = {"convert", "--classic", "-j", "2"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", "out", "src", "extra.ini"});
    const Result r = RunIn(dir.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Files without a language are counted by extension and then named; the link to a folder is
    // counted apart. The hidden file and the hidden folder are passed over without a word.
    EXPECT_EQ(r.err,
              "corvane: skipped 2 files that no language claims: (no extension) 1, .txt 1\n"
              "corvane:   \"src/notes.txt\"\n"
              "corvane:   \"src/sub/Makefile\"\n"
              "corvane: skipped 1 link to a folder\n");
    const auto tree = ReadTree(dir.path() / "out");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree) names.push_back(name);
    EXPECT_EQ(names, kExpectedOutputs);
    for (const auto& [name, bytes] : tree) {
      // Drops the four characters of ".htm": src/a.pas.htm came from src/a.pas.
      std::string input = name.substr(0, name.size() - 4);
      std::vector<std::string> single = {"convert", "--classic"};
      single.insert(single.end(), options.begin(), options.end());
      single.push_back(input);
      // Without -o a single input is converted to standard output, which gives the bytes to
      // compare with.
      const Result one = RunIn(dir.path(), single);
      EXPECT_EQ(one.status, 0) << one.err;
      EXPECT_EQ(bytes, one.out) << name << " " << testing::PrintToString(options);
    }
    // Cleared so that the next option set cannot pass on outputs left by this one.
    fs::remove_all(dir.path() / "out");
  }
}

TEST(CliBatch, ThreadCountDoesNotChangeTheOutput) {
  test::TempDir dir;
  MakeSourceTree(dir.path());
  std::map<std::string, std::string> first;
  for (const std::string jobs : {"1", "4"}) {
    const std::string out = "out" + jobs;
    const Result r =
        RunIn(dir.path(), {"convert", "--classic", "-j", jobs, "-o", out, "src", "extra.ini"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto tree = ReadTree(dir.path() / out);
    EXPECT_EQ(tree.size(), kExpectedOutputs.size());
    // The run with one job becomes the reference for the run with four. The size check above
    // ensures that two empty trees do not count as agreement.
    if (first.empty())
      first = tree;
    else
      EXPECT_EQ(tree, first);
  }
}

TEST(CliBatch, OutputFolderInsideTheInputIsLeftOut) {
  test::TempDir dir;
  Put(dir.path() / "src/a.ini", "[a]");
  for (int run = 0; run < 2; ++run) {  // the second run walks past the first's output
    const Result r = RunIn(dir.path(), {"convert", "--classic", "-o", "src/html", "src"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
  std::vector<std::string> names;
  for (const auto& [name, bytes] : ReadTree(dir.path())) names.push_back(name);
  // Two runs leave one output; had the second walked into src/html, there would be an output of an
  // output as well.
  EXPECT_EQ(names, (std::vector<std::string>{"src/a.ini", "src/html/src/a.ini.htm"}));
}

// A run that converts nothing says so and fails: the output folder given as
// the input, or folders with nothing any language claims.
TEST(CliBatch, ARunThatConvertsNothingSaysSo) {
  test::TempDir dir;
  Put(dir.path() / "src/a.pas", "x");
  Put(dir.path() / "docs/notes.txt", "x");
  Result r = RunIn(dir.path(), {"convert", "--classic", "-o", "src", "src"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "corvane: \"src\" is the output folder, so nothing in it is converted\n"
            "corvane: no file was converted\n");
  r = RunIn(dir.path(), {"convert", "--classic", "-o", "out", "docs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "corvane: skipped 1 file that no language claims: .txt 1\n"
            "corvane:   \"docs/notes.txt\"\n"
            "corvane: no file was converted\n");
  // One file converted is a success, the output folder named or not.
  r = RunIn(dir.path(), {"convert", "--classic", "-o", "src", "src", "docs", "src/a.pas"});
  EXPECT_EQ(r.status, 0) << r.err;
  // A file named directly keeps just its file name below the output folder, so src/a.pas goes to
  // src/a.pas.htm and not to src/src/a.pas.htm.
  EXPECT_TRUE(fs::exists(dir.path() / "src/a.pas.htm"));
}

TEST(CliBatch, FailuresAreReportedInInputOrderAndTheRestIsWritten) {
  test::TempDir dir;
  const fs::path d = dir.path();
  Put(d / "src/blocked/x.pas", "x");
  Put(d / "src/nul.pas", std::string("a\nb\0c\n", 6));
  Put(d / "src/ok.pas", "begin end;");
  Put(d / "out/src/blocked", "a file where a folder must go");
  // The walk of src writes out/src/ok.pas.htm, while the first src/ok.pas named directly writes
  // out/ok.pas.htm. The second one named would write that same file and is refused.
  const Result r = RunIn(d, {"convert", "--classic", "-j", "2", "-o", "out", "missing.pas", "src",
                             "src/ok.pas", "src/ok.pas"});
  EXPECT_EQ(r.status, 1);
  // The order is that of the command line, with the files of a folder in name order at its place:
  // missing.pas, then blocked and nul.pas from src, then the repeated ok.pas.
  EXPECT_EQ(r.err,
            "corvane: Cannot open file \"missing.pas\". No such file or directory\n"
            "corvane: Cannot create folder \"out/src/blocked\". File exists\n"
            "corvane: \"src/nul.pas\" holds a NUL byte in line 2; a NUL ends a line for every "
            "scanner, so the rest of that line would be lost\n"
            "corvane: \"src/ok.pas\" is not converted: its output \"out/ok.pas.htm\" is that of "
            "\"src/ok.pas\" already\n");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : ReadTree(d / "out")) names.push_back(name);
  // No temporary file is left behind.
  EXPECT_EQ(names, (std::vector<std::string>{"ok.pas.htm", "src/blocked", "src/ok.pas.htm"}));

  // An output folder that cannot be made stops the run before it starts.
  const Result blocked = RunIn(d, {"convert", "--classic", "-o", "out/src/blocked", "src"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.err, "corvane: Cannot create folder \"out/src/blocked\". File exists\n");
}

TEST(CliBatch, UsageErrorsConvertNothing) {
  test::TempDir dir;
  Put(dir.path() / "src/a.pas", "x");
  Put(dir.path() / "b.pas", "x");
  struct Case {
    std::vector<std::string> args;
    std::string errPart;
  };
  // Each row breaks one rule of the command line: several inputs or a folder without an output
  // folder, standard input among files, or an option value outside what is accepted.
  const Case cases[] = {
      {{"convert", "--classic", "src/a.pas", "b.pas"}, "needs -o OUTDIR"},
      {{"convert", "--classic", "src"}, "needs -o OUTDIR"},
      {{"convert", "--classic", "-o", "out", "b.pas", "-"}, "standard input"},
      {{"convert", "--classic", "-j", "0", "-o", "out", "src"}, "-j takes"},
      {{"convert", "--classic", "-j", "two", "-o", "out", "src"}, "-j takes"},
      {{"convert", "--classic", "--lang", "cobol", "-o", "out", "src"}, "unknown language"},
      {{"convert", "--classic", "--encoding", "latin1", "-o", "out", "src"}, "unknown encoding"},
      {{"convert", "--classic", "--size", "9", "-o", "out", "src"}, "--size"},
  };
  for (const Case& c : cases) {
    const Result r = RunIn(dir.path(), c.args);
    // Status 2 marks a wrong command line, while a run that starts and then fails gives 1.
    EXPECT_EQ(r.status, 2) << testing::PrintToString(c.args);
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    // The arguments are refused before even the output folder is made.
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
  }
}

TEST(CliBatch, LangForcesOneLanguageForEveryFile) {
  test::TempDir dir;
  Put(dir.path() / "src/notes.txt", "begin end;");
  Put(dir.path() / "src/a.ini", "begin end;");
  const Result r =
      RunIn(dir.path(), {"convert", "--classic", "--lang", "PASCAL", "-o", "out", "src"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Both inputs hold the same text, so one conversion serves as the expected output of both. With
  // the language forced, notes.txt is no longer skipped and a.ini is not read as an ini file.
  const std::string single =
      RunIn(dir.path(), {"convert", "--classic", "--lang", "PASCAL", "src/a.ini"}).out;
  // Makes sure the reference itself was coloured as Pascal, with begin and end as bold words,
  // before the outputs are compared with it.
  EXPECT_NE(single.find("<b>begin end</b>"), std::string::npos) << single;
  EXPECT_EQ(test::ReadFile(dir / "out/src/notes.txt.htm"), single);
  EXPECT_EQ(test::ReadFile(dir / "out/src/a.ini.htm"), single);
}

TEST(CliBatch, TerminalShowsProgressAndASummary) {
  test::TempDir dir;
  Put(dir.path() / "src/a.pas", "x");
  Put(dir.path() / "src/b.ini", "x");
  Put(dir.path() / "src/c.txt", "x");
  // A pseudo-terminal lets the program find a terminal on its standard error. O_NOCTTY keeps it
  // from becoming the controlling terminal of the test. The slave side can be opened once grantpt
  // and unlockpt have succeeded.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const int devnull = ::open("/dev/null", O_WRONLY);
  // Only standard error is the terminal. The parent closes its own slave descriptor straight
  // afterwards, as the read from the master would not end while one was open.
  const pid_t pid = Start(dir.path(), {"convert", "--classic", "-o", "out", "src"}, devnull, slave);
  ::close(slave);
  ::close(devnull);
  const std::string err = Drain(master);  // ends with EIO once the child is gone
  ::close(master);
  EXPECT_EQ(Wait(pid), 0);
  // The time taken varies, so the summary is matched in two pieces around it. Two inputs of one
  // byte each round to 0.0 MB.
  const std::size_t summary = err.find("corvane: converted 2 files (0.0 MB) in ");
  ASSERT_NE(summary, std::string::npos) << err;
  // The terminal turns the newline into "\r\n" on output. The one file skipped is c.txt.
  EXPECT_NE(err.find(" s, 0 failed, 1 skipped\r\n", summary), std::string::npos) << err;
}

// What a walk leaves out is named for what it is: a FIFO is no link.
TEST(CliBatch, SkippedSpecialFilesAreNamedByTheirKind) {
  test::TempDir dir;
  const fs::path src = dir.path() / "src";
  Put(src / "a.pas", "x");
  // The assertion returns from this lambda alone; the test goes on and the comparison of messages
  // then shows the missing pipe.
  const auto fifo = [&](const std::string& name) {
    ASSERT_EQ(::mkfifo((src / name).c_str(), 0600), 0);
  };
  struct Case {
    const char* what;
    std::function<void()> add;
    std::string message;
  };
  // The cases build on each other: each adds one entry to the same folder, so the expected counts
  // grow from row to row. Kinds are listed in a fixed order, which puts the device, though added
  // last, ahead of the links. Making the device node takes the CAP_MKNOD privilege on Linux.
  const Case cases[] = {
      {"a FIFO", [&] { fifo("p.pas"); }, "skipped 1 named pipe"},
      {"two FIFOs", [&] { fifo("q.pas"); }, "skipped 2 named pipes"},
      {"a link to a folder", [&] { fs::create_directory_symlink("..", src / "up"); },
       "skipped 2 named pipes, 1 link to a folder"},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", src / "null.pas"); },
       "skipped 2 named pipes, 1 link to a folder, 1 link to a device"},
      {"a device",
       [&] { ASSERT_EQ(::mknod((src / "d.pas").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0); },
       "skipped 2 named pipes, 1 device, 1 link to a folder, 1 link to a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.add();
    const Result r = RunIn(dir.path(), {"convert", "--classic", "-o", "out", "src"});
    // Entries that are skipped do not make the run fail, as a.pas is converted each time.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "corvane: " + c.message + "\n");
  }
}

// Waits until the program opened the FIFO to read it, then opens it to
// write; -1 when it did not within a minute.
int OpenWhenRead(const std::string& fifo) {
  for (int i = 0; i < 60000; ++i) {
    // With O_NONBLOCK, opening a FIFO for writing fails at once while nobody reads it, where a
    // plain open would block. Success therefore means that the program has its reading end open.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

// Waits for the program at most that long; kills it when it did not end.
int WaitAtMost(pid_t pid, std::chrono::seconds limit) {
  // Measured on the steady clock, so setting the system time does not stretch or shorten the
  // limit.
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs and its pid once it has been
  // reaped.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // Differs from the -1 of a child that some other signal ended, so the caller can tell a hang
      // from a crash.
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that planning found regular and that is something else when its
// turn comes is refused, not read: a FIFO would wait for a writer forever,
// a device might never end. The run is held at a FIFO named first until the
// file has been replaced.
TEST(CliBatch, AnInputReplacedAfterPlanningByAPipeOrADeviceIsRefused) {
  // One way to swap the file: what does it, and the words the message must use for the new kind.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> replace;
    std::string kind;
  };
  const Case cases[] = {
      {"a FIFO",
       [](const fs::path& file) {
         // Made under another name and renamed over the input, so the path changes from file to
         // FIFO in one step.
         const std::string fifo = file.string() + ".fifo";
         ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
         fs::rename(fifo, file);
       },
       "a named pipe"},
      {"a link to /dev/zero",
       [](const fs::path& file) {
         // The path is missing for a moment between these two calls, which does no harm while the
         // run is still held at the gate.
         fs::remove(file);
         fs::create_symlink("/dev/zero", file);
       },
       "a device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const fs::path d = dir.path();
    // A FIFO named on the command line is read, unlike one met in a folder walk. Its open waits
    // for a writer, which is what holds the run.
    ASSERT_EQ(::mkfifo((d / "gate").c_str(), 0600), 0);
    Put(d / "b.pas", "");  // as small as the gate, so converted after it
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const int devnull = ::open("/dev/null", O_WRONLY);
    // A single job is needed: a second worker could convert b.pas while the first waits at the
    // gate. The language is forced because gate has no extension to tell it.
    const pid_t pid = Start(
        d, {"convert", "--classic", "-j", "1", "--lang", "PASCAL", "-o", "out", "gate", "b.pas"},
        devnull, err[1]);
    ::close(devnull);
    ::close(err[1]);
    // Once this succeeds the worker is reading the gate, so planning is over and b.pas has been
    // taken for a regular file.
    const int gate = OpenWhenRead(d / "gate");
    ASSERT_GE(gate, 0);
    c.replace(d / "b.pas");
    // The bytes give the gate something to convert, and closing it ends that input, after which
    // the turn of b.pas comes.
    ASSERT_EQ(::write(gate, "x\n", 2), 2);
    ::close(gate);
    // Waiting before reading the messages works here because the one line expected fits in the
    // pipe's buffer.
    const int status = WaitAtMost(pid, std::chrono::seconds(20));
    const std::string messages = Drain(err[0]);
    ::close(err[0]);
    ASSERT_NE(status, -2) << "the run hung at the replaced file";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(messages, "corvane: \"b.pas\" is no longer a regular file (it is " + c.kind +
                            "); it was not converted\n");
    // The input ahead of the refused one is still written.
    EXPECT_TRUE(fs::exists(d / "out/gate.htm"));
    EXPECT_FALSE(fs::exists(d / "out/b.pas.htm"));
  }
}

// Whenever a run is stopped, the outputs present are complete and no
// temporary file is left, whatever the moment the signal comes.
TEST(CliBatch, StoppedRunLeavesOnlyCompleteOutputs) {
  test::TempDir dir;
  std::string big;
  // Repeated up to at least 4 MiB for each of three files, so a signal can arrive while a large
  // output is being written; the twenty small ones add many short writes.
  const std::string example = Example("example.pas");
  while (big.size() < (4u << 20)) big += example;
  for (const char* name : {"a.pas", "b.pas", "c.pas"}) Put(dir.path() / "src" / name, big);
  for (int i = 0; i < 20; ++i)
    Put(dir.path() / "src" / ("s" + std::to_string(i) + ".pas"), example);
  // An undisturbed run gives the complete outputs that the stopped runs are measured against.
  ASSERT_EQ(RunIn(dir.path(), {"convert", "--classic", "-j", "2", "-o", "whole", "src"}).status, 0);
  const auto whole = ReadTree(dir.path() / "whole");

  // With no delay the signal may arrive before the program has begun; the longer delays aim at the
  // middle of the work.
  for (const int delayMs : {0, 50, 200}) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    const pid_t pid = Start(dir.path(), {"convert", "--classic", "-j", "2", "-o", "cut", "src"},
                            devnull, devnull);
    ::close(devnull);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Two ends are accepted: the run finished before the signal and returned 0, or it was ended by
    // SIGTERM itself. Catching the signal and exiting with a status of its own would fail.
    EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
        << status;
    // Stopped before the output folder was made, so there is nothing to compare.
    if (!fs::exists(dir.path() / "cut")) continue;
    for (const auto& [name, bytes] : ReadTree(dir.path() / "cut")) {
      // A leftover temporary file fails here, its name being absent from the complete run.
      ASSERT_TRUE(whole.contains(name)) << name;
      EXPECT_EQ(bytes.size(), whole.at(name).size()) << name;
      // Compared inside EXPECT_TRUE so that a difference does not print megabytes of text; the
      // sizes above give the first hint.
      EXPECT_TRUE(bytes == whole.at(name)) << name;
    }
    fs::remove_all(dir.path() / "cut");
  }
}

// Stopped at any moment while thousands of small files are written, a run
// leaves no temporary file: none is made that the removal does not know of.
TEST(CliBatch, RunsStoppedAtRandomMomentsLeaveNoTemporaryFile) {
  test::TempDir dir;
  for (int i = 0; i < 3000; ++i)
    Put(dir.path() / "src" / ("f" + std::to_string(i) + ".pas"),
        "begin x := " + std::to_string(i) + "; end;\n");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunIn(dir.path(), {"convert", "--classic", "-j", "4", "-o", "out", "src"}).status, 0);
  // The length of a full run on this machine scales the delays below. They range from 250 to 949
  // thousandths of it: for a run of 2 s, from 0.5 s to about 1.9 s.
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  fs::remove_all(dir.path() / "out");
  // A fixed seed gives the same sequence of fractions each time, though the moments they hit still
  // depend on the machine.
  std::mt19937 random(1);
  int left = 0, stopped = 0;
  for (int run = 0; run < 40; ++run) {
    // Takes turns between the two signals, twenty runs each.
    const int sig = run % 2 ? SIGINT : SIGTERM;
    const int devnull = ::open("/dev/null", O_WRONLY);
    const pid_t pid = Start(dir.path(), {"convert", "--classic", "-j", "4", "-o", "out", "src"},
                            devnull, devnull);
    ::close(devnull);
    // Past the planning, which makes no file, into the writing.
    std::this_thread::sleep_for(whole / 4 + whole * (random() % 700) / 1000);
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A run that ended before its signal arrived is not counted, since it says nothing about the
    // removal.
    stopped += WIFSIGNALED(status);
    EXPECT_TRUE(WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == sig)) << status;
    if (fs::exists(dir.path() / "out/src"))
      for (const auto& e : fs::directory_iterator(dir.path() / "out/src"))
        if (e.path().filename().string().starts_with(".corvane-")) {
          // Stops at the first leftover, so left counts runs and not files and can be set against
          // stopped.
          ++left;
          break;
        }
    // A fresh folder for each run, so a leftover is charged to the run that made it.
    fs::remove_all(dir.path() / "out");
  }
  EXPECT_EQ(left, 0) << "of " << stopped << " runs stopped";
  // Kept in the test report because the result means more the more runs were really cut short.
  RecordProperty("runs stopped", std::to_string(stopped));
}

}  // namespace
}  // namespace corvane

// Faults made for real: writes that stop part way (a file size limit, as a
// full disk does), a full or read-only file system, devices as outputs and
// links planted where the temporary file goes. Whatever fails is reported,
// and nothing that was there before is lost or half-written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "app/catalogue.h"
#include "app/private_temp.h"
#include "app/workflow.h"
#include "cli_run.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/ini_file.h"
#include "test_util.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Writes past this many bytes fail (EFBIG) in a process limited by it.
constexpr rlim_t kSizeLimit = 100;

void LimitFileSize() {
  std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
  const struct rlimit limit = {kSizeLimit, kSizeLimit};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
}

// Runs fn in a child process limited by kSizeLimit and returns what fn
// returned (the error message of a failure, say).
std::string WithFileSizeLimit(const std::function<std::string()>& fn) {
  int pipe[2];
  if (::pipe(pipe) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe[0]);
    LimitFileSize();
    std::string result;
    try {
      result = fn();
    } catch (const std::exception& e) {
      result = std::string("unexpected: ") + e.what();
    }
    (void)!::write(pipe[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string result = test::Drain(pipe[0]);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return result;
}

// The names in a folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Everything written to the named pipe, or what came within 20 seconds (a
// run that replaced the pipe by a file never opens it).
std::string ReadPipe(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot open the pipe";
  std::string data;
  char buf[4096];
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) break;  // no writer came
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      data.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EAGAIN) {
      break;  // the writer closed it
    }
  }
  ::close(fd);
  return data;
}

// A small tmpfs mounted on a fresh folder for the test, made read-only or
// filled on request. Mounting needs privileges a container may not grant.
class Mount {
 public:
  explicit Mount(const std::string& path, const char* options = "size=256k") : path_(path) {
    fs::create_directories(path);
    ok_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
    if (!ok_) error_ = std::strerror(errno);
  }
  ~Mount() {
    if (ok_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  bool MakeReadOnly() {
    return ::mount("tmpfs", path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Fills the file system up to its last few bytes.
  void Fill() {
    const std::string filler = path_ + "/filler";
    const std::string block(4096, 'f');
    FILE* f = std::fopen(filler.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    while (std::fputc('f', f) != EOF && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }

 private:
  std::string path_;
  bool ok_ = false;
  std::string error_;
};

#define SKIP_UNLESS_MOUNTED(m) \
  if (!(m).ok()) GTEST_SKIP() << "cannot mount a tmpfs here (" << (m).error() << ")"

// --- Settings files --------------------------------------------------------

const std::string kOldSettings =
    "[Comment]\r\nBackground=536870911\r\nForeground=8388608\r\nStyle=2\r\n"
    "[Reserved word]\r\nBackground=536870911\r\nForeground=-16777208\r\nStyle=1\r\n";

// A save that fails part way through (the file size limit stops the write
// after kSizeLimit bytes) names the file and leaves the old file as it was,
// with no temporary file beside it.
TEST(SettingsFaults, AnInterruptedSaveKeepsThePreviousFile) {
  test::TempDir dir;
  const std::string file = dir / "PASCAL.ini";
  test::WriteFile(file, kOldSettings);
  const std::string message = WithFileSizeLimit([&] {
    TIniFile ini(file);
    ini.WriteString("Comment", "Foreground", std::string(3 * kSizeLimit, '7'));
    try {
      ini.UpdateFile();
    } catch (const Error& e) {
      return std::string(e.what());
    }
    return std::string("saved");
  });
  EXPECT_EQ(message, "Unable to write to " + file + ". File too large");
  EXPECT_EQ(test::ReadFile(file), kOldSettings);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"PASCAL.ini"});
}

// Saving every scanner: the error names every file that fails, each with
// its reason; every other file is written, and none is left half written.
TEST(SettingsFaults, SavingAllScannersLosesNoFile) {
  const TScannerCatalogue catalogue;
  const TScannerList& list = catalogue.ByInstance();
  ASSERT_GE(list.size(), 4u);
  test::TempDir fresh;  // what complete files hold
  SaveScannerSettings(fresh.path().string(), list);

  test::TempDir dir;
  const std::string folder = dir.path().string();
  fs::create_directories(dir / "Settings");
  for (const auto& e : list) test::WriteFile(SettingsFileOf(folder, *e.second), "old");
  // Every file interrupted: each is named, none is touched.
  const std::string message = WithFileSizeLimit([&] {
    try {
      SaveScannerSettings(folder, list);
    } catch (const Error& e) {
      return std::string(e.what());
    }
    return std::string("saved");
  });
  std::string every;
  for (const auto& e : list)
    every += (every.empty() ? "" : "\n") +
             ("Unable to write to " + SettingsFileOf(folder, *e.second) + ". File too large");
  EXPECT_EQ(message, every);
  for (const auto& e : list) EXPECT_EQ(test::ReadFile(SettingsFileOf(folder, *e.second)), "old");
  EXPECT_EQ(Entries(dir / "Settings").size(), list.size());  // no temporary files

  // The third cannot be written at all; all the others are.
  const std::string third = SettingsFileOf(folder, *list[2].second);
  fs::remove(third);
  fs::create_directory(third);
  try {
    SaveScannerSettings(folder, list);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + third + ". Is a directory");
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i == 2) continue;
    const std::string name = SettingsFileOf(folder, *list[i].second);
    // The old line kept, the settings added.
    EXPECT_EQ(test::ReadFile(name),
              "old\r\n" + test::ReadFile(SettingsFileOf(fresh.path().string(), *list[i].second)))
        << name;
  }
}

// A full disk and a read-only disk, with a settings file already there.
TEST(SettingsFaults, FullAndReadOnlyDisksKeepThePreviousFile) {
  test::TempDir dir;
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    const std::string where = dir / (readOnly ? "ro" : "full");
    Mount m(where);
    SKIP_UNLESS_MOUNTED(m);
    const std::string file = where + "/設定.ini";
    test::WriteFile(file, kOldSettings);
    if (readOnly) {
      ASSERT_TRUE(m.MakeReadOnly());
    } else {
      m.Fill();
    }
    TIniFile ini(file);
    ini.WriteString("TMainFrm", "Width", std::string(8192, '9'));
    try {
      ini.UpdateFile();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Unable to write to " + file + ". " +
                    (readOnly ? "Read-only file system" : "No space left on device"));
    }
    EXPECT_EQ(test::ReadFile(file), kOldSettings);
    std::vector<std::string> expected = {"設定.ini"};
    if (!readOnly) expected.insert(expected.begin(), "filler");
    EXPECT_EQ(Entries(where), expected);
  }
}

// A replaced file keeps its permissions, but a set-user-ID or set-group-ID
// bit never passes to the new file, which belongs to whoever wrote it.
TEST(SettingsFaults, AReplacedFileKeepsItsModeButNoSpecialBits) {
  test::TempDir dir;
  const std::string file = dir / "page.htm";
  for (const mode_t mode : {0640, 06755, 01777}) {
    test::WriteFile(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_EQ(ReplaceFileAtomically(file, "new"), 0);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode & 0777) << std::oct << mode;
    EXPECT_EQ(test::ReadFile(file), "new");
  }
}

// --- corvane convert -o ----------------------------------------------------

// A device named as the output is written to, never replaced by a file:
// a device that refuses the bytes (as /dev/full does) fails the run. The
// devices are made afresh in the test's folder, so the system's own stay
// out of harm's way.
TEST(ConvertFaults, ADeviceAsOutputIsWrittenNotReplaced) {
  test::TempDir dir;
  test::WriteFile(dir / "a.pas", "begin end;\n");
  const std::string full = dir / "full", null = dir / "null";
  if (::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0 ||
      ::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make device nodes here (" << std::strerror(errno) << ")";
  test::Result r = test::RunCorvane({"convert", "--classic", "-o", full, dir / "a.pas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "corvane: Cannot create file \"" + full + "\". No space left on device\n");
  r = test::RunCorvane({"convert", "--classic", "-o", null, dir / "a.pas"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& device : {full, null}) {
    struct stat st;
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << device << " was replaced";
  }
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.pas", "full", "null"}));

  // A pipe gets the whole conversion.
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] { piped = ReadPipe(fifo); });
  r = test::RunCorvane({"convert", "--classic", "-o", fifo, dir / "a.pas"});
  reader.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(piped, test::RunCorvane({"convert", "--classic", dir / "a.pas"}).out);
}

// The output stops part way (file size limit, as on a full disk): the run
// fails naming the file, the old output stays, no temporary file is left.
// The same for every file of a batch.
TEST(ConvertFaults, AnInterruptedOutputKeepsThePreviousFile) {
  test::TempDir dir;
  std::string source;
  for (int i = 0; i < 200; ++i) source += "begin x := " + std::to_string(i) + "; end;\n";
  test::WriteFile(dir / "a.pas", source);
  test::WriteFile(dir / "b.pas", source);
  test::WriteFile(dir / "a.htm", "old a");
  test::Result r = test::RunCorvane({"convert", "--classic", "-o", dir / "a.htm", dir / "a.pas"},
                                    "", LimitFileSize);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err.rfind("corvane: Cannot create file \"" + (dir / "a.htm") + "\". File too large", 0), 0u)
      << r.err;
  EXPECT_EQ(test::ReadFile(dir / "a.htm"), "old a");
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"a.htm", "a.pas", "b.pas"}));

  fs::create_directory(dir / "out");
  test::WriteFile(dir / "out/a.pas.htm", "old a");
  test::WriteFile(dir / "out/b.pas.htm", "old b");
  r = test::RunCorvane(
      {"convert", "--classic", "-j", "2", "-o", dir / "out", dir / "a.pas", dir / "b.pas"}, "",
      LimitFileSize);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir / "out/a.pas.htm"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(dir / "out/b.pas.htm"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadFile(dir / "out/a.pas.htm"), "old a");
  EXPECT_EQ(test::ReadFile(dir / "out/b.pas.htm"), "old b");
  EXPECT_EQ(Entries(dir / "out"), (std::vector<std::string>{"a.pas.htm", "b.pas.htm"}));
}

// Places where the temporary output file cannot be made at all.
TEST(ConvertFaults, NoTemporaryFileNoOutput) {
  test::TempDir dir;
  test::WriteFile(dir / "a.pas", "begin end;\n");
  const test::Result r =
      test::RunCorvane({"convert", "--classic", "-o", "/proc/corvane.htm", dir / "a.pas"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("corvane: Cannot create file \"/proc/corvane.htm\".", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists("/proc/corvane.htm"));
}

// A full and a read-only disk holding an older output.
TEST(ConvertFaults, FullAndReadOnlyDisksKeepThePreviousOutput) {
  test::TempDir dir;
  std::string source;
  for (int i = 0; i < 5000; ++i) source += "begin x := " + std::to_string(i) + "; end;\n";
  test::WriteFile(dir / "a.pas", source);
  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    const std::string where = dir / (readOnly ? "ro" : "full");
    Mount m(where);
    SKIP_UNLESS_MOUNTED(m);
    const std::string out = where + "/a.htm";
    test::WriteFile(out, "old");
    if (readOnly) {
      ASSERT_TRUE(m.MakeReadOnly());
    } else {
      m.Fill();
    }
    const test::Result r = test::RunCorvane({"convert", "--classic", "-o", out, dir / "a.pas"});
    EXPECT_EQ(r.status, 1);
    const std::string reason = readOnly ? "Read-only file system" : "No space left on device";
    EXPECT_EQ(r.err, "corvane: Cannot create file \"" + out + "\". " + reason + "\n");
    EXPECT_EQ(test::ReadFile(out), "old");
    std::vector<std::string> expected = {"a.htm"};
    if (!readOnly) expected.push_back("filler");
    EXPECT_EQ(Entries(where), expected);
  }
}

// --- The desktop program's temporary file ----------------------------------

// Points $TMPDIR at a fresh folder for the duration of a test.
class PlantedLinks : public testing::Test {
 protected:
  PlantedLinks() {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", base_.path().c_str(), 1);
  }
  ~PlantedLinks() override {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // Writes a page to the temporary file as a conversion does.
  static std::string WritePage(const std::string& text) {
    const std::string path = PrivateTempFile(TemporaryFileName());
    if (const int err = ReplaceFileAtomically(path, text)) ADD_FAILURE() << std::strerror(err);
    return path;
  }

  std::optional<std::string> saved_;
  test::TempDir base_;
};

// A link planted as the temporary file itself is not followed: what it
// points at stays as it was, and the page is written in the private folder.
TEST_F(PlantedLinks, ALinkAsTheTemporaryFileIsNotFollowed) {
  const std::string folder = PrivateTempFolder();
  const std::string victim = base_ / "victim.htm";
  test::WriteFile(victim, "precious");
  const std::string planted = folder + "/" + TemporaryFileName();
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  EXPECT_EQ(WritePage("page"), planted);
  EXPECT_EQ(test::ReadFile(victim), "precious");
  struct stat st;
  ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(test::ReadFile(planted), "page");

  // A dangling link creates nothing where it points.
  ASSERT_EQ(::unlink(planted.c_str()), 0);
  const std::string nowhere = base_ / "nowhere.htm";
  ASSERT_EQ(::symlink(nowhere.c_str(), planted.c_str()), 0);
  WritePage("again");
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_EQ(test::ReadFile(planted), "again");
}

// A link planted as the temporary folder: the page goes to a private
// folder of its own and nothing reaches the link's target.
TEST_F(PlantedLinks, ALinkAsTheTemporaryFolderIsNotFollowed) {
  const std::string victim = base_ / "victim";
  ASSERT_EQ(::mkdir(victim.c_str(), 0755), 0);
  const std::string planted = base_ / ("corvane-" + std::to_string(::getuid()));
  ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
  const std::string page = WritePage("page");
  EXPECT_EQ(page.rfind(planted + "/", 0), std::string::npos) << page;
  EXPECT_EQ(test::ReadFile(page), "page");
  EXPECT_TRUE(fs::is_empty(victim));
  EXPECT_TRUE(fs::is_symlink(planted));
}

}  // namespace
}  // namespace corvane

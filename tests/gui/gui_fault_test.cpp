// The desktop program against hostile files, a full disk, planted links and
// odd file names: the real window on the offscreen platform, with only the
// message boxes stood in for. The temporary file and the browser hand-off
// go through the platform's real code where the test is about them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/gui/Unit1.h"
#include "app/private_temp.h"
#include "hostile_input.h"
#include "standin_desktop.h"
#include "test_util.h"

namespace corvane::gui {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::u16string U16(const QString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                        static_cast<std::size_t>(s.size()));
}

class Platform : public TPlatform {
 public:
  QStringList errors;
  std::string temp;         // empty: the real private temporary file
  bool realOpener = false;  // the real hand-off to the desktop
  QStringList opened;
  QString openName, saveName;  // what the dialogs give
  int errorsOverHiddenWindow = 0;

  void ShowError(QWidget* parent, const QString& message) override {
    errors.append(message);
    if (!parent || !parent->isVisible()) ++errorsOverHiddenWindow;
  }
  bool Confirm(QWidget*, const QString&) override { return true; }
  QString OpenFileName(QWidget*, const QString&, const QString&) override { return openName; }
  QString SaveFileName(QWidget*, const QString&) override { return saveName; }
  std::optional<QColor> PickColor(QWidget*, const QColor&) override { return std::nullopt; }
  bool StartBrowser(const QString& path) override {
    opened.append(path);
    return realOpener ? TPlatform::StartBrowser(path) : true;
  }
  std::string TemporaryFile() override { return temp.empty() ? TPlatform::TemporaryFile() : temp; }
};

class GuiFaults : public testing::Test {
 protected:
  test::TempDir dir;
  Platform platform;
  std::unique_ptr<TMainFrm> window;
  std::optional<std::string> savedTmp;

  void SetUp() override {
    fs::create_directory(dir / "preview");
    platform.temp = dir / ("preview/" + std::string(kNameAndVersion) + "_TEMP.htm");
    if (const char* old = std::getenv("TMPDIR")) savedTmp = old;
  }
  void TearDown() override {
    window.reset();
    if (savedTmp) {
      ::setenv("TMPDIR", savedTmp->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TMainFrm& Start(const QStringList& extra = {}) {
    window = std::make_unique<TMainFrm>(QStringList{QStringLiteral("corvane-gui")} + extra,
                                        dir / "settings", &platform);
    window->show();
    QApplication::processEvents();
    return *window;
  }
  void ShowHtml() {
    window->PC->setCurrentIndex(0);
    window->PC->setCurrentIndex(1);
  }
  bool BusyPanelShown() const { return window->HtmlStack->currentWidget() == window->BusyPanel; }

  // The HTML of the last conversion holds exactly the editor's lines, in
  // the document's encoding, and nothing but the writer's markup.
  void ExpectEditorTextConverted(const std::string& what) {
    TMainFrm& w = *window;
    const TextCodec codec(w.DocumentEncoding());
    std::vector<std::string> lines;
    for (const QString& line : w.SE->Lines()) lines.push_back(codec.Encode(U16(line)));
    const test::HtmlText text = test::RecoverLines(test::ReadFile(w.TemporaryFile()));
    ASSERT_EQ(text.error, "") << what;
    EXPECT_TRUE(text.lines == test::ConvertedLines(lines)) << what;
  }
};

// Every hostile file is shown line for line as its bytes split (CR LF, LF,
// CR), and converted whole in either encoding, the HTML holding the file's
// own bytes: invalid ones in the encoding are kept too. Nothing is told.
TEST_F(GuiFaults, HostileFilesConvertWhole) {
  TMainFrm& w = Start();
  for (const test::HostileCase& c : test::HostileCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / (std::string(c.name) + ".pas");
    test::WriteFile(path, c.bytes);
    w.OpenFile(Q(path));
    const std::vector<std::string> source = test::SplitSourceLines(c.bytes);
    EXPECT_EQ(static_cast<std::size_t>(w.SE->Lines().size()),
              std::max<std::size_t>(source.size(), 1));
    for (const Encoding e :
         {w.DocumentEncoding(),
          w.DocumentEncoding() == Encoding::Utf8 ? Encoding::ShiftJis : Encoding::Utf8}) {
      w.ChangeEncoding(e);
      ShowHtml();
      ASSERT_FALSE(BusyPanelShown());
      ExpectEditorTextConverted(std::string(c.name) + " " + std::string(EncodingName(e)));
      // Code page 932 has pairs that stand for the same character as
      // another pair, which is what the character is written back as; every
      // other file, invalid bytes and all, comes back as it was.
      const TextCodec codec(e);
      if (codec.Encode(codec.DecodeKeepingBytes(c.bytes)) == c.bytes) {
        const test::HtmlText text = test::RecoverLines(test::ReadFile(w.TemporaryFile()));
        EXPECT_TRUE(text.lines == test::ConvertedLines(source));
      }
      EXPECT_FALSE(w.HtmlNotice->isVisible());
    }
  }
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// A NUL in a file is reported with the line the editor shows it on, for
// every kind of line break; nothing is converted.
TEST_F(GuiFaults, ANulInAFileNamesItsLine) {
  TMainFrm& w = Start();
  const std::string cases[] = {std::string("a\rb\rc\0d", 7), std::string("a\r\nb\nc\0d\r", 9)};
  for (const std::string& bytes : cases) {
    test::WriteFile(dir / "nul.ini", bytes);
    w.OpenFile(Q(dir / "nul.ini"));
    fs::remove(platform.temp);
    platform.errors.clear();
    ShowHtml();
    ASSERT_EQ(platform.errors.size(), 1);
    EXPECT_TRUE(platform.errors[0].startsWith("Line 3 holds a NUL"))
        << platform.errors[0].toStdString();
    EXPECT_TRUE(BusyPanelShown());
    EXPECT_FALSE(fs::exists(platform.temp));
  }
}

// A huge single line and a million empty lines are converted whole (the
// page, and the temporary file with it, come in slices: finished here).
// Sizes are cut under the sanitizers.
TEST_F(GuiFaults, HugeFilesConvertWhole) {
  TMainFrm& w = Start();
  const std::size_t lineBytes = (kSanitized ? 512u : 2048u) << 10;
  const std::size_t emptyLines = kSanitized ? 100000 : 1000000;
  const std::string piece = "x := '<&>\"' + 12; { c } \xE6\x97\xA5 ";
  std::string line;
  line.reserve(lineBytes);
  while (line.size() + piece.size() <= lineBytes) line += piece;
  line.append(lineBytes - line.size(), 'z');
  const std::pair<const char*, std::string> cases[] = {
      {"one huge line", line},
      {"a million empty lines", std::string(emptyLines, '\n')},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const auto start = std::chrono::steady_clock::now();
    test::WriteFile(dir / "huge.pas", bytes);
    w.OpenFile(Q(dir / "huge.pas"));
    ShowHtml();
    w.HE->FinishLoading();
    ASSERT_FALSE(BusyPanelShown());
    const test::HtmlText text = test::RecoverLines(test::ReadFile(platform.temp));
    ASSERT_EQ(text.error, "");
    EXPECT_TRUE(text.lines == test::ConvertedLines(test::SplitSourceLines(bytes)));
    RecordProperty(
        std::string(what) + " seconds",
        std::to_string(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
  }
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// The temporary file on a full disk, and a temporary file that cannot be
// read: the message, the busy panel stays, and the next visit tries again.
TEST_F(GuiFaults, FullDiskAndUnreadableTemporaryFileRetry) {
  TMainFrm& w = Start();
  w.SE->setPlainText(QString(20000, QLatin1Char('x')));
  const std::string disk = dir / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  const std::string good = platform.temp;
  platform.temp = disk + "/" + std::string(kNameAndVersion) + "_TEMP.htm";
  test::WriteFile(disk + "/filler", std::string(60 * 1024, 'f'));
  w.PC->setCurrentIndex(1);
  ASSERT_EQ(platform.errors.size(), 1);
  EXPECT_EQ(platform.errors[0].toStdString(),
            "Cannot create file \"" + platform.temp + "\". No space left on device");
  EXPECT_TRUE(w.ConversionNeeded());
  EXPECT_TRUE(BusyPanelShown());
  EXPECT_TRUE(w.TB->isHidden());
  fs::remove(disk + "/filler");  // room again: the next visit converts
  ShowHtml();
  EXPECT_EQ(platform.errors.size(), 1);
  EXPECT_FALSE(BusyPanelShown());
  EXPECT_FALSE(w.TB->isHidden());
  ::umount2(disk.c_str(), MNT_DETACH);

  // Unreadable (a folder where the file is): told; the next visit reads
  // it again.
  platform.temp = good;
  w.SE->setPlainText(QStringLiteral("y"));
  ShowHtml();
  const std::string page = test::ReadFile(good);
  fs::remove(good);
  fs::create_directory(good);
  ShowHtml();
  ASSERT_EQ(platform.errors.size(), 2);
  EXPECT_TRUE(platform.errors[1].startsWith(Q("Cannot open file \"" + good + "\".")));
  fs::remove(good);
  test::WriteFile(good, page + "<!-- read again -->\r\n");
  ShowHtml();
  EXPECT_EQ(platform.errors.size(), 2);
  EXPECT_FALSE(BusyPanelShown());
  EXPECT_TRUE(w.HE->toPlainText().contains(QStringLiteral("<!-- read again -->")));
}

// The real private temporary file with links planted as the file and as
// the folder: converting and opening in the browser never reach the
// links' targets.
TEST_F(GuiFaults, PlantedLinksAreNeverFollowed) {
  platform.temp.clear();
  const std::string base = dir / "tmp";
  fs::create_directory(base);
  ::setenv("TMPDIR", base.c_str(), 1);
  const std::string victimFile = dir / "victim.htm";
  const std::string victimFolder = dir / "victim";
  test::WriteFile(victimFile, "precious");
  fs::create_directory(victimFolder);

  TMainFrm& w = Start();
  w.SE->setPlainText(QStringLiteral("object A\nend"));
  // As the file, inside the private folder.
  const std::string planted = PrivateTempFile(TemporaryFileName());
  ASSERT_EQ(::symlink(victimFile.c_str(), planted.c_str()), 0);
  ShowHtml();
  EXPECT_FALSE(BusyPanelShown());
  EXPECT_EQ(w.TemporaryFile(), planted);
  ASSERT_EQ(::unlink(planted.c_str()), 0);
  ASSERT_EQ(::symlink(victimFile.c_str(), planted.c_str()), 0);
  w.OpenInBrowser();
  EXPECT_EQ(test::ReadFile(victimFile), "precious");
  EXPECT_FALSE(fs::is_symlink(planted));

  // As the folder.
  const std::string folder = fs::path(planted).parent_path();
  fs::remove_all(folder);
  ASSERT_EQ(::symlink(victimFolder.c_str(), folder.c_str()), 0);
  w.ConvertAgain();
  w.OpenInBrowser();
  EXPECT_FALSE(BusyPanelShown());
  EXPECT_NE(fs::path(w.TemporaryFile()).parent_path(), fs::path(folder));
  EXPECT_TRUE(fs::is_empty(victimFolder));
  EXPECT_EQ(test::ReadFile(victimFile), "precious");
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// The browser is handed a file URL that names exactly the written preview,
// whatever characters its path holds; no shell is involved.
TEST_F(GuiFaults, BrowserGetsTheExactPathOfOddNames) {
  test_desktop::StandInDesktop desktop;
  const std::string browser = desktop.Program("browser");
  desktop.Entry("web.desktop", "Name=web\nExec=" + browser + " %u\n");
  desktop.Defaults("x-scheme-handler/http=web.desktop\n");
  platform.realOpener = true;
  TMainFrm& w = Start();
  w.SE->setPlainText(QStringLiteral("object A\nend"));
  ShowHtml();
  const std::string names[] = {
      "a b",       "q\"uo'te",        "semi;colon & amp", "$(touch pwned)",  "`touch pwned`",
      "-dash",     "日本語 フォルダ", "percent%20%2F",    "hash#frag?query", "back\\slash",
      "new\nline",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    fs::create_directory(dir / name);
    platform.temp = dir / (name + "/" + name + ".htm");
    fs::remove(desktop.Record("browser"));
    w.OpenInBrowser();
    std::string given = desktop.Recorded("browser");
    ASSERT_TRUE(given.ends_with("\n")) << given;
    given.pop_back();
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(given), QUrl::StrictMode);
    EXPECT_EQ(url.scheme(), "file");
    EXPECT_EQ(url.toLocalFile().toStdString(), platform.temp + "l");
    EXPECT_NE(test::ReadFile(url.toLocalFile().toStdString()).find(GeneratedByLine()),
              std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
}

// When no browser starts, the user is told so in the window's language.
TEST_F(GuiFaults, NoBrowserToStartIsTold) {
  test_desktop::StandInDesktop desktop;  // nothing installed
  platform.realOpener = true;
  TMainFrm& w = Start();
  ShowHtml();
  w.OpenInBrowser();
  ASSERT_EQ(platform.errors.size(), 1);
  EXPECT_EQ(platform.errors[0],
            Q("ウェブブラウザを起動できませんでした。\n既定のウェブブラウザを設定するか、環境変数 "
              "BROWSER にブラウザを指定してください。\n" +
              w.TemporaryFile() + "l"));
}

// --- How files come in: dialog, drop, command line, re-read ------------

// The ways a file comes into the window. Each opens path (a re-read first
// opens a small file there, then lets replace turn it into what is tested).
enum class Way { Dialog, Drop, CommandLine, ReRead };
struct WayIn {
  const char* name;
  Way way;
};
constexpr WayIn kWaysIn[] = {{"dialog", Way::Dialog},
                             {"drop", Way::Drop},
                             {"command line", Way::CommandLine},
                             {"re-read in another encoding", Way::ReRead}};

class FilesComingIn : public GuiFaults {
 protected:
  // Opens path the way given; replace makes path what is tested (for a
  // re-read, after a small file there was opened).
  void Open(Way way, const std::string& path, const std::function<void()>& replace) {
    if (way == Way::CommandLine) {
      replace();
      Start({Q(path)});
      QApplication::processEvents();  // messages of the start come once it shows
      return;
    }
    TMainFrm& w = Start();
    w.SE->setPlainText(QStringLiteral("kept"));
    if (way == Way::ReRead) {
      fs::remove(path);
      test::WriteFile(path, "kept");
      w.OpenFile(Q(path));
      ASSERT_TRUE(platform.errors.isEmpty()) << platform.errors.join('\n').toStdString();
    }
    replace();
    switch (way) {
      case Way::Dialog:
        platform.openName = Q(path);
        w.OpenAction->trigger();
        break;
      case Way::Drop:
        emit w.SE->FileDropped(Q(path));
        break;
      case Way::ReRead:
        w.ChangeEncoding(Encoding::ShiftJis);
        EXPECT_EQ(w.DocumentEncoding(), Encoding::Utf8);
        EXPECT_EQ(w.EncodingBox->currentText(), "UTF-8");
        break;
      case Way::CommandLine:
        break;
    }
    EXPECT_EQ(w.SE->toPlainText(), "kept");
  }
  void Reset() {
    window.reset();
    platform.errors.clear();
    platform.errorsOverHiddenWindow = 0;
  }
};

// A pipe or a device is never read, whichever way it comes: no wait for a
// writer, no endless read; the user is told, the text stays (a drop is
// refused before the language changes).
TEST_F(FilesComingIn, NoPipeOrDeviceIsRead) {
  const std::string fifo = dir / "pipe.pas";
  // Should the window wait on the pipe after all, a writer comes and goes
  // after a while, so the test ends (and fails) instead of hanging.
  struct Unblocker {
    std::atomic<bool> done = false;
    std::thread thread;
    ~Unblocker() {
      done = true;
      thread.join();
    }
  } unblocker;
  unblocker.thread = std::thread([&fifo, &done = unblocker.done] {
    const auto start = std::chrono::steady_clock::now();
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) continue;
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  });
  struct Kind {
    const char* name;
    std::string target;  // a device, or empty for the pipe
  };
  const Kind kinds[] = {{"pipe", ""}, {"/dev/null", "/dev/null"}, {"/dev/zero", "/dev/zero"}};
  for (const Kind& kind : kinds) {
    for (const WayIn& in : kWaysIn) {
      SCOPED_TRACE(std::string(kind.name) + " by " + in.name);
      const std::string path = kind.target.empty() ? fifo : dir / "device.pas";
      Open(in.way, path, [&] {
        fs::remove(path);
        if (kind.target.empty()) {
          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
          fs::create_symlink(kind.target, path);
        }
      });
      ASSERT_EQ(platform.errors.size(), 1);
      EXPECT_EQ(platform.errors[0], Q("Cannot open file \"" + path + "\". Not a regular file"));
      EXPECT_EQ(platform.errorsOverHiddenWindow, 0);
      Reset();
    }
  }
}

// A file larger than memory (sparse: it takes no room on disk) is refused
// before a byte of it is read, with its size, whichever way it comes.
TEST_F(FilesComingIn, AFileLargerThanMemoryIsRefusedWithItsSize) {
  const std::string path = dir / "big.pas";
  constexpr std::uintmax_t kSize = 50ull << 30;
  for (const WayIn& in : kWaysIn) {
    SCOPED_TRACE(in.name);
    Open(in.way, path, [&] {
      fs::remove(path);
      std::ofstream(path).close();
      fs::resize_file(path, kSize);
    });
    ASSERT_EQ(platform.errors.size(), 1);
    const std::string start = "Cannot open file \"" + path +
                              "\". It is 50.0 GB (53687091200 bytes); showing it and its HTML "
                              "page would take at least ";
    EXPECT_TRUE(platform.errors[0].startsWith(Q(start))) << platform.errors[0].toStdString();
    EXPECT_EQ(platform.errorsOverHiddenWindow, 0);
    Reset();
  }
}

// Lowers this process's address space limit to what it uses and a little
// more, and puts it back when it goes.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(std::uint64_t more) {
    ok_ = ::getrlimit(RLIMIT_AS, &saved_) == 0;
    std::ifstream status("/proc/self/status");
    std::uint64_t used = 0;
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("VmSize:")) used = std::stoull(line.substr(7)) * 1024;
    struct rlimit low = saved_;
    low.rlim_cur = used + more;
    ok_ = ok_ && used > 0 && ::setrlimit(RLIMIT_AS, &low) == 0;
  }
  ~AddressSpaceLimit() {
    if (ok_) ::setrlimit(RLIMIT_AS, &saved_);
  }
  bool ok() const { return ok_; }

 private:
  struct rlimit saved_;
  bool ok_ = false;
};

// A small file of many lines takes far more memory in the pages than on
// disk: under a limit it would not fit, it is refused with its lines and
// the limit named, before the editor takes any of it; once the limit is
// gone it opens.
TEST_F(FilesComingIn, ManyLinesBeyondTheMemoryLimitAreRefused) {
  const std::string path = dir / "lines.pas";
  std::string bytes;
  for (int i = 0; i < 400000; ++i) bytes += "x\n";
  test::WriteFile(path, bytes);
  TMainFrm& w = Start();
  w.SE->setPlainText(QStringLiteral("kept"));
  {
    const AddressSpaceLimit limit(128ull << 20);
    if (!limit.ok()) GTEST_SKIP() << "cannot lower the address space limit";
    w.OpenFile(Q(path));
  }
  ASSERT_EQ(platform.errors.size(), 1);
  const QString& message = platform.errors[0];
  EXPECT_TRUE(message.startsWith(Q("Cannot open file \"" + path +
                                   "\". It is 781.2 KB (800000 bytes in 400001 lines); showing "
                                   "it and its HTML page would take about ")))
      << message.toStdString();
  EXPECT_TRUE(message.contains("(RLIMIT_AS, ulimit -v) leaves")) << message.toStdString();
  EXPECT_EQ(w.SE->toPlainText(), "kept");
  w.OpenFile(Q(path));
  EXPECT_EQ(platform.errors.size(), 1);
  w.SE->FinishLoading();
  EXPECT_EQ(w.SE->Lines().size(), 400000);
}

// Saving the HTML page and the browser's copy on a full disk: the message
// says why.
TEST_F(GuiFaults, SaveFailuresSayWhy) {
  TMainFrm& w = Start();
  w.SE->setPlainText(QString(20000, QLatin1Char('x')));
  ShowHtml();
  w.HE->FinishLoading();
  const std::string disk = dir / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  test::WriteFile(disk + "/filler", std::string(60 * 1024, 'f'));
  const std::pair<const char*, std::function<std::string()>> cases[] = {
      {"save as",
       [&] {
         platform.saveName = Q(disk + "/page.htm");
         w.SaveHtmlAs();
         return disk + "/page.htm";
       }},
      {"browser copy",
       [&] {
         platform.temp = disk + "/preview.htm";
         w.OpenInBrowser();
         return platform.temp;
       }},
  };
  for (const auto& [what, act] : cases) {
    SCOPED_TRACE(what);
    platform.errors.clear();
    const std::string file = act();
    ASSERT_EQ(platform.errors.size(), 1);
    EXPECT_EQ(platform.errors[0].toStdString(),
              "Cannot create file \"" + file + "\". No space left on device");
    EXPECT_FALSE(fs::exists(file));
  }
  ::umount2(disk.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace corvane::gui

#include "core/version.h"

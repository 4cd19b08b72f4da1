// The desktop services of the platform layer against a desktop of the
// test's own: which browser is started on the preview, and how a desktop
// entry's command line is read.
#include "app/gui/platform.h"

#include <gtest/gtest.h>

#include <QUrl>

#include "standin_desktop.h"

namespace corvane::gui {
namespace {

using test_desktop::StandInDesktop;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
QString Url(const QString& path) {
  return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

TEST(DesktopEntry, ExecLinesGiveTheProgramAndTheFile) {
  const QString path = QStringLiteral("/tmp/a b/Corvane 1.20_TEMP.html");
  const QString url = Url(path);
  EXPECT_EQ(url, "file:///tmp/a%20b/Corvane%201.20_TEMP.html");
  struct Case {
    const char* exec;
    QStringList want;
  };
  const Case cases[] = {
      {"browser %u", {"browser", url}},
      {"browser %U", {"browser", url}},
      {"viewer %f", {"viewer", path}},
      {"viewer %F", {"viewer", path}},
      {"\"/opt/my browser/run\" --new-window %u", {"/opt/my browser/run", "--new-window", url}},
      {"run \"say \\\"hi\\\"\" %u", {"run", "say \"hi\"", url}},
      {"run 100%% %u", {"run", "100%", url}},
      {"run %i %c %k %u", {"run", url}},
      {"run\\s%u", {"run", url}},  // the value's own escape for a space
      {"  run   %u  ", {"run", url}},
      {"run", {"run", url}},  // no field code: the URL is added
      {"run --url=%u", {"run", "--url=" + url}},
      {"\"unclosed %u", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    EXPECT_EQ(DesktopEntryArguments(QString::fromUtf8(c.exec), path), c.want);
  }
}

// The default for web links is the browser; the type's opener of an HTML
// file (or of C source, as a fragment is typed) is never asked. Entries
// that run in a terminal or edit text are passed over even as defaults.
TEST(BrowserStart, TheDefaultWebBrowserNeverTheTypesOpenerOrATerminal) {
  StandInDesktop desktop;
  const std::string browser = desktop.Program("browser");
  const std::string editor = desktop.Program("editor");
  desktop.Entry("vi.desktop", "Name=vi\nExec=" + editor + " %F\nTerminal=true\n");
  desktop.Entry("gedit.desktop",
                "Name=ed\nExec=" + editor + " %F\nCategories=Utility;TextEditor;\n");
  desktop.Entry("xterm.desktop",
                "Name=term\nExec=" + editor + " %u\nCategories=System;TerminalEmulator;\n");
  desktop.Entry("hidden.desktop", "Name=h\nExec=" + editor + " %u\nHidden=true\n");
  desktop.Entry("web-standin.desktop", "Name=web\nExec=" + browser + " %u\n");
  desktop.Defaults(
      "text/html=vi.desktop\ntext/x-c=vi.desktop\n"
      "x-scheme-handler/http=missing.desktop;vi.desktop;gedit.desktop;xterm.desktop;hidden.desktop;"
      "web-standin.desktop;\n");
  const QString path = Q(desktop.dir / "Corvane 1.20_TEMP.html");
  const QList<QStringList> commands = BrowserCommands(path);
  ASSERT_EQ(commands.size(), 3);
  EXPECT_EQ(commands[0], QStringList({Q(browser), Url(path)}));
  EXPECT_EQ(commands[1], QStringList({"x-www-browser", Url(path)}));
  EXPECT_EQ(commands[2], QStringList({"sensible-browser", Url(path)}));

  TPlatform platform;
  EXPECT_TRUE(platform.StartBrowser(path));
  EXPECT_EQ(desktop.Recorded("browser"), (Url(path) + "\n").toStdString());
  EXPECT_FALSE(std::filesystem::exists(desktop.Record("editor")));
}

// An entry in a subfolder ("vendor-name.desktop" as vendor/name.desktop),
// and the association for https when none is given for http.
TEST(BrowserStart, EntriesInSubfoldersAndTheHttpsAssociation) {
  StandInDesktop desktop;
  const std::string browser = desktop.Program("browser");
  std::filesystem::create_directories(desktop.dir / "data/applications/vendor");
  desktop.Entry("vendor/web.desktop", "Name=web\nExec=" + browser + " %u\n");
  desktop.Defaults("x-scheme-handler/https=vendor-web.desktop\n");
  const QString path = Q(desktop.dir / "page.html");
  EXPECT_EQ(BrowserCommands(path).first(), QStringList({Q(browser), Url(path)}));
}

// Without a desktop setting: $BROWSER (a list; %s is the URL), then
// x-www-browser, then sensible-browser; a name that is not installed is
// passed over.
TEST(BrowserStart, ThenBrowserVariableThenTheSystemsBrowsers) {
  StandInDesktop desktop;
  const std::string mine = desktop.Program("mine");
  desktop.Set("BROWSER", "not-installed:" + mine + " --private %s");
  const QString path = Q(desktop.dir / "page.html");
  const QString url = Url(path);
  EXPECT_EQ(BrowserCommands(path), QList<QStringList>({{"not-installed", url},
                                                       {Q(mine), "--private", url},
                                                       {"x-www-browser", url},
                                                       {"sensible-browser", url}}));
  TPlatform platform;
  EXPECT_TRUE(platform.StartBrowser(path));
  EXPECT_EQ(desktop.Recorded("mine"), ("--private\n" + url + "\n").toStdString());

  desktop.Set("BROWSER", std::nullopt);
  desktop.Program("sensible-browser", true);
  EXPECT_TRUE(platform.StartBrowser(path));
  EXPECT_EQ(desktop.Recorded("sensible-browser"), (url + "\n").toStdString());
  desktop.Program("x-www-browser", true);
  EXPECT_TRUE(platform.StartBrowser(path));
  EXPECT_EQ(desktop.Recorded("x-www-browser"), (url + "\n").toStdString());
}

TEST(BrowserStart, NoneToStartIsFalse) {
  StandInDesktop desktop;
  desktop.Entry("broken.desktop", "Name=b\nExec=" + (desktop.dir / "not-there") + " %u\n");
  desktop.Defaults("x-scheme-handler/http=broken.desktop\n");
  TPlatform platform;
  EXPECT_FALSE(platform.StartBrowser(Q(desktop.dir / "page.html")));
}

}  // namespace
}  // namespace corvane::gui

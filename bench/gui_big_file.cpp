// Measures the desktop program with a big file: the real window (run it
// with QT_QPA_PLATFORM=offscreen, or under Xvfb), the file opened as a user
// opens it, then the HTML page shown from inside the event loop.
//   gui_big_file FILE [SAVED]
// With GUI_BIG_FILE_SHOTS=DIR (on a real display, e.g. Xvfb), the window is
// grabbed into DIR at each page's first coloured screen and once it is
// whole.
//   gui_big_file --document FILE
// Puts the file's text (UTF-8) into a bare QTextDocument the way the pages
// load text, and prints what the document holds: the resident memory it
// took, its characters and blocks.
// Prints, for the source page and for the HTML page: the time from the
// page being asked for to its first coloured screen, the longest pause of
// the event loop until the page is whole, the time until it is whole, and
// the growth of the peak resident set while it loads. With SAVED, the HTML
// page is then saved there (to compare the bytes across versions).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/gui/Unit1.h"

namespace {

using corvane::gui::TEditor;
using corvane::gui::TMainFrm;

class BenchPlatform : public corvane::gui::TPlatform {
 public:
  std::string temp;
  QString saveName;
  void ShowError(QWidget*, const QString& message) override {
    std::fprintf(stderr, "error shown: %s\n", message.toUtf8().constData());
  }
  QString SaveFileName(QWidget*, const QString&) override { return saveName; }
  std::string TemporaryFile() override { return temp; }
};

// A value in kB from /proc/self/status.
long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.starts_with(prefix)) return std::stol(line.substr(prefix.size()));
  return -1;
}

// Starts the peak resident set afresh (Linux: clear_refs 5).
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Paints of a widget's viewport.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The first line on screen carries colours.
bool ColouredOnScreen(TEditor& e) {
  const auto [first, last] = e.VisibleBlocks();
  for (QTextBlock b = e.document()->findBlockByNumber(first);
       b.isValid() && b.blockNumber() <= last; b = b.next())
    if (!b.layout()->formats().isEmpty()) return true;
  return false;
}

// The window as the screen shows it, into GUI_BIG_FILE_SHOTS/name.png.
void Shot(const QWidget& window, const char* name) {
  const QByteArray dir = qgetenv("GUI_BIG_FILE_SHOTS");
  if (dir.isEmpty()) return;
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QRect frame = window.frameGeometry();
  QGuiApplication::primaryScreen()
      ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) +
            QStringLiteral(".png"));
}

struct Figures {
  double firstScreen = -1, longestPause = 0, total = -1;
  std::vector<std::pair<double, double>> pauses;  // (from, ms) of those over 50 ms
  long peakGrowthKb = 0;
};

// Runs the event loop from act until the editor is whole, ticking a 0 ms
// timer to see every pause of the loop.
Figures Measure(TEditor& editor, const std::function<bool()>& shown,
                const std::function<void()>& act, double limitSeconds,
                const std::function<void()>& firstScreen = {}) {
  Figures f;
  PaintCounter counter;
  editor.viewport()->installEventFilter(&counter);
  ResetPeak();
  const long baseKb = StatusKb("VmRSS");
  QEventLoop loop;
  QElapsedTimer clock, sinceTick;
  QTimer tick;
  tick.setInterval(0);
  bool started = false;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!started) return;
    const double pause = sinceTick.nsecsElapsed() / 1e6;
    f.longestPause = std::max(f.longestPause, pause);
    if (pause > 50) f.pauses.emplace_back(clock.nsecsElapsed() / 1e6 - pause, pause);
    sinceTick.restart();
    const double now = clock.nsecsElapsed() / 1e6;
    if (f.firstScreen < 0 && shown() && counter.paints > 0 && ColouredOnScreen(editor)) {
      f.firstScreen = now;
      if (firstScreen) {
        firstScreen();
        sinceTick.restart();  // the grab is no pause of the program's
      }
    }
    if (f.firstScreen >= 0 && shown() && !editor.Loading()) {
      f.total = now;
      loop.quit();
    }
    if (now > limitSeconds * 1000) loop.quit();
  });
  QTimer::singleShot(0, [&] {
    started = true;
    clock.start();
    sinceTick.start();
    counter.paints = 0;
    act();
  });
  tick.start();
  loop.exec();
  tick.stop();
  editor.viewport()->removeEventFilter(&counter);
  f.peakGrowthKb = StatusKb("VmHWM") - baseKb;
  return f;
}

void Print(const char* what, const Figures& f) {
  std::printf(
      "%s: first coloured screen %.0f ms, longest pause %.0f ms, whole after %.0f ms, "
      "peak RSS growth %.1f MB\n",
      what, f.firstScreen, f.longestPause, f.total, f.peakGrowthKb / 1024.0);
  for (const auto& [from, ms] : f.pauses)
    std::printf("  a pause of %.0f ms from %.0f ms\n", ms, from);
}

// The memory of a document holding the text: what a page costs at least.
int DocumentOnly(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return 2;
  const QByteArray bytes = in.readAll();
  const long bytesKb = StatusKb("VmRSS");
  QString text = QString::fromUtf8(bytes);
  const long textKb = StatusKb("VmRSS");
  QTextDocument doc;
  doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
  doc.setUndoRedoEnabled(false);
  const long emptyKb = StatusKb("VmRSS");
  QTextCursor end(&doc);
  for (qsizetype i = 0; i < text.size(); i += 64 * 1024) end.insertText(text.mid(i, 64 * 1024));
  const long fullKb = StatusKb("VmRSS");
  const double mb = (fullKb - emptyKb) / 1024.0;
  std::printf("file %.1f MB; as a QString %.1f MB; %lld characters in %d blocks\n",
              bytes.size() / 1048576.0, (textKb - bytesKb) / 1024.0,
              static_cast<long long>(text.size()), doc.blockCount());
  std::printf(
      "the document: %.1f MB resident = %.2f bytes a character, or 2 bytes a character "
      "and %.0f bytes a block\n",
      mb, mb * 1048576.0 / static_cast<double>(text.size()),
      (mb * 1048576.0 - 2.0 * static_cast<double>(text.size())) / doc.blockCount());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef GUI_BIG_FILE_CURRENT
  // As the program itself does; GUI_BIG_FILE_MALLOC=default measures
  // without.
  if (qgetenv("GUI_BIG_FILE_MALLOC") != "default") corvane::gui::SetMemoryPolicy();
#endif
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_big_file FILE [SAVED]\n");
    return 2;
  }
  if (QByteArray(argv[1]) == "--document" && argc > 2)
    return DocumentOnly(QString::fromLocal8Bit(argv[2]));
  const QString file = QString::fromLocal8Bit(argv[1]);
  const long size = QFile(file).size();
  std::printf("file %s: %.1f MB\n", argv[1], size / 1048576.0);
  const QString folder = QDir::tempPath() + QStringLiteral("/gui_big_file_bench");
  QDir().mkpath(folder);
  BenchPlatform platform;
  platform.temp = (folder + QStringLiteral("/preview.htm")).toStdString();
  TMainFrm w({QStringLiteral("corvane-gui")}, (folder + QStringLiteral("/settings")).toStdString(),
             &platform);
#ifdef GUI_BIG_FILE_CURRENT  // what the window code measured here offers
  // GUI_BIG_FILE_ROWS=n[,m]: lines over m characters cut into rows of n
  // on both pages.
  if (const QByteArray rows = qgetenv("GUI_BIG_FILE_ROWS"); !rows.isEmpty()) {
    const QList<QByteArray> n = rows.split(',');
    const qsizetype row = n[0].toLongLong();
    const qsizetype longLine = n.size() > 1 ? n[1].toLongLong() : TEditor::kLongLine;
    w.SE->SetRowLength(row, longLine);
    w.HE->SetRowLength(row, longLine);
  }
#endif
  w.resize(1000, 700);
  w.show();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  std::printf("before: RSS %.1f MB\n", StatusKb("VmRSS") / 1024.0);

  const Figures source = Measure(
      *w.SE, [&] { return true; }, [&] { w.OpenFile(file); }, 600,
      [&] { Shot(w, "source-first"); });
  Print("source page", source);
  Shot(w, "source-whole");
  std::printf("source loaded: RSS %.1f MB\n", StatusKb("VmRSS") / 1024.0);

  const Figures html = Measure(
      *w.HE, [&] { return w.PC->currentIndex() == 1 && w.HtmlStack->currentWidget() == w.HE; },
      [&] { w.PC->setCurrentIndex(1); }, 600, [&] { Shot(w, "html-first"); });
  Print("html page", html);
  Shot(w, "html-whole");
  if (qEnvironmentVariableIsSet("GUI_BIG_FILE_SHOTS")) {
    w.HE->moveCursor(QTextCursor::End);
    Shot(w, "html-end");
  }
  std::printf("html loaded: RSS %.1f MB, page %d lines\n", StatusKb("VmRSS") / 1024.0,
              w.HE->document()->blockCount());
  std::printf("peak RSS growth for the html page / source size: %.2f\n",
              html.peakGrowthKb * 1024.0 / static_cast<double>(size));
  if (argc > 2) {
    platform.saveName = QString::fromLocal8Bit(argv[2]);
    w.SaveHtmlAs();
    std::printf("saved %s (%.1f MB)\n", argv[2], QFile(platform.saveName).size() / 1048576.0);
  }
  std::fflush(stdout);
  return 0;
}

// Starts the desktop program's window on a real X display, shows each page
// with a sample file and grabs the screen: the screenshots in docs/ and a
// smoke test that the window really comes up and paints.
//   corvane_gui_screenshots OUTDIR SAMPLE
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "app/gui/Unit1.h"

namespace {

// Lets the window system map and paint the window.
void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
}

// Dialogs never appear here; any message is printed and fails the run.
class ScreenshotPlatform : public corvane::gui::TPlatform {
 public:
  explicit ScreenshotPlatform(std::string temp) : temp_(std::move(temp)) {}
  void ShowError(QWidget*, const QString& message) override {
    std::fprintf(stderr, "error shown: %s\n", message.toUtf8().constData());
    failed = true;
  }
  std::string TemporaryFile() override { return temp_; }
  bool failed = false;

 private:
  std::string temp_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR SAMPLE\n", argv[0]);
    return 2;
  }
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fprintf(stderr, "needs an X display (platform is %s)\n",
                 QGuiApplication::platformName().toUtf8().constData());
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  QTemporaryDir work;
  ScreenshotPlatform platform(work.filePath(QStringLiteral("preview.htm")).toStdString());
  int rc = 0;
  {
    corvane::gui::TMainFrm window({QStringLiteral("corvane-gui"), QString::fromLocal8Bit(argv[2])},
                                  work.path().toStdString(), &platform);
    window.resize(760, 520);
    window.move(0, 0);
    window.show();
    const char* names[] = {"source", "html", "settings", "about"};
    for (int page = 0; page < 4; ++page) {
      window.PC->setCurrentIndex(page);
      if (page == 2) window.cbxAttrSelect->setCurrentRow(1);
      Settle(page == 0 ? 1500 : 500);
      const QImage shot =
          QGuiApplication::primaryScreen()
              ->grabWindow(0, 0, 0, window.frameGeometry().width(), window.frameGeometry().height())
              .toImage();
      // A painted window has many colours; a blank or missing one has one.
      QSet<QRgb> colours;
      for (int y = 0; y < shot.height(); y += 4)
        for (int x = 0; x < shot.width(); x += 4) colours.insert(shot.pixel(x, y));
      const QString file =
          out + QStringLiteral("/corvane-gui-%1.png").arg(QLatin1String(names[page]));
      if (shot.isNull() || colours.size() < 8 || !shot.save(file)) {
        std::fprintf(stderr, "page %d: no usable screenshot (%lld colours)\n", page,
                     static_cast<long long>(colours.size()));
        rc = 1;
      } else {
        std::printf("%s\n", file.toUtf8().constData());
      }
    }
    window.close();
  }
  return rc != 0 || platform.failed ? 1 : 0;
}

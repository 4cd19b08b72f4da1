// Starts the desktop program's window on a real X display, shows each page
// with a sample file and grabs the screen: the screenshots in docs/ and a
// smoke test that the window really comes up and paints.
//   corvane_gui_screenshots OUTDIR SAMPLE [SCALE]
// SCALE: the screen scale the run must see (1.5 with Xft.dpi 144).
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "app/gui/Unit1.h"
#include "app/gui/language.h"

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

// The window's picture as the screen shows it, in device pixels.
QImage Grab(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
      .toImage();
}

// A painted window has many colours; a blank or missing one has one.
bool Painted(const QImage& shot) {
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4) colours.insert(shot.pixel(x, y));
  return !shot.isNull() && colours.size() >= 8;
}

// Every side of a swatch shows a dark border line in the picture.
bool BorderShows(const QImage& shot, const QWidget& window, const QWidget& swatch) {
  const qreal ratio = shot.devicePixelRatio();
  const QPoint at = swatch.mapTo(&window, QPoint(0, 0)) +
                    (window.geometry().topLeft() - window.frameGeometry().topLeft());
  const QRectF r(at.x() * ratio, at.y() * ratio, swatch.width() * ratio, swatch.height() * ratio);
  auto darkNear = [&](qreal x, qreal y, bool vertical) {
    // The line may fall on either of two device pixels.
    for (int d = -1; d <= 1; ++d) {
      const int px = static_cast<int>(x) + (vertical ? d : 0);
      const int py = static_cast<int>(y) + (vertical ? 0 : d);
      if (shot.rect().contains(px, py) && qGray(shot.pixel(px, py)) < 64) return true;
    }
    return false;
  };
  const qreal cx = r.center().x(), cy = r.center().y();
  return darkNear(r.left(), cy, true) && darkNear(r.right() - 1, cy, true) &&
         darkNear(cx, r.top(), false) && darkNear(cx, r.bottom() - 1, false);
}

// A dark palette of the kind a dark desktop gives Qt programs.
QPalette DarkPalette() {
  QPalette p;
  const QColor window(0x35, 0x35, 0x35), base(0x2A, 0x2A, 0x2A), text(0xEE, 0xEE, 0xEE);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  return p;
}

void ApplyTheme(corvane::gui::TMainFrm& window, const char* name) {
  window.ThemeBox->setCurrentIndex(window.ThemeBox->findText(QLatin1String(name)));
  window.ApplyThemeBtn->click();
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTDIR SAMPLE [SCALE]\n", argv[0]);
    return 2;
  }
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    std::fprintf(stderr, "needs an X display (platform is %s)\n",
                 QGuiApplication::platformName().toUtf8().constData());
    return 2;
  }
  // Pictures at a scaled screen (Xft.dpi 144: 1.5) carry the scale in
  // their names; those at 1 keep the names the documentation uses.
  const qreal scale = QGuiApplication::primaryScreen()->devicePixelRatio();
  const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale, 0, 'g', 2);
  std::printf("screen scale %g\n", scale);
  if (argc > 3 && scale != QString::fromLocal8Bit(argv[3]).toDouble()) {
    std::fprintf(stderr, "the screen's scale is %g, not %s\n", scale, argv[3]);
    return 1;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  QTemporaryDir work;
  ScreenshotPlatform platform(work.filePath(QStringLiteral("preview.htm")).toStdString());
  int rc = 0;
  // Each picture in Japanese (the names the documentation uses) and in
  // English ("-en").
  QString language;
  auto shoot = [&](corvane::gui::TMainFrm& window, const QString& name) {
    const QImage shot = Grab(window);
    const QString file =
        out + QStringLiteral("/corvane-gui-%1%2%3.png").arg(name, language, suffix);
    if (!Painted(shot) || !shot.save(file)) {
      std::fprintf(stderr, "%s: no usable screenshot\n", name.toUtf8().constData());
      rc = 1;
      return shot;
    }
    std::printf("%s\n", file.toUtf8().constData());
    return shot;
  };
  using corvane::gui::UiLanguage;
  for (const UiLanguage ui : {UiLanguage::Japanese, UiLanguage::English}) {
    corvane::gui::InstallLanguage(ui);
    language = ui == UiLanguage::English ? QStringLiteral("-en") : QString();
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
      const QImage shot = shoot(window, QLatin1String(names[page]));
      if (page == 2)
        for (const QWidget* swatch : {window.Cus1, window.Cus2, window.Shape1, window.Shape2})
          if (!BorderShows(shot, window, *swatch)) {
            std::fprintf(stderr, "%s: its border does not show\n",
                         swatch->objectName().toUtf8().constData());
            rc = 1;
          }
    }
    // The smallest window: the source page keeps its language box in view.
    window.resize(window.minimumSize());
    for (int page : {0, 2}) {
      window.PC->setCurrentIndex(page);
      Settle(500);
      shoot(window, QLatin1String(page == 0 ? "source-smallest" : "settings-smallest"));
      if (page == 0 && (!window.LangBox->isVisible() ||
                        !window.rect().contains(QRect(window.LangBox->mapTo(&window, QPoint()),
                                                      window.LangBox->size())))) {
        std::fprintf(stderr, "the language box is not in view at the smallest size\n");
        rc = 1;
      }
      // The colour page's lists keep their height above the theme row.
      const QWidget* list = window.cbxAttrBackground;
      const int listBottom = list->mapTo(&window, QPoint(0, list->height())).y();
      if (page == 2 &&
          (list->height() < 82 || listBottom > window.ThemeBox->mapTo(&window, QPoint()).y() ||
           !window.rect().contains(QRect(window.ApplyThemeAllBtn->mapTo(&window, QPoint()),
                                         window.ApplyThemeAllBtn->size())))) {
        std::fprintf(stderr, "the theme row does not fit below the colour lists\n");
        rc = 1;
      }
    }
    // A refused conversion: the page says why and offers to try again.
    window.resize(760, 520);
    window.PC->setCurrentIndex(0);
    window.SE->setPlainText(QStringLiteral("begin\nx := 1;") + QChar(0) + QStringLiteral("\nend."));
    window.PC->setCurrentIndex(1);
    Settle(300);
    if (!platform.failed || !window.RetryButton->isVisible()) {
      std::fprintf(stderr, "the refused conversion was not shown\n");
      rc = 1;
    }
    platform.failed = false;  // that message was the one expected
    shoot(window, QStringLiteral("html-refused"));

    // Themes: the colour page with its theme row, the source page in a dark
    // and a light theme (a word selected, so the selection shows), and the
    // colour page under a dark palette.
    window.resize(760, 520);
    window.SE->setPlainText(QString());
    window.OpenFile(QString::fromLocal8Bit(argv[2]));
    window.PC->setCurrentIndex(2);
    window.cbxAttrSelect->setCurrentRow(1);
    Settle(500);
    shoot(window, QStringLiteral("theme-settings"));
    for (const char* theme : {"dark", "light"}) {
      ApplyTheme(window, theme);
      window.PC->setCurrentIndex(0);
      // "SysUtils" on the ninth line.
      QTextCursor c(window.SE->document()->findBlockByNumber(8));
      c.movePosition(QTextCursor::NextWord);
      c.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
      window.SE->setTextCursor(c);
      window.activateWindow();
      window.SE->setFocus();
      Settle(500);
      shoot(window, QStringLiteral("theme-source-%1").arg(QLatin1String(theme)));
    }
    ApplyTheme(window, "classic");
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    window.PC->setCurrentIndex(2);
    window.cbxAttrSelect->setCurrentRow(1);
    Settle(500);
    shoot(window, QStringLiteral("theme-settings-dark-palette"));
    QApplication::setPalette(light);

    // The colour page at the smallest, the default and the largest size
    // (the screen's, as maximised without a window manager), under the
    // light and the dark palette: the preview beside the lists when there
    // is room, the lists in proportion.
    const QSize largest = window.screen()->availableGeometry().size() -
                          (window.frameGeometry().size() - window.size());
    for (const bool darkPalette : {false, true}) {
      if (darkPalette) QApplication::setPalette(DarkPalette());
      window.PC->setCurrentIndex(2);
      for (const auto& [size, name] :
           {std::pair{window.minimumSize(), "smallest"}, std::pair{QSize(760, 520), "default"},
            std::pair{largest, "maximised"}}) {
        window.resize(size);
        window.cbxAttrSelect->setCurrentRow(1);
        Settle(400);
        shoot(window, QStringLiteral("colour-page-%1%2")
                          .arg(QLatin1String(name),
                               darkPalette ? QStringLiteral("-dark-palette") : QString()));
        const bool room = window.width() >= 760;
        if (window.Preview->isVisible() != room ||
            (room && window.Preview->toPlainText().isEmpty())) {
          std::fprintf(stderr, "colour page %s: the preview is not as it should be\n", name);
          rc = 1;
        }
      }
      if (darkPalette) QApplication::setPalette(light);
    }

    // The open dialog speaks the window's language (Qt's translations).
    window.resize(760, 520);
    window.PC->setCurrentIndex(0);
    Settle(300);
    QTimer::singleShot(800, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog) {
        std::fprintf(stderr, "the open dialog did not appear\n");
        rc = 1;
        return;
      }
      Settle(300);
      const QImage shot = Grab(*dialog);
      const QString file =
          out + QStringLiteral("/corvane-gui-open-dialog%1%2.png").arg(language, suffix);
      if (!Painted(shot) || !shot.save(file)) rc = 1;
      std::printf("%s\n", file.toUtf8().constData());
      static_cast<QDialog*>(dialog)->reject();
    });
    window.OpenAction->trigger();
    window.close();
  }
  return rc != 0 || platform.failed ? 1 : 0;
}

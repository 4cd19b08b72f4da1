#include "app/gui/platform.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "app/private_temp.h"
#include "app/workflow.h"

namespace corvane::gui {

namespace {
QString Title() {
  return QString::fromUtf8(kApplicationTitle.data(), kApplicationTitle.size());
}
}  // namespace

void TPlatform::ShowError(QWidget* parent, const QString& message) {
  QMessageBox::critical(parent, Title(), message);
}

bool TPlatform::Confirm(QWidget* parent, const QString& question) {
  return QMessageBox::question(parent, Title(), question) == QMessageBox::Yes;
}

QString TPlatform::OpenFileName(QWidget* parent, const QString& filter, const QString& folder) {
  QFileDialog dialog(parent, QString(), folder);
  dialog.setNameFilter(filter);
  dialog.setFileMode(QFileDialog::AnyFile);  // a name that names no file is passed on
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString TPlatform::SaveFileName(QWidget* parent, const QString& proposed) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("HTML (*.htm)"));
  dialog.setDefaultSuffix(QStringLiteral("htm"));
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.selectFile(proposed);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

std::optional<QColor> TPlatform::PickColor(QWidget* parent, const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, parent);
  if (!c.isValid()) return std::nullopt;
  return c;
}

bool TPlatform::OpenDocument(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::string TPlatform::TemporaryFile() {
  return PrivateTempFile(TemporaryFileName());
}

void SetMemoryPolicy() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

QString InstallQtTranslations(const QLocale& locale) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Several may be installed in a run (the tests do): the last one wins.
  static QTranslator* installed = nullptr;
  auto translator = std::make_unique<QTranslator>();
  QString language;
  if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
    language = translator->language();
  else if (translator->load(QStringLiteral("qtbase_ja"), folder))
    language = translator->language();
  else
    return {};
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  installed = translator.release();
  QCoreApplication::installTranslator(installed);
  return language;
}

QRect FitToScreens(const StoredPlace& stored, QRect current, const QList<QRect>& available,
                   QSize minimum) {
  using W = long long;  // stored values may be anything an int holds
  W w = stored.width.value_or(0) > 0 ? *stored.width : current.width();
  W h = stored.height.value_or(0) > 0 ? *stored.height : current.height();
  W x = stored.left.value_or(current.x()), y = stored.top.value_or(current.y());
  if (available.isEmpty()) return current;
  // The screen showing most of the window.
  auto overlap = [&](const QRect& s, W& ow, W& oh) {
    ow = std::max<W>(0, std::min<W>(x + w, W(s.x()) + s.width()) - std::max<W>(x, s.x()));
    oh = std::max<W>(0, std::min<W>(y + h, W(s.y()) + s.height()) - std::max<W>(y, s.y()));
  };
  const QRect* screen = nullptr;
  W best = 0;
  for (const QRect& s : available) {
    W ow = 0, oh = 0;
    overlap(s, ow, oh);
    // Enough of the top to grab the window by.
    if (ow >= 100 && oh >= 50 && ow * oh > best) {
      best = ow * oh;
      screen = &s;
    }
  }
  const bool lost = screen == nullptr;
  if (lost) screen = &available.front();
  w = std::clamp<W>(w, minimum.width(), std::max(minimum.width(), screen->width()));
  h = std::clamp<W>(h, minimum.height(), std::max(minimum.height(), screen->height()));
  if (lost) {
    x = screen->x() + (screen->width() - w) / 2;
    y = screen->y() + (screen->height() - h) / 2;
  }
  x = std::clamp<W>(x, screen->x(), std::max<W>(screen->x(), W(screen->x()) + screen->width() - w));
  y = std::clamp<W>(y, screen->y(),
                    std::max<W>(screen->y(), W(screen->y()) + screen->height() - h));
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace corvane::gui

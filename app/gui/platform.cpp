#include "app/gui/platform.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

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

QString TPlatform::OpenFileName(QWidget* parent, const QString& filter) {
  QFileDialog dialog(parent);
  dialog.setNameFilter(filter);
  dialog.setFileMode(QFileDialog::AnyFile);  // a name that names no file is passed on
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString TPlatform::SaveFileName(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("HTML (*.htm)"));
  dialog.setDefaultSuffix(QStringLiteral("htm"));
  dialog.setOption(QFileDialog::ReadOnly, false);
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

}  // namespace corvane::gui

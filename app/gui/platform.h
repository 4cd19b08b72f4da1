// The operating system's services the main window uses: message boxes, file
// and colour dialogs, the desktop's document opener and the temporary file.
// The window calls them through this interface only.
#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace corvane::gui {

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // The standard error message box.
  virtual void ShowError(QWidget* parent, const QString& message);
  // A yes/no question; true for yes.
  virtual bool Confirm(QWidget* parent, const QString& question);
  // The open dialog with that filter ("name (*.a *.b);;..."); empty when
  // cancelled. The name need not exist.
  virtual QString OpenFileName(QWidget* parent, const QString& filter);
  // The save dialog of the HTML page; empty when cancelled.
  virtual QString SaveFileName(QWidget* parent);
  // The colour dialog; nothing when cancelled.
  virtual std::optional<QColor> PickColor(QWidget* parent, const QColor& initial);
  // Hands the file to the desktop's opener for its type (no shell). False
  // when no opener could be started.
  virtual bool OpenDocument(const QString& path);
  // The application's temporary HTML file, in a folder only this user can
  // reach. Throws corvane::Error when no such folder can be had.
  virtual std::string TemporaryFile();
};

}  // namespace corvane::gui

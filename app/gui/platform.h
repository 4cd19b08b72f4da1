// The operating system's services the main window uses: message boxes, file
// and colour dialogs, the desktop's document opener and the temporary file.
// The window calls them through this interface only.
#pragma once

#include <QColor>
#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "app/gui/language.h"

class QFileDialog;
class QWidget;

namespace corvane::gui {

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // The standard error message box, the message in the window's language.
  virtual void ShowError(QWidget* parent, const QString& message);
  // A yes/no question; true for yes.
  virtual bool Confirm(QWidget* parent, const QString& question);
  // The open dialog with that filter ("name (*.a *.b);;..."), showing the
  // folder; empty when cancelled. The name need not exist.
  virtual QString OpenFileName(QWidget* parent, const QString& filter, const QString& folder);
  // The save dialog of the HTML page, proposing that path; empty when
  // cancelled.
  virtual QString SaveFileName(QWidget* parent, const QString& proposed);
  // The colour dialog; nothing when cancelled.
  virtual std::optional<QColor> PickColor(QWidget* parent, const QColor& initial);
  // Starts the user's web browser on the file (no shell): never the
  // desktop's opener for the file's type, which may be an editor. False
  // when no browser could be started.
  virtual bool StartBrowser(const QString& path);
  // The application's temporary HTML file, in a folder only this user can
  // reach. Throws corvane::Error when no such folder can be had.
  virtual std::string TemporaryFile();
};

// Sizes a file dialog of Qt's own for the window it opens over: as large
// as that window, no smaller than a comfortable size for the font, within
// the screen; every column fits its title and contents (the built-in
// widths are made for short English texts).
void FitFileDialog(QFileDialog& dialog, const QWidget* parent);

// The commands that may start the user's web browser on that file, in the
// order to try them: the desktop's default browser (its own setting, else
// the association of http links), then $BROWSER, x-www-browser and
// sensible-browser. Each is the program and its arguments. Entries that run
// in a terminal or edit text are left out.
QList<QStringList> BrowserCommands(const QString& path);

// The arguments of a desktop entry's Exec line for that file: its quoting
// undone and its field codes filled in (the URL appended when it has none).
QStringList DesktopEntryArguments(const QString& exec, const QString& path);

// Big blocks of memory (a page's text, the editors' block tables) come
// straight from the system, at a fixed size from 1 MB: they then grow
// without being copied and go back when freed. (By default the C library
// raises that size after freeing big blocks, and a page's tables then grow
// by copying on the heap: pauses of tens of milliseconds, and a third more
// memory at the peak.) Call first thing.
void SetMemoryPolicy();

// Makes Qt's own texts (the standard dialogs and buttons) speak the
// window's language: its Japanese translation, or Qt's own English. The
// language now spoken ("ja", "en"), or empty when Japanese is missing.
QString InstallQtTranslations(UiLanguage language);

// A window place as stored: any value may be missing or absurd.
struct StoredPlace {
  std::optional<int> left, top, width, height;
};

// The stored place made to fit the screens' available areas. A missing or
// non-positive size keeps the current one; a size larger than the screen
// the window lands on is cut to it (never below the minimum); a window
// that lies on a screen is moved wholly onto it; one that would show too
// little of itself on every screen is centred on the first.
QRect FitToScreens(const StoredPlace& stored, QRect current, const QList<QRect>& available,
                   QSize minimum);

}  // namespace corvane::gui

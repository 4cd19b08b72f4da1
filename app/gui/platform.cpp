/*
 * Connects the window with the desktop around it: message boxes, file and colour dialogs, the
 * browser, the allocator, Qt's translations and the screens. The longest path is the browser's:
 * StartBrowser() takes candidates from BrowserCommands(), which collects desktop entry ids from
 * xdg-settings and the association lists, turns each entry's Exec line into arguments, and adds
 * the BROWSER variable and two fixed commands. The first candidate that starts wins.
 * FitToScreens() is plain arithmetic on the rectangles it is given.
 */
#include "app/gui/platform.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTranslator>
#include <QTreeView>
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
  // The layers below write their messages in English; the box shows them in
  // the window's language.
  QMessageBox::critical(parent, Title(),
                        QString::fromStdString(TranslateMessage(message.toStdString())));
}

// Closing the box without choosing Yes counts as a no. Unlike ShowError(), this shows the text as
// given, so the caller translates it.
bool TPlatform::Confirm(QWidget* parent, const QString& question) {
  return QMessageBox::question(parent, Title(), question) == QMessageBox::Yes;
}

QString TPlatform::OpenFileName(QWidget* parent, const QString& filter, const QString& folder) {
  QFileDialog dialog(parent, QString(), folder);
  dialog.setNameFilter(filter);
  dialog.setFileMode(QFileDialog::AnyFile);  // a name that names no file is passed on
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  FitFileDialog(dialog, parent);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString TPlatform::SaveFileName(QWidget* parent, const QString& proposed) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("HTML (*.htm)"));
  // A name typed without a suffix gets this one: "page" becomes "page.htm".
  dialog.setDefaultSuffix(QStringLiteral("htm"));
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.selectFile(proposed);
  FitFileDialog(dialog, parent);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

// The order of the steps matters: room for about 120 characters by 32 lines, no smaller than the
// parent's window, at most nine tenths of the screen, and last the dialog's own minimum, which
// wins over the screen limit. A size of 1200 by 800 on 1280 by 720 usable pixels is cut to 1152 by
// 648.
void FitFileDialog(QFileDialog& dialog, const QWidget* parent) {
  const QFontMetrics metrics(dialog.font());
  QSize size(metrics.averageCharWidth() * 120, metrics.height() * 32);
  if (parent) size = size.expandedTo(parent->window()->size());
  const QScreen* screen = parent ? parent->screen() : dialog.screen();
  if (screen) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog.resize(size.expandedTo(dialog.minimumSizeHint()));
  if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = view->header();
    // Every column as wide as its texts (long names scroll rather than
    // being cut); the last one takes any spare width.
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
  }
}

std::optional<QColor> TPlatform::PickColor(QWidget* parent, const QColor& initial) {
  const QColor c = QColorDialog::getColor(initial, parent);
  // An invalid colour means that the dialog was cancelled, which keeps that apart from choosing
  // black.
  if (!c.isValid()) return std::nullopt;
  return c;
}

bool TPlatform::StartBrowser(const QString& path) {
  // A command whose program is not found or does not start gives way to the next. True means that
  // a process was started, not that the page was shown. first() relies on BrowserCommands()
  // listing no empty command.
  for (const QStringList& command : BrowserCommands(path)) {
    const QString program = QStandardPaths::findExecutable(command.first());
    if (program.isEmpty()) continue;
    if (QProcess::startDetached(program, command.mid(1), QDir::homePath())) return true;
  }
  return false;
}

namespace {

QString FileUrl(const QString& path) {
  return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
}

// The XDG base folders: the user's own first, then the system's.
QStringList BaseFolders(const char* homeVariable, const QString& homeDefault,
                        const char* dirsVariable, const QString& dirsDefault) {
  QString home = qEnvironmentVariable(homeVariable);
  if (home.isEmpty()) home = QDir::homePath() + homeDefault;
  QStringList folders{home};
  const QString dirs = qEnvironmentVariable(dirsVariable, dirsDefault);
  for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) folders += d;
  return folders;
}

QStringList ApplicationFolders() {
  QStringList folders = BaseFolders("XDG_DATA_HOME", QStringLiteral("/.local/share"),
                                    "XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
  for (QString& f : folders) f += QStringLiteral("/applications");
  return folders;
}

// One group of a desktop entry or an association list: key to raw value.
QList<std::pair<QString, QString>> ReadGroup(const QString& file, const QString& group) {
  // Values keep their escapes, which DesktopEntryArguments() resolves for Exec. A file that cannot
  // be opened looks the same as one without the group.
  QList<std::pair<QString, QString>> values;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return values;
  bool inside = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inside = line == QLatin1Char('[') + group + QLatin1Char(']');
      continue;
    }
    // The first = splits the line, so Exec=app --url=%u keeps the second one in its value.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!inside || line.startsWith(QLatin1Char('#')) || eq <= 0) continue;
    values.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
  }
  return values;
}

QString Value(const QList<std::pair<QString, QString>>& group, const QString& key) {
  for (const auto& [k, v] : group)
    if (k == key) return v;
  return {};
}

// The file of a desktop entry id ("a-b.desktop" may be "a/b.desktop").
QString DesktopEntryFile(const QString& id) {
  // Ids come from text files and a tool's output; refusing ".." keeps them from climbing out of
  // the applications folders.
  if (!id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1String(".."))) return {};
  for (const QString& folder : ApplicationFolders()) {
    // The leftmost dash becomes a slash on each turn: a-b-c.desktop, a/b-c.desktop, a/b/c.desktop.
    // The id starts afresh for each folder, so these forms are all tried in one folder before the
    // next, less important one.
    QString relative = id;
    for (;;) {
      const QString file = folder + QLatin1Char('/') + relative;
      if (QFileInfo(file).isFile()) return file;
      const qsizetype dash = relative.indexOf(QLatin1Char('-'));
      if (dash < 0) break;
      relative[dash] = QLatin1Char('/');
    }
  }
  return {};
}

// The command of a desktop entry for the file, or nothing when the entry
// is missing, hidden, runs in a terminal or is an editor or a terminal.
std::optional<QStringList> DesktopEntryCommand(const QString& id, const QString& path) {
  const QString file = DesktopEntryFile(id);
  if (file.isEmpty()) return std::nullopt;
  const auto entry = ReadGroup(file, QStringLiteral("Desktop Entry"));
  const auto yes = [&](const char* key) {
    return Value(entry, QLatin1String(key)).compare(QLatin1String("true"), Qt::CaseInsensitive) ==
           0;
  };
  const QStringList categories =
      Value(entry, QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // An editor would show the page's source, and a program with Terminal=true needs a terminal,
  // which StartBrowser() does not provide.
  if (yes("Hidden") || yes("Terminal") || categories.contains(QLatin1String("TextEditor")) ||
      categories.contains(QLatin1String("TerminalEmulator")))
    return std::nullopt;
  const QStringList arguments = DesktopEntryArguments(Value(entry, QStringLiteral("Exec")), path);
  if (arguments.isEmpty()) return std::nullopt;
  return arguments;
}

// The entries the association lists name for that type, most important first.
QStringList AssociatedEntries(const QString& type) {
  QStringList lists;
  QStringList desktops;
  for (const QString& d :
       qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    desktops += d.toLower();
  // In each folder the current desktop's lists come before the general one:
  // XDG_CURRENT_DESKTOP=GNOME-Classic:GNOME gives gnome-classic-mimeapps.list,
  // gnome-mimeapps.list, then mimeapps.list.
  const auto add = [&](const QString& folder) {
    for (const QString& d : desktops) lists += folder + QLatin1Char('/') + d + "-mimeapps.list";
    lists += folder + QStringLiteral("/mimeapps.list");
  };
  for (const QString& folder : BaseFolders("XDG_CONFIG_HOME", QStringLiteral("/.config"),
                                           "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
    add(folder);
  for (const QString& folder : ApplicationFolders()) add(folder);
  QStringList entries;
  // An id keeps the rank of its first mention. Lists that do not exist add nothing.
  for (const QString& list : lists)
    for (const QString& id : Value(ReadGroup(list, QStringLiteral("Default Applications")), type)
                                 .split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (!entries.contains(id.trimmed())) entries += id.trimmed();
  return entries;
}

// What the desktop's own tool says the default browser is, if it answers soon.
QString DesktopDefaultBrowser() {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-settings"));
  if (tool.isEmpty()) return {};
  QProcess process;
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(tool, {QStringLiteral("get"), QStringLiteral("default-web-browser")});
  // Blocks the caller for up to five seconds, plus one more for the killed process to end. The
  // empty result lets BrowserCommands() go on with the association lists.
  if (!process.waitForFinished(5000)) {
    process.kill();
    process.waitForFinished(1000);
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

QStringList DesktopEntryArguments(const QString& exec, const QString& path) {
  // The value's own escapes first, then the quoting of the arguments.
  QString value;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    if (exec[i] != QLatin1Char('\\') || i + 1 == exec.size()) {
      value += exec[i];
      continue;
    }
    // An unknown escape keeps its backslash, because the second pass still needs it: an escaped
    // quote comes through whole here and is resolved inside the quotes there.
    const QChar c = exec[++i];
    if (c == QLatin1Char('s'))
      value += QLatin1Char(' ');
    else if (c == QLatin1Char('n'))
      value += QLatin1Char('\n');
    else if (c == QLatin1Char('t'))
      value += QLatin1Char('\t');
    else if (c == QLatin1Char('r'))
      value += QLatin1Char('\r');
    else if (c == QLatin1Char('\\'))
      value += QLatin1Char('\\');
    else
      value += QLatin1Char('\\') + QString(c);
  }
  QStringList words;
  QString word;
  bool inWord = false, quoted = false, fileGiven = false;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (quoted) {
      if (c == QLatin1Char('"')) {
        quoted = false;
      } else if (c == QLatin1Char('\\') && i + 1 < value.size()) {
        word += value[++i];
      } else {
        word += c;
      }
      continue;
    }
    if (c == QLatin1Char('"')) {
      quoted = inWord = true;
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      if (inWord) words += word;
      word.clear();
      inWord = false;
    } else if (c == QLatin1Char('%') && i + 1 < value.size()) {
      // Field codes; a quoted % is taken as it stands.
      const QChar code = value[++i];
      inWord = true;
      if (code == QLatin1Char('%')) {
        word += QLatin1Char('%');
      } else if (code == QLatin1Char('f') || code == QLatin1Char('F')) {
        // Inserted after the splitting, so spaces in the path do not break it into several
        // arguments.
        word += path;
        fileGiven = true;
      } else if (code == QLatin1Char('u') || code == QLatin1Char('U')) {
        word += FileUrl(path);
        fileGiven = true;
      }
      // %i, %c, %k and the deprecated codes give nothing here.
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return {};  // an unclosed quote: the line is broken
  if (inWord) words += word;
  // A lone %i leaves an empty word, which the program would otherwise receive as an empty
  // argument.
  words.removeAll(QString());
  // A line without a file code still has to be given the page. An empty list stays empty, which is
  // how DesktopEntryCommand() recognises an unusable entry.
  if (!words.isEmpty() && !fileGiven) words += FileUrl(path);
  return words;
}

// Ranks the candidates: the desktop's default browser, the handlers of http and https links,
// BROWSER, and two fixed names that keep the list from being empty. An entry id named twice is
// used once, at its first place. Whether the programs exist is left to StartBrowser().
QList<QStringList> BrowserCommands(const QString& path) {
  QList<QStringList> commands;
  QStringList entries;
  if (const QString id = DesktopDefaultBrowser(); !id.isEmpty()) entries += id;
  for (const char* type : {"x-scheme-handler/http", "x-scheme-handler/https"})
    for (const QString& id : AssociatedEntries(QLatin1String(type)))
      if (!entries.contains(id)) entries += id;
  for (const QString& id : entries)
    if (const auto command = DesktopEntryCommand(id, path)) commands += *command;
  const QString url = FileUrl(path);
  for (const QString& browser :
       qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    // BROWSER="a:b --url=%s" yields two commands: a followed by the URL, and b with --url= and the
    // URL in one word. Splitting comes first, so the filled-in URL is not split itself.
    QStringList command = QProcess::splitCommand(browser);
    if (command.isEmpty()) continue;
    bool given = false;
    for (QString& word : command)
      if (word.contains(QLatin1String("%s"))) {
        word.replace(QLatin1String("%s"), url);
        given = true;
      }
    if (!given) command += url;
    commands += command;
  }
  commands += QStringList{QStringLiteral("x-www-browser"), url};
  commands += QStringList{QStringLiteral("sensible-browser"), url};
  return commands;
}

std::string TPlatform::TemporaryFile() {
  return PrivateTempFile(TemporaryFileName());
}

void SetMemoryPolicy() {
#ifdef __GLIBC__
  // Blocks from 1 MiB up get a mapping of their own and go back to the system when freed. Setting
  // the value also stops glibc from raising this threshold by itself.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

// Returns the language of Qt's own texts: "en" needs no translator, as Qt's source texts are
// English. If the Japanese file cannot be loaded the result is empty, and the earlier translator
// is already gone.
QString InstallQtTranslations(UiLanguage language) {
  // Several may be installed in a run (the tests do): the last one wins.
  static QTranslator* installed = nullptr;
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  if (language == UiLanguage::English) return QStringLiteral("en");
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return {};
  const QString loaded = translator->language();
  // The static pointer takes over ownership, since installTranslator() does not and the translator
  // must outlive this call.
  installed = translator.release();
  QCoreApplication::installTranslator(installed);
  return loaded;
}

// Fits a stored window to the screens there are now. Take a screen of 1920 by 1080 at 0,0 and a
// window of 800 by 600 stored at 1800,200: 120 pixels of its width overlap, so it stays on that
// screen and x moves to 1120. Stored at x = 1850, only 70 overlap, so it counts as lost and is
// centred at 560,240.
QRect FitToScreens(const StoredPlace& stored, QRect current, const QList<QRect>& available,
                   QSize minimum) {
  using W = long long;  // stored values may be anything an int holds
  // Zero and negative sizes count as not stored. Negative positions are valid, since a screen may
  // lie left of or above the origin.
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
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp() does
  // not allow. The size is settled before the centring below, which depends on it.
  w = std::clamp<W>(w, minimum.width(), std::max(minimum.width(), screen->width()));
  h = std::clamp<W>(h, minimum.height(), std::max(minimum.height(), screen->height()));
  if (lost) {
    x = screen->x() + (screen->width() - w) / 2;
    y = screen->y() + (screen->height() - h) / 2;
  }
  // A window larger than the screen is aligned with its left and top edges. From here on the
  // values fit an int again, so the casts lose nothing.
  x = std::clamp<W>(x, screen->x(), std::max<W>(screen->x(), W(screen->x()) + screen->width() - w));
  y = std::clamp<W>(y, screen->y(),
                    std::max<W>(screen->y(), W(screen->y()) + screen->height() - h));
  return {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace corvane::gui

// corvane-gui: the desktop program. Its first argument names a file to open.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/gui/Unit1.h"
#include "app/gui/icons.h"
#include "app/gui/language.h"
#include "app/settings_location.h"
#include "app/workflow.h"

namespace {

constexpr const char* kHelp =
    "Usage: corvane-gui [Qt options] [FILE]\n"
    "Opens Corvane's window: turn program source into syntax-coloured HTML.\n"
    "FILE, when given, is opened at start; its extension picks the language.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             the next argument is the file, even if it starts with -\n"
    "Qt's own options are understood as well, for example -platform offscreen\n"
    "or -style Fusion. The command line converts without a window: corvane --help.\n";

}  // namespace

int main(int argc, char* argv[]) {
  // Help and version need no display, so they come before the window system.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%.*s\n", static_cast<int>(corvane::kApplicationTitle.size()),
                  corvane::kApplicationTitle.data());
      return 0;
    }
  }
  corvane::gui::SetMemoryPolicy();
  QApplication app(argc, argv);
  // The window class and desktop file the dock matches the window with.
  QApplication::setApplicationName(QStringLiteral("corvane-gui"));
  QApplication::setApplicationVersion(QString::fromUtf8(
      corvane::kVersion.data(), static_cast<qsizetype>(corvane::kVersion.size())));
  QApplication::setDesktopFileName(QStringLiteral("corvane"));
  QApplication::setWindowIcon(corvane::gui::ProgramIcon());
  // The texts' language is the messages' locale's (LC_ALL, LC_MESSAGES, LANG).
  corvane::gui::InstallLanguage(corvane::gui::ChooseLanguage(corvane::gui::MessagesLocale()));

  // Qt has taken its own options; what is left is at most "--" and a file.
  QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1 && arguments[1] == QLatin1String("--")) {
    arguments.removeAt(1);
  } else if (arguments.size() > 1 && arguments[1].startsWith(QLatin1Char('-')) &&
             arguments[1] != QLatin1String("-")) {
    std::fprintf(stderr, "corvane-gui: unknown option %s (see corvane-gui --help)\n",
                 arguments[1].toLocal8Bit().constData());
    return 2;
  }
  corvane::gui::TPlatform platform;
  int rc = 0;
  {
    corvane::gui::TMainFrm window(arguments, corvane::ResolveSettingsFolder(std::nullopt),
                                  &platform);
    window.show();
    rc = QApplication::exec();
  }
  return rc;
}

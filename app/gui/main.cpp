// corvane-gui: the desktop program. Its first argument names a file to open.
#include <QApplication>

#include "app/gui/Unit1.h"
#include "app/settings_location.h"
#include "app/workflow.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(
      QString::fromUtf8(corvane::kApplicationTitle.data(), corvane::kApplicationTitle.size()));
  corvane::gui::TPlatform platform;
  int rc = 0;
  {
    corvane::gui::TMainFrm window(QApplication::arguments(),
                                  corvane::ResolveSettingsFolder(std::nullopt), &platform);
    window.show();
    rc = QApplication::exec();
  }
  return rc;
}

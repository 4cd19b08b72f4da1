// The GUI tests run inside one application object, on the offscreen
// platform unless another is asked for, with the window's texts in
// Japanese (the captions they check) unless CORVANE_LANG asks for English.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/gui/language.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("CORVANE_LANG")) qputenv("CORVANE_LANG", "ja");
  QApplication app(argc, argv);
  corvane::gui::InstallLanguage(corvane::gui::ChooseLanguage(corvane::gui::MessagesLocale()));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

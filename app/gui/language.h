// The language of the window: Japanese under a Japanese locale, English
// under every other. Every text of the program goes through Tr(); the
// table in language.cpp gives each one in both languages.
#pragma once

#include <QLocale>
#include <QString>
#include <span>
#include <string>
#include <string_view>

namespace corvane::gui {

enum class UiLanguage { Japanese, English };

// The locale the system's messages are in: the first of LC_ALL,
// LC_MESSAGES and LANG that is set, else Qt's system locale.
QLocale MessagesLocale();

// CORVANE_LANG=ja or en when set to either, else the locale's language.
UiLanguage ChooseLanguage(const QLocale& locale);

// Makes the program's texts, Qt's own texts and the standard dialogs speak
// that language from now on; replaces what an earlier call installed.
// Windows built before keep their texts.
void InstallLanguage(UiLanguage language);
UiLanguage InstalledLanguage();

// One text of the program in both languages. Texts of the window are
// written in Japanese, the messages it shares with the command line in
// English: either may be the source text that Tr() is given.
struct TextPair {
  std::string_view japanese;
  std::string_view english;
};
// To give a new text its translation, add its pair to the table in
// language.cpp. Tr() and the tr() of the classes in namespace corvane
// both look texts up there.
std::span<const TextPair> TextTable();

// A text of the program (a literal from the table) in the installed language.
QString Tr(const char* source);
// A text of such a table held elsewhere (the colour names).
QString Tr(std::string_view source);
std::string TrS(const char* source);

// A message built in English by the layers below the window, line by line
// in the installed language: each line that fills in a format of the table
// ("Unable to write to %s. %s") is rebuilt from the other side's format.
std::string TranslateMessage(std::string_view message);

}  // namespace corvane::gui

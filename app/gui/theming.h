// Themes in the desktop program: the colour page writes a theme's colours
// into a language's attributes (so the settings files keep their format),
// each language remembers the theme last applied to it, and the editors
// take that theme's page colours.
#pragma once

#include <QColor>
#include <QPalette>
#include <map>
#include <string>
#include <string_view>

#include "app/catalogue.h"
#include "core/ini_file.h"
#include "themes/theme.h"

namespace corvane::gui {

// The theme of that name among the built-in ones; classic for any other.
const Theme& OfferedTheme(std::string_view name);

// Sets every attribute of the scanner as the theme says. Classic sets back
// the colours and styles the language comes with (its configuration,
// before any settings file).
void ApplyThemeToLanguage(const Theme& theme, TCustomScanner& scanner);

// The theme last applied to each language, by instance name, kept in the
// window values' file under a section of its own. A language never given
// one is classic, and is not written then, so a window that applies no
// theme leaves the file as it was.
class LanguageThemes {
 public:
  static constexpr std::string_view kSection = "Themes";

  const Theme& Of(std::string_view instance) const;
  void Set(std::string_view instance, std::string_view theme);

  // Reads every language of the list from the file, and remembers what was
  // read in baseline.
  void Read(const TIniFile& ini, const TScannerList& list, TIniBaseline& baseline);
  // Merges every language into the file read again (see TIniBaseline);
  // true when another window had changed one meanwhile.
  bool Merge(TIniFile& ini, const TScannerList& list, TIniBaseline& baseline) const;

 private:
  std::map<std::string, std::string, std::less<>> names_;
};

// The editor's palette under the theme: its page and text colours, a
// caret in the text colour and a selection that shows on the page. Classic
// gives natural itself (the window's palette, untouched).
QPalette EditorPalette(const Theme& theme, const QPalette& natural);

// A colour between a and b: 0 gives a, 1 gives b.
QColor Blend(const QColor& a, const QColor& b, double toB);

}  // namespace corvane::gui

/*
 * Resolves theme names to built-in themes, recolours a language's scanner from one and derives the
 * matching editor palette. LanguageThemes holds only names: Read fills them from the INI file and
 * records the baseline that a later Merge works against, so Read comes first. Of and Set both go
 * through OfferedTheme, so an unknown name ends as the first built-in theme.
 */
#include "app/gui/theming.h"

#include "app/gui/editor.h"
#include "themes/builtin_themes.h"

namespace corvane::gui {

const Theme& OfferedTheme(std::string_view name) {
  if (const Theme* t = FindBuiltinTheme(name)) return *t;
  return BuiltinThemes().front();
}

void ApplyThemeToLanguage(const Theme& theme, TCustomScanner& scanner) {
  if (!theme.classic) return ApplyTheme(theme, scanner);
  // A fresh set of instances holds the colours each language comes with.
  const TScannerCatalogue configured;
  // When the catalogue has no instance of that name, the scanner keeps the colours it has.
  const TCustomScanner* own = configured.Instance(scanner.Name());
  if (!own) return;
  for (int i = 0; i < scanner.AttributeCount(); ++i) {
    TTokenAttributes& a = *scanner.AttributeAt(i);
    for (int j = 0; j < own->AttributeCount(); ++j) {
      const TTokenAttributes& o = *own->AttributeAt(j);
      // Matching is by name, not index, so an attribute the fresh instance lacks stays as it is.
      if (o.Name() != a.Name()) continue;
      a.SetForeground(o.Foreground());
      a.SetBackground(o.Background());
      a.SetStyle(o.Style());
      break;
    }
  }
  ApplyTheme(theme, scanner);  // a classic theme's own overrides, if any
}

const Theme& LanguageThemes::Of(std::string_view instance) const {
  const auto it = names_.find(instance);
  return OfferedTheme(it == names_.end() ? std::string_view() : std::string_view(it->second));
}

void LanguageThemes::Set(std::string_view instance, std::string_view theme) {
  // Stores the name of the theme found, so an unknown name is kept as the default's.
  names_.insert_or_assign(std::string(instance), std::string(OfferedTheme(theme).name));
}

void LanguageThemes::Read(const TIniFile& ini, const TScannerList& list, TIniBaseline& baseline) {
  names_.clear();
  for (const auto& [name, scanner] : list) {
    const std::string& instance = scanner->Name();
    if (const std::optional<std::string> v = ini.ReadValue(kSection, instance)) Set(instance, *v);
    // The baseline gets the resolved name, also for a language the file does not mention.
    baseline.Remember(ini, kSection, instance, Of(instance).name);
  }
}

bool LanguageThemes::Merge(TIniFile& ini, const TScannerList& list, TIniBaseline& baseline) const {
  bool changedElsewhere = false;
  for (const auto& [name, scanner] : list) {
    const std::string& instance = scanner->Name();
    const std::string& own = Of(instance).name;
    if (own == BuiltinThemes().front().name && !ini.ReadValue(kSection, instance)) continue;
    // With |= the merge runs for each language not skipped above; a short-circuiting || would stop
    // merging after the first change.
    changedElsewhere |= baseline.Merge(ini, kSection, instance, own).changedElsewhere;
  }
  return changedElsewhere;
}

QColor Blend(const QColor& a, const QColor& b, double toB) {
  // Adding 0.5 before truncating rounds to nearest while toB is 0 to 1: from 0 to 255 at 0.45
  // gives 115.25, so 115.
  const auto mix = [toB](int x, int y) { return static_cast<int>(x + (y - x) * toB + 0.5); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QPalette EditorPalette(const Theme& theme, const QPalette& natural) {
  if (theme.classic) return natural;
  QPalette p = natural;
  const QColor page = ToQColor(theme.background);
  const QColor text = ToQColor(theme.text);
  p.setColor(QPalette::Base, page);
  p.setColor(QPalette::Window, page);
  p.setColor(QPalette::Text, text);  // the caret too
  p.setColor(QPalette::WindowText, text);
  // The window's selection colour where it shows on the page, else one
  // between the page and its text.
  const QColor highlight = natural.color(QPalette::Highlight);
  if (Contrast(FromQColor(highlight), theme.background) < 2.0) {
    const QColor selection = Blend(page, text, 0.45);
    p.setColor(QPalette::Highlight, selection);
    // Selected text takes whichever theme colour contrasts more with the new selection, the text
    // colour on a tie.
    const bool textShows = Contrast(theme.text, FromQColor(selection)) >=
                           Contrast(theme.background, FromQColor(selection));
    p.setColor(QPalette::HighlightedText, textShows ? text : page);
  }
  return p;
}

}  // namespace corvane::gui

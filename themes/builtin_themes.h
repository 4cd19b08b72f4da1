// The themes that come with Corvane: classic (each language's configured
// colours and its settings file, as without a theme) and light/dark pairs
// that reach WCAG 2.1 AA contrast for every token class.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "themes/theme.h"

namespace corvane {

// Every built-in theme, classic first.
const std::vector<Theme>& BuiltinThemes();
// The built-in theme of that name (ASCII case ignored); null for none.
const Theme* FindBuiltinTheme(std::string_view name);
// The names, one per line, the pairs' after the themes'.
std::string BuiltinThemeNames();

// A light and a dark theme made to go together: html5 carries both and the
// reader's preference chooses, a terminal shows the one for its background.
struct ThemePair {
  std::string name;  // "default"
  std::string description;
  const Theme* light;
  const Theme* dark;
};
// Every built-in pair, the default one first.
const std::vector<ThemePair>& BuiltinThemePairs();
// The built-in pair of that name (ASCII case ignored); null for none.
const ThemePair* FindBuiltinThemePair(std::string_view name);
// The pair the command line's html5, ansi and rtf use without --theme.
const ThemePair& DefaultThemePair();

}  // namespace corvane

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
// The names, one per line.
std::string BuiltinThemeNames();

}  // namespace corvane

// Where the per-language settings files live.
#pragma once

#include <optional>
#include <string>

namespace corvane {

// The settings folder: the explicit folder when given, else the environment
// variable CORVANE_SETTINGS_DIR, else the program's own folder when it is
// writable, else $XDG_CONFIG_HOME/corvane (default ~/.config/corvane).
std::string ResolveSettingsFolder(const std::optional<std::string>& explicitFolder);

// The folder of the running program, or empty when it cannot be told.
std::string ProgramFolder();

}  // namespace corvane

// Where the per-language settings files live.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// The settings folder: the explicit folder when given, else the environment
// variable CORVANE_SETTINGS_DIR, else the program's own folder when it is
// writable and not a folder the build installs programs to, else
// $XDG_CONFIG_HOME/corvane (default ~/.config/corvane). A program run from
// its build tree, or copied to a folder of its own, keeps its settings
// beside itself; an installed one (even run by root, who can write to
// /usr/bin) keeps them per user.
std::string ResolveSettingsFolder(const std::optional<std::string>& explicitFolder);

// The same rule for a given program folder and list of install folders.
std::string ResolveSettingsFolder(const std::optional<std::string>& explicitFolder,
                                  const std::string& programFolder,
                                  std::span<const std::string> installFolders);

// The folder of the running program, or empty when it cannot be told.
std::string ProgramFolder();

// The folders programs are installed to, as the build was configured
// (CORVANE_INSTALL_BINDIRS, ":"-separated); empty when none was given.
std::vector<std::string> InstalledProgramFolders();

// True when folder is one of installFolders, the same folder reached by
// another path (a symbolic link such as /bin -> /usr/bin) included.
bool IsInstalledProgramFolder(const std::string& folder,
                              std::span<const std::string> installFolders);

}  // namespace corvane

/*
 * Decides which folder holds the settings by trying candidates in a fixed order, the first that
 * applies winning. The one-argument ResolveSettingsFolder gathers the facts about the running
 * program and its install folders, then hands them to the three-argument form, which applies the
 * order.
 */
#include "app/settings_location.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#ifndef CORVANE_INSTALL_BINDIRS
#define CORVANE_INSTALL_BINDIRS ""
#endif

namespace corvane {

std::string ProgramFolder() {
  std::vector<char> buf(4096);
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string path(buf.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::string> InstalledProgramFolders() {
  std::vector<std::string> folders;
  std::string_view rest = CORVANE_INSTALL_BINDIRS;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) folders.emplace_back(folder);
    // On the last entry colon is npos, and npos + 1 would wrap to 0, remove nothing and loop
    // forever.
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
  return folders;
}

bool IsInstalledProgramFolder(const std::string& folder,
                              std::span<const std::string> installFolders) {
  for (const std::string& installed : installFolders) {
    std::error_code ec;
    // The error_code form makes a folder that does not exist compare as different instead of
    // throwing.
    if (folder == installed || std::filesystem::equivalent(folder, installed, ec)) return true;
  }
  return false;
}

std::string ResolveSettingsFolder(const std::optional<std::string>& explicitFolder,
                                  const std::string& programFolder,
                                  std::span<const std::string> installFolders) {
  if (explicitFolder) return *explicitFolder;
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("CORVANE_SETTINGS_DIR"); env && *env) return env;
  if (!programFolder.empty() && ::access(programFolder.c_str(), W_OK) == 0 &&
      !IsInstalledProgramFolder(programFolder, installFolders))
    return programFolder;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::string(xdg) + "/corvane";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/corvane";
}

std::string ResolveSettingsFolder(const std::optional<std::string>& explicitFolder) {
  // Returning early spares looking up the program's folder when the answer is already given.
  if (explicitFolder) return *explicitFolder;
  return ResolveSettingsFolder(explicitFolder, ProgramFolder(), InstalledProgramFolders());
}

}  // namespace corvane

#include "app/settings_location.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace corvane {

std::string ProgramFolder() {
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string path(buf.data(), static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ResolveSettingsFolder(const std::optional<std::string>& explicitFolder) {
  if (explicitFolder) return *explicitFolder;
  if (const char* env = std::getenv("CORVANE_SETTINGS_DIR"); env && *env) return env;
  const std::string program = ProgramFolder();
  if (!program.empty() && ::access(program.c_str(), W_OK) == 0) return program;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::string(xdg) + "/corvane";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/corvane";
}

}  // namespace corvane

// The settings folder rule: an installed program never keeps its settings
// beside itself, a program in its build tree does.
#include "app/settings_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_util.h"

namespace corvane {
namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsLocation, InstalledProgramUsesThePerUserFolder) {
  test::TempDir dir;
  const std::string program = dir / "bin";
  std::filesystem::create_directory(program);
  // The same folder by another path, as /bin is /usr/bin on a merged system.
  std::filesystem::create_directory_symlink(program, dir / "link");
  const std::string config = dir / "config";
  ScopedEnv noOverride("CORVANE_SETTINGS_DIR", nullptr);
  ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());

  struct Case {
    std::vector<std::string> installed;
    std::string expected;
  };
  const Case cases[] = {
      {{}, program},
      {{"/usr/bin", dir / "other"}, program},
      {{program}, config + "/corvane"},
      {{"/usr/local/bin", dir / "link"}, config + "/corvane"},
      {{program + "/"}, config + "/corvane"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveSettingsFolder(std::nullopt, program, c.installed), c.expected)
        << c.installed.size();
  }

  // Without XDG_CONFIG_HOME: ~/.config/corvane.
  ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", dir.path().c_str());
  const std::vector<std::string> installed{program};
  EXPECT_EQ(ResolveSettingsFolder(std::nullopt, program, installed), dir / ".config/corvane");
}

TEST(SettingsLocation, ExplicitFolderAndEnvironmentComeFirst) {
  test::TempDir dir;
  const std::vector<std::string> installed{dir.path().string()};
  ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").c_str());
  {
    ScopedEnv env("CORVANE_SETTINGS_DIR", "/env/folder");
    EXPECT_EQ(ResolveSettingsFolder(std::nullopt, dir.path().string(), installed), "/env/folder");
    EXPECT_EQ(ResolveSettingsFolder(std::string("/given"), dir.path().string(), installed),
              "/given");
    EXPECT_EQ(ResolveSettingsFolder(std::nullopt), "/env/folder");
  }
  ScopedEnv empty("CORVANE_SETTINGS_DIR", "");
  EXPECT_EQ(ResolveSettingsFolder(std::nullopt, dir.path().string(), installed),
            dir / "config/corvane");
}

// The build compiles its install folders in; this test program, in the
// build tree, is not in one of them and keeps its settings beside itself.
TEST(SettingsLocation, BuildTreeProgramKeepsItsOwnFolder) {
  const std::vector<std::string> installed = InstalledProgramFolders();
  ASSERT_FALSE(installed.empty());
  for (const std::string& folder : installed) EXPECT_EQ(folder.front(), '/') << folder;
  const std::string program = ProgramFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_FALSE(IsInstalledProgramFolder(program, installed)) << program;
  ScopedEnv noOverride("CORVANE_SETTINGS_DIR", nullptr);
  EXPECT_EQ(ResolveSettingsFolder(std::nullopt), program);
}

}  // namespace
}  // namespace corvane

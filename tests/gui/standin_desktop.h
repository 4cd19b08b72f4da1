// A desktop of the test's own: desktop entries and association lists in a
// temporary folder, and stand-in programs that record their arguments, one
// a line, in a file named after them. The environment is the test
// process's, put back when the desktop goes.
#pragma once

#include <sys/stat.h>

#include <QFile>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "test_util.h"

namespace corvane::gui::test_desktop {

class StandInDesktop {
 public:
  StandInDesktop() {
    std::filesystem::create_directories(dir / "data/applications");
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "bin");
    Set("XDG_DATA_HOME", dir / "data");
    Set("XDG_CONFIG_HOME", dir / "config");
    Set("XDG_DATA_DIRS", dir / "nothing");
    Set("XDG_CONFIG_DIRS", dir / "nothing");
    Set("BROWSER", std::nullopt);
    Set("XDG_CURRENT_DESKTOP", std::nullopt);
    // Only the stand-ins and the desktop's own tools are found.
    Set("PATH", dir / "bin");
  }
  ~StandInDesktop() {
    for (const auto& [name, value] : saved_)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }
  StandInDesktop(const StandInDesktop&) = delete;
  StandInDesktop& operator=(const StandInDesktop&) = delete;

  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }

  // A program that records its arguments in Record(name); in bin/ when
  // onPath.
  std::string Program(const std::string& name, bool onPath = false) {
    const std::string path = onPath ? dir / ("bin/" + name) : dir / name;
    // Shell built-ins only: the test's PATH may hold nothing else.
    test::WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Record(name) + "'\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string Record(const std::string& name) const { return dir / (name + ".args"); }
  // What the program was given, once it has run (empty after a while
  // without it).
  std::string Recorded(const std::string& name) const {
    std::string given;
    for (int i = 0; i < 200; ++i) {
      if (std::filesystem::exists(Record(name))) given = test::ReadFile(Record(name));
      if (given.ends_with('\n')) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return given;
  }

  void Entry(const std::string& id, const std::string& body) {
    test::WriteFile(dir / ("data/applications/" + id),
                    "[Desktop Entry]\nType=Application\n" + body);
  }
  void Defaults(const std::string& lines) {
    test::WriteFile(dir / "config/mimeapps.list", "[Default Applications]\n" + lines);
  }

  test::TempDir dir;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace corvane::gui::test_desktop

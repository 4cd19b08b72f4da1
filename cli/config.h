// The configuration file: default options of `corvane convert` and
// `corvane tokens`, one a line as on the command line ("--theme=dark",
// "--map-ext .pp=PASCAL", "-j 4"); blank lines and lines starting with "#"
// are left out, and a value with blanks is quoted ("--title 'My code'").
// Its options go before the command line's, so the command line wins; an
// option the command does not take (--theme for tokens) is left out for it.
//
// The file is $CORVANE_CONFIG when set, else
// $XDG_CONFIG_HOME/corvane/config, else ~/.config/corvane/config. A missing
// default file is no configuration; a missing $CORVANE_CONFIG, an unreadable
// file and a wrong line are errors naming the file (and the line).
// --no-config on the command line skips it.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace corvane {

// The configuration file's path; none without $CORVANE_CONFIG,
// $XDG_CONFIG_HOME and $HOME.
std::optional<std::string> ConfigFilePath();

// The arguments of a command with the configuration file's options in
// front (for convert and tokens; the arguments as they are for the others,
// and with --no-config, -h or --help among the options).
class ArgsWithConfig {
 public:
  ArgsWithConfig(std::string_view command, const std::vector<std::string_view>& args);

  std::vector<std::string_view> args;

  // Names the file and line of the configuration value a message quotes
  // (a wrong --theme, --syntax, ... found after the options were parsed).
  void Explain(UsageError& e) const;

 private:
  struct Line {
    int number;
    std::vector<std::string> values;  // what the line's options were given
  };
  std::deque<std::string> words_;  // the file's words, which args refer to
  std::string path_;
  std::vector<Line> lines_;
};

// `corvane config --path`: prints the configuration file's path.
int CommandConfig(const std::vector<std::string_view>& args);

}  // namespace corvane

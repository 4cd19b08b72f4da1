// The options of `corvane tokens` and `corvane convert`: one table feeds both
// the parser and the help texts, so the two cannot drift apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The command line is wrong: exit status 2, with the command's help. A
// detail (a list of valid names, say) follows the message as it is.
struct UsageError {
  std::string message;
  std::string detail;
};

// Commands that take options, as bits.
enum OptionCommand : unsigned {
  kTokensCommand = 1,
  kConvertCommand = 2,
  kStylesheetCommand = 4,
  kBlocksCommand = 8
};

struct ScanOptions {
  std::optional<std::string> lang;
  std::optional<std::string> encoding;
  std::optional<std::string> settingsDir;
  std::optional<std::string> spoolLimit;
  std::optional<std::string> syntax;  // tokens, convert and stylesheet
  std::vector<std::string> paths;     // every file or folder given, in order
  std::vector<std::string> mapExt;    // --map-ext .EXT=LANG, in order (tokens and convert)
  bool noConfig = false;              // --no-config: read before the options are (cli/config.h)
  // convert only
  std::optional<std::string> jobs;
  std::optional<std::string> out;
  std::optional<std::string> title;
  std::optional<std::string> size;
  std::optional<std::string> font;
  std::optional<std::string> format;
  std::optional<std::string> tabWidth;
  std::optional<std::string> colors;
  std::optional<std::string> background;
  std::optional<std::string> lines;           // repeated: the ranges of all, comma-separated
  std::optional<std::string> highlightLines;  // the same
  std::optional<std::string> theme;           // convert and stylesheet
  bool inlineStyles = false;
  bool lineNumbers = false;
  bool full = false;
  bool noBackground = false;
  bool force = false;
  bool dryRun = false;  // blocks: report, write nothing
  bool classic = false;   // tokens and convert
  bool fragment = false;  // convert
  std::optional<std::string> paging;
  bool help = false;  // -h or --help: nothing after it counts
};

// Parses the arguments after the command, the way getopt_long does: a value
// follows its option as the next argument or attached to it ("-j4", "-oOUT",
// "--lang=INI"), short flags may share one argument, "--" ends the options
// and "-" alone is a file. Throws UsageError; at least one path is required
// unless help is asked for (stylesheet takes none).
ScanOptions ParseScanOptions(const std::vector<std::string_view>& args, OptionCommand command);

// The help lines of the options taken by exactly these commands
// (kTokensCommand | kConvertCommand: the options both take), -h and --help
// left out; each option's names and value fill the first 24 columns.
std::string OptionsHelp(unsigned commands);
// The help line of -h, --help.
std::string HelpOptionHelp();

}  // namespace corvane

/*
 * Turns the lines of an options file into arguments placed ahead of the ones the user typed. The
 * ArgsWithConfig constructor drives it: ConfigFilePath picks the path, ReadConfig loads the text,
 * WordsOf splits a line, and Takes tries the words on the option parser before they are added. The
 * words stay in the object and the arguments are views of them, so the object must outlive any use
 * of those arguments. Explain runs later, on an error raised after parsing, and relies on the
 * values noted for each accepted line.
 */
#include "cli/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/messages.h"
#include "cli/options.h"
#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {

namespace {

// More than this is no file of options.
constexpr std::size_t kMaxConfigBytes = 1 << 20;

constexpr std::string_view kConfigHelp =
    "Usage: corvane config --path\n"
    "Prints the path of the configuration file: $CORVANE_CONFIG, else\n"
    "$XDG_CONFIG_HOME/corvane/config, else ~/.config/corvane/config. It holds\n"
    "default options of convert and tokens, one a line as on the command line\n"
    "(--theme=dark, --map-ext .pp=PASCAL); lines starting with \"#\" are\n"
    "comments. The command line's options win; --no-config ignores the file.\n"
    "\n"
    "Options:\n"
    "  --path                print the path (whether or not the file exists)\n"
    "  -h, --help            show this help\n";

// Takes recognises its own errors by this prefix, so it has to stand at the very start of a
// message.
std::string AtLine(const std::string& path, int line) {
  return "the configuration file \"" + path + "\", line " + std::to_string(line) + ": ";
}

// The words of a line: blanks separate them; quotes group, and a backslash
// outside single quotes takes the next character as it is.
std::vector<std::string> WordsOf(std::string_view line, const std::string& where) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  // Zero outside quotes, otherwise the character that opened them, so the other kind of quote is
  // plain text inside.
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
        word += line[++i];
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\r') {
      // An unquoted CR counts as a blank, so a line ending in CR LF leaves no CR on its last word.
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else if (c == '"' || c == '\'') {
      quote = c;
      // Set before any character follows, so that an empty pair of quotes still yields a word:
      // --title '' gives two words, the second empty.
      inWord = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quote) throw UsageError{where + "a quote is not closed", "(--no-config ignores the file)\n"};
  if (inWord) words.push_back(std::move(word));
  return words;
}

// Whether the command takes every option of the line; a line that is no
// option (a file, --help) or that neither command takes is an error.
bool Takes(const std::vector<std::string>& words, OptionCommand command, const std::string& where) {
  const UsageError notAnOption{
      where + "\"" + words.front() +
          "\" is not an option for the configuration file (it holds options only)",
      "(--no-config ignores the file)\n"};
  // A file after the options: the parser wants one, and a value left
  // out would take it.
  std::vector<std::string_view> args(words.begin(), words.end());
  // With the empty word as the file, a good line parses to exactly one path, "". For "--theme"
  // alone the empty word becomes the value, the parser finds no file, and the error below reports
  // the missing value.
  args.push_back("");
  std::optional<UsageError> refused;
  // The command itself is tried first. If it refuses the line but the other command accepts it,
  // the result is false and the line is skipped. If both refuse, the first refusal is reported,
  // except that a missing value replaces it.
  for (const OptionCommand c :
       {command, command == kConvertCommand ? kTokensCommand : kConvertCommand}) {
    try {
      const ScanOptions o = ParseScanOptions(args, c);
      if (o.help || o.paths.size() != 1) throw notAnOption;
      if (o.paths.front() != "") throw notAnOption;
      return c == command;
    } catch (const UsageError& e) {
      // notAnOption, thrown inside the try, lands here as well; its message starts with where, so
      // it goes out unchanged.
      if (e.message.starts_with(where)) throw;
      if (e.message == "no file given")
        refused = UsageError{"option " + words.back() + " needs a value", {}};
      else if (e.message == "more than one file given")
        throw notAnOption;
      else if (!refused)
        refused = e;
    }
  }
  throw UsageError{where + refused->message, "(--no-config ignores the file)\n"};
}

// Looks at the raw words before any parsing, so with help or --no-config a faulty file is not even
// opened.
bool SkipsConfig(const std::vector<std::string_view>& args) {
  for (const std::string_view a : args) {
    if (a == "--") break;
    if (a == "--no-config" || a == "--help" || a == "-h") return true;
  }
  return false;
}

// The file's text; none when the default file is not there.
std::optional<std::string> ReadConfig(const std::string& path, bool named) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the type
  // check below then refuses it.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    // ENOTDIR means that some part of the path is not a folder, which for a default path counts as
    // absent too.
    if (!named && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
    throw Error(Format("Cannot open file \"%s\". %s", {path, std::strerror(errno)}));
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0)
    throw Error(Format("Cannot open file \"%s\". %s", {path, std::strerror(errno)}));
  // Opening a folder for reading succeeds, so it has to be refused here, with the system's own
  // message.
  if (S_ISDIR(st.st_mode))
    throw Error(Format("Cannot open file \"%s\". %s", {path, std::strerror(EISDIR)}));
  if (!S_ISREG(st.st_mode))
    throw Error("the configuration file \"" + path + "\" is not a regular file");
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error(Format("Cannot read file \"%s\". %s", {path, std::strerror(errno)}));
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after each block, so text exceeds the limit by one buffer at most; a file of exactly
    // 1048576 bytes passes.
    if (text.size() > kMaxConfigBytes)
      throw Error("the configuration file \"" + path + "\" is larger than 1 MB");
  }
  return text;
}

}  // namespace

// A variable set to an empty string counts as unset, and the next one is tried.
std::optional<std::string> ConfigFilePath() {
  if (const char* named = std::getenv("CORVANE_CONFIG"); named && *named) return named;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::string(xdg) + "/corvane/config";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/corvane/config";
  return std::nullopt;
}

ArgsWithConfig::ArgsWithConfig(std::string_view command,
                               const std::vector<std::string_view>& given) {
  // Another command gets the zero value, which tests as false below: no path is looked up and args
  // is just what was given.
  const OptionCommand which = command == "convert"  ? kConvertCommand
                              : command == "tokens" ? kTokensCommand
                                                    : OptionCommand{};
  const std::optional<std::string> path = which ? ConfigFilePath() : std::nullopt;
  const char* named = std::getenv("CORVANE_CONFIG");
  const std::optional<std::string> text =
      path && !SkipsConfig(given) ? ReadConfig(*path, named && *named) : std::nullopt;
  if (text) {
    int number = 0;
    for (std::string_view rest = *text; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      // Counted before blank lines and comments are skipped, so the number in a message is the
      // line's real place in the file.
      ++number;
      if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
      const std::size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string_view::npos || line[first] == '#') continue;
      const std::string where = AtLine(*path, number);
      const std::vector<std::string> words = WordsOf(line, where);
      // The line holds a non-blank character, so words is not empty here. A "--" is refused
      // because it would end the options ahead of those the user typed.
      if (words.front().size() < 2 || words.front()[0] != '-' || words.front() == "--")
        throw UsageError{
            where + "\"" + words.front() +
                "\" is not an option for the configuration file (it holds options only)",
            "(--no-config ignores the file)\n"};
      if (!Takes(words, which, where)) continue;
      // A deque does not move its elements when it grows at the end, so the views in args stay
      // valid; a vector could move them.
      for (const std::string& w : words) args.push_back(words_.emplace_back(w));
      Line taken{number, {words.begin() + 1, words.end()}};
      // "--theme=dark" notes "dark" and "-j4" notes "4"; a value in a word of its own, as in
      // "--map-ext .pp=PASCAL", was taken just above. A bare "-j" notes an empty value, which
      // Explain passes over.
      if (const std::size_t eq = words.front().find('='); eq != std::string::npos)
        taken.values.push_back(words.front().substr(eq + 1));
      else if (!words.front().starts_with("--"))
        taken.values.push_back(words.front().substr(2));  // "-j4"
      lines_.push_back(std::move(taken));
    }
    path_ = *path;
  }
  args.insert(args.end(), given.begin(), given.end());
}

// Finds the line by text alone: a message holding "drak" in double quotes matches a line that gave
// drak. Without a match the error stays as it is.
void ArgsWithConfig::Explain(UsageError& e) const {
  // The last line that gives a value counts, as the option parser keeps it.
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line)
    for (const std::string& value : line->values)
      if (!value.empty() && e.message.find("\"" + value + "\"") != std::string::npos) {
        e.message = AtLine(path_, line->number) + e.message;
        if (e.detail.empty()) e.detail = "(--no-config ignores the file)\n";
        return;
      }
}

int CommandConfig(const std::vector<std::string_view>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    WriteOut(kConfigHelp);
    return 0;
  }
  if (args.size() != 1 || args[0] != "--path")
    throw UsageError{"config takes --path", std::string(kConfigHelp)};
  const std::optional<std::string> path = ConfigFilePath();
  if (!path)
    throw Error("no configuration file: neither CORVANE_CONFIG, XDG_CONFIG_HOME nor HOME is set");
  WriteOut(*path + "\n");
  return 0;
}

}  // namespace corvane

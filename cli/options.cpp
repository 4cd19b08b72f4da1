/*
 * Turns command-line arguments into a ScanOptions and prints the matching help, both driven by the
 * kOptions table. For each option the parser looks up a row by name and command, works out the
 * value if the row wants one, and lets Set store it through the row's pointer to member. Values
 * are kept as text and not checked here, so a bad number or an unknown theme name passes through.
 * The help functions walk the same table in order, which makes the order of the rows the order of
 * the help.
 */
#include "cli/options.h"

#include <algorithm>
#include <span>

namespace corvane {

namespace {

// The parser decides by valueName alone whether an option takes a value, so a row with a value or
// list target needs a valueName and a row with a flag target must leave it empty. Each row sets
// one of the three targets, except "--", which has none because the parser handles it itself and
// the row serves the help.
struct OptionRow {
  std::string_view shortName;  // "-o", or empty
  std::string_view longName;   // "--lang", or empty
  std::string_view valueName;  // "NAME"; empty for a flag
  unsigned commands;           // OptionCommand bits
  std::string_view help;       // lines after the first are indented
  std::optional<std::string> ScanOptions::*value = nullptr;
  bool ScanOptions::*flag = nullptr;
  std::vector<std::string> ScanOptions::*list = nullptr;  // an option given again adds a value
};

// The help selects rows by their exact set of bits, so rows marked kBoth form a group of their
// own, apart from those of convert alone.
constexpr unsigned kBoth = kTokensCommand | kConvertCommand;

// In the order the help lists them: the options tokens and convert take,
// then those of convert, then those of stylesheet, then help.
constexpr OptionRow kOptions[] = {
    {"", "--lang", "NAME", kBoth,
     "instance name (PASCAL, INI, ...), language name or\n"
     "alias (pas, c++, js, ...), case ignored; without it\n"
     "the file's name decides (corvane languages lists the\n"
     "patterns), else a modeline or an unambiguous first line",
     &ScanOptions::lang},
    {"", "--encoding", "E", kBoth,
     "auto (default: UTF-8 when the bytes are valid UTF-8,\n"
     "else Shift-JIS), utf-8 or shift_jis",
     &ScanOptions::encoding},
    {"", "--settings-dir", "DIR", kBoth, "folder whose Settings/<INSTANCE>.ini overrides colours",
     &ScanOptions::settingsDir},
    {"", "--spool-limit", "SIZE", kBoth,
     "copy at most SIZE bytes (K, M, G, T suffixes) of a\n"
     "pipe or device before converting it (default 1G)",
     &ScanOptions::spoolLimit},
    {"", "--syntax", "LEVEL", kBoth,
     "current (default: as written today, where a scanner\n"
     "knows it) or classic (the language as first written)",
     &ScanOptions::syntax},
    {"", "--map-ext", ".EXT=LANG", kBoth,
     "files ending in .EXT are in LANG (a --lang name), before\n"
     "every other rule; may be given again",
     nullptr, nullptr, &ScanOptions::mapExt},
    {"", "--no-config", "", kBoth, "ignore the configuration file (corvane config --path)", nullptr,
     &ScanOptions::noConfig},
    {"", "--classic", "", kBoth,
     "the desktop program's output exactly: --format html\n"
     "--theme classic --syntax classic, a fragment unless\n"
     "--full (tokens: --syntax classic)",
     nullptr, &ScanOptions::classic},
    {"", "--", "", kBoth, "end of options: every later argument is a file"},
    {"-o", "", "OUT", kConvertCommand,
     "write the output to OUT (replaced only when complete);\n"
     "into OUT/<name>.<ext> when OUT is a folder; \"-\" is\n"
     "standard output; with several paths or a folder, the\n"
     "output folder",
     &ScanOptions::out},
    {"", "--format", "F", kConvertCommand,
     "html5 (default: classes and a stylesheet; ansi when\n"
     "standard output is a terminal), html (font tags, as\n"
     "the desktop program), ansi (terminal colours), rtf\n"
     "(word processors), latex (fancyvrb Verbatim for\n"
     "\\input) or svg (a picture)",
     &ScanOptions::format},
    {"-j", "", "N", kConvertCommand,
     "use N threads: N files at a time, or a file of 512 KB\n"
     "or more in parts (default: one per processor)",
     &ScanOptions::jobs},
    {"", "--theme", "NAME|FILE", kConvertCommand,
     "colours of a theme or pair: a built-in one (corvane\n"
     "themes lists them) or a theme file (corvane theme NAME\n"
     "prints one to edit); default: the pair default (light\n"
     "and dark) for html5, ansi and rtf, the language's own\n"
     "(classic) for html; e.g. --theme high-contrast",
     &ScanOptions::theme},
    {"", "--force", "", kConvertCommand, "replace outputs that are read-only", nullptr,
     &ScanOptions::force},
    {"", "--full", "", kConvertCommand,
     "a complete HTML document instead of a fragment (the\n"
     "default of html5)",
     nullptr, &ScanOptions::full},
    {"", "--fragment", "", kConvertCommand, "html5: the bare <pre> block, no document around it",
     nullptr, &ScanOptions::fragment},
    {"", "--title", "TEXT", kConvertCommand,
     "title of a complete document (default: the file's name;\n"
     "Untitled for standard input and with --classic)",
     &ScanOptions::title},
    {"", "--size", "1..7|default", kConvertCommand, "HTML font size (default 2)",
     &ScanOptions::size},
    {"", "--font", "FACE", kConvertCommand, "font face (default \"ＭＳ ゴシック\")",
     &ScanOptions::font},
    {"", "--no-background", "", kConvertCommand, "no background colour spans", nullptr,
     &ScanOptions::noBackground},
    {"", "--inline-styles", "", kConvertCommand, "html5: style attributes instead of classes",
     nullptr, &ScanOptions::inlineStyles},
    {"", "--line-numbers", "", kConvertCommand,
     "line numbers (every format): in html5 left of the\n"
     "text, not copied with it, and an id L<n> per line",
     nullptr, &ScanOptions::lineNumbers},
    {"", "--lines", "A:B,...", kConvertCommand,
     "write only these lines, coloured as in the whole file:\n"
     "A:B, A: (to the end), :B or A; several ranges\n"
     "comma-separated or as repeated options",
     &ScanOptions::lines},
    {"", "--highlight-lines", "A:B,...", kConvertCommand,
     "show these lines on the theme's highlighted-line\n"
     "colour (ranges as --lines)",
     &ScanOptions::highlightLines},
    {"", "--tab-width", "N", kConvertCommand,
     "html5, latex, svg: tabs as N columns (html5\n"
     "default: kept; latex, svg: 8)",
     &ScanOptions::tabWidth},
    {"", "--colors", "N", kConvertCommand, "ansi: 24bit (default), 256 or 16 colours",
     &ScanOptions::colors},
    {"", "--paging", "WHEN", kConvertCommand,
     "on a terminal, show the output through $CORVANE_PAGER,\n"
     "else $PAGER, else less -R: auto (default: when taller\n"
     "than the screen), always or never",
     &ScanOptions::paging},
    {"", "--background", "BG", kConvertCommand,
     "ansi: dark or light, the terminal's background\n"
     "(default: from COLORFGBG, else light)",
     &ScanOptions::background},
    {"", "--lang", "NAME", kStylesheetCommand,
     "the language whose colours it gives (required for\n"
     "html5): instance name, language name or alias, case\n"
     "ignored",
     &ScanOptions::lang},
    {"", "--settings-dir", "DIR", kStylesheetCommand,
     "folder whose Settings/<INSTANCE>.ini overrides colours", &ScanOptions::settingsDir},
    {"", "--syntax", "LEVEL", kStylesheetCommand,
     "current (default, as convert: the classes of the\n"
     "current syntax's own kinds too) or classic",
     &ScanOptions::syntax},
    {"", "--format", "F", kStylesheetCommand,
     "html5 (default: CSS) or latex (the preamble of the\n"
     "fragments; --lang optional: all languages without it)",
     &ScanOptions::format},
    {"", "--theme", "NAME|FILE", kStylesheetCommand,
     "the colours of a theme or pair (as convert --theme;\n"
     "default: the pair default, light and dark together)",
     &ScanOptions::theme},
    {"", "--settings-dir", "DIR", kBlocksCommand,
     "folder whose Settings/<INSTANCE>.ini overrides colours", &ScanOptions::settingsDir},
    {"", "--syntax", "LEVEL", kBlocksCommand,
     "current (default: as written today) or classic (as\n"
     "first written)",
     &ScanOptions::syntax},
    {"", "--theme", "NAME|FILE", kBlocksCommand,
     "the colours of a theme or pair (as convert --theme;\n"
     "default: the pair default, light and dark together)",
     &ScanOptions::theme},
    {"", "--dry-run", "", kBlocksCommand, "say what would change, write nothing", nullptr,
     &ScanOptions::dryRun},
    {"-h", "--help", "", kBoth | kStylesheetCommand | kBlocksCommand, "show this help", nullptr,
     &ScanOptions::help},
};

// Width of the column with names and values; continuation lines of a help text are indented by the
// same amount.
constexpr std::size_t kHelpColumn = 24;

// The first row that fits wins. A long name may appear in several rows, as --theme does, but their
// command bits must not overlap, or the later row could never be reached. The name must not be
// empty, since it would match a row that lacks a short or long form; the parser's names all start
// with a dash.
const OptionRow* Find(std::string_view name, OptionCommand command) {
  for (const OptionRow& o : kOptions)
    if ((o.commands & command) && (name == o.shortName || name == o.longName)) return &o;
  return nullptr;
}

// Copies the value into the options, so the views in the argument list need not outlive the parse.
// An option given twice keeps its last value, apart from the line ranges and list options, which
// collect them all.
void Set(ScanOptions& options, const OptionRow& row, std::string_view value) {
  // Line ranges given again add to those given before.
  const bool adds = row.value == &ScanOptions::lines || row.value == &ScanOptions::highlightLines;
  if (row.value && adds && options.*row.value)
    (options.*row.value)->append(",").append(value);
  else if (row.value)
    options.*row.value = std::string(value);
  if (row.flag) options.*row.flag = true;
  if (row.list) (options.*row.list).emplace_back(value);
}

}  // namespace

// Works strictly from left to right and stops at the first error or at help. An unknown option
// before --help therefore still throws, while one after it is never looked at.
ScanOptions ParseScanOptions(const std::vector<std::string_view>& args, OptionCommand command) {
  ScanOptions o;
  bool onlyPaths = false;  // after "--" every argument is a path
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // The value of an option that takes one: attached, or the next argument.
    auto valueOf = [&](std::string_view name, std::optional<std::string_view> attached) {
      // An attached value counts even when it is empty: "--title=" stores an empty title and
      // leaves the next argument alone.
      if (attached) return *attached;
      if (i + 1 >= args.size())
        throw UsageError{"option " + std::string(name) + " needs a value", {}};
      // Advancing the outer loop's index keeps the value from being parsed again as an argument.
      // It is taken as it stands, even with a leading dash: "-o -h" writes to "-h" and does not
      // ask for help.
      return args[++i];
    };
    // The length test comes before a[0] because an argument may be empty; it also makes "-" and
    // the empty argument paths.
    if (onlyPaths || a.size() < 2 || a[0] != '-') {
      if (command == kStylesheetCommand) throw UsageError{"stylesheet takes no file", {}};
      // Thrown at the second path, so tokens never collects more than one.
      if (!o.paths.empty() && command == kTokensCommand)
        throw UsageError{"more than one file given", {}};
      o.paths.emplace_back(a);
    } else if (a == "--") {
      // Caught before the table lookup, so every command accepts it, whatever bits its row has. A
      // second "--" is then a path.
      onlyPaths = true;
    } else if (a.starts_with("--")) {
      // Only the first '=' splits, so "--map-ext=.h=c++" gives the name --map-ext and the value
      // ".h=c++". Without one, eq is npos and substr takes the whole argument as the name.
      const std::size_t eq = a.find('=');
      const std::string_view name = a.substr(0, eq);
      // Names must match in full; unlike getopt_long, a shortened form is unknown.
      const OptionRow* row = Find(name, command);
      if (!row) throw UsageError{"unknown option " + std::string(name), {}};
      std::optional<std::string_view> attached;
      if (eq != std::string_view::npos) attached = a.substr(eq + 1);
      if (row->valueName.empty()) {
        if (attached) throw UsageError{"option " + std::string(name) + " takes no value", {}};
        Set(o, *row, {});
      } else {
        Set(o, *row, valueOf(name, attached));
      }
    } else {
      // One or more short options: flags, then perhaps one that takes the
      // rest of the argument (or the next one) as its value.
      for (std::size_t k = 1; k < a.size(); ++k) {
        // Braces build a two-character string, the dash and the letter, to match shortName.
        const std::string name{'-', a[k]};
        const OptionRow* row = Find(name, command);
        if (!row) throw UsageError{"unknown option " + name, {}};
        if (row->valueName.empty()) {
          Set(o, *row, {});
          // Leaves in the middle of the argument, so letters after the h are not checked.
          if (o.help) return o;
          continue;
        }
        std::optional<std::string_view> attached;
        // The rest is the value unchanged: "-j4" gives "4", and "-j=4" gives "=4", since '=' has
        // no meaning for short options.
        if (k + 1 < a.size()) attached = a.substr(k + 1);
        Set(o, *row, valueOf(name, attached));
        // The value has used up the rest of this argument, so no letters are left to read as
        // options.
        break;
      }
    }
    // Returning here skips the check for a missing path below, so help works without a file.
    if (o.help) return o;
  }
  if (o.paths.empty() && command != kStylesheetCommand) throw UsageError{"no file given", {}};
  return o;
}

namespace {

// Lays out one row: names and value on the left, then the help text, with every line ending in a
// line break.
std::string HelpLines(const OptionRow& o) {
  std::string text = "  ";
  text += o.shortName;
  if (!o.shortName.empty() && !o.longName.empty()) text += ", ";
  text += o.longName;
  if (!o.valueName.empty()) {
    text += ' ';
    text += o.valueName;
  }
  // Pads to the column, but leaves at least one space when the left part is too long: "  --lang
  // NAME" grows from 13 characters to 24, and "  --highlight-lines A:B,..." from 27 to 28.
  text.resize(std::max(text.size() + 1, kHelpColumn), ' ');
  std::string_view help = o.help;
  for (bool first = true; !help.empty(); first = false) {
    // The last line has no '\n', so find gives npos and the minimum turns it into the length.
    const std::size_t end = std::min(help.find('\n'), help.size());
    if (!first) text.append(kHelpColumn, ' ');
    text.append(help.substr(0, end));
    text += '\n';
    // Skips the line and its break. The minimum matters on the last line, where end + 1 would pass
    // the end, which remove_prefix does not allow; the view becomes empty and the loop stops.
    help.remove_prefix(std::min(end + 1, help.size()));
  }
  return text;
}

// Recognises the row by the field it sets, so renaming the option does not affect it.
bool IsHelp(const OptionRow& o) {
  return o.flag == &ScanOptions::help;
}

}  // namespace

// Compares for equality instead of testing bits: asking for kConvertCommand leaves out --lang,
// which tokens shares, so that group has to be requested separately.
std::string OptionsHelp(unsigned commands) {
  std::string text;
  for (const OptionRow& o : kOptions)
    if (o.commands == commands && !IsHelp(o)) text += HelpLines(o);
  return text;
}

// The table has one such row; the empty string is returned only if it is taken out.
std::string HelpOptionHelp() {
  for (const OptionRow& o : kOptions)
    if (IsHelp(o)) return HelpLines(o);
  return {};
}

}  // namespace corvane

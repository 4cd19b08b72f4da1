// corvane: the command line over the scanners and the HTML writer.
//   corvane languages
//   corvane tokens [--lang NAME] [--encoding E] [--settings-dir DIR] FILE
//   corvane convert [options] FILE
//   corvane convert [options] -o OUTDIR PATH...
//   corvane stylesheet --lang NAME [--settings-dir DIR] [--theme NAME|FILE]
//   corvane themes
//   corvane theme NAME

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "app/convert.h"
#include "app/languages.h"
#include "app/settings_location.h"
#include "app/token_dump.h"
#include "cli/batch.h"
#include "cli/convert_io.h"
#include "cli/format_options.h"
#include "cli/languages.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/signals.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "core/ini_file.h"
#include "core/version.h"
#include "export/html5_writer.h"
#include "export/latex_writer.h"
#include "themes/builtin_themes.h"
#include "themes/theme_file.h"

namespace corvane {
namespace {

constexpr std::string_view kTitle = kNameAndVersion;

// The help texts: each command's is its usage line, what it does and its
// options; the general help lists the commands with every option. The
// option lines come from the option table.
constexpr std::string_view kGeneralIntro =
    "Usage: corvane COMMAND [OPTIONS] [FILE]...\n"
    "Turns program source into syntax-coloured HTML, terminal text or RTF.\n"
    "\n"
    "Commands:\n"
    "  languages             list the offered languages: index, language name,\n"
    "                        instance name, file patterns, other names\n"
    "  tokens FILE           print the tokens of FILE (\"-\" reads standard input)\n"
    "  convert FILE          convert FILE to HTML or another --format (\"-\" reads\n"
    "                        standard input)\n"
    "  convert -o OUTDIR PATH...\n"
    "                        convert files and folders (walked recursively, entries\n"
    "                        starting with \".\" left out) to OUTDIR/<path>.htm\n"
    "                        (.html, .ansi, .rtf by format); files no language\n"
    "                        claims are skipped\n"
    "  stylesheet --lang NAME\n"
    "                        print the stylesheet of --format html5 for the\n"
    "                        language's colours (--settings-dir DIR as below)\n"
    "  themes                list the built-in themes, with a preview on a terminal\n"
    "  theme NAME            print a theme as a theme file to copy and edit\n"
    "\n"
    "Options of tokens and convert:\n";

constexpr std::string_view kGeneralOutro =
    "\n"
    "  -h, --help            show this help; \"corvane COMMAND --help\" shows a\n"
    "                        command's\n"
    "  --version             show the version\n"
    "\n"
    "Colour settings: Settings/<INSTANCE>.ini in --settings-dir DIR, else in\n"
    "$CORVANE_SETTINGS_DIR, else beside the program when that folder is writable\n"
    "and not an install folder, else in $XDG_CONFIG_HOME/corvane\n"
    "(~/.config/corvane).\n"
    "\n"
    "Formats, one example each:\n"
    "  corvane convert a.pas > a.htm              html: font tags (the default)\n"
    "  corvane convert --format html5 --full -o a.html a.pas\n"
    "                                             html5: classes and a stylesheet\n"
    "  corvane convert --format ansi a.pas | less -R\n"
    "                                             ansi: colours in a terminal\n"
    "  corvane convert --format rtf -o a.rtf a.pas\n"
    "                                             rtf: for word processors\n"
    "\n"
    "Exit status: 0 success; 1 a file could not be read, converted or written;\n"
    "2 a wrong command line.\n";

constexpr std::string_view kLanguagesIntro =
    "Usage: corvane languages\n"
    "Lists the offered languages, one row each: index, language name, instance\n"
    "name, file patterns and the other names --lang takes, separated by TABs.\n"
    "\n"
    "Options:\n";

constexpr std::string_view kTokensIntro =
    "Usage: corvane tokens [OPTIONS] FILE\n"
    "Prints one row per token of FILE (\"-\" reads standard input, then --lang is\n"
    "needed):\n"
    "  line TAB start TAB kind-ordinal TAB kind-name TAB attribute TAB text\n"
    "and one row \"line TAB eol TAB range\" at the end of every line. Bytes in the\n"
    "text are shown escaped (\\\\, \\t, \\n, \\r, \\xHH).\n"
    "\n"
    "Options:\n";

constexpr std::string_view kConvertIntro =
    "Usage: corvane convert [OPTIONS] FILE\n"
    "       corvane convert [OPTIONS] -o OUTDIR PATH...\n"
    "Converts FILE (\"-\" reads standard input, then --lang is needed) to\n"
    "syntax-coloured HTML (or --format html5, ansi, rtf), on standard output or\n"
    "into -o OUT. Given several paths or a folder, converts every file into\n"
    "OUTDIR/<path>.htm (.html, .ansi or .rtf by format): folders are walked\n"
    "recursively, entries starting with \".\" left out, and files no language\n"
    "claims skipped.\n"
    "\n"
    "Options:\n";

constexpr std::string_view kThemesIntro =
    "Usage: corvane themes\n"
    "Lists the built-in themes and pairs that --theme takes, one a line: the name\n"
    "and what it looks like (on a terminal, a sample in its colours). A pair is a\n"
    "light and a dark theme: html5 carries both, ansi shows the one for the\n"
    "terminal's background, rtf the light one. Example:\n"
    "  corvane convert --theme high-contrast --format html5 --full a.cpp\n"
    "\n"
    "Options:\n";

constexpr std::string_view kThemeIntro =
    "Usage: corvane theme NAME|FILE\n"
    "Prints the theme as a theme file: save it, edit it and use it with\n"
    "--theme FILE. Colours are #RRGGBB, styles the words bold, italic,\n"
    "underline, strikeout or none; a section [INSTANCE:Attribute name] sets one\n"
    "attribute of one language. Example:\n"
    "  corvane theme dark > my.ini && corvane convert --theme my.ini a.cpp\n"
    "\n"
    "Options:\n";

constexpr std::string_view kStylesheetIntro =
    "Usage: corvane stylesheet --lang NAME [--settings-dir DIR] [--theme NAME|FILE]\n"
    "       corvane stylesheet --format latex [--lang NAME] [--theme NAME|FILE]\n"
    "Prints the CSS that `corvane convert --format html5` embeds with --full: the\n"
    "block's rule, the line-number rules, and one rule per token class with a\n"
    "colour or style, \".corvane .cv-<name>\" (\"Reserved word\" is\n"
    "cv-reserved-word), in the colours of the default pair: the light theme's,\n"
    "and the dark theme's where the reader prefers dark or an element around the\n"
    "block says data-theme=\"dark\" (data-theme=\"light\" keeps the light ones).\n"
    "--theme classic gives the language's colour settings instead.\n"
    "With --format latex, the LaTeX preamble that fragments of --format latex\n"
    "need (\\input them after it): packages, macros and the styles of --lang's\n"
    "attributes, or of every language's, in the light theme of the pair (e.g.\n"
    "corvane stylesheet --format latex --theme default > corvane.tex).\n"
    "\n"
    "Options:\n";

// The general help, or a command's help for "languages", "tokens",
// "convert" or "stylesheet".
std::string HelpOf(std::string_view command) {
  constexpr unsigned kShared = kTokensCommand | kConvertCommand;
  std::string text;
  if (command == "languages") {
    text.append(kLanguagesIntro).append(HelpOptionHelp());
  } else if (command == "themes") {
    text.append(kThemesIntro).append(HelpOptionHelp());
  } else if (command == "theme") {
    text.append(kThemeIntro).append(HelpOptionHelp());
  } else if (command == "tokens") {
    text.append(kTokensIntro).append(OptionsHelp(kShared)).append(HelpOptionHelp());
  } else if (command == "convert") {
    text.append(kConvertIntro).append(OptionsHelp(kShared)).append(OptionsHelp(kConvertCommand));
    text.append(HelpOptionHelp());
  } else if (command == "stylesheet") {
    text.append(kStylesheetIntro).append(OptionsHelp(kStylesheetCommand));
    text.append(HelpOptionHelp());
  } else {
    text.append(kGeneralIntro).append(OptionsHelp(kShared)).append("\nOptions of convert:\n");
    text.append(OptionsHelp(kConvertCommand)).append(kGeneralOutro);
  }
  return text;
}

bool IsHelpOption(std::string_view a) {
  return a == "--help" || a == "-h";
}

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // input or output could not be used
constexpr int kExitUsage = 2;    // the command line is wrong

// The extension of a file name with its dot, as the last "." after the last "/".
std::string_view ExtensionOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}

TCustomScanner& OfferedScanner(const TScannerCatalogue& catalogue, const std::string& name) {
  TCustomScanner* scanner = FindLanguage(catalogue, name);
  if (!scanner)
    throw UsageError{"unknown language \"" + name + "\"; valid names are:",
                     LanguageList(catalogue)};
  return *scanner;
}

// The settings folder; a folder the user named that is not there is
// warned about, since its colours would silently not apply.
std::string SettingsFolder(const ScanOptions& o) {
  const std::string folder = ResolveSettingsFolder(o.settingsDir);
  struct stat st;
  if (o.settingsDir && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    Warn(Format("the settings folder \"%s\" is not a folder; the built-in colours are used",
                {folder}));
  return folder;
}

// --syntax: classic unless current is asked for.
SyntaxLevel SyntaxOf(const ScanOptions& o) {
  if (!o.syntax || *o.syntax == "classic") return SyntaxLevel::Classic;
  if (*o.syntax == "current") return SyntaxLevel::Current;
  throw UsageError{"--syntax takes classic or current, not \"" + *o.syntax + "\"", {}};
}

// The configured scanner for the one input (open as input), with its
// settings file applied: --lang, else the extension, else the first line.
TCustomScanner& ChooseScanner(const TScannerCatalogue& catalogue, const ScanOptions& o,
                              const ConvertInput& input) {
  const std::string& file = o.paths.front();
  TCustomScanner* scanner = nullptr;
  if (o.lang) {
    scanner = &OfferedScanner(catalogue, *o.lang);
  } else {
    if (file != "-") scanner = FindByExtension(&catalogue.ByLanguage(), ExtensionOf(file));
    if (!scanner)
      if (const auto instance = InstanceByFirstLine(input.fd()))
        scanner = catalogue.Instance(*instance);
    if (!scanner && file == "-")
      throw UsageError{
          "no language claims standard input by its first line; choose one with "
          "--lang NAME:",
          LanguageList(catalogue)};
    if (!scanner)
      throw UsageError{"no language claims the file \"" + file +
                           "\" by its extension or its first line; choose one with --lang NAME:",
                       LanguageList(catalogue)};
  }
  scanner->SetSyntax(SyntaxOf(o));
  const std::string settings = SettingsFileOf(SettingsFolder(o), *scanner);
  if (const std::string problem = SettingsFileProblem(settings); !problem.empty()) Warn(problem);
  scanner->LoadSettings(settings);
  return *scanner;
}

// The encoding --encoding forces; empty for auto. Checked before any file
// is touched.
std::optional<Encoding> ForcedEncoding(const ScanOptions& o) {
  if (!o.encoding || *o.encoding == "auto") return std::nullopt;
  if (auto e = ParseEncoding(*o.encoding)) return *e;
  throw UsageError{"unknown encoding \"" + *o.encoding + "\" (use auto, utf-8 or shift_jis)", {}};
}

// --spool-limit: a number of bytes, with K, M, G or T for powers of 1024.
ConvertInputOptions InputOptionsOf(const ScanOptions& o) {
  ConvertInputOptions options;
  if (!o.spoolLimit) return options;
  const std::string& text = *o.spoolLimit;
  std::uint64_t n = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (n > (UINT64_MAX - 9) / 10) break;
    n = n * 10 + static_cast<unsigned>(text[i] - '0');
  }
  int shift = 0;
  if (i > 0 && i + 1 == text.size()) {
    constexpr std::string_view kUnits = "KMGT";
    const char upper = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (const std::size_t unit = kUnits.find(upper); unit != std::string_view::npos) {
      shift = 10 * static_cast<int>(unit + 1);
      ++i;
    }
  }
  if (i == 0 || i != text.size() || n == 0 || n > (UINT64_MAX >> shift))
    throw UsageError{
        "--spool-limit takes a size in bytes such as 65536, 512K, 64M or 4G, not \"" + text + "\"",
        {}};
  options.spoolLimit = n << shift;
  return options;
}

// A missing input is said as such, before any talk of languages.
void CheckInputExists(const std::string& path) {
  struct stat st;
  if (path != "-" && ::stat(path.c_str(), &st) != 0)
    throw Error(Format("Cannot open file \"%s\". %s", {path, std::strerror(errno)}));
}

int CommandLanguages(const std::vector<std::string_view>& args) {
  if (args.size() == 1 && IsHelpOption(args[0])) {
    WriteOut(HelpOf("languages"));
    return kExitOk;
  }
  if (!args.empty()) throw UsageError{"languages takes no arguments", {}};
  const TScannerCatalogue catalogue;
  std::string out;
  int index = 0;
  for (const auto& [language, scanner] : catalogue.ByLanguage()) {
    const std::string& filter = scanner->DefaultFilter();
    const std::size_t bar = filter.find('|');
    out += std::to_string(index++) + "\t" + language + "\t" + scanner->Name() + "\t" +
           (bar == std::string::npos ? std::string() : filter.substr(bar + 1)) + "\t" +
           AliasesOf(scanner->Name()) + "\n";
  }
  WriteOut(out);
  return kExitOk;
}

int CommandTokens(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, kTokensCommand);
  if (o.help) {
    WriteOut(HelpOf("tokens"));
    return kExitOk;
  }
  const std::optional<Encoding> forced = ForcedEncoding(o);
  SyntaxOf(o);  // a wrong level is refused before any file is read
  const ConvertInputOptions inputOptions = InputOptionsOf(o);
  CheckInputExists(o.paths.front());
  const TScannerCatalogue catalogue;
  if (o.lang) OfferedScanner(catalogue, *o.lang);  // a wrong name reads nothing
  // Read as convert reads: text holding a NUL is refused, never cut.
  ConvertInput input(o.paths.front(), inputOptions);
  TCustomScanner& scanner = ChooseScanner(catalogue, o, input);
  const bool utf8 = input.CheckAndDetectUtf8();
  scanner.SetTextEncoding(forced ? *forced : utf8 ? Encoding::Utf8 : Encoding::ShiftJis);
  scanner.ResetRange();
  std::string out;
  // Written a chunk at a time, the middle of a long line included.
  const std::function<void(std::string&)> flush = [](std::string& dump) {
    WriteOut(dump);
    dump.clear();
  };
  int number = 0;
  ForEachCheckedLine(
      input, [&](std::string_view line) { DumpLine(scanner, line.data(), ++number, out, flush); });
  WriteOut(out);
  return kExitOk;
}

// --theme: a wrong name or file is a wrong command line, never a silent
// fall back to other colours.
std::optional<ThemeChoice> ThemeOf(const ScanOptions& o) {
  if (!o.theme) return std::nullopt;
  try {
    return ResolveThemeChoice(*o.theme);
  } catch (const ThemeFileError& e) {
    const std::string message = e.what();
    // The list of built-in names goes after the message, as for languages.
    if (const std::size_t colon = message.find(":\n"); colon != std::string::npos)
      throw UsageError{message.substr(0, colon + 1), message.substr(colon + 2)};
    throw UsageError{message, {}};
  }
}

// A sample in the theme's colours, as 24-bit terminal escapes.
std::string Preview(const Theme& theme) {
  if (theme.classic) return "#include <x>  int n = 42;  \"text\"  // note";
  const auto rgb = [](TColor c) {
    const auto v = static_cast<std::uint32_t>(c);
    return std::to_string(v & 0xFF) + ";" + std::to_string(v >> 8 & 0xFF) + ";" +
           std::to_string(v >> 16 & 0xFF);
  };
  const std::string page = "\x1b[0;48;2;" + rgb(theme.background) + "m";
  std::string out = page;
  const auto put = [&](std::string_view text, std::optional<TokenClass> cls) {
    if (!cls) {
      out.append(text);
      return;
    }
    const ClassStyle& s = theme.Of(*cls);
    out += "\x1b[38;2;" + rgb(s.foreground == clNone ? theme.text : s.foreground);
    if (s.background != clNone) out += ";48;2;" + rgb(s.background);
    if (s.style & fsBold) out += ";1";
    if (s.style & fsItalic) out += ";3";
    if (s.style & fsUnderline) out += ";4";
    if (s.style & fsStrikeOut) out += ";9";
    out += "m";
    out.append(text);
    out += page;
  };
  put(" ", std::nullopt);
  put("#include <x>", TokenClass::Preprocessor);
  put("  ", std::nullopt);
  put("int", TokenClass::Keyword);
  put(" ", std::nullopt);
  put("n", TokenClass::Identifier);
  put(" ", std::nullopt);
  put("=", TokenClass::Operator);
  put(" ", std::nullopt);
  put("42", TokenClass::Number);
  put(";", TokenClass::Operator);
  put("  ", std::nullopt);
  put("\"text\"", TokenClass::String);
  put("  ", std::nullopt);
  put("// note", TokenClass::Comment);
  put(" ", std::nullopt);
  return out + "\x1b[0m";
}

int CommandThemes(const std::vector<std::string_view>& args) {
  if (args.size() == 1 && IsHelpOption(args[0])) {
    WriteOut(HelpOf("themes"));
    return kExitOk;
  }
  if (!args.empty()) throw UsageError{"themes takes no arguments", {}};
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  std::string out;
  const auto line = [&](std::string name, const std::string& preview,
                        const std::string& description) {
    name.resize(std::max<std::size_t>(name.size() + 2, 21), ' ');
    out += name + (terminal ? preview + "  " : std::string()) + description + "\n";
  };
  for (const Theme& theme : BuiltinThemes())
    line(theme.name, terminal ? Preview(theme) : std::string(), theme.description);
  // A pair previews its light member; its description names both.
  for (const ThemePair& pair : BuiltinThemePairs())
    line(pair.name, terminal ? Preview(*pair.light) : std::string(),
         pair.description +
             (&pair == &DefaultThemePair() ? " (html5, ansi and rtf by default)" : ""));
  WriteOut(out);
  return kExitOk;
}

int CommandTheme(const std::vector<std::string_view>& args) {
  if (args.size() == 1 && IsHelpOption(args[0])) {
    WriteOut(HelpOf("theme"));
    return kExitOk;
  }
  if (args.size() != 1) throw UsageError{"theme takes one theme name or file", {}};
  if (const ThemePair* pair = FindBuiltinThemePair(args[0]))
    throw UsageError{"\"" + pair->name + "\" is a pair of two themes; corvane theme " +
                         pair->light->name + " or corvane theme " + pair->dark->name +
                         " prints one",
                     {}};
  ScanOptions o;
  o.theme = std::string(args[0]);
  WriteOut(WriteThemeText(ThemeOf(o)->theme));
  return kExitOk;
}

// The theme or pair of --theme; without it, the format's own default.
void SetTheme(OutputLook& look, const ScanOptions& o) {
  std::optional<ThemeChoice> choice = ThemeOf(o);
  if (!choice) return;
  look.theme = std::move(choice->theme);
  look.darkTheme = std::move(choice->dark);
}

// The preamble of --format latex fragments: the styles of --lang's
// attributes, or of every offered language's, in --theme's colours.
int WriteLatexPreamble(const ScanOptions& o) {
  const TScannerCatalogue catalogue;
  std::vector<TCustomScanner*> scanners;
  if (o.lang)
    scanners.push_back(&OfferedScanner(catalogue, *o.lang));
  else
    for (const auto& [name, scanner] : catalogue.ByInstance())
      if (catalogue.FindOffered(name) == scanner) scanners.push_back(scanner);
  OutputLook look;
  look.format = OutputFormat::Latex;
  SetTheme(look, o);
  std::unique_ptr<TCustomExporter> own;
  for (TCustomScanner* scanner : scanners) {
    scanner->SetSyntax(SyntaxOf(o));
    const std::string settings = SettingsFileOf(SettingsFolder(o), *scanner);
    if (const std::string problem = SettingsFileProblem(settings); !problem.empty()) Warn(problem);
    scanner->LoadSettings(settings);
    PrepareConversion(catalogue, *scanner, look, Encoding::Utf8, own);
  }
  WriteOut(static_cast<TLatexWriter&>(*own).Preamble(scanners));
  return kExitOk;
}

int CommandStylesheet(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, kStylesheetCommand);
  if (o.help) {
    WriteOut(HelpOf("stylesheet"));
    return kExitOk;
  }
  if (o.format && *o.format == "latex") return WriteLatexPreamble(o);
  if (o.format && *o.format != "html5")
    throw UsageError{"stylesheet --format takes html5 or latex, not \"" + *o.format + "\"", {}};
  if (!o.lang) throw UsageError{"stylesheet needs --lang NAME", {}};
  const TScannerCatalogue catalogue;
  TCustomScanner& scanner = OfferedScanner(catalogue, *o.lang);
  scanner.SetSyntax(SyntaxOf(o));
  const std::string settings = SettingsFileOf(SettingsFolder(o), scanner);
  if (const std::string problem = SettingsFileProblem(settings); !problem.empty()) Warn(problem);
  scanner.LoadSettings(settings);
  // As convert writes it by default: with the background.
  OutputLook look;
  look.format = OutputFormat::Html5;
  SetTheme(look, o);
  std::unique_ptr<TCustomExporter> own;
  PrepareConversion(catalogue, scanner, look, Encoding::Utf8, own);
  WriteOut(static_cast<THtml5Writer&>(*own).Stylesheet());
  return kExitOk;
}

THTMLFontSize ParseSize(const std::optional<std::string>& size) {
  if (!size) return fs02;
  if (*size == "default") return fsDefault;
  if (size->size() == 1 && (*size)[0] >= '1' && (*size)[0] <= '7')
    return static_cast<THTMLFontSize>((*size)[0] - '1');
  throw UsageError{"--size takes 1 to 7 or default, not \"" + *size + "\"", {}};
}

OutputLook LookOf(const ScanOptions& o, THTMLFontSize size) {
  OutputLook look;
  look.format = ParseFormatOption(o.format);
  look.options = FormatOptionsOf(o, look.format);
  look.size = size;
  look.full = o.full;
  look.noBackground = o.noBackground;
  look.title = o.title;
  look.font = o.font;
  SetTheme(look, o);
  return look;
}

// -j: 1 to 1024 threads; by default one per processor.
unsigned ParseJobs(const std::optional<std::string>& jobs) {
  if (!jobs) return UsableProcessors();
  unsigned n = 0;
  for (const char c : *jobs) {
    if (c < '0' || c > '9' || n > 1024) {
      n = 0;
      break;
    }
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n < 1 || n > 1024)
    throw UsageError{"-j takes a number from 1 to 1024, not \"" + *jobs + "\"", {}};
  return n;
}

// Several paths, or a folder: every file into the output folder.
int CommandConvertBatch(const ScanOptions& o, const OutputLook& look) {
  if (!o.out) throw UsageError{"converting several files or a folder needs -o OUTDIR", {}};
  for (const std::string& path : o.paths)
    if (path == "-") throw UsageError{"standard input can only be converted on its own", {}};
  BatchRequest request;
  request.paths = o.paths;
  request.outDir = *o.out;
  request.look = look;
  request.jobs = ParseJobs(o.jobs);
  request.encoding = ForcedEncoding(o);
  request.input = InputOptionsOf(o);
  request.force = o.force;
  if (o.lang) {
    const TScannerCatalogue catalogue;
    request.instance = OfferedScanner(catalogue, *o.lang).Name();
  }
  request.settingsFolder = SettingsFolder(o);
  request.syntax = SyntaxOf(o);
  WatchStopSignals(::isatty(STDERR_FILENO) == 1);
  return RunBatch(request);
}

// Refuses an output that is the input itself: replacing it would destroy
// the source before or while it is read.
void CheckOutputIsNotInput(const std::string& input, const std::optional<std::string>& out) {
  struct stat in;
  if (input == "-" ? ::fstat(STDIN_FILENO, &in) != 0 : ::stat(input.c_str(), &in) != 0) return;
  if (!S_ISREG(in.st_mode)) return;
  std::optional<struct stat> target = OutputTarget(out ? *out : "/dev/stdout");
  if (!target || target->st_dev != in.st_dev || target->st_ino != in.st_ino) return;
  const std::string shownInput = input == "-" ? "standard input" : "the input \"" + input + "\"";
  const std::string shownOutput = out ? "the output \"" + *out + "\"" : "standard output";
  throw Error(shownOutput + " is " + shownInput + "; nothing was converted");
}

int CommandConvert(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, kConvertCommand);
  if (o.help) {
    WriteOut(HelpOf("convert"));
    return kExitOk;
  }
  const OutputLook look = LookOf(o, ParseSize(o.size));
  SyntaxOf(o);  // a wrong level is refused before any file is read
  const std::string& file = o.paths.front();
  if (o.paths.size() > 1 || (file != "-" && IsFolder(file))) return CommandConvertBatch(o, look);
  const unsigned jobs = ParseJobs(o.jobs);
  const std::optional<Encoding> forced = ForcedEncoding(o);
  const ConvertInputOptions inputOptions = InputOptionsOf(o);
  CheckInputExists(file);
  const TScannerCatalogue catalogue;
  if (o.lang) OfferedScanner(catalogue, *o.lang);  // a wrong name reads nothing
  CheckOutputIsNotInput(file, o.out);
  WatchStopSignals(::isatty(STDERR_FILENO) == 1);
  ConvertInput input(file, inputOptions);
  TCustomScanner& scanner = ChooseScanner(catalogue, o, input);
  const bool utf8 = input.CheckAndDetectUtf8();
  const Encoding encoding = forced ? *forced : utf8 ? Encoding::Utf8 : Encoding::ShiftJis;
  OutputPolicy policy;
  policy.umask = ConvertOutput::CurrentUmask();
  policy.force = o.force;
  std::unique_ptr<ConvertOutput> output =
      o.out ? std::make_unique<ConvertOutput>(*o.out, policy) : std::make_unique<ConvertOutput>();
  ConvertLines(catalogue, scanner, look, encoding, input, *output, jobs);
  output->Commit();
  return kExitOk;
}

int Dispatch(std::string_view command, const std::vector<std::string_view>& args) {
  if (IsHelpOption(command)) {
    WriteOut(HelpOf({}));
    return kExitOk;
  }
  if (command == "--version") {
    WriteOut(std::string(kTitle) + "\n");
    return kExitOk;
  }
  if (command == "languages") return CommandLanguages(args);
  if (command == "tokens") return CommandTokens(args);
  if (command == "convert") return CommandConvert(args);
  if (command == "stylesheet") return CommandStylesheet(args);
  if (command == "themes") return CommandThemes(args);
  if (command == "theme") return CommandTheme(args);
  throw UsageError{"unknown command " + std::string(command), {}};
}

int Run(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    WriteErr(HelpOf({}));
    return kExitUsage;
  }
  const std::string_view command = args.front();
  args.erase(args.begin());
  // Past a file size limit a write then fails (EFBIG), which is reported and
  // cleaned up after, instead of ending the process silently.
  ::signal(SIGXFSZ, SIG_IGN);
  // Every failure ends here, so that the outputs being written are removed
  // (by their destructors) and the user is told why.
  try {
    return Dispatch(command, args);
  } catch (const UsageError& e) {
    Report(e.message);
    if (!e.detail.empty()) WriteErr(e.detail);
    if (e.detail.empty()) WriteErr("\n" + HelpOf(command));
  } catch (const Error& e) {
    Report(e.what());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    Report("out of memory");
    return kExitFailure;
  } catch (const std::exception& e) {
    Report(e.what());
    return kExitFailure;
  } catch (...) {
    Report("an unexpected failure ended the run");
    return kExitFailure;
  }
  return kExitUsage;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::Run(argc, argv);
}

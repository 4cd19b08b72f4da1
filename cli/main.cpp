// corvane: the command line over the scanners and the HTML writer.
//   corvane languages
//   corvane tokens [--lang NAME] [--encoding E] [--settings-dir DIR] FILE
//   corvane convert [options] FILE
//   corvane convert [options] -o OUTDIR PATH...
//   corvane stylesheet --lang NAME [--settings-dir DIR] [--theme NAME|FILE]
//   corvane themes
//   corvane theme NAME
//   corvane blocks [options] PAGE|FOLDER...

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
#include "app/file_types.h"
#include "app/languages.h"
#include "app/resolve.h"
#include "app/settings_location.h"
#include "app/token_dump.h"
#include "cli/batch.h"
#include "cli/blocks.h"
#include "cli/config.h"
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
    "                        instance name, file patterns, other names, first lines\n"
    "  tokens FILE           print the tokens of FILE (\"-\" reads standard input)\n"
    "  convert FILE          convert FILE to an html5 page (on a terminal: colours,\n"
    "                        paged) or another --format; --classic: the desktop\n"
    "                        program's font-tag HTML (\"-\" reads standard input)\n"
    "  convert -o OUTDIR PATH...\n"
    "                        convert files and folders (walked recursively, entries\n"
    "                        starting with \".\" left out) to OUTDIR/<path>.html\n"
    "                        (.htm, .ansi, .rtf by format); files no language\n"
    "                        claims are skipped\n"
    "  stylesheet --lang NAME\n"
    "                        print the stylesheet of --format html5 for the\n"
    "                        language's colours (--settings-dir DIR as below)\n"
    "  themes                list the built-in themes, with a preview on a terminal\n"
    "  theme NAME            print a theme as a theme file to copy and edit\n"
    "  config --path         print the path of the configuration file, which holds\n"
    "                        default options of tokens and convert, one a line\n"
    "  blocks PAGE|FOLDER... colour the <pre><code class=\"language-X\"> blocks of\n"
    "                        HTML pages in place (.html/.htm below a folder)\n"
    "\n"
    "Options of tokens and convert:\n";

// HelpOf appends this right after convert's option rows, hence the leading line break. The exit
// statuses told here are those of kExitOk, kExitFailure and kExitUsage below and must change with
// them.
constexpr std::string_view kGeneralOutro =
    "\nOptions of blocks (and --settings-dir, --syntax, --theme as above):\n"
    "  --dry-run             say what would change, write nothing\n"
    "\n"
    "Options of config:\n"
    "  --path                print the configuration file's path\n"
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
    "  corvane convert -o a.html a.pas            html5: a page with its stylesheet\n"
    "                                             (the default)\n"
    "  corvane convert a.pas                      on a terminal: ansi colours, paged\n"
    "  corvane convert --classic a.pas > a.htm    html: the desktop program's font\n"
    "                                             tags, byte for byte\n"
    "  corvane convert --format rtf -o a.rtf a.pas\n"
    "                                             rtf: for word processors\n"
    "\n"
    "Exit status: 0 success; 1 a file could not be read, converted or written;\n"
    "2 a wrong command line.\n";

// Ends with the Options heading, as the other command intros do, because HelpOf appends the option
// rows straight after it. The columns are named in the order in which LanguagesTable joins them.
constexpr std::string_view kLanguagesIntro =
    "Usage: corvane languages\n"
    "Lists the offered languages, one row each: index, language name, instance\n"
    "name, file patterns, the other names --lang takes and the modelines and\n"
    "first lines that claim a file, separated by TABs.\n"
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

// The form with several paths or a folder is carried out by CommandConvertBatch, which insists on
// -o; CommandConvert handles the single file itself.
constexpr std::string_view kConvertIntro =
    "Usage: corvane convert [OPTIONS] FILE\n"
    "       corvane convert [OPTIONS] -o OUTDIR PATH...\n"
    "Converts FILE (\"-\" reads standard input, then --lang is needed) to a\n"
    "complete html5 page titled by its name, in the current syntax (--fragment:\n"
    "the bare block; or --format html, ansi, rtf), on standard output or into\n"
    "-o OUT (a folder: OUT/<name>.html; \"-\": standard output). On a terminal\n"
    "it shows ansi colours, paged when taller than the screen. --classic writes\n"
    "the desktop program's font-tag HTML byte for byte. Examples:\n"
    "  corvane convert -o a.html a.pas\n"
    "  corvane convert --classic --full --title A a.pas > a.htm\n"
    "Given several paths or a folder, converts every file into\n"
    "OUTDIR/<path>.html (.htm, .ansi or .rtf by format): folders are walked\n"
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

// The two usage lines mirror CommandStylesheet: --lang is required for the CSS but optional for
// the LaTeX preamble, which without it covers the offered languages.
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

constexpr std::string_view kBlocksIntro =
    "Usage: corvane blocks [OPTIONS] PAGE|FOLDER...\n"
    "Colours the code blocks of HTML pages in place, as static-site tools write\n"
    "them: <pre><code class=\"language-X\">, \"lang-X\", or \"sourceCode X\" as\n"
    "pandoc writes it, with the class on the <code> or the <pre>. X is a language\n"
    "as --lang takes it; blocks in other languages are named and left as they\n"
    "are. Nothing outside the blocks changes but one <style data-corvane> element\n"
    "with the stylesheet (before </head>) and the class \"corvane\" on each\n"
    "coloured <pre>. A page is replaced only when complete; symbolic links are\n"
    "not followed, and a page that changes meanwhile is left as it is. Folders\n"
    "are walked for .html and .htm files, entries starting with \".\" left out.\n"
    "Example, after pandoc:\n"
    "  pandoc -s --no-highlight notes.md -o notes.html && corvane blocks notes.html\n"
    "\n"
    "Options:\n";

// The general help, or a command's help for "languages", "tokens",
// "convert" or "stylesheet".
std::string HelpOf(std::string_view command) {
  // The mask of both commands. Convert's help and the general help ask for these rows first and
  // for those of kConvertCommand after them.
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
  } else if (command == "blocks") {
    text.append(kBlocksIntro).append(OptionsHelp(kBlocksCommand)).append(HelpOptionHelp());
  } else {
    // Reached with an empty name too: from Dispatch when the command word is a help option, and
    // from Run when there are no arguments. The shared rows must come first, because kGeneralIntro
    // ends with their heading.
    text.append(kGeneralIntro).append(OptionsHelp(kShared)).append("\nOptions of convert:\n");
    text.append(OptionsHelp(kConvertCommand)).append(kGeneralOutro);
  }
  return text;
}

// languages, themes and theme test their one argument with this, and Dispatch tests the command
// word. The commands that go through ParseScanOptions read its help flag instead.
bool IsHelpOption(std::string_view a) {
  return a == "--help" || a == "-h";
}

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // input or output could not be used
// Run returns this for a UsageError or a RequestError that reaches it, and when no command is
// given.
constexpr int kExitUsage = 2;    // the command line is wrong

// --spool-limit: a number of bytes, with K, M, G or T for powers of 1024.
ConvertInputOptions InputOptionsOf(const ScanOptions& o) {
  ConvertInputOptions options;
  // Without the option the limit stays at kDefaultSpoolLimit, 2^30 bytes.
  if (!o.spoolLimit) return options;
  const std::string& text = *o.spoolLimit;
  std::uint64_t n = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Keeps n * 10 + 9 within 64 bits: past 1844674407370955160 one more digit could wrap round.
    // The break leaves i on a digit, which is neither the end of the text nor a unit, so the check
    // below refuses the number instead of using its first digits.
    if (n > (UINT64_MAX - 9) / 10) break;
    n = n * 10 + static_cast<unsigned>(text[i] - '0');
  }
  int shift = 0;
  // A unit counts only as the single last character after at least one digit. "M" alone stops at i
  // == 0, and "64MB" leaves two characters over, so both are refused below.
  if (i > 0 && i + 1 == text.size()) {
    constexpr std::string_view kUnits = "KMGT";
    // Small letters are accepted as well; in ASCII they lie 32 above the capitals.
    const char upper = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (const std::size_t unit = kUnits.find(upper); unit != std::string_view::npos) {
      // The position in kUnits gives the power: K is at 0 and shifts by 10, T is at 3 and shifts
      // by 40. So "64M" becomes 64 << 20, which is 67108864 bytes.
      shift = 10 * static_cast<int>(unit + 1);
      ++i;
    }
  }
  // The last test makes sure that n << shift loses no bits. With T the largest number that passes
  // is 16777215, since 16777216 << 40 would be 2^64. Zero is refused too, so a limit of no bytes
  // cannot be asked for.
  if (i == 0 || i != text.size() || n == 0 || n > (UINT64_MAX >> shift))
    throw UsageError{
        "--spool-limit takes a size in bytes such as 65536, 512K, 64M or 4G, not \"" + text + "\"",
        {}};
  options.spoolLimit = n << shift;
  return options;
}

int CommandLanguages(const std::vector<std::string_view>& args) {
  // The help option counts only when it stands alone; beside another argument it falls to the
  // refusal below.
  if (args.size() == 1 && IsHelpOption(args[0])) {
    WriteOut(HelpOf("languages"));
    return kExitOk;
  }
  if (!args.empty()) throw UsageError{"languages takes no arguments", {}};
  WriteOut(LanguagesTable(TScannerCatalogue()));
  return kExitOk;
}

// The terminal's character set, when the text can be turned to it: UTF-8
// by the locale (LC_ALL, LC_CTYPE, LANG, as the C library reads them).
std::optional<Encoding> TerminalEncoding() {
  // The first of the three variables that is set and not empty decides alone. With LC_ALL=C and
  // LANG=en_US.UTF-8 the answer is nothing, because LANG is not reached.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string v = value;
    // The charset part is spelt in different ways, such as UTF-8 and utf8, so the comparison is
    // made in small letters. The cast to unsigned char matters: std::tolower is undefined for
    // negative values other than EOF.
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos)
      return Encoding::Utf8;
    // A locale that names something else ends the search here instead of passing on to a weaker
    // variable.
    return std::nullopt;
  }
  return std::nullopt;
}

// What the user said, for the one resolve step.
ConversionRequest RequestOf(const ScanOptions& o) {
  // A plain copy of the options plus what the terminal tells. The commands change single fields
  // afterwards, before they resolve the request, so nothing is decided here.
  ConversionRequest r;
  if (!o.paths.empty()) r.file = o.paths.front();
  r.language = o.lang;
  r.syntax = o.syntax;
  r.theme = o.theme;
  r.format = o.format;
  r.classic = o.classic;
  r.full = o.full;
  r.fragment = o.fragment;
  r.title = o.title;
  r.size = o.size;
  r.font = o.font;
  r.noBackground = o.noBackground;
  // The format is an argument because it may be settled only in the resolve step. The lambda holds
  // o by reference, so the ScanOptions must outlive the request; in each command here both are
  // locals and o is declared first.
  r.formatOptions = [&o](OutputFormat format) { return FormatOptionsOf(o, format); };
  r.encoding = o.encoding;
  r.settingsDir = o.settingsDir;
  r.jobs = o.jobs;
  r.out = o.out;
  r.paging = o.paging;
  r.stdoutIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  r.terminalEncoding = TerminalEncoding();
  return r;
}

// The language of the one input by the file-type rules (--map-ext, the
// usual names, then its first bytes), for the resolve step; the input is
// opened only when its name does not decide.
void ChooseByFileType(ConversionRequest& request, const TScannerCatalogue& catalogue,
                      const ScanOptions& o, const std::string& file,
                      std::optional<ConvertInput>& input, const ConvertInputOptions& inputOptions) {
  // Built before any input is opened, so a wrong --map-ext is refused without reading anything. It
  // serves the name lookup here first and is then moved into the lambda below.
  FileTypeMap types = FileTypeMapOf(catalogue, o.mapExt);
  if (file != "-")
    if (const auto byName = LanguageByName(catalogue, file, types))
      request.chosenLanguage = std::string(*byName);
  // The catalogue, the input and its options are held by reference, while the file name and the
  // type map belong to the lambda. It may therefore be called only while the caller's locals are
  // alive.
  request.firstLineInstance = [&catalogue, &input, &inputOptions, file,
                               types = std::move(types)]() -> std::optional<std::string> {
    // The opened input stays in the caller's optional, and the command goes on with that same
    // object. Standard input or a pipe could not be opened a second time from its start.
    if (!input) input.emplace(file, inputOptions);
    // Only the content is asked here: the name had its turn above, so it is passed empty.
    if (const auto byContent = InstanceForFile(catalogue, {}, input->fd(), types))
      return std::string(*byContent);
    return std::nullopt;
  };
}

// Resolves the request, telling its warnings.
ResolvedConversion Resolve(const ConversionRequest& request, const TScannerCatalogue& catalogue) {
  // Warnings are told only when the resolve step succeeds; if it throws, its error is the one
  // message.
  ResolvedConversion ready = ResolveConversion(request, catalogue);
  for (const std::string& warning : ready.warnings) Warn(warning);
  return ready;
}

// Resolves the scanner first, then reads the input twice: CheckAndDetectUtf8 goes through all of
// it to refuse NUL bytes and find the encoding, and ForEachCheckedLine goes through it again to
// print the rows.
int CommandTokens(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, kTokensCommand);
  if (o.help) {
    WriteOut(HelpOf("tokens"));
    return kExitOk;
  }
  // Worked out before anything is opened, so a wrong --spool-limit stops the command early. The
  // lambda set by ChooseByFileType refers to this object, so it has to stay in scope until the
  // request is resolved.
  const ConvertInputOptions inputOptions = InputOptionsOf(o);
  const TScannerCatalogue catalogue;
  // Read as convert reads: text holding a NUL is refused, never cut.
  std::optional<ConvertInput> input;
  ConversionRequest request = RequestOf(o);
  request.format = "html5";  // no output but the dump; the look is not asked
  request.classic = false;
  // For tokens --classic chooses nothing but the syntax. An explicit --syntax is kept here, so
  // that the next check can see a contradiction.
  if (o.classic) request.syntax = o.syntax ? *o.syntax : "classic";
  // request.syntax was filled just above whenever o.classic is set, so it can be read without a
  // test. --classic with --syntax classic passes; with any other value it is refused.
  if (o.classic && *request.syntax != "classic")
    throw UsageError{"--classic is the classic syntax; leave out --syntax current", {}};
  ChooseByFileType(request, catalogue, o, o.paths.front(), input, inputOptions);
  const ResolvedConversion ready = Resolve(request, catalogue);
  // Still closed when the lookup by content was not run, as when the name had already decided.
  if (!input) input.emplace(o.paths.front(), inputOptions);
  TCustomScanner& scanner = *ready.scanner;
  const bool utf8 = input->CheckAndDetectUtf8();
  // An encoding from the request wins. Otherwise the whole input decides: a single invalid
  // sequence makes it Shift JIS, while plain ASCII counts as UTF-8.
  scanner.SetTextEncoding(ready.encoding ? *ready.encoding
                          : utf8         ? Encoding::Utf8
                                         : Encoding::ShiftJis);
  // The scanner has to stand at its initial range before the first line is dumped.
  scanner.ResetRange();
  std::string out;
  // Written a chunk at a time, the middle of a long line included.
  const std::function<void(std::string&)> flush = [](std::string& dump) {
    // Emptying the buffer after writing keeps it small and prevents the same rows from being
    // written twice, since DumpLine goes on appending to it.
    WriteOut(dump);
    dump.clear();
  };
  // Raised before each use, so the first line is number 1.
  int number = 0;
  ForEachCheckedLine(
      *input, [&](std::string_view line) { DumpLine(scanner, line.data(), ++number, out, flush); });
  // Writes what was appended after the last flush; a short dump may come out here as a whole.
  WriteOut(out);
  return kExitOk;
}

// --theme: a wrong name or file is a wrong command line, never a silent
// fall back to other colours.
std::optional<ThemeChoice> ThemeOf(const ScanOptions& o) {
  // Nothing means that no --theme was given, which is different from a wrong one: that throws.
  if (!o.theme) return std::nullopt;
  try {
    return ResolveThemeChoice(*o.theme);
  } catch (const ThemeFileError& e) {
    // A message with a list is cut at ":\n". The message part keeps the colon and the detail
    // starts after the line break, so "unknown:\na\nb" gives "unknown:" and "a\nb". ReportUsage
    // prints the two one after the other.
    const std::string message = e.what();
    // The list of built-in names goes after the message, as for languages.
    if (const std::size_t colon = message.find(":\n"); colon != std::string::npos)
      throw UsageError{message.substr(0, colon + 1), message.substr(colon + 2)};
    throw UsageError{message, {}};
  }
}

// A sample in the theme's colours, as 24-bit terminal escapes.
std::string Preview(const Theme& theme) {
  // The classic theme gets the sample without escapes. It is the same text as the one put together
  // below, less the blank at each end, so a change to one belongs in the other too.
  if (theme.classic) return "#include <x>  int n = 42;  \"text\"  // note";
  const auto rgb = [](TColor c) {
    // The lowest byte goes first, as the red that the escape expects, then green and blue. For
    // example 0x00FF8000 gives "0;128;255".
    const auto v = static_cast<std::uint32_t>(c);
    return std::to_string(v & 0xFF) + ";" + std::to_string(v >> 8 & 0xFF) + ";" +
           std::to_string(v >> 16 & 0xFF);
  };
  // Code 0 clears all attributes before the page background is set. Written after each coloured
  // piece, it stops bold or underline from running on into the next one.
  const std::string page = "\x1b[0;48;2;" + rgb(theme.background) + "m";
  std::string out = page;
  // Text without a class is appended as it is, on the page background and with no colour of its
  // own. The calls below use that for blanks alone, so no foreground is missed.
  const auto put = [&](std::string_view text, std::optional<TokenClass> cls) {
    if (!cls) {
      out.append(text);
      return;
    }
    const ClassStyle& s = theme.Of(*cls);
    // A class without its own foreground takes the theme's text colour. A missing background needs
    // no such step, because the page background set before the piece is still in force.
    out += "\x1b[38;2;" + rgb(s.foreground == clNone ? theme.text : s.foreground);
    if (s.background != clNone) out += ";48;2;" + rgb(s.background);
    // The styles are flags that may be combined, and each adds its terminal code: 1 bold, 3
    // italic, 4 underline, 9 strikeout.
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
  // The closing reset gives the description that follows on the same line the terminal's own
  // colours again.
  return out + "\x1b[0m";
}

// Lists the single themes first, then the pairs. The default pair is recognised by its address, so
// the loop over the pairs must take references: a copy would never match.
int CommandThemes(const std::vector<std::string_view>& args) {
  if (args.size() == 1 && IsHelpOption(args[0])) {
    WriteOut(HelpOf("themes"));
    return kExitOk;
  }
  if (!args.empty()) throw UsageError{"themes takes no arguments", {}};
  // Decides for the whole list: when the output goes to a file or a pipe, no previews are built
  // and no escapes are written.
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  std::string out;
  const auto line = [&](std::string name, const std::string& preview,
                        const std::string& description) {
    // Pads the name to 21 columns but leaves at least two blanks after it. "high-contrast" has 13
    // letters and is filled up to 21; a name of 25 letters takes 27 and pushes its own row to the
    // right. The name is taken by value because it is resized.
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
  // Tested before the name is resolved as a theme, because the command prints one theme and a pair
  // holds two. The message offers the names of both members instead.
  if (const ThemePair* pair = FindBuiltinThemePair(args[0]))
    throw UsageError{"\"" + pair->name + "\" is a pair of two themes; corvane theme " +
                         pair->light->name + " or corvane theme " + pair->dark->name +
                         " prints one",
                     {}};
  // Options that carry nothing but the theme let ThemeOf do the lookup and the wording of errors.
  // Since o.theme is set, ThemeOf either returns a value or throws, so its result is used below
  // without a test.
  ScanOptions o;
  o.theme = std::string(args[0]);
  WriteOut(WriteThemeText(ThemeOf(o)->theme));
  return kExitOk;
}

// The preamble of --format latex fragments: the styles of --lang's
// attributes, or of every offered language's, in --theme's colours.
int WriteLatexPreamble(const ScanOptions& o) {
  const TScannerCatalogue catalogue;
  ConversionRequest request = RequestOf(o);
  request.format = "latex";
  // Only --lang asks for a scanner; without it the languages are gathered from the catalogue
  // below.
  request.needScanner = o.lang.has_value();
  const ResolvedConversion ready = Resolve(request, catalogue);
  std::vector<TCustomScanner*> scanners;
  if (o.lang) {
    scanners.push_back(ready.scanner);
  } else {
    for (const auto& [name, scanner] : catalogue.ByInstance()) {
      // Skips an instance unless looking up its name among the offered languages leads back to
      // this same scanner.
      if (catalogue.FindOffered(name) != scanner) continue;
      // Here there is no one scanner taken from the resolve step, so each offered scanner is given
      // the resolved syntax and its own colour settings in this loop.
      scanner->SetSyntax(ready.syntax);
      const std::string settings = SettingsFileOf(ready.settingsFolder, *scanner);
      // A problem with one settings file is a warning, not the end: the loading below is still
      // called and the other languages follow.
      if (const std::string problem = SettingsFileProblem(settings); !problem.empty())
        Warn(problem);
      scanner->LoadSettings(settings);
      scanners.push_back(scanner);
    }
  }
  std::unique_ptr<TCustomExporter> own;
  // Each scanner is prepared with the same look, and one exporter pointer is shared by all the
  // calls. It starts empty and is dereferenced after the loop, so at least one scanner is needed.
  for (TCustomScanner* scanner : scanners)
    PrepareConversion(catalogue, *scanner, ready.look, Encoding::Utf8, own);
  // The cast is unchecked and holds because request.format was set to "latex" above; another
  // format there would make it undefined behaviour.
  WriteOut(static_cast<TLatexWriter&>(*own).Preamble(scanners));
  return kExitOk;
}

int CommandStylesheet(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, kStylesheetCommand);
  if (o.help) {
    WriteOut(HelpOf("stylesheet"));
    return kExitOk;
  }
  // Comes before the test for --lang, which the preamble can do without.
  if (o.format && *o.format == "latex") return WriteLatexPreamble(o);
  if (o.format && *o.format != "html5")
    throw UsageError{"stylesheet --format takes html5 or latex, not \"" + *o.format + "\"", {}};
  if (!o.lang) throw UsageError{"stylesheet needs --lang NAME", {}};
  const TScannerCatalogue catalogue;
  // As convert writes it by default: html5, with the background.
  ConversionRequest request = RequestOf(o);
  // Set explicitly, so that output to a terminal cannot lead to another format. The cast to
  // THtml5Writer below depends on it.
  request.format = "html5";
  const ResolvedConversion ready = Resolve(request, catalogue);
  std::unique_ptr<TCustomExporter> own;
  // Nothing is converted: the exporter is prepared as for a conversion, but only its stylesheet is
  // asked for.
  PrepareConversion(catalogue, *ready.scanner, ready.look, Encoding::Utf8, own);
  WriteOut(static_cast<THtml5Writer&>(*own).Stylesheet());
  return kExitOk;
}

int CommandBlocks(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, kBlocksCommand);
  if (o.help) {
    WriteOut(HelpOf("blocks"));
    return kExitOk;
  }
  ConversionRequest request = RequestOf(o);
  // A page may hold blocks in several languages, each named by its own class, so there is no
  // single scanner to resolve.
  request.needScanner = false;
  request.format = "html5";
  // Pages are changed in place, so the resolve step is given no output path.
  request.out.reset();
  const TScannerCatalogue catalogue;
  const ResolvedConversion ready = Resolve(request, catalogue);
  // Of the resolved look only the light and the dark theme are handed on, with the syntax and the
  // settings folder beside it.
  ConvertOptions options;
  options.syntax = ready.syntax;
  options.settingsFolder = ready.settingsFolder;
  options.theme = ready.look.theme;
  options.darkTheme = ready.look.darkTheme;
  // What ColourPages returns becomes the exit status.
  return ColourPages(o.paths, options, o.dryRun);
}

// Several paths, or a folder: every file into the output folder.
int CommandConvertBatch(const ScanOptions& o) {
  // "-" stands for standard output, which cannot take one output per file, so it is refused like a
  // missing -o. A single folder gets here too, not just several paths.
  if (!o.out || *o.out == "-")
    throw UsageError{"converting several files or a folder needs -o OUTDIR", {}};
  // Looks through all the paths before anything is converted, so a "-" at the end does not stop a
  // run halfway.
  for (const std::string& path : o.paths)
    if (path == "-") throw UsageError{"standard input can only be converted on its own", {}};
  ConversionRequest conversion = RequestOf(o);
  conversion.file.clear();  // each file is its own
  // No one language has to be found for the whole run; without --lang the files may differ.
  conversion.needScanner = false;
  const ConvertInputOptions inputOptions = InputOptionsOf(o);
  const TScannerCatalogue catalogue;
  // Called directly instead of through Resolve, so that the warnings can wait until the rest of
  // the request is built. A wrong --map-ext is then reported without warnings in front of it.
  const ResolvedConversion ready = ResolveConversion(conversion, catalogue);
  BatchRequest request;
  request.paths = o.paths;
  request.outDir = ready.output.path;
  request.look = ready.look;
  request.jobs = ready.threads;
  request.encoding = ready.encoding;
  request.outputEncoding = ready.outputEncoding;
  request.input = inputOptions;
  request.force = o.force;
  // Set only by --lang. Otherwise the instance is left as it is, and the request carries the type
  // map set next.
  if (o.lang) request.instance = FindLanguage(catalogue, *o.lang)->Name();
  request.types = FileTypeMapOf(catalogue, o.mapExt);
  request.settingsFolder = ready.settingsFolder;
  for (const std::string& warning : ready.warnings) Warn(warning);
  request.syntax = ready.syntax;
  request.index = !o.classic;  // --classic writes the outputs and nothing else
  // Begun once the request is complete, right before the run that writes the files, so a wrong
  // command line ends before this.
  WatchStopSignals(::isatty(STDERR_FILENO) == 1);
  return RunBatch(request);
}

// Refuses an output that is the input itself: replacing it would destroy
// the source before or while it is read.
void CheckOutputIsNotInput(const std::string& input, const std::optional<std::string>& out) {
  struct stat in;
  // An input that cannot be examined passes quietly here; opening it is left to tell what is
  // wrong. For "-" the descriptor itself is examined, so a file redirected to standard input is
  // recognised as well.
  if (input == "-" ? ::fstat(STDIN_FILENO, &in) != 0 : ::stat(input.c_str(), &in) != 0) return;
  // Only a regular file can be lost by writing over it. A terminal that serves as both input and
  // output is no conflict.
  if (!S_ISREG(in.st_mode)) return;
  // Without an output path the conversion goes to standard output, which is looked at through
  // /dev/stdout. That catches a redirection such as "corvane convert - < a.pas >> a.pas".
  std::optional<struct stat> target = OutputTarget(out ? *out : "/dev/stdout");
  // Device and inode together identify a file, so another spelling of the path or a hard link to
  // the input is recognised, which comparing the names would miss. With no target there is nothing
  // to overwrite.
  if (!target || target->st_dev != in.st_dev || target->st_ino != in.st_ino) return;
  const std::string shownInput = input == "-" ? "standard input" : "the input \"" + input + "\"";
  const std::string shownOutput = out ? "the output \"" + *out + "\"" : "standard output";
  throw Error(shownOutput + " is " + shownInput + "; nothing was converted");
}

// Converts one input in a fixed order: resolve the request, check the input in full, open the
// output, convert the lines, commit. Each step that can refuse the input or the options comes
// before the output is created.
int CommandConvert(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, kConvertCommand);
  if (o.help) {
    WriteOut(HelpOf("convert"));
    return kExitOk;
  }
  // Relies on ParseScanOptions leaving at least one path when help was not asked for.
  const std::string& file = o.paths.front();
  // "-" is kept away from the folder test, since it means standard input and not a path.
  if (o.paths.size() > 1 || (file != "-" && IsFolder(file))) return CommandConvertBatch(o);
  const ConvertInputOptions inputOptions = InputOptionsOf(o);
  const TScannerCatalogue catalogue;
  std::optional<ConvertInput> input;
  ConversionRequest request = RequestOf(o);
  ChooseByFileType(request, catalogue, o, file, input, inputOptions);
  const ResolvedConversion ready = Resolve(request, catalogue);
  // Without -j the input's size and the free processors decide, once it is open.
  const unsigned jobs = o.jobs ? ready.threads : kDefaultJobs;
  const bool toFile = ready.output.kind == ResolvedOutput::Kind::File;
  // Has to run before the output is created below. Only a file path is passed on; an empty
  // optional stands for standard output.
  CheckOutputIsNotInput(file, toFile ? std::optional(ready.output.path) : std::nullopt);
  WatchStopSignals(::isatty(STDERR_FILENO) == 1);
  // The lookup by first bytes may have opened it already. It is then used as it is, because a
  // copied pipe or standard input cannot be read again from its source.
  if (!input) input.emplace(file, inputOptions);
  // The whole first pass, made before an output exists: input refused here leaves nothing behind
  // to clean up.
  const bool utf8 = CheckInput(*input, jobs);
  // The same choice as in CommandTokens: the request's encoding first, then UTF-8 if all the bytes
  // are valid, else Shift JIS.
  const Encoding encoding = ready.encoding ? *ready.encoding
                            : utf8         ? Encoding::Utf8
                                           : Encoding::ShiftJis;
  OutputPolicy policy;
  policy.umask = ConvertOutput::CurrentUmask();
  policy.force = o.force;
  std::unique_ptr<ConvertOutput> output =
      toFile ? std::make_unique<ConvertOutput>(ready.output.path, policy)
             : std::make_unique<ConvertOutput>();
  // A terminal is paged when the output is taller than the screen.
  const bool terminal = !toFile && ::isatty(STDOUT_FILENO) == 1;
  // Output to a file or a pipe turns paging off, whatever the resolved setting says. The order of
  // declaration matters from here on: the pager writes to the output and the transcoder to the
  // pager, and locals are destroyed in reverse, so each one is gone before the one it writes to.
  Pager pager(terminal ? ready.paging : Paging::Never, *output);
  Transcoder transcoder(encoding, ready.outputEncoding,
                        [&pager](std::string_view bytes) { pager.Write(bytes); });
  // The bytes pass from the writer through the transcoder and the pager to the output.
  ConvertLines(
      catalogue, *ready.scanner, ready.look, encoding, *input,
      [&transcoder](std::string_view bytes) { transcoder.Write(bytes); }, jobs);
  // Finished in the direction of the flow, so that whatever a stage still holds reaches the next
  // before that one is closed.
  transcoder.Finish();
  pager.Finish();
  // Reached only when all the steps before it succeeded. An exception on the way skips the commit,
  // and the output's destructor then cleans up.
  output->Commit();
  // Comes last, and its result is the exit status of the command.
  return pager.Wait();
}

int Dispatch(std::string_view command, const std::vector<std::string_view>& args) {
  // Help and version are answered before the configuration file is looked at, and so are languages
  // and config, so trouble with that file cannot stop them.
  if (IsHelpOption(command)) {
    WriteOut(HelpOf({}));
    return kExitOk;
  }
  if (command == "--version") {
    WriteOut(std::string(kTitle) + "\n");
    return kExitOk;
  }
  if (command == "languages") return CommandLanguages(args);
  if (command == "config") return CommandConfig(args);
  // Built outside the try block, so an error in reading the file goes straight to Run and not
  // through Explain. Only tokens and convert are given the combined arguments.
  const ArgsWithConfig withConfig(command, args);  // the configuration file's options first
  try {
    if (command == "tokens") return CommandTokens(withConfig.args);
    if (command == "convert") return CommandConvert(withConfig.args);
  } catch (UsageError& e) {
    // Explain works on the caught object itself, hence the catch by plain reference; the bare
    // throw then passes on that same object with the change.
    withConfig.Explain(e);
    throw;
  } catch (const RequestError& e) {
    // A value the resolve step refuses may have come from the file too.
    UsageError usage{e.what(), e.detail()};
    withConfig.Explain(usage);
    throw usage;
  }
  // From here on the commands get the arguments as typed, without options from the configuration
  // file.
  if (command == "stylesheet") return CommandStylesheet(args);
  if (command == "themes") return CommandThemes(args);
  if (command == "theme") return CommandTheme(args);
  if (command == "blocks") return CommandBlocks(args);
  throw UsageError{"unknown command " + std::string(command), {}};
}

// One line for what is wrong, then where to read more: the whole usage
// would push the line off the screen.
void ReportUsage(std::string_view command, std::string_view message, std::string_view detail) {
  Report(message);
  // The detail is printed as it is, after the one-line message; for a wrong theme it is the list
  // of names.
  if (!detail.empty()) WriteErr(detail);
  const bool known = command == "languages" || command == "tokens" || command == "convert" ||
                     command == "stylesheet" || command == "themes" || command == "theme";
  // A known command is pointed to its own help, as in "Try 'corvane convert --help'."; a mistyped
  // one to the general help, "Try 'corvane --help'.".
  WriteErr("Try 'corvane " + (known ? std::string(command) + " " : std::string()) + "--help'.\n");
}

int Run(int argc, char** argv) {
  // The views point into argv, which lasts as long as the process, so they can be copied and kept
  // without owning the text.
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    // A call without a command is a wrong command line: the help goes to standard error, so a pipe
    // or file on standard output stays empty.
    WriteErr(HelpOf({}));
    return kExitUsage;
  }
  // Copied as a view before the first element is erased. It still refers to the characters in
  // argv, so the erase does not affect it.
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
    // Prints and then leaves the try block; this handler and the next one share the return at the
    // end of the function.
    ReportUsage(command, e.message, e.detail);
  } catch (const RequestError& e) {
    ReportUsage(command, e.what(), e.detail());
  } catch (const PagerClosed&) {
    // The reader quit the pager: nothing is wrong.
    return kExitOk;
  } catch (const Error& e) {
    Report(e.what());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    // Needs its handler before the one for std::exception, from which bad_alloc derives; after it,
    // this message would never be shown.
    Report("out of memory");
    return kExitFailure;
  } catch (const std::exception& e) {
    Report(e.what());
    return kExitFailure;
  } catch (...) {
    // Catches whatever is not a std::exception. With no handler at all the program would be
    // terminated, and the language does not promise that destructors run then, so half-written
    // outputs could stay behind.
    Report("an unexpected failure ended the run");
    return kExitFailure;
  }
  // Reached only after the two handlers for a wrong command line; the other paths return on their
  // own.
  return kExitUsage;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::Run(argc, argv);
}

// corvane: the command line over the scanners and the HTML writer.
//   corvane languages
//   corvane tokens [--lang NAME] [--encoding E] [--settings-dir DIR] FILE
//   corvane convert [options] FILE
//   corvane convert [options] -o OUTDIR PATH...

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/catalogue.h"
#include "app/settings_location.h"
#include "app/token_dump.h"
#include "cli/batch.h"
#include "cli/convert_io.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "core/file_io.h"

namespace corvane {
namespace {

constexpr std::string_view kTitle = "Corvane 1.20";

// The help texts. Each command's help is its usage line, what it does and
// its options; the general help lists the commands with every option.
constexpr std::string_view kScanOptionsHelp =
    "  --lang NAME           instance name (PASCAL, INI, ...) or language name,\n"
    "                        case ignored; without it the file's extension decides\n"
    "  --encoding E          auto (default: UTF-8 when the bytes are valid UTF-8,\n"
    "                        else Shift-JIS), utf-8 or shift_jis\n"
    "  --settings-dir DIR    folder whose Settings/<INSTANCE>.ini overrides colours\n"
    "  --                    end of options: every later argument is a file\n";

constexpr std::string_view kConvertOptionsHelp =
    "  -o OUT                write the HTML to OUT (replaced only when complete);\n"
    "                        with several paths or a folder, the output folder\n"
    "  -j N                  convert N files at a time (default: one per processor)\n"
    "  --full                a complete HTML document instead of a fragment\n"
    "  --title TEXT          title of a complete document (default Untitled)\n"
    "  --size 1..7|default   HTML font size (default 2)\n"
    "  --font FACE           font face (default \"ＭＳ ゴシック\")\n"
    "  --no-background       no background colour spans\n";

constexpr std::string_view kCommandHelpOption = "  -h, --help            show this help\n";

constexpr std::string_view kGeneralIntro =
    "Usage: corvane COMMAND [OPTIONS] [FILE]...\n"
    "Turns program source into syntax-coloured HTML.\n"
    "\n"
    "Commands:\n"
    "  languages             list the offered languages: index, language name,\n"
    "                        instance name, file patterns\n"
    "  tokens FILE           print the tokens of FILE (\"-\" reads standard input)\n"
    "  convert FILE          convert FILE to HTML (\"-\" reads standard input)\n"
    "  convert -o OUTDIR PATH...\n"
    "                        convert files and folders (walked recursively, entries\n"
    "                        starting with \".\" left out) to OUTDIR/<path>.htm;\n"
    "                        files no language claims are skipped\n"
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
    "Exit status: 0 success; 1 a file could not be read, converted or written;\n"
    "2 a wrong command line.\n";

constexpr std::string_view kLanguagesIntro =
    "Usage: corvane languages\n"
    "Lists the offered languages, one row each: index, language name, instance\n"
    "name and file patterns, separated by TABs.\n"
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
    "syntax-coloured HTML, on standard output or into -o OUT. Given several\n"
    "paths or a folder, converts every file into OUTDIR/<path>.htm: folders are\n"
    "walked recursively, entries starting with \".\" left out, and files no\n"
    "language claims skipped.\n"
    "\n"
    "Options:\n";

// The general help, or a command's help for "languages", "tokens" or
// "convert".
std::string HelpOf(std::string_view command) {
  std::string text;
  if (command == "languages") {
    text.append(kLanguagesIntro).append(kCommandHelpOption);
  } else if (command == "tokens") {
    text.append(kTokensIntro).append(kScanOptionsHelp).append(kCommandHelpOption);
  } else if (command == "convert") {
    text.append(kConvertIntro).append(kScanOptionsHelp).append(kConvertOptionsHelp);
    text.append(kCommandHelpOption);
  } else {
    text.append(kGeneralIntro).append(kScanOptionsHelp).append("\nOptions of convert:\n");
    text.append(kConvertOptionsHelp).append(kGeneralOutro);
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

struct UsageError {
  std::string message;
};

// Writes all bytes to standard output; false when the output refuses them.
bool WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void WriteErr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// Reads the whole file, or standard input for "-".
std::string ReadInput(const std::string& path) {
  std::string data;
  if (const int err = ReadWholeFile(path, data, true))
    throw Error(Format("Cannot open file \"%s\". %s", {path, std::strerror(err)}));
  return data;
}

// The extension of a file name with its dot, as the last "." after the last "/".
std::string_view ExtensionOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot);
}

std::string ValidNames(const TScannerCatalogue& catalogue) {
  std::string names;
  for (const auto& [language, scanner] : catalogue.ByLanguage()) {
    names += "  ";
    names += scanner->Name();
    names += " (";
    names += language;
    names += ")\n";
  }
  return names;
}

struct ScanOptions {
  std::optional<std::string> lang;
  std::optional<std::string> encoding;
  std::optional<std::string> settingsDir;
  std::optional<std::string> file;  // the one file, when only one is given
  // convert only
  std::vector<std::string> paths;  // every file or folder given
  std::optional<std::string> jobs;
  std::optional<std::string> out;
  std::optional<std::string> title;
  std::optional<std::string> size;
  std::optional<std::string> font;
  bool full = false;
  bool noBackground = false;
  bool help = false;  // -h or --help: nothing else counts
};

ScanOptions ParseScanOptions(const std::vector<std::string_view>& args, bool convert) {
  ScanOptions o;
  bool onlyPaths = false;  // after "--" every argument is a path
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    auto value = [&](std::optional<std::string>& slot) {
      if (i + 1 >= args.size()) throw UsageError{"option " + std::string(a) + " needs a value"};
      slot = std::string(args[++i]);
    };
    if (!onlyPaths && a == "--") {
      onlyPaths = true;
    } else if (onlyPaths || a.size() < 2 || a[0] != '-') {
      if (o.file && !convert) throw UsageError{"more than one file given"};
      o.paths.emplace_back(a);
      o.file = o.paths.size() == 1 ? std::optional<std::string>(a) : std::nullopt;
    } else if (IsHelpOption(a)) {
      o.help = true;
      return o;
    } else if (a == "--lang") {
      value(o.lang);
    } else if (a == "--encoding") {
      value(o.encoding);
    } else if (a == "--settings-dir") {
      value(o.settingsDir);
    } else if (convert && a == "-o") {
      value(o.out);
    } else if (convert && a == "-j") {
      value(o.jobs);
    } else if (convert && a == "--title") {
      value(o.title);
    } else if (convert && a == "--size") {
      value(o.size);
    } else if (convert && a == "--font") {
      value(o.font);
    } else if (convert && a == "--full") {
      o.full = true;
    } else if (convert && a == "--no-background") {
      o.noBackground = true;
    } else {
      throw UsageError{"unknown option " + std::string(a)};
    }
  }
  if (o.paths.empty()) throw UsageError{"no file given"};
  return o;
}

// The configured scanner for the input, with its settings file applied.
TCustomScanner& ChooseScanner(const TScannerCatalogue& catalogue, const ScanOptions& o) {
  TCustomScanner* scanner = nullptr;
  if (o.lang) {
    scanner = catalogue.FindOffered(*o.lang);
    if (!scanner)
      throw UsageError{"unknown language \"" + *o.lang + "\"; valid names are:\n" +
                       ValidNames(catalogue)};
  } else if (*o.file == "-") {
    throw UsageError{"standard input needs --lang NAME"};
  } else {
    const std::string_view ext = ExtensionOf(*o.file);
    scanner = FindByExtension(&catalogue.ByLanguage(), ext);
    if (!scanner)
      throw UsageError{"no language claims the file \"" + *o.file + "\" by its extension" +
                       "; choose one with --lang NAME:\n" + ValidNames(catalogue)};
  }
  scanner->LoadSettings(SettingsFileOf(ResolveSettingsFolder(o.settingsDir), *scanner));
  return *scanner;
}

Encoding ChooseEncoding(const ScanOptions& o, std::string_view data) {
  if (!o.encoding || *o.encoding == "auto") return DetectEncoding(data);
  if (auto e = ParseEncoding(*o.encoding)) return *e;
  throw UsageError{"unknown encoding \"" + *o.encoding + "\" (use auto, utf-8 or shift_jis)"};
}

int CommandLanguages(const std::vector<std::string_view>& args) {
  if (args.size() == 1 && IsHelpOption(args[0]))
    return WriteOut(HelpOf("languages")) ? kExitOk : kExitFailure;
  if (!args.empty()) throw UsageError{"languages takes no arguments"};
  const TScannerCatalogue catalogue;
  std::string out;
  int index = 0;
  for (const auto& [language, scanner] : catalogue.ByLanguage()) {
    const std::string& filter = scanner->DefaultFilter();
    const std::size_t bar = filter.find('|');
    out += std::to_string(index++) + "\t" + language + "\t" + scanner->Name() + "\t" +
           (bar == std::string::npos ? std::string() : filter.substr(bar + 1)) + "\n";
  }
  return WriteOut(out) ? kExitOk : kExitFailure;
}

int CommandTokens(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, false);
  if (o.help) return WriteOut(HelpOf("tokens")) ? kExitOk : kExitFailure;
  const TScannerCatalogue catalogue;
  TCustomScanner& scanner = ChooseScanner(catalogue, o);
  const std::string data = ReadInput(*o.file);
  scanner.SetTextEncoding(ChooseEncoding(o, data));
  std::string out;
  bool ok = true;
  DumpTokens(scanner, data, out, [&](std::string& chunk) {
    ok = ok && WriteOut(chunk);
    chunk.clear();
  });
  ok = ok && WriteOut(out);
  if (!ok) {
    WriteErr(std::string("corvane: cannot write the output: ") + std::strerror(errno) + "\n");
    return kExitFailure;
  }
  return kExitOk;
}

THTMLFontSize ParseSize(const std::optional<std::string>& size) {
  if (!size) return fs02;
  if (*size == "default") return fsDefault;
  if (size->size() == 1 && (*size)[0] >= '1' && (*size)[0] <= '7')
    return static_cast<THTMLFontSize>((*size)[0] - '1');
  throw UsageError{"--size takes 1 to 7 or default, not \"" + *size + "\""};
}

HtmlLook LookOf(const ScanOptions& o, THTMLFontSize size) {
  return HtmlLook{size, o.full, o.noBackground, o.title, o.font};
}

// -j: 1 to 1024 threads; by default one per processor.
unsigned ParseJobs(const std::optional<std::string>& jobs) {
  if (!jobs) return std::max(1u, std::thread::hardware_concurrency());
  unsigned n = 0;
  for (const char c : *jobs) {
    if (c < '0' || c > '9' || n > 1024) {
      n = 0;
      break;
    }
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n < 1 || n > 1024)
    throw UsageError{"-j takes a number from 1 to 1024, not \"" + *jobs + "\""};
  return n;
}

// Several paths, or a folder: every file into the output folder.
int CommandConvertBatch(const ScanOptions& o, THTMLFontSize size) {
  if (!o.out) throw UsageError{"converting several files or a folder needs -o OUTDIR"};
  for (const std::string& path : o.paths)
    if (path == "-") throw UsageError{"standard input can only be converted on its own"};
  BatchRequest request;
  request.paths = o.paths;
  request.outDir = *o.out;
  request.look = LookOf(o, size);
  request.jobs = ParseJobs(o.jobs);
  if (o.encoding && *o.encoding != "auto") request.encoding = ChooseEncoding(o, {});
  if (o.lang) {
    const TScannerCatalogue catalogue;
    const TCustomScanner* scanner = catalogue.FindOffered(*o.lang);
    if (!scanner)
      throw UsageError{"unknown language \"" + *o.lang + "\"; valid names are:\n" +
                       ValidNames(catalogue)};
    request.instance = scanner->Name();
  }
  request.settingsFolder = ResolveSettingsFolder(o.settingsDir);
  return RunBatch(request);
}

int CommandConvert(const std::vector<std::string_view>& args) {
  const ScanOptions o = ParseScanOptions(args, true);
  if (o.help) return WriteOut(HelpOf("convert")) ? kExitOk : kExitFailure;
  const THTMLFontSize size = ParseSize(o.size);
  if (o.paths.size() > 1 || (o.paths[0] != "-" && IsFolder(o.paths[0])))
    return CommandConvertBatch(o, size);
  ParseJobs(o.jobs);  // checked, though one file needs no threads
  const TScannerCatalogue catalogue;
  TCustomScanner& scanner = ChooseScanner(catalogue, o);
  ConvertInput input(*o.file);
  const bool utf8 = input.CheckAndDetectUtf8();
  Encoding encoding = utf8 ? Encoding::Utf8 : Encoding::ShiftJis;
  if (o.encoding && *o.encoding != "auto") encoding = ChooseEncoding(o, {});
  ConvertOutput output(o.out);
  ConvertLines(catalogue.Writer(), scanner, LookOf(o, size), encoding, input, output);
  output.Commit();
  return kExitOk;
}

int Run(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    WriteErr(HelpOf({}));
    return kExitUsage;
  }
  const std::string_view command = args.front();
  args.erase(args.begin());
  try {
    if (IsHelpOption(command)) return WriteOut(HelpOf({})) ? kExitOk : kExitFailure;
    if (command == "--version")
      return WriteOut(std::string(kTitle) + "\n") ? kExitOk : kExitFailure;
    if (command == "languages") return CommandLanguages(args);
    if (command == "tokens") return CommandTokens(args);
    if (command == "convert") return CommandConvert(args);
    throw UsageError{"unknown command " + std::string(command)};
  } catch (const UsageError& e) {
    WriteErr("corvane: " + e.message + "\n");
    if (e.message.find('\n') == std::string::npos) WriteErr("\n" + HelpOf(command));
    return kExitUsage;
  } catch (const Error& e) {
    WriteErr(std::string("corvane: ") + e.what() + "\n");
    return kExitFailure;
  }
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
  return corvane::Run(argc, argv);
}

/*
 * Turns the words of a ConversionRequest into a ResolvedConversion, or throws RequestError. The
 * small helpers translate one option apiece, with its default and its conflicts, and
 * ResolveConversion runs them before it chooses a scanner. Defaults depend on the face: the
 * desktop gets the classic syntax and html, the command line the current syntax and html5, or ansi
 * on a terminal. Only the command line goes on to the settings folder, the warnings and the
 * loading of colours into the scanner.
 */
#include "app/resolve.h"

#include <sys/stat.h>

#include "app/catalogue.h"
#include "app/file_types.h"
#include "app/languages.h"
#include "app/process_limits.h"
#include "app/settings_location.h"
#include "core/ini_file.h"

namespace corvane {

namespace {

SyntaxLevel SyntaxOf(const ConversionRequest& r) {
  // An explicit word wins over the face's default. "classic" together with --classic is merely
  // redundant and passes; "current" contradicts it and is refused.
  if (r.syntax) {
    if (*r.syntax == "classic") return SyntaxLevel::Classic;
    if (*r.syntax == "current") {
      if (r.classic)
        throw RequestError("--classic is the classic syntax; leave out --syntax current");
      return SyntaxLevel::Current;
    }
    throw RequestError("--syntax takes classic or current, not \"" + *r.syntax + "\"");
  }
  return r.classic || r.face == Face::Desktop ? SyntaxLevel::Classic : SyntaxLevel::Current;
}

std::optional<Encoding> EncodingOf(const ConversionRequest& r) {
  if (!r.encoding || *r.encoding == "auto") return std::nullopt;
  if (auto e = ParseEncoding(*r.encoding)) return *e;
  throw RequestError("unknown encoding \"" + *r.encoding + "\" (use auto, utf-8 or shift_jis)");
}

unsigned JobsOf(const ConversionRequest& r) {
  if (!r.jobs) return UsableProcessors();
  unsigned n = 0;
  for (const char c : *r.jobs) {
    // Testing n before it grows keeps a long number from overflowing: "99999" reaches 9999 after
    // four digits, and the fifth resets it to 0. "1025" leaves the loop whole and fails the range
    // test below, as does an empty word, which stays 0.
    if (c < '0' || c > '9' || n > 1024) {
      n = 0;
      break;
    }
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n < 1 || n > 1024)
    throw RequestError("-j takes a number from 1 to 1024, not \"" + *r.jobs + "\"");
  return n;
}

THTMLFontSize SizeOf(const std::optional<std::string>& size) {
  // No --size and --size default are different choices: the first gives fs02, the second
  // fsDefault.
  if (!size) return fs02;
  if (*size == "default") return fsDefault;
  // '1' becomes enumerator value 0 and '7' value 6, so the cast depends on the order of
  // THTMLFontSize. The length test refuses words such as "10".
  if (size->size() == 1 && (*size)[0] >= '1' && (*size)[0] <= '7')
    return static_cast<THTMLFontSize>((*size)[0] - '1');
  throw RequestError("--size takes 1 to 7 or default, not \"" + *size + "\"");
}

Paging PagingOf(const ConversionRequest& r) {
  if (!r.paging || *r.paging == "auto") return Paging::Auto;
  if (*r.paging == "never") return Paging::Never;
  if (*r.paging == "always") return Paging::Always;
  throw RequestError("--paging takes never, always or auto, not \"" + *r.paging + "\"");
}

// --theme: a wrong name or file is a wrong request, never a silent fall
// back to other colours.
std::optional<ThemeChoice> ThemeOf(const ConversionRequest& r) {
  if (!r.theme) return std::nullopt;
  try {
    return ResolveThemeChoice(*r.theme);
  } catch (const ThemeFileError& e) {
    // Splitting at ":\n" keeps the colon with the message and drops the line break, so the names
    // alone become the detail. A message without that mark passes on whole.
    const std::string message = e.what();
    // The list of built-in names goes after the message, as for languages.
    if (const std::size_t colon = message.find(":\n"); colon != std::string::npos)
      throw RequestError(message.substr(0, colon + 1), message.substr(colon + 2));
    throw RequestError(message);
  }
}

bool ToStandardOutput(const ConversionRequest& r) {
  return !r.out || *r.out == "-";
}

OutputFormat FormatOf(const ConversionRequest& r) {
  if (r.format) {
    const std::optional<OutputFormat> f = ParseFormat(*r.format);
    if (!f)
      throw RequestError("--format takes html, html5, ansi, rtf, latex or svg, not \"" + *r.format +
                         "\"");
    if (r.classic && *f != OutputFormat::Html)
      throw RequestError("--classic is the html format; leave out --format " + *r.format);
    return *f;
  }
  // Tested before the terminal, so --classic and the desktop keep html even when standard output
  // is a terminal.
  if (r.classic || r.face == Face::Desktop) return OutputFormat::Html;
  // A terminal shows colours, not markup.
  if (r.stdoutIsTerminal && ToStandardOutput(r)) return OutputFormat::Ansi;
  return OutputFormat::Html5;
}

TCustomScanner& Offered(const TScannerCatalogue& catalogue, const std::string& name) {
  TCustomScanner* scanner = FindLanguage(catalogue, name);
  if (!scanner)
    throw RequestError("unknown language \"" + name + "\"; valid names are:",
                       LanguageList(catalogue));
  return *scanner;
}

// --lang, else the language chosen for the file, else the extension, else
// the first line.
TCustomScanner* ChooseScanner(const ConversionRequest& r, const TScannerCatalogue& catalogue) {
  // Both named choices go through Offered, so an unknown name throws instead of falling through to
  // the extension.
  if (r.language) return &Offered(catalogue, *r.language);
  if (r.chosenLanguage) return &Offered(catalogue, *r.chosenLanguage);
  TCustomScanner* scanner = nullptr;
  // Standard input has no name to take an extension from, so only its first line can decide.
  if (r.file != "-") scanner = FindByExtension(&catalogue.ByLanguage(), ExtensionOf(r.file));
  if (!scanner && r.firstLineInstance)
    if (const std::optional<std::string> instance = r.firstLineInstance())
      scanner = catalogue.Instance(*instance);
  // The desktop may get null here and must handle it; for the command line an undecided language
  // is an error that lists the valid names.
  if (scanner || r.face == Face::Desktop) return scanner;
  if (r.file == "-")
    throw RequestError(
        "no language claims standard input by its first line; choose one with --lang NAME:",
        LanguageList(catalogue));
  throw RequestError("no language claims the file \"" + r.file +
                         "\" by its extension or its first line; choose one with --lang NAME:",
                     LanguageList(catalogue));
}

bool IsFolderPath(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string TitleOfInput(std::string_view file) {
  while (file.size() > 1 && file.back() == '/') file.remove_suffix(1);
  // "src/main.pas" gives "main.pas" and "src/" gives "src". A lone "/" survives the trimming
  // above, becomes empty here and ends as "Untitled".
  if (const std::size_t slash = file.rfind('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  if (file.empty() || file == "-") return "Untitled";
  return std::string(file);
}

ResolvedConversion ResolveConversion(const ConversionRequest& r,
                                     const TScannerCatalogue& catalogue) {
  ResolvedConversion ready;
  // Every word first, so that a wrong one reads and writes nothing.
  OutputLook& look = ready.look;
  // The format comes first because the writer options, the full-page default, the title and the
  // output file's extension all depend on it.
  look.format = FormatOf(r);
  if (r.full && r.fragment) throw RequestError("--full and --fragment exclude each other");
  if (r.formatOptions) look.options = r.formatOptions(look.format);
  look.size = SizeOf(r.size);
  // html5 is a page of its own unless a fragment is asked for; the font-tag
  // html stays the fragment the desktop program makes.
  look.full = r.full || (look.format == OutputFormat::Html5 && !r.fragment && !r.classic);
  look.noBackground = r.noBackground;
  look.font = r.font;
  // A title given by the user, even an empty one, leaves the optional set, so the input's name
  // does not replace it below.
  look.title = r.title;
  // RTF is always a document of its own.
  const bool document = look.full || look.format == OutputFormat::Rtf;
  if (!look.title && document && !r.classic && r.face == Face::CommandLine && !r.file.empty() &&
      r.file != "-")
    look.title = TitleOfInput(r.file);
  std::optional<ThemeChoice> theme = ThemeOf(r);
  // Has to run before the theme's parts are moved into look, since it reads theme->theme.
  if (r.classic && theme && !theme->theme.classic)
    throw RequestError("--classic is the classic theme; leave out --theme " + *r.theme);
  if (theme) {
    look.theme = std::move(theme->theme);
    look.darkTheme = std::move(theme->dark);
  }
  ready.syntax = SyntaxOf(r);
  ready.encoding = EncodingOf(r);
  ready.paging = PagingOf(r);
  // The desktop keeps the default of one thread, and its jobs word is not looked at.
  if (r.face == Face::CommandLine) ready.threads = JobsOf(r);
  // The terminal shows characters, not the text's bytes.
  if (look.format == OutputFormat::Ansi) ready.outputEncoding = r.terminalEncoding;

  // With no -o, or with "-", the output keeps its default kind, Stdout, and an empty path.
  if (r.out && *r.out != "-") {
    ready.output.path = *r.out;
    ready.output.kind = ResolvedOutput::Kind::File;
    // No input name means a folder run, so the path is taken as a folder whether or not it exists
    // yet.
    if (r.file.empty()) {
      ready.output.kind = ResolvedOutput::Kind::Folder;
    } else if (IsFolderPath(*r.out)) {
      // One file into a folder: there, under its own name.
      if (r.file == "-")
        throw RequestError("standard input has no name to write into the folder \"" + *r.out +
                           "\"; name the output file");
      std::string path = *r.out;
      if (path.back() != '/') path += '/';
      // The source's own extension stays: "src/main.pas" into "build" gives "build/main.pas"
      // followed by the format's extension.
      ready.output.path = path + TitleOfInput(r.file) + std::string(FormatExtension(look.format));
    }
  }
  // The desktop leaves here with the scanner as the catalogue holds it; the syntax level is only
  // reported in ready.syntax, and no settings are loaded.
  if (r.face == Face::Desktop) {
    if (r.needScanner) ready.scanner = ChooseScanner(r, catalogue);
    return ready;
  }
  ready.settingsFolder = ResolveSettingsFolder(r.settingsDir);
  // A folder the user named that is not there is warned about, since its
  // colours would silently not apply.
  if (r.settingsDir && !IsFolderPath(ready.settingsFolder))
    ready.warnings.push_back(
        Format("the settings folder \"%s\" is not a folder; the built-in colours are used",
               {ready.settingsFolder}));
  // A wrong --lang reads nothing.
  if (r.language) Offered(catalogue, *r.language);
  // This return must stay below the --lang check, so that a folder run, which picks its scanners
  // per file, still refuses a wrong name at once.
  if (!r.needScanner) return ready;
  // ChooseScanner returns null only for the desktop, which has already returned, so the
  // dereference holds.
  TCustomScanner& scanner = *ChooseScanner(r, catalogue);
  scanner.SetSyntax(ready.syntax);
  const std::string settings = SettingsFileOf(ready.settingsFolder, scanner);
  // A problem with the settings file only adds a warning; the load below is still attempted.
  if (std::string problem = SettingsFileProblem(settings); !problem.empty())
    ready.warnings.push_back(std::move(problem));
  scanner.LoadSettings(settings);
  // Points at the catalogue's scanner, not a copy, so the syntax and colours set above stay on
  // that object after this call.
  ready.scanner = &scanner;
  return ready;
}

}  // namespace corvane

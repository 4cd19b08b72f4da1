// One way in: what the user said (a plain options value) becomes a ready
// conversion in one call: the scanner, its syntax level and colours, the
// format and the look of the output, the text's encoding, the threads and
// where the output goes. The command line, its folder form, `tokens`,
// `stylesheet` and the desktop program all take this step, so they cannot
// choose differently for the same words.
//
//   corvane::ConversionRequest request;
//   request.file = "main.pas";
//   const TScannerCatalogue catalogue;
//   const corvane::ResolvedConversion ready = corvane::ResolveConversion(request, catalogue);
//   // ready.scanner is PASCAL, current syntax, settings applied; ready.look html5, full
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/convert.h"
#include "core/encoding.h"
#include "core/errors.h"
#include "core/scanner.h"
#include "export/formats.h"

namespace corvane {

class TScannerCatalogue;

// Who asks: the command line takes the modern defaults (html5 full
// documents, the current syntax); the desktop program its classic ones.
enum class Face { CommandLine, Desktop };

// What the user asked for, as words; nothing here is checked yet.
struct ConversionRequest {
  Face face = Face::CommandLine;
  // The input as named ("-" standard input); empty when there is none
  // (stylesheet) or the caller names each file itself (a folder run).
  std::string file;
  std::optional<std::string> language;  // --lang: instance, language name or alias
  // The language another rule chose for this file (file types, the
  // configuration file): taken when --lang is not given, before the
  // extension is asked.
  std::optional<std::string> chosenLanguage;
  // The instance the input's first line claims; asked only when neither
  // --lang nor the extension decides (reading it may mean opening the input).
  std::function<std::optional<std::string>()> firstLineInstance;
  bool needScanner = true;  // false: the caller chooses the scanner per file

  std::optional<std::string> syntax;  // classic or current
  std::optional<std::string> theme;   // a built-in name or a theme file
  std::optional<std::string> format;  // html, html5, ansi, rtf
  bool classic = false;               // --classic: the desktop program's output exactly
  bool full = false;                  // --full
  bool fragment = false;              // --fragment
  std::optional<std::string> title;
  std::optional<std::string> size;  // 1..7 or default
  std::optional<std::string> font;
  bool noBackground = false;
  // The writer options of the chosen format, from options only the caller
  // parses (tab width, palette, line numbers, ...).
  std::function<FormatOptions(OutputFormat)> formatOptions;

  std::optional<std::string> encoding;     // auto, utf-8, shift_jis
  std::optional<std::string> settingsDir;  // --settings-dir
  std::optional<std::string> jobs;         // 1..1024; else one per processor
  std::optional<std::string> out;          // -o: a file, a folder or "-"
  std::optional<std::string> paging;       // never, always, auto
  bool stdoutIsTerminal = false;
  // The terminal's character set, when it is one the text can be turned to.
  std::optional<Encoding> terminalEncoding;
};

// A request that cannot be met as said: the command line's exit status 2.
// A detail (a list of valid names) follows the message as it is.
class RequestError : public Error {
 public:
  RequestError(const std::string& message, std::string detail = {})
      : Error(message), detail_(std::move(detail)) {}
  const std::string& detail() const { return detail_; }

 private:
  std::string detail_;
};

enum class Paging { Never, Always, Auto };

// Where the output goes.
struct ResolvedOutput {
  enum class Kind { Stdout, File, Folder };
  Kind kind = Kind::Stdout;
  std::string path;  // the file, or the folder of a folder run
};

// A conversion ready to run.
struct ResolvedConversion {
  // The request's scanner in the catalogue given, syntax and settings file
  // applied; null when the request needs none.
  TCustomScanner* scanner = nullptr;
  SyntaxLevel syntax = SyntaxLevel::Classic;
  OutputLook look;
  std::optional<Encoding> encoding;  // forced; else each text's own
  // The encoding the output's text is turned to (the terminal's), when it
  // differs from the text's; else the text's bytes are kept.
  std::optional<Encoding> outputEncoding;
  unsigned threads = 1;
  std::string settingsFolder;
  ResolvedOutput output;
  Paging paging = Paging::Auto;
  // What the user should hear about but that stops nothing (a settings
  // folder that is not there, a settings file that cannot be used).
  std::vector<std::string> warnings;
};

// Checks every word of the request before any input is read, then chooses
// the scanner (--lang, the chosen language, the extension, the first line).
// Throws RequestError for a request that cannot be met.
ResolvedConversion ResolveConversion(const ConversionRequest& request,
                                     const TScannerCatalogue& catalogue);

// The name a complete document of that input is titled by: its file name
// without folders; "Untitled" for standard input or no name.
std::string TitleOfInput(std::string_view file);

}  // namespace corvane

// Conversion of a text to coloured output in one call, and the steps the
// command line takes for every file: the writer of the chosen format
// configured for the scanner, then the lines streamed through it. Both give
// the bytes `corvane convert` writes for the same text and options.
//
//   corvane::ConvertOptions options;
//   options.full = true;
//   options.title = "main.pas";
//   const std::string html = corvane::ConvertToHtml(text, "PASCAL", options);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/scanner.h"
#include "export/exporter.h"
#include "export/formats.h"
#include "export/html_writer.h"
#include "export/svg_writer.h"
#include "themes/theme.h"
#include "themes/theme_file.h"

namespace corvane {

class TScannerCatalogue;

// How the output looks, as the options of `corvane convert` set it.
struct OutputLook {
  // html: the font-tag HTML (the default); html5: classes and a stylesheet;
  // ansi: terminal colours; rtf: for word processors.
  OutputFormat format = OutputFormat::Html;
  FormatOptions options;             // of html5, ansi and rtf (all but `full`, set below)
  THTMLFontSize size = fs02;         // of html: the font size, fs01 to fs07, or fsDefault for none
  bool full = false;                 // a complete document rather than a fragment
  bool noBackground = false;         // no background colour behind the tokens
  std::optional<std::string> title;  // of a complete document; else "Untitled"
  // The font face; else the default face, written in the text's encoding.
  std::optional<std::string> font;
  // Colours the scanner's attributes and the page; classic: the scanner's
  // own colours and the writer's page, as they are. None: classic for html,
  // the default pair (light and dark) for the other formats.
  std::optional<Theme> theme;
  // The dark one of a pair whose light one is `theme`: html5's stylesheet
  // carries both (style attributes take `theme`), ansi shows it on a dark
  // background; rtf and html take `theme`.
  std::optional<Theme> darkTheme;
};

// The options of ConvertToHtml: the look, and where the text's encoding and
// colours come from.
struct ConvertOptions : OutputLook {
  // Else detected: UTF-8 when the text is valid UTF-8, else Shift-JIS.
  std::optional<Encoding> encoding;
  // The language as first written or as written today (as `--syntax`).
  SyntaxLevel syntax = SyntaxLevel::Classic;
  // The colours of <folder>/Settings/<INSTANCE>.ini (as `--settings-dir`);
  // else, as when that file is missing or cannot be used, the built-in ones.
  std::optional<std::string> settingsFolder;
};

// No offered language goes by the name. The message lists the valid names.
class UnknownLanguageError : public Error {
 public:
  using Error::Error;
};

// The text cannot be converted as it is: it holds a NUL byte, which ends a
// line for every scanner. The message names the line.
class RefusedTextError : public Error {
 public:
  using Error::Error;
};

// An option holds a value outside its range (a cast enumerator, a tab
// width below 0 or above 64). The message names the option and the value.
class InvalidOptionError : public Error {
 public:
  using Error::Error;
};

// The whole output for the text in the language: an instance name
// ("PASCAL"), a language name ("ObjectPascal") or an alias ("pas"), case
// ignored, as `corvane convert --lang` takes it. Lines end at CR LF, LF or
// CR; the output is the same bytes `corvane convert` writes for the text.
// Throws InvalidOptionError, UnknownLanguageError or RefusedTextError (all
// corvane::Error).
// Each call makes its own scanners and writer: calls on several threads at
// once do not meet.
std::string ConvertToHtml(std::string_view text, std::string_view language,
                          const ConvertOptions& options = {});

// A theme as --theme names it: a built-in one by name (case ignored), else
// the theme file at that path. Throws ThemeFileError (a corvane::Error)
// naming the file, the line and the key; for a bare word that is neither a
// built-in name nor a file, its message lists the built-in themes after
// ":\n".
Theme ResolveTheme(std::string_view nameOrPath);

// What --theme chooses: one theme, or a built-in pair ("default",
// "high-contrast", "colour-safe") as a light theme and a dark one.
struct ThemeChoice {
  Theme theme;
  std::optional<Theme> dark;
};
// A built-in pair by name, else ResolveTheme's one theme.
ThemeChoice ResolveThemeChoice(std::string_view nameOrPath);
// The pair the command line uses for html5, ansi and rtf without --theme.
ThemeChoice DefaultThemeChoice();

// Applies the theme to the scanner's attributes (over its settings file)
// and, unless it is classic, its page colours to the writer: the
// background and the text colour of the font, and html5's line numbers and
// complete page. With a dark theme (not classic), html5 carries its colours
// too.
void ApplyTheme(const Theme& theme, TCustomScanner& scanner, TCustomExporter& writer,
                const std::optional<Theme>& dark = std::nullopt);

// --- The steps, for a caller that streams its own lines.

// The writer of the look's format, configured for the scanner, the look and
// the text's encoding (the scanner's encoding is set too, and the look's
// theme applied to its attributes, over its settings file): the catalogue's
// for html, else a new one, kept in own. Throws InvalidOptionError for a
// look with a value out of range, Error when the format has no writer.
TCustomExporter& PrepareConversion(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                                   const OutputLook& look, Encoding encoding,
                                   std::unique_ptr<TCustomExporter>& own);

// Ends the stream of a conversion that streamed `lines` lines, the first of
// them empty or not. As the application converts an editor's text, a text
// without lines converts as two empty lines, and a text of one empty line
// as three.
void EndConversion(TCustomExporter& writer, long long lines, bool firstLineEmpty);
// The extent of the lines an SVG conversion writes for a text of that
// extent, the lines EndConversion adds included.
SvgExtent ConversionExtent(SvgExtent text);

// The writers for the threads of a conversion on several threads (see
// export/parallel_export.h): each with a catalogue and a scanner of its
// own, coloured as the scanner given and configured as PrepareConversion
// configures the writer of the stream.
class ConversionThreads {
 public:
  ConversionThreads(unsigned count, const TCustomScanner& scanner, const OutputLook& look,
                    Encoding encoding);
  ~ConversionThreads();
  const std::vector<TCustomExporter*>& Writers() const { return writers_; }

 private:
  std::vector<std::unique_ptr<TScannerCatalogue>> catalogues_;
  std::vector<std::unique_ptr<TCustomExporter>> own_;
  std::vector<TCustomExporter*> writers_;
};

}  // namespace corvane

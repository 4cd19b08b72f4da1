/*
 * Converts a text to coloured output in the chosen format and offers the same steps to callers
 * that stream their own lines. ConvertToHtml checks the options, finds the scanner, refuses a NUL
 * and settles the encoding; PrepareConversion then picks and configures a writer and colours the
 * scanner through ApplyTheme. The writer is driven in the order BeginStream, StreamLine per line,
 * EndConversion, which may add empty lines before it ends the stream. Svg also needs its extent
 * set before the stream begins. ConversionThreads repeats the preparation for each thread, so that
 * no two share a scanner or a writer.
 */
#include "app/convert.h"

#include <unistd.h>

#include <algorithm>

#include "app/catalogue.h"
#include "app/languages.h"
#include "app/token_dump.h"
#include "export/html5_writer.h"
#include "export/latex_writer.h"
#include "export/svg_writer.h"
#include "themes/builtin_themes.h"
#include "themes/theme_file.h"

namespace corvane {

namespace {

// Takes the value as a number, since one outside its enumeration has no name to print. It does not
// return, so code after a failed check can rely on the range.
[[noreturn]] void RefuseOption(std::string_view option, long long value, std::string_view valid) {
  throw InvalidOptionError(
      Format("the option %s is %s; %s", {option, std::to_string(value), valid}));
}

// Every value the look can hold is checked, whichever writer reads it: a
// cast out of range would otherwise reach a writer's tables and arithmetic.
void CheckLook(const OutputLook& look) {
  const auto format = static_cast<long long>(look.format);
  if (format < static_cast<long long>(OutputFormat::Html) ||
      format > static_cast<long long>(OutputFormat::Svg))
    RefuseOption("format", format,
                 "it takes Html (0), Html5 (1), Ansi (2), Rtf (3), Latex (4) or Svg (5)");
  const auto size = static_cast<long long>(look.size);
  if (size < fs01 || size > fsDefault)
    RefuseOption("size", size, "it takes fs01 to fs07 (0 to 6) or fsDefault (7)");
  const auto palette = static_cast<long long>(look.options.palette);
  if (palette < static_cast<long long>(FormatOptions::Palette::TrueColor) ||
      palette > static_cast<long long>(FormatOptions::Palette::Colors16))
    RefuseOption("options.palette", palette,
                 "it takes TrueColor (0), Colors256 (1) or Colors16 (2)");
  const auto background = static_cast<long long>(look.options.background);
  if (background < static_cast<long long>(FormatOptions::Background::Light) ||
      background > static_cast<long long>(FormatOptions::Background::Dark))
    RefuseOption("options.background", background, "it takes Light (0) or Dark (1)");
  // The address of the list tells the two options apart in the message. A range 4 to 4 passes,
  // while 5 to 3 is refused because it ends before it starts.
  for (const auto* ranges : {&look.options.lines, &look.options.highlightLines})
    for (const LineRange& r : *ranges)
      if (r.first < 1 || r.last < r.first)
        throw InvalidOptionError(
            Format("the option %s is %s; it takes ranges from line 1 on that do not end "
                   "before they start",
                   {ranges == &look.options.lines ? "options.lines" : "options.highlightLines",
                    LineRangeText(r)}));
  if (look.options.tabWidth < 0 || look.options.tabWidth > 64)
    RefuseOption("options.tabWidth", look.options.tabWidth,
                 "it takes 0 (tabs kept) or a width from 1 to 64");
}

void CheckEncoding(const std::optional<Encoding>& encoding) {
  // No encoding is a valid choice here: ConvertToHtml then detects one from the text.
  if (!encoding) return;
  const auto e = static_cast<long long>(*encoding);
  if (e != static_cast<long long>(Encoding::ShiftJis) &&
      e != static_cast<long long>(Encoding::Utf8))
    RefuseOption("encoding", e, "it takes ShiftJis (0) or Utf8 (1), or nothing to detect it");
}

}  // namespace

Theme ResolveTheme(std::string_view nameOrPath) {
  // Built-in names are tried first, so a file of the same name is reached only through a spelling
  // that is no built-in name, such as one with a folder.
  if (const Theme* builtin = FindBuiltinTheme(nameOrPath)) return *builtin;
  // A view need not end in a NUL, which access() requires, hence the copy. A name with a slash or
  // a dot skips the check below and goes straight to ReadThemeFile, whether or not the file
  // exists.
  const std::string path(nameOrPath);
  // A bare word that names no file is a mistyped theme name, not a path.
  if (path.find('/') == std::string::npos && path.find('.') == std::string::npos &&
      ::access(path.c_str(), F_OK) != 0)
    throw ThemeFileError(Format("unknown theme \"%s\"; the built-in themes are:\n%s",
                                {nameOrPath, BuiltinThemeNames()}));
  return ReadThemeFile(path);
}

ThemeChoice ResolveThemeChoice(std::string_view nameOrPath) {
  if (const ThemePair* pair = FindBuiltinThemePair(nameOrPath)) return {*pair->light, *pair->dark};
  return {ResolveTheme(nameOrPath), std::nullopt};
}

ThemeChoice DefaultThemeChoice() {
  const ThemePair& pair = DefaultThemePair();
  return {*pair.light, *pair.dark};
}

void ApplyTheme(const Theme& theme, TCustomScanner& scanner, TCustomExporter& writer,
                const std::optional<Theme>& dark) {
  ApplyTheme(theme, scanner);
  // A classic theme stops here: the writer keeps its page colours, and the dark theme is not
  // looked at.
  if (theme.classic) return;
  // The page's colours, where a format has a page: html's body and the
  // html5 block; what the others compare token colours with.
  writer.SetColor(theme.background);
  writer.SetHighlightColor(theme.highlightedLine);
  // The font is read back and only its colour changed, so a face set earlier by PrepareConversion
  // survives.
  TFont font = writer.Font();
  font.Color = theme.text;
  writer.SetFont(&font);
  if (auto* latex = dynamic_cast<TLatexWriter*>(&writer))
    latex->SetLineNumberColor(theme.lineNumbers);
  if (auto* svg = dynamic_cast<TSvgWriter*>(&writer)) svg->SetLineNumberColor(theme.lineNumbers);
  auto* html5 = dynamic_cast<THtml5Writer*>(&writer);
  if (!html5) return;
  // A line number background equal to the page's is passed as clNone, so only a differing one
  // counts as a colour of its own. The dark scheme below follows the same rule.
  html5->SetLineNumberColors(theme.lineNumbers, theme.lineNumbersBackground == theme.background
                                                    ? clNone
                                                    : theme.lineNumbersBackground);
  html5->SetPaintPage(true);
  if (!dark || dark->classic) {
    // Cleared explicitly, so that a writer given a dark scheme before does not keep it.
    html5->SetDarkScheme(std::nullopt);
    return;
  }
  Html5Scheme scheme;
  scheme.background = dark->background;
  scheme.text = dark->text;
  scheme.lineNumbers = dark->lineNumbers;
  scheme.highlightedLine = dark->highlightedLine;
  scheme.lineNumbersBackground =
      dark->lineNumbersBackground == dark->background ? clNone : dark->lineNumbersBackground;
  // The styles are pushed in the scanner's attribute order: entry i of the scheme belongs to
  // attribute i, and an attribute skipped here would shift all later ones.
  for (int i = 0; i < scanner.AttributeCount(); ++i) {
    const ClassStyle& s = StyleOfAttribute(*dark, scanner.Name(), scanner.AttributeAt(i)->Name());
    scheme.attributes.push_back({s.foreground, s.background, s.style});
  }
  html5->SetDarkScheme(std::move(scheme));
}

TCustomExporter& PrepareConversion(const TScannerCatalogue& catalogue, TCustomScanner& scanner,
                                   const OutputLook& look, Encoding encoding,
                                   std::unique_ptr<TCustomExporter>& own) {
  // Checked before the scanner or a writer is touched, so a refused look leaves both as they were.
  CheckLook(look);
  CheckEncoding(encoding);
  TCustomExporter* chosen = nullptr;
  if (look.format == OutputFormat::Html) {
    // The html writer belongs to the catalogue and own stays untouched, so the returned reference
    // is good only as long as the catalogue. For the other formats it is good as long as own holds
    // the writer.
    TOstrelExporter& html = catalogue.Writer();
    PrepareWriter(html, scanner, encoding, look.size);
    html.SetCreateHTMLFragment(!look.full);
    // The catalogue's writer serves every conversion: each sets its own.
    html.SetLineOptions(LineOptionsOf(look.options));
    // Undoes the highlight colour a theme of an earlier conversion may have left. It has to come
    // before ApplyTheme below, which may set a new one.
    html.SetHighlightColor(TCustomExporter::kDefaultHighlight);
    chosen = &html;
  } else {
    FormatOptions options = look.options;
    options.full = look.full;
    // A theme is made to be read: the terminal's palette keeps its colours
    // at the theme's contrast and apart.
    const bool themed = !look.theme || !look.theme->classic;
    if (look.format == OutputFormat::Ansi && themed) {
      // The larger value wins, so a caller who asks for more contrast than a theme needs still
      // gets it. A look without a theme counts as themed too, because the default pair is applied
      // to it below.
      options.ansiMinContrast = std::max(options.ansiMinContrast, kThemeMinContrast);
      options.ansiDistinctColors = true;
    }
    own = MakeFormatWriter(look.format, options);
    if (!own)
      throw Error(Format("the %s format is not available", {std::string(FormatName(look.format))}));
    own->SetHighlighter(&scanner);
    own->SetTextEncoding(encoding);
    scanner.SetTextEncoding(encoding);
    chosen = own.get();
  }
  TCustomExporter& writer = *chosen;
  if (look.font) {
    TFont font = writer.Font();
    font.Name = *look.font;
    writer.SetFont(&font);
  }
  // Without a theme, html keeps its own colours and the newer formats take
  // the default pair.
  static const ThemeChoice kDefault = DefaultThemeChoice();
  // These point into the look or into the static default, which both outlive the call. A dark
  // theme given without a light one is ignored.
  const Theme* theme = look.theme ? &*look.theme : nullptr;
  const Theme* dark = look.theme && look.darkTheme ? &*look.darkTheme : nullptr;
  if (!theme && look.format != OutputFormat::Html) {
    theme = &kDefault.theme;
    // A page and a picture have one set of colours: the pair's light one.
    const bool onePage = look.format == OutputFormat::Latex || look.format == OutputFormat::Svg;
    dark = onePage ? nullptr : &*kDefault.dark;
  }
  // For html without a theme the pointer is still null here, so the scanner's own colours stay. On
  // a dark terminal the dark theme takes the place of the light one; only html5 is given both at
  // once.
  if (theme) {
    // A terminal shows the pair's member for its background.
    if (look.format == OutputFormat::Ansi && dark &&
        look.options.background == FormatOptions::Background::Dark)
      ApplyTheme(*dark, scanner, writer);
    else
      ApplyTheme(
          *theme, scanner, writer,
          look.format == OutputFormat::Html5 && dark ? std::optional<Theme>(*dark) : std::nullopt);
  }
  // Set on every call, also to true, since the catalogue's html writer may still hold the choice
  // of an earlier conversion.
  writer.SetUseBackground(!look.noBackground);
  if (look.title) writer.SetTitle(*look.title);
  return writer;
}

ConversionThreads::ConversionThreads(unsigned count, const TCustomScanner& scanner,
                                     const OutputLook& look, Encoding encoding) {
  for (unsigned i = 0; i < count; ++i) {
    // A catalogue for each thread also gives each its own html writer, which PrepareConversion
    // would otherwise share between them.
    auto& catalogue = catalogues_.emplace_back(std::make_unique<TScannerCatalogue>());
    TCustomScanner* twin = catalogue->Instance(scanner.Name());
    if (twin == nullptr) throw Error("No scanner named " + scanner.Name());
    twin->SetSyntax(scanner.Syntax());
    // Attributes are matched by index, which works because the twin is the same scanner under the
    // same syntax. The copy comes before PrepareConversion, whose theme goes over these colours.
    for (int a = 0; a < scanner.AttributeCount(); ++a)
      twin->AttributeAt(a)->Assign(*scanner.AttributeAt(a));
    // own_ may move its pointers as it grows, but the writers they own stay in place, so the
    // addresses kept in writers_ hold. For html the new entry in own_ stays null.
    writers_.push_back(&PrepareConversion(*catalogue, *twin, look, encoding, own_.emplace_back()));
  }
}

// Defined here because the header only declares TScannerCatalogue, and deleting one needs the full
// type. The members go in reverse order: the writers before the catalogues whose scanners they
// use.
ConversionThreads::~ConversionThreads() = default;

void EndConversion(TCustomExporter& writer, long long lines, bool firstLineEmpty) {
  // Two lines are added in both cases: 0 + 2 gives two, 1 + 2 gives three. A single line with text
  // in it gets none.
  if (lines == 0 || (lines == 1 && firstLineEmpty))
    for (int i = 0; i < 2; ++i) writer.StreamLine({});
  writer.EndStream();
}

// Has to agree with the lines EndConversion adds, or the picture's size would not fit what is
// written into it.
SvgExtent ConversionExtent(SvgExtent text) {
  // Without lines there are two empty ones; one empty line becomes three.
  if (text.lines == 0)
    text.lines = 2;
  else if (text.lines == 1 && text.columns == 0)
    text.lines = 3;
  return text;
}

std::string ConvertToHtml(std::string_view text, std::string_view language,
                          const ConvertOptions& options) {
  // Done before the catalogue is built, so a bad look is reported ahead of an unknown language.
  // PrepareConversion checks again for callers that come to it directly.
  CheckLook(options);
  CheckEncoding(options.encoding);
  const TScannerCatalogue catalogue;
  TCustomScanner* scanner = FindLanguage(catalogue, language);
  if (!scanner)
    throw UnknownLanguageError(Format("unknown language \"%s\"; valid names are:\n%s",
                                      {language, LanguageList(catalogue)}));
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    long long line = 0;
    ForEachLine(text.substr(0, nul + 1), [&line](std::string_view) { ++line; });
    throw RefusedTextError(
        Format("the text holds a NUL byte in line %s; a NUL ends a line for every scanner, so "
               "the rest of that line would be lost",
               {std::to_string(line)}));
  }
  const auto syntax = static_cast<long long>(options.syntax);
  if (syntax != static_cast<long long>(SyntaxLevel::Classic) &&
      syntax != static_cast<long long>(SyntaxLevel::Current))
    RefuseOption("syntax", syntax, "it takes Classic (0) or Current (1)");
  scanner->SetSyntax(options.syntax);
  if (options.settingsFolder)
    scanner->LoadSettings(SettingsFileOf(*options.settingsFolder, *scanner));
  const Encoding encoding = options.encoding ? *options.encoding : DetectEncoding(text);

  // Declared after the catalogue and so destroyed before it: the writer goes while its scanner
  // still exists.
  std::unique_ptr<TCustomExporter> own;
  TCustomExporter& writer = PrepareConversion(catalogue, *scanner, options, encoding, own);
  if (auto* svg = dynamic_cast<TSvgWriter*>(&writer)) {
    SvgExtent extent;
    const LineSet written(options.options.lines);
    // The extent depends on all lines, so the text is walked once here and a second time to write
    // it.
    ForEachLine(text, [&](std::string_view line) {
      extent.Add(line, encoding, options.options.tabWidth, written);
    });
    svg->SetExtent(ConversionExtent(extent));
  }
  std::string out;
  // Only a first guess, 3024 bytes for a text of 1000; the string grows when the output is longer.
  out.reserve(text.size() * 2 + 1024);
  writer.BeginStream([&out](std::string_view piece) { out.append(piece); });
  long long lines = 0;
  bool firstLineEmpty = false;
  ForEachLine(text, [&](std::string_view line) {
    if (++lines == 1) firstLineEmpty = line.empty();
    writer.StreamLine(line);
  });
  EndConversion(writer, lines, firstLineEmpty);
  return out;
}

}  // namespace corvane

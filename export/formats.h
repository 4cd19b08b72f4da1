// The output formats of a conversion. The HTML writer of the application
// (font tags) is the default; the others are made on demand, each on the
// same export engine, so every format gets the same scanners and colours.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "export/exporter.h"
#include "export/line_range.h"

namespace corvane {

enum class OutputFormat { Html, Html5, Ansi, Rtf, Latex, Svg };

// What the writers other than the default one take. Each reads its own.
struct FormatOptions {
  bool full = false;  // a complete document rather than a fragment
  // Every format, html included (LineOptionsOf gives them to a writer;
  // see TCustomExporter::LineOptions). A writer shows them at the start
  // and the end of each line:
  // - numbers: html5 in a gutter left of the text, outside it (the code's
  //   tab stops stay), not copied, with an id "L<n>" per line to link to;
  //   ansi and html a gutter of 8 columns, one tab stop (7 digits and a
  //   blank, dim in ansi, grey in html); rtf the number in grey and a tab.
  // - highlighted lines: the writer's HighlightColor behind the whole line,
  //   to its end (the theme's highlightedLine where a theme sets colours).
  // Numbers are those of the text, with `lines` too. A writer of its own
  // overrides TCustomExporter::StartLine (called before each written
  // line's first token while lines are numbered or highlighted) and reads
  // NumbersLines, LineNumber, LineHighlighted, HighlightColor and
  // NumberDigits there; it closes what the line opened in WriteLineBreak.
  // Lines left out never reach it.
  bool lineNumbers = false;
  std::vector<LineRange> lines;           // the lines written; empty: all
  std::vector<LineRange> highlightLines;  // the lines highlighted
  long long lastLine = 0;                 // the text's last line if known ahead
  // html5
  bool inlineStyles = false;  // style attributes instead of classes
  int tabWidth = 0;           // tabs expanded to this many columns; 0: kept (latex, svg: 8)
  // ansi
  enum class Palette { TrueColor, Colors256, Colors16 } palette = Palette::TrueColor;
  enum class Background { Light, Dark } background = Background::Light;
  // The least contrast of every text colour against what is behind it: the
  // terminal's background (black when dark, white when light) or a token's
  // own. 3.0 is the classic output; 4.5 is the accessibility guidelines' AA.
  double ansiMinContrast = 3.0;
  // The attributes' different text colours stay different in 256 and 16
  // colours, each as near its hue as the palette allows, rather than each
  // taking its nearest colour by RGB on its own (which can merge them). Off:
  // the classic output.
  bool ansiDistinctColors = false;
};

// The line options of the engine (for every format's writer) the format
// options hold.
TCustomExporter::LineOptions LineOptionsOf(const FormatOptions& options);

// "html", "html5", "ansi", "rtf", "latex" or "svg"; nothing for another name.
std::optional<OutputFormat> ParseFormat(std::string_view name);
std::string_view FormatName(OutputFormat format);
// The extension a batch gives the format's outputs, with its dot.
std::string_view FormatExtension(OutputFormat format);

// A writer for one of the formats other than Html (the application's
// catalogue keeps that one); nullptr for Html.
std::unique_ptr<TCustomExporter> MakeFormatWriter(OutputFormat format,
                                                  const FormatOptions& options);

}  // namespace corvane

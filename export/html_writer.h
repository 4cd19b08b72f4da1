// The HTML format writer: a pre/code block inside a font element, with font
// colour, background span and style elements where the tokens change.
#pragma once

#include <string>

#include "export/exporter.h"

namespace corvane {

// Of int, so that any integer a caller casts to it is a value it can hold.
enum THTMLFontSize : int { fs01, fs02, fs03, fs04, fs05, fs06, fs07, fsDefault };

// The RGB colour (0x00BBGGRR) a colour value shows as. System colours use a
// fixed table (window white, window text black; see the .cpp); other
// values keep their low 24 bits.
TColor ResolveColor(TColor c);
// The 9-character colour text: a double quote, "#RRGGBB" and a double quote.
std::string ColorText(TColor c);
// The same text written into out[0..9), without allocating.
void WriteColorText(TColor c, char* out);

class TOstrelExporter : public TCustomExporter {
 public:
  TOstrelExporter();

  bool CreateHTMLFragment() const { return createHTMLFragment_; }
  void SetCreateHTMLFragment(bool v) { createHTMLFragment_ = v; }
  THTMLFontSize HTMLFontSize() const { return htmlFontSize_; }
  void SetHTMLFontSize(THTMLFontSize v) { htmlFontSize_ = v; }
  const std::string& DefaultFilter() const { return defaultFilter_; }
  void SetDefaultFilter(std::string f) { defaultFilter_ = std::move(f); }

  std::string Header() override;
  std::string Footer() override;

 protected:
  void CloseAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles removed) override;
  void OpenAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles added) override;
  void CloseLastAttribute() override;
  void OpenFirstAttribute(bool backgroundDiffers, bool foregroundDiffers,
                          TFontStyles styles) override;
  void WriteLineBreak() override;
  // Numbered or highlighted lines each stand alone: a line closes at its
  // end the markup it has open and the next opens its first token's after
  // its number (grey, in a gutter of 8 columns, one tab stop, so the code's
  // tabs stay in their columns) and its highlight (a box at least as wide
  // as the block, on the highlight colour). Without them nothing changes.
  void StartLine() override;

 private:
  bool LinesStandAlone() const { return NumbersLines() || HighlightsLines(); }
  void CloseOpenMarkup();
  void OpenSpan();
  void OpenFontColor();
  void OpenStyles(TFontStyles styles);
  void CloseStyles();
  bool SpanOpen() const { return UseBackground() && LastBackground() != Color(); }
  bool FontColorOpen() const { return LastForeground() != Font().Color; }
  std::string Escaped(std::string_view text);

  bool createHTMLFragment_ = false;
  THTMLFontSize htmlFontSize_ = fs03;
  std::string defaultFilter_ = "HTML Document (*.htm,*.html)|*.htm;*.html";
  // Style elements open now, innermost last; always in the order b, i, u,
  // strike, so closing in reverse keeps the markup balanced.
  TFontStyles openStyles_ = 0;
  bool highlightOpen_ = false;  // the line is in its highlight box
};

// The face list of the block's <font> element: the font's face with
// ",monospace" after it, unless its last entry is already a generic family
// (monospace, serif, sans-serif, ...), so that a code listing keeps its
// columns where the face is not installed.
std::string WithGenericFamily(std::string_view face);

}  // namespace corvane

// The SVG format writer: one <svg> with a rectangle of the page's colour and
// one <text> per line, in which every run of tokens of one attribute is a
// <tspan> with the attribute's colour and style, in a monospace font.
//
// Size: a stream does not know its longest line or its line count when it
// writes the root element, so the caller measures the text in a pass of
// its own first (SvgExtent, constant memory) and sets it; unmeasured, the
// picture is 80 columns by 25 lines.
//
// Text: "&", "<" and ">" are entities, so no input can add an element or
// an attribute (no attribute holds text of the input); tabs are expanded
// to the tab width; control characters, the C1 controls and noncharacters
// become U+FFFD; everything else is written in UTF-8, Shift-JIS transcoded.
// Blanks are kept by xml:space="preserve" and a style sheet of one rule.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "export/character_text.h"
#include "export/formats.h"
#include "export/run_writer.h"

namespace corvane {

// The lines of a text and the columns of its longest line, tabs expanded.
struct SvgExtent {
  long long lines = 0;
  long long columns = 0;
  // Counts one more line.
  void Add(std::string_view line, Encoding encoding, int tabWidth) {
    ++lines;
    Measure(line, encoding, tabWidth);
  }
  // Counts one more line of the text, measured only when it is written.
  void Add(std::string_view line, Encoding encoding, int tabWidth, const LineSet& written) {
    ++seen;
    if (!written.Empty() && !written.Contains(seen)) return;
    Add(line, encoding, tabWidth);
  }
  // Counts the lines of text, whole lines each with its break (CR LF, LF
  // or CR), all written.
  void AddLines(std::string_view text, Encoding encoding, int tabWidth);
  long long seen = 0;  // the text's lines so far, written or not

 private:
  void Measure(std::string_view line, Encoding encoding, int tabWidth) {
    // A byte takes no more columns than a tab, and without a tab one at
    // most: most lines are then known to be no longer than the longest so
    // far.
    const auto bytes = static_cast<long long>(line.size());
    if (bytes <= columns && (bytes * (tabWidth > 0 ? tabWidth : 8) <= columns ||
                             std::memchr(line.data(), '\t', line.size()) == nullptr))
      return;
    const long long c = LineColumns(line, encoding, tabWidth);
    if (c > columns) columns = c;
  }
};

class TSvgWriter : public TRunWriter {
 public:
  explicit TSvgWriter(const FormatOptions& options);

  void SetExtent(const SvgExtent& extent) { extent_ = extent; }
  void SetLineNumberColor(TColor color) {
    lineNumberColor_ = color;
    numberOpen_.clear();
  }

  // The geometry, in pixels: font size, a cell's width and a line's height,
  // and the margin around the text.
  static constexpr int kFontSize = 14;
  static constexpr double kCellWidth = 8.4;  // 0.6 em, a monospace cell
  static constexpr int kLineHeight = 18;
  static constexpr int kMargin = 8;

  std::string Header() override;
  std::string Footer() override;

 protected:
  void EncodeDoubleByte(std::string_view character, std::string& out) override;
  // The lines written before the part: its first line's place.
  void SetLinesBefore(long long lines) override { lineNumber_ = WrittenLinesThrough(lines); }
  void DescribeLook(const TTokenAttributes& attribute, std::string& open,
                    bool& paintsBlanks) override;
  void BeginLine() override;

 private:
  void Reset();
  // Columns the line numbers take before the text.
  int GutterColumns() const { return options_.lineNumbers ? 5 : 0; }

  SvgExtent extent_;
  std::string highlightOpen_;  // a highlighted line's band, up to its y
  TColor lineNumberColor_ = clGray;
  std::string numberOpen_;  // the line number's tspan, made once a document
};

}  // namespace corvane

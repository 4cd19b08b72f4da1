// The HTML5 format writer: a <pre class="corvane"><code> block in which
// every run of tokens of one attribute is one span, styled by a class and a
// stylesheet made from the attributes' colours, or by style attributes.
//
// Class names: "cv-" and the attribute's name in lower case, every run of
// characters other than ASCII letters and digits written as one "-" and none
// at either end ("Reserved word" -> "cv-reserved-word").
//
// Spans never cross a line break: each line of the block closes what it
// opened, so any line stands on its own. Tokens of an attribute without
// colour or style get no span; blanks stay inside the span before them
// unless either side paints blanks (a background, underline, strike-out).
//
// Text: "&", "<" and ">" are written as entities; C0 control characters
// other than tab, and DEL, become U+FFFD as "&#xFFFD;", since a conforming
// reader refuses them raw, and so do the C1 controls and noncharacters of
// UTF-8 a token holds whole. Other bytes pass as they are, in the encoding
// the document names: some scanners write a multi-byte character as tokens
// of one byte, which a reader puts together again.
//
// Line numbers are not part of the text a reader copies, and stand outside
// it: in a gutter in the block's left padding (the block is of class
// "cv-numbered"), positioned against the block, so the text still starts
// at the block's first column and keeps its tab stops. With classes each
// line is a span of class "cv-line" whose number is drawn by a CSS counter
// (::before); with style attributes each line is a span that starts with
// a number span that is not selectable and is hidden from screen readers.
// Either way each numbered line has the id "L" and its number, to link to.
// A highlighted line is a span of class "cv-highlight" (or its style), a
// box at least as wide as the block, so its background fills the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/exporter.h"
#include "export/formats.h"
#include "export/look_table.h"

namespace corvane {

// The class of an attribute's spans, from its name (see above).
std::string Html5ClassName(std::string_view attributeName);

// A second set of colours for the same markup: the stylesheet carries it
// beside the writer's own, for readers who prefer a dark page (see
// THtml5Writer::SetDarkScheme).
struct Html5Scheme {
  struct Style {
    TColor foreground = clNone;  // clNone: the scheme's text colour
    TColor background = clNone;  // clNone: none
    TFontStyles style = 0;
  };
  TColor background = clWhite;
  TColor text = clBlack;
  TColor lineNumbers = clGray;
  TColor lineNumbersBackground = clNone;
  TColor highlightedLine = 0xCCFFFF;
  // By the highlighter's attribute index; a missing one has no style.
  std::vector<Style> attributes;
};

class THtml5Writer : public TCustomExporter {
 public:
  explicit THtml5Writer(const FormatOptions& options);

  // The line numbers' colours; clNone for the text: grey, for the
  // background: none (the block's).
  void SetLineNumberColors(TColor text, TColor background);
  // A complete document's page takes the block's colours, so a dark block
  // does not sit on a white page.
  void SetPaintPage(bool paint) { paintPage_ = paint; }
  // With a dark scheme, the stylesheet holds the writer's colours and the
  // scheme's as custom properties: the dark ones where the reader's system
  // prefers dark, and either where an element around the block says
  // data-theme="light" or "dark" (the nearest one counts). The markup is
  // the same. Style attributes have room for one set only: they ignore it.
  void SetDarkScheme(std::optional<Html5Scheme> scheme) { dark_ = std::move(scheme); }

  // The stylesheet of the highlighter's attributes: the block's rule, the
  // line-number rules and one rule per attribute with colour or style.
  std::string Stylesheet() const;

  std::string Header() override;
  std::string Footer() override;

 protected:
  void TrackAttribute(bool isSpace, const TTokenAttributes* attribute) override;
  void WriteLineBreak() override;
  void TextEncodingChanged() override;
  void EncodeDoubleByte(std::string_view character, std::string& out) override;
  // The spans come from TrackAttribute; the engine's change hooks are not used.
  void CloseAttribute(bool, bool, TFontStyles) override {}
  void OpenAttribute(bool, bool, TFontStyles) override {}
  void CloseLastAttribute() override {}
  void OpenFirstAttribute(bool, bool, TFontStyles) override {}

 private:
  // The block's own declarations (background, colour, font, tab size).
  std::string BlockDeclarations() const;
  std::string AttributeDeclarations(const TTokenAttributes& attribute) const;
  // The declarations of a line number: the number's colours.
  std::string LineNumberColors() const;
  // The stylesheet with both schemes.
  std::string DualStylesheet() const;
  // The dark scheme's style of the highlighter's attribute.
  Html5Scheme::Style DarkStyleOf(const TTokenAttributes* attribute) const;
  bool Dual() const { return dark_.has_value() && !options_.inlineStyles; }
  // The index in looks_ of the attribute's look.
  int LookOf(const TTokenAttributes* attribute);
  // How the tokens of an attribute are written: the span's opening tag
  // (empty: no span) and whether the span paints blanks.
  void DescribeLook(const TTokenAttributes& attribute, std::string& open, bool& paintsBlanks) const;
  void BeginLine();
  void CloseSpan();
  // Back to the state before a document: no span, no line, number 1.
  void Reset();

  FormatOptions options_;
  TColor lineNumbers_ = clNone;
  TColor lineNumbersBackground_ = clNone;
  bool paintPage_ = false;
  std::optional<Html5Scheme> dark_;
  std::string numberOpen_;     // the inline number's opening tag, for the document
  std::string highlightOpen_;  // the inline highlighted line's opening tag
  LookTable looks_;            // one per attribute met, built on first use
  int open_ = -1;              // the look of the open span; -1: none
  bool lineOpen_ = false;
  bool lineSpan_ = false;  // the line is a span of its own
};

}  // namespace corvane

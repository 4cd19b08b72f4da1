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
// Line numbers are not part of the text a reader copies: with classes each
// line is a span of class "cv-line" whose number is drawn by a CSS counter
// (::before); with style attributes each line starts with a number span
// that is not selectable and is hidden from screen readers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "export/exporter.h"
#include "export/formats.h"

namespace corvane {

// The class of an attribute's spans, from its name (see above).
std::string Html5ClassName(std::string_view attributeName);

class THtml5Writer : public TCustomExporter {
 public:
  explicit THtml5Writer(const FormatOptions& options);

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
  // How the tokens of one attribute are written.
  struct Look {
    const TTokenAttributes* attribute;
    std::string open;  // the opening tag; empty: no span
    int id;            // equal for attributes written alike
    bool paintsBlanks;
  };
  // The block's own declarations (background, colour, font, tab size).
  std::string BlockDeclarations() const;
  std::string AttributeDeclarations(const TTokenAttributes& attribute) const;
  // The index in looks_ of the attribute's look.
  int LookOf(const TTokenAttributes* attribute);
  void BeginLine();
  void SetLinesBefore(long long lines) override { lineNumber_ = lines; }
  void CloseSpan();
  // Back to the state before a document: no span, no line, number 1.
  void Reset();

  FormatOptions options_;
  std::vector<Look> looks_;  // one per attribute met, built on first use
  int open_ = -1;            // the look of the open span; -1: none
  bool lineOpen_ = false;
  long long lineNumber_ = 0;
};

}  // namespace corvane

// The LaTeX format writer: a fancyvrb Verbatim environment with command
// characters, which a document includes with \input, each run of tokens of
// one attribute written as \CvS{style}{text}. The styles (colours by
// xcolor, bold, italic, underline, strike-out) and the few macros the text
// uses are defined once per document, in the preamble that Preamble()
// gives (`corvane stylesheet --format latex`); a complete document holds
// its own.
//
// Text: "\", "{" and "}" are the command characters and so never stand for
// themselves: they are \CvB{}, \CvL{} and \CvR{}, macros of the preamble.
// Every other ASCII character is other text inside Verbatim ("%", "^^",
// "#" and "~" included), so nothing in the source can start a command.
// Tabs are expanded to the tab width; control characters become U+FFFD.
// Characters past ASCII come out in UTF-8: those of Latin-1 that pdfLaTeX's
// T1 fonts have as they are, every other one as \CvU{code point}{UTF-16},
// which draws the character where the font has it (LuaLaTeX, XeLaTeX) and
// a stand-in where it does not, and in either case gives PDF readers the
// character itself as its text.
//
// Styles are named by the instance and the attribute ("pascal-reserved-word"),
// so fragments of several languages share one preamble. Runs never cross a
// line break: every line stands on its own, so parts exported apart give
// the same bytes.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "export/run_writer.h"

namespace corvane {

// The style name of an instance's attribute: both in lower case, every run
// of characters other than ASCII letters and digits one "-".
std::string LatexStyleName(std::string_view instance, std::string_view attribute);

class TLatexWriter : public TRunWriter {
 public:
  explicit TLatexWriter(const FormatOptions& options);

  // The line numbers' colour (grey unless set).
  void SetLineNumberColor(TColor color) { lineNumberColor_ = color; }

  // The packages and macros the fragments need, the page's colours, and the
  // styles of the attributes of each scanner given (as they are coloured
  // now); a complete document's is that of its own scanner.
  std::string Preamble(std::span<TCustomScanner* const> scanners) const;
  // The style definitions of one scanner's attributes.
  std::string StyleDefinitions(const TCustomScanner& scanner) const;

  std::string Header() override;
  std::string Footer() override;

 protected:
  void EncodeDoubleByte(std::string_view character, std::string& out) override;
  void SetLinesBefore(long long lines) override { lineNumber_ = lines; }
  void DescribeLook(const TTokenAttributes& attribute, std::string& open,
                    bool& paintsBlanks) override;
  void BeginLine() override;

 private:
  // Whether the attribute looks other than the page's text.
  bool Styled(const TTokenAttributes& attribute) const;

  TColor lineNumberColor_ = clGray;
};

}  // namespace corvane

// The base of the writers that mark up one run per look within each line
// (LaTeX, SVG): a run opens where the look changes and closes at the next
// change or the line's end, so no run crosses a line break; blanks join the
// run around them unless their look paints them; tabs are expanded to the
// tab width (by the engine, ExpandTabs); every character past ASCII is
// re-encoded, UTF-8 characters the scanner cut between tokens put together
// first.
//
// A writer gives the open text of a look, its run's close text, its line
// end text, what starts a line and what a code point becomes.
#pragma once

#include <string>
#include <string_view>

#include "export/character_text.h"
#include "export/exporter.h"
#include "export/formats.h"
#include "export/look_table.h"

namespace corvane {

class TRunWriter : public TCustomExporter {
 protected:
  // close ends a run, lineEnd a line, control stands for a control
  // character (every C0 one but tab, and DEL); all must outlive the writer.
  TRunWriter(const FormatOptions& options, std::string_view close, std::string_view lineEnd,
             std::string_view control);

  void TrackAttribute(bool isSpace, const TTokenAttributes* attribute) final;
  void WriteLineBreak() final;
  void TextEncodingChanged() final;
  void CloseAttribute(bool, bool, TFontStyles) final {}
  void OpenAttribute(bool, bool, TFontStyles) final {}
  void CloseLastAttribute() final {}
  void OpenFirstAttribute(bool, bool, TFontStyles) final {}

  // A new look's open text (empty: the attribute's runs have no markup)
  // and whether its runs paint blanks.
  virtual void DescribeLook(const TTokenAttributes& attribute, std::string& open,
                            bool& paintsBlanks) = 0;
  // Writes what goes before a line's first token; lineNumber_ is the line's.
  virtual void BeginLine() = 0;

  // For EncodeDoubleByte: writes a tab as the blanks to its stop and a
  // control character or noncharacter as the control text, and skips the
  // rest of a character already written whole; false then. Otherwise true,
  // with the character's code point.
  bool TakeCodePoint(std::string_view character, std::string& out, char32_t& cp);
  // The C1 controls and the noncharacters, refused like the C0 ones.
  static bool Refused(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
           (cp & 0xFFFEu) == 0xFFFEu;
  }
  // Writes the text's own number of the line (lines left out counted too),
  // padded with blanks to 4 digits.
  void AppendLineNumber();
  // Forgets the looks and the line: a document starts or ends.
  void ResetRuns();

  FormatOptions options_;
  long long lineNumber_ = 0;  // the lines begun

 private:
  int LookOf(const TTokenAttributes* attribute) {
    return looks_.IndexOf(attribute,
                          [this](const TTokenAttributes& a, std::string& open, bool& paintsBlanks) {
                            DescribeLook(a, open, paintsBlanks);
                          });
  }
  // A token the open run does not show as it is: the run changes.
  void ChangeRun(bool plainBlanks, const TTokenAttributes* attribute, int index);
  void OpenLine();
  void CloseRun();

  std::string_view close_;
  std::string_view lineEnd_;
  std::string_view control_;
  // In UTF-8: the end of a character written whole whose last bytes the
  // scanner put in the next token.
  const char* cutUntil_ = nullptr;
  LookTable looks_;
  int open_ = -1;  // the look of the open run; -1: none
  bool lineOpen_ = false;
};

}  // namespace corvane

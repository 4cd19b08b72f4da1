// The RTF format writer: a complete document for word processors, in the
// writer's monospace font, with a colour table made of the scanner's
// attribute colours and character formatting where the tokens change.
// Every character outside ASCII is written as a Unicode escape, whatever the
// document's encoding, so the file itself stays plain ASCII.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "export/exporter.h"

namespace corvane {

class TextCodec;

class TRtfWriter : public TCustomExporter {
 public:
  TRtfWriter();
  ~TRtfWriter() override;

  std::string Header() override;
  std::string Footer() override;

  // The colours of the colour table after the automatic colour 0, as RGB
  // (0x00BBGGRR), in table order; made by Header() (or the first token).
  const std::vector<TColor>& ColorTable() const { return colors_; }

 protected:
  void CloseAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles removed) override;
  void OpenAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles added) override;
  void CloseLastAttribute() override {}
  void OpenFirstAttribute(bool backgroundDiffers, bool foregroundDiffers,
                          TFontStyles styles) override;
  void WriteLineBreak() override;
  // A line number: grey, right-aligned in 5 digits, and a tab, in a group
  // of its own. A highlighted line: its paragraph shaded in the highlight
  // colour, to the right margin.
  void StartLine() override;
  void EncodeDoubleByte(std::string_view character, std::string& out) override;

 private:
  // Builds the colour table.
  // Called before the first token of an export and by Header(), which a
  // buffered export writes only after the lines.
  void Prepare();
  // The colour table index of a colour (0, the automatic colour, for one
  // not in the table).
  int IndexOf(TColor c) const;
  void WriteForeground();
  void WriteBackground();
  void WriteStyles(TFontStyles styles, bool on);
  // Ends the control words written since the last text with the blank that
  // delimits the last one.
  void EndControlWords();

  std::vector<TColor> colors_;
  std::unique_ptr<TextCodec> shiftJis_;  // made when a Shift-JIS text needs it
  bool wroteControl_ = false;            // control words since the last text
};

// Appends the escape of one UTF-16 code unit, "\uN?" with N as a signed
// 16-bit number.
void AppendRtfUnicode(char16_t unit, std::string& out);
// The same for a code point; one past U+FFFF becomes a surrogate pair.
void AppendRtfCodePoint(char32_t cp, std::string& out);

}  // namespace corvane

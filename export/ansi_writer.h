// The terminal format writer: the text as it is, with SGR escape sequences
// for colour and style where the tokens change, and every control byte of
// the source shown visibly so that a file cannot drive the terminal.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "export/exporter.h"
#include "export/formats.h"

namespace corvane {

// The contrast every foreground colour keeps against the terminal's
// background (taken as black when dark, white when light) in the classic
// output; FormatOptions::ansiMinContrast asks for more.
inline constexpr double kAnsiMinContrast = 3.0;

// The relative luminance (0 to 1) of an RGB colour 0x00BBGGRR, as the web's
// accessibility guidelines define it.
double RelativeLuminance(TColor rgb);
// The contrast ratio of two RGB colours, from 1 to 21.
double ContrastRatio(TColor a, TColor b);
// The colour with at least minContrast against the background: the same
// when it has it, else with its hue and saturation kept and its lightness
// moved (up on a dark background, down on a light one) as little as needed.
// Past 4.58:1 a background may have neither end: then white or black.
TColor ReadableOn(TColor rgb, FormatOptions::Background background,
                  double minContrast = kAnsiMinContrast);
// The same against a background of that relative luminance: lifted when
// white has more contrast against it than black, else darkened.
TColor ReadableAgainst(TColor rgb, double backgroundLuminance,
                       double minContrast = kAnsiMinContrast);
// The index (16 to 255) of the nearest colour of the 256-colour palette's
// 6x6x6 cube and grey ramp; with a background luminance (not negative),
// only colours with minContrast against it are taken.
int Nearest256(TColor rgb, double readableAgainst = -1, double minContrast = kAnsiMinContrast);
// The index (0 to 15) of the nearest of the 16 standard terminal colours,
// in their usual xterm values; with a background luminance as above.
int Nearest16(TColor rgb, double readableAgainst = -1, double minContrast = kAnsiMinContrast);

class TAnsiWriter : public TCustomExporter {
 public:
  explicit TAnsiWriter(const FormatOptions& options);

  // Neither is needed: the output is the text itself. Every export asks
  // for the header once, so the text colours chosen for the attributes are
  // chosen afresh after it.
  std::string Header() override;
  std::string Footer() override { return {}; }

  // What the terminal shows: RGB colours, kNone for its own.
  static constexpr TColor kNone = -1;
  // The SGR parameters ("38;2;r;g;b", "38;5;n", "34", ...) the writer uses
  // for a resolved RGB colour, palette applied; text colour with the
  // contrast against the background behind it (RGB, or kNone for the
  // terminal's own).
  std::string_view ColorCode(TColor rgb, bool background, TColor behind = kNone);
  // A background colour as the palette shows it.
  TColor ShownBackground(TColor rgb) const;

 protected:
  // The writer tracks what the terminal shows itself: every line starts in
  // the terminal's defaults, so a line break resets what the engine would
  // otherwise carry on into the next line.
  void TrackAttribute(bool isSpace, const TTokenAttributes* attribute) override;
  void CloseAttribute(bool, bool, TFontStyles) override {}
  void OpenAttribute(bool, bool, TFontStyles) override {}
  void CloseLastAttribute() override;
  void OpenFirstAttribute(bool, bool, TFontStyles) override {}
  void WriteLineBreak() override;
  // Line numbers: a dim gutter of 8 columns (7 digits and a blank), one
  // tab stop, so the code's tabs stay in their columns; a number of more
  // digits widens its own line's gutter. A highlighted line: the highlight
  // colour behind every token without a background of its own, and to the
  // end of the line (erase to end of line, which fills with it).
  void StartLine() override;
  void TextEncodingChanged() override;
  void EncodeDoubleByte(std::string_view character, std::string& out) override;

 private:
  struct Look {
    TColor foreground = kNone;
    TColor background = kNone;
    TFontStyles style = 0;
    bool operator==(const Look&) const = default;
  };
  void Show(const Look& look);
  // What a highlighted line shows where no token paints.
  Look LineLook() const;
  bool IsDefaultForeground(TColor c) const;
  // The attribute's background where it shows one, else kNone.
  TColor OwnBackground(const TTokenAttributes* attribute) const;
  // ansiDistinctColors: the text colour shown (RGB in truecolor, else the
  // palette's index) for a resolved colour on what is behind it.
  int DistinctShown(TColor rgb, TColor behind);
  // Chooses together the shown colours of the highlighter's text colours on
  // the terminal's background: different ones apart, each near its hue.
  void AssignColors();

  FormatOptions options_;
  Look shown_;
  TColor lineBackground_ = kNone;  // the highlighted line's, else kNone
  // The codes of recent colours, by RGB value.
  struct CachedCode {
    TColor rgb = kNone;
    TColor behind = kNone;
    unsigned char size = 0;
    char code[20] = {};
  };
  std::array<CachedCode, 32> foregroundCodes_{}, backgroundCodes_{};
  // The escapes of recent changes of look, by the looks before and after:
  // dropped with the colour codes.
  struct CachedShow {
    Look from, to;
    bool valid = false;
    unsigned char size = 0;
    char sgr[80];
  };
  std::array<CachedShow, 32> shows_{};
  // What AssignColors chose, for the highlighter it was chosen for; kept
  // until the next header.
  struct Assigned {
    TColor rgb;
    int shown;
  };
  std::vector<Assigned> assigned_;
  const TCustomScanner* assignedFor_ = nullptr;
  bool assignedValid_ = false;
};

}  // namespace corvane

#include "export/ansi_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "cli/convert_io.h"
#include "hostile_input.h"
#include "key_scanner.h"
#include "test_util.h"
#include "themes/builtin_themes.h"
#include "themes/theme.h"

namespace corvane {
namespace {

using Background = FormatOptions::Background;
using Palette = FormatOptions::Palette;

// The attributes of the tests' lines, by key.
class TestScanner : public KeyScanner {
 public:
  TestScanner() {
    Add('p', "Plain");
    Add('b', "Keyword", clNone, fsBold);
    Add('c', "Comment", clNavy, fsItalic);
    Add('s', "String", clGreen);
    Add('y', "Marked", clNone, 0, clYellow);
    Add('u', "Link", clRed, fsUnderline | fsStrikeOut);
    ConnectAttributes();
  }
  // Each test colours the attribute 'x' as it needs.
  TTokenAttributes* Custom(TColor foreground, TFontStyles style, TColor background = clNone) {
    if (!custom_) custom_ = Add('x', "Custom");
    custom_->SetForeground(foreground);
    custom_->SetBackground(background);
    custom_->SetStyle(style);
    return custom_;
  }

 private:
  TTokenAttributes* custom_ = nullptr;
};

std::string Export(TAnsiWriter& writer, std::vector<std::string_view> lines) {
  EXPECT_EQ(writer.ExportLines(lines), ExportResult::Done);
  return std::string(writer.Buffer());
}

struct Terminal {
  TestScanner scanner;
  TAnsiWriter writer;
  explicit Terminal(Palette palette = Palette::TrueColor, Background bg = Background::Light)
      : writer([&] {
          FormatOptions o;
          o.palette = palette;
          o.background = bg;
          return o;
        }()) {
    writer.SetHighlighter(&scanner);
    writer.SetUseBackground(true);
    writer.SetTextEncoding(Encoding::Utf8);
  }
};

// One token of a colour and style, from the terminal's defaults: the SGR
// sequence before it (the line then ends with a reset).
TEST(AnsiWriter, SgrOfColourStyleAndPalette) {
  struct Case {
    TColor foreground;
    TFontStyles style;
    TColor background;
    Palette palette;
    Background on;
    std::string_view sgr;  // parameters, empty for none
  };
  const Case cases[] = {
      // The terminal's own colour: none of these is written.
      {clNone, 0, clNone, Palette::TrueColor, Background::Light, ""},
      {clWindowText, 0, clNone, Palette::TrueColor, Background::Dark, ""},
      {clBlack, 0, clNone, Palette::Colors16, Background::Dark, ""},  // the font's colour
      {clNone, fsBold, clNone, Palette::TrueColor, Background::Light, "1"},
      {clNone, fsBold | fsItalic | fsUnderline | fsStrikeOut, clNone, Palette::Colors256,
       Background::Light, "1;3;4;9"},
      {clRed, 0, clNone, Palette::TrueColor, Background::Light, "38;2;255;0;0"},
      {clGreen, fsItalic, clNone, Palette::TrueColor, Background::Dark, "3;38;2;0;128;0"},
      {clNavy, 0, clNone, Palette::TrueColor, Background::Light, "38;2;0;0;128"},
      {clRed, 0, clNone, Palette::Colors256, Background::Light, "38;5;196"},
      {clGreen, fsUnderline, clNone, Palette::Colors256, Background::Light, "4;38;5;28"},
      {static_cast<TColor>(0x808080), 0, clNone, Palette::Colors256, Background::Light, "38;5;244"},
      {clRed, 0, clNone, Palette::Colors16, Background::Light, "91"},
      {clNavy, fsBold, clNone, Palette::Colors16, Background::Light, "1;34"},
      {clNavy, 0, clNone, Palette::Colors16, Background::Dark, "94"},  // lifted
      {clGreen, 0, clNone, Palette::Colors16, Background::Dark, "32"},
      // Backgrounds: written as they are, unless the window's own; the text
      // on them in the document's colour (black), readable on them.
      {clNone, 0, clYellow, Palette::TrueColor, Background::Light, "38;2;0;0;0;48;2;255;255;0"},
      {clRed, 0, clYellow, Palette::Colors256, Background::Light, "38;5;196;48;5;226"},
      {clNone, 0, clNavy, Palette::Colors16, Background::Dark, "37;44"},
      {clNone, 0, clYellow, Palette::Colors16, Background::Light, "30;103"},
      {clNone, 0, clWindow, Palette::TrueColor, Background::Light, ""},
      {clNone, 0, clWhite, Palette::TrueColor, Background::Light, ""},
  };
  for (const Case& c : cases) {
    Terminal s(c.palette, c.on);
    s.scanner.Custom(c.foreground, c.style, c.background);
    const std::string expected =
        c.sgr.empty() ? "x\n" : "\x1b[" + std::string(c.sgr) + "mx\x1b[0m\n";
    EXPECT_EQ(Export(s.writer, {"xx"}), expected)
        << std::hex << c.foreground << " style " << int(c.style) << " palette " << int(c.palette)
        << " on " << int(c.on);
  }
}

TEST(AnsiWriter, NoBackgroundWithoutUseBackground) {
  Terminal s;
  s.writer.SetUseBackground(false);
  EXPECT_EQ(Export(s.writer, {"ymarked|bkw"}), "marked\x1b[1mkw\x1b[0m\n");
}

// Changes between tokens: additions only add, a removal starts from "0";
// blanks keep colour and style; every line starts afresh and ends reset.
TEST(AnsiWriter, ChangesAndLineBreaks) {
  Terminal s;
  EXPECT_EQ(Export(s.writer, {"bbegin|p |ccomment|p  |bend|pplain", "bend|p ", "", "pa|yb|pc"}),
            "\x1b[1mbegin \x1b[0;3;38;2;0;0;128mcomment  \x1b[0;1mend\x1b[0mplain\n"
            "\x1b[1mend \x1b[0m\n"
            "\n"
            "a\x1b[38;2;0;0;0;48;2;255;255;0mb\x1b[0mc\n");
  // Adding a style to a colour shown, and changing the colour alone.
  EXPECT_EQ(Export(s.writer, {"ssay|uurl|sx"}),
            "\x1b[38;2;0;128;0msay\x1b[4;9;38;2;255;0;0murl\x1b[0;38;2;0;128;0mx\x1b[0m\n");
  // A blank token with a background of its own shows it.
  EXPECT_EQ(Export(s.writer, {"pa|y  |pb"}), "a\x1b[38;2;0;0;0;48;2;255;255;0m  \x1b[0mb\n");
}

double HueOf(TColor c) {
  const double r = (c & 0xFF) / 255.0, g = ((c >> 8) & 0xFF) / 255.0,
               b = ((c >> 16) & 0xFF) / 255.0;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
  if (d == 0) return 0;
  double h = hi == r   ? std::fmod((g - b) / d + 6, 6.0)
             : hi == g ? (b - r) / d + 2
                       : (r - g) / d + 4;
  return h * 60;
}

TEST(AnsiContrast, LiftsOnDarkAndDarkensOnLightKeepingTheHue) {
  // Navy comments on a dark terminal: a lighter blue.
  const TColor navy = clNavy;  // #000080
  EXPECT_LT(ContrastRatio(navy, clBlack), 3.0);
  const TColor lifted = ReadableOn(navy, Background::Dark);
  EXPECT_GE(ContrastRatio(lifted, clBlack), 3.0);
  EXPECT_LT(ContrastRatio(lifted, clBlack), 3.2);  // no lighter than it needs
  EXPECT_NEAR(HueOf(lifted), 240.0, 2.0);
  EXPECT_GT(RelativeLuminance(lifted), RelativeLuminance(navy));
  // White on a light terminal: a grey.
  const TColor darkened = ReadableOn(clWhite, Background::Light);
  EXPECT_GE(ContrastRatio(darkened, clWhite), 3.0);
  EXPECT_LT(ContrastRatio(darkened, clWhite), 3.2);
  EXPECT_EQ(darkened & 0xFF, (darkened >> 8) & 0xFF);
  EXPECT_EQ(darkened & 0xFF, (darkened >> 16) & 0xFF);
  // Yellow on white keeps its hue too; colours with contrast stay.
  const TColor olive = ReadableOn(clYellow, Background::Light);
  EXPECT_GE(ContrastRatio(olive, clWhite), 3.0);
  EXPECT_NEAR(HueOf(olive), 60.0, 2.0);
  EXPECT_EQ(ReadableOn(navy, Background::Light), navy);
  EXPECT_EQ(ReadableOn(clYellow, Background::Dark), clYellow);
  EXPECT_NEAR(ContrastRatio(clBlack, clWhite), 21.0, 1e-9);
}

// The colours of a palette's codes, as the palette's usual values.
TColor ColourOfCode(std::string_view code) {
  std::vector<int> n;
  int v = 0;
  for (char ch : std::string(code) + ";") {
    if (ch == ';') {
      n.push_back(v);
      v = 0;
    } else {
      v = v * 10 + (ch - '0');
    }
  }
  const auto rgb = [](int r, int g, int b) { return static_cast<TColor>(r | g << 8 | b << 16); };
  if (n.size() == 5) return rgb(n[2], n[3], n[4]);
  if (n.size() == 3 && n[1] == 5) {
    const int i = n[2];
    if (i >= 232) return rgb(8 + 10 * (i - 232), 8 + 10 * (i - 232), 8 + 10 * (i - 232));
    constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
    return rgb(kLevels[(i - 16) / 36], kLevels[(i - 16) / 6 % 6], kLevels[(i - 16) % 6]);
  }
  constexpr int k16[16][3] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                              {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                              {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                              {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  // 30-37 and 40-47 the first eight, 90-97 and 100-107 the bright ones.
  const int sgr = n[0];
  const int i = sgr >= 100 ? sgr - 92 : sgr >= 90 ? sgr - 82 : sgr >= 40 ? sgr - 40 : sgr - 30;
  return rgb(k16[i][0], k16[i][1], k16[i][2]);
}

// Whatever the colour, palette and background, the text colour written has
// the contrast against the background: the terminal's, or the token's own
// as the palette shows it.
TEST(AnsiContrast, EveryWrittenForegroundIsReadable) {
  for (Palette palette : {Palette::TrueColor, Palette::Colors256, Palette::Colors16})
    for (Background on : {Background::Light, Background::Dark}) {
      FormatOptions o;
      o.palette = palette;
      o.background = on;
      TAnsiWriter writer(o);
      const TColor terminal = on == Background::Dark ? clBlack : clWhite;
      for (int r = 0; r < 256; r += 51)
        for (int g = 0; g < 256; g += 17)
          for (int b = 0; b < 256; b += 51) {
            const auto c = static_cast<TColor>(r | g << 8 | b << 16);
            const TColor shown = ColourOfCode(writer.ColorCode(c, false));
            EXPECT_GE(ContrastRatio(shown, terminal), 3.0)
                << std::hex << c << " shown " << shown << " palette " << int(palette);
            for (TColor behind : {0x00FFFF, 0x800000, 0x808080, 0xC0C0C0, 0x404040}) {
              const std::string code(writer.ColorCode(c, false, behind));
              const TColor back = ColourOfCode(writer.ColorCode(behind, true));
              EXPECT_GE(ContrastRatio(ColourOfCode(code), back), 3.0)
                  << std::hex << c << " on " << behind << " palette " << int(palette);
            }
          }
    }
}

// What a terminal would take as a control: bytes below 0x20 but tab and
// line feed, DEL, ESC other than at our own SGR sequences, bytes 0x80 to
// 0x9F outside a valid character, U+0080 to U+009F (UTF-8) and lead bytes
// without their trail byte (Shift-JIS).
std::string FirstControl(std::string_view out, bool utf8) {
  for (std::size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1B) {
      std::size_t j = i + 1;
      if (j < out.size() && out[j] == '[') {
        ++j;
        while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
        if (j < out.size() && out[j] == 'm') {
          i = j + 1;
          continue;
        }
      }
      return "ESC at " + std::to_string(i);
    }
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
      return "byte " + std::to_string(c) + " at " + std::to_string(i);
    if (!utf8 && c >= 0x80) {
      // A terminal reading Shift-JIS takes a lead byte and a trail byte as one
      // character; any other byte from 0x80 to 0x9F is a C1 control to it.
      const auto t = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0;
      if (IsShiftJisLead(c) && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))) {
        i += 2;
        continue;
      }
      if (IsShiftJisLead(c) || c < 0xA0) return "lone lead or C1 byte at " + std::to_string(i);
    }
    if (utf8 && c >= 0x80) {
      const std::size_t n =
          ValidUtf8Sequence(reinterpret_cast<const unsigned char*>(out.data()) + i, out.size() - i);
      if (n == 0 && c < 0xA0) return "C1 byte at " + std::to_string(i);
      if (n == 2 && c == 0xC2 && static_cast<unsigned char>(out[i + 1]) < 0xA0)
        return "C1 character at " + std::to_string(i);
      i += std::max<std::size_t>(n, 1);
      continue;
    }
    ++i;
  }
  return "";
}

// The first line that ends with colour or style still on (reverse video
// of an escaped byte is always switched off at once), or "".
std::string LineEndingShown(std::string_view out) {
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string_view line = out.substr(start, end - start);
    std::string_view last;
    for (std::size_t at = line.find("\x1b["); at != std::string_view::npos;
         at = line.find("\x1b[", at + 1)) {
      const std::string_view sgr = line.substr(at + 2, line.find('m', at) - at - 2);
      if (sgr != "7" && sgr != "27") last = sgr;
    }
    if (!last.empty() && last != "0") return std::string(line);
    if (end == std::string_view::npos) return "no line break at the end";
    start = end + 1;
  }
  return "";
}

TEST(AnsiWriter, ControlBytesAreShownNotObeyed) {
  Terminal s;
  // A title change, a bell, a cursor move and DEL: visible, in reverse video.
  EXPECT_EQ(Export(s.writer, {"p\x1b]0;owned\x07|b\x1b[2J\x7f\t!"}),
            "\x1b[7m^[\x1b[27m]0;owned\x1b[7m^G\x1b[27m"
            "\x1b[1m\x1b[7m^[\x1b[27m[2J\x1b[7m^?\x1b[27m\t!\x1b[0m\n");
  // The 8-bit CSI, alone or as a UTF-8 character; other characters pass.
  EXPECT_EQ(Export(s.writer, {"p\x9b"
                              "31m \xc2\x9b \xc3\xa9 \xe6\x97\xa5"}),
            "\x1b[7mM-^[\x1b[27m31m \x1b[7mM-^[\x1b[27m \xc3\xa9 \xe6\x97\xa5\n");
  // Shift-JIS: a lead byte keeps its trail byte, 0x80 stands alone.
  s.writer.SetTextEncoding(Encoding::ShiftJis);
  EXPECT_EQ(Export(s.writer, {"p\x81\x9b\x80\x1b"}),
            "\x81\x9b\x1b[7mM-^@\x1b[27m\x1b[7m^[\x1b[27m\n");
}

// Shift-JIS: a byte from 0x80 to 0x9F reaches the terminal only inside a
// valid double-byte character; a lead byte without a valid trail byte after
// it (0x81 to 0x9F, 0xE0 to 0xFC) is shown, like a control byte.
TEST(AnsiWriter, ShiftJisLeadBytesWithoutTheirCharacterAreShown) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      // A character's trail byte may be a C1 value.
      {"p\x81\x9b\x82\xa0\x81\x40\xfc\xfc\x88\x9f", "\x81\x9b\x82\xa0\x81\x40\xfc\xfc\x88\x9f\n"},
      // The 8-bit CSI, whose next byte can be no trail byte.
      {"p\x9b"
       "31m",
       "\x1b[7mM-^[\x1b[27m31m\n"},
      {"p\x9b\x1b[2J", "\x1b[7mM-^[\x1b[27m\x1b[7m^[\x1b[27m[2J\n"},
      // The operating system command and the string terminator.
      {"p\x9d"
       "0;owned\x9c",
       "\x1b[7mM-^]\x1b[27m0;owned\x1b[7mM-^\\\x1b[27m\n"},
      // Lead bytes at the end of the line, before a tab and a blank.
      {"p\x81", "\x1b[7mM-^A\x1b[27m\n"},
      {"p\x9f\t\xe0 \xfc", "\x1b[7mM-^_\x1b[27m\t\x1b[7mM-`\x1b[27m \x1b[7mM-|\x1b[27m\n"},
      {"p\x81\x81\x81", "\x81\x81\x1b[7mM-^A\x1b[27m\n"},
      // A lead byte before a byte that ends no character: 0x7F and 0xFD.
      {"p\x81\x7f\xe0\xfd", "\x1b[7mM-^A\x1b[27m\x1b[7m^?\x1b[27m\x1b[7mM-`\x1b[27m\xfd\n"},
      // Single-byte characters and the bytes that start none are as they were.
      {"p\xb1\xdf\xa0\xfd\xfe\xff", "\xb1\xdf\xa0\xfd\xfe\xff\n"},
      {"p\x80", "\x1b[7mM-^@\x1b[27m\n"},
  };
  for (const auto& [line, shown] : cases) {
    Terminal s;
    s.writer.SetTextEncoding(Encoding::ShiftJis);
    EXPECT_EQ(Export(s.writer, {line}), shown) << testing::PrintToString(std::string(line));
  }
}

// A scanner may end a token between the two bytes of a character (PHP's
// unknown byte before a symbol): the character goes out whole, with the
// first token, never cut by the markup of the second.
TEST(AnsiWriter, ShiftJisCharacterCutBetweenTokensStaysWhole) {
  const TScannerCatalogue catalogue;
  TCustomScanner& php = *catalogue.Instance("PHP");
  php.SetTextEncoding(Encoding::ShiftJis);
  for (int i = 0; i < php.AttributeCount(); ++i)
    if (php.AttributeAt(i)->Name() == "Symbol") php.AttributeAt(i)->SetStyle(fsBold);
  TAnsiWriter writer{FormatOptions{}};
  writer.SetHighlighter(&php);
  writer.SetTextEncoding(Encoding::ShiftJis);
  EXPECT_EQ(Export(writer, {"\x81]a"}), "\x81]\x1b[1m\x1b[0ma\n");
}

TEST(AnsiWriter, HostileInputsThroughEveryLanguage) {
  const TScannerCatalogue catalogue;
  for (const test::HostileCase& hostile : test::HostileCases())
    for (Encoding encoding : {Encoding::Utf8, Encoding::ShiftJis})
      for (const auto& [language, scanner] : catalogue.ByLanguage()) {
        scanner->SetTextEncoding(encoding);
        TAnsiWriter writer(FormatOptions{});
        writer.SetHighlighter(scanner);
        writer.SetTextEncoding(encoding);
        writer.SetUseBackground(true);
        std::string out;
        writer.BeginStream([&out](std::string_view piece) { out.append(piece); }, 7);
        for (const std::string& line : test::SplitSourceLines(hostile.bytes))
          writer.StreamLine(line);
        writer.EndStream();
        EXPECT_EQ(FirstControl(out, encoding == Encoding::Utf8), "")
            << hostile.name << " " << scanner->LanguageName();
        EXPECT_EQ(LineEndingShown(out), "") << hostile.name << " " << language;
        scanner->SetTextEncoding(Encoding::ShiftJis);
      }
}

// The text and background colours one SGR sequence's parameters set
// (kNone where it sets none), as the palette's usual values.
struct SgrColours {
  TColor foreground = TAnsiWriter::kNone, background = TAnsiWriter::kNone;
};
SgrColours ColoursOfSgr(std::string_view params) {
  std::vector<int> n;
  int v = 0;
  for (char ch : std::string(params) + ";") {
    if (ch == ';') {
      n.push_back(v);
      v = 0;
    } else {
      v = v * 10 + (ch - '0');
    }
  }
  SgrColours colours;
  for (std::size_t i = 0; i < n.size(); ++i) {
    const int c = n[i];
    std::string code;
    std::size_t length = 1;
    if (c == 38 || c == 48) length = n[i + 1] == 2 ? 5 : 3;
    if (c == 38 || c == 48 || (c >= 30 && c <= 37) || (c >= 90 && c <= 97) ||
        (c >= 40 && c <= 47) || (c >= 100 && c <= 107)) {
      for (std::size_t k = 0; k < length; ++k) code += (k ? ";" : "") + std::to_string(n[i + k]);
      const bool background = c == 48 || (c >= 40 && c <= 47) || c >= 100;
      (background ? colours.background : colours.foreground) = ColourOfCode(code);
    }
    i += length - 1;
  }
  return colours;
}

// What a theme looks like through the writer with a minimum contrast and
// distinct colours, for one palette and terminal background, in one
// scanner instance.
struct ThemeInTerminal {
  std::string instance;
  double lowestContrast = 21;  // of every text colour against what is behind it
  std::string lowestAt;
  // The different theme colours of the attributes without a background of
  // their own, and how many of them the terminal shows apart.
  std::size_t themeColours = 0, shownColours = 0;
};

std::vector<ThemeInTerminal> ShowTheme(const Theme& theme, Palette palette, Background on) {
  std::vector<ThemeInTerminal> results;
  const TScannerCatalogue catalogue;
  const TColor terminal = on == Background::Dark ? clBlack : clWhite;
  for (const auto& [name, instance] : catalogue.ByInstance()) {
    ApplyTheme(theme, *instance);
    // The instance's attributes, one key each, one line each.
    struct Mirror : KeyScanner {
      using TCustomScanner::ConnectAttributes;
    } mirror;
    std::vector<std::string> lines;
    std::vector<const TTokenAttributes*> attributes;
    for (int i = 0; i < instance->AttributeCount(); ++i) {
      const TTokenAttributes* a = instance->AttributeAt(i);
      const char key = static_cast<char>('A' + i);
      mirror.Add(key, a->Name(), a->Foreground(), a->Style(), a->Background());
      lines.push_back(std::string(1, key) + "token");
      attributes.push_back(a);
    }
    mirror.ConnectAttributes();
    FormatOptions o;
    o.palette = palette;
    o.background = on;
    o.ansiMinContrast = 4.5;
    o.ansiDistinctColors = true;
    TAnsiWriter writer(o);
    writer.SetHighlighter(&mirror);
    writer.SetUseBackground(true);
    writer.SetTextEncoding(Encoding::Utf8);
    writer.SetColor(theme.background);
    TFont font = writer.Font();
    font.Color = theme.text;
    writer.SetFont(&font);
    const std::vector<std::string_view> views(lines.begin(), lines.end());
    const std::string out = Export(writer, views);
    ThemeInTerminal& result = results.emplace_back();
    result.instance = instance->Name();
    std::set<TColor> themeColours, shownColours;
    std::size_t start = 0;
    for (const TTokenAttributes* a : attributes) {
      const std::size_t end = out.find('\n', start);
      const std::string_view line = std::string_view(out).substr(start, end - start);
      start = end + 1;
      const SgrColours shown = line.starts_with("\x1b[")
                                   ? ColoursOfSgr(line.substr(2, line.find('m') - 2))
                                   : SgrColours{};
      if (shown.foreground == TAnsiWriter::kNone) continue;  // the terminal's own text
      const TColor behind = shown.background == TAnsiWriter::kNone ? terminal : shown.background;
      const double contrast = ContrastRatio(shown.foreground, behind);
      if (contrast < result.lowestContrast) {
        result.lowestContrast = contrast;
        result.lowestAt = a->Name();
      }
      if (shown.background == TAnsiWriter::kNone) {
        themeColours.insert(a->Foreground());
        shownColours.insert(shown.foreground);
      }
    }
    result.themeColours = themeColours.size();
    result.shownColours = shownColours.size();
  }
  return results;
}

// Every built-in theme but classic, in every palette on either terminal,
// over every attribute of every scanner instance: every text colour at
// 4.5:1 against what is behind it and every two theme colours apart, where
// the palette has the entries for it. With CORVANE_PRINT_ANSI_THEMES set it
// prints the table of docs/themes.md.
TEST(AnsiThemes, ReadableAndDistinctWherePaletteAllows) {
  // The entries the writer gives text colours on the terminal's background
  // (all but the one that looks like the terminal's own text): at 4.5:1,
  // and down to 3:1 for colours the first cannot keep apart. On white only
  // red, blue, magenta and bright blue reach 4.5:1 (bright black and bright
  // red 4.0:1, bright magenta 3.1:1; green 2.2:1); on black blue (2.2:1),
  // red (3.6:1), magenta and bright blue (4.4:1) do not. In truecolor and
  // 256 colours there are always enough.
  struct Entries {
    Palette palette;
    Background on;
    std::size_t atMinimum, atClassic;
  };
  const Entries entries[] = {
      {Palette::Colors16, Background::Light, 4, 7},
      {Palette::Colors16, Background::Dark, 10, 13},
  };
  const bool print = std::getenv("CORVANE_PRINT_ANSI_THEMES") != nullptr;
  if (print)
    std::printf(
        "| Theme | Terminal | truecolor | 256 colours | 16 colours |\n|---|---|---|---|---|\n");
  for (const Theme& theme : BuiltinThemes()) {
    if (theme.classic) continue;
    for (Background on : {Background::Light, Background::Dark}) {
      std::string row = "| `" + theme.name + "` | " + (on == Background::Dark ? "dark" : "light");
      for (Palette palette : {Palette::TrueColor, Palette::Colors256, Palette::Colors16}) {
        std::size_t atMinimum = SIZE_MAX, atClassic = SIZE_MAX;
        for (const Entries& e : entries)
          if (e.palette == palette && e.on == on) atMinimum = e.atMinimum, atClassic = e.atClassic;
        double lowest = 21;
        std::size_t most = 0, shownOfMost = 0;
        for (const ThemeInTerminal& shown : ShowTheme(theme, palette, on)) {
          const std::string what = theme.name + (on == Background::Dark ? " dark" : " light") +
                                   " palette " + std::to_string(int(palette)) + " " +
                                   shown.instance;
          EXPECT_GE(shown.lowestContrast, shown.themeColours <= atMinimum ? 4.5 : kAnsiMinContrast)
              << what << " " << shown.lowestAt;
          EXPECT_EQ(shown.shownColours, std::min(shown.themeColours, atClassic)) << what;
          lowest = std::min(lowest, shown.lowestContrast);
          if (shown.themeColours > most)
            most = shown.themeColours, shownOfMost = shown.shownColours;
        }
        char cell[64];
        std::snprintf(cell, sizeof cell, " | %.2f; %zu of %zu", lowest, shownOfMost, most);
        row += cell;
      }
      if (print) std::printf("%s |\n", row.c_str());
    }
  }
}

// The SGR parameters of the text colour each of the colours (0xRRGGBB, one
// attribute each) shows with, with a minimum contrast of 4.5 and distinct
// colours.
std::vector<std::string> DistinctCodes(Palette palette, Background on,
                                       const std::vector<std::uint32_t>& colours) {
  struct Mirror : KeyScanner {
    using TCustomScanner::ConnectAttributes;
  } scanner;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::uint32_t c = colours[i];
    const auto key = static_cast<char>('a' + i);
    scanner.Add(key, "Colour " + std::to_string(i),
                static_cast<TColor>((c >> 16 & 0xFF) | (c & 0xFF00) | (c & 0xFF) << 16));
    lines.push_back(std::string(1, key) + "x");
  }
  scanner.ConnectAttributes();
  FormatOptions o;
  o.palette = palette;
  o.background = on;
  o.ansiMinContrast = 4.5;
  o.ansiDistinctColors = true;
  TAnsiWriter writer(o);
  writer.SetHighlighter(&scanner);
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  const std::string out = Export(writer, views);
  std::vector<std::string> codes;
  for (std::size_t at = out.find("\x1b["); at != std::string::npos;
       at = out.find("\x1b[", at + 1)) {
    const std::string sgr = out.substr(at + 2, out.find('m', at) - at - 2);
    if (sgr != "0") codes.push_back(sgr);
  }
  return codes;
}

// Small sets of colours, each on its own attribute: what each shows as.
// Each reaches 4.5:1 (where the palette has the entries, else 3:1) and no
// two show alike. Without the options, 16 colours on white turned the
// greens black and teal and olive the same grey, and blues on black were
// lifted only to 3:1 (4.4:1 in 16 colours).
TEST(AnsiDistinct, SmallSetsOfColours) {
  struct Case {
    Palette palette;
    Background on;
    std::vector<std::uint32_t> colours;
    std::vector<std::string> codes;
    double atLeast;
  };
  const Case cases[] = {
      // A dark green is the terminal's green, not grey or black.
      {Palette::Colors16, Background::Dark, {0x2F6A3A}, {"32"}, 4.5},
      {Palette::Colors16,
       Background::Dark,
       {0x2F6A3A, 0x000080, 0x008000, 0x808000, 0x008080},
       {"32", "95", "92", "33", "36"},
       4.5},
      // Only red, blue, magenta and bright blue reach 4.5:1 on white: a
      // fifth colour takes grey (3.95:1) to stay apart.
      {Palette::Colors16,
       Background::Light,
       {0x2F6A3A, 0x000080, 0x008000, 0x808000, 0x008080},
       {"35", "34", "90", "31", "94"},
       3.0},
      {Palette::Colors16, Background::Light, {0x008000, 0x808000}, {"94", "31"}, 4.5},
      // Navy on black: bright blue has only 4.4:1.
      {Palette::Colors16, Background::Dark, {0x000080}, {"95"}, 4.5},
      {Palette::Colors256, Background::Dark, {0x000080}, {"38;5;63"}, 4.5},
      {Palette::Colors256,
       Background::Light,
       {0x2F6A3A, 0x008000, 0x808000, 0x008080},
       {"38;5;22", "38;5;28", "38;5;58", "38;5;23"},
       4.5},
      // Three blues that differ in lightness alone, all too dark for black:
      // lifted, and still three.
      {Palette::TrueColor,
       Background::Dark,
       {0x000060, 0x000080, 0x0000A0},
       {"38;2;94;94;255", "38;2;109;109;255", "38;2;125;125;255"},
       4.5},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> codes = DistinctCodes(c.palette, c.on, c.colours);
    EXPECT_EQ(codes, c.codes) << "palette " << int(c.palette) << " on " << int(c.on) << " "
                              << testing::PrintToString(c.colours);
    const TColor terminal = c.on == Background::Dark ? clBlack : clWhite;
    for (const std::string& code : codes)
      EXPECT_GE(ContrastRatio(ColourOfCode(code), terminal), c.atLeast) << code;
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
  }
}

// More colours than the readable entries (the light theme's on a light
// terminal in 16 colours): each takes the entry nearest its hue at 3:1 or
// more, spread over the entries; the greys stay grey.
TEST(AnsiDistinct, ColoursShareTheEntriesNearestTheirHue) {
  const std::vector<std::uint32_t> colours = {0x5A655E, 0x2F6A3A, 0x8C1D4A, 0x7A4A00, 0x6B3FA0,
                                              0x0E6155, 0x9A4A00, 0x4A5560, 0x00629B, 0x1D4F91};
  const std::vector<std::string> codes =
      DistinctCodes(Palette::Colors16, Background::Light, colours);
  EXPECT_EQ(codes,
            (std::vector<std::string>{"90", "31", "91", "31", "35", "34", "91", "90", "94", "94"}));
  for (const std::string& code : codes)
    EXPECT_GE(ContrastRatio(ColourOfCode(code), clWhite), kAnsiMinContrast) << code;
}

// The colours are chosen for the attributes as they are when an export
// starts: changed between two exports, the second shows the change, as a
// new writer would; a stream gives the same bytes as the buffer.
TEST(AnsiDistinct, ChosenAgainForEveryExport) {
  FormatOptions o;
  o.palette = Palette::Colors16;
  o.background = Background::Dark;
  o.ansiMinContrast = 4.5;
  o.ansiDistinctColors = true;
  const auto exportWith = [&o](TestScanner& scanner, TAnsiWriter* reused) {
    TAnsiWriter fresh(o);
    TAnsiWriter& writer = reused ? *reused : fresh;
    writer.SetHighlighter(&scanner);
    writer.SetUseBackground(true);
    return Export(writer, {"ssay|ccomment|xcustom|yback"});
  };
  TestScanner scanner;
  scanner.Custom(static_cast<TColor>(0x008000), 0);  // the same green as 's'
  TAnsiWriter writer(o);
  const std::string before = exportWith(scanner, &writer);
  EXPECT_EQ(before, exportWith(scanner, nullptr));
  scanner.Custom(static_cast<TColor>(0x006000), 0);  // a darker green: kept apart from it
  const std::string after = exportWith(scanner, &writer);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, exportWith(scanner, nullptr));
  std::string streamed;
  writer.BeginStream([&streamed](std::string_view piece) { streamed.append(piece); });
  writer.StreamLine("ssay|ccomment|xcustom|yback");
  writer.EndStream();
  EXPECT_EQ(streamed, after);
}

// A themed conversion in 16 colours on several threads gives the serial
// bytes: each thread's writer makes the same choice.
TEST(AnsiDistinct, ParallelConversionGivesTheSerialBytes) {
  const TScannerCatalogue catalogue;
  test::TempDir dir;
  const std::string path = (dir.path() / "example.pas").string();
  std::string text;
  for (int i = 0; i < 20; ++i)
    text += test::ReadFile(std::string(CORVANE_EXAMPLES_DIR) + "/example.pas");
  test::WriteFile(path, text);
  OutputLook look;
  look.format = OutputFormat::Ansi;
  look.theme = *FindBuiltinTheme("light");
  look.options.palette = Palette::Colors16;
  look.options.background = Background::Light;
  look.options.ansiMinContrast = 4.5;
  look.options.ansiDistinctColors = true;
  const auto convert = [&](unsigned jobs, std::size_t partBytes) {
    ConvertInput input(path);
    std::string out;
    ConvertLines(
        catalogue, *catalogue.Instance("PASCAL"), look, Encoding::Utf8, input,
        [&out](std::string_view b) { out.append(b); }, jobs, partBytes);
    return out;
  };
  const std::string serial = convert(1, 1);
  EXPECT_NE(serial.find("\x1b[3;90m{"), std::string::npos);  // the comments grey
  for (unsigned jobs : {2u, 3u})
    for (std::size_t partBytes : {17, 200}) EXPECT_EQ(convert(jobs, partBytes), serial);
}

}  // namespace
}  // namespace corvane

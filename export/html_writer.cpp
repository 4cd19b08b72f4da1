#include "export/html_writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "export/exporter_output.h"

namespace corvane {

namespace {

// What the system colours show as: index nn of 0xFF0000nn to 0x00BBGGRR.
// A classic light desktop scheme; the window is white and its text black.
constexpr std::array<TColor, 31> kSystemColors = {
    0xC0C0C0,  //  0 scroll bar
    0x808000,  //  1 desktop
    0x800000,  //  2 active caption
    0x808080,  //  3 inactive caption
    0xC0C0C0,  //  4 menu
    0xFFFFFF,  //  5 window
    0x000000,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0xFFFFFF,  //  9 caption text
    0xC0C0C0,  // 10 active border
    0xC0C0C0,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x800000,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC0C0C0,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC0C0C0,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x000000,  // 21 3D dark shadow
    0xDFDFDF,  // 22 3D light
    0x000000,  // 23 info text
    0xE1FFFF,  // 24 info background
    0x000000,  // 25 (unused)
    0xFF0000,  // 26 hot light
    0xD08410,  // 27 gradient active caption
    0xB4B4B4,  // 28 gradient inactive caption
    0x800000,  // 29 menu highlight
    0xC0C0C0,  // 30 menu bar
};

// The generic font families of CSS: a face list ending in one of them
// already falls back to something sensible.
constexpr std::string_view kGenericFamilies[] = {
    "serif",         "sans-serif",   "monospace",  "cursive", "fantasy", "system-ui", "ui-serif",
    "ui-sans-serif", "ui-monospace", "ui-rounded", "math",    "emoji",   "fangsong"};

bool IsGenericFamily(std::string_view name) {
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  for (const std::string_view generic : kGenericFamilies) {
    if (name.size() != generic.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = (name[i] >= 'A' && name[i] <= 'Z' ? name[i] + 32 : name[i]) == generic[i];
    if (same) return true;
  }
  return false;
}

constexpr std::string_view kStyleOpen[] = {"<b>", "<i>", "<u>", "<strike>"};
constexpr std::string_view kStyleClose[] = {"</b>", "</i>", "</u>", "</strike>"};

// The markup that opens (in the order b, i, u, strike) or closes (in the
// reverse order) each of the sixteen style sets, built once.
struct StyleMarkup {
  std::array<std::string, 16> open, close;
  StyleMarkup() {
    for (int set = 0; set < 16; ++set) {
      for (int bit = 0; bit < 4; ++bit)
        if (set & (1 << bit)) open[set] += kStyleOpen[bit];
      for (int bit = 3; bit >= 0; --bit)
        if (set & (1 << bit)) close[set] += kStyleClose[bit];
    }
  }
};
const StyleMarkup kStyleMarkup;

}  // namespace

TColor ResolveColor(TColor c) {
  const auto u = static_cast<std::uint32_t>(c);
  if ((u & 0xFF000000u) == 0xFF000000u) {
    const std::uint32_t index = u & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : clBlack;
  }
  return static_cast<TColor>(u & 0x00FFFFFFu);
}

void WriteColorText(TColor c, char* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto rgb = static_cast<std::uint32_t>(ResolveColor(c));
  *out++ = '"';
  *out++ = '#';
  for (int shift : {0, 8, 16}) {  // red, green, blue
    const std::uint32_t v = (rgb >> shift) & 0xFFu;
    *out++ = kHex[v >> 4];
    *out++ = kHex[v & 15];
  }
  *out = '"';
}

std::string ColorText(TColor c) {
  std::string out(9, '\0');
  WriteColorText(c, out.data());
  return out;
}

TOstrelExporter::TOstrelExporter() {
  SetReplacement('&', "&amp;");
  SetReplacement('<', "&lt;");
  SetReplacement('>', "&gt;");
  SetReplacement('"', "&quot;");
  PassMultiByteThrough();
}

std::string TOstrelExporter::Escaped(std::string_view text) {
  std::string out;
  EscapeText(text, out);
  return out;
}

std::string WithGenericFamily(std::string_view face) {
  const std::size_t comma = face.rfind(',');
  const std::string_view last = comma == std::string_view::npos ? face : face.substr(comma + 1);
  std::string out(face);
  // A face missing on the reader's system (a Windows font on Linux, say)
  // would otherwise fall back to a proportional font and lose the columns.
  if (!IsGenericFamily(last)) out += ",monospace";
  return out;
}

std::string TOstrelExporter::Header() {
  std::string h;
  if (!createHTMLFragment_) {
    // The title is escaped like token text: file names and user text reach it.
    h += "<html>\r\n<head>\r\n<title>" + Escaped(Title()) +
         "</title>\r\n</head>\r\n<body text=" + ColorText(Font().Color) +
         " bgcolor=" + ColorText(Color()) + ">\r\n";
  }
  std::string size;
  // HTML has sizes 1 to 7 only: any other value, like fsDefault, sets none.
  if (htmlFontSize_ >= fs01 && htmlFontSize_ <= fs07)
    size = " size=\"" + std::to_string(htmlFontSize_ + 1) + "\"";
  h +=
      "<pre>\r\n<code><font " + size + " face=\"" + Escaped(WithGenericFamily(Font().Name)) + "\">";
  return h;
}

std::string TOstrelExporter::Footer() {
  std::string f = "</font>\r\n</code></pre>\r\n";
  if (!createHTMLFragment_) f += "</body>\r\n</html>";
  return f;
}

void TOstrelExporter::OpenSpan() {
  // <span style="background-color: #RRGGBB">
  static constexpr std::string_view kPrefix = "<span style=\"background-color: ";
  char tag[kPrefix.size() + 9];
  std::memcpy(tag, kPrefix.data(), kPrefix.size());
  WriteColorText(LastBackground(), tag + kPrefix.size() - 1);  // its quote replaces the blank
  tag[kPrefix.size() - 1] = ' ';
  tag[kPrefix.size() + 8] = '>';
  Out().Append(std::string_view(tag, sizeof(tag)));
}

void TOstrelExporter::OpenFontColor() {
  char tag[] = "<font color=\"#RRGGBB\">";
  WriteColorText(LastForeground(), tag + 12);
  Out().Append(std::string_view(tag, sizeof(tag) - 1));
}

void TOstrelExporter::OpenStyles(TFontStyles styles) {
  Out().Append(kStyleMarkup.open[styles & 15]);
  openStyles_ |= styles;
}

void TOstrelExporter::CloseStyles() {
  Out().Append(kStyleMarkup.close[openStyles_ & 15]);
  openStyles_ = 0;
}

void TOstrelExporter::OpenFirstAttribute(bool backgroundDiffers, bool foregroundDiffers,
                                         TFontStyles styles) {
  openStyles_ = 0;
  if (backgroundDiffers) OpenSpan();
  if (foregroundDiffers) OpenFontColor();
  OpenStyles(styles);
}

void TOstrelExporter::CloseAttribute(bool backgroundChanged, bool foregroundChanged,
                                     TFontStyles removed) {
  // Between tokens exactly the tracked style is open; the engine may have
  // replayed the last change without calling the writer.
  openStyles_ = LastStyle();
  const bool colorChanged = backgroundChanged || foregroundChanged;
  if (colorChanged || removed) CloseStyles();
  if (colorChanged && FontColorOpen()) Out().Append("</font>");
  if (backgroundChanged && SpanOpen()) Out().Append("</span>");
}

void TOstrelExporter::OpenAttribute(bool backgroundChanged, bool foregroundChanged,
                                    TFontStyles added) {
  const bool colorChanged = backgroundChanged || foregroundChanged;
  if (backgroundChanged && SpanOpen()) OpenSpan();
  if (colorChanged && FontColorOpen()) OpenFontColor();
  const TFontStyles want = LastStyle();
  if (!colorChanged && !added && openStyles_ == want) return;
  // Open what is missing. A style that sorts before one already open cannot
  // be nested inside it, so then everything is closed and opened afresh.
  const auto missing = static_cast<TFontStyles>(want & ~openStyles_);
  const bool extraOpen = (openStyles_ & ~want) != 0;
  const bool outOfOrder = missing && openStyles_ && (missing & -missing) < openStyles_;
  if (extraOpen || outOfOrder) CloseStyles();
  OpenStyles(static_cast<TFontStyles>(want & ~openStyles_));
}

void TOstrelExporter::CloseLastAttribute() {
  // With numbered or highlighted lines every line has closed its markup.
  if (!LinesStandAlone()) CloseOpenMarkup();
}

void TOstrelExporter::CloseOpenMarkup() {
  openStyles_ = LastStyle();
  CloseStyles();
  if (FontColorOpen()) Out().Append("</font>");
  if (SpanOpen()) Out().Append("</span>");
}

void TOstrelExporter::StartLine() {
  Output& out = Out();
  if (NumbersLines()) {
    char number[32];
    char* end = std::to_chars(number, number + sizeof number, LineNumber()).ptr;
    const auto digits = static_cast<std::size_t>(end - number);
    out.Append("<font color=\"#808080\">");
    if (digits < 7) out.Append(std::string_view("       ", 7 - digits));
    out.Append(std::string_view(number, digits));
    out.Append(" </font>");
  }
  highlightOpen_ = LineHighlighted();
  if (highlightOpen_) {
    char color[9];
    WriteColorText(HighlightColor(), color);
    out.Append("<span style=\"display:inline-block;min-width:100%;background-color: ");
    out.Append(std::string_view(color + 1, 8));
    out.Append(">");
  }
  // The line's first token opens its markup afresh.
  RestartTracking();
}

void TOstrelExporter::WriteLineBreak() {
  if (LinesStandAlone()) {
    if (AnyTokenTracked()) CloseOpenMarkup();
    if (highlightOpen_) Out().Append("</span>");
    highlightOpen_ = false;
  }
  Out().Append("\r\n");
}

}  // namespace corvane

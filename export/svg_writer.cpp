#include "export/svg_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "export/exporter_output.h"
#include "export/html_writer.h"

namespace corvane {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// "#RRGGBB".
std::string Hex(TColor c) {
  const auto rgb = static_cast<std::uint32_t>(ResolveColor(c));
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "#000000";
  const unsigned parts[] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
  for (int i = 0; i < 3; ++i) {
    s[1 + 2 * i] = kDigits[parts[i] >> 4];
    s[2 + 2 * i] = kDigits[parts[i] & 0xF];
  }
  return s;
}

void AppendNumber(std::string& out, long long n) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

void SvgExtent::AddLines(std::string_view text, Encoding encoding, int tabWidth) {
  const char* const data = text.data();
  const std::size_t n = text.size();
  std::size_t start = 0;  // the line's first byte
  // A CR or LF at end: a line ends there, but for the LF of CR LF.
  const auto lineBreak = [&](std::size_t end) {
    if (!(end == start && end > 0 && data[end] == '\n' && data[end - 1] == '\r'))
      Add(std::string_view(data + start, end - start), encoding, tabWidth);
    start = end + 1;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  // The breaks of sixteen bytes at a time, taken one by one from a mask.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
    for (; mask != 0; mask &= mask - 1)
      lineBreak(i + static_cast<std::size_t>(__builtin_ctz(mask)));
  }
#endif
  for (; i < n; ++i)
    if (data[i] == '\n' || data[i] == '\r') lineBreak(i);
  if (start < n) Add(std::string_view(data + start, n - start), encoding, tabWidth);
}

TSvgWriter::TSvgWriter(const FormatOptions& options)
    : TRunWriter(options, "</tspan>", "</text>\n", kReplacement) {
  SetReplacement('&', "&amp;");
  SetReplacement('<', "&lt;");
  SetReplacement('>', "&gt;");
  // What EncodeDoubleByte writes as it is.
  KeepUtf8Characters([](const unsigned char* p, std::size_t avail) -> std::size_t {
    const std::size_t n = ValidUtf8Sequence(p, avail);
    return n > 1 && !Refused(Utf8CodePoint(p, n)) ? n : 0;
  });
  // XML takes no C0 control but tab (expanded), line feed and carriage
  // return, which a line does not hold: the base writes U+FFFD for them.
}

void TSvgWriter::Reset() {
  ResetRuns();
  numberOpen_.clear();
}

std::string TSvgWriter::Header() {
  Reset();
  const long long lines = extent_.lines > 0 ? extent_.lines : 25;
  const long long cells = (extent_.columns > 0 ? extent_.columns : 80) + GutterColumns();
  const auto width =
      static_cast<long long>(std::ceil(2 * kMargin + static_cast<double>(cells) * kCellWidth));
  const long long height = 2 * kMargin + lines * kLineHeight;
  std::string h;
  if (options_.full) h += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  h += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  AppendNumber(h, width);
  h += "\" height=\"";
  AppendNumber(h, height);
  h += "\" viewBox=\"0 0 ";
  AppendNumber(h, width);
  h += ' ';
  AppendNumber(h, height);
  h += "\" font-family=\"monospace\" font-size=\"";
  AppendNumber(h, kFontSize);
  h += "px\" fill=\"" + Hex(Font().Color) + "\" xml:space=\"preserve\">\n";
  // Browsers keep blanks by the style sheet (xml:space on the root they ignore).
  h += "<style>text{white-space:pre}</style>\n";
  if (UseBackground())
    h += "<rect width=\"100%\" height=\"100%\" fill=\"" + Hex(Color()) + "\"/>\n";
  return h;
}

std::string TSvgWriter::Footer() {
  Reset();
  return "</svg>\n";
}

void TSvgWriter::DescribeLook(const TTokenAttributes& attribute, std::string& open,
                              bool& paintsBlanks) {
  std::string a;
  if (attribute.Foreground() != clNone && attribute.Foreground() != Font().Color)
    a += " fill=\"" + Hex(attribute.Foreground()) + "\"";
  const TFontStyles s = attribute.Style();
  if (s & fsBold) a += " font-weight=\"bold\"";
  if (s & fsItalic) a += " font-style=\"italic\"";
  if (s & (fsUnderline | fsStrikeOut)) {
    a += " text-decoration=\"";
    if (s & fsUnderline) a += "underline";
    if ((s & fsUnderline) && (s & fsStrikeOut)) a += ' ';
    if (s & fsStrikeOut) a += "line-through";
    a += "\"";
    paintsBlanks = true;
  }
  if (!a.empty()) open = "<tspan" + a + ">";
}

void TSvgWriter::BeginLine() {
  // A highlighted line's band (a rectangle behind the text) goes here.
  static_assert(kMargin == 8, "the line's x below");
  // The baseline.
  const long long y = kMargin + lineNumber_ * kLineHeight - 5;
  if (LineHighlighted()) {
    // The line's band, behind its text, the picture's width.
    if (highlightOpen_.empty())
      highlightOpen_ = "<rect x=\"0\" width=\"100%\" height=\"" + std::to_string(kLineHeight) +
                       "\" fill=\"" + Hex(HighlightColor()) + "\" y=\"";
    Out().Append(highlightOpen_);
    char top[24];
    const auto [topEnd, topEc] = std::to_chars(top, top + sizeof top, y - kLineHeight + 5);
    (void)topEc;
    Out().Append(std::string_view(top, static_cast<std::size_t>(topEnd - top)));
    Out().Append("\"/>");
  }
  // The element written in one piece.
  static constexpr std::string_view kOpen = "<text x=\"8\" y=\"";
  Output& out = Out();
  if (out.pendingSize != 0) out.FlushPending();
  char* const start = out.buffer.ensure(kOpen.size() + 24);
  std::memcpy(start, kOpen.data(), kOpen.size());
  char* o = std::to_chars(start + kOpen.size(), start + kOpen.size() + 20, y).ptr;
  *o++ = '"';
  *o++ = '>';
  out.buffer.commit(static_cast<std::size_t>(o - start));
  if (!options_.lineNumbers) return;
  if (numberOpen_.empty()) numberOpen_ = "<tspan fill=\"" + Hex(lineNumberColor_) + "\">";
  Out().Append(numberOpen_);
  AppendLineNumber();
  Out().Append(" </tspan>");
}

void TSvgWriter::EncodeDoubleByte(std::string_view character, std::string& out) {
  char32_t cp;
  if (!TakeCodePoint(character, out, cp)) return;
  if (character.size() > 1 && TextEncoding() == Encoding::Utf8)
    out.append(character);  // a valid sequence: its own bytes
  else
    AppendUtf8(cp, out);
}

}  // namespace corvane

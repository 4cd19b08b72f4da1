#include "export/rtf_writer.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text_codec.h"
#include "export/character_text.h"
#include "export/exporter_output.h"
#include "export/html_writer.h"

namespace corvane {

namespace {

// What escaping gives an ASCII byte; empty for one written as it is.
// Control characters other than the tab show as the replacement character.
// The engine keeps views of these strings, so they live as long as the
// program.
const std::array<std::string, 128>& AsciiEscapes() {
  static const std::array<std::string, 128> escapes = [] {
    std::array<std::string, 128> e;
    for (int c = 0; c < 0x20; ++c) e[c] = "\\u-3?";
    e[0x7F] = "\\u-3?";
    e['\t'] = "\\tab ";
    e['\\'] = "\\\\";
    e['{'] = "\\{";
    e['}'] = "\\}";
    return e;
  }();
  return escapes;
}

constexpr std::string_view kStyleOn[] = {"\\b", "\\i", "\\ul", "\\strike"};
constexpr std::string_view kStyleOff[] = {"\\b0", "\\i0", "\\ul0", "\\strike0"};

// The font's name when it can stand in the font table as it is.
std::string FontTableName(std::string_view name) {
  bool plain = !name.empty();
  for (const char c : name)
    plain = plain && c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}' && c != ';';
  return plain ? std::string(name) : std::string("Courier New");
}

void AppendNumber(std::string& out, long n) {
  out += std::to_string(n);
}

// The title is text of the command line or a file name: UTF-8 whatever the
// document's encoding, each byte of an invalid sequence a replacement
// character.
void AppendTitle(std::string_view title, std::string& out);

}  // namespace

void AppendRtfUnicode(char16_t unit, std::string& out) {
  char text[10] = {'\\', 'u'};
  char* end = std::to_chars(text + 2, text + sizeof text - 1, static_cast<std::int16_t>(unit)).ptr;
  *end++ = '?';
  out.append(text, static_cast<std::size_t>(end - text));
}

void AppendRtfCodePoint(char32_t cp, std::string& out) {
  if (cp > 0xFFFF) {
    cp -= 0x10000;
    AppendRtfUnicode(static_cast<char16_t>(0xD800 + (cp >> 10)), out);
    AppendRtfUnicode(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), out);
  } else {
    AppendRtfUnicode(static_cast<char16_t>(cp), out);
  }
}

namespace {

void AppendTitle(std::string_view title, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(title.data());
  for (std::size_t i = 0; i < title.size();) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      const std::string& escape = AsciiEscapes()[c];
      if (escape.empty())
        out += static_cast<char>(c);
      else
        out += escape;
      ++i;
      continue;
    }
    const std::size_t len = ValidUtf8Sequence(p + i, title.size() - i);
    if (len < 2) {
      AppendRtfUnicode(0xFFFD, out);
      ++i;
      continue;
    }
    char32_t cp = c & (len == 2 ? 0x1Fu : len == 3 ? 0x0Fu : 0x07u);
    for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (p[i + k] & 0x3Fu);
    AppendRtfCodePoint(cp, out);
    i += len;
  }
}

}  // namespace

namespace {

constexpr TColor kLineNumberColor = 0x808080;

}  // namespace

TRtfWriter::TRtfWriter() {
  const auto& escapes = AsciiEscapes();
  for (std::size_t c = 0; c < escapes.size(); ++c)
    if (!escapes[c].empty()) SetReplacement(static_cast<unsigned char>(c), escapes[c]);
  ReencodeCharacters();
}
TRtfWriter::~TRtfWriter() = default;

void TRtfWriter::Prepare() {
  // Shift-JIS needs the code page: one missing fails the export before
  // anything is written.
  if (TextEncoding() == Encoding::ShiftJis && !shiftJis_) {
    ShiftJisUnit(0x81, 0x40);
    shiftJis_ = std::make_unique<TextCodec>(Encoding::ShiftJis);
  }

  // The colours tokens can have are those of the scanner's attributes.
  colors_.clear();
  const auto add = [this](TColor c) {
    if (c == clNone) return;
    const TColor rgb = ResolveColor(c);
    for (const TColor have : colors_)
      if (have == rgb) return;
    colors_.push_back(rgb);
  };
  // The lines' own colours come first, at the same places whatever the
  // scanner.
  if (NumbersLines()) add(kLineNumberColor);
  if (HighlightsLines()) add(HighlightColor());
  if (const TCustomScanner* scanner = Highlighter()) {
    for (int i = 0; i < scanner->AttributeCount(); ++i) {
      const TTokenAttributes* a = scanner->AttributeAt(i);
      if (!a) continue;
      add(a->Foreground());
      if (UseBackground()) add(a->Background());
    }
  }
}

int TRtfWriter::IndexOf(TColor c) const {
  const TColor rgb = ResolveColor(c);
  for (std::size_t i = 0; i < colors_.size(); ++i)
    if (colors_[i] == rgb) return static_cast<int>(i) + 1;
  return 0;
}

std::string TRtfWriter::Header() {
  Prepare();
  std::string h =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 ";
  h += FontTableName(Font().Name);
  h += ";}}\n{\\colortbl ;";
  for (const TColor c : colors_) {
    const auto rgb = static_cast<std::uint32_t>(c);
    h += "\\red";
    AppendNumber(h, rgb & 0xFF);
    h += "\\green";
    AppendNumber(h, (rgb >> 8) & 0xFF);
    h += "\\blue";
    AppendNumber(h, (rgb >> 16) & 0xFF);
    h += ';';
  }
  h += "}\n{\\info{\\title ";
  AppendTitle(Title(), h);
  h += "}}\n\\pard\\plain\\f0\\fs";
  AppendNumber(h, Font().Size > 0 ? 2L * Font().Size : 20L);
  h += '\n';
  return h;
}

std::string TRtfWriter::Footer() {
  return "}\n";
}

void TRtfWriter::EncodeDoubleByte(std::string_view character, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(character.data());
  if (character.size() == 1) {
    // A byte from 0x80 that starts no multi-byte character: in Shift-JIS
    // the half-width katakana, else not a character.
    if (TextEncoding() == Encoding::ShiftJis && p[0] >= 0xA1 && p[0] <= 0xDF)
      AppendRtfCodePoint(static_cast<char32_t>(0xFF61 + (p[0] - 0xA1)), out);
    else
      AppendRtfUnicode(0xFFFD, out);
    return;
  }
  if (TextEncoding() == Encoding::Utf8) {
    // A valid sequence of two to four bytes.
    char32_t cp = p[0] & (character.size() == 2 ? 0x1Fu : character.size() == 3 ? 0x0Fu : 0x07u);
    for (std::size_t k = 1; k < character.size(); ++k) cp = cp << 6 | (p[k] & 0x3Fu);
    AppendRtfCodePoint(cp, out);
    return;
  }
  if (character.size() == 2) {
    if (const char16_t unit = ShiftJisUnit(p[0], p[1])) {
      AppendRtfUnicode(unit, out);
      return;
    }
  }
  if (!shiftJis_) shiftJis_ = std::make_unique<TextCodec>(Encoding::ShiftJis);
  // A pair the code page lacks decodes to a replacement character and the
  // trail byte on its own; every unit is escaped, ASCII included.
  for (const char16_t unit : shiftJis_->Decode(character)) AppendRtfUnicode(unit, out);
}

void TRtfWriter::EndControlWords() {
  if (wroteControl_) Out().Append(" ");
  wroteControl_ = false;
}

void TRtfWriter::WriteForeground() {
  const TColor f = LastForeground();
  std::string word = "\\cf";
  AppendNumber(word, f == Font().Color ? 0 : IndexOf(f));
  Out().Append(word);
  wroteControl_ = true;
}

void TRtfWriter::WriteBackground() {
  const TColor b = LastBackground();
  const int index = b == Color() ? 0 : IndexOf(b);
  // Character shading for word processors that read it, the plain
  // background word for the others.
  std::string words = "\\chshdng0\\chcbpat";
  AppendNumber(words, index);
  words += "\\cb";
  AppendNumber(words, index);
  Out().Append(words);
  wroteControl_ = true;
}

void TRtfWriter::WriteStyles(TFontStyles styles, bool on) {
  for (int bit = 0; bit < 4; ++bit)
    if (styles & (1 << bit)) {
      Out().Append(on ? kStyleOn[bit] : kStyleOff[bit]);
      wroteControl_ = true;
    }
}

void TRtfWriter::OpenFirstAttribute(bool backgroundDiffers, bool foregroundDiffers,
                                    TFontStyles styles) {
  Prepare();
  wroteControl_ = false;
  if (backgroundDiffers) WriteBackground();
  if (foregroundDiffers) WriteForeground();
  WriteStyles(styles, true);
  EndControlWords();
}

void TRtfWriter::CloseAttribute(bool, bool, TFontStyles removed) {
  wroteControl_ = false;
  WriteStyles(removed, false);
}

void TRtfWriter::OpenAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles added) {
  if (backgroundChanged) WriteBackground();
  if (foregroundChanged) WriteForeground();
  WriteStyles(added, true);
  EndControlWords();
}

void TRtfWriter::StartLine() {
  if (colors_.empty()) Prepare();
  Output& out = Out();
  char number[32];
  if (HighlightsLines()) {
    // Every line sets its paragraph's shading, so any line stands alone.
    out.Append("\\pard");
    if (LineHighlighted()) {
      out.Append("\\cbpat");
      out.Append(std::string_view(
          number, static_cast<std::size_t>(
                      std::to_chars(number, number + sizeof number, IndexOf(HighlightColor())).ptr -
                      number)));
    }
    out.Append(" ");
  }
  if (NumbersLines()) {
    // In a group of its own, in plain grey whatever the tokens have open;
    // the tab after it puts the code on a tab stop, so its tabs line up.
    out.Append("{\\b0\\i0\\ul0\\strike0\\chcbpat0\\cb0\\cf");
    char* end = std::to_chars(number, number + sizeof number, IndexOf(kLineNumberColor)).ptr;
    out.Append(std::string_view(number, static_cast<std::size_t>(end - number)));
    out.Append(" ");
    end = std::to_chars(number, number + sizeof number, LineNumber()).ptr;
    const auto digits = static_cast<std::size_t>(end - number);
    if (digits < 5) out.Append(std::string_view("     ", 5 - digits));
    out.Append(std::string_view(number, digits));
    out.Append("\\tab}");
  }
}

void TRtfWriter::WriteLineBreak() {
  Out().Append("\\par\n");
}

}  // namespace corvane

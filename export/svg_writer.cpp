#include "export/svg_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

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

TSvgWriter::TSvgWriter(const FormatOptions& options)
    : options_(options), columns_(options.tabWidth) {
  SetReplacement('&', "&amp;");
  SetReplacement('<', "&lt;");
  SetReplacement('>', "&gt;");
  // XML takes no C0 control but tab (expanded here), line feed and carriage
  // return, which a line does not hold.
  for (int c = 0; c < 0x20; ++c)
    if (c != '\t') SetReplacement(static_cast<unsigned char>(c), kReplacement);
  SetReplacement(0x7F, kReplacement);
  ReencodeCharacters();
  ReencodeAsciiByte('\t');
  TSvgWriter::TextEncodingChanged();
  TrackAttributesItself();
}

void TSvgWriter::Reset() {
  looks_.clear();
  lookIndex_ = {};
  open_ = -1;
  Unsettle();
  lineOpen_ = false;
  lineNumber_ = 0;
  columns_.EndLine();
  numberOpen_.clear();
  cutUntil_ = nullptr;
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

int TSvgWriter::LookOf(const TTokenAttributes* attribute) {
  LookIndex& slot =
      lookIndex_[(reinterpret_cast<std::uintptr_t>(attribute) >> 4) * 0x9E3779B97F4A7C15u >> 58];
  if (slot.index >= 0 && slot.attribute == attribute) return slot.index;
  for (std::size_t i = 0; i < looks_.size(); ++i)
    if (looks_[i].attribute == attribute) {
      slot = {attribute, static_cast<int>(i)};
      return slot.index;
    }
  Look look{attribute, {}, false, static_cast<int>(looks_.size())};
  if (attribute) {
    std::string a;
    if (attribute->Foreground() != clNone && attribute->Foreground() != Font().Color)
      a += " fill=\"" + Hex(attribute->Foreground()) + "\"";
    const TFontStyles s = attribute->Style();
    if (s & fsBold) a += " font-weight=\"bold\"";
    if (s & fsItalic) a += " font-style=\"italic\"";
    if (s & (fsUnderline | fsStrikeOut)) {
      a += " text-decoration=\"";
      if (s & fsUnderline) a += "underline";
      if ((s & fsUnderline) && (s & fsStrikeOut)) a += ' ';
      if (s & fsStrikeOut) a += "line-through";
      a += "\"";
      look.paintsBlanks = true;
    }
    if (!a.empty()) look.open = "<tspan" + a + ">";
  }
  for (const Look& other : looks_)
    if (other.open == look.open) {
      look.id = other.id;
      break;
    }
  looks_.push_back(std::move(look));
  slot = {attribute, static_cast<int>(looks_.size() - 1)};
  return slot.index;
}

void TSvgWriter::BeginLine() {
  lineOpen_ = true;
  ++lineNumber_;
  // A highlighted line's band (a rectangle behind the text) goes here.
  static_assert(kMargin == 8, "the line's x below");
  // The baseline: one line height below the last one's, counted on in
  // decimal rather than converted afresh.
  const long long y = kMargin + lineNumber_ * kLineHeight - 5;
  if (y == y_ + kLineHeight && yLength_ > 0) {
    int carry = kLineHeight;
    for (std::size_t k = yLength_; k-- > 0 && carry != 0;) {
      const int v = yDigits_[k] - '0' + carry;
      yDigits_[k] = static_cast<char>('0' + v % 10);
      carry = v / 10;
    }
    for (; carry != 0; carry /= 10) {
      std::memmove(yDigits_ + 1, yDigits_, yLength_++);
      yDigits_[0] = static_cast<char>('0' + carry % 10);
    }
  } else {
    yLength_ = static_cast<std::size_t>(std::to_chars(yDigits_, yDigits_ + 24, y).ptr - yDigits_);
  }
  y_ = y;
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
  Out().Append("<text x=\"8\" y=\"");
  Out().Append(std::string_view(yDigits_, yLength_));
  Out().Append("\">");
  if (!options_.lineNumbers) return;
  char number[32];
  // The text's own number, lines left out (--lines) counted too.
  const auto [end, ec] = std::to_chars(number, number + sizeof number, LineNumber());
  (void)ec;
  const auto digits = static_cast<std::size_t>(end - number);
  if (numberOpen_.empty()) numberOpen_ = "<tspan fill=\"" + Hex(lineNumberColor_) + "\">";
  Out().Append(numberOpen_);
  if (digits < 4) Out().Append(std::string_view("   ", 4 - digits));
  Out().Append(std::string_view(number, digits));
  Out().Append(" </tspan>");
}

void TSvgWriter::CloseRun() {
  Out().Append("</tspan>");
  open_ = -1;
}

void TSvgWriter::TrackAttribute(bool isSpace, const TTokenAttributes* attribute) {
  if (!lineOpen_) BeginLine();
  if (Settled(attribute)) return;
  const int index = LookOf(attribute);
  const Look& look = looks_[static_cast<std::size_t>(index)];
  if (isSpace && !look.paintsBlanks) {
    if (open_ >= 0 && looks_[static_cast<std::size_t>(open_)].paintsBlanks) CloseRun();
    Unsettle();
    return;
  }
  Settle(attribute);
  if (open_ >= 0 && looks_[static_cast<std::size_t>(open_)].id == look.id) return;
  if (open_ >= 0) CloseRun();
  if (!look.open.empty()) {
    Out().Append(look.open);
    open_ = index;
  }
}

void TSvgWriter::WriteLineBreak() {
  if (!lineOpen_) BeginLine();
  if (open_ >= 0) CloseRun();
  Out().Append("</text>\n");
  lineOpen_ = false;
  columns_.EndLine();
  cutUntil_ = nullptr;
  Unsettle();
}

void TSvgWriter::TextEncodingChanged() {
  // UTF-8 characters cut between tokens are put together here, by their
  // bytes from 0x80 alone; a Shift-JIS trail byte may be ASCII, so the
  // engine does that for Shift-JIS.
  KeepCutCharactersWhole(TextEncoding() != Encoding::Utf8);
  cutUntil_ = nullptr;
}

void TSvgWriter::EncodeDoubleByte(std::string_view character, std::string& out) {
  if (character.size() == 1 && character[0] == '\t') {
    if (!columns_.Started()) {
      // The scanner holds the line the tab is in, up to its NUL.
      TCustomScanner* scanner = Highlighter();
      columns_.StartLine(scanner->TokenText().data() - scanner->TokenStart());
    }
    const long long column = columns_.ColumnAt(character.data(), nullptr, TextEncoding());
    out.append(static_cast<std::size_t>(columns_.TabSpaces(column)), ' ');
    return;
  }
  char32_t cp;
  if (character.size() == 1 && TextEncoding() == Encoding::Utf8) {
    // A byte on its own: the rest of a character already written, or the
    // start of one the scanner cut, which goes out whole here (the line
    // goes on to its NUL).
    if (character.data() < cutUntil_) return;
    const auto* p = reinterpret_cast<const unsigned char*>(character.data());
    const std::size_t len = ValidUtf8Sequence(p, 4);
    cp = CodePointOf(std::string_view(character.data(), len > 1 ? len : 1), Encoding::Utf8);
    if (len > 1) cutUntil_ = character.data() + len;
  } else {
    cp = CodePointOf(character, TextEncoding());
  }
  const bool refused =
      (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFEu) == 0xFFFEu;
  if (refused) {
    out.append(kReplacement);
    return;
  }
  AppendUtf8(cp, out);
}

}  // namespace corvane

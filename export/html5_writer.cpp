#include "export/html5_writer.h"

#include <charconv>
#include <cstdint>

#include "export/exporter_output.h"
#include "export/html_writer.h"

namespace corvane {

namespace {

constexpr std::string_view kReplacementCharacter = "&#xFFFD;";
constexpr std::string_view kSpanClose = "</span>";
constexpr std::string_view kLineOpen = "<span class=\"cv-line\">";
// Inline line numbers: grey, not selectable (so not copied), and not read
// out; the number is right-aligned in four columns and a blank.
constexpr std::string_view kNumberOpen =
    "<span style=\"color:#808080;user-select:none;-webkit-user-select:none\" "
    "aria-hidden=\"true\">";
// The line numbers of the class mode: a counter per block, drawn before
// each line, outside the text.
constexpr std::string_view kLineNumberRules =
    ".corvane code{counter-reset:cv-line}\n"
    ".corvane .cv-line{counter-increment:cv-line}\n"
    ".corvane .cv-line::before{content:counter(cv-line);display:inline-block;min-width:4ch;"
    "margin-right:1ch;text-align:right;color:#808080;user-select:none;-webkit-user-select:none}"
    "\n";

// "#RRGGBB".
std::string Hex(TColor c) {
  std::string s = ColorText(c);  // with its quotes
  return s.substr(1, 7);
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A UTF-8 character a conforming reader refuses raw: a C1 control or a
// noncharacter.
bool IsRefusedCodePoint(std::string_view character) {
  const auto* p = reinterpret_cast<const unsigned char*>(character.data());
  std::uint32_t cp = 0;
  switch (character.size()) {
    case 2:
      cp = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
      break;
    case 3:
      cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
      break;
    case 4:
      cp = (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
      break;
    default:
      return false;
  }
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFEu) == 0xFFFEu;
}

}  // namespace

std::string Html5ClassName(std::string_view attributeName) {
  std::string name = "cv-";
  bool dash = false;
  for (const char c : attributeName) {
    if (!IsAsciiAlnum(c)) {
      dash = true;
      continue;
    }
    if (dash && name.size() > 3) name += '-';
    dash = false;
    name += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  return name;
}

THtml5Writer::THtml5Writer(const FormatOptions& options) : options_(options) {
  SetReplacement('&', "&amp;");
  SetReplacement('<', "&lt;");
  SetReplacement('>', "&gt;");
  // Control characters but tab. Lines hold no line feed; one given all
  // the same would break the line structure, so it goes too.
  for (int c = 0; c < 0x20; ++c)
    if (c != '\t') SetReplacement(static_cast<unsigned char>(c), kReplacementCharacter);
  SetReplacement(0x7F, kReplacementCharacter);
  // Bytes from 0x80 stay: some scanners write a multi-byte character as
  // tokens of one byte each, and any of them can be part of a character.
  THtml5Writer::TextEncodingChanged();
}

void THtml5Writer::Reset() {
  looks_.clear();
  open_ = -1;
  Unsettle();
  lineOpen_ = false;
  lineNumber_ = 0;
}

std::string THtml5Writer::BlockDeclarations() const {
  std::string d;
  if (UseBackground())
    d += "background-color:" + Hex(Color()) + ";color:" + Hex(Font().Color) + ";";
  d += "font-family:monospace";
  if (options_.tabWidth > 0) d += ";tab-size:" + std::to_string(options_.tabWidth);
  return d;
}

std::string THtml5Writer::AttributeDeclarations(const TTokenAttributes& attribute) const {
  std::string d;
  const auto add = [&d](std::string_view declaration) {
    if (!d.empty()) d += ';';
    d += declaration;
  };
  if (attribute.Foreground() != clNone) add("color:" + Hex(attribute.Foreground()));
  if (UseBackground() && attribute.Background() != clNone)
    add("background-color:" + Hex(attribute.Background()));
  const TFontStyles s = attribute.Style();
  if (s & fsBold) add("font-weight:bold");
  if (s & fsItalic) add("font-style:italic");
  if (s & (fsUnderline | fsStrikeOut)) {
    std::string lines = "text-decoration:";
    if (s & fsUnderline) lines += "underline";
    if ((s & fsUnderline) && (s & fsStrikeOut)) lines += ' ';
    if (s & fsStrikeOut) lines += "line-through";
    add(lines);
  }
  return d;
}

std::string THtml5Writer::Stylesheet() const {
  std::string css = ".corvane{" + BlockDeclarations() + "}\n";
  css += kLineNumberRules;
  if (TCustomScanner* scanner = Highlighter()) {
    std::vector<std::string> written;
    for (int i = 0; i < scanner->AttributeCount(); ++i) {
      const TTokenAttributes& a = *scanner->AttributeAt(i);
      const std::string declarations = AttributeDeclarations(a);
      if (declarations.empty()) continue;
      std::string name = Html5ClassName(a.Name());
      bool seen = false;
      for (const std::string& w : written) seen = seen || w == name;
      if (seen) continue;  // two names of one class: the first one's rule
      css += ".corvane ." + name + "{" + declarations + "}\n";
      written.push_back(std::move(name));
    }
  }
  return css;
}

std::string THtml5Writer::Header() {
  // Streaming, the header comes before any line; exporting into the
  // buffer, after the last one, when every line has closed its spans.
  Reset();
  std::string h;
  if (options_.full) {
    std::string title;
    EscapeText(Title(), title);
    h += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"";
    h += EncodingName(TextEncoding());
    h += "\">\n<title>" + title + "</title>\n";
    if (!options_.inlineStyles) h += "<style>\n" + Stylesheet() + "</style>\n";
    h += "</head>\n<body>\n";
  }
  h += "<pre class=\"corvane\"";
  if (options_.inlineStyles) h += " style=\"" + BlockDeclarations() + "\"";
  h += "><code>";
  return h;
}

std::string THtml5Writer::Footer() {
  Reset();
  std::string f = "</code></pre>\n";
  if (options_.full) f += "</body>\n</html>\n";
  return f;
}

int THtml5Writer::LookOf(const TTokenAttributes* attribute) {
  for (std::size_t i = 0; i < looks_.size(); ++i)
    if (looks_[i].attribute == attribute) return static_cast<int>(i);
  Look look{attribute, {}, static_cast<int>(looks_.size()), false};
  if (attribute) {
    const std::string declarations = AttributeDeclarations(*attribute);
    if (!declarations.empty())
      look.open = options_.inlineStyles
                      ? "<span style=\"" + declarations + "\">"
                      : "<span class=\"" + Html5ClassName(attribute->Name()) + "\">";
    look.paintsBlanks = (UseBackground() && attribute->Background() != clNone) ||
                        (attribute->Style() & (fsUnderline | fsStrikeOut)) != 0;
  }
  // Attributes written alike share one span.
  for (const Look& other : looks_)
    if (other.open == look.open) {
      look.id = other.id;
      break;
    }
  looks_.push_back(std::move(look));
  return static_cast<int>(looks_.size() - 1);
}

// Lets through, unseen by EncodeDoubleByte, every byte from 0x80 that starts
// no character it could refuse in the text's encoding.
void THtml5Writer::TextEncodingChanged() {
  // Refused characters are UTF-8's C1 controls and noncharacters, which
  // start with 0xC2, 0xEF or 0xF0 to 0xF4. No byte that can follow a lead
  // byte in a character is replaced, so the others pass byte by byte.
  const bool utf8 = TextEncoding() == Encoding::Utf8;
  for (int c = 0x80; c < 0x100; ++c)
    SetHighBytePassed(static_cast<unsigned char>(c),
                      !(utf8 && (c == 0xC2 || c == 0xEF || (c >= 0xF0 && c <= 0xF4))));
}

void THtml5Writer::BeginLine() {
  lineOpen_ = true;
  ++lineNumber_;
  if (!options_.lineNumbers) return;
  if (!options_.inlineStyles) {
    Out().Append(kLineOpen);
    return;
  }
  char number[32];
  const auto [end, ec] = std::to_chars(number, number + sizeof number, lineNumber_);
  (void)ec;
  const auto digits = static_cast<std::size_t>(end - number);
  Out().Append(kNumberOpen);
  if (digits < 4) Out().Append(std::string_view("   ", 4 - digits));
  Out().Append(std::string_view(number, digits));
  Out().Append(" </span>");
}

void THtml5Writer::CloseSpan() {
  Out().Append(kSpanClose);
  open_ = -1;
}

void THtml5Writer::TrackAttribute(bool isSpace, const TTokenAttributes* attribute) {
  if (!lineOpen_) BeginLine();
  // Another token of the attribute the open span (or its absence) is made
  // for changes nothing.
  if (Settled(attribute)) return;
  const int index = LookOf(attribute);
  const Look& look = looks_[static_cast<std::size_t>(index)];
  if (isSpace && !look.paintsBlanks) {
    // Blanks look the same inside any span that does not paint them.
    if (open_ >= 0 && looks_[static_cast<std::size_t>(open_)].paintsBlanks) CloseSpan();
    Unsettle();
    return;
  }
  Settle(attribute);
  if (open_ >= 0 && looks_[static_cast<std::size_t>(open_)].id == look.id) return;
  if (open_ >= 0) CloseSpan();
  if (!look.open.empty()) {
    Out().Append(look.open);
    open_ = index;
  }
}

void THtml5Writer::WriteLineBreak() {
  if (!lineOpen_) BeginLine();
  if (open_ >= 0) CloseSpan();
  if (options_.lineNumbers && !options_.inlineStyles) Out().Append(kSpanClose);
  Out().Append("\n");
  lineOpen_ = false;
  Unsettle();
}

void THtml5Writer::EncodeDoubleByte(std::string_view character, std::string& out) {
  if (TextEncoding() == Encoding::Utf8 && IsRefusedCodePoint(character))
    out.append(kReplacementCharacter);
  else
    out.append(character);
}

}  // namespace corvane

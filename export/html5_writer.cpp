#include "export/html5_writer.h"

#include <charconv>
#include <cstdint>

#include "export/exporter_output.h"
#include "export/html_writer.h"

namespace corvane {

namespace {

constexpr std::string_view kReplacementCharacter = "&#xFFFD;";
constexpr std::string_view kSpanClose = "</span>";
// Inline line numbers: not selectable (so not copied), and not read out.
constexpr std::string_view kNumberRest =
    "user-select:none;-webkit-user-select:none\" aria-hidden=\"true\">";
// Line numbers sit in a gutter in the block's left padding, positioned
// against the block and out of the text's flow: the text starts at the
// block's first column, where its tab stops count from. The gutter is
// --cv-gutter wide (4ch by default) and a column more.
constexpr std::string_view kLineNumberRules =
    ".corvane.cv-numbered{position:relative;padding-left:calc(var(--cv-gutter,4ch) + 1ch)}\n"
    ".corvane code{counter-reset:cv-line}\n"
    ".corvane .cv-line{counter-increment:cv-line}\n"
    ".corvane .cv-line::before{content:counter(cv-line);position:absolute;"
    "right:calc(100% - var(--cv-gutter,4ch) - 1ch);padding-right:1ch;text-align:right;";
constexpr std::string_view kLineNumberRulesEnd = "user-select:none;-webkit-user-select:none}\n";
// A highlighted line: a box as wide as the block at least, so its
// background reaches the end of the line.
constexpr std::string_view kHighlightBox = "display:inline-block;min-width:100%;";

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
  SetLineOptions(LineOptionsOf(options));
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
  TrackAttributesItself();
  THtml5Writer::TextEncodingChanged();
}

void THtml5Writer::Reset() {
  looks_.Clear();
  open_ = -1;
  Unsettle();
  lineOpen_ = false;
  lineSpan_ = false;
  numberOpen_.clear();
  highlightOpen_.clear();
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

std::string THtml5Writer::LineNumberColors() const {
  std::string d = "color:" + Hex(lineNumbers_ == clNone ? clGray : lineNumbers_);
  // A background of their own reaches past the gap to the text.
  if (UseBackground() && lineNumbersBackground_ != clNone)
    d += ";background-color:" + Hex(lineNumbersBackground_);
  return d;
}

void THtml5Writer::SetLineNumberColors(TColor text, TColor background) {
  lineNumbers_ = text;
  lineNumbersBackground_ = background;
  numberOpen_.clear();
}

std::string THtml5Writer::Stylesheet() const {
  if (Dual()) return DualStylesheet();
  std::string css = ".corvane{" + BlockDeclarations() + "}\n";
  css += kLineNumberRules;
  css += LineNumberColors() + ";";
  css += kLineNumberRulesEnd;
  css += ".corvane .cv-highlight{" + std::string(kHighlightBox) +
         "background-color:" + Hex(HighlightColor()) + "}\n";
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

Html5Scheme::Style THtml5Writer::DarkStyleOf(const TTokenAttributes* attribute) const {
  if (!dark_ || !attribute) return {};
  if (TCustomScanner* scanner = Highlighter())
    for (int i = 0; i < scanner->AttributeCount(); ++i)
      if (scanner->AttributeAt(i) == attribute)
        return static_cast<std::size_t>(i) < dark_->attributes.size()
                   ? dark_->attributes[static_cast<std::size_t>(i)]
                   : Html5Scheme::Style{};
  return {};
}

// Every colour and style is a custom property set for the light scheme on
// the root (and on any element marked light), for the dark one where the
// system prefers dark and on any element marked dark; the rules read them,
// so the nearest mark around a block wins by inheritance.
std::string THtml5Writer::DualStylesheet() const {
  Html5Scheme light;
  light.background = Color();
  light.text = Font().Color;
  light.lineNumbers = lineNumbers_ == clNone ? clGray : lineNumbers_;
  light.lineNumbersBackground = lineNumbersBackground_;
  light.highlightedLine = HighlightColor();
  const Html5Scheme& dark = *dark_;
  const bool background = UseBackground();

  // What a class's rule sets: the properties either scheme gives it.
  struct Rule {
    std::string name;  // "cv-comment"
    Html5Scheme::Style light, dark;
    bool color, fill, weight, slant, lines;
  };
  std::vector<Rule> rules;
  if (TCustomScanner* scanner = Highlighter())
    for (int i = 0; i < scanner->AttributeCount(); ++i) {
      const TTokenAttributes& a = *scanner->AttributeAt(i);
      Rule r{Html5ClassName(a.Name()),
             {a.Foreground(), a.Background(), a.Style()},
             DarkStyleOf(&a),
             false,
             false,
             false,
             false,
             false};
      bool seen = false;
      for (const Rule& w : rules) seen = seen || w.name == r.name;
      if (seen) continue;  // two names of one class: the first one's rule
      for (const Html5Scheme::Style* s : {&r.light, &r.dark}) {
        r.color = r.color || s->foreground != clNone;
        r.fill = r.fill || (background && s->background != clNone);
        r.weight = r.weight || (s->style & fsBold);
        r.slant = r.slant || (s->style & fsItalic);
        r.lines = r.lines || (s->style & (fsUnderline | fsStrikeOut));
      }
      if (r.color || r.fill || r.weight || r.slant || r.lines) rules.push_back(std::move(r));
    }

  const auto properties = [&](const Html5Scheme& scheme, bool isLight) {
    std::string p;
    const auto set = [&p](std::string_view name, std::string_view value) {
      p.append("--").append(name).append(":").append(value).append(";");
    };
    if (background) set("cv-page-background", Hex(scheme.background));
    set("cv-page-color", Hex(scheme.text));
    set("cv-line-number-color", Hex(scheme.lineNumbers));
    set("cv-highlight", Hex(scheme.highlightedLine));
    if (background)
      set("cv-line-number-background", scheme.lineNumbersBackground == clNone
                                           ? "transparent"
                                           : Hex(scheme.lineNumbersBackground));
    for (const Rule& r : rules) {
      const Html5Scheme::Style& s = isLight ? r.light : r.dark;
      if (r.color) set(r.name + "-color", Hex(s.foreground == clNone ? scheme.text : s.foreground));
      if (r.fill)
        set(r.name + "-background", s.background == clNone ? "transparent" : Hex(s.background));
      if (r.weight) set(r.name + "-weight", s.style & fsBold ? "bold" : "normal");
      if (r.slant) set(r.name + "-style", s.style & fsItalic ? "italic" : "normal");
      if (r.lines) {
        std::string lines;
        if (s.style & fsUnderline) lines += "underline";
        if ((s.style & fsUnderline) && (s.style & fsStrikeOut)) lines += ' ';
        if (s.style & fsStrikeOut) lines += "line-through";
        set(r.name + "-decoration", lines.empty() ? "none" : lines);
      }
    }
    if (!p.empty()) p.pop_back();
    return p;
  };
  const std::string darkProperties = properties(dark, false);
  std::string css = ":root,[data-theme=light]{" + properties(light, true) + "}\n";
  css +=
      "@media (prefers-color-scheme:dark){:root:not([data-theme=light]){" + darkProperties + "}}\n";
  css += "[data-theme=dark]{" + darkProperties + "}\n";
  css += ".corvane{";
  if (background) css += "background-color:var(--cv-page-background);";
  css += "color:var(--cv-page-color);font-family:monospace";
  if (options_.tabWidth > 0) css += ";tab-size:" + std::to_string(options_.tabWidth);
  css += "}\n";
  css += kLineNumberRules;
  css += "color:var(--cv-line-number-color);";
  if (background) css += "background-color:var(--cv-line-number-background);";
  css += kLineNumberRulesEnd;
  css += ".corvane .cv-highlight{" + std::string(kHighlightBox) +
         "background-color:var(--cv-highlight)}\n";
  for (const Rule& r : rules) {
    std::string d;
    const auto add = [&](std::string_view property, std::string_view suffix) {
      if (!d.empty()) d += ';';
      d.append(property).append(":var(--").append(r.name).append(suffix).append(")");
    };
    if (r.color) add("color", "-color");
    if (r.fill) add("background-color", "-background");
    if (r.weight) add("font-weight", "-weight");
    if (r.slant) add("font-style", "-style");
    if (r.lines) add("text-decoration", "-decoration");
    css += ".corvane ." + r.name + "{" + d + "}\n";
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
    const bool paint = paintPage_ && UseBackground();
    if (!options_.inlineStyles) {
      h += "<style>\n" + Stylesheet();
      if (paint)
        h += Dual()
                 ? "body{background-color:var(--cv-page-background);color:var(--cv-page-color)}\n"
                 : "body{background-color:" + Hex(Color()) + ";color:" + Hex(Font().Color) + "}\n";
      h += "</style>\n";
    }
    h += "</head>\n<body";
    if (paint && options_.inlineStyles)
      h += " style=\"background-color:" + Hex(Color()) + ";color:" + Hex(Font().Color) + "\"";
    h += ">\n";
  }

  h += "<pre class=\"corvane";
  if (NumbersLines()) h += " cv-numbered";
  h += '"';
  const int digits = NumberDigits(4);
  if (options_.inlineStyles) {
    h += " style=\"" + BlockDeclarations();
    if (NumbersLines()) h += ";position:relative;padding-left:" + std::to_string(digits + 1) + "ch";
    h += '"';
  } else if (NumbersLines() && digits != 4) {
    h += " style=\"--cv-gutter:" + std::to_string(digits) + "ch\"";
  }
  h += "><code>";
  return h;
}

std::string THtml5Writer::Footer() {
  Reset();
  std::string f = "</code></pre>\n";
  if (options_.full) f += "</body>\n</html>\n";
  return f;
}

inline int THtml5Writer::LookOf(const TTokenAttributes* attribute) {
  // Attributes written alike share one span.
  return looks_.IndexOf(attribute,
                        [this](const TTokenAttributes& a, std::string& open, bool& paintsBlanks) {
                          DescribeLook(a, open, paintsBlanks);
                        });
}

void THtml5Writer::DescribeLook(const TTokenAttributes& attribute, std::string& open,
                                bool& paintsBlanks) const {
  const std::string declarations = AttributeDeclarations(attribute);
  const Html5Scheme::Style dark = DarkStyleOf(&attribute);
  const bool styledInDark = Dual() && (dark.foreground != clNone || dark.style != 0 ||
                                       (UseBackground() && dark.background != clNone));
  if (!declarations.empty() || styledInDark)
    open = options_.inlineStyles ? "<span style=\"" + declarations + "\">"
                                 : "<span class=\"" + Html5ClassName(attribute.Name()) + "\">";
  const auto paints = [this](TColor background, TFontStyles style) {
    return (UseBackground() && background != clNone) || (style & (fsUnderline | fsStrikeOut));
  };
  paintsBlanks = paints(attribute.Background(), attribute.Style()) ||
                 (Dual() && paints(dark.background, dark.style));
}

// Lets through, unseen by EncodeDoubleByte, every byte from 0x80 that starts
// no character it could refuse in the text's encoding.
void THtml5Writer::TextEncodingChanged() {
  // Refused characters are UTF-8's C1 controls and noncharacters, which
  // start with 0xC2, 0xEF or 0xF0 to 0xF4. No byte that can follow a lead
  // byte in a character is replaced, so the others pass byte by byte.
  // In Shift-JIS a scanner may end a token with a lead byte and begin the
  // next with its trail byte; a span between them would break the
  // character, so a lead byte starts a character written whole.
  const bool utf8 = TextEncoding() == Encoding::Utf8;
  for (int c = 0x80; c < 0x100; ++c) {
    const bool lead = utf8 ? c == 0xC2 || c == 0xEF || (c >= 0xF0 && c <= 0xF4)
                           : (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    SetHighBytePassed(static_cast<unsigned char>(c), !lead);
  }
  KeepCutCharactersWhole(!utf8);
}

void THtml5Writer::BeginLine() {
  lineOpen_ = true;
  lineSpan_ = false;
  const bool numbers = NumbersLines();
  const bool highlighted = LineHighlighted();
  if (!numbers && !highlighted) return;
  Output& out = Out();
  char number[32];
  const auto [end, ec] = std::to_chars(number, number + sizeof number, LineNumber());
  (void)ec;
  const std::string_view digits(number, static_cast<std::size_t>(end - number));
  lineSpan_ = true;
  if (!options_.inlineStyles) {
    // The counter numbers the lines; after lines left out it starts again
    // at the text's own number.
    out.Append(
        numbers ? (highlighted ? "<span class=\"cv-line cv-highlight\"" : "<span class=\"cv-line\"")
                : "<span class=\"cv-highlight\"");
    if (numbers) {
      out.Append(" id=\"L");
      out.Append(digits);
      out.Append("\"");
      if (LineStartsRange()) {
        out.Append(" style=\"counter-set:cv-line ");
        out.Append(digits);
        out.Append("\"");
      }
    }
    out.Append(">");
    return;
  }
  // The number span carries the line's id; a highlighted line is a box.
  lineSpan_ = highlighted;
  if (highlighted) {
    if (highlightOpen_.empty())
      highlightOpen_ = "<span style=\"" + std::string(kHighlightBox) +
                       "background-color:" + Hex(HighlightColor()) + "\">";
    out.Append(highlightOpen_);
  }
  if (!numbers) return;
  if (numberOpen_.empty())
    numberOpen_ = "<span style=\"position:absolute;right:calc(100% - " +
                  std::to_string(NumberDigits(4) + 1) + "ch);padding-right:1ch;" +
                  LineNumberColors() + ";" + std::string(kNumberRest);
  out.Append(std::string_view(numberOpen_).substr(0, 5));  // "<span"
  out.Append(" id=\"L");
  out.Append(digits);
  out.Append("\"");
  out.Append(std::string_view(numberOpen_).substr(5));
  out.Append(digits);
  out.Append("</span>");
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
  const Look& look = looks_[index];
  if (isSpace && !look.paintsBlanks) {
    // Blanks look the same inside any span that does not paint them.
    if (open_ >= 0 && looks_[open_].paintsBlanks) {
      CloseSpan();
      Unsettle();
    } else {
      SettleBlanks(attribute);
    }
    return;
  }
  if (open_ >= 0 ? looks_[open_].id == look.id : look.open.empty()) return SettleToo(attribute);
  if (open_ >= 0) CloseSpan();
  if (!look.open.empty()) {
    Out().Append(look.open);
    open_ = index;
  }
  Settle(attribute);
}

void THtml5Writer::WriteLineBreak() {
  if (!lineOpen_) BeginLine();
  if (open_ >= 0) CloseSpan();
  if (lineSpan_) Out().Append(kSpanClose);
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

// libFuzzer target over the export engine, the HTML writer and the format
// writers (html5, terminal, RTF).
//
// Input layout (every field modulo its range; missing bytes read as 0):
//   flags      bit 0 fragment, 1 UseBackground, 2 UTF-8 (else Shift-JIS),
//              3 a real scanner instance (else a planned scanner), 4 also
//              export a line range, 5 stream lines that carry their NUL
//   size       low 3 bits the font size, the rest the scanner instance
//   colours    low 4 bits the document colour, high 4 bits the font colour
//              (both from the palette below)
//   title      a length byte (0-15) and the bytes
//   face       a length byte (0-15) and the bytes
//   attributes a count byte (0-15), then per attribute foreground,
//              background (palette) and style; applied in turn to the
//              scanner's attributes
//   plan       a count byte (0-31) and the bytes; for the planned scanner
//              each byte is one token: low 3 bits the attribute (7: none),
//              high 5 bits the length - 1
//   range      with flag 4: start line, start column, stop line, stop
//              column, one signed byte each (127 and -128 stand for the
//              largest and smallest integers)
//   text       the rest, split into lines at LF
//
// The output is parsed strictly (only the markup the writer makes, only its
// four entities) and must be balanced and properly nested, give back exactly
// the exported text, the title and the face, show every token in its own
// colours and style, and match the streamed export byte for byte, and (real
// scanners) the export on two threads in parts of a few bytes.
//
// The same lines go through the terminal writer too (palette from the
// colours byte modulo 3, a dark background with flag 6): its output may
// hold no control byte but tab, line feed and the escape of its own SGR
// sequences (nor, in UTF-8, a byte 0x80-0x9F outside a character or a
// U+0080-U+009F), must end every line in the terminal's defaults, give
// back the text once the SGR sequences are removed and the shown control
// bytes read back, and stream the same bytes in small pieces.
//
// And through the html5 writer (style attributes with flag 7, line numbers
// with flag 6, a document unless flag 0): read strictly, it may hold only
// its own elements and attributes, properly nested, only its entities and
// no raw control byte; its text (line numbers left out) must be the lines'
// text with control characters as U+FFFD. And through the RTF writer: plain
// ASCII, balanced groups, and its text read back as the decoded lines.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.h"
#include "core/text_codec.h"
#include "export/ansi_writer.h"
#include "export/html5_writer.h"
#include "export/html_writer.h"
#include "export/latex_writer.h"
#include "export/parallel_export.h"
#include "export/rtf_writer.h"
#include "export/svg_writer.h"

using namespace corvane;

namespace {

[[noreturn]] void Fail(const char* what, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "export_fuzz: %s (%lld, %lld)\n", what, a, b);
  std::abort();
}

constexpr TColor kPalette[16] = {
    clNone,
    clWindow,
    clWindowText,
    clBlack,
    clWhite,
    clNavy,
    clRed,
    clYellow,
    clGreen,
    static_cast<TColor>(0xFF00000Fu),  // a system colour (button face)
    static_cast<TColor>(0xFF0000FFu),  // a system index the table does not have
    0x00FFFFFE,
    0x7F123456,  // bits above the colour
    0x1FFFFFFE,
    clMaroon,
    clSilver,
};

struct Reader {
  const std::uint8_t* data;
  std::size_t size, at = 0;
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  std::string Bytes(std::size_t n) {
    n = std::min(n, size - at);
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s;
  }
  std::string_view Rest() const { return {reinterpret_cast<const char*>(data + at), size - at}; }
};

// Cuts each line into tokens by a plan of token lengths and attributes; the
// plan starts again with every export.
class TPlanScanner : public TCustomScanner {
 public:
  TPlanScanner() {
    for (int i = 0; i < 7; ++i) attributes_[i] = AddAttribute("Attribute" + std::to_string(i));
    ConnectAttributes();
  }
  void SetPlan(std::string plan) { plan_ = plan.empty() ? std::string(1, '\xF8') : plan; }
  TTokenAttributes* DefaultAttribute(int) const override { return nullptr; }
  bool AtEndOfLine() const override { return atEnd_; }
  void Next() override {
    tokenPos_ = pos_;
    atEnd_ = line_[pos_] == '\0';
    if (atEnd_) return;
    const auto p = static_cast<unsigned char>(plan_[step_++ % plan_.size()]);
    attribute_ = p & 7;
    for (std::size_t n = 1 + (p >> 3); n > 0 && line_[pos_] != '\0'; --n) ++pos_;
  }
  int TokenKind() const override { return atEnd_ ? 1 : 0; }
  std::string_view TokenKindName(int k) const override {
    return k == 0 ? "Token" : k == 1 ? "EndOfLine" : "";
  }
  TTokenAttributes* TokenAttribute() const override {
    return atEnd_ || attribute_ == 7 ? nullptr : attributes_[attribute_];
  }
  void ResetRange() override { step_ = 0; }

 private:
  TTokenAttributes* attributes_[7] = {};
  std::string plan_ = "\xF8";
  std::size_t step_ = 0;
  unsigned attribute_ = 0;
  bool atEnd_ = true;
};

// What a token must look like in the output.
struct Expected {
  bool token;       // false for line breaks
  bool space;       // a token of blanks keeps the colour and style before it
  bool span;        // a background span is open
  std::string bg;   // its colour text
  bool font;        // a font colour element is open
  std::string fg;   // its colour text
  unsigned styles;  // b, i, u, strike as bits 0-3
};

// The text the export must give back and, per byte, how it must show.
struct Model {
  std::string text;
  std::vector<Expected> looks;
};

bool IsBlanks(std::string_view t) {
  for (char c : t)
    if (c != ' ') return false;
  return true;
}

Model Predict(TCustomScanner& s, const TOstrelExporter& w, const std::vector<std::string>& lines) {
  Model m;
  s.ResetRange();
  const Expected lineBreak{false, false, false, {}, false, {}, 0};
  std::string line;
  int number = 0;
  for (const std::string& l : lines) {
    line = l;
    s.SetLine(line, ++number);
    while (!s.AtEndOfLine()) {
      const std::string_view t = s.TokenText();
      const TTokenAttributes* a = s.TokenAttribute();
      TColor b = w.Color(), f = w.Font().Color;
      unsigned styles = 0;
      if (a != nullptr) {
        if (a->Background() != clNone) b = a->Background();
        if (a->Foreground() != clNone) f = a->Foreground();
        styles = a->Style();
      }
      Expected e;
      e.token = true;
      e.space = IsBlanks(t);
      e.span = w.UseBackground() && b != w.Color();
      e.bg = ColorText(b).substr(1, 7);
      e.font = f != w.Font().Color;
      e.fg = ColorText(f).substr(1, 7);
      e.styles = styles;
      m.text.append(t);
      m.looks.insert(m.looks.end(), t.size(), e);
      s.Next();
    }
    m.text += "\r\n";
    m.looks.insert(m.looks.end(), 2, lineBreak);
  }
  return m;
}

// A strict reader of exactly the HTML the writer makes.
class Parser {
 public:
  Parser(std::string_view html, bool fragment) : h_(html), fragment_(fragment) {}

  void Run() {
    while (at_ < h_.size()) {
      const char c = h_[at_];
      if (c == '<') {
        Tag();
      } else if (c == '&') {
        Text(Entity());
      } else {
        if (c == '>' || c == '"') Fail("raw > or double quote in text", Pos(), c);
        Text(c);
        ++at_;
      }
    }
    if (!stack_.empty()) Fail("elements left open at the end", Pos(), stack_.back().kind);
    if (!sawFace_) Fail("no block element");
    if (!fragment_ && !sawHtml_) Fail("full document without html element");
  }

  std::string title, face, body;
  struct Look {
    bool span;
    std::string bg;
    bool font;
    std::string fg;
    unsigned styles;
  };
  std::vector<Look> looks;  // per byte of body

 private:
  // Elements in the order they may nest: each may only sit inside one of a
  // lower order (the document elements inside exactly the one before them).
  enum Kind { Html, Head, Title, Body, Pre, Code, Face, Span, Color, B, I, U, Strike };
  struct Elem {
    Kind kind;
    std::string colour;
  };

  long long Pos() const { return static_cast<long long>(at_); }

  bool Take(std::string_view s) {
    if (h_.substr(at_, s.size()) != s) return false;
    at_ += s.size();
    return true;
  }

  // "#RRGGBB" with uppercase digits, and then the closing double quote.
  std::string ColourAndQuote() {
    if (!Take("#")) Fail("colour without #", Pos());
    std::string c = "#";
    for (int i = 0; i < 6; ++i) {
      const char d = at_ < h_.size() ? h_[at_] : '\0';
      if (!((d >= '0' && d <= '9') || (d >= 'A' && d <= 'F'))) Fail("bad colour digit", Pos());
      c += d;
      ++at_;
    }
    if (!Take("\"")) Fail("colour not closed", Pos());
    return c;
  }

  // Text of an attribute value up to its double quote, entities decoded.
  std::string Value() {
    std::string v;
    for (;;) {
      if (at_ >= h_.size()) Fail("attribute value runs off the end", Pos());
      const char c = h_[at_];
      if (c == '"') {
        ++at_;
        return v;
      }
      if (c == '<' || c == '>') Fail("raw < or > in an attribute value", Pos());
      if (c == '&') {
        v += Entity();
      } else {
        v += c;
        ++at_;
      }
    }
  }

  char Entity() {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    for (const auto& [name, ch] : kEntities)
      if (Take(name)) return ch;
    Fail("bare ampersand or unknown entity", Pos());
  }

  void Open(Kind k, std::string colour = {}) {
    const Kind parent = stack_.empty() ? Html : stack_.back().kind;
    bool ok;
    if (k == Html) {
      ok = stack_.empty() && !fragment_ && !sawHtml_;
      sawHtml_ = true;
    } else if (k == Pre && fragment_) {
      ok = stack_.empty() && !sawFace_;
    } else if (k == Body) {
      ok = !stack_.empty() && parent == Html;
    } else if (k <= Face) {
      ok = !stack_.empty() && parent == k - 1;
      if (k == Face) ok = ok && !sawFace_;
    } else {
      ok = !stack_.empty() && parent >= Face && parent < k;
    }
    if (k == Face) sawFace_ = true;
    if (!ok) Fail("element opened in the wrong place", Pos(), k);
    stack_.push_back({k, std::move(colour)});
  }

  void Close(Kind k) {
    if (stack_.empty() || stack_.back().kind != k)
      Fail("close does not match the open element", Pos(), k);
    stack_.pop_back();
  }

  void Tag() {
    static constexpr std::pair<std::string_view, Kind> kPlain[] = {
        {"<html>", Html}, {"<head>", Head}, {"<title>", Title},
        {"<pre>", Pre},   {"<code>", Code}, {"<b>", B},
        {"<i>", I},       {"<u>", U},       {"<strike>", Strike}};
    static constexpr std::pair<std::string_view, Kind> kClose[] = {
        {"</html>", Html}, {"</head>", Head}, {"</title>", Title},  {"</body>", Body},
        {"</pre>", Pre},   {"</code>", Code}, {"</span>", Span},    {"</b>", B},
        {"</i>", I},       {"</u>", U},       {"</strike>", Strike}};
    for (const auto& [t, k] : kPlain)
      if (Take(t)) return Open(k);
    for (const auto& [t, k] : kClose)
      if (Take(t)) return Close(k);
    if (Take("</font>")) {
      if (stack_.empty() || (stack_.back().kind != Face && stack_.back().kind != Color))
        Fail("</font> closes something else", Pos());
      stack_.pop_back();
      return;
    }
    if (Take("<body text=\"")) {
      ColourAndQuote();
      if (!Take(" bgcolor=\"")) Fail("body without bgcolor", Pos());
      ColourAndQuote();
      if (!Take(">")) Fail("body tag not closed", Pos());
      return Open(Body);
    }
    if (Take("<font color=\"")) {
      std::string c = ColourAndQuote();
      if (!Take(">")) Fail("font colour tag not closed", Pos());
      return Open(Color, std::move(c));
    }
    if (Take("<span style=\"background-color: ")) {
      std::string c = ColourAndQuote();
      if (!Take(">")) Fail("span tag not closed", Pos());
      return Open(Span, std::move(c));
    }
    if (Take("<font  ")) {
      if (Take("size=\"")) {
        if (at_ >= h_.size() || h_[at_] < '1' || h_[at_] > '7') Fail("bad font size", Pos());
        ++at_;
        if (!Take("\" ")) Fail("size not closed", Pos());
      }
      if (!Take("face=\"")) Fail("block font without face", Pos());
      face = Value();
      if (!Take(">")) Fail("block font tag not closed", Pos());
      return Open(Face);
    }
    Fail("unknown markup", Pos());
  }

  void Text(char c) {
    const Kind k = stack_.empty() ? Html : stack_.back().kind;
    if (!stack_.empty() && k == Title) {
      title += c;
    } else if (!stack_.empty() && k >= Face) {
      body += c;
      Look l{false, {}, false, {}, 0};
      for (const Elem& e : stack_) {
        if (e.kind == Span) l.span = true, l.bg = e.colour;
        if (e.kind == Color) l.font = true, l.fg = e.colour;
        if (e.kind >= B) l.styles |= 1u << (e.kind - B);
      }
      looks.push_back(std::move(l));
    } else if (c != '\r' && c != '\n') {
      Fail("text outside the block", Pos(), c);
    }
  }

  std::string_view h_;
  std::size_t at_ = 0;
  bool fragment_;
  bool sawHtml_ = false, sawFace_ = false;
  std::vector<Elem> stack_;
};

void Check(std::string_view html, const TOstrelExporter& w, const Model& m) {
  Parser p(html, w.CreateHTMLFragment());
  p.Run();
  if (!w.CreateHTMLFragment() && p.title != w.Title()) Fail("title not given back");
  if (p.face != WithGenericFamily(w.Font().Name)) Fail("face not given back");
  if (p.body != m.text) {
    std::size_t i = 0;
    while (i < p.body.size() && i < m.text.size() && p.body[i] == m.text[i]) ++i;
    Fail("text not given back; first difference at", static_cast<long long>(i),
         static_cast<long long>(p.body.size()) - static_cast<long long>(m.text.size()));
  }
  for (std::size_t i = 0; i < m.looks.size(); ++i) {
    const Expected& e = m.looks[i];
    if (!e.token) continue;
    const Parser::Look& l = p.looks[i];
    const auto at = static_cast<long long>(i);
    if (l.span != e.span || (e.span && l.bg != e.bg)) Fail("background wrong at byte", at);
    if (e.space) continue;
    if (l.font != e.font || (e.font && l.fg != e.fg)) Fail("text colour wrong at byte", at);
    if (l.styles != e.styles) Fail("style wrong at byte", at, l.styles);
  }
}

// The lines' text as the model gives it (the HTML writer's CR LF line ends,
// a line holds no LF), each line ending in LF.
std::string LinesWithLf(std::string_view model) {
  std::string text;
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (model[i] == '\r' && i + 1 < model.size() && model[i + 1] == '\n') continue;
    text += model[i];
  }
  return text;
}

// Where the screen's text (shown control bytes read back as bytes) first
// differs from the expected text; npos when it does not. In UTF-8 the
// terminal writer shows U+0080-U+009F like the lone byte of the same value,
// so the screen may lack the 0xC2 of such a character.
std::size_t ScreenDiffers(std::string_view screen, std::string_view expected, bool utf8) {
  std::size_t i = 0, j = 0;
  while (i < screen.size() && j < expected.size()) {
    if (screen[i] == expected[j]) {
      ++i, ++j;
    } else if (utf8 && static_cast<unsigned char>(expected[j]) == 0xC2 && j + 1 < expected.size() &&
               screen[i] == expected[j + 1] && static_cast<unsigned char>(screen[i]) >= 0x80 &&
               static_cast<unsigned char>(screen[i]) < 0xA0) {
      ++j;
    } else {
      return j;
    }
  }
  return i == screen.size() && j == expected.size() ? std::string_view::npos : j;
}

// Checks the terminal writer's output against the exported lines.
void CheckAnsi(std::string_view out, std::string_view model, bool utf8) {
  std::string text;    // what the screen shows, control bytes read back
  bool shown = false;  // colour or style switched on
  const auto* p = reinterpret_cast<const unsigned char*>(out.data());
  for (std::size_t i = 0; i < out.size();) {
    const unsigned char c = p[i];
    const auto at = static_cast<long long>(i);
    if (c == 0x1B) {
      // A shown control byte: reverse video, caret notation, reverse off.
      const std::string_view rest = out.substr(i);
      if (rest.starts_with("\x1b[7m")) {
        std::size_t j = 4;
        unsigned high = 0;
        if (rest.substr(j, 2) == "M-") high = 0x80, j += 2;
        // A Shift-JIS lead byte from 0xE0 without its character: "M-" and
        // the byte less 0x80.
        if (!utf8 && high && rest.size() >= j + 6 && rest[j] >= '`' && rest[j] <= '|' &&
            rest.substr(j + 1, 5) == "\x1b[27m") {
          text += static_cast<char>(0x80 + rest[j]);
          i += j + 6;
          continue;
        }
        if (rest.size() < j + 7 || rest[j] != '^' || rest.substr(j + 2, 5) != "\x1b[27m")
          Fail("reverse video that is not a shown control byte", at);
        const auto k = static_cast<unsigned char>(rest[j + 1]);
        const unsigned byte = high | (k == '?' ? 0x7Fu : k - 0x40u);
        if (k != '?' && (k < 0x40 || k > 0x5F)) Fail("bad caret notation", at, k);
        text += static_cast<char>(byte);
        i += j + 7;
        continue;
      }
      std::size_t j = i + 1;
      if (j >= out.size() || out[j] != '[') Fail("escape that is no SGR sequence", at);
      const std::size_t from = ++j;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
      if (j >= out.size() || out[j] != 'm') Fail("escape that is no SGR sequence", at);
      shown = out.substr(from, j - from) != "0";
      i = j + 1;
      continue;
    }
    if (c == '\n' && shown) Fail("a line ends with colour or style on", at);
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) Fail("raw control byte", at, c);
    if (!utf8 && c >= 0x80) {
      // As a terminal reading Shift-JIS: a lead byte and a trail byte are one
      // character; any other byte 0x80 to 0x9F is a C1 control.
      const unsigned t = i + 1 < out.size() ? p[i + 1] : 0;
      if (IsShiftJisLead(c) && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))) {
        text.append(out.substr(i, 2));
        i += 2;
        continue;
      }
      if (IsShiftJisLead(c)) Fail("lone Shift-JIS lead byte", at, c);
      if (c < 0xA0) Fail("raw C1 byte", at, c);
    }
    if (utf8 && c >= 0x80) {
      const std::size_t n = ValidUtf8Sequence(p + i, out.size() - i);
      if (n == 0 && c < 0xA0) Fail("raw C1 byte", at, c);
      if (n == 2 && c == 0xC2 && p[i + 1] < 0xA0) Fail("raw C1 character", at, p[i + 1]);
      if (n > 1) {
        text.append(out.substr(i, n));
        i += n;
        continue;
      }
    }
    text += static_cast<char>(c);
    ++i;
  }
  // The text the scanner saw (up to a NUL).
  if (const std::size_t at = ScreenDiffers(text, LinesWithLf(model), utf8); at != std::string::npos)
    Fail("terminal text not given back; first difference at", static_cast<long long>(at));
}

bool IsControl(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
}

// A valid UTF-8 sequence at p (n bytes) of a C1 control or a noncharacter.
bool IsRefusedSequence(const unsigned char* p, std::size_t n) {
  std::uint32_t cp = 0;
  if (n == 2) cp = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
  if (n == 3) cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  if (n == 4)
    cp = (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
  if (n < 2) return false;
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFEu) == 0xFFFEu;
}

// Checks an attribute value of the html5 writer's span or block.
void CheckHtml5Attribute(std::string_view name, std::string_view value) {
  if (value.find_first_of("<>&\"'") != std::string_view::npos) Fail("html5 attribute value");
  if (name == "class") {
    // One or more names, each "corvane", "cv-line" or "cv-<name>".
    for (std::size_t at = 0; at <= value.size();) {
      std::size_t end = value.find(' ', at);
      if (end == std::string_view::npos) end = value.size();
      const std::string_view one = value.substr(at, end - at);
      at = end + 1;
      if (one == "corvane" || one == "cv-line") continue;
      if (!one.starts_with("cv-") || one.size() == 3 || one.back() == '-') Fail("html5 class name");
      for (const char c : one.substr(3))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
          Fail("html5 class name");
    }
  } else if (name == "id") {
    // A numbered line's anchor: L and its number.
    if (value.size() < 2 || value[0] != 'L' ||
        value.find_first_not_of("0123456789", 1) != std::string_view::npos)
      Fail("html5 line id");
  } else if (name == "aria-hidden") {
    if (value != "true") Fail("html5 aria-hidden value");
  } else if (name != "style") {
    Fail("foreign html5 attribute");
  }
}

// Reads the html5 writer's output strictly and compares its text with the
// model's.
void CheckHtml5(std::string_view out, std::string_view model, bool document, bool utf8) {
  std::size_t at = 0;
  if (document) {
    const std::string_view head = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"";
    if (!out.starts_with(head)) Fail("html5 document start");
    const std::size_t title = out.find("<title>"), titleEnd = out.find("</title>");
    if (title == std::string_view::npos || titleEnd == std::string_view::npos || titleEnd < title)
      Fail("html5 title");
    if (out.substr(title + 7, titleEnd - title - 7).find_first_of("<>") != std::string_view::npos)
      Fail("markup in the html5 title");
    const std::size_t body = out.find("</head>\n<body>\n", titleEnd);
    if (body == std::string_view::npos) Fail("html5 body");
    if (out.substr(titleEnd, 9) != "</title>\n") Fail("html5 title end");
    const std::string_view rest = out.substr(titleEnd + 9, body - titleEnd - 9);
    if (!rest.empty() && (!rest.starts_with("<style>\n") || !rest.ends_with("</style>\n") ||
                          rest.substr(8, rest.size() - 17).find('<') != std::string_view::npos))
      Fail("html5 head holds more than a stylesheet");
    at = body + 15;
  }
  const std::string_view tail = document ? "</code></pre>\n</body>\n</html>\n" : "</code></pre>\n";
  if (!out.ends_with(tail)) Fail("html5 end");
  const std::string_view block = out.substr(at, out.size() - tail.size() - at);
  // Numbered lines mark the block with a class of its own.
  const std::string_view start = block.starts_with("<pre class=\"corvane cv-numbered\"")
                                     ? "<pre class=\"corvane cv-numbered\""
                                     : "<pre class=\"corvane\"";
  if (!block.starts_with(start)) Fail("html5 block start");
  const std::size_t code = block.find("><code>");
  if (code == std::string_view::npos) Fail("html5 code element");
  // The block's own attributes.
  const std::size_t after = start.size();
  if (block.substr(after, code - after) != "" &&
      (!block.substr(after, code - after).starts_with(" style=\"") || block[code - 1] != '"'))
    Fail("html5 block attributes");

  // Inside the code element: spans and text.
  std::string text;           // U+FFFD references as 0x01, which cannot occur raw
  int depth = 0, hidden = 0;  // open spans; depth of a hidden one (0: none)
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  for (std::size_t i = code + 7; i < block.size();) {
    const auto pos = static_cast<long long>(i);
    if (block.substr(i).starts_with("</span>")) {
      if (depth == 0) Fail("html5 span closed that is not open", pos);
      if (hidden == depth) hidden = 0;
      --depth;
      i += 7;
      continue;
    }
    if (block.substr(i).starts_with("<span ")) {
      const std::size_t end = block.find('>', i);
      if (end == std::string_view::npos) Fail("html5 tag not ended", pos);
      std::string_view attrs = block.substr(i + 5, end - i - 5);
      bool hides = false;
      while (!attrs.empty()) {
        if (attrs[0] != ' ') Fail("html5 attribute syntax", pos);
        const std::size_t eq = attrs.find("=\"");
        if (eq == std::string_view::npos) Fail("html5 attribute syntax", pos);
        const std::size_t close = attrs.find('"', eq + 2);
        if (close == std::string_view::npos) Fail("html5 attribute syntax", pos);
        const std::string_view name = attrs.substr(1, eq - 1);
        CheckHtml5Attribute(name, attrs.substr(eq + 2, close - eq - 2));
        hides = hides || name == "aria-hidden";
        attrs.remove_prefix(close + 1);
      }
      ++depth;
      if (hides && !hidden) hidden = depth;
      i = end + 1;
      continue;
    }
    if (p[i] == '<' || p[i] == '>') Fail("html5 markup other than spans", pos);
    if (p[i] == '\n' && depth) Fail("html5 span across a line break", pos);
    if (p[i] == '&') {
      static constexpr std::string_view kEntities[][2] = {
          {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#xFFFD;", "\x01"}};
      bool known = false;
      for (const auto& [entity, value] : kEntities)
        if (block.substr(i).starts_with(entity)) {
          if (!hidden) text += value;
          i += entity.size();
          known = true;
          break;
        }
      if (!known) Fail("html5 entity", pos);
      continue;
    }
    if (IsControl(p[i])) Fail("raw control byte in html5", pos, p[i]);
    if (!hidden) text += static_cast<char>(p[i]);
    ++i;
  }
  if (depth) Fail("html5 span left open");

  // The text: every control character became U+FFFD, and in UTF-8 so may
  // a C1 control or noncharacter that one token held whole.
  const std::string want = LinesWithLf(model);
  const auto* w = reinterpret_cast<const unsigned char*>(want.data());
  std::size_t i = 0, j = 0;
  for (; i < text.size() && j < want.size(); ++i) {
    if (text[i] != '\x01') {
      if (text[i] != want[j]) Fail("html5 text not given back at", static_cast<long long>(j));
      ++j;
      continue;
    }
    if (IsControl(w[j])) {
      ++j;
      continue;
    }
    const std::size_t n = utf8 ? ValidUtf8Sequence(w + j, want.size() - j) : 0;
    if (!IsRefusedSequence(w + j, n))
      Fail("html5 U+FFFD for a character", static_cast<long long>(j));
    j += n;
  }
  if (i != text.size() || j != want.size()) Fail("html5 text length", static_cast<long long>(i));
}

// Reads the RTF writer's text back (paragraphs as LF, tabs, Unicode
// escapes as their units, formatting left out) and compares it with the
// model's lines as the codec decodes them.
void CheckRtf(std::string_view out, std::string_view header, std::string_view model,
              Encoding encoding) {
  int depth = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 0x80 || (c < 0x20 && c != '\n')) Fail("RTF byte that is not plain ASCII", i, c);
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) Fail("RTF group closed that is not open", i);
    if (depth == 0 && i + 2 < out.size()) Fail("RTF text after the document", i);
  }
  if (depth) Fail("RTF group left open");
  if (!out.starts_with(header) || !out.ends_with("}\n")) Fail("RTF document shape");
  const std::string_view body = out.substr(header.size(), out.size() - header.size() - 2);
  std::u16string text;
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == '{' || c == '}') Fail("RTF group in the text", i);
    if (c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      text += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    if (i + 1 < body.size() && (body[i + 1] == '\\' || body[i + 1] == '{' || body[i + 1] == '}')) {
      text += static_cast<char16_t>(body[i + 1]);
      i += 2;
      continue;
    }
    std::size_t j = i + 1;
    while (j < body.size() && body[j] >= 'a' && body[j] <= 'z') ++j;
    const std::string_view word = body.substr(i + 1, j - i - 1);
    if (word.empty()) Fail("RTF control symbol", i);
    const bool negative = j < body.size() && body[j] == '-';
    if (negative) ++j;
    long number = 0;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9')
      number = number * 10 + (body[j++] - '0');
    if (word == "u") {
      if (j >= body.size() || body[j] != '?') Fail("RTF Unicode escape without its fallback", i);
      text += static_cast<char16_t>(negative ? -number : number);
      i = j + 1;
      continue;
    }
    if (j < body.size() && body[j] == ' ') ++j;
    if (word == "par") text += u'\n';
    if (word == "tab") text += u'\t';
    i = j;
  }
  // Decoded character by character as the scanners cut them (in Shift-JIS
  // a lead byte takes the next byte of its line, whatever it is).
  const TextCodec codec(encoding);
  const std::string lines = LinesWithLf(model);
  std::u16string want;
  for (std::size_t i = 0; i < lines.size();) {
    std::size_t n = lines.size() - i;
    if (encoding == Encoding::ShiftJis)
      n = IsShiftJisLead(static_cast<unsigned char>(lines[i])) && i + 1 < lines.size() &&
                  lines[i + 1] != '\n'
              ? 2
              : 1;
    want += codec.Decode(std::string_view(lines).substr(i, n));
    i += n;
  }
  for (char16_t& c : want)
    if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0x7F) c = 0xFFFD;
  if (text != want) {
    std::size_t i = 0;
    while (i < text.size() && i < want.size() && text[i] == want[i]) ++i;
    for (const std::u16string* s : {&text, &want}) {
      for (std::size_t k = i > 4 ? i - 4 : 0; k < s->size() && k < i + 8; ++k)
        std::fprintf(stderr, "%04X ", static_cast<unsigned>((*s)[k]));
      std::fprintf(stderr, "\n");
    }
    Fail("RTF text not given back; first difference at", static_cast<long long>(i));
  }
}

// Exports the lines with a format writer set up as the HTML writer is,
// checks that streaming gives the same bytes, and returns the output.
// The LaTeX body: one line per line exported between the environment's
// lines; no command but the writer's own macros, braces balanced within
// each line, no control character, valid UTF-8.
void CheckLatex(std::string_view out, std::size_t lines) {
  if (!IsValidUtf8(out)) Fail("latex: not UTF-8");
  const std::string_view begin = "\\begin{Verbatim}[commandchars=\\\\\\{\\},formatcom=\\CvBlock]\n";
  const std::size_t start = out.find(begin);
  const std::size_t end = out.rfind("\\end{Verbatim}\n");
  if (start == std::string_view::npos || end == std::string_view::npos || end < start)
    Fail("latex: no Verbatim environment");
  const std::string_view body = out.substr(start + begin.size(), end - start - begin.size());
  std::size_t count = 0;
  int depth = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\n') {
      if (depth != 0) Fail("latex: braces open across a line break");
      ++count;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth < 0) Fail("latex: a brace closes what is not open");
    } else if (c == '\\') {
      static constexpr std::string_view kMacros[] = {"CvS{",  "CvB{}", "CvL{}", "CvR{}",
                                                     "CvQ{}", "CvG{}", "CvU{",  "CvN{"};
      bool known = false;
      for (const std::string_view m : kMacros) known = known || body.substr(i + 1, m.size()) == m;
      if (!known) Fail("latex: a command the writer does not write");
    } else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
      Fail("latex: a control character");
    } else if (c == '\t') {
      Fail("latex: a tab left unexpanded");
    }
  }
  if (count != lines) Fail("latex: not one line per line");
}

// The SVG: only the writer's elements, each <text> a line, no control
// character, valid UTF-8.
void CheckSvg(std::string_view out, std::size_t lines) {
  if (!IsValidUtf8(out)) Fail("svg: not UTF-8");
  std::size_t texts = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
      Fail("svg: a control character or tab");
    if (c == '&') {
      const std::string_view rest = out.substr(i);
      if (!rest.starts_with("&amp;") && !rest.starts_with("&lt;") && !rest.starts_with("&gt;"))
        Fail("svg: an entity the writer does not write");
    }
    if (c != '<') continue;
    static constexpr std::string_view kTags[] = {
        "<?xml ",  "<svg ",    "</svg>",
        "<rect ",  "<text ",   "</text>",
        "<tspan ", "</tspan>", "<style>text{white-space:pre}</style>",
        "</style>"};
    bool known = false;
    for (const std::string_view t : kTags) known = known || out.substr(i, t.size()) == t;
    if (!known) Fail("svg: an element the writer does not write");
    texts += out.substr(i, 6) == "<text ";
  }
  if (texts != lines) Fail("svg: not one text per line");
}

std::string ExportWith(TCustomExporter& writer, const TOstrelExporter& w, TFont& font,
                       TCustomScanner& scanner, const std::vector<std::string_view>& views) {
  writer.SetUseBackground(w.UseBackground());
  writer.SetColor(w.Color());
  writer.SetFont(&font);
  writer.SetTitle(w.Title());
  writer.SetHighlighter(&scanner);
  writer.SetTextEncoding(w.TextEncoding());
  if (writer.ExportLines(views) != ExportResult::Done) Fail("format export ends otherwise");
  std::string whole(writer.Buffer());
  std::string pieces;
  writer.BeginStream([&](std::string_view piece) { pieces.append(piece); }, 5);
  for (const std::string_view l : views) writer.StreamLine(l);
  writer.EndStream();
  if (pieces != whole) Fail("streamed format export differs");
  return whole;
}

long long Coordinate(std::uint8_t b) {
  const auto v = static_cast<std::int8_t>(b);
  return v == 127 ? LLONG_MAX : v == -128 ? LLONG_MIN : v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TScannerCatalogue catalogue;
  static const std::vector<TCustomScanner*> scanners = [] {
    std::vector<TCustomScanner*> v;
    for (std::size_t i = 0; i < catalogue.Owner().ComponentCount(); ++i)
      if (auto* s = dynamic_cast<TCustomScanner*>(catalogue.Owner().Component(i))) v.push_back(s);
    return v;
  }();
  static TPlanScanner planned;

  Reader in{data, size};
  const std::uint8_t flags = in.Byte();
  const std::uint8_t sizeByte = in.Byte();
  const std::uint8_t colours = in.Byte();
  const std::string title = in.Bytes(in.Byte() % 16);
  const std::string faceName = in.Bytes(in.Byte() % 16);

  TCustomScanner& scanner = (flags & 8) ? *scanners[(sizeByte >> 3) % scanners.size()] : planned;
  const Encoding encoding = (flags & 4) ? Encoding::Utf8 : Encoding::ShiftJis;
  scanner.SetTextEncoding(encoding);
  // Either syntax level (a scanner without a current one stays classic).
  scanner.SetSyntax((colours & 1) ? SyntaxLevel::Current : SyntaxLevel::Classic);
  const int attributeCount = in.Byte() % 16;
  for (int i = 0; i < scanner.AttributeCount(); ++i) {
    TTokenAttributes* a = scanner.AttributeAt(i);
    a->SetForeground(clNone);
    a->SetBackground(clNone);
    a->SetStyle(0);
  }
  for (int i = 0; i < attributeCount; ++i) {
    const std::uint8_t fg = in.Byte(), bg = in.Byte(), style = in.Byte();
    if (TTokenAttributes* a = scanner.AttributeAt(i % scanner.AttributeCount())) {
      a->SetForeground(kPalette[fg % 16]);
      a->SetBackground(kPalette[bg % 16]);
      a->SetStyle(style);
    }
  }
  planned.SetPlan(in.Bytes(in.Byte() % 32));
  long long coords[4] = {};
  if (flags & 16)
    for (long long& c : coords) c = Coordinate(in.Byte());

  std::vector<std::string> lines;
  const std::string_view text = in.Rest();
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<std::string_view> views(lines.begin(), lines.end());

  TFont font;
  font.Name = faceName;
  font.Color = kPalette[colours >> 4];
  const auto configure = [&](TOstrelExporter& writer, TCustomScanner& with) {
    writer.SetCreateHTMLFragment(flags & 1);
    writer.SetUseBackground(flags & 2);
    writer.SetColor(kPalette[colours % 16]);
    writer.SetFont(&font);
    writer.SetTitle(title);
    writer.SetHTMLFontSize(static_cast<THTMLFontSize>(sizeByte % 8));
    writer.SetHighlighter(&with);
    writer.SetTextEncoding(encoding);
  };
  TOstrelExporter w;
  configure(w, scanner);

  if (flags & 16) {
    // The range as the engine cuts it: 1-based columns and lines.
    const auto count = static_cast<long long>(lines.size());
    TBufferCoord start{coords[1], coords[0]}, stop{coords[3], coords[2]};
    const std::string before(w.Buffer());
    const ExportResult r = w.ExportLineRange(views, start, stop);
    bool abort = start.Line > count || start.Line > stop.Line;
    std::vector<std::string> cut;
    if (!abort) {
      const long long first = std::max(start.Line, 1LL);
      const long long last = std::clamp(stop.Line, 1LL, count);
      const auto length = [&](long long l) {
        return static_cast<long long>(lines[static_cast<std::size_t>(l - 1)].size());
      };
      const long long stopChar = std::clamp(stop.Char, 1LL, length(last) + 1);
      const long long startChar = std::clamp(start.Char, 1LL, length(first) + 1);
      abort = first == last && startChar >= stopChar;
      for (long long l = first; l <= last && !abort; ++l) {
        std::string t = lines[static_cast<std::size_t>(l - 1)];
        if (l == last) t.resize(static_cast<std::size_t>(stopChar - 1));
        if (l == first) t.erase(0, static_cast<std::size_t>(startChar - 1));
        cut.push_back(std::move(t));
      }
    }
    if ((r == ExportResult::Aborted) != abort) Fail("line range export ends otherwise", abort);
    if (abort) {
      if (w.Buffer() != before) Fail("an aborted export touched the buffer");
    } else {
      Check(w.Buffer(), w, Predict(scanner, w, cut));
    }
  }

  // All lines are one range, so a single empty line is nothing to export.
  const bool nothing = lines.size() == 1 && lines[0].empty();
  if ((w.ExportLines(views) == ExportResult::Aborted) != nothing)
    Fail("export of every line ends otherwise", nothing);
  if (nothing) return 0;
  const std::string whole(w.Buffer());
  Check(whole, w, Predict(scanner, w, lines));

  // Streaming gives the same bytes.
  std::string streamed;
  w.BeginStream([&](std::string_view piece) { streamed.append(piece); });
  for (const std::string& l : lines) {
    if (flags & 32)
      w.StreamTerminatedLine(l);
    else
      w.StreamLine(l);
  }
  w.EndStream();
  if (streamed != whole)
    Fail("streamed export differs", static_cast<long long>(streamed.size()),
         static_cast<long long>(whole.size()));

  // On two threads, in parts of a few bytes, so that parts start in states
  // other than the guess: the same bytes again.
  if (flags & 8) {
    static const TScannerCatalogue twins[2];
    TOstrelExporter partWriters[2];
    std::vector<TCustomExporter*> writers;
    for (int i = 0; i < 2; ++i) {
      TCustomScanner* twin = twins[i].Instance(scanner.Name());
      twin->SetSyntax(scanner.Syntax());
      for (int a = 0; a < scanner.AttributeCount(); ++a)
        twin->AttributeAt(a)->Assign(*scanner.AttributeAt(a));
      twin->SetTextEncoding(encoding);
      configure(partWriters[i], *twin);
      writers.push_back(&partWriters[i]);
    }
    std::string split;
    w.BeginStream([&](std::string_view piece) { split.append(piece); });
    {
      ParallelExport parallel(w, writers, 1 + title.size() % 8);
      for (const std::string& l : lines) parallel.Line(l);
      parallel.Finish();
    }
    w.EndStream();
    if (split != whole) Fail("export on several threads differs");
  }

  FormatOptions options;
  options.palette = static_cast<FormatOptions::Palette>(colours % 3);
  options.background =
      (flags & 64) ? FormatOptions::Background::Dark : FormatOptions::Background::Light;
  // Every other input asks for 4.5:1 and distinct colours, as a theme does.
  options.ansiDistinctColors = colours / 3 % 2;
  options.ansiMinContrast = options.ansiDistinctColors ? 4.5 : kAnsiMinContrast;
  TAnsiWriter ansi(options);
  ansi.SetUseBackground(flags & 2);
  ansi.SetColor(w.Color());
  ansi.SetFont(&font);
  ansi.SetHighlighter(&scanner);
  ansi.SetTextEncoding(encoding);
  if (ansi.ExportLines(views) != ExportResult::Done) Fail("terminal export ends otherwise");
  const std::string terminal(ansi.Buffer());
  CheckAnsi(terminal, Predict(scanner, w, lines).text, encoding == Encoding::Utf8);
  std::string pieces;
  ansi.BeginStream([&](std::string_view piece) { pieces.append(piece); }, 5);
  for (const std::string& l : lines) ansi.StreamLine(l);
  ansi.EndStream();
  if (pieces != terminal) Fail("streamed terminal export differs");

  const std::string model = Predict(scanner, w, lines).text;
  FormatOptions html5Options;
  html5Options.full = !(flags & 1);
  html5Options.inlineStyles = flags & 128;
  html5Options.lineNumbers = flags & 64;
  html5Options.tabWidth = sizeByte % 9;
  THtml5Writer html5(html5Options);
  CheckHtml5(ExportWith(html5, w, font, scanner, views), model, html5Options.full,
             encoding == Encoding::Utf8);

  TRtfWriter rtf;
  const std::string document = ExportWith(rtf, w, font, scanner, views);
  CheckRtf(document, rtf.Header(), model, encoding);

  TLatexWriter latex(html5Options);
  CheckLatex(ExportWith(latex, w, font, scanner, views), views.size());
  TSvgWriter svg(html5Options);
  CheckSvg(ExportWith(svg, w, font, scanner, views), views.size());
  return 0;
}

// libFuzzer target over the export engine and the HTML writer.
//
// Input: byte 0 holds the options (background on or off, fragment or
// document, encoding, font size), bytes 1-27 the colours and styles of nine
// attributes, the rest is text: the first line is the title, the others are
// exported. A token ends after a byte that is a multiple of 5 or at a change
// between blanks and other bytes; its first byte picks its attribute (or
// none).
//
// Checked: the output parses with a strict parser of the writer's markup,
// elements are balanced and properly nested, only the writer's elements and
// attributes appear, no "<", ">", "&" or double quote of the input appears
// unescaped, and the text recovered from the document equals the input.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/scanner.h"
#include "export/html_writer.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

namespace {

constexpr int kAttributes = 9;

class TokenScanner : public TCustomScanner {
 public:
  TokenScanner() {
    for (int i = 0; i < kAttributes; ++i) attributes[i] = AddAttribute("A" + std::to_string(i));
  }
  TTokenAttributes* DefaultAttribute(int) const override { return nullptr; }
  bool AtEndOfLine() const override { return tokenPos_ == run_ && line_[run_] == '\0'; }
  void Next() override {
    tokenPos_ = run_;
    const char first = line_[run_];
    if (first == '\0') return;
    const bool blank = first == ' ';
    while (line_[run_] != '\0' && (line_[run_] == ' ') == blank) {
      const auto c = static_cast<unsigned char>(line_[run_++]);
      if (c % 5 == 0) break;
    }
    const auto pick = static_cast<unsigned char>(first) % (kAttributes + 1);
    attribute_ = pick < kAttributes ? attributes[pick] : nullptr;
  }
  int TokenKind() const override { return 0; }
  std::string_view TokenKindName(int) const override { return "Token"; }
  TTokenAttributes* TokenAttribute() const override { return attribute_; }

  std::array<TTokenAttributes*, kAttributes> attributes{};

 private:
  TTokenAttributes* attribute_ = nullptr;
};

TColor ColorOf(std::uint8_t b) {
  static constexpr TColor kColors[] = {
      clNone, clWindow, clWindowText, clBlack, 0x0000FF, 0x00FFFF, 0x800000, 0x123456,
      // A system colour beyond the table, and stray high bits.
      static_cast<TColor>(0xFF00001Fu), static_cast<TColor>(0x7F00FF00u)};
  return kColors[b % std::size(kColors)];
}

// A strict reader of what the writer writes.
class MarkupReader {
 public:
  explicit MarkupReader(std::string_view html) : html_(html) {}

  // Reads everything; returns the text inside <code> and the title.
  void Read(bool document) {
    while (pos_ < html_.size()) {
      const char c = html_[pos_];
      if (c == '<') {
        Tag();
      } else if (c == '&') {
        Entity();
      } else {
        if (c == '>' || c == '"') Fail("a markup character of the text is not escaped");
        Text(std::string_view(&html_[pos_], 1));
        ++pos_;
      }
    }
    if (!stack_.empty()) Fail("an element is not closed");
    if (!sawCode_) Fail("no code element");
    if (document != sawHtml_) Fail("document elements where they do not belong, or missing");
  }

  std::string code, title;

 private:
  void Text(std::string_view t) {
    if (inTitle_) {
      title.append(t);
    } else if (inCode_) {
      code.append(t);
    } else if (t != "\r" && t != "\n") {
      Fail("text outside the code element");
    }
  }

  void Entity() {
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    for (const auto& [name, ch] : kEntities)
      if (html_.substr(pos_, name.size()) == name) {
        Text(std::string_view(&ch, 1));
        pos_ += name.size();
        return;
      }
    Fail("a bare ampersand");
  }

  // A quoted colour value: "#RRGGBB".
  static bool IsColor(std::string_view v) {
    if (v.size() != 9 || v[0] != '"' || v[1] != '#' || v[8] != '"') return false;
    for (char c : v.substr(2, 6))
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
  }

  void Tag() {
    const std::size_t end = html_.find('>', pos_);
    if (end == std::string_view::npos) Fail("a tag without end");
    const std::string_view tag = html_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    if (tag.find('<') != std::string_view::npos) Fail("a tag inside a tag");
    if (!tag.empty() && tag[0] == '/') {
      const std::string_view name = tag.substr(1);
      if (stack_.empty() || stack_.back() != name) Fail("elements closed out of order");
      stack_.pop_back();
      if (name == "code") inCode_ = false;
      if (name == "title") inTitle_ = false;
      return;
    }
    const std::size_t blank = tag.find(' ');
    const std::string_view name = tag.substr(0, blank);
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : tag.substr(blank);
    if (name == "b" || name == "i" || name == "u" || name == "strike" || name == "pre" ||
        name == "code" || name == "html" || name == "head" || name == "title") {
      if (!rest.empty()) Fail("attributes on an element that has none");
      if (name == "code") {
        if (sawCode_) Fail("a second code element");
        sawCode_ = inCode_ = true;
      }
      if (name == "title") inTitle_ = true;
      if (name == "html") sawHtml_ = true;
      if ((name == "b" || name == "i" || name == "u" || name == "strike") && !inCode_)
        Fail("a style element outside the code");
    } else if (name == "font") {
      if (rest.starts_with(" color=")) {
        if (!IsColor(rest.substr(7))) Fail("a font colour that is not a colour");
        if (!inCode_) Fail("a font colour outside the code");
      } else {
        // The block's own font: size and face; the face is escaped text.
        const std::size_t face = rest.find(" face=\"");
        if (face == std::string_view::npos || rest.back() != '"')
          Fail("a font element without face");
        const std::string_view size = rest.substr(0, face);
        if (!(size == " " || (size.size() == 10 && size.starts_with("  size=\"") &&
                              size[8] >= '1' && size[8] <= '7' && size[9] == '"')))
          Fail("a font size that is not 1 to 7");
        const std::string_view value = rest.substr(face + 7, rest.size() - face - 8);
        if (value.find('"') != std::string_view::npos) Fail("a quote inside the face value");
      }
    } else if (name == "span") {
      if (!rest.starts_with(" style=\"background-color: #") || rest.size() != 34 ||
          !IsColor(std::string(1, '"') + std::string(rest.substr(26))))
        Fail("a span that is not a background colour");
      if (!inCode_) Fail("a span outside the code");
    } else if (name == "body") {
      if (rest.size() != 33 || !rest.starts_with(" text=") || !IsColor(rest.substr(6, 9)) ||
          rest.substr(15, 9) != " bgcolor=" || !IsColor(rest.substr(24, 9)))
        Fail("a body element with other attributes");
    } else {
      Fail("an element the writer does not write");
    }
    stack_.push_back(name);
  }

  std::string_view html_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> stack_;
  bool inCode_ = false, inTitle_ = false, sawCode_ = false, sawHtml_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TokenScanner scanner;
  static TOstrelExporter writer;
  constexpr std::size_t kHead = 1 + 3 * kAttributes;
  if (size < kHead) return 0;
  const std::uint8_t options = data[0];
  for (int i = 0; i < kAttributes; ++i) {
    scanner.attributes[i]->SetForeground(ColorOf(data[1 + 3 * i]));
    scanner.attributes[i]->SetBackground(ColorOf(data[2 + 3 * i]));
    scanner.attributes[i]->SetStyle(data[3 + 3 * i] & 15);
  }
  writer.SetHighlighter(&scanner);
  writer.SetUseBackground(options & 1);
  const bool document = (options & 2) == 0;
  writer.SetCreateHTMLFragment(!document);
  writer.SetTextEncoding((options & 4) ? Encoding::Utf8 : Encoding::ShiftJis);
  writer.SetHTMLFontSize(static_cast<THTMLFontSize>((options >> 3) & 7));
  writer.SetColor(ColorOf(options >> 6));

  // Lines end at LF; a NUL would end a line for the scanner, so the text
  // keeps none.
  std::string text(reinterpret_cast<const char*>(data + kHead), size - kHead);
  for (char& c : text)
    if (c == '\0') c = '\x01';
  std::vector<std::string_view> lines;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    lines.push_back(std::string_view(text).substr(begin, end - begin));
    begin = end + 1;
  }
  const std::string title(lines.front());
  writer.SetTitle(title);
  TFont font;
  font.Name = title;  // user text reaches the face attribute too
  writer.SetFont(&font);
  lines.erase(lines.begin());
  if (lines.empty()) return 0;

  if (writer.ExportLines(lines) != ExportResult::Done) {
    // Only a single empty line is nothing to export.
    if (lines.size() == 1 && lines[0].empty()) return 0;
    Fail("an export of lines was aborted");
  }
  const std::string html(writer.Buffer());
  MarkupReader reader(html);
  reader.Read(document);
  std::string expected;
  for (std::string_view line : lines) {
    expected.append(line);
    expected.append("\r\n");
  }
  expected.append("\r\n");  // the footer's break before </code>
  if (reader.code != expected) Fail("the text read back differs from the input");
  if (document && reader.title != (title.empty() ? "Untitled" : title))
    Fail("the title read back differs");

  // Streaming gives the same bytes.
  std::string streamed;
  writer.BeginStream([&](std::string_view piece) { streamed.append(piece); });
  for (std::string_view line : lines) writer.StreamLine(line);
  writer.EndStream();
  if (streamed != html) Fail("the streamed export differs from the buffered one");
  return 0;
}

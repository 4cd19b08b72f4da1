/*
 * Reads and writes themes as INI-like text. ReadThemeFile loads a file and passes it to
 * ReadThemeText, which walks the text once, line by line; the latest section header decides how
 * the keys after it are understood. The first problem ends the reading with a ThemeFileError that
 * names the source and, where known, the line and key. Page colours are collected apart and
 * settled only after the last line, because the fallbacks depend on other keys and Classic may
 * come late. WriteThemeText writes the same sections and keys that the reader accepts.
 */
#include "themes/theme_file.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>

#include "core/file_io.h"
#include "core/ini_file.h"

namespace corvane {

namespace {

// Only narrows the view, so the result points into the caller's text and lives no longer than it.
// A string of nothing but blanks comes back empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Folds A to Z only, independent of the locale; bytes above ASCII pass unchanged, so such letters
// match only when they are the same bytes.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameText(std::string_view a, std::string_view b) {
  // Comes first because the loop indexes b by a's length.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Text from a file, shown in a message: short, and control bytes visible,
// so a binary file cannot fill or drive the terminal.
std::string Shown(std::string_view text) {
  // Counts bytes of the input, not of the result: an escaped byte takes four characters, so 40
  // control bytes give 160 characters before the dots.
  constexpr std::size_t kMax = 40;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
    // Unsigned, since a negative char would pass for a control byte with a wrong value and index
    // kHex out of range. Byte 0xEF gives c >> 4 = 14 and c & 15 = 15, shown as \xEF.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  // Text of exactly 40 bytes is shown whole, without dots.
  if (text.size() > kMax) out += "...";
  return out;
}

// A word's place is its bit number: bold 1, italic 2, underline 4, strikeout 8. Reader::Style and
// StyleWords both rely on this, so the order must stay that of the TFontStyles bits.
constexpr std::string_view kStyleWords[] = {"bold", "italic", "underline", "strikeout"};

// Parses single values and words the errors. It remembers only the source's name, as a view that
// must outlive it; line and key come with each call.
class Reader {
 public:
  explicit Reader(std::string_view source) : source_(source) {}

  [[noreturn]] void Fail(long line, std::string_view key, const std::string& what) const {
    std::string m = "\"" + std::string(source_) + "\"";
    if (line > 0) m += ", line " + std::to_string(line);
    if (!key.empty()) m += ", key \"" + Shown(key) + "\"";
    throw ThemeFileError(m + ": " + what);
  }

  // Accepts exactly # and six hex digits, in either case; "#FFF" is refused. With noneAllowed the
  // word none gives clNone, which is allowed for classes and attributes but not for the page,
  // which has nothing to fall back on.
  TColor Color(long line, std::string_view key, std::string_view value, bool noneAllowed) const {
    if (noneAllowed && SameText(value, "none")) return clNone;
    std::uint32_t rgb = 0;
    // The length is tested first, so value[0] is not read from an empty value.
    bool ok = value.size() == 7 && value[0] == '#';
    for (std::size_t i = 1; ok && i < 7; ++i) {
      const char c = Lower(value[i]);
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) ok = false;
      // After a bad digit rgb holds rubbish, but ok is false by then: the loop stops and Fail
      // throws before rgb is used.
      rgb = rgb << 4 | static_cast<std::uint32_t>(digit);
    }
    if (!ok)
      Fail(line, key,
           "\"" + Shown(value) + "\" is not a colour; write #RRGGBB" +
               (noneAllowed ? " or none" : ""));
    // #RRGGBB to 0x00BBGGRR.
    return static_cast<TColor>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
  }

  TFontStyles Style(long line, std::string_view key, std::string_view value) const {
    // Stands for no style only as the whole value; in "bold none" the word none is looked up like
    // any other and refused.
    if (SameText(Trim(value), "none")) return 0;
    TFontStyles style = 0;
    bool any = false;
    std::size_t i = 0;
    // Each pass skips separators and takes one word. "bold, italic" gives 1 | 2 = 3; a repeated
    // word sets the same bit again and does no harm.
    while (i < value.size()) {
      while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == ',')) ++i;
      std::size_t end = i;
      while (end < value.size() && value[end] != ' ' && value[end] != '\t' && value[end] != ',')
        ++end;
      // Only separators were left, as after a trailing comma.
      if (end == i) break;
      const std::string_view word = value.substr(i, end - i);
      bool known = false;
      for (std::size_t b = 0; b < 4; ++b)
        if (SameText(word, kStyleWords[b])) {
          style |= static_cast<TFontStyles>(1u << b);
          known = true;
        }
      if (!known)
        Fail(line, key,
             "\"" + Shown(word) +
                 "\" is not a style; write bold, italic, underline, strikeout or none");
      any = true;
      i = end;
    }
    // Reached by an empty value or one of commas alone: plain text has to be asked for with none.
    if (!any) Fail(line, key, "no style given; write bold, italic, underline, strikeout or none");
    return style;
  }

 private:
  std::string_view source_;
};

// What the current section's keys apply to. None lasts until the first header; Class and Attribute
// are handled alike, through the style pointer.
enum class SectionKind { None, Theme, Class, Attribute };

}  // namespace

// The reverse of Reader::Color: red is the low byte, so 0x004A1D8C gives "#8C1D4A". The top byte
// is dropped, so a caller has to test for clNone beforehand.
std::string ColorHex(TColor rgb) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto v = static_cast<std::uint32_t>(rgb);
  const unsigned bytes[3] = {v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF};
  std::string s = "#";
  for (const unsigned b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

// Lists the words in bit order, separated by spaces, in the form Reader::Style takes: 3 gives
// "bold italic", 0 gives "none".
std::string StyleWords(TFontStyles style) {
  std::string s;
  for (std::size_t b = 0; b < 4; ++b)
    if (style & (1u << b)) {
      if (!s.empty()) s += ' ';
      s += kStyleWords[b];
    }
  return s.empty() ? "none" : s;
}

Theme ReadThemeText(std::string_view text, std::string_view source) {
  const Reader r(source);
  Theme theme;
  bool sawTheme = false;
  long themeLine = 0;
  // Left empty until the key is seen, so that a missing colour can be told from one that was
  // given.
  std::optional<TColor> background, textColor, lineNumbers, lineNumbersBackground, highlight;
  SectionKind kind = SectionKind::None;
  // Points at the style being filled, in theme.classes or in the newest override. Adding an
  // override may move the earlier ones, so the pointer is set again right after each addition.
  ClassStyle* style = nullptr;
  std::set<std::string> sections;  // lower case, to refuse one given twice
  std::set<std::string> keys;      // of the current section

  // A UTF-8 byte order mark would otherwise hide the [ or ; that opens the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  long number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    ++number;
    pos = end;
    // CR LF, LF alone and CR alone each end one line. With CR LF both bytes are passed here, so
    // the line number goes up by one and not by two.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    // A comment mark counts only at the start of a line; after a value it would be part of the
    // value.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // A lone "[" fails here as well, so the line has at least two characters when 2 is taken off
      // its length below.
      if (line.back() != ']') r.Fail(number, {}, "\"" + Shown(line) + "\" lacks its closing ]");
      const std::string_view name = Trim(line.substr(1, line.size() - 2));
      // Told apart as they are applied: "[CPP : Comment]" is "[cpp:comment]".
      std::string folded;
      const std::size_t colon = name.find(':');
      const auto fold = [&folded](std::string_view part) {
        for (const char c : part) folded += Lower(c);
      };
      if (colon == std::string_view::npos) {
        fold(name);
      } else {
        fold(Trim(name.substr(0, colon)));
        folded += ':';
        fold(Trim(name.substr(colon + 1)));
      }
      // Checked before the name is understood, so a repeated section is refused whatever its kind.
      if (!sections.insert(folded).second)
        r.Fail(number, {}, "the section [" + Shown(name) + "] is given twice");
      // The same key may appear again in another section.
      keys.clear();
      if (SameText(name, "Theme")) {
        kind = SectionKind::Theme;
        sawTheme = true;
        themeLine = number;
      } else if (const auto cls = ParseTokenClass(name)) {
        kind = SectionKind::Class;
        style = &theme.Of(*cls);
      } else if (colon != std::string_view::npos && !Trim(name.substr(0, colon)).empty() &&
                 !Trim(name.substr(colon + 1)).empty()) {
        kind = SectionKind::Attribute;
        AttributeOverride& o = theme.overrides.emplace_back();
        // Instance and attribute are kept as written and split at the first colon; neither is
        // compared with a list of known names here.
        o.instance = std::string(Trim(name.substr(0, colon)));
        o.attribute = std::string(Trim(name.substr(colon + 1)));
        style = &o.style;
      } else {
        std::string classes;
        for (std::size_t i = 0; i < kTokenClassCount; ++i)
          classes += (i ? ", " : "") + std::string(TokenClassName(static_cast<TokenClass>(i)));
        r.Fail(number, {},
               "unknown section [" + Shown(name) + "]; sections are [Theme], a token class (" +
                   classes + ") or [INSTANCE:Attribute name]");
      }
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      r.Fail(number, {}, "\"" + Shown(line) + "\" is neither a [section] nor a key=value line");
    // Split at the first equals sign, so a value may contain more of them.
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    if (kind == SectionKind::None) r.Fail(number, key, "a key before the first section");
    std::string folded;
    for (const char c : key) folded += Lower(c);
    // A second "text" after "Text" is an error, so there is no question of which one wins.
    if (!keys.insert(folded).second) r.Fail(number, key, "given twice in its section");
    if (kind == SectionKind::Theme) {
      if (SameText(key, "Name")) {
        theme.name = std::string(value);
      } else if (SameText(key, "Description")) {
        theme.description = std::string(value);
      } else if (SameText(key, "Classic")) {
        if (SameText(value, "yes") || SameText(value, "true"))
          theme.classic = true;
        else if (SameText(value, "no") || SameText(value, "false"))
          theme.classic = false;
        else
          r.Fail(number, key, "\"" + Shown(value) + "\" is neither yes nor no");
      } else if (SameText(key, "Background")) {
        background = r.Color(number, key, value, false);
      } else if (SameText(key, "Text")) {
        textColor = r.Color(number, key, value, false);
      } else if (SameText(key, "Line numbers")) {
        lineNumbers = r.Color(number, key, value, false);
      } else if (SameText(key, "Line numbers background")) {
        lineNumbersBackground = r.Color(number, key, value, false);
      } else if (SameText(key, "Highlighted line")) {
        highlight = r.Color(number, key, value, false);
      } else {
        r.Fail(number, key,
               "not a key of [Theme]; its keys are Name, Description, Classic, Background, "
               "Text, Line numbers, Line numbers background, Highlighted line");
      }
    } else if (SameText(key, "Foreground")) {
      // style is set by now: only a class or attribute header leads to this branch, and both point
      // it somewhere.
      style->foreground = r.Color(number, key, value, true);
    } else if (SameText(key, "Background")) {
      style->background = r.Color(number, key, value, true);
    } else if (SameText(key, "Style")) {
      style->style = r.Style(number, key, value);
    } else {
      r.Fail(number, key, "not a key of a token class; its keys are Foreground, Background, Style");
    }
  }
  if (!sawTheme) r.Fail(0, {}, "no [Theme] section; a theme file starts with one");
  if (!theme.classic) {
    // Reported at the [Theme] header, as a missing key has no line of its own.
    if (!background) r.Fail(themeLine, "Background", "missing in [Theme]; write #RRGGBB");
    if (!textColor) r.Fail(themeLine, "Text", "missing in [Theme]; write #RRGGBB");
  }
  if (theme.classic) {
    // Nothing but the attribute sections applies: the rest is not kept, so
    // the theme is what it does.
    Theme classic;
    // Starting from a fresh Theme puts page and class colours back to their defaults, so they play
    // no part when two classic themes are compared.
    classic.name = std::move(theme.name);
    classic.description = std::move(theme.description);
    classic.classic = true;
    classic.overrides = std::move(theme.overrides);
    return classic;
  }
  theme.background = background.value_or(clWhite);
  theme.text = textColor.value_or(clBlack);
  // Needs text and background settled above: without their own keys, line numbers take the text
  // colour, and their background and the highlighted line take the page's, so the highlight does
  // not show.
  theme.lineNumbers = lineNumbers.value_or(theme.text);
  theme.lineNumbersBackground = lineNumbersBackground.value_or(theme.background);
  theme.highlightedLine = highlight.value_or(theme.background);
  return theme;
}

Theme ReadThemeFile(const std::string& path) {
  std::string data;
  // Anything but a regular file within the size limit ends in one of the errors below, before any
  // parsing.
  const RegularFileResult read = ReadRegularFile(path, data, kMaxIniFileSize);
  switch (read.status) {
    case RegularFileRead::Ok:
      break;
    case RegularFileRead::Missing:
      throw ThemeFileError("Cannot open file \"" + path + "\". " + std::strerror(ENOENT));
    case RegularFileRead::NotRegular:
      throw ThemeFileError("\"" + path + "\" is not a regular file");
    case RegularFileRead::TooLarge:
      throw ThemeFileError("\"" + path + "\" is larger than 1 MB");
    case RegularFileRead::Failed:
      throw ThemeFileError("Cannot open file \"" + path + "\". " + std::strerror(read.error));
  }
  // The path serves as the source, so that errors in the text name the file.
  return ReadThemeText(data, path);
}

std::string WriteThemeText(const Theme& theme) {
  std::string out;
  const auto line = [&out](std::string_view key, std::string_view value) {
    out.append(key).append("=").append(value).append("\n");
  };
  out +=
      "; A Corvane theme. Colours are #RRGGBB (none: the page's own), styles\n"
      "; any of bold, italic, underline, strikeout, or none. A section\n"
      "; [INSTANCE:Attribute name] sets one attribute of one language.\n";
  out += "[Theme]\n";
  line("Name", theme.name);
  // Left out when empty, which reads back as empty.
  if (!theme.description.empty()) line("Description", theme.description);
  if (theme.classic) {
    line("Classic", "yes");
  } else {
    line("Background", ColorHex(theme.background));
    line("Text", ColorHex(theme.text));
    line("Line numbers", ColorHex(theme.lineNumbers));
    line("Line numbers background", ColorHex(theme.lineNumbersBackground));
    line("Highlighted line", ColorHex(theme.highlightedLine));
  }
  const auto section = [&](std::string_view name, const ClassStyle& s) {
    out.append("\n[").append(name).append("]\n");
    // clNone is tested before ColorHex, which would turn it into an ordinary colour.
    line("Foreground", s.foreground == clNone ? "none" : ColorHex(s.foreground));
    // Omitted for the page's own background, as that is what the reader assumes without the key.
    if (s.background != clNone) line("Background", ColorHex(s.background));
    line("Style", StyleWords(s.style));
  };
  // A classic theme gets no class sections, as the reader would discard them.
  if (!theme.classic)
    for (std::size_t i = 0; i < kTokenClassCount; ++i)
      section(TokenClassName(static_cast<TokenClass>(i)), theme.classes[i]);
  // Written for classic themes too, since overrides are all that those apply.
  for (const AttributeOverride& o : theme.overrides)
    section(o.instance + ":" + o.attribute, o.style);
  return out;
}

}  // namespace corvane

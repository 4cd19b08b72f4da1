// Hostile source text, and reading the text back out of the HTML writer's
// output strictly: only the markup the writer itself produces is accepted,
// so a byte of the source that slipped through unescaped shows up as an
// error or as a text difference.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/token_dump.h"

namespace corvane::test {

// Source bytes as lines (at CR LF, LF or CR), as owned strings.
inline std::vector<std::string> SplitSourceLines(std::string_view text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  return {lines.begin(), lines.end()};
}

// The lines a conversion of these source lines shows: an empty source, or
// one empty line, is converted as two more empty lines.
inline std::vector<std::string> ConvertedLines(std::vector<std::string> lines) {
  if (lines.empty() || (lines.size() == 1 && lines[0].empty())) lines.resize(lines.size() + 2);
  return lines;
}

// Byte sequences no encoding makes sense of, and breaks of every kind.
struct HostileCase {
  const char* name;
  std::string bytes;
};

inline std::vector<HostileCase> HostileCases() {
  std::string controls;
  for (int c = 1; c < 0x20; ++c)
    if (c != '\n' && c != '\r') controls += static_cast<char>(c);
  controls += '\x7f';
  // Openers of strings, comments, tags and blocks of the languages, each
  // followed by a Shift-JIS lead byte that has no second byte on its line.
  const std::string openers[] = {"'",     "\"", "{",     "(*", "/*",   "//", "<!--", "<a href=\"",
                                 "<?php", "#",  "<<EOT", "[",  "rem ", "&&", "$x{",  "`"};
  std::string constructs;
  for (const std::string& o : openers) constructs += "x " + o + " \x81\n" + o + "\x9f<&>\"\r\n";
  return {
      {"controls", "a" + controls + "b\n" + controls + "\n<>&\"'\x7f\n"},
      {"utf8",
       "\xC3( \xE6\x97 \xF8\x88\x80\x80\x80 \xC0\xAF \xED\xA0\x80 \xFF\xFE \x80\xBF\n"
       "cut at the end of the line \xE6\x97\n"
       "\xF0\x9F\x98\nfine \xE6\x97\xA5 then cut at the end of the file \xE6"},
      {"sjis_stray",
       "\x81<\x82>\x9F&\xE0\"\xFC' \x81\x7F \xA0\xFD\xFE\xFF \x81\x0A\x82\x0D\x83\x09\n"
       "\x83\x5C\x95\x5C \x81\x81\x81"},
      {"sjis_line_end", "abc\x81\ndef\x9F\r\nghi\xFC\rjkl\xE0\r\n\x81\n"},
      {"sjis_file_end", "last line ends in a lead byte \xFC"},
      {"lone_lead_file", "\x81"},
      {"constructs", constructs},
      {"cr_only", "a\rb\r\rc\r"},
      {"mixed_breaks", "a\r\nb\nc\rd\n\re\r\r\n\n\r\n\rf"},
      {"breaks_only", "\r\n\n\r\r\r\n"},
  };
}

struct HtmlText {
  std::string error;  // empty when the HTML is the writer's own
  std::vector<std::string> lines;
};

namespace detail {

inline bool IsColourText(std::string_view s) {  // "#RRGGBB" with its quotes
  if (s.size() != 9 || s[0] != '"' || s[1] != '#' || s[8] != '"') return false;
  for (std::size_t i = 2; i < 8; ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'F'))) return false;
  return true;
}

// The element name of a tag the writer writes, "" for anything else.
inline std::string_view KnownOpenTag(std::string_view tag) {
  for (std::string_view plain :
       {"<pre>", "<code>", "<b>", "<i>", "<u>", "<strike>", "<html>", "<head>", "<title>"})
    if (tag == plain) return plain.substr(1, plain.size() - 2);
  if (tag.starts_with("<font color=") && tag.size() == 22 && IsColourText(tag.substr(12, 9)))
    return "font";
  if (tag.starts_with("<span style=\"background-color: ") && tag.size() == 40 &&
      IsColourText("\"" + std::string(tag.substr(31, 7)) + "\"") && tag.substr(38) == "\">")
    return "span";
  if (tag.starts_with("<body text=") && tag.size() == 39 && IsColourText(tag.substr(11, 9)) &&
      tag.substr(20, 9) == " bgcolor=" && IsColourText(tag.substr(29, 9)))
    return "body";
  // The block's font: <font  size="N" face="..."> or <font  face="...">.
  std::string_view rest = tag;
  if (rest.starts_with("<font  size=\"") && rest.size() > 15 && rest[13] >= '1' &&
      rest[13] <= '7' && rest.substr(14, 2) == "\" ")
    rest = rest.substr(15);
  else if (rest.starts_with("<font  "))
    rest = rest.substr(6);
  else
    return "";
  if (!rest.starts_with(" face=\"") || !rest.ends_with("\">")) return "";
  const std::string_view face = rest.substr(7, rest.size() - 9);
  return face.find('"') == std::string_view::npos ? "font" : "";
}

}  // namespace detail

// The text lines of the writer's HTML (a fragment or a whole document):
// tags removed, the four entities decoded, split at the CR LF the writer
// ends every line with. Fails on an unknown tag or entity, a bare '>' or '"'
// in the text, tags that do not nest, or a block that is not complete.
inline HtmlText RecoverLines(std::string_view html) {
  HtmlText r;
  std::vector<std::string_view> open;
  std::string text;  // the text inside the block's font element
  text.reserve(html.size());
  std::size_t blockDepth = 0;  // depth of the block's font, 0 when outside
  std::size_t blocks = 0;
  auto fail = [&](std::string what, std::size_t at) {
    r.error = what + " at byte " + std::to_string(at);
    return r;
  };
  for (std::size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      const std::size_t end = html.find('>', i);
      if (end == std::string_view::npos) return fail("unterminated tag", i);
      const std::string_view tag = html.substr(i, end + 1 - i);
      if (tag.size() > 3 && tag[1] == '/') {
        const std::string_view name = tag.substr(2, tag.size() - 3);
        if (open.empty() || open.back() != name)
          return fail("closing tag " + std::string(tag) + " does not match", i);
        if (open.size() == blockDepth) blockDepth = 0;
        open.pop_back();
      } else {
        const std::string_view name = detail::KnownOpenTag(tag);
        if (name.empty()) return fail("foreign markup " + std::string(tag.substr(0, 80)), i);
        open.push_back(name);
        if (name == "font" && tag.find("face=") != std::string_view::npos) {
          if (blockDepth || blocks++) return fail("a second block", i);
          blockDepth = open.size();
        }
      }
      i = end + 1;
      continue;
    }
    if (c != '&' && c != '>' && c != '"') {  // a run of plain text
      std::size_t end = html.find_first_of("<&>\"", i);
      if (end == std::string_view::npos) end = html.size();
      if (blockDepth) text.append(html.substr(i, end - i));
      i = end;
      continue;
    }
    std::size_t next = i + 1;
    char out = c;
    if (c == '&') {
      const std::size_t semi = html.find(';', i);
      const std::string_view entity =
          html.substr(i, semi == std::string_view::npos ? 8 : semi + 1 - i);
      if (entity == "&amp;") {
        out = '&';
      } else if (entity == "&lt;") {
        out = '<';
      } else if (entity == "&gt;") {
        out = '>';
      } else if (entity == "&quot;") {
        out = '"';
      } else {
        return fail("unknown entity " + std::string(entity.substr(0, 12)), i);
      }
      next = i + entity.size();
    } else if (c == '>' || c == '"') {
      return fail(std::string("bare ") + c + " in the text", i);
    }
    if (blockDepth) text += out;
    i = next;
  }
  if (!open.empty()) return fail("unclosed <" + std::string(open.back()) + ">", html.size());
  if (blocks != 1) return fail("no block", 0);
  // Every line ends with CR LF; markup may follow the last one.
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return fail("text after the last line break", start);
    r.lines.emplace_back(text, start, end - start);
    start = end + 2;
  }
  return r;
}

}  // namespace corvane::test

#include "export/rtf_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/catalogue.h"
#include "core/scanner.h"
#include "core/text_codec.h"
#include "export/formats.h"
#include "key_scanner.h"

namespace corvane {
namespace {

// The attributes of the tests' scripts, by key; other keys are plain.
class ScriptScanner : public KeyScanner {
 public:
  ScriptScanner() {
    plain = Add('p', "Plain");
    bold = Add('b', "Bold", clNone, fsBold);
    boldItalic = Add('B', "BoldItalic", clNone, fsBold | fsItalic);
    all = Add('A', "All", clNone, fsBold | fsItalic | fsUnderline | fsStrikeOut);
    navy = Add('n', "Navy", clNavy);
    yellow = Add('y', "Yellow", clNone, 0, clYellow);
    red = Add('r', "Red", clRed, fsUnderline);
    SetOtherKeys(plain);
    ConnectAttributes();
  }
  TTokenAttributes *plain, *bold, *boldItalic, *all, *navy, *yellow, *red;
};

struct Fixture {
  ScriptScanner scanner;
  TRtfWriter writer;
  explicit Fixture(Encoding e = Encoding::Utf8) {
    writer.SetHighlighter(&scanner);
    writer.SetUseBackground(true);
    writer.SetTextEncoding(e);
  }
  // What comes after the header, without the closing brace.
  std::string Body(std::vector<std::string_view> lines) {
    EXPECT_EQ(writer.ExportLines(lines), ExportResult::Done);
    const std::string out(writer.Buffer());
    const std::string header = writer.Header();
    EXPECT_EQ(out.substr(0, header.size()), header);
    EXPECT_EQ(out.substr(out.size() - 2), "}\n");
    return out.substr(header.size(), out.size() - header.size() - 2);
  }
};

TEST(RtfWriter, DocumentIsTheHeaderThenAParagraphForEachLine) {
  Fixture f;
  f.writer.SetTitle("a{b}\\ é");
  TFont font;
  font.Name = "Mono";
  font.Size = 9;
  f.writer.SetFont(&font);
  const std::vector<std::string_view> lines = {"nx|py", "bz"};
  ASSERT_EQ(f.writer.ExportLines(lines), ExportResult::Done);
  EXPECT_EQ(
      f.writer.Buffer(),
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 Mono;}}\n"
      "{\\colortbl ;\\red0\\green0\\blue128;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\n"
      "{\\info{\\title a\\{b\\}\\\\ \\u233?}}\n"
      "\\pard\\plain\\f0\\fs18\n"
      "\\cf1 x\\cf0 y\\par\n"
      "\\b z\\par\n"
      "}\n");
}

// The font table takes the font's name only when it is plain ASCII that
// cannot break the table; the background colours join the colour table only
// when backgrounds are shown.
TEST(RtfWriter, FontNameAndBackgroundColours) {
  Fixture f;
  f.writer.SetUseBackground(false);
  for (const auto& [name, written] :
       std::vector<std::pair<std::string, std::string>>{{"ＭＳ ゴシック", "Courier New"},
                                                        {"A;B", "Courier New"},
                                                        {"", "Courier New"},
                                                        {"DejaVu Sans Mono", "DejaVu Sans Mono"}}) {
    TFont font;
    font.Name = name;
    f.writer.SetFont(&font);
    const std::string h = f.writer.Header();
    EXPECT_NE(h.find("\\fcharset0 " + written + ";}}"), std::string::npos) << h;
  }
  EXPECT_EQ(f.writer.ColorTable(), (std::vector<TColor>{clNavy, clRed}));
  f.writer.SetUseBackground(true);
  f.writer.Header();
  EXPECT_EQ(f.writer.ColorTable(), (std::vector<TColor>{clNavy, clRed, clYellow}));
}

// The colour table of the application's Pascal colours: every attribute
// colour once, system colours resolved, in the order of the attributes.
TEST(RtfWriter, ColourTableHoldsEachAttributeColourOnceInAttributeOrder) {
  const TScannerCatalogue catalogue;
  TCustomScanner* pas = catalogue.Instance("PASCAL");
  ASSERT_NE(pas, nullptr);
  TRtfWriter writer;
  writer.SetHighlighter(pas);
  writer.SetUseBackground(true);
  const std::string h = writer.Header();
  const std::size_t from = h.find("{\\colortbl ");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(h.substr(from, h.find('}', from) + 1 - from),
            "{\\colortbl ;\\red0\\green0\\blue128;\\red0\\green128\\blue0;}");
  const std::vector<std::string_view> lines = {"begin { note } end;"};
  ASSERT_EQ(writer.ExportLines(lines), ExportResult::Done);
  const std::string_view out = writer.Buffer();
  EXPECT_EQ(out.substr(out.find("\\fs20\n") + 6),
            "\\b begin \\b0\\cf1\\i \\{ note \\} \\i0\\cf0\\b end\\b0 ;\\par\n}\n");
}

TEST(RtfWriter, Styles) {
  const std::pair<std::vector<std::string_view>, std::string_view> cases[] = {
      {{"px|by|pz"}, "x\\b y\\b0 z\\par\n"},
      {{"bx|By|bz"}, "\\b x\\i y\\i0 z\\par\n"},
      {{"Ax|py"}, "\\b\\i\\ul\\strike x\\b0\\i0\\ul0\\strike0 y\\par\n"},
      {{"rx|Ay"}, "\\cf2\\ul x\\cf0\\b\\i\\strike y\\par\n"},
      // Style goes on across lines; a blank token keeps the style.
      {{"bx|p |by", "bz"}, "\\b x y\\par\nz\\par\n"},
      // The background shows on blanks too.
      {{"px|y |pz"}, "x\\chshdng0\\chcbpat3\\cb3  \\chshdng0\\chcbpat0\\cb0 z\\par\n"},
  };
  for (const auto& [lines, body] : cases) {
    Fixture f;
    EXPECT_EQ(f.Body(lines), body) << lines[0];
  }
}

// Text: RTF's special characters escaped, tabs as tab words, control bytes
// shown as the replacement character, everything past ASCII as Unicode
// escapes (surrogate pairs past U+FFFF), the same from UTF-8 and Shift-JIS.
TEST(RtfWriter, EscapedText) {
  const std::pair<std::string_view, std::string_view> utf8Cases[] = {
      {"p{a}", "\\{a\\}"},
      {"pa\\b", "a\\\\b"},
      {"p\ta\tb", "\\tab a\\tab b"},
      {"pa\x01\x7F"
       "b",
       "a\\u-3?\\u-3?b"},
      {"p日本語", "\\u26085?\\u26412?\\u-30050?"},
      {"pｶﾅ", "\\u-138?\\u-123?"},
      {"p\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},
      // Bytes that are no character: stray continuation bytes, bytes
      // UTF-8 never has, a lead byte without its continuation.
      {"pa\x80\xFF"
       "b",
       "a\\u-3?\\u-3?b"},
      {"p\xE6\x97x\xC3", "\\u-3?\\u-3?x\\u-3?"},
  };
  for (const auto& [line, text] : utf8Cases) {
    Fixture f;
    EXPECT_EQ(f.Body({line}), std::string(text) + "\\par\n") << line;
  }
  // 日本語, 表 (whose trail byte is a backslash), ｶﾅ (single bytes).
  const std::pair<std::string_view, std::string_view> sjisCases[] = {
      {"p\x93\xFA\x96\x7B\x8C\xEA", "\\u26085?\\u26412?\\u-30050?"},
      {"p\x95\x5C{", "\\u-30616?\\{"},
      {"p\xB6\xC5", "\\u-138?\\u-123?"},
      // A lead byte before no trail byte, bytes that are no character.
      {"p\x93!\x80\xA0\xFD\x93", "\\u-3?!\\u-3?\\u-3?\\u-3?\\u-3?"},
  };
  for (const auto& [line, text] : sjisCases) {
    Fixture f(Encoding::ShiftJis);
    EXPECT_EQ(f.Body({line}), std::string(text) + "\\par\n") << line;
  }
}

// A scanner that makes every byte a token, plain and bold by turns.
class ByteScanner : public TCustomScanner {
 public:
  ByteScanner() {
    plain = AddAttribute("Plain");
    bold = AddAttribute("Bold", clNone, fsBold);
    ConnectAttributes();
  }
  TTokenAttributes* DefaultAttribute(int) const override { return nullptr; }
  bool AtEndOfLine() const override { return line_[tokenPos_] == '\0'; }
  void Next() override { tokenPos_ = pos_++; }
  int TokenKind() const override { return 0; }
  std::string_view TokenKindName(int) const override { return "Byte"; }
  TTokenAttributes* TokenAttribute() const override { return tokenPos_ % 2 ? bold : plain; }
  TTokenAttributes *plain, *bold;
};

// A scanner may cut a character between tokens; it is written whole, in
// the formatting of its first byte's token.
TEST(RtfWriter, CharacterCutBetweenTokens) {
  const std::tuple<Encoding, std::string_view, std::string_view> cases[] = {
      {Encoding::Utf8, "\xE6\x97\xA5x", "\\u26085?\\b \\b0 \\b x"},
      {Encoding::Utf8, "a\xE6\x97\xA5", "a\\b \\u26085?\\b0 \\b "},
      {Encoding::ShiftJis, "\x93\xFAx", "\\u26085?\\b \\b0 x"},
      {Encoding::ShiftJis, "a\x95\x5C\\", "a\\b \\u-30616?\\b0 \\b \\\\"},
  };
  for (const auto& [encoding, line, text] : cases) {
    ByteScanner scanner;
    TRtfWriter writer;
    writer.SetHighlighter(&scanner);
    writer.SetTextEncoding(encoding);
    const std::vector<std::string_view> lines = {line};
    ASSERT_EQ(writer.ExportLines(lines), ExportResult::Done);
    const std::string_view out = writer.Buffer();
    EXPECT_EQ(out.substr(out.find("\\fs20\n") + 6), std::string(text) + "\\par\n}\n") << line;
  }
}

// A document streamed in small chunks is the same document.
TEST(RtfWriter, StreamsTheSameBytes) {
  Fixture f;
  const std::vector<std::string_view> lines = {"nx{|py", "b\t日本|Az", "", "ry\\",
                                               "p\xE6|b\x97\xA5"};
  ASSERT_EQ(f.writer.ExportLines(lines), ExportResult::Done);
  const std::string whole(f.writer.Buffer());
  std::string streamed;
  f.writer.BeginStream([&](std::string_view piece) { streamed += piece; }, 4);
  for (const std::string_view line : lines) f.writer.StreamLine(line);
  f.writer.EndStream();
  EXPECT_EQ(streamed, whole);
}

// Reads the text of a document back: paragraphs as LF, tab words as tabs,
// Unicode escapes as their units; other control words (formatting) left
// out. Fails on anything a reader could take otherwise: a byte past ASCII,
// a group, an escape without its fallback character.
std::u16string ReadBack(std::string_view rtf, std::string_view header) {
  std::u16string out;
  std::string_view body = rtf.substr(header.size());
  EXPECT_EQ(body.substr(body.size() - 2), "}\n");
  body.remove_suffix(2);
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80 && c != '{' && c != '}') << i;
    if (c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\') {
      out += static_cast<char16_t>(c);
      ++i;
      continue;
    }
    if (i + 1 < body.size() && (body[i + 1] == '\\' || body[i + 1] == '{' || body[i + 1] == '}')) {
      out += static_cast<char16_t>(body[i + 1]);
      i += 2;
      continue;
    }
    std::size_t j = i + 1;
    while (j < body.size() && body[j] >= 'a' && body[j] <= 'z') ++j;
    const std::string_view word = body.substr(i + 1, j - i - 1);
    const std::size_t digits = j;
    if (j < body.size() && body[j] == '-') ++j;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') ++j;
    const std::string_view number = body.substr(digits, j - digits);
    if (word == "u") {
      EXPECT_EQ(body.substr(j, 1), "?");
      out += static_cast<char16_t>(std::stoi(std::string(number)));
      i = j + 1;
      continue;
    }
    if (j < body.size() && body[j] == ' ') ++j;  // the delimiter
    if (word == "par") out += u'\n';
    if (word == "tab") out += u'\t';
    i = j;
  }
  return out;
}

// Random lines of every language's characters, cut anywhere by the
// scanners, read back from the RTF as the text the codec decodes (control
// characters other than the tab as the replacement character).
TEST(RtfWriter, ReadsBackAsTheDecodedText) {
  const TScannerCatalogue catalogue;
  const std::string_view pieces[] = {
      "a", "Z", "9",    " ",        "\t",       "{",        "}",    "\\",   "\"",   "'",   "/",
      "*", "<", ">",    "(",        "#",        "$",        "\x01", "\x7F", "\r",   "é",   "日本",
      "😀", "ｶ", "\x80", "\xE6\x97", "\x93\xFA", "\x95\x5C", "\xB6", "\x82", "\xFD", "\xE0"};
  std::mt19937 random(20261215);
  for (const auto& [name, scanner] : catalogue.ByInstance()) {
    for (const Encoding e : {Encoding::Utf8, Encoding::ShiftJis}) {
      std::vector<std::string> text;
      std::string joined;
      for (int line = 0; line < 40; ++line) {
        std::string l;
        const int n = static_cast<int>(random() % 30);
        for (int k = 0; k < n; ++k) l += pieces[random() % std::size(pieces)];
        joined += l + "\n";
        text.push_back(std::move(l));
      }
      scanner->SetTextEncoding(e);
      TRtfWriter writer;
      writer.SetHighlighter(scanner);
      writer.SetTextEncoding(e);
      writer.SetUseBackground(true);
      const std::vector<std::string_view> lines(text.begin(), text.end());
      ASSERT_EQ(writer.ExportLines(lines), ExportResult::Done);
      std::u16string want = TextCodec(e).Decode(joined);
      for (char16_t& c : want)
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0x7F) c = 0xFFFD;
      EXPECT_TRUE(ReadBack(writer.Buffer(), writer.Header()) == want)
          << name << " " << EncodingName(e) << "\n"
          << writer.Buffer();
    }
  }
}

TEST(RtfWriter, MadeForTheFormat) {
  const auto writer = MakeFormatWriter(OutputFormat::Rtf, FormatOptions{});
  EXPECT_NE(dynamic_cast<TRtfWriter*>(writer.get()), nullptr);
}

}  // namespace
}  // namespace corvane

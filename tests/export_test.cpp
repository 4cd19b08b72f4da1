#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "app/catalogue.h"
#include "core/errors.h"
#include "export/escaper.h"
#include "export/html_writer.h"
#include "key_scanner.h"
#include "scanners/ini_scanner.h"
#include "scanners/pas_scanner.h"
#include "test_util.h"

namespace corvane {
namespace {

// The attributes of the tests' scripts, by key.
class ScriptScanner : public KeyScanner {
 public:
  ScriptScanner() {
    plain = Add('p', "Plain");
    bold = Add('b', "Bold", clNone, fsBold);
    italic = Add('i', "Italic", clNone, fsItalic);
    boldItalic = Add('B', "BoldItalic", clNone, fsBold | fsItalic);
    all = Add('A', "All", clNone, fsBold | fsItalic | fsUnderline | fsStrikeOut);
    navy = Add('n', "Navy", clNavy);
    yellow = Add('y', "Yellow", clNone, 0, clYellow);
    black = Add('k', "Black", clBlack);
    windowText = Add('w', "WindowText", clWindowText);
    ConnectAttributes();
  }
  TTokenAttributes *plain, *bold, *italic, *boldItalic, *all, *navy, *yellow, *black, *windowText;
};

constexpr std::string_view kFragmentHead = "<pre>\r\n<code><font  size=\"2\" face=\"F,monospace\">";
constexpr std::string_view kFoot = "</font>\r\n</code></pre>\r\n";

struct Fixture {
  ScriptScanner scanner;
  TOstrelExporter writer;
  Fixture() {
    writer.SetCreateHTMLFragment(true);
    writer.SetUseBackground(true);
    writer.SetHTMLFontSize(fs02);
    TFont font;
    font.Name = "F";
    writer.SetFont(&font);
    writer.SetHighlighter(&scanner);
  }
  // The body between the fragment's header and footer.
  std::string Body(std::vector<std::string_view> lines) {
    EXPECT_EQ(writer.ExportLines(lines), ExportResult::Done);
    std::string out(writer.Buffer());
    EXPECT_EQ(out.substr(0, kFragmentHead.size()), kFragmentHead);
    EXPECT_EQ(out.substr(out.size() - kFoot.size()), kFoot);
    return out.substr(kFragmentHead.size(), out.size() - kFragmentHead.size() - kFoot.size());
  }
};

// The face list always ends in a generic family, so a listing keeps its
// columns where the face is not installed; a list that ends in one already
// is written as it is.
TEST(HtmlWriter, FaceFallsBackToAGenericFamily) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ＭＳ ゴシック", "ＭＳ ゴシック,monospace"},
      {"Courier New", "Courier New,monospace"},
      {"", ",monospace"},
      {"Consolas, monospace", "Consolas, monospace"},
      {"Fira Code,Monospace ", "Fira Code,Monospace "},
      {"Georgia,serif", "Georgia,serif"},
      {"x,sans-serif", "x,sans-serif"},
      {"x,ui-monospace", "x,ui-monospace"},
      {"monospaced", "monospaced,monospace"},
      {"serif,Courier", "serif,Courier,monospace"},
  };
  for (const auto& [face, written] : cases) EXPECT_EQ(WithGenericFamily(face), written) << face;
}

// The application's writer with the configured Pascal instance; each export
// replaces the buffer.
TEST(HtmlWriter, PascalKeywordsAreBoldAndCommentsNavyItalic) {
  const TScannerCatalogue catalogue;
  TOstrelExporter& hex = catalogue.Writer();
  auto* pas = dynamic_cast<TPasScanner*>(catalogue.Instance("PASCAL"));
  hex.SetHighlighter(pas);
  const std::vector<std::string_view> lines = {"end;"};
  ASSERT_EQ(hex.ExportLines(lines), ExportResult::Done);
  EXPECT_EQ(hex.Buffer(),
            "<pre>\r\n<code><font  size=\"2\" face=\"ＭＳ ゴシック,monospace\"><b>end</b>;\r\n"
            "</font>\r\n</code></pre>\r\n");
  const std::vector<std::string_view> comment = {"{ note }"};
  hex.ExportLines(comment);
  EXPECT_EQ(hex.Buffer(),
            "<pre>\r\n<code><font  size=\"2\" face=\"ＭＳ ゴシック,monospace\"><font "
            "color=\"#000080\"><i>"
            "{ note }\r\n</i></font></font>\r\n</code></pre>\r\n");
}

TEST(HtmlWriter, Markup) {
  struct Case {
    std::vector<std::string_view> lines;
    std::string body;
  };
  const Case cases[] = {
      // Empty lines: only line breaks, no attribute markup at all.
      {{"", ""}, "\r\n\r\n"},
      // Blanks between two colours make no markup of their own.
      {{"nx|p  |py"}, "<font color=\"#000080\">x  </font>y\r\n"},
      // Blanks after a bold token stay inside the bold markup.
      {{"bx|p |py"}, "<b>x </b>y\r\n"},
      // A tab makes a whitespace token an ordinary one.
      {{"bx|p \t|py"}, "<b>x</b> \ty\r\n"},
      // Same resolved colours and style: nothing between the tokens.
      {{"px|ky|0z"}, "xyz\r\n"},
      // A system colour is a different value from the RGB colour it shows.
      {{"px|wy"}, "x<font color=\"#000000\">y\r\n</font>"},
      // Style changes.
      {{"bx|iy|pz|bw"}, "<b>x</b><i>y</i>z<b>w\r\n</b>"},
      // Backgrounds: a span while the background differs from the document's.
      {{"yx|py|yz"},
       "<span style=\"background-color: #FFFF00\">x</span>y"
       "<span style=\"background-color: #FFFF00\">z\r\n</span>"},
      // Several styles: each token shows exactly its own, balanced.
      {{"Bx|by|iz|Bw|Aa|pb"},
       "<b><i>x</i></b><b>y</b><i>z</i><b><i>w<u><strike>a</strike></u></i></b>b\r\n"},
      {{"bx|By"}, "<b>x<i>y\r\n</i></b>"},
      // A token without attribute: document colours, no style.
      {{"nx|0y"}, "<font color=\"#000080\">x</font>y\r\n"},
      // Escaping: & < > and the double quote; the apostrophe stays.
      {{"p&<>\"'"}, "&amp;&lt;&gt;&quot;'\r\n"},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(f.Body(c.lines), c.body) << c.lines[0];
  }
}

TEST(HtmlWriter, BackgroundOnlyWithUseBackground) {
  Fixture f;
  f.writer.SetUseBackground(false);
  EXPECT_EQ(f.Body({"yx|py|bz"}), "xy<b>z\r\n</b>");
}

TEST(HtmlWriter, LongTextIsEscapedWhereverTheMarkupCharactersFall) {
  // Text runs over many tokens of one colour, with markup characters on
  // either side of every 16-byte boundary, and multi-byte characters and
  // stray lead bytes next to them.
  std::string run;
  constexpr std::string_view kChars = "ab<cd&ef>gh\"ij";
  for (std::size_t i = 0; i < 70; ++i) run += kChars[i % kChars.size()];
  const std::string sjis = "\x82\xa0<\x81&\x82\"x\xe3\x81\x82>";
  const std::string line = "p" + run + "|p" + sjis + run + "|p" + run.substr(0, 17) + "|bz";
  auto escape = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      switch (c) {
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '&':
          out += "&amp;";
          break;
        case '"':
          out += "&quot;";
          break;
        default:
          out += c;
      }
    }
    return out;
  };
  for (Encoding e : {Encoding::ShiftJis, Encoding::Utf8}) {
    Fixture f;
    f.writer.SetTextEncoding(e);
    EXPECT_EQ(f.Body({line}), escape(run + sjis + run + run.substr(0, 17)) + "<b>z\r\n</b>");
  }
}

TEST(HtmlWriter, RepeatedChangesGiveTheSameMarkupEveryTime) {
  // The markup of a change is built once and then copied; the styles open
  // afterwards must be what the copied markup left open.
  Fixture f;
  EXPECT_EQ(f.Body({"Bx|by|Bx|by|iz", "Bx|by|p |yz|p |yz|bw"}),
            "<b><i>x</i></b><b>y<i>x</i></b><b>y</b><i>z\r\n"
            "</i><b><i>x</i></b><b>y </b><span style=\"background-color: #FFFF00\">z</span> "
            "<span style=\"background-color: #FFFF00\">z</span><b>w\r\n</b>");
  // Settings changed between exports are followed.
  f.writer.SetUseBackground(false);
  EXPECT_EQ(f.Body({"bx|yz"}), "<b>x</b>z\r\n");
  f.writer.SetUseBackground(true);
  EXPECT_EQ(f.Body({"yx|py|yz"}),
            "<span style=\"background-color: #FFFF00\">x</span>y"
            "<span style=\"background-color: #FFFF00\">z\r\n</span>");
}

TEST(HtmlWriter, HeaderAndFooterOfACompleteDocument) {
  Fixture f;
  f.writer.SetCreateHTMLFragment(false);
  f.writer.SetHTMLFontSize(fsDefault);
  f.writer.SetTitle("a<b & \"c\"");
  f.writer.SetColor(clNone);
  const std::vector<std::string_view> lines = {"px"};
  f.writer.ExportLines(lines);
  EXPECT_EQ(f.writer.Buffer(),
            "<html>\r\n<head>\r\n<title>a&lt;b &amp; &quot;c&quot;</title>\r\n</head>\r\n"
            "<body text=\"#000000\" bgcolor=\"#FFFFFF\">\r\n"
            "<pre>\r\n<code><font  "
            "face=\"F,monospace\">x\r\n</font>\r\n</code></pre>\r\n</body>\r\n</html>");
  f.writer.SetTitle("");
  EXPECT_EQ(f.writer.Title(), "Untitled");
}

// The sizes 1 to 7 and fsDefault's none; a value a caller casts past them
// sets no size either, and the arithmetic on it does not overflow.
TEST(HtmlWriter, SizeAttributeOfEverySize) {
  const std::pair<int, std::string_view> cases[] = {
      {fs01, "<font  size=\"1\" face"},
      {fs07, "<font  size=\"7\" face"},
      {fsDefault, "<font  face"},
      {8, "<font  face"},
      {-1, "<font  face"},
      {-100, "<font  face"},
      {INT_MAX, "<font  face"},
      {INT_MIN, "<font  face"},
  };
  for (const auto& [size, opening] : cases) {
    Fixture f;
    f.writer.SetHTMLFontSize(static_cast<THTMLFontSize>(size));
    EXPECT_NE(f.writer.Header().find(opening), std::string::npos)
        << size << ": " << f.writer.Header();
  }
}

TEST(HtmlWriter, ColorText) {
  EXPECT_EQ(ColorText(clBlack), "\"#000000\"");
  EXPECT_EQ(ColorText(clNavy), "\"#000080\"");
  EXPECT_EQ(ColorText(clGreen), "\"#008000\"");
  EXPECT_EQ(ColorText(0x123456), "\"#563412\"");
  EXPECT_EQ(ColorText(clNone), "\"#FFFFFF\"");
  EXPECT_EQ(ColorText(clWindow), "\"#FFFFFF\"");
  EXPECT_EQ(ColorText(clWindowText), "\"#000000\"");
  EXPECT_EQ(ColorText(static_cast<TColor>(0xFF0000FFu)), "\"#000000\"");  // unknown index
}

TEST(HtmlWriter, MultiByteCharactersNeverHideMarkup) {
  struct Case {
    Encoding e;
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {Encoding::ShiftJis, "p\x82\xa0<", "\x82\xa0&lt;"},
      {Encoding::ShiftJis, "p\x83\x5c", "\x83\x5c"},  // trail byte may be a backslash
      {Encoding::ShiftJis, "p\x82<\x82&\x82\"\x82>", "\x82&lt;\x82&amp;\x82&quot;\x82&gt;"},
      {Encoding::ShiftJis, "p\x82", "\x82"},
      {Encoding::Utf8, "p\xe3\x81\x82<", "\xe3\x81\x82&lt;"},
      {Encoding::Utf8, "p\xe3<\xc3&", "\xe3&lt;\xc3&amp;"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.writer.SetTextEncoding(c.e);
    EXPECT_EQ(f.Body({c.text}), std::string(c.escaped) + "\r\n");
  }
}

TEST(Exporter, LineRangeClampsAndAbortsSilently) {
  Fixture f;
  TIniScanner ini;  // plain text throughout
  f.writer.SetHighlighter(&ini);
  const std::vector<std::string_view> lines = {"abcdef", "123456", "xyz"};
  ASSERT_EQ(f.writer.ExportLineRange(lines, {3, 2}, {5, 2}), ExportResult::Done);
  const std::string before(f.writer.Buffer());
  EXPECT_EQ(before, std::string(kFragmentHead) + "34\r\n" + std::string(kFoot));

  struct Abort {
    std::vector<std::string_view> lines;
    TBufferCoord start, stop;
  };
  const Abort aborts[] = {
      {lines, {5, 2}, {5, 2}},  // nothing between start and stop
      {lines, {7, 2}, {9, 2}},  // both clamped to the end of the line
      {lines, {1, 4}, {1, 9}},  // start beyond the last line
      {lines, {1, 3}, {1, 2}},  // start after stop
      {{}, {1, 1}, {1, 1}},     // no lines
  };
  for (const Abort& a : aborts) {
    EXPECT_EQ(f.writer.ExportLineRange(a.lines, a.start, a.stop), ExportResult::Aborted);
    EXPECT_EQ(f.writer.Buffer(), before);
  }
  // Across lines; a stop beyond the end is clamped to the end of the last line.
  ASSERT_EQ(f.writer.ExportLineRange(lines, {5, 1}, {99, 99}), ExportResult::Done);
  EXPECT_EQ(f.writer.Buffer(),
            std::string(kFragmentHead) + "ef\r\n123456\r\nxyz\r\n" + std::string(kFoot));
  ASSERT_EQ(f.writer.ExportLineRange(lines, {0, 0}, {2, 2}), ExportResult::Done);
  EXPECT_EQ(f.writer.Buffer(), std::string(kFragmentHead) + "abcdef\r\n1\r\n" + std::string(kFoot));
  TOstrelExporter lonely;
  EXPECT_EQ(lonely.ExportLines(lines), ExportResult::Aborted);  // no scanner
}

TEST(Exporter, NewScannerClearsTheBuffer) {
  Fixture f;
  f.Body({"px"});
  ScriptScanner other;
  f.writer.SetHighlighter(&other);
  EXPECT_TRUE(f.writer.Buffer().empty());
}

TEST(Exporter, WriteToFileReplacesOrFailsCleanly) {
  test::TempDir dir;
  Fixture f;
  f.Body({"px"});
  const std::string file = dir / "out.htm";
  test::WriteFile(file, "old");
  f.writer.WriteToFile(file);
  EXPECT_EQ(test::ReadFile(file), f.writer.Buffer());
  for (const std::string& bad : {dir / "out.htm/x.htm", dir / "no/x.htm", dir.path().string()}) {
    try {
      f.writer.WriteToFile(bad);
      FAIL() << bad;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + bad + "\". ", 0), 0u)
          << e.what();
    }
  }
  EXPECT_EQ(test::ReadFile(file), f.writer.Buffer());
}

// A writer that re-encodes multi-byte characters: each token's text is
// escaped on its own, so a character never spans two tokens.
class BracketWriter : public TCustomExporter {
 public:
  BracketWriter() { SetReplacement('<', "&lt;"); }

 protected:
  void CloseAttribute(bool, bool, TFontStyles) override { Append("]"); }
  void OpenAttribute(bool, bool, TFontStyles) override { Append("["); }
  void CloseLastAttribute() override { Append("]"); }
  void OpenFirstAttribute(bool, bool, TFontStyles) override { Append("["); }
  void WriteLineBreak() override { Append("\n"); }
  std::string Footer() override { return {}; }
  std::string Header() override { return {}; }
  void EncodeDoubleByte(std::string_view character, std::string& out) override {
    out += "{" + std::to_string(character.size()) + "}";
  }
};

// Tokens of two bytes each, one after the other, all of one attribute.
class PairScanner : public TCustomScanner {
 public:
  PairScanner() { attribute_ = AddAttribute("Plain"); }
  TTokenAttributes* DefaultAttribute(int) const override { return nullptr; }
  bool AtEndOfLine() const override { return tokenPos_ == pos_; }
  void Next() override {
    tokenPos_ = pos_;
    for (int i = 0; i < 2 && line_[pos_] != '\0'; ++i) ++pos_;
  }
  int TokenKind() const override { return 0; }
  std::string_view TokenKindName(int) const override { return "Token"; }
  TTokenAttributes* TokenAttribute() const override { return attribute_; }

 private:
  TTokenAttributes* attribute_;
};

TEST(Exporter, AWriterThatReencodesCharactersEscapesTokenByToken) {
  PairScanner scanner;
  BracketWriter writer;
  writer.SetHighlighter(&scanner);
  writer.SetTextEncoding(Encoding::Utf8);
  // "é" whole in one token is a character; split over two it is two stray
  // bytes.
  const std::vector<std::string_view> lines = {"ab\xC3\xA9<\xC3\xA9"};
  ASSERT_EQ(writer.ExportLines(lines), ExportResult::Done);
  EXPECT_EQ(writer.Buffer(), "[ab{2}&lt;\xC3\xA9\n]");
}

TEST(Escaper, SlicesGiveTheBytesOfTheWholeInBothEncodings) {
  // A writer's table, multi-byte characters marked by the callback; cut
  // anywhere, even inside a character, the slices add up to the whole.
  struct Case {
    Encoding encoding;
    std::string_view text;
    std::string_view whole;
  } cases[] = {
      {Encoding::Utf8, "a<\xC3\xA9&\xE3\x81\x82>\xFF",
       "a&lt;{\xC3\xA9}&amp;{\xE3\x81\x82}&gt;\xFF"},
      {Encoding::ShiftJis, "<\x82\xA0&\x82<\x81", "&lt;{\x82\xA0}&amp;\x82&lt;\x81"},
  };
  for (const Case& c : cases) {
    TEscaper e;
    e.SetEncoding(c.encoding);
    e.SetReplacement('<', "&lt;");
    e.SetReplacement('>', "&gt;");
    e.SetReplacement('&', "&amp;");
    const auto mark = [](std::string_view character, ByteBuffer& out) {
      out.append("{");
      out.append(character);
      out.append("}");
    };
    ByteBuffer whole;
    EXPECT_EQ(e.EscapeInto(whole, c.text, 0, c.text.size(), mark), c.text.size());
    EXPECT_EQ(whole.view(), c.whole);
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
      ByteBuffer sliced;
      const std::size_t next = e.EscapeInto(sliced, c.text, 0, cut, mark);
      e.EscapeInto(sliced, c.text, next, c.text.size(), mark);
      EXPECT_EQ(sliced.view(), c.whole) << "cut at " << cut;
    }
  }
}

TEST(Exporter, StreamingGivesTheBufferBytes) {
  for (bool fragment : {true, false}) {
    Fixture f;
    f.writer.SetCreateHTMLFragment(fragment);
    std::vector<std::string> big;
    for (int i = 0; i < 5000; ++i) big.push_back(i % 7 ? "bx|yy|p  |Bz&" : "");
    const std::vector<std::string_view> lines(big.begin(), big.end());
    ASSERT_EQ(f.writer.ExportLines(lines), ExportResult::Done);
    const std::string whole(f.writer.Buffer());
    std::string streamed;
    int pieces = 0;
    f.writer.BeginStream([&](std::string_view b) {
      streamed += b;
      ++pieces;
    });
    for (std::string_view l : lines) f.writer.StreamLine(l);
    f.writer.EndStream();
    EXPECT_EQ(streamed, whole);
    EXPECT_GT(pieces, 1);
  }
}

// Long lines and long tokens stream in bounded pieces, handed over in the
// middle of a line, and the pieces together are the bytes of the whole
// export, whichever way the writer escapes.
TEST(Exporter, LongLinesStreamInPiecesWithTheBufferBytes) {
  // Multi-byte characters (UTF-8 and Shift-JIS) at every offset, so slices
  // of a token are cut next to, and in the middle of, characters.
  std::string chars;
  for (int i = 0; i < 100000; ++i)
    chars += i % 3 == 0 ? "a<\xC3\xA9" : i % 3 == 1 ? "\xE6\x97\xA5&" : "\x82\xA0\"";
  std::string manyTokens;  // short tokens, changing style and colour
  for (int i = 0; i < 40000; ++i) manyTokens += i % 2 ? "|bword<" : "|nx\xC3\xA9|y\xE6\x97";
  std::string oneRun;  // short tokens of one look, escaped as one text
  for (int i = 0; i < 40000; ++i) oneRun += "|pab \xE6\x97\xA5<";
  const std::vector<std::string> texts = {
      "b" + chars + "|p" + chars.substr(1),  // two long tokens
      manyTokens.substr(1), oneRun.substr(1),
      "p" + std::string(300000, ' '),  // one long blank token
  };
  const std::vector<std::string_view> lines = {"px",     texts[0], "",  texts[1],
                                               texts[2], texts[3], "by"};
  // Scripted tokens, and two-byte tokens of one look that follow one
  // another without a gap (held back and escaped as one text).
  ScriptScanner script;
  PairScanner pairs;
  TOstrelExporter html;
  BracketWriter brackets;
  for (TCustomScanner* scanner :
       {static_cast<TCustomScanner*>(&script), static_cast<TCustomScanner*>(&pairs)})
    for (TCustomExporter* writer :
         {static_cast<TCustomExporter*>(&html), static_cast<TCustomExporter*>(&brackets)})
      for (const Encoding encoding : {Encoding::Utf8, Encoding::ShiftJis})
        for (const std::size_t chunk : {TCustomExporter::kStreamChunk, std::size_t{5}}) {
          const bool background = encoding == Encoding::Utf8;
          SCOPED_TRACE(testing::Message() << (scanner == &script ? "script " : "pairs ")
                                          << (writer == &html ? "html " : "brackets ")
                                          << EncodingName(encoding) << " chunk " << chunk);
          html.SetCreateHTMLFragment(background);
          writer->SetHighlighter(scanner);
          writer->SetTextEncoding(encoding);
          writer->SetUseBackground(background);
          ASSERT_EQ(writer->ExportLines(lines), ExportResult::Done);
          const std::string whole(writer->Buffer());
          std::string streamed;
          std::size_t largest = 0;  // past the header
          int piecesInLine = 0;
          writer->BeginStream(
              [&](std::string_view piece) {
                if (!streamed.empty()) largest = std::max(largest, piece.size());
                streamed += piece;
                ++piecesInLine;
              },
              chunk);
          for (const std::string_view line : lines) {
            piecesInLine = 0;
            writer->StreamLine(line);
            // A line's end hands the buffer over at most once: more pieces
            // came from within the line.
            if (line.size() > 200000) {
              EXPECT_GT(piecesInLine, 2) << line.size();
            }
          }
          writer->EndStream();
          EXPECT_TRUE(streamed == whole) << streamed.size() << " " << whole.size();
          // The buffer passes the chunk by a token's slice, escaped, and
          // some markup at most.
          EXPECT_LT(largest, 8 * chunk + 256);
        }
}

}  // namespace
}  // namespace corvane

// The export engine: drives a scanner over lines of text and hands every
// token, escaped with the writer's table, to a format writer, tracking
// colour and style from token to token so the writer only emits markup
// where something changes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/colors.h"
#include "core/encoding.h"
#include "core/scanner.h"
#include "core/token_attributes.h"
#include "export/character_text.h"
#include "export/line_range.h"

namespace corvane {

class ByteBuffer;

struct TFont {
  std::string Name = "Courier New";
  int Size = 10;  // points
  TColor Color = clBlack;
  TFontStyles Style = 0;
};

// How an export ended. Aborted is the silent abort: nothing to export, the
// output is left as it was, and nobody is told.
enum class ExportResult { Done, Aborted };

// A 1-based (column, line) position; columns count bytes.
struct TBufferCoord {
  long long Char;
  long long Line;
};

class TCustomExporter : public TComponent {
 public:
  using Sink = std::function<void(std::string_view)>;

  TCustomExporter();
  ~TCustomExporter() override;
  TCustomExporter(const TCustomExporter&) = delete;
  TCustomExporter& operator=(const TCustomExporter&) = delete;

  // --- Configuration ---
  TColor Color() const { return color_; }
  void SetColor(TColor c) { color_ = c; }
  const TFont& Font() const { return font_; }
  // Copies the font; null restores the default font.
  void SetFont(const TFont* font);
  TCustomScanner* Highlighter() const { return highlighter_; }
  // A different scanner is stored and the buffer cleared.
  void SetHighlighter(TCustomScanner* scanner);
  const std::string& Title() const { return title_; }
  // An empty title becomes "Untitled".
  void SetTitle(std::string title);
  bool UseBackground() const { return useBackground_; }
  void SetUseBackground(bool v) { useBackground_ = v; }
  // Tells which bytes of token text form one multi-byte character.
  Encoding TextEncoding() const { return encoding_; }
  void SetTextEncoding(Encoding e);

  // --- Lines ---
  // What every writer does with the lines, beside their tokens. Lines
  // outside `written` are scanned, so the ones after them are coloured as
  // in the whole text, but nothing of them is written: no line break, no
  // number; the numbers stay those of the text. Numbers and highlights
  // are the writers' own (each says how it shows them); a writer asks
  // NumbersLines, LineNumber and LineHighlighted as it writes a line.
  struct LineOptions {
    std::vector<LineRange> written;      // empty: every line
    std::vector<LineRange> highlighted;  // shown on the highlight colour
    bool numbers = false;
    // The number of the text's last line when it is known ahead, else 0:
    // a gutter of numbers is made wide enough for it (and for the last
    // line written when that is bounded).
    long long lastLine = 0;
  };
  void SetLineOptions(const LineOptions& options);
  // The background of a highlighted line, to the end of the line; a pale
  // yellow unless a theme sets its own.
  TColor HighlightColor() const { return highlightColor_; }
  void SetHighlightColor(TColor c) { highlightColor_ = c; }
  static constexpr TColor kDefaultHighlight = 0xCCFFFF;  // #FFFFCC

  // --- Export into the buffer ---
  ExportResult ExportLines(std::span<const std::string_view> lines);
  ExportResult ExportLineRange(std::span<const std::string_view> lines, TBufferCoord start,
                               TBufferCoord stop);
  // The document built by the last export.
  std::string_view Buffer() const;
  // Writes the buffer to the file, replacing it (through a temporary file, so
  // a failure leaves the old file as it was). Throws
  // Error("Cannot create file \"<name>\". <reason>").
  void WriteToFile(const std::string& fileName) const;
  void ResetBuffer();

  // --- Streaming export ---
  // The same bytes as ExportLines, handed to the sink piece by piece, in
  // pieces of about chunk bytes (a few times more at most), the middle of
  // a line included. Memory stays bounded whatever the number and the
  // length of the lines and tokens.
  static constexpr std::size_t kStreamChunk = std::size_t{1} << 16;
  void BeginStream(Sink sink, std::size_t chunk = kStreamChunk);
  void StreamLine(std::string_view line);
  // The same for a line whose next byte, line.data()[line.size()], is a
  // readable NUL: it is scanned in place, without a copy.
  void StreamTerminatedLine(std::string_view line);
  void EndStream();

  // Appends text at the buffer position; writers use it for all markup.
  void Append(std::string_view text);

  // --- Export in parts ---
  // What an export carries from one line to the next: the scanner's range
  // and the colours and style the writer shows. Writers keep nothing else
  // across a line break (but the count of lines), so lines exported from
  // equal states give the same bytes.
  struct LineState {
    int range = 0;
    bool first = true;  // no token written yet
    TColor background = clWindow;
    TColor foreground = clWindowText;
    TFontStyles style = 0;
    bool operator==(const LineState&) const = default;
  };
  LineState StateBetweenLines() const;
  // The state now as it is in the middle of a document: after some token,
  // which the engine's tracking has seen when the writer uses it.
  LineState StateInMiddle() const;
  // For an open stream: hands bytes exported elsewhere (see ParallelExport)
  // to the sink, in order after what went before.
  void StreamPart(std::string_view bytes);
  // For an open stream: goes on after linesBefore lines, exported elsewhere,
  // that ended in the state given.
  void ContinueStream(const LineState& state, long long linesBefore);

 protected:
  // --- Supplied by the format writer ---
  virtual void CloseAttribute(bool backgroundChanged, bool foregroundChanged,
                              TFontStyles removed) = 0;
  virtual void OpenAttribute(bool backgroundChanged, bool foregroundChanged, TFontStyles added) = 0;
  virtual void CloseLastAttribute() = 0;
  virtual void OpenFirstAttribute(bool backgroundDiffers, bool foregroundDiffers,
                                  TFontStyles styles) = 0;
  virtual void WriteLineBreak() = 0;
  virtual std::string Footer() = 0;
  virtual std::string Header() = 0;
  // Output of one multi-byte character; the bytes unchanged by default.
  // Called when the text encoding is set, for a writer whose escaping
  // table depends on it (it sets the table for the default encoding in its
  // constructor).
  virtual void TextEncodingChanged() {}
  // The number of lines already exported before the next, for a writer that
  // counts them (set when an export goes on from a state).
  virtual void SetLinesBefore(long long) {}
  virtual void EncodeDoubleByte(std::string_view character, std::string& out) {
    out.append(character);
  }
  virtual void TrackAttribute(bool isSpace, const TTokenAttributes* attribute);

  // Escapes text into out with the replacement table; returns the is-space
  // flag (true for a token made of blanks only, or an empty one).
  bool EscapeText(std::string_view text, std::string& out);
  // Escape text of one byte, or empty for none. The text must outlive the
  // writer (writers pass literals).
  void SetReplacement(unsigned char byte, std::string_view text);
  // For a writer that keeps multi-byte characters as they are and replaces
  // no byte that can end one (no byte from 0x40): every byte is then
  // escaped on its own, and the text of tokens that follow one another
  // without markup between them is escaped in one piece.
  void PassMultiByteThrough();
  // For a writer that keeps the characters starting with some bytes as
  // they are: those bytes are written without a call of EncodeDoubleByte.
  // Only for a table that replaces none of the bytes that can follow them
  // in a character; a replaced byte stays replaced.
  void SetHighBytePassed(unsigned char byte, bool passed);
  // For a writer that re-encodes every character past ASCII:
  // EncodeDoubleByte then also gets each byte from 0x80 that starts no
  // multi-byte character, on its own, and a character that the scanner cuts
  // between two tokens whole, with the first token's text (in its
  // formatting), instead of as stray bytes of each.
  void ReencodeCharacters();
  // With ReencodeCharacters: every tab is written as the blanks up to the
  // next multiple of the tab width (8 unless from 1), counted in the
  // characters of its line. In a line of ASCII the engine writes them; in
  // one with characters past it EncodeDoubleByte gets each tab on its own,
  // to write them from TabColumns().
  void ExpandTabs(int tabWidth);
  // For a writer whose EncodeDoubleByte puts together a character the
  // scanner cut between two tokens itself, from the first of its bytes (the
  // rest then coming to it on their own): in UTF-8 the text of the tokens
  // between two markups is escaped as one run in every line, characters
  // past ASCII handed to it one by one as in any line.
  void EncodeCharactersInRuns();
  // With it, in UTF-8: the character at p (avail bytes readable) goes out
  // as it is, without a call of EncodeDoubleByte (which must then write it
  // so too), when keeps(p, avail) gives its length, a valid sequence of more
  // than one byte; 0 otherwise.
  using KeepsCharacter = std::size_t (*)(const unsigned char* p, std::size_t avail);
  void KeepUtf8Characters(KeepsCharacter keeps);
  // Where the columns of the line being exported stand, started at its
  // first byte; with ExpandTabs.
  ColumnCounter& TabColumns();
  // For a writer whose markup may come between two tokens: a multi-byte
  // character the scanner cuts between them is written whole with the
  // first token's text, so markup never splits it. Only the bytes that
  // are not passed (SetHighBytePassed) start such a character.
  void KeepCutCharactersWhole(bool keep) { reencode_ = keep; }

  // The attribute of the last token when what the writer shows is exactly
  // its own, so that another token of it changes nothing: the engine then
  // passes such a token on without TrackAttribute. A writer with a
  // TrackAttribute of its own keeps this up to date with Settle/Unsettle.
  // Settle: what the writer shows is now the attribute's own (the look
  // changed). SettleToo: the attribute looks like the one settled, and
  // what the writer shows stays as it was. SettleBlanks: a token of blanks
  // of the attribute changes nothing either, until the next Settle.
  void Settle(const TTokenAttributes* attribute) {
    settled_ = attribute;
    settledToo_ = quietBlanks_ = kNoAttribute();
  }
  void SettleToo(const TTokenAttributes* attribute) {
    settledToo_ = settled_;
    settled_ = attribute;
  }
  void SettleBlanks(const TTokenAttributes* attribute) { quietBlanks_ = attribute; }
  void Unsettle() { settled_ = settledToo_ = quietBlanks_ = kNoAttribute(); }
  bool Settled(const TTokenAttributes* attribute) const {
    return attribute == settled_ || attribute == settledToo_;
  }
  bool QuietBlanks(const TTokenAttributes* attribute) const { return attribute == quietBlanks_; }

  // For a writer whose TrackAttribute shows the tokens on its own, never
  // calling the engine's: the engine's tracked values then stay as an
  // export starts them, in the middle of a document too.
  void TrackAttributesItself() { ownTracking_ = true; }

  // Called before the first token of every line written, when lines are
  // numbered or highlighted.
  virtual void StartLine() {}
  bool NumbersLines() const { return numbers_; }
  // The number in the text of the line being written.
  long long LineNumber() const { return lineNumber_; }
  bool LineHighlighted() const { return lineHighlighted_; }
  // Whether the line being written comes after lines left out (and is not
  // the first of the text): its number does not follow the last one shown.
  bool LineStartsRange() const {
    return lineNumber_ > 1 && !written_.Empty() && !written_.Contains(lineNumber_ - 1);
  }
  // Whether a token has been tracked in this export (the first one opens
  // what the writer shows).
  bool AnyTokenTracked() const { return !firstAttribute_; }
  // For a writer whose lines each stand alone: the next token is tracked
  // as the first of the export, opening its own look afresh.
  void RestartTracking() {
    firstAttribute_ = true;
    Unsettle();
  }
  // How many of the text's lines 1 to `line` are written.
  long long WrittenLinesThrough(long long line) const {
    if (written_.Empty()) return line;
    long long n = 0;
    for (const LineRange& r : written_.Ranges())
      if (r.first <= line) n += std::min(r.last, line) - r.first + 1;
    return n;
  }
  // Whether some line can be highlighted at all.
  bool HighlightsLines() const { return !highlighted_.Empty(); }
  // The digits the widest number written needs, at least minimum: from
  // the last line known ahead (LineOptions::lastLine, the written ranges'
  // end); minimum when neither is known.
  int NumberDigits(int minimum) const;

  TColor LastBackground() const { return lastBackground_; }
  TColor LastForeground() const { return lastForeground_; }
  TFontStyles LastStyle() const { return lastStyle_; }

  // The document being built: the buffer, the writer's escaping table and
  // the token text held back to be escaped with the tokens after it. Its
  // definition stays inside the engine (export/exporter_output.h), whose own
  // writers append their markup through it inline; other writers use Append.
  struct Output;
  Output& Out() { return *reinterpret_cast<Output*>(output_); }
  const Output& Out() const { return *reinterpret_cast<const Output*>(output_); }

 private:
  void BeginExport();
  void RestoreState(const LineState& state, long long linesBefore);

  // Exports lines (each followed by a readable NUL) as a piece of the
  // middle of a document, for ParallelExport: no header or footer, from the
  // state given, as the lines after linesBefore others; the bytes are
  // appended to out. After each of the first markLines lines its end in out
  // and the state after it are added to marks, when given; with meet given,
  // the part stops after the first line whose state is the one meet holds
  // for it. Returns the number of lines exported. Not while a stream is
  // open.
  friend class ParallelExport;
  struct PartMark {
    std::size_t end;
    LineState state;
  };
  std::size_t ExportPart(std::span<const std::string_view> lines, long long linesBefore,
                         const LineState& from, ByteBuffer& out, std::vector<PartMark>* marks,
                         std::size_t markLines, const std::vector<PartMark>* meet);
  void ExportLine(std::string_view text, long long lineNumber, bool terminated = false);
  // Puts a token's text out: held back to be escaped with the tokens that
  // follow it when multi-byte characters pass through, else escaped now.
  void Emit(std::string_view token);
  // Exports the scanned line (SetLine done) whose bytes are each escaped on
  // its own: the text between two markups is escaped as one run.
  void ExportRuns(const char* line);
  void FlushIfLarge();
  // While streaming, in the middle of a line: escapes the pending text in
  // slices and hands the buffer to the sink whenever it passes a chunk.
  void FlushWithinLine();
  // The same for a long token escaped on its own: the characters of text
  // that start in [from, until); returns where the next character starts.
  std::size_t EscapeWithinLine(std::string_view text, std::size_t from, std::size_t until);
  // Moves the tracked values to (b, f, s), writing the writer's markup for
  // the change; replays it from the cache when the same change came before.
  void ChangeAttribute(TColor b, TColor f, TFontStyles s);
  // Escapes the characters of text that start in [from, until) onto out
  // with the writer's table and its multi-byte encoding.
  std::size_t EscapeInto(ByteBuffer& out, std::string_view text, std::size_t from,
                         std::size_t until);

  // The Output, made in place by the constructor: the engine and its
  // writers reach it at a fixed offset, as fast as a member of their own (a
  // pointer to it would cost a load for every use). exporter.cpp checks
  // that it fits.
  static constexpr std::size_t kOutputSize = 4608, kOutputAlignment = 16;
  alignas(kOutputAlignment) unsigned char output_[kOutputSize];
  std::string line_;     // NUL-terminated copy of the line being scanned
  std::string scratch_;  // a multi-byte character's output
  // The markup of recent changes of the tracked values. A writer's markup for
  // a change depends only on the values before and after it (and on settings
  // that stay put during an export), so it is built once and then copied.
  struct Transition {
    TColor fromBackground, fromForeground, toBackground, toForeground;
    TFontStyles fromStyle, toStyle;
    bool valid;
    unsigned char size;
    char markup[116];
  };
  std::array<Transition, 32> transitions_{};
  // No attribute's address (null is the attribute of some tokens).
  static const TTokenAttributes* kNoAttribute() {
    return reinterpret_cast<const TTokenAttributes*>(&kNoAttributeMark);
  }
  static const char kNoAttributeMark;
  const TTokenAttributes* settled_ = kNoAttribute();
  const TTokenAttributes* settledToo_ = kNoAttribute();
  const TTokenAttributes* quietBlanks_ = kNoAttribute();
  bool ownTracking_ = false;
  // Re-encoding writers: the line being exported, and how many bytes at the
  // start of the next token went out with the character that ended the last.
  bool reencode_ = false;
  bool tabsExpanded_ = false;      // ExpandTabs
  bool charactersInRuns_ = false;  // EncodeCharactersInRuns
  const char* lineStart_ = nullptr;
  const char* lineEnd_ = nullptr;
  std::size_t carried_ = 0;
  LineSet written_, highlighted_;
  bool numbers_ = false;
  bool lineHooks_ = false;  // numbers or highlights: StartLine is called
  long long lastLine_ = 0;
  long long lineNumber_ = 0;
  bool lineHighlighted_ = false;
  TColor highlightColor_ = kDefaultHighlight;
  TColor color_ = clWindow;
  TFont font_;
  TCustomScanner* highlighter_ = nullptr;
  std::string title_ = "Untitled";
  bool useBackground_ = false;
  Encoding encoding_ = Encoding::ShiftJis;
  bool firstAttribute_ = true;
  TColor lastBackground_ = clWindow;
  TColor lastForeground_ = clWindowText;
  TFontStyles lastStyle_ = 0;
  Sink sink_;
  long long streamLine_ = 0;
  // While a stream is open, the size of the buffer and the pending text at
  // which the sink gets the buffer in the middle of a line; else never.
  static constexpr std::size_t kNoFlush = SIZE_MAX / 2;
  std::size_t flushAt_ = kNoFlush;
  std::size_t streamChunk_ = kStreamChunk;
};

}  // namespace corvane

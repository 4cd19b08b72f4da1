/*
 * Turns source lines into a marked-up document, with a scanner for the tokens and a writer's own
 * methods for the markup. ExportLine feeds a line to the scanner, TrackAttribute writes markup
 * where colours or style change, and the text between is escaped into one output buffer, in runs
 * where the line allows it and token by token otherwise. A document is made whole by
 * ExportLineRange, in pieces by ExportPart, or as a stream by BeginStream, the line calls and
 * EndStream in that order. The scanner's range and the last look carry over between lines, so
 * lines must come in document order.
 */
#include "export/exporter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "core/errors.h"
#include "core/file_io.h"
#include "export/exporter_output.h"

namespace corvane {

namespace {

// Tokens scanned per call of the scanner.
constexpr std::size_t kMarks = 128;

// Only a token of blanks (or an empty one) is a space token.
inline bool IsSpaceToken(std::string_view text) {
  for (char c : text)
    if (c != ' ') return false;
  return true;
}

// Whether no byte is from 0x80 on; short texts eight bytes at a time.
inline bool IsAscii(std::string_view text) {
  const std::size_t n = text.size();
  if (n >= 64) return FastByteScan().findHigh(text.data(), n) == n;
  std::uint64_t bits = 0, word;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    bits |= word;
  }
  for (; i < n; ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & 0x8080808080808080u) == 0;
}

// Whether a short text holds a byte from 0x80 on, and whether a tab; eight
// bytes at a time.
struct HighAndTab {
  bool high, tab;
};
inline HighAndTab FindHighAndTab(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 8) {
    bool high = false, tab = false;
    for (const char c : text) {
      high = high || static_cast<unsigned char>(c) >= 0x80;
      tab = tab || c == '\t';
    }
    return {high, tab};
  }
  std::uint64_t bits = 0, tabs = 0, word;
  const auto add = [&](const char* p) {
    std::memcpy(&word, p, 8);
    bits |= word;
    const std::uint64_t x = word ^ 0x0909090909090909u;  // a zero byte where a tab was
    // The subtraction sets the top bit of a zero byte, and ~x drops bytes that had it already. A
    // borrow may wrongly mark the byte above a zero one, but then there is a real tab, so the yes
    // or no is right.
    tabs |= (x - 0x0101010101010101u) & ~x;
  };
  for (std::size_t i = 0; i + 8 <= n; i += 8) add(text.data() + i);
  // For n = 11 the loop loads bytes 0 to 7 and this loads 3 to 10. It needs at least eight bytes,
  // hence the separate loop for shorter texts.
  add(text.data() + n - 8);  // the last bytes, some a second time
  return {(bits & 0x8080808080808080u) != 0, (tabs & 0x8080808080808080u) != 0};
}

}  // namespace

TCustomExporter::TCustomExporter() {
  static_assert(sizeof(Output) <= kOutputSize && alignof(Output) <= kOutputAlignment,
                "TCustomExporter::Output grew: make kOutputSize larger");
  // Output is built in the exporter's own storage, so the destructor has to end it by hand.
  // EscapeMarkedRun goes back through owner for the encoding and EscapeInto.
  new (output_) Output;
  Out().owner = this;
}

TCustomExporter::~TCustomExporter() {
  Out().~Output();
}

void TCustomExporter::SetTextEncoding(Encoding e) {
  encoding_ = e;
  Out().escaper.SetEncoding(e);
  TextEncodingChanged();
}

std::string_view TCustomExporter::Buffer() const {
  return Out().buffer;
}

void TCustomExporter::Append(std::string_view text) {
  Out().Append(text);
}

void TCustomExporter::SetReplacement(unsigned char byte, std::string_view text) {
  Out().escaper.SetReplacement(byte, text);
}

void TCustomExporter::PassMultiByteThrough() {
  Out().escaper.PassMultiByteThrough();
}

void TCustomExporter::SetHighBytePassed(unsigned char byte, bool passed) {
  Out().escaper.SetHighBytePassed(byte, passed);
}

// The two settings go together: reencode_ makes Emit join characters the scanner cut, and the
// escaper then also hands over bytes that start no character.
void TCustomExporter::ReencodeCharacters() {
  reencode_ = true;
  Out().escaper.ReencodeEveryHighByte();
}

// The escaper's mark on the tab works only through EscapeInto with ReencodeCharacters on.
// EscapeBytes would copy a tab as it is, so EscapeMarkedRun takes the tabs out of a run first.
void TCustomExporter::ExpandTabs(int tabWidth) {
  tabsExpanded_ = true;
  Out().columns = ColumnCounter(tabWidth);
  Out().escaper.ReencodeAsciiByte('\t');
}

void TCustomExporter::EncodeCharactersInRuns() {
  charactersInRuns_ = true;
}

// keeps gets the bytes from a character to the end of the piece and returns how many to copy
// unescaped, or 0 to have the character escaped. It is asked for UTF-8 text only.
void TCustomExporter::KeepUtf8Characters(KeepsCharacter keeps) {
  Out().keepsUtf8 = keeps;
}

ColumnCounter& TCustomExporter::TabColumns() {
  return Out().columns;
}

void TCustomExporter::SetFont(const TFont* font) {
  font_ = font ? *font : TFont();
}

void TCustomExporter::SetHighlighter(TCustomScanner* scanner) {
  if (scanner == highlighter_) return;
  highlighter_ = scanner;
  ResetBuffer();
}

void TCustomExporter::SetTitle(std::string title) {
  title_ = title.empty() ? std::string("Untitled") : std::move(title);
}

void TCustomExporter::ResetBuffer() {
  Out().buffer.clear();
  lastStyle_ = 0;
  lastBackground_ = clWindow;
  lastForeground_ = clWindowText;
}

void TCustomExporter::Output::FlushPending() {
  const std::size_t n = pendingSize;
  // Cleared before the escaping, so code reached from EscapeHeld finds nothing pending and cannot
  // write the run twice.
  pendingSize = 0;
  EscapeHeld(pending, n);
}

void TCustomExporter::Output::EscapeMarkedRun(const char* p, std::size_t n) {
  static constexpr char kBlanks[] = "                                ";
  const char* const end = p + n;
  while (p != end) {
    const char* tab = end;
    if (tabsInRuns)
      if (const void* t = std::memchr(p, '\t', static_cast<std::size_t>(end - p)))
        tab = static_cast<const char*>(t);
    if (charactersInRuns) {
      // ASCII many bytes at a time, each other character on its own. A
      // character is told by the run's bytes: one the run ends within goes
      // to the writer as its first byte, as the scanner cut it.
      const std::string_view text(p, static_cast<std::size_t>(tab - p));
      std::size_t i = 0;
      while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
          const std::size_t ascii = FastByteScan().findHigh(p + i, text.size() - i);
          escaper.EscapeBytes(buffer, p + i, ascii);
          i += ascii;
        } else {
          if (keepsUtf8 != nullptr && owner->encoding_ == Encoding::Utf8) {
            const std::size_t kept =
                keepsUtf8(reinterpret_cast<const unsigned char*>(p + i), text.size() - i);
            if (kept != 0) {
              buffer.append(text.substr(i, kept));
              i += kept;
              continue;
            }
          }
          // An until of i + 1 limits this to the one character that starts at i.
          i = owner->EscapeInto(buffer, text, i, i + 1);
        }
      }
    } else {
      escaper.EscapeBytes(buffer, p, static_cast<std::size_t>(tab - p));
    }
    if (tab == end) break;
    // In a line of ASCII a tab's column is its offset and the blanks of the
    // tabs before it.
    for (int blanks = charactersInRuns
                          ? columns.TabSpaces(columns.ColumnAt(tab, nullptr, owner->TextEncoding()))
                          : columns.AsciiTabSpaces(tab);
         blanks > 0; blanks -= static_cast<int>(sizeof kBlanks - 1))
      buffer.append(std::string_view(
          kBlanks, std::min<std::size_t>(static_cast<std::size_t>(blanks), sizeof kBlanks - 1)));
    p = tab + 1;
  }
}

// Uses a scratch buffer, so the document's buffer and the tracked look stay as they are. The
// result tells whether text is a space token, not whether the call succeeded.
bool TCustomExporter::EscapeText(std::string_view text, std::string& out) {
  ByteBuffer& escaped = Out().escapeScratch;
  escaped.clear();
  EscapeInto(escaped, text, 0, text.size());
  out.assign(escaped.view());
  return IsSpaceToken(text);
}

const char TCustomExporter::kNoAttributeMark = 0;

// Compares the token's look with the last one written and asks for markup where they differ.
// Settling an attribute lets the token loops skip this call when it comes again.
void TCustomExporter::TrackAttribute(bool isSpace, const TTokenAttributes* attribute) {
  // Another token of the attribute whose values are tracked exactly changes
  // nothing.
  if (Settled(attribute)) return;
  // A token without attribute shows in the document's defaults.
  TColor b = color_, f = font_.Color;
  TFontStyles s = 0;
  if (attribute) {
    if (attribute->Background() != clNone) b = attribute->Background();
    if (attribute->Foreground() != clNone) f = attribute->Foreground();
    s = attribute->Style();
  }
  // Nothing is open yet, so the first token goes to OpenFirstAttribute with flags for what differs
  // from the document's own colours.
  if (firstAttribute_) {
    firstAttribute_ = false;
    lastBackground_ = b;
    lastForeground_ = f;
    lastStyle_ = s;
    if (isSpace)
      Unsettle();
    else
      Settle(attribute);
    OpenFirstAttribute(useBackground_ && b != color_, f != font_.Color, s);
    return;
  }
  const bool backgroundChanged = useBackground_ && b != lastBackground_;
  if (isSpace) {
    // A blank token keeps the text colour and style; only its background
    // can show.
    if (!backgroundChanged) return SettleBlanks(attribute);
    // After a red bold word, a blank on a new background changes the background alone and stays
    // red and bold. The last values are then a mix that need not match this attribute, so it must
    // not be settled.
    Unsettle();
    ChangeAttribute(b, lastForeground_, lastStyle_);
    return;
  }
  if (!backgroundChanged && f == lastForeground_ && s == lastStyle_) return SettleToo(attribute);
  Settle(attribute);
  ChangeAttribute(b, f, s);
}

// Writes the markup from the last look to the new one and records it in transitions_, so the same
// change later costs one Append and no calls to the writer. This holds only if, within an export,
// the writer's markup for a change depends on nothing but the old and new values.
void TCustomExporter::ChangeAttribute(TColor b, TColor f, TFontStyles s) {
  const auto u = [](TColor c) { return static_cast<std::uint32_t>(c); };
  const std::uint32_t hash = (u(lastBackground_) * 0x9E3779B1u) ^
                             (u(lastForeground_) * 0x85EBCA77u) ^ (u(b) * 0xC2B2AE3Du) ^
                             (u(f) * 0x27D4EB2Fu) ^
                             ((static_cast<std::uint32_t>(lastStyle_) << 4 | s) * 0x165667B1u);
  // The top five bits of the hash choose one of 32 places. The whole key is compared below, so
  // changes that share a place merely overwrite each other.
  Transition& t = transitions_[hash >> 27];
  Output& out = Out();
  if (t.valid && t.fromBackground == lastBackground_ && t.fromForeground == lastForeground_ &&
      t.fromStyle == lastStyle_ && t.toBackground == b && t.toForeground == f && t.toStyle == s) {
    out.Append(std::string_view(t.markup, t.size));
    lastBackground_ = b;
    lastForeground_ = f;
    lastStyle_ = s;
    return;
  }
  const bool backgroundChanged = useBackground_ && b != lastBackground_;
  const bool foregroundChanged = f != lastForeground_;
  if (out.pendingSize != 0) out.FlushPending();  // the markup is recorded from here
  const std::size_t mark = out.buffer.size();
  // Invalid while the key is rewritten, and left so if the markup is too long to keep or the
  // writer throws.
  t.valid = false;
  t.fromBackground = lastBackground_;
  t.fromForeground = lastForeground_;
  t.fromStyle = lastStyle_;
  // CloseAttribute runs while the last values are still the old ones, OpenAttribute once they are
  // the new. With style bits 011 going to 110, the first gets 001 and the second 100.
  CloseAttribute(backgroundChanged, foregroundChanged, static_cast<TFontStyles>(lastStyle_ & ~s));
  const auto added = static_cast<TFontStyles>(s & ~lastStyle_);
  lastBackground_ = b;
  lastForeground_ = f;
  lastStyle_ = s;
  OpenAttribute(backgroundChanged, foregroundChanged, added);
  const std::size_t n = out.buffer.size() - mark;
  // The size is cast to an unsigned char, so t.markup must not grow past 255 bytes.
  if (n <= sizeof t.markup) {
    std::memcpy(t.markup, out.buffer.view().data() + mark, n);
    t.size = static_cast<unsigned char>(n);
    t.toBackground = b;
    t.toForeground = f;
    t.toStyle = s;
    t.valid = true;
  }
}

// Needs a scanner, which the callers check for. Recorded transitions are dropped, so markup made
// under earlier settings of the writer is not replayed.
void TCustomExporter::BeginExport() {
  highlighter_->ResetRange();
  firstAttribute_ = true;
  Unsettle();
  for (Transition& t : transitions_) t.valid = false;
}

[[gnu::always_inline]] inline std::size_t TCustomExporter::EscapeInto(ByteBuffer& out,
                                                                      std::string_view text,
                                                                      std::size_t from,
                                                                      std::size_t until) {
  return Out().escaper.EscapeInto(out, text, from, until,
                                  [this](std::string_view character, ByteBuffer& to) {
                                    // A writer may encode multi-byte characters its own way.
                                    scratch_.clear();
                                    EncodeDoubleByte(character, scratch_);
                                    to.append(scratch_);
                                  });
}

// Passed-through text is only held, growing while tokens touch; other text is escaped at once.
// Each way compares sizes with flushAt_, so a stream can hand over its buffer within a long line.
[[gnu::always_inline]] inline void TCustomExporter::Emit(std::string_view token) {
  Output& out = Out();
  if (out.escaper.PassesMultiByteThrough()) {
    // Escaped when markup comes between it and the next token, or at the
    // end of the line (see Output::Append).
    if (token.data() != out.pending + out.pendingSize) {
      if (out.pendingSize != 0) out.FlushPending();
      out.pending = token.data();
    }
    out.pendingSize += token.size();
    if (out.pendingSize + out.buffer.size() >= flushAt_) FlushWithinLine();
  } else if (!reencode_) {
    if (token.size() + out.buffer.size() < flushAt_)
      EscapeInto(out.buffer, token, 0, token.size());
    else
      EscapeWithinLine(token, 0, token.size());
  } else {
    // A scanner may cut a multi-byte character between two tokens: it is
    // escaped whole with the first, and the next token goes on after it.
    const bool inLine = token.data() >= lineStart_ && token.data() + token.size() <= lineEnd_;
    const std::string_view rest =
        inLine ? std::string_view(token.data(), static_cast<std::size_t>(lineEnd_ - token.data()))
               : token;
    const std::size_t from = std::min(carried_, token.size());
    const std::size_t next = token.size() + out.buffer.size() < flushAt_
                                 ? EscapeInto(out.buffer, rest, from, token.size())
                                 : EscapeWithinLine(rest, from, token.size());
    // If the first byte of a two-byte character ends a token of 3, next is 4 and carried_ becomes
    // 1, so the next token is escaped from its second byte. A token shorter than carried_ lies
    // inside the character: nothing is written and the remainder is carried on.
    carried_ = carried_ > token.size() ? carried_ - token.size() : next - token.size();
  }
}

void TCustomExporter::SetLineOptions(const LineOptions& options) {
  written_ = LineSet(options.written);
  highlighted_ = LineSet(options.highlighted);
  numbers_ = options.numbers;
  lastLine_ = options.lastLine;
  lineHooks_ = numbers_ || !highlighted_.Empty();
  lineHighlighted_ = false;
}

// Counts the digits of the last line number that can appear: a lastLine_ of 1200 gives 4, but with
// written_ ending at 95 it is 2, raised to minimum if that is more. With neither limit set,
// minimum is the answer.
int TCustomExporter::NumberDigits(int minimum) const {
  long long last = lastLine_ > 0 ? lastLine_ : LineRange::kEnd;
  if (!written_.Empty()) last = std::min(last, written_.Last());
  if (last == LineRange::kEnd) return minimum;
  int digits = 1;
  for (; last >= 10; last /= 10) ++digits;
  return std::max(digits, minimum);
}

void TCustomExporter::ExportLine(std::string_view text, long long lineNumber, bool terminated) {
  // The scanner needs NUL-terminated text that stays put.
  const char* line = text.data();
  if (!terminated) {
    line_.assign(text);
    line = line_.c_str();
  }
  lineStart_ = line;
  lineEnd_ = line + text.size();
  carried_ = 0;
  TCustomScanner& s = *highlighter_;
  s.SetLine(line, text.size(),
            static_cast<int>(std::min<long long>(lineNumber, std::numeric_limits<int>::max())));
  // One mark more than asked for, because marks[n].start is where the last token ends.
  TCustomScanner::TokenMark marks[kMarks + 1];
  lineNumber_ = lineNumber;
  if (!written_.Empty() && !written_.Contains(lineNumber)) {
    // Scanned for the state the lines after it start in, not written.
    while (!s.AtEndOfLine()) s.ScanTokens(marks, kMarks);
    return;
  }
  if (lineHooks_) {
    lineHighlighted_ = highlighted_.Contains(lineNumber);
    StartLine();
  }
  // Without multi-byte characters every byte is escaped on its own, so the
  // text of tokens with no markup between them is escaped as one run, tabs
  // expanded where they are. So are lines with such characters for a
  // writer that puts together the characters the scanner cuts.
  Output& out = Out();
  if (!tabsExpanded_) {
    if (out.escaper.PassesMultiByteThrough() || IsAscii(text)) {
      ExportRuns(line);
      WriteLineBreak();
      return;
    }
  } else {
    out.columns.StartLine(line);
    HighAndTab bytes;
    if (text.size() < 64) {
      bytes = FindHighAndTab(text);
    } else {
      bytes.high = !IsAscii(text);
      bytes.tab = std::memchr(line, '\t', text.size()) != nullptr;
    }
    // A line with bytes from 0x80 goes in runs only if the writer chose EncodeCharactersInRuns and
    // does not re-encode; otherwise it drops to the token loop below.
    if (!bytes.high || (charactersInRuns_ && !reencode_)) {
      out.tabsInRuns = bytes.tab;
      out.charactersInRuns = bytes.high;
      out.plainRuns = !bytes.tab && !bytes.high;
      ExportRuns(line);
      out.plainRuns = true;
      WriteLineBreak();
      return;
    }
  }
  while (!s.AtEndOfLine()) {
    const std::size_t n = s.ScanTokens(marks, kMarks);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t start = marks[i].start;
      const std::string_view token(line + start, marks[i + 1].start - start);
      const TTokenAttributes* attribute = marks[i].attribute;
      if (!Settled(attribute)) {
        const bool blank = IsSpaceToken(token);
        if (!blank || !QuietBlanks(attribute)) TrackAttribute(blank, attribute);
      }
      Emit(token);
    }
  }
  // Held text points into this line, whose copy in line_ is overwritten by the next, so it must be
  // written now.
  if (Out().pendingSize != 0) Out().FlushPending();
  WriteLineBreak();
}

// Lets a run grow across tokens while no markup comes. Before TrackAttribute, holdBack sets the
// text ahead of the token as pending, so that markup first flushes it and lands between the two.
// If no markup came, pendingSize is still set and the token joins the run.
void TCustomExporter::ExportRuns(const char* line) {
  TCustomScanner& s = *highlighter_;
  Output& out = Out();
  // The text from run to at is escaped when markup comes, or at the end.
  const char* run = line;
  const char* at = line;
  const auto holdBack = [&](const char* end) {
    out.pending = run;
    out.pendingSize = static_cast<std::size_t>(end - run);
  };
  TCustomScanner::TokenMark marks[kMarks + 1];
  while (!s.AtEndOfLine()) {
    const std::size_t n = s.ScanTokens(marks, kMarks);
    if (line + marks[0].start != at) {
      // Bytes left between tokens are not written; a tab among them still
      // takes its columns.
      holdBack(at);
      if (out.pendingSize != 0) out.FlushPending();
      run = line + marks[0].start;
      // AsciiTabSpaces adds up the blanks of the tabs it is asked about, so leaving one out would
      // shift the later ones. ColumnAt counts from the text itself and needs no such help.
      if (out.tabsInRuns && !out.charactersInRuns)
        for (const char* p = at; p < run; ++p)
          if (*p == '\t') out.columns.AsciiTabSpaces(p);
    }
    for (std::size_t i = 0; i < n; ++i) {
      const TTokenAttributes* attribute = marks[i].attribute;
      if (Settled(attribute)) continue;
      const char* token = line + marks[i].start;
      const bool blank = IsSpaceToken({token, marks[i + 1].start - marks[i].start});
      if (blank && QuietBlanks(attribute)) continue;
      holdBack(token);
      TrackAttribute(blank, attribute);
      if (out.pendingSize == 0) run = token;  // markup came: the run starts anew
    }
    at = line + marks[n].start;
    holdBack(at);
    if (out.pendingSize + out.buffer.size() >= flushAt_) {
      FlushWithinLine();
      run = at;
    }
  }
  holdBack(at);
  if (out.pendingSize != 0) out.FlushPending();
}

ExportResult TCustomExporter::ExportLines(std::span<const std::string_view> lines) {
  constexpr long long kMax = std::numeric_limits<long long>::max();
  return ExportLineRange(lines, {1, 1}, {kMax, kMax});
}

// Lines and columns count from 1, and stop.Char is the column after the last one written. Without
// a scanner or lines, or with a start past the last line or not before the stop, it returns
// Aborted and leaves the buffer as it was.
ExportResult TCustomExporter::ExportLineRange(std::span<const std::string_view> lines,
                                              TBufferCoord start, TBufferCoord stop) {
  const auto count = static_cast<long long>(lines.size());
  if (highlighter_ == nullptr || count == 0 || start.Line > count || start.Line > stop.Line)
    return ExportResult::Aborted;
  start.Line = std::max(start.Line, 1LL);
  stop.Line = std::clamp(stop.Line, 1LL, count);
  const auto lengthOf = [&](long long line) {
    return static_cast<long long>(lines[static_cast<std::size_t>(line - 1)].size());
  };
  stop.Char = std::clamp(stop.Char, 1LL, lengthOf(stop.Line) + 1);
  start.Char = std::clamp(start.Char, 1LL, lengthOf(start.Line) + 1);
  if (start.Line == stop.Line && start.Char >= stop.Char) return ExportResult::Aborted;

  ByteBuffer& buffer = Out().buffer;
  buffer.clear();
  buffer.reserve(static_cast<std::size_t>(std::max(4096LL, (stop.Line - start.Line) * 128)));
  sink_ = nullptr;  // a stream cut short by an exception is over
  flushAt_ = kNoFlush;
  BeginExport();
  for (long long i = start.Line; i <= stop.Line; ++i) {
    std::string_view text = lines[static_cast<std::size_t>(i - 1)];
    // The end is cut before the start so that both columns count from the line's own beginning:
    // abcdef from 3 to 5 becomes abcd, then cd.
    if (i == stop.Line) text = text.substr(0, static_cast<std::size_t>(stop.Char - 1));
    if (i == start.Line && start.Char > 1)
      text.remove_prefix(std::min(text.size(), static_cast<std::size_t>(start.Char - 1)));
    ExportLine(text, i);
  }
  if (!firstAttribute_) CloseLastAttribute();
  // Header is called after the lines here but before them in BeginStream, so a writer's version
  // has to work in both places.
  buffer.prepend(Header());
  Append(Footer());
  return ExportResult::Done;
}

// What one line hands to the next: the scanner's range and the look last written. ExportPart
// compares these states to tell when two exports go on alike.
TCustomExporter::LineState TCustomExporter::StateBetweenLines() const {
  return {highlighter_->GetRange(), firstAttribute_, lastBackground_, lastForeground_, lastStyle_};
}

TCustomExporter::LineState TCustomExporter::StateInMiddle() const {
  LineState state = StateBetweenLines();
  // In the middle of a document an attribute counts as open already, so the next token changes it
  // and does not open the first one, unless ownTracking_ is set.
  if (!ownTracking_) state.first = false;
  return state;
}

void TCustomExporter::RestoreState(const LineState& state, long long linesBefore) {
  highlighter_->SetRange(state.range);
  firstAttribute_ = state.first;
  lastBackground_ = state.background;
  lastForeground_ = state.foreground;
  lastStyle_ = state.style;
  Unsettle();
  streamLine_ = linesBefore;
  SetLinesBefore(linesBefore);
}

// Exports lines into out, starting from the given state. After each watched line the state goes to
// marks and is compared with the entry for that line in meet; a match ends the work, as the output
// from there on would be the same. Returns the lines written, the matching one included: a match
// after the third gives 3. The lines are scanned in place, so each needs a NUL after it.
std::size_t TCustomExporter::ExportPart(std::span<const std::string_view> lines,
                                        long long linesBefore, const LineState& from,
                                        ByteBuffer& out, std::vector<PartMark>* marks,
                                        std::size_t markLines, const std::vector<PartMark>* meet) {
  if (highlighter_ == nullptr) throw Error("No scanner to export with");
  // The part is written straight into out, without a flush on the way.
  ByteBuffer& buffer = Out().buffer;
  buffer.swap(out);
  sink_ = nullptr;
  flushAt_ = kNoFlush;
  BeginExport();
  // A writer sets itself up for the document as it writes the header (a
  // colour table, say): the header itself is not part of the part.
  (void)Header();
  // Must follow BeginExport, which resets the range and the first-attribute flag set here.
  RestoreState(from, linesBefore);
  std::size_t done = 0;
  try {
    const std::size_t watched = std::min(lines.size(), meet ? meet->size() : markLines);
    bool met = false;
    for (; !met && done < watched; ++done) {
      ExportLine(lines[done], ++streamLine_, true);
      const LineState state = StateBetweenLines();
      if (marks) marks->push_back({buffer.size(), state});
      met = meet && (*meet)[done].state == state;
    }
    for (; !met && done < lines.size(); ++done) ExportLine(lines[done], ++streamLine_, true);
  } catch (...) {
    // Gives out its buffer back, with what was written so far, and the exporter its own, before
    // the error goes on.
    buffer.swap(out);
    throw;
  }
  buffer.swap(out);
  return done;
}

// Needs a stream that was begun. What the exporter holds itself goes out first, to keep the
// document's order.
void TCustomExporter::StreamPart(std::string_view bytes) {
  ByteBuffer& buffer = Out().buffer;
  if (buffer.size() != 0) {
    sink_(buffer);
    buffer.clear();
  }
  sink_(bytes);
}

// Picks up after lines exported elsewhere: state is the one they ended in, and the next line gets
// the number linesBefore + 1.
void TCustomExporter::ContinueStream(const LineState& state, long long linesBefore) {
  RestoreState(state, linesBefore);
}

void TCustomExporter::WriteToFile(const std::string& fileName) const {
  if (const int err = ReplaceFileAtomically(fileName, Out().buffer))
    throw Error(Format("Cannot create file \"%s\". %s", {fileName, std::strerror(err)}));
}

void TCustomExporter::BeginStream(Sink sink, std::size_t chunk) {
  if (highlighter_ == nullptr) throw Error("No scanner to export with");
  sink_ = std::move(sink);
  Out().buffer.clear();
  streamLine_ = 0;
  // At least 1, because FlushWithinLine and EscapeWithinLine step by it and would not move on with
  // 0.
  streamChunk_ = std::max<std::size_t>(chunk, 1);
  flushAt_ = streamChunk_;
  BeginExport();
  Append(Header());
}

void TCustomExporter::StreamLine(std::string_view line) {
  ExportLine(line, ++streamLine_);
  FlushIfLarge();
}

// The line needs a NUL after its last byte and must stay put during the call, as the scanner reads
// it where it is.
void TCustomExporter::StreamTerminatedLine(std::string_view line) {
  ExportLine(line, ++streamLine_, true);
  FlushIfLarge();
}

// Closes the last attribute only if a token opened one. The sink gets the rest of the buffer, even
// an empty one, and is then let go, so more lines need a new BeginStream.
void TCustomExporter::EndStream() {
  if (!firstAttribute_) CloseLastAttribute();
  Append(Footer());
  flushAt_ = kNoFlush;
  sink_(Out().buffer);
  Out().buffer.clear();
  sink_ = nullptr;
}

void TCustomExporter::FlushIfLarge() {
  ByteBuffer& buffer = Out().buffer;
  if (buffer.size() < streamChunk_) return;
  sink_(buffer);
  buffer.clear();
}

void TCustomExporter::FlushWithinLine() {
  // Passed through, every byte is escaped on its own: any slice of the
  // pending text gives the same bytes.
  Output& out = Out();
  // With 250 bytes held and a chunk of 100, pieces of 100, 100 and 50 are escaped. pending moves
  // to the end of the text, so Emit finds the next token touching it.
  while (out.pendingSize > streamChunk_) {
    out.EscapeHeld(out.pending, streamChunk_);
    out.pending += streamChunk_;
    out.pendingSize -= streamChunk_;
    FlushIfLarge();
  }
  if (out.pendingSize != 0) {
    out.EscapeHeld(out.pending, out.pendingSize);
    out.pending += out.pendingSize;
    out.pendingSize = 0;
  }
  FlushIfLarge();
}

std::size_t TCustomExporter::EscapeWithinLine(std::string_view text, std::size_t from,
                                              std::size_t until) {
  std::size_t i = from;
  while (i < until) {
    // The bound is on where characters start, so i may come back a little past it. The next slice
    // goes on from there, and Emit turns what passes the token's end into carried_.
    i = EscapeInto(Out().buffer, text, i, std::min(until, i + streamChunk_));
    FlushIfLarge();
  }
  // Needed when the loop does not run, as for a token carried over whole: the buffer may still
  // have reached a chunk.
  FlushIfLarge();
  return i;
}

}  // namespace corvane

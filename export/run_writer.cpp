#include "export/run_writer.h"

#include <charconv>
#include <cstdint>

#include "export/exporter_output.h"

namespace corvane {

TRunWriter::TRunWriter(const FormatOptions& options, std::string_view close,
                       std::string_view lineEnd, std::string_view control)
    : options_(options), close_(close), lineEnd_(lineEnd), control_(control) {
  for (int c = 0; c < 0x20; ++c)
    if (c != '\t') SetReplacement(static_cast<unsigned char>(c), control);
  SetReplacement(0x7F, control);
  // Every character past ASCII is written anew (Shift-JIS becomes UTF-8),
  // and a tab as the blanks to its stop.
  ReencodeCharacters();
  ExpandTabs(options.tabWidth);
  EncodeCharactersInRuns();
  TRunWriter::TextEncodingChanged();
  TrackAttributesItself();
}

void TRunWriter::ResetRuns() {
  looks_.Clear();
  open_ = -1;
  Unsettle();
  lineOpen_ = false;
  lineNumber_ = 0;
  cutUntil_ = nullptr;
}

void TRunWriter::OpenLine() {
  lineOpen_ = true;
  ++lineNumber_;
  BeginLine();
}

void TRunWriter::CloseRun() {
  Out().Append(close_);
  open_ = -1;
}

void TRunWriter::TrackAttribute(bool isSpace, const TTokenAttributes* attribute) {
  if (!lineOpen_) OpenLine();
  if (Settled(attribute)) return;
  const int index = LookOf(attribute);
  const Look& look = looks_[index];
  const Look* open = open_ >= 0 ? &looks_[open_] : nullptr;
  // Blanks look the same inside any run that does not paint them.
  const bool plainBlanks = isSpace && !look.paintsBlanks;
  if (plainBlanks) {
    if (!(open && open->paintsBlanks)) {
      // More of the attribute's change nothing while the run is open.
      SettleBlanks(attribute);
      return;
    }
  } else if (open ? open->id == look.id : look.open.empty()) {
    // The run goes on (or there is none): what shows is for both.
    SettleToo(attribute);
    return;
  }
  ChangeRun(plainBlanks, attribute, index);
}

void TRunWriter::ChangeRun(bool plainBlanks, const TTokenAttributes* attribute, int index) {
  const Look& look = looks_[index];
  if (plainBlanks) {
    // Out of a run that paints blanks: no run is open for them.
    CloseRun();
    Unsettle();
    SettleBlanks(attribute);
    return;
  }
  if (open_ >= 0) CloseRun();
  if (!look.open.empty()) {
    Out().Append(look.open);
    open_ = index;
  }
  Settle(attribute);
}

void TRunWriter::WriteLineBreak() {
  if (!lineOpen_) OpenLine();
  if (open_ >= 0) CloseRun();
  Out().Append(lineEnd_);
  lineOpen_ = false;
  cutUntil_ = nullptr;
  Unsettle();
}

void TRunWriter::TextEncodingChanged() {
  // UTF-8 characters cut between tokens are put together here, by their
  // bytes from 0x80 alone; a Shift-JIS trail byte may be ASCII, so the
  // engine does that for Shift-JIS.
  KeepCutCharactersWhole(TextEncoding() != Encoding::Utf8);
  cutUntil_ = nullptr;
}

bool TRunWriter::TakeCodePoint(std::string_view character, std::string& out, char32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(character.data());
  const bool utf8 = TextEncoding() == Encoding::Utf8;
  if (character.size() > 1 && utf8) {
    // The escaper hands over a character of more than one byte only as a
    // valid sequence.
    cp = Utf8CodePoint(p, character.size());
  } else if (character.size() == 1 && p[0] == '\t') {
    // The line goes on to its NUL.
    ColumnCounter& columns = TabColumns();
    const long long column = columns.ColumnAt(character.data(), nullptr, TextEncoding());
    out.append(static_cast<std::size_t>(columns.TabSpaces(column)), ' ');
    return false;
  } else if (character.size() == 1 && utf8) {
    // A byte on its own: the rest of a character already written, or the
    // start of one the scanner cut, which goes out whole here (the line
    // goes on to its NUL).
    if (character.data() < cutUntil_) return false;
    const std::size_t len = ValidUtf8Sequence(p, 4);
    cp = len > 1 ? Utf8CodePoint(p, len) : CodePointOf(character, Encoding::Utf8);
    if (len > 1) cutUntil_ = character.data() + len;
  } else {
    cp = CodePointOf(character, TextEncoding());
  }
  if (Refused(cp)) {
    out.append(control_);
    return false;
  }
  return true;
}

void TRunWriter::AppendLineNumber() {
  char number[32];
  const auto [end, ec] = std::to_chars(number, number + sizeof number, LineNumber());
  (void)ec;
  const auto digits = static_cast<std::size_t>(end - number);
  if (digits < 4) Out().Append(std::string_view("   ", 4 - digits));
  Out().Append(std::string_view(number, digits));
}

}  // namespace corvane

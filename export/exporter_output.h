// The document an export builds, as the engine and its own writers see it:
// the output buffer, the writer's escaping table and the token text held
// back to be escaped with the tokens after it. Not installed: a program
// over the library reaches the document through TCustomExporter (Append,
// Buffer).
#pragma once

#include <cstddef>
#include <string_view>

#include "export/byte_buffer.h"
#include "export/character_text.h"
#include "export/escaper.h"
#include "export/exporter.h"

namespace corvane {

struct TCustomExporter::Output {
  ByteBuffer buffer;
  ByteBuffer escapeScratch;  // EscapeText's output before it is copied out
  TEscaper escaper;
  // With multi-byte characters passed through: the token text not yet
  // escaped, a piece of the current line.
  const char* pending = nullptr;
  std::size_t pendingSize = 0;
  TCustomExporter* owner = nullptr;
  // Tabs expanded (ExpandTabs): the columns of the line. Whether the text
  // held back may hold a tab, which the engine then expands, or characters
  // past ASCII, which go to the writer (EncodeCharactersInRuns); neither.
  ColumnCounter columns{8};
  bool tabsInRuns = false;
  bool charactersInRuns = false;
  bool plainRuns = true;
  KeepsCharacter keepsUtf8 = nullptr;  // KeepUtf8Characters

  // Escapes the text of the tokens held back so far into the buffer.
  void FlushPending();
  // Escapes n bytes of the line at p into the buffer, each on its own
  // (EscapeMarkedRun: tabs or characters past ASCII among them).
  void EscapeHeld(const char* p, std::size_t n) {
    if (plainRuns)
      escaper.EscapeBytes(buffer, p, n);
    else
      EscapeMarkedRun(p, n);
  }
  void EscapeMarkedRun(const char* p, std::size_t n);
  // Appends markup at the buffer position, after the text held back.
  void Append(std::string_view text) {
    if (pendingSize != 0) FlushPending();
    buffer.append(text);
  }
};

}  // namespace corvane

// The document an export builds, as the engine and its own writers see it:
// the output buffer, the writer's escaping table and the token text held
// back to be escaped with the tokens after it. Not installed: a program
// over the library reaches the document through TCustomExporter (Append,
// Buffer).
#pragma once

#include <cstddef>
#include <string_view>

#include "export/byte_buffer.h"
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

  // Escapes the text of the tokens held back so far into the buffer.
  void FlushPending();
  // Appends markup at the buffer position, after the text held back.
  void Append(std::string_view text) {
    if (pendingSize != 0) FlushPending();
    buffer.append(text);
  }
};

}  // namespace corvane

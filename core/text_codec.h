// Conversion between the editors' Unicode text (UTF-16, as the window layer
// holds it) and the bytes of a document's encoding, which the scanners and
// the export see. Shift-JIS is the Windows code page 932 variant (0x5C is the
// backslash, 0x7E the tilde).
//
// Bytes that are no character of the encoding (a Latin-1 byte in UTF-8, a
// broken double-byte pair in Shift-JIS) can be kept through the editors:
// DecodeKeepingBytes turns each into the lone surrogate U+DC00 + byte
// (U+DC80..U+DCFF; such bytes are never ASCII), which no valid text decodes
// to, and Encode writes that unit back as the byte itself. So a file read
// and written again keeps every byte, edited or not.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/encoding.h"

namespace corvane {

// One line (or any text) in a document's encoding, with the UTF-16 position
// of every byte's character, so that byte ranges of tokens map back to
// ranges of the Unicode text.
struct EncodedText {
  std::string bytes;
  // unitOfByte[b] is the index in the UTF-16 text of the character byte b
  // belongs to; unitOfByte[bytes.size()] is the UTF-16 length.
  std::vector<int> unitOfByte;
  // Characters the encoding cannot represent; each became one '?' byte.
  std::size_t unencodable = 0;
};

class TextCodec {
 public:
  explicit TextCodec(Encoding e);
  ~TextCodec();
  TextCodec(const TextCodec&) = delete;
  TextCodec& operator=(const TextCodec&) = delete;

  Encoding encoding() const { return encoding_; }

  // Encodes UTF-16 text. Reuses out's storage (no allocation once it has
  // grown). A lone U+DC80..U+DCFF is the kept byte; any other lone
  // surrogate counts as one unencodable character.
  //  - utf-8: every other character is encoded exactly;
  //  - shift_jis: characters outside code page 932 become '?'.
  void Encode(std::u16string_view text, EncodedText& out) const;
  // The bytes only; unencodable (when given) receives the count of '?'.
  std::string Encode(std::u16string_view text, std::size_t* unencodable = nullptr) const;

  // Decodes bytes. Every byte that does not start a valid character of the
  // encoding becomes U+FFFD (one per byte); invalid (when given) receives
  // their count. NUL bytes are kept as U+0000.
  std::u16string Decode(std::string_view bytes, std::size_t* invalid = nullptr) const;
  // Decodes bytes as Decode does, but every invalid byte b becomes the unit
  // U+DC00 + b, which Encode turns back into b; invalid (when given)
  // receives their count.
  std::u16string DecodeKeepingBytes(std::string_view bytes, std::size_t* invalid = nullptr) const;

  // The byte a unit of DecodeKeepingBytes keeps, or -1 for any other unit.
  static int KeptByte(char16_t unit) {
    return unit >= 0xDC80 && unit <= 0xDCFF ? unit - 0xDC00 : -1;
  }

 private:
  std::u16string Decode(std::string_view bytes, std::size_t* invalid, bool keep) const;

  Encoding encoding_;
  struct Converters;
  std::unique_ptr<Converters> conv_;
};

}  // namespace corvane

#include "core/text_codec.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "core/errors.h"

namespace corvane {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// UTF-16 in the host's byte order, so the editors' text goes to iconv as it
// lies in memory and iconv's output is read back without reordering.
constexpr const char* kHostUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "UTF-16 needs a little- or big-endian host");

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // iconv_open failed
constexpr std::size_t kIconvFailed = static_cast<std::size_t>(-1);

inline bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Units of the code point that starts at text[i]: 2 for a surrogate pair,
// else 1 (a lone surrogate counts as one character).
inline std::size_t UnitsAt(std::u16string_view text, std::size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

// What an invalid byte decodes to: the unit that keeps it, or the
// replacement character.
inline char16_t InvalidByteUnit(unsigned char byte, bool keep) {
  return keep && byte >= 0x80 ? static_cast<char16_t>(0xDC00 + byte) : kReplacement;
}

// --- UTF-8 -----------------------------------------------------------------

// Bytes the UTF-8 form of text takes, lone surrogates as one byte (the kept
// byte or '?').
std::size_t Utf8Length(std::u16string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char16_t u = text[i];
    if (u < 0x80) {
      n += 1;
      ++i;
    } else if (u < 0x800) {
      n += 2;
      ++i;
    } else if (UnitsAt(text, i) == 2) {
      n += 4;
      i += 2;
    } else {
      n += IsHighSurrogate(u) || IsLowSurrogate(u) ? 1 : 3;
      ++i;
    }
  }
  return n;
}

// Writes the UTF-8 form of text to out (Utf8Length(text) bytes) and, when
// unitOfByte is given, the UTF-16 index of every byte's character there.
// Returns the count of lone surrogates.
std::size_t EncodeUtf8(std::u16string_view text, char* out, int* unitOfByte) {
  std::size_t unencodable = 0;
  std::size_t b = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t first = i, start = b;
    const char32_t u = text[i];
    if (u < 0x80) {
      out[b++] = static_cast<char>(u);
      ++i;
    } else if (u < 0x800) {
      out[b++] = static_cast<char>(0xC0 | (u >> 6));
      out[b++] = static_cast<char>(0x80 | (u & 0x3F));
      ++i;
    } else if (UnitsAt(text, i) == 2) {
      const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      out[b++] = static_cast<char>(0xF0 | (cp >> 18));
      out[b++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out[b++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[b++] = static_cast<char>(0x80 | (cp & 0x3F));
      i += 2;
    } else if (IsHighSurrogate(static_cast<char16_t>(u)) ||
               IsLowSurrogate(static_cast<char16_t>(u))) {
      const int kept = TextCodec::KeptByte(static_cast<char16_t>(u));
      out[b++] = kept >= 0 ? static_cast<char>(kept) : '?';
      if (kept < 0) ++unencodable;
      ++i;
    } else {
      out[b++] = static_cast<char>(0xE0 | (u >> 12));
      out[b++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out[b++] = static_cast<char>(0x80 | (u & 0x3F));
      ++i;
    }
    if (unitOfByte)
      for (std::size_t k = start; k < b; ++k) unitOfByte[k] = static_cast<int>(first);
  }
  return unencodable;
}

std::u16string DecodeUtf8(std::string_view bytes, std::size_t& invalid, bool keep) {
  // Every byte gives at most one unit (a four-byte sequence gives two).
  std::u16string out(bytes.size(), u'\0');
  char16_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      *o++ = c;
      ++i;
      continue;
    }
    const std::size_t len = ValidUtf8Sequence(p + i, n - i);
    switch (len) {
      case 2:
        *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
        break;
      case 3:
        *o++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) |
                                     (p[i + 2] & 0x3F));
        break;
      case 4: {
        const char32_t cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                            ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
        *o++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        *o++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        break;
      }
      default:
        *o++ = InvalidByteUnit(c, keep);
        ++invalid;
        i += 1;
        continue;
    }
    i += len;
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace

// --- Shift-JIS (code page 932) through iconv --------------------------------

struct TextCodec::Converters {
  iconv_t toBytes = kNoConverter;    // host UTF-16 -> CP932
  iconv_t fromBytes = kNoConverter;  // CP932 -> host UTF-16

  Converters() {
    toBytes = ::iconv_open("CP932", kHostUtf16);
    if (toBytes != kNoConverter) fromBytes = ::iconv_open(kHostUtf16, "CP932");
    if (fromBytes == kNoConverter) {
      const int err = errno;
      if (toBytes != kNoConverter) ::iconv_close(toBytes);
      Fail(err);
    }
  }
  ~Converters() {
    ::iconv_close(toBytes);
    ::iconv_close(fromBytes);
  }
  Converters(const Converters&) = delete;
  Converters& operator=(const Converters&) = delete;

  [[noreturn]] static void Fail(int err) {
    throw Error(Format("Cannot convert the text to or from Shift-JIS. %s", {std::strerror(err)}));
  }

  // Converts text into out (which must hold 2 bytes per unit) and returns the
  // bytes written. A lone U+DC80..U+DCFF becomes its kept byte; characters
  // outside the code page and other lone surrogates become '?', counted in
  // unencodable.
  std::size_t Encode(std::u16string_view text, char* out, std::size_t& unencodable) const {
    ::iconv(toBytes, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t inLeft = text.size() * sizeof(char16_t);
    char* o = out;
    std::size_t outLeft = text.size() * 2;
    while (inLeft > 0) {
      if (::iconv(toBytes, &in, &inLeft, &o, &outLeft) != kIconvFailed) break;
      // EILSEQ: a character the code page lacks, or a lone surrogate;
      // EINVAL: a high surrogate ends the text. Either way the character at
      // `in` becomes one byte: the kept byte, else '?'. (The output cannot
      // run out: no character takes more than two bytes, and that byte
      // stands for at least one unit.)
      if (errno != EILSEQ && errno != EINVAL) Fail(errno);
      const std::size_t unit =
          static_cast<std::size_t>(reinterpret_cast<const char16_t*>(in) - text.data());
      const std::size_t units = UnitsAt(text, unit);
      const std::size_t skip = units * sizeof(char16_t);
      const int kept = units == 1 ? TextCodec::KeptByte(text[unit]) : -1;
      *o++ = kept >= 0 ? static_cast<char>(kept) : '?';
      --outLeft;
      if (kept < 0) ++unencodable;
      in += skip;
      inLeft -= skip;
    }
    return static_cast<std::size_t>(o - out);
  }

  std::u16string Decode(std::string_view bytes, std::size_t& invalid, bool keep) const {
    // Every character of the code page is one UTF-16 unit, and takes at least
    // one byte.
    std::u16string out(bytes.size(), u'\0');
    ::iconv(fromBytes, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size() * sizeof(char16_t);
    while (inLeft > 0) {
      if (::iconv(fromBytes, &in, &inLeft, &o, &outLeft) != kIconvFailed) break;
      // EILSEQ: no character starts here; EINVAL: a lead byte ends the text.
      if (errno != EILSEQ && errno != EINVAL) Fail(errno);
      const char16_t unit = InvalidByteUnit(static_cast<unsigned char>(*in), keep);
      std::memcpy(o, &unit, sizeof unit);
      o += sizeof unit;
      outLeft -= sizeof unit;
      ++invalid;
      ++in;
      --inLeft;
    }
    out.resize(static_cast<std::size_t>(reinterpret_cast<char16_t*>(o) - out.data()));
    return out;
  }
};

TextCodec::TextCodec(Encoding e) : encoding_(e) {
  if (e == Encoding::ShiftJis) conv_ = std::make_unique<Converters>();
}

TextCodec::~TextCodec() = default;

void TextCodec::Encode(std::u16string_view text, EncodedText& out) const {
  out.unencodable = 0;
  std::size_t size;
  if (encoding_ == Encoding::Utf8) {
    size = Utf8Length(text);
    out.bytes.resize(size);
    out.unitOfByte.resize(size + 1);
    out.unencodable = EncodeUtf8(text, out.bytes.data(), out.unitOfByte.data());
  } else {
    out.bytes.resize(text.size() * 2);
    size = conv_->Encode(text, out.bytes.data(), out.unencodable);
    out.bytes.resize(size);
    out.unitOfByte.resize(size + 1);
    // Every code point became exactly one character of the code page (or one
    // '?', or its kept byte), two bytes long when its first byte is a lead
    // byte and it is no kept byte: walk both in step.
    std::size_t unit = 0;
    for (std::size_t b = 0; b < size;) {
      const int u = static_cast<int>(unit);
      out.unitOfByte[b] = u;
      const bool keptByte =
          unit < text.size() && UnitsAt(text, unit) == 1 && KeptByte(text[unit]) >= 0;
      if (!keptByte && IsShiftJisLead(static_cast<unsigned char>(out.bytes[b])) && b + 1 < size) {
        out.unitOfByte[b + 1] = u;
        b += 2;
      } else {
        b += 1;
      }
      unit += unit < text.size() ? UnitsAt(text, unit) : 1;
    }
  }
  out.unitOfByte[size] = static_cast<int>(text.size());
}

std::string TextCodec::Encode(std::u16string_view text, std::size_t* unencodable) const {
  std::string bytes;
  std::size_t count = 0;
  if (encoding_ == Encoding::Utf8) {
    bytes.resize(Utf8Length(text));
    count = EncodeUtf8(text, bytes.data(), nullptr);
  } else {
    bytes.resize(text.size() * 2);
    bytes.resize(conv_->Encode(text, bytes.data(), count));
  }
  if (unencodable) *unencodable = count;
  return bytes;
}

std::u16string TextCodec::Decode(std::string_view bytes, std::size_t* invalid) const {
  return Decode(bytes, invalid, false);
}

std::u16string TextCodec::DecodeKeepingBytes(std::string_view bytes, std::size_t* invalid) const {
  return Decode(bytes, invalid, true);
}

std::u16string TextCodec::Decode(std::string_view bytes, std::size_t* invalid, bool keep) const {
  std::size_t count = 0;
  std::u16string text = encoding_ == Encoding::Utf8 ? DecodeUtf8(bytes, count, keep)
                                                    : conv_->Decode(bytes, count, keep);
  if (invalid) *invalid = count;
  return text;
}

}  // namespace corvane

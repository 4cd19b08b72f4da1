#include "core/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr Encoding kSjis = Encoding::ShiftJis;
constexpr Encoding kUtf8 = Encoding::Utf8;

std::string Name(Encoding e) {
  return std::string(EncodingName(e));
}

TEST(TextCodecTest, RoundTrips) {
  struct Case {
    Encoding encoding;
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {kUtf8, u"", ""},
      {kSjis, u"", ""},
      {kUtf8, u"int x = 1;\t// ok", "int x = 1;\t// ok"},
      {kSjis, u"int x = 1;\t// ok", "int x = 1;\t// ok"},
      {kUtf8, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {kSjis, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {kUtf8, u"日本語かな", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\x8B\xE3\x81\xAA"},
      {kSjis, u"日本語かな", "\x93\xFA\x96\x7B\x8C\xEA\x82\xA9\x82\xC8"},
      {kUtf8, u"ｱｲｳ", "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3"},
      {kSjis, u"ｱｲｳ", "\xB1\xB2\xB3"},
      // Second bytes that read as '\' on their own.
      {kSjis, u"ソ表", "\x83\x5C\x95\x5C"},
      // Code page 932: 0x5C and 0x7E are the backslash and the tilde.
      {kSjis, u"\\n ~x", "\x5Cn \x7Ex"},
      {kUtf8, u"é\u00A0\u07FF\uFFFF", "\xC3\xA9\xC2\xA0\xDF\xBF\xEF\xBF\xBF"},
      {kUtf8, u"a😀\U0010FFFF", "a\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.encoding) + " " + c.bytes);
    const TextCodec codec(c.encoding);
    std::size_t unencodable = 99;
    EXPECT_EQ(codec.Encode(c.text, &unencodable), c.bytes);
    EXPECT_EQ(unencodable, 0u);
    EncodedText out;
    codec.Encode(c.text, out);
    EXPECT_EQ(out.bytes, c.bytes);
    EXPECT_EQ(out.unencodable, 0u);
    ASSERT_EQ(out.unitOfByte.size(), c.bytes.size() + 1);
    EXPECT_EQ(out.unitOfByte.back(), static_cast<int>(c.text.size()));
    std::size_t invalid = 99;
    EXPECT_EQ(codec.Decode(c.bytes, &invalid), c.text);
    EXPECT_EQ(invalid, 0u);
  }
}

TEST(TextCodecTest, UnitOfByteMapsEveryByteToItsCharacter) {
  struct Case {
    Encoding encoding;
    std::u16string text;
    std::string bytes;
    std::vector<int> unitOfByte;
    std::size_t unencodable;
  };
  const Case cases[] = {
      // a(1) 日(3) 😀(4, two units) ｱ(3) b(1)
      {kUtf8,
       u"a日😀ｱb",
       "a\xE6\x97\xA5\xF0\x9F\x98\x80\xEF\xBD\xB1"
       "b",
       {0, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 5, 6},
       0},
      // a(1) ｱ(1) 日(2) 😀('?' for two units) ソ(2) \(1) b(1)
      {kSjis,
       u"aｱ日😀ソ\\b",
       "a\xB1\x93\xFA?\x83\x5C\x5C"
       "b",
       {0, 1, 2, 2, 3, 5, 5, 6, 7, 8},
       1},
      // Lone surrogates, each one '?'.
      {kUtf8, u"\xDC00日\xD800", "?\xE6\x97\xA5?", {0, 1, 1, 1, 2, 3}, 2},
      {kSjis, u"\xDC00日\xD800", "?\x93\xFA?", {0, 1, 1, 2, 3}, 2},
  };
  // One output object for all, so every case also shows that what a longer
  // text left behind does not leak into a shorter one.
  EncodedText out;
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.encoding) + " " + c.bytes);
    const TextCodec codec(c.encoding);
    codec.Encode(c.text, out);
    EXPECT_EQ(out.bytes, c.bytes);
    EXPECT_EQ(out.unitOfByte, c.unitOfByte);
    EXPECT_EQ(out.unencodable, c.unencodable);
  }
}

TEST(TextCodecTest, UnencodableCharactersBecomeQuestionMarks) {
  struct Case {
    Encoding encoding;
    std::u16string text;
    std::string bytes;
    std::size_t unencodable;
  };
  const Case cases[] = {
      {kUtf8, u"a\xD800", "a?", 1},         // high surrogate at the end
      {kUtf8, u"\xD800x\xDC00", "?x?", 2},  // neither half has its partner
      {kUtf8, u"\xDE00\xD83D", "??", 2},    // a pair in the wrong order
      {kUtf8, u"\xD83D\xD83D\xDE00", "?\xF0\x9F\x98\x80", 1},
      {kSjis, u"a\xD800", "a?", 1},
      {kSjis, u"\xDE00\xD83D", "??", 2},
      {kSjis, u"日😀本", "\x93\xFA?\x96\x7B", 1},  // a pair is one character
      {kSjis, u"😀😀", "??", 2},
      {kSjis, u"café", "caf?", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.encoding) + " " + c.bytes);
    const TextCodec codec(c.encoding);
    std::size_t unencodable = 0;
    EXPECT_EQ(codec.Encode(c.text, &unencodable), c.bytes);
    EXPECT_EQ(unencodable, c.unencodable);
  }
}

TEST(TextCodecTest, InvalidBytesDecodeToOneReplacementEach) {
  struct Case {
    Encoding encoding;
    std::string bytes;
    std::u16string text;
    std::size_t invalid;
  };
  const Case cases[] = {
      {kSjis, "a\x81", u"a\uFFFD", 1},    // lead byte at the end
      {kSjis, "\x81 x", u"\uFFFD x", 1},  // no valid second byte
      {kSjis, std::string("\x81\0x", 3), std::u16string(u"\uFFFD\0x", 3), 1},
      {kSjis, "\x81\x7F\x82\xA0", u"\uFFFD\x7Fあ", 1},  // resumes on the next byte
      {kSjis, "\xFF\x93\xFA", u"\uFFFD日", 1},
      {kUtf8, "\x80", u"\uFFFD", 1},  // stray continuation
      {kUtf8, "\xFF\xFEx", u"\uFFFD\uFFFDx", 2},
      {kUtf8, "\xC0\xAF", u"\uFFFD\uFFFD", 2},                      // overlong
      {kUtf8, "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", 3},            // overlong
      {kUtf8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 3},            // encoded surrogate
      {kUtf8, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4},  // past U+10FFFF
      {kUtf8, "\xE6\x97", u"\uFFFD\uFFFD", 2},                      // cut short at the end
      {kUtf8, "\xE6\x97x\xE6\x97\xA5", u"\uFFFD\uFFFDx日", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.encoding) + " " + c.bytes);
    const TextCodec codec(c.encoding);
    std::size_t invalid = 0;
    EXPECT_EQ(codec.Decode(c.bytes, &invalid), c.text);
    EXPECT_EQ(invalid, c.invalid);
  }
}

// Invalid bytes decoded for the editors are held as U+DC00 + byte and
// written back as that byte, so every file's bytes survive the round trip;
// each unit maps to its one byte.
TEST(TextCodecTest, KeptBytesRoundTrip) {
  struct Case {
    Encoding encoding;
    std::string bytes;
    std::u16string text;
    std::size_t invalid;
    std::vector<int> unitOfByte;
  };
  const Case cases[] = {
      {kUtf8, "caf\xE9;", u"caf\xDCE9;", 1, {0, 1, 2, 3, 4, 5}},
      {kUtf8, "\xE2\x80\x94\xE2\x80", u"\u2014\xDCE2\xDC80", 2, {0, 0, 0, 1, 2, 3}},
      {kUtf8,
       "\xC0\xAF\xED\xA0\x80\xFF",
       u"\xDCC0\xDCAF\xDCED\xDCA0\xDC80\xDCFF",
       6,
       {0, 1, 2, 3, 4, 5, 6}},
      {kUtf8, "\x85 \xC2\x85", u"\xDC85 \u0085", 1, {0, 1, 2, 2, 3}},
      // A kept lead byte is one byte: the byte after it is a character of
      // its own.
      {kSjis, "\x81 \x93\xFA", u"\xDC81 日", 1, {0, 1, 2, 2, 3}},
      {kSjis, "\x81\x7F\x85\x40", u"\xDC81\x7F\xDC85@", 2, {0, 1, 2, 3, 4}},
      {kSjis,
       "\x80\xA0\xFD\xFE\xFF\x93",
       u"\xDC80\xDCA0\xDCFD\xDCFE\xDCFF\xDC93",
       6,
       {0, 1, 2, 3, 4, 5, 6}},
      {kSjis, "caf\xE9;\xE2\x80\x94", u"caf\xDCE9;\u7AB6\xDC94", 2, {0, 1, 2, 3, 4, 5, 5, 6, 7}},
  };
  EncodedText out;
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.encoding) + " " + c.bytes);
    const TextCodec codec(c.encoding);
    std::size_t invalid = 0;
    EXPECT_EQ(codec.DecodeKeepingBytes(c.bytes, &invalid), c.text);
    EXPECT_EQ(invalid, c.invalid);
    std::size_t unencodable = 99;
    EXPECT_EQ(codec.Encode(c.text, &unencodable), c.bytes);
    EXPECT_EQ(unencodable, 0u);
    codec.Encode(c.text, out);
    EXPECT_EQ(out.bytes, c.bytes);
    EXPECT_EQ(out.unencodable, 0u);
    EXPECT_EQ(out.unitOfByte, c.unitOfByte);
    // For the clipboard and the writers the replacement character stays.
    EXPECT_EQ(codec.Decode(c.bytes).find_first_of(u"\xDC80\xDCFF"), std::u16string::npos);
  }
  // Only U+DC80..U+DCFF hold a byte: other lone surrogates are unencodable.
  for (const Encoding e : {kUtf8, kSjis}) {
    std::size_t unencodable = 0;
    EXPECT_EQ(TextCodec(e).Encode(u"\xDC7F\xDD00\xDC80", &unencodable), "??\x80");
    EXPECT_EQ(unencodable, 2u);
  }
}

// Many errors in one long text: each is handled where it occurs and the
// conversion carries on in step after it.
TEST(TextCodecTest, LongTextWithErrorsThroughout) {
  struct Case {
    Encoding encoding;
    std::u16string text;  // with one unencodable character
    std::string bytes;
    std::string badBytes;  // bytes with invalid ones
    std::u16string decoded;
    std::size_t invalid;
  };
  const Case cases[] = {
      {kUtf8, u"x日\xD800ｱ", "x\xE6\x97\xA5?\xEF\xBD\xB1", "\xE6\x97 x", u"\uFFFD\uFFFD x", 2},
      {kSjis, u"x日😀ｱ", "x\x93\xFA?\xB1", "\x81 \x93\xFA", u"\uFFFD 日", 1},
  };
  constexpr int kRepeats = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.encoding));
    const TextCodec codec(c.encoding);
    EncodedText piece;
    codec.Encode(c.text, piece);
    std::u16string text;
    std::string bytes, badBytes;
    std::u16string decoded;
    for (int i = 0; i < kRepeats; ++i) {
      text += c.text;
      bytes += c.bytes;
      badBytes += c.badBytes;
      decoded += c.decoded;
    }
    EncodedText out;
    codec.Encode(text, out);
    EXPECT_EQ(out.bytes, bytes);
    EXPECT_EQ(out.unencodable, static_cast<std::size_t>(kRepeats));
    ASSERT_EQ(out.unitOfByte.size(), bytes.size() + 1);
    const std::size_t n = c.bytes.size();
    for (std::size_t b = 0; b < bytes.size(); ++b)
      ASSERT_EQ(out.unitOfByte[b],
                static_cast<int>(b / n * c.text.size()) + piece.unitOfByte[b % n])
          << "byte " << b;
    std::size_t invalid = 0;
    EXPECT_EQ(codec.Decode(badBytes, &invalid), decoded);
    EXPECT_EQ(invalid, kRepeats * c.invalid);
  }
}

}  // namespace
}  // namespace corvane

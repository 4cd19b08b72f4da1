/*
 * Pins down how encoding names are parsed and written, how a text's encoding is detected, and how
 * many bytes its first character takes. Detection judges the whole text, while the length looks
 * only at the front, so the cut-short "\xe3\x81" is detected as Shift-JIS yet measures 1 as UTF-8.
 */
#include "core/encoding.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(Encoding, Names) {
  EXPECT_EQ(ParseEncoding("UTF-8"), Encoding::Utf8);
  EXPECT_EQ(ParseEncoding("utf8"), Encoding::Utf8);
  for (const char* n : {"shift_jis", "Shift_JIS", "cp932", "sjis"})
    EXPECT_EQ(ParseEncoding(n), Encoding::ShiftJis) << n;
  // An unknown name gives an empty result, not a default encoding.
  EXPECT_FALSE(ParseEncoding("latin1"));
  EXPECT_EQ(EncodingName(Encoding::Utf8), "utf-8");
  EXPECT_EQ(EncodingName(Encoding::ShiftJis), "shift_jis");
}

TEST(Encoding, DetectionPrefersValidUtf8) {
  // Empty and pure ASCII texts are valid in both encodings; UTF-8 wins the tie.
  EXPECT_EQ(DetectEncoding(""), Encoding::Utf8);
  EXPECT_EQ(DetectEncoding("plain ascii"), Encoding::Utf8);
  EXPECT_EQ(DetectEncoding("\xe3\x81\x82\xf0\x9f\x98\x80"), Encoding::Utf8);
  EXPECT_EQ(DetectEncoding("\x82\xa0"), Encoding::ShiftJis);          // Shift-JIS hiragana
  EXPECT_EQ(DetectEncoding("\xe3\x81"), Encoding::ShiftJis);          // cut short
  EXPECT_EQ(DetectEncoding("\xc0\x80"), Encoding::ShiftJis);          // overlong
  EXPECT_EQ(DetectEncoding("\xed\xa0\x80"), Encoding::ShiftJis);      // surrogate
  EXPECT_EQ(DetectEncoding("\xf4\x90\x80\x80"), Encoding::ShiftJis);  // beyond U+10FFFF
}

TEST(Encoding, MultiByteLength) {
  struct Case {
    Encoding e;
    // NUL-terminated, so after a lone "\x82" comes only the terminator, which must not count as a
    // trail byte.
    const char* text;
    std::size_t length;
  };
  // Malformed input measures 1, never 0, so a loop stepping by this length still advances.
  const Case cases[] = {
      {Encoding::ShiftJis, "a", 1},
      {Encoding::ShiftJis, "\x82\xa0", 2},
      {Encoding::ShiftJis, "\x82", 1},      // lead byte at the end of the line
      {Encoding::ShiftJis, "\xe0<", 2},     // any non-NUL byte follows a lead byte
      {Encoding::ShiftJis, "\xa0\xa0", 1},  // half-width katakana: single byte
      {Encoding::ShiftJis, "\x80\x40", 1},
      {Encoding::ShiftJis, "\xfd\x40", 1},
      {Encoding::Utf8, "\xc3\xa9x", 2},
      {Encoding::Utf8, "\xe3\x81\x82", 3},
      {Encoding::Utf8, "\xf0\x9f\x98\x80", 4},
      {Encoding::Utf8, "\xe3\x81", 1},  // incomplete
      {Encoding::Utf8, "\xe3<\x82", 1},
      {Encoding::Utf8, "\x82\xa0", 1},  // stray continuation
  };
  for (const Case& c : cases)
    EXPECT_EQ(MultiByteLength(c.e, c.text), c.length) << EncodingName(c.e) << " " << c.text;
}

}  // namespace
}  // namespace corvane

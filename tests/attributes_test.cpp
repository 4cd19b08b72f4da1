/*
 * Exercises TTokenAttributes on its own and together with TIniFile. The first tests set colours
 * and styles directly and count how often the change callback fires, since a caller sees one
 * notification for each real change, not for each call. The later ones write small ini files to a
 * temporary folder, load them through TIniFile and check which values are taken, which fall back
 * to a default and which leave the attribute alone. The section read or written is the one named
 * after the attribute.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/ini_file.h"
#include "core/token_attributes.h"
#include "test_util.h"

namespace corvane {
namespace {

// Counts the notifications of one attribute. The callback captures this, so a Counting has to stay
// where it was constructed for as long as its attribute can change.
struct Counting {
  TTokenAttributes attr{"Comment"};
  int calls = 0;
  Counting() {
    attr.SetOnChange([this](TTokenAttributes&) { ++calls; });
  }
};

TEST(TokenAttributes, NewAttributeHasNoColoursAndNoStyle) {
  TTokenAttributes a("Reserved word");
  EXPECT_EQ(a.Name(), "Reserved word");
  EXPECT_EQ(a.Background(), clNone);
  EXPECT_EQ(a.Foreground(), clNone);
  EXPECT_EQ(a.Style(), 0);
  // The numbers matter because they are what an ini file holds: as 32-bit patterns they are
  // 0xFF000005, 0xFF000008 and 0x1FFFFFFF, the first two negative when read as signed.
  EXPECT_EQ(clWindow, -16777211);
  EXPECT_EQ(clWindowText, -16777208);
  EXPECT_EQ(clNone, 536870911);
}

TEST(TokenAttributes, ChangeIsReportedOnlyOnRealChange) {
  Counting c;
  c.attr.SetForeground(clRed);
  c.attr.SetForeground(clRed);
  // The background of a new attribute is clNone already, so this call is silent. The three counted
  // changes are red, yellow and bold.
  c.attr.SetBackground(clNone);
  c.attr.SetBackground(clYellow);
  c.attr.SetStyle(fsBold);
  c.attr.SetStyle(fsBold);
  EXPECT_EQ(c.calls, 3);
}

TEST(TokenAttributes, AssignCopiesAndReportsOnceOnlyWhenValuesDiffer) {
  Counting c;
  TTokenAttributes same("Other");
  c.attr.Assign(same);  // equal colours and style: renamed, no notification
  EXPECT_EQ(c.attr.Name(), "Other");
  EXPECT_EQ(c.calls, 0);

  TTokenAttributes src("Source");
  src.SetBackground(clYellow);
  src.SetForeground(clNavy);
  src.SetStyle(fsItalic | fsUnderline);
  // Both colours and the style differ here, yet the listener hears of them once, after a single
  // Assign.
  c.attr.Assign(src);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(c.attr.Name(), "Source");
  EXPECT_EQ(c.attr.Background(), clYellow);
  EXPECT_EQ(c.attr.Foreground(), clNavy);
  EXPECT_EQ(c.attr.Style(), fsItalic | fsUnderline);
}

TEST(TokenAttributes, AssignFromAnotherKindIsRefused) {
  struct TFont : TPersistent {
    std::string_view ClassName() const override { return "TFont"; }
  } font;
  TTokenAttributes a("Comment");
  // A try block is used so that the text can be compared; FAIL() leaves the test when Assign
  // returns normally.
  try {
    a.Assign(font);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TFont to a TTokenAttributes");
  }
}

// Bold is 1, italic 2, underline 4 and strikeout 8. The counts fit a first step that sets the
// style to bold alone or to nothing, followed by one addition for each higher bit that is set.
TEST(TokenAttributes, IntegerStyleWorksInSteps) {
  Counting c;
  c.attr.SetIntegerStyle(3);
  EXPECT_EQ(c.attr.Style(), fsBold | fsItalic);
  EXPECT_EQ(c.calls, 2);  // {bold}, then {bold, italic}
  c.calls = 0;
  c.attr.SetIntegerStyle(16);  // higher bits ignored
  EXPECT_EQ(c.attr.Style(), 0);
  EXPECT_EQ(c.calls, 1);
  c.calls = 0;
  // All of the low four bits of -1 are set, so starting from no style there are four additions.
  c.attr.SetIntegerStyle(-1);
  EXPECT_EQ(c.attr.IntegerStyle(), 15);
  EXPECT_EQ(c.calls, 4);
  c.calls = 0;
  c.attr.SetIntegerStyle(14);  // all four to three: bold goes first, the rest come back
  EXPECT_EQ(c.attr.IntegerStyle(), 14);
  EXPECT_EQ(c.calls, 4);  // {}, {i}, {i,u}, {i,u,s}
}

TEST(TokenAttributes, ParseIniInteger) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  // Hexadecimal may fill all 32 bits, so $FFFFFFFF is accepted and wraps to -1, while decimal has
  // to lie within the signed range and 2147483648 is refused. A prefix without digits, a leading
  // blank or trailing letters are refused too.
  const Case cases[] = {
      {"255", true, 255},
      {"-16777211", true, -16777211},
      {"+7", true, 7},
      {"$FF0000", true, 0xFF0000},
      {"0x0000FF", true, 0xFF},
      {"0XfF", true, 255},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"0x", false, 0},
      {"$", false, 0},
      {"", false, 0},
      {"abc", false, 0},
      {"12a", false, 0},
      {"$1FFFFFFFF", false, 0},
      {" 1", false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t v = 0;
    EXPECT_EQ(ParseIniInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(TokenAttributes, LoadFromIniAppliesPresentKeysWithFallbacks) {
  test::TempDir dir;
  const std::string file = dir / "s.ini";
  test::WriteFile(file,
                  "[Comment]\r\nForeground=255\r\n"
                  "[Bad]\r\nBackground=abc\r\nForeground=zz\r\nStyle=x\r\n"
                  "[Hex]\r\nForeground=0x0000FF\r\nBackground=$FF0000\r\nStyle=3\r\n"
                  "[Empty]\r\n");
  const TIniFile ini(file);

  TTokenAttributes comment("Comment");
  // Set beforehand because [Comment] has just a Foreground key: the yellow and the bold must
  // survive the load.
  comment.SetBackground(clYellow);
  comment.SetStyle(fsBold);
  EXPECT_TRUE(comment.LoadFromIni(ini));
  EXPECT_EQ(comment.Foreground(), clRed);
  EXPECT_EQ(comment.Background(), clYellow);
  EXPECT_EQ(comment.Style(), fsBold);

  TTokenAttributes bad("bad");  // section names ignore case
  bad.SetStyle(fsBold);
  EXPECT_TRUE(bad.LoadFromIni(ini));
  EXPECT_EQ(bad.Background(), clWindow);
  EXPECT_EQ(bad.Foreground(), clWindowText);
  EXPECT_EQ(bad.Style(), 0);

  TTokenAttributes hex("Hex");
  EXPECT_TRUE(hex.LoadFromIni(ini));
  EXPECT_EQ(hex.Foreground(), clRed);
  // Red sits in the lowest byte of a colour and blue in the third, so $FF0000 is blue and 0x0000FF
  // is red.
  EXPECT_EQ(hex.Background(), clBlue);
  EXPECT_EQ(hex.Style(), fsBold | fsItalic);

  // A section without keys and a section that is absent give the same answer: false, with the
  // attribute untouched.
  for (const char* name : {"Empty", "Missing"}) {
    TTokenAttributes a(name);
    a.SetForeground(clLime);
    EXPECT_FALSE(a.LoadFromIni(ini)) << name;
    EXPECT_EQ(a.Foreground(), clLime);
  }
}

// A present value of each key: a text that is no integer in the accepted
// forms gives the key's default (Background clWindow, Foreground
// clWindowText, Style 0); an integer too large for 32 bits is no value the
// file can hold, and leaves the attribute's own value as it was.
TEST(TokenAttributes, LoadFromIniOfEachValue) {
  // Differs from both window colours, so a kept value cannot be mistaken for a default.
  constexpr TColor kBuiltIn = 0x123456;
  constexpr TFontStyles kBuiltInStyle = fsItalic | fsStrikeOut;
  struct Case {
    const char* value;
    TColor background, foreground;  // what each key gives
    TFontStyles style;
  };
  // Style takes the low four bits of its number: 255 gives 15, and -16777211, which ends in 0x05,
  // gives bold and underline.
  const Case cases[] = {
      {"", clWindow, clWindowText, 0},
      {"255abc", clWindow, clWindowText, 0},
      {"1e3", clWindow, clWindowText, 0},
      {"0x", clWindow, clWindowText, 0},
      {"4294967295", kBuiltIn, kBuiltIn, kBuiltInStyle},
      {"2147483648", kBuiltIn, kBuiltIn, kBuiltInStyle},
      {"-2147483649", kBuiltIn, kBuiltIn, kBuiltInStyle},
      {"99999999999999999999", kBuiltIn, kBuiltIn, kBuiltInStyle},
      {"$100000000", kBuiltIn, kBuiltIn, kBuiltInStyle},
      {"0x1FFFFFFFF", kBuiltIn, kBuiltIn, kBuiltInStyle},
      {"2147483647", 2147483647, 2147483647, 15},
      {"-2147483648", INT32_MIN, INT32_MIN, 0},
      {"$FFFFFFFF", -1, -1, 15},
      {"255", 255, 255, 15},
      {"-16777211", clWindow, clWindow, fsBold | fsUnderline},
      {"6", 6, 6, fsItalic | fsUnderline},
  };
  test::TempDir dir;
  const std::string file = dir / "s.ini";
  for (const Case& c : cases) {
    // One key is written at a time, so the two others also show that absent keys leave their
    // values alone.
    for (const char* key : {"Background", "Foreground", "Style"}) {
      test::WriteFile(file, std::string("[Comment]\r\n") + key + "=" + c.value + "\r\n");
      const TIniFile ini(file);
      TTokenAttributes a("Comment");
      a.SetBackground(kBuiltIn);
      a.SetForeground(kBuiltIn);
      a.SetStyle(kBuiltInStyle);
      // True even where an oversized number changes nothing: the key being present is what counts.
      EXPECT_TRUE(a.LoadFromIni(ini)) << key << "=" << c.value;
      // As a string_view, == compares the text; on the plain pointers it would compare addresses.
      const std::string_view k = key;
      EXPECT_EQ(a.Background(), k == "Background" ? c.background : kBuiltIn)
          << key << "=" << c.value;
      EXPECT_EQ(a.Foreground(), k == "Foreground" ? c.foreground : kBuiltIn)
          << key << "=" << c.value;
      EXPECT_EQ(a.Style(), k == "Style" ? c.style : kBuiltInStyle) << key << "=" << c.value;
    }
  }
}

TEST(TokenAttributes, SaveToIniWritesThreeKeysInOrder) {
  test::TempDir dir;
  TIniFile ini(dir / "s.ini");
  TTokenAttributes a("Reserved word");
  a.SetForeground(clWindow);
  a.SetStyle(fsBold | fsStrikeOut);
  EXPECT_TRUE(a.SaveToIni(ini));
  // The unset background is written as the number of clNone rather than left out, and Style is 9
  // because bold is 1 and strikeout 8.
  EXPECT_EQ(ini.Text(),
            "[Reserved word]\r\nBackground=536870911\r\nForeground=-16777211\r\nStyle=9\r\n");
}

}  // namespace
}  // namespace corvane

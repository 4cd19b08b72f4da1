/*
 * Holds the colour tables of the built-in themes and turns them into Theme objects. Build runs
 * once, on the first call of BuiltinThemes, and the resulting vector is shared, unchanged, by
 * everything below. BuiltinThemePairs is also built once; it looks its members up by name and
 * keeps pointers into that vector, so asking for a pair builds the themes first. The two Find
 * functions search separate sets of names: a pair's name finds no theme and a theme's name finds
 * no pair.
 */
#include "themes/builtin_themes.h"

#include <cstdint>

namespace corvane {

namespace {

// Table colours are written 0xRRGGBB, as people read them; kPage: the
// page's own colour.
constexpr std::uint32_t kPage = 0xFFFFFFFFu;

// Swaps red and blue, since TColor keeps red in the low byte: 0x8C1D4A (red 8C, green 1D, blue 4A)
// becomes 0x004A1D8C. Green stays where it is.
constexpr TColor FromRgb(std::uint32_t rrggbb) {
  // Has to come before the masking: kPage put through the shifts below would come out as
  // 0x00FFFFFF, plain white, instead of clNone.
  if (rrggbb == kPage) return clNone;
  return static_cast<TColor>((rrggbb >> 16 & 0xFF) | (rrggbb & 0xFF00) | (rrggbb & 0xFF) << 16);
}

// One token class's look within a theme. The row names its class itself, so Build finds the slot
// from cls and not from the row's place in the table.
struct ClassRow {
  TokenClass cls;
  // Both colours are 0xRRGGBB or kPage; they become TColor values only in Build.
  std::uint32_t foreground;
  std::uint32_t background;
  // The fs flags or-ed together, 0 for plain text. Build casts the sum to TFontStyles.
  unsigned style;
};

// One theme as the table writes it. Initialisation is by position, so the order of the fields is
// the order of the values in kThemes.
struct ThemeRow {
  std::string_view name;
  std::string_view description;
  // Five values of one type in a row: two of them swapped in kThemes would still compile, so check
  // a new theme against this order.
  std::uint32_t background, text, lineNumbers, lineNumbersBackground, highlightedLine;
  // Needs one row for each token class. A row left out would be filled with zeros, and zero is
  // TokenClass::Comment with black on black, which Build would then store over the real Comment
  // row. A class added to the enum therefore needs a row in every theme here.
  ClassRow classes[kTokenClassCount];
};

// Each pair keeps one design: hues differ between classes, and where
// hue alone would not tell classes apart (the colour-safe pair) lightness
// and style do.
const ThemeRow kThemes[] = {
    {"light",
     "dark ink on a warm white page",
     0xFCFCFA,
     0x1C2024,
     0x626870,
     0xF2F2EE,
     0xFAE9A0,
     {
         {TokenClass::Comment, 0x5A655E, kPage, fsItalic},
         {TokenClass::Documentation, 0x2F6A3A, kPage, fsItalic},
         {TokenClass::Keyword, 0x8C1D4A, kPage, fsBold},
         {TokenClass::SecondaryKeyword, 0x7A4A00, kPage, 0},
         {TokenClass::Preprocessor, 0x6B3FA0, kPage, 0},
         {TokenClass::String, 0x0E6155, kPage, 0},
         {TokenClass::Character, 0x0E6155, kPage, 0},
         {TokenClass::Number, 0x9A4A00, kPage, 0},
         {TokenClass::Operator, 0x4A5560, kPage, 0},
         {TokenClass::Identifier, kPage, kPage, 0},
         {TokenClass::Variable, 0x00629B, kPage, 0},
         {TokenClass::Constant, 0x9A4A00, kPage, fsBold},
         {TokenClass::Tag, 0x1D4F91, kPage, 0},
         {TokenClass::AttributeName, 0x7A4A00, kPage, 0},
         {TokenClass::AttributeValue, 0x0E6155, kPage, 0},
         {TokenClass::Entity, 0x8C1D4A, kPage, 0},
         {TokenClass::Section, 0x1D4F91, kPage, fsBold},
         {TokenClass::Key, 0x1D4F91, kPage, 0},
         {TokenClass::Value, 0x0E6155, kPage, 0},
         {TokenClass::Text, kPage, kPage, 0},
         {TokenClass::Embedded, 0x3A3F45, 0xEFEFEA, 0},
         {TokenClass::Invalid, 0xA3131E, 0xFDE8E8, fsUnderline},
     }},
    {"dark",
     "pale ink on a blue-black page",
     0x15181D,
     0xE4E6EA,
     0x8E949C,
     0x15181D,
     0x242A33,
     {
         {TokenClass::Comment, 0x98A39A, kPage, fsItalic},
         {TokenClass::Documentation, 0x9ED6A6, kPage, fsItalic},
         {TokenClass::Keyword, 0xF28BB0, kPage, fsBold},
         {TokenClass::SecondaryKeyword, 0xE8B86A, kPage, 0},
         {TokenClass::Preprocessor, 0xC3A6F0, kPage, 0},
         {TokenClass::String, 0x7FD8C6, kPage, 0},
         {TokenClass::Character, 0x7FD8C6, kPage, 0},
         {TokenClass::Number, 0xF2B37A, kPage, 0},
         {TokenClass::Operator, 0xB8C2CC, kPage, 0},
         {TokenClass::Identifier, kPage, kPage, 0},
         {TokenClass::Variable, 0x8CC4F0, kPage, 0},
         {TokenClass::Constant, 0xF2B37A, kPage, fsBold},
         {TokenClass::Tag, 0x8FB6F2, kPage, 0},
         {TokenClass::AttributeName, 0xE8B86A, kPage, 0},
         {TokenClass::AttributeValue, 0x7FD8C6, kPage, 0},
         {TokenClass::Entity, 0xF28BB0, kPage, 0},
         {TokenClass::Section, 0x8FB6F2, kPage, fsBold},
         {TokenClass::Key, 0x8FB6F2, kPage, 0},
         {TokenClass::Value, 0x7FD8C6, kPage, 0},
         {TokenClass::Text, kPage, kPage, 0},
         {TokenClass::Embedded, 0xD0D4DA, 0x232830, 0},
         {TokenClass::Invalid, 0xFFB0A8, 0x4A1014, fsUnderline},
     }},
    {"high-contrast-light",
     "black on white, every class at 7:1 or more",
     0xFFFFFF,
     0x000000,
     0x333333,
     0xFFFFFF,
     0xE8E8E8,
     {
         {TokenClass::Comment, 0x3D3D3D, kPage, fsItalic},
         {TokenClass::Documentation, 0x0B4F0B, kPage, fsItalic},
         {TokenClass::Keyword, 0x00007A, kPage, fsBold},
         {TokenClass::SecondaryKeyword, 0x00007A, kPage, 0},
         {TokenClass::Preprocessor, 0x5C005C, kPage, fsBold},
         {TokenClass::String, 0x7A0000, kPage, 0},
         {TokenClass::Character, 0x7A0000, kPage, 0},
         {TokenClass::Number, 0x004D4D, kPage, 0},
         {TokenClass::Operator, 0x000000, kPage, 0},
         {TokenClass::Identifier, kPage, kPage, 0},
         {TokenClass::Variable, 0x4D2600, kPage, 0},
         {TokenClass::Constant, 0x004D4D, kPage, fsBold},
         {TokenClass::Tag, 0x00007A, kPage, fsBold},
         {TokenClass::AttributeName, 0x5C005C, kPage, 0},
         {TokenClass::AttributeValue, 0x7A0000, kPage, 0},
         {TokenClass::Entity, 0x4D2600, kPage, fsBold},
         {TokenClass::Section, 0x00007A, kPage, fsBold | fsUnderline},
         {TokenClass::Key, 0x5C005C, kPage, 0},
         {TokenClass::Value, 0x7A0000, kPage, 0},
         {TokenClass::Text, kPage, kPage, 0},
         {TokenClass::Embedded, 0x000000, 0xF0F0C0, 0},
         {TokenClass::Invalid, 0xFFFFFF, 0xA00000, fsBold},
     }},
    {"high-contrast-dark",
     "white on black, every class at 7:1 or more",
     0x000000,
     0xFFFFFF,
     0xD0D0D0,
     0x000000,
     0x2A2A2A,
     {
         {TokenClass::Comment, 0xC8C8C8, kPage, fsItalic},
         {TokenClass::Documentation, 0x9CFF9C, kPage, fsItalic},
         {TokenClass::Keyword, 0xFFFF66, kPage, fsBold},
         {TokenClass::SecondaryKeyword, 0xFFFF66, kPage, 0},
         {TokenClass::Preprocessor, 0xFFB3FF, kPage, fsBold},
         {TokenClass::String, 0x80F0FF, kPage, 0},
         {TokenClass::Character, 0x80F0FF, kPage, 0},
         {TokenClass::Number, 0xFFC680, kPage, 0},
         {TokenClass::Operator, 0xFFFFFF, kPage, 0},
         {TokenClass::Identifier, kPage, kPage, 0},
         {TokenClass::Variable, 0xFFC680, kPage, 0},
         {TokenClass::Constant, 0xFFC680, kPage, fsBold},
         {TokenClass::Tag, 0xFFFF66, kPage, fsBold},
         {TokenClass::AttributeName, 0xFFB3FF, kPage, 0},
         {TokenClass::AttributeValue, 0x80F0FF, kPage, 0},
         {TokenClass::Entity, 0xFFC680, kPage, fsBold},
         {TokenClass::Section, 0xFFFF66, kPage, fsBold | fsUnderline},
         {TokenClass::Key, 0xFFB3FF, kPage, 0},
         {TokenClass::Value, 0x80F0FF, kPage, 0},
         {TokenClass::Text, kPage, kPage, 0},
         {TokenClass::Embedded, 0xFFFFFF, 0x1A1A66, 0},
         {TokenClass::Invalid, 0xFFFFFF, 0xB00000, fsBold},
     }},
    {"colour-safe-light",
     "blue and orange told apart by lightness and style, on white",
     0xFFFFFF,
     0x222222,
     0x616161,
     0xF4F4F4,
     0xE6EEF7,
     {
         {TokenClass::Comment, 0x5E5E5E, kPage, fsItalic},
         {TokenClass::Documentation, 0x5E5E5E, kPage, fsBold | fsItalic},
         {TokenClass::Keyword, 0x003C8F, kPage, fsBold},
         {TokenClass::SecondaryKeyword, 0x003C8F, kPage, 0},
         {TokenClass::Preprocessor, 0x8A4500, kPage, fsBold},
         {TokenClass::String, 0x8A4500, kPage, 0},
         {TokenClass::Character, 0x8A4500, kPage, fsUnderline},
         {TokenClass::Number, 0x0060B0, kPage, 0},
         {TokenClass::Operator, 0x222222, kPage, 0},
         {TokenClass::Identifier, kPage, kPage, 0},
         {TokenClass::Variable, 0x0060B0, kPage, fsItalic},
         {TokenClass::Constant, 0x0060B0, kPage, fsBold},
         {TokenClass::Tag, 0x003C8F, kPage, fsBold},
         {TokenClass::AttributeName, 0x0060B0, kPage, 0},
         {TokenClass::AttributeValue, 0x8A4500, kPage, 0},
         {TokenClass::Entity, 0x8A4500, kPage, fsBold},
         {TokenClass::Section, 0x003C8F, kPage, fsBold | fsUnderline},
         {TokenClass::Key, 0x0060B0, kPage, 0},
         {TokenClass::Value, 0x8A4500, kPage, 0},
         {TokenClass::Text, kPage, kPage, 0},
         {TokenClass::Embedded, 0x222222, 0xFFF0D9, 0},
         {TokenClass::Invalid, 0xFFFFFF, 0x8A4500, fsBold | fsStrikeOut},
     }},
    {"colour-safe-dark",
     "blue and orange told apart by lightness and style, on near-black",
     0x121212,
     0xE8E8E8,
     0x9E9E9E,
     0x121212,
     0x26303B,
     {
         {TokenClass::Comment, 0xA8A8A8, kPage, fsItalic},
         {TokenClass::Documentation, 0xA8A8A8, kPage, fsBold | fsItalic},
         {TokenClass::Keyword, 0x8CC8FF, kPage, fsBold},
         {TokenClass::SecondaryKeyword, 0x8CC8FF, kPage, 0},
         {TokenClass::Preprocessor, 0xFFB366, kPage, fsBold},
         {TokenClass::String, 0xFFB366, kPage, 0},
         {TokenClass::Character, 0xFFB366, kPage, fsUnderline},
         {TokenClass::Number, 0xC2E0FF, kPage, 0},
         {TokenClass::Operator, 0xE8E8E8, kPage, 0},
         {TokenClass::Identifier, kPage, kPage, 0},
         {TokenClass::Variable, 0xC2E0FF, kPage, fsItalic},
         {TokenClass::Constant, 0xC2E0FF, kPage, fsBold},
         {TokenClass::Tag, 0x8CC8FF, kPage, fsBold},
         {TokenClass::AttributeName, 0xC2E0FF, kPage, 0},
         {TokenClass::AttributeValue, 0xFFB366, kPage, 0},
         {TokenClass::Entity, 0xFFB366, kPage, fsBold},
         {TokenClass::Section, 0x8CC8FF, kPage, fsBold | fsUnderline},
         {TokenClass::Key, 0xC2E0FF, kPage, 0},
         {TokenClass::Value, 0xFFB366, kPage, 0},
         {TokenClass::Text, kPage, kPage, 0},
         {TokenClass::Embedded, 0xE8E8E8, 0x3A2A10, 0},
         {TokenClass::Invalid, 0x121212, 0xFFB366, fsBold | fsStrikeOut},
     }},
};

// Makes the whole list: classic first, then the rows of kThemes in their order. That order is also
// the order in which BuiltinThemeNames lists them.
std::vector<Theme> Build() {
  std::vector<Theme> themes;
  // This reference is good only until the next emplace_back, which may move the elements; classic
  // must be filled in completely before the loop starts.
  Theme& classic = themes.emplace_back();
  classic.name = "classic";
  classic.description = "each language's own colours and its settings file, as without a theme";
  // Page and class colours stay at Theme's defaults. With this flag ApplyTheme looks only at the
  // overrides, and there are none here, so applying this theme changes no attribute.
  classic.classic = true;
  for (const ThemeRow& row : kThemes) {
    // Taken anew on each pass for the same reason: the reference does not outlive the next
    // emplace_back.
    Theme& t = themes.emplace_back();
    t.name = std::string(row.name);
    t.description = std::string(row.description);
    // The page colours are all real colours in the table, so none of these five becomes clNone;
    // only class rows use kPage.
    t.background = FromRgb(row.background);
    t.text = FromRgb(row.text);
    t.lineNumbers = FromRgb(row.lineNumbers);
    t.lineNumbersBackground = FromRgb(row.lineNumbersBackground);
    t.highlightedLine = FromRgb(row.highlightedLine);
    // Stores each row under its own class, whatever the order of the rows. Were a class listed
    // twice, the later row would win.
    for (const ClassRow& c : row.classes)
      t.Of(c.cls) = {FromRgb(c.foreground), FromRgb(c.background),
                     static_cast<TFontStyles>(c.style)};
  }
  return themes;
}

}  // namespace

// The list is made on the first call, and the language makes that initialisation run once even
// with several threads. It is const and never grows, so pointers to its elements stay good for as
// long as the list exists.
const std::vector<Theme>& BuiltinThemes() {
  static const std::vector<Theme> themes = Build();
  return themes;
}

// Searches the list from the front and returns a pointer into it, which the caller must not
// delete. The length has to agree too, so "high-contrast" does not find "high-contrast-light";
// "LIGHT" does find "light".
const Theme* FindBuiltinTheme(std::string_view name) {
  for (const Theme& t : BuiltinThemes())
    if (t.name.size() == name.size() && CompareText(t.name, name) == 0) return &t;
  // Also the answer for a pair's name such as "default"; those are found by FindBuiltinThemePair.
  return nullptr;
}

// Each name is indented by two spaces and ends with a newline, the last one included, so the text
// can be put straight under a heading. It begins with "  classic".
std::string BuiltinThemeNames() {
  std::string names;
  for (const Theme& t : BuiltinThemes()) names += "  " + t.name + "\n";
  // Pairs follow the themes without a mark between them; no pair shares its name with a theme, so
  // a name in the list stands for one thing only.
  for (const ThemePair& p : BuiltinThemePairs()) names += "  " + p.name + "\n";
  return names;
}

// Built on the first call, as the themes are. The themes are finished while this list is still
// being made, so at program exit this list goes first and its pointers never outlast what they
// point to.
const std::vector<ThemePair>& BuiltinThemePairs() {
  static const std::vector<ThemePair> pairs = [] {
    // Makes one pair from two theme names. Both must be spelled as in kThemes, because the results
    // are used without a test for null; renaming a theme there means renaming it here.
    const auto pair = [](std::string_view name, std::string_view light, std::string_view dark) {
      const Theme* l = FindBuiltinTheme(light);
      const Theme* d = FindBuiltinTheme(dark);
      // The description is put together from the themes' own names, for instance "light with dark:
      // the reader's or the terminal's background chooses".
      return ThemePair{std::string(name),
                       l->name + " with " + d->name +
                           ": the reader's or the terminal's background chooses",
                       l, d};
    };
    // "default" has to stay first: DefaultThemePair takes whatever is at the front.
    return std::vector<ThemePair>{
        pair("default", "light", "dark"),
        pair("high-contrast", "high-contrast-light", "high-contrast-dark"),
        pair("colour-safe", "colour-safe-light", "colour-safe-dark")};
  }();
  return pairs;
}

// Matches as FindBuiltinTheme does, by length and CompareText, but among the pairs: "colour-safe"
// is found here, "colour-safe-light" is not.
const ThemePair* FindBuiltinThemePair(std::string_view name) {
  for (const ThemePair& p : BuiltinThemePairs())
    if (p.name.size() == name.size() && CompareText(p.name, name) == 0) return &p;
  return nullptr;
}

const ThemePair& DefaultThemePair() {
  // The list is a fixed one with entries, so front() is valid on any call.
  return BuiltinThemePairs().front();
}

}  // namespace corvane

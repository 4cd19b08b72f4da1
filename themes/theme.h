// Themes: colours for a small set of token classes shared by every
// language, and the page around them. A fixed table gives every attribute
// of every scanner its class; applying a theme sets the attributes' colours
// and styles exactly as a settings file would, so the engine and the
// writers colour by a theme without knowing of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/colors.h"
#include "core/scanner.h"
#include "core/token_attributes.h"

namespace corvane {

// The token classes a theme colours. Every attribute of every scanner
// belongs to exactly one (see ClassOfAttribute).
enum class TokenClass : std::uint8_t {
  Comment,
  Documentation,
  Keyword,
  SecondaryKeyword,
  Preprocessor,
  String,
  Character,
  Number,
  Operator,
  Identifier,
  Variable,
  Constant,
  Tag,
  AttributeName,
  AttributeValue,
  Entity,
  Section,
  Key,
  Value,
  Text,
  Embedded,
  Invalid,
};
inline constexpr std::size_t kTokenClassCount = static_cast<std::size_t>(TokenClass::Invalid) + 1;

// The class's name in theme files ("Secondary keyword").
std::string_view TokenClassName(TokenClass c);
// The class of a name as TokenClassName spells it, ASCII case ignored.
std::optional<TokenClass> ParseTokenClass(std::string_view name);

// How the tokens of a class look. clNone: the page's own colour (the text
// colour for the foreground, the page for the background).
struct ClassStyle {
  TColor foreground = clNone;
  TColor background = clNone;
  TFontStyles style = 0;
  bool operator==(const ClassStyle&) const = default;
};

// One attribute of one scanner instance set directly, whatever its class.
struct AttributeOverride {
  std::string instance;   // "CPP", as the settings files are named
  std::string attribute;  // "Reserved word"
  ClassStyle style;
  bool operator==(const AttributeOverride&) const = default;
};

struct Theme {
  std::string name;
  std::string description;
  // The instance's configured colours and its settings file: nothing is
  // applied but the overrides, and the page keeps the writer's colours.
  bool classic = false;
  // RGB colours (0x00BBGGRR) of the page; unused when classic.
  TColor background = clWhite;
  TColor text = clBlack;
  TColor lineNumbers = clBlack;
  TColor lineNumbersBackground = clWhite;
  TColor highlightedLine = clWhite;
  std::array<ClassStyle, kTokenClassCount> classes{};
  std::vector<AttributeOverride> overrides;

  const ClassStyle& Of(TokenClass c) const { return classes[static_cast<std::size_t>(c)]; }
  ClassStyle& Of(TokenClass c) { return classes[static_cast<std::size_t>(c)]; }
  bool operator==(const Theme&) const = default;
};

// The class of a scanner instance's attribute: the shared table, unless the
// name means something else in that instance's language.
TokenClass ClassOfAttribute(std::string_view instance, std::string_view attribute);
// The same, nothing for a name the table does not know (ClassOfAttribute
// then gives Text).
std::optional<TokenClass> FindClassOfAttribute(std::string_view instance,
                                               std::string_view attribute);

// The style an instance's attribute gets from the theme: an override of it,
// else its class's.
const ClassStyle& StyleOfAttribute(const Theme& theme, std::string_view instance,
                                   std::string_view attribute);

// Sets every attribute of the scanner as the theme says (a classic theme
// sets only its overrides). Listeners hear of each change, as with a
// settings file.
void ApplyTheme(const Theme& theme, TCustomScanner& scanner);

// The contrast every class of a built-in theme but classic reaches against
// its background (WCAG 2.1 AA for text).
inline constexpr double kThemeMinContrast = 4.5;

// The relative luminance (0 to 1) and contrast ratio (1 to 21) of RGB
// colours 0x00BBGGRR, as the web's accessibility guidelines define them.
double Luminance(TColor rgb);
double Contrast(TColor a, TColor b);

}  // namespace corvane

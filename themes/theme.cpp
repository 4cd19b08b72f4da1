#include "themes/theme.h"

#include <cmath>
#include <utility>

namespace corvane {

namespace {

constexpr std::array<std::string_view, kTokenClassCount> kClassNames = {
    "Comment",
    "Documentation",
    "Keyword",
    "Secondary keyword",
    "Preprocessor",
    "String",
    "Character",
    "Number",
    "Operator",
    "Identifier",
    "Variable",
    "Constant",
    "Tag",
    "Attribute name",
    "Attribute value",
    "Entity",
    "Section",
    "Key",
    "Value",
    "Text",
    "Embedded",
    "Invalid",
};

bool SameText(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0 && a.size() == b.size();
}

struct NameClass {
  std::string_view attribute;
  TokenClass cls;
};

// Every attribute name of the scanners and its class:
//   Asp                        Embedded           Identifier          Identifier
//   Assembler                  Embedded           Illegal char        Invalid
//   Attribute Name             Attribute name     Invalid symbol      Invalid
//   Attribute Value            Attribute value    Key                 Key
//   CDATA Section              String             Namespace Attr. Name  Attribute name
//   Character                  Character          Namespace Attr. Value Attribute value
//   Comment                    Comment            Non-reserved keyword  Secondary keyword
//   Constant                   Constant           Number, Float, Hexadecimal, Octal  Number
//   Directive                  Preprocessor       Operator            Operator
//   DOCTYPE Section            Preprocessor       Pragma              Preprocessor
//   Documentation              Documentation      Preprocessor        Preprocessor
//   Element Name               Tag                Processing Instruction Preprocessor
//   Entity Reference           Entity             Reserved word       Keyword
//   Escape ampersand           Entity             Section             Section
//   Event                      Secondary keyword  Space, Whitespace   Text
//   String                     String             Symbol              Operator
//   Text                       Text               Unknown word        Invalid
//   Value                      Value              Variable            Variable
constexpr NameClass kShared[] = {
    {"Asp", TokenClass::Embedded},
    {"Assembler", TokenClass::Embedded},
    {"Attribute Name", TokenClass::AttributeName},
    {"Attribute Value", TokenClass::AttributeValue},
    {"CDATA Section", TokenClass::String},
    {"Character", TokenClass::Character},
    {"Comment", TokenClass::Comment},
    {"Constant", TokenClass::Constant},
    {"Directive", TokenClass::Preprocessor},
    {"DOCTYPE Section", TokenClass::Preprocessor},
    {"Documentation", TokenClass::Documentation},
    {"Element Name", TokenClass::Tag},
    {"Entity Reference", TokenClass::Entity},
    {"Escape ampersand", TokenClass::Entity},
    {"Event", TokenClass::SecondaryKeyword},
    {"Float", TokenClass::Number},
    {"Hexadecimal", TokenClass::Number},
    {"Identifier", TokenClass::Identifier},
    {"Illegal char", TokenClass::Invalid},
    {"Invalid symbol", TokenClass::Invalid},
    {"Key", TokenClass::Key},
    {"Namespace Attribute Name", TokenClass::AttributeName},
    {"Namespace Attribute Value", TokenClass::AttributeValue},
    {"Non-reserved keyword", TokenClass::SecondaryKeyword},
    {"Number", TokenClass::Number},
    {"Octal", TokenClass::Number},
    {"Operator", TokenClass::Operator},
    {"Pragma", TokenClass::Preprocessor},
    {"Preprocessor", TokenClass::Preprocessor},
    {"Processing Instruction", TokenClass::Preprocessor},
    {"Reserved word", TokenClass::Keyword},
    {"Section", TokenClass::Section},
    {"Space", TokenClass::Text},
    {"String", TokenClass::String},
    {"Symbol", TokenClass::Operator},
    {"Text", TokenClass::Text},
    {"Unknown word", TokenClass::Invalid},
    {"Value", TokenClass::Value},
    {"Variable", TokenClass::Variable},
    {"Whitespace", TokenClass::Text},
    // The current syntax's own attributes, by language.
    // C++ (current)
    {"Attribute specifier", TokenClass::Preprocessor},
    {"Contextual keyword", TokenClass::SecondaryKeyword},
    // Java (current)
    {"Annotation", TokenClass::Preprocessor},
    // JavaScript (current)
    {"Private name", TokenClass::Variable},
    {"Regular expression", TokenClass::String},
    {"Substitution", TokenClass::Embedded},
    {"Template", TokenClass::String},
    // PHP (current)
    {"Attribute", TokenClass::Preprocessor},
    {"PHP Tag", TokenClass::Embedded},
    // Perl (current) ("Regular expression" as JavaScript's, above)
    {"Data", TokenClass::Text},
    {"Here document", TokenClass::String},
    // Object Pascal (current) ("Octal" is shared above)
    {"Binary", TokenClass::Number},
};

struct Exception {
  std::string_view instance;
  std::string_view attribute;
  TokenClass cls;
};

// Where a name means something else in one language:
//   BORLANDFORM Key          the words object, end, inherited    Keyword
//   HTML Reserved word       known tag names                     Tag
//   HTML Unknown word        tag names it does not know (<nav>)  Tag
//   HTML Identifier          attribute names in a tag            Attribute name
//   HTML Value               attribute values                    Attribute value
//   HTML Symbol              the tag's brackets and equals sign  Tag
//   INI Text                 what follows a key's equals sign    Value
//   INNO Preprocessor        parameter names (Name:, Source:)    Key
//   XML Symbol               the tag's brackets and equals sign  Tag
// SEHTML (the desktop program's own HTML page) follows HTML.
constexpr Exception kExceptions[] = {
    {"BORLANDFORM", "Key", TokenClass::Keyword},
    {"HTML", "Reserved word", TokenClass::Tag},
    {"HTML", "Unknown word", TokenClass::Tag},
    {"HTML", "Identifier", TokenClass::AttributeName},
    {"HTML", "Value", TokenClass::AttributeValue},
    {"HTML", "Symbol", TokenClass::Tag},
    {"SEHTML", "Reserved word", TokenClass::Tag},
    {"SEHTML", "Unknown word", TokenClass::Tag},
    {"SEHTML", "Identifier", TokenClass::AttributeName},
    {"SEHTML", "Value", TokenClass::AttributeValue},
    {"SEHTML", "Symbol", TokenClass::Tag},
    {"INI", "Text", TokenClass::Value},
    {"INNO", "Preprocessor", TokenClass::Key},
    {"XML", "Symbol", TokenClass::Tag},
    // The current syntax's own exceptions, by language.
    // C++ (current)
    //
    // Java (current)
    //
    // JavaScript (current)
    //
    // PHP (current)
    //
    // Perl (current)
    //
    // Object Pascal (current)
    //
};

double Channel(unsigned value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

std::string_view TokenClassName(TokenClass c) {
  return kClassNames[static_cast<std::size_t>(c)];
}

std::optional<TokenClass> ParseTokenClass(std::string_view name) {
  for (std::size_t i = 0; i < kTokenClassCount; ++i)
    if (SameText(kClassNames[i], name)) return static_cast<TokenClass>(i);
  return std::nullopt;
}

std::optional<TokenClass> FindClassOfAttribute(std::string_view instance,
                                               std::string_view attribute) {
  for (const Exception& e : kExceptions)
    if (e.instance == instance && e.attribute == attribute) return e.cls;
  for (const NameClass& n : kShared)
    if (n.attribute == attribute) return n.cls;
  return std::nullopt;
}

TokenClass ClassOfAttribute(std::string_view instance, std::string_view attribute) {
  // A name outside the vocabulary: shown as the page's text.
  return FindClassOfAttribute(instance, attribute).value_or(TokenClass::Text);
}

const ClassStyle& StyleOfAttribute(const Theme& theme, std::string_view instance,
                                   std::string_view attribute) {
  for (const AttributeOverride& o : theme.overrides)
    if (SameText(o.instance, instance) && SameText(o.attribute, attribute)) return o.style;
  return theme.Of(ClassOfAttribute(instance, attribute));
}

void ApplyTheme(const Theme& theme, TCustomScanner& scanner) {
  for (int i = 0; i < scanner.AttributeCount(); ++i) {
    TTokenAttributes& a = *scanner.AttributeAt(i);
    const ClassStyle* style = nullptr;
    if (!theme.classic) {
      style = &StyleOfAttribute(theme, scanner.Name(), a.Name());
    } else {
      for (const AttributeOverride& o : theme.overrides)
        if (SameText(o.instance, scanner.Name()) && SameText(o.attribute, a.Name()))
          style = &o.style;
    }
    if (!style) continue;
    a.SetForeground(style->foreground);
    a.SetBackground(style->background);
    a.SetStyle(style->style);
  }
}

double Luminance(TColor rgb) {
  const auto v = static_cast<std::uint32_t>(rgb);
  return 0.2126 * Channel(v & 0xFF) + 0.7152 * Channel((v >> 8) & 0xFF) +
         0.0722 * Channel((v >> 16) & 0xFF);
}

double Contrast(TColor a, TColor b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

}  // namespace corvane

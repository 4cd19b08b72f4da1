// The display style of one class of tokens: a name, two colours and a font
// style set. Scanners own their attributes; the settings file keeps one
// section per attribute.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/colors.h"

namespace corvane {

class TIniFile;

// Font style set; as an integer bit 0 bold, 1 italic, 2 underline, 3 strike-out.
enum TFontStyle : std::uint8_t {
  fsBold = 1,
  fsItalic = 2,
  fsUnderline = 4,
  fsStrikeOut = 8,
};
using TFontStyles = std::uint8_t;

// Base of the objects that can be assigned from one another.
class TPersistent {
 public:
  virtual ~TPersistent() = default;
  virtual std::string_view ClassName() const = 0;
  // Copies from source; refuses a source of a kind it does not know with
  // Error("Cannot assign a <source class> to a <own class>").
  virtual void Assign(const TPersistent& source);
};

class TTokenAttributes : public TPersistent {
 public:
  using ChangeHandler = std::function<void(TTokenAttributes&)>;

  explicit TTokenAttributes(std::string name) : name_(std::move(name)) {}

  std::string_view ClassName() const override { return "TTokenAttributes"; }

  const std::string& Name() const { return name_; }
  TColor Background() const { return background_; }
  TColor Foreground() const { return foreground_; }
  TFontStyles Style() const { return style_; }

  // Each setter calls OnChange only when the value really changes.
  void SetBackground(TColor value);
  void SetForeground(TColor value);
  void SetStyle(TFontStyles value);

  void SetOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }

  void Assign(const TPersistent& source) override;

  int IntegerStyle() const { return style_; }
  // Sets the style from the low four bits, one step per bit (bold first),
  // calling OnChange after each step that changes the set.
  void SetIntegerStyle(int value);

  // Reads this attribute's section; false when the section has no keys.
  bool LoadFromIni(const TIniFile& ini);
  // Writes the section's three keys.
  bool SaveToIni(TIniFile& ini) const;

 private:
  void Changed() {
    if (onChange_) onChange_(*this);
  }

  std::string name_;
  TColor background_ = clNone;
  TColor foreground_ = clNone;
  TFontStyles style_ = 0;
  ChangeHandler onChange_;
};

// Integer parsing of settings values: decimal with optional sign, "$" hex,
// and "0x"/"0X" hex when the text is longer than two characters. The value
// is taken as a 32-bit integer.
bool ParseIniInteger(std::string_view text, std::int32_t& value);

}  // namespace corvane

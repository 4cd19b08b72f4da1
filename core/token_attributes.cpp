/*
 * Changes, loads and saves one token attribute. Loading parses each stored text as an integer and
 * hands the result to the public setters, so a load reports changes just as a direct edit does.
 * The setters store before they notify, so the handler sees the new state; Assign copies all its
 * fields first and notifies at most once.
 */
#include "core/token_attributes.h"

#include <algorithm>
#include <string>

#include "core/errors.h"
#include "core/ini_file.h"

namespace corvane {

void TPersistent::Assign(const TPersistent& source) {
  throw Error(Format("Cannot assign a %s to a %s", {source.ClassName(), ClassName()}));
}

void TTokenAttributes::SetBackground(TColor value) {
  if (background_ == value) return;
  background_ = value;
  Changed();
}

void TTokenAttributes::SetForeground(TColor value) {
  if (foreground_ == value) return;
  foreground_ = value;
  Changed();
}

void TTokenAttributes::SetStyle(TFontStyles value) {
  // Masking comes before the comparison, so bits above the four styles are neither stored nor
  // counted as a change: 0x13 is taken as 3.
  value &= 0x0F;
  if (style_ == value) return;
  style_ = value;
  Changed();
}

void TTokenAttributes::Assign(const TPersistent& source) {
  const auto* src = dynamic_cast<const TTokenAttributes*>(&source);
  if (src == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // This must be worked out before the copies below overwrite the old values. The name is left
  // out, so a new name alone is copied without a notification; the handler stays the target's own.
  const bool changed =
      background_ != src->background_ || foreground_ != src->foreground_ || style_ != src->style_;
  name_ = src->name_;
  background_ = src->background_;
  foreground_ = src->foreground_;
  style_ = src->style_;
  if (changed) Changed();
}

void TTokenAttributes::SetIntegerStyle(int value) {
  // This first step replaces the whole set and so clears the old bits; the loop only adds. Going
  // from italic (2) to 6 passes through 0, 2 and 6, which is three notifications.
  SetStyle((value & fsBold) ? fsBold : 0);
  for (TFontStyle s : {fsItalic, fsUnderline, fsStrikeOut})
    if (value & s) SetStyle(style_ | s);
}

namespace {

constexpr std::string_view kBackground = "Background";
constexpr std::string_view kForeground = "Foreground";
constexpr std::string_view kStyle = "Style";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

namespace {

enum class IniInteger { Value, Malformed, OutOfRange };

// An integer in one of the accepted forms that does not fit 32 bits is told
// apart from a text that is no integer at all.
IniInteger ReadIniInteger(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view digits = text.substr(i);
  bool hex = false;
  if (!digits.empty() && digits[0] == '$') {
    hex = true;
    digits.remove_prefix(1);
  } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    hex = true;
    digits.remove_prefix(2);
  }
  if (digits.empty()) return IniInteger::Malformed;
  // Hexadecimal takes any 32-bit pattern; decimal must fit a signed integer.
  const std::uint64_t limit = hex ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
  std::uint64_t v = 0;
  bool tooLarge = false;
  for (char c : digits) {
    const int d = hex ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return IniInteger::Malformed;
    // Accumulation stops once the limit is passed, so 64 bits cannot overflow, but the scan goes
    // on because a later bad character still makes the text malformed.
    if (!tooLarge) v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
    tooLarge = tooLarge || v > limit;
  }
  if (tooLarge) return IniInteger::OutOfRange;
  const auto bits = static_cast<std::uint32_t>(v);
  // Negating as unsigned avoids signed overflow at the lowest value: -2147483648 keeps the bits
  // 0x80000000. $FFFFFFFF comes out as -1.
  value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
  return IniInteger::Value;
}

}  // namespace

bool ParseIniInteger(std::string_view text, std::int32_t& value) {
  return ReadIniInteger(text, value) == IniInteger::Value;
}

bool TTokenAttributes::LoadFromIni(const TIniFile& ini) {
  const std::vector<std::string> keys = ini.ReadSectionKeys(name_);
  if (keys.empty()) return false;
  // A present key that is no integer gives its default; an integer beyond
  // 32 bits, which no saved file holds, keeps the value the attribute has.
  auto read = [&](std::string_view key, std::int32_t fallback) -> std::optional<std::int32_t> {
    const std::optional<std::string> text = ini.ReadValue(name_, key);
    if (!text) return std::nullopt;
    std::int32_t v = 0;
    switch (ReadIniInteger(*text, v)) {
      case IniInteger::Value:
        return v;
      case IniInteger::Malformed:
        return fallback;
      case IniInteger::OutOfRange:
        break;
    }
    return std::nullopt;
  };
  // An empty result skips the setter. Each setter notifies on its own, so a handler can see the
  // new background beside the old foreground.
  if (auto v = read(kBackground, clWindow)) SetBackground(*v);
  if (auto v = read(kForeground, clWindowText)) SetForeground(*v);
  if (auto v = read(kStyle, 0)) SetIntegerStyle(*v);
  return true;
}

bool TTokenAttributes::SaveToIni(TIniFile& ini) const {
  ini.WriteInteger(name_, kBackground, background_);
  ini.WriteInteger(name_, kForeground, foreground_);
  ini.WriteInteger(name_, kStyle, IntegerStyle());
  return true;
}

}  // namespace corvane

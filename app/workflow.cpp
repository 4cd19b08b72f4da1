#include "app/workflow.h"

#include <filesystem>

namespace corvane {

std::vector<std::string> ConversionLines(const std::vector<std::string>& editorLines,
                                         const std::optional<std::string>& selection) {
  // The buffer is a text split at CR LF; a final CR LF starts no line, and
  // adding an empty line appends CR LF.
  std::string text;
  int emptyLinesToAdd = 0;
  if (!selection || selection->empty()) {
    for (const std::string& line : editorLines) text += line + "\r\n";
    if (text.size() <= 2) emptyLinesToAdd = 2;
  } else {
    text = *selection;
    emptyLinesToAdd = 1;
  }
  for (int i = 0; i < emptyLinesToAdd; ++i) text += "\r\n";

  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t brk = text.find("\r\n", start);
    if (brk == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, brk - start));
    start = brk + 2;
  }
  return lines;
}

int IndexOfColor(TColor c) {
  for (int i = 0; i < kCustomColorIndex; ++i)
    if (kColorList[static_cast<std::size_t>(i)].value == c) return i;
  return kCustomColorIndex;
}

TColor ColorOfIndex(int index, TColor custom) {
  if (index < 0 || index >= kCustomColorIndex) return custom;
  return kColorList[static_cast<std::size_t>(index)].value;
}

}  // namespace corvane

namespace corvane {

ElementView ViewOfElement(std::string_view name, const TTokenAttributes* attribute) {
  if (IsFixedAttribute(name) || attribute == nullptr)
    return {false, 0, 0, StyleChoice::None, clNone, clNone};
  const TFontStyles style = attribute->Style();
  const StyleChoice choice = (style & fsItalic) ? StyleChoice::Italic
                             : (style & fsBold) ? StyleChoice::Bold
                                                : StyleChoice::None;
  return {true,
          IndexOfColor(attribute->Foreground()),
          IndexOfColor(attribute->Background()),
          choice,
          attribute->Foreground(),
          attribute->Background()};
}

TFontStyles StylesOfChoice(StyleChoice choice) {
  switch (choice) {
    case StyleChoice::Bold:
      return fsBold;
    case StyleChoice::Italic:
      return fsItalic;
    case StyleChoice::None:
      break;
  }
  return 0;
}

TColor ColorEntryTextColor(int index, TColor custom, bool enabled) {
  if (!enabled) return clSilver;
  if (index == kCustomColorIndex) return custom == clWhite || custom == clNone ? clBlack : custom;
  const TColor c = ColorOfIndex(index, custom);
  return c == clWhite || c == clNone ? clBlack : c;  // "なし" has no colour to show
}

void SaveScannerSettings(const std::string& folder, const TScannerList& list) {
  std::error_code ignored;  // a folder that cannot be made fails the first write
  std::filesystem::create_directories(std::filesystem::path(folder) / "Settings", ignored);
  for (const auto& entry : list) entry.second->SaveSettings(SettingsFileOf(folder, *entry.second));
}

}  // namespace corvane

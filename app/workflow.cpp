#include "app/workflow.h"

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

#include "export/escaper.h"

namespace corvane {

void TEscaper::SetReplacement(unsigned char byte, std::string_view text) {
  replacements_[byte] = text;
  byteClass_[byte] = !text.empty() ? kReplaced : byte < 0x80 || passThrough_ ? kPlain : kHigh;
  if (text.size() > longestReplacement_) longestReplacement_ = text.size();
  replacedCount_ = 0;
  for (std::size_t c = 0; c < 256; ++c)
    if (byteClass_[c] == kReplaced) {
      if (replacedCount_ == static_cast<int>(replacedBytes_.size())) {
        replacedCount_ = -1;  // too many for the vector search
        break;
      }
      replacedBytes_[static_cast<std::size_t>(replacedCount_++)] = static_cast<unsigned char>(c);
    }
}

void TEscaper::SetHighBytePassed(unsigned char byte, bool passed) {
  if (byte < 0x80 || byteClass_[byte] == kReplaced) return;
  byteClass_[byte] = passed || passThrough_ ? kPlain : kHigh;
}

void TEscaper::PassMultiByteThrough() {
  passThrough_ = true;
  for (std::size_t c = 0x80; c < 256; ++c)
    if (byteClass_[c] == kHigh) byteClass_[c] = kPlain;
}

}  // namespace corvane

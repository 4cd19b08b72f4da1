// A scanner for writer tests: a line is pieces separated by "|", each a key
// character choosing the token's attribute and then the token's text.
#pragma once

#include <array>
#include <string_view>

#include "core/scanner.h"

namespace corvane {

class KeyScanner : public TCustomScanner {
 public:
  // The attribute of the tokens whose key is key.
  TTokenAttributes* Add(char key, std::string_view name, TColor foreground = clNone,
                        TFontStyles style = 0, TColor background = clNone) {
    TTokenAttributes*& a = attributes_[static_cast<unsigned char>(key)];
    a = AddAttribute(std::string(name), foreground, style, background);
    return a;
  }
  // The attribute of keys that have none (nullptr: no attribute).
  void SetOtherKeys(TTokenAttributes* a) { otherKeys_ = a; }

  TTokenAttributes* DefaultAttribute(int) const override { return nullptr; }
  bool AtEndOfLine() const override { return atEnd_; }
  void Next() override {
    if (line_[pos_] == '|') ++pos_;
    atEnd_ = line_[pos_] == '\0';
    tokenPos_ = pos_;
    if (atEnd_) return;
    key_ = static_cast<unsigned char>(line_[pos_++]);
    tokenPos_ = pos_;
    while (line_[pos_] != '\0' && line_[pos_] != '|') ++pos_;
  }
  int TokenKind() const override { return atEnd_ ? 1 : 0; }
  std::string_view TokenKindName(int k) const override { return k ? "EndOfLine" : "Token"; }
  TTokenAttributes* TokenAttribute() const override {
    TTokenAttributes* a = attributes_[key_];
    return a ? a : otherKeys_;
  }

 private:
  std::array<TTokenAttributes*, 256> attributes_{};
  TTokenAttributes* otherKeys_ = nullptr;
  bool atEnd_ = true;
  unsigned char key_ = 0;
};

}  // namespace corvane

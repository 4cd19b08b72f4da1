// The looks of the attributes met by a writer that marks up runs of tokens
// (html5's spans, the LaTeX and SVG runs): for each, the text that opens its
// run (empty: no markup), whether the run paints blanks, and an id that
// attributes written alike share, so that one run goes on over both. An
// attribute seen before is found by its address in one step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/token_attributes.h"

namespace corvane {

struct Look {
  const TTokenAttributes* attribute;
  std::string open;   // empty: no markup
  bool paintsBlanks;  // its run shows blanks (a background, a line through them)
  int id;             // equal for attributes written alike
};

class LookTable {
 public:
  // The index of the attribute's look. An attribute met the first time is
  // described by describe(attribute, open, paintsBlanks); null, the
  // attribute of some tokens, has no markup.
  template <class Describe>
  int IndexOf(const TTokenAttributes* attribute, Describe&& describe) {
    const Slot& slot = slots_[SlotOf(attribute)];
    if (slot.attribute == attribute && slot.index >= 0) return slot.index;
    return Add(attribute, describe);
  }
  const Look& operator[](int index) const { return looks_[static_cast<std::size_t>(index)]; }
  void Clear() {
    looks_.clear();
    slots_ = {};
  }

 private:
  struct Slot {
    const TTokenAttributes* attribute = nullptr;
    int index = -1;  // -1: none
  };
  static std::size_t SlotOf(const TTokenAttributes* attribute) {
    return (reinterpret_cast<std::uintptr_t>(attribute) >> 4) * 0x9E3779B97F4A7C15u >> 58;
  }
  template <class Describe>
  [[gnu::noinline]] int Add(const TTokenAttributes* attribute, Describe& describe) {
    Slot& slot = slots_[SlotOf(attribute)];
    for (std::size_t i = 0; i < looks_.size(); ++i)
      if (looks_[i].attribute == attribute) {
        slot = {attribute, static_cast<int>(i)};
        return slot.index;
      }
    Look look{attribute, {}, false, static_cast<int>(looks_.size())};
    if (attribute) describe(*attribute, look.open, look.paintsBlanks);
    for (const Look& other : looks_)
      if (other.open == look.open) {
        look.id = other.id;
        break;
      }
    looks_.push_back(std::move(look));
    slot = {attribute, static_cast<int>(looks_.size() - 1)};
    return slot.index;
  }

  std::vector<Look> looks_;
  std::array<Slot, 64> slots_{};
};

}  // namespace corvane

// Two ints of the game's library that the menu reads through its
// global-offset-table words at every use (the controller look swaps the
// row word while a widget set is built): the rows added to the base row
// counts of the menu's lists, and the active party count. A null word (no
// library) reads as 0, which every user guards.
#pragma once

#include <cstdint>

#include "runtime/guest.h"
#include "runtime/image.h"

namespace menu {

constexpr uint64_t kListRowAddWord = 0x45ca80;
constexpr uint64_t kActivePartyCountWord = 0x45ca60;

inline int32_t got_int(uint64_t word) {
  if (guest_image.base == nullptr) return 0;
  const uint64_t p = guest_read<uint64_t>(guest_image_addr(word));
  return p != 0 ? guest_read<int32_t>(p) : 0;
}
inline int32_t list_row_add() { return got_int(kListRowAddWord); }
inline int32_t active_party_count() { return got_int(kActivePartyCountWord); }

}  // namespace menu

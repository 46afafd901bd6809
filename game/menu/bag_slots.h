// The current bag's ordered slot list as the item screens read it: 640
// slots of item ids, 0 for an empty slot.
//
// Bad input (the slot list comes from the save): a slot outside the 640,
// or a bag without its list, reads as empty; bag_slot_id also counts an id
// that names no item record (640 or more, or negative) as an empty slot.
#pragma once

#include <cstdint>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "runtime/guest_access.h"

namespace menu {

constexpr int32_t kBagSlots = 640;

// The address of slot s of the list; 0 outside it.
inline uint64_t bag_slot_addr(int32_t s) {
  const uint64_t order = game_object()->bag_order;
  if (order == 0 || s < 0 || s >= kBagSlots) return 0;
  return order + 4ull * static_cast<uint32_t>(s);
}
// The id in slot s as stored; 0 outside the list.
inline int32_t bag_slot_raw(int32_t s) {
  const uint64_t a = bag_slot_addr(s);
  return a != 0 ? guest_read<int32_t>(a) : 0;
}
// The item id in slot s, 0 for an empty slot.
inline int32_t bag_slot_id(int32_t s) {
  const int32_t id = bag_slot_raw(s);
  return id >= 1 && id < kBagSlots ? id : 0;
}

}  // namespace menu

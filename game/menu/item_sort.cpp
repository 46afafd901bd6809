// The sort value of an item, which the bag sort and the item screen's sort
// orders build their keys from.
#include "game/core/data/data_tables.h"
#include "game/menu/item_sort.guest.h"
#include "game/menu/menu_provider.h"
#include "runtime/arith.h"

namespace {

// Kinds 1-23 but 15.
bool is_equipment(uint8_t kind) { return kind >= 1 && kind <= 23 && kind != 15; }

int32_t power_pair(const ITEM_DATA& item, int pair) {
  const int16_t high = static_cast<int16_t>(item.power[2 * pair]);
  const int16_t low = static_cast<int16_t>(item.power[2 * pair + 1]);
  return arm::add(arm::mul<int32_t>(high, 256), int32_t{low});
}

}  // namespace

// Modes 1 and 2: 0xFFFF less one power pair (mode 1 the pair flags bit 2
// names, mode 2 the other). Mode 100: equipment by its first pair, other
// items by their use type's table entry, 0xFFFF past the table. Mode 0: the
// weapons apart from the rest (flags bit 0 swaps them), with the kind added
// under flags bit 1. Other modes: 0.
GUEST_NAMED(MenuClass_CalcSortValue, "MenuClass::CalcSortValue(ITEM_DATA*, int, int)") {
  const ITEM_DATA& item = *guest_ptr<const ITEM_DATA>(guest_pointer(ctx, 1));
  const int32_t flags = guest_int(ctx, 2);
  const int32_t mode = guest_int(ctx, 3);
  int32_t key = 0;
  if (mode == 1 || mode == 2) {
    const int pair = ((flags & 4) != 0) == (mode == 1) ? 1 : 0;
    key = arm::sub(0xFFFF, power_pair(item, pair));
  } else if (mode == 100) {
    if (is_equipment(item.kind)) {
      key = power_pair(item, 0);
    } else if (item.param1 <= 17) {
      key = arm::shl(guest_read<int32_t>(menu_role(MenuRole::kUseTypeSortValues) + item.param1 * sizeof(int32_t)), 8);
    } else {
      key = 0xFFFF;
    }
  } else if (mode == 0) {
    int32_t b = (item.kind == 0 || item.kind >= 16) ? 1 : 0;
    b ^= flags & 1;
    key = b * 256;
    if ((flags & 2) != 0) key += item.kind;
  }
  guest_return_int(ctx, key);
}

// What the shop's step and drawing read alike: the shop record's wares
// within their count, the records of the wares and of the bag's items, the
// bag's counts, the equipment rule of a kind and the library tables the
// shop reads at their places in the image.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "game/core/data/data_tables.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/menu/menu_class.h"
#include "runtime/guest_access.h"
#include "runtime/image.h"

namespace shop {

constexpr int32_t kWareLimit = 64;
constexpr int32_t kBagSlots = 640;
constexpr int32_t kHeldLimit = 99;
constexpr int32_t kMoneyLimit = 99999999;
constexpr uint16_t kTwoHanded = 0x0001, kNoSale = 0x0008, kSellsForOne = 0x0010;

constexpr uint64_t kVerdictRanking = 0x31a08c;  // s32[5]: lower wins
constexpr uint64_t kEquippedFlags = 0x31a0e4;   // u8[23]: per kind 1-23, the equipped line shown
constexpr uint64_t kDetailScroll = 0x6f438;     // s32[2]: id step and flags while the detail window is open
constexpr uint64_t kBounce = 0x6f9a0;           // s32[4]: the verdict marks' vertical offsets per frame
constexpr uint64_t kKindIconsWord = 0x45cb60;   // offset-table word of the kind icons (u8 per kind)

inline MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
inline uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }

inline bool magic_shop() { return game_object()->shop_type != 0; }
inline int32_t ware_count() { return std::clamp(game_object()->shop_count, 0, kWareLimit); }
// Ware i, 0 outside the count.
inline int32_t ware(int32_t i) { return i >= 0 && i < ware_count() ? game_object()->shop_goods[i] : 0; }

// The record of an item id 1-639, null for any other id (an empty row).
inline ITEM_DATA* item_record(int32_t id) {
  if (id < 1 || id >= kItemCount) return nullptr;
  return &game_object()->items[id];
}
// The record of a magic id inside the magic table, null outside it.
inline MGC_DATA* magic_record(int32_t id) {
  const GameClass* g = game_object();
  if (id < 0 || id >= g->magic_count || g->mgc_table == 0) return nullptr;
  return guest_ptr<MGC_DATA>(g->mgc_table + sizeof(MGC_DATA) * static_cast<uint64_t>(id));
}
inline bool equipment_kind(uint32_t kind) { return kind >= 1 && kind <= 23 && kind != 15; }

// The bag's count of an item id, 0 outside the bag.
inline int32_t held(int32_t id) {
  const GameClass* g = game_object();
  if (id < 0 || id >= kBagSlots || g->bag_counts == 0) return 0;
  return guest_read<int32_t>(g->bag_counts + 4ull * static_cast<uint64_t>(id));
}
// Entry e of the temporary list, 0 outside its 640 entries.
inline int32_t list_entry(int32_t e) { return e >= 0 && e < kBagSlots ? game_object()->temp_entries[e] : 0; }

// The unit sale price: 1 for an item that sells for 1, else half its price.
inline int64_t sale_price(const ITEM_DATA* item) {
  if (item == nullptr) return 0;
  if ((item->equip_flags & kSellsForOne) != 0) return 1;
  return static_cast<int32_t>(item->price) / 2;
}
// A total of a trade, computed wide and kept within the money's range.
inline int32_t total(int64_t unit, int32_t n) {
  return static_cast<int32_t>(std::clamp<int64_t>(unit * n, 0, kMoneyLimit));
}

// The icon of an item kind, 0 for none (kinds above 24 have none).
inline int32_t kind_icon(uint32_t kind) {
  if (kind > 24) return 0;
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(kKindIconsWord));
  return table == 0 ? 0 : guest_read<uint8_t>(table + kind);
}

}  // namespace shop

// The sub-list fields of the battle (ids, usable flags, count) and the steps
// the skill, item and equipment lists share.
#pragma once

#include <cstdint>

#include "game/battle/battle_class.h"
#include "runtime/guest_frame.h"

namespace sub_list {

// The ids' and usable flags' room.
constexpr int32_t kListCap = 640;

inline int32_t* ids(uint64_t self) { return reinterpret_cast<int32_t*>(guest_ptr<BattleClass>(self)->command_work_ff); }
inline int32_t id_at(uint64_t self, int32_t i) { return i >= 0 && i < kListCap ? ids(self)[i] : -1; }
inline bool usable_at(uint64_t self, int32_t i) {
  return i >= 0 && i < kListCap && guest_ptr<BattleClass>(self)->command_work_zero[i] != 0;
}

// The game's menu object; the bag's count of an item id (0 outside the bag).
uint64_t menu();
int32_t bag_count(int32_t id);
// The list and widget index of the entry being entered.
int32_t index(uint64_t self);

struct BarPlace {
  int32_t content, visible;
  int32_t x, y, w, h;
  int32_t id;  // negative: the bar's own
};
BarPlace bar_heights(int32_t rows, int32_t h, float view);
// The scroll bar and back button added after the list, which becomes the
// widget's selected item; the bar's address.
uint64_t add_bar_and_back(GuestFrame& frame, GuestContext* ctx, uint64_t widget, uint64_t list, const BarPlace& p);
// The bar's per-frame operation once.
void step_bar(GuestFrame& frame, GuestContext* ctx, uint64_t bar);

}  // namespace sub_list

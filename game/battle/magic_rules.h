// What the magic rules, the magic application and the magic pictures share:
// the magic record's fields (read at the provider's offsets), the record of
// a battler's current magic, the item fields they read, the battler words
// of the magic side, the palette colour table and the count of the living
// chosen targets.
#pragma once

#include <cstdint>

#include "game/battle/battle_class.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battlers.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

namespace magic {

// BTLACT words of the magic side.
constexpr size_t kMagicDefence = 96, kMagicEvasion = 100;
constexpr size_t kAtbRate = 312;
constexpr size_t kMagicDamageRate = 332, kMagicDamagePercent = 336;
constexpr size_t kMagicStatusGuard = 152;
constexpr size_t kHitStatusA = kBtlHitStatus, kHitStatusB = kBtlHitStatus + 8;
constexpr size_t kLastMagicElement = kBtlLastMagicElement;
constexpr uint32_t kUndead = 0x80;  // races

// The fields of a magic record the rules read.
struct MagicFields {
  uint8_t magic_type, cost_value, hit_rate, magic_flags;
  int16_t effect_class, effect_kind;
  uint16_t ref_target;
  int16_t formula_type, effect_value, effect_time, status_value, special_kind;
  uint32_t magic_status_bits;
  uint8_t elements, status_kind;
  int16_t status_bits;
  uint16_t flags;
  int16_t effect_ids[3];
  uint8_t effect_args[3];
  uint8_t palette_colour;
  uint16_t effect_flags;
};

inline MagicFields magic_fields(uint64_t m) {
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kMagicRuleFields));
  auto u8 = [m, f](int k) { return guest_read<uint8_t>(m + static_cast<uint64_t>(f[k])); };
  auto s16 = [m, f](int k) { return guest_read<int16_t>(m + static_cast<uint64_t>(f[k])); };
  auto u16 = [m, f](int k) { return guest_read<uint16_t>(m + static_cast<uint64_t>(f[k])); };
  MagicFields r{};
  r.magic_type = u8(0);
  r.cost_value = u8(1);
  r.hit_rate = u8(2);
  r.magic_flags = u8(3);
  r.effect_class = s16(4);
  r.effect_kind = s16(5);
  r.ref_target = u16(6);
  r.formula_type = s16(7);
  r.effect_value = s16(8);
  r.effect_time = s16(9);
  r.status_value = s16(10);
  r.special_kind = s16(11);
  r.magic_status_bits = guest_read<uint32_t>(m + static_cast<uint64_t>(f[12]));
  r.elements = u8(13);
  r.status_kind = u8(14);
  r.status_bits = s16(15);
  r.flags = u16(16);
  for (int k = 0; k < 3; ++k) {
    r.effect_ids[k] = s16(17 + k);
    r.effect_args[k] = u8(20 + k);
  }
  r.palette_colour = u8(23);
  r.effect_flags = u16(24);
  return r;
}

// Record i of the magic table, 0 without one.
inline uint64_t magic_record(GuestFrame& frame, GuestContext* ctx, int32_t i) {
  return engine::call_args(frame, ctx, GameClass_GetMgcData, {game_address(), static_cast<uint32_t>(i)});
}
inline uint64_t item_record(GuestFrame& frame, GuestContext* ctx, int32_t i) {
  return engine::call_args(frame, ctx, GameClass_GetItemData, {game_address(), static_cast<uint32_t>(i)});
}

// The item's fields of the magic side (kItemMagicFields, in its order).
enum ItemField : int { kItemPower, kThrowEffect, kThrowHitEffect, kMotionGroup, kHitEffect, kHitEffectArg };
inline int32_t item_field(uint64_t item, ItemField k) {
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kItemMagicFields));
  const uint64_t at = item + static_cast<uint64_t>(f[k]);
  return k == kItemPower ? guest_read<uint8_t>(at) : guest_read<int16_t>(at);
}
// The weapon image of an item (the second of the weapon animation fields).
inline int32_t item_weapon_image(uint64_t item) {
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kItemWeaponFields));
  return guest_read<int16_t>(item + static_cast<uint64_t>(f[1]));
}

// Colour i of the palette colour table (the library's word at 0x45ca78
// points to it); 0 for an entry outside the loaded image.
inline uint32_t palette_colour(int32_t i) {
  if (i < 0) return 0;
  const uint64_t table = guest_read<uint64_t>(guest_image_addr(0x45ca78));
  const uint64_t at = table + 4 * static_cast<uint64_t>(i);
  if (!guest_in_image(at) || !guest_in_image(at + 3)) return 0;
  return guest_read<uint32_t>(at);
}

// Two status words of a record taken as one 64-bit value (the lower word
// first).
inline uint64_t status_pair(const BTLACT* b, int first) {
  return guest_read<uint64_t>(guest_addr(b) + offsetof(BTLACT, status) + 4 * static_cast<uint64_t>(first));
}
inline void set_status_pair(BTLACT* b, int first, uint64_t v) {
  guest_write<uint64_t>(guest_addr(b) + offsetof(BTLACT, status) + 4 * static_cast<uint64_t>(first), v);
}

// The chosen targets that are present, neither stone nor down (word 1 &
// 0xc0) and not hidden (word 2 & 0xc00); 0 without a selection.
inline int32_t living_selected(const BattleClass* s) {
  int32_t n = 0;
  if (s->target_count < 1) return 0;
  const int32_t count = s->target_count < kBattlers ? s->target_count : kBattlers;
  for (int32_t i = 0; i < count; ++i) {
    if (s->targets[i] == 0) continue;
    BTLACT* t = guest_ptr<BTLACT>(s->targets[i]);
    if ((battlers::status1(t) & 0xc0u) == 0 && (battlers::status2(t) & 0xc00u) == 0) ++n;
  }
  return n;
}

// The chosen count taken within the 13 entries.
inline int32_t selected_size(const BattleClass* s) {
  return s->target_count < 0 ? 0 : s->target_count > kBattlers ? kBattlers : s->target_count;
}

}  // namespace magic

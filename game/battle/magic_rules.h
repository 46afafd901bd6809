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
// The member's percent points on magic of types 1 and 2 (the battle value
// after the magic revision).
constexpr int kMemberSpellRevision = 21;
// The battle script's hit effect (effect, variant, start frame) used while
// the byte attack_effect_flag is set.
constexpr size_t kScriptEffect = offsetof(BattleClass, script_effect_bank);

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

template <typename T>
inline T magic_field(uint64_t m, const int32_t* offsets, int k) {
  return guest_read<T>(m + static_cast<uint64_t>(offsets[k]));
}

inline MagicFields magic_fields(uint64_t m) {
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kMagicRuleFields));
  MagicFields r{};
  r.magic_type = magic_field<uint8_t>(m, f, 0);
  r.cost_value = magic_field<uint8_t>(m, f, 1);
  r.hit_rate = magic_field<uint8_t>(m, f, 2);
  r.magic_flags = magic_field<uint8_t>(m, f, 3);
  r.effect_class = magic_field<int16_t>(m, f, 4);
  r.effect_kind = magic_field<int16_t>(m, f, 5);
  r.ref_target = magic_field<uint16_t>(m, f, 6);
  r.formula_type = magic_field<int16_t>(m, f, 7);
  r.effect_value = magic_field<int16_t>(m, f, 8);
  r.effect_time = magic_field<int16_t>(m, f, 9);
  r.status_value = magic_field<int16_t>(m, f, 10);
  r.special_kind = magic_field<int16_t>(m, f, 11);
  r.magic_status_bits = magic_field<uint32_t>(m, f, 12);
  r.elements = magic_field<uint8_t>(m, f, 13);
  r.status_kind = magic_field<uint8_t>(m, f, 14);
  r.status_bits = magic_field<int16_t>(m, f, 15);
  r.flags = magic_field<uint16_t>(m, f, 16);
  for (int k = 0; k < 3; ++k) {
    r.effect_ids[k] = magic_field<int16_t>(m, f, 17 + k);
    r.effect_args[k] = magic_field<uint8_t>(m, f, 20 + k);
  }
  r.palette_colour = magic_field<uint8_t>(m, f, 23);
  r.effect_flags = magic_field<uint16_t>(m, f, 24);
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

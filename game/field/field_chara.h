// The field chara's flag bits (FieldChara::flags) and the helpers the chara
// code shares: the chara tables of the field provider, the command table
// lookup and the animation choice of an action.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "game/field/field_class.h"
#include "game/field/field_provider.h"
#include "runtime/arith.h"
#include "runtime/guest.h"

// Chara states (FieldChara::state).
enum : int32_t { kCharaWait = 1, kCharaAuto = 2, kCharaControl = 3, kCharaEvent = 4, kCharaHidden = 5 };

constexpr int32_t kFieldCharas = 64;
constexpr int32_t kCharaCommandSlots = 32;

// The facing of a direction value 0-7 (CharaDirTable); a value outside the
// table (a script's or a restored word) maps through entry 0.
inline int32_t chara_dir_entry(int32_t dir) {
  const int32_t entry = dir >= 0 && dir < kCharaDirEntries ? dir : 0;
  return guest_read<int32_t>(field_role(FieldRole::kCharaDirTable) + 4 * static_cast<uint64_t>(entry));
}

// Direction values 0-7 index the direction and move tables; the others
// (command codes 19-255 pass through as they stand) take no step and keep
// the facing.
inline bool chara_dir_valid(int32_t dir) { return dir >= 0 && dir < kCharaDirEntries; }

template <typename T>
T role_entry(FieldRole role, int64_t i) {
  return guest_read<T>(field_role(role) + static_cast<uint64_t>(i * static_cast<int64_t>(sizeof(T))));
}

// The cell step of a direction value (CharaMoveTable: dx at d, dy at 8 + d).
struct CellStep {
  int32_t dx, dy;
};
inline CellStep chara_move_step(int32_t dir) {
  if (!chara_dir_valid(dir)) return {0, 0};
  return {role_entry<int32_t>(FieldRole::kCharaMoveTable, dir),
          role_entry<int32_t>(FieldRole::kCharaMoveTable, kCharaDirEntries + dir)};
}

// The first entry of the command table with the code: its position, or -1
// when the code is absent (its info word is then 0).
struct Command {
  int32_t position;
  uint32_t info;
};
inline Command find_command(int32_t code) {
  const auto* table = guest_ptr<CharaCommandEntry>(field_role(FieldRole::kCharaCommandTable));
  for (int32_t k = 0; k < kCharaCommands; ++k)
    if (table[k].code == code) return {k, table[k].info};
  return {-1, 0};
}

inline uint32_t info_field(uint32_t info, unsigned shift, uint32_t mask) { return info >> shift & mask; }
inline int32_t command_action_type(int32_t code) { return static_cast<int32_t>(find_command(code).info & 0xf); }

// Facing 0-3 from a cell toward another; ties go vertical.
inline int32_t dir_toward(int32_t dx, int32_t dy) {
  if (dx == 0) return dy >= 0 ? 1 : 0;
  if (dy == 0) return dx >= 0 ? 3 : 2;
  const int64_t ax = std::abs(int64_t{dx}), ay = std::abs(int64_t{dy});
  if (ax > ay) return dx >= 0 ? 3 : 2;
  return dy >= 0 ? 1 : 0;
}

inline bool in_set(int32_t v, std::initializer_list<int32_t> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// The action types that move a chara (stand, walk, jump, rise, sink).
inline bool moving_action(int32_t type) { return in_set(type, {1, 2, 4, 7, 8}); }

inline uint8_t image_kind_byte(int32_t row, int32_t k) {
  const int64_t at = int64_t{row} * 9 + k;
  if (at < 0 || at >= (kCharaImageKinds + 1) * 9) return 0;
  return role_entry<uint8_t>(FieldRole::kCharaImageKindTable, at);
}

inline int32_t action_anime_kind(int32_t type) {
  const uint32_t t = static_cast<uint32_t>(type);
  return t < kCharaActionTypes ? role_entry<int32_t>(FieldRole::kCharaActionAnimeKind, t) : 0;
}

// The animation base and offset of an action (by the animation kind of its
// type) for the facing.
struct AnimeChoice {
  int32_t base, offset;
};
inline AnimeChoice anime_choice(const FieldChara& c, int32_t face) {
  const int32_t kind = action_anime_kind(c.action_type);
  const int32_t top = arm::sub(c.anime_type, arm::rem(std::max(arm::sub(c.anime_type, 1), 0), 4));
  switch (kind) {
    case 1:
      return {top, image_kind_byte(c.image_kind, face + 7)};
    case 2:
    case 3:
      return {image_kind_byte(c.image_kind, kind + 2), image_kind_byte(c.image_kind, face + 7)};
    case 4:
      return {image_kind_byte(c.image_kind, 6), c.action_param};
    case 5:
      return {c.anime_type2, 0};
    default:
      return {0, 0};
  }
}

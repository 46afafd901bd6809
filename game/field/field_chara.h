// The field chara's flag bits (FieldChara::flags) and the helpers the chara
// code shares.
#pragma once

#include <cstdint>

#include "game/field/field_class.h"
#include "game/field/field_provider.h"
#include "runtime/guest.h"

// Chara states (FieldChara::state).
enum : int32_t { kCharaWait = 1, kCharaAuto = 2, kCharaControl = 3, kCharaEvent = 4, kCharaHidden = 5 };

constexpr int32_t kFieldCharas = 64;
constexpr int32_t kCharaCommandSlots = 32;

// The facing of a direction value (CharaDirTable; any value indexes it as
// the game does).
inline int32_t chara_dir_entry(int32_t dir) {
  return guest_read<int32_t>(field_role(FieldRole::kCharaDirTable) + static_cast<uint64_t>(4 * int64_t{dir}));
}

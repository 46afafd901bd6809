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

// The facing of a direction value 0-7 (CharaDirTable); a value outside the
// table (a script's or a restored word) maps through entry 0.
inline int32_t chara_dir_entry(int32_t dir) {
  const int32_t entry = dir >= 0 && dir < kCharaDirEntries ? dir : 0;
  return guest_read<int32_t>(field_role(FieldRole::kCharaDirTable) + 4 * static_cast<uint64_t>(entry));
}

// The fields of the command ability and magic records and the member values
// that the turn rules read, at the offsets the battle's provider holds.
#pragma once

#include <cstdint>

#include "game/battle/battle_provider.h"
#include "game/core/state/member_status.h"
#include "runtime/guest.h"

namespace turn_fields {

enum Command : int {
  kChargePercent,
  kChargeFlags,
  kWaitPercent,
  kPose,
  kWeaponKinds,
  kTargetFlags,
  kListFlags,
  kItemList,
  kCommandFlags,
  kCommandKind,
  kScriptNumber,
};
enum Magic : int { kMagicType, kCostKind, kMagicCharge, kMagicFlags, kMagicTargetFlags, kItemTargetFlags };

inline uint64_t field(BattleRole role, uint64_t record, int k) {
  return record + static_cast<uint64_t>(static_cast<int64_t>(guest_ptr<int32_t>(battle_role(role))[k]));
}

// Signed 16-bit fields sign-extend; the byte and u16 fields zero-extend. A
// null record reads 0.
inline int32_t command_field(uint64_t c, Command k) {
  if (c == 0) return 0;
  const uint64_t at = field(BattleRole::kCommandTurnFields, c, k);
  switch (k) {
    case kChargePercent:
    case kWaitPercent:
    case kWeaponKinds:
    case kScriptNumber:
      return guest_read<int16_t>(at);
    case kListFlags:
    case kCommandFlags:
      return guest_read<uint16_t>(at);
    default:
      return guest_read<uint8_t>(at);
  }
}
inline int32_t magic_field(uint64_t m, Magic k) {
  if (m == 0) return 0;
  const uint64_t at = field(BattleRole::kMagicTurnFields, m, k);
  return k == kMagicCharge ? guest_read<int16_t>(at) : guest_read<uint8_t>(at);
}

enum MemberValue : int { kCounterRate, kChargeCut };
inline int32_t member_value(const MEMBER_STATUS* m, MemberValue k) {
  const int32_t i = guest_ptr<int32_t>(battle_role(BattleRole::kMemberTurnValues))[k];
  return m != nullptr && i >= 0 && i < 32 ? m->effect[i] : 0;
}

}  // namespace turn_fields

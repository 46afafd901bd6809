// The two command records of a battler: the command entered for its next
// turn (`commandInput`, +1140) and the command its running turn executes
// (+1048, up to the turn's magic and item ids), laid over the record's
// command words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/core/state/btlact.h"

// The input record starts 4 bytes past an 8-byte boundary, so its pointers
// lie on 4-byte offsets within it: both records are packed to 4.
#pragma pack(push, 4)
struct BattleCommandInput {
  int32_t command;  // the command ability
  int32_t count;    // entries entered, at most 2
  int32_t ids[2];   // magic or item per entry
  int32_t params[2];
  uint8_t entry_flags[2];  // per entry: a hand item used as equipment
  uint8_t pad[2];
  int32_t target_kinds[2];
  int32_t params2[2];
  uint64_t targets[2];  // BTLACT*
  uint64_t refs[2];
  int32_t target_ids[2];
  int32_t kind;  // the input kind
};
static_assert(offsetof(BattleCommandInput, count) == 4);
static_assert(offsetof(BattleCommandInput, entry_flags) == 24);
static_assert(offsetof(BattleCommandInput, target_kinds) == 28);  // +1168
static_assert(offsetof(BattleCommandInput, targets) == 44);       // +1184
static_assert(offsetof(BattleCommandInput, target_ids) == 76);    // +1216
static_assert(sizeof(BattleCommandInput) == 88);

struct BattleActionCommand {
  int32_t command;
  int32_t phase;  // the current entry
  int32_t count;
  int32_t ids[2];
  int32_t params[2];
  int32_t target_kinds[2];
  int32_t params2[2];
  uint8_t pad[4];
  uint64_t targets[2];  // BTLACT*
  uint64_t refs[2];
  int32_t kind;  // 0 command ability, 1 magic, 2-4 items
  int32_t magic;
  int32_t item;
};
#pragma pack(pop)
static_assert(offsetof(BattleActionCommand, ids) == 12);
static_assert(offsetof(BattleActionCommand, target_kinds) == 28);
static_assert(offsetof(BattleActionCommand, targets) == 48);
static_assert(offsetof(BattleActionCommand, kind) == 80);
static_assert(sizeof(BattleActionCommand) == 92);

constexpr size_t kBtlCommandInput = offsetof(BTLACT, menu_work);
constexpr size_t kBtlChargeCount = offsetof(BTLACT, command_state), kBtlChargeTime = kBtlChargeCount + 4;
// BTLACT*: the battler the script's action aims at, after the battler an
// action waits for (+1552); both in the action work that Init clears.
constexpr size_t kBtlActionTarget = 1560;
static_assert(offsetof(BTLACT, menu_work) == kBtlCommandInput);
static_assert(kBtlCommandInput + sizeof(BattleCommandInput) <= offsetof(BTLACT, guard_work));
static_assert(offsetof(BTLACT, guard_work) + 8 == kBtlCoverAttacker);
static_assert(offsetof(BTLACT, command) == kBtlActionCommand);
static_assert(kBtlActionCommand + sizeof(BattleActionCommand) == offsetof(BTLACT, menu_work));
static_assert(offsetof(BTLACT, command_state) == kBtlChargeCount);
static_assert(offsetof(BTLACT, action_work) + 12 == kBtlActionTarget);

inline BattleCommandInput& command_input(BTLACT* b) {
  return *reinterpret_cast<BattleCommandInput*>(reinterpret_cast<uint8_t*>(b) + kBtlCommandInput);
}
inline BattleActionCommand& action_command(BTLACT* b) {
  return *reinterpret_cast<BattleActionCommand*>(reinterpret_cast<uint8_t*>(b) + kBtlActionCommand);
}
inline int32_t& charge_count(BTLACT* b) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(b) + kBtlChargeCount);
}
inline int32_t& charge_time(BTLACT* b) {
  return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(b) + kBtlChargeTime);
}
inline uint64_t& action_target(BTLACT* b) {
  return *reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(b) + kBtlActionTarget);
}

// The cursor memory of a member record (+1172 ... +1219): the last committed
// command, its input kind and entry count, then per entry (four) the
// command id, the equipment flag, the target kind, target battler and
// target id.
struct MemberCommandMemory {
  int16_t command;
  uint8_t pad[2];
  int32_t input_kind;
  int32_t count;
  int16_t ids[4];
  uint8_t equip_flags[4];
  int16_t target_kinds[4];
  int16_t target_battlers[4];
  int16_t target_ids[4];
};
static_assert(sizeof(MemberCommandMemory) == 48);
constexpr size_t kMemberCommandMemory = 1172;

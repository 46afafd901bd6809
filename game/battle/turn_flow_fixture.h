// The turn flow's tests: the battler timers' fixture (timed statuses, script
// buffer) with command ability, magic and item records the test sets field
// by field at the provider's offsets, the game library's schedule records,
// action words and kind tables in the image, the schedule in its main state,
// the acting table free and no script running.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/battle/battle_provider.h"
#include "game/battle/battler_timers_fixture.h"
#include "game/battle/turn_fields.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.h"

class TurnFlowTest : public BattlerTimersTest {
 protected:
  static constexpr uint64_t kDefeatRecord = 0x6f890, kVictoryRecord = 0x6fb20;
  static constexpr uint64_t kAutoActionWords = 0x6f3e8, kCounterWords = 0x6f650;
  static constexpr uint64_t kTargetModes = 0x3185aa, kIdKinds = 0x318120, kBufferKinds = 0x3184d0;
  static constexpr std::array<int32_t, 4> kDefeat = {5, 51, 52, 53}, kVictory = {4, 41, 42, 43};
  static constexpr size_t kConfigBattleMode = 5, kConfigCommandMemory = 8;  // GameClass config[]
  static constexpr size_t kDamageRate = 168, kHitFlags = 420, kLastAttacker = 1264, kTurnCount = 412;

  void SetUp() override {
    BattlerTimersTest::SetUp();
    commands_.assign(16, COMMANDABILITY_DATA{});
    game().command_ability_data = guest_addr(commands_.data());
    game().command_ability_count = static_cast<int32_t>(commands_.size());
    magic_.assign(8, MGC_DATA{});
    game().mgc_table = guest_addr(magic_.data());
    game().magic_count = static_cast<int32_t>(magic_.size());
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
    battle().script_context = -1;
    battle().schedule[0] = 2;
    battle().menu_index = -1;
    image().write(kDefeatRecord, kDefeat);
    image().write(kVictoryRecord, kVictory);
    image().write(kAutoActionWords, std::array<int32_t, 2>{0, 1});
    image().write(kCounterWords, std::array<int32_t, 2>{1, 0});
    // Modes 250-255 take the entries 0, 2, 5, 7, 63, 0.
    const uint8_t modes[6] = {0, 2, 5, 7, 63, 0};
    for (uint64_t k = 0; k < 6; ++k) image().write<uint8_t>(kTargetModes + k, modes[k]);
    // Target id kinds: 0-1 players, 4-5 enemies, 8 everyone, 9 self, 11 all players, the rest nothing.
    const uint8_t kinds[12] = {0, 0, 177, 177, 35, 35, 177, 177, 125, 106, 177, 123};
    for (uint64_t k = 0; k < 12; ++k) image().write<uint8_t>(kIdKinds + k, kinds[k]);
    // The target buffer takes the chosen battler for every kind.
    for (uint64_t k = 0; k < 13; ++k) image().write<uint16_t>(kBufferKinds + 2 * k, 5);
  }

  // Field k of command ability `id` (a record field at the provider's offset).
  template <typename T>
  void command_set(int id, turn_fields::Command k, T v) {
    const int32_t at = guest_ptr<int32_t>(battle_role(BattleRole::kCommandTurnFields))[k];
    guest_write<T>(guest_addr(&commands_.at(static_cast<size_t>(id))) + static_cast<uint64_t>(at), v);
  }
  template <typename T>
  void magic_set(int id, turn_fields::Magic k, T v) {
    const int32_t at = guest_ptr<int32_t>(battle_role(BattleRole::kMagicTurnFields))[k];
    guest_write<T>(guest_addr(&magic_.at(static_cast<size_t>(id))) + static_cast<uint64_t>(at), v);
  }
  void block_set(int id, int16_t bits) {
    const int32_t at = guest_ptr<int32_t>(battle_role(BattleRole::kCommandBlockField))[0];
    guest_write<int16_t>(guest_addr(&commands_.at(static_cast<size_t>(id))) + static_cast<uint64_t>(at), bits);
  }
  void member_value(int m, turn_fields::MemberValue k, int32_t v) {
    member(m).effect[guest_ptr<int32_t>(battle_role(BattleRole::kMemberTurnValues))[k]] = v;
  }
  // Battler i a party battler of member i (i below 5) or an enemy.
  BTLACT& fighter(int i) {
    BTLACT& b = battler(i);
    if (i < 5) b.member = guest_addr(&member(i));
    return b;
  }
  BattleCommandInput& input(int i) { return command_input(&act(i)); }
  BattleActionCommand& turn(int i) { return action_command(&act(i)); }
  MemberCommandMemory& memory(int m) {
    return *guest_ptr<MemberCommandMemory>(guest_addr(&member(m)) + kMemberCommandMemory);
  }
  int32_t& charge_count_of(int i) { return charge_count(&act(i)); }
  int32_t& charge_time_of(int i) { return charge_time(&act(i)); }
  uint64_t& pointer_at(int i, size_t offset) {
    return *reinterpret_cast<uint64_t*>(reinterpret_cast<uint8_t*>(&act(i)) + offset);
  }
  uint64_t magic_addr(int m) { return guest_addr(&magic_.at(static_cast<size_t>(m))); }
  bool yes(GuestFn fn, std::initializer_list<uint64_t> args) { return (call(fn, args) & 0xff) != 0; }

  std::vector<COMMANDABILITY_DATA> commands_;
  std::vector<MGC_DATA> magic_;
};

// The battle script's flags and values through the game library's byte
// tables (written here with every kind on a handler other than its own
// number): each flag kind's store, the actor's status and special codes, the
// battle system codes, the field's flags at the field's own store, each value
// kind, the random draw, the items of the bag, the other values and their two
// setter tables, and the arrays' bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/script_ops_fixture.h"
#include "game/battle/script_values.guest.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_flags_fixture.h"
#include "support/rand_script.h"

namespace {

constexpr uint64_t kGetFlagKinds = 0x318539, kSetFlagKinds = 0x318547;
constexpr uint64_t kGetSpecial = 0x318543, kGetSystemBytes = 0x31853f, kSetSystemBytes = 0x31854d;
constexpr uint64_t kGetValueKinds = 0x318551, kSetValueKinds = 0x318558;
constexpr uint64_t kSetValueOther = 0x31855e, kSetOther = 0x31862e, kGetOther = 0x318662;
constexpr size_t kScriptFlags = 608, kScriptValues = 624, kRuleFlags = 1583, kActionItem = 1136, kLevel = 40;

// Flag kinds: 0 system, 1 field kind 4, 2 field kind 2, 3 battle, 4 actor
// status or special, 5 actor flag.
enum FlagKind : uint32_t { kSystem = 0, kField4 = 1, kField2 = 2, kBattle = 3, kActorCode = 4, kActorFlag = 5 };
// Value kinds: 0 constant, 1 actor value, 2 actor parameter, 3 variable,
// 4 other value, 5 item, 6 random.
enum ValueKind : uint32_t {
  kConstant = 0,
  kActorValue = 1,
  kParam = 2,
  kVariable = 3,
  kOther = 4,
  kItem = 5,
  kRandom = 6
};

class ScriptValues : public ScriptOpsTest {
 protected:
  void SetUp() override {
    ScriptOpsTest::SetUp();
    table(kGetFlagKinds, {38, 30, 27, 21, 5, 0});
    table(kSetFlagKinds, {43, 34, 30, 26, 5, 0});
    table(kGetSpecial, {29, 27, 25, 0});  // special 0 reads the two-weapon byte, 3 rule byte 0
    table(kGetSystemBytes, {24, 22, 20, 0});
    table(kSetSystemBytes, {20, 18, 16, 0});
    table(kGetValueKinds, {80, 4, 4, 0, 72, 24, 60});
    table(kSetValueKinds, {0, 6, 10, 23, 15, 21});  // kinds 1-6: actor value, parameter, variable, other, item, none
    game().bag_counts = at(game().item_count[0]);
    game().bag_order = at(game().item_list[0]);
  }
  bool get_flag(uint32_t kind, int32_t id) {
    return (call(BattleClass_BSC_GetFlag, {self(), kind, static_cast<uint32_t>(id)}) & 0xff) != 0;
  }
  void set_flag(uint32_t kind, int32_t id, bool on) {
    call(BattleClass_BSC_SetFlag, {self(), kind, static_cast<uint32_t>(id), on ? 1u : 0u});
  }
  int32_t get(uint32_t kind, int32_t id) {
    return static_cast<int32_t>(call(BattleClass_BSC_GetValue, {self(), kind, static_cast<uint32_t>(id)}));
  }
  void set(uint32_t kind, int32_t id, int32_t v) {
    call(BattleClass_BSC_SetValue, {self(), kind, static_cast<uint32_t>(id), static_cast<uint32_t>(v)});
  }
  int32_t other(uint32_t n) { return static_cast<int32_t>(call(BattleClass_BSC_GetOtherValue, {self(), n})); }
  void set_other(uint32_t n, int32_t v) { call(BattleClass_BSC_SetOtherValue, {self(), n, static_cast<uint32_t>(v)}); }
  static int32_t item_id(int32_t item, int32_t selector) { return item << 16 | selector; }
};

// Each flag kind set and read at its own store; ids outside the arrays
// touch nothing.
TEST_F(ScriptValues, FlagKindsReachTheirStores) {
  struct Case {
    std::string what;
    uint32_t kind;
    int32_t id;
    uint8_t* store;  // null: nothing may change
  };
  const std::vector<Case> cases = {
      {"battle flag 0", kBattle, 0, &battle().battle_script_flags[0]},
      {"battle flag 127", kBattle, 127, &battle().battle_script_flags[127]},
      {"battle flag 128", kBattle, 128, nullptr},
      {"battle flag -1", kBattle, -1, nullptr},
      {"actor flag 15", kActorFlag, 15, &byte(kActor, kScriptFlags + 15)},
      {"actor flag 16", kActorFlag, 16, nullptr},
      {"actor flag -1", kActorFlag, -1, nullptr},
      {"system byte 0: D by the tables", kSystem, 0x8000, &battle().script_flags[2]},
      {"system byte 3: A by the tables", kSystem, 0x8003, &battle().command_input},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BattleClass before = battle();
    const BTLACT actor = act(kActor);
    set_flag(c.kind, c.id, true);
    if (c.store == nullptr) {
      EXPECT_EQ(std::memcmp(&before, &battle(), sizeof before), 0);
      EXPECT_FALSE(get_flag(c.kind, c.id));
      continue;
    }
    EXPECT_EQ(*c.store, 1);
    EXPECT_TRUE(get_flag(c.kind, c.id));
    set_flag(c.kind, c.id, false);
    EXPECT_EQ(*c.store, 0);
    EXPECT_FALSE(get_flag(c.kind, c.id));
    EXPECT_EQ(std::memcmp(&actor, &act(kActor), sizeof actor), 0) << "the record as it was";
  }
}

// The actor's status codes: bits 12-15 choose status word 1-3, bits 0-4 the
// bit; the special indices read through their table, set only 0-2.
TEST_F(ScriptValues, ActorStatusAndSpecialCodes) {
  set_flag(kActorCode, 0x2007, true);
  EXPECT_EQ(act(kActor).status[2], 1u << 7);
  set_flag(kActorCode, 0x103f, true);
  EXPECT_EQ(act(kActor).status[1], 1u << 31) << "bit 31 of the code's low five";
  EXPECT_TRUE(get_flag(kActorCode, 0x101f));
  set_flag(kActorCode, 0x0003, true);
  set_flag(kActorCode, 0x4003, true);
  EXPECT_EQ(act(kActor).status[0] | act(kActor).status[3], 0u) << "words 0 and 4 are not reached";
  EXPECT_FALSE(get_flag(kActorCode, 0x4003));
  set_flag(kActorCode, 0x3000, true);
  EXPECT_EQ(act(kActor).status[3], 1u) << "code 3 is status3";
  EXPECT_EQ(act(kActor).status[2], 1u << 7);
  // Specials: the get table sends index 0 to the two-weapon byte, 1 to rule
  // byte 2, 2 to rule byte 1 and 3 to rule byte 0; the setter's index is the
  // rule byte itself.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    set_flag(kActorCode, 0x8000 | i, true);
    EXPECT_EQ(byte(kActor, kRuleFlags + static_cast<size_t>(i)), 1);
    EXPECT_TRUE(get_flag(kActorCode, 0x8003 - i));
    set_flag(kActorCode, 0x8000 | i, false);
    EXPECT_FALSE(get_flag(kActorCode, 0x8003 - i));
  }
  act(kActor).dual_wield = 1;
  EXPECT_TRUE(get_flag(kActorCode, 0x8000));
  act(kActor).dual_wield = 0;
  byte(kActor, kRuleFlags) = 1;
  EXPECT_TRUE(get_flag(kActorCode, 0x8003));
  EXPECT_FALSE(get_flag(kActorCode, 0x8004)) << "index 4 or more reads false";
  const BTLACT before = act(kActor);
  set_flag(kActorCode, 0x8003, true);
  set_flag(kActorCode, 0x8fff, true);
  EXPECT_EQ(std::memcmp(&before, &act(kActor), sizeof before), 0)
      << "special index 3: the two-weapon byte is read only";
  no_actor();
  EXPECT_FALSE(get_flag(kActorCode, 0x2007));
  EXPECT_FALSE(get_flag(kActorFlag, 0));
  set_flag(kActorCode, 0x2008, true);
  set_flag(kActorFlag, 1, true);
  EXPECT_EQ(act(kActor).status[2], 1u << 7);
  EXPECT_EQ(byte(kActor, kScriptFlags + 1), 0);
}

// The battle system codes: group 0 the layout word, 1 the state word, 8 the
// four bytes; the setter takes any code with bit 15 as a byte.
TEST_F(ScriptValues, BattleSystemCodes) {
  set_flag(kSystem, 0x0004, true);
  set_flag(kSystem, 0x1009, true);
  set_flag(kSystem, 0x0ff3, true);  // bit 0xff3 & 31 = 19
  EXPECT_EQ(battle().battle_flags, 1u << 4 | 1u << 19);
  EXPECT_EQ(battle().state_flags, 1u << 9);
  EXPECT_TRUE(get_flag(kSystem, 0x0004));
  EXPECT_TRUE(get_flag(kSystem, 0x1009));
  EXPECT_FALSE(get_flag(kSystem, 0x2004)) << "group 2 reads false";
  const uint32_t layout = battle().battle_flags;
  set_flag(kSystem, 0x2004, false);
  set_flag(kSystem, 0x7004, false);
  EXPECT_EQ(battle().battle_flags, layout) << "other groups set nothing";
  // 0x9000: no byte for the getter, special index 0 for the setter (the
  // table sends it to byte D).
  battle().script_flags[2] = 0;
  set_flag(kSystem, 0x9000, true);
  EXPECT_EQ(battle().script_flags[2], 1);
  EXPECT_FALSE(get_flag(kSystem, 0x9000));
  set_flag(kSystem, 0x8004, true);
  EXPECT_FALSE(get_flag(kSystem, 0x8004)) << "byte index 4 reads false";
  battle().command_input = 0;
  set_flag(kSystem, 0x8003, true);
  EXPECT_EQ(battle().command_input, 1) << "set index 3 is byte A by its table";
}

// Field flag kinds 2 and 4 reach the field's flag store.
TEST_F(ScriptValues, FieldFlagsAtTheFieldStore) {
  static const uint32_t flag_sizes[5] = {4, 3, 16, 16, 1}, variable_sizes[5] = {128, 32, 80, 24, 8};
  write_field_flag_tables(image(), flag_sizes, variable_sizes);
  const uint64_t field = at(game().field);
  for (const auto& [kind, field_kind] : {std::pair<uint32_t, uint32_t>{kField2, 2}, {kField4, 4}}) {
    SCOPED_TRACE(field_kind);
    set_flag(kind, 7, true);
    EXPECT_TRUE((call(FieldClass_IsFlagEnabled, {field, field_kind, 7}) & 0xff) != 0);
    EXPECT_FALSE((call(FieldClass_IsFlagEnabled, {field, field_kind == 2 ? 4u : 2u, 7}) & 0xff) != 0)
        << "only its own kind";
    call(FieldClass_SetFlag, {field, field_kind, 8, 1});
    EXPECT_TRUE(get_flag(kind, 8));
    set_flag(kind, 7, false);
    set_flag(kind, 8, false);
    EXPECT_FALSE((call(FieldClass_IsFlagEnabled, {field, field_kind, 7}) & 0xff) != 0);
    EXPECT_FALSE(get_flag(kind, 8));
  }
}

TEST_F(ScriptValues, KindsOutsideTheTablesDoNothing) {
  const BattleClass before = battle();
  set_flag(6, 1, true);
  set_flag(0xffffffff, 1, true);
  set(0, 1, 5);
  set(7, 1, 5);
  EXPECT_EQ(std::memcmp(&before, &battle(), sizeof before), 0);
  EXPECT_FALSE(get_flag(6, 0));
  EXPECT_EQ(get(7, 1), 0);
  EXPECT_EQ(get(0xffffffff, 1), 0);
}

TEST_F(ScriptValues, AFlagKindWithoutAHandlerStops) {
  entry(kGetFlagKinds, 2, 99);
  EXPECT_EXIT(get_flag(2, 0), ::testing::ExitedWithCode(1), "");
}

// The value kinds: constants as given, variables and the actor's values
// within their arrays, parameters through BSC_GetParamValue.
TEST_F(ScriptValues, ValueKindsReachTheirStores) {
  EXPECT_EQ(get(kConstant, -1), -1);
  EXPECT_EQ(get(kConstant, 0x12345678), 0x12345678);
  set(kVariable, 127, -7);
  EXPECT_EQ(battle().script_variables[127], -7);
  EXPECT_EQ(get(kVariable, 127), -7);
  set(kActorValue, 15, 44);
  EXPECT_EQ(word(kActor, kScriptValues + 60), 44);
  EXPECT_EQ(get(kActorValue, 15), 44);
  const BattleClass before = battle();
  for (const int32_t id : {-1, 128, 1 << 20}) {
    SCOPED_TRACE(id);
    set(kVariable, id, 9);
    set(kActorValue, id < 128 ? 16 : id, 9);
    EXPECT_EQ(get(kVariable, id), 0);
    EXPECT_EQ(get(kActorValue, id < 128 ? 16 : id), 0);
  }
  EXPECT_EQ(std::memcmp(&before, &battle(), sizeof before), 0);
  // A parameter: id 13 sent to the level by the parameter table.
  image().write<uint8_t>(0x3186cc + 13, 13);
  word(kActor, kLevel) = 31;
  EXPECT_EQ(get(kParam, 13), 31);
  set(5 + 1, 1, 3);  // kind 6: nothing
  no_actor();
  EXPECT_EQ(get(kActorValue, 15), 0);
  EXPECT_EQ(get(kParam, 13), 0);
  set(kActorValue, 14, 3);
  EXPECT_EQ(word(kActor, kScriptValues + 56), 0);
}

// The random kind: low in the upper 16 bits, high in the lower; one draw
// only when high is not below low.
TEST_F(ScriptValues, RandomDrawsOnlyForARange) {
  {
    RandScript rand;
    EXPECT_EQ(get(kRandom, 5 << 16 | 3), 5);
  }
  {
    RandScript rand;
    rand.draw(3, 2);
    EXPECT_EQ(get(kRandom, 3 << 16 | 5), 5);
  }
  {
    RandScript rand;
    rand.draw(1, 0);
    EXPECT_EQ(get(kRandom, 7 << 16 | 7), 7);
  }
}

// Items: the bag's count (selector 0), the record's script value (1), 0 for
// other selectors, items without a record and item 0x1000 without an actor.
TEST_F(ScriptValues, ItemValuesOfTheBag) {
  game().items[40].effect_value = static_cast<uint16_t>(-12);
  game().item_count[0][40] = 6;
  EXPECT_EQ(get(kItem, item_id(40, 0)), 6);
  EXPECT_EQ(get(kItem, item_id(40, 1)), -12);
  EXPECT_EQ(get(kItem, item_id(40, 2)), 0);
  word(kActor, kActionItem) = 40;
  EXPECT_EQ(get(kItem, item_id(0x1000, 0)), 6) << "the actor's turn item";
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_BSC_GetItemValue, {self(), 0x1000, 1})), -12);
  EXPECT_EQ(get(kItem, item_id(700, 0)), 0) << "no record";
  // The setter: selector 0 only, the count then kept within 0-99.
  set(kItem, item_id(40, 1), 50);
  EXPECT_EQ(game().item_count[0][40], 6);
  set(kItem, item_id(40, 0), 150);
  EXPECT_EQ(game().item_count[0][40], 99);
  call(BattleClass_BSC_SetItemValue, {self(), 0x1000, 0, 4});
  EXPECT_EQ(game().item_count[0][40], 4);
  game().item_list[0][0] = 40;
  set(kItem, item_id(40, 0), 0);
  EXPECT_EQ(game().item_count[0][40], 0);
  EXPECT_EQ(game().item_list[0][0], 0) << "a count of 0 leaves the bag's list";
  set(kItem, item_id(700, 0), 5);  // outside the 640: nothing
  no_actor();
  game().item_count[0][0] = 3;
  EXPECT_EQ(get(kItem, item_id(0x1000, 0)), 0);
  set(kItem, item_id(0x1000, 0), 9);
  EXPECT_EQ(game().item_count[0][0], 3);
  EXPECT_EQ(game().item_count[0][40], 0);
}

// The other values by their entries, and their two setter tables.
TEST_F(ScriptValues, OtherValues) {
  const uint8_t get_entries[] = {0, 9, 11, 13, 15, 17, 19, 21, 23, 27, 29, 89, 91, 94};
  for (uint32_t n = 0; n < sizeof get_entries; ++n) entry(kGetOther, 105 - n, get_entries[n]);
  BattleClass& b = battle();
  game().money[0] = 1234;
  b.exp_won = 1;
  b.money_won = 2;
  b.jp_won = 3;
  b.taken_money = 4;
  b.taken_item = 5;
  b.time_unit = 8;
  b.schedule_word = 100;
  b.script_word = 7;
  b.work_count = 2;
  b.party_setup = 9;
  b.enemies_alive = 10;
  const int32_t want[] = {1234, 1, 2, 3, 4, 5, 8, 100, 12, 7, 2, 9, 10, 0};
  for (uint32_t n = 0; n < sizeof get_entries; ++n) {
    SCOPED_TRACE(get_entries[n]);
    EXPECT_EQ(other(105 - n), want[n]);
    EXPECT_EQ(get(kOther, static_cast<int32_t>(105 - n)), want[n]);
  }
  b.time_unit = 0;
  EXPECT_EQ(other(105 - 8), 0) << "steps per unit with no unit";
  EXPECT_EQ(other(106), 0);
  // Setters: one table for BSC_SetOtherValue, its own copy for BSC_SetValue.
  const uint8_t set_entries[] = {0, 10, 12, 14, 16, 18, 20, 21};
  const uint8_t copy_entries[] = {13, 37, 40, 43, 46, 49, 52, 0};
  for (uint32_t k = 0; k < 8; ++k) {
    entry(kSetOther, 51 - k, set_entries[k]);
    entry(kSetValueOther, 51 - k, copy_entries[k]);
  }
  int32_t* targets[] = {&game().money[0], &b.exp_won,    &b.money_won,    &b.jp_won,
                        &b.taken_money,   &b.taken_item, &b.schedule_word};
  for (uint32_t k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    set_other(51 - k, 500 + static_cast<int32_t>(k));
    EXPECT_EQ(*targets[k], 500 + static_cast<int32_t>(k));
    set(kOther, static_cast<int32_t>(51 - k), 600 + static_cast<int32_t>(k));
    EXPECT_EQ(*targets[k], 600 + static_cast<int32_t>(k));
  }
  set_other(51, 200000000);
  EXPECT_EQ(game().money[0], 99999999) << "the money's own limit";
  set_other(100, 42);
  EXPECT_EQ(b.script_word, 42) << "100 is the formation number";
  set(kOther, 100, 43);
  EXPECT_EQ(b.script_word, 43);
  const BattleClass before = battle();
  set_other(51 - 7, 1);
  set(kOther, 51 - 7, 1);
  set_other(52, 1);
  set_other(101, 1);
  EXPECT_EQ(std::memcmp(&before, &battle(), sizeof before), 0);
}

// The level averages: able battlers only, divided once, 0 when none.
TEST_F(ScriptValues, LevelAverages) {
  entry(kGetOther, 31, 31);
  entry(kGetOther, 60, 60);
  set_party_count(3);
  for (int i = 0; i < 3; ++i) player(i, i);
  word(0, kLevel) = 10;
  word(1, kLevel) = 21;
  word(2, kLevel) = 99;
  act(2).status[0] = 0x80;
  word(3, kLevel) = 50;  // record 3 is past the party count
  enemy(5, 0);
  enemy(7, 1);
  word(5, kLevel) = -3;
  word(7, kLevel) = 8;
  EXPECT_EQ(other(31), 15) << "(10 + 21) / 2";
  EXPECT_EQ(other(60), 2) << "(-3 + 8) / 2";
  act(0).status[0] = 0x40;
  act(1).in_use = 0;
  EXPECT_EQ(other(31), 0) << "none able";
  act(5).status[0] = 0x100;  // above the low byte: still able
  act(7).status[0] = 0xc0;
  EXPECT_EQ(other(60), -3);
  set_party_count(-1);
  act(0).status[0] = 0;
  EXPECT_EQ(other(31), 0);
}

}  // namespace

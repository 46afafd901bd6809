// Cover by the party battler with the most HP, fusion through the player's
// fusion table with its draws, the magic usability rule, the ability check,
// money and items taken from enemies, marked enemies brought back and the
// optional result display request.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "game/battle/battle_provider.h"
#include "game/battle/cover_fusion.guest.h"
#include "support/battle_fixture.h"
#include "support/rand_script.h"

namespace {

constexpr uint32_t kDanger = 0x20000000;
// Must equal the offset of the same name in cover_fusion.cpp, since the tests write the flag bytes
// directly.
constexpr size_t kCommandEnabled = 948;

// Sets up four party battlers in slots 0 to 3 and one enemy in slot 5, with the game's magic,
// command and fusion tables pointing at arrays the fixture owns. Those arrays start zeroed, so a
// test sets only the fields it is about.
class CoverFusionTest : public BattleTest {
 protected:
  static constexpr int kAttacker = 5;
  void SetUp() override {
    BattleTest::SetUp();
    game().mgc_table = guest_addr(magics_.data());
    game().magic_count = static_cast<int32_t>(magics_.size());
    game().command_ability_data = guest_addr(commands_.data());
    game().command_ability_count = static_cast<int32_t>(commands_.size());
    game().fusion_data = guest_addr(fusions_.data());
    // The table starts out empty although four records are reserved; add_fusion raises the count
    // as it fills them.
    game().fusion_count = 0;
    for (int i = 0; i < 4; ++i) {
      // Distinct ids matter, because the cover rule leaves out the attacker and the target by id.
      player(i, i).id = static_cast<int8_t>(i);
      // Equal HP throughout means that a test which sets none relies on the tie rule: the lowest
      // slot covers.
      act(i).hp = act(i).max_hp = 100;
    }
    // The enemy uses record 0, the one the money and item test writes through enemy_data(0).
    enemy(kAttacker, 0);
  }
  uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }
  int32_t& cover_chance(int m) { return game().members[m].effect[kMemberCoverChance]; }
  uint8_t& fusion_block(int m) { return reinterpret_cast<uint8_t*>(&game().members[m])[kMemberFusionBlockFlags]; }
  // Writes from entry 0 and sets the count; entries past the new count keep their old values.
  void choose(std::initializer_list<int> ids) {
    int n = 0;
    for (int i : ids) battle().targets[n++] = act_addr(i);
    battle().target_count = n;
  }
  bool protect(int attacker, int target) {
    return (call(BattleClass_CheckProtect, {self(), act_addr(attacker), act_addr(target)}) & 0xff) != 0;
  }
  int32_t fusion(int i, int kind, int id) {
    return static_cast<int32_t>(call(BattleClass_CheckInvokeFusion, {self(), act_addr(i), w(kind), w(id)}));
  }
  // One bit per magic: id 7 is bit 7 of byte 0, id 12 is bit 4 of byte 1.
  void usable_magic(int m, int magic) {
    game().members[m].use_magic[magic / 8] |= static_cast<uint8_t>(1 << (magic % 8));
  }
  void enable_ability(int i, int id) { reinterpret_cast<uint8_t*>(&act(i))[kCommandEnabled + id] = 1; }
  // Appends at the current count, so setting fusion_count to 0 makes the next call reuse the first
  // record. at() throws on a fifth record.
  void add_fusion(int16_t magic, uint8_t rate, uint16_t k0, int16_t id0, uint16_t k1, int16_t id1) {
    fusions_.at(static_cast<size_t>(game().fusion_count++)) = FUSION_DATA{magic, rate, 0, {{k0, id0}, {k1, id1}}};
  }

  std::array<MGC_DATA, 32> magics_{};
  std::array<COMMANDABILITY_DATA, 16> commands_{};
  std::array<FUSION_DATA, 4> fusions_{};
};

TEST_F(CoverFusionTest, TheCandidateWithMoreHpCoversTiesKeepTheLowerIndex) {
  struct Case {
    const char* name;
    int32_t hp1, hp2, hp3;
    // Battler 0 is the target and takes no draw, so the three values belong to slots 1 to 3 in
    // order.
    int32_t rolls[3];  // the draws for battlers 1, 2, 3 (chance 50 each)
    int want;          // the protector, -1 none
  };
  const Case cases[] = {
      {"battler 2 has more HP", 80, 90, 10, {0, 0, 99}, 2},
      {"equal HP keep the lower index", 90, 90, 10, {0, 0, 99}, 1},
      {"a draw of 50 at chance 50 is no candidate", 80, 90, 10, {0, 50, 99}, 1},
      {"nobody drawn", 80, 90, 10, {50, 99, 60}, -1},
      {"the last one with the most HP", 10, 20, 30, {0, 0, 0}, 3},
  };
  // The cases share one battle, so the one where nobody is drawn also shows that the protector
  // from the case before it is gone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    act(0).status[1] = kDanger;
    act(1).hp = c.hp1;
    act(2).hp = c.hp2;
    act(3).hp = c.hp3;
    for (int m = 1; m < 4; ++m) cover_chance(m) = 50;
    choose({0});
    // An entry well past the one the rule fills, preset so that the clearing of the whole list can
    // be seen.
    battle().substitutes[5] = act_addr(4);
    RandScript rand;
    for (int32_t r : c.rolls) rand.draw(100, r);
    EXPECT_EQ(protect(kAttacker, 0), c.want >= 0);
    EXPECT_EQ(battle().substitutes[0], c.want >= 0 ? act_addr(c.want) : 0u);
    EXPECT_EQ(battle().cover_count, c.want >= 0 ? 1 : 0);
    EXPECT_EQ(battle().substitutes[5], 0u) << "all 13 entries cleared";
  }
}

TEST_F(CoverFusionTest, ASelectedCandidateNeverCoversButItsDrawIsTaken) {
  act(0).status[1] = kDanger;
  for (int m = 1; m < 4; ++m) cover_chance(m) = 100;
  // Battlers 1 and 3 both stay at 100 HP, so once 2 is out the tie goes to battler 1.
  act(2).hp = 200;  // the most HP, but a target itself
  choose({0, 2});
  RandScript rand;
  // Three draws, not two: battler 2 rolls first and is dropped as a selected target only
  // afterwards.
  rand.draw(100, 0).draw(100, 0).draw(100, 0);
  EXPECT_TRUE(protect(kAttacker, 0));
  EXPECT_EQ(battle().substitutes[0], act_addr(1));
}

TEST_F(CoverFusionTest, CoverNeedsAnEnemyAttackerAndATargetInDangerThatStillStands) {
  struct Case {
    const char* name;
    int attacker;
    uint32_t target_s0, target_s1;
  };
  const Case cases[] = {
      {"not in danger", kAttacker, 0, 0},
      {"a party attacker", 1, 0, kDanger},
      {"target stone", kAttacker, 0x40, kDanger},
      {"target down", kAttacker, 0x80, kDanger},
      {"target status1 0x400", kAttacker, 0, kDanger | 0x400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    act(0).status[0] = c.target_s0;
    act(0).status[1] = c.target_s1;
    // With a chance of 100 every candidate would pass its roll, so a refusal has to come from the
    // attacker or the target.
    for (int m = 1; m < 4; ++m) cover_chance(m) = 100;
    // Preset to 1 to show that the count is reset on the refusing path too.
    battle().cover_count = 1;
    RandScript rand;  // no draws
    EXPECT_FALSE(protect(c.attacker, 0));
    EXPECT_EQ(battle().cover_count, 0);
  }
  // Candidates that cannot cover take no draw.
  act(0).status[0] = 0;
  // The target now qualifies, so the false answer comes from the candidates. Each of the three is
  // ruled out for a different reason, and all of those reasons are tested before the roll.
  act(0).status[1] = kDanger;
  act(1).status[0] = 0x10;  // status0 0x1ef0
  act(2).status[1] = 0x2;   // status1 0xc02
  act(3).member = 0;        // no member record
  RandScript rand;
  EXPECT_FALSE(protect(kAttacker, 0));
}

TEST_F(CoverFusionTest, FusionMatchesEitherPartAndChecksThePartnerAndTheMagic) {
  // kFused is the magic a fusion yields; kPartner is a magic and kAbility an ability, and they are
  // the two parts of each record.
  constexpr int kFused = 12, kPartner = 7, kAbility = 5;
  struct Case {
    const char* name;
    uint16_t k0;
    int16_t id0;
    uint16_t k1;
    int16_t id1;
    uint8_t rate;
    int32_t roll;
    int kind, id;  // the action
    bool partner_ok;
    int32_t want;
  };
  const Case cases[] = {
      {"ability 5 invokes with magic 7", 1, kAbility, 2, kPartner, 255, 254, 1, kAbility, true, kFused},
      {"magic 7 invokes with ability 5", 1, kAbility, 2, kPartner, 255, 0, 2, kPartner, true, kFused},
      {"the second part matching the magic", 2, kPartner, 1, kAbility, 255, 0, 1, kAbility, true, kFused},
      {"chance 0 never invokes", 1, kAbility, 2, kPartner, 0, 0, 1, kAbility, true, -1},
      {"a roll of 255 at chance 255 fails", 1, kAbility, 2, kPartner, 255, 255, 1, kAbility, true, -1},
      {"the partner unusable", 1, kAbility, 2, kPartner, 255, 0, 1, kAbility, false, -1},
      {"a part of another kind never matches", 3, kAbility, 2, kPartner, 255, 0, 1, kAbility, true, -1},
      {"a partner of another kind", 1, kAbility, 4, kPartner, 255, 0, 1, kAbility, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game().fusion_count = 0;
    add_fusion(kFused, c.rate, c.k0, c.id0, c.k1, c.id1);
    // The fixture lives through all cases, so the rights granted by one must be wiped before the
    // next.
    std::memset(game().members[0].use_magic, 0, sizeof game().members[0].use_magic);
    std::memset(reinterpret_cast<uint8_t*>(&act(0)) + kCommandEnabled, 0, 64);
    // Both parts are granted together, because either one can be the partner depending on which
    // the action used.
    if (c.partner_ok) {
      usable_magic(0, kPartner);
      enable_ability(0, kAbility);
    }
    RandScript rand;
    // One draw in every case, including those whose parts do not match: the roll is made before
    // the parts are compared.
    rand.draw(256, c.roll);
    EXPECT_EQ(fusion(0, c.kind, c.id), c.want);
  }
}

TEST_F(CoverFusionTest, FusionSkipsLearnedMagicBlockedMembersAndMissingRecords) {
  constexpr int kFused = 12;
  // The records in this test name magic 7 as both parts, so this single right satisfies the
  // partner check for an action with magic 7.
  usable_magic(0, 7);
  // A learned fusion magic takes no draw; the next record does.
  add_fusion(kFused, 255, 2, 7, 2, 7);
  add_fusion(13, 255, 2, 7, 2, 7);
  game().members[0].learn_magic[kFused / 8] |= 1 << (kFused % 8);
  {
    RandScript rand;
    // A single draw for two records: magic 12 is skipped as learned, and the roll of 0 belongs to
    // magic 13.
    rand.draw(256, 0);
    EXPECT_EQ(fusion(0, 2, 7), 13);
  }
  // A fusion magic without a record (id past the table) is not invoked.
  game().fusion_count = 0;
  // Id 100 lies beyond the 32 magic records. The roll and the partner check still pass, and the
  // refusal comes from the last check, on the fusion magic itself.
  add_fusion(100, 255, 2, 7, 2, 7);
  {
    RandScript rand;
    rand.draw(256, 0);
    EXPECT_EQ(fusion(0, 2, 7), -1);
  }
  // The fusion magic blocked by status0 0x8 against its flag 0x20.
  game().fusion_count = 0;
  add_fusion(kFused + 1, 255, 2, 7, 2, 7);
  // The flag is set on magic 13 alone and not on its part, magic 7.
  magics_[kFused + 1].use_flags = 0x20;
  act(0).status[0] = 0x8;
  {
    RandScript rand;
    rand.draw(256, 0);
    EXPECT_EQ(fusion(0, 2, 7), -1);
  }
  act(0).status[0] = 0;
  // The job system's bit of the same byte leaves fusion open.
  fusion_block(0) = 0x1;
  {
    RandScript rand;
    // The same record that was refused a moment ago now fires, since the blocking status has been
    // cleared.
    rand.draw(256, 0);
    EXPECT_EQ(fusion(0, 2, 7), kFused + 1);
  }
  // No draws at all for a blocked member, an enemy or no member record.
  fusion_block(0) = 0x2;
  // One script without draws covers the three refusals below.
  RandScript rand;
  EXPECT_EQ(fusion(0, 2, 7), -1);
  fusion_block(0) = 0;
  EXPECT_EQ(fusion(kAttacker, 2, 7), -1);
  // Battler 1 is a party battler with no block set, so only the zero member can refuse it.
  act(1).member = 0;
  EXPECT_EQ(fusion(1, 2, 7), -1);
}

TEST_F(CoverFusionTest, MagicUsableUnderTheCastersStatus) {
  struct Case {
    const char* name;
    bool learned;
    uint8_t type, flags;
    uint32_t s0;
    bool want;
  };
  const Case cases[] = {
      {"a usable magic", true, 1, 0, 0, true},
      {"not usable by the member", false, 1, 0, 0, false},
      {"type 17 under status0 0x8 despite flag 0x20", true, 17, 0x20, 0x8, true},
      {"type 16 under status0 0x8 with flag 0x20", true, 16, 0x20, 0x8, false},
      {"status0 0x8 without flag 0x20", true, 1, 0, 0x8, true},
      {"status0 0x20 needs flag 0x40", true, 17, 0, 0x20, false},
      {"status0 0x20 with flag 0x40", true, 1, 0x40, 0x20, true},
  };
  // Types 17 and 16 differ only in type under status 0x8 with flag 0x20, and only 17 gets through.
  // The exemption does not reach status 0x20, where type 17 without flag 0x40 is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(game().members[0].use_magic, 0, sizeof game().members[0].use_magic);
    if (c.learned) usable_magic(0, 3);
    magics_[3].category = c.type;
    magics_[3].use_flags = c.flags;
    act(0).status[0] = c.s0;
    EXPECT_EQ((call(BattleClass_IsMagicUsable, {self(), act_addr(0), 3}) & 0xff) != 0, c.want);
  }
  act(1).member = 0;
  EXPECT_EQ(call(BattleClass_IsMagicUsable, {self(), act_addr(1), 3}) & 0xff, 0u) << "no member record";
}

TEST_F(CoverFusionTest, AbilityNeedsItsFlagAndItsUse) {
  // The place of the blocking mask inside a command record is read from the role table, as a byte
  // offset, and not fixed in the test.
  const int32_t block_at = guest_ptr<int32_t>(battle_role(BattleRole::kCommandBlockField))[0];
  auto have = [&](int id) { return (call(BattleClass_IsHaveAbilityUse, {self(), act_addr(0), w(id)}) & 0xff) != 0; };
  EXPECT_FALSE(have(4)) << "not enabled";
  enable_ability(0, 4);
  EXPECT_TRUE(have(4));
  *reinterpret_cast<int16_t*>(reinterpret_cast<uint8_t*>(&commands_[4]) + block_at) = 0x4;
  // The mask written to command 4 and the battler's status[0] share bit 0x4, so the use check
  // fails although the flag is still on.
  act(0).status[0] = 0x4;
  EXPECT_FALSE(have(4)) << "blocked by its status";
  EXPECT_FALSE(have(64)) << "an id past the 64 flags";
  // w() passes this as 0xffffffff, which is read back as -1 and fails the lower bound.
  EXPECT_FALSE(have(-1));
}

TEST_F(CoverFusionTest, MoneyAndItemsTakenFromAnEnemy) {
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kEnemyScriptFields));
  struct Case {
    int32_t money, want;
  };
  // The cases sit around the minimum: 3 / 4 is 0 and becomes 1, 7 / 4 is 1 already, and 8 is the
  // first amount that gives 2.
  for (const Case& c : {Case{3, 1}, Case{100, 25}, Case{0, 1}, Case{7, 1}, Case{8, 2}}) {
    SCOPED_TRACE(c.money);
    // Four bytes for the money and, further down, two for the item, matching the widths the
    // functions read.
    std::memcpy(reinterpret_cast<uint8_t*>(&enemy_data(0)) + f[1], &c.money, 4);
    // The balance is reset for each case, so every sum starts from 1000.
    game().money[game().item_bag] = 1000;
    EXPECT_EQ(static_cast<int32_t>(call(BattleClass_TakeEnemyMoney, {self(), act_addr(kAttacker)})), c.want);
    EXPECT_EQ(battle().taken_money, c.want);
    EXPECT_EQ(game().money[game().item_bag], 1000 + c.want);
  }
  // The bag's count and order pointers must refer to real arrays before an item is added; the
  // count is then read back from item_count[0].
  game().item_bag = 0;
  game().bag_counts = guest_addr(game().item_count[0]);
  game().bag_order = guest_addr(game().item_list[0]);
  const int16_t item = 9;
  std::memcpy(reinterpret_cast<uint8_t*>(&enemy_data(0)) + f[3], &item, 2);
  const int32_t before = game().item_count[0][item];
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_TakeEnemyItem, {self(), act_addr(kAttacker)})), 9);
  EXPECT_EQ(battle().taken_item, 9);
  EXPECT_EQ(game().item_count[0][item], before + 1);
  // An enemy without a record: the least money, no item.
  act(kAttacker).unit_no = 50;
  // With no record the money counts as 0, and the minimum turns it into 1.
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_TakeEnemyMoney, {self(), act_addr(kAttacker)})), 1);
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_TakeEnemyItem, {self(), act_addr(kAttacker)})), 0);
}

TEST_F(CoverFusionTest, MarkedDownEnemiesComeBackWithFullHp) {
  struct Row {
    int i;
    uint32_t s0, s2;
    bool back;
  };
  // Slots 6 and 9 are both down and marked; 7 is only down and 8 only marked, so each condition is
  // shown to be needed by itself.
  const Row rows[] = {
      {6, 0x80, 0x04000000, true}, {7, 0x80, 0, false}, {8, 0, 0x04000000, false}, {9, 0x80, 0x04000000, true}};
  // Called before the rows are set up, when the only enemy is the one in slot 5, neither down nor
  // marked.
  EXPECT_EQ(call(BattleClass_ReviveMarkedEnemies, {self()}) & 0xff, 0u) << "none marked";
  for (const Row& r : rows) {
    enemy(r.i, 1);
    act(r.i).status[0] = r.s0;
    act(r.i).status[2] = r.s2;
    // Zero HP against a maximum of 40 makes an untouched enemy easy to tell from a restored one.
    act(r.i).hp = 0;
    act(r.i).max_hp = 40;
  }
  EXPECT_NE(call(BattleClass_ReviveMarkedEnemies, {self()}) & 0xff, 0u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.i);
    EXPECT_EQ(act(r.i).hp, r.back ? 40 : 0);
    if (r.back) {
      // ReviveMarkedEnemies does not write the status itself, so this shows the effect of the call
      // to ReturnBtlCharacter.
      EXPECT_EQ(act(r.i).status[0] & 0x80, 0u) << "no longer down";
    }
  }
}

TEST_F(CoverFusionTest, TheOptionalResultListTakesTheCoverRule) {
  choose({5, 6});
  // The protector sits at index 1, the same index as target 6 in the selection, whose status[2]
  // bit 0x4 is set below.
  battle().substitutes[1] = act_addr(2);
  act(6).status[2] = 0x4;
  // Leftovers from an earlier list: the count has to drop from 3 to 2 and the third entry has to
  // be emptied.
  battle().work_count = 3;
  battle().work_targets[2] = act_addr(9);
  call(BattleClass_SetOptResultTargetList, {self()});
  EXPECT_EQ(battle().work_count, 3) << "nothing without the option";
  call(BattleClass_SetResultDisplayOpt, {self()});
  EXPECT_EQ(battle().action_flags[2], 1);
  // Set beforehand so that the reset to 0 can be seen.
  battle().action_flags[1] = 1;
  call(BattleClass_SetOptResultTargetList, {self()});
  EXPECT_EQ(battle().work_count, 2);
  EXPECT_EQ(battle().work_targets[0], act_addr(5));
  EXPECT_EQ(battle().work_targets[1], act_addr(2)) << "the covered target's protector";
  EXPECT_EQ(battle().work_targets[2], 0u);
  EXPECT_EQ(battle().action_flags[0], 1);
  EXPECT_EQ(battle().action_flags[1], 0);
}

}  // namespace

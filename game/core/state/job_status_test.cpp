// The member rebuild: level from EXP, base values with rates, job level and
// bonuses, the clamps under both level caps, slot counts, the hands and the
// equipment, the job change and the level-table reader.
#include <vector>

#include "game/core/data/data_tables.guest.h"
#include "game/core/state/abilities.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_rules_fixture.h"
#include "runtime/rule_limits.h"

namespace {

using gamedata::Level;
using gamedata::level_section;

class JobStatusTest : public MemberRulesTest {
 protected:
  void SetUp() override {
    MemberRulesTest::SetUp();
    levels({{100, 10, 50, 0}, {200, 20, 60, 100}, {300, 30, 70, 250}, {400, 40, 80, 500}, {500, 50, 90, 1000}});
    // Job 0: no job levels, all rates 100, two slots.
    JOB_DATA& j0 = job_[0];
    j0.hp_rate = j0.mp_rate = 100;
    for (uint8_t& r : j0.stat_rate) r = 100;
    j0.slots = 2;
    // Job 1: job levels, its own rates, slot rewards at levels 1, 2 and 5,
    // ability 20 at 3 and magic 9 at 4.
    JOB_DATA& j1 = job_[1];
    j1.flags = 1;
    j1.hp_rate = 150;
    j1.mp_rate = 50;
    const uint8_t rates[5] = {100, 120, 80, 90, 200};
    std::copy(rates, rates + 5, j1.stat_rate);
    j1.slots = 3;
    for (int i : {0, 1, 4}) j1.reward_kind[i] = 3, j1.reward_value[i] = 1;
    j1.reward_kind[2] = 1, j1.reward_value[2] = 20;
    j1.reward_kind[3] = 2, j1.reward_value[3] = 9;
    j1.reward_kind[5] = 3, j1.reward_value[5] = 1;
  }
  void TearDown() override {
    rule_limits_bind({nullptr, nullptr, nullptr});
    DataTest::TearDown();
  }
  void levels(const std::vector<Level>& table) { game().level_table = load(level_section(table).bytes); }
  void rebuild(bool reset = false) { method(GameClass_SetJobStatus, {member_addr(), reset ? 1u : 0u}); }
  std::vector<int32_t> seven(const int32_t* v) { return std::vector<int32_t>(v, v + 7); }
  std::vector<int32_t> stats() {
    const MEMBER_STATUS& m = member();
    return {m.max_hp, m.max_mp, m.stat[0], m.stat[1], m.stat[2], m.stat[3], m.stat[4]};
  }
};

TEST_F(JobStatusTest, RatesJobLevelAndBonuses) {
  member().job = 1;
  member().job_level[1] = 10;
  member().exp = 250;  // exactly entry 2: level 3
  member().max_hp_up = 5;
  member().max_hp_up2 = 3;
  member().stat_up[0] = 2;
  member().hp = 9000;
  member().mp = 3;
  rebuild();
  EXPECT_EQ(member().level, 2);
  // HP 300 x 256 x 150 / 100 = 115200, + 10 % = 126720, + 8 x 256: 503.
  // MP 30 x 256 x 50 / 100 = 3840 (+384): 16; stats of 70 at the job's rates.
  EXPECT_EQ(seven(member().job_stat), (std::vector<int32_t>{503, 16, 79, 92, 61, 69, 154}));
  EXPECT_EQ(seven(member().base_stat), (std::vector<int32_t>{458, 15, 72, 84, 56, 63, 140}));
  EXPECT_EQ(stats(), (std::vector<int32_t>{503, 16, 79, 92, 61, 69, 154}));
  EXPECT_EQ(member().hp, 503);  // above the new maximum
  EXPECT_EQ(member().mp, 3);
  EXPECT_EQ(member().slot_count, 6);  // 3 + rewards of levels 1, 2, 5; not the one at 6
  // The commands of ability 1 (none) and the three fixed ones.
  EXPECT_EQ(member().command_count, 3);
  EXPECT_EQ(member().command[0], 2);
  EXPECT_EQ(member().command[2], 4);

  member().exp = 249;
  rebuild();
  EXPECT_EQ(member().level, 1);
  member().exp = 5000;  // past the short table's last entry
  rebuild();
  EXPECT_EQ(member().level, 4);

  // No job levels: no bonus and no slot rewards.
  job_[1].flags = 0;
  member().exp = 250;
  rebuild();
  EXPECT_EQ(member().job_stat[0], 458);
  EXPECT_EQ(member().slot_count, 3);
}

TEST_F(JobStatusTest, SlotCounts) {
  member().job = 1;
  struct Case {
    uint8_t slots;
    int8_t level;
    int16_t count;
  } cases[] = {{3, 0, 3}, {3, 2, 5}, {3, 20, 6}, {5, 20, 7}, {6, 10, 6}, {4, 3, 6}};
  for (const Case& c : cases) {
    job_[1].slots = c.slots;
    member().job_level[1] = c.level;
    rebuild();
    EXPECT_EQ(member().slot_count, c.count) << int(c.slots) << " at " << int(c.level);
  }
  // Job 0 at job level 20 of job 1: no extra slots.
  member().job = 0;
  rebuild();
  EXPECT_EQ(member().slot_count, 2);
}

TEST_F(JobStatusTest, ClampsUnderBothCaps) {
  // 255 entries: EXP 10 x k; from entry 90 on HP 32767, MP 9000, stat 200.
  std::vector<Level> table;
  for (int k = 0; k < 255; ++k)
    table.push_back(k < 90 ? Level{100, 10, 50, static_cast<uint32_t>(10 * k)}
                           : Level{32767, 9000, 200, static_cast<uint32_t>(10 * k)});
  levels(table);
  JOB_DATA& j = job_[2];
  j.hp_rate = j.mp_rate = 150;
  for (uint8_t& r : j.stat_rate) r = 150;
  member().job = 2;
  member().exp = 2000;
  member().hp = 40000;
  rebuild();
  EXPECT_EQ(member().level, 98);
  EXPECT_EQ(stats(), (std::vector<int32_t>{9999, 999, 255, 255, 255, 255, 255}));
  EXPECT_EQ(seven(member().base_stat), (std::vector<int32_t>{9999, 999, 255, 255, 255, 255, 255}));
  EXPECT_EQ(member().hp, 9999);

  int32_t index = 254, hp = 32767, mp = 9999;
  rule_limits_bind({&index, &hp, &mp});
  member().hp = 40000;
  rebuild();
  EXPECT_EQ(member().level, 200);  // entry 201 (2010) is above 2000
  EXPECT_EQ(stats(), (std::vector<int32_t>{32767, 9999, 255, 255, 255, 255, 255}));
  EXPECT_EQ(member().hp, 32767);
  // The values are read on every call.
  index = 149;
  rebuild();
  EXPECT_EQ(member().level, 149);
}

TEST_F(JobStatusTest, HandsAndEquipment) {
  // Job 0, level 1: all stats 50, so a weapon hand adds 51 / 8 + 2 = 8 to
  // attack and 51 / 16 = 3 to hit.
  ITEM_DATA* items = game().items;
  items[101].kind = 1, items[101].power[0] = 20, items[101].power[1] = 70, items[101].equip_flags = 4;
  items[102].kind = 2, items[102].power[0] = 10, items[102].power[1] = 60;
  items[103].kind = 3, items[103].power[0] = 30, items[103].power[1] = 75, items[103].equip_flags = 2;
  items[104].kind = 16;
  for (int i = 0; i < 4; ++i) items[104].power[i] = static_cast<uint16_t>(5 + i);
  items[104].flags = 0x8000;
  items[105].kind = 25, items[105].attr = 0x100, items[105].effect = 3, items[105].effect_value = 4;
  for (int i = 0; i < 5; ++i) items[105].stat_up[i] = static_cast<int16_t>(i + 1);
  items[106].kind = 2, items[106].power[0] = 10, items[106].power[1] = 60, items[106].equip_flags = 4;
  passive_[5].slot_size = 1;
  member().job = 0;
  member().slot_count = 2;
  struct Case {
    const char* what;
    int16_t rule;
    int16_t left, right;
    uint8_t main_hand;
    uint16_t attack[2], hit[2];
    int16_t item[2];
    uint16_t kind[2];
    int32_t total, attack_value;
  } cases[] = {
      {"dual, one flagged", 4, 101, 102, 0, {28, 18}, {73, 63}, {101, 102}, {1, 2}, 46, 23},
      {"dual, both flagged", 4, 101, 106, 0, {21, 13}, {73, 63}, {101, 106}, {1, 2}, 34, 17},
      {"grip with a shield", 2, 103, 104, 0, {38, 0}, {78, 0}, {103, -1}, {3, 16}, 38, 38},
      {"grip, other hand empty", 2, 103, 0, 0, {57, 0}, {78, 0}, {103, -1}, {3, 0}, 57, 57},
      {"bare hands", 0, 0, 0, 1, {0, 8}, {0, 83}, {0, 0}, {0, 0}, 8, 8},
      {"kind 25 in the main hand", 0, 105, 0, 0, {8, 0}, {83, 0}, {0, 0}, {0, 0}, 8, 8},
  };
  for (const Case& c : cases) {
    passive_[5].rule = c.rule;
    member().slot[0] = 5;
    member().equip[0] = c.left;
    member().equip[1] = c.right;
    member().main_hand = c.main_hand;
    rebuild();
    const MEMBER_STATUS& m = member();
    EXPECT_EQ(m.hand_attack[0], c.attack[0]) << c.what;
    EXPECT_EQ(m.hand_attack[1], c.attack[1]) << c.what;
    EXPECT_EQ(m.hand_hit[0], c.hit[0]) << c.what;
    EXPECT_EQ(m.hand_hit[1], c.hit[1]) << c.what;
    EXPECT_EQ(m.hand_item[0], c.item[0]) << c.what;
    EXPECT_EQ(m.hand_item[1], c.item[1]) << c.what;
    EXPECT_EQ(m.hand_kind[0], c.kind[0]) << c.what;
    EXPECT_EQ(m.hand_kind[1], c.kind[1]) << c.what;
    EXPECT_EQ(m.attack_total, c.total) << c.what;
    EXPECT_EQ(m.attack, c.attack_value) << c.what;
  }
  // The last case: kind 25 still gives its bonuses, attribute and effect.
  EXPECT_EQ(stats(), (std::vector<int32_t>{100, 10, 51, 52, 53, 54, 55}));
  EXPECT_EQ(member().equip_attr, 0x100u);
  EXPECT_EQ(member().effect[3], 4);
  // The shield: defence, and its flags sign-extended over the guard word.
  member().equip[0] = 103;
  member().equip[1] = 104;
  rebuild();
  EXPECT_EQ(std::vector<int32_t>(member().defence, member().defence + 4), (std::vector<int32_t>{5, 6, 7, 8}));
  EXPECT_EQ(member().armour_flags, static_cast<int32_t>(0xFFFF8000u));
  // An id outside the item table counts as empty: the grip applies.
  passive_[5].rule = 2;
  member().equip[1] = 900;
  rebuild();
  EXPECT_EQ(member().hand_attack[0], 57);
}

TEST_F(JobStatusTest, ResetGrantsRewardsAndClearsSlots) {
  game().job_bits = 1u << 1;
  member().job = 1;
  member().job_level[1] = 4;  // rewards of levels 1..4
  passive_[20].slot_size = 1;
  member().slot[0] = 5;
  rebuild(true);
  EXPECT_NE(member().learn_ability[20 / 8] & (1 << (20 % 8)), 0);
  EXPECT_NE(member().learn_magic[9 / 8] & (1 << (9 % 8)), 0);
  EXPECT_EQ(member().slot[0], 0);
  // A job the party has not learned grants nothing.
  member().learn_ability[2] = 0;
  member().learn_magic[1] = 0;
  game().job_bits = 0;
  rebuild(true);
  EXPECT_EQ(member().learn_ability[2], 0);
  EXPECT_EQ(member().learn_magic[1], 0);
}

TEST_F(JobStatusTest, JobChangeAndBadJobs) {
  game().items[101].kind = 1;
  game().items[105].kind = 25;
  member().job = 1;
  member().equip[0] = 101;
  member().equip[2] = 105;
  member().exp = 250;
  rebuild();
  const MEMBER_STATUS before = member();
  // A job outside the table leaves the member as it is.
  EXPECT_EQ(method(GameClass_ChangeJob, {member_addr(), 7}) & 0xff, 1u);
  EXPECT_EQ(std::memcmp(&before, &member(), sizeof(MEMBER_STATUS)), 0);
  member().job = 7;
  rebuild();
  EXPECT_EQ(std::memcmp(&before.level, &member().level, sizeof(MEMBER_STATUS) - offsetof(MEMBER_STATUS, level)), 0);
  member().job = 1;
  // Kind 25 stays on; the weapon goes back to the bag.
  EXPECT_EQ(method(GameClass_ChangeJob, {member_addr(), 0}) & 0xff, 1u);
  EXPECT_EQ(member().job, 0);
  EXPECT_EQ(member().equip[0], 0);
  EXPECT_EQ(member().equip[2], 105);
  EXPECT_EQ(game().item_count[0][101], 1);
  EXPECT_EQ(member().slot_count, 2);
  // Without unequipping.
  member().equip[0] = 101;
  method(GameClass_ChangeJob_unequip, {member_addr(), 1, 0});
  EXPECT_EQ(member().equip[0], 101);
  EXPECT_EQ(member().job, 1);
}

TEST_F(JobStatusTest, LevelTableAndMenuValues) {
  struct Case {
    int32_t level, p, value;
  } cases[] = {{2, 0, 300}, {2, 1, 30}, {2, 2, 70}, {2, 3, 250}, {2, 4, 0}, {4, 3, 1000}, {5, 0, 0}, {-1, 3, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int32_t>(
                  method(GameClass_GetLvParam, {static_cast<uint32_t>(c.level), static_cast<uint32_t>(c.p)})),
              c.value)
        << c.level << "," << c.p;
  const int32_t adjusted[][2] = {{99, 99}, {100, 100}, {101, 100}, {103, 101}, {255, 177}, {-5, -5}};
  for (auto [v, a] : adjusted)
    EXPECT_EQ(static_cast<int32_t>(method(GameClass_CalcParamLimitAdjust, {static_cast<uint32_t>(v)})), a) << v;
  member().level = 10;
  member().attack_total = 40;
  member().stat[0] = 120;
  // 11 / 4 + 40 + (100 + 10) + 3
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_CalcViewAtc, {member_addr()})), 155);
  member().exp = 600;
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetExpToLv_member, {member_addr()})), 3);
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetExpToLv, {3})), 3);
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetExpToLv, {24})), 0);
  EXPECT_EQ(member().level, 10);  // not stored
}

}  // namespace

namespace {

// Passive rates, the memory counters in place of the stats, the commands of
// the abilities in effect, and the entry points by party slot and by id.
TEST_F(JobStatusTest, PassiveRatesCommandsAndEntryPoints) {
  member().job = 0;
  member().slot_count = 2;
  passive_[6].slot_size = 1, passive_[6].stat_mask = 0b101, passive_[6].stat_add = 3, passive_[6].stat_rate = 10;
  passive_[6].command = 5;
  passive_[7].slot_size = 1, passive_[7].stat_mask = 0b10, passive_[7].stat_rate = 1;
  member().slot[0] = 6;
  member().slot[1] = 7;
  rebuild();
  // HP 100 + 3 + 10 % of 100; stat 0: 50 + 3 + 10 % of 50; MP 10 + at least 1.
  EXPECT_EQ(stats(), (std::vector<int32_t>{113, 11, 58, 50, 50, 50, 50}));
  EXPECT_EQ(member().command_count, 4);
  EXPECT_EQ(std::vector<uint16_t>(member().command, member().command + 4), (std::vector<uint16_t>{5, 2, 3, 4}));

  // Stats from the memory counters (at most 255).
  passive_[7].rule = 8;
  passive_[7].stat_mask = 0;
  const int32_t memory[5] = {20, 300, 40, 50, 60};
  std::copy(memory, memory + 5, game().memory);
  rebuild();
  EXPECT_EQ(stats(), (std::vector<int32_t>{113, 10, 25, 255, 40, 50, 60}));  // stat 0: 20 + 3 + 2

  // By party slot and by id.
  for (auto& set : game().party_ids)
    for (int32_t& id : set) id = -1;
  game().party_ids[0][2] = kMember;
  member().max_hp = 0;
  method(GameClass_SetPartyMemberJobStatus, {2});
  EXPECT_EQ(member().max_hp, 113);
  member().max_hp = 0;
  method(GameClass_SetPartyMemberJobStatus, {1});  // empty slot
  method(GameClass_SetPartyMemberJobStatus, {9});
  EXPECT_EQ(member().max_hp, 0);
  method(GameClass_SetMemberEquipStatus, {w(kMember)});
  EXPECT_EQ(member().max_hp, 113);
  member().max_hp = 0;
  method(GameClass_SetMemberEquipStatus, {30});
  EXPECT_EQ(member().max_hp, 0);
}

}  // namespace

namespace {

using gamedata::JobFields;
using gamedata::MasterDataBuilder;
using gamedata::PassiveFields;

// Jobs and ranked passive abilities from a master data file through the
// table loaders: AP gains two job levels, the ability reward upgrades the
// innate ability, and the rebuild reads the loaded records.
TEST_F(JobStatusTest, FromTheDataSetsTables) {
  JobFields plain;
  plain.slots = 2;
  JobFields knight;
  knight.flags = 1;
  knight.hp_rate = 120;
  knight.slots = 2;
  knight.equip_kinds = 0x30;
  knight.innate = {5, 0, 0, 0, 0, 0};
  knight.levels[0] = {10, 1, 6};
  knight.levels[1] = {20, 3, 1};
  std::vector<gamedata::Record> passives(8, gamedata::passive_fields(PassiveFields{}));
  PassiveFields innate;
  innate.group = 1, innate.rank = 1, innate.command = 2, innate.magic_level = 1;
  PassiveFields upgrade;
  upgrade.group = 1, upgrade.rank = 3, upgrade.command = 2, upgrade.attr = 4, upgrade.equip_kinds = 0x100;
  passives[5] = gamedata::passive_fields(innate);
  passives[6] = gamedata::passive_fields(upgrade);
  std::vector<gamedata::Record> commands(
      4, gamedata::Record{{"command", "help"}, std::vector<uint8_t>(gamedata::kCommandFixed, 0)});
  MasterDataBuilder b;
  b.section(gamedata::kJobWord, gamedata::table_section({job_fields(plain), job_fields(knight)}));
  b.section(gamedata::kPassiveWord, gamedata::table_section(passives));
  b.section(gamedata::kCommandWord, gamedata::table_section(commands));
  const uint64_t file = load(b.build().bytes);
  for (GuestFn fn : {GameClass_LoadJobData, GameClass_LoadPassiveAbility, GameClass_LoadCommandAbility})
    ASSERT_EQ(method(fn, {file}), 1u);
  ASSERT_EQ(game().job_count, 2);
  ASSERT_EQ(game().passive_ability_count, 8);

  for (auto& set : game().party_ids)
    for (int32_t& id : set) id = -1;
  game().party_ids[0][0] = kMember;
  member().job = 1;
  member().job_level_max[1] = 20;
  method(GameClass_InitMemberAbilitySlot, {member_addr(), 1});
  EXPECT_EQ(member().innate[0], 5);
  EXPECT_EQ(method(GameClass_AddAp, {0, 30}) & 0xff, 1u);
  EXPECT_EQ(member().job_level[1], 2);  // level 2's AP entry is 0: no further
  ASSERT_EQ(game().temp_count, 2) << "one entry per reward";
  EXPECT_EQ(std::vector<int32_t>(game().temp_entries, game().temp_entries + 2), (std::vector<int32_t>{6, 1}));
  EXPECT_EQ(std::vector<int16_t>(game().temp_icons, game().temp_icons + 2), (std::vector<int16_t>{1, 3}));
  EXPECT_EQ(member().innate[0], 6);
  EXPECT_EQ(member().slot_count, 3);
  EXPECT_EQ(member().equip_kinds, 0x130u);
  // 100 x 256 x 120 / 100 = 30720, + 2 % = 31334: 122.
  EXPECT_EQ(member().max_hp, 122);
  EXPECT_EQ(std::vector<uint16_t>(member().command, member().command + member().command_count),
            (std::vector<uint16_t>{2, 2, 3, 4}));
}

}  // namespace

// Growth outside battle: EXP and levels under the cap with the level-cap
// hook's two sites, HP and MP, AP with job levels and their listed rewards,
// JP, learned jobs, the memory counters, GetParabolaY and GetSin.
#include <cmath>
#include <vector>

#include "game/core/state/job_status.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/state/member_rules_fixture.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"
#include "runtime/loader.h"
#include "runtime/rule_limits.h"
#include "support/game_fixture.h"

namespace {

using gamedata::Level;
using gamedata::level_section;

// What the level-cap hook saw at its last call, and what it changes.
struct HookSeen {
  int calls = 0;
  uint64_t site = 0;
  uint64_t x[31] = {};
  bool raise_to_exp = false;  // AddExp: x1 = the member's EXP when above
  int64_t set_x0 = -1;        // SetLV: x0 = this when not negative
};
HookSeen g_seen;

int level_hook(GuestContext* ctx, uint64_t site) {
  g_seen.calls += 1;
  g_seen.site = site;
  std::copy(std::begin(ctx->x), std::end(ctx->x), g_seen.x);
  if (g_seen.raise_to_exp) {
    const uint32_t exp = guest_read<uint32_t>(ctx->x[24] + offsetof(MEMBER_STATUS, exp));
    if (exp > static_cast<uint32_t>(ctx->x[1])) ctx->x[1] = exp;
  }
  if (g_seen.set_x0 >= 0) ctx->x[0] = static_cast<uint64_t>(g_seen.set_x0);
  return 0;
}

class LevelsTest : public MemberRulesTest {
 protected:
  void SetUp() override {
    MemberRulesTest::SetUp();
    g_seen = HookSeen{};
    guest_hook_install(GuestHook::kTweakLevel, level_hook);
    game().level_table =
        load(level_section(
                 {{100, 10, 50, 0}, {200, 20, 60, 100}, {300, 30, 70, 250}, {400, 40, 80, 500}, {500, 50, 90, 1000}})
                 .bytes);
    for (auto& set : game().party_ids)
      for (int32_t& id : set) id = -1;
    game().party_ids[0][0] = kMember;
    JOB_DATA& j = job_[1];
    j.flags = 1;
    j.hp_rate = j.mp_rate = 100;
    for (uint8_t& r : j.stat_rate) r = 100;
    const int16_t ap[5] = {10, 20, 30, 40, 0};
    std::copy(ap, ap + 5, j.ap_table);
    j.reward_kind[0] = 1, j.reward_value[0] = 20;
    j.reward_kind[1] = 2, j.reward_value[1] = 9;
    j.reward_kind[2] = 3, j.reward_value[2] = 1;
    j.reward_kind[3] = 1, j.reward_value[3] = 200;
    passive_[20].slot_size = 1;
    member().job = 1;
    member().job_level_max[1] = 20;
    member().job_flags = 1;
  }
  void TearDown() override {
    guest_hooks_reset_for_tests();
    rule_limits_bind({nullptr, nullptr, nullptr});
    MemberRulesTest::TearDown();
  }
  bool slot_call(GuestFn fn, int32_t slot, int32_t amount) { return (method(fn, {w(slot), w(amount)}) & 0xff) != 0; }
  // The rewards listed, kind then id of each (one entry per reward: the id
  // its value, the kind its icon).
  std::vector<int32_t> temp_list() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < game().temp_count; ++i) {
      out.push_back(game().temp_icons[i]);
      out.push_back(game().temp_entries[i]);
    }
    return out;
  }
};

TEST_F(LevelsTest, AddExpKeepsWithinZeroAndTheCap) {
  struct Case {
    const char* what;
    uint32_t exp;
    int32_t amount;
    int32_t cap_index;
    bool raise;
    uint32_t result;
  } cases[] = {
      {"below 0", 150, -200, 98, false, 0},
      {"within", 150, 200, 98, false, 350},
      {"past the short table's last entry", 150, 5000, 98, false, 1000},
      {"above a lowered cap, no hook change", 500, 10, 1, false, 100},
      {"above a lowered cap, the hook raising x1", 500, 10, 1, true, 500},
      {"below a lowered cap's EXP, the hook raising x1", 50, 10, 1, true, 60},
  };
  for (const Case& c : cases) {
    int32_t index = c.cap_index, hp = 9999, mp = 999;
    rule_limits_bind({&index, &hp, &mp});
    g_seen.raise_to_exp = c.raise;
    member().exp = c.exp;
    member().level = 1;
    slot_call(GameClass_AddExp, 0, c.amount);
    EXPECT_EQ(member().exp, c.result) << c.what;
    EXPECT_EQ(member().level, 1) << c.what;
  }
  // The registers of the last call as the hook reads them.
  EXPECT_EQ(g_seen.calls, 6);
  EXPECT_EQ(g_seen.site, 0u);  // AddExp not placed in the synthetic image
  EXPECT_EQ(g_seen.x[0], 60u);
  EXPECT_EQ(g_seen.x[1], 100u);
  EXPECT_EQ(g_seen.x[22], game_addr() + 0x213f8);
  EXPECT_EQ(g_seen.x[24], member_addr());
  EXPECT_EQ(g_seen.x[25], 0u);
  EXPECT_EQ(guest_read<int32_t>(g_seen.x[22] + 0x2c), 0);  // the party set the hook reads
  // An empty slot and a slot outside 0-7: nothing, no hook.
  slot_call(GameClass_AddExp, 1, 10);
  slot_call(GameClass_AddExp, 9, 10);
  EXPECT_EQ(g_seen.calls, 6);
  EXPECT_EQ(member().exp, 60u);
}

TEST_F(LevelsTest, SetLvAndLevelUp) {
  member().hp = 5000;
  method(GameClass_SetLV, {w(kMember), 3});
  EXPECT_EQ(member().level, 2);
  EXPECT_EQ(member().exp, 250u);
  EXPECT_EQ(member().max_hp, 300);
  EXPECT_EQ(member().hp, 300);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.x[0], 2u);
  EXPECT_EQ(g_seen.site, 0u);
  // The hook lowering the index.
  g_seen.set_x0 = 1;
  method(GameClass_SetLV, {w(kMember), 5});
  EXPECT_EQ(member().level, 1);
  EXPECT_EQ(member().exp, 100u);
  g_seen.set_x0 = -1;
  // The same level: the EXP stays, no hook.
  member().exp = 120;
  method(GameClass_SetLV, {w(kMember), 2});
  EXPECT_EQ(member().exp, 120u);
  EXPECT_EQ(g_seen.calls, 2);
  // Past the table's last entry, and below level 1.
  method(GameClass_SetLV, {w(kMember), 99});
  EXPECT_EQ(member().level, 4);
  EXPECT_EQ(member().exp, 1000u);
  method(GameClass_SetLV, {w(kMember), 0});
  EXPECT_EQ(member().level, 0);
  EXPECT_EQ(member().exp, 0u);
  method(GameClass_SetLV, {24, 3});  // no such member
  EXPECT_EQ(g_seen.calls, 4);

  // LevelUp empties the temporary list whatever the outcome.
  game().temp_count = 5;
  EXPECT_FALSE(slot_call(GameClass_LevelUp, 1, 0));
  EXPECT_EQ(game().temp_count, 0);
  member().exp = 600;
  EXPECT_TRUE(slot_call(GameClass_LevelUp, 0, 0));
  EXPECT_EQ(member().level, 3);
  EXPECT_FALSE(slot_call(GameClass_LevelUp, 0, 0));
  // A lower level is never applied.
  member().exp = 0;
  EXPECT_FALSE(slot_call(GameClass_LevelUp, 0, 0));
  EXPECT_EQ(member().level, 3);
}

// The host's extended table holds more levels than its count word says; the
// rules read them all while it is the table bound as such.
TEST_F(LevelsTest, AnExtendedTableIsReadPastItsCountWord) {
  std::vector<Level> levels;
  for (int l = 0; l < 255; ++l)
    levels.push_back({static_cast<int16_t>(100 + l), 10, 50, static_cast<uint32_t>(100 * l)});
  std::vector<uint8_t> bytes = level_section(levels).bytes;
  bytes[0] = 0;
  bytes[1] = 99;  // the game's count
  game().level_table = load(bytes);
  int32_t index = 149, hp = 32767, mp = 9999;
  rule_limits_bind({&index, &hp, &mp});
  g_seen.set_x0 = 149;  // the hook at cap 150 lowering level 200's index
  method(GameClass_SetLV, {w(kMember), 200});
  EXPECT_EQ(member().level, 98) << "not bound: the count word holds";
  rule_level_table_extension_set(game().level_table, 255);
  method(GameClass_SetLV, {w(kMember), 200});
  EXPECT_EQ(member().level, 149);
  EXPECT_EQ(member().exp, 14900u);
  rule_level_table_extension_set(0, 0);
}

// In a library that places SetLV, the site is its entry + 0x40.
TEST_F(LevelsTest, SetLvSiteInAPlacingLibrary) {
  if (game_fixture_named_path() == nullptr) GTEST_SKIP() << "no libgamecore_named.so (no clang)";
  testing::internal::CaptureStderr();
  {
    LoadedImage library(game_fixture_named_path());
    const uint64_t entry = guest_symbol_lookup("_ZN9GameClass5SetLVEii");
    ASSERT_NE(entry, 0u);
    method(GameClass_SetLV, {w(kMember), 3});
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.site, entry - guest_image_base() + 0x40);
    EXPECT_EQ(member().level, 2);
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(LevelsTest, AddApLevelsAndRewards) {
  // Three levels in one call, each reward listed in order.
  EXPECT_TRUE(slot_call(GameClass_AddAp, 0, 65));
  EXPECT_EQ(member().job_level[1], 3);
  EXPECT_EQ(member().job_ap[1], 5);
  EXPECT_EQ(temp_list(), (std::vector<int32_t>{1, 20, 2, 9, 3, 1}));
  EXPECT_EQ(game().temp_count, 3) << "one entry per reward";
  EXPECT_NE(member().learn_ability[2] & 0x10, 0);  // ability 20
  EXPECT_NE(member().learn_magic[1] & 0x02, 0);    // magic 9
  // Not enough for the next: collected, false.
  EXPECT_FALSE(slot_call(GameClass_AddAp, 0, 30));
  EXPECT_EQ(member().job_ap[1], 35);
  // An ability reward above 127: listed, not learned.
  EXPECT_TRUE(slot_call(GameClass_AddAp, 0, 5));
  EXPECT_EQ(temp_list(), (std::vector<int32_t>{1, 200}));
  EXPECT_EQ(member().job_level[1], 4);
  // apTable 0 at level 4: false, the list untouched.
  game().temp_count = 1;
  EXPECT_FALSE(slot_call(GameClass_AddAp, 0, 50));
  EXPECT_EQ(game().temp_count, 1);

  struct Case {
    const char* what;
    int8_t level, max;
    bool ability_known;
    int32_t ap;
    bool result;
    int8_t level_after;
    uint16_t ap_after;
    std::vector<int32_t> list;
  } cases[] = {
      {"cap 3 from level 2", 2, 3, false, 100, true, 3, 0, {3, 1}},
      {"at level 20", 20, 20, false, 100, false, 20, 0, {}},
      {"at the member's cap", 3, 3, false, 100, false, 3, 0, {}},
      {"a reward the party knows", 0, 20, true, 10, true, 1, 0, {}},
  };
  for (const Case& c : cases) {
    member().job_level[1] = c.level;
    member().job_level_max[1] = c.max;
    member().job_ap[1] = 0;
    member().learn_ability[2] = 0;
    game().learn_ability_global[0][2] = c.ability_known ? 0x10 : 0;
    game().temp_count = 3;
    EXPECT_EQ(slot_call(GameClass_AddAp, 0, c.ap), c.result) << c.what;
    EXPECT_EQ(member().job_level[1], c.level_after) << c.what;
    EXPECT_EQ(member().job_ap[1], c.ap_after) << c.what;
    EXPECT_EQ(temp_list(), c.list) << c.what;
    EXPECT_EQ(member().learn_ability[2], 0) << c.what;
  }
  // A job without job levels.
  job_[1].flags = 0;
  member().job_level[1] = 0;
  EXPECT_FALSE(slot_call(GameClass_AddAp, 0, 100));
  EXPECT_EQ(member().job_ap[1], 0);
  EXPECT_FALSE(slot_call(GameClass_AddAp, 1, 100));  // empty slot
}

TEST_F(LevelsTest, JobLevelsOpenAndMastered) {
  struct Case {
    int8_t level, max;
    int16_t ap;
    bool enable;
  } cases[] = {{0, 20, 10, true}, {3, 3, 40, false}, {4, 20, 0, false}, {19, 20, 5, true}, {20, 20, 5, false}};
  for (const Case& c : cases) {
    member().job_level[1] = c.level;
    member().job_level_max[1] = c.max;
    job_[1].ap_table[c.level < 20 ? c.level : 19] = c.ap;
    EXPECT_EQ(on_member(GameClass_IsMemberAddApEnable, {}) & 0xff, c.enable ? 1u : 0u) << int(c.level);
  }
  // All master: every job with job levels open to the member at 20.
  job_[1].member_mask = 0x01;
  job_[2].flags = 1;
  job_[2].member_mask = 0x02;
  member().job_mask = 0x01;
  member().job_level[1] = 20;
  EXPECT_EQ(on_member(GameClass_IsJobAllMaster, {}) & 0xff, 1u);
  member().job_mask = 0x03;
  EXPECT_EQ(on_member(GameClass_IsJobAllMaster, {}) & 0xff, 0u);
  member().job_level[2] = 20;
  EXPECT_EQ(on_member(GameClass_IsJobAllMaster, {}) & 0xff, 1u);
  member().job_flags = 0;
  EXPECT_EQ(on_member(GameClass_IsJobAllMaster, {}) & 0xff, 0u);

  method(GameClass_LearnJob, {19});
  method(GameClass_LearnJob, {20});
  method(GameClass_LearnJob, {w(-1)});
  EXPECT_EQ(game().job_bits, 1u << 19);
  EXPECT_EQ(method(GameClass_IsLearnJob, {19}) & 0xff, 1u);
  EXPECT_EQ(method(GameClass_IsLearnJob, {20}) & 0xff, 0u);
  method(GameClass_ForgetJob, {19});
  method(GameClass_ForgetJob, {40});
  EXPECT_EQ(game().job_bits, 0u);
}

TEST_F(LevelsTest, PointsAndCounters) {
  member().max_hp = 300;
  member().max_mp = 30;
  member().hp = 100;
  member().mp = 10;
  slot_call(GameClass_AddHitPoint, 0, 500);
  slot_call(GameClass_AddMagicPoint, 0, -50);
  EXPECT_EQ(member().hp, 300);
  EXPECT_EQ(member().mp, 0);
  slot_call(GameClass_AddMaxHitPoint, 0, 20000);
  slot_call(GameClass_AddMaxMagicPoint, 0, -5);
  EXPECT_EQ(member().max_hp_up, 9999);
  EXPECT_EQ(member().max_mp_up, 0);
  EXPECT_EQ(member().max_hp, 9999);  // rebuilt: 100 + 9999 capped at the HP limit
  game().members[10].max_hp = 70;
  game().members[10].condition = 0x80;
  method(GameClass_RecoverAllMember);
  EXPECT_EQ(game().members[10].hp, 70);
  EXPECT_EQ(game().members[10].condition, 0u);

  member().jp = 250;
  EXPECT_EQ(method(GameClass_AddJp, {w(kMember), 10}) & 0xff, 1u);
  EXPECT_EQ(member().jp, 255);
  method(GameClass_AddJp, {w(kMember), w(-300)});
  EXPECT_EQ(member().jp, 0);
  member().job_flags = 0;
  EXPECT_EQ(method(GameClass_AddJp, {w(kMember), 10}) & 0xff, 1u);
  EXPECT_EQ(member().jp, 0);

  game().memory[2] = 0;
  EXPECT_EQ(method(GameClass_SetMemory, {2, 3}) & 0xff, 1u);
  EXPECT_EQ(game().memory[2], 10);
  method(GameClass_SetMemory, {2, 300});
  EXPECT_EQ(game().memory[2], 255);
  EXPECT_EQ(method(GameClass_CheckMemory, {2}) & 0xff, 0u);
  method(GameClass_SetMemory, {2, w(-1)});
  EXPECT_EQ(method(GameClass_CheckMemory, {2}) & 0xff, 1u);
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetMemory, {2})), 254);
  EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetMemory, {5})), 0);
  EXPECT_EQ(method(GameClass_CheckMemory, {w(-1)}) & 0xff, 0u);
  method(GameClass_SetMemory, {7, 50});  // outside: nothing
}

TEST_F(LevelsTest, ParabolaAndSine) {
  const int32_t parabola[][4] = {{100, 0, 10, 0},  {100, 5, 10, 100}, {100, 10, 10, 0},
                                 {100, 3, 10, 84}, {100, 3, 0, -1},   {-40, 2, 8, -30}};
  for (const auto& p : parabola)
    EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetParabolaY, {w(p[0]), w(p[1]), w(p[2])})), p[3])
        << p[0] << "," << p[1] << "," << p[2];
  const int32_t sine[][2] = {{0, 0},      {64, 256},   {128, 0}, {192, -256}, {32, 181},
                             {-32, -181}, {160, -181}, {256, 0}, {-300, 0}};
  for (auto [a, v] : sine) EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetSin, {w(a)})), v) << a;
  // The quarter wave: round(256 sin(2 pi i / 256)).
  for (int i = 0; i <= 64; ++i)
    EXPECT_EQ(static_cast<int32_t>(method(GameClass_GetSin, {w(i)})),
              static_cast<int32_t>(std::lround(256.0 * std::sin(2.0 * M_PI * i / 256.0))))
        << i;
}

}  // namespace

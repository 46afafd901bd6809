// A cleared command and the two queues, a defeated enemy's rewards and
// drops with scripted draws, equipment flags, the command check, the member
// revisions and the MP cost of a magic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enhance/tweak_rules.h"
#include "enhance/tweak_state.h"
#include "game/battle/battle_commands.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_hooks.h"
#include "support/battle_fixture.h"
#include "support/rand_script.h"

namespace {

// The helpers turn battler and magic numbers into addresses and go through the registered
// functions rather than the file-local helpers, so argument passing and return values are tested
// along with the rules.
class BattleCommands : public BattleTest {
 protected:
  // The ring's battler ids from head to tail.
  static std::vector<int> ring_ids(int32_t head, int32_t tail, const uint64_t (&ring)[13]) {
    std::vector<int> ids;
    // The size limit ends the walk after 13 steps even if the tail is a value the index can't
    // reach. A null slot shows up as -1 instead of being followed.
    for (int32_t i = head; i != tail && ids.size() < 13; i = (i + 1) % 13)
      ids.push_back(ring[i] != 0 ? guest_ptr<BTLACT>(ring[i])->id : -1);
    return ids;
  }
  std::vector<int> menu_ids() {
    return ring_ids(battle().menu_queue_head, battle().menu_queue_tail, battle().menu_queue);
  }
  std::vector<int> command_ids() {
    return ring_ids(battle().action_queue_head, battle().action_queue_tail, battle().action_queue);
  }
  void add_menu(int i) { call(BattleClass_AddMenuQueue, {self(), act_addr(i)}); }
  void add_command(int i) { call(BattleClass_AddCommandQueue, {self(), act_addr(i)}); }
  void drop_data(int i) { call(BattleClass_AddEnemyDropData, {self(), act_addr(i)}); }
  int32_t cost(int i, int m) {
    return static_cast<int32_t>(call(BattleClass_GetMagicUseLostValue, {self(), act_addr(i), magic_addr(m)}));
  }
};

// Battler 6 is on side 1, so the menu queue refuses it while the command queue takes it. The
// repeated adds of 0 and 6 must change neither the length nor the order.
TEST_F(BattleCommands, TheQueuesTakeABattlerOnceAndTheMenuNoEnemy) {
  act(6).side = 1;
  add_menu(0);
  add_menu(6);
  add_menu(2);
  add_menu(0);
  add_command(6);
  add_command(0);
  add_command(6);
  EXPECT_EQ(menu_ids(), (std::vector<int>{0, 2}));
  EXPECT_EQ(command_ids(), (std::vector<int>{6, 0}));
}

TEST_F(BattleCommands, ClearCommandTakesTheBattlerOutOfBothRingsKeepingTheOthersOrder) {
  for (int i : {0, 1, 2}) add_menu(i);
  // The command ring wraps: its head at slot 11.
  battle().action_queue_head = battle().action_queue_tail = 11;
  // The three adds fill slots 11, 12 and 0 and leave the tail at 1. This makes both the popping
  // and the refilling cross the end of the array.
  for (int i : {5, 1, 6}) add_command(i);
  call(BattleClass_ClearCommand, {self(), act_addr(1)});
  EXPECT_EQ(menu_ids(), (std::vector<int>{0, 2}));
  EXPECT_EQ(command_ids(), (std::vector<int>{5, 6}));
  // The heads are not set back to 0. Three pops move the menu head from 0 to 3 and the command
  // head from 11 to 1, and the kept battlers are queued from there.
  EXPECT_EQ(battle().menu_queue_head, 3);
  EXPECT_EQ(battle().action_queue_head, 1);
  // The popped slots are empty.
  EXPECT_EQ(battle().menu_queue[1], 0u);
  // Slot 0 held battler 6, which now sits in slot 2 after battler 5 in slot 1.
  EXPECT_EQ(battle().action_queue[0], 0u);
}

TEST_F(BattleCommands, DelCommandQueueLeavesTheMenuRing) {
  for (int i : {0, 1}) add_menu(i);
  for (int i : {1, 7, 0}) add_command(i);
  // Battler 0 is in both rings, so its staying in the menu ring shows that only the command ring
  // was rebuilt.
  call(BattleClass_DelCommandQueue, {self(), act_addr(0)});
  EXPECT_EQ(menu_ids(), (std::vector<int>{0, 1}));
  EXPECT_EQ(command_ids(), (std::vector<int>{1, 7}));
}

TEST_F(BattleCommands, ClearCommandResetsTheCommandRecord) {
  BTLACT& b = act(3);
  // The fields get values that differ from their reset values, so a write that goes missing shows
  // up in the checks below.
  b.action_rate = 7;
  b.action_param[0] = 8;
  b.action_param[1] = 9;  // +176
  b.wait_anim = 4;
  for (int32_t& c : b.command) c = 77;
  b.target = b.target2 = 5;
  b.status[0] = 0xffffffff;
  // With all bits set beforehand, each status word afterwards equals the mask applied to it.
  // status[0] has no mask and must come back whole.
  b.status[1] = b.status[2] = b.status[3] = 0xffffffff;
  call(BattleClass_ClearCommand, {self(), act_addr(3)});
  EXPECT_EQ(b.action_rate, kActionRateResetValue[0]);
  EXPECT_EQ(b.action_param[0], kActionRateResetValue[1]);
  EXPECT_EQ(b.action_param[1], 0);
  EXPECT_EQ(b.wait_anim, 0);
  EXPECT_EQ(b.status[0], 0xffffffffu);
  // The 64-bit mask is split here as the code applies it: low half to status[1], high half to
  // status[2].
  EXPECT_EQ(b.status[1], static_cast<uint32_t>(kCommandStatusMaskValue));
  EXPECT_EQ(b.status[2], static_cast<uint32_t>(kCommandStatusMaskValue >> 32));
  EXPECT_EQ(b.status[3], 0x81f8071fu);
  EXPECT_EQ(b.target, -1);
  EXPECT_EQ(b.target2, -1);
  // Words 0-20 of the command record cleared but word 11 (+1092).
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(b.command[i], i == 11 ? 77 : 0) << i;
}

// ---- rewards and drops ----

struct DropCase {
  std::string what;
  uint8_t chance, common_weight, rare_weight;
  int32_t sum13, sum14;  // party revisions 13 and 14 (one member)
  // Each pair is the range asked for and the number handed back, in call order. A row with one
  // pair therefore says that the item choice is not reached, and an empty row that nothing is
  // drawn.
  std::vector<std::pair<int32_t, int32_t>> draws;
  int32_t dropped;  // 0 none
};

// T in the case names is 256 x chance, raised by revision 13 in percent. A chance of 1 gives 256;
// a chance of 10 with revision 50 gives 3840. In the rows with weights 3 and 1, a rare revision of
// 100 makes the rare weight 2 and the second range 6, while -100 leaves the range at 5.
TEST_F(BattleCommands, ADefeatedEnemyDropsByChanceAndWeights) {
  const std::vector<DropCase> cases = {
      {"chance 255 always drops", 255, 1, 1, 0, 0, {{65280, 65279}, {3, 0}}, 40},
      {"chance 0 draws nothing", 0, 1, 1, 0, 0, {}, 0},
      {"a roll above T drops nothing", 1, 1, 1, 0, 0, {{65280, 257}}, 0},
      {"a roll of T drops", 1, 1, 1, 0, 0, {{65280, 256}, {3, 1}}, 40},
      {"the drop revision raises T", 10, 1, 1, 50, 0, {{65280, 3840}, {3, 2}}, 41},
      {"and only so far", 10, 1, 1, 50, 0, {{65280, 3841}}, 0},
      {"the rare revision raises the rare weight", 10, 3, 1, 0, 100, {{65280, 0}, {6, 4}}, 41},
      {"the common item up to its weight", 10, 3, 1, 0, 100, {{65280, 0}, {6, 3}}, 40},
      {"a negative rare revision changes nothing", 10, 3, 1, 0, -100, {{65280, 0}, {5, 4}}, 41},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The drop list adds up over calls, so without a fresh battle an item from one row would count
    // in the next.
    reset_battle();
    MEMBER_STATUS& m = player(0, 2);
    m.effect[13] = c.sum13;
    m.effect[14] = c.sum14;
    ENEMY_DATA& e = enemy(5, 3);
    e.param13[0] = c.chance;
    e.param13[1] = c.common_weight;
    e.param13[2] = c.rare_weight;
    e.param14[0] = 40;
    e.param14[1] = 41;
    {
      // The script lives in its own block and covers just this one drop; the results are checked
      // after it has ended.
      RandScript rand;
      for (const auto& [n, r] : c.draws) rand.draw(n, r);
      drop_data(5);
    }
    EXPECT_EQ(battle().drop_count, c.dropped != 0 ? 1 : 0);
    EXPECT_EQ(battle().drop_ids[0], c.dropped);
  }
}

TEST_F(BattleCommands, TheRevisionSumsCountTheLivingPartyOnly) {
  set_party_count(4);
  // The four rows differ in size, so a wrong sum tells which member was counted by mistake: a
  // stray third member would add 100 and a stray fourth 7.
  const int32_t revs[4][5] = {{1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}, {100, 100, 100, 100, 100}, {7, 7, 7, 7, 7}};
  for (int i = 0; i < 4; ++i) {
    MEMBER_STATUS& m = player(i, i);
    for (int k = 0; k < 5; ++k) m.effect[10 + k] = revs[i][k];
  }
  act(2).status[0] = 1u << 6;  // stone
  // Battler 3 still has a member behind it and lies within the party count, so only its side keeps
  // it out of the sums.
  act(3).side = 1;
  enemy(5, 1);
  drop_data(5);
  // Fields in the order of revisions 11, 10, 12, 13, 14.
  EXPECT_EQ(battle().revision_sums[0], 2 + 20);
  EXPECT_EQ(battle().revision_sums[1], 1 + 10);
  EXPECT_EQ(battle().revision_sums[2], 3 + 30);
  EXPECT_EQ(battle().revision_sums[3], 4 + 40);
  EXPECT_EQ(battle().revision_sums[4], 5 + 50);
}

// The rows cover a dropped fraction (3 at 150 percent gives 4), totals stopped at their caps (998
// + 10 ends at 999), a rate far above 100 percent, and a rate of 0 that leaves the earlier totals
// standing.
TEST_F(BattleCommands, RewardsScaleByTheGamesPercentagesUpToTheirCaps) {
  struct Case {
    int32_t exp, money;
    uint8_t jp;
    int32_t rate;
    int32_t before[3];
    int32_t after[3];
  };
  const Case cases[] = {
      {1000, 50, 3, 150, {0, 0, 0}, {1500, 75, 4}},
      {5000, 5000, 10, 100, {9999000, 9998000, 998}, {9999999, 9999999, 999}},
      {999, 999, 99, 1000, {0, 0, 0}, {9990, 9990, 990}},
      {7, 7, 7, 0, {5, 6, 7}, {5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exp);
    reset_battle();
    game().exp_rate = game().money_rate = game().jp_rate = c.rate;
    ENEMY_DATA& e = enemy(6, 0);
    // An emptied record has a drop chance of 0, so the call ends after the rewards and no random
    // number is drawn.
    e = ENEMY_DATA{};
    e.param4 = static_cast<uint32_t>(c.exp);
    e.param5 = static_cast<uint32_t>(c.money);
    e.param6 = c.jp;
    battle().exp_won = c.before[0];
    battle().money_won = c.before[1];
    battle().jp_won = c.before[2];
    drop_data(6);
    EXPECT_EQ(battle().exp_won, c.after[0]);
    EXPECT_EQ(battle().money_won, c.after[1]);
    EXPECT_EQ(battle().jp_won, c.after[2]);
  }
}

TEST_F(BattleCommands, APartyBattlerLeavesNoRewards) {
  // The record holds 100 experience, so if the side test were lost the total would not stay at 0.
  enemy_data(0).param4 = 100;
  player(1, 0);
  drop_data(1);
  EXPECT_EQ(battle().exp_won, 0);
}

TEST_F(BattleCommands, TheDropListHoldsTenKindsAndCountsTheirRepeats) {
  // The list is full after item 10, and item 11 is ignored as an eleventh kind.
  for (int32_t item = 1; item <= 11; ++item) call(BattleClass_AddDropItem, {self(), static_cast<uint32_t>(item)});
  // Item 3 comes twice more and ends at 3, item 10 once more and ends at 2, although the list is
  // full. Item 11 is refused again, and 0 and -4 are not item ids the list accepts.
  for (int32_t item : {3, 11, 3, 0, -4, 10}) call(BattleClass_AddDropItem, {self(), static_cast<uint32_t>(item)});
  EXPECT_EQ(battle().drop_count, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(battle().drop_ids[i], i + 1);
    EXPECT_EQ(battle().drop_counts[i], i == 2 ? 3 : (i == 9 ? 2 : 1)) << i;
  }
  call(BattleClass_InitDropData, {self()});
  // Adding items does not touch the reward totals, so they are set by hand here to give the second
  // call something to clear.
  battle().exp_won = battle().money_won = battle().jp_won = 5;
  call(BattleClass_InitDropData, {self()});
  EXPECT_EQ(battle().drop_count, 0);
  EXPECT_EQ(battle().exp_won | battle().money_won | battle().jp_won, 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(battle().drop_ids[i] | battle().drop_counts[i], 0);
}

TEST_F(BattleCommands, TheDirectRewardsScaleAndCap) {
  // Pointers to members let one loop serve three functions: each row names the function, the total
  // it must change and the rate it must read.
  struct Case {
    GuestFn fn;
    int32_t BattleClass::*total;
    int32_t GameClass::*rate;
    int32_t before, n, pct, after;
  };
  // Worked by hand, 200 at 50 percent on top of 10 gives 110, and 7 at 150 percent gives 10 with
  // the half dropped. The last row shows that a negative amount is taken off and may leave a total
  // below zero: 5 - 9 = -4.
  const Case cases[] = {
      {BattleClass_AddDropExp, &BattleClass::exp_won, &GameClass::exp_rate, 10, 200, 50, 110},
      {BattleClass_AddDropExp, &BattleClass::exp_won, &GameClass::exp_rate, 9999990, 100, 100, 9999999},
      {BattleClass_AddDropGold, &BattleClass::money_won, &GameClass::money_rate, 0, 333, 300, 999},
      {BattleClass_AddDropGold, &BattleClass::money_won, &GameClass::money_rate, 9999999, 1, 100, 9999999},
      {BattleClass_AddDropAP, &BattleClass::jp_won, &GameClass::jp_rate, 0, 7, 150, 10},
      {BattleClass_AddDropAP, &BattleClass::jp_won, &GameClass::jp_rate, 990, 20, 100, 999},
      {BattleClass_AddDropAP, &BattleClass::jp_won, &GameClass::jp_rate, 5, -9, 100, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    battle().*c.total = c.before;
    game().*c.rate = c.pct;
    call(c.fn, {self(), static_cast<uint32_t>(c.n)});
    EXPECT_EQ(battle().*c.total, c.after);
  }
}

// The hook is a plain function and cannot capture, so the site to refuse is passed through this
// variable. Other sites go on to the usual hook, and 0 refuses none of the sites tested here.
uint64_t g_refused_site = 0;
int refusing_hook(GuestContext* ctx, uint64_t site) { return site == g_refused_site ? 1 : enh_hook_game(ctx, site); }

// At each rule site a hook answering nonzero returns at once.
TEST_F(BattleCommands, AHookAtEachRuleSiteAddsNothing) {
  struct Site {
    uint64_t offset;
    GuestFn fn;
    uint32_t arg;  // the amount, or the battler index
  };
  const Site sites[] = {
      {0x39c4f8, BattleClass_AddEnemyDropData, 5},
      {0x39c950, BattleClass_AddDropExp, 100},
      {0x39c9ac, BattleClass_AddDropGold, 100},
      {0x39ca08, BattleClass_AddDropAP, 100},
  };
  game().exp_rate = game().money_rate = game().jp_rate = 100;
  ENEMY_DATA& e = enemy(5, 0);
  e.param4 = e.param5 = 100;
  e.param6 = 100;
  guest_hook_install(GuestHook::kEnhGame, refusing_hook);
  for (const Site& s : sites) {
    SCOPED_TRACE(s.offset);
    // The second argument differs by function: the enemy drop wants a battler's address, the
    // direct rewards a plain amount.
    const uint64_t arg = s.fn == BattleClass_AddEnemyDropData ? act_addr(5) : s.arg;
    g_refused_site = s.offset;
    call(s.fn, {self(), arg});
    EXPECT_EQ(battle().exp_won | battle().money_won | battle().jp_won, 0);
    // The same call with the hook passing adds.
    g_refused_site = 0;
    call(s.fn, {self(), arg});
    // The enemy record gives 100 of each of the three rewards, hence 300; a direct reward raises
    // just one total by 100.
    EXPECT_EQ(battle().exp_won + battle().money_won + battle().jp_won,
              s.fn == BattleClass_AddEnemyDropData ? 300 : 100);
    battle().exp_won = battle().money_won = battle().jp_won = 0;
  }
  // The installed hook outlives the test body, so the usual one is put back for the tests that
  // follow.
  guest_hook_install(GuestHook::kEnhGame, enh_hook_game);
}

// The settings' reward rates act on the game's drops through the rule hook:
// the game's EXP rate doubled inside the drop, the AP gained halved.
TEST_F(BattleCommands, TheSettingsRewardRatesActOnTheDrops) {
  game().exp_rate = game().money_rate = game().jp_rate = 100;
  ENEMY_DATA& e = enemy(5, 0);
  e.param4 = 100;
  e.param5 = 40;
  e.param6 = 7;
  tweak_rules_reset_for_tests();
  // The arguments are percentages for experience, money and AP in that order. The money rate stays
  // at 100, so its total of 40 shows that the other two settings do not spill over.
  tweak_reward_rates_set(200, 100, 50);
  testing::internal::CaptureStderr();
  drop_data(5);
  const std::string log = testing::internal::GetCapturedStderr();
  // The rates go back to 100 before the checks, so a failing check cannot leave changed settings
  // for later tests.
  tweak_reward_rates_set(100, 100, 100);
  EXPECT_EQ(battle().exp_won, 200);
  EXPECT_EQ(battle().money_won, 40);
  // 7 at half rate is 3.5, and the fraction is dropped.
  EXPECT_EQ(battle().jp_won, 3);
  // The doubled rate may hold only during the drop; afterwards the game's own value must be back.
  EXPECT_EQ(game().exp_rate, 100);
  EXPECT_EQ(log, "rewards: 0x39c4f8 with exp 200% gil 100% ap 50% (the game's own rates 100 / 100 / 100)\n");
}

TEST_F(BattleCommands, ClsEnemyDefeatedShowsAnEnemyAgain) {
  KelObjCtrl object{};
  // Battler 2 is on side 0 and serves as the counter-case: it keeps both status bits and its
  // object stays hidden. Battler 7 loses 0x80 and keeps 0x40.
  for (int i : {2, 7}) {
    act(i).side = i == 7 ? 1 : 0;
    act(i).status[0] = 0x80 | 0x40;
    act(i).object = guest_addr(&object);
    object.anime.visible = false;
    call(BattleClass_ClsEnemyDefeated, {self(), act_addr(i)});
    EXPECT_EQ(act(i).status[0], i == 7 ? 0x40u : 0xc0u);
    EXPECT_EQ(object.anime.visible, i == 7);
  }
}

// ---- battler rules ----

TEST_F(BattleCommands, CheckEquipFlagLooksAtTheFiveSlotsOfAPartyBattler) {
  game().items[20].equip_flags = 0x4000;
  // Item 21 carries two bits while the cases ask for 0x8000 alone, so a test for equality instead
  // of a shared bit would fail the first row.
  game().items[21].equip_flags = 0x8001;
  struct Case {
    std::string what;
    int16_t equip[5];
    int32_t flags;
    bool in_use;
    int32_t side;
    bool expected;
  };
  const Case cases[] = {
      {"a match in the fifth slot", {0, -1, 0, 0, 21}, 0x8000, true, 0, true},
      {"no shared bit", {20, 0, 0, 0, 0}, 0x8000, true, 0, false},
      {"an id without an item record is an empty slot", {700, 640, 0, 0, 20}, 0x4000, true, 0, true},
      {"an id without an item record alone", {700, 640, 0, 0, 0}, 0xffff, true, 0, false},
      {"an enemy", {21, 0, 0, 0, 0}, 0x8000, true, 1, false},
      {"a record not in use", {21, 0, 0, 0, 0}, 0x8000, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MEMBER_STATUS& m = player(1, 4);
    for (int k = 0; k < 5; ++k) m.equip[k] = c.equip[k];
    // These two writes come after player() and override what it set up, so the equipment is in
    // place and only in_use or side can be the reason for a refusal.
    act(1).in_use = c.in_use ? 1 : 0;
    act(1).side = c.side;
    EXPECT_EQ(call(BattleClass_CheckEquipFlag, {self(), act_addr(1), static_cast<uint32_t>(c.flags)}) & 0xff,
              c.expected ? 1u : 0u);
  }
}

// Each blocking bit is tried alone. The last row sets every bit except the blocking ones
// (0xffffe13f is the complement of 0x1ec0, 0xfffffffd that of 2) and must still allow a command. A
// timer of -3 allows one as well.
TEST_F(BattleCommands, IsBtlActEnableRefusesEachBlockingStatus) {
  struct Case {
    uint32_t word1, word2;
    int32_t timer;
    bool able;
  };
  const Case cases[] = {
      {0, 0, 0, true},
      {0x40, 0, 0, false},
      {0x80, 0, 0, false},
      {0x200, 0, 0, false},
      {0x400, 0, 0, false},
      {0x800, 0, 0, false},
      {0x1000, 0, 0, false},
      {0, 2, 0, false},
      {0, 0, 1, false},
      {0, 0, -3, true},
      {0xffffe13f, 0xfffffffd, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word1 + c.word2 + c.timer);
    act(4).status[0] = c.word1;
    act(4).status[1] = c.word2;
    act(4).magic_status[0] = c.timer;
    EXPECT_EQ(call(BattleClass_IsBtlActEnable, {self(), act_addr(4)}) & 0xff, c.able ? 1u : 0u);
  }
}

// The down result stays between 0 and the full value and the up result between 0 and twice the
// value. So a revision of 150 on 80 gives 0 and 160, and one of -150 gives 80 and 0. The negative
// value in the last row ends at 0 both ways.
TEST_F(BattleCommands, TheRevisionsScaleAPlayersValueWithinTheirBounds) {
  struct Case {
    int32_t revision, value;
    int32_t down, up;
  };
  const Case cases[] = {
      {0, 50, 50, 50},   {25, 200, 150, 250}, {100, 80, 0, 160}, {150, 80, 0, 160},
      {-50, 80, 80, 40}, {-150, 80, 80, 0},   {10, -100, 0, 0},
  };
  MEMBER_STATUS& m = player(2, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.revision);
    m.effect[9] = c.revision;
    EXPECT_EQ(static_cast<int32_t>(
                  call(BattleClass_CalcReviseDown, {self(), act_addr(2), static_cast<uint32_t>(c.value), 9})),
              c.down);
    EXPECT_EQ(
        static_cast<int32_t>(call(BattleClass_CalcReviseUp, {self(), act_addr(2), static_cast<uint32_t>(c.value), 9})),
        c.up);
  }
  // An enemy's value is left as it is.
  enemy(8, 0);
  // The same -100 that becomes 0 for a player comes back as it is, because without a party member
  // neither the percentage nor the floor at 0 applies.
  EXPECT_EQ(
      static_cast<int32_t>(call(BattleClass_CalcReviseDown, {self(), act_addr(8), static_cast<uint32_t>(-100), 9})),
      -100);
}

TEST_F(BattleCommands, TheMagicCostFollowsTheRevisions) {
  struct Case {
    std::string what;
    uint8_t kind, base, category;
    int32_t rev7, rev22, rev23;
    bool enemy;
    int32_t cost;
  };
  // In the row with both revisions at 50, 20 rises to 30 and falls to 15. With revision 7 at 100,
  // a base of 1 falls to 0 and is lifted back to 1; revision 23 at -100 then takes it to 0 for
  // categories 1 and 2, but not for category 3.
  const std::vector<Case> cases = {
      {"base cost", 1, 20, 0, 0, 0, 0, false, 20},
      {"no MP kind", 0, 20, 0, 0, 0, 0, false, 0},
      {"kind 3 costs nothing", 3, 20, 0, 0, 0, 0, false, 0},
      {"cost up then down", 2, 20, 0, 50, 50, 0, false, 15},
      {"cost up capped at double", 1, 20, 0, 0, 300, 0, false, 40},
      {"revision 7 = 100 still costs 1", 1, 1, 0, 100, 0, 0, false, 1},
      {"a free magic stays free", 1, 0, 1, 0, 100, 100, false, 0},
      {"revision 23 = -100, category 1", 1, 1, 1, 100, 0, -100, false, 0},
      {"revision 23 = -100, category 2", 2, 1, 2, 100, 0, -100, false, 0},
      {"revision 23 leaves category 3", 1, 1, 3, 100, 0, -100, false, 1},
      {"revision 23 doubles category 1", 1, 30, 1, 0, 0, 100, false, 60},
      {"an enemy pays the base", 1, 30, 1, 100, 100, 100, true, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_battle();
    MEMBER_STATUS& m = player(0, 1);
    m.effect[7] = c.rev7;
    m.effect[22] = c.rev22;
    m.effect[23] = c.rev23;
    // The member and its revisions stay attached, so the base cost of 30 in that row comes from
    // the side alone.
    if (c.enemy) act(0).side = 1;
    magic(0).param2 = c.kind;
    magic(0).mp_cost = c.base;
    magic(0).category = c.category;
    EXPECT_EQ(cost(0, 0), c.cost);
  }
}

TEST_F(BattleCommands, PayingTheCostTakesMpOnlyWhenThereIsEnough) {
  struct Case {
    uint8_t kind;
    int32_t mp;
    bool paid;
    int32_t mp_after;
  };
  // The cost is 12 for the MP kinds. Exactly 12 MP is enough and leaves 0, and 11 is refused with
  // nothing taken. Kind 0 succeeds with 3 MP untouched, while kind 4 is refused although 30 MP
  // would cover the cost.
  const Case cases[] = {
      {1, 12, true, 0}, {2, 11, false, 11}, {1, 30, true, 18}, {0, 3, true, 3}, {4, 30, false, 30},
  };
  player(3, 0);
  magic(1).mp_cost = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mp);
    magic(1).param2 = c.kind;
    act(3).mp = c.mp;
    // The answer is a bool, so only the low byte of the returned value is compared.
    EXPECT_EQ(call(BattleClass_CalcMagicUseLostValue, {self(), act_addr(3), magic_addr(1)}) & 0xff, c.paid ? 1u : 0u);
    EXPECT_EQ(act(3).mp, c.mp_after);
  }
}

}  // namespace

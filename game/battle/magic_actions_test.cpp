// A cast driven step by step through the dispatcher: the naming with the
// status block, the cost and the item stock, the cast start, the target
// pick with the hit roll and the effect pushed on top, the second effect
// pass on the battlers that took redirected magic, the special kinds
// through the library's byte table, and the effect's flash, fades and
// shakes. Results are read in the battlers' records, the screen layer and
// the effect pool.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/action_entry.h"
#include "game/battle/action_stack_fixture.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_messages.h"
#include "game/battle/magic_rules_fixture.h"
#include "game/battle/screen_effect.h"
#include "game/core/state/items.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

constexpr uint64_t kActionTable = 0x318396, kTargetKinds = 0x3184d0, kSpecialKinds = 0x31852c;
constexpr uint64_t kColourPointer = 0x45ca78, kColours = 0x460000;
constexpr uint64_t kPresetFlash = 0x6f900, kFadeAlphas = 0x6f4c0, kFadeAlphasType3 = 0x6f628;
constexpr uint64_t kTargetShakeStart = 0x6fbc0, kBgShakeStart = 0x6f8f0, kMessageConstant = 0x6f730;
constexpr size_t kActionPhase = kBtlActionCommand + 4, kActionCount = kBtlActionCommand + 8;
constexpr size_t kActionTargetKinds = 1076;

// The test's action ids and the handler entries they select.
enum : int32_t { kMagic = 2, kMagicUse = 11, kEffect = 12, kFollowUp = 14, kSpecialA = 32, kSpecialB = 33 };
// Target kinds: 5 all enemies, 6 the given battler.
enum : int32_t { kAllEnemies = 5, kGiven = 6 };
constexpr int kCaster = 0, kEnemy = 5, kSpell = 3, kItem = 40;
constexpr uint32_t kWaitTimed = 0x2, kWaitEffects = 0x8, kWaitScreen = 0x10, kWaitMessage = 0x100;

// The magic action fields, in the provider's order.
enum ActionField : int {
  kWaitPercent,
  kScriptNumber,
  kWaitEffect,
  kWaitEffectParam,
  kFadeColour,
  kFadeMode,
  kFadeSteps
};

struct Started {
  int effect, variant;
  uint64_t target;
  bool operator==(const Started& o) const { return effect == o.effect && variant == o.variant && target == o.target; }
};
std::ostream& operator<<(std::ostream& os, const Started& s) {
  return os << "{" << s.effect << ", " << s.variant << ", " << s.target << "}";
}

class MagicActionsTest : public ActionStackTest {
 protected:
  void SetUp() override {
    ActionStackTest::SetUp();
    std::array<uint16_t, 34> table{};
    table.fill(20);
    table[kMagic] = 75;
    table[kMagicUse] = 113;
    table[kEffect] = 117;
    table[kFollowUp] = table[kSpecialA] = table[kSpecialB] = 0;  // each pops itself
    image().write(kActionTable, table);
    image().write<uint16_t>(kTargetKinds + 2 * kAllEnemies, 227);
    image().write<uint16_t>(kTargetKinds + 2 * kGiven, 5);
    image().write(kSpecialKinds, std::array<uint8_t, 4>{0, 176, 181, 212});
    image().write<uint64_t>(kColourPointer, image().addr(kColours));
    image().write(kColours, std::array<uint32_t, 3>{0x11223300u, 0x44556600u, 0x77889900u});
    image().write(kPresetFlash, std::array<int32_t, 4>{0x10101000, 0x20202000, 200, 50});
    image().write(kFadeAlphas, std::array<int32_t, 2>{0, 160});
    image().write(kFadeAlphasType3, std::array<int32_t, 2>{0, 255});
    image().write(kTargetShakeStart, std::array<int32_t, 4>{1, 4, 0, 6});
    image().write(kBgShakeStart, std::array<int32_t, 4>{3, 0, 2, 8});
    image().write(kMessageConstant, std::array<int32_t, 2>{-1, 7});
    MagicTables::write(image());
    use_effects(battle_test::numbered_effect_pack(5, 32, 40));
    game().mgc_table = guest_addr(magics_.data());
    game().magic_count = static_cast<int32_t>(magics_.size());
    call(GameClass_SetUseItemBagNo, {game_address(), 0});
    for (int32_t& e : battle().acting) e = -1;
    battle().action_sequence = -1;
    battle().schedule[0] = 2;  // the main state: commands are not blocked
    battle().script_context = -1;
    battle().message_time_unit = 16;
    for (int i = 0; i < kBattlers; ++i) {
      act(i).object = guest_addr(&objects_[i]);
      act(i).side = i < 5 ? 0 : 1;
    }
    caster();
    for (int i : {kEnemy, 6}) {
      act(i).in_use = 1;
      act(i).hp = act(i).max_hp = 500;
    }
    names_ = {"Fire", "Potion", "Ether"};
    MGC_DATA& m = magics_[kSpell];
    m.name = guest_addr(names_[0].c_str());
    m.param2 = 1;  // MP cost kind
    m.mp_cost = 5;
    spell().type(1).flags(0x4).effect_id(2, 5);  // a sure hit with a group effect on the enemies
    cast(1, kSpell, kAllEnemies);
    mark_ = active(GetEfcManager).size();
  }

  // Record 0 a party member of member 0 with a character model that steps
  // forward for its commands.
  void caster() {
    BTLACT& b = act(kCaster);
    b.in_use = 1;
    b.member = at(member(0));
    b.flags[kBtlCharaModel] = 1;
    b.flags[kBtlActMoves] = 1;
    b.mp = b.max_mp = 20;
    b.hp = b.max_hp = 300;
    at(kCaster, kBtlOneShotWait) = 100;
  }
  // The caster's turn entry: a cast of `magic` (for kinds 2-4 the item)
  // with action kind `kind` at target kind `target_kind`.
  void cast(int32_t kind, int32_t magic, int32_t target_kind, int target = -1) {
    at(kCaster, kBtlActionKind) = kind;
    at(kCaster, kBtlActionMagic) = magic;
    at(kCaster, kActionPhase) = 0;
    at(kCaster, kActionCount) = 1;
    at(kCaster, kActionTargetKinds) = target_kind;
    guest_write<uint64_t>(act_addr(kCaster) + kBtlActionTargets, target >= 0 ? act_addr(target) : 0);
  }
  void start(int32_t action = kMagic) { call(BattleClass_SetStartAction, {self(), act_addr(kCaster), w(action), 1}); }
  int32_t step_of() { return action_step(top(kCaster)); }
  int32_t action_of() { return top(kCaster).action; }
  // Steps until the caster's top entry is `action` at `step` (at most 20).
  void run_to(int32_t action, int32_t step_at) {
    for (int k = 0; k < 20 && !(in_table(kCaster) && action_of() == action && step_of() == step_at); ++k) step();
    ASSERT_TRUE(in_table(kCaster));
    ASSERT_EQ(action_of(), action);
    ASSERT_EQ(step_of(), step_at);
  }
  // Steps until the caster has left the acting table; the steps taken.
  int run_out() {
    int k = 0;
    for (; k < 30 && in_table(kCaster); ++k) step();
    EXPECT_FALSE(in_table(kCaster));
    return k;
  }

  MagicBuilder spell(int id = kSpell) { return MagicBuilder(magics_.at(static_cast<size_t>(id))); }
  template <typename T>
  void action_field(int id, ActionField k, T v) {
    const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kMagicActionFields));
    std::memcpy(reinterpret_cast<uint8_t*>(&magics_.at(static_cast<size_t>(id))) + f[k], &v, sizeof v);
  }
  ITEM_DATA& item(int id = kItem) { return game().items[id]; }
  int32_t& stock(int id = kItem) { return game().item_count[0][id]; }
  // The item's own magic (kind 2) and its magics of kinds 3 and 4.
  void item_magics(int id, uint16_t own, uint16_t kind3, uint16_t kind4) {
    const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kMagicActionFields));
    const int32_t* u = guest_ptr<int32_t>(battle_role(BattleRole::kItemUseMagicFields));
    uint8_t* p = reinterpret_cast<uint8_t*>(&item(id));
    std::memcpy(p + f[7], &own, 2);
    std::memcpy(p + u[0], &kind3, 2);
    std::memcpy(p + u[1], &kind4, 2);
  }

  ScreenEffectWork& layer() { return *reinterpret_cast<ScreenEffectWork*>(battle().screen_effect[0]); }
  TopMessageWork& message() { return *top_message_of(self()); }
  std::string message_text() { return battle().top_message; }

  // The effects started since SetUp (or since the last mark()).
  std::vector<Started> started() {
    std::vector<Started> out;
    const std::vector<uint64_t> all = active(GetEfcManager);
    for (size_t k = mark_; k < all.size(); ++k) {
      const KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(all[k]);
      const int length = static_cast<int>(e->efc_data.effect_length) - 1000;
      out.push_back({length / 100, length % 100, e->target_obj});
    }
    return out;
  }
  void mark() { mark_ = active(GetEfcManager).size(); }
  uint64_t object(int i) { return guest_addr(&objects_[i]); }

  std::array<KelObjCtrl, kBattlers> objects_{};
  std::array<MGC_DATA, 32> magics_{};
  std::array<std::string, 3> names_;
  size_t mark_ = 0;
};

// The whole cast of a party member on all enemies: the name with its icon,
// the cost, the cast start, the wait words, the pushed target pick and
// effect, the attacker records and the result requests, and the end.
TEST_F(MagicActionsTest, APartyMemberCastsOnAllEnemies) {
  action_field<int16_t>(kSpell, kWaitPercent, 50);
  action_field<int16_t>(kSpell, kWaitEffect, 3);
  action_field<uint8_t>(kSpell, kWaitEffectParam, 9);
  at(kCaster, kBtlOneShotWait) = 81;
  at(kCaster, kBtlActionCommand) = 7;
  start();
  battle().wait_flags = 0;
  EXPECT_TRUE(step());  // 0 and 1 at once with a model
  EXPECT_EQ(step_of(), 2);
  EXPECT_EQ(message_text(), "Fire");
  EXPECT_EQ(message().timer, -1);
  EXPECT_EQ(message().icon, 106);
  EXPECT_EQ(act(kCaster).mp, 15);
  EXPECT_EQ(objects_[kCaster].anime.anime_id, 0);
  EXPECT_EQ(at(kCaster, kBtlOneShotWait), 40);
  EXPECT_EQ(at(kCaster, kBtlWaitEffectBank), 1);
  EXPECT_EQ(at(kCaster, kBtlWaitEffectBank + 4), 2);
  EXPECT_EQ(at(kCaster, kBtlWaitEffectBank + 8), 9);
  EXPECT_EQ(started(), (std::vector<Started>{{3, 0, 0}})) << "the cast start of type 1";
  EXPECT_NE(battle().wait_flags & kWaitEffects, 0u);

  step();
  ASSERT_EQ(action_of(), kMagicUse);
  EXPECT_EQ(act(kCaster).action_index, 1);
  EXPECT_EQ(action_step(act(kCaster).action_stack[0]), 100) << "the cast resumes at its end steps";
  mark();
  step();
  ASSERT_EQ(action_of(), kEffect) << "the targets picked, the effect pushed";
  EXPECT_EQ(action_step(act(kCaster).action_stack[1]), 2);
  EXPECT_EQ(battle().target_count, 2);
  EXPECT_EQ(battle().work_count, 2);
  for (int i : {kEnemy, 6}) EXPECT_EQ(act(i).status[2] & 0x1, 0x1u) << "hit " << i;
  step();
  EXPECT_EQ(step_of(), 1);
  step();
  EXPECT_EQ(step_of(), 100);
  EXPECT_EQ(started(), (std::vector<Started>{{4, 4, object(kEnemy)}})) << "one group effect";
  run_to(kMagicUse, 100);
  EXPECT_EQ(act(kCaster).action_index, 1) << "no second pass without redirected targets";
  step();
  for (int i : {kEnemy, 6}) {
    EXPECT_EQ(guest_read<uint64_t>(act_addr(i) + kBtlLastAttacker), act_addr(kCaster));
    EXPECT_EQ(at(i, kBtlAttackerCommand), 7);
    EXPECT_EQ(at(i, kBtlAttackerCommand + 4), kSpell);
  }
  EXPECT_EQ(step_of(), 200);
  battle().action_flags[0] = battle().action_flags[4] = 0;
  step();
  EXPECT_EQ(battle().action_flags[0], 1);
  EXPECT_EQ(battle().action_flags[4], 1);
  EXPECT_EQ(step_of(), 201);
  step();
  ASSERT_EQ(action_of(), kMagic);
  EXPECT_EQ(step_of(), 100);
  EXPECT_EQ(run_out(), 2);
  EXPECT_EQ(battle().top_message_shown, 1) << "the name stays up";
}

// The checks before the cost: which casts fail, which pay, which are free.
TEST_F(MagicActionsTest, StatusBlocksAndTheCost) {
  struct Case {
    const char* name;
    uint32_t s0, s3;
    uint8_t type, flags;
    int32_t mp;
    int32_t script;
    int32_t side;
    int32_t want_step;  // after the first step
    int32_t want_mp;
  };
  const Case cases[] = {
      {"paid", 0, 0, 1, 0, 20, -1, 0, 2, 15},
      {"too little MP", 0, 0, 1, 0, 4, -1, 0, 400, 4},
      {"silenced and blocked by silence", 0x8, 0, 1, 0x20, 20, -1, 0, 100, 20},
      {"silenced, type 17 is not blocked", 0x8, 0, 17, 0x20, 20, -1, 0, 2, 15},
      {"silenced, not blocked by silence", 0x8, 0, 1, 0, 20, -1, 0, 2, 15},
      {"altered without the allowing flag", 0x20, 0, 17, 0, 20, -1, 0, 100, 20},
      {"altered with the allowing flag", 0x20, 0, 1, 0x40, 20, -1, 0, 2, 15},
      {"a fusion is paid by its parts", 0, 0x8000000, 1, 0, 0, -1, 0, 2, 0},
      {"an enemy pays nothing", 0, 0, 1, 0, 20, -1, 1, 2, 20},
      {"inside a script: no block, no cost", 0x8, 0, 1, 0x20, 20, 0, 0, 2, 20},
      {"inside a script: an enemy's blocked magic", 0x8, 0, 1, 0x20, 20, 0, 1, 100, 20},
      {"inside a script: an enemy's usable magic", 0x8, 0, 1, 0, 20, 0, 1, 2, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t& e : battle().acting) e = -1;
    act(kCaster).action_index = -1;
    act(kCaster).status[0] = c.s0;
    act(kCaster).status[3] = c.s3;
    act(kCaster).mp = c.mp;
    act(kCaster).side = c.side;
    spell().type(c.type).magic_flags(c.flags);
    battle().script_context = c.script;
    start();
    step();
    EXPECT_EQ(step_of(), c.want_step);
    EXPECT_EQ(act(kCaster).mp, c.want_mp);
  }
  battle().script_context = -1;
  act(kCaster).side = 0;
}

// Too little MP: the cast gesture, message 269 for 40 frames with the
// library's icon and its hold, then the end steps without an effect.
TEST_F(MagicActionsTest, TooLittleMpShowsMessage269) {
  act(kCaster).mp = 3;
  start();
  step();
  ASSERT_EQ(step_of(), 400);
  battle().wait_flags = 0;
  step();
  EXPECT_EQ(message_text(), "m269");
  EXPECT_EQ(message().timer, 40);
  EXPECT_EQ(message().icon, 7);
  EXPECT_EQ(battle().wait_flags & kWaitMessage, kWaitMessage);
  EXPECT_EQ(objects_[kCaster].anime.anime_id, 8);
  EXPECT_EQ(step_of(), 100);
  EXPECT_EQ(act(kCaster).mp, 3);
  mark();
  EXPECT_EQ(run_out(), 2);
  EXPECT_TRUE(started().empty());
}

// Items: named by themselves (kind 2) or by their magic (3, 4), the stock or
// a hand, the consumption by the use flags, the blocked command.
TEST_F(MagicActionsTest, ItemsAreNamedCheckedAndConsumed) {
  struct Case {
    const char* name;
    int32_t kind;
    uint16_t use_flags, weapon_flags;
    int32_t stock;
    int16_t hand;
    bool blocked;
    int32_t side;
    int32_t want_step, want_stock, want_magic, want_icon;
    const char* want_text;
    uint32_t want_btl_flags;
  };
  const Case cases[] = {
      {"consumed", 2, 0x10, 0, 2, 0, false, 0, 2, 1, 6, 2 * 3 + 58, "Potion", 0},
      {"not consumed without use flag 0x10", 2, 0, 0, 1, 0, false, 0, 2, 1, 6, 2 * 3 + 58, "Potion", 0},
      {"in a hand with none in stock", 2, 0x10, 0, 0, kItem, false, 0, 2, 0, 6, 2 * 3 + 58, "Potion", 0},
      {"none in stock and not in a hand", 2, 0x10, 0, 0, 0, false, 0, 500, 0, 6, 2 * 3 + 58, "Potion", 0},
      {"a weapon action item", 2, 0, 0x40, 1, 0, false, 0, 2, 1, 6, 2 * 3 + 58, "Potion", 0x2},
      {"kind 3 casts its magic, named by it", 3, 0x10, 0, 1, 0, false, 0, 2, 0, 7, -1, "Ether", 0},
      {"kind 4 casts its second magic", 4, 0x10, 0, 1, 0, false, 0, 2, 0, kSpell, -1, "Fire", 0},
      {"an enemy's item is neither checked nor consumed", 2, 0x10, 0, 1, 0, false, 1, 2, 1, 6, 2 * 3 + 58, "Potion", 0},
      {"a blocked command consumes nothing", 2, 0x10, 0, 1, 0, true, 0, 100, 1, 6, 2 * 3 + 58, "Potion", 0},
  };
  magics_[7].name = guest_addr(names_[2].c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t& e : battle().acting) e = -1;
    act(kCaster).action_index = -1;
    battle().action_word = 0;
    item() = ITEM_DATA{};
    item().name = guest_addr(names_[1].c_str());
    item().kind = 3;
    item().use_flags = c.use_flags;
    item().equip_flags = c.weapon_flags;
    item_magics(kItem, 6, 7, kSpell);
    stock() = c.stock;
    member(0).equip[0] = 0;
    member(0).equip[1] = c.hand;
    battle().schedule[0] = c.blocked ? 1 : 2;
    act(kCaster).side = c.side;
    cast(c.kind, kItem, kAllEnemies);
    start();
    step();
    EXPECT_EQ(step_of(), c.want_step);
    EXPECT_EQ(stock(), c.want_stock);
    EXPECT_EQ(at(kCaster, kBtlActionItem), kItem);
    EXPECT_EQ(at(kCaster, kBtlActionMagic), c.want_magic);
    EXPECT_EQ(message_text(), c.want_text);
    EXPECT_EQ(message().icon, c.want_icon);
    EXPECT_EQ(battle().action_word & 0x2, c.want_btl_flags);
    EXPECT_EQ(act(kCaster).mp, 20) << "an item costs no MP";
    if (c.want_step == 2) {
      EXPECT_EQ(objects_[kCaster].anime.anime_id, 8) << "the item gesture of a battler that steps forward";
      EXPECT_EQ(battle().wait_flags & kWaitTimed, kWaitTimed);
    }
  }
  battle().schedule[0] = 2;
  act(kCaster).side = 0;
}

// Ids without records end through the end steps before anything is named
// or consumed.
TEST_F(MagicActionsTest, IdsWithoutRecordsEndTheCast) {
  struct Case {
    const char* name;
    int32_t kind, id;
  };
  const Case cases[] = {
      {"no magic id", 1, 0},
      {"a magic id past the table", 1, 500},
      {"an item id past the items", 2, 700},
      {"an item whose magic has no record", 3, kItem},
  };
  item_magics(kItem, 6, 400, 400);
  stock() = 1;
  item().use_flags = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t& e : battle().acting) e = -1;
    act(kCaster).action_index = -1;
    battle().top_message_shown = 0;
    cast(c.kind, c.id, kAllEnemies);
    start();
    mark();
    EXPECT_LE(run_out(), 3);
    EXPECT_EQ(battle().top_message_shown, 0);
    EXPECT_EQ(stock(), 1);
    EXPECT_EQ(act(kCaster).mp, 20);
    EXPECT_TRUE(started().empty());
  }
}

// A monster flashes its palettes and waits 6 frames before the cast start;
// without a model it shows no cast start effect.
TEST_F(MagicActionsTest, AMonsterFlashesBeforeItsCast) {
  act(kCaster).flags[kBtlCharaModel] = 0;
  start();
  battle().wait_count = 0;
  battle().wait_flags = 0;
  step();
  EXPECT_EQ(step_of(), 1);
  EXPECT_EQ(battle().wait_count, 6);
  EXPECT_EQ(battle().wait_flags, kWaitTimed);
  step();
  EXPECT_EQ(step_of(), 2);
  EXPECT_EQ(act(kCaster).mp, 15);
  EXPECT_TRUE(started().empty());
}

// Kind 1 with special kind 5: targets, hits and damage at once, no cast.
TEST_F(MagicActionsTest, AMagicAppliedAtOnce) {
  spell().special(5);
  start();
  step();
  EXPECT_EQ(step_of(), 100);
  EXPECT_EQ(battle().target_count, 2);
  for (int i : {kEnemy, 6}) EXPECT_EQ(act(i).status[2] & 0x1, 0x1u);
  EXPECT_EQ(act(kCaster).mp, 20);
  EXPECT_EQ(battle().top_message_shown, 0);
  EXPECT_EQ(run_out(), 2);
  EXPECT_TRUE(started().empty());
}

// No target left: 8 frames of timed wait, then the end steps, no effect.
TEST_F(MagicActionsTest, NoTargetLeftWaitsAndEnds) {
  act(kEnemy).in_use = act(6).in_use = 0;
  start();
  run_to(kMagicUse, 0);
  battle().wait_count = 0;
  battle().wait_flags = 0;
  mark();
  step();
  EXPECT_EQ(battle().wait_count, 8);
  EXPECT_EQ(battle().wait_flags & kWaitTimed, kWaitTimed);
  EXPECT_EQ(action_of(), kMagicUse);
  EXPECT_EQ(step_of(), 100);
  EXPECT_TRUE(started().empty());
  run_out();
  EXPECT_TRUE(started().empty());
}

// Both enemies reflect onto party member 1 (a decoy): the first effect
// shows on the reflecting pair, the second pass plays on member 1 once for
// each of them.
TEST_F(MagicActionsTest, ABattlerTakingTwoRedirectedMagicsGetsTheEffectTwice) {
  spell().flags(0x5).effect_id(0, 2).effect_id(2, 0);  // reflectable sure hit, a single-target effect
  spell(21).effect_id(0, 9);                           // the redirect effect of the first pass
  act(1).in_use = 1;
  act(1).status[1] = 1u << 25;  // the decoy the random pick takes
  for (int i : {kEnemy, 6}) act(i).status[1] = 0x20;
  start();
  run_to(kEffect, 0);
  for (int i : {kEnemy, 6}) {
    EXPECT_EQ(act(i).status[2] & 0x4, 0x4u);
    EXPECT_EQ(battle().substitutes[i - kEnemy], act_addr(1));
  }
  run_to(kMagicUse, 2);
  mark();
  step();
  ASSERT_EQ(action_of(), kEffect) << "the second pass";
  EXPECT_EQ(battle().work_count, 2);
  EXPECT_EQ(battle().work_targets[0], act_addr(1));
  EXPECT_EQ(battle().work_targets[1], act_addr(1));
  run_to(kMagicUse, 100);
  EXPECT_EQ(started(), (std::vector<Started>{{4, 1, object(1)}, {4, 1, object(1)}}));
  step();
  EXPECT_EQ(guest_read<uint64_t>(act_addr(1) + kBtlLastAttacker), act_addr(kCaster)) << "the receiver records it";
}

// The screen layer of the effect: the preset flash, a fade of colour
// entry 2 with the alphas of the magic's type; mode 2 keeps the layer's
// flags and does not hold the battle; the end fades the layer out.
TEST_F(MagicActionsTest, FlashAndFadesOfTheBackgroundLayer) {
  struct Case {
    const char* name;
    uint16_t effect_flags;
    uint8_t type, colour, mode, fade_steps;
    int32_t want_flags;
    std::array<int32_t, 6> want;  // colours, alphas, remaining, duration
    uint32_t want_hold;
    int32_t end_flags;
    std::array<int32_t, 3> end;  // alpha from, alpha to, remaining
  };
  const Case cases[] = {
      {"preset flash", 0x1, 1, 0, 0, 0, 0x33, {0x10101000, 0x20202000, 200, 50, 5, 5}, kWaitScreen, 0x3, {200, 0, 5}},
      {"fade", 0, 1, 2, 1, 7, 0x33, {0x44556600, 0x44556600, 0, 160, 7, 7}, kWaitScreen, 0x3, {160, 0, 7}},
      {"fade of type 3", 0, 3, 2, 1, 7, 0x33, {0x44556600, 0x44556600, 0, 255, 7, 7}, kWaitScreen, 0x3, {255, 0, 7}},
      {"fade mode 2 keeps the flags", 0, 1, 3, 2, 9, 0x3f, {0x77889900, 0x77889900, 0, 160, 9, 9}, 0, 0x3, {160, 0, 9}},
      {"a fade needs all three bytes", 0, 1, 3, 0, 9, 0x38, {1, 1, 1, 1, 2, 3}, 0, 0x8, {1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int32_t& e : battle().acting) e = -1;
    act(kCaster).action_index = -1;
    spell().effect_flags(c.effect_flags).type(c.type);
    action_field<uint8_t>(kSpell, kFadeColour, c.colour);
    action_field<uint8_t>(kSpell, kFadeMode, c.mode);
    action_field<uint8_t>(kSpell, kFadeSteps, c.fade_steps);
    layer() = ScreenEffectWork{0x38, 1, 1, 1, 1, 2, 3, 0, 0, 0, 0};
    battle().work_count = 1;
    battle().work_targets[0] = act_addr(kEnemy);
    battle().wait_flags = 0;
    start(kEffect);
    step();
    EXPECT_EQ(step_of(), 1);
    EXPECT_EQ(layer().flags, c.want_flags);
    const ScreenEffectWork& l = layer();
    EXPECT_EQ((std::array<int32_t, 6>{l.colour_from, l.colour_to, l.alpha_from, l.alpha_to, l.remaining, l.duration}),
              c.want);
    EXPECT_EQ(battle().wait_flags & kWaitScreen, c.want_hold);
    step();
    EXPECT_EQ(step_of(), 100);
    battle().wait_flags = 0;
    step();
    EXPECT_EQ(layer().flags, c.end_flags);
    EXPECT_EQ((std::array<int32_t, 3>{l.alpha_from, l.alpha_to, l.remaining}), c.end);
    EXPECT_EQ(battle().wait_flags & kWaitScreen, kWaitScreen);
    step();
    EXPECT_EQ(layer().flags, 0);
    EXPECT_FALSE(in_table(kCaster));
  }
}

// Effect flag 0x200: the target and background shakes start from the
// library's words with the shown targets marked, and stop at the end
// (the target shake's counter kept).
TEST_F(MagicActionsTest, TheShakeOfTargetsAndBackground) {
  spell().effect_flags(0x200);
  battle().work_count = 2;
  battle().work_targets[0] = act_addr(kEnemy);
  battle().work_targets[1] = act_addr(6);
  act(kEnemy).status[2] = 0x10;  // a result to show
  act(6).status[2] = 0;
  start(kEffect);
  step();
  battle().battle_shake[5] = 9;
  battle().bg_shake[5] = 9;
  step();
  EXPECT_EQ((std::array<int32_t, 7>{1, 4, 0, 6, 0, 0, 2}),
            (std::array<int32_t, 7>{battle().battle_shake[0], battle().battle_shake[1], battle().battle_shake[2],
                                    battle().battle_shake[3], battle().battle_shake[4], battle().battle_shake[5],
                                    battle().battle_shake[6]}));
  EXPECT_EQ(
      (std::array<int32_t, 7>{3, 0, 2, 8, 0, 0, 3}),
      (std::array<int32_t, 7>{battle().bg_shake[0], battle().bg_shake[1], battle().bg_shake[2], battle().bg_shake[3],
                              battle().bg_shake[4], battle().bg_shake[5], battle().bg_shake[6]}));
  EXPECT_EQ(act(kEnemy).shake_follow, 1);
  EXPECT_EQ(act(6).shake_follow, 0);
  battle().battle_shake[5] = 4;
  step();
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(battle().battle_shake[k], k == 5 ? 4 : 0) << k;
    EXPECT_EQ(battle().bg_shake[k], 0) << k;
  }
  EXPECT_EQ(act(kEnemy).shake_follow, 0);
}

// A cancelled cast (status1 bit 31) and an empty target list.
TEST_F(MagicActionsTest, TheEffectEndsAtOnceOrSkipsTheTargets) {
  act(kCaster).status[1] = 0x80000000u;
  start(kEffect);
  step();
  EXPECT_FALSE(in_table(kCaster));
  act(kCaster).status[1] = 0;
  battle().work_count = 0;
  start(kEffect);
  step();
  EXPECT_EQ(step_of(), 100);
}

// The special kinds 10-13 through the library's table (entries 0, 176, 181,
// 212 as the test writes it).
TEST_F(MagicActionsTest, SpecialKindsThroughTheLibraryTable) {
  // Kind 10: action 32 first, then the normal target pick; the top message
  // closes at the end.
  spell().special(10);
  at(kCaster, kBtlActionKind) = 0;
  start(kMagicUse);
  step();
  EXPECT_EQ(action_of(), kSpecialA);
  EXPECT_EQ(battle().action_word & 0x20000, 0x20000u);
  EXPECT_EQ(action_step(act(kCaster).action_stack[0]), 1);
  battle().top_message_shown = 1;
  step();  // 32 pops itself
  step();
  EXPECT_EQ(action_of(), kEffect);
  run_out();
  EXPECT_EQ(battle().top_message_shown, 0);

  // Kind 11: action 33, then the end steps.
  battle().action_word = 0;
  spell().special(11);
  start(kMagicUse);
  step();
  EXPECT_EQ(action_of(), kSpecialB);
  EXPECT_EQ(action_step(act(kCaster).action_stack[0]), 200);

  // Kind 12: enemies marked to come back return with full HP.
  for (int32_t& e : battle().acting) e = -1;
  act(kCaster).action_index = -1;
  spell().special(12);
  act(7).in_use = 1;
  act(7).status[0] = 0x80;
  act(7).status[2] = 0x4000000;
  act(7).hp = 0;
  act(7).max_hp = 321;
  act(8).in_use = 1;
  act(8).status[0] = 0x80;
  act(8).hp = 0;
  act(8).max_hp = 99;
  battle().wait_count = 0;
  start(kMagicUse);
  step();
  EXPECT_EQ(act(7).hp, 321);
  EXPECT_EQ(act(7).status[0] & 0x80, 0u) << "returned to the fight";
  EXPECT_EQ(act(8).hp, 0) << "not marked to come back";
  EXPECT_EQ(battle().wait_count, 10);
  EXPECT_EQ(step_of(), 200);

  // Kind 13: the targets marked as hit without a roll.
  act(7).in_use = act(8).in_use = 0;
  for (int32_t& e : battle().acting) e = -1;
  act(kCaster).action_index = -1;
  spell().special(13);
  for (int i : {kEnemy, 6}) {
    act(i).status[2] = 0;
    at(i, kBtlHitFlags) = 0;
  }
  start(kMagicUse);
  step();
  EXPECT_EQ(step_of(), 200);
  EXPECT_EQ(battle().work_count, 2);
  for (int i : {kEnemy, 6}) {
    EXPECT_EQ(act(i).status[2], 0x1u);
    EXPECT_EQ(at(i, kBtlHitFlags), 0x10);
  }
}

TEST_F(MagicActionsTest, ASpecialKindNamingNoHandlerStopsTheProgram) {
  image().write<uint8_t>(kSpecialKinds + 3, 99);
  spell().special(13);
  start(kMagicUse);
  EXPECT_EXIT(step(), testing::ExitedWithCode(1), "FATAL");
}

// Special kind 6 pushes action 14 after the effect; a magic id below 1
// ends the target pick at once.
TEST_F(MagicActionsTest, SpecialKind6AndNoMagic) {
  spell().special(6);
  start(kMagicUse);
  run_to(kMagicUse, 100);
  step();
  EXPECT_EQ(action_of(), kFollowUp);
  EXPECT_EQ(action_step(act(kCaster).action_stack[0]), 200);

  for (int32_t& e : battle().acting) e = -1;
  act(kCaster).action_index = -1;
  at(kCaster, kBtlActionMagic) = 0;
  start(kMagicUse);
  step();
  EXPECT_FALSE(in_table(kCaster));
}

// A magic with a battle script number pushes no target pick.
TEST_F(MagicActionsTest, AScriptedMagicPushesNoTargetPick) {
  action_field<int16_t>(kSpell, kScriptNumber, 3);
  start();
  step();
  step();
  EXPECT_EQ(action_of(), kMagic);
  EXPECT_EQ(act(kCaster).action_index, 0);
  EXPECT_EQ(step_of(), 100);
}

}  // namespace

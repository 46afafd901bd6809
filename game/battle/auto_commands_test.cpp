// The usability of a command ability and of a magic, the forced attack under
// a control status, and auto battle's repeat of the remembered command or
// its attack.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "game/battle/auto_commands.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/turn_flow_fixture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/bscript_builder.h"
#include "support/rand_script.h"

namespace {

using turn_fields::kCommandFlags;
using turn_fields::kCommandKind;
using turn_fields::kCostKind;
using turn_fields::kItemList;
using turn_fields::kListFlags;
using turn_fields::kMagicFlags;
using turn_fields::kMagicType;
using turn_fields::kTargetFlags;
using turn_fields::kWeaponKinds;

// Byte offset of the ability list inside a battler's record. Entries are 32-bit ids, so entry k
// lies at 692 + 4k.
constexpr size_t kCommandAbilities = 692;

// Gives each test two attack abilities to tell apart: 5 aims at one enemy and 6, through target
// flag 8, at all of them. The derived auto battle fixture builds on the same abilities and
// helpers.
class AutoCommandsTest : public TurnFlowTest {
 protected:
  void SetUp() override {
    TurnFlowTest::SetUp();
    command_set<uint8_t>(5, kCommandKind, 1);  // ability 5: the attack
    command_set<uint8_t>(6, kCommandKind, 1);  // ability 6: an attack too, on all enemies
    command_set<uint8_t>(6, kTargetFlags, 8);
    for (int i = 0; i < 3; ++i) {
      objects_[i].anchor_width = 40.0f;
      objects_[i].anchor_height = 40.0f;
    }
  }
  // Battler i's command abilities (ended by -1).
  void abilities(int i, std::initializer_list<int32_t> ids) {
    // The terminator goes right after the last id, so {2, 6, 5} fills entries 0 to 2 and puts -1
    // in entry 3. Ids left from a longer list stay in memory behind it.
    int k = 0;
    for (int32_t id : ids) at(i, kCommandAbilities + 4 * static_cast<size_t>(k++)) = id;
    at(i, kCommandAbilities + 4 * static_cast<size_t>(k)) = -1;
  }
  // Member i's set ability slots (SetBtlPlayerAbility lists them).
  void slots(int m, std::initializer_list<int16_t> ids) {
    // Only the listed slots and the count are written. Going from {5, 4} to {5} leaves 4 in slot
    // 1, and the count of 1 is what takes it out of the set.
    int16_t k = 0;
    for (int16_t id : ids) member(m).slot[k++] = id;
    member(m).slot_count = k;
  }
  // Enemy i standing at x with its scene object.
  void standing_enemy(int i, int32_t x, int k) {
    // The battler index i and the object index k are separate because enemies are numbered 5 to 7
    // here, while there are only three scene objects.
    fighter(i);
    act(i).base_x = x;
    act(i).base_y = 100;
    act(i).object = guest_addr(&objects_[k]);
  }
  // Asks one of the two usability checks, which both take the battle, the battler and an id, and
  // turns the answer into a bool.
  bool use(GuestFn fn, int i, int32_t id) { return yes(fn, {self(), act_addr(i), static_cast<uint32_t>(id)}); }

  // Battlers hold the guest addresses of these objects, so they belong to the fixture and live as
  // long as the test does.
  std::array<KelObjCtrl, 3> objects_{};
};

// The block mask is matched against the status word and the weapon mask against the kinds of the
// items in both hands, one bit per kind. A weapon mask of 0 asks for no weapon, so the plain case
// passes with empty hands.
TEST_F(AutoCommandsTest, WhenACommandAbilityIsUsable) {
  game().items[7].kind = 7;   // a bow
  game().items[8].kind = 20;  // kind 20: admitted by bit 15
  game().items[9].kind = 3;
  struct Case {
    const char* name;
    // Both masks are signed 16-bit values and are widened with their sign. -0x8000 becomes
    // 0xffff8000, which is why it matches status bit 0x10000, and why as a weapon mask it admits
    // kind 20 through bit 20.
    int16_t block, kinds;
    // Flag 0x800 limits the chain: under status bit 0x80000 a count of 2 still passes and 3 does
    // not. Without that status bit the count is not looked at, so 3 passes.
    uint16_t flags;
    std::function<void()> set;
    bool usable;
  } cases[] = {
      {"plain", 0, 0, 0, [] {}, true},
      {"blocked by status0", 0x20, 0, 0, [this] { st(1, 1) |= 0x20; }, false},
      {"a block not present", 0x20, 0, 0, [this] { st(1, 1) |= 0x10; }, true},
      {"sign-extended block", -0x8000, 0, 0, [this] { st(1, 1) |= 0x10000; }, false},
      {"chain count 2", 0, 0, 0x800, [this] { st(1, 2) |= 0x80000, timer(1, 19) = 2; }, true},
      {"chain count 3", 0, 0, 0x800, [this] { st(1, 2) |= 0x80000, timer(1, 19) = 3; }, false},
      {"chain count 3 outside the chain", 0, 0, 0x800, [this] { timer(1, 19) = 3; }, true},
      {"a bow in the other hand", 0, 1 << 7, 0, [this] { act(1).hand_item[1] = 7; }, true},
      {"the wrong weapon", 0, 1 << 3, 0, [this] { act(1).hand_item[1] = 7; }, false},
      {"empty hands", 0, 1 << 7, 0, [] {}, false},
      {"bit 15 admits kinds 16-31", 0, -0x8000, 0, [this] { act(1).hand_item[0] = 8; }, true},
      {"an item without a record", 0, 1 << 0, 0, [this] { act(1).hand_item[0] = 900; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fighter(1);
    // Both hands start empty in each case, so a case that names only one hand cannot pass through
    // an item left in the other.
    act(1).hand_item[0] = act(1).hand_item[1] = 0;
    block_set(2, c.block);
    command_set<int16_t>(2, kWeaponKinds, c.kinds);
    command_set<uint16_t>(2, kCommandFlags, c.flags);
    // Runs after the hands are emptied, or the case's own weapon would be wiped before the check.
    c.set();
    EXPECT_EQ(use(BattleClass_IsAbilityUse, 1, 2), c.usable);
  }
  // An id with no command record is answered with false, not treated as an ability without
  // restrictions.
  EXPECT_FALSE(use(BattleClass_IsAbilityUse, 1, 99)) << "no record";
}

// Two status bits work in opposite ways. 0x8 refuses a magic that has flag 0x20, while 0x20
// refuses a magic that lacks flag 0x40. Type 17 is exempt from the first rule but not from the
// second.
TEST_F(AutoCommandsTest, WhenAMagicIsUsable) {
  struct Case {
    const char* name;
    uint8_t type, flags;
    uint32_t status0;
    bool usable;
  } cases[] = {
      {"plain", 1, 0, 0, true},
      {"0x8 blocks flag 0x20", 1, 0x20, 0x8, false},
      {"type 17 despite 0x8", 17, 0x20, 0x8, true},
      {"0x20 needs flag 0x40", 1, 0, 0x20, false},
      {"0x20 with flag 0x40", 1, 0x40, 0x20, true},
      {"type 17 under 0x20", 17, 0, 0x20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fighter(1);
    st(1, 1) = c.status0;
    magic_set<uint8_t>(3, kMagicType, c.type);
    magic_set<uint8_t>(3, kMagicFlags, c.flags);
    EXPECT_EQ(use(BattleClass_IsMagicUse, 1, 3), c.usable);
  }
  EXPECT_FALSE(use(BattleClass_IsMagicUse, 1, 99)) << "no record";
}

// Kind 0 costs nothing, so 0 MP is enough. For kind 1 a cost of 10 is met by exactly 10 MP and
// missed by 9. An unknown kind such as 3 is refused however much MP there is.
TEST_F(AutoCommandsTest, TheMagicCostByKind) {
  fighter(1);
  magic_[3].mp_cost = 10;
  struct Case {
    uint8_t kind;
    int32_t mp;
    bool enough;
  } cases[] = {{0, 0, true}, {1, 10, true}, {1, 9, false}, {2, 10, true}, {3, 99, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.kind} << " " << c.mp);
    magic_set<uint8_t>(3, kCostKind, c.kind);
    act(1).mp = c.mp;
    EXPECT_EQ(yes(BattleClass_IsMagicCostEnough, {self(), act_addr(1), magic_addr(3)}), c.enough);
  }
}

// The forced attack of the two control statuses, and the turn script
// otherwise.
TEST_F(AutoCommandsTest, TheForcedAttackUnderAControlStatus) {
  // The draw decides under 0x400: 6999 gives target kind 2, and 7000 moves on to the attack
  // itself. There the first attack in the list counts: {2, 6, 5} skips 2, which is no attack, and
  // takes 6 for kind 5, while {5, 6} takes 5 for kind 6. 0x200 alone gives kind 4 with no battler,
  // even when the attack is 6.
  struct Case {
    const char* name;
    uint32_t status0;
    // -1 means that no draw is scripted, as 0x200 alone decides without one.
    int32_t draw;
    std::initializer_list<int32_t> list;
    int32_t kind;
    bool self_target;
  } cases[] = {
      {"0x400, 6999", 0x400, 6999, {5}, 2, true},
      {"0x400, 7000", 0x400, 7000, {5}, 6, true},
      {"0x200 alone", 0x200, -1, {6}, 4, false},
      {"both, 7000, an all-enemies attack", 0x600, 7000, {2, 6, 5}, 5, true},
      {"both, 7000, the first attack single", 0x600, 7000, {5, 6}, 6, true},
      {"both, 6999", 0x600, 6999, {6}, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fighter(1);
    st(1, 1) = c.status0;
    abilities(1, c.list);
    // The menu is opened for this same battler so that its closing can be seen.
    battle().menu_open = 1;
    battle().menu_battler = act_addr(1);
    // A stale count of 2 makes the later check for 1 prove that the forced attack rewrites it.
    input(1).count = 2;
    RandScript rand;
    if (c.draw >= 0) rand.draw(9999, c.draw);
    EXPECT_TRUE(yes(BattleClass_CheckPlayerAutoCommand, {self(), act_addr(1)}));
    EXPECT_EQ(battle().menu_open, 0) << "its menu closes";
    EXPECT_EQ(input(1).target_kinds[0], c.kind);
    EXPECT_EQ(input(1).targets[0], c.self_target ? act_addr(1) : 0);
    EXPECT_EQ(input(1).count, 1);
    EXPECT_EQ(input(1).command, 1);
  }
}

// The answer then depends on the battler's script id: -1 gives false, and 0 runs script 0 and
// gives true. True therefore does not imply that a command was entered, since this script's run
// leaves the command at 0.
TEST_F(AutoCommandsTest, WithoutAControlStatusTheTurnScriptDecides) {
  bscript::Script turn_script;
  turn_script.body = {0};
  use_scripts(bscript::build({{&turn_script}}));
  fighter(1);
  at(1, kBtlScriptId) = -1;
  EXPECT_FALSE(yes(BattleClass_CheckPlayerAutoCommand, {self(), act_addr(1)}));
  at(1, kBtlScriptId) = 0;
  EXPECT_TRUE(yes(BattleClass_CheckPlayerAutoCommand, {self(), act_addr(1)}));
  EXPECT_EQ(battle().script_context, 0);
  EXPECT_EQ(input(1).command, 0) << "no command set";
}

// Adds a complete remembered command that auto battle can repeat as it stands. Each test then
// spoils one condition and looks at whether the command or the attack comes out.
class AutoBattleTest : public AutoCommandsTest {
 protected:
  void SetUp() override {
    AutoCommandsTest::SetUp();
    // Kept apart from SetUp so that the case loops can call it again and put back the memory,
    // slots, MP and learned magics that the case before changed.
    prepare();
  }
  // Member 1 with its attack (5) and a magic command (4) set, remembering a
  // double cast of magics 1 and 2 on enemies; three enemies standing.
  void prepare() {
    battle().auto_battle = 1;
    fighter(1);
    member(1).id = 1;
    // The x positions do not follow the battler numbers: 6 stands furthest right at 300, then 7 at
    // 200 and 5 at 100. A target picked by number would be 5, so expecting 6 tests the order by
    // position.
    standing_enemy(5, 100, 0);
    standing_enemy(6, 300, 1);
    standing_enemy(7, 200, 2);
    // Command 4 casts from a magic list; magics 1 and 2 learned and cheap.
    command_set<uint16_t>(4, kListFlags, 1);
    // Cleared first because the loop only adds bits. Magics 1 and 2 set bits 1 and 2, giving 0x06,
    // and a case later removes magic 2 with ~4.
    member(1).use_magic[0] = 0;
    // One case gives magic 2 flag 0x20, which would stay in the record for the cases after it.
    magic_set<uint8_t>(2, kMagicFlags, 0);
    for (int m : {1, 2}) {
      member(1).use_magic[0] |= static_cast<uint8_t>(1u << m);
      magic_set<uint8_t>(m, kCostKind, 1);
      magic_[static_cast<size_t>(m)].mp_cost = 10;
    }
    // Covers both casts at 10 MP each. The case with 9 MP cannot pay for even one.
    act(1).mp = 20;
    // The attack is set beside the magic command so that the fallback has an ability to use.
    slots(1, {5, 4});
    MemberCommandMemory& mem = memory(1);
    mem.command = 4;
    mem.input_kind = 1;
    mem.count = 2;
    mem.ids[0] = 1;
    mem.ids[1] = 2;
    mem.target_kinds[0] = mem.target_kinds[1] = 4;
    mem.target_battlers[0] = 7;
    mem.target_battlers[1] = 9;  // not listed: the first listed
    mem.target_ids[0] = 3;
  }
  // True when auto battle has entered a command, be it the remembered one or the fallback, so the
  // tests read the input to tell which.
  bool auto_mode() { return yes(BattleClass_SetAutoModeCommand, {self(), act_addr(1)}); }
};

// The command is copied entry by entry, but each target is looked up again among the battlers
// listed now. Battler 7 is still there and is kept. Battler 9 is not, so the second magic goes to
// the first one listed, battler 6 at x 300.
TEST_F(AutoBattleTest, RepeatsATwoMagicCommandWhileBothAreCastable) {
  ASSERT_TRUE(auto_mode());
  const BattleCommandInput& in = input(1);
  EXPECT_EQ(in.command, 4);
  EXPECT_EQ(in.count, 2);
  EXPECT_EQ(in.kind, 1);
  EXPECT_EQ(in.ids[0], 1);
  EXPECT_EQ(in.ids[1], 2);
  EXPECT_EQ(in.target_ids[0], 3);
  EXPECT_EQ(in.targets[0], act_addr(7)) << "the remembered battler, still listed";
  EXPECT_EQ(in.targets[1], act_addr(6)) << "the first listed: the right-most enemy";
}

// The repeat is all or nothing. Several cases spoil only the second magic, and the first is still
// not cast alone: the whole command gives way to a single attack on the first listed enemy.
TEST_F(AutoBattleTest, AnyEntryNoLongerPossibleFallsBackToTheAttack) {
  struct Case {
    const char* name;
    std::function<void()> set;
  } cases[] = {
      {"too little MP", [this] { act(1).mp = 9; }},
      {"the second not learned", [this] { member(1).use_magic[0] &= ~4; }},
      {"the second blocked",
       [this] {
         // Status 0x8 refuses a magic only when it has flag 0x20, so the flag is set on magic 2
         // and the second entry is the one refused.
         st(1, 1) |= 0x8;
         magic_set<uint8_t>(2, kMagicFlags, 0x20);
       }},
      {"an id without a record", [this] { memory(1).ids[1] = 99; }},
      {"a negative count", [this] { memory(1).count = -1; }},
      {"the command not set", [this] { slots(1, {5}); }},
      {"no remembered command", [this] { memory(1).command = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the case's change, as it rewrites the very fields the cases alter.
    prepare();
    c.set();
    ASSERT_TRUE(auto_mode());
    const BattleCommandInput& in = input(1);
    EXPECT_EQ(in.command, 1);
    EXPECT_EQ(in.count, 1);
    EXPECT_EQ(in.kind, 0);
    EXPECT_EQ(in.target_kinds[0], 4);
    EXPECT_EQ(in.targets[0], act_addr(6));
  }
}

// A remembered item command (ability 8 on an item list) is repeated while
// the item still suits the command and is in the bag, or, for an entry
// marked equipped, in one of the two hands.
TEST_F(AutoBattleTest, RepeatsAnItemCommandWhileTheItemIsAtHand) {
  // One count per item id. The game is given this vector's guest address, so it has to keep its
  // size for the whole test.
  std::vector<int32_t> bag(kItemCount, 0);
  // The bag and the hands are separate sources. An entry marked equipped passes with an empty bag
  // when the hand holds item 30, and fails with three in the bag when the hand holds 31.
  struct Case {
    const char* name;
    int32_t id;
    uint8_t equipped;
    int32_t in_bag;
    int16_t hand;    // the member's equip[1]
    uint16_t suits;  // the item's use flags
    bool repeated;
  } cases[] = {
      {"one in the bag", 30, 0, 1, 0, 0x4, true},
      {"the bag empty", 30, 0, 0, 0, 0x4, false},
      {"not for this command", 30, 0, 5, 0, 0x40, false},
      {"equipped, in the second hand", 30, 1, 0, 30, 0x4, true},
      {"equipped, not in a hand", 30, 1, 3, 31, 0x4, false},
      {"an id without a record", 700, 0, 0, 0, 0x4, false},
  };
  KelObjCtrl own{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare();
    act(1).object = guest_addr(&own);  // a party battler to be listed
    // The attack stays set next to the item command, so a refused repeat ends in command 1 and not
    // in the fallback used without an attack.
    slots(1, {5, 8});
    // A list (bit 0) of the items usable in battle (bit 8: use flag 0x4).
    command_set<uint16_t>(8, kListFlags, 0x101);
    command_set<uint8_t>(8, kItemList, 1);
    std::fill(bag.begin(), bag.end(), 0);
    bag[30] = c.in_bag;
    game().bag_counts = guest_addr(bag.data());
    game().items[30].use_flags = c.suits;
    // The first hand holds another item, so only the second hand can match item 30.
    member(1).equip[0] = 12;
    member(1).equip[1] = c.hand;
    MemberCommandMemory& mem = memory(1);
    mem.command = 8;
    mem.input_kind = 2;
    mem.count = 1;
    mem.ids[0] = static_cast<int16_t>(c.id);
    mem.equip_flags[0] = c.equipped;
    mem.target_kinds[0] = 0;
    mem.target_battlers[0] = 1;
    ASSERT_TRUE(auto_mode());
    const BattleCommandInput& in = input(1);
    EXPECT_EQ(in.command, c.repeated ? 8 : 1);
    EXPECT_EQ(in.kind, c.repeated ? 2 : 0);
    EXPECT_EQ(in.count, 1);
    if (c.repeated) {
      EXPECT_EQ(in.ids[0], c.id);
      EXPECT_EQ(in.entry_flags[0], c.equipped);
      EXPECT_EQ(in.target_kinds[0], 0);
      EXPECT_EQ(in.targets[0], act_addr(1)) << "the remembered battler of the party's list";
    } else {
      EXPECT_EQ(in.target_kinds[0], 4);
      EXPECT_EQ(in.targets[0], act_addr(6));
    }
  }
  // The vector ends with this test, and the game must not keep its address.
  game().bag_counts = 0;
}

// With nothing to repeat, the first choice is the attack: kind 4 with the first listed enemy, or
// kind 5 with no battler for the all-enemies one. When no enemy can be listed the battler itself
// becomes the target, and without an attack ability command 3 is entered on itself with kind 9.
TEST_F(AutoBattleTest, TheAttackFallbacks) {
  struct Case {
    const char* name;
    std::function<void()> set;
    int32_t command, kind;
    int target;  // -1 no battler
  } cases[] = {
      {"a single attack", [] {}, 1, 4, 6},
      {"an all-enemies attack", [this] { slots(1, {6}); }, 1, 5, -1},
      {"no enemy listed",
       [this] {
         for (int i : {5, 6, 7}) st(i, 1) |= 0x80;
       },
       1, 4, 1},
      {"no attack ability",
       [this] {
         slots(1, {4, 2});
       },
       3, 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare();
    // Forgetting the command sends each case straight to the fallback.
    memory(1).command = -1;
    c.set();
    ASSERT_TRUE(auto_mode());
    const BattleCommandInput& in = input(1);
    EXPECT_EQ(in.command, c.command);
    EXPECT_EQ(in.target_kinds[0], c.kind);
    EXPECT_EQ(in.targets[0], c.target >= 0 ? act_addr(c.target) : 0);
  }
}

// The open menu is the witness here: with auto battle off the call returns false before it closes
// the menu or writes a command.
TEST_F(AutoBattleTest, OffItChangesNothing) {
  battle().auto_battle = 0;
  battle().menu_open = 1;
  battle().menu_battler = act_addr(1);
  EXPECT_FALSE(auto_mode());
  EXPECT_EQ(battle().menu_open, 1);
  EXPECT_EQ(input(1).command, 0);
}

}  // namespace

namespace {

// Under the random-ability state the abilities are drawn once from the
// member's selection list (a draw of one taken already is made again), then
// listed with the two fixed commands 3 and 4 after them.
TEST_F(AutoCommandsTest, RandomAbilitiesAreDrawnOnce) {
  // Ability a leads to command 7 + a, so abilities 3, 4 and 5 give commands 10, 11 and 12. The
  // distinct numbers show in which order the abilities were drawn.
  std::vector<PASSIVEABILITY_DATA> passives(8, PASSIVEABILITY_DATA{});
  for (int a : {3, 4, 5}) passives[static_cast<size_t>(a)].command = static_cast<uint8_t>(7 + a);
  game().passive_ability_data = guest_addr(passives.data());
  game().passive_ability_count = static_cast<int32_t>(passives.size());
  fighter(1);
  member(1).id = 1;
  member(1).learn_ability[0] = 0x38;  // abilities 3, 4 and 5
  st(1, 4) |= 0x40000000;
  {
    // Lives in its own block so that this script is gone before the empty one below takes over.
    RandScript rand;
    // Draws index the selection list {3, 4, 5}. 1 takes ability 4, the next 1 is taken already and
    // is drawn again as 0 for ability 3, the next 0 is again a repeat, and 2 takes ability 5. The
    // commands come out as 11, 10, 12.
    rand.draw(3, 1).draw(3, 1).draw(3, 0).draw(3, 0).draw(3, 2);
    call(BattleClass_SetBtlPlayerAbility, {self(), act_addr(1)});
  }
  auto listed = [&] {
    std::vector<int32_t> ids;
    // Six entries cover the three drawn commands, the two fixed ones and the closing -1.
    for (int k = 0; k < 6; ++k) ids.push_back(at(1, kCommandAbilities + 4 * static_cast<size_t>(k)));
    return ids;
  };
  EXPECT_EQ(listed(), (std::vector<int32_t>{11, 10, 12, 3, 4, -1}));
  EXPECT_EQ(at(1, 688), 3) << "the fixed commands are not counted";
  // This bit records that the draw has been made, and the second call below relies on it.
  EXPECT_EQ(st(1, 4) & 0x20000000u, 0x20000000u);
  RandScript none;  // drawn already: no draw, the same list
  call(BattleClass_SetBtlPlayerAbility, {self(), act_addr(1)});
  EXPECT_EQ(listed(), (std::vector<int32_t>{11, 10, 12, 3, 4, -1}));
}

}  // namespace

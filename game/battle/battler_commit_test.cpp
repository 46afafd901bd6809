// The commit of a hit record: HP and MP with their bounds, kill outright,
// revival, the removal and addition of status bits, the element shift, the
// end of petrification, the enhancements' hook; the field magic's
// activation at the game's palette control; standby, the acting table, the
// timers and the wait effect.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_timers_fixture.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/palette_ctrl.h"
#include "game/engine/scene/efc_ctrl.h"
#include "runtime/enh_hook_game.h"
#include "runtime/guest_hooks.h"
#include "support/rand_script.h"

namespace {

// Bits 7 and 6 of status word 0, the two that the commit treats specially: with either one still
// set at the end, the battler does not go back to standby.
constexpr uint32_t kDead = 0x80, kStone = 0x40;
// Each amount has a pending word with its running total right behind it. The commit adds the
// pending HP to the total, applies the total and leaves the pending word at 0.
constexpr size_t kHitHpTotal = kBtlHitHp + 4, kHitMp = kBtlHitHp + 8, kHitMpTotal = kBtlHitHp + 12;
// The A words are the bits to remove and the B words the bits to add, again pending first and
// total second. Tests that go through the commit fill the pending word; those that call
// BattleClass_ClsStatus or BattleClass_AddStatus directly fill the total, because no commit has
// merged the two for them.
constexpr size_t kHitA = kBtlHitStatus, kHitATotal = kBtlHitStatus + 4, kHitB = kBtlHitStatus + 8,
                 kHitBTotal = kBtlHitStatus + 12;

class BattlerCommitTest : public BattlerTimersTest {
 protected:
  // Four zeroed magic records are installed, so ids 0 to 3 have a record while the 600 and 900
  // used further down lie past the count. The acting table is filled with -1 because 0 would name
  // battler 0.
  void SetUp() override {
    BattlerTimersTest::SetUp();
    magic_.assign(4, MGC_DATA{});
    game().mgc_table = guest_addr(magic_.data());
    game().magic_count = static_cast<int32_t>(magic_.size());
    for (int32_t& e : battle().acting) e = -1;
  }
  // The result is a bool, so only the low byte of the returned register counts and the rest is
  // masked off.
  bool commit(int i) { return (call(BattleClass_ReflectionDamageOne, {self(), act_addr(i)}) & 0xff) != 0; }
  // Unsigned access to a battler field by its byte offset, for bit masks that are compared without
  // a sign.
  uint32_t& word(int i, size_t offset) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(&act(i)) + offset);
  }
  // Magic m's effect kind, value and time and its element bits.
  void magic(int m, int16_t kind, int16_t value, int16_t time, uint8_t elements) {
    // The record is rewritten in place, because the game's table points straight at this vector's
    // storage. Growing magic_ after SetUp would leave that pointer dangling, and m has to stay
    // within 0 to 3.
    MGC_DATA& r = magic_[static_cast<size_t>(m)];
    r.value[1] = static_cast<uint16_t>(kind);
    r.value[4] = static_cast<uint16_t>(value);
    r.value[5] = static_cast<uint16_t>(time);
    r.param6 = elements;
  }
  std::vector<MGC_DATA> magic_;
};

// The HP change is the pending amount plus the earlier total: 50 - 20 - 5 gives 25, and 90 + 30
// stops at the maximum of 100. A negative sum also sets flag 0x200 and counts one hit; a gain does
// neither. MP has the same bounds: 30 + 90 ends at 100 and 30 - 50 at 0.
TEST_F(BattlerCommitTest, HpAndMpFollowTheirTotalsWithinTheirBounds) {
  struct Case {
    const char* name;
    int32_t hp, hit_hp, total_hp, override_hp;
    bool override_set;
    int32_t mp, hit_mp;
    int32_t want_hp, want_mp;
    uint32_t hit_flags;
    int32_t hit_count;
  };
  const Case cases[] = {
      {"a total of 0 touches nothing", 50, 0, 0, 7, true, 30, 0, 50, 30, 0, 0},
      {"a loss", 50, -20, -5, 0, false, 30, 0, 25, 30, 0x200, 1},
      {"a loss below 1 is 0", 50, -80, 0, 0, false, 30, 0, 0, 30, 0x200, 1},
      {"a gain is capped", 90, 30, 0, 0, false, 30, 0, 100, 30, 0, 0},
      {"the override replaces the sum", 50, -10, 0, 77, true, 30, 0, 77, 30, 0x200, 1},
      {"MP below 0 is 0", 50, 0, 0, 0, false, 30, -50, 50, 0, 0, 0},
      {"MP above the maximum", 50, 0, 0, 0, false, 30, 90, 50, 100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The losing rows each expect a hit count of 1, so a row depends on battler() handing out a
    // record without the counts of the row before.
    BTLACT& b = battler(1, c.hp);
    b.mp = c.mp;
    at(1, kBtlHitHp) = c.hit_hp;
    at(1, kHitHpTotal) = c.total_hp;
    at(1, kHitMp) = c.hit_mp;
    at(1, kBtlHpOverride) = c.override_hp;
    byte(1, kBtlHpOverrideSet) = c.override_set ? 1 : 0;
    commit(1);
    EXPECT_EQ(b.hp, c.want_hp);
    EXPECT_EQ(b.mp, c.want_mp);
    EXPECT_EQ(at(1, kBtlHitHp), 0);
    EXPECT_EQ(at(1, kHitHpTotal), c.hit_hp + c.total_hp);
    EXPECT_EQ(at(1, kHitMpTotal), c.hit_mp);
    EXPECT_EQ(word(1, kBtlHitFlags), c.hit_flags);
    EXPECT_EQ(at(1, kBtlHitCount), c.hit_count);
    // The override is used up only when the sum is not 0. In the first row the sum is 0, so the 7
    // is not applied and its set flag stays; in the fifth row 77 replaces what would have been 40,
    // and the flag is cleared.
    const bool touched = c.hit_hp + c.total_hp != 0;
    EXPECT_EQ(byte(1, kBtlHpOverrideSet), touched ? 0 : (c.override_set ? 1 : 0));
    // The row that ends at 0 HP is left out, since a battler without HP does not return to action
    // 16.
    if (c.want_hp > 0) {
      EXPECT_EQ(b.action_stack[0].action, 16) << "back to standby";
    }
  }
}

// Bit 16 of status word 2 overrides the whole record: the gain of 40 HP, the loss of 10 MP and the
// added bit 2 are all dropped. HP goes to 0, the death bit is set and the count of living enemies
// falls from 1 to 0.
TEST_F(BattlerCommitTest, KillOutrightIgnoresTheRestOfTheHit) {
  BTLACT& b = battler(6, 50);
  at(6, kBtlHitHp) = 40;
  at(6, kHitMp) = -10;
  word(6, kHitB) = 0x4;
  b.status[2] = 1u << 16;
  battle().enemies_alive = 1;
  EXPECT_TRUE(commit(6));
  EXPECT_EQ(b.hp, 0);
  EXPECT_EQ(b.mp, 100);
  EXPECT_EQ(b.status[0] & 0x4, 0u);
  EXPECT_EQ(b.status[0] & kDead, kDead);
  EXPECT_EQ(battle().enemies_alive, 0);
}

// A revived member gets q + Rand(q) HP with q = maxHp / 16, and never less than 1. For 160 that is
// 10 plus 0 to 9, so 10 to 19; for 15, q is 0 and the result is 1. Bit 31 of status word 2, or
// being an enemy, gives the full 160 with no draw.
TEST_F(BattlerCommitTest, RevivalRestoresSomeHpAndNothingElseOfTheRemoval) {
  struct Case {
    const char* name;
    int i;
    int32_t max;
    uint32_t w2;
    int32_t draw_n, draw;  // -1 no draw
    int32_t want;
  };
  const Case cases[] = {
      {"maxHp 15: q 0 (Rand(0) draws nothing), at least 1", 1, 15, 0, -1, 0, 1},
      {"maxHp 160: 10 + Rand(10), low", 1, 160, 0, 10, 0, 10},
      {"maxHp 160: high", 1, 160, 0, 10, 9, 19},
      {"full HP by the bit", 1, 160, 0x80000000u, -1, 0, 160},
      {"an enemy at full HP", 6, 160, 0, -1, 0, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BTLACT& b = battler(c.i, 0, c.max);
    b.status[0] = kDead | 0x4 | 0x1;
    b.status[2] = c.w2;
    // Two ordinary bits are removed along with death, to show that the revival path leaves all
    // three in place. It is the commit that clears the death bit later, once it sees HP.
    word(c.i, kHitATotal) = kDead | 0x4 | 0x1;
    RandScript rand;
    if (c.draw_n >= 0) rand.draw(c.draw_n, c.draw);
    call(BattleClass_ClsStatus, {self(), act_addr(c.i)});
    EXPECT_EQ(b.hp, c.want);
    EXPECT_EQ(b.status[0], kDead | 0x5u) << "nothing else of the removal, not even death's bit";
  }
  // Through the commit the battler comes back.
  BTLACT& r = battler(1, 0, 15);
  // The maximum is 15 again, so the revival inside the commit needs no scripted draw and gives
  // exactly 1 HP.
  r.status[0] = kDead;
  word(1, kHitA) = kDead;
  EXPECT_TRUE(commit(1));
  EXPECT_EQ(r.hp, 1);
  EXPECT_EQ(r.status[0] & kDead, 0u);
  EXPECT_EQ(r.action_stack[0].action, 16);
  // A removal of death that leaves 0 HP does not bring back.
  BTLACT& b = battler(1, 0, 160);
  b.status[0] = kDead;
  // The pending removal is bit 2 alone, so no HP is restored; the battler stays at 0 HP with its
  // death bit, and the commit returns false.
  word(1, kHitA) = 0x4;
  EXPECT_FALSE(commit(1));
  EXPECT_EQ(b.status[0], kDead);
}

// Bits 0 and 1 exclude each other, and bit 1 wins whichever comes first. Bits 4 and 5 are toggles:
// adding one that is already set takes it off, and a change either way raises bit 14 of status
// word 2. Removing bit 6 takes bit 8 along, so 0x140 becomes 0.
TEST_F(BattlerCommitTest, StatusBitsAreRemovedAndAdded) {
  struct Case {
    const char* name;
    uint32_t before, remove, add;
    uint32_t after;
    uint32_t w2_after;  // bit 14: transformation changed
  };
  const Case cases[] = {
      {"adding 1 over 0 leaves 1", 0x1, 0, 0x2, 0x2, 0},
      {"adding 0 over 1 changes nothing", 0x2, 0, 0x1, 0x2, 0},
      {"removing 0 removes 1 as well", 0x3, 0x1, 0, 0, 0},
      {"toggle 4 on", 0, 0, 0x10, 0x10, 1u << 14},
      {"toggle 4 off", 0x10, 0, 0x10, 0, 1u << 14},
      {"toggle 5 off", 0x20, 0, 0x20, 0, 1u << 14},
      {"removing 4", 0x10, 0x10, 0, 0, 1u << 14},
      {"plain bits", 0, 0, 0x600c, 0x600c, 0},
      {"removing stone takes the slow stone too", 0x140, 0x40, 0, 0, 0},
      {"only bits the battler has are removed", 0x4, 0x2004, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BTLACT& b = battler(1);
    b.status[0] = c.before;
    // The removal runs before the addition, in two direct calls, so the totals are set here by
    // hand.
    word(1, kHitATotal) = c.remove;
    word(1, kHitBTotal) = c.add;
    call(BattleClass_ClsStatus, {self(), act_addr(1)});
    EXPECT_EQ(call(BattleClass_AddStatus, {self(), act_addr(1)}) & 0xff, 0u);
    EXPECT_EQ(b.status[0] & 0xffffu, c.after);
    EXPECT_EQ(b.status[2] & (1u << 14), c.w2_after);
    // Timer 10 is set to five quarters of the battler's own timer, rounded down, whenever bit 0 or
    // 1 is in the addition. This holds for the second row too, where the status word itself does
    // not change.
    if (c.add & 0x3) {
      EXPECT_EQ(timer(1, 10), static_cast<int32_t>(call(BattleClass_CalcMyTimer, {self(), act_addr(1)})) * 5 / 4);
    }
  }
  // Bits 9 and 10 in one hit: only the forward position's turns.
  BTLACT& b = battler(1);
  word(1, kHitB) = 0x600;
  RandScript rand;
  // The one draw is Rand(3) giving 2, so timer 34 gets 8 + 2 - 1 = 9 turns, while timer 35 stays
  // at 0 although bit 9 is set as well.
  rand.draw(3, 2);
  commit(1);
  EXPECT_EQ(b.status[0] & 0x600, 0x600u);
  EXPECT_EQ(timer(1, 34), 8 + 2 - 1);
  EXPECT_EQ(timer(1, 35), 0);
  rand.expect_done();
  // Bit 9 alone, the battler its own last attacker.
  battler(2);
  guest_write<uint64_t>(act_addr(2) + kBtlLastAttacker, act_addr(2));
  word(2, kHitB) = 0x200;
  commit(2);
  EXPECT_EQ(timer(2, 35), 9);
  // Bits 11 and 12 start their gauges.
  battler(3);
  // Bit 12 goes with timer 31 and bit 11 with timer 33, as the call with 0x800 in the last test
  // shows. Timer 5 starts at a quarter of the battler's own timer.
  word(3, kHitB) = 0x1800;
  commit(3);
  EXPECT_EQ(timer(3, 31), -25600);
  EXPECT_EQ(timer(3, 33), -25600);
  EXPECT_EQ(timer(3, 5), static_cast<int32_t>(call(BattleClass_CalcMyTimer, {self(), act_addr(3)})) / 4);
  // Removing them clears the gauges.
  word(3, kHitA) = 0x1800;
  word(3, kHitATotal) = 0;
  word(3, kHitBTotal) = 0;
  word(3, kHitB) = 0;
  commit(3);
  EXPECT_EQ(act(3).status[0] & 0x1800, 0u);
  EXPECT_EQ(timer(3, 31), 0);
  EXPECT_EQ(timer(3, 5), 0);
  // Stone on a member, HP 0 on an enemy; a dead battler gets nothing.
  BTLACT& m = battler(1);
  word(1, kHitB) = kStone;
  commit(1);
  EXPECT_EQ(m.status[0] & kStone, kStone);
  BTLACT& e = battler(6);
  word(6, kHitB) = kStone;
  // Petrifying an enemy counts as defeating it, so there has to be one living enemy to take off
  // the count. The member above just keeps the stone bit.
  battle().enemies_alive = 1;
  commit(6);
  EXPECT_EQ(e.status[0] & kDead, kDead) << "no HP left";
  BTLACT& d = battler(2, 0);
  d.status[0] = kDead;
  word(2, kHitB) = 0x4;
  commit(2);
  EXPECT_EQ(d.status[0], kDead);
}

TEST_F(BattlerCommitTest, AddingBitThreeEndsASustainedFieldMagic) {
  BTLACT& b = battler(1);
  // The bits and the field magic id are all set beforehand, so the zeros checked after the commit
  // show that adding bit 3 cleared them.
  b.status[1] = (1u << 21) | (1u << 28);
  b.status[3] = 1u << 20;
  at(1, kBtlFieldMagicId) = 3;
  at(1, 1592) = 7;
  word(1, kHitB) = 0x8;
  commit(1);
  EXPECT_EQ(b.status[1] & ((1u << 21) | (1u << 28)), 0u);
  EXPECT_EQ(b.status[3] & (1u << 20), 0u);
  EXPECT_EQ(at(1, kBtlFieldMagicId), 0);
}

TEST_F(BattlerCommitTest, TheElementShiftIsUsedUpAndInstalled) {
  // Timer 30 counts the uses left and timer 28 holds the mode. One use is taken per commit: 3
  // becomes 2 and the mode stays, while 1 becomes 0 and 0 becomes -1, both of which clear the
  // mode.
  for (int32_t uses : {1, 0, 3}) {
    SCOPED_TRACE(uses);
    BTLACT& b = battler(1);
    timer(1, 28) = 2;
    timer(1, 30) = uses;
    // Bit 12 of status word 2 marks that the shift was used in this hit; the commit clears it
    // after taking the use.
    b.status[2] = 1u << 12;
    commit(1);
    EXPECT_EQ(timer(1, 28), uses <= 1 ? 0 : 2);
    EXPECT_EQ(timer(1, 30), uses - 1);
    EXPECT_EQ(b.status[2] & (1u << 12), 0u);
  }
  struct Case {
    int16_t kind;
    int32_t mode;
  };
  // The effect kind selects the mode: 6 gives 2, 8 gives 4, and another kind such as 4 gives 0.
  // The elements, the 5 uses and bit 22 of status word 1 are set in all three cases, even with
  // mode 0.
  for (const Case& c : {Case{6, 2}, Case{8, 4}, Case{4, 0}}) {
    SCOPED_TRACE(c.kind);
    magic(2, c.kind, 5, 0, 0x12);
    battler(1);
    at(1, kBtlElementShiftMagicId) = 2;
    commit(1);
    EXPECT_EQ(timer(1, 28), c.mode);
    EXPECT_EQ(timer(1, 29), 0x12);
    EXPECT_EQ(timer(1, 30), 5);
    EXPECT_NE(act(1).status[1] & (1u << 22), 0u);
  }
  // An id without a record installs nothing.
  battler(1);
  at(1, kBtlElementShiftMagicId) = 600;
  commit(1);
  EXPECT_EQ(act(1).status[1] & (1u << 22), 0u);
  EXPECT_EQ(timer(1, 30), 0);
}

TEST_F(BattlerCommitTest, PetrificationBeforeAndAfterTheCommit) {
  // Still petrified: no timed statuses, no shift, no standby.
  magic(2, 6, 5, 0, 0x1);
  BTLACT& b = battler(1);
  b.status[0] = kStone;
  // Bit 1 selects status 1, whose time is entry 1 of the array, 4 bytes in. If it were applied the
  // gauge rate would become 24, so the 16 expected below shows that it was held back.
  word(1, kBtlHitMagicStatusBits) = 0x2;
  at(1, kBtlHitMagicStatusTimes + 4) = 3;
  at(1, kBtlElementShiftMagicId) = 2;
  at(1, kBtlHitHp) = -5;
  EXPECT_FALSE(commit(1));
  EXPECT_EQ(b.atb_rate, 16);
  EXPECT_EQ(timer(1, 28), 0);
  EXPECT_EQ(b.action_busy, 0);
  // The stone removed: pose cleared, gauge restarted, standby.
  b.status[0] = kStone;
  word(1, kHitA) = kStone;
  at(1, 1592) = 4;
  // A value other than 0, so that the restart of the gauge can be seen in the result.
  b.atb_count = 99;
  EXPECT_TRUE(commit(1));
  EXPECT_EQ(b.status[0] & kStone, 0u);
  EXPECT_EQ(at(1, 1592), 0);
  EXPECT_EQ(b.atb_count, 0);
  EXPECT_EQ(b.action_stack[0].action, 16);
  // Not petrified: the timed statuses of the hit apply.
  BTLACT& c = battler(2);
  word(2, kBtlHitMagicStatusBits) = 0x2;  // status 1: rate 24
  at(2, kBtlHitMagicStatusTimes + 4) = 3;
  commit(2);
  EXPECT_EQ(c.atb_rate, 24);
}

// The enhancements' hook cancels a loss by zeroing the pending words.
uint64_t cancel_site = 0;
// The hook gets the battler's address in x1. It zeroes two pairs of words, the HP amount and the
// added status bits, each with its total, so that neither the loss nor the death bit is left for
// the commit to apply.
int32_t cancel_loss(GuestContext* ctx, uint64_t site) {
  cancel_site = site;
  const uint64_t b = ctx->x[1];
  guest_write<int32_t>(b + 200, 0);
  guest_write<int32_t>(b + 204, 0);
  guest_write<uint32_t>(b + 224, 0);
  guest_write<uint32_t>(b + 228, 0);
  return 0;
}

TEST_F(BattlerCommitTest, TheHookMayCancelALoss) {
  guest_hook_install(GuestHook::kEnhGame, cancel_loss);
  BTLACT& b = battler(1, 50);
  at(1, kBtlHitHp) = -60;
  // The hit would kill in two ways, by 60 HP against 50 and by the death bit itself. The hook has
  // to cancel both for the status word to stay 0.
  word(1, kHitB) = kDead;
  commit(1);
  EXPECT_EQ(cancel_site, 0x3a2904u);
  EXPECT_EQ(b.hp, 50);
  EXPECT_EQ(b.status[0], 0u);
  // The hook is global, so the regular one is put back before the test ends. The same loss of 60
  // then kills, which shows that the earlier survival was the hook's doing.
  guest_hook_install(GuestHook::kEnhGame, enh_hook_game);
  at(1, kBtlHitHp) = -60;
  commit(1);
  EXPECT_EQ(b.status[0] & kDead, kDead);
}

TEST_F(BattlerCommitTest, TheFieldMagicFlashesTheBackgroundAtThePaletteControl) {
  magic(3, 0, 25, 2, 0x5);  // elements 0 and 2
  background_loaded(true);
  palette_reset_slot(at(game().palette_ctrl), 12);
  battle().magic_damage_word = 3;
  // A wait shorter than the flash: the call raises 4 to 10, the length of the palette event.
  battle().wait_count = 4;
  call(BattleClass_CalcActivateParam, {self(), 1});
  EXPECT_EQ(battle().field_element[0], 0x5);
  EXPECT_EQ(battle().field_element[1], 25);
  // The magic's time of 2 is stored in timer units, multiplied by 16.
  EXPECT_EQ(battle().field_element[2], kUnit * 2 * 16);
  EXPECT_EQ(battle().magic_damage_word, 0);
  EXPECT_EQ(battle().bg_fade, 1);
  EXPECT_EQ(battle().wait_count, 10);
  EXPECT_NE(battle().wait_flags & 0x2u, 0u);
  // The slot as the two events made directly leave it: element i takes
  // colour 7 - i of the table.
  const PaletteWork made = game().palette_ctrl.slot[12];
  EXPECT_EQ(made.event_kind, 1);
  EXPECT_EQ(made.length, 10);
  const uint64_t palette = at(game().palette_ctrl);
  palette_reset_slot(palette, 12);
  // Elements 0 and 2 of the mask 0x5 take colours 7 - 0 = 7 and 7 - 2 = 5, and the events are made
  // in the order of the elements.
  for (uint32_t colour : {colours_[7], colours_[5]})
    call(PaletteCtrlClass_SetPaletteEvent, {palette, 12, 1, colour, 128, 10, 0, 0});
  EXPECT_EQ(std::memcmp(&made, &game().palette_ctrl.slot[12], sizeof made), 0);

  // Nothing pending: nothing changes, even with the wait asked for.
  battle().wait_flags = 0;
  // The count is cleared as well, so that a wait started without a pending magic would show.
  battle().wait_count = 0;
  battle().bg_fade = 0;
  call(BattleClass_CalcActivateParam, {self(), 1});
  EXPECT_EQ(battle().wait_flags, 0u);
  EXPECT_EQ(battle().wait_count, 0);
  EXPECT_EQ(battle().bg_fade, 0);
  // Without the background loaded only the fade flag is set; an id without
  // a record is dropped.
  background_loaded(false);
  game().palette_ctrl.slot[12].event_kind = 0;
  battle().magic_damage_word = 3;
  call(BattleClass_CalcActivateParam, {self(), 0});
  EXPECT_EQ(game().palette_ctrl.slot[12].event_kind, 0);
  EXPECT_EQ(battle().bg_fade, 1);
  EXPECT_EQ(battle().wait_flags, 0u);
  // Id 900 is past the four records. The pending id is still cleared, but the field's element mask
  // keeps its old 0x40.
  battle().magic_damage_word = 900;
  battle().field_element[0] = 0x40;
  call(BattleClass_CalcActivateParam, {self(), 1});
  EXPECT_EQ(battle().magic_damage_word, 0);
  EXPECT_EQ(battle().field_element[0], 0x40);
}

TEST_F(BattlerCommitTest, StandbyActingTableTimersAndTheWaitEffect) {
  BTLACT& b = battler(1);
  // One 64-bit constant holds two 32-bit values, low half first: 0x64 = 100 goes to the damage
  // rate and 5 to the word after it.
  image().write<uint64_t>(kDeathReset, 0x0000000500000064ull);
  // The two flags start at the opposite of the values expected, so that both writes can be seen.
  byte(1, kBtlRuleFlags + 1) = 0;
  byte(1, kBtlRuleFlags + 2) = 1;
  // With all bits set, the result is the mask of what standby keeps. Status word 1 loses bits 10,
  // 12 to 15, 30 and 31.
  b.status[1] = 0xffffffffu;
  b.status[3] = 0xffffffffu;
  at(1, kBtlActionCommand) = 9;
  at(1, kBtlActionMagic) = 4;
  at(1, kBtlFixedDamage) = 300;
  byte(1, kBtlRestartAtbOnReset) = 1;
  b.atb_count = 50;
  call(BattleClass_ResetChrToStandby, {self(), act_addr(1)});
  EXPECT_EQ(byte(1, kBtlRuleFlags + 1), 1);
  EXPECT_EQ(byte(1, kBtlRuleFlags + 2), 0);
  EXPECT_EQ(b.status[1], 0x3fff0bffu);
  // Standby alone would keep 0x81f8071f. The gauge restart asked for above also ends bits 2 to 4,
  // whose turn counts are 0, which leaves 0x81f80703.
  EXPECT_EQ(b.status[3], 0x81f8071fu & ~0x1cu) << "the restart ends the turn statuses with no turns left";
  EXPECT_EQ(at(1, kBtlActionCommand), 0);
  EXPECT_EQ(at(1, kBtlActionMagic), -1);
  EXPECT_EQ(at(1, kBtlActionItem), -1);
  EXPECT_EQ(at(1, kBtlFixedDamage), 0);
  EXPECT_EQ(at(1, kBtlDamageRate), 100);
  EXPECT_EQ(at(1, kBtlDamageRate + 4), 5);
  EXPECT_EQ(b.atb_count, 0) << "restarted";

  // The acting table and the action replaced.
  battle().acting[4] = 1;
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_GetActingIndex, {self(), act_addr(1)})), 4);
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_GetActingIndex, {self(), act_addr(2)})), -1);
  // The change applies to the stack entry at action_index and restarts its sequence. Battler 2, as
  // the fixture builds it, keeps action 0 in its entry.
  b.action_index = 1;
  b.action_stack[1].sequence = 8;
  call(BattleClass_ChangeAction, {self(), act_addr(1), 12});
  EXPECT_EQ(b.action_stack[1].action, 12);
  EXPECT_EQ(b.action_stack[1].sequence, 0);
  BTLACT& c = battler(2);
  call(BattleClass_ChangeAction, {self(), act_addr(2), 12});
  EXPECT_EQ(c.action_stack[0].action, 0);
  // Held once.
  b.action_busy = 1;
  battle().acting_count = 0;
  call(BattleClass_HoldAction, {self(), act_addr(1)});
  // The second call finds the action already held and must not count it again, or acting_count
  // would be 2.
  call(BattleClass_HoldAction, {self(), act_addr(1)});
  EXPECT_EQ(battle().acting_count, 1);
  EXPECT_EQ(b.action_reset, 1);

  // Timers: the larger or forced; gauges and their bits.
  timer(2, 20) = 100;
  call(BattleClass_SetStatusTimerMax, {self(), act_addr(2), 20, 2, 0});
  EXPECT_EQ(timer(2, 20), 100);
  call(BattleClass_SetStatusTimerMax, {self(), act_addr(2), 20, 4, 0});
  EXPECT_EQ(timer(2, 20), 4 * kUnit);
  call(BattleClass_SetStatusTimerMax, {self(), act_addr(2), 20, 1, 1});
  EXPECT_EQ(timer(2, 20), kUnit);
  call(BattleClass_SetTimedStatusGauges, {self(), act_addr(2), 0x800});
  EXPECT_EQ(c.status[0], 0x800u);
  EXPECT_EQ(timer(2, 33), -25600);
  EXPECT_EQ(timer(2, 31), 0);

  // A blocked command: outside the main state, after an escape, or by the
  // ability's status bits.
  COMMANDABILITY_DATA abilities[2]{};
  // The 16-bit mask is widened with its sign, so 0x8004 becomes 0xffff8004. This is why bit 31 of
  // the status word blocks the command in the last row, just as bit 2 does in the row before.
  abilities[1].param5 = static_cast<uint16_t>(0x8004);
  game().command_ability_data = guest_addr(abilities);
  game().command_ability_count = 2;
  at(2, kBtlActionCommand) = 1;
  at(2, 1592) = 3;
  struct Case {
    int32_t state;
    uint32_t flags2, w0;
    bool blocked;
  };
  // Only schedule state 2 lets the command through, and then only without flag 0x400 and without a
  // status bit from the ability's mask.
  for (const Case& k : {Case{2, 0, 0, false}, Case{1, 0, 0, true}, Case{2, 0x400, 0, true}, Case{2, 0, 0x4, true},
                        Case{2, 0, 0x80000000u, true}}) {
    battle().schedule[0] = k.state;
    battle().state_flags = k.flags2;
    c.status[0] = k.w0;
    EXPECT_EQ(call(BattleClass_IsCommandBlocked, {self(), act_addr(2)}) & 0xff, k.blocked ? 1u : 0u);
  }
  EXPECT_EQ(at(2, 1592), 0) << "the pose is dropped when the status blocks";
}

}  // namespace

// The battle script's presentation instructions and its palette and event
// operations: message timers, screen layers, layers and positions of
// battlers, the enhancement hook moving an enemy's x, a member joining,
// revival in event mode, palette events on model images and the party
// selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/battle/battle_messages.h"
#include "game/battle/battle_scene.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_palettes.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/battle/script_events.guest.h"
#include "game/battle/script_exec_fixture.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/palette_ctrl.h"
#include "game/core/ctrl/sound_ctrl.h"
#include "game/core/state/party.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/ui/menu_item.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/battle_pack.h"

namespace {

// Guest address of the table that 869 picks its mode from, in 16-bit entries. A test that runs 869
// writes it first, either in full or, for a mode past its end, just the first entry.
constexpr uint64_t kMoveModes = 0x31833a;
// Byte tables with one entry per selection mode. The first two lie four bytes apart, exactly the
// length of the four-entry tables the tests write, so a longer first table would run into the
// second.
constexpr uint64_t kPaletteNormalModes = 0x3185b0, kPaletteFadeModes = 0x3185b4, kEventModes = 0x3185c2;

// The battle reaches the objects and texts by guest address, so both live in the fixture and keep
// their place for the whole test. The expected values of the tests rest on the links made in
// SetUp.
class ScriptPresentation : public ScriptExecTest {
 protected:
  // The base set-up comes first because the battler records and the battle written here belong to
  // it.
  void SetUp() override {
    ScriptExecTest::SetUp();
    // Each record gets an object, also those not in use. A test that needs a battler without one
    // has to set the link to 0 itself.
    for (int i = 0; i < kBattlers; ++i) act(i).object = guest_addr(&objects_[static_cast<size_t>(i)]);
    // These addresses point into the strings, so they hold only until texts_ is assigned again;
    // whoever does that must take them anew.
    for (size_t k = 0; k < texts_.size(); ++k) text_at_[k] = guest_addr(texts_[k].c_str());
    battle().battle_messages.entries = guest_addr(text_at_.data());
    // The count bounds the message numbers: with two texts 0 and 1 exist, while 2 and -1 serve the
    // tests as numbers outside.
    battle().battle_messages.count = static_cast<int32_t>(texts_.size());
  }
  KelObjCtrl& object(int i) { return objects_[static_cast<size_t>(i)]; }
  // fighter(i) with its scene object.
  void fighter_with_object(int i) {
    // The link is made after fighter(i), so it holds whatever that call leaves in the field.
    fighter(i);
    act(i).object = guest_addr(&object(i));
  }
  // var(1) = 1 after the instruction shows that the run went on after it.
  bscript::Code& then_mark(bscript::Code& c) {
    image().write<uint16_t>(0x318384, 1341);  // op 0 takes B
    // Tests set var(1) to 9 beforehand, so a 1 can only come from this assignment. It sits
    // directly behind the instruction under test, which must therefore advance by exactly its own
    // length for the assignment to be decoded.
    return c.ins(633).u8(kVariable).s32(1).u8(0).u8(kConstant).s32(1).end();
  }

  std::array<KelObjCtrl, kBattlers> objects_{};
  std::array<std::string, 2> texts_ = {"first", "Second message"};
  std::array<uint64_t, 2> text_at_{};
};

TEST_F(ScriptPresentation, TopMessageTimers) {
  // In mode 0 the timer comes from message_time_unit: 8 gives 20 here, and 0 still gives 1 and not
  // 0. Mode 1 gives -1 for a message that stays until closed. The refused numbers are the first
  // past the two texts and a negative one.
  struct Case {
    const char* name;
    int16_t message;
    uint8_t mode;
    int32_t speed;
    bool shown;
    int32_t timer;
  } cases[] = {
      {"speed 8", 1, 0, 8, true, 20},           {"speed 0", 1, 0, 0, true, 1},
      {"until closed", 0, 1, 8, true, -1},      {"no such message", 2, 0, 8, false, 0},
      {"negative message", -1, 0, 8, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TopMessageWork* m = top_message_of(self());
    // Starting from zero makes the refused cases meaningful: active and timer still 0 afterwards
    // mean that no message was begun. The cast to void* tells the compiler that clearing a class
    // object bytewise is intended.
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    battle().message_time_unit = k.speed;
    var(1) = 9;
    bscript::Code c = code();
    c.ins(789).s16(k.message).u8(k.mode);
    then_mark(c);
    run(c);
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(m->active, k.shown ? 1 : 0);
    EXPECT_EQ(m->timer, k.timer);
    if (k.shown) {
      EXPECT_STREQ(m->text, texts_[static_cast<size_t>(k.message)].c_str());
      EXPECT_EQ(m->icon, -1);
    }
  }
}

TEST_F(ScriptPresentation, ScreenLayersAndTheirFlags) {
  // From 0x130 the fill adds the bits 0x3, giving 0x133, and a loop adds 0x4 more, giving 0x137.
  // Clearing takes out these and the 0x30 that was there before, so 0x100 is left in each case.
  struct Case {
    uint8_t mode, loop;
    int32_t flags_after_fill, flags_after_clear;
  } cases[] = {{0, 0, 0x133, 0x100}, {0, 1, 0x137, 0x100}, {1, 0, 0x133, 0x100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.mode) << " loop " << int(k.loop));
    ScreenEffectWork* bg = guest_ptr<ScreenEffectWork>(self() + kScreenEffectBgAt);
    ScreenEffectWork* front = guest_ptr<ScreenEffectWork>(self() + kScreenEffectFrontAt);
    ScreenEffectWork* e = k.mode == 0 ? bg : front;
    ScreenEffectWork* other = k.mode == 0 ? front : bg;
    // Both layers start from the same flags, so a write to the wrong one shows up as a change from
    // 0x130.
    bg->flags = front->flags = 0x130;
    bscript::Code c = code();
    c.ins(202).u8(k.mode).u8(3).u8(10).u8(200).u8(6).u8(k.loop).end();
    run(c);
    EXPECT_EQ(e->flags, k.flags_after_fill);
    EXPECT_EQ(other->flags, 0x130) << "the other layer is left";
    // Operand 3 is a number in the colour table and not a colour; the fixture's entry 3 is
    // 0x11223303. Both ends of the fade get it, so just the alpha runs, from 10 to 200 over 6
    // steps.
    EXPECT_EQ(static_cast<uint32_t>(e->colour_from), 0x11223303u);
    EXPECT_EQ(e->colour_to, e->colour_from);
    EXPECT_EQ(e->alpha_from, 10);
    EXPECT_EQ(e->alpha_to, 200);
    EXPECT_EQ(e->remaining, 6);
    EXPECT_EQ(e->duration, 6);
    // The clear runs on the layer just filled, while the fill's bits are still set; on a fresh
    // layer there would be less to take away.
    bscript::Code clear = code();
    clear.ins(402).u8(k.mode).end();
    run(clear);
    EXPECT_EQ(e->flags, k.flags_after_clear);
  }
}

TEST_F(ScriptPresentation, LayerValues) {
  fighter_with_object(3);
  // 255 asks for the default layer, which is 5 for the party's record 3 and 1 for the enemy. Other
  // values are taken as they are, and that includes 0.
  struct Case {
    int actor;
    uint8_t value;
    int32_t layer;
  } cases[] = {{3, 255, 5}, {kOwner, 255, 1}, {3, 9, 9}, {kOwner, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.actor << ": " << int(k.value));
    // 77 is none of the expected layers, so the case that ends at 0 also proves a write.
    object(k.actor).priority = 77;
    bscript::Code c = code();
    c.ins(8).u8(k.value).end();
    // Opening and running are separate steps here because the actor changes from case to case.
    ASSERT_TRUE(opened(c, k.actor));
    exec();
    EXPECT_EQ(object(k.actor).priority, k.layer);
  }
}

TEST_F(ScriptPresentation, BaseFromTheObjectsPosition) {
  // The operands are added while the position is still a float, and the sum is then cut toward
  // zero: 10.7 + 3 = 13.7 gives 13, -20.5 + 5 = -15.5 gives -15. NaN + 5 stays NaN and gives 0,
  // where converting first would give 5. 1e10 + 3 stops at the largest 32-bit integer. A plain C++
  // cast leaves the NaN and the overflow undefined.
  struct Case {
    float x, y;
    int32_t base_x, base_y;
  } cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), 10.7f, 0, 13},
      {-20.5f, 1e10f, -15, 2147483647},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    object(kOwner).position = {k.x, k.y, 0.0f};
    bscript::Code c = code();
    c.ins(67).u8(0).s16(5).s16(3).end();
    run(c);
    EXPECT_EQ(act(kOwner).base_x, k.base_x);
    EXPECT_EQ(act(kOwner).base_y, k.base_y);
    // The home position is taken from the integer base and not from the object's float position,
    // so the fraction is gone here too.
    EXPECT_EQ(object(kOwner).base_position.x, static_cast<float>(k.base_x));
    EXPECT_EQ(object(kOwner).base_position.y, static_cast<float>(k.base_y));
    EXPECT_EQ(object(kOwner).base_position.z, 0.0f);
  }
}

TEST_F(ScriptPresentation, AMoveOfAnUnknownModeOnlyAdvances) {
  // Mode 4 lies past the four modes that the other tests fill in, so the first entry is enough for
  // this one.
  image().write<uint16_t>(kMoveModes, 873);
  // A home of 3 and 4 is far from the operands' 100, so both an absolute and a relative move would
  // change x.
  object(kOwner).base_position = {3.0f, 4.0f, 0.0f};
  bscript::Code c = code();
  // The operands are 1 + 2 + 2 + 1 = 6 bytes, which with the instruction's own byte makes the 7
  // that the run has to pass.
  c.ins(869).u8(4).s16(100).s16(100).u8(5);
  then_mark(c);
  run(c);
  EXPECT_EQ(var(1), 1) << "the run went on 7 bytes further";
  EXPECT_EQ(object(kOwner).base_position.x, 3.0f);
}

// The hook of the enhancements at both sites moves an enemy's x by -30.
int shift_enemy(GuestContext* ctx, uint64_t site) {
  // The two sites keep their values in different registers. x22 holds the x at the first site but
  // the battler at the second, so the site has to be told apart before a register is read. An
  // unknown site gives 0 and changes nothing.
  const uint64_t battler = site == 0x38c790 ? ctx->x[24] : site == 0x38e518 ? ctx->x[22] : 0;
  if (battler == 0 || guest_ptr<BTLACT>(battler)->side != 1) return 0;
  // A reference into the saved registers: writing through it is what hands the new x back to the
  // guest code.
  uint64_t& x = site == 0x38c790 ? ctx->x[22] : ctx->x[23];
  // The sum is made in signed 32 bits and stored with the upper half of the register zero, as a
  // 32-bit register write on ARM64 leaves it. An x of 10 becomes -20, stored as 0xffffffec.
  x = static_cast<uint32_t>(static_cast<int32_t>(x) - 30);
  return 0;
}

TEST_F(ScriptPresentation, TheEnhancementHookMovesAnEnemysX) {
  u16_table(kMoveModes, {873, 0, 870, 863});
  fighter_with_object(3);
  // The field x is what 67 must leave for an operand of 100: 70 when the hook moves an enemy, 100
  // for a party member or with the switch off. The move to 200 below must then land 100 further,
  // at 170 or 200.
  struct Case {
    const char* name;
    int actor;
    bool hook_on;
    int32_t x;
  } cases[] = {{"enemy", kOwner, true, 70}, {"party member", 3, true, 100}, {"switch off", kOwner, false, 100}};
  // The hook stays installed for all cases, and the switch alone decides whether it runs; the
  // third case would otherwise show the absence of the hook and not the effect of the switch.
  guest_hook_install(GuestHook::kEnhText, shift_enemy);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    guest_hook_switch_set(kHookSwitchEnhance, k.hook_on);
    bscript::Code c = code();
    c.ins(67).u8(2).s16(100).s16(50).end();
    ASSERT_TRUE(opened(c, k.actor));
    exec();
    EXPECT_EQ(act(k.actor).base_x, k.x);
    EXPECT_EQ(act(k.actor).base_y, 50);
    EXPECT_EQ(object(k.actor).base_position.x, static_cast<float>(k.x));

    // The base is cleared between the two instructions, so what is found afterwards was written by
    // 869. A party member's base staying 0 would prove nothing if 67 had just filled it.
    act(k.actor).base_x = act(k.actor).base_y = 0;
    bscript::Code move = code();
    move.ins(869).u8(0).s16(200).s16(60).u8(8).end();
    ASSERT_TRUE(opened(move, k.actor));
    exec();
    EXPECT_EQ(object(k.actor).base_position.x, static_cast<float>(k.x + 100));
    EXPECT_EQ(object(k.actor).base_position.y, 60.0f);
    EXPECT_EQ(act(k.actor).base_x, k.actor == kOwner ? k.x + 100 : 0) << "only an enemy's base follows";
  }
  // The switch and the hook are set through free functions and not through the fixture, so the
  // test takes back both itself.
  guest_hook_switch_set(kHookSwitchEnhance, false);
  guest_hook_install(GuestHook::kEnhText, nullptr);
}

TEST_F(ScriptPresentation, AMemberJoinsOnlyIntoAFreeRecord) {
  // In the first case record 3 is free, but member 1 already fights in record 1. In the second
  // member 7 does not fight yet, but records 0 to 3 are taken.
  struct Case {
    const char* name;
    std::vector<int> in_use;  // party records in use, each with member = its index
    uint8_t member;
  } cases[] = {{"already fighting", {0, 1, 2}, 1}, {"every record used", {0, 1, 2, 3}, 7}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Record 4 is freed as well and stays free in both cases, which shows that a free record past
    // the first four does not let a member in.
    for (int i = 0; i < 5; ++i) act(i).in_use = 0;
    for (int i : k.in_use) fighter(i);
    battle().party_setup = 0;
    bscript::Code c = code();
    c.ins(145).u8(k.member).end();
    run(c);
    EXPECT_EQ(battle().party_setup, 0);
    // Record 3 counts as used in the second case because the test itself put it in use, not
    // because somebody joined.
    EXPECT_EQ(act(3).in_use, k.in_use.size() == 4 ? 1 : 0);
  }
}

// ---- palette and event operations ----

TEST_F(ScriptPresentation, ReviveInEventMode) {
  // The cases cover the limits of a revival. A dead party member returns with 1 HP, which is no
  // danger at a maximum of 7 but is at 8. Stone (0x40) is lifted without touching the HP of a
  // living member, and a dead enemy keeps both its 0 HP and its 0x80.
  struct Case {
    const char* name;
    int i;
    uint32_t status0;
    int32_t max_hp;
    int32_t hp;
    uint32_t status0_after;
    bool danger;
  } cases[] = {
      {"max HP 7", 1, 0xc0, 7, 1, 0, false},
      {"max HP 8", 1, 0x80, 8, 1, 0, true},
      {"stone only", 1, 0x40, 8, 5, 0, false},
      {"a dead enemy", kOwner, 0x80, 8, 0, 0x80, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fighter(k.i);
    // SetUp gave this battler a scene object; without it the call has just the record's HP and
    // status to work on.
    act(k.i).object = 0;
    // The expected HP of 5 also marks the one case that starts alive; the others start at 0, so
    // their 1 comes from the revival.
    act(k.i).hp = k.hp == 5 ? 5 : 0;
    act(k.i).max_hp = k.max_hp;
    st(k.i, 1) = k.status0;
    // The danger bit starts as the opposite of what is expected, so the call must really set it in
    // one case and really clear it in the other.
    st(k.i, 2) = k.danger ? 0 : 1u << 29;
    call(BattleClass_BSC_SetEventStartParam_battler, {self(), act_addr(k.i), 1, 1});
    EXPECT_EQ(act(k.i).hp, k.hp);
    EXPECT_EQ(st(k.i, 1), k.status0_after);
    // The danger bit is compared just where a revival takes place, that is for a party member with
    // 0x80. The remaining cases make no statement about it.
    if (k.i != kOwner && (k.status0 & 0x80) != 0) {
      EXPECT_EQ((st(k.i, 2) & (1u << 29)) != 0, k.danger);
    }
    // This holds for the dead enemy too: it enters event mode although it is not revived.
    EXPECT_EQ(st(k.i, 4) & (1u << 24), 1u << 24) << "event mode";
    call(BattleClass_BSC_SetEventStartParam_battler, {self(), act_addr(k.i), 0, 1});
    EXPECT_EQ(st(k.i, 4) & (1u << 24), 0u);
  }
}

TEST_F(ScriptPresentation, EventModeBySelection) {
  u8_table(kEventModes, {29, 0, 45, 22});  // 0 enemies, 1 actor, 2 targets, 3 party
  for (int i = 0; i < kBattlers; ++i) fighter(i);
  battle().work_count = 2;
  battle().work_targets[0] = act_addr(9);
  // The list counts two targets but the second is null, so the selection has to pass over empty
  // entries.
  battle().work_targets[1] = 0;
  // Enemies are records 5 to 12 and the party 0 to 3. Record 4 belongs to neither and is reached
  // by mode 4 alone, which lies past the table and selects all records.
  struct Case {
    int32_t mode;
    std::vector<int> selected;
  } cases[] = {{0, {5, 6, 7, 8, 9, 10, 11, 12}},
               {1, {kOwner}},
               {2, {9}},
               {3, {0, 1, 2, 3}},
               {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}};
  // No script is opened before these direct calls, so the test itself names the context and its
  // actor.
  battle().script_context = 0;
  context().actorId = kOwner;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    // Cleared before each case, as the call sets bits and an earlier selection would otherwise
    // still be seen.
    for (int i = 0; i < kBattlers; ++i) st(i, 4) = 0;
    call(BattleClass_BSC_SetEventStartParam, {self(), w(k.mode), 1, 0});
    for (int i = 0; i < kBattlers; ++i) {
      const bool want = std::find(k.selected.begin(), k.selected.end(), i) != k.selected.end();
      EXPECT_EQ((st(i, 4) & (1u << 24)) != 0, want) << i;
    }
  }
  // The actor's selection with no actor must reach nobody. Here the whole status word is compared,
  // not just the event bit.
  context().actorId = -1;
  for (int i = 0; i < kBattlers; ++i) st(i, 4) = 0;
  call(BattleClass_BSC_SetEventStartParam, {self(), 1, 1, 0});
  for (int i = 0; i < kBattlers; ++i) EXPECT_EQ(st(i, 4), 0u) << "no actor, nobody";
}

// Directly and through 230 from a script.
TEST_F(ScriptPresentation, StatusPalettesOfTheParty) {
  u8_table(kPaletteNormalModes, {38, 18, 25, 0});  // 1 party
  party_count_ = 4;
  // Both ways go through the same set-up and the same expectation, so the instruction is held to
  // the result of the direct call.
  for (bool by_script : {false, true}) {
    SCOPED_TRACE(by_script ? "230" : "direct");
    for (int i = 0; i < kBattlers; ++i) {
      fighter(i);
      act(i).object = 0;
      // The hold is set on all records, so the cleared ones stand out: the party's 0 to 3 lose it
      // and the rest keep it.
      act(i).flags[kBtlPaletteHold] = 1;
    }
    if (by_script) {
      bscript::Code c = code();
      c.ins(230).u8(1).end();
      run(c);
    } else {
      call(BattleClass_BSC_SetPaletteNormal, {self(), 1});
    }
    for (int i = 0; i < kBattlers; ++i) EXPECT_EQ(act(i).flags[kBtlPaletteHold], i < 4 ? 0 : 1) << i;
  }
}

// Slot 60 serves as the model. It gets the event directly, and the slots of the actor's two images
// must then equal it byte for byte, so no field of PaletteWork has to be named here.
TEST_F(ScriptPresentation, PaletteEventsOnEveryModelImage) {
  u8_table(kPaletteFadeModes, {40, 0, 47, 87});  // 1 the actor
  constexpr int kSlots[2] = {40, 41};
  std::array<uint64_t, 2> images{};
  for (int k = 0; k < 2; ++k) {
    texture(kSlots[k]).texture_name = 0x2000u + static_cast<uint32_t>(kSlots[k]);
    images[static_cast<size_t>(k)] = guest_addr(&texture(kSlots[k]));
  }
  texture(60).texture_name = 0x2060u;
  const uint64_t pal = guest_addr(&game().palette_ctrl);
  // All three slots are reset in the same way first, or the comparison would also see differences
  // that were there before.
  for (int n : {40, 41, 60}) call(PaletteCtrlClass_ResetPaletteEvent, {pal, static_cast<uint32_t>(n)});
  std::vector<uint8_t> untouched(sizeof(PaletteWork));
  // Taken before slot 60 gets its event, this copy shows what a reset slot looks like and serves
  // to check 40 and 41 as well.
  std::memcpy(untouched.data(), &game().palette_ctrl.slot[60], untouched.size());
  call(PaletteCtrlClass_SetPaletteEvent, {pal, 60, 1, 0x11223344u, 90, 12, 1, 0});
  battle().script_context = 0;
  context().actorId = kOwner;

  // The list is valid but its count is 0: the count decides how many images are coloured, and the
  // pointer alone must not lead to an image.
  object(kOwner).anime.image_count = 0;
  object(kOwner).anime.image_list = guest_addr(images.data());
  call(BattleClass_BSC_SetPaletteFade, {self(), 1, 0x11223344u, 90, 12, 1});
  for (int n : {40, 41})
    EXPECT_EQ(std::memcmp(&game().palette_ctrl.slot[n], untouched.data(), untouched.size()), 0) << "no images";

  object(kOwner).anime.image_count = 2;
  call(BattleClass_BSC_SetPaletteFade, {self(), 1, 0x11223344u, 90, 12, 1});
  for (int n : {40, 41})
    EXPECT_EQ(std::memcmp(&game().palette_ctrl.slot[n], &game().palette_ctrl.slot[60], sizeof(PaletteWork)), 0) << n;
}

// The kinds run from 0 to 5, so -1 and 6 are the nearest ones outside. A 0 returned means that no
// effect was started.
TEST_F(ScriptPresentation, EffectKindsOutsideTheTableStartNothing) {
  for (int32_t kind : {-1, 6, 200})
    EXPECT_EQ(call(BattleClass_BSC_SetEffect, {self(), w(kind), 0, act_addr(kOwner), act_addr(5), 0, 7}), 0u) << kind;
}

}  // namespace

namespace {

TEST_F(ScriptPresentation, AMemberWalksInFromTheRight) {
  // Records 0 to 4 are freed and the first three used again, so record 3 is the first free one and
  // takes the member.
  for (int i = 0; i < 5; ++i) act(i).in_use = 0;
  for (int i : {0, 1, 2}) fighter_with_object(i);
  battle().party_setup = 0;
  bscript::Code c = code();
  c.ins(145).u8(3).end();
  run(c);
  EXPECT_EQ(battle().party_setup, 1);
  EXPECT_EQ(act(3).in_use, 1);
  EXPECT_EQ(act(3).unit_no, 3);
  ASSERT_NE(act(3).object, 0u) << "the member's set-up takes an object of the pool";
  const KelObjCtrl& o = *guest_ptr<KelObjCtrl>(act(3).object);
  EXPECT_EQ(o.base_position.x, static_cast<float>(act(3).base_x));
  EXPECT_EQ(o.base_position.y, static_cast<float>(act(3).base_y));
  // The home is already the final place while the walk begins 272 to its right, so the member
  // arrives at its base when the 12 frames are over. With a base x of 400 it would start at 672.
  EXPECT_EQ(o.move_start.x, static_cast<float>(act(3).base_x) + 272.0f) << "from 272 to the right";
  EXPECT_EQ(o.move_frames, 12);
  EXPECT_EQ(static_cast<int32_t>(call(GameClass_GetPartyMemberID, {guest_addr(&game()), 3})), 3)
      << "the field's party slot of the record";
}

}  // namespace

namespace {

// Effects of kind 0 (effect 1 of the pack) from found A at found B or at the
// target list, only at marked battlers when asked.
TEST_F(ScriptPresentation, EffectsOnlyAtMarkedBattlers) {
  // The effect work and the pack must both be in place before a script asks for an effect.
  call(BattleClass_InitEffectWork, {self(), 35});
  use_effects(battle_test::effect_pack({{}, {battle_test::effect({}), battle_test::effect({})}}));
  fighter_with_object(5);
  fighter_with_object(7);
  // Both 0x10 and 0x200 count as a mark. With the target list and marks asked for, 5 is unmarked
  // and 7 has 0x200, so one effect plays; without asking, both targets get one. Mode 2 plays
  // nothing, although both are marked.
  struct Case {
    const char* name;
    uint8_t mode, only_marked;
    uint32_t mark5, mark7;
    size_t played;
  } cases[] = {
      {"found B unmarked", 0, 1, 0, 0, 0}, {"found B marked", 0, 1, 0x10, 0, 1},
      {"found B, any", 0, 0, 0, 0, 1},     {"target list, marked", 1, 1, 0, 0x200, 1},
      {"target list, any", 1, 0, 0, 0, 2}, {"other mode", 2, 0, 0x10, 0x10, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Effects of earlier cases may still be active, so a case is judged by the difference between
    // the lists before and after it.
    const std::vector<uint64_t> before = active(GetEfcManager);
    st(5, 3) = k.mark5;
    st(7, 3) = k.mark7;
    battle().work_count = 2;
    battle().work_targets[0] = act_addr(5);
    battle().work_targets[1] = act_addr(7);
    bscript::Code c = code();
    c.ins(414).u8(k.mode).u8(k.only_marked).u8(0).s16(1).u8(0).u8(0xff).end();
    ASSERT_TRUE(opened(c));
    // The found battler is set between opening and running, so it belongs to the context that this
    // script runs in.
    context().foundIdB = 5;
    exec();
    const std::vector<uint64_t> after = active(GetEfcManager);
    ASSERT_EQ(after.size() - before.size(), k.played);
    for (uint64_t e : after) {
      // Effects already in the earlier list are skipped, so the layer is checked just on those
      // this case started. The layer operand 0xff is -1 as a signed byte.
      if (std::find(before.begin(), before.end(), e) == before.end()) {
        EXPECT_EQ(guest_ptr<KelEfcCtrl>(e)->priority, 7) << "a negative layer is 7";
      }
    }
  }
}

}  // namespace

namespace {

// Music and sound: 0 reserves its track, 614 track 0; 572 its sound effect,
// 624 sound 0. A track the same as the one playing is not asked again.
TEST_F(ScriptPresentation, MusicAndSoundReservations) {
  // Music goes to track 0 and sound effects to track 2. For the music already playing the id 7 is
  // still stored but the request stays 0, which is what keeps it from starting over.
  struct Case {
    const char* name;
    uint16_t entry;
    int operand;  // -1: none
    int track;
    int32_t kind, id;
    uint8_t request;
  } cases[] = {
      {"music", 0, 8, 0, kSoundBgm, 8, 1},        {"the music playing", 0, 7, 0, kSoundBgm, 7, 0},
      {"music off", 614, -1, 0, kSoundBgm, 0, 1}, {"sound", 572, 9, 2, kSoundSe, 9, 1},
      {"sound 0", 624, -1, 2, kSoundSe, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SoundCtrlClass& snd = game().sound_ctrl;
    std::memset(static_cast<void*>(&snd), 0, sizeof snd);
    snd.current_bgm = 7;
    // 55 is no id used by the cases, so a track that still holds it was not written.
    for (int t = 0; t < kSoundTracks; ++t) snd.id[t] = 55;
    var(1) = 9;
    bscript::Code c = code();
    c.ins(k.entry);
    // 614 and 624 have no operand. A byte added for them would be read as the next instruction.
    if (k.operand >= 0) c.u8(static_cast<uint8_t>(k.operand));
    then_mark(c);
    run(c);
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(snd.kind[k.track], k.kind);
    EXPECT_EQ(snd.id[k.track], k.id);
    EXPECT_EQ(snd.request[k.track], k.request);
    for (int t = 0; t < kSoundTracks; ++t)
      if (t != k.track) {
        EXPECT_EQ(snd.id[t], 55) << "track " << t << " is left";
      }
  }
}

// 507 with a number outside the loaded messages opens nothing and the run
// goes on; 289 closes the bottom message, 399 hides the top message.
TEST_F(ScriptPresentation, BottomAndTopMessages) {
  BottomMessageWork* m = bottom_message_of(self());
  // 2 is the first number past the two loaded texts, -1 the nearest below them, and 0x7fff the
  // largest the operand can hold.
  for (int16_t n : {int16_t{2}, int16_t{-1}, int16_t{0x7fff}}) {
    SCOPED_TRACE(n);
    m->active = 0;
    m->finished = 1;
    // A style of 3 is a mark of the test's own: if it is still there, the window was not set up
    // for a message.
    m->style = 3;
    var(1) = 9;
    bscript::Code c = code();
    c.ins(507).s16(n);
    then_mark(c);
    run(c);
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(m->active, 0);
    EXPECT_EQ(m->style, 3) << "no message was started";
  }
  // The window is put in its open state by hand, since the numbers tried above open none.
  m->active = 1;
  m->finished = 0;
  bscript::Code close = code();
  close.ins(289).end();
  run(close);
  EXPECT_EQ(m->active, 0);
  EXPECT_EQ(m->finished, 1);
  EXPECT_EQ(m->lines, 0u);

  battle().top_message_shown = 1;
  bscript::Code hide = code();
  hide.ins(399);
  then_mark(hide);
  var(1) = 9;
  run(hide);
  EXPECT_EQ(battle().top_message_shown, 0);
  EXPECT_EQ(var(1), 1);
}

// The background's shake from the library's two words and the operands,
// and its stop.
TEST_F(ScriptPresentation, BackgroundShakeAndItsStop) {
  image().write<int32_t>(0x6f650, 0x12);
  image().write<int32_t>(0x6f654, -3);
  // 99 in all words makes the expected zeros count: they must have been written and not merely
  // found.
  for (int32_t& v : battle().bg_shake) v = 99;
  bscript::Code c = code();
  c.ins(132).u8(4).u8(250).u8(6).end();
  run(c);
  // The first two words come from the library and the operands 4, 250 and 6 go to words 3, 4 and
  // 6, with zeros in words 2 and 5. 250 stays 250 because the operand is read unsigned.
  const std::array<int32_t, 7> shaking = {0x12, -3, 0, 4, 250, 0, 6};
  for (size_t k = 0; k < shaking.size(); ++k) EXPECT_EQ(battle().bg_shake[k], shaking[k]) << k;
  bscript::Code stop = code();
  stop.ins(182).end();
  run(stop);
  for (int32_t v : battle().bg_shake) EXPECT_EQ(v, 0);
}

// The attack's effect request (188 sets, 475 clears the flag) and the
// actor's wait effect (826), each bank stored plus one.
TEST_F(ScriptPresentation, EffectRequests) {
  bscript::Code c = code();
  // The bank 4 is stored as 5, while the id is a signed 16-bit operand and keeps its -2.
  c.ins(188).u8(4).s16(-2).u8(9).end();
  run(c);
  EXPECT_EQ(battle().attack_effect_flag, 1);
  EXPECT_EQ(battle().script_effect_bank, 5);
  EXPECT_EQ(battle().script_effect_id, -2);
  EXPECT_EQ(battle().script_effect_param, 9);
  bscript::Code off = code();
  off.ins(475).end();
  run(off);
  EXPECT_EQ(battle().attack_effect_flag, 0);
  EXPECT_EQ(battle().script_effect_bank, 5) << "the request stays";

  bscript::Code wait = code();
  // Bank 255 is stored as 256, so the byte is widened before the 1 is added; in eight bits it
  // would wrap to 0.
  wait.ins(826).u8(255).s16(300).u8(2).end();
  run(wait);
  // The bank, the id and the last operand lie one after another as 32-bit words, hence the offsets
  // 4 and 8.
  EXPECT_EQ(at(kOwner, kBtlWaitEffectBank), 256);
  EXPECT_EQ(at(kOwner, kBtlWaitEffectBank + 4), 300);
  EXPECT_EQ(at(kOwner, kBtlWaitEffectBank + 8), 2);
}

// 368 hides and 980 shows a selection: the actor, the party's records, the
// enemies', the target list, or (mode 4 and up) every record in use.
TEST_F(ScriptPresentation, VisibilityBySelection) {
  u16_table(0x31832a, {0, 958, 965, 968});
  u16_table(0x318332, {0, 388, 395, 398});
  for (int i : {0, 1, 5, 9}) fighter_with_object(i);
  // Record 3 belongs to the party but is out of use, so mode 1 must pass it over although it has
  // an object.
  reset(3);  // not in use
  battle().work_count = 2;
  battle().work_targets[0] = act_addr(9);
  battle().work_targets[1] = act_addr(0);
  // Apart from the four fighters set up here, the actor is in use as well. It therefore appears
  // among the enemies and in mode 4.
  struct Case {
    uint8_t mode;
    std::vector<int> selected;
  } cases[] = {{0, {kOwner}}, {1, {0, 1}}, {2, {5, kOwner, 9}}, {3, {0, 9}}, {4, {0, 1, 5, kOwner, 9}}};
  for (bool show : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << (show ? "show " : "hide ") << int(k.mode));
      // All objects start in the state opposite to the one asked for, so a selected battler has to
      // change and any other must not.
      for (int i = 0; i < kBattlers; ++i) object(i).anime.visible = !show;
      bscript::Code c = code();
      c.ins(show ? 980 : 368).u8(k.mode).end();
      run(c);
      for (int i = 0; i < kBattlers; ++i) {
        const bool want = std::find(k.selected.begin(), k.selected.end(), i) != k.selected.end();
        // When showing, the selected are visible and the rest still hidden; when hiding, the
        // selected are hidden and the rest still visible. Both come down to want == show.
        EXPECT_EQ(object(i).anime.visible != 0, want == show) << i;
      }
    }
  }
}

}  // namespace

namespace {

// 723 plays (mode 0) or releases (mode 1) a background effect in slot 0 or
// 1, the effect's group read from the library's table; a slot above 1 is
// refused and the run goes on.
TEST_F(ScriptPresentation, BackgroundEffectsInTheirTwoSlots) {
  call(BattleClass_InitEffectWork, {self(), 35});
  use_effects(battle_test::effect_pack({{}, {battle_test::effect({}), battle_test::effect({})}}));
  // The table has four bytes per effect, so the group of effect 3 is read 12 bytes past its start.
  image().write<uint32_t>(0x3187c8 + 4 * 3, 1);  // effect 3: group 1
  // The cases build on one another and their order matters. Playing in slot 1 expects the effect
  // of the first case still in slot 0, and the releases need both slots filled.
  struct Case {
    const char* name;
    uint8_t mode, slot;
    bool slot0, slot1;  // a control in each slot after it
  } cases[] = {
      {"play in 0", 0, 0, true, false}, {"play in 1", 0, 1, true, true},          {"slot 2 refused", 0, 2, true, true},
      {"release 0", 1, 0, false, true}, {"release 2 refused", 1, 2, false, true}, {"release 1", 1, 1, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    var(1) = 9;
    bscript::Code c = code();
    c.ins(723).u8(k.mode).u8(k.slot).u8(3).s16(1).u8(0);
    then_mark(c);
    run(c);
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(battle().bg_effect[0] != 0, k.slot0);
    EXPECT_EQ(battle().bg_effect[1] != 0, k.slot1);
  }
}

// 522: the actor's animation and its facing.
TEST_F(ScriptPresentation, AnimationAndFacing) {
  struct Case {
    uint8_t anime, flip;
  } cases[] = {{4, 1}, {9, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.anime));
    // The facing starts as the opposite of the operand, so both the 1 and the 0 have to be
    // written.
    object(kOwner).flip = k.flip != 0 ? 0 : 1;
    bscript::Code c = code();
    c.ins(522).u8(k.anime).u8(k.flip).end();
    run(c);
    EXPECT_EQ(object(kOwner).anime.anime_id, k.anime);
    EXPECT_EQ(object(kOwner).flip, k.flip);
  }
}

}  // namespace

namespace {

// 869 mode 2 moves the actor to its action place: a party member's x from
// its id (further right when mirrored), an enemy's its base x; y its base y.
TEST_F(ScriptPresentation, AMoveToTheActionPlace) {
  u16_table(kMoveModes, {873, 0, 870, 863});
  fighter_with_object(1);
  // The party member with id 1 goes to x 388, or to 412 with bit 15 set, which is 24 further
  // right. The enemy goes to its base x of 150.
  struct Case {
    const char* name;
    int actor;
    uint32_t status2;
    float x;
  } cases[] = {{"party member", 1, 0, 388.0f}, {"mirrored", 1, 1u << 15, 412.0f}, {"enemy", kOwner, 0, 150.0f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    act(k.actor).side = k.actor == kOwner ? 1 : 0;
    act(k.actor).id = k.actor;
    // A party member's place comes from the id in its record, so the id is set explicitly and not
    // left to the set-up.
    act(k.actor).base_x = 150;
    act(k.actor).base_y = 70;
    // The names count the status words from 0 and st() counts from 1, so status2 goes to word 3,
    // as status0 goes to word 1 in the other tests.
    st(k.actor, 3) = k.status2;
    object(k.actor).base_position = {0.0f, 0.0f, 0.0f};
    var(1) = 9;
    bscript::Code c = code();
    c.ins(869).u8(2).s16(0).s16(0).u8(6);
    then_mark(c);
    ASSERT_TRUE(opened(c, k.actor));
    exec();
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(object(k.actor).base_position.x, k.x);
    EXPECT_EQ(object(k.actor).base_position.y, 70.0f);
    // Only the home position moves: the party member's goes to 388 while its base x remains 150,
    // so mode 3 can still bring it back there.
    EXPECT_EQ(act(k.actor).base_x, 150) << "the base stays";
  }
}

// Effect kind 3 with variant 0x1000 is the thrown item: the source's weapon
// item becomes its action item and no effect is returned; another variant
// plays the kind's own effect and leaves the weapon item.
TEST_F(ScriptPresentation, TheThrowVariantOfAnEffect) {
  // One byte for each of the six kinds; the entry of kind 3 is the one this test needs.
  u8_table(0x3185bc, {0, 0, 0, 3, 0, 0});
  call(BattleClass_InitEffectWork, {self(), 35});
  use_effects(battle_test::effect_pack({{}, {}, {battle_test::effect({}), battle_test::effect({})}}));
  fighter_with_object(5);
  struct Case {
    int32_t variant;
    int32_t weapon_item;
    bool played;
  } cases[] = {{0x1000, 42, false}, {1, 0, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.variant);
    // Both items are set anew for each case, because the throw writes 42 to the weapon item and
    // the next case has to find 0 there.
    at(kOwner, kBtlActionItem) = 42;
    at(kOwner, kBtlWeaponItemId) = 0;
    const uint64_t e = call(BattleClass_BSC_SetEffect, {self(), 3, w(k.variant), act_addr(kOwner), act_addr(5), 0, 7});
    EXPECT_EQ(at(kOwner, kBtlWeaponItemId), k.weapon_item);
    EXPECT_EQ(e != 0, k.played);
  }
}

}  // namespace

namespace {

// 283 clears byte 18 of the side list's second item; without a list, or
// without a second item, it only advances.
TEST_F(ScriptPresentation, TheSideListsSecondItemIsCleared) {
  std::array<uint8_t, 32> item{};
  // The battle reaches the item in two steps, from the list to an array of addresses and from
  // there to the item. Entry 0 stays null, and what counts is the second entry.
  std::array<uint64_t, 2> items{};
  JobsMenuItemListControl list{};
  list.item_count = 2;
  list.items = guest_addr(items.data());
  struct Case {
    const char* name;
    bool with_list, with_item;
    uint8_t after;
  } cases[] = {{"cleared", true, true, 0}, {"no second item", true, false, 1}, {"no list", false, true, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All bytes start as 1, so the untouched bytes 17 and 19 show that exactly one byte is
    // cleared.
    item.fill(1);
    items[1] = k.with_item ? guest_addr(item.data()) : 0;
    battle().side_list = k.with_list ? guest_addr(&list) : 0;
    var(1) = 9;
    bscript::Code c = code();
    c.ins(283);
    then_mark(c);
    run(c);
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(item[18], k.after);
    EXPECT_EQ(item[17], 1);
    EXPECT_EQ(item[19], 1);
  }
  // The list is a local of this test, so the battle's pointer to it is taken away before the list
  // is gone.
  battle().side_list = 0;
}

}  // namespace

namespace {

// 166 passes its operands to the script's palette fade: the selection, the
// table's colour, level, steps and loop; the slots end as the direct call
// leaves them.
TEST_F(ScriptPresentation, APaletteFadeFromTheOperands) {
  u8_table(kPaletteFadeModes, {40, 0, 47, 87});  // 1 the actor
  std::array<uint64_t, 1> images{};
  texture(40).texture_name = 0x2040u;
  images[0] = guest_addr(&texture(40));
  object(kOwner).anime.image_count = 1;
  object(kOwner).anime.image_list = guest_addr(images.data());
  const uint64_t pal = guest_addr(&game().palette_ctrl);
  call(PaletteCtrlClass_ResetPaletteEvent, {pal, 40});
  battle().script_context = 0;
  context().actorId = kOwner;
  // The direct call gives the result to compare with. Its colour is already the table's entry 3,
  // while the script below passes the number 3 and leaves the lookup to the instruction.
  call(BattleClass_BSC_SetPaletteFade, {self(), 1, 0x11223303u, 90, 12, 1});
  std::vector<uint8_t> direct(sizeof(PaletteWork));
  std::memcpy(direct.data(), &game().palette_ctrl.slot[40], direct.size());
  call(PaletteCtrlClass_ResetPaletteEvent, {pal, 40});
  // The reset slot must differ from the direct result; otherwise the last comparison would succeed
  // even if the instruction did nothing.
  ASSERT_NE(std::memcmp(&game().palette_ctrl.slot[40], direct.data(), direct.size()), 0);

  bscript::Code c = code();
  c.ins(166).u8(1).u8(3).u8(90).u8(12).u8(1).end();
  run(c);
  EXPECT_EQ(std::memcmp(&game().palette_ctrl.slot[40], direct.data(), direct.size()), 0);
}

}  // namespace

namespace {

// The bottom window on the App's font (a drawing object of the game's own
// size): messages with and without a line break.
class ScriptBottomMessage : public ScriptPresentation {
 protected:
  // The fonts and the graphics object must exist before App_initFont, and only then is there a
  // font to hand to the graphics. Splitting a message into lines needs that font.
  void SetUp() override {
    ScriptPresentation::SetUp();
    use_fonts();
    make_graphics(640, 384);
    call(App_initFont, {app_addr(), graphics_addr()});
    ASSERT_NE(app().font, 0u);
    graphics_->font = app().font;
    game().graphics = graphics_addr();
    texts_ = {"first", "Two\nlines"};
    // The assignment above may have moved the characters, so the addresses are taken again. The
    // battle's own entry still points to text_at_ and its count of 2 still fits.
    for (size_t k = 0; k < texts_.size(); ++k) text_at_[k] = guest_addr(texts_[k].c_str());
  }
  std::vector<std::string> lines() {
    const BottomMessageWork* m = bottom_message_of(self());
    std::vector<std::string> out;
    for (int32_t i = 0; i < m->line_count; ++i)
      out.emplace_back(guest_ptr<const char>(guest_read<uint64_t>(m->lines + 8ull * static_cast<uint64_t>(i))));
    return out;
  }
};

// 507 opens the bottom window on the message it names, one line per line
// break; the next one replaces it.
TEST_F(ScriptBottomMessage, TheNamedMessageIsShown) {
  // Message 0 comes again after the one with two lines, which shows that no second line is left
  // over from the message before.
  struct Case {
    int16_t message;
    std::vector<std::string> lines;
  } cases[] = {{0, {"first"}}, {1, {"Two", "lines"}}, {0, {"first"}}};
  BottomMessageWork* m = bottom_message_of(self());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    m->active = 0;
    m->finished = 1;
    var(1) = 9;
    bscript::Code c = code();
    c.ins(507).s16(k.message);
    then_mark(c);
    run(c);
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(m->active, 1);
    EXPECT_EQ(m->finished, 0);
    EXPECT_EQ(m->first_line, 0);
    EXPECT_EQ(lines(), k.lines);
  }
}

// 667 loads the background's palette image named by the library's format
// and its two operands (unsigned bytes) into slot 12, and clears the
// field's element with its rate and count, also when the pack has no such
// image.
TEST_F(ScriptPresentation, TheBackgroundPaletteImage) {
  write_text(0x71555, "btl/bp%d_%d.icp");
  // No image for 7 and 7 is served, so that case shows what happens when the pack lacks it. It
  // comes first, while slot 12 is still empty.
  serve({"btl/bp3_250.icp", "btl/bp0_1.icp"});
  // 250 must appear as 250 in the name; read as a signed byte it would be -6 and the image would
  // not be found.
  struct Case {
    uint8_t a, b;
    std::string loaded;
  } cases[] = {{7, 7, ""}, {3, 250, "btl/bp3_250.icp"}, {0, 1, "btl/bp0_1.icp"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.a) << "_" << int(k.b));
    // 40 is set again before each case, so the zeros are owed to this run, also when no image was
    // loaded.
    for (int32_t& v : battle().field_element) v = 40;
    var(1) = 9;
    bscript::Code c = code();
    c.ins(667).u8(k.a).u8(k.b);
    then_mark(c);
    run(c);
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(loaded_name(12), k.loaded);
    for (int32_t v : battle().field_element) EXPECT_EQ(v, 0);
  }
}

// 546 colours the actor's model (who 0) or the marked targets' (who 1), kind
// 1 with a rotating colour and kind 0 with a fade, the colour from the
// library's table: the slots and marks end as the direct call leaves them.
// Other combinations, and the actor forms without an actor, change nothing.
TEST_F(ScriptPresentation, BattlerPalettesByWhoAndKind) {
  fighter_with_object(5);
  std::array<uint64_t, 2> images{};
  for (int k = 0; k < 2; ++k) {
    texture(40 + k).texture_name = 0x2040u + static_cast<uint32_t>(k);
    images[static_cast<size_t>(k)] = guest_addr(&texture(40 + k));
  }
  // One image each: slot 40 shows what happens to the actor and slot 41 what happens to target 5,
  // so colouring the wrong one is noticed.
  object(kOwner).anime.image_count = object(5).anime.image_count = 1;
  object(kOwner).anime.image_list = guest_addr(&images[0]);
  object(5).anime.image_list = guest_addr(&images[1]);
  st(5, 3) = 0x11;  // hit, its result shown
  battle().work_count = 1;
  battle().work_targets[0] = act_addr(5);
  const uint64_t pal = guest_addr(&game().palette_ctrl);
  // Brings both slots, their textures' colours and the hold marks back to one known state. It has
  // to run after anything that colours a model, or the next comparison starts from the wrong
  // bytes.
  auto fresh = [&] {
    for (uint32_t n : {40u, 41u}) {
      texture(static_cast<int32_t>(n)).color = {0.5f, 0.5f, 0.5f, 0.5f};
      call(PaletteCtrlClass_ResetPaletteEvent, {pal, n});
      call(PaletteCtrlClass_SetOriginalPalette, {pal, n});
    }
    act(kOwner).flags[kBtlPaletteHold] = act(5).flags[kBtlPaletteHold] = 0;
  };
  // Slots 40 and 41 lie side by side and are copied in one piece, followed by the two hold marks,
  // so a single comparison covers all that the instruction may change.
  auto state = [&] {
    std::vector<uint8_t> s(2 * sizeof(PaletteWork));
    std::memcpy(s.data(), &game().palette_ctrl.slot[40], s.size());
    s.push_back(act(kOwner).flags[kBtlPaletteHold]);
    s.push_back(act(5).flags[kBtlPaletteHold]);
    return s;
  };
  fresh();
  const std::vector<uint8_t> untouched = state();
  constexpr uint32_t kColour = 0x11223303u;  // colour 3
  struct Case {
    const char* name;
    uint8_t who, kind;
    bool actor;
    GuestFn direct;  // null: nothing changes
    std::vector<uint64_t> args;
  } cases[] = {
      {"the actor's rotation", 0, 1, true, BattleClass_SetPalRotate, {self(), act_addr(kOwner), kColour, 0}},
      {"the targets' rotation", 1, 1, true, BattleClass_SetTargetPalRotate, {self(), kColour}},
      {"the actor's fade", 0, 0, true, BattleClass_SetPaletteFade, {self(), act_addr(kOwner), kColour}},
      {"the targets' fade", 1, 0, true, BattleClass_SetTargetPalFade, {self(), kColour}},
      {"the targets' fade without an actor", 1, 0, false, BattleClass_SetTargetPalFade, {self(), kColour}},
      {"no actor", 0, 1, false, nullptr, {}},
      {"who 2", 2, 0, true, nullptr, {}},
      {"kind 2", 0, 2, true, nullptr, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // For a combination without a direct counterpart the expected state is the untouched one. For
    // the others the direct call runs first, its result is kept, and fresh() takes it back before
    // the script runs.
    std::vector<uint8_t> want = untouched;
    if (k.direct != nullptr) {
      call_with(k.direct, k.args);
      want = state();
      ASSERT_NE(want, untouched) << "the direct call changes something";
      fresh();
    }
    bscript::Code c = code();
    c.ins(546).u8(k.who).u8(k.kind).u8(3).end();
    ASSERT_TRUE(opened(c));
    // The script is opened with its actor, which is then taken from the context before the run.
    // The targets' fade must still work, as it takes its battlers from the target list.
    if (!k.actor) context().actorId = -1;
    exec();
    EXPECT_EQ(state(), want);
    fresh();
  }
}

// 98 gives a party actor's member a look of its own (look 0 ends the
// override) and rebuilds the model from it; an enemy actor, even with a
// member record, and no actor change nothing.
TEST_F(ScriptPresentation, APartyMembersLook) {
  serve({"chr/job003_01"});
  fighter_with_object(2);
  // The enemy gets a member record on purpose: with it in place, only the actor's side can be the
  // reason that nothing changes.
  act(kOwner).member = guest_addr(&member(4));
  // Look 0 clears the override flag, yet the other two operands are still stored: 5 and 6 arrive
  // as variant and pose. Where nothing may change, the values 77 and 9 are those written before
  // the run.
  struct Case {
    const char* name;
    int actor;  // -1: none
    int16_t look;
    uint8_t a, b;
    int m;  // the member record looked at
    int16_t job;
    uint8_t override_flag, variant, pose;
  } cases[] = {
      {"look 3", 2, 3, 1, 2, 2, 3, 1, 1, 2},
      {"look 0", 2, 0, 5, 6, 2, 0, 0, 5, 6},
      {"an enemy", kOwner, 3, 1, 2, 4, 77, 9, 9, 9},
      {"no actor", -1, 3, 1, 2, 2, 77, 9, 9, 9},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MEMBER_STATUS& m = member(k.m);
    m.model_job = 77;
    m.model_override = m.model_variant = m.model_pose = 9;
    // -1 marks the model as not rebuilt, so a rebuild for the wrong actor is seen in the cases
    // that expect none.
    act(2).model[0] = act(2).model[1] = act(2).model[2] = -1;
    var(1) = 9;
    bscript::Code c = code();
    c.ins(98).s16(k.look).u8(k.a).u8(k.b);
    then_mark(c);
    ASSERT_TRUE(opened(c, k.actor < 0 ? 2 : k.actor));
    if (k.actor < 0) context().actorId = -1;
    exec();
    EXPECT_EQ(var(1), 1) << "the run went on";
    EXPECT_EQ(m.model_job, k.job);
    EXPECT_EQ(m.model_override, k.override_flag);
    EXPECT_EQ(m.model_variant, k.variant);
    EXPECT_EQ(m.model_pose, k.pose);
    if (k.look == 3 && k.actor == 2) {
      EXPECT_EQ(act(2).model[0], 2) << "the model rebuilt from the look";
      EXPECT_EQ(act(2).model[1], 3);
      EXPECT_EQ(act(2).model[2], 1);
      // The model's image goes to the slot 14 past the record's index, here 16. Its name carries
      // the look as 003 and the variant as 01.
      EXPECT_EQ(loaded_name(2 + 14), "chr/job003_01");
    }
    if (k.actor != 2) {
      EXPECT_EQ(act(2).model[1], -1) << "no model rebuilt";
    }
  }
}

}  // namespace

namespace {

// 1009 puts the actor (mode 1) in event mode, 1077 also revives a defeated
// party actor, 37 takes it out again.
TEST_F(ScriptPresentation, EventModeFromTheScript) {
  u8_table(kEventModes, {29, 0, 45, 22});  // 1 the actor
  // All three start from a defeated member. 1009 leaves its HP at 0 and its 0x80 set, 1077 gives 1
  // HP and clears the status, and 37 ends event mode without reviving.
  struct Case {
    uint16_t entry;
    bool event;
    int32_t hp;
    uint32_t status0;
  } cases[] = {{1009, true, 0, 0x80}, {1077, true, 1, 0}, {37, false, 0, 0x80}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entry);
    fighter(1);
    act(1).object = 0;
    act(1).hp = 0;
    act(1).max_hp = 40;
    st(1, 1) = 0x80;
    // The event bit starts as the opposite of the expected one, so entering and leaving both need
    // a real change.
    st(1, 4) = k.event ? 0 : 1u << 24;
    bscript::Code c = code();
    c.ins(k.entry).u8(1).end();
    ASSERT_TRUE(opened(c, 1));
    exec();
    EXPECT_EQ((st(1, 4) & (1u << 24)) != 0, k.event);
    EXPECT_EQ(act(1).hp, k.hp);
    EXPECT_EQ(st(1, 1), k.status0);
  }
}

}  // namespace

namespace {

// 67 mode 1 places the actor by its id (y 80 + 42 per id; a party member's x
// by the party's layout) and adds the operands; mode 3 keeps the base. The
// home position follows the base in each.
TEST_F(ScriptPresentation, BasesByMode) {
  fighter_with_object(2);
  act(2).base_x = -999;
  // The x that the party's layout gives is asked for once, before the cases overwrite the base.
  // The test thus needs no fixed number for it, and -999 shows whether the call wrote one.
  call(BattleClass_SetPlayerBasePos, {self(), act_addr(2)});
  const int32_t layout_x = act(2).base_x;
  ASSERT_NE(layout_x, -999) << "the party's layout gives an x";
  // For id 2 the y is 80 + 42 * 2 - 3 = 161. The enemy's x does not come from its id: it keeps its
  // 40 and gets the 5 added. Mode 3 ignores the operands and leaves 40 and 50.
  struct Case {
    const char* name;
    int actor;
    uint8_t mode;
    int32_t base_x, base_y;
  } cases[] = {
      {"a party member", 2, 1, layout_x + 5, 80 + 84 - 3},
      {"an enemy", kOwner, 1, 45, 80 + 42 * kOwner - 3},
      {"mode 3", kOwner, 3, 40, 50},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    act(k.actor).base_x = 40;
    act(k.actor).base_y = 50;
    // None of these values is expected afterwards, so even in mode 3, where the base does not
    // change, the home position must be written, with z back to 0.
    object(k.actor).base_position = {1.0f, 2.0f, 3.0f};
    bscript::Code c = code();
    c.ins(67).u8(k.mode).s16(5).s16(-3).end();
    ASSERT_TRUE(opened(c, k.actor));
    exec();
    EXPECT_EQ(act(k.actor).base_x, k.base_x);
    EXPECT_EQ(act(k.actor).base_y, k.base_y);
    EXPECT_EQ(object(k.actor).base_position.x, static_cast<float>(k.base_x));
    EXPECT_EQ(object(k.actor).base_position.y, static_cast<float>(k.base_y));
    EXPECT_EQ(object(k.actor).base_position.z, 0.0f);
  }
}

// 869 mode 1 (relative here) moves the home position by the operands, and an
// enemy's base follows it; mode 3 walks the actor back to its base (its home
// the base again) over the given frames.
TEST_F(ScriptPresentation, MovesByMode) {
  u16_table(kMoveModes, {873, 0, 870, 863});
  fighter_with_object(2);
  // From the home at 10 and 20 the operands 5 and -3 lead to 15 and 17. The enemy's base goes
  // there too, while the party member's stays at 40 and 50. In mode 3 the operands play no part,
  // and the home becomes the base.
  struct Case {
    const char* name;
    int actor;
    uint8_t mode;
    float home_x, home_y;
    int32_t base_x, base_y;
    int32_t frames;  // the walk's frames, -1: no walk
  } cases[] = {
      {"relative, enemy", kOwner, 1, 15.0f, 17.0f, 15, 17, -1},
      {"relative, party member", 2, 1, 15.0f, 17.0f, 40, 50, -1},
      {"back to the base", kOwner, 3, 40.0f, 50.0f, 40, 50, 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    act(k.actor).base_x = 40;
    act(k.actor).base_y = 50;
    KelObjCtrl& o = object(k.actor);
    o.base_position = {10.0f, 20.0f, 0.0f};
    // The object stands away from both its home and its base, so the way back in mode 3 is a real
    // walk.
    o.position = {70.0f, 80.0f, 0.0f};
    // -1 shows that no walk was set before the run; in mode 3 it must give way to the 6 frames of
    // the operand.
    o.move_frames = -1;
    bscript::Code c = code();
    c.ins(869).u8(k.mode).s16(5).s16(-3).u8(6).end();
    ASSERT_TRUE(opened(c, k.actor));
    exec();
    EXPECT_EQ(o.base_position.x, k.home_x);
    EXPECT_EQ(o.base_position.y, k.home_y);
    EXPECT_EQ(act(k.actor).base_x, k.base_x);
    EXPECT_EQ(act(k.actor).base_y, k.base_y);
    if (k.frames >= 0) {
      EXPECT_EQ(o.move_frames, k.frames);
    }
  }
}

}  // namespace

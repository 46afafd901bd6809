// The palette effects of one battler or of the working target list, read
// back from the real palette control's slots against the same palette calls
// made on a reference slot; the shake marks of the targets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_palettes.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/battle_fixture.h"

namespace {

// The reference slot lies outside the model slots, which run from 40 to 45, so replaying calls on
// it cannot disturb a battler's textures.
constexpr int kRef = 60;
constexpr int kModels = 3;

// A palette call and its arguments after the palette and the slot (stack
// words for SetPaletteEventAll's last two).
struct Op {
  GuestFn fn;
  std::vector<uint64_t> args;
  std::vector<uint64_t> stack = {};
};
// The level is a parameter because the code under test uses 255 before a rotation and 128 for a
// plain fade.
Op fade(uint32_t c, uint32_t level) { return {PaletteCtrlClass_CreatePaletteFade, {0, c, level}}; }
Op rotate_event(uint32_t c, uint32_t extra) { return {PaletteCtrlClass_SetPaletteEvent, {2, c, 255, 8, 1, extra}}; }
Op flush_event() { return {PaletteCtrlClass_SetPaletteEventAll, {2, 0xffffffff, 255, 0xffffffff, 255, 1}, {0, 0}}; }

class BattlerPalettes : public BattleEffectTest {
 protected:
  // Battlers 1-3 each on a model of two textures (slots 40 + 2k, 41 + 2k).
  void SetUp() override {
    BattleEffectTest::SetUp();
    for (int k = 0; k < kModels; ++k) {
      for (int i = 0; i < 2; ++i) {
        const int n = slot_of(k, i);
        texture(n).texture_name = 0x2000u + static_cast<uint32_t>(n);
        images_[k][i] = guest_addr(&texture(n));
      }
      objects_[k].anime.image_list = guest_addr(images_[k]);
      objects_[k].anime.image_count = 2;
      // Model k belongs to battler k + 1, so model 1 in the checks below means battler 2.
      BTLACT& b = act(k + 1);
      b.id = k + 1;
      b.in_use = 1;
      b.side = 1;
      b.object = guest_addr(&objects_[k]);
    }
    texture(kRef).texture_name = 0x2000u + kRef;
  }
  static int slot_of(int model, int image) { return 40 + 2 * model + image; }
  uint64_t pal() { return guest_addr(&game().palette_ctrl); }
  PaletteWork& slot(int n) { return game().palette_ctrl.slot[n]; }

  // Every slot reset to the same start; a snapshot of it.
  void reset_slots() {
    // The reference slot is reset together with the six model slots, so that all seven start from
    // equal records and can later be compared byte for byte.
    std::vector<int> all = {kRef};
    for (int k = 0; k < kModels; ++k) {
      all.push_back(slot_of(k, 0));
      all.push_back(slot_of(k, 1));
    }
    for (int n : all) {
      // The colour is set before SetOriginalPalette is called, and it is the same for each slot,
      // so no difference can come from the texture itself.
      texture(n).color = {0.5f, 0.5f, 0.5f, 0.5f};
      call(PaletteCtrlClass_ResetPaletteEvent, {pal(), static_cast<uint32_t>(n)});
      call(PaletteCtrlClass_SetOriginalPalette, {pal(), static_cast<uint32_t>(n)});
    }
    // One snapshot of the reference slot stands for the start of the model slots too, since they
    // went through the same steps.
    std::memcpy(&untouched_, &slot(kRef), sizeof untouched_);
  }
  // The reference slot after `ops`.
  void reference(const std::vector<Op>& ops) {
    for (const Op& op : ops) {
      std::vector<uint64_t> x = {pal(), kRef};
      x.insert(x.end(), op.args.begin(), op.args.end());
      // Room for two 8-byte stack words is made below the guest stack pointer and given back after
      // the call. It is reserved even for an op without stack words, which keeps the adjustment
      // the same for each call.
      ctx()->sp -= 16;
      for (size_t k = 0; k < op.stack.size(); ++k) guest_write<uint64_t>(ctx()->sp + 8 * k, op.stack[k]);
      call_with(op.fn, x);
      ctx()->sp += 16;
    }
  }
  // Model k's slots equal the reference (changed) or the start (not).
  void expect_model(int k, bool changed) {
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE("model " + std::to_string(k) + " image " + std::to_string(i));
      // The reference is read when the check runs, so reference() must have been called after the
      // last reset_slots() for a changed model to match.
      const PaletteWork& want = changed ? slot(kRef) : untouched_;
      EXPECT_EQ(std::memcmp(&slot(slot_of(k, i)), &want, sizeof(PaletteWork)), 0);
    }
  }
  // A negative id stores a null entry that still counts: {-1, 3, 1} gives a work_count of 3 with a
  // null first.
  void targets(std::initializer_list<int> ids) {
    battle().work_count = static_cast<int32_t>(ids.size());
    int k = 0;
    for (int id : ids) battle().work_targets[k++] = id < 0 ? 0 : act_addr(id);
  }
  uint8_t effect_on(int id) { return act(id).flags[kBtlPaletteHold]; }

  // The battlers and image lists hold guest addresses into these arrays, so they are fixture
  // members that outlive SetUp.
  KelObjCtrl objects_[kModels] = {};
  uint64_t images_[kModels][2] = {};
  PaletteWork untouched_{};
};

struct Case {
  std::string what;
  GuestFn fn;
  int battler;                 // the battler argument, -1 none
  std::vector<uint64_t> args;  // after self and the battler
  uint32_t status3[kModels];
  // The calls replayed on the reference slot; the list is empty where no model is expected to
  // change.
  std::vector<Op> ops;
  bool changed[kModels];
  bool effect_on[kModels];
};

TEST_F(BattlerPalettes, EachOperationColoursEveryImageOfTheBattlersItTakes) {
  const uint32_t c = 0x40c080ff;
  const std::vector<Case> cases = {
      {"rotate one battler, extra passed",
       BattleClass_SetPalRotate,
       2,
       {c, 7},
       {0, 0, 0},
       {fade(c, 255), rotate_event(c, 7)},
       {false, true, false},
       {false, true, false}},
      {"fade one battler",
       BattleClass_SetPaletteFade,
       2,
       {c},
       {0, 0, 0},
       {fade(c, 128)},
       {false, true, false},
       {false, true, false}},
      {"flush one battler, no effect mark",
       BattleClass_StartFlushPalette,
       2,
       {},
       {0, 0, 0},
       {flush_event()},
       {false, true, false},
       {false, false, false}},
      {"rotate the targets with a shown result",
       BattleClass_SetTargetPalRotate,
       -1,
       {c},
       {0x1, 0x10, 0x200},
       {fade(c, 255), rotate_event(c, 0)},
       {false, true, true},
       {false, true, true}},
      {"rotate: a hit alone shows nothing",
       BattleClass_SetTargetPalRotate,
       -1,
       {c},
       {0x1, 0x400, 0xf},
       {},
       {false, false, false},
       {false, false, false}},
      {"fade the targets with a pending hit",
       BattleClass_SetTargetPalFade,
       -1,
       {c},
       {0x1, 0x3f0, 0x401},
       {fade(c, 128)},
       {true, false, true},
       {true, false, true}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    // The reset must come before the replay and the tested call, because both start from the
    // slot's current state.
    reset_slots();
    reference(t.ops);
    for (int k = 0; k < kModels; ++k) {
      act(k + 1).status[2] = t.status3[k];
      act(k + 1).flags[kBtlPaletteHold] = 0;
    }
    // The list is filled for the single-battler cases as well, so an operation that wrongly walked
    // the targets could show up on models 0 and 2.
    targets({1, 2, 3});
    std::vector<uint64_t> x = {self()};
    if (t.battler >= 0) x.push_back(act_addr(t.battler));
    x.insert(x.end(), t.args.begin(), t.args.end());
    call_with(t.fn, x);
    for (int k = 0; k < kModels; ++k) {
      SCOPED_TRACE(k);
      expect_model(k, t.changed[k]);
      EXPECT_EQ(effect_on(k + 1), t.effect_on[k] ? 1 : 0);
    }
  }
}

TEST_F(BattlerPalettes, FlushLeavesTheEffectMarkAsItWas) {
  // The table above starts this byte at 0; starting at 1 here shows that the flash does not clear
  // it either.
  act(2).flags[kBtlPaletteHold] = 1;
  call(BattleClass_StartFlushPalette, {self(), act_addr(2)});
  EXPECT_EQ(effect_on(2), 1);
}

TEST_F(BattlerPalettes, AModelWithoutImagesIsLeftAlone) {
  for (int32_t count : {0, -1}) {
    SCOPED_TRACE(count);
    reset_slots();
    objects_[1].anime.image_count = count;
    // 0x3f1 holds both the pending hit and the result bits, so both target walks reach this
    // battler and only the image count can explain the unchanged slots.
    act(2).status[2] = 0x3f1;
    targets({2});
    call(BattleClass_SetPalRotate, {self(), act_addr(2), 0xff0000ff, 0});
    call(BattleClass_SetPaletteFade, {self(), act_addr(2), 0xff0000ff});
    call(BattleClass_SetTargetPalRotate, {self(), 0xff0000ff});
    call(BattleClass_SetTargetPalFade, {self(), 0xff0000ff});
    expect_model(1, false);
    EXPECT_EQ(effect_on(2), 0);
  }
}

TEST_F(BattlerPalettes, TargetWalksSkipNullEntriesAndStopAtTheCount) {
  reset_slots();
  reference({fade(0x00ff00ff, 128)});
  for (int id : {1, 2, 3}) act(id).status[2] = 0x1;
  targets({-1, 3, 1});
  // The walk sees the null entry and battler 3 only. Battler 1 has the hit bit too, so only the
  // count keeps it out.
  battle().work_count = 2;  // battler 1 lies past the count
  call(BattleClass_SetTargetPalFade, {self(), 0x00ff00ff});
  expect_model(0, false);
  expect_model(1, false);
  expect_model(2, true);
  battle().work_count = 0;
  // Without this reset, model 2 would still hold the earlier fade and the check for an untouched
  // slot would fail.
  reset_slots();
  call(BattleClass_SetTargetPalFade, {self(), 0x00ff00ff});
  expect_model(2, false);
}

TEST_F(BattlerPalettes, RestoringTheTargetsGivesThemTheirStatusPalette) {
  // Battler 1 pending a hit and stone, battler 2 stone without a hit.
  for (int id : {1, 2}) {
    act(id).status[0] = 0x40;
    // Both bytes start at 1, so a 0 afterwards shows which battler had its status palette
    // restored.
    act(id).flags[kBtlPaletteHold] = 1;
  }
  act(1).status[2] = 0x1;
  // All the result bits without the hit bit: battler 2 must be passed over even with the same
  // status word 1.
  act(2).status[2] = 0x3f0;
  targets({1, 2});
  reset_slots();
  call(BattleClass_RestoreTargetStatusPal, {self()});
  EXPECT_EQ(effect_on(1), 0);
  EXPECT_EQ(effect_on(2), 1);
  expect_model(1, false);
  // Battler 1's slots hold what its status palette gives a reference battler.
  const PaletteWork restored = slot(slot_of(0, 0));
  act(3).status[0] = 0x40;
  reset_slots();
  call(BattleClass_SetStatusPal, {self(), act_addr(3)});
  EXPECT_EQ(std::memcmp(&restored, &slot(slot_of(2, 0)), sizeof restored), 0);
  // Equality alone would also hold if SetStatusPal changed nothing, so the restored record must
  // differ from the start as well.
  EXPECT_NE(std::memcmp(&restored, &untouched_, sizeof restored), 0);
}

TEST_F(BattlerPalettes, MotionMarksFollowTheShownResultBits) {
  act(1).status[2] = 0x1;
  act(2).status[2] = 0x20;
  act(3).status[2] = 0x200;
  act(4).in_use = 1;
  // Battler 4 has the result bits but no list entry, which shows that the mark goes by the list
  // and not by a scan of all battlers.
  act(4).status[2] = 0x3f0;  // not a target
  targets({1, 2, 3});
  call(BattleClass_SetTargetMotionMark, {self()});
  EXPECT_EQ(act(1).shake_follow, 0);
  EXPECT_EQ(act(2).shake_follow, 1);
  EXPECT_EQ(act(3).shake_follow, 1);
  EXPECT_EQ(act(4).shake_follow, 0);
  act(3).status[2] = 0x1;  // no longer shown: keeps its mark
  call(BattleClass_ClearTargetMotionMark, {self()});
  EXPECT_EQ(act(2).shake_follow, 0);
  EXPECT_EQ(act(3).shake_follow, 1);
}

}  // namespace

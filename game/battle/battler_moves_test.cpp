// A battler's walk to a point and back to its base: placed at once or moved
// over frames, the facing, a held battler, the forward x of a party member
// and the controller look's hook there; the horizontal distance against the
// AArch64 reference; the action serial's recompute.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battler_moves.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest_hooks.h"
#include "support/aarch64_reference.h"

#ifndef TRX_BATTLER_MOVES_REF
// Used when the build names no reference; the distance test asks ref.missing() and skips if it
// gets a reason.
#define TRX_BATTLER_MOVES_REF nullptr
#endif

namespace {

// kHeld and kForward share a value but belong to different words: held is in status[1], forward in
// status[0], and mirrored in status[2].
constexpr uint32_t kHeld = 0x400, kForward = 0x400, kMirrored = 0x8000;

class BattlerMovesTest : public BattlersTest {
 protected:
  void SetUp() override {
    BattlersTest::SetUp();
    // Battler 1 plays the party member and 6 the enemy, each with its own object from objects_.
    for (int i : {1, 6}) {
      act(i).in_use = 1;
      act(i).side = i < 5 ? 0 : 1;
      act(i).object = guest_addr(&objects_[i < 5 ? 0 : 1]);
    }
  }
  KelObjCtrl& obj(int i) { return *guest_ptr<KelObjCtrl>(act(i).object); }
  // Sets the start and clears any walk left by the case before. Animation -7 and flip 5 are
  // markers the moves under test do not write, so an untouched field can be recognised.
  void place(int i, float x, float y) {
    obj(i).position = {x, y, 0.0f};
    obj(i).moving = 0;
    obj(i).anime.anime_id = -7;
    obj(i).flip = 5;
  }
  // The result is a bool in the low byte, so the rest of the register is masked off.
  bool move(int i, int32_t x, int32_t y, int32_t frames, int32_t motion) {
    return (call(BattleClass_MovePos, {self(), act_addr(i), w(x), w(y), w(frames), w(motion)}) & 0xff) != 0;
  }
  bool move_base(int i, int32_t frames, bool keep) {
    return (call(BattleClass_MoveBasePos, {self(), act_addr(i), w(frames), keep ? 1u : 0u}) & 0xff) != 0;
  }
  // Call arguments are unsigned words; -1 goes over as 0xffffffff and is read back as a signed
  // int.
  static uint32_t w(int32_t v) { return static_cast<uint32_t>(v); }

  KelObjCtrl objects_[2] = {};
};

struct MoveCase {
  std::string what;
  int who;
  uint8_t chara_model;
  float from_x, from_y;
  int32_t x, y, frames, motion;
  bool moved, walking;
  int32_t move_frames;  // when walking
  int32_t anime;        // -7 unchanged
  int32_t flip;         // 5 unchanged
};

TEST_F(BattlerMovesTest, MovePosPlacesOrWalks) {
  // The distance is start minus target, cut toward zero: 100.5 to 100 gives 0, and y 40.9 counts
  // as 40, so nothing moves. With frames -1 the count is distance / 12: 11 units give 0 and place
  // at once, 37 units give 3. A negative distance means walking right, flip 1; a zero one, where y
  // alone differs, gives flip 0.
  const std::vector<MoveCase> cases = {
      {"already there", 1, 0, 100.5f, 40.9f, 100, 40, 5, 3, false, false, 0, -7, 5},
      {"frames -1 under 12 units: placed with the motion", 1, 0, 100.f, 40.f, 111, 40, -1, 4, true, false, 0, 4, 5},
      {"frames -1 under 12 units, no motion", 1, 0, 100.f, 40.f, 89, 40, -1, -1, true, false, 0, -7, 5},
      {"frames 0: placed", 1, 0, 100.f, 40.f, 300, 10, 0, 2, true, false, 0, 2, 5},
      {"frames -1 from the distance, walking right", 1, 0, 100.f, 40.f, 137, 40, -1, 6, true, true, 3, 13, 1},
      {"walking left", 1, 0, 100.f, 40.f, 60, 50, 4, 6, true, true, 4, 13, 0},
      {"a model-less enemy keeps its facing", 6, 0, 100.f, 40.f, 160, 40, 4, 0, true, true, 4, 13, 5},
      {"an enemy with a character model turns", 6, 1, 100.f, 40.f, 160, 40, 4, 0, true, true, 4, 13, 1},
      {"only y differs", 1, 0, 100.f, 40.f, 100, 90, 5, 0, true, true, 5, 13, 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Written for each case because the flag stays in the record; for an enemy it decides whether
    // the walk may turn the model.
    act(c.who).flags[kBtlCharaModel] = c.chara_model;
    place(c.who, c.from_x, c.from_y);
    EXPECT_EQ(move(c.who, c.x, c.y, c.frames, c.motion), c.moved);
    const KelObjCtrl& o = obj(c.who);
    EXPECT_EQ(o.moving, c.walking ? 1 : 0);
    if (c.walking) {
      EXPECT_EQ(o.move_frames, c.move_frames);
      EXPECT_EQ(o.move_target.x, static_cast<float>(c.x));
      EXPECT_EQ(o.move_target.y, static_cast<float>(c.y));
      // During the walk animation 13 plays, and the requested motion waits here for the end. When
      // placed at once, the motion is set directly unless negative.
      EXPECT_EQ(o.move_end_anime, c.motion);
    } else if (c.moved) {
      EXPECT_EQ(o.position.x, static_cast<float>(c.x));
      EXPECT_EQ(o.position.y, static_cast<float>(c.y));
    } else {
      EXPECT_EQ(o.position.x, c.from_x);
    }
    EXPECT_EQ(o.anime.anime_id, c.anime);
    EXPECT_EQ(o.flip, c.flip);
  }
}

TEST_F(BattlerMovesTest, AHeldBattlerStaysAndKeepsTheBit) {
  place(1, 100.f, 40.f);
  act(1).status[1] = kHeld;
  EXPECT_FALSE(move(1, 200, 40, 5, 0));
  EXPECT_EQ(obj(1).position.x, 100.f);
  EXPECT_EQ(obj(1).moving, 0);
  EXPECT_EQ(act(1).status[1], kHeld);
  // A base 200 units away would start a walk if the held bit were not respected on this path too,
  // since MoveBasePos goes through the same move.
  act(1).base_x = 300;
  EXPECT_FALSE(move_base(1, 5, true));
  EXPECT_EQ(obj(1).moving, 0);
  EXPECT_EQ(act(1).status[1], kHeld);
}

// status0 and status2 go into status[0] and status[2]; want_x is checked both as the stored base
// and as the walk's target.
struct BaseCase {
  std::string what;
  int who;
  uint32_t status0, status2;
  bool keep;
  int32_t want_x;
  uint32_t want_status2;
  int32_t want_flip;
};

TEST_F(BattlerMovesTest, MoveBasePosTakesTheBaseOrTheForwardPlace) {
  act(1).base_x = 420;
  act(6).base_x = 120;
  for (int i : {1, 6}) act(i).base_y = 88;
  // Base 420 and forward place 376 + 12 x 1 = 388 differ, so the target shows which was taken. In
  // the third row the walk from 1000 to 388 sets flip 0, and keep leaves it there although the
  // mirrored bit is set. An enemy's status[2] is never rewritten; either its mirrored or its
  // forward bit gives flip 1.
  const std::vector<BaseCase> cases = {
      {"a party member to its base, mirror cleared", 1, 0, kMirrored | 0x1, false, 420, 0x1, 0},
      {"standing forward: 376 + 12 x id, drawn mirrored", 1, kForward, 0x1, false, 388, kMirrored | 0x1, 1},
      {"forward, facing kept from the walk", 1, kForward, 0, true, 388, kMirrored, 0},
      {"an enemy to its base, its bits kept", 6, kForward, kMirrored, false, 120, kMirrored, 1},
      {"an enemy not forward faces left", 6, 0, 0, false, 120, 0, 0},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.what);
    place(c.who, 1000.f, 0.f);  // walking left
    act(c.who).status[0] = c.status0;
    act(c.who).status[2] = c.status2;
    EXPECT_TRUE(move_base(c.who, 6, c.keep));
    const KelObjCtrl& o = obj(c.who);
    EXPECT_EQ(o.base_position.x, static_cast<float>(c.want_x));
    EXPECT_EQ(o.base_position.y, 88.f);
    EXPECT_EQ(o.move_target.x, static_cast<float>(c.want_x));
    EXPECT_EQ(o.move_frames, 6);
    EXPECT_EQ(o.move_end_anime, 0);
    EXPECT_EQ(act(c.who).status[2], c.want_status2);
    EXPECT_EQ(o.flip, c.want_flip);
  }
}

// The controller look may shift the forward x and change the status word.
TEST_F(BattlerMovesTest, TheControllerLookShiftsTheForwardPlace) {
  // Static so that the hook, a lambda without captures, can write to it.
  static uint64_t seen = 0;
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    if (site != 0x391e08) return 0;
    seen = c->x[8];
    // Moves the target from 388 to 418. Clearing the bit in x9 below also changes the facing,
    // because the flip is worked out from the status word stored after the hook.
    c->x[8] = c->x[8] + 30;
    c->x[9] = c->x[9] & ~0x8000ull;
    return 0;
  });
  // The hook stays installed in both passes, so the second shows that the switch alone keeps it
  // from running.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    guest_hook_switch_set(kHookSwitchCtrlUi, on);
    seen = 0;
    place(1, 0.f, 0.f);
    act(1).status[0] = kForward;
    act(1).status[2] = 0;
    move_base(1, 6, false);
    EXPECT_EQ(seen, on ? 388u : 0u);
    EXPECT_EQ(obj(1).move_target.x, on ? 418.f : 388.f);
    EXPECT_EQ(act(1).status[2], on ? 0u : kMirrored);
    EXPECT_EQ(obj(1).flip, on ? 0 : 1);
  }
  // Removes the hook so that later tests do not run it.
  guest_hook_install(GuestHook::kCtrlUi, nullptr);
}

// The distance from positions that saturate or give NaN: frames -1 places
// the object at once (motion set) or walks, as the reference's frames say.
TEST_F(BattlerMovesTest, TheDistanceAgainstTheReference) {
  Aarch64Reference ref(TRX_BATTLER_MOVES_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN, values outside the int32 range, fractions that are cut off, and the largest float below
  // 2^31. A distance that saturates at 2147483647 gives 178956970 frames; NaN converts to 0 and
  // places the object.
  const float froms[] = {nan, 3e9f, -3e9f, 100.75f, -0.5f, 2147483520.f};
  // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  const int32_t targets[] = {0, 11, -12, 2147483647, -2147483647 - 1, 100};
  for (float from : froms) {
    for (int32_t x : targets) {
      place(1, from, 5.f);
      move(1, x, 40, -1, 3);
      const KelObjCtrl& o = obj(1);
      // An object placed at once is reported as 0 frames, whatever count of zero or less led
      // there.
      const uint32_t frames = o.moving != 0 ? static_cast<uint32_t>(o.move_frames) : 0;
      // The start goes over as its raw bits, so NaN and large values reach the reference exactly.
      ref.add_ints(Aarch64Reference::line("frames", {std::bit_cast<uint32_t>(from), static_cast<uint32_t>(x)}),
                   [frames] { return std::vector<uint32_t>{frames}; });
    }
  }
  ref.check();
}

// ---- the action serial ----

class ActionSerialTest : public BattlersTest {
 protected:
  void SetUp() override {
    BattlersTest::SetUp();
    // Slots hold battler ids and 0 is a valid one, so empty must be -1; the same holds for the
    // index of the last open context.
    for (int32_t& e : battle().acting) e = -1;
    battle().script_context = -1;
  }
  // Puts the serial on top of a two-entry stack. The 999 beneath is larger than every gate used,
  // so reading it by mistake would leave the gate too high.
  void acting(int slot, int id, int32_t serial) {
    battle().acting[slot] = id;
    act(id).action_index = 1;
    act(id).action_stack[1].sequence = serial;
    act(id).action_stack[0].sequence = 999;  // below the top: not read
  }
  bool recalc() { return (call(BattleClass_RecalcActionSerial, {self()}) & 0xff) != 0; }
};

TEST_F(ActionSerialTest, LowersTheGateToTheNewestPendingActivity) {
  struct Case {
    std::string what;
    std::vector<std::array<int32_t, 3>> actors;  // slot, id, top serial
    int32_t context;                             // last open context, -1 none
    std::vector<int32_t> context_serials;
    int32_t gate, want_gate;
    bool want;
  };
  // The result is the smaller of the gate and the newest serial: 7 and 9 under gate 12 give 9,
  // while 30 leaves 12. With context 1 open, serials 2 and 11 both count and 11 wins over 7; with
  // context 0 open, the 50 behind it is ignored. Nothing pending gives -1 and false.
  const std::vector<Case> cases = {
      {"nothing pending", {}, -1, {}, 12, -1, false},
      {"the newest actor", {{0, 3, 7}, {4, 8, 9}}, -1, {}, 12, 9, true},
      {"never raised", {{2, 3, 30}}, -1, {}, 12, 12, true},
      {"an open context newer than the actors", {{0, 3, 7}}, 1, {2, 11}, 20, 11, true},
      {"contexts past the open one are not read", {{0, 3, 7}}, 0, {2, 50}, 20, 7, true},
      {"a context alone", {}, 0, {5}, 20, 5, true},
      {"serials below -1 leave nothing pending", {{0, 3, -4}}, -1, {}, 20, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Actors of the case before would otherwise still count. Old context serials may stay, since
    // those past the open index are not read.
    for (int32_t& e : battle().acting) e = -1;
    for (const auto& a : c.actors) acting(a[0], a[1], a[2]);
    battle().script_context = c.context;
    for (size_t k = 0; k < c.context_serials.size(); ++k) battle().script_contexts[k].serial = c.context_serials[k];
    battle().action_sequence = c.gate;
    EXPECT_EQ(recalc(), c.want);
    EXPECT_EQ(battle().action_sequence, c.want_gate);
  }
}

}  // namespace

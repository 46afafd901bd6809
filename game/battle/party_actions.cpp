// The short action state machines of a turn's edges: a battler jumping in
// front of an ally to take its blow, the scan of a target's HP and
// weaknesses, the walk back to the base position and the common end of an
// action. Each runs on its battler's top stack entry, one step per call.
#include <cstring>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_steps.guest.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_moves.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/party_actions.guest.h"
#include "game/battle/party_moves.h"
#include "game/battle/physical_rules.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;

namespace {

// Keeps a machine's place in the `param` word of the entry at `action_index & 7` and its scratch
// numbers in that entry's `state`, so a call picks up where the last one stopped. A step that
// needs time raises a bit in the battle's `wait_flags` and returns. The battle sits in x19 and the
// battler in x20 all through, and the shared walk code takes both from there. Ending goes through
// ResetAction, with the wait animation set after it for the cover and the walk, or through
// ResetChrToStandby for the common end.
constexpr uint64_t kMoveBaseSite = 0x3a7904, kEndReturnSite = 0x3a7b10;
constexpr uint64_t kUnscannableText = 0x732dd, kHpFormat = 0x732e7;
constexpr size_t kUnscannableChars = 8;
// Message 272 + k names weakness bit k, so bit 0 gives 272 and bit 8 gives 280; 271 is used when
// no bit is set.
constexpr int32_t kScanFrames = 40, kNoWeakness = 271, kFirstWeakness = 272, kWeakBits = 9;
constexpr uint32_t kWaitTimed = 0x2, kWaitMove = 0x4, kWaitResults = 0x8;
constexpr uint32_t kHit = 0x1, kNotShown = 0x800;  // status2
constexpr int32_t kJumpAnime = 1;
constexpr float kCoverGap = 16.0f;

BattleClass* battle_at(uint64_t self) { return guest_ptr<BattleClass>(self); }
uint64_t u(int32_t v) { return static_cast<uint32_t>(v); }

// The reset comes first, so the wait animation is set on the battler as the reset leaves it.
void reset_and_idle(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  call_args(frame, ctx, BattleClass_ResetAction, {self, act});
  call_args(frame, ctx, BattleClass_SetChrWaitAnim, {self, act});
}

void top_message(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t text, int32_t frames) {
  call_args(frame, ctx, BattleClass_StartTopMessage, {self, text, u(frames)});
}
uint64_t system_message(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  return call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), u(n)});
}

}  // namespace

// Step 0 saves the place and jumps, step 2 holds the battler in front, step 1 puts it back. The
// order is 0, 2, 1 against an attacker with a model and 0, 1 otherwise.
GUEST_NAMED(BattleClass_ChrActionProtection, "BattleClass::ChrActionProtection(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  BtlActionEntry& e = b->action_stack[b->action_index & 7];
  KelObjCtrl* o = guest_ptr<KelObjCtrl>(b->object);
  // Without an object there is no position to save or move, so the action ends before any step
  // runs.
  if (o == nullptr) return reset_and_idle(frame, ctx, ctx->x[19], ctx->x[20]);
  switch (e.param) {
    case 0: {
      // Three words are saved for step 1: x, y and row. The coordinates are kept as integers, so
      // the return is to a whole position.
      int32_t* work = reinterpret_cast<int32_t*>(e.state);
      work[0] = arm::f2i(o->base_position.x);
      work[1] = arm::f2i(o->base_position.y);
      work[2] = b->row;
      const uint64_t pa = guest_read<uint64_t>(ctx->x[20] + kBtlCoverProtected);
      const BTLACT* p = guest_ptr<BTLACT>(pa);
      // With no protected battler, or one without an object, the protector stays where it is but
      // still plays the motion and waits.
      if (p != nullptr && p->object != 0) {
        const KelObjCtrl* po = guest_ptr<KelObjCtrl>(p->object);
        // An ally at (436, 170) puts the protector at (420, 170). It also takes the ally's row and
        // draw order, which step 1 must undo.
        const vector3 at{po->position.x - kCoverGap, po->position.y, 0.0f};
        o->base_position = o->position = at;
        b->row = p->row;
        o->priority = party_moves::draw_order(p);
      }
      call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {b->object + offsetof(KelObjCtrl, anime), u(kJumpAnime)});
      b = guest_ptr<BTLACT>(ctx->x[20]);
      const uint64_t aa = guest_read<uint64_t>(ctx->x[20] + kBtlCoverAttacker);
      // A missing attacker counts as one without a model: 15 frames, then straight to the return.
      const bool model = aa != 0 && guest_ptr<BTLACT>(aa)->flags[kBtlCharaModel] != 0;
      BattleClass* s = battle_at(ctx->x[19]);
      const int32_t frames = model ? 5 : 15;
      // The wait is only raised, so a longer one already set is kept: 20 stays 20 when 15 is asked
      // for.
      if (s->wait_count < frames) s->wait_count = frames;
      s->wait_flags |= kWaitTimed;
      b->action_stack[b->action_index & 7].param = model ? 2 : 1;
      return;
    }
    case 2:
      // This call only changes the step; the jump back happens on the next one.
      if (b->action_reset != 0) e.param = 1;
      return;
    case 1: {
      const int32_t* work = reinterpret_cast<const int32_t*>(e.state);
      o->base_position = o->position = {static_cast<float>(work[0]), static_cast<float>(work[1]), 0.0f};
      // The draw order is worked out again from the battler's own id instead of being saved: party
      // member 1 gets 3.
      o->priority = party_moves::draw_order(b);
      guest_write<uint64_t>(ctx->x[20] + kBtlCoverAttacker, 0);
      guest_write<uint64_t>(ctx->x[20] + kBtlCoverProtected, 0);
      b->row = work[2];
      return reset_and_idle(frame, ctx, ctx->x[19], ctx->x[20]);
    }
    default:
      return;
  }
}

// The text of an unscannable target: 8 characters of the game's text and a
// question mark (at most 8: a shorter text ends earlier).
GUEST_NAMED(BattleClass_ChrActionScan, "BattleClass::ChrActionScan(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BattleClass* s = battle_at(ctx->x[19]);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // Just the first work target is scanned. 0 stands for no target, and both steps below test for
  // it.
  ctx->x[21] = s->work_count > 0 ? s->work_targets[0] : 0;
  const int32_t step = b->action_stack[b->action_index & 7].param;
  if (step == 0) {
    BTLACT* t = guest_ptr<BTLACT>(ctx->x[21]);
    // A scan that missed ends here without a message, before the target's status is touched.
    if (t == nullptr || (status3(t) & kHit) == 0) {
      call_args(frame, ctx, BattleClass_ResetAction, {ctx->x[19], ctx->x[20]});
      return;
    }
    status3(t) |= kNotShown;
    uint64_t text;
    // A nonzero word here hides the HP, but the weakness step still follows.
    if (word_at(t, kBtlValueA) != 0) {
      // The longest text needs 10 bytes of the frame: 8 characters, the question mark and the
      // terminator.
      char* out = guest_ptr<char>(frame.local(0));
      const char* from = guest_ptr<const char>(guest_image_addr(kUnscannableText));
      const size_t n = strnlen(from, kUnscannableChars);
      std::memcpy(out, from, n);
      out[n] = '?';
      out[n + 1] = '\0';
      text = frame.local(0);
    } else {
      text = call_args(frame, ctx, GameClass_sprintf,
                       {game_address(), guest_image_addr(kHpFormat), u(t->hp), u(t->max_hp)});
    }
    top_message(frame, ctx, ctx->x[19], text, kScanFrames);
    b = guest_ptr<BTLACT>(ctx->x[20]);
    BtlActionEntry& e = b->action_stack[b->action_index & 7];
    // This word is the next weakness bit to look at. It must start at 0, because step 1 resumes
    // from whatever it holds.
    reinterpret_cast<int32_t*>(e.state)[0] = 0;
    e.param = 1;
    return;
  }
  if (step != 1) return;
  const BTLACT* t = guest_ptr<BTLACT>(ctx->x[21]);
  const uint32_t weak = t != nullptr ? static_cast<uint32_t>(t->element_weak) : 0;
  // The message and the end of the action come in the same call, unlike the weakness messages
  // below, which leave the action running.
  if (weak == 0) {
    top_message(frame, ctx, ctx->x[19], system_message(frame, ctx, kNoWeakness), kScanFrames);
    call_args(frame, ctx, BattleClass_ResetAction, {ctx->x[19], ctx->x[20]});
    return;
  }
  // For weak bits 0x101 the first call shows 272 and stores 1, the second skips to bit 8, shows
  // 280 and stores 9, and the third finds nothing and ends the action.
  int32_t& next = reinterpret_cast<int32_t*>(b->action_stack[b->action_index & 7].state)[0];
  // A negative start is raised to 0 to keep the shift valid. Bits from 9 up are not looked at, so
  // a target with just 0x200 gets neither a weakness message nor 271.
  for (int32_t k = next < 0 ? 0 : next; k < kWeakBits; ++k) {
    if ((weak & (1u << k)) == 0) continue;
    next = k + 1;
    top_message(frame, ctx, ctx->x[19], system_message(frame, ctx, kFirstWeakness + k), kScanFrames);
    return;
  }
  call_args(frame, ctx, BattleClass_ResetAction, {ctx->x[19], ctx->x[20]});
}

GUEST_NAMED(BattleClass_ChrActionMoveBasePos, "BattleClass::ChrActionMoveBasePos(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  const int32_t step = b->action_stack[b->action_index & 7].param;
  if (step == 1) return reset_and_idle(frame, ctx, ctx->x[19], ctx->x[20]);
  if (step != 0) return;
  // Set before the walk starts, so the call after the walk ends the action.
  b->action_stack[b->action_index & 7].param = 1;
  // The return x passes through register 9 at the look's point, and the facing is left as the walk
  // set it. When no move starts, the action ends in this same call.
  if (party_moves::walk_to_base(frame, ctx, kMoveBaseSite, 9, false)) {
    battle_at(ctx->x[19])->wait_flags |= kWaitMove;
    return;
  }
  reset_and_idle(frame, ctx, ctx->x[19], ctx->x[20]);
}

// Steps run 0, 1, 2 and then 3, but step 3 gets its own call only when a walk back was started.
GUEST_NAMED(BattleClass_ChrActionEnd, "BattleClass::ChrActionEnd(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BattleClass* s = battle_at(ctx->x[19]);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  int32_t& step = b->action_stack[b->action_index & 7].param;
  switch (step) {
    case 0:
      // The work targets are filled before the two flags are raised, so they are in place when the
      // flags are seen.
      physical::targets_from_selection(s);
      s->action_flags[0] = s->action_flags[1] = 1;
      step = 1;
      return;
    case 1:
      s->wait_flags |= kWaitResults;
      // With script_flags[1] set the two flags stay as they are, but the wait for the results is
      // still requested.
      if (s->script_flags[1] == 0) s->action_flags[4] = s->action_flags[5] = 1;
      step = 2;
      return;
    case 2: {
      // Advanced before the walk, so that the next call goes to the finish instead of starting a
      // second walk.
      step = 3;
      call_args(frame, ctx, BattleClass_ResetChrWaitAnimAll, {ctx->x[19]});
      b = guest_ptr<BTLACT>(ctx->x[20]);
      // Both flags are tested before walk_to_base because that call already changes the object's
      // home and the mirror bits, even when no move starts.
      if (b->flags[kBtlActMoves] != 0 && b->flags[kBtlActReturns] != 0 &&
          party_moves::walk_to_base(frame, ctx, kEndReturnSite, 8, true)) {
        battle_at(ctx->x[19])->wait_flags |= kWaitMove;
        return;
      }
      [[fallthrough]];
    }
    case 3:
      // Cleared at the finish and not before the walk, so the message flag survives while the
      // battler walks back.
      battle_at(ctx->x[19])->top_message_shown = 0;
      call_args(frame, ctx, BattleClass_ResetChrToStandby, {ctx->x[19], ctx->x[20]});
      return;
    default:
      return;
  }
}

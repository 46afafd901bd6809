// The display of the pending hit results (digits, miss and stun words, the
// reaction effect, staggered per battler, with the hold that lets the party's
// digits be read), their commit once an action has finished, and the
// battle-wide field parameters recomputed from the field magic in force.
//
// Safe forms: a field magic id without a magic record adds nothing; a side
// other than 0 counts as the enemies' side.
#include <algorithm>
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_results.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_commit.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/damage_display.guest.h"
#include "game/battle/effect_play.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr int kSides = 2, kFieldParams = 6;
constexpr uint32_t kFieldMagicOn = 0x200000;  // status word 2
constexpr uint32_t kResultShown = 0x400;      // status word 3
// The mask drops the low twelve bits, among them kResultShown, so a committed result is not
// committed again by the next call. Bit 0x800000, which the display sets as kUncounted, lies
// inside the mask and survives.
constexpr uint32_t kResultKept = 0x5ffcf000;  // status word 3 bits a commit leaves
constexpr uint16_t kAltField = 0x800;         // magic flags: the second kind of field magic
constexpr uint16_t kOtherSide = 2;            // reference target: the field goes to the other side
constexpr int16_t kNegative = 1;              // effect kind: the modifier is negative
constexpr uint32_t kWaitActions = 0x8;

// The pending result's words: the action's message bits up to the timed
// status bits, and the element shift's magic id.
constexpr size_t kPendingBegin = kBtlHitHp - 4, kPendingEnd = kBtlHitMagicStatusBits + 4;

using FieldTable = int32_t[kSides][kFieldParams];
FieldTable& params(BattleClass* s) { return *reinterpret_cast<FieldTable*>(s->field_param); }
FieldTable& alt_params(BattleClass* s) { return *reinterpret_cast<FieldTable*>(s->field_param2); }
// The words right behind the twelve table entries, k = 0 at index 12 and k = 1 at index 13.
// Clearing a FieldTable therefore leaves them alone.
int32_t& field_base(BattleClass* s, int k) {
  return reinterpret_cast<int32_t*>(s->field_param)[kSides * kFieldParams + k];
}

struct FieldMagic {
  int16_t mask, value, value2, sign;
  uint16_t target, kind;
};
// The record's layout is not fixed here: the byte offsets come from two role tables, so the index
// used for each member has to match the order in those tables.
FieldMagic field_magic(uint64_t m) {
  const int32_t* f = guest_ptr<int32_t>(battle_role(BattleRole::kMagicFieldFields));
  const int32_t* p = guest_ptr<int32_t>(battle_role(BattleRole::kMagicFieldParamFields));
  auto at = [m](int32_t offset) { return m + static_cast<uint64_t>(offset); };
  return {guest_read<int16_t>(at(p[0])), guest_read<int16_t>(at(f[1])),  guest_read<int16_t>(at(f[2])),
          guest_read<int16_t>(at(f[0])), guest_read<uint16_t>(at(p[1])), guest_read<uint16_t>(at(p[2]))};
}

}  // namespace

// Rebuilds both tables from zero, so a field whose battler has left or lost the status bit
// disappears without being undone. For each side and parameter the strongest modifier wins within
// its kind, and the two kinds are then added together.
GUEST_NAMED(BattleClass_CalcBattleFieldParam, "BattleClass::CalcBattleFieldParam()") {
  GuestFrame frame(ctx, kPlace, 16);
  BattleClass* s = guest_ptr<BattleClass>(guest_pointer(ctx, 0));
  std::memset(params(s), 0, sizeof(FieldTable));
  std::memset(alt_params(s), 0, sizeof(FieldTable));
  for (int k = 0; k < kBattlers; ++k) {
    BTLACT* b = &s->act[k];
    if (b->in_use == 0 || (status2(b) & kFieldMagicOn) == 0) continue;
    const uint64_t m = call_args(frame, ctx, GameClass_GetMgcData,
                                 {game_address(), static_cast<uint32_t>(word_at(b, kBtlFieldMagicId))});
    if (m == 0) continue;
    const FieldMagic f = field_magic(m);
    const int own = b->side != 0 ? 1 : 0;
    // With the other-side target, an enemy's field (own 1) lands on side 0 and a party member's on
    // side 1.
    const int side = f.target == kOtherSide ? 1 - own : own;
    FieldTable& table = (f.kind & kAltField) != 0 ? alt_params(s) : params(s);
    for (int p = 0; p < kFieldParams; ++p) {
      if ((f.mask & (1 << p)) == 0) continue;
      // Parameters 1 and 2 prefer the second value while it is positive: 30 with a second value of
      // 70 gives 70, but 25 with -9 stays 25.
      const int32_t v = (p == 1 || p == 2) && f.value2 > 0 ? f.value2 : f.value;
      const int32_t now = table[side][p];
      // Magnitudes are compared, and strictly, so on a tie the battler with the lower index keeps
      // its entry: a stored -50 is not replaced by +50. A value of 0 or less is never stored,
      // since the sign comes from its own field.
      if ((now < 0 ? arm::neg(now) : now) < v) table[side][p] = f.sign == kNegative ? arm::neg(v) : v;
    }
  }
  // The sum goes into the first table while the second keeps its own share, so 40 and 10 give 50
  // in the first and leave 10 in the second. This has to follow the battler loop, or the
  // strongest-wins comparison would run against sums.
  for (int side = 0; side < kSides; ++side)
    for (int p = 0; p < kFieldParams; ++p) params(s)[side][p] = arm::add(params(s)[side][p], alt_params(s)[side][p]);
  // Parameters 1 and 2 have a base word each, at p - 1. It restarts at four time units when
  // neither side has a modifier for that parameter; a modifier on either side leaves the running
  // base as it is.
  for (int p : {1, 2})
    if (params(s)[0][p] == 0 && params(s)[1][p] == 0) field_base(s, p - 1) = arm::mul(4, s->time_unit);
}

// Second half of the result cycle: DamageActionExec marks results with kResultShown, and this
// applies the marked ones in battler order, then wipes the pending words. It returns true when at
// least one commit reported that it applied something.
GUEST_NAMED(BattleClass_ReflectionDamage, "BattleClass::ReflectionDamage()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  BattleClass* s = guest_ptr<BattleClass>(self);
  // Put back after the loop and the recalculations, so the caller sees the same serial whatever
  // the calls in between do to it.
  const int32_t saved = s->action_sequence;
  bool applied = false;
  for (int k = 0; k < kBattlers; ++k) {
    BTLACT* b = &s->act[k];
    const uint64_t act = battler_addr(self, k);
    if (b->in_use != 0 && (status3(b) & kResultShown) != 0) {
      // Set by play_reaction when the reaction effect was started; cleared here so the next result
      // begins without it.
      b->flags[kBtlResultEffectShown] = 0;
      call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
      if (ask(frame, ctx, BattleClass_ReflectionDamageOne, {self, act})) applied = true;
    }
    // Runs for all battlers, including those not in use or whose result was not shown, so their
    // pending amounts are dropped, not carried over. It must stay behind the commit, which takes
    // its amounts from these words.
    std::memset(reinterpret_cast<uint8_t*>(b) + kPendingBegin, 0, kPendingEnd - kPendingBegin);
    word_at(b, kBtlElementShiftMagicId) = 0;
    status3(b) &= kResultKept;
  }
  // Done after the whole loop, so the tables reflect the battlers' status as it stands once all
  // commits are in.
  call_args(frame, ctx, BattleClass_CalcBattleFieldParam, {self});
  call_args(frame, ctx, BattleClass_CalcActivateParam, {self, 1});
  s->action_sequence = saved;
  if (applied && s->action_flags[5] != 0) s->wait_flags |= kWaitActions;
  s->action_flags[4] = 0;
  guest_return_bool(ctx, applied);
}

// ---- The result display ----

namespace {

constexpr uint32_t kHit = 0x1, kMiss = 0x2, kReaction = 0x8, kHpShown = 0x10, kMpShown = 0x20;
constexpr uint32_t kNoDigitKinds = 0x3e0, kNoDisplay = 0x800, kUncounted = 0x800000;
// Two bits read together: the stun word needs 0x40000000 set and 0x20000000 clear. The latter bit
// alone also suppresses the hit displays.
constexpr uint32_t kStunMask = 0x60000000, kStunned = 0x40000000, kNoHitDisplay = 0x20000000;
constexpr uint32_t kResultCleared = 0x9ffff000;  // status word 3 bits a display leaves
constexpr uint32_t kNoReaction = 0x2;            // status word 2
constexpr uint32_t kDown = 0xc0, kDeath = 0x80;  // status word 1, hit statuses
constexpr uint32_t kWaitTimed = 0x2;
constexpr uint32_t kCountedFlags = 0x3, kFreshResult = 0x2;  // btlFlags
constexpr int32_t kReactionEffect = 1, kReactionLayer = 7;
// Amounts lie in pairs, the newest hit first and its running total 4 bytes on: HP at +0 and +4, MP
// at +8 and +12. The two status words are paired with their totals in the same way.
constexpr size_t kHitMp = kBtlHitHp + 8;
constexpr size_t kHitStatusA = kBtlHitStatus, kHitStatusB = kBtlHitStatus + 8;

// Flag bytes of the display and the commit.
enum : int { kDisplayPending = 0, kDisplayHold = 1, kDisplayOpt = 2 };

// The started effect running `delay` frames late; its length.
int32_t run_late(uint64_t c, int32_t delay) {
  KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(c);
  // A negative start time is the delay: with 30 the clock begins at -30 and reaches the effect's
  // first frame 30 frames later.
  e->time = static_cast<float>(arm::neg(delay));
  e->playing = true;
  return static_cast<int32_t>(e->efc_data.effect_length);
}

// The reaction effect from the battler toward its first action target.
void play_reaction(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  call_on(frame, ctx, BattleClass_SetChrStatusNoDisp, self, act);
  BTLACT* b = guest_ptr<BTLACT>(act);
  b->flags[kBtlResultEffectShown] = 1;
  const uint64_t target = guest_read<uint64_t>(act + kBtlActionTargets);
  const uint64_t target_object = target != 0 ? guest_ptr<BTLACT>(target)->object : 0;
  const uint64_t c = call_args(frame, ctx, BattleClass_EffectPlay,
                               {self, kReactionEffect, b->side == 0 ? 0u : 1u, b->object, target_object,
                                static_cast<uint32_t>(-1), kReactionLayer, static_cast<uint32_t>(b->effect_id)});
  if (c != 0 && guest_ptr<BTLACT>(act)->effect_flag != 0) guest_ptr<KelEfcCtrl>(c)->flip = 1;
  // Requested even when no effect could be started.
  guest_ptr<BattleClass>(self)->idle_request = 1;
}

// Battler k's displays; true when it showed something or was stunned, with
// the frames the party needs to read them in `wait`.
bool display(GuestFrame& frame, GuestContext* ctx, uint64_t self, int k, bool digits, int32_t* wait) {
  const uint64_t act = battler_addr(self, k);
  auto play = [&](GuestFn fn, std::initializer_list<uint64_t> args) { return call_args(frame, ctx, fn, args); };
  // Looked up again at each use, so no record pointer is held across the calls below.
  auto b = [act] { return guest_ptr<BTLACT>(act); };
  int32_t delay = 0;
  bool shown = false;
  // A reaction needs a loss: a gain or a zero change in both HP and MP plays none.
  if ((status3(b()) & kReaction) != 0 && (word_at(b(), kBtlHitHp) < 0 || word_at(b(), kHitMp) < 0) &&
      (status2(b()) & kNoReaction) == 0) {
    play_reaction(frame, ctx, self, act);
    shown = true;
  }
  if ((status3(b()) & kNoHitDisplay) == 0 && (status3(b()) & (kHit | kMiss)) != 0) {
    const uint32_t added = uword_at(b(), kHitStatusB) | uword_at(b(), kHitStatusB + 4);
    // Deliberately empty: a battler already down, or about to receive the death status, shows
    // neither HP digits nor a miss word. Its MP digits can still follow.
    if ((status1(b()) & kDown) != 0 || (added & kDeath) != 0) {
    } else if ((status3(b()) & kHpShown) != 0) {
      const uint64_t c = play(BattleClass_PlayDamageEfc, {self, act, 1});
      if (c != 0) {
        // The HP digits' length becomes the start of what follows. If HP, MP and stun effects last
        // 40, 40 and 30 frames, they start at 0, 40 and 80, and the wait grows from 20 to 60 to
        // 95: the last start plus half that effect's length.
        delay = run_late(c, 0);
        if (digits) *wait = std::max(arm::div(delay, 2), 0);
      }
      shown = true;
    } else if ((status3(b()) & kMiss) != 0 || (status3(b()) & kNoDigitKinds) == 0) {
      // Also reached by a hit without HP digits when none of the 0x3e0 bits is set. kMpShown is
      // one of those bits, so an MP-only hit gets no miss word. The delay is not advanced, so a
      // following effect starts together with this word.
      const uint64_t c = play(BattleClass_PlayMissEfc, {self, act});
      if (c != 0) {
        const int32_t length = run_late(c, 0);
        if (digits) *wait = std::max(arm::div(length, 2), 0);
      }
      shown = true;
    }
    if ((status3(b()) & kMpShown) != 0) {
      const uint64_t c = play(BattleClass_PlayDamageEfc, {self, act, 0});
      if (c != 0) {
        const int32_t length = run_late(c, delay);
        if (digits) *wait = std::max(*wait, arm::add(arm::div(length, 2), delay));
        delay = arm::add(delay, length);
      }
      shown = true;
    }
  }
  bool stunned = false;
  // Outside the hit block, so a stun shows without a hit or miss bit. Unlike the digits, it counts
  // only if its effect was really created.
  if ((status3(b()) & kStunMask) == kStunned) {
    const uint64_t c = play(BattleClass_PlayStanEfc, {self, act});
    if (c != 0) {
      const int32_t length = run_late(c, delay);
      if (digits) *wait = std::max(*wait, arm::add(arm::div(length, 2), delay));
      stunned = true;
    }
  }
  return stunned || shown;
}

bool shows(BTLACT* b) { return b->in_use != 0 && (status3(b) & kNoDisplay) == 0; }

}  // namespace

// Shows the pending results, folds them into the running totals that wait for ReflectionDamage,
// and returns true when the caller allowed a hold and something asks for one.
GUEST_NAMED(BattleClass_DamageActionExec, "BattleClass::DamageActionExec()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  BattleClass* s = guest_ptr<BattleClass>(self);
  if (s->action_flags[kDisplayPending] == 0) return guest_return_bool(ctx, false);
  const bool may_hold = s->action_flags[kDisplayHold] != 0;
  bool digits = false;
  if (may_hold) {
    // Looks at party slots alone: enemies' digits do not ask for reading time. Gains count as well
    // as losses.
    for (int k = 0; k < kFirstEnemy && !digits; ++k) {
      BTLACT* b = &s->act[k];
      digits = shows(b) && (word_at(b, kBtlHitHp) != 0 || word_at(b, kHitMp) != 0);
    }
  }
  // A one-shot request, cleared as it is read. It turns on the waits even without the hold flag,
  // though the return value still depends on that flag.
  if (s->script_flags[2] != 0) {
    s->script_flags[2] = 0;
    digits = true;
  }
  bool hold = digits;
  for (int k = 0; k < kBattlers; ++k) {
    if (!shows(&guest_ptr<BattleClass>(self)->act[k])) continue;
    int32_t wait = 0;
    if (display(frame, ctx, self, k, digits, &wait) && guest_ptr<BattleClass>(self)->act[k].action_busy != 0)
      hold = true;
    s = guest_ptr<BattleClass>(self);
    if (wait > 0) {
      // The longest wait among the battlers is kept, because their effects run side by side.
      s->wait_count = std::max(s->wait_count, wait);
      s->wait_flags |= kWaitTimed;
    }
  }
  s = guest_ptr<BattleClass>(self);
  const uint32_t flags = s->action_word;
  for (int k = 0; k < kBattlers; ++k) {
    BTLACT* b = &s->act[k];
    if (b->in_use == 0) continue;
    // Battlers skipped by the display are folded in too. Two hits of -30 leave a total of -60, and
    // statuses are ORed. Zeroing the hit words and dropping the hit and miss bits keeps a hit from
    // being added twice.
    if ((status3(b) & (kHit | kMiss)) != 0) {
      word_at(b, kBtlHitHp + 4) = arm::add(word_at(b, kBtlHitHp + 4), word_at(b, kBtlHitHp));
      word_at(b, kHitMp + 4) = arm::add(word_at(b, kHitMp + 4), word_at(b, kHitMp));
      uword_at(b, kHitStatusA + 4) |= uword_at(b, kHitStatusA);
      uword_at(b, kHitStatusB + 4) |= uword_at(b, kHitStatusB);
      word_at(b, kBtlHitHp) = word_at(b, kHitMp) = 0;
      uword_at(b, kHitStatusA) = uword_at(b, kHitStatusB) = 0;
      status3(b) = (status3(b) & kResultCleared) | kResultShown | ((flags & kCountedFlags) == 0 ? kUncounted : 0);
    }
    // The top bit is a one-time request: it is consumed here together with timer 19 and one bit of
    // status word 2. The bit tested below works the same way, without a timer.
    if ((status4(b) & 0x80000000u) != 0) {
      status4(b) &= ~0x80000000u;
      timer(b, 19) = 0;
      status2(b) &= ~0x80000u;
    }
    if ((status4(b) & 0x100000u) != 0) {
      status4(b) &= ~0x100000u;
      status2(b) &= ~0x10000000u;
    }
  }
  // Written after the loop, from the copy taken before it, so all battlers are judged by the same
  // flags when kUncounted is chosen.
  s->action_word = flags & ~kFreshResult;
  if (hold) s->wait_flags |= kWaitActions;
  const bool result = may_hold && hold;
  s->action_flags[kDisplayPending] = 0;
  s->action_flags[kDisplayOpt] = s->action_flags[kDisplayOpt + 1] = 0;
  guest_return_bool(ctx, result);
}

// Timed statuses and the ATB gauge: the 18 timed-status handlers, the gauges'
// start and restart with the counters that run down at each restart, and the
// clean-ups of death, guard, turn statuses, rate statuses, return to normal
// and transformation.
//
// Safe form: the transformation action's parameter is written only into an
// action-stack entry inside the record's eight.
#include <cstring>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_provider.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battlers.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;

namespace {

// The byte found here is not the handler's number itself; SetMagicStatus looks it up among the
// values of the handler role.
constexpr uint64_t kHandlerTable = 0x318503;   // one byte per status 0-17
constexpr uint64_t kDeathResetWord = 0x6f718;  // 8 bytes into +168
constexpr uint64_t kRateStatusMask = 0x6f590;  // 64 bits over status words 1 and 2
constexpr size_t kDeathReset = 168, kCommandFlag = 176;
constexpr size_t kImmunities = 152, kInnate = 156, kStatusGuard = 148;
// Action 16 also plays when the status in bit 10 of word 1 runs out, not only when a party battler
// returns.
constexpr int32_t kReturnPlayerAction = 16, kReturnEnemyAction = 22, kTransformEndAction = 21;
constexpr int32_t kTransformSound = 45;

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }

// Duration rule of the rate and multiplier handlers.
void rate_timer(BTLACT* b, size_t timer, bool result, int32_t d) {
  // A change in the wanted direction restarts the timer at d, even if that is shorter. A repeat
  // can only lengthen it: with 300 left, a repeat of 200 keeps 300.
  if (result || d > word_at(b, timer)) word_at(b, timer) = d;
}
// Duration rule of the timed bits of word 2.
void bit_timer(BTLACT* b, size_t timer, bool was_set, int32_t d) {
  // For a bit that was already set, d replaces the time left, shorter or longer. For a new bit, d
  // is stored only if it exceeds what the field still holds.
  if (was_set || d > word_at(b, timer)) word_at(b, timer) = d;
}

// The rate or multiplier at `field` set to v; true when it moves the given way.
bool set_rate(BTLACT* b, size_t field, size_t timer, int32_t v, bool upward, int32_t d) {
  // The old value must be read before the write, since the result compares the two. Going from 16
  // to 24 upward gives true; 24 to 24 gives false, though the field is written in both cases.
  const int32_t old = word_at(b, field);
  word_at(b, field) = v;
  const bool result = upward ? old < v : old > v;
  rate_timer(b, timer, result, d);
  return result;
}

// Returns the state before the call: false for a newly set bit, true for a repeat. This is the
// opposite sense to set_rate.
bool set_timed_bit(BTLACT* b, int n, size_t timer, int32_t d) {
  const bool was = (status2(b) & bit(n)) != 0;
  status2(b) |= bit(n);
  bit_timer(b, timer, was, d);
  return was;
}

// A turn status of word 4 (bit n) ended: its bit, counter and value cleared.
void end_turn(BTLACT* b, int n, size_t counter, size_t value) {
  // The bit, counter and value go together, so a later status does not start from the leftovers of
  // this one.
  status4(b) &= ~bit(n);
  word_at(b, counter) = 0;
  word_at(b, value) = 0;
}

// One restart of a turn counter: true when it ran out.
bool count_down(BTLACT* b, size_t counter) {
  // Called once per gauge restart while the status bit is set. A counter of 1 drops to 0 and ends
  // now; one already at 0 or below ends at once too.
  word_at(b, counter) = arm::sub(word_at(b, counter), 1);
  return word_at(b, counter) <= 0;
}

// Averages over the occupied party slots, dropping the fraction: speeds 20 and 25 give 22. The
// stored value is at least 1.
void average_speed(uint64_t self) {
  int32_t sum = 0, n = 0;
  for (int32_t i = 0; i < party_slots(); ++i) {
    BTLACT* b = guest_ptr<BTLACT>(battler_addr(self, i));
    if (b->in_use == 0) continue;
    sum = arm::add(sum, b->speed);
    ++n;
  }
  const int32_t avg = arm::div(sum, n);
  battle_of(self)->party_speed = avg < 1 ? 1 : avg;
}

void innate_statuses(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b) {
  // The mask is read once, before the loop, so nothing a status handler does can change which
  // statuses are applied.
  const uint32_t innate = uword_at(guest_ptr<BTLACT>(b), kInnate);
  // Goes through all 32 bits, but SetMagicStatus refuses numbers above 17, so the upper bits have
  // no effect. Each status is applied with a length of 10.
  for (uint32_t s = 0; s < 32; ++s)
    if ((innate & bit(static_cast<int>(s))) != 0) call_args(frame, ctx, BattleClass_SetMagicStatus, {self, b, s, 10});
}

// SetEnemyTransform's body from the model build on.
void transform_enemy(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b, int32_t model, int32_t variant,
                     bool keep) {
  // Shared by both enemy transformations. The model is built first, then the closing action is
  // queued, and only then is the request in bit 14 of word 3 dropped.
  call_args(frame, ctx, BattleClass_SetBtlEnemyModel,
            {self, b, static_cast<uint32_t>(model), static_cast<uint32_t>(variant), 1});
  // With no action above the bottom of the stack a new one is started; otherwise the closing
  // action goes through SetPlayAction on top of the running one.
  if (guest_ptr<BTLACT>(b)->action_index <= 0)
    call_args(frame, ctx, BattleClass_SetStartAction, {self, b, kTransformEndAction, 0});
  else
    call_args(frame, ctx, BattleClass_SetPlayAction, {self, b, kTransformEndAction});
  BTLACT* a = guest_ptr<BTLACT>(b);
  // Read again after the calls, because the action just set decides which stack entry is current.
  const int32_t i = a->action_index;
  // An index of -1 or 8 would write outside the stack's eight entries, so the parameter is then
  // left out. It is 0 when keep is set and 100 otherwise.
  if (i >= 0 && i < 8) guest_write<int32_t>(guest_addr(&a->action_stack[i]) + 8, keep ? 0 : 100);
  status3(a) &= ~bit(14);
}

}  // namespace

// Applies status s with strength or length n and returns a flag whose meaning depends on the
// handler. False does not prove that nothing changed: a rate handler writes its value even when it
// reports false. Only an unknown number or an immunity leaves the battler untouched.
GUEST_NAMED(BattleClass_SetMagicStatus, "BattleClass::SetMagicStatus(BTLACT&, int, int)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20));
  // The two addresses stay in x19 and x20 across nested calls, and b is fetched again from x20
  // after calls that may touch the record.
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint32_t s = guest_uint(ctx, 2);
  const int32_t n = guest_int(ctx, 3);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // The number is unsigned, so a negative one becomes very large and is refused too. The range
  // test must come first, because it guards both the shift and the table read.
  if (s > 17 || (uword_at(b, kImmunities) & bit(static_cast<int>(s))) != 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint8_t entry = guest_read<uint8_t>(guest_image_addr(kHandlerTable + s));
  const int32_t* values = guest_ptr<int32_t>(battle_role(BattleRole::kMagicStatusHandlers));
  int handler = 0;
  while (handler < 18 && values[handler] != entry) ++handler;
  // A byte that matches none of the 18 values has no handler and stops the run instead of picking
  // a wrong case.
  if (handler == 18) guest_fatal_jump_table(ctx, kHandlerTable + s, entry);
  const int32_t u = battle_of(ctx->x[19])->time_unit;
  // Length in gauge time: n = 10 with a time unit of 64 lasts 640.
  const int32_t d = arm::mul(n, u);
  bool result = true;
  // Cases are numbered from 1, so the default branch is reached only for the last of the 18
  // handlers.
  switch (handler + 1) {
    case 1:
      // Bit 13 of the guard word blocks this status; the call then reports false and sets nothing.
      result = (uword_at(b, kStatusGuard) & bit(13)) == 0;
      if (result) status1(b) |= bit(13);
      break;
    case 2:
      // The normal rate is 16. This case raises it to 24 and the next lowers it to 8; they share
      // one field and one timer, so each replaces the other.
      result = set_rate(b, offsetof(BTLACT, atb_rate), kTimerRate, 24, true, d);
      break;
    case 3:
      result = set_rate(b, offsetof(BTLACT, atb_rate), kTimerRate, 8, false, d);
      break;
    case 4:
      status2(b) |= bit(1);
      // Only a longer time is taken, so a second hit cannot shorten the status.
      if (d > word_at(b, kTimerGuardOut)) word_at(b, kTimerGuardOut) = d;
      call_on(frame, ctx, BattleClass_ClearCommand, ctx->x[19], ctx->x[20]);
      call_on(frame, ctx, BattleClass_ClsChrGuard, ctx->x[19], ctx->x[20]);
      b = guest_ptr<BTLACT>(ctx->x[20]);
      status2(b) &= ~bit(23);
      status4(b) &= ~bit(8);
      break;
    case 5:
      result = (status2(b) & bit(7)) == 0;
      if (result) {
        status2(b) |= bit(7);
        // The interval is set only when the status begins, while the count below is renewed on
        // each call, even to a lower number.
        word_at(b, kRepeatInterval7) = u;
      }
      word_at(b, kRepeatCount7) = n;
      break;
    case 6:
      // Paired with case 14, which writes 40 to the same field and timer. Going from 40 to 24
      // counts as a downward move, so the opposite status takes over along with its own duration.
      result = set_rate(b, kMultiplier0, kTimerMultiplier0, 24, false, d);
      break;
    case 7:
      result = set_rate(b, kMultiplier1, kTimerMultiplier1, 40, true, d);
      break;
    case 8:
      result = set_rate(b, kMultiplier2, kTimerMultiplier2, 40, true, d);
      break;
    case 9:
      // Reports whether the bit was set before, as set_timed_bit does; the stored value is capped
      // at 2.
      result = (status2(b) & bit(2)) != 0;
      status2(b) |= bit(2);
      word_at(b, kValue2) = n < 2 ? n : 2;
      break;
    case 10:
      result = set_timed_bit(b, 3, kTimerBit3, d);
      break;
    case 11:
      result = set_timed_bit(b, 4, kTimerBit4, d);
      break;
    case 12:
      // The turn statuses are ended before the gauge restarts, so InitATBWait finds their bits
      // clear and has nothing to count down for them.
      call_on(frame, ctx, BattleClass_ClearCommand, ctx->x[19], ctx->x[20]);
      call_on(frame, ctx, BattleClass_ClsChrGuard, ctx->x[19], ctx->x[20]);
      call_on(frame, ctx, BattleClass_ClsTurnStatus2, ctx->x[19], ctx->x[20]);
      call_on(frame, ctx, BattleClass_ClsTurnStatus3, ctx->x[19], ctx->x[20]);
      call_on(frame, ctx, BattleClass_ClsTurnStatus4, ctx->x[19], ctx->x[20]);
      call_on(frame, ctx, BattleClass_InitATBWait, ctx->x[19], ctx->x[20]);
      break;
    case 13:
      result = (status2(b) & bit(6)) == 0;
      if (result) {
        status2(b) |= bit(6);
        // A time unit of 64 gives 1024 / 6 = 170. The product is formed in 64 bits so that it
        // cannot overflow before the division.
        word_at(b, kRepeatInterval6) = static_cast<int32_t>((static_cast<int64_t>(u) * 16) / 6);
      }
      word_at(b, kRepeatCount6) = n;
      break;
    case 14:
      result = set_rate(b, kMultiplier0, kTimerMultiplier0, 40, true, d);
      break;
    case 15:
      result = set_rate(b, kMultiplier1, kTimerMultiplier1, 24, false, d);
      break;
    case 16:
      result = set_rate(b, kMultiplier2, kTimerMultiplier2, 24, false, d);
      break;
    case 17:
      result = set_timed_bit(b, 5, kTimerBit5, d);
      break;
    default: {
      const int32_t count = n < 99 ? n : 99;
      // A running countdown is replaced only by a shorter one: with 5 left, a new 10 is ignored
      // and a new 3 is taken. The call returns true in both cases.
      if ((status2(b) & bit(0)) != 0 && word_at(b, kCount) <= count) break;
      status2(b) |= bit(0);
      // A time unit of 64 gives 2048 / 10 = 204 between counts.
      word_at(b, kCountInterval) = arm::div(arm::mul(u, 32), 10);
      word_at(b, kCount) = count;
      break;
    }
  }
  guest_return_bool(ctx, result);
}

// Gives each occupied record a fresh gauge, then a head start that depends on how the battle
// opened. Party speed is recomputed before any gauge is touched.
GUEST_NAMED(BattleClass_SetStartATB, "BattleClass::SetStartATB()") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  average_speed(ctx->x[19]);
  for (ctx->x[21] = 0; ctx->x[21] < static_cast<uint64_t>(kBattlers); ++ctx->x[21]) {
    ctx->x[20] = battler_addr(ctx->x[19], static_cast<int32_t>(ctx->x[21]));
    if (guest_ptr<BTLACT>(ctx->x[20])->in_use == 0) continue;
    call_on(frame, ctx, BattleClass_InitATBWait, ctx->x[19], ctx->x[20]);
    BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
    // True when bit 6 or 7 of word 1 is set; such a battler keeps the empty gauge that InitATBWait
    // has just left.
    if ((status1(b) & 0xffu) > 63) continue;
    const uint32_t flags = battle_of(ctx->x[19])->battle_flags;
    // Preemptive opening: enemies wait twice as long from an empty gauge, while the party starts
    // full.
    if ((flags & bit(0)) != 0) {
      if (b->side != 0)
        b->atb_wait = arm::mul(b->atb_wait, 2);
      else
        b->atb_count = b->atb_wait;
    } else if ((flags & bit(1)) != 0) {
      // Ambush: enemies start full and the party stays at 0. A back attack has no branch here and
      // takes the random start below.
      if (b->side == 1) b->atb_count = b->atb_wait;
    } else {
      const int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 8}));
      b = guest_ptr<BTLACT>(ctx->x[20]);
      // A draw of 7 on a wait of 240 gives 240 * 7 / 24 = 70, so the random start stays under a
      // third of the gauge.
      b->atb_count = arm::div(arm::mul(b->atb_wait, r), 24);
    }
  }
}

// Empties the gauge and works out the next wait. Each call also counts as one turn for the turn
// statuses and for bits 9 and 10 of word 1, so an extra call shortens them.
GUEST_NAMED(BattleClass_InitATBWait, "BattleClass::InitATBWait(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // Leaves before anything is changed: the gauge keeps its count and no turn counter moves.
  if ((status3(b) & bit(24)) != 0 && (battle_of(ctx->x[19])->action_word & 0x200u) != 0) return;
  if ((status4(b) & bit(2)) != 0 && count_down(b, kTurn2Counter)) {
    end_turn(b, 2, kTurn2Counter, kTurn2Value);
    call_on(frame, ctx, BattleClass_ClsWaitEffect, ctx->x[19], ctx->x[20]);
    b = guest_ptr<BTLACT>(ctx->x[20]);
  }
  status3(b) &= ~(bit(19) | bit(20) | bit(21));
  b->atb_count = 0;
  const int32_t t = static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcMyTimer, {ctx->x[19], ctx->x[20]}));
  b = guest_ptr<BTLACT>(ctx->x[20]);
  // wait_rate is a percentage: a timer of 250 at 50 gives 125. The floor of 1 keeps the wait
  // positive.
  const int32_t wait = arm::div(arm::mul(t, b->wait_rate), 100);
  b->atb_wait = wait < 1 ? 1 : wait;
  // The percentage applies to one wait only, so it returns to 100 once used.
  b->wait_rate = 100;
  // These two are counted after CalcMyTimer, so their bits are still set during it on the turn
  // they end; bit 2 is counted before it.
  if ((status4(b) & bit(3)) != 0 && count_down(b, kTurn3Counter)) end_turn(b, 3, kTurn3Counter, kTurn3Value);
  if ((status4(b) & bit(4)) != 0 && count_down(b, kTurn4Counter)) end_turn(b, 4, kTurn4Counter, kTurn4Value);
  if ((status1(b) & bit(10)) != 0 && count_down(b, kRestart10)) {
    status1(b) &= ~bit(10);
    // The bit is cleared in any case, but the return action starts only for a battler that is not
    // busy and not stone or down.
    if (b->action_busy == 0 && !stone_or_down(b)) {
      call_args(frame, ctx, BattleClass_SetStartAction, {ctx->x[19], ctx->x[20], kReturnPlayerAction, 1});
      b = guest_ptr<BTLACT>(ctx->x[20]);
    }
  }
  if ((status1(b) & bit(9)) != 0 && count_down(b, kRestart9)) status1(b) &= ~bit(9);
}

GUEST_FUNCTION(BattleClass_CalcAverageSpeed, 0x39b758, "BattleClass::CalcAverageSpeed()") {
  average_speed(guest_pointer(ctx, 0));
}

// Strips a battler of what does not outlast death, then applies its innate statuses again. Used
// for the return to normal as well.
GUEST_NAMED(BattleClass_ClsDeadChrStatus, "BattleClass::ClsDeadChrStatus(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  guest_ptr<BTLACT>(ctx->x[20])->atb_count = 0;
  call_on(frame, ctx, BattleClass_ClsChrGuard, ctx->x[19], ctx->x[20]);
  call_on(frame, ctx, BattleClass_ClsTurnStatus2, ctx->x[19], ctx->x[20]);
  call_on(frame, ctx, BattleClass_ClsTurnStatus3, ctx->x[19], ctx->x[20]);
  call_on(frame, ctx, BattleClass_ClsTurnStatus4, ctx->x[19], ctx->x[20]);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  b->atb_rate = 16;
  b->status_timer[0] = b->status_timer[1] = 32;
  b->status_interval[0] = 32;
  // Both masks drop bits 8 to 14 and keep bits 6, 7 and 15 upward. A battler that is not an enemy
  // also keeps bits 4 and 5.
  status1(b) &= b->side == 1 ? 0xffff80c0u : 0xffff80f0u;
  word_at(b, kCommandFlag) = 0;
  std::memcpy(reinterpret_cast<uint8_t*>(b) + kDeathReset, guest_ptr<uint8_t>(guest_image_addr(kDeathResetWord)), 8);
  // Bits 16, 17 and 22 survive. Bit 16 has to, since it selects model 66 when an enemy is rebuilt.
  status2(b) &= 0x430000u;
  status3(b) &= 0x4008000u;
  std::memset(reinterpret_cast<uint8_t*>(b) + kStatusBlockBegin, 0, kStatusBlockEnd - kStatusBlockBegin);
  // Must come last: the masks and the cleared block above would wipe out the innate statuses
  // again.
  innate_statuses(frame, ctx, ctx->x[19], ctx->x[20]);
}

GUEST_NAMED(BattleClass_ClsChrGuard, "BattleClass::ClsChrGuard(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 16);
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const uint32_t guards = bit(18) | bit(20) | bit(24) | bit(25);
  if ((status2(b) & guards) != 0) {
    // The separate bits are tested before the common clear below, which would hide which guard was
    // active.
    if ((status2(b) & bit(25)) != 0) word_at(b, kCommandPose) = 0;
    if ((status2(b) & bit(18)) != 0) std::memset(reinterpret_cast<uint8_t*>(b) + kGuardOut8, 0, 8);
    status2(b) &= ~guards;
  }
  status2(b) &= ~bit(19);
  word_at(b, kGuardCounter) = 0;
  if ((status2(b) & bit(21)) != 0) {
    status2(b) &= ~(bit(19) | bit(21));
    word_at(b, kCommandPose) = 0;
    word_at(b, kGuardValue21) = 0;
    // Takes its arguments from the argument registers, which still hold this function's own; b is
    // then fetched again because the callee may change the record.
    frame.call(BattleClass_ClsWaitEffect);
    b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  }
  status2(b) &= ~(bit(23) | bit(28));
  status4(b) &= ~(bit(8) | bit(20));
}

GUEST_FUNCTION(BattleClass_ClsTurnStatus2, 0x39c194, "BattleClass::ClsTurnStatus2(BTLACT&)") {
  GuestFrame frame(ctx, kOffset, 16);
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  // Leaves early so that the wait effect is cleared only when this status was really active.
  if ((status4(b) & bit(2)) == 0) return;
  end_turn(b, 2, kTurn2Counter, kTurn2Value);
  frame.call(BattleClass_ClsWaitEffect);
}

GUEST_FUNCTION(BattleClass_ClsTurnStatus3, 0x39c1b4, "BattleClass::ClsTurnStatus3(BTLACT&)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  if ((status4(b) & bit(3)) != 0) end_turn(b, 3, kTurn3Counter, kTurn3Value);
}

GUEST_FUNCTION(BattleClass_ClsTurnStatus4, 0x39c1d0, "BattleClass::ClsTurnStatus4(BTLACT&)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  if ((status4(b) & bit(4)) != 0) end_turn(b, 4, kTurn4Counter, kTurn4Value);
}

GUEST_FUNCTION(BattleClass_ClsMagicStatus, 0x39c1ec, "BattleClass::ClsMagicStatus(BTLACT&)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  uint8_t* r = reinterpret_cast<uint8_t*>(b);
  // Clears three separate 16-byte blocks of timers and counters; the fields between them are left
  // alone.
  std::memset(r + kTimerRate, 0, 16);
  std::memset(r + kRepeatInterval7, 0, 16);
  std::memset(r + kValue2, 0, 16);
  uint64_t words;
  // Words 1 and 2 are masked together as one 64-bit value, so the mask's low half belongs to word
  // 1. Words 3 and 4 are not touched.
  std::memcpy(&words, b->status, 8);
  words &= guest_read<uint64_t>(guest_image_addr(kRateStatusMask));
  std::memcpy(b->status, &words, 8);
  // Back to the normal rate, so that a later 24 or 8 counts as a change in set_rate and starts its
  // timer.
  b->atb_rate = 16;
  b->status_timer[0] = b->status_timer[1] = 32;
  b->status_interval[0] = 32;
}

GUEST_NAMED(BattleClass_ReturnBtlCharacter, "BattleClass::ReturnBtlCharacter(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // Has to be cleared here, because ClsDeadChrStatus keeps bit 7 of word 1.
  status1(b) &= ~bit(7);
  const bool enemy = b->side == 1;
  if (enemy) {
    BattleClass* battle = battle_of(ctx->x[19]);
    // The returning enemy counts as alive again, matching the set-up, which does not count one
    // that enters defeated.
    battle->enemies_alive = arm::add(battle->enemies_alive, 1);
    battle->state_flags |= bit(14);
  } else {
    word_at(b, kCommandPose) = 0;
  }
  call_args(frame, ctx, BattleClass_SetStartAction,
            {ctx->x[19], ctx->x[20], static_cast<uint32_t>(enemy ? kReturnEnemyAction : kReturnPlayerAction), 0});
  call_on(frame, ctx, BattleClass_ClsDeadChrStatus, ctx->x[19], ctx->x[20]);
  b = guest_ptr<BTLACT>(ctx->x[20]);
  // Follows the clean-up, whose mask on word 2 would drop bit 29. With 801 maximum HP the limit is
  // 100: 100 sets the bit and 101 clears it.
  if (b->hp <= arm::div(b->max_hp, 8))
    status2(b) |= bit(29);
  else
    status2(b) &= ~bit(29);
  if (!enemy) call_on(frame, ctx, BattleClass_SetBtlPlayerModel, ctx->x[19], ctx->x[20]);
  call_on(frame, ctx, BattleClass_ClearCommand, ctx->x[19], ctx->x[20]);
  // Comes after the command and statuses are cleared, so the battler starts from an empty gauge
  // with no old turn status to count.
  call_on(frame, ctx, BattleClass_InitATBWait, ctx->x[19], ctx->x[20]);
}

GUEST_NAMED(BattleClass_SetPlayerTransform, "BattleClass::SetPlayerTransform(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 96, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // Bit 14 of word 3 is the pending request; without it the call does nothing, so a second call
  // has no effect.
  if (b->side != 0 || b->in_use == 0 || (status3(b) & bit(14)) == 0) return;
  call_args(frame, ctx, SoundCtrlClass_ReserveSE2,
            {game_address() + offsetof(GameClass, sound_ctrl), static_cast<uint32_t>(kTransformSound)});
  call_on(frame, ctx, BattleClass_SetBtlPlayerModel, ctx->x[19], ctx->x[20]);
  status3(guest_ptr<BTLACT>(ctx->x[20])) &= ~bit(14);
}

GUEST_NAMED(BattleClass_SetEnemyTransformStatus, "BattleClass::SetEnemyTransformStatus(BTLACT&, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), at = guest_pointer(ctx, 1);
  const bool keep = (guest_uint(ctx, 2) & 0xff) != 0;
  BTLACT* b = guest_ptr<BTLACT>(at);
  if (b->side != 1 || b->in_use == 0 || (status3(b) & bit(14)) == 0) return;
  int32_t model = 0, variant = 0;
  // The order is a priority: bit 16 wins over bit 5, and bit 5 over bit 4. With none of them set
  // the enemy's own record supplies the model.
  if ((status2(b) & bit(16)) != 0) {
    model = 66;
  } else if ((status2(b) & bit(5)) != 0) {
    model = 82;
  } else if ((status2(b) & bit(4)) != 0) {
    model = 83;
  } else {
    const uint64_t e =
        call_args(frame, ctx, GameClass_GetEnemyData, {game_address(), static_cast<uint32_t>(b->unit_no)});
    // If no record is found, model and variant stay 0 and the transformation still goes ahead.
    if (e != 0) {
      model = guest_read<int16_t>(e + 70);
      variant = guest_read<int8_t>(e + 72);
    }
  }
  transform_enemy(frame, ctx, self, at, model, variant, keep);
}

// Uses the model and variant given by the caller and, unlike SetEnemyTransformStatus, tests
// neither the side nor the pending bit.
GUEST_FUNCTION(BattleClass_SetEnemyTransform, 0x39ba64, "BattleClass::SetEnemyTransform(BTLACT&, int, int, bool)") {
  GuestFrame frame(ctx, kOffset, 16);
  transform_enemy(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3),
                  (guest_uint(ctx, 4) & 0xff) != 0);
}

// Time in battle spent on a battler's states: the field element display and
// the field's HP and MP ticks, the 18 timed magic statuses running down,
// gradual petrification, the two statuses that wear off by chance, the HP
// loss tick, and death.
//
// The timed statuses' handler is chosen through the library's byte table at
// 0x318107 by entry value; any other value stops the program.
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_scene.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_timers.guest.h"
#include "game/battle/battler_values.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;

namespace {

// The entry for kind k is at k - 1, as kind 0 has none.
constexpr uint64_t kIntervalTable = 0x318107;  // 17 bytes, kinds 1-17
constexpr int32_t kElementTexture = 12;
constexpr int32_t kDeathScriptEntry = 3;
constexpr int32_t kDeadAnime = 9;
constexpr int32_t kNormalRate = 16, kNormalMultiplier = 32;
constexpr uint32_t kTimedWait = 0x2;

// Timers by index.
enum : int {
  // These values count 32-bit words from kBtlStatusTimers. The assertion below puts index 18 at
  // 0x1f8, so index 0 lies at byte 432 and index 15 at byte 492.
  kStop = 0,
  kSpeed = 1,
  kRateTimer0 = 2,
  kRecoverAInterval = 5,
  kGainInterval = 6,
  kGainCount = 7,
  kDrainInterval = 8,
  kDrainCount = 9,
  kLossInterval = 10,
  kTimedBit20 = 12,
  kTimedBit8 = 13,
  kTimedBit10 = 14,
  kCountdownInterval = 15,
  kCountdown = 16,
  kPetrifyInterval = 17,
  kPetrifyCount = 18,
  kRecoverAGauge = 31,
  kRecoverBInterval = 32,
  kRecoverBGauge = 33,
};

// The enhancements' hook clears the petrification count here.
static_assert(kBtlStatusTimers + 4 * kPetrifyCount == 0x1f8);

// The order must match the timers from kRateTimer0 on: field n is restored when timer 2 + n runs
// out.
constexpr size_t kRateFields[3] = {320, 324, 332};  // physic attack, physic damage, magic damage rates

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }
uint8_t& byte_of(BTLACT* b, size_t offset) { return reinterpret_cast<uint8_t*>(b)[offset]; }

// The field's parameters hold six integers for the party, then six for the enemies. Entry 1 of a
// block drives the HP tick and entry 2 the MP tick; the two tick countdowns follow at 12 and 13,
// shared by both sides.
int32_t side_field(BattleClass* s, const BTLACT* b, int k) {
  return guest_ptr<int32_t>(guest_addr(s->field_param))[(b->side != 0 ? 6 : 0) + k];
}
int32_t& field_tick(BattleClass* s, int k) { return guest_ptr<int32_t>(guest_addr(s->field_param))[12 + k]; }

// The 1 lets a death script take over, so on return the battler may still be alive with only its
// script flag raised.
void die(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t b) {
  call_args(frame, ctx, BattleClass_DeadBtlCharacter, {self, b, 1});
}
// The result display of a tick on the selected targets, and its commit.
void request_result(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Callers first store the amount in the hit HP word and raise bits 0x11 of word 3; the target
  // list is set before the display is requested.
  call_args(frame, ctx, BattleClass_SetResultTargetList, {self, 0});
  call_args(frame, ctx, BattleClass_RequestReflectDisplay, {self, 0});
}

// A countdown in steps: decreased by `by`; true when its value before was
// `last` or less.
bool count_down(BTLACT* b, int k, int32_t by, int32_t last) {
  // Testing the earlier value makes `last` decide the step that fires. With 1 and 1, a start of 3
  // fires on the third call; with `last` 0 it takes a fourth, when the value before is 0.
  const int32_t before = timer(b, k);
  timer(b, k) = arm::sub(before, by);
  return before <= last;
}

// One of the two chance recoveries: its interval in ATB ticks, a gauge that
// raises the chance at each failed roll, and past `sure` no roll at all.
// True when the status ended.
bool chance_recovery(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, uint32_t status, int interval,
                     int gauge, int32_t sure, int32_t stat) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  // Subtracting the battler's own rate makes the rolls come faster when it is sped up and slower
  // when slowed down.
  timer(b, interval) = arm::sub(timer(b, interval), b->atb_rate);
  if (timer(b, interval) > 0) return false;
  const int32_t g = timer(b, gauge);
  bool recovered = g > sure;
  if (!recovered) {
    const int32_t roll = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {game_address(), 10000}));
    // The roll is compared with a 32nd of the gauge. With a stat of 20 each failure adds (2000 +
    // 51200) / 16 = 3325, so after the first one the threshold is 3325 / 32 = 103 against a roll
    // asked for with 10000.
    recovered = roll < arm::div(g, 32);
  }
  if (recovered) {
    // Both words go back to 0 so that a later infliction does not inherit the raised chance.
    timer(b, interval) = 0;
    timer(b, gauge) = 0;
    status1(b) &= ~status;
    return true;
  }
  timer(b, interval) = arm::div(my_timer(frame, ctx, self, act), 4);
  timer(b, gauge) = arm::add(timer(b, gauge), arm::div(arm::add(arm::mul(100, stat), 51200), 16));
  return false;
}

// The speed and rate statuses: a step countdown that puts the rate back.
int32_t rate_status(BTLACT* b, int k, int32_t& rate, int32_t normal) {
  // Skipped only when the timer is spent and the rate is already normal. A rate off normal with a
  // timer of 0 is put back at once, since count_down accepts any earlier value up to 1.
  if (timer(b, k) <= 0 && rate == normal) return 0;
  if (!count_down(b, k, 1, 1)) return 0;
  rate = normal;
  return 1;
}

// A step countdown that ends a bit of word 2.
int32_t timed_bit(BTLACT* b, int k, uint32_t mask) {
  // A timer of 0 or less means no countdown, so a bit set without a timer stays on. The bit ends
  // exactly when the timer steps from 1 to 0.
  if (timer(b, k) <= 0) return 0;
  timer(b, k) = arm::sub(timer(b, k), 1);
  if (timer(b, k) != 0) return 0;
  status2(b) &= ~mask;
  return 1;
}

int32_t hp_gain(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  // The bit is tested first so that the interval does not run while the status is off. At 2 per
  // step and a limit of 1, an interval of 30 reaches 0 after 15 steps and the tick comes on the
  // sixteenth.
  if ((status2(b) & 0x80u) == 0 || !count_down(b, kGainInterval, 2, 1)) return 0;
  // A 64th of the maximum, at least 1: 1000 gives 15, and 40 gives 1 instead of 0. HP is not
  // changed here; the amount goes out as a positive hit value through the result display.
  const int32_t gain = arm::div(b->max_hp, 64);
  word_at(b, kBtlHitHp) = gain < 1 ? 1 : gain;
  status3(b) |= 0x11u;
  request_result(frame, ctx, self);
  if (count_down(b, kGainCount, 1, 1))
    status2(b) &= ~0x80u;
  else
    timer(b, kGainInterval) = battle_of(self)->time_unit;
  // 3 tells the caller that a result was requested. It is returned for the last tick too, so the
  // end of this status does not count as a change of pose.
  return 3;
}

int32_t hp_drain(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  // From an interval of 80 at 16 per step, the loss comes on the fifth step, when the value before
  // is 16.
  if ((status2(b) & 0x40u) == 0 || !count_down(b, kDrainInterval, 16, 16)) return 0;
  const int32_t loss = arm::div(b->max_hp, 128);
  // Unlike the gain, this loss is written straight to HP with no result display: a 128th of the
  // maximum, so 1000 loses 7.
  b->hp = arm::sub(b->hp, loss < 1 ? 1 : loss);
  if (b->hp <= 0) {
    b->hp = 0;
    // With the rule byte set the battler cannot die of this; it stays at 0 HP and the count goes
    // on below.
    if (byte_of(b, kBtlRuleFlags) == 0) {
      // Must be raised before the death call, which reads this bit to choose the enemy's death
      // action.
      if (b->side != 0) status3(b) |= 0x20000u;
      die(frame, ctx, self, act);
      if (b->side == 0) call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
      return 2;
    }
  }
  if (ask(frame, ctx, BattleClass_CheckDangerStatus, {self, act}))
    call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
  if (count_down(b, kDrainCount, 1, 1)) {
    status2(b) &= ~0x40u;
    return 1;
  }
  // Restarted only while ticks remain. A unit of 30 gives 30 * 16 / 6 = 80, the same interval the
  // status began with.
  timer(b, kDrainInterval) = arm::div(arm::mul(battle_of(self)->time_unit, 16), 6);
  return 0;
}

int32_t countdown(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  // Bit 0 is the count-down and bit 1 is stop, so a stopped battler's count does not move.
  if ((status2(b) & 0x3u) != 0x1u) return 0;
  timer(b, kCountdownInterval) = arm::sub(timer(b, kCountdownInterval), b->atb_rate);
  if (timer(b, kCountdownInterval) > 0) return 0;
  // The limit of 0 means a count of 10 passes through 0 and kills on the eleventh interval, not
  // the tenth.
  if (!count_down(b, kCountdown, 1, 0)) {
    timer(b, kCountdownInterval) = arm::div(arm::mul(battle_of(self)->time_unit, 32), 5);
    return 0;
  }
  // Cleared before the death call, because a death script may postpone the death and the
  // count-down must not fire again meanwhile.
  status2(b) &= ~0x1u;
  die(frame, ctx, self, act);
  return 2;
}

// The field element's display has run out: the background flashes in each
// element's colour and the step holds for 8 frames.
void element_flash(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  for (int i = 0; i < 8; ++i) {
    // The element word is a mask, so several colours may be requested in the same step.
    if ((static_cast<uint32_t>(battle_of(self)->field_element[0]) & bit(i)) == 0) continue;
    const uint64_t t = call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(kElementTexture)});
    if (t != 0 && guest_read<uint32_t>(t + 4) != 0)
      call_args(frame, ctx, PaletteCtrlClass_SetPaletteEvent,
                {game_address() + offsetof(GameClass, palette_ctrl), static_cast<uint32_t>(kElementTexture), 1,
                 element_colour(i), 0x80, 8, 1, 0});
    battle_of(self)->bg_fade = 1;
  }
  BattleClass* s = battle_of(self);
  // Raises the wait to 8 but leaves a longer one alone.
  if (s->wait_count < 8) s->wait_count = 8;
  s->wait_flags |= kTimedWait;
}

// A field tick's countdown: true when it ran out (then restarted).
bool field_tick_due(BattleClass* s, int k) {
  int32_t& t = field_tick(s, k);
  // A countdown below 1 means the field has no such tick, and it stays off. One that has started
  // renews itself at four units: 120 with a unit of 30, which at 16 per step is due on the eighth
  // step.
  if (t < 1) return false;
  const int32_t before = t;
  t = arm::sub(t, 16);
  if (before > 16) return false;
  t = arm::mul(4, s->time_unit);
  return true;
}

// The field's HP change on one battler; false when it died of it.
bool field_hp_tick(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, bool* result) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  // The change is signed, in 255ths of the maximum: -10 on a maximum of 1000 is -39. Whatever the
  // rounding, a nonzero value moves HP by at least 1.
  const int32_t d = side_field(battle_of(self), b, 1);
  if (d < 0) {
    const int32_t loss = arm::div(arm::mul(b->max_hp, d), 255);
    b->hp = arm::add(b->hp, loss < -1 ? loss : -1);
    if (b->hp <= 0) {
      b->hp = 0;
      if (byte_of(b, kBtlRuleFlags) == 0) {
        die(frame, ctx, self, act);
        *result = true;
        // The pose is refreshed here because false makes the caller skip the rest of this
        // battler's step, its own refresh included.
        if (guest_ptr<BTLACT>(act)->side == 0) call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
        return false;
      }
    }
  } else if (d > 0) {
    const int32_t gain = arm::div(arm::mul(b->max_hp, d), 255);
    const int32_t hp = arm::add(b->hp, gain > 1 ? gain : 1);
    // A gain stops at the maximum; a value of 0 changes nothing but still goes through the danger
    // check below.
    b->hp = hp < b->max_hp ? hp : b->max_hp;
  }
  if (ask(frame, ctx, BattleClass_CheckDangerStatus, {self, act}))
    call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
  return true;
}

// Same arithmetic as the HP change, held between 0 and the maximum, but running out of MP has no
// further consequence.
void field_mp_tick(BattleClass* s, BTLACT* b) {
  const int32_t d = side_field(s, b, 2);
  if (d < 0) {
    const int32_t loss = arm::div(arm::mul(b->max_mp, d), 255);
    b->mp = arm::add(b->mp, loss < -1 ? loss : -1);
    if (b->mp <= 0) b->mp = 0;
  } else if (d > 0) {
    const int32_t gain = arm::div(arm::mul(b->max_mp, d), 255);
    const int32_t mp = arm::add(b->mp, gain > 1 ? gain : 1);
    b->mp = mp < b->max_mp ? mp : b->max_mp;
  }
}

// The countdowns that stop freezes, in order; false when the battler is done
// for this step (it turned to stone).
bool unstopped_timers(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t act, bool* result, bool* changed) {
  BTLACT* b = guest_ptr<BTLACT>(act);
  // Petrification comes first because turning to stone ends the battler's step: the recoveries and
  // the loss tick must not run on it afterwards.
  if ((status1(b) & 0x100u) != 0) {
    timer(b, kPetrifyInterval) = arm::sub(timer(b, kPetrifyInterval), b->atb_rate);
    if (timer(b, kPetrifyInterval) <= 0) {
      if (ask(frame, ctx, BattleClass_AddSlowlyStone, {self, act, 1})) {
        *result = *result || (b->side != 0 && b->action_busy != 0);
        call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
        return false;
      }
      *changed = true;
    }
  }
  // Both recoveries share one routine; they differ in bit, timers, the stat that feeds the gauge
  // and the gauge value past which no roll is made.
  if ((status1(b) & 0x1000u) != 0 &&
      chance_recovery(frame, ctx, self, act, 0x1000u, kRecoverAInterval, kRecoverAGauge, 79999, boosted_vitality(b)))
    *changed = true;
  if ((status1(b) & 0x800u) != 0 &&
      chance_recovery(frame, ctx, self, act, 0x800u, kRecoverBInterval, kRecoverBGauge, 80007, b->stat[3]))
    *changed = true;
  if ((status1(b) & 0x3u) != 0) {
    timer(b, kLossInterval) = arm::sub(timer(b, kLossInterval), b->atb_rate);
    if (timer(b, kLossInterval) <= 0) {
      // Bit 1 takes the heavier share, an eighth, and wins when both bits are set; bit 0 alone
      // takes a sixteenth.
      const int32_t k = (status1(b) & 0x2u) != 0 ? 8 : 16;
      // Vitality softens the loss. With a maximum of 1000 and vitality 20, a sixteenth is 62, less
      // 20000 / 3200 = 6, leaving 56. High vitality could bring this to 0 or below, hence the
      // minimum of 1 on the next line.
      const int32_t amount = arm::sub(arm::div(b->max_hp, k), arm::div(arm::mul(b->max_hp, boosted_vitality(b)), 3200));
      word_at(b, kBtlHitHp) = arm::neg(amount > 1 ? amount : 1);
      status3(b) |= 0x11u;
      timer(b, kLossInterval) = arm::div(arm::mul(my_timer(frame, ctx, self, act), 5), 4);
      request_result(frame, ctx, self);
      *result = true;
    }
  }
  return true;
}

}  // namespace

// Runs one timed status for one step and answers with a code: 0 for nothing to report, 1 for a
// status that ended, 2 for a death, 3 for an HP result requested. Kinds outside 1 to 17 give 0
// without reading the table.
GUEST_NAMED(BattleClass_CheckMagicStatusInterval, "BattleClass::CheckMagicStatusInterval(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t kind = guest_int(ctx, 2);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  int32_t r = 0;
  if (kind >= 1 && kind <= 17) {
    const uint64_t site = kIntervalTable + static_cast<uint64_t>(kind - 1);
    const uint8_t e = guest_read<uint8_t>(guest_image_addr(site));
    switch (e) {
      case 0:
        r = rate_status(b, kSpeed, b->atb_rate, kNormalRate);
        break;
      case 13:
        // The timer moves only while the stop bit is on, since the bit test comes first.
        if ((status2(b) & 0x2u) != 0 && count_down(b, kStop, 1, 1)) {
          status2(b) &= ~0x2u;
          r = 1;
        }
        break;
      case 21:
        r = hp_gain(frame, ctx, ctx->x[19], ctx->x[20]);
        break;
      case 66:
        r = hp_drain(frame, ctx, ctx->x[19], ctx->x[20]);
        break;
      case 110:
      case 123:
      case 136: {
        // Entries 110, 123 and 136 become 0, 1 and 2, which pick both the timer and the matching
        // field in kRateFields.
        const int n = (e - 110) / 13;
        r = rate_status(b, kRateTimer0 + n, word_at(b, kRateFields[n]), kNormalMultiplier);
        break;
      }
      case 149:
        r = timed_bit(b, kTimedBit20, 0x20u);
        break;
      case 157:
        r = timed_bit(b, kTimedBit8, 0x8u);
        break;
      case 165:
        r = timed_bit(b, kTimedBit10, 0x10u);
        break;
      case 175:
        r = countdown(frame, ctx, ctx->x[19], ctx->x[20]);
        break;
      case 186:
        break;
      default:
        guest_fatal_jump_table(ctx, site, e);
    }
  }
  guest_return_int(ctx, r);
}

// Advances every time-driven state by one step and returns true when something must be shown or
// waited for. The element display comes first and can take the whole step; then come the field
// ticks, the timed statuses and the countdowns that stop freezes, battler by battler.
GUEST_NAMED(BattleClass_CheckChrStatusInterval, "BattleClass::CheckChrStatusInterval()") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  BattleClass* s = battle_of(self);
  int32_t& element_time = s->field_element[2];
  if (element_time >= 1) {
    const int32_t before = element_time;
    element_time = arm::sub(element_time, 16);
    if (before <= 16) {
      element_time = 0;
      element_flash(frame, ctx, self);
      // Returning here leaves the field ticks and all battlers' timers where they were for this
      // step.
      guest_return_bool(ctx, true);
      return;
    }
  }
  // Both countdowns are advanced once, before the loop, so that they do not run faster with more
  // battlers and the whole field shares the same tick.
  const bool tick_hp = field_tick_due(s, 0);
  const bool tick_mp = field_tick_due(s, 1);
  bool result = false;
  for (int32_t i = 0; i < kBattlers; ++i) {
    ctx->x[20] = battler_addr(self, i);
    const uint64_t act = ctx->x[20];
    BTLACT* b = guest_ptr<BTLACT>(act);
    // Bits 6 and 7 of word 1 are stone and death. Such battlers, those not in use and those with
    // bit 10 or 11 of word 2 have no timers run at all.
    if (b->in_use == 0 || (status1(b) & 0xc0u) != 0 || (status2(b) & 0xc00u) != 0) continue;
    bool changed = false;
    if (tick_hp && !field_hp_tick(frame, ctx, self, act, &result)) continue;
    if (tick_mp) field_mp_tick(s, b);
    call_on(frame, ctx, BattleClass_ApplyAutoMagicStatus, self, act);
    for (int32_t kind = 0; kind < 18; ++kind) {
      const int32_t r = static_cast<int32_t>(
          call_args(frame, ctx, BattleClass_CheckMagicStatusInterval, {self, act, static_cast<uint32_t>(kind)}));
      // Codes 1 and 2 ask for a new waiting pose, 2 and 3 make the step report a result, and 3
      // also raises an action flag.
      if (r == 1 || r == 2) changed = true;
      if (r == 2 || r == 3) result = true;
      if (r == 3) s->action_flags[3] = 1;
    }
    // Stop is read after the statuses have run, so a stop that ended in this step releases these
    // countdowns at once. On false the pose has already been refreshed for the stone.
    if ((status2(b) & 0x2u) == 0 && !unstopped_timers(frame, ctx, self, act, &result, &changed)) continue;
    if (changed) call_on(frame, ctx, BattleClass_SetChrWaitAnim, self, act);
  }
  guest_return_bool(ctx, result);
}

// The enhancements' hook may refuse the step; its x0 is then the answer.
GUEST_FUNCTION(BattleClass_AddSlowlyStone, 0x38a760, "BattleClass::AddSlowlyStone(BTLACT&, int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const int32_t steps = guest_int(ctx, 2);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // The first call only starts the status with a count of 0 and ignores `steps`; the count grows
  // from the second call on. At one step a time, the twentieth later call completes it.
  if ((status1(b) & 0x100u) == 0) {
    status1(b) |= 0x100u;
    timer(b, kPetrifyCount) = 0;
  } else {
    timer(b, kPetrifyCount) = arm::add(timer(b, kPetrifyCount), steps);
    if (timer(b, kPetrifyCount) >= 20) {
      status1(b) &= ~0x100u;
      // An enemy that turns to stone dies through the normal route. A party member gets the same
      // clean-up, but stone, bit 6, instead of the dead bit, and its HP is not touched here.
      if (b->side != 0) {
        die(frame, ctx, ctx->x[19], ctx->x[20]);
      } else {
        call_on(frame, ctx, BattleClass_ClsDeadChrStatus, ctx->x[19], ctx->x[20]);
        call_on(frame, ctx, BattleClass_ClearCommand, ctx->x[19], ctx->x[20]);
        status1(b) |= 0x40u;
      }
      guest_return_bool(ctx, true);
      return;
    }
  }
  // Reached when the status starts and after each step short of 20, so a following step always has
  // a fresh interval of 5/4 of my_timer's value.
  timer(b, kPetrifyInterval) = arm::div(arm::mul(my_timer(frame, ctx, ctx->x[19], ctx->x[20]), 5), 4);
  guest_return_bool(ctx, false);
}

// The one way a battler dies. A death script not yet run takes over: the
// battler stays as it is until the schedule has run it.
GUEST_FUNCTION(BattleClass_DeadBtlCharacter, 0x389d34, "BattleClass::DeadBtlCharacter(BTLACT&, bool)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  const uint64_t self = ctx->x[19], act = ctx->x[20];
  BTLACT* b = guest_ptr<BTLACT>(act);
  // A nonzero rule byte refuses death altogether. hp_drain and the field tick test it as well,
  // since nothing returned from here would tell them.
  if (byte_of(b, kBtlRuleFlags) != 0) return;
  const int32_t script = word_at(b, kBtlScriptId);
  if (ctx->x[21] != 0 && script != -1 &&
      ask(frame, ctx, BattleClass_IsBattleScriptEnabled,
          {self, 0, static_cast<uint32_t>(kDeathScriptEntry), static_cast<uint32_t>(script)}) &&
      (status4(b) & 0x200u) == 0) {
    // Leaves before HP, statuses or the count of living enemies are touched. Bit 9 of word 4 stops
    // this branch, so a later call goes on to the actual death.
    status3(b) |= 0x10000000u;
    return;
  }
  if (b->side == 1) {
    // Drops are added only for an enemy not yet marked dead and with neither of the two other bits
    // set.
    if ((status3(b) & 0x40000u) == 0 && (status4(b) & 0x80000u) == 0 && (status1(b) & 0x80u) == 0)
      call_on(frame, ctx, BattleClass_AddEnemyDropData, self, act);
    const uint64_t o = b->object;
    const bool chara = b->flags[kBtlCharaModel] != 0;
    // With a running animation a death action is started; otherwise the enemy is reset and marked
    // dead on the spot.
    if (o != 0 && guest_read<uint8_t>(o + kObjAnimeRunning) != 0) {
      // 24 is the default and is what a character model gets. For other models the first match
      // wins: 0x10000 gives 27, then 0x20000, which hp_drain raises, gives 23, then the battler
      // flag without 0x40000 gives 25.
      int32_t id = 24;
      if (!chara) {
        if ((status3(b) & 0x10000u) != 0)
          id = 27;
        else if ((status3(b) & 0x20000u) != 0)
          id = 23;
        else if ((byte_of(b, kBtlBattlerFlags) & 0x4u) != 0 && (status3(b) & 0x40000u) == 0)
          id = 25;
      }
      call_args(frame, ctx, BattleClass_SetStartAction, {self, act, static_cast<uint32_t>(id), 0});
    } else {
      call_on(frame, ctx, BattleClass_ResetAction, self, act);
      status1(b) |= 0x80u;
      if (o != 0) {
        if (chara)
          call_args(frame, ctx, KelAnmCtrl_SetAnimeID,
                    {o + offsetof(KelObjCtrl, anime), static_cast<uint32_t>(kDeadAnime)});
        else
          guest_write<uint8_t>(o + kObjAnimeRunning, 0);
      }
    }
    BattleClass* s = battle_of(self);
    // Lowered on every pass through here, so the enemy handed in must still be among those
    // counted.
    s->enemies_alive = arm::sub(s->enemies_alive, 1);
    s->state_flags |= 0x4000u;
  }
  b->hp = 0;
  // The clean-up works on all four status words and may bring innate statuses back, so the dead
  // bit is set after it. The gauge restart comes last, once the statuses and the command are
  // settled.
  call_on(frame, ctx, BattleClass_ClsDeadChrStatus, self, act);
  status1(b) |= 0x80u;
  if (b->side == 0) call_on(frame, ctx, BattleClass_SetBtlPlayerModel, self, act);
  call_on(frame, ctx, BattleClass_ClearCommand, self, act);
  call_on(frame, ctx, BattleClass_InitATBWait, self, act);
}

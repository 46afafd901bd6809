// A battler's parameters as the magic formulas read them (boosts, then the
// side's field percentage), and the small battler operations beside them:
// the danger bit, the innate timed statuses, a timer from the gauge length,
// the result display's target list and commit request, and the idle sway of
// a player battler's model.
//
// The parameter's handler is chosen through the library's byte table at
// 0x318118 by entry value; any other value stops the program.
//
// Safe forms: a timer index outside the 44 timers writes nothing; a battler
// without an object control sways with a box height of 0.
#include "game/battle/battle_class.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battler_values.guest.h"
#include "game/battle/battlers.h"
#include "game/core/state/levels.guest.h"
#include "game/core/top/app.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/image.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr uint64_t kParamTable = 0x318118;  // 8 bytes, params 0-7
constexpr uint64_t kObjBoxHeight = 180;     // KelObjCtrl: the second float of the box
// Percentages per side: side 0 reads ints 0 to 5 of field_param and the other side 6 to 11, so a
// modifier of 6 or more would leave its own side's half.
constexpr int32_t kFieldModifiers = 6;
// Bit 29 of status word 2. The idle animation code tests the same bit when it picks animation 3,
// so the two must stay in step.
constexpr uint32_t kDangerBit = 1u << 29;

BattleClass* battle_of(uint64_t self) { return guest_ptr<BattleClass>(self); }

}  // namespace

GUEST_NAMED(BattleClass_GetCharacterParam, "BattleClass::GetCharacterParam(BTLACT&, int, int)") {
  BattleClass* s = battle_of(guest_pointer(ctx, 0));
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const int32_t modifier = guest_int(ctx, 2);
  const uint32_t param = guest_uint(ctx, 3);
  // Word 4 bit 2 turns on the one stat boost shared by all the boosted parameters; word 2 bit 26
  // turns on the separate percentages, one timer per stat.
  const bool all = (status4(b) & bit(2)) != 0, each = (status2(b) & bit(26)) != 0;
  const Boost stat_boost{all, timer(b, kTimerStatBoost)};
  int32_t v = 0;
  // The parameter is read unsigned, so -1 becomes 0xffffffff and fails this one test too. An
  // unknown parameter skips the table and leaves the value at 0.
  if (param <= 7) {
    const uint64_t site = kParamTable + param;
    const uint8_t e = guest_read<uint8_t>(guest_image_addr(site));
    switch (e) {
      case 0:
        v = b->level;
        break;
      case 3: {
        const Boost boosts[] = {{each, timer(b, kTimerStrengthBoost)}, stat_boost};
        v = boosted(b->stat[0], boosts);
        break;
      }
      case 12:
        v = b->attack;
        break;
      case 15: {
        const Boost boosts[] = {
            {(status4(b) & bit(3)) != 0, timer(b, kTimerMagic1Up)}, {each, timer(b, kTimerMagic1Boost)}, stat_boost};
        v = boosted(b->stat[2], boosts);
        break;
      }
      case 27: {
        const Boost boosts[] = {
            {(status4(b) & bit(4)) != 0, timer(b, kTimerMagic2Up)}, {each, timer(b, kTimerMagic2Boost)}, stat_boost};
        v = boosted(b->stat[3], boosts);
        break;
      }
      case 47:
        v = b->atb_rate;
        break;
      case 50: {
        const Boost boosts[] = {{each, timer(b, kTimerVitalityBoost)}, stat_boost};
        v = boosted(b->stat[1], boosts);
        break;
      }
      case 97: {
        const Boost boosts[] = {{each, timer(b, kTimerSpeedBoost)}, stat_boost};
        v = boosted(b->speed, boosts);
        break;
      }
      default:
        guest_fatal_jump_table(ctx, site, e);
    }
  }
  // A negative modifier means no field percentage; the boosted value goes straight to the clamp.
  if (modifier >= 0) {
    const int32_t* field = reinterpret_cast<const int32_t*>(s->field_param);
    const int32_t percent = field[(b->side != 0 ? kFieldModifiers : 0) + modifier];
    // The percentage is added on top of the boosted value: 150 with 10 gives 150 + 1500 / 100 =
    // 165. Multiplying first keeps the precision, and the division drops the fraction, so 9 with
    // 10 percent stays 9.
    v = arm::add(v, arm::div(arm::mul(v, percent), 100));
  }
  // Boost percentages can sum to a negative factor: 40 and 50 give 90 - 100 = -10 percent, so a
  // stat of 100 becomes -10 and is returned as 0.
  guest_return_int(ctx, v < 0 ? 0 : v);
}

GUEST_NAMED(BattleClass_CheckDangerStatus, "BattleClass::CheckDangerStatus(BTLACT&)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const uint32_t before = status2(b);
  // The eighth is an integer division: a maximum of 80 puts the limit at 10, so 10 is danger and
  // 11 is not, and a maximum of 7 puts it at 0. The bit is cleared as well as set, so recovery
  // ends the state.
  status2(b) = b->hp <= arm::div(b->max_hp, 8) ? before | kDangerBit : before & ~kDangerBit;
  guest_return_bool(ctx, status2(b) != before);
}

GUEST_NAMED(BattleClass_ApplyAutoMagicStatus, "BattleClass::ApplyAutoMagicStatus(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  for (ctx->x[21] = 0; ctx->x[21] < 18; ++ctx->x[21]) {
    // The mask is read again on each pass, after the previous status call. Only bits 0 to 17 are
    // looked at.
    if ((uword_at(guest_ptr<BTLACT>(ctx->x[20]), kBtlAutoMagicStatus) & bit(static_cast<int>(ctx->x[21]))) == 0)
      continue;
    call_args(frame, ctx, BattleClass_SetMagicStatus, {ctx->x[19], ctx->x[20], ctx->x[21], 10});
  }
}

GUEST_NAMED(BattleClass_SetStatusIntervalTimer, "BattleClass::SetStatusIntervalTimer(BTLACT&, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 2);
  // Both arguments were moved to x19 and x20 first, because this call reuses the argument
  // registers.
  const int32_t t =
      static_cast<int32_t>(call_args(frame, ctx, BattleClass_CalcMyTimer, {guest_pointer(ctx, 0), ctx->x[19]}));
  const int32_t k = static_cast<int32_t>(ctx->x[20]);
  if (k < 0 || k >= kBtlStatusTimerCount) return;
  // Five quarters of the gauge length, rounded down: 101 gives 505 / 4 = 126.
  timer(guest_ptr<BTLACT>(ctx->x[19]), k) = arm::div(arm::mul(t, 5), 4);
}

GUEST_NAMED(BattleClass_SetResultTargetList, "BattleClass::SetResultTargetList(bool)") {
  BattleClass* s = battle_of(guest_pointer(ctx, 0));
  const uint8_t hold = static_cast<uint8_t>(guest_uint(ctx, 1) & 0xff);
  s->work_count = 0;
  // The whole list is cleared, not just the part refilled below, so a shorter list leaves no
  // entries of an earlier one behind it.
  for (uint64_t& t : s->work_targets) t = 0;
  if (s->target_count > 0) {
    const int32_t n = s->target_count < kBattlers ? s->target_count : kBattlers;
    for (int32_t i = 0; i < n; ++i) {
      const uint64_t chosen = s->targets[i];
      // An empty slot is tested before its status is read, and stays 0 in the list so that
      // positions still match.
      const bool redirected = chosen != 0 && (guest_ptr<BTLACT>(chosen)->status[2] & 0x4u) != 0;
      // Substitutes go by position in the target list, not by battler id.
      s->work_targets[i] = redirected ? s->substitutes[i] : chosen;
    }
    s->work_count = n;
  }
  // The request is raised even when the list is empty.
  s->action_flags[0] = 1;
  s->action_flags[1] = hold;
}

GUEST_NAMED(BattleClass_RequestReflectDisplay, "BattleClass::RequestReflectDisplay(bool)") {
  BattleClass* s = battle_of(guest_pointer(ctx, 0));
  // While this flag is set the request is dropped, and both action flags keep their earlier
  // values.
  if (s->script_flags[1] != 0) return;
  s->action_flags[4] = 1;
  s->action_flags[5] = static_cast<uint8_t>(guest_uint(ctx, 1) & 0xff);
}

GUEST_NAMED(BattleClass_CalcIdleSway, "BattleClass::CalcIdleSway(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  if (b->side == 1) {
    guest_return_int(ctx, 0);
    return;
  }
  const float height = b->object != 0 ? guest_read<float>(b->object + kObjBoxHeight) : 0.0f;
  // An eighth of the height cut to an integer, capped at 6 on the next line: 47.9 gives 5, and 48
  // or more gives 6.
  const int32_t h = arm::f2i(height * 0.125f);
  const int32_t a = h < 6 ? h : 6;
  const int32_t r =
      arm::rem(arm::add(arm::mul(b->id, 3), static_cast<int32_t>(battle_of(ctx->x[19])->frame_counter)), 20);
  // Spreads the 20 phases over 256 angle steps: phase 5 gives 64 and phase 19 gives 243. Each id
  // is 3 phases ahead of the one before, so the party does not sway in unison. A counter wrapped
  // to negative gives negative phases and angles.
  const int32_t angle = arm::div(arm::mul(r, 256), 20);
  const int32_t sine =
      static_cast<int32_t>(call_args(frame, ctx, GameClass_GetSin, {game_address(), static_cast<uint32_t>(angle)}));
  b = guest_ptr<BTLACT>(ctx->x[20]);
  word_at(b, kBtlBobOffsetY) = arm::div(arm::add(arm::mul(8, sine), 2048), 1024);
  // With a = 6, a sine of 0 gives 0 - 6 - 3 = -9 and a sine of 256 gives 6 - 6 - 3 = -3. The
  // record's own offset above is 2 and 4 for the same sines.
  guest_return_int(ctx, arm::sub(arm::sub(arm::shr(arm::mul(a, sine), 8), a), 3));
}

// Small per-step updates of the battle: status displays, shakes, the
// background, screen effects, the item result, the message timers, the
// idle-animation refresh, the command-input queue and the animation step.
//
// The message steps read the engine's touch panel through the view the
// platform keeps (GetTouchInfo); with no view there is no touch.
// Safe form: the bottom message's first shown line only grows (a line
// count below it never moves it back).
#include <algorithm>

#include "game/battle/battle_class.h"
#include "game/battle/battle_steps.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

// The game library's constants: the result state and fade after the fade
// out, and the tap-wait parameters of the item result.
constexpr uint64_t kResultAfterFade = 0x6f480, kResultTapWait = 0x6f5b8;

constexpr int32_t kResultStart = 0, kResultFading = 2, kResultDone = 100;
constexpr int32_t kResultPhase = 4, kResultFadeStep = 24, kResultFadeLast = 232;
constexpr int32_t kTopNone = -1, kTopWaitTap = -2;
constexpr int32_t kBottomPage = 4;
constexpr int32_t kSoundTap = 1;

// Object-control fields the status display writes.
constexpr uint64_t kObjHeight = 180, kObjLift = 200, kObjDisplayFlags = 372;
// Battler fields the status display reads and writes.
constexpr size_t kFloatValue = 476, kBobLevel = 1604;

// Shake record words.
enum : int { kShakeFlags, kShakeX, kShakeY, kShakeRangeX, kShakeRangeY, kShakeCounter, kShakeInterval };
// Screen-effect record words.
enum : int {
  kFxFlags = 0,
  kFxFadeLeft = 5,
  kFxFadeLength = 6,
  kFxFlashTimer = 8,
  kFxFlashPeriod = 9,
  kFxFlashCount = 10
};

BattleClass* battle_of(GuestContext* ctx) { return guest_ptr<BattleClass>(guest_pointer(ctx, 0)); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }

const KelTouchPanel* touch(GuestFrame& frame, GuestContext* ctx) {
  return guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}));
}
bool released(const KelTouchPanel* t) { return t != nullptr && t->release[0]; }

}  // namespace

// One step of a shake record: new offsets every interval, alternating in
// sign; an offset that was 0 moves by at least 1.
GUEST_NAMED(BattleClass_ShakeExec, "BattleClass::ShakeExec(int*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  int32_t* r = guest_ptr<int32_t>(ctx->x[19]);
  if ((r[kShakeFlags] & 1) == 0) return;
  r[kShakeCounter] = arm::add(r[kShakeCounter], 1);
  if (r[kShakeCounter] < r[kShakeInterval]) return;
  const int32_t sign = (r[kShakeFlags] & 2) != 0 ? -1 : 1;
  const uint64_t gc = game_address();
  for (int axis : {kShakeX, kShakeY}) {
    const int32_t range = r[axis == kShakeX ? kShakeRangeX : kShakeRangeY];
    if (range <= 0) continue;
    const int32_t old = r[axis];
    const int32_t v = static_cast<int32_t>(call_args(frame, ctx, GameClass_Rand, {gc, static_cast<uint32_t>(range)}));
    r = guest_ptr<int32_t>(ctx->x[19]);
    r[axis] = arm::mul(arm::add(v, old == 0 ? 1 : 0), sign);
  }
  r[kShakeCounter] = 0;
  r[kShakeFlags] ^= 2;
}

// One step of a screen-effect record: the flash timer, then the fade.
GUEST_FUNCTION(BattleClass_ScreenEffectExec, 0x386cd0, "BattleClass::ScreenEffectExec(int*)") {
  int32_t* r = guest_ptr<int32_t>(guest_pointer(ctx, 1));
  int32_t& f = r[kFxFlags];
  if ((f & 0x20) != 0) {
    if (r[kFxFlashTimer] > 0) {
      r[kFxFlashTimer] -= 1;
    } else {
      const int32_t c = r[kFxFlashCount];
      if (c == 0) {
        f &= ~0x30;
      } else {
        r[kFxFlashCount] = arm::sub(c, 1);
        r[kFxFlashTimer] = r[kFxFlashPeriod];
        if (c <= 1) f &= ~0x10;
        if (arm::sub(c, 1) == 0) f &= ~0x30;
      }
    }
  }
  if ((f & 0x2) == 0) return;
  if (r[kFxFadeLeft] > 0) {
    r[kFxFadeLeft] -= 1;
    return;
  }
  if ((f & 0x4) != 0) {
    r[kFxFadeLeft] = r[kFxFadeLength];
    if ((f & 0x8) != 0) f &= ~1;
    f ^= 0x8;
  } else {
    f &= ~0x5;
  }
}

// The background: its shake, then its screen effect.
GUEST_NAMED(BattleClass_BtlBgExec, "BattleClass::BtlBgExec()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, BattleClass_ShakeExec, {ctx->x[19], ctx->x[19] + offsetof(BattleClass, bg_shake)});
  call_args(frame, ctx, BattleClass_ScreenEffectExec, {ctx->x[19], ctx->x[19] + offsetof(BattleClass, screen_effect)});
}

// The battlers' lift and display bits, and the slow bob of floating
// party members (period 20 steps, shifted by 3 steps per id).
GUEST_NAMED(BattleClass_StatusDispExec, "BattleClass::StatusDispExec()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < kBattlers; ++i) {
    ctx->x[20] = battler_addr(ctx->x[19], i);
    BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
    if (b->in_use == 0) continue;
    const uint64_t o = b->object;
    guest_write<float>(o + kObjLift, 0.0f);
    guest_write<uint32_t>(o + kObjDisplayFlags, guest_read<uint32_t>(o + kObjDisplayFlags) & ~3u);
    if ((status1(b) & 0xc0u) != 0 || (status2(b) & bit(10)) != 0) continue;
    if ((status2(b) & bit(2)) != 0 && b->side == 0)
      guest_write<uint32_t>(o + kObjDisplayFlags, (guest_read<uint32_t>(o + kObjDisplayFlags) & ~3u) |
                                                      static_cast<uint32_t>(word_at(b, kFloatValue)));
    guest_write<float>(o + kObjLift, 0.0f);
    if ((status1(b) & bit(13)) == 0 || b->status_shown == 0) continue;
    int32_t lift = 0;
    if (b->side != 1) {
      const int32_t t = std::min(arm::f2i(0.125f * guest_read<float>(o + kObjHeight)), 6);
      const int32_t frames = guest_ptr<BattleClass>(ctx->x[19])->frame_counter;
      const int32_t w = arm::rem(arm::add(frames, arm::mul(3, b->id)), 20);
      const int32_t angle = arm::div(arm::mul(w, 256), 20);
      const int32_t s =
          static_cast<int32_t>(call_args(frame, ctx, GameClass_GetSin, {game_address(), static_cast<uint32_t>(angle)}));
      b = guest_ptr<BTLACT>(ctx->x[20]);
      lift = arm::sub(arm::sub(arm::shr(arm::mul(s, t), 8), t), 3);
      word_at(b, kBobLevel) = arm::div(arm::add(arm::mul(8, s), 2048), 1024);
    }
    guest_write<float>(b->object + kObjLift, static_cast<float>(lift));
  }
}

// One step of the item result: items added once and the tap wait started,
// the fade out, then the result phase's end.
GUEST_FUNCTION(BattleClass_BattleResultExec, 0x384a8c, "BattleClass::BattleResultExec()") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  BattleClass* bc = battle_of(ctx);
  switch (bc->result_state) {
    case kResultDone:
      bc->next_phase = kResultPhase;
      break;
    case kResultFading: {
      const int32_t before = bc->result_fade;
      bc->result_fade = arm::add(before, kResultFadeStep);
      if (before >= kResultFadeLast)
        guest_write<uint64_t>(ctx->x[19] + offsetof(BattleClass, result_state),
                              guest_read<uint64_t>(guest_image_addr(kResultAfterFade)));
      break;
    }
    case kResultStart:
      for (ctx->x[20] = 0; ctx->x[20] < 10; ++ctx->x[20]) {
        bc = guest_ptr<BattleClass>(ctx->x[19]);
        const int32_t id = bc->drop_ids[ctx->x[20]], n = bc->drop_counts[ctx->x[20]];
        if (id > 0 && n > 0)
          call_args(frame, ctx, GameClass_AddItem,
                    {game_address(), static_cast<uint32_t>(id), static_cast<uint32_t>(n)});
      }
      bc = guest_ptr<BattleClass>(ctx->x[19]);
      bc->wait_flags |= 1;
      bc->tap_wait = 1;
      guest_write<uint64_t>(ctx->x[19] + offsetof(BattleClass, tap_wait_param),
                            guest_read<uint64_t>(guest_image_addr(kResultTapWait)));
      bc->result_state = kResultFading;
      break;
    default:
      break;
  }
}

// The top message's timer: a count-down, a delay counting up to the wait
// for a tap, or none.
GUEST_FUNCTION(BattleClass_TopMessageExec, 0x3868cc, "BattleClass::TopMessageExec()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t t = battle_of(ctx)->top_message_timer;
  if (t == kTopNone || t == 0) return;
  if (t == kTopWaitTap) {
    if (!released(touch(frame, ctx))) return;
    call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundTap});
    guest_ptr<BattleClass>(ctx->x[19])->top_message_shown = 0;
  } else if (t < kTopWaitTap) {
    guest_ptr<BattleClass>(ctx->x[19])->top_message_timer = t + 1;
  } else {
    BattleClass* bc = guest_ptr<BattleClass>(ctx->x[19]);
    bc->top_message_timer = t - 1;
    if (t - 1 == 0) bc->top_message_shown = 0;
  }
}

// The bottom message's paging: after the wait, each released tap shows the
// next four lines until the end.
GUEST_FUNCTION(BattleClass_BottomMessageExec, 0x38614c, "BattleClass::BottomMessageExec()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  BattleClass* bc = battle_of(ctx);
  bc->bottom_steps = arm::add(bc->bottom_steps, 1);
  const int32_t wait = bc->bottom_wait;
  bc->bottom_wait = arm::sub(wait, 1);
  if (wait > 1) return;
  KelTouchPanel* t = const_cast<KelTouchPanel*>(touch(frame, ctx));
  if (!released(t) || !t->latched[0]) return;
  bc = guest_ptr<BattleClass>(ctx->x[19]);
  const int32_t next = arm::add(bc->bottom_first, kBottomPage);
  if (next > bc->bottom_first) bc->bottom_first = next;
  t->latched[0] = false;
  if (bc->bottom_first >= bc->bottom_line_count) bc->bottom_paged = 1;
}

// Every idle battler's wait animation chosen anew.
GUEST_FUNCTION(BattleClass_ResetChrWaitAnimAll, 0x3860f0, "BattleClass::ResetChrWaitAnimAll()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kBattlers); ++ctx->x[20]) {
    const uint64_t b = battler_addr(ctx->x[19], static_cast<int32_t>(ctx->x[20]));
    if (guest_ptr<BTLACT>(b)->in_use != 0 && guest_ptr<BTLACT>(b)->action_busy == 0)
      call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], b});
  }
}

// The oldest battler of the command-input queue, taken off it; null when empty.
GUEST_FUNCTION(BattleClass_PopMenuQueue, 0x386684, "BattleClass::PopMenuQueue()") {
  BattleClass* bc = battle_of(ctx);
  const int32_t head = bc->menu_queue_head;
  if (head == bc->menu_queue_tail || head < 0 || head >= kBattlers) {
    guest_return_pointer(ctx, 0);
    return;
  }
  const uint64_t b = bc->menu_queue[head];
  bc->menu_queue[head] = 0;
  bc->menu_queue_head = arm::rem(head + 1, kBattlers);
  guest_return_pointer(ctx, b);
}

// Whether a battler may act: not stone, defeated or held by bits 11-12 of
// status word 1, not stopped, and no status duration left.
GUEST_FUNCTION(BattleClass_IsChrActionEnable, 0x3866dc, "BattleClass::IsChrActionEnable(BTLACT&)") {
  BTLACT* b = guest_ptr<BTLACT>(guest_pointer(ctx, 1));
  const bool able = (status1(b) & 0x18c0u) == 0 && (status2(b) & 0x2u) == 0 && word_at(b, kTimerGuardOut) <= 0;
  guest_return_bool(ctx, able);
}

// The animation controls advanced.
GUEST_FUNCTION(BattleClass_AnmCtrlWorkExec, 0x386af4, "BattleClass::AnmCtrlWorkExec()") {
  GuestFrame frame(ctx, kOffset, 16);
  call_args(frame, ctx, KelAnmManager_Exec, {call_args(frame, ctx, GetAnmManager, {})});
}

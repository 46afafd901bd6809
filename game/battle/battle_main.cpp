// The battle's main step: the side list of touch buttons, the waits, the
// escape switch, the schedule, the opening and stepping of the command menu,
// then everything that moves on screen.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/ui_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace battlers;

namespace {

constexpr int32_t kSoundTap = 1, kSoundMenuOpen = 9;
constexpr int32_t kMenuFirstDelay = 4, kCommandLists = 6;
// The battler's command slots (+1140 ... +1235), cleared when its menu opens.
constexpr size_t kCommandSlots = 1140, kCommandSlotsEnd = 1236;
constexpr size_t kWaitPose = 1592;
constexpr uint32_t kKeyConfirm = 0x100000;
// Screen-effect flags that keep the battle waiting: shown, flash running.
constexpr int32_t kEffectBusy = 0x11;

uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }

bool effect_busy(const uint8_t* record) { return (*reinterpret_cast<const int32_t*>(record) & kEffectBusy) != 0; }

}  // namespace

GUEST_PENDING(BattleClass_BattleMain, 0x384164, "BattleClass::BattleMain()");
// Whether the battle waits this step: each wait flag holds while its reason
// lasts and clears itself when the reason has ended.
GUEST_NAMED(BattleClass_IsBtlWait, "BattleClass::IsBtlWait()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = 0;  // the result
  auto bc = [&] { return guest_ptr<BattleClass>(ctx->x[19]); };
  if ((bc()->wait_flags & 1u) != 0 && bc()->tap_wait != 0) {
    const bool any_touch = (bc()->tap_wait_param[3] & 1) != 0;
    const KelTouchPanel* t = guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}));
    bool tapped = false;
    if (!any_touch) {
      tapped = t != nullptr && t->release[0];
    } else {
      tapped = (t != nullptr && t->held[0]) ||
               (call_args(frame, ctx, GameClass_KeyRepeat, {game_address(), kKeyConfirm}) & 0xff) != 0;
    }
    int32_t* count = reinterpret_cast<int32_t*>(bc()->tap_wait_param + 4);
    if (tapped && *count <= 0) {
      call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundTap});
      bc()->tap_wait = 0;
      bc()->wait_flags &= ~1u;
    } else {
      *count = arm::sub(*count, 1);
      ctx->x[20] = 1;
    }
  }
  if ((bc()->wait_flags & 2u) != 0) {
    if (bc()->wait_count <= 0) {
      bc()->wait_flags &= ~2u;
    } else {
      bc()->wait_count = arm::sub(bc()->wait_count, 1);
      ctx->x[20] = 1;
    }
  }
  for (int k : {2, 3, 4, 5, 8, 9, 10}) {
    if ((bc()->wait_flags & (1u << k)) == 0) continue;
    bool holds = false;
    switch (k) {
      case 2:
        holds =
            (call_args(frame, ctx, KelObjManager_IsObjMoving, {call_args(frame, ctx, GetObjManager, {})}) & 0xff) != 0;
        break;
      case 3:
        holds =
            (call_args(frame, ctx, KelEfcManager_IsPlaying, {call_args(frame, ctx, GetEfcManager, {})}) & 0xff) != 0;
        break;
      case 4:
        holds = effect_busy(bc()->screen_effect[0]);
        break;
      case 5:
        holds = effect_busy(bc()->screen_effect[2]);
        break;
      case 8:
        holds = bc()->top_message_shown != 0 && bc()->top_message_timer != -1;
        break;
      case 9:
        holds = bc()->bottom_active != 0 && bc()->bottom_paged == 0;
        break;
      default:
        holds = bc()->bg_fade != 0;
        break;
    }
    if (holds)
      ctx->x[20] = 1;
    else
      bc()->wait_flags &= ~(1u << k);
  }
  guest_return_bool(ctx, ctx->x[20] != 0);
}
GUEST_NAMED_PENDING(BattleClass_CheckEscape, "BattleClass::CheckEscape()");
GUEST_NAMED_PENDING(BattleClass_BattleScadule, "BattleClass::BattleScadule()");
GUEST_NAMED_PENDING(BattleClass_BattleMenuExec, "BattleClass::BattleMenuExec()");
// Opens the command menu for a player battler: the menu's fields, the
// command work cleared, the battler's statuses of the last turn cleaned up,
// its pose, the opening sound and the six command lists re-initialised.
GUEST_NAMED(BattleClass_StartBattleMenu, "BattleClass::StartBattleMenu(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BattleClass* bc = guest_ptr<BattleClass>(ctx->x[19]);
  bc->first_actors = 0;
  bc->menu_steps = 0;
  bc->menu_word = 0;
  bc->menu_open = 1;
  bc->menu_battler = ctx->x[20];
  bc->menu_delay = kMenuFirstDelay;
  bc->menu_state = 0;
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  status3(b) |= bit(19);
  std::memset(bc->command_work_ff, 0xff, sizeof(bc->command_work_ff));
  std::memset(bc->command_work_zero, 0, sizeof(bc->command_work_zero));
  std::memset(reinterpret_cast<uint8_t*>(b) + kCommandSlots, 0, kCommandSlotsEnd - kCommandSlots);
  if ((status2(b) & bit(21)) != 0) {
    word_at(b, kWaitPose) = 0;
    b->guard_value = 0;
    status2(b) &= ~bit(21);
    call_args(frame, ctx, BattleClass_ClsWaitEffect, {ctx->x[19], ctx->x[20]});
    b = guest_ptr<BTLACT>(ctx->x[20]);
  }
  status2(b) &= ~bit(23);
  status4(b) &= ~bit(8);
  status2(b) &= ~bit(28);
  status4(b) &= ~bit(20);
  status2(b) &= ~bit(24);
  if ((status2(b) & 0x3120000u) == 0) {
    word_at(b, kWaitPose) = 0;
    call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], ctx->x[20]});
  }
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundMenuOpen});
  for (ctx->x[21] = 0; ctx->x[21] < static_cast<uint64_t>(kCommandLists); ++ctx->x[21])
    ui::call_slot(frame, ctx,
                  guest_ptr<BattleClass>(ctx->x[19])->command_lists + ctx->x[21] * sizeof(JobsMenuListControl),
                  kSlotInitialize);
}

// The battle's main step: the side list of touch buttons, the waits, the
// escape switch, the schedule, the opening and stepping of the command menu,
// then everything that moves on screen.
#include <algorithm>
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_pending.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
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
namespace {

constexpr uint64_t kEscapeSchedule = 0x4a5b0, kStartedSchedule = 0x6f910, kIdleSchedule = 0x6f820;
constexpr uint64_t kScheduleTable = 0x3180f4, kScheduleCode = 0x385dc8;
constexpr int32_t kRefusedMessage = 255, kCommandState = 2;
constexpr size_t kConfigEscapeAnyTime = 106828;

BattleClass* battle_at(GuestContext* ctx, int reg) { return guest_ptr<BattleClass>(ctx->x[reg]); }

// The schedule record (+28156 ... +28171) from a constant record of the image.
void load_schedule(uint64_t self, uint64_t offset) {
  std::memcpy(guest_ptr<uint8_t>(self + offsetof(BattleClass, schedule)), guest_ptr<uint8_t>(guest_image_addr(offset)),
              sizeof(BattleClass::schedule));
}

// SetChrWaitAnim for each party battler below N in use, idle, neither stone
// nor defeated. x19 holds the battle.
void pose_party(GuestFrame& frame, GuestContext* ctx) {
  for (int32_t i = 0; i < party_slots(); ++i) {
    const uint64_t b = battler_addr(ctx->x[19], i);
    BTLACT* a = guest_ptr<BTLACT>(b);
    if (a->in_use != 0 && a->action_busy == 0 && (status1(a) & 0xc0u) == 0)
      call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], b});
  }
}

// The refused-escape message, once per attempt and never over another top
// message; the text is bounded by the message buffer.
void refuse(GuestFrame& frame, GuestContext* ctx) {
  BattleClass* bc = battle_at(ctx, 19);
  if (bc->top_message_shown != 0 || (bc->state_flags & 2u) != 0) return;
  bc->state_flags |= 2u;
  bc->top_message_shown = 1;
  const uint64_t text =
      call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), static_cast<uint32_t>(kRefusedMessage)});
  bc = battle_at(ctx, 19);
  const char* t = text != 0 ? guest_ptr<const char>(text) : "";
  const size_t n = strnlen(t, sizeof(bc->top_message) - 1);
  std::memcpy(bc->top_message, t, n);
  bc->top_message[n] = '\0';
  bc->top_message_timer = -1;
  bc->top_message_word = -1;
}

uint8_t side_switch(BattleClass* bc, int k) {
  const uint64_t items = guest_ptr<JobsMenuItemListControl>(bc->side_list)->items;
  return guest_read<uint8_t>(guest_read<uint64_t>(items + 8 * static_cast<uint64_t>(k)) + 18);
}

}  // namespace

// The escape switch: starts, cancels, refuses or completes an escape; true
// when it cancelled one this step.
GUEST_NAMED(BattleClass_CheckEscape, "BattleClass::CheckEscape()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  BattleClass* bc = battle_at(ctx, 19);
  if (bc->schedule[0] != kCommandState) return guest_return_bool(ctx, false);
  const bool on = side_switch(bc, 3) != 0;
  if (!on || bc->bottom_active != 0) {
    if ((bc->state_flags & 1u) == 0) return guest_return_bool(ctx, false);
    if ((bc->state_flags & 2u) != 0) bc->top_message_shown = 0;
    bc->state_flags &= ~3u;
    guest_write<uint8_t>(guest_read<uint64_t>(guest_ptr<JobsMenuItemListControl>(bc->side_list)->items + 24) + 18, 0);
    pose_party(frame, ctx);
    return guest_return_bool(ctx, true);
  }
  if ((bc->state_flags & 1u) == 0) {
    bc->state_flags |= 1u;
    bc->escape_steps = 0;
    pose_party(frame, ctx);
    return guest_return_bool(ctx, false);
  }
  if ((call_args(frame, ctx, BattleClass_IsChrAction, {ctx->x[19]}) & 0xff) != 0) return guest_return_bool(ctx, false);
  bc = battle_at(ctx, 19);
  const int32_t n = party_slots();
  if ((bc->battle_flags & 0x10u) != 0 || n <= 0) {
    refuse(frame, ctx);
    return guest_return_bool(ctx, false);
  }
  int32_t able = 0, held = 0, first = -1;
  for (int32_t i = 0; i < n; ++i) {
    BTLACT* a = &bc->act[i];
    if (a->in_use == 0 || (status1(a) & 0x1ec0u) != 0 || (status2(a) & 2u) != 0) continue;
    ++able;
    if (first < 0) first = i;
    if ((status2(a) & 0x20400u) != 0) ++held;
  }
  if (held == able) {
    refuse(frame, ctx);
    return guest_return_bool(ctx, false);
  }
  if (bc->first_actors > 0 || (bc->action_word & 4u) != 0) return guest_return_bool(ctx, false);
  if (guest_read<int32_t>(game_address() + kConfigEscapeAnyTime) == 0 &&
      (bc->target_select != 0 || (bc->menu_open != 0 && bc->menu_state >= 2)))
    return guest_return_bool(ctx, false);
  if ((call_args(frame, ctx, BattleClass_IsEscapeOK, {ctx->x[19]}) & 0xff) != 0) {
    bc = battle_at(ctx, 19);
    bc->escape_steps = arm::add(bc->escape_steps, 1);
    if (bc->escape_steps >= bc->escape_needed) load_schedule(ctx->x[19], kEscapeSchedule);
  } else {
    refuse(frame, ctx);
  }
  guest_return_bool(ctx, false);
}

// One schedule step: damage and reflections first, then running actions and
// scripts by sequence, else the schedule state's handler.
GUEST_NAMED(BattleClass_BattleScadule, "BattleClass::BattleScadule()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  auto yes = [&](GuestFn fn) { return (call_args(frame, ctx, fn, {ctx->x[19]}) & 0xff) != 0; };
  if (yes(BattleClass_DamageActionExec)) return;
  if (battle_at(ctx, 19)->action_flags[4] != 0 && yes(BattleClass_ReflectionDamage)) return;
  BattleClass* bc = battle_at(ctx, 19);
  int32_t d = -1;
  bool raised = false;
  for (int32_t e : bc->acting) {
    if (e < 0 || e >= kBattlers) continue;
    const BTLACT& a = bc->act[e];
    const int32_t k = a.action_index;
    if (k < 0 || k >= 8) continue;
    if (a.action_stack[k].sequence > d) d = a.action_stack[k].sequence, raised = true;
  }
  for (int32_t c = 0; c <= bc->script_context && c < 32; ++c) {
    const int32_t v = bc->script_contexts[c].serial;
    if (v > d) d = v, raised = true;
  }
  if (d < bc->action_sequence) bc->action_sequence = d;
  if (raised) {
    if (yes(BattleClass_ChrActionExec) || yes(BattleClass_BattleScriptExec)) return;
    bc = battle_at(ctx, 19);
    const bool check = (bc->action_word & (1u << 17)) != 0;
    bc->action_word &= ~(1u << 16);
    if (check) {
      bc->action_word &= ~((1u << 16) | (1u << 17));
      call_args(frame, ctx, BattleClass_CheckBattleEnd, {ctx->x[19]});
    }
    return;
  }
  bc->state_flags &= ~(1u << 14);
  const uint32_t state = static_cast<uint32_t>(bc->schedule[0]);
  if (state > 7) return;
  const uint64_t code = kScheduleCode + 4ull * guest_read<uint8_t>(guest_image_addr(kScheduleTable + state));
  switch (code) {
    case 0x385dc8: {
      const uint32_t f = bc->battle_flags;
      const int32_t m = (f & 1u) != 0 ? 265 : (f & 2u) != 0 ? 266 : (f & 4u) != 0 ? 267 : -1;
      if (m >= 0) {
        const uint64_t text =
            call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), static_cast<uint32_t>(m)});
        call_args(frame, ctx, BattleClass_StartTopMessage, {ctx->x[19], text, 30});
      }
      bc = battle_at(ctx, 19);
      bc->wait_flags |= 1u << 8;
      if (bc->top_message_timer == -1)
        bc->top_message_timer = std::max(arm::div(arm::mul(bc->message_time_unit, 40), 16), 1);
      load_schedule(ctx->x[19], kStartedSchedule);
      break;
    }
    case 0x385de4:
      call_args(frame, ctx, BattleClass_BattleScaduleMain, {ctx->x[19]});
      break;
    case 0x385e08:
      call_args(frame, ctx, BattleClass_BattleScaduleWin, {ctx->x[19]});
      break;
    case 0x385e2c:
      call_args(frame, ctx, BattleClass_BattleScaduleLose, {ctx->x[19]});
      break;
    case 0x385e50:
      call_args(frame, ctx, BattleClass_BattleScaduelTelepo, {ctx->x[19]});
      break;
    case 0x385e74:
      for (int32_t i = 0; i < kBattlers; ++i) {
        const uint64_t b = battler_addr(ctx->x[19], i);
        if (guest_ptr<BTLACT>(b)->in_use != 0) call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], b});
      }
      load_schedule(ctx->x[19], kIdleSchedule);
      break;
    case 0x38600c:
      call_args(frame, ctx, BattleClass_BattleScaduleEscape, {ctx->x[19]});
      break;
    case 0x386030:
      call_args(frame, ctx, BattleClass_BattleScaduleEnd, {ctx->x[19]});
      break;
    default:
      break;
  }
}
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

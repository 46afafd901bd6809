// The battle's main step: the side list of touch buttons, the waits, the
// escape switch, the schedule, the opening and stepping of the command menu,
// then everything that moves on screen.
#include <algorithm>
#include <cstring>

#include "game/battle/auto_commands.guest.h"
#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_commands.guest.h"
#include "game/battle/battle_endings.guest.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_messages.guest.h"
#include "game/battle/battle_results.guest.h"
#include "game/battle/battle_schedule.guest.h"
#include "game/battle/battle_status_disp.guest.h"
#include "game/battle/battle_steps.guest.h"
#include "game/battle/battle_victory.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_wait_anim.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/command_commit.guest.h"
#include "game/battle/command_menu.guest.h"
#include "game/battle/equip_change.guest.h"
#include "game/battle/script_exec.guest.h"
#include "game/battle/skill_lists.guest.h"
#include "game/battle/target_select.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/data_tables.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_data.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.guest.h"
#include "game/ui/list_control.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;
using namespace battlers;

namespace {

// Sound numbers handed to SoundCtrlClass_ReserveSE.
constexpr int32_t kSoundTap = 1, kSoundMenuOpen = 9;
// BattleMenuExec returns while the delay it reads is above 1, so a first delay of 4 skips three
// steps (4, 3, 2) and the menu acts on the fourth, when it reads 1.
constexpr int32_t kMenuFirstDelay = 4, kCommandLists = 6;
// The battler's command slots (+1140 ... +1235), cleared when its menu opens.
constexpr size_t kCommandSlots = 1140, kCommandSlotsEnd = 1236;
// Byte offset of a word in the battler. It is zeroed when the menu opens and set to 1 when the
// player switches away from a battler whose status2 bit 25 is set; both places then call
// SetChrWaitAnim.
constexpr size_t kWaitPose = 1592;
constexpr uint32_t kKeyConfirm = 0x100000;
// Screen-effect flags that keep the battle waiting: shown, flash running.
constexpr int32_t kEffectBusy = 0x11;

uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }

// The flags are the first four bytes of the record; either bit 0 or bit 4 is enough to count as
// busy.
bool effect_busy(const uint8_t* record) { return (*reinterpret_cast<const int32_t*>(record) & kEffectBusy) != 0; }

}  // namespace

// Whether the battle waits this step: each wait flag holds while its reason
// lasts and clears itself when the reason has ended.
GUEST_NAMED(BattleClass_IsBtlWait, "BattleClass::IsBtlWait()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  // The battle and the result sit in x19 and x20, which the guest calling convention preserves
  // across calls. The result is accumulated rather than returned early, so each flag is still
  // counted down or cleared in a step that another flag already holds.
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = 0;  // the result
  auto bc = [&] { return guest_ptr<BattleClass>(ctx->x[19]); };
  // Bit 0 holds only together with tap_wait. With tap_wait at zero the block is passed over and
  // the bit stays as it is.
  if ((bc()->wait_flags & 1u) != 0 && bc()->tap_wait != 0) {
    // Bit 0 of parameter byte 3 selects what counts as a tap: clear, the finger must be released;
    // set, a held touch or the repeating confirm key is enough.
    const bool any_touch = (bc()->tap_wait_param[3] & 1) != 0;
    const KelTouchPanel* t = guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}));
    bool tapped = false;
    if (!any_touch) {
      tapped = t != nullptr && t->release[0];
    } else {
      tapped = (t != nullptr && t->held[0]) ||
               (call_args(frame, ctx, GameClass_KeyRepeat, {game_address(), kKeyConfirm}) & 0xff) != 0;
    }
    // Parameter bytes 4 to 7 hold a count of steps during which taps are ignored. With 2, the
    // first two steps lower it to 0 whether tapped or not, and a tap is accepted from the third
    // step on.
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
    // A count of 3 holds for three steps (3, 2, 1) and the flag is cleared on the fourth, which no
    // longer waits.
    if (bc()->wait_count <= 0) {
      bc()->wait_flags &= ~2u;
    } else {
      bc()->wait_count = arm::sub(bc()->wait_count, 1);
      ctx->x[20] = 1;
    }
  }
  // Bits 6 and 7 are not looked at here, so setting them does not make this method wait and it
  // does not clear them.
  for (int k : {2, 3, 4, 5, 8, 9, 10}) {
    if ((bc()->wait_flags & (1u << k)) == 0) continue;
    bool holds = false;
    switch (k) {
      case 2:
        // A guest bool occupies just the low byte of the result register, hence the mask before
        // the comparison here and at the other calls.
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
        // A top message whose timer is -1 stays on screen without holding the battle; refuse()
        // relies on that value.
        holds = bc()->top_message_shown != 0 && bc()->top_message_timer != -1;
        break;
      case 9:
        holds = bc()->bottom_active != 0 && bc()->bottom_paged == 0;
        break;
      default:
        // Reached for bit 10 alone, since the other listed bits have their own cases.
        holds = bc()->bg_fade != 0;
        break;
    }
    // A flag whose reason is already gone is dropped in the same step without adding a wait, so
    // setting a flag with nothing running costs no step.
    if (holds)
      ctx->x[20] = 1;
    else
      bc()->wait_flags &= ~(1u << k);
  }
  guest_return_bool(ctx, ctx->x[20] != 0);
}
namespace {

constexpr uint64_t kEscapeSchedule = 0x4a5b0, kStartedSchedule = 0x6f910, kIdleSchedule = 0x6f820;
// The table holds one byte per schedule state. The byte times 4, added to the code base, gives the
// address that BattleScadule switches on.
constexpr uint64_t kScheduleTable = 0x3180f4, kScheduleCode = 0x385dc8;
// kCommandState is the schedule[0] value in which the command menu may run and the escape switch
// is obeyed.
constexpr int32_t kRefusedMessage = 255, kCommandState = 2;
constexpr size_t kConfigEscapeAnyTime = 106828;

// Guest calls can change the battle's fields, so values are read again through this after a call;
// the register itself survives the call.
BattleClass* battle_at(GuestContext* ctx, int reg) { return guest_ptr<BattleClass>(ctx->x[reg]); }

// The schedule record (+28156 ... +28171) from a constant record of the image.
void load_schedule(uint64_t self, uint64_t offset) {
  // The whole record is replaced at once, so the state in schedule[0] and the words that go with
  // it change together.
  std::memcpy(guest_ptr<uint8_t>(self + offsetof(BattleClass, schedule)), guest_ptr<uint8_t>(guest_image_addr(offset)),
              sizeof(BattleClass::schedule));
}

// SetChrWaitAnim for each party battler below N in use, idle, neither stone
// nor defeated. x19 holds the battle.
void pose_party(GuestFrame& frame, GuestContext* ctx) {
  for (int32_t i = 0; i < party_slots(); ++i) {
    const uint64_t b = battler_addr(ctx->x[19], i);
    BTLACT* a = guest_ptr<BTLACT>(b);
    // A battler with action_busy set is left alone, so its running action is not overwritten by
    // the wait animation.
    if (a->in_use != 0 && a->action_busy == 0 && (status1(a) & 0xc0u) == 0)
      call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], b});
  }
}

// The refused-escape message, once per attempt and never over another top
// message; the text is bounded by the message buffer.
void refuse(GuestFrame& frame, GuestContext* ctx) {
  BattleClass* bc = battle_at(ctx, 19);
  // State bit 1 marks that the refusal was shown for this attempt; CheckEscape clears it when the
  // attempt ends. If another top message is up, the bit is not set, so the refusal can still
  // appear in a later step.
  if (bc->top_message_shown != 0 || (bc->state_flags & 2u) != 0) return;
  bc->state_flags |= 2u;
  bc->top_message_shown = 1;
  const uint64_t text =
      call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), static_cast<uint32_t>(kRefusedMessage)});
  bc = battle_at(ctx, 19);
  // A missing text becomes an empty string, so the copy below needs no null case.
  const char* t = text != 0 ? guest_ptr<const char>(text) : "";
  // The length stops one short of the buffer, which leaves room for the terminator written after
  // the copy even when the text is longer.
  const size_t n = strnlen(t, sizeof(bc->top_message) - 1);
  std::memcpy(bc->top_message, t, n);
  bc->top_message[n] = '\0';
  bc->top_message_timer = -1;
  bc->top_message_word = -1;
}

// The list's items are an array of 8-byte guest pointers. The switch is byte 18 of item k; the
// list must therefore hold more than k items.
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
  // Outside the command state the switch is ignored and an attempt in progress keeps its flags and
  // its count.
  if (bc->schedule[0] != kCommandState) return guest_return_bool(ctx, false);
  const bool on = side_switch(bc, 3) != 0;
  // An open bottom message ends the attempt in the same way as turning the switch off.
  if (!on || bc->bottom_active != 0) {
    if ((bc->state_flags & 1u) == 0) return guest_return_bool(ctx, false);
    // The top message is hidden only when bit 1 says it is the refusal, so an unrelated message
    // stays up.
    if ((bc->state_flags & 2u) != 0) bc->top_message_shown = 0;
    bc->state_flags &= ~3u;
    // Offset 24 is the pointer of item 3 (8 * 3), the same switch as read above. Turning it off
    // matters when a bottom message caused the cancel: otherwise the attempt would start again
    // once that message closes.
    guest_write<uint8_t>(guest_read<uint64_t>(guest_ptr<JobsMenuItemListControl>(bc->side_list)->items + 24) + 18, 0);
    pose_party(frame, ctx);
    // True makes command_step skip both the wait check and the schedule for this step.
    return guest_return_bool(ctx, true);
  }
  // The first step with the switch on only marks the attempt and zeroes its count; the conditions
  // are tested from the next step on.
  if ((bc->state_flags & 1u) == 0) {
    bc->state_flags |= 1u;
    bc->escape_steps = 0;
    pose_party(frame, ctx);
    return guest_return_bool(ctx, false);
  }
  if ((call_args(frame, ctx, BattleClass_IsChrAction, {ctx->x[19]}) & 0xff) != 0) return guest_return_bool(ctx, false);
  bc = battle_at(ctx, 19);
  const int32_t n = party_slots();
  // Battle flag bit 4, or a party without slots, refuses every attempt. The switch stays on, but
  // the message appears once because of bit 1.
  if ((bc->battle_flags & 0x10u) != 0 || n <= 0) {
    refuse(frame, ctx);
    return guest_return_bool(ctx, false);
  }
  int32_t able = 0, held = 0, first = -1;
  for (int32_t i = 0; i < n; ++i) {
    BTLACT* a = &bc->act[i];
    // Battlers that are absent or ruled out by these statuses do not count for either number
    // below.
    if (a->in_use == 0 || (status1(a) & 0x1ec0u) != 0 || (status2(a) & 2u) != 0) continue;
    ++able;
    if (first < 0) first = i;
    if ((status2(a) & 0x20400u) != 0) ++held;
  }
  // The escape needs at least one able battler that is not held. With 3 able and 2 held it goes
  // on; with 3 and 3 it is refused, and so is 0 and 0, when nobody is able.
  if (held == able) {
    refuse(frame, ctx);
    return guest_return_bool(ctx, false);
  }
  // These conditions only postpone the escape: the step is not counted and nothing is refused.
  if (bc->first_actors > 0 || (bc->action_word & 4u) != 0) return guest_return_bool(ctx, false);
  // With the configuration word at zero, the count also stands still while a target is being
  // selected or the open menu is in state 2 or above.
  if (guest_read<int32_t>(game_address() + kConfigEscapeAnyTime) == 0 &&
      (bc->target_select != 0 || (bc->menu_open != 0 && bc->menu_state >= 2)))
    return guest_return_bool(ctx, false);
  if ((call_args(frame, ctx, BattleClass_IsEscapeOK, {ctx->x[19]}) & 0xff) != 0) {
    bc = battle_at(ctx, 19);
    // Only steps that pass all the checks above are counted. With escape_needed at 30, the
    // thirtieth such step loads the escape record; steps that returned early delay it but do not
    // reset the count.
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
  // A step used by damage ends here, so neither actions nor the state handler see a half-applied
  // hit.
  if (yes(BattleClass_DamageActionExec)) return;
  if (battle_at(ctx, 19)->action_flags[4] != 0 && yes(BattleClass_ReflectionDamage)) return;
  BattleClass* bc = battle_at(ctx, 19);
  if (battlers::recalc_action_serial(bc)) {
    // Scripts are tried only when no battler action took the step, because the second call is
    // skipped if the first returns true.
    if (yes(BattleClass_ChrActionExec) || yes(BattleClass_BattleScriptExec)) return;
    bc = battle_at(ctx, 19);
    // Bit 17 asks for a check of the battle's end. It is read before the bits are cleared, and
    // acted on only in a step where neither an action nor a script ran.
    const bool check = (bc->action_word & (1u << 17)) != 0;
    bc->action_word &= ~(1u << 16);
    if (check) {
      bc->action_word &= ~((1u << 16) | (1u << 17));
      call_args(frame, ctx, BattleClass_CheckBattleEnd, {ctx->x[19]});
    }
    // While recalc_action_serial reports something in sequence, the state's handler does not run,
    // even if this step had nothing to do.
    return;
  }
  bc->state_flags &= ~(1u << 14);
  // As an unsigned value a negative state becomes very large, so the one comparison below rejects
  // both ends of the range.
  const uint32_t state = static_cast<uint32_t>(bc->schedule[0]);
  if (state > 7) return;
  const uint8_t entry = guest_read<uint8_t>(guest_image_addr(kScheduleTable + state));
  // The case labels are code addresses: a table byte of 0 gives 0x385dc8, and 7 gives 0x385dc8 +
  // 28 = 0x385de4.
  switch (kScheduleCode + 4ull * entry) {
    case 0x385dc8: {
      const uint32_t f = bc->battle_flags;
      // The lowest set bit wins: flags 6 (bits 1 and 2) give message 266. With none of the three
      // set, m stays -1 and no message is started.
      const int32_t m = (f & 1u) != 0 ? 265 : (f & 2u) != 0 ? 266 : (f & 4u) != 0 ? 267 : -1;
      if (m >= 0) {
        const uint64_t text =
            call_args(frame, ctx, GameClass_GetSystemMessage, {game_address(), static_cast<uint32_t>(m)});
        call_args(frame, ctx, BattleClass_StartTopMessage, {ctx->x[19], text, 30});
      }
      bc = battle_at(ctx, 19);
      // The wait is requested even without a message; IsBtlWait then finds no message shown and
      // drops the flag at once.
      bc->wait_flags |= 1u << 8;
      // A timer of -1 would not hold the battle, so it gets a real length here. A unit of 16 gives
      // 16 * 40 / 16 = 40, and a unit of 0 gives the minimum of 1.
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
      // Unlike pose_party, this covers all battlers in use, whatever their status or action.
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
      // A table byte that leads to none of the known handlers is reported as fatal rather than
      // skipped.
      guest_fatal_jump_table(ctx, kScheduleTable + state, entry);
  }
}
// Opens the command menu for a player battler: the menu's fields, the
// command work cleared, the battler's statuses of the last turn cleaned up,
// its pose, the opening sound and the six command lists re-initialised.
GUEST_NAMED(BattleClass_StartBattleMenu, "BattleClass::StartBattleMenu(BTLACT&)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  BattleClass* bc = guest_ptr<BattleClass>(ctx->x[19]);
  // CheckEscape does not count steps while first_actors is above zero, so opening a menu also
  // lifts that hold.
  bc->first_actors = 0;
  bc->menu_steps = 0;
  bc->menu_word = 0;
  bc->menu_open = 1;
  bc->menu_battler = ctx->x[20];
  bc->menu_delay = kMenuFirstDelay;
  bc->menu_state = 0;
  BTLACT* b = guest_ptr<BTLACT>(ctx->x[20]);
  // Status3 bit 19 marks a battler still waiting for its command. BattleMenuExec closes the menu
  // as soon as it is clear, so it has to be set here.
  status3(b) |= bit(19);
  std::memset(bc->command_work_ff, 0xff, sizeof(bc->command_work_ff));
  std::memset(bc->command_work_zero, 0, sizeof(bc->command_work_zero));
  // The cleared range includes the slot count at 1144, so the first store_command of this menu
  // writes slot 0.
  std::memset(reinterpret_cast<uint8_t*>(b) + kCommandSlots, 0, kCommandSlotsEnd - kCommandSlots);
  // Bit 21 is cleared before ClsWaitEffect is called, so that call already sees the battler
  // without it. The battler pointer is taken again from x20 afterwards.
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
  // The mask covers bits 17, 20, 24 and 25. Bit 24 was cleared just above, so in effect bits 17,
  // 20 and 25 decide whether the battler keeps its current pose.
  if ((status2(b) & 0x3120000u) == 0) {
    word_at(b, kWaitPose) = 0;
    call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], ctx->x[20]});
  }
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundMenuOpen});
  // The loop counter lives in x21 because each pass makes a guest call.
  for (ctx->x[21] = 0; ctx->x[21] < static_cast<uint64_t>(kCommandLists); ++ctx->x[21])
    ui::call_slot(frame, ctx,
                  guest_ptr<BattleClass>(ctx->x[19])->command_lists + ctx->x[21] * sizeof(JobsMenuListControl),
                  kSlotInitialize);
}

namespace {

// The two masks differ in bits 9 and 10: a battler with one of those passes offered(), but
// BattleMenuExec closes its menu on the first step past the delay.
constexpr uint32_t kCannotChoose = 0x1ec0, kCannotAct = 0x18c0;
// Same scheme as the schedule table: one byte per menu state, times 4, added to the code base.
constexpr uint64_t kMenuTable = 0x3180fc, kMenuCode = 0x386440;
// start_menu sets a delay of 2, which skips one step before the menu acts again.
constexpr int32_t kMenuStartDelay = 2, kKeyNextPlayer = 130;
constexpr size_t kConfigCommandMemory = 106840;
// The battler's command record: its count and four slots of command,
// targets and value.
constexpr size_t kSlotCount = 1144, kSlotCommand = 1168, kSlotTargets = 1184, kSlotValue = 1216;
// Four slots fill the layout exactly: commands take 1168 to 1183, targets 1184 to 1215 at 8 bytes
// each, and values 1216 to 1231, inside the range cleared by StartBattleMenu.
constexpr int32_t kSlots = 4;
// Ability flags: the first stores one choice in two slots, the second asks for another choice
// after the first slot is filled.
constexpr uint16_t kTwiceFlag = 0x20, kFollowFlag = 0x10;

// Whether a queued battler gets the command menu: able to act and still
// waiting for its command.
bool offered(BTLACT* b) {
  return (status1(b) & 0xffffu & kCannotAct) == 0 && (status2(b) & 2u) == 0 && word_at(b, kTimerGuardOut) <= 0 &&
         (status3(b) & bit(19)) != 0;
}

// The oldest queued battler, when there is one that is offered the menu,
// gets it. x19 holds the battle.
void offer_next(GuestFrame& frame, GuestContext* ctx) {
  // One battler is popped per call. One that is not offered the menu is not put back here, and the
  // next in the queue waits for the next call.
  const uint64_t b = call_args(frame, ctx, BattleClass_PopMenuQueue, {ctx->x[19]});
  if (b != 0 && offered(guest_ptr<BTLACT>(b))) call_args(frame, ctx, BattleClass_StartBattleMenu, {ctx->x[19], b});
}

// The chosen targets into the menu battler's next command slot; a record
// that is full keeps its slots. Returns the slot index the write was meant for.
int32_t store_command(BattleClass* bc, BTLACT* m) {
  const int32_t c = word_at(m, kSlotCount);
  // A count outside 0 to 3 is returned unwritten, which keeps the copies below inside the four
  // slots.
  if (c < 0 || c >= kSlots) return c;
  const size_t k = static_cast<size_t>(c);
  const int32_t start = bc->target_work[0];
  // The test holds for 9 and 11 only, as both give 11 with bit 1 set. Those start values are
  // stored themselves; any other start stores target_group.
  word_at(m, kSlotCommand + 4 * k) = (start | 2) == 11 ? start : bc->target_group;
  std::memcpy(reinterpret_cast<uint8_t*>(m) + kSlotTargets + 8 * k, &bc->target_work8, 8);
  word_at(m, kSlotValue + 4 * k) = bc->target_work[1];
  // The count moves on while the old value is returned, so the caller can tell the first slot (0)
  // from later ones.
  word_at(m, kSlotCount) = c + 1;
  return c;
}

// The menu's start: the battler's abilities and commands, then the cursor
// on the remembered command when the configuration asks for it. x19 the
// battle, x20 the menu battler.
void start_menu(GuestFrame& frame, GuestContext* ctx) {
  BattleClass* bc = battle_at(ctx, 19);
  bc->menu_delay = kMenuStartDelay;
  // The state leaves 0 here, so this start runs once per opening; StartBattleMenu puts it back to
  // 0.
  bc->menu_state = 1;
  call_args(frame, ctx, BattleClass_SetBtlPlayerAbility, {ctx->x[19], ctx->x[20]});
  call_args(frame, ctx, BattleClass_CheckBattleMenuCommand, {ctx->x[19], ctx->x[20]});
  call_args(frame, ctx, BattleClass_SetBtlPlayerCommand, {ctx->x[19]});
  // The search below needs the command ids and their count as they stand after the three calls.
  bc = battle_at(ctx, 19);
  bc->menu_memory_found = 0;
  bc->menu_main_flag = 0;
  if (guest_read<int32_t>(game_address() + kConfigCommandMemory) != 1) return;
  const uint64_t member = guest_ptr<BTLACT>(ctx->x[20])->member;
  if (member == 0) return;
  const int16_t remembered = guest_read<int16_t>(member + offsetof(MEMBER_STATUS, battle_command));
  if (remembered <= 0) return;
  // The count is capped by the array's size, so the search cannot run past command_ids.
  const int32_t n = std::min(bc->command_count, static_cast<int32_t>(std::size(bc->command_ids)));
  int32_t found = -1;
  for (int32_t i = 0; i < n && found < 0; ++i)
    if (static_cast<int16_t>(bc->command_ids[i]) == remembered) found = i;
  if (found >= 0) bc->menu_memory_found = 1;
  // With ids 5, 9, 12 and 9 remembered, entry 1 is selected. A remembered command that is no
  // longer listed selects entry 0 and leaves menu_memory_found at 0.
  call_args(frame, ctx, JobsMenuListControl_SetFirstSelectID,
            {bc->command_lists, static_cast<uint32_t>(std::max(found, 0))});
}

}  // namespace

// One step of the open command menu: its delay, the checks that close it,
// auto battle, switching to the next player, the target selection and the
// handler of the menu state.
GUEST_NAMED(BattleClass_BattleMenuExec, "BattleClass::BattleMenuExec()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  BattleClass* bc = battle_at(ctx, 19);
  bc->menu_steps = arm::add(bc->menu_steps, 1);
  // This is called before the delay check, so it also happens in the steps the delay skips; the
  // last argument is 1 for menu states above 1.
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 0, bc->menu_state > 1 ? 1u : 0u});
  bc = battle_at(ctx, 19);
  if (bc->target_delay > 0) bc->target_delay -= 1;
  const int32_t delay = bc->menu_delay;
  bc->menu_delay = arm::sub(delay, 1);
  if (delay > 1) return;
  // The battler is kept in x20 because the calls below can close this menu or open it for another
  // battler, which replaces menu_battler.
  ctx->x[20] = bc->menu_battler;
  BTLACT* m = guest_ptr<BTLACT>(ctx->x[20]);
  // The battler can lose its turn while the menu is open, so this is tested in each step before
  // any input is handled.
  if (bc->schedule[0] != kCommandState || m == nullptr || (status1(m) & kCannotChoose) != 0 || (status2(m) & 2u) != 0 ||
      word_at(m, kTimerGuardOut) > 0 || (status3(m) & bit(19)) == 0) {
    call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundTap});
    // The last argument is 0 when the menu closes without a command and 1 after a command was
    // stored.
    call_args(frame, ctx, BattleClass_EndBattleMenu, {ctx->x[19], 0});
    return;
  }
  // When auto mode takes the step, the player's input is not looked at.
  if ((call_args(frame, ctx, BattleClass_SetAutoModeCommand, {ctx->x[19], ctx->x[20]}) & 0xff) != 0) return;
  bc = battle_at(ctx, 19);
  // Switching needs a started menu (state above 0), the key's trigger and a non-empty queue; head
  // equal to tail means empty.
  if (bc->menu_next_allowed != 0 && bc->menu_state > 0 &&
      (call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kKeyNextPlayer}) & 0xff) != 0 &&
      battle_at(ctx, 19)->menu_queue_head != battle_at(ctx, 19)->menu_queue_tail) {
    call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundTap});
    call_args(frame, ctx, BattleClass_EndBattleMenu, {ctx->x[19], 0});
    // The next battler is popped before the current one is queued again. With B and C waiting
    // behind A, B is popped first, and A cannot be handed straight back its own menu.
    offer_next(frame, ctx);
    m = guest_ptr<BTLACT>(ctx->x[20]);
    if ((status2(m) & bit(25)) != 0) {
      word_at(m, kWaitPose) = 1;
      call_args(frame, ctx, BattleClass_SetChrWaitAnim, {ctx->x[19], ctx->x[20]});
    }
    call_args(frame, ctx, BattleClass_AddMenuQueue, {ctx->x[19], ctx->x[20]});
    return;
  }
  bc = battle_at(ctx, 19);
  const int32_t state = bc->menu_state;
  // In states 0 and 1 the command matters only while a target is being selected; in states 2 to 5
  // it is always tested. If it has become unusable, the menu falls back to state 1 and the
  // selection is dropped.
  if ((state <= 1 ? bc->target_select != 0 : state <= 5) &&
      guest_read<uint8_t>(ctx->x[19] + offsetof(BattleClass, command_usable) + static_cast<int64_t>(bc->menu_index)) ==
          0) {
    call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundTap});
    bc = battle_at(ctx, 19);
    bc->target_select = 0;
    bc->menu_state = 1;
    // Clears bits 16 to 19 of the state flags along with the abandoned selection.
    bc->state_flags &= ~0xf0000u;
  }
  if (battle_at(ctx, 19)->target_select != 0) {
    const bool chosen = (call_args(frame, ctx, BattleClass_SelectTargetExec, {ctx->x[19]}) & 0xff) != 0;
    bc = battle_at(ctx, 19);
    // The menu may have been closed during the target step, so a choice is stored only if it is
    // still open.
    if (chosen && bc->menu_open != 0) {
      const uint64_t a = call_args(frame, ctx, GameClass_GetCommandAbilityData,
                                   {game_address(), static_cast<uint32_t>(battle_at(ctx, 19)->menu_index)});
      // A command without an ability record has no flags.
      const uint16_t flags = a != 0 ? guest_read<uint16_t>(a + 36) : 0;
      bc = battle_at(ctx, 19);
      m = guest_ptr<BTLACT>(ctx->x[20]);
      int32_t last = 0;
      // For a fresh record the twice flag fills slots 0 and 1 and leaves last at 1; without it
      // slot 0 is filled and last is 0.
      for (int k = (flags & kTwiceFlag) != 0 ? 2 : 1; k > 0; --k) last = store_command(bc, m);
      bc->target_select = 0;
      // With the follow flag alone, the first choice lands in slot 0 and opens a second selection;
      // the second lands in slot 1 and ends the menu. With both flags last is already 1, so the
      // menu ends after one choice.
      if ((flags & kFollowFlag) != 0 && last <= 0)
        call_args(frame, ctx, BattleClass_StartSelectCommand, {ctx->x[19], 0});
      else
        call_args(frame, ctx, BattleClass_EndBattleMenu, {ctx->x[19], 1});
    } else if (!chosen && bc->target_select == 0 && (bc->menu_state == 2 || bc->menu_state == 3)) {
      // Target selection ended without a choice; a menu in state 2 or 3 then goes back to its
      // skill list.
      call_args(frame, ctx, BattleClass_StartBattleMenuSkill, {ctx->x[19], 0, 0});
    }
    return;
  }
  // Runs in each step that reaches a handler, so the handler sees the commands as they are now and
  // not as they were when the menu opened.
  call_args(frame, ctx, BattleClass_CheckBattleMenuCommand, {ctx->x[19], ctx->x[20]});
  const uint32_t mode = static_cast<uint32_t>(battle_at(ctx, 19)->menu_state);
  if (mode > 5) return;
  // A table byte of 0 gives 0x386440, and 84 gives 0x386440 + 336 = 0x386590.
  switch (kMenuCode + 4ull * guest_read<uint8_t>(guest_image_addr(kMenuTable + mode))) {
    case 0x386590:
      start_menu(frame, ctx);
      break;
    case 0x386630:
      call_args(frame, ctx, BattleClass_BattleMenuMain, {ctx->x[19]});
      break;
    case 0x386644:
      call_args(frame, ctx, BattleClass_BattleMenuSkill, {ctx->x[19]});
      break;
    case 0x386658:
      call_args(frame, ctx, BattleClass_BattleMenuItem, {ctx->x[19]});
      break;
    case 0x386440:
      call_args(frame, ctx, BattleClass_BattleMenuEquipChange, {ctx->x[19]});
      break;
    default:
      break;
  }
}

namespace {

constexpr int32_t kSideTab = 0, kSideAuto = 1;
constexpr int32_t kResultItem = 1, kSideListId = 100, kCancelId = 200;
constexpr int32_t kEventTab = 0, kEventPause = 2, kEventDrag = -100;
// Values kept in the tab button: in either one, a tap or a fitting drag moves the list to the
// other position.
constexpr int32_t kTabIn = 8, kTabOut = 10;
// The x of the list in each position, and the longest movement that still counts as a tap.
constexpr float kListOut = 480.0f, kListIn = 586.0f, kTapReach = 5.0f;
// Where the side list's new x is chosen, s0 holding it: the tab tapped, the
// list dragged.
constexpr uint64_t kTabSite = 0x384840, kDragSite = 0x384304;
constexpr int32_t kSoundPause = 10, kPauseTrack = 2, kPausePhase = 5;
constexpr int32_t kAutoStepRepeat = 2;
constexpr size_t kSwitchByte = offsetof(MenuItem, toggled);

uint64_t side_item(BattleClass* bc, int k) {
  return guest_read<uint64_t>(guest_ptr<JobsMenuItemListControl>(bc->side_list)->items + 8 * static_cast<uint64_t>(k));
}
JobsMenuButton* tab(BattleClass* bc) { return guest_ptr<JobsMenuButton>(side_item(bc, kSideTab)); }

// The side list's x as the hook at `site` leaves it.
float hooked_x(GuestContext* ctx, uint64_t site, float x) {
  // The hook reads and may replace s0, so x is put there just before it and read back before
  // anything else can overwrite the register.
  guest_set_float(ctx, 0, x);
  HOOK_OBSERVE(ctx, enh_text_hook, site);
  return guest_float(ctx, 0);
}

// The new x and tab state of the side list for a tab in state `state`;
// false for a state that is neither in nor out.
bool slide(int32_t state, float* x, int32_t* next) {
  // From state 8 the result is x 480 and state 10; from state 10 it is x 586 and state 8. For any
  // other state the outputs are left untouched.
  if (state == kTabIn) {
    *x = kListOut, *next = kTabOut;
    return true;
  }
  if (state == kTabOut) {
    *x = kListIn, *next = kTabIn;
    return true;
  }
  return false;
}

// The touch bytes of the step, when the widget took no touch. x19 the battle.
void read_touch(GuestFrame& frame, GuestContext* ctx) {
  // command_step has already zeroed the touch bytes and tap, so returning here means no touch for
  // the battle in this step.
  if (guest_ptr<MenuWidget>(battle_at(ctx, 19)->widget)->touched != 0) return;
  const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
  if (panel == 0) return;
  const KelTouchPanel* t = guest_ptr<KelTouchPanel>(panel);
  BattleClass* bc = battle_at(ctx, 19);
  bc->touch_byte4 = t->trigger[0];
  bc->touch_byte6 = t->held[0];
  if (!t->release[0] || !t->latched[0]) return;
  // The length comes back in s0 and has to be read before another call.
  call_args(frame, ctx, KelTouchPanel_CalcMoveLength, {panel, 0});
  if (guest_float(ctx, 0) <= kTapReach) battle_at(ctx, 19)->tap = 1;
}

// What the widget reported: the cancel button, the pause button, the slide
// tab tapped or the list dragged. x19 the battle.
void side_result(GuestFrame& frame, GuestContext* ctx) {
  BattleClass* bc = battle_at(ctx, 19);
  const MenuWidget* w = guest_ptr<MenuWidget>(bc->widget);
  if (w->result_kind != kResultItem) return;
  if (w->result_id == kCancelId) {
    // command_step reads this switch right after side_result, so auto battle ends in the same
    // step.
    guest_write<uint8_t>(side_item(bc, kSideAuto) + kSwitchByte, 0);
    return;
  }
  if (w->result_id != kSideListId) return;
  float x = 0.0f;
  int32_t next = 0;
  switch (w->result_value) {
    case kEventPause:
      call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundPause});
      call_args(frame, ctx, SoundCtrlClass_Stop, {sound(), kPauseTrack, 0});
      bc = battle_at(ctx, 19);
      // Both phases are set, but nothing returns early: the rest of the current step still runs.
      bc->phase = bc->next_phase = kPausePhase;
      break;
    case kEventTab:
      if (slide(tab(bc)->value, &x, &next)) {
        x = hooked_x(ctx, kTabSite, x);
        bc = battle_at(ctx, 19);
        guest_ptr<MenuItem>(bc->side_list)->x = x;
        tab(bc)->value = next;
      }
      // The switch byte is cleared after each event, so the tab works as a push button; its
      // position is kept in its value instead.
      guest_write<uint8_t>(side_item(bc, kSideTab) + kSwitchByte, 0);
      break;
    case kEventDrag: {
      call_args(frame, ctx, MenuItem_CalcTouchMove, {bc->side_list});
      const float dx = guest_float(ctx, 0);
      bc = battle_at(ctx, 19);
      // The position before the move is kept for the start point computed at the end of this case.
      const vector2 old{guest_ptr<MenuItem>(bc->side_list)->x, guest_ptr<MenuItem>(bc->side_list)->y};
      const int32_t state = tab(bc)->value;
      // Only a drag towards the other position moves the list: left (negative dx) from state 8,
      // right from state 10. A drag the wrong way, or with dx at 0, changes neither position nor
      // state.
      if ((state == kTabIn && dx < 0.0f) || (state == kTabOut && dx > 0.0f)) {
        slide(state, &x, &next);
        x = hooked_x(ctx, kDragSite, x);
        bc = battle_at(ctx, 19);
        guest_ptr<MenuItem>(bc->side_list)->x = x;
        tab(bc)->value = next;
        call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundTap});
        bc = battle_at(ctx, 19);
      }
      guest_write<uint8_t>(side_item(bc, kSideTab) + kSwitchByte, 0);
      call_args(frame, ctx, MenuWidget_ResetResultParam, {bc->widget});
      MenuItem* list = guest_ptr<MenuItem>(battle_at(ctx, 19)->side_list);
      // The drag's start is shifted by the list's own jump. If x went from 586 to 480 with the
      // touch at 100, the start becomes 100 + 106 = 206; if the list did not move, the start is
      // simply the current point.
      list->start_point = {list->cur_point.x + (old.x - list->x), list->cur_point.y + (old.y - list->y)};
      break;
    }
    default:
      break;
  }
}

// The side list, auto battle, the escape switch, the schedule, the command
// menu and the messages: the part of the step that runs past the start.
// x19 the battle.
void command_step(GuestFrame& frame, GuestContext* ctx) {
  BattleClass* bc = battle_at(ctx, 19);
  // Cleared first because read_touch writes them only in some steps; an old tap would otherwise
  // stay visible.
  bc->touch_byte4 = bc->touch_byte6 = 0;
  bc->tap = 0;
  // The order matters: Update fills in the widget's touch and result, which read_touch and
  // side_result then use.
  call_args(frame, ctx, MenuWidget_Update, {bc->widget});
  read_touch(frame, ctx);
  side_result(frame, ctx);
  bc = battle_at(ctx, 19);
  const uint8_t on = guest_read<uint8_t>(side_item(bc, kSideAuto) + kSwitchByte);
  bc->auto_battle = on;
  // Set again in each step with auto battle on; nothing here sets it back when the switch is off.
  if (on != 0) game_object()->step_repeat = kAutoStepRepeat;
  MenuItem* cancel = guest_ptr<MenuItem>(bc->auto_cancel);
  // The cancel button can be seen and pressed only while auto battle is on.
  cancel->enabled = cancel->visible = on;
  // The escape switch comes first. A cancelled escape skips IsBtlWait too, so the wait counters do
  // not move in that step, and the schedule runs only when nothing waits.
  if ((call_args(frame, ctx, BattleClass_CheckEscape, {ctx->x[19]}) & 0xff) == 0 &&
      (call_args(frame, ctx, BattleClass_IsBtlWait, {ctx->x[19]}) & 0xff) == 0)
    call_args(frame, ctx, BattleClass_BattleScadule, {ctx->x[19]});
  // The request stays pending until the effect manager reports nothing playing, then resets the
  // wait animations once.
  if (battle_at(ctx, 19)->idle_request != 0 &&
      (call_args(frame, ctx, KelEfcManager_IsNotCheckPlaying, {call_args(frame, ctx, GetEfcManager, {})}) & 0xff) ==
          0) {
    call_args(frame, ctx, BattleClass_ResetChrWaitAnimAll, {ctx->x[19]});
    battle_at(ctx, 19)->idle_request = 0;
  }
  bc = battle_at(ctx, 19);
  // While a bottom message is active, the menu neither steps nor opens.
  if (bc->bottom_active != 0) {
    call_args(frame, ctx, BattleClass_BottomMessageExec, {ctx->x[19]});
  } else if (bc->command_input != 0 && bc->schedule[0] == kCommandState) {
    if (bc->menu_open != 0)
      call_args(frame, ctx, BattleClass_BattleMenuExec, {ctx->x[19]});
    else
      offer_next(frame, ctx);
  }
  call_args(frame, ctx, BattleClass_TopMessageExec, {ctx->x[19]});
}

}  // namespace

// One step of the battle's main phase: the commands and the schedule, then
// everything that moves on screen, in the game's order.
GUEST_FUNCTION(BattleClass_BattleMain, 0x384164, "BattleClass::BattleMain()") {
  GuestFrame frame(ctx, kOffset, 112, GuestSaves{}.x(19, 20));
  const uint64_t events = frame.local(0);
  ctx->x[19] = guest_pointer(ctx, 0);
  // The tint is rebuilt in each step: it is zeroed here and filled below only if an effect raises
  // one, so it disappears when the effect stops raising it.
  std::fill(std::begin(battle_at(ctx, 19)->tint), std::end(battle_at(ctx, 19)->tint), 0.0f);
  // In phases 0 and 1 there is no input, schedule or menu, but everything below still moves.
  if (battle_at(ctx, 19)->phase > 1) command_step(frame, ctx);
  call_args(frame, ctx, BattleClass_StatusDispExec, {ctx->x[19]});
  for (int k = 0; k < 2; ++k) {
    const uint64_t c = battle_at(ctx, 19)->bg_effect[k];
    if (c != 0) call_args(frame, ctx, KelEfcCtrl_Exec, {c});
  }
  call_args(frame, ctx, KelAnmManager_Exec, {call_args(frame, ctx, GetAnmManager, {})});
  call_args(frame, ctx, KelObjManager_Exec, {call_args(frame, ctx, GetObjManager, {})});
  // The event record is local to this frame, so it must be initialised before the effects run;
  // otherwise leftover bytes could read as a raised tint or sound.
  call_args(frame, ctx, KelEfcEventCtrl_Initialize, {events});
  call_args(frame, ctx, KelEfcManager_Exec, {call_args(frame, ctx, GetEfcManager, {}), events});
  const KelEfcEventCtrl* raised = guest_ptr<KelEfcEventCtrl>(events);
  if (raised->tint_set) std::memcpy(battle_at(ctx, 19)->tint, &raised->tint, sizeof(BattleClass::tint));
  // A negative event number is raised to 0 before it is passed on as unsigned.
  if (raised->event_set)
    call_args(frame, ctx, SoundCtrlClass_ReserveSE2,
              {sound(), static_cast<uint32_t>(std::max(raised->event_number, 0))});
  call_args(frame, ctx, KelParticleManager_Exec, {call_args(frame, ctx, GetParticleManager, {})});
  call_args(frame, ctx, BattleClass_ShakeExec, {ctx->x[19], ctx->x[19] + offsetof(BattleClass, battle_shake)});
  BattleClass* bc = battle_at(ctx, 19);
  // Read after ShakeExec, so the battlers use this step's shake and not the previous one.
  const bool shaking = (bc->battle_shake[0] & 1) != 0;
  for (BTLACT& b : bc->act) {
    if (b.in_use == 0) continue;
    KelObjCtrl* o = guest_ptr<KelObjCtrl>(b.object);
    const bool follows = b.shake_follow != 0 && shaking;
    // The offset is written in each step, with zeros for battlers that do not follow, so a battler
    // returns to its place as soon as the shake ends.
    o->offset = {follows ? static_cast<float>(bc->battle_shake[1]) : 0.0f,
                 follows ? static_cast<float>(bc->battle_shake[2]) : 0.0f, 0.0f};
  }
  call_args(frame, ctx, BattleClass_BtlBgExec, {ctx->x[19]});
  // Records are 44 bytes apart, so this steps those at 44 and 88. Record 0, whose flags IsBtlWait
  // also tests, is not stepped here.
  for (int k = 1; k < 3; ++k)
    call_args(frame, ctx, BattleClass_ScreenEffectExec,
              {ctx->x[19], ctx->x[19] + offsetof(BattleClass, screen_effect) + 44ull * static_cast<uint64_t>(k)});
  call_args(frame, ctx, PaletteCtrlClass_PaletteExec, {game_address() + offsetof(GameClass, palette_ctrl)});
  bc = battle_at(ctx, 19);
  bc->step_counter = arm::add(bc->step_counter, 1);
}

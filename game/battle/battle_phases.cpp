// The battle's phase driver: one step of the battle scene (set-up, the
// entry fade, the main step, the item result, the end and the pause) and
// the set-up of a battle.
//
// Bad input: the two time-unit settings come from the save; each indexes
// its six-entry table only within 0-5, else entry 0.
#include <algorithm>
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_phases.guest.h"
#include "game/battle/battle_scene.guest.h"
#include "game/battle/battle_script.guest.h"
#include "game/battle/battle_steps.guest.h"
#include "game/battle/battle_text.guest.h"
#include "game/battle/battler_params.guest.h"
#include "game/battle/battler_setup.guest.h"
#include "game/battle/battler_status.guest.h"
#include "game/battle/battlers.h"
#include "game/battle/script_exec.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/btlact.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/ui/menu_item.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// The game library's data.
constexpr uint64_t kPhaseTable = 0x3180e8;  // u8 per phase 0-5: handler = kPhaseCode + 4 x entry
// Handler addresses are built from this base, one 4-byte instruction per table unit. The six
// expected entries follow from the constants below: 0 gives the set-up, 3 the end (0x383bac), 9
// the entry, 18 the main step, 39 the result and 65 the pause.
constexpr uint64_t kPhaseCode = 0x383ba0;
// The two tables lie back to back: 0x318780 plus 6 x 4 bytes is 0x318798. An unchecked index of 6
// into the first would silently read the first message unit.
constexpr uint64_t kTimeUnits = 0x318780, kMessageTimeUnits = 0x318798;  // s32 x 6 each
constexpr uint64_t kBackgroundFormat = 0x71555;                          // two ints

// The handlers' code in the image.
constexpr uint64_t kSetUpCode = 0x383ba0, kEndCode = 0x383bac, kEntryCode = 0x383bc4, kMainCode = 0x383be8,
                   kResultCode = 0x383c3c, kPauseCode = 0x383ca4;

enum : int32_t { kPhaseEntry = 1, kPhaseMain = 2, kPhasePause = 5 };
constexpr int32_t kEntrySteps = 10;
constexpr int32_t kTimeUnitEntries = 6;
constexpr int32_t kConfigTimeUnit = 6, kConfigMessageTimeUnit = 7;  // GameClass +106832, +106836
constexpr int32_t kBackgroundTexture = 12;
constexpr uint32_t kKeyPause = 1;
constexpr int32_t kSoundPause = 10, kSecondEffectTrack = 2;
// Bits of battle_flags. kAnyStart is kAmbushOrBack plus bit 0, the preemptive start, so it covers
// each of the three special openings.
constexpr uint32_t kAmbushOrBack = 0x6, kAnyStart = 0x7;
constexpr int32_t kBattleMemoryList = 5;

// InitBtl's hook points.
constexpr uint64_t kAfterStatusSite = 0x1bc, kBackgroundSite = 0x1ec;

BattleClass* battle_of(uint64_t p) { return guest_ptr<BattleClass>(p); }
// Goes through uint32_t so a negative value is zero-extended: -1 becomes 0xFFFFFFFF in the 64-bit
// argument, not all ones.
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }

// Entry k of a six-entry s32 table of the image; a setting outside 0-5
// takes entry 0.
int32_t time_unit(uint64_t table, int32_t k) {
  if (k < 0 || k >= kTimeUnitEntries) k = 0;
  return guest_read<int32_t>(guest_image_addr(table + 4 * static_cast<uint64_t>(k)));
}

// One step of the entry fade: enemies brighten over ten steps, players at
// full colour (x19 the battle).
void entry_step(GuestFrame& frame, GuestContext* ctx) {
  // The loop index and brightness live in x20 and x21 of the context, not in locals.
  // BattleClass_BattleScene's frame lists both registers, with x19, among its saves, so a caller's
  // values survive.
  BattleClass* b = battle_of(ctx->x[19]);
  const int32_t s = b->phase_steps;
  b->phase_steps = arm::add(s, 1);
  int32_t u = 255;
  // With s the steps already done, s = 0 gives 1 x 255 / 10 = 25 and s = 8 gives 229. At s = 9 the
  // level stays at 255 and the main phase is requested, which BattleClass_BattleScene takes up on
  // its next call.
  if (s < kEntrySteps - 1)
    u = std::min(arm::div(arm::mul(arm::add(s, 1), 255), kEntrySteps), 255);
  else
    b->next_phase = kPhaseMain;
  ctx->x[21] = w32(u);
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kBattlers); ++ctx->x[20]) {
    const BTLACT& a = battle_of(ctx->x[19])->act[ctx->x[20]];
    if (a.in_use == 0 || a.object == 0) continue;
    const int32_t v = static_cast<int32_t>(ctx->x[21]);
    const uint32_t colour =
        a.side != 0
            ? static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor,
                                              {game_address(), w32(v), w32(v), w32(v), w32(std::min(v + 128, 255))}))
            : static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor, {game_address(), 255, 255, 255, 255}));
    guest_ptr<KelObjCtrl>(battle_of(ctx->x[19])->act[ctx->x[20]].object)->anime.color = colour;
  }
}

// The pause ends on a touch ended this frame: the side list's pause switch
// cleared, back to the main phase (x19 the battle).
void pause_step(GuestFrame& frame, GuestContext* ctx) {
  // Comes before the touch test, so it replaces the 0 that BattleClass_BattleScene has just
  // reserved on every paused step, including the one that ends the pause.
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 0, 1});
  const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
  if (panel == 0 || !guest_ptr<KelTouchPanel>(panel)->release[0]) return;
  const BattleClass* b = battle_of(ctx->x[19]);
  // A missing list, item array or button skips only the clearing of the switch; the battle resumes
  // all the same.
  if (b->side_list != 0 && ui::item_list(b->side_list)->items != 0) {
    const uint64_t button = guest_read<uint64_t>(ui::item_list(b->side_list)->items + 16);
    if (button != 0) ui::item(button)->toggled = 0;
  }
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundPause});
  call_args(frame, ctx, SoundCtrlClass_Stop, {sound(), kSecondEffectTrack, 0});
  // Both fields are set together, so the next step sees no phase change and does not clear
  // phase_steps, result_state and result_fade. Setting next_phase alone would reset them and delay
  // the resume by a step.
  battle_of(ctx->x[19])->phase = kPhaseMain;
  battle_of(ctx->x[19])->next_phase = kPhaseMain;
}

// The battle's step runs before the key is read, so the frame in which the pause is pressed still
// advances the battle once. Like the end of the pause, the switch writes both phase fields and
// bypasses the change check.
void main_step(GuestFrame& frame, GuestContext* ctx) {
  call_args(frame, ctx, BattleClass_BattleMain, {ctx->x[19]});
  // Only the low byte of the returned register carries the bool, hence the mask here and on the
  // other yes-or-no calls.
  if ((call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), kKeyPause}) & 0xFF) == 0) return;
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), kSoundPause});
  call_args(frame, ctx, SoundCtrlClass_Stop, {sound(), kSecondEffectTrack, 0});
  battle_of(ctx->x[19])->phase = kPhasePause;
  battle_of(ctx->x[19])->next_phase = kPhasePause;
}

// The start scripts of every battler in use, each run at once when it opens.
void start_scripts(GuestFrame& frame, GuestContext* ctx) {
  // Zero or a negative entry means there is no start script.
  const int32_t entry = battle_of(ctx->x[19])->script_entry;
  if (entry <= 0) return;
  if ((call_args(frame, ctx, BattleClass_IsBattleScriptEnabled, {ctx->x[19], 0, 0, w32(entry)}) & 0xFF) == 0) return;
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kBattlers); ++ctx->x[20]) {
    if (battle_of(ctx->x[19])->act[ctx->x[20]].in_use == 0) continue;
    const uint64_t act = battlers::battler_addr(ctx->x[19], static_cast<int32_t>(ctx->x[20]));
    // script_entry is read again for each battler, so a change made by a script that has just run
    // applies to the battlers after it. Each script is executed before the next is started.
    if ((call_args(frame, ctx, BattleClass_StartBattleScript,
                   {ctx->x[19], 0, act, 0, w32(battle_of(ctx->x[19])->script_entry)}) &
         0xFF) != 0)
      call_args(frame, ctx, BattleClass_BattleScriptExec, {ctx->x[19]});
  }
}

}  // namespace

GUEST_NAMED(BattleClass_BattleScene, "BattleClass::BattleScene()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  BattleClass* b = battle_of(ctx->x[19]);
  // Tests the phase before a pending change is applied. While paused the counter stands still; a
  // phase outside 0-5 still counts.
  if (b->phase != kPhasePause) b->frame_counter = arm::add(b->frame_counter, 1);
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), 0, 0});
  b = battle_of(ctx->x[19]);
  // The one place where a requested phase takes effect. Handlers write next_phase, and the new
  // phase starts on the following call with its step and result words at zero.
  if (b->phase != b->next_phase) {
    b->phase = b->next_phase;
    b->result_fade = 0;
    b->phase_steps = 0;
    b->result_state = 0;
  }
  // The unsigned cast lets one comparison reject both ends: -1 becomes 0xFFFFFFFF, which is above
  // 5.
  const uint32_t phase = static_cast<uint32_t>(b->phase);
  if (phase > 5) return;
  const uint64_t entry_at = kPhaseTable + phase;
  // The table byte, not the phase number, picks the handler: for phase 2 a byte of 18 gives
  // 0x383ba0 + 72 = 0x383be8, the main step. A byte matching no handler reaches the default case
  // and stops the program.
  const uint64_t handler = kPhaseCode + 4 * uint64_t{guest_read<uint8_t>(guest_image_addr(entry_at))};
  switch (handler) {
    case kSetUpCode:
      call_args(frame, ctx, BattleClass_InitBtl, {ctx->x[19]});
      break;
    case kEntryCode:
      entry_step(frame, ctx);
      break;
    case kMainCode:
      main_step(frame, ctx);
      break;
    case kResultCode:
      // The result is stepped only once the battle no longer waits; until then the phase simply
      // repeats.
      if ((call_args(frame, ctx, BattleClass_IsBtlWait, {ctx->x[19]}) & 0xFF) == 0)
        call_args(frame, ctx, BattleClass_BattleResultExec, {ctx->x[19]});
      break;
    case kEndCode:
      call_args(frame, ctx, BattleClass_EndBattle, {ctx->x[19]});
      break;
    case kPauseCode:
      pause_step(frame, ctx);
      break;
    default:
      guest_fatal_jump_table(ctx, entry_at, handler);
  }
}

GUEST_FUNCTION(BattleClass_InitBtl, 0x383e2c, "BattleClass::InitBtl()") {
  GuestFrame frame(ctx, kOffset, 112, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  // This list type stays in force until App_resetMemoryListType near the end, so the scripts and
  // the background load run under it. An early return added in between would leave it set.
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kBattleMemoryList});
  BattleClass* b = battle_of(ctx->x[19]);
  b->frame_counter = 0;
  b->schedule_word = 0;
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kBattlers); ++ctx->x[20])
    call_args(frame, ctx, BTLACT_Init, {battlers::battler_addr(ctx->x[19], static_cast<int32_t>(ctx->x[20]))});
  b = battle_of(ctx->x[19]);
  uint8_t* raw = reinterpret_cast<uint8_t*>(b);
  b->target_count = 0;
  // These clears use raw byte offsets into BattleClass and depend on its layout. The 96 bytes from
  // 32528 end exactly where these 8 begin; moving a field means checking the ranges again.
  std::memset(raw + 32624, 0, 8);
  b->first_actors = 0;
  b->escape_steps = 0;
  std::memset(raw + 32528, 0, 32624 - 32528);
  b->escape_needed = 0;
  std::memset(raw + 32236, 0, 32252 - 32236);
  std::memset(b->tint, 0, sizeof b->tint);
  const GameClass* g = game_object();
  b->time_unit = time_unit(kTimeUnits, g->config[kConfigTimeUnit]);
  b->message_time_unit = time_unit(kMessageTimeUnits, g->config[kConfigMessageTimeUnit]);

  call_args(frame, ctx, BattleClass_InitBtlPlayerParam, {ctx->x[19]});
  call_args(frame, ctx, BattleClass_InitBtlEnemyParam, {ctx->x[19]});  // the list of enemies to appear
  call_args(frame, ctx, BattleClass_InitBtlStatus, {ctx->x[19]});
  HOOK_OBSERVE(ctx, enh_text_hook, kOffset + kAfterStatusSite);
  // The flags are read after the hook, so a hook may still change who acts first. Flags 10 & 6 = 2
  // makes first_actors the number of living enemies; flags 9 & 6 = 0 leaves the zero set above.
  b = battle_of(ctx->x[19]);
  if ((b->battle_flags & kAmbushOrBack) != 0) b->first_actors = b->enemies_alive;

  // The background image: the name made into 64 bytes of the frame.
  ctx->x[21] = frame.local(0);
  // The arguments are placed by hand, not with call_args, because the hook must run between
  // filling the registers and the call. It can then alter the two numbers in x3 and x4 before the
  // name is made.
  guest_set_pointer(ctx, 0, ctx->x[21]);
  guest_set_word(ctx, 1, 64);
  guest_set_pointer(ctx, 2, guest_image_addr(kBackgroundFormat));
  guest_set_word(ctx, 3, w32(b->background[0]));
  guest_set_word(ctx, 4, w32(b->background[1]));
  HOOK_OBSERVE(ctx, enh_text_hook, kOffset + kBackgroundSite);
  frame.call(BattleFormatToBuffer);
  // Takes the buffer address from x21, since x0 need not still hold it after the format call. The
  // buffer belongs to this frame and is gone once the function returns.
  call_args(frame, ctx, PaletteCtrlClass_ReadResourceImageForICP,
            {game_address() + offsetof(GameClass, palette_ctrl), ctx->x[21], kBackgroundTexture});

  // Cleared before the start scripts run; clearing it later would wipe anything they put there.
  b = battle_of(ctx->x[19]);
  std::memset(b->field_element, 0, sizeof b->field_element);
  start_scripts(frame, ctx);
  call_args(frame, ctx, BattleClass_AppearBtlCharacter, {ctx->x[19]});
  call_args(frame, ctx, BattleClass_CheckEnemyPosition, {ctx->x[19]});
  call_args(frame, ctx, BattleClass_SetStartATB, {ctx->x[19]});
  // The music number is read after the start scripts, so one that changes it decides what is
  // played.
  call_args(frame, ctx, SoundCtrlClass_ReserveBGM, {sound(), w32(battle_of(ctx->x[19])->music), 0});
  b = battle_of(ctx->x[19]);
  b->schedule[3] = 0;
  b->next_phase = kPhaseEntry;
  b->schedule[1] = b->schedule[2] = 0;
  // Starts at 1 only for an ordinary opening: flags 8 & 7 = 0 gives 1, while 9, 10 and 12 each
  // give 0.
  b->schedule[0] = (b->battle_flags & kAnyStart) == 0 ? 1 : 0;
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
  call_args(frame, ctx, KelAnmManager_Exec, {call_args(frame, ctx, GetAnmManager, {})});
  call_args(frame, ctx, KelObjManager_Exec, {call_args(frame, ctx, GetObjManager, {})});
  guest_return_bool(ctx, true);
}

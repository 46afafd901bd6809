// The field's mode machine: a request writes the requested mode word (the
// last one of a step wins), which the next field step takes over before it
// reports the soft keys and runs the handler of the mode index. A mode word
// holds the mode index in bits 16-31 and the sub-step in bits 0-15. Here
// also the handlers of modes Init, Main and End.
//
// Mode words are outside input (the event script, the scripted runs): an
// index beyond the handler table runs no handler, and an end kind outside
// 0-3 leaves as kind 0.
#include <iterator>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_step.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_map_change.guest.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_pauses.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_provider.h"
#include "game/field/field_rules.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/field_step.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/minimap.guest.h"
#include "game/field/system_menu.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

// A word such as 0x30004 splits into index 3 (menu pause) and sub-step 4; masking it with this
// leaves 0x30000, the form the index constants below have.
constexpr uint32_t kIndexMask = 0xFFFF0000;
constexpr uint32_t kInit = 0x10000;
// The last three are sub-steps of Main (index 2), so a comparison with kMain itself holds only for
// sub-step 0, while the masked word equals kMain for all four.
constexpr uint32_t kMain = 0x20000, kMainChoice = 0x20101, kMainWaitCancel = 0x20102, kMainLeave = 0x21000;
constexpr uint32_t kMenuPause = 0x30000;
constexpr uint32_t kBattlePause = 0x40000;
constexpr uint32_t kScenePause = 0x60000;
constexpr uint32_t kEnd = 0x100000, kEndWipe = 0x101000;
constexpr uint32_t kFieldScene = 3;
constexpr int kStartKindVariable = 39, kPauseStepVariable = 40;

FieldClass* field_of(GuestContext* ctx) { return guest_ptr<FieldClass>(guest_pointer(ctx, 0)); }
FieldClass* field_at(uint64_t self) { return guest_ptr<FieldClass>(self); }

// XOR keeps the bits that differ: 0x20000 against 0x20101 leaves 0x101, which the mask clears, so
// only the sub-step changed; 0x20000 against 0x31000 leaves 0x11000, masked to 0x10000, a change
// of index.
bool index_changes(uint32_t a, uint32_t b) { return ((a ^ b) & kIndexMask) != 0; }

// Reads byte n of the system data. The callers use that byte as a variable number, so which
// variable receives a start kind or a pause sub-step is decided by data, not by a constant here.
uint32_t system_byte(uint64_t self, int n) {
  return guest_read<uint8_t>(field_at(self)->system_data + static_cast<uint64_t>(n));
}

bool test(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  // A guest bool is defined only in its low byte under the ARM64 calling convention, so the rest
  // of the register is masked off before the test.
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

// Goes through the two-argument setter with parameter 0, so a parameter left by an earlier request
// in the same step is cleared as well.
void request(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t word) {
  call_args(frame, ctx, FieldClass_SetNextMode_param, {self, word, 0});
}

// The handler of a mode index; null for indexes without one.
GuestFn handler_of(uint32_t index) {
  // The index can be as high as 0xFFFF, so the bound has to come before the table read.
  if (index >= static_cast<uint32_t>(kModeIndexCount)) return nullptr;
  // The table holds one byte for each index, a handler kind and not an address; a kind without a
  // case here runs nothing.
  switch (guest_read<uint8_t>(field_role(FieldRole::kModeHandlers) + index)) {
    case kModeInitHandler:
      return FieldClass_ModeInit;
    case kModeMainHandler:
      return FieldClass_ModeMain;
    case kModeMenuPauseHandler:
      return FieldClass_ModeMenuPause;
    case kModeBattlePauseHandler:
      return FieldClass_ModeBattlePause;
    case kModeScenePauseHandler:
      return FieldClass_ModeScenePause;
    case kModeEndHandler:
      return FieldClass_ModeEnd;
    default:
      return nullptr;
  }
}

// Indexed by Init's sub-step, so the order is fixed: 0 select, 1 load, 2 continue, 3 reload.
// kResumed below must stay the position of the continue entry.
constexpr GuestFn kStartKinds[] = {FieldClass_InitFlagAndVariableOfSelect, FieldClass_InitFlagAndVariableOfLoad,
                                   FieldClass_InitFlagAndVariableOfContinue, FieldClass_InitFlagAndVariableOfReload};
constexpr uint32_t kResumed = 2;

}  // namespace

GUEST_FUNCTION(FieldClass_SetNextMode, 0x3b1a84, "FieldClass::SetNextMode(int)") {
  FieldClass* f = field_of(ctx);
  f->next_mode = guest_uint(ctx, 1);
  // Without this, the parameter of an earlier two-argument request would be taken over together
  // with the new word.
  f->next_mode_param = 0;
}

GUEST_NAMED(FieldClass_SetNextMode_param, "FieldClass::SetNextMode(int, int)") {
  FieldClass* f = field_of(ctx);
  f->next_mode = guest_uint(ctx, 1);
  f->next_mode_param = guest_int(ctx, 2);
}

GUEST_NAMED(FieldClass_IsUpdateMode, "FieldClass::IsUpdateMode()") {
  const FieldClass* f = field_of(ctx);
  // Whole words are compared, without the parameter. Asking again for the current word is
  // therefore not a change: SceneMain does not call UpdateMode for it, and a new parameter sent
  // with it stays untaken.
  guest_return_bool(ctx, f->next_mode != f->mode);
}

// A change of mode index is pending.
GUEST_NAMED(FieldClass_IsUpdateNextMainMode, "FieldClass::IsUpdateNextMainMode()") {
  const FieldClass* f = field_of(ctx);
  guest_return_bool(ctx, index_changes(f->mode, f->next_mode));
}

// A pending change of mode index that leaves the scene: not one into the
// menu or scene pause.
GUEST_NAMED(FieldClass_IsUpdateNextSceneChange, "FieldClass::IsUpdateNextSceneChange()") {
  const FieldClass* f = field_of(ctx);
  const uint32_t next = f->next_mode & kIndexMask;
  // Only the destination is checked against the pauses: 0x20000 to 0x30004 gives false, 0x20000 to
  // 0x40000 gives true, and so does a return from 0x31000 to 0x20000.
  guest_return_bool(ctx, index_changes(f->mode, f->next_mode) && next != kMenuPause && next != kScenePause);
}

GUEST_NAMED(FieldClass_GetMode, "FieldClass::GetMode()") { guest_return_word(ctx, field_of(ctx)->mode); }

GUEST_NAMED(FieldClass_GetPrevMode, "FieldClass::GetPrevMode()") { guest_return_word(ctx, field_of(ctx)->prev_mode); }

GUEST_NAMED(FieldClass_GetMainMode, "FieldClass::GetMainMode()") {
  // The index stays in the upper half: 0x30004 gives 0x30000, not 3.
  guest_return_word(ctx, field_of(ctx)->mode & kIndexMask);
}

GUEST_NAMED(FieldClass_GetSubMode, "FieldClass::GetSubMode()") { guest_return_word(ctx, field_of(ctx)->mode & 0xFFFF); }

// Static: w0 the mode word.
GUEST_NAMED(FieldClass_ToSubMode, "FieldClass::ToSubMode(int)") { guest_return_word(ctx, guest_uint(ctx, 0) & 0xFFFF); }

// Static: w0, w1 two mode words.
GUEST_NAMED(FieldClass_IsMainModeChange, "FieldClass::IsMainModeChange(int, int)") {
  guest_return_bool(ctx, index_changes(guest_uint(ctx, 0), guest_uint(ctx, 1)));
}

GUEST_NAMED(FieldClass_FieldScene, "FieldClass::FieldScene()") {
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, FieldClass_SceneMain, {guest_pointer(ctx, 0)});
}

GUEST_NAMED(FieldClass_SceneMain, "FieldClass::SceneMain()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // The takeover comes first, so the soft keys and the handler below already see the new word. A
  // request made by the handler waits for the next step.
  if (field_at(ctx->x[19])->mode != field_at(ctx->x[19])->next_mode)
    call_args(frame, ctx, FieldClass_UpdateMode, {ctx->x[19]});
  call_args(frame, ctx, FieldClass_UpdateSoftkey, {ctx->x[19]});
  const GuestFn handler = handler_of(field_at(ctx->x[19])->mode >> 16);
  if (handler != nullptr) call_args(frame, ctx, handler, {ctx->x[19]});
  FieldClass* f = field_at(ctx->x[19]);
  // The new view mode is stored before the call, so the minimap is loaded or released once per
  // change. Values other than 0 and 1 are recorded without either call.
  if (f->requested_view_mode != f->view_mode) {
    f->view_mode = f->requested_view_mode;
    if (f->view_mode == 0)
      call_args(frame, ctx, FieldClass_ReleaseMiniMap, {ctx->x[19]});
    else if (f->view_mode == 1)
      call_args(frame, ctx, FieldClass_LoadMiniMap, {ctx->x[19]});
  }
  f = field_at(ctx->x[19]);
  // Counted after the handler: on the step that takes over a new word, the handler still sees
  // mode_steps at 0.
  f->mode_steps = arm::add(f->mode_steps, 1);
  f->init_steps = arm::add(f->init_steps, 1);
  f->pause_steps = arm::add(f->pause_steps, 1);
  // A countdown of 3 goes 2, 1, 0 and switches itself off at the end of the third step; one that
  // starts at 0 or below is switched off after a single step.
  if (f->countdown_on != 0) {
    f->countdown = arm::sub(f->countdown, 1);
    if (f->countdown <= 0) f->countdown_on = 0;
  }
}

GUEST_NAMED(FieldClass_UpdateMode, "FieldClass::UpdateMode()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  FieldClass* f = field_at(ctx->x[19]);
  // Reset for every word taken over, a mere change of sub-step included, unlike the pause counters
  // below.
  f->mode_steps = 0;
  const uint32_t old = f->mode;
  // The whole old word is kept, because ModeEnd later reads the end kind from its sub-step.
  f->prev_mode = old;
  f->mode = f->next_mode;
  f->mode_param = f->next_mode_param;
  // A change of sub-step ends here, so going from 0x30002 to 0x31000 keeps the pause's phase and
  // step count and writes no variable.
  if (!index_changes(old, f->mode)) return;
  ctx->x[20] = f->mode;
  f->pause_phase = 0;
  f->pause_steps = 0;
  const uint32_t index = f->mode & kIndexMask;
  if (index == kBattlePause) f->encount_effect = 0;
  if (index == kMenuPause)
    call_args(frame, ctx, FieldClass_SetVariable,
              {ctx->x[19], 0, system_byte(ctx->x[19], kPauseStepVariable), static_cast<uint32_t>(ctx->x[20]) & 0xFFFF});
  // The counters are cleared after InitInit. With main_steps at 0, UpdateSoftkey reports no keys
  // until ModeMain has completed a step.
  if (index == kInit) {
    call_args(frame, ctx, FieldClass_InitInit, {ctx->x[19]});
    f = field_at(ctx->x[19]);
    f->init_steps = 0;
    f->main_steps = 0;
  }
}

GUEST_NAMED(FieldClass_UpdateSoftkey, "FieldClass::UpdateSoftkey()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  if (!test(frame, ctx, GameClass_ModeCheck, {game_address(), kFieldScene})) return;
  const uint32_t mode = field_at(ctx->x[19])->mode;
  // The menu pause returns without reserving anything, whereas the other modes without keys go on
  // and reserve 0, 0.
  if ((mode & kIndexMask) == kMenuPause) return;
  uint32_t a = 0, b = 0;
  // This runs before the handler and ModeMain raises main_steps at its end, so the first Main step
  // after Init still reports 0, 0.
  if ((mode & kIndexMask) == kMain && field_at(ctx->x[19])->main_steps > 0) {
    if (mode == kMain) {
      // The results are held in x20 and x21, which the frame saves and the next call preserves.
      // With both tests true, the report is 0x11 and 4.
      ctx->x[20] = test(frame, ctx, FieldClass_IsSaveMenuVisible, {ctx->x[19]}) ? 0x11 : 0;
      ctx->x[21] = test(frame, ctx, FieldClass_IsMenuChangeVisible, {ctx->x[19]}) ? 4 : 0;
      a = static_cast<uint32_t>(ctx->x[20]);
      b = static_cast<uint32_t>(ctx->x[21]);
    } else if (mode == kMainChoice) {
      b = test(frame, ctx, FieldClass_IsSelectReturnEnabled, {ctx->x[19]}) ? 1 : 0;
    } else {
      b = mode == kMainWaitCancel ? 1 : 0;
    }
  }
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), a, b});
}

// The first step of Init: the map of the map-change record entered with the
// start kind of the sub-step, then Main.
GUEST_NAMED(FieldClass_ModeInit, "FieldClass::ModeInit()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, FieldClass_ReleaseScriptButton, {ctx->x[19]});
  ctx->x[20] = field_at(ctx->x[19])->mode & 0xFFFF;
  // A sub-step above 3 has no start kind: the flag set-up and the map load are skipped, but
  // everything after this block still runs, the request for Main included.
  if (ctx->x[20] < std::size(kStartKinds)) {
    call_args(frame, ctx, kStartKinds[ctx->x[20]], {ctx->x[19]});
    call_args(frame, ctx, FieldClass_LoadChangeMap, {ctx->x[19], ctx->x[19] + offsetof(FieldClass, map_change)});
    if (ctx->x[20] == kResumed)
      call_args(frame, ctx, FieldClass_AddTriggerInfo, {ctx->x[19], field_role(FieldRole::kResumeTrigger)});
  }
  field_at(ctx->x[19])->touch_handled = 0;
  call_args(frame, ctx, FieldClass_SetVariable,
            {ctx->x[19], 0, system_byte(ctx->x[19], kStartKindVariable), static_cast<uint32_t>(ctx->x[20])});
  call_args(frame, ctx, FieldClass_InitFadeInfo, {ctx->x[19]});
  // While the first touch is held, the system menu's state is left as it is.
  if (!guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}))->held[0])
    call_args(frame, ctx, FieldClass_ResetSystemMenuState, {ctx->x[19]});
  call_args(frame, ctx, SoundCtrlClass_BGMFadeInit, {game_address() + offsetof(GameClass, sound_ctrl)});
  field_at(ctx->x[19])->battle_map = -1;
  call_args(frame, ctx, FieldClass_ResetSystemMenuButtonState, {ctx->x[19], 5, 1});
  // As the last write of the step it replaces any request made by the calls above; Main itself
  // begins on the next field step.
  request(frame, ctx, ctx->x[19], kMain);
}

GUEST_NAMED(FieldClass_ModeMain, "FieldClass::ModeMain()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Runs in every sub-step of Main and before the mode word is examined, so requests it makes are
  // already pending in the branches below.
  call_args(frame, ctx, FieldClass_MoveMainProcess, {ctx->x[19]});
  const uint32_t mode = field_at(ctx->x[19])->mode;
  if (mode == kMainLeave) {
    // The word has sub-step 0, so leaving this way is end kind 0.
    request(frame, ctx, ctx->x[19], kEnd);
  } else if (mode == kMainChoice) {
    if (!test(frame, ctx, FieldClass_MoveMessageSelect, {ctx->x[19]})) request(frame, ctx, ctx->x[19], kMain);
  } else if (mode == kMain) {
    call_args(frame, ctx, FieldClass_MovePlayer, {ctx->x[19]});
  } else if (!test(frame, ctx, FieldClass_IsUpdateNextMainMode, {ctx->x[19]})) {
    // The parameter that came with the mode request says what to wait for, and Main resumes once
    // that wait is over. The branch is entered only with no change of index pending; otherwise the
    // request for Main would overwrite, for example, a battle pause asked for in this same step.
    const uint32_t param = static_cast<uint32_t>(field_at(ctx->x[19])->mode_param);
    if (!test(frame, ctx, FieldClass_IsRootEventWait, {ctx->x[19], param})) request(frame, ctx, ctx->x[19], kMain);
  }
  FieldClass* f = field_at(ctx->x[19]);
  // Counts the steps of all Main sub-steps together; only entering Init sets it back to 0.
  f->main_steps = arm::add(f->main_steps, 1);
}

// End kinds 0, 2 and 3 go on to the wipe, which leaves to the end kind's
// scene; the wipe is issued once, as the field is not stepped while it runs.
GUEST_NAMED(FieldClass_ModeEnd, "FieldClass::ModeEnd()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint32_t mode = field_at(self)->mode;
  // Kind 1 matches neither branch, so nothing is requested for it here.
  if (mode == kEnd || mode == kEnd + 2 || mode == kEnd + 3) {
    request(frame, ctx, self, kEndWipe);
  } else if (mode == kEndWipe) {
    // The current word is now 0x101000, so the kind comes from the word before it: 0x100002 gives
    // 2. Reached straight from 0x21000, the sub-step would be 0x1000, which is out of range and
    // becomes 0.
    uint32_t kind = field_at(self)->prev_mode & 0xFFFF;
    if (kind >= static_cast<uint32_t>(kEndKinds)) kind = 0;
    const int32_t scene = guest_read<int32_t>(field_role(FieldRole::kEndScenes) + 4 * uint64_t{kind});
    call_args(frame, ctx, GameClass_SetWipe, {game_address(), static_cast<uint32_t>(scene), 0, 0});
  }
}

// The debug name of a mode word; one fixed name for words without their own.
GUEST_NAMED(FieldClass_GetModeName, "FieldClass::GetModeName(int)") {
  const uint32_t word = guest_uint(ctx, 1);
  const uint64_t names = field_role(FieldRole::kModeNames);
  for (int i = 0; i < kModeNameCount; ++i) {
    const uint64_t entry = names + sizeof(FieldModeName) * static_cast<uint64_t>(i);
    // The full word must match, sub-step included, and the first match wins. What is returned is
    // the address of the name field inside the table entry, so the text belongs to the table.
    if (guest_read<uint32_t>(entry) == word) return guest_return_pointer(ctx, entry + offsetof(FieldModeName, name));
  }
  guest_return_pointer(ctx, field_role(FieldRole::kModeNameOther));
}

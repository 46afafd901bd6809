// One field step: the range events, the event interpreter and the trigger
// purge, the charas, the message, screen and view steps, and the on-screen
// system menu that turns the field's touch controls into key bits for the
// next step; then the idle player's keys.
#include "game/field/field_step.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/save/suspend_record.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_step.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/touch_panel.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/chara_action.guest.h"
#include "game/field/chara_commands.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/far_background.guest.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_effects.guest.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_mode.guest.h"
#include "game/field/field_overlays.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_provider.h"
#include "game/field/field_rules.guest.h"
#include "game/field/field_step.guest.h"
#include "game/field/field_triggers.guest.h"
#include "game/field/map_scroll.guest.h"
#include "game/field/message_window.guest.h"
#include "game/field/minimap.guest.h"
#include "game/field/player_control.guest.h"
#include "game/field/scene_effects.guest.h"
#include "game/field/script_buttons.guest.h"
#include "game/field/sentences.guest.h"
#include "game/field/shake_fade.guest.h"
#include "game/field/system_menu.guest.h"
#include "game/field/system_menu.h"
#include "game/field/view_modes.guest.h"
#include "game/field/view_modes.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/slide_pad.guest.h"
#include "game/ui/slide_pad.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr uint32_t kConfirmKeys = 0x100020, kSaveKey = 0x200000, kMenuKey = 0x400000;
constexpr uint32_t kMapNameKeys = 0xdf0174;
constexpr uint32_t kMenuPause = 0x30000, kSaveScreen = 0x30005;
constexpr int32_t kStand = 1;
// Control steps that must have been counted before taps and pad walking are read and before the
// menu button's delay begins to run.
constexpr int32_t kUnlockSteps = 16;
constexpr int32_t kHiddenDelay = 5;
constexpr int32_t kFadeStep = 32, kFadeFull = 200;
constexpr int32_t kNoSuspendStory = 14;
// The system data bytes of the map-name step.
constexpr int64_t kMapNameVariable = 47, kMapNameValue = 135;
// Item ids of the field widget, and the script-button bit of a result id.
constexpr uint32_t kPadItem = 1, kMenuItem = 2, kSaveItem = 3, kScriptItem = 0x10000;
constexpr uint32_t kDiagonalEntries = 0x8b;  // table entries 0, 1, 3, 7
// The smaller threshold applies on an iPad or with pad type 1, where a slighter slide already
// walks.
constexpr float kSlideThreshold = 0.05f, kFineSlideThreshold = 0.005f;
constexpr int32_t kFineSlidePad = 1;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

bool test(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  // A bool result is defined in its low byte only, so the rest of the register is masked off
  // before the test.
  return (call_args(frame, ctx, fn, args) & 0xff) != 0;
}

bool mode_change_pending(const FieldClass* f) { return field_mode_change_pending(f); }

KelTouchPanel* touch_panel(GuestFrame& frame, GuestContext* ctx) {
  return guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}));
}

// Bits are added to what is already there, so several controls can inject within one step without
// cancelling each other.
void inject_trigger(uint32_t bits) { app_object()->key_trigger_extra |= bits; }
void inject_state(uint32_t bits) { app_object()->key_state_extra |= bits; }

MenuWidget* widget_of(const FieldClass* f) { return guest_ptr<MenuWidget>(f->widget); }
JobsMenuButton* button(uint64_t b) { return guest_ptr<JobsMenuButton>(b); }
// Reads the two bytes from enabled onward as one word, so the button counts as enabled when either
// is nonzero. show_button sets both to 1 with a single write.
bool button_enabled(uint64_t b) { return guest_read<uint16_t>(b + offsetof(MenuItem, enabled)) != 0; }
void show_button(uint64_t b) { guest_write<uint16_t>(b + offsetof(MenuItem, enabled), 0x0101); }

uint32_t clear_white(GuestFrame& frame, GuestContext* ctx, int32_t alpha) {
  return static_cast<uint32_t>(
      call_args(frame, ctx, GameClass_GetColor, {game_address(), 255, 255, 255, static_cast<uint32_t>(alpha)}));
}

// The point's distance from the pad's centre.
float pad_distance(const JobsMenuSlidePad* pad, float x, float y) {
  const float dx = x - pad->centre.x, dy = y - pad->centre.y;
  return std::sqrt(dx * dx + dy * dy);
}

float pad_size(GuestFrame& frame, GuestContext* ctx, uint64_t pad) {
  // The size comes back in a floating-point register, which the next call may overwrite, so it is
  // read straight after this one.
  call_args(frame, ctx, JobsMenuSlidePad_GetPadSize, {pad});
  return guest_float(ctx, 0);
}

// The touch point of slot 0, in game units.
vector2 touch_point(GuestFrame& frame, GuestContext* ctx, uint64_t panel) {
  // As with the pad size, x and y arrive in floating-point registers 0 and 1 and are fetched
  // before any other call.
  call_args(frame, ctx, KelTouchPanel_GetPosition, {panel, 0});
  return vector2{guest_float(ctx, 0), guest_float(ctx, 1)};
}

// A tapped item of the field widget.
void tapped_item(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint32_t id) {
  // Script buttons carry the bit 0x10000 above their script id: a result of 0x10005 looks for id 5
  // among the eight slots.
  if ((id & kScriptItem) != 0) {
    const FieldClass* f = field_of(self);
    for (int a = 0; a < 8; ++a) {
      // An empty slot is passed over even if its id matches, and the first occupied match ends the
      // search.
      if (f->script_buttons[a] == 0 || static_cast<uint32_t>(f->script_ids[a]) != (id & 0xFFFF)) continue;
      // A button without the push mark still uses up the tap, but raises no confirm key.
      if (f->script_push[a] != 0) inject_trigger(kConfirmKeys);
      return;
    }
    return;
  }
  if (id == kSaveItem) return inject_trigger(kSaveKey);
  if (id == kMenuItem) return inject_trigger(kMenuKey);
  // A tap on the pad confirms only while script buttons are not chosen by push and the panel has
  // the touch latched. Both words are set, so the key looks held as well as newly pressed.
  if (id == kPadItem && !test(frame, ctx, FieldClass_IsScriptButtonSelectPushEnable, {self}) &&
      touch_panel(frame, ctx)->latched[0]) {
    inject_state(kConfirmKeys);
    inject_trigger(kConfirmKeys);
  }
}

// The slide pad's walk bits: the main direction's, and the diagonal's other
// axis.
void pad_walk(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  constexpr uint64_t kStrength = 0;
  const uint64_t pad = field_of(self)->slide_pad;
  // CalcDir receives the address of this word for the strength. With 0 stored first, the threshold
  // test fails unless the call writes something larger.
  guest_write<float>(frame.local(kStrength), 0.0f);
  const uint32_t d =
      static_cast<uint32_t>(call_args(frame, ctx, JobsMenuSlidePad_CalcDir, {pad, frame.local(kStrength)}));
  const float strength = guest_read<float>(frame.local(kStrength));
  const bool fine = test(frame, ctx, IsIPad, {}) || slide_pad_type() == kFineSlidePad;
  // A strength of 0.02 walks with the fine threshold and not with the normal one. The negated
  // comparison also turns away a strength that is not a number, and a direction of 0 means no
  // walk.
  if (!(strength >= (fine ? kFineSlideThreshold : kSlideThreshold)) || d == 0) return;
  const uint32_t s = static_cast<uint32_t>(call_args(frame, ctx, JobsMenuSlidePad_CalcSubDir, {pad}));
  uint32_t bits = 0;
  // Directions count from 1 and the table from 0. The unsigned test keeps a direction of 9 or more
  // from reading past the eight entries.
  if (d - 1 < 8) bits |= guest_read<uint32_t>(field_role(FieldRole::kPadDirTable) + 4 * uint64_t{d - 1});
  // Only the bits that the main direction lacks matter. For d = 1 and s = 3 the rest is 2, so e is
  // 1, an entry allowed by the mask. When nothing is left, 0 - 1 wraps to the largest value and
  // fails the range test.
  const uint32_t e = (s & ~d) - 1;
  if (e < 8 && ((kDiagonalEntries >> e) & 1) != 0)
    bits |= guest_read<uint32_t>(field_role(FieldRole::kPadSubDirTable) + 4 * uint64_t{e});
  if (bits == 0) return;
  const GameClass* g = game_object();
  // A trigger marks the start of a walk, so it is raised only if none of the bits is held or
  // triggered already and the touch is latched. Turning from one direction to a diagonal that
  // shares a held bit gives no new trigger.
  if ((g->key_state & bits) == 0 && (g->key_trigger & bits) == 0 &&
      !test(frame, ctx, GameClass_KeyState, {game_address(), bits}) && touch_panel(frame, ctx)->latched[0])
    inject_trigger(bits);
  // The held bits are injected at each step of the slide, with or without a trigger, which keeps
  // the walk going.
  inject_state(bits);
}

// The menu button shown after its delay, and the one suspend save of the map.
void menu_allowed(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  FieldClass* f = field_of(self);
  // While the map-name banner is up, or before the controls unlock, the delay stands still instead
  // of running down.
  if (f->map_name_flag == 0 && f->control_steps >= kUnlockSteps) {
    const int32_t b = f->button_delay;
    f->button_delay = arm::sub(b, 1);
    // The value before the subtraction is tested. From a delay of 5, six steps see 5 down to 0,
    // and the seventh sees -1 and shows the button.
    if (b < 0) show_button(f->pad_buttons[0]);
  }
  if (field_of(self)->suspend_saved == 0 && game_object()->story_no != kNoSuspendStory) {
    // A suppressed save still uses up the map's one turn, because the mark below is set either
    // way. With the excluded story number the mark stays 0, so the test is made again at the next
    // step.
    if (save_suppress_flag() == 0) call_args(frame, ctx, GameClass_SaveSuspendData, {game_address()});
    field_of(self)->suspend_saved = 1;
  }
}

void fade_in(GuestFrame& frame, GuestContext* ctx, uint64_t b) {
  // A hidden button keeps its alpha and colour, so fading goes on from the old value when it is
  // shown again.
  if (!button_enabled(b)) return;
  // From 0 the alpha runs 32, 64 and so on to 192, then is held at 200, which takes seven steps.
  const int32_t alpha = std::min(button(b)->window_alpha + kFadeStep, kFadeFull);
  button(b)->window_alpha = alpha;
  // The window's range of 0 to 200 is scaled to the text colour's 0 to 255: 160 gives 204 and 200
  // gives 255.
  const uint32_t colour = clear_white(frame, ctx, arm::div(alpha * 255, kFadeFull));
  guest_ptr<MenuItem>(b)->text_color = static_cast<int32_t>(colour);
}

void hide_save_button(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const FieldClass* f = field_of(self);
  // The selection is let go before the button is hidden, so the widget is not left with a hidden
  // save button as its active item.
  if (widget_of(f)->active_item == f->pad_buttons[1]) call_args(frame, ctx, MenuWidget_ResetSelectState, {f->widget});
  hide_button(frame, ctx, field_of(self)->pad_buttons[1]);
}

// A held touch that is not on an active item engages the pad when it lies
// on the pad; anywhere else it releases the controls.
void engage_touch(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const FieldClass* f = field_of(self);
  // blocked_step puts touch_handled to 0 and a full buttons_step puts it to 1. A finger held
  // through a blocked stretch is therefore looked at once when the controls come back, not at each
  // step.
  if (f->touch_handled != 0 || widget_of(f)->active_item != 0) return;
  const uint64_t panel = guest_addr(touch_panel(frame, ctx));
  if (!guest_ptr<KelTouchPanel>(panel)->held[0]) return;
  const uint64_t pad = field_of(self)->slide_pad;
  if (guest_ptr<JobsMenuSlidePad>(pad)->shown != 0) {
    const vector2 p = touch_point(frame, ctx, panel);
    // A point exactly at the pad size counts as off the pad, which agrees with the test in
    // blocked_step.
    if (pad_distance(guest_ptr<JobsMenuSlidePad>(pad), p.x, p.y) < pad_size(frame, ctx, pad)) {
      // Making the pad the active item lets a touch that began earlier go on as a slide, without a
      // new press.
      call_args(frame, ctx, MenuWidget_SetActiveItem, {field_of(self)->widget, pad});
      return;
    }
  }
  call_args(frame, ctx, FieldClass_ResetSystemMenuState, {self});
}

// While blocked a released tap confirms, and a release away from the pad
// lets the controls go.
void blocked_step(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  KelTouchPanel* t = touch_panel(frame, ctx);
  if (t->release[0] && t->latched[0]) {
    inject_trigger(kConfirmKeys);
    // The latch is dropped once the tap has confirmed, so the same tap does not confirm again at
    // the next blocked step.
    t->latched[0] = false;
  }
  const FieldClass* f = field_of(self);
  const uint64_t pad = f->slide_pad;
  // The touch position alone decides here, with no test of the release: the reset runs at each
  // blocked step with no active item, a shown pad and a point at or beyond the pad size.
  if (widget_of(f)->active_item == 0 && guest_ptr<JobsMenuSlidePad>(pad)->shown != 0) {
    const vector2 p = touch_point(frame, ctx, guest_addr(t));
    if (pad_distance(guest_ptr<JobsMenuSlidePad>(pad), p.x, p.y) >= pad_size(frame, ctx, pad))
      call_args(frame, ctx, FieldClass_ResetSystemMenuState, {self});
  }
  // Asks engage_touch for a fresh look at a held finger as soon as buttons_step runs to its end.
  field_of(self)->touch_handled = 0;
}

void buttons_step(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Narrower than the blocked test of field_system_menu_step: a running run_counter[1] is not part
  // of it, so during that countdown the buttons are still updated here.
  const bool taken = test(frame, ctx, FieldClass_CheckSyncEventActive, {self}) || mode_change_pending(field_of(self));
  if (taken) {
    // This path returns before touch_handled is set, so the 0 left by blocked_step lasts until the
    // event or mode change is over.
    call_args(frame, ctx, FieldClass_ResetSystemMenuButtonState, {self, 0, 1});
    return;
  }
  bool save_shown = false;
  if (!test(frame, ctx, FieldClass_IsMovePlayerActive, {self})) {
    // The same two tests are made again after the call in between, and the last argument is 1 only
    // if one of them has turned true since.
    const bool again = test(frame, ctx, FieldClass_CheckSyncEventActive, {self}) || mode_change_pending(field_of(self));
    call_args(frame, ctx, FieldClass_ResetSystemMenuButtonState, {self, 0, again ? 1u : 0u});
  } else {
    if (!test(frame, ctx, FieldClass_IsMenuChangeEnabled, {self})) {
      const FieldClass* f = field_of(self);
      if (f->widget != 0) {
        if (widget_of(f)->active_item == f->pad_buttons[0])
          call_args(frame, ctx, MenuWidget_ResetSelectState, {f->widget});
        hide_button(frame, ctx, field_of(self)->pad_buttons[0]);
        hide_button(frame, ctx, field_of(self)->pad_buttons[1]);
        // The full delay is restored at each step that forbids the menu, so the button waits again
        // from 5 once the menu is allowed. The save button hidden above may still be shown further
        // down in the same step.
        field_of(self)->button_delay = kHiddenDelay;
      }
    } else {
      menu_allowed(frame, ctx, self);
    }
    // The save button has no delay of its own: it appears at once when the banner is gone, saving
    // is enabled and the suppress flag is 0.
    if (field_of(self)->map_name_flag == 0 && test(frame, ctx, FieldClass_IsSaveMenuEnabled, {self}) &&
        save_suppress_flag() == 0) {
      show_button(field_of(self)->pad_buttons[1]);
      save_shown = true;
    }
  }
  if (!save_shown) hide_save_button(frame, ctx, self);
  // Fading comes after visibility is settled, so a button shown in this step already gets its
  // first 32 of alpha.
  fade_in(frame, ctx, field_of(self)->pad_buttons[0]);
  fade_in(frame, ctx, field_of(self)->pad_buttons[1]);
  engage_touch(frame, ctx, self);
  field_of(self)->touch_handled = 1;
}

// One step of a chara by its state's handler.
void move_one(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t chara) {
  const FieldChara* c = guest_ptr<FieldChara>(chara);
  if ((c->flags & kCharaFlagActive) == 0) return;
  const uint32_t state = static_cast<uint32_t>(c->state);
  // The state is compared as unsigned, so a negative state is out of range like one that is too
  // large. Both get the no-handler value, and the chara does not move.
  const uint8_t handler = state < kCharaStates ? guest_read<uint8_t>(field_role(FieldRole::kCharaStateHandlers) + state)
                                               : static_cast<uint8_t>(kCharaNoHandler);
  switch (handler) {
    case kCharaWaitHandler:
      // When the waiting action has run out, the player goes to state 3 and other charas to 2. The
      // handler was already chosen, so the action still moves once here and the new state's
      // handler takes over at the next step.
      if (c->action_frame >= c->action_length) {
        const bool player = chara == field_of(self)->player_chara;
        call_args(frame, ctx, FieldClass_SetCharaState, {self, chara, player ? 3u : 2u});
      }
      call_args(frame, ctx, FieldClass_MoveCharaAction, {self, chara});
      break;
    case kCharaAutoHandler:
      call_args(frame, ctx, FieldClass_MoveCharaAuto, {self, chara});
      break;
    case kCharaControlHandler:
      call_args(frame, ctx, FieldClass_MoveCharaControl, {self, chara});
      break;
    case kCharaEventHandler:
      call_args(frame, ctx, FieldClass_MoveCharaEvent, {self, chara});
      break;
    // Moves the action as a waiting chara does, but without the test that ends the wait.
    case kCharaHiddenHandler:
      call_args(frame, ctx, FieldClass_MoveCharaAction, {self, chara});
      break;
    default:
      break;
  }
}

// The map-name banner ends on a key, or on a move end when the system
// variable holds its value.
void map_name_step(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (field_of(self)->map_name_flag == 0) return;
  bool done = test(frame, ctx, GameClass_KeyTrigger, {game_address(), kMapNameKeys});
  if (test(frame, ctx, FieldClass_IsPlayerMoveEnd, {self})) {
    const FieldClass* f = field_of(self);
    // The system data holds the number of the variable, not its content, so the variable is looked
    // up by that number and compared with a second data byte.
    const uint32_t index = static_cast<uint32_t>(view_modes::system_byte(f, kMapNameVariable));
    const int32_t value = view_modes::system_byte(f, kMapNameValue);
    if (static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetReferenceVariable, {self, 0, index, 0})) == value)
      done = true;
  }
  if (done) field_of(self)->map_name_flag = 0;
}

// The 3D view's step: the followed chara's height, the oblique and zoom
// transitions and the minimap; nothing in the 2D view.
void move_3d(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (field_of(self)->view_mode != 1) return;
  FieldClass* f = field_of(self);
  const int32_t look = f->look_index;
  // The unsigned comparison rejects a negative index as well: -1 becomes the largest value.
  // follow_height then keeps its last value, and the transitions below still run.
  if (static_cast<uint32_t>(look) < static_cast<uint32_t>(kFieldCharas)) f->follow_height = f->charas[look].pixel_z;
  call_args(frame, ctx, FieldClass_MoveOblique, {self});
  call_args(frame, ctx, FieldClass_MoveMapZoom, {self});
  call_args(frame, ctx, FieldClass_MoveMiniMap, {self});
}

void move_palette(GuestFrame& frame, GuestContext* ctx) {
  call_args(frame, ctx, PaletteCtrlClass_PaletteExec, {game_address() + offsetof(GameClass, palette_ctrl)});
}

}  // namespace

// The byte is read anew at each call. A nonzero value keeps the save button hidden and the suspend
// save from being made.
uint8_t save_suppress_flag() { return guest_read<uint8_t>(top_role(TopRole::kPresetStart)); }

// Turns the widget's result or the pad's slide into injected keys, then updates the buttons. It
// relies on MenuWidget_Update having run earlier in the step, since that supplies the result read
// here.
void field_system_menu_step(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const bool blocked = test(frame, ctx, FieldClass_CheckSyncEventActive, {self}) ||
                       mode_change_pending(field_of(self)) || field_of(self)->run_counter[1] > 0;
  if (blocked) {
    blocked_step(frame, ctx, self);
  } else if (field_of(self)->control_steps >= kUnlockSteps) {
    const MenuWidget* w = widget_of(field_of(self));
    // A tapped item takes the place of walking: the pad's direction is not read in a step that has
    // a result of kind 1.
    if (w->result_kind == 1)
      tapped_item(frame, ctx, self, static_cast<uint32_t>(w->result_id));
    else
      pad_walk(frame, ctx, self);
  }
  buttons_step(frame, ctx, self);
  FieldClass* f = field_of(self);
  // Counted last, so each test within the step sees the same number. Blocked steps count too,
  // unless MoveMainProcess holds the count at 0.
  f->control_steps = arm::add(f->control_steps, 1);
}

// Runs events before charas and both before the view and the controls, so an event started in this
// step already blocks the controls at its end. The field stays in x19 and its members are read
// anew after calls that may change them.
GUEST_FUNCTION(FieldClass_MoveMainProcess, 0x3b43c4, "FieldClass::MoveMainProcess()") {
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  call_args(frame, ctx, FieldClass_CheckRangeEvent, {self});
  call_args(frame, ctx, FieldClass_MoveEvent, {self});
  call_args(frame, ctx, FieldClass_ClearTrigger, {self});
  field_of(self)->player_control[1] = 0;  // the walk step ended in the last step
  call_args(frame, ctx, FieldClass_MoveChara, {self});
  FieldClass* f = field_of(self);
  // Neither counter stops at 0. They go on below it, which is why the readers here test for above
  // 0 and not for nonzero.
  f->run_counter[0] = arm::sub(f->run_counter[0], 1);
  f->run_counter[1] = arm::sub(f->run_counter[1], 1);
  // Restarts the unlock count for as long as the countdown runs, so the controls stay locked for a
  // while after it ends.
  if (f->run_counter[1] > 0) f->control_steps = 0;
  call_args(frame, ctx, FieldClass_MoveMessage, {self});
  call_args(frame, ctx, FieldClass_MoveSentence, {self});
  map_name_step(frame, ctx, self);
  for (GuestFn step : {FieldClass_MoveShake, FieldClass_MoveTimer, FieldClass_MoveScroll, FieldClass_MoveFar,
                       FieldClass_MoveBGLayerAnime})
    call_args(frame, ctx, step, {self});
  ctx->x[20] = app_object()->graphics;
  // The push and the pop enclose the mode call, so the matrix it sets up does not carry over into
  // the fade and effect steps.
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {ctx->x[20]});
  call_args(frame, ctx, field_of(self)->view_mode == 1 ? FieldClass_Set3DMode : FieldClass_Set2DMode,
            {self, ctx->x[20]});
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {ctx->x[20]});
  call_args(frame, ctx, FieldClass_MoveFade, {self});
  call_args(frame, ctx, FieldClass_MoveEffect, {self});
  move_palette(frame, ctx);
  move_3d(frame, ctx, self);
  // The update comes before the two steps below because the menu step reads the result it leaves
  // in the widget.
  call_args(frame, ctx, MenuWidget_Update, {field_of(self)->widget});
  call_args(frame, ctx, FieldClass_SyncScriptButton, {self});
  field_system_menu_step(frame, ctx, self);
}

GUEST_NAMED(FieldClass_MoveChara, "FieldClass::MoveChara()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Each chara's address is worked out from x19 and x20 again, and move_one passes over the
  // inactive ones.
  for (ctx->x[20] = 0; ctx->x[20] < static_cast<uint64_t>(kFieldCharas); ++ctx->x[20])
    move_one(frame, ctx, ctx->x[19], guest_addr(&field_of(ctx->x[19])->charas[ctx->x[20]]));
}

// The player's keys, tested only while the player stands: confirm, then
// save, then menu.
GUEST_NAMED(FieldClass_MovePlayer, "FieldClass::MovePlayer()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  if (!test(frame, ctx, FieldClass_IsMovePlayerActive, {self})) return;
  // Step damage is applied before the standing test, so the end of a move costs its damage even
  // when no key is looked at afterwards.
  if (test(frame, ctx, FieldClass_IsPlayerMoveEnd, {self})) call_args(frame, ctx, FieldClass_ApplyStepDamage, {self});
  const uint64_t player = field_of(self)->player_chara;
  if (guest_ptr<FieldChara>(player)->action_type != kStand) return;
  // The order decides when several keys arrive together: a confirm hides the other two. A save key
  // while saving is not enabled falls through, so a menu key in the same step still works.
  if (test(frame, ctx, GameClass_KeyTrigger, {game_address(), kConfirmKeys})) {
    call_args(frame, ctx, FieldClass_SelectedEvent, {self, player});
  } else if (test(frame, ctx, GameClass_KeyTrigger, {game_address(), kSaveKey}) &&
             test(frame, ctx, FieldClass_IsSaveMenuEnabled, {self})) {
    call_args(frame, ctx, FieldClass_SetNextMode, {self, kSaveScreen});
  } else if (test(frame, ctx, GameClass_KeyTrigger, {game_address(), kMenuKey}) &&
             test(frame, ctx, FieldClass_IsMenuChangeEnabled, {self})) {
    call_args(frame, ctx, FieldClass_SetNextMode, {self, kMenuPause});
  }
}

// The single steps of the mode machine and the frame update, each also an
// operation of its own.

// Entering the menu pause: its sub-step into the pause-step variable.
GUEST_NAMED(FieldClass_EnterMenuPause, "FieldClass::EnterMenuPause()") {
  constexpr int64_t kPauseStepVariable = 40;
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const FieldClass* f = field_of(self);
  // Only the low half of the mode is stored: 0x30000 gives 0 and 0x30005 gives 5. The variable's
  // number comes from the system data, not from a constant.
  call_args(frame, ctx, FieldClass_SetVariable,
            {self, 0, static_cast<uint32_t>(view_modes::system_byte(f, kPauseStepVariable)), f->mode & 0xFFFF});
}

// Entering the battle pause: its work pair cleared.
GUEST_NAMED(FieldClass_EnterBattlePause, "FieldClass::EnterBattlePause()") {
  field_of(guest_pointer(ctx, 0))->encount_effect = 0;
}

// Stays false until main_steps has been counted above 0.
GUEST_NAMED(FieldClass_IsMainStarted, "FieldClass::IsMainStarted()") {
  guest_return_bool(ctx, field_of(guest_pointer(ctx, 0))->main_steps > 0);
}

// True from the request until view_mode has taken the requested value; it compares the two and
// changes neither.
GUEST_NAMED(FieldClass_IsViewModeChange, "FieldClass::IsViewModeChange()") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  guest_return_bool(ctx, f->requested_view_mode != f->view_mode);
}

// The wait of a Main sub-mode has ended: the choice by its window; the
// others by the root event's wait, or at once when a mode change is pending.
GUEST_NAMED(FieldClass_IsMainWaitEnd, "FieldClass::IsMainWaitEnd()") {
  constexpr uint32_t kMainChoice = 0x20101;
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const FieldClass* f = field_of(self);
  // The choice is asked before the pending test, so a pending mode change does not end an open
  // choice by itself.
  if (f->mode == kMainChoice) return guest_return_bool(ctx, test(frame, ctx, FieldClass_MoveMessageSelect, {self}));
  if (mode_change_pending(f)) return guest_return_bool(ctx, true);
  guest_return_bool(ctx, test(frame, ctx, FieldClass_IsRootEventWait, {self, static_cast<uint32_t>(f->mode_param)}));
}

GUEST_NAMED(FieldClass_MoveMapNameFlag, "FieldClass::MoveMapNameFlag()") {
  GuestFrame frame(ctx, kPlace, 16);
  map_name_step(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(FieldClass_MovePalette, "FieldClass::MovePalette()") {
  GuestFrame frame(ctx, kPlace, 16);
  move_palette(frame, ctx);
}

GUEST_NAMED(FieldClass_Move3DMode, "FieldClass::Move3DMode()") {
  GuestFrame frame(ctx, kPlace, 16);
  move_3d(frame, ctx, guest_pointer(ctx, 0));
}

// System variable (5, 1) is 0 or 1.
GUEST_NAMED(FieldClass_IsSystemVariableLow, "FieldClass::IsSystemVariableLow()") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t v = static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetVariable, {guest_pointer(ctx, 0), 5, 1}));
  guest_return_bool(ctx, v == 0 || v == 1);
}

GUEST_NAMED(FieldClass_IsOutOfBattle, "FieldClass::IsOutOfBattle()") {
  constexpr uint32_t kBattleScene = 4;
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_bool(ctx, !test(frame, ctx, GameClass_ModeCheck, {game_address(), kBattleScene}));
}

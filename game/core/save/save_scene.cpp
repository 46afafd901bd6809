// The save scene: the overlay that saves, loads, deletes and reorders the
// fifteen save slots and resumes the suspend record, built on the field
// menu's widget table and the modal dialog.
//
// Bad input (the save is outside input): the cursor taken from the system
// block's last-slot byte is 0 when that byte is outside 0-14; list rows the
// controller hook adds past slot 14 select nothing.
#include "game/core/save/save_scene.h"

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/save/save_record.guest.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/save/save_slot_images.guest.h"
#include "game/core/save/save_slots.guest.h"
#include "game/core/save/suspend_record.guest.h"
#include "game/core/save/system_block.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/field/field_map_change.guest.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

using namespace save_scene;

namespace {

// ctrlui_hook before each list row is added, after the fourth, and before
// the scroll is set up.
constexpr uint64_t kRowSites[4] = {0x3ecd50, 0x3ecdb8, 0x3ece20, 0x3ece88};
constexpr uint64_t kAfterRowsSite = 0x3ece8c;
constexpr uint64_t kScrollSite = 0x3ecec0;

// The first group, up to 30, indexes the table of widget sets in UpdateSaveSceneMode. The two
// prompt states lie above that range, so they get no widgets and show only their dialog.
enum State : int32_t {
  kStart = 0,
  kList = 1,
  kDeletePage = 2,
  kDeleteAsk = 3,
  kDeleted = 4,
  kDragging = 5,
  kSlotPage = 10,
  kSavedFromPage = 20,
  kSavedFromList = 21,
  kLoaded = 30,
  kChapterPrompt = 50,
  kNotSavingAsk = 52,
};
// Answers as the dialog returns them. The delete question takes both no values as a refusal and
// waits on anything else; the other two prompts test for yes alone.
constexpr int32_t kYes = 100, kNo = 101, kNoOther = 103;
enum Message : int32_t {
  kSaved = 54,
  kSaveFailed = 55,
  kLoadedMessage = 57,
  kChapterMessage = 419,
  kNotSavingMessage = 420,
  kLoadFailed = 421,
  kDeleteAskMessage = 475,
  kDeletedMessage = 476,
};

// A short-lived view of one call: it borrows the caller's frame and context and keeps the game
// object's guest address. The entry points build it on the stack, and its methods hold no state of
// their own, so all that lasts between calls lives in GameClass.
struct Scene {
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t self;

  // Resolved from the address at each use, so the methods need not carry a host pointer across
  // guest calls.
  GameClass* g() const { return game_of(self); }
  MenuClass* m() const { return menu_ptr(self); }
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) const { return call_args(frame, ctx, fn, args); }
  // A bool comes back in the low byte of the result; the higher bits are not part of it.
  bool call_bool(GuestFn fn, std::initializer_list<uint64_t> args) const { return (call(fn, args) & 0xff) != 0; }

  // The sound controller is embedded in GameClass, so its address is the object's plus an offset.
  // In this scene 1 goes with moves and choices, 2 with a save or load that worked, 3 with a
  // failure or refusal.
  void sound(int32_t id) const { call(SoundCtrlClass_ReserveSE, {self + offsetof(GameClass, sound_ctrl), word(id)}); }
  void soft(int32_t a, int32_t b) const { call(GameClass_ReserveSoft, {self, word(a), word(b)}); }
  void remain(bool on) const { call(GameClass_SetRemainDialog, {self, on ? 1u : 0u}); }
  int32_t dialog_result() const { return static_cast<int32_t>(call(GameClass_GetDialogResult, {self})); }
  // Asks for a state without entering it. SaveSceneExec sees the difference at its next call and
  // has UpdateSaveSceneMode rebuild the widgets before the new state gets input.
  void next(int32_t state) const { g()->save_scene_next_state = state; }
  // The dialog of a system message as stored; type 0 a message, 1 yes/no.
  void dialog(int32_t type, uint64_t text) const { call(GameClass_StartDialog, {self, word(type), 0, text, 0, 0, 1}); }
  void dialog_message(int32_t type, int32_t message) const {
    dialog(type, table_string(g()->system_messages, message));
  }
  void add_button(int32_t id, int32_t param) const {
    call(MenuClass_AddWidget, {menu_of(self), word(id), word(param)});
  }
  void slot_buttons(int32_t param) const {
    for (int32_t id : {kBackButton, kConfirmButton, kCancelButton}) add_button(id, param);
  }
  void read_images(int32_t slot) const { call(GameClass_ReadSaveSceneSlotImage, {self, word(slot), 0, 0, 1}); }
  void update_info(int32_t slot) const { call(GameClass_UpdateSaveInfoWidget, {self, word(slot)}); }
  void scroll_to(int32_t row) const { call(MenuClass_ScrollTo, {menu_of(self), word(row)}); }
  void end_scene() const { call(GameClass_StartEndSaveScene, {self}); }
  // Indexes the summaries without a check, so callers must pass a slot number already known to be
  // in range.
  bool used(int32_t slot) const { return g()->save_slot_summary[slot].used != 0; }

  // The chapter prompt: the chapter's title as substitution text 0 for 419.
  void chapter_prompt() const {
    const uint64_t title = call(GameClass_CreateStoryTitleAll, {self, word(g()->story_no)});
    // The title has to be in place before message 419 is fetched, because fetching the message
    // fills in the substitution text.
    g()->user_message[0] = title;
    dialog(1, call(GameClass_GetSystemMessage, {self, kChapterMessage}));
    remain(true);
    next(kChapterPrompt);
  }
  // Saves to the slot under the cursor. Success and failure differ in sound and message, but both
  // go on to a saved state, and both saved states close the scene. A failed save therefore does
  // not return the player to the list.
  void save(bool from_list) const {
    const int32_t slot = g()->save_scene_cursor;
    const bool ok = call_bool(GameClass_SaveGameData, {self, word(slot)});
    g()->save_scene_last_result = ok ? 1 : 0;
    if (ok) {
      sound(2);
      read_images(slot);
      // The slot's information widget belongs to the slot page, so a save made straight from the
      // list leaves it alone.
      if (!from_list) update_info(slot);
    } else {
      sound(3);
    }
    dialog_message(0, ok ? kSaved : kSaveFailed);
    remain(true);
    next(from_list ? kSavedFromList : kSavedFromPage);
  }
  void loaded(bool ok) const {
    g()->save_scene_last_result = ok ? 1 : 0;
    sound(ok ? 2 : 3);
  }
  void load() const {
    sound(1);
    const bool ok = call_bool(GameClass_LoadGameData, {self, word(g()->save_scene_cursor)});
    loaded(ok);
    // The state is not changed on failure, so after the message the player is still on the slot
    // page and can try again or go back.
    if (!ok) {
      dialog_message(0, kLoadFailed);
      return;
    }
    dialog_message(0, kLoadedMessage);
    remain(true);
    next(kLoaded);
  }
  void resume() const {
    const bool ok = call_bool(GameClass_LoadSuspendData, {self});
    loaded(ok);
    // A failed resume gives only the failure sound, with no message, and stays on the page.
    if (!ok) return;
    dialog_message(0, kLoadedMessage);
    remain(true);
    next(kLoaded);
  }
  void act() const {
    const uint32_t mode = static_cast<uint32_t>(g()->save_scene_mode);
    // Reading the mode as unsigned lets one comparison guard the six-entry table: -1 becomes
    // 4294967295 and gives no action, the same as 6 or more.
    const int32_t action = mode < 6 ? role_ints(TopRole::kSaveSceneActions)[mode] : kActionNone;
    if (action == kActionSave) save(false);
    if (action == kActionLoad) load();
    if (action == kActionResume) resume();
  }

  void list_rows() const;
  void list_input() const;
  void drag() const;
  void slot_page_input() const;
  void run_state() const;
};

// Four rows under the list area's corner, then the scroll and the buttons.
void Scene::list_rows() const {
  // Parameters 2 and 3 of the list area are used as its left and top edge. Rows start 2 inside
  // that corner and follow at kRowHeight steps, so row 3 is at y + 2 + 3 * kRowHeight.
  const int32_t x = static_cast<int32_t>(call(GameClass_GetLayoutDataParam, {self, kListArea, 2}));
  const int32_t y = static_cast<int32_t>(call(GameClass_GetLayoutDataParam, {self, kListArea, 3}));
  for (int32_t k = 0; k < 4; ++k) {
    const uint64_t args[7] = {
        menu_of(self), word(kRowId + k), word(arm::add(x, 2)), word(arm::add(arm::add(y, 2), arm::mul(kRowHeight, k))),
        592,           kRowHeight,       kWidgetListRow};
    // The arguments go into the guest registers before the hook runs, so the hook sees the call
    // about to be made, and the call then takes whatever the registers hold. Setting them after
    // the hook would hide them from it.
    for (int n = 0; n < 7; ++n) guest_set_pointer(ctx, n, args[n]);
    HOOK_OBSERVE(ctx, ctrlui_hook, kRowSites[k]);
    frame.call(MenuClass_AddWidget_rect);
  }
  guest_set_pointer(ctx, 0, menu_of(self));
  HOOK_OBSERVE(ctx, ctrlui_hook, kAfterRowsSite);
  // Edge scrolling is added only during a drag, when the finger is carrying a row and the target
  // may be out of view.
  const uint32_t flags = g()->save_scene_state == kDragging ? kScrollBar | kScrollEdge : kScrollBar;
  const uint64_t args[5] = {menu_of(self), kListArea, kRowHeight, 1, flags};
  for (int n = 0; n < 5; ++n) guest_set_pointer(ctx, n, args[n]);
  HOOK_OBSERVE(ctx, ctrlui_hook, kScrollSite);
  frame.call(MenuClass_SetScroll);
  MenuClass* menu = m();
  // SetScroll comes first, then the position kept by list_input is put back, and last the cursor's
  // row is scrolled to. This keeps the list where it was when the player returns from another
  // page.
  menu->scroll_pos = menu->saved_scroll;
  menu->scroll_rows = kSlots;
  scroll_to(g()->save_scene_cursor);
  add_button(kDeleteButton, kWidgetCaption | kWidgetButton);
  add_button(kBackButton, kWidgetCaption | kWidgetButton);
}

// Handles one action per call: the branches are tried in order and each returns. Confirm comes
// first, then delete, back, cursor keys, a tap on another row, and last a long press that starts a
// drag.
void Scene::list_input() const {
  const uint32_t trigger = g()->key_trigger, repeat = g()->key_repeat;
  const int32_t cursor = g()->save_scene_cursor, released = m()->release_id;
  // A tap on the row already under the cursor counts as confirm, while a tap on another row only
  // moves the cursor further down. Touch therefore needs one tap to choose a slot and another to
  // open it.
  if ((trigger & kConfirmKeys) != 0 || released == kRowId + cursor) {
    // Kept because leaving the list clears the widgets; list_rows puts the position back.
    m()->saved_scroll = m()->scroll_pos;
    const int32_t mode = g()->save_scene_mode;
    if (mode == 0 || mode == 5) {
      // In the saving modes an empty slot is written at once, as nothing can be lost. A used slot
      // opens its page with the focus on cancel, so pressing confirm twice does not overwrite it.
      if (!used(cursor)) {
        save(true);
        return;
      }
      sound(1);
      g()->save_scene_focus = 1;
      next(kSlotPage);
    } else if (mode == 1) {
      // In mode 1 an empty slot has nothing to load and is refused. A used one opens with the
      // focus on confirm, since that is the expected answer.
      if (!used(cursor)) {
        sound(3);
        return;
      }
      sound(1);
      g()->save_scene_focus = 0;
      next(kSlotPage);
    }
    return;
  }
  if (released == kDeleteButton) {
    if (used(cursor)) {
      sound(1);
      next(kDeletePage);
    } else {
      sound(3);
    }
    return;
  }
  if (released == kBackButton || (trigger & kBackKey) != 0) {
    sound(1);
    // Set as soon as the player backs out of the list; InitSaveScene puts it to 0. In mode 5 the
    // question about not saving has to be answered before the scene goes on.
    g()->save_scene_result_code = 1;
    if (g()->save_scene_mode == 5) {
      dialog_message(1, kNotSavingMessage);
      remain(true);
      next(kNotSavingAsk);
    } else {
      end_scene();
    }
    return;
  }
  if ((repeat & kMoveKeys) != 0) {
    sound(1);
    const int32_t step = (repeat & kUpKeys) != 0 ? -1 : 1;
    // Adding kSlots before the remainder keeps the value from going negative. With fifteen slots,
    // up from 0 gives (0 - 1 + 15) % 15 = 14, and down from 14 gives 30 % 15 = 0.
    g()->save_scene_cursor = arm::rem(arm::add(arm::add(cursor, step), kSlots), kSlots);
    scroll_to(g()->save_scene_cursor);
    return;
  }
  if (released >= kRowId && released < kRowId + kSlots) {
    sound(1);
    g()->save_scene_cursor = released - kRowId;
    scroll_to(g()->save_scene_cursor);
    return;
  }
  const int32_t pressed = m()->touch_id;
  // The range tests must stand before used(), which indexes the summaries with the row number. An
  // empty slot can't be picked up, but it can be the target of a drop.
  if (m()->hold_count >= 30 && pressed >= kRowId && pressed < kRowId + kSlots && used(pressed - kRowId)) {
    sound(1);
    next(kDragging);
    m()->saved_scroll = m()->scroll_pos;
    // Both start at the held row, so a finger lifted without moving gives equal numbers and drag()
    // swaps nothing.
    g()->save_scene_cursor = g()->save_scene_swap_from = pressed - kRowId;
  }
}

// The row under the finger is the target; lifting it swaps the two slots.
void Scene::drag() const {
  const int32_t over = m()->hover_id;
  // When the finger is over no slot row, the target falls back to the row picked up, which turns a
  // drop outside the list into a cancel.
  g()->save_scene_cursor = over > kRowId - 1 && over < kRowId + kSlots ? over - kRowId : g()->save_scene_swap_from;
  if (m()->touching != 0) return;
  sound(1);
  const int32_t to = g()->save_scene_cursor, from = g()->save_scene_swap_from;
  if (to != from) {
    call(GameClass_SwapSaveData, {self, word(to), word(from)});
    // Both slots now hold different records, so the images of both are read again before the list
    // returns.
    read_images(to);
    read_images(from);
  }
  next(kList);
}

// Focus 0 is the confirm button and 1 is cancel. The confirm keys act on the focused button, a
// touch on the button itself, and the back key always cancels.
void Scene::slot_page_input() const {
  const uint32_t trigger = g()->key_trigger, repeat = g()->key_repeat;
  const int32_t released = m()->release_id, focus = g()->save_scene_focus;
  const bool confirm = (trigger & kConfirmKeys) != 0;
  if ((confirm && focus == 0) || released == kConfirmButton) {
    act();
    return;
  }
  if ((trigger & kBackKey) != 0 || (confirm && focus == 1) || released == kCancelButton || released == kBackButton) {
    sound(1);
    // Mode 3 opens directly on this page for the suspend record and has no list behind it, so
    // cancelling closes the scene.
    if (g()->save_scene_mode == 3)
      end_scene();
    else
      next(kList);
    return;
  }
  if ((repeat & kMoveKeys) != 0) {
    sound(1);
    // Two buttons, so any move key switches between them: (0 + 1) % 2 = 1 and (1 + 1) % 2 = 0.
    g()->save_scene_focus = arm::rem(arm::add(focus, 1), 2);
  }
}

// Takes one step of the current state. Input handlers and dialogs ask for the following state
// through next(), so a change made here shows at the next call of SaveSceneExec.
void Scene::run_state() const {
  const int32_t* soft_pair = role_ints(TopRole::kSaveSceneSoftButtons);
  const uint32_t trigger = g()->key_trigger;
  const int32_t released = m()->release_id;
  switch (g()->save_scene_state) {
    case kStart:
      // Mode 5 must ask about the chapter first. It also comes back here when the player declines
      // to leave without saving, and is then asked again.
      if (g()->save_scene_mode == 5) {
        soft(0, 0);
        chapter_prompt();
      } else {
        soft(0, 1);
        next(kList);
      }
      break;
    case kList:
      soft(soft_pair[0], soft_pair[1]);
      list_input();
      break;
    case kDeletePage:
      if ((trigger & kConfirmKeys) != 0 || released == kConfirmButton) {
        sound(1);
        dialog_message(1, kDeleteAskMessage);
        next(kDeleteAsk);
      } else if ((trigger & kBackKey) != 0 || released == kBackButton || released == kCancelButton) {
        sound(1);
        next(kList);
      }
      break;
    case kDeleteAsk: {
      const int32_t answer = dialog_result();
      if (answer == kYes) {
        // Deletes only on an explicit yes, then reads the slot's images again so the page no
        // longer shows the old record.
        call(GameClass_DeleteSaveData, {self, word(g()->save_scene_cursor)});
        read_images(g()->save_scene_cursor);
        next(kDeleted);
      } else if (answer == kNo || answer == kNoOther) {
        next(kList);
      }
      break;
    }
    // A state of its own, so that the deletion message opens one step after the yes/no dialog was
    // answered.
    case kDeleted:
      dialog_message(0, kDeletedMessage);
      next(kList);
      break;
    case kDragging:
      drag();
      break;
    case kSlotPage:
      soft(soft_pair[0], soft_pair[1]);
      slot_page_input();
      break;
    case kSavedFromPage:
    case kSavedFromList:
      // Ends the hold that save() put on its dialog before the scene is closed.
      remain(false);
      end_scene();
      break;
    case kLoaded: {
      soft(0, 0);
      call(SoundCtrlClass_Stop, {self + offsetof(GameClass, sound_ctrl), 0, 0});
      const uint64_t field = self + offsetof(GameClass, field);
      // The suspend record, mode 3, continues on the map it restored; a slot load enters the map
      // through the ordinary load path.
      call(g()->save_scene_mode == 3 ? FieldClass_FieldMapContinue : FieldClass_FieldMapLoad, {field});
      const int32_t* wipe = role_ints(TopRole::kSaveSceneLoadWipe);
      GameClass* gm = g();
      // The hand-over to the field is made through these wipe fields, filled from a table. Neither
      // next() nor end_scene() is called here.
      gm->wipe_phase = wipe[0];
      gm->wipe_state = wipe[1];
      gm->wipe_kind[0] = wipe[2];
      gm->wipe_kind[1] = wipe[3];
      gm->wipe_counter = wipe[4];
      gm->wipe_scene = wipe[5];
      gm->wipe_active = 1;
      break;
    }
    case kChapterPrompt:
      if (dialog_result() == kYes) {
        remain(false);
        next(kList);
      } else {
        // Anything but yes leads to a second question. The dialog is still being held, so the new
        // message follows directly.
        dialog_message(1, kNotSavingMessage);
        remain(true);
        next(kNotSavingAsk);
      }
      break;
    case kNotSavingAsk:
      soft(0, 0);
      // Refusing goes back to the start state, which repeats the chapter prompt in mode 5 and
      // shows the list otherwise. A yes leaves for the title scene in mode 5 or when the scene's
      // parameter is 1; in other cases it just closes the scene.
      if (dialog_result() != kYes) {
        next(kStart);
      } else if (g()->save_scene_param == 1 || g()->save_scene_mode == 5) {
        call(GameClass_SetWipe, {self, kSceneTitle, 0, 0});
        g()->scene_force = 1;
      } else {
        remain(false);
        end_scene();
      }
      break;
    default:
      break;
  }
}

// The states in which SaveSceneExec updates the second scene widget. The list, a drag and a save
// made from the list are left out.
bool member_list_state(int32_t state) {
  return state == 2 || state == 3 || state == 10 || state == 20 || state == 30 || state == 100;
}

}  // namespace

GUEST_NAMED(GameClass_StartSaveScene, "GameClass::StartSaveScene(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Fills in 0 as the second argument. The object and the mode are still in their registers and
  // pass through unchanged.
  guest_set_word(ctx, 2, 0);
  frame.call(GameClass_StartSaveScene_param);
}

GUEST_NAMED(GameClass_StartSaveScene_param, "GameClass::StartSaveScene(int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  GameClass* g = game_of(self);
  // The mode and the parameter must be stored before InitSaveScene runs, because it chooses the
  // first state and the cursor by the mode.
  g->save_scene_mode = guest_int(ctx, 1);
  g->save_scene_param = guest_int(ctx, 2);
  g->save_scene_work = 0;
  // Phase 0 runs the opening fade. With the menu already open the phase starts at its nonzero flag
  // instead, and the fade is skipped.
  g->save_scene_phase = g->menu.is_open;
  g->save_scene_frame = 0;
  g->save_scene_main_mode = g->scene;
  call_args(frame, ctx, GameClass_InitSaveScene, {self});
  // Builds the first page now. It has to follow InitSaveScene, which may have asked for a state
  // other than the first.
  call_args(frame, ctx, GameClass_UpdateSaveSceneMode, {ctx->x[19]});
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_InitSaveScene, "GameClass::InitSaveScene()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const Scene s{frame, ctx, self};
  GameClass* g = game_of(self);
  g->save_scene_cursor = g->save_scene_focus = 0;
  g->save_scene_last_result = 0;
  g->save_scene_result_code = 0;
  g->save_scene_open = 1;
  // Creates the scene's two widgets: allocate, construct, initialize, and only then store the
  // address. EndSaveScene undoes this in the reverse order.
  for (uint64_t& w : game_of(self)->save_scene_widget) {
    const uint64_t widget = engine::call_new(frame, ctx, sizeof(MenuWidget));
    s.call(MenuWidget_ctor, {widget});
    s.call(MenuWidget_Initialize, {widget});
    w = widget;
  }
  s.call(MenuClass_InitWidget, {menu_of(self), 1});
  g = game_of(self);
  g->menu.saved_scroll = 0;
  // Marks every image entry as empty: -1 for the key and index, because 0 would be a valid number,
  // and 0 for the other two. This must be done before any slot image is read.
  for (int32_t i = 0; i < kImageEntries; ++i) {
    g->save_slot_image_key[i] = g->save_slot_image_index[i] = -1;
    g->save_slot_image_ref[i] = g->save_slot_model_key[i] = 0;
  }
  g->save_scene_next_state = g->save_scene_state = 0;
  const int32_t mode = g->save_scene_mode;
  if (mode == 0 || mode == 1 || mode == 5) {
    s.call(GameClass_InitSystemSaveBuffer, {self});
    const uint8_t last = guest_read<uint8_t>(game_of(self)->system_save + 13);
    // The byte is unsigned, so one comparison is enough: 14 is kept, while 15 or 0xFF puts the
    // cursor on slot 0.
    game_of(self)->save_scene_cursor = last < kSlots ? last : 0;
    if (mode == 5) s.chapter_prompt();
  } else if (mode == 3) {
    g->save_scene_next_state = g->save_scene_state = kSlotPage;
    g->save_scene_focus = 1;
    // The suspend record is numbered one past the last ordinary slot, so the cursor is outside the
    // list range in this mode and must not be used to index a list row.
    g->save_scene_cursor = kSlots;
    s.call(GameClass_ReadSaveSceneSlotImage, {self, kSlots, 1, 0, 1});
    s.update_info(kSlots);
    s.slot_buttons(kWidgetCaption | kWidgetButton);
  }
}

GUEST_NAMED(GameClass_UpdateSaveSceneMode, "GameClass::UpdateSaveSceneMode()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const Scene s{frame, ctx, self};
  GameClass* g = game_of(self);
  // The requested state takes effect here, and the widget table is then cleared and refilled for
  // it. Code that sets next_state alone relies on this call.
  g->save_scene_state = g->save_scene_next_state;
  s.call(MenuClass_InitWidget, {menu_of(self), 1});
  const int32_t state = game_of(self)->save_scene_state;
  // The table of widget sets covers states 0 to 30. The prompt states 50 and 52 return here with
  // the table cleared.
  if (state < 0 || state > 30) return;
  const int32_t cursor = game_of(self)->save_scene_cursor;
  switch (role_ints(TopRole::kSaveSceneWidgetSets)[state]) {
    case kSetList:
      s.list_rows();
      break;
    case kSetSlot:
      s.read_images(cursor);
      // After a load the images and buttons are set up again, but the information widget is left
      // as it was.
      if (state != kLoaded) s.update_info(cursor);
      s.slot_buttons(kWidgetCaption | kWidgetButton);
      break;
    case kSetSlotGreyed:
      s.slot_buttons(kWidgetCaption | kWidgetButton | kWidgetDisabled);
      break;
    case kSetSlotContents:
      s.read_images(cursor);
      s.update_info(cursor);
      break;
    default:
      break;
  }
}

GUEST_FUNCTION(GameClass_SaveSceneExec, 0x3d9d1c, "GameClass::SaveSceneExec()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const Scene s{frame, ctx, self};
  // Done before any input is read, so the handlers below work with widgets that belong to the
  // current state.
  if (game_of(self)->save_scene_next_state != game_of(self)->save_scene_state)
    s.call(GameClass_UpdateSaveSceneMode, {self});
  GameClass* g = game_of(self);
  const int32_t n = g->save_scene_frame;
  g->save_scene_frame = arm::add(n, 1);
  // While the scene closes, no input is handled. The count from before the increment is tested, so
  // the scene ends on the call that finds 7 or more.
  if (g->save_scene_phase == 2) {
    if (n >= 7) s.call(GameClass_EndSaveScene, {self});
    return;
  }
  // The opening fade ends once the old count reaches 6, and the table gives the next phase and
  // count. There is no return here, so input is already handled during the fade.
  if (g->save_scene_phase == 0 && n >= 6) {
    const int32_t* shown = role_ints(TopRole::kSaveSceneFadeInEnd);
    g->save_scene_phase = shown[0];
    g->save_scene_frame = shown[1];
  }
  bool touched = false;
  const uint64_t list = g->save_scene_widget[1];
  if (member_list_state(g->save_scene_state) && list != 0) {
    s.call(MenuWidget_Update, {list});
    touched = guest_ptr<MenuWidget>(list)->touched != 0;
  }
  // A touch taken by the list widget is not passed on to the menu, so one finger can't move both.
  if (!touched) s.call(MenuClass_MoveWidget, {menu_of(self)});
  if (game_of(self)->save_scene_state > 52) return;
  s.run_state();
}

GUEST_NAMED(GameClass_StartEndSaveScene, "GameClass::StartEndSaveScene()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  GameClass* g = game_of(self);
  // With the menu open behind it the scene closes at once. Otherwise the closing fade starts, and
  // SaveSceneExec calls EndSaveScene when it is over.
  if (g->menu.is_open != 0) {
    call_args(frame, ctx, GameClass_EndSaveScene, {self});
  } else {
    const int32_t* out = role_ints(TopRole::kSaveSceneFadeOutStart);
    g->save_scene_phase = out[0];
    g->save_scene_frame = out[1];
  }
  g = game_of(self);
  // The key press that closed the scene is wiped, so that the code running next does not take it
  // as its own input.
  g->key_state = g->key_trigger = g->key_repeat = g->key_repeat_base = 0;
}

GUEST_NAMED(GameClass_EndSaveScene, "GameClass::EndSaveScene()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  // Images are released first, then each widget is finalized, destroyed and freed. Its pointer is
  // set to 0 at once, so a second call skips it and does not free it twice.
  call_args(frame, ctx, GameClass_ReleaseSaveSceneSlotImageAll, {self});
  for (int k = 0; k < 2; ++k) {
    ctx->x[20] = game_of(self)->save_scene_widget[k];
    if (ctx->x[20] == 0) continue;
    call_args(frame, ctx, MenuWidget_Finalize, {ctx->x[20]});
    call_args(frame, ctx, MenuWidget_dtor, {ctx->x[20]});
    call_args(frame, ctx, operator_delete, {ctx->x[20]});
    game_of(self)->save_scene_widget[k] = 0;
  }
  call_args(frame, ctx, MenuClass_InitWidget, {menu_of(self), 1});
  game_of(self)->save_scene_open = 0;
}

// Whether the save scene is open.
GUEST_NAMED(GameClass_IsSaveSceneExec, "GameClass::IsSaveSceneExec()") {
  guest_return_bool(ctx, guest_ptr<GameClass>(guest_pointer(ctx, 0))->save_scene_open != 0);
}

// 0 until the player backs out of the list, then 1. The value stays readable after the scene has
// closed, until InitSaveScene resets it.
GUEST_NAMED(GameClass_GetSaveSceneResultCode, "GameClass::GetSaveSceneResultCode()") {
  guest_return_int(ctx, game_of(guest_pointer(ctx, 0))->save_scene_result_code);
}

// The slot chosen last, 0 to 14, or kSlots when the scene was opened for the suspend record.
GUEST_NAMED(GameClass_GetSaveSceneCursor, "GameClass::GetSaveSceneCursor()") {
  guest_return_int(ctx, game_of(guest_pointer(ctx, 0))->save_scene_cursor);
}

// Shows the chapter prompt without opening the scene. This also leaves kChapterPrompt as the
// requested state, which InitSaveScene resets when the scene starts.
GUEST_NAMED(GameClass_StartStorySaveDialog, "GameClass::StartStorySaveDialog()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  Scene{frame, ctx, ctx->x[19]}.chapter_prompt();
}

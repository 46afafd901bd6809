// The game object's shared modal dialog (a message tapped away, or a yes/no
// question with two buttons) and its small number input.
//
// Safe forms: the number input uses its digit count within 0-8, the digits
// it holds; opening a dialog over an open yes/no dialog releases the old
// buttons first.
#include <algorithm>
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/draw_fields.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/math/math_helpers.guest.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using draw::word;
using engine::call_args;
using engine::call_args_stack;

namespace {

GameClass* game_of(uint64_t self) { return game_at(self); }

// StartDialog makes buttons for kDialogYesNo alone, and DialogExec accepts the decide keys or a
// tap for kDialogMessage alone.
enum : int32_t { kDialogMessage = 0, kDialogYesNo = 1 };
// DialogExec handles one state per call: the first call only moves on to waiting, later calls read
// input, and the call after an answer closes the dialog.
enum : int32_t { kStateOpened = 0, kStateWaiting = 1, kStateClosing = 2 };
constexpr int32_t kResultYes = 100, kResultNo = 101;
// Each id is used twice: as the index of the caption in the system messages and as the id the
// widget reports when the button is chosen.
constexpr int32_t kYesId = 1, kNoId = 2;
constexpr int32_t kDialogButtonKind = 3;
constexpr uint32_t kDecideKeys = 0x100020, kBackKey = 0x400000;
constexpr int32_t kCloseSound = 1;
constexpr int32_t kWrapWidth = 617, kScreenWidth = 640;
constexpr uint32_t kDimColour = 128, kWhite = 0xFFFFFFFF, kRed = 0xFF0000FF;
constexpr int32_t kTapMarkCell = 149;

// The number input's keys.
constexpr uint32_t kInputDecide = 0x100000 | 0x200000, kInputBack = 0x400000;
constexpr uint32_t kCursorLeft = 0x10000, kCursorRight = 0x40000, kDigitUp = 0x20000, kDigitDown = 0x80000;
constexpr uint32_t kRestoreKey = 0x800;
// Indexed by digit number, with the ones digit at 0. Eight digits add up to at most 99999999,
// which fits in an int32_t.
constexpr int32_t kPowers[kInputDialogDigits] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// Finalizes, destroys and deletes the yes/no buttons' widget, if any.
void release_widget(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // A message dialog has no widget, so 0 is an ordinary case here.
  const uint64_t w = game_of(self)->dialog_widget;
  if (w == 0) return;
  call_args(frame, ctx, MenuWidget_Finalize, {w});
  call_args(frame, ctx, MenuWidget_dtor, {w});
  engine::call_delete(frame, ctx, w);
  // Clearing the field keeps a later close or StartDialog from deleting the same widget again, and
  // it makes DialogExec and DialogDraw skip the buttons.
  game_of(self)->dialog_widget = 0;
}

// Leaves the state, the result, the title and the message as they are. The result can therefore be
// read after the close, and the two strings stay allocated until the next StartDialog frees them.
void close_dialog(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  game_of(self)->dialog_open = 0;
  release_widget(frame, ctx, self);
}

// A dialog button of the button table, added to the widget.
void add_button(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t widget, int32_t id, int32_t x) {
  // The caption comes from the message table under the button's own id, so a new button id also
  // needs a matching string there.
  const uint64_t caption = table_string(game_of(self)->system_messages, id);
  const uint64_t b = engine::call_new(frame, ctx, sizeof(JobsMenuButton));
  // The first eight arguments go in registers and the ninth, 40, goes on the stack, so the order
  // and the split must match the constructor.
  call_args_stack(frame, ctx, JobsMenuButton_ctor,
                  {b, word(kDialogButtonKind), word(id), word(-1), caption, word(x), 204, 152}, {40});
  // The pair supplies the click sound and the window alpha for both buttons. SetDialogSelectSE can
  // later replace the sound of the yes button.
  const int32_t* pair = guest_ptr<const int32_t>(top_role(TopRole::kDialogButtonPair));
  guest_ptr<JobsMenuButton>(b)->click_sound = pair[0];
  guest_ptr<JobsMenuButton>(b)->window_alpha = pair[1];
  call_args(frame, ctx, MenuWidget_AddItem, {widget, b});
}

// Digit k of value: (value / 10^k) mod 10, truncating.
void split_value(InputDialogRecord& in) {
  // For 1234 the digits from index 0 are 4, 3, 2, 1, 0, 0, 0, 0. Anything above the eighth digit
  // is dropped, so 123456789 is held as 23456789.
  for (int32_t k = 0; k < kInputDialogDigits; ++k) in.digit[k] = arm::rem(arm::div(in.value, kPowers[k]), 10);
}

// The digit count as used: 0-8.
int32_t used_digits(const InputDialogRecord& in) { return std::clamp(in.digits, 0, kInputDialogDigits); }

}  // namespace

// x1 type, x2 title, x3 message (each may be null), w4 and w5 unused, w6 dim.
GUEST_NAMED(GameClass_StartDialog, "GameClass::StartDialog(int, char const*, char const*, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22).x(23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 2);
  ctx->x[21] = guest_pointer(ctx, 3);
  ctx->x[22] = guest_uint(ctx, 1);
  ctx->x[23] = guest_uint(ctx, 6) & 0xff;
  const uint64_t self = ctx->x[19];
  GameClass* g = game_of(self);
  // All the state is reset here, so a dialog opened over another one starts again from the opened
  // state.
  g->dialog_type = static_cast<int32_t>(ctx->x[22]);
  g->dialog_open = 1;
  g->dialog_remain = 0;
  g->dialog_state = kStateOpened;
  // The old strings are freed and their fields cleared first, so a null title or message leaves
  // the field at 0 and DialogDraw leaves that text out.
  if (g->dialog_title != 0) engine::call_game_free(frame, ctx, game_of(self)->dialog_title);
  game_of(self)->dialog_title = 0;
  if (game_of(self)->dialog_message != 0) engine::call_game_free(frame, ctx, game_of(self)->dialog_message);
  game_of(self)->dialog_message = 0;
  // Both copies are allocated under memory list type 1. The reset after them must stay paired with
  // this call, or later allocations would run under the wrong type.
  call_args(frame, ctx, App_setMemoryListType, {game_of(self)->app, 1});
  if (ctx->x[20] != 0) game_of(self)->dialog_title = engine::call_game_strdup(frame, ctx, ctx->x[20]);
  if (ctx->x[21] != 0) game_of(self)->dialog_message = engine::call_game_strdup(frame, ctx, ctx->x[21]);
  call_args(frame, ctx, App_resetMemoryListType, {game_of(self)->app});
  g = game_of(self);
  g->dialog_dim = ctx->x[23] != 0 ? 1 : 0;
  // The result starts as yes, so 100 read while the dialog is open does not mean that the player
  // has answered. CloseDialog on an unanswered dialog also leaves 100.
  g->dialog_result = kResultYes;
  // Done for every type: a message opened over a question must not keep the question's buttons,
  // because DialogExec and DialogDraw go by the widget field rather than by the type when they
  // handle them.
  release_widget(frame, ctx, self);
  if (static_cast<int32_t>(ctx->x[22]) != kDialogYesNo) return;
  const uint64_t w = engine::call_new(frame, ctx, sizeof(MenuWidget));
  call_args(frame, ctx, MenuWidget_ctor, {w});
  call_args(frame, ctx, MenuWidget_Initialize, {w});
  game_of(self)->dialog_widget = w;
  add_button(frame, ctx, self, w, kYesId, 136);
  add_button(frame, ctx, self, w, kNoId, 352);
}

GUEST_FUNCTION(GameClass_DialogExec, 0x3d9ba8, "GameClass::DialogExec()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  // Opening uses up one call without looking at input, so a key trigger still set from the frame
  // that opened the dialog does not answer it in that call.
  switch (game_of(self)->dialog_state) {
    case kStateOpened:
      game_of(self)->dialog_state = kStateWaiting;
      return;
    case kStateWaiting:
      break;
    case kStateClosing:
      // Closing happens one call after the answer. IsDialogExec therefore stays true for that call
      // although the result is already set. A further call finds no widget and changes nothing.
      close_dialog(frame, ctx, self);
      return;
    default:
      return;
  }
  if (const uint64_t w = game_of(self)->dialog_widget; w != 0) {
    call_args(frame, ctx, MenuWidget_Update, {w});
    const MenuWidget* mw = guest_ptr<MenuWidget>(w);
    // A choice made on the widget comes before the back key, which is looked at only when the
    // update reports no choice.
    if (mw->result_kind == 1) {
      if (mw->result_id == kYesId) {
        game_of(self)->dialog_result = kResultYes;
        game_of(self)->dialog_state = kStateClosing;
      } else if (mw->result_id == kNoId) {
        game_of(self)->dialog_result = kResultNo;
        game_of(self)->dialog_state = kStateClosing;
      }
      // Clears the selection once it has been read, whichever id it had, so that the same choice
      // is not seen again.
      call_args(frame, ctx, MenuWidget_ResetSelectState, {game_of(self)->dialog_widget});
    } else if ((game_of(self)->key_trigger & kBackKey) != 0) {
      game_of(self)->dialog_result = kResultNo;
      game_of(self)->dialog_state = kStateClosing;
      return;
    }
  }
  // A question ends here: the decide keys reach it only through its widget, and a tap beside the
  // buttons does not close it.
  if (game_of(self)->dialog_type != kDialogMessage) return;
  bool close = (game_of(self)->key_trigger & kDecideKeys) != 0;
  if (!close) {
    const uint64_t touch = call_args(frame, ctx, GetTouchInfo, {});
    // The first touch slot's release counts, not its press. The touch record may be null, and then
    // only the keys can close the message.
    close = touch != 0 && guest_ptr<KelTouchPanel>(touch)->release[0];
  }
  if (!close) return;
  game_of(self)->dialog_result = kResultYes;
  // The message type has no button with a click sound, so its closing sound is reserved here.
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {game_field(self, &GameClass::sound_ctrl), word(kCloseSound)});
  game_of(self)->dialog_state = kStateClosing;
}

// The window, title and message on the game's graphics object, the buttons
// on g; the tap mark of the message type moves up by 2 for 8 of every 16
// frame counts.
GUEST_NAMED(GameClass_DialogDraw, "GameClass::DialogDraw(KelGraphics3D*)") {
  // The extra 16 bytes of the frame hold the tap mark's position, which is passed by guest address
  // further down.
  GuestFrame frame(ctx, kPlace, 32 + 16, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19];
  // The narrower limit applies while this dialog draws its text and is put back to the screen
  // width at the end. A return added in between would leave 617 in force for later drawing.
  game_of(self)->line_width_limit = kWrapWidth;
  if (game_of(self)->dialog_dim != 0) {
    call_args(frame, ctx, GameClass_setColor, {self, kDimColour});
    // Starts one unit outside the screen and ends one beyond it, from -1 to 641 across, so no
    // undimmed edge is left.
    call_args(frame, ctx, GameClass_fillRect, {self, word(-1), word(-1), 642, 386});
  }
  call_args(frame, ctx, GameClass_DrawWindow, {self, game_of(self)->graphics, 96, 96, 448, 160, 255});
  call_args(frame, ctx, GameClass_setColor, {self, kWhite});
  if (const uint64_t title = game_of(self)->dialog_title; title != 0) {
    const int32_t w = static_cast<int32_t>(call_args(frame, ctx, GameClass_stringWidth, {self, title}));
    // Centres the title on x 320: a width of 101 gives 320 - 50 = 270.
    call_args(frame, ctx, GameClass_drawString, {self, game_of(self)->dialog_title, word(arm::sub(320, w >> 1)), 112});
  }
  const bool titled = game_of(self)->dialog_title != 0;
  // The text of a question sits 32 higher than that of a message to leave room for the buttons at
  // y 204. Without a title either one moves up by another 16.
  const int32_t y = game_of(self)->dialog_type == kDialogYesNo ? (titled ? 160 : 144) : (titled ? 192 : 176);
  if (const uint64_t message = game_of(self)->dialog_message; message != 0)
    call_args(frame, ctx, GameClass_DrawStringMultiLine,
              {self, game_of(self)->graphics, message, 320, word(y), 18, 432});
  if (const uint64_t w = game_of(self)->dialog_widget; w != 0) call_args(frame, ctx, MenuWidget_Draw, {w, ctx->x[20]});
  if (game_of(self)->dialog_type != kDialogYesNo) {
    // Bit 3 of the frame counter becomes 0 or 2: counts 0 to 7 give 227, counts 8 to 15 give 225.
    // The XOR subtracts only because bit 1 of 227 is set; with a base such as 228 the mark would
    // move down instead.
    const int32_t mark_y = 227 ^ ((game_of(self)->frame_counter >> 2) & 2);
    const uint64_t at = frame.local(0);
    guest_write<vector3>(at, {491.0f, static_cast<float>(mark_y), 0.0f});
    call_args(frame, ctx, KelAnmData_DrawUVData,
              {draw::ui_anm_data(self), game_of(self)->graphics, draw::ui_textures(self), word(kTapMarkCell), at, 9, 0,
               word(-1)});
  }
  game_of(self)->line_width_limit = kScreenWidth;
}

GUEST_NAMED(GameClass_IsDialogExec, "GameClass::IsDialogExec()") {
  // True from StartDialog until the close has run, including the closing state. Callers can wait
  // for false and then read the result.
  guest_return_bool(ctx, game_of(guest_pointer(ctx, 0))->dialog_open != 0);
}

GUEST_NAMED(GameClass_GetDialogResult, "GameClass::GetDialogResult()") {
  guest_return_int(ctx, game_of(guest_pointer(ctx, 0))->dialog_result);
}

GUEST_NAMED(GameClass_SetRemainDialog, "GameClass::SetRemainDialog(bool)") {
  // Only the low byte of the argument counts. StartDialog clears the flag, so it has to be set
  // after the dialog is opened.
  game_of(guest_pointer(ctx, 0))->dialog_remain = (guest_uint(ctx, 1) & 0xff) != 0 ? 1 : 0;
}

// The press sound of the yes button.
GUEST_NAMED(GameClass_SetDialogSelectSE, "GameClass::SetDialogSelectSE(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  // The sound number is kept in x19 because the call to MenuWidget_GetItem may overwrite the
  // argument registers.
  ctx->x[19] = guest_uint(ctx, 1);
  // Works only after a yes/no dialog has been opened; without a widget the call does nothing. The
  // next StartDialog builds new buttons with the table's sound again.
  const uint64_t w = game_of(guest_pointer(ctx, 0))->dialog_widget;
  if (w == 0) return;
  const uint64_t b = call_args(frame, ctx, MenuWidget_GetItem, {w, word(kYesId)});
  if (b != 0) guest_ptr<JobsMenuButton>(b)->click_sound = static_cast<int32_t>(ctx->x[19]);
}

// StartDialog without dimming; true.
GUEST_NAMED(GameClass_OpenDialog, "GameClass::OpenDialog(int, char const*, char const*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Only the dim argument is set. The caller's other arguments are still in their registers and
  // pass straight through, so no other call may come before StartDialog.
  guest_set_word(ctx, 6, 0);
  frame.call(GameClass_StartDialog);
  guest_return_bool(ctx, true);
}

// Closes at once; the result stays as it is.
GUEST_NAMED(GameClass_CloseDialog, "GameClass::CloseDialog()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  // Skips the closing state, so IsDialogExec is false as soon as this returns.
  close_dialog(frame, ctx, ctx->x[19]);
}

// ---- The number input ----------------------------------------------------------------

// x1 value, x2 limit, x3 param, x4 digits; true.
GUEST_NAMED(GameClass_StartInputDialog, "GameClass::StartInputDialog(int, int, int, int)") {
  InputDialogRecord& in = game_of(guest_pointer(ctx, 0))->input_dialog;
  in.open = 1;
  in.decided = 0;
  in.value = guest_int(ctx, 1);
  in.limit = guest_int(ctx, 2);
  in.param = guest_int(ctx, 3);
  // Stored as given and limited to 0-8 only where it is used. The cursor below starts on the ones
  // digit.
  in.digits = guest_int(ctx, 4);
  in.cursor = 0;
  // Must follow the assignment of the value, from which the digits are made.
  split_value(in);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(GameClass_InitInputDialogValue, "GameClass::InitInputDialogValue()") {
  // Edits change only the digits and never the stored value, so splitting it again brings back the
  // number the input was opened with.
  split_value(game_of(guest_pointer(ctx, 0))->input_dialog);
}

GUEST_NAMED(GameClass_EndInputDialog, "GameClass::EndInputDialog()") {
  // The digits and the decided flag are kept, so the entered number can still be read afterwards.
  game_of(guest_pointer(ctx, 0))->input_dialog.open = 0;
}

// All eight digits, whatever the digit count; the limit changes nothing.
GUEST_NAMED(GameClass_GetInputDialogValue, "GameClass::GetInputDialogValue()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const InputDialogRecord& in = game_of(ctx->x[19])->input_dialog;
  int32_t value = 0;
  // Digits above the digit count still take part: 12345 opened with three digits shows 345 but
  // reads back as 12345 if nothing is edited.
  for (int32_t k = 0; k < kInputDialogDigits; ++k) value = arm::add(value, arm::mul(in.digit[k], kPowers[k]));
  ctx->x[20] = static_cast<uint32_t>(value);
  // With value 500 and limit 99 the maximum is 500 and the minimum of 500 and 500 is 500; with
  // limit 999 it is the minimum of 500 and 999, again 500. The return value is what MATH_MIN
  // leaves in the return register.
  const uint64_t upper = call_args(frame, ctx, MATH_MAX, {word(game_of(ctx->x[19])->input_dialog.limit), ctx->x[20]});
  call_args(frame, ctx, MATH_MIN, {ctx->x[20], upper & 0xffffffffu});
}

GUEST_NAMED(GameClass_InputDialogExec, "GameClass::InputDialogExec()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  const int32_t* soft = guest_ptr<const int32_t>(top_role(TopRole::kInputSoftButtons));
  call_args(frame, ctx, GameClass_ReserveSoft, {self, word(soft[0]), word(soft[1])});
  ctx->x[20] = call_args(frame, ctx, GameClass_GetKeyStateIndex, {self}) & 0xffffffffu;
  // The digit to store at the cursor, with -1 for none. The up and down keys below replace it.
  int32_t store = static_cast<int32_t>(ctx->x[20]);
  GameClass* g = game_of(self);
  InputDialogRecord& in = g->input_dialog;
  const int32_t digits = used_digits(in);
  // One branch runs per call, in this order, so decide wins over back, and both win over moving
  // the cursor or changing a digit.
  if ((g->key_trigger & kInputDecide) != 0) {
    in.open = 0;
    in.decided = 1;
  } else if ((g->key_trigger & kInputBack) != 0) {
    // Back drops the edits and leaves the decided flag at 0, which is how a caller tells it from a
    // decision.
    split_value(in);
    in.open = 0;
  } else if ((g->key_repeat & kCursorLeft) != 0) {
    // Digit 0 is the rightmost, so left means one index up, wrapping at the end: with three
    // digits, 2 goes to 0. With no digits the cursor stays at 0.
    in.cursor = digits == 0 ? 0 : arm::rem(arm::add(in.cursor, 1), digits);
  } else if ((g->key_repeat & kCursorRight) != 0) {
    // Adding the digit count first keeps the truncating remainder from going negative: with three
    // digits, cursor 0 gives (0 + 3 - 1) mod 3 = 2.
    in.cursor = digits == 0 ? 0 : arm::rem(arm::sub(arm::add(in.cursor, digits), 1), digits);
  } else if ((g->key_repeat & kDigitUp) != 0) {
    // Wraps from 9 to 0 without a carry into the next digit.
    store = arm::rem(arm::add(in.digit[in.cursor], 1), 10);
  } else if ((g->key_repeat & kDigitDown) != 0) {
    // Adding 9 is one step down modulo 10: 5 gives 14 and then 4, and 0 gives 9.
    store = arm::rem(arm::add(in.digit[in.cursor], 9), 10);
  } else if ((g->key_trigger & kRestoreKey) != 0) {
    split_value(in);
    guest_return_bool(ctx, true);
    // Returns before the store, so a digit key pressed in the same call cannot overwrite the
    // restored digits.
    return;
  }
  // Runs after the cursor has moved, so a digit key pressed together with left or right lands on
  // the new position. The clamp keeps each stored digit a single decimal.
  if (store != -1) in.digit[in.cursor] = std::clamp(store, 0, 9);
  guest_return_bool(ctx, true);
}

// The digits from the ones on the right, the one under the cursor over a
// red shadow.
GUEST_NAMED(GameClass_InputDialogDraw, "GameClass::InputDialogDraw()") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  call_args(frame, ctx, GameClass_DrawWindow, {self, game_of(self)->graphics, 260, 180, 120, 24, 255});
  for (ctx->x[20] = 0; static_cast<int32_t>(ctx->x[20]) < used_digits(game_of(self)->input_dialog); ++ctx->x[20]) {
    const int32_t k = static_cast<int32_t>(ctx->x[20]);
    const InputDialogRecord& in = game_of(self)->input_dialog;
    ctx->x[21] =
        call_args(frame, ctx, GameClass_sprintf, {self, top_role(TopRole::kInputDigitFormat), word(in.digit[k])});
    // Each digit is 8 units wide and higher digits go further left: digit 0 at x 368, digit 7 at
    // 312.
    ctx->x[22] = word(arm::sub(368, arm::mul(8, k)));
    const int32_t x = static_cast<int32_t>(ctx->x[22]);
    // Three red copies, shifted right, down and both, are drawn first so that the white digit at y
    // 186 lies on top of them.
    if (game_of(self)->input_dialog.cursor == k) {
      call_args(frame, ctx, GameClass_setColor, {self, kRed});
      call_args(frame, ctx, GameClass_drawString, {self, ctx->x[21], word(x), 187});
      call_args(frame, ctx, GameClass_drawString, {self, ctx->x[21], word(arm::add(x, 1)), 186});
      call_args(frame, ctx, GameClass_drawString, {self, ctx->x[21], word(arm::add(x, 1)), 187});
    }
    // Set for each digit, since the cursor's digit leaves the colour red.
    call_args(frame, ctx, GameClass_setColor, {self, kWhite});
    call_args(frame, ctx, GameClass_drawString, {self, ctx->x[21], word(x), 186});
  }
}

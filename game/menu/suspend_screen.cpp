// The suspend screen, menu mode 9: a yes/no question, the suspend record
// written into the save file, the outcome in a message, and on success the
// wipe to the title. It draws nothing of its own: the dialog runs in the
// menu's place while it is open.
//
// The messages are taken as stored, read within their table.
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/save/save_slots.guest.h"
#include "game/core/save/suspend_record.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/dialog.guest.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/menu_class.h"
#include "game/menu/suspend_screen.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;

constexpr int32_t kQuestion = 39, kWritten = 40, kNotWritten = 41;
constexpr int32_t kYes = 100, kNo = 101, kClosed = 103;
constexpr int32_t kTitleScene = 1;

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
uint64_t stored(int32_t n) { return table_string(game_object()->system_messages, n); }

// A dialog without title: type 1 two buttons, 0 a message only.
void dialog(GuestFrame& frame, GuestContext* ctx, int32_t type, int32_t message, int32_t b) {
  call_args(frame, ctx, GameClass_StartDialog, {game_address(), word(type), 0, stored(message), 101, word(b), 1});
}

}  // namespace

GUEST_NAMED(MenuClass_SuspendFunc, "MenuClass::SuspendFunc()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t gc = ctx->x[20] = game_address();
  switch (menu_of(self)->sub_state) {
    case 0:
      call_args(frame, ctx, GameClass_ReserveSoft, {gc, 9, 1});
      dialog(frame, ctx, 1, kQuestion, 2);
      call_args(frame, ctx, GameClass_SetRemainDialog, {gc, 1});
      call_args(frame, ctx, GameClass_SetDialogSelectSE, {gc, 0});
      menu_of(self)->sub_state = 1;
      call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
      break;
    case 1: {
      const int32_t r = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetDialogResult, {gc}));
      if (r == kNo || r == kClosed) {
        call_args(frame, ctx, GameClass_SetRemainDialog, {gc, 0});
        menu_of(self)->next_mode = kMenuMain;
      } else if (r == kYes) {
        const bool ok = (call_args(frame, ctx, GameClass_SaveSuspendData, {gc}) & 0xff) != 0;
        if (ok) {
          call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), 2});
          dialog(frame, ctx, 0, kWritten, 0);
          call_args(frame, ctx, GameClass_SetRemainDialog, {gc, 1});
          menu_of(self)->sub_state = 2;
          call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
        } else {
          call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), 3});
          dialog(frame, ctx, 0, kNotWritten, 2);
          menu_of(self)->next_mode = kMenuMain;
        }
      }
      break;
    }
    case 2:
      call_args(frame, ctx, SoundCtrlClass_ReserveBGM, {sound(), 0, 0});
      call_args(frame, ctx, GameClass_LoadSaveInfo, {gc});
      call_args(frame, ctx, GameClass_SetWipe, {gc, kTitleScene, 0, 0});
      break;
    default:
      break;
  }
  guest_return_int(ctx, 0);
}

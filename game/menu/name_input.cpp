// The name-input screen, menu mode 15: the name being edited with its
// caption and the member's picture, the platform's text entry opened by a
// tap, a reset button that puts back a given text and an OK button that
// stores the name.
//
// The reset text and the caption reach the screen as frame-temporary texts,
// so it keeps copies of them in the menu's memory list 6, which the menu's
// end frees. The edited name holds 36 bytes, cut at a whole UTF-8 character.
//
// Bad input: an entered text of six characters or fewer that does not fit
// the 36 bytes is refused like a seventh character; a reset text too long
// for the field is cut like the set-up's text; OK for a member record
// outside 0-23 is refused with the refusal sound and stores nothing.
//
// The controller look hooks the step after the touch-release flag is read
// (w8), and the step reads the flag again from the register, so that the
// hook may open or suppress the text entry.
#include <cstddef>
#include <iterator>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/data/utf8_fit.h"
#include "game/core/draw/layout.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/text/local_strings.guest.h"
#include "game/engine/text/text_input.guest.h"
#include "game/engine/text/text_input.h"
#include "game/menu/menu_class.h"
#include "game/menu/menu_layout.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/name_input.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;

namespace {

constexpr int32_t kMenuMemoryList = 6;
constexpr int32_t kReset = 354, kOk = 355;
constexpr int32_t kNameCharacters = 6;
// The game's one text-entry object pointer, a variable of the library.
constexpr uint64_t kTextInputControl = 0x465280;
// The controller look's site after the touch-release flag is read.
constexpr uint64_t kReleaseSite = 0x401d8c;
// Layout entries: the screen's frame, the caption's two, the one drawn
// before the picture, the picture and the name field.
constexpr int32_t kFrame = 347, kCaption = 349, kCaptionEnd = 350, kPanel = 353, kPicture = 351, kNameField = 352;
constexpr int32_t kLeftMiddle = 17;  // DrawString: from x, centred on y

MenuClass* menu_of(uint64_t self) { return guest_ptr<MenuClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
uint64_t control_slot() { return guest_image_addr(kTextInputControl); }

void effect(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}

// Back to waiting for a tap, with the widgets of that sub-state.
void wait_for_tap(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  menu_of(self)->sub_state = 0;
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
}

// The entered text, when it is at most six characters and fits the field.
void take_entered(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t text) {
  if (text == 0) return;
  if (static_cast<int32_t>(call_args(frame, ctx, Length_MLS, {text})) > kNameCharacters) return;
  if (engine::call_strlen(frame, ctx, text) >= sizeof(MenuClass::name_input_text)) return;
  engine::call_strcpy(frame, ctx, guest_addr(menu_of(self)->name_input_text), text);
}

// Sub-state 1: the entry runs until it reports its end; then its text is
// taken and the object goes.
void step_entry(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t control = ctx->x[20] = guest_read<uint64_t>(control_slot());
  if (control == 0) {
    wait_for_tap(frame, ctx, self);
    return;
  }
  call_args(frame, ctx, KelTextInputControl_Update, {control});
  if ((call_args(frame, ctx, KelTextInputControl_IsEndInput, {ctx->x[20]}) & 0xff) == 0) return;
  take_entered(frame, ctx, self, call_args(frame, ctx, KelTextInputControl_GetText, {ctx->x[20]}));
  call_args(frame, ctx, KelTextInputControl_EndInput, {ctx->x[20]});
  call_args(frame, ctx, KelTextInputControl_Finalize, {ctx->x[20]});
  call_args(frame, ctx, operator_delete, {ctx->x[20]});
  guest_write<uint64_t>(control_slot(), 0);
  wait_for_tap(frame, ctx, self);
}

// OK: the name into the member record, unless it is empty or the record
// is not one of the 24.
uint32_t store_name(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const MenuClass* m = menu_of(self);
  const int32_t member = m->name_input_member;
  if (m->name_input_text[0] == 0 || member < 0 || member >= kMemberRecords) {
    effect(frame, ctx, 3);
    return 0;
  }
  effect(frame, ctx, 2);
  engine::call_strcpy(frame, ctx, guest_addr(game_object()->members[menu_of(self)->name_input_member].name),
                      guest_addr(menu_of(self)->name_input_text));
  return 1;
}

// Sub-state 0: the buttons, else a release of touch 0 opens the entry.
uint32_t step_waiting(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t tap = menu_of(self)->release_id;
  if (tap == kReset) {
    effect(frame, ctx, 1);
    MenuClass* m = menu_of(self);
    if (m->name_input_reset != 0)
      utf8_copy_fit(guest_addr(m->name_input_text), m->name_input_reset,
                    static_cast<int32_t>(sizeof(m->name_input_text)));
    else
      m->name_input_text[0] = 0;
    return 0;
  }
  if (tap == kOk) return store_name(frame, ctx, self);
  const KelTouchPanel* touch = guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}));
  guest_set_word(ctx, 8, touch->release[0] ? 1 : 0);
  HOOK_OBSERVE(ctx, ctrlui_hook, kReleaseSite);
  if ((guest_uint(ctx, 8) & 0xff) == 0) return 0;
  const uint64_t control = ctx->x[20] = call_args(frame, ctx, operator_new, {sizeof(KelTextInputControl)});
  engine::call_memset(frame, ctx, control, 0, sizeof(KelTextInputControl));
  guest_write<uint64_t>(control_slot(), ctx->x[20]);
  call_args(frame, ctx, KelTextInputControl_StartInput,
            {ctx->x[20], guest_addr(menu_of(self)->name_input_text), word(kNameCharacters)});
  menu_of(self)->sub_state = 1;
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
  return 0;
}

}  // namespace

GUEST_NAMED(MenuClass_Set_NameInputData,
            "MenuClass::Set_NameInputData(char const*, char const*, int, int, char const*)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  MenuClass* m = guest_ptr<MenuClass>(ctx->x[19]);
  const uint64_t text = guest_pointer(ctx, 1);
  if (text != 0)
    utf8_copy_fit(guest_addr(m->name_input_text), text, static_cast<int32_t>(sizeof(m->name_input_text)));
  else
    m->name_input_text[0] = 0;
  m->name_input_member = guest_int(ctx, 3);
  m->name_input_param = guest_int(ctx, 4);
  ctx->x[20] = guest_pointer(ctx, 2);
  ctx->x[21] = guest_pointer(ctx, 5);
  call_args(frame, ctx, App_setMemoryListType, {app_address(), kMenuMemoryList});
  const uint64_t reset = ctx->x[20] != 0 ? call_args(frame, ctx, STRDUP_, {ctx->x[20]}) : 0;
  guest_ptr<MenuClass>(ctx->x[19])->name_input_reset = reset;
  const uint64_t caption = ctx->x[21] != 0 ? call_args(frame, ctx, STRDUP_, {ctx->x[21]}) : 0;
  guest_ptr<MenuClass>(ctx->x[19])->name_input_caption = caption;
  call_args(frame, ctx, App_resetMemoryListType, {app_address()});
}

GUEST_NAMED(MenuClass_NameInputFunc, "MenuClass::NameInputFunc()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  uint32_t result = 0;
  switch (menu_of(self)->sub_state) {
    case 0:
      result = step_waiting(frame, ctx, self);
      break;
    case 1:
      step_entry(frame, ctx, self);
      break;
    default:
      break;
  }
  guest_return_int(ctx, static_cast<int32_t>(result));
}

GUEST_NAMED(MenuClass_DrawNameInput, "MenuClass::DrawNameInput(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t g = ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t gc = game_address();
  call_args(frame, ctx, GameClass_DrawMenuBG, {gc, g});
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc, kFrame, 0, 0});
  call_args(frame, ctx, GameClass_SetColor_int, {gc, word(-1)});
  call_args(frame, ctx, GameClass_SetUserMessage, {gc, 0, menu_of(self)->name_input_caption});
  call_args(frame, ctx, GameClass_DrawLayoutDataList, {gc, kCaption, kCaptionEnd, 0, 0});
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc, kPanel, 0, 0});
  call_args(frame, ctx, GameClass_SetUserAnimation, {gc, 0, menu_of(self)->anm_ctrl[0]});
  call_args(frame, ctx, GameClass_DrawLayoutData_graphics, {gc, kPicture, 0, 0});
  const menu::Rect r = menu::layout_rect(frame, ctx, kNameField);
  call_args(frame, ctx, GameClass_FillRect, {gc, word(r.x), word(arm::add(r.y, r.h)), word(r.w), 1});
  guest_ptr<KelGraphics3D>(g)->color = 0xFFFFFFFFu;
  call_args(frame, ctx, KelGraphics3D_DrawString,
            {g, guest_addr(menu_of(self)->name_input_text), word(r.x), word(arm::add(r.y, arm::div(r.h, 2))),
             word(kLeftMiddle)});
  call_args(frame, ctx, MenuClass_DrawWidget, {self, g});
}

// Not called by the game's own code. An index outside the 24 controls or a
// control not made draws nothing.
GUEST_NAMED(MenuClass_DrawAnmCtrl, "MenuClass::DrawAnmCtrl(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t i = guest_int(ctx, 1), x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  if (i < 0 || i >= static_cast<int32_t>(std::size(menu_of(self)->anm_ctrl))) return;
  const uint64_t anm = menu_of(self)->anm_ctrl[i];
  if (anm == 0) return;
  KelAnmCtrl* a = guest_ptr<KelAnmCtrl>(anm);
  a->position.x = static_cast<float>(arm::add(x, 8));
  a->position.y = static_cast<float>(arm::add(y, 12));
  call_args(frame, ctx, GameClass_DrawAnime, {game_address(), anm});
}

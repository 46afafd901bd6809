// The field's system menu: hiding the menu and save buttons and releasing
// the on-screen controls when an event, a choice or a mode change takes
// over.
#include "game/field/system_menu.h"

#include "game/core/top/app.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_class.h"
#include "game/field/system_menu.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

// Turns a guest address into the field object; the resets call it again for each field they touch
// rather than keeping the pointer across calls.
FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

// Clears the latch of touch 0, so a tap made before the reset is not read again as a fresh one
// afterwards.
void disarm_tap(GuestFrame& frame, GuestContext* ctx) {
  guest_ptr<KelTouchPanel>(call_args(frame, ctx, GetTouchInfo, {}))->latched[0] = false;
}

}  // namespace

// A button hidden: switched off, its window and caption transparent.
void hide_button(GuestFrame& frame, GuestContext* ctx, uint64_t button) {
  const uint32_t clear =
      static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor, {game_address(), 255, 255, 255, 0}));
  // The two-byte store clears enabled and the byte after it, visible, together; narrowing it to
  // one byte would leave the button visible.
  guest_write<uint16_t>(button + offsetof(MenuItem, enabled), 0);
  JobsMenuButton* b = guest_ptr<JobsMenuButton>(button);
  b->window_alpha = 0;
  guest_ptr<MenuItem>(button)->text_color = static_cast<int32_t>(clear);
}

// w1 the delay, w2 whether the pending tap is used up.
GUEST_NAMED(FieldClass_ResetSystemMenuButtonState, "FieldClass::ResetSystemMenuButtonState(int, bool)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  // Only the low byte of w2 carries the bool, so the upper bits are masked off before the test
  // below.
  ctx->x[21] = guest_uint(ctx, 2) & 0xff;
  const uint64_t widget = field_of(ctx->x[19])->widget;
  if (widget == 0) return;
  // The selection is dropped only when the menu button holds it; one held by the save button or
  // another item stays.
  if (guest_ptr<MenuWidget>(widget)->active_item == field_of(ctx->x[19])->pad_buttons[0])
    call_args(frame, ctx, MenuWidget_ResetSelectState, {widget});
  hide_button(frame, ctx, field_of(ctx->x[19])->pad_buttons[0]);
  hide_button(frame, ctx, field_of(ctx->x[19])->pad_buttons[1]);
  // Five steps are added to whatever is passed: 0 gives 5, and -3 gives 2.
  field_of(ctx->x[19])->button_delay = static_cast<int32_t>(ctx->x[20]) + 5;
  if (ctx->x[21] != 0) disarm_tap(frame, ctx);
}

GUEST_NAMED(FieldClass_ResetSystemMenuState, "FieldClass::ResetSystemMenuState()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t widget = field_of(ctx->x[19])->widget;
  if (widget == 0) return;
  call_args(frame, ctx, MenuWidget_ResetActiveItem, {widget});
  call_args(frame, ctx, MenuWidget_ResetSelectState, {widget});
  // The field may have no slide pad; the tap is used up either way.
  if (field_of(ctx->x[19])->slide_pad != 0) {
    JobsMenuSlidePad* pad = guest_ptr<JobsMenuSlidePad>(field_of(ctx->x[19])->slide_pad);
    pad->shown = 0;
    pad->slid = 0;
  }
  disarm_tap(frame, ctx);
}

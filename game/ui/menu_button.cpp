// JobsMenuButton, the game's push button: one of twelve looks, an optional
// icon and a caption laid out as one line or as wrapped lines, an optional
// blink and hand cursor. A tap that is not a drag plays its sound, may flip
// its toggle and stores (1, id, 0) in its widget.
#include <algorithm>
#include <cstddef>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/app.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/ui_calls.h"
#include "game/ui/ui_provider.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

namespace {

using namespace ui;
using engine::call_args;
using engine::call_args_stack;

// Hook sites of Draw: around the one-line caption, around the wrapped one,
// and before the hand cursor.
constexpr uint64_t kCaptionLineSite = 0x3ac788;
// Each Done constant lies 4 bytes, one A64 instruction, after its partner, so the pair brackets
// the draw call: registers can be changed at the first site, and the call has returned at the
// second.
constexpr uint64_t kCaptionLineDoneSite = 0x3ac78c;
constexpr uint64_t kCaptionWrappedSite = 0x3ac7ec;
constexpr uint64_t kCaptionDoneSite = 0x3ac7f0;
constexpr uint64_t kCursorSite = 0x3ac854;

// Goes through uint32_t so the upper half of the 64-bit register is zero: -1 becomes
// 0x00000000FFFFFFFF instead of being sign-extended.
uint64_t w32(int32_t v) { return static_cast<uint32_t>(v); }

// The settings the default constructor and Initialize give a button.
void button_defaults(JobsMenuButton* b) {
  // Two adjacent 32-bit values in game data: the kind first, the value 4 bytes after it.
  const uint64_t pair = ui_role(UiRole::kButtonDefaultKindValue);
  b->message_type = 0;
  b->window_alpha = 160;
  // All bytes are 0xFF: opaque white text, and also alpha 255 for the hand cursor, which takes the
  // low byte of this colour.
  item(guest_addr(b))->text_color = -1;
  b->next_icon_when_active = 0;
  b->blink = 0;
  b->highlight_active = 1;
  b->highlight_selected = 0;
  b->kind = guest_read<int32_t>(pair);
  b->value = guest_read<int32_t>(pair + 4);
}

// The constructors with a caption: x1 kind, x2 id, x3 value, x4 caption,
// x5..x7 x, y, w, h at [sp], the click sound at [sp + 8] or 1.
void construct(GuestContext* ctx, GuestNamedPlace* place, bool with_sound) {
  // Every argument is taken before the frame opens: the stack ones are addressed from sp as it is
  // on entry, and the base constructor may overwrite x0 to x7.
  const uint64_t self = guest_pointer(ctx, 0), caption = guest_pointer(ctx, 4);
  const int32_t kind = guest_int(ctx, 1), id = guest_int(ctx, 2), value = guest_int(ctx, 3);
  const int32_t x = guest_int(ctx, 5), y = guest_int(ctx, 6), w = guest_int(ctx, 7);
  const int32_t h = guest_read<int32_t>(ctx->sp);
  const int32_t sound = with_sound ? guest_read<int32_t>(ctx->sp + 8) : 1;
  GuestFrame frame(ctx, place, 16);
  guest_set_pointer(ctx, 0, self);
  frame.call(MenuItem_ctor);
  // Written after the base constructor has run, so the button's table is the one that stays in the
  // object.
  item(self)->vtable = ui_vtable(UiVtable::kJobsMenuButton);
  guest_set_pointer(ctx, 0, self);
  // This is the base Initialize, not the button's own, so the defaults are written out below, with
  // kind and value coming from the caller instead of the game data pair.
  frame.call(MenuItem_Initialize);
  JobsMenuButton* b = button(self);
  b->highlight_selected = 0;
  b->message_type = 0;
  item(self)->text_color = -1;
  item(self)->id = id;
  b->kind = kind;
  b->value = value;
  b->click_sound = sound;
  b->window_alpha = 160;
  b->show_cursor = 0;
  b->next_icon_when_active = 0;
  b->blink = 0;
  b->highlight_active = 1;
  copy_text(frame, ctx, self, caption);
  set_geometry(self, x, y, w, h);
}

// The bordered window (g, 0, 0, W, H, A, style, kind, false).
void border_window(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t g, int32_t w, int32_t h, int32_t alpha,
                   int32_t style, int32_t kind) {
  // The first eight arguments fill x0 to x7; the window kind and the final false go on the stack.
  call_args_stack(frame, ctx, GameClass_DrawBorderWindow, {gc, g, 0, 0, w32(w), w32(h), w32(alpha), w32(style)},
                  {w32(kind), 0});
}

// Icon n at the top-left corner, opaque white.
void corner_icon(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t g, int32_t n) {
  engine::call_args_float(frame, ctx, GameClass_DrawIcon, {gc, g, w32(n), 9, 0, 255, 0xFFFFFF00u}, {0.0f, 0.0f});
}

void draw_line(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t at, vector3 a, vector3 b, uint32_t ca,
               uint32_t cb) {
  // The callee takes the end points by address, so they must lie in guest memory. Each gets a
  // 16-byte slot, which means the caller has to provide 32 bytes at this address.
  guest_write<vector3>(at, a);
  guest_write<vector3>(at + 16, b);
  call_args(frame, ctx, KelGraphics3D_DrawLine_colours, {g, at, at + 16, ca, cb});
}

// The look of the button (x19) by its kind.
void draw_look(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t g, uint64_t scratch) {
  const uint64_t self = ctx->x[19];
  const int32_t kind = button(self)->kind;
  // Kind 0, or any other kind outside the table, draws no background; Draw still goes on to the
  // icon, caption and cursor. The check also keeps the table index below within 0 to 11.
  if (kind < 1 || kind > 12) return;
  const int32_t look = guest_read<int32_t>(ui_role(UiRole::kButtonLooks) + 4ull * static_cast<uint64_t>(kind - 1));
  const MenuItem* m = item(self);
  const JobsMenuButton* b = button(self);
  const int32_t w = arm::f2i(m->w), h = arm::f2i(m->h), alpha = b->window_alpha;
  const bool ha = b->highlight_active != 0;
  // Active wins over toggled: 2 when active, 1 when only toggled, otherwise 0. With
  // highlight_active off the state stays 0 whatever the item does.
  const int32_t state = ha ? (m->active != 0 ? 2 : (m->toggled != 0 ? 1 : 0)) : 0;
  switch (look) {
    case kLookWindow:
      call_args(frame, ctx, GameClass_DrawWindow, {gc, g, 0, 0, w32(w), w32(h), w32(alpha)});
      break;
    case kLookIcons190:
      corner_icon(frame, ctx, gc, g, m->pressed != 0 ? 189 : 190);
      break;
    case kLookBorderSelected: {
      // The owner is tested before it is followed, since a button need not belong to a widget.
      const bool selected = b->highlight_selected != 0 && m->owner != 0 && widget(m->owner)->selected_item == self;
      const bool lit = ha && (m->active != 0 || selected);
      border_window(frame, ctx, gc, g, w, h, alpha, lit ? 2 : 0, 0);
      break;
    }
    case kLookBorderActiveToggled:
      // Here the two states show separately: activity picks the style and the toggle picks the
      // window kind, so a button that is both passes 2 and 2.
      if (ha)
        border_window(frame, ctx, gc, g, w, h, alpha, m->active != 0 ? 2 : 0, m->toggled != 0 ? 2 : 0);
      else
        border_window(frame, ctx, gc, g, w, h, alpha, 0, 0);
      break;
    case kLookUnderline: {
      // Two lines meet in the middle of the bottom row, fading from white at the ends to black at
      // the centre. A 101 by 40 button gives bottom 39, mid 50 and right 100.
      const float bottom = m->h - 1.0f, mid = (m->w - 1.0f) * 0.5f, right = m->w - 1.0f;
      draw_line(frame, ctx, g, scratch, {0.0f, bottom, 0.0f}, {mid, bottom, 0.0f}, 0xFFFFFFFFu, 0x000000FFu);
      draw_line(frame, ctx, g, scratch, {mid, bottom, 0.0f}, {right, bottom, 0.0f}, 0x000000FFu, 0xFFFFFFFFu);
      // The rest of the button is drawn without clipping.
      call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
      break;
    }
    case kLookBorderState:
      border_window(frame, ctx, gc, g, w, h, alpha, state, 0);
      break;
    case kLookSkinnedButton:
      // Active and toggled look the same here, and highlight_active is not consulted. The colour
      // is the ninth argument and so goes on the stack.
      call_args_stack(frame, ctx, GameClass_DrawButton,
                      {gc, g, 0, 0, w32(w), w32(h), w32(alpha), (m->active != 0 || m->toggled != 0) ? 1u : 0u},
                      {0xFFFFFF00u});
      break;
    case kLookBorderStateStyle1:
      border_window(frame, ctx, gc, g, w, h, alpha, state, 1);
      break;
    case kLookIcons8:
      corner_icon(frame, ctx, gc, g, m->pressed != 0 ? 9 : 8);
      break;
    case kLookIcons10:
      corner_icon(frame, ctx, gc, g, m->pressed != 0 ? 11 : 10);
      break;
    case kLookIcons169:
      corner_icon(frame, ctx, gc, g, m->pressed != 0 ? 170 : 169);
      break;
    default:
      break;
  }
}

// The caption of the button (x19) at x: its hook sites see the draw call's
// registers (x2 text, x3 x, x5 alignment) and may change them.
void draw_caption(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t g, int32_t x) {
  const MenuItem* m = item(ctx->x[19]);
  const int32_t type = button(ctx->x[19])->message_type;
  const uint32_t half_h = w32(arm::f2i(m->h * 0.5f));
  call_args(frame, ctx, GameClass_SetColor, {gc, g, w32(m->text_color)});
  m = item(ctx->x[19]);
  // One line, starting at the x worked out by Draw. The registers are loaded by hand and the call
  // made without arguments, because loading them again after the hook would undo its changes.
  if (type == 0) {
    const uint64_t regs[6] = {gc, g, m->text, w32(x), half_h, 17};
    for (int k = 0; k < 6; ++k) guest_set_pointer(ctx, k, regs[k]);
    HOOK_OBSERVE(ctx, enh_text_hook, kCaptionLineSite);
    frame.call(GameClass_DrawString);
    HOOK_OBSERVE(ctx, enh_text_hook, kCaptionLineDoneSite);
    // Leaves early because this path has its own closing site; the one at the end serves the other
    // message types.
    return;
  }
  // Type 1 wraps from the given x. Type 2 ignores that x and uses half the button's width, so a
  // width of 200 puts it at 100 even when an icon is drawn.
  if (type == 1 || type == 2) {
    const bool centred = type == 2;
    const uint64_t regs[7] = {
        gc, g, m->text, centred ? w32(arm::f2i(m->w * 0.5f)) : w32(x), half_h, centred ? 18u : 17u, w32(-1)};
    for (int k = 0; k < 7; ++k) guest_set_pointer(ctx, k, regs[k]);
    HOOK_OBSERVE(ctx, enh_text_hook, kCaptionWrappedSite);
    frame.call(GameClass_DrawStringMultiLine);
  }
  // Also reached by message types other than 0, 1 and 2, which draw no text.
  HOOK_OBSERVE(ctx, enh_text_hook, kCaptionDoneSite);
}

}  // namespace

// A caller of this overload passes only h on the stack, so nothing may be read at [sp + 8]; the
// click sound is 1.
GUEST_NAMED(JobsMenuButton_ctor, "JobsMenuButton::JobsMenuButton(int, int, int, char const*, int, int, int, int)") {
  construct(ctx, kPlace, false);
}

GUEST_NAMED(JobsMenuButton_ctor_sound,
            "JobsMenuButton::JobsMenuButton(int, int, int, char const*, int, int, int, int, int)") {
  construct(ctx, kPlace, true);
}

// The button is held in x19, which calls preserve and the frame restores, because x0 does not
// survive the base constructor.
GUEST_NAMED(JobsMenuButton_ctor_default, "JobsMenuButton::JobsMenuButton()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_ctor);
  item(ctx->x[19])->vtable = ui_vtable(UiVtable::kJobsMenuButton);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  frame.call(MenuItem_Initialize);
  JobsMenuButton* b = button(ctx->x[19]);
  button_defaults(b);
  // Not set by the game's default constructor: given defined values here.
  b->click_sound = 1;
  b->show_cursor = 0;
}

// Reuses a button that is already constructed. Message type, window alpha, text colour, blink and
// highlight flags keep their earlier settings; only the hand cursor is switched off.
GUEST_NAMED(JobsMenuButton_SetButton,
            "JobsMenuButton::SetButton(int, int, int, char const*, int, int, int, int, int)") {
  const uint64_t self = guest_pointer(ctx, 0), caption = guest_pointer(ctx, 4);
  const int32_t kind = guest_int(ctx, 1), id = guest_int(ctx, 2), value = guest_int(ctx, 3);
  const int32_t x = guest_int(ctx, 5), y = guest_int(ctx, 6), w = guest_int(ctx, 7);
  const int32_t h = guest_read<int32_t>(ctx->sp), sound = guest_read<int32_t>(ctx->sp + 8);
  GuestFrame frame(ctx, kPlace, 16);
  JobsMenuButton* b = button(self);
  b->kind = kind;
  item(self)->id = id;
  b->value = value;
  b->click_sound = sound;
  copy_text(frame, ctx, self, caption);
  set_geometry(self, x, y, w, h);
  button(self)->show_cursor = 0;
}

GUEST_NAMED(JobsMenuButton_dtor, "JobsMenuButton::~JobsMenuButton()") {
  finalize_and_destroy(ctx, kPlace, UiVtable::kJobsMenuButton);
}

// A virtual destructor has two entries in the C++ ABI: the one above ends the object's life, while
// this one also releases its memory.
GUEST_NAMED(JobsMenuButton_delete, "JobsMenuButton::~JobsMenuButton() [deleting]") {
  delete_object(ctx, kPlace, JobsMenuButton_dtor);
}

// The base goes first because the defaults also write text_color, a field of the base item. The
// click sound and the cursor flag are not among the defaults set here.
GUEST_NAMED(JobsMenuButton_Initialize, "JobsMenuButton::Initialize()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  frame.call(MenuItem_Initialize);
  button_defaults(button(ctx->x[19]));
}

GUEST_NAMED(JobsMenuButton_Finalize, "JobsMenuButton::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(MenuItem_Finalize);
}

// The touch operations of the base, as the button's own slots: the pad UI
// tells the classes apart by the touch-down slot.
GUEST_NAMED(JobsMenuButton_TouchDown, "JobsMenuButton::TouchDown(vector2&)") { MenuItem_TouchDown(ctx, 0); }
GUEST_NAMED(JobsMenuButton_TouchMove, "JobsMenuButton::TouchMove(vector2&)") { MenuItem_TouchMove(ctx, 0); }
GUEST_NAMED(JobsMenuButton_TouchEnter, "JobsMenuButton::TouchEnter(vector2&)") { MenuItem_TouchEnter(ctx, 0); }
GUEST_NAMED(JobsMenuButton_TouchLeave, "JobsMenuButton::TouchLeave(vector2&)") { MenuItem_TouchLeave(ctx, 0); }

// Where the touch lifts does not matter; a drag fires nothing.
GUEST_NAMED(JobsMenuButton_TouchUp, "JobsMenuButton::TouchUp(vector2&)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  if (item(ctx->x[19])->dragging == 0) {
    // Without an application object only the sound is skipped; the toggle and the result below
    // still happen.
    const uint64_t gc = app_address() != 0 ? game_address() : 0;
    if (gc != 0)
      call_args(frame, ctx, SoundCtrlClass_ReserveSE,
                {gc + offsetof(GameClass, sound_ctrl), w32(button(ctx->x[19])->click_sound)});
    MenuItem* m = item(ctx->x[19]);
    // Flipped before the result is stored, so whoever reacts to the result finds the new state.
    // Any non-zero value counts as on and becomes 0.
    if (m->toggles != 0) m->toggled = m->toggled != 0 ? 0 : 1;
    const uint64_t owner = m->owner;
    // In select mode 2 the tap is reported only if the widget names this button as its released
    // item; in other modes having an owner is enough.
    if (owner != 0 && (m->select_mode != 2 || widget(owner)->released_item == ctx->x[19]))
      call_args(frame, ctx, MenuWidget_SetResultParam, {owner, 1, w32(m->id), 0});
  }
  // The base handler runs for drags as well. Its two arguments are loaded again because the calls
  // above may have overwritten x0 and x1.
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, ctx->x[20]);
  frame.call(MenuItem_TouchUp);
}

// Nothing to advance per step: the blink is worked out from the frame counter while drawing.
GUEST_NAMED(JobsMenuButton_Update, "JobsMenuButton::Update()") {}

// x19 the button, x20 the graphics object, x21 the game object; locals: the
// icon size, the line ends.
GUEST_FUNCTION(JobsMenuButton_Draw, 0x3ac178, "JobsMenuButton::Draw(KelGraphics3D&)") {
  // Comes before the frame is opened, so the hook meets the registers as the caller left them.
  HOOK_ENTRY(ctx, ctrlui_draw_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 16 + 32 + 48, GuestSaves{}.x(19, 20, 21));
  // The icon's width and height use the first 8 bytes; the line end points take the 32 bytes from
  // offset 16, so the two never overlap.
  const uint64_t size = frame.local(0), scratch = frame.local(16);
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = game_address();
  const uint64_t gc = ctx->x[21], g = ctx->x[20];
  draw_look(frame, ctx, gc, g, scratch);
  const JobsMenuButton* b = button(ctx->x[19]);
  const MenuItem* m = item(ctx->x[19]);
  // Kind 0 has no window to fade, so window_alpha applies to the icon instead.
  const int32_t icon_alpha = b->kind == 0 ? b->window_alpha : 255;
  // A negative value means no icon. The test for it matters: an active button with value -1 would
  // otherwise step to icon 0.
  const int32_t icon = (m->active != 0 && b->next_icon_when_active != 0 && b->value >= 0) ? b->value + 1 : b->value;
  const bool has_text = m->text != 0;
  int32_t width = 0, icon_w = 0;
  if (icon >= 0) {
    // Cleared first so that the size is defined even if the call writes nothing.
    guest_write<int32_t>(size, 0);
    guest_write<int32_t>(size + 4, 0);
    call_args(frame, ctx, GameClass_GetIconSize, {gc, w32(icon), size, size + 4});
    icon_w = guest_read<int32_t>(size);
    // The gap of 8 exists only between an icon and a caption. A 24 wide icon with a 60 wide
    // caption makes 24 + 8 + 60 = 92.
    width = arm::add(icon_w, has_text ? 8 : 0);
  }
  const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
  bool font_changed = false;
  int32_t old_size = 0;
  if (has_text) {
    // A size below 1 means the font's current size is kept. Otherwise it must change before the
    // caption is measured, or the width would not match the text drawn later.
    const int32_t font_size = item(ctx->x[19])->font_size;
    if (font_size >= 1 && font != 0) {
      old_size = arm::f2i(guest_ptr<KelFont>(font)->current_size);
      call_args(frame, ctx, KelFont_SetSize, {font, w32(font_size), 0});
      font_changed = true;
    }
    // Type 2 adds nothing to the width, since it is centred on the button by itself; alignment
    // then counts only the icon and its gap.
    const int32_t type = button(ctx->x[19])->message_type;
    if (type == 0) {
      call_args(frame, ctx, KelGraphics3D_GetStringWidth, {g, item(ctx->x[19])->text});
      width = arm::add(width, guest_int(ctx, 0));
    } else if (type == 1) {
      call_args(frame, ctx, KelGraphics3D_GetStringWidthR, {g, item(ctx->x[19])->text, w32(-1)});
      width = arm::add(width, guest_int(ctx, 0));
    }
  }
  m = item(ctx->x[19]);
  // The content offset applies to every alignment, and bit 2 wins over bit 4. With w 200, width 92
  // and offset 4, x is 4 by default, 58 centred and 112 at the right.
  int32_t x = arm::f2i(m->content_offset.x);
  if ((m->align & 2) != 0)
    x = arm::f2i((m->w - static_cast<float>(width)) * 0.5f + static_cast<float>(x));
  else if ((m->align & 4) != 0)
    x = arm::f2i((m->w - static_cast<float>(width)) + static_cast<float>(x));
  // The icon's x is capped at 40 but the caption continues from the uncapped x. With x 58 and a 24
  // wide icon, the icon is drawn at 40 and the caption at 58 + 24 + 8 = 90.
  if (icon >= 0) {
    engine::call_args_float(frame, ctx, GameClass_DrawIcon, {gc, g, w32(icon), 17, 0, w32(icon_alpha), 0xFFFFFF00u},
                            {static_cast<float>(std::min(x, 40)), item(ctx->x[19])->h * 0.5f});
    x = arm::add(x, arm::add(icon_w, has_text ? 8 : 0));
  }
  if (has_text) {
    const uint32_t frames = static_cast<uint32_t>(game_object()->frame_counter);
    // The caption is shown for 36 frames and hidden for 12. Frame 40 gives 40 / 12 = 3 and is
    // hidden; frame 48 gives 4, remainder 0, and is shown again.
    const bool hidden = button(ctx->x[19])->blink != 0 && arm::rem(arm::div(static_cast<int32_t>(frames), 12), 4) == 3;
    if (hidden)
      HOOK_OBSERVE(ctx, enh_text_hook, kCaptionDoneSite);
    else
      draw_caption(frame, ctx, gc, ctx->x[20], x);
    // The font belongs to the graphics object, so the size set for this caption must be put back
    // or later text would be drawn with it.
    if (font_changed) call_args(frame, ctx, KelFont_SetSize, {font, w32(old_size), 0});
  }
  if (button(ctx->x[19])->show_cursor != 0) {
    const MenuItem* c = item(ctx->x[19]);
    // The cursor sits at the left edge, 16 above the middle: a height of 48 gives y 8. Its alpha
    // is the low byte of the text colour, so fading the text fades the hand too.
    const uint64_t regs[6] = {
        ctx->x[21], 0, w32(arm::f2i(c->h * 0.5f - 16.0f)), 0, static_cast<uint32_t>(c->text_color) & 0xff, 1};
    for (int k = 0; k < 6; ++k) guest_set_pointer(ctx, k, regs[k]);
    HOOK_OBSERVE(ctx, ctrlui_hook, kCursorSite);
    frame.call(GameClass_DrawCursor_sway);
  }
}

GUEST_NAMED(JobsMenuButton_SetShowCursor, "JobsMenuButton::SetShowCursor(bool)") {
  // Only the low byte of a bool argument is meaningful, so the rest of the register is masked off
  // and the flag stored as 0 or 1.
  button(guest_pointer(ctx, 0))->show_cursor = (guest_uint(ctx, 1) & 0xff) != 0 ? 1 : 0;
}

GUEST_NAMED(JobsMenuButton_SetWindowAlpha, "JobsMenuButton::SetWindowAlpha(unsigned char)") {
  // The mask keeps the alpha within 0 to 255, although the field itself is a 32-bit integer.
  button(guest_pointer(ctx, 0))->window_alpha = static_cast<int32_t>(guest_uint(ctx, 1) & 0xff);
}

GUEST_NAMED(JobsMenuButton_SetTextColor, "JobsMenuButton::SetTextColor(int)") {
  item(guest_pointer(ctx, 0))->text_color = guest_int(ctx, 1);
}

GUEST_NAMED(JobsMenuButton_setMessageType, "JobsMenuButton::setMessageType(JobsMenuButton::eMessageType)") {
  // Stored unchecked. Drawing knows 0 for one line, 1 for wrapped and 2 for wrapped and centred;
  // another value leaves the caption out.
  button(guest_pointer(ctx, 0))->message_type = guest_int(ctx, 1);
}

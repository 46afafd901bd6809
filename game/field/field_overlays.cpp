// Three small overlays over the field's map: the screen filter (coloured
// side bands or a circle), the event timer box and the money window.
#include <algorithm>
#include <bit>
#include <cstddef>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/data/message_tables.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_overlays.guest.h"
#include "game/menu/number_strings.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using engine::call_args;
using engine::call_args_float;

namespace {

constexpr uint64_t kMoneyFormat = 0x70971;
constexpr uint64_t kTimerBoxSite = 0x3ca79c, kMoneyWindowSite = 0x3ca9f8, kMoneyTextSite = 0x3caa40;
// The four bytes at 95 to 98 hold the limit, in steps like the timer's count, so 5400 stands for
// six minutes.
constexpr uint64_t kTimerLimit = 95;                                // big-endian s32 of the system data buffer
// Bytes 100 to 102 are the red, green and blue of a stopped timer's text; byte 103 is a bit mask
// tested against the field's step counter.
constexpr uint64_t kStoppedColour = 100, kSeparatorBlink = 103;     // SystemData bytes
constexpr int32_t kSeparatorMessage = 5, kMoneyLabelMessage = 203;  // system messages
constexpr uint8_t kTimerRunning = 1, kTimerShown = 2, kTimerUp = 4, kTimerOpening = 8;
// The timer counts in steps, 15 to a second, so the opening takes one second.
constexpr int32_t kOpeningSteps = 15, kStepsPerMinute = 900, kStepsPerSecond = 15;
constexpr int32_t kRestX = 558, kRestY = 366, kBoxWidth = 82, kBoxHeight = 18;
// The radius goes about 8 past the 373.2 from the centre (320, 192) to a corner of the 640 x 384
// area.
constexpr uint32_t kCircleRadiusBits = 0x43BE9728;  // 381.1809

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }
uint64_t word(int32_t v) { return static_cast<uint32_t>(v); }
float bits_float(uint32_t b) { return std::bit_cast<float>(b); }

// A band of the side filter: x, w and the colours at its outer and inner edges.
void band(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t x, int32_t w, uint32_t left, uint32_t right) {
  // A band runs from y -1 for 386 rows, one beyond the area at top and bottom. The call has nine
  // integer arguments and AArch64 passes eight in registers, so the last colour travels on the
  // stack.
  engine::call_args_stack(frame, ctx, KelGraphics3D_FillRect_colours,
                          {g, word(x), 0xffffffffu, word(w), 386, left, right, left}, {right});
}
// Mirrored bands, opaque end outwards. The 2 extra units put one past the outer edge and one past
// the inner: w 160 gives -1 to 161 and 479 to 641.
void bands(GuestFrame& frame, GuestContext* ctx, uint64_t g, int32_t w, uint32_t full, uint32_t clear) {
  band(frame, ctx, g, -1, arm::add(w, 2), full, clear);
  band(frame, ctx, g, arm::sub(639, w), arm::add(w, 2), clear, full);
}
void circle(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t centre, uint32_t rim) {
  call_args_float(frame, ctx, KelGraphics3D_FillCircle_colours, {g, 320, 192, centre, rim, 16},
                  {bits_float(kCircleRadiusBits)});
}

// (k * factor) >> 18, the game's fixed-point fractions of the opening.
int32_t fixed(int32_t k, int64_t factor) { return static_cast<int32_t>((static_cast<int64_t>(k) * factor) >> 18); }

}  // namespace

GUEST_FUNCTION(FieldClass_MoveScreenFilter, 0x3ca2f4, "FieldClass::MoveScreenFilter()") {}

// Level f: up to 1.0 the first layer, from 1.0 to 2.0 the second.
GUEST_NAMED(FieldClass_DrawScreenFilter, "FieldClass::DrawScreenFilter(KelGraphics3D*)") {
  // Under the AArch64 convention x19 and up belong to the caller, so a function here that writes
  // one of them must name it in its save list.
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const FieldClass* f = field_of(ctx->x[19]);
  const int32_t kind = f->filter_kind;
  if (kind == 0) return;
  const float level = f->filter_level;
  const uint32_t c = f->filter_colour, rgb = c & 0xffffff00u, alpha = c & 0xff;
  // The level splits into s for the first layer and b for the second, each at most 1. Level 1.5
  // with alpha 150 gives s 1, b 0.5 and a 75. A NaN level fails the comparison for the second
  // layer, leaving b at 0.
  const float s = level > 1.0f ? 1.0f : level;
  const float over = level - 1.0f;
  const float above = over > 0.0f ? over : 0.0f;
  const float b = above < 1.0f ? above : 1.0f;
  const int32_t a = b > 0.0f ? arm::f2i(b * static_cast<float>(alpha)) : 0;
  if (kind == 1) {
    // For bands the level sets the width and the alpha stays that of the colour; for the circle
    // below the size is fixed and the level scales the rim's alpha.
    const int32_t w = arm::f2i(s * 320.0f);
    bands(frame, ctx, ctx->x[20], w, c, rgb);
    if (a >= 1) bands(frame, ctx, ctx->x[20], w, rgb | static_cast<uint32_t>(a), rgb);
  } else if (kind == 2) {
    circle(frame, ctx, ctx->x[20], rgb, rgb | static_cast<uint32_t>(arm::f2i(static_cast<float>(alpha) * s)));
    if (a >= 1) circle(frame, ctx, ctx->x[20], rgb, rgb | static_cast<uint32_t>(a));
  }
}

GUEST_NAMED(FieldClass_MoveTimer, "FieldClass::MoveTimer()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t self = ctx->x[19];
  if ((field_of(self)->state_byte & kTimerShown) == 0) return;
  // Reads the limit from the system data on each call, so a changed limit takes effect at the next
  // step.
  auto limit = [&] {
    return static_cast<int32_t>(call_args(frame, ctx, GetBuffToLong, {field_of(self)->system_data, kTimerLimit}));
  };
  if ((field_of(self)->state_byte & kTimerRunning) != 0) {
    const int32_t d = (field_of(self)->state_byte & kTimerUp) != 0 ? 1 : -1;
    // The floor at 0 comes before the cap, so the limit has the last word. A count above the limit
    // is pulled down to it and stops there, even when counting down.
    int32_t v = std::max(arm::add(field_of(self)->timer_count, d), 0);
    v = std::min(v, limit());
    field_of(self)->timer_count = v;
    if (v == 0 || v == limit()) field_of(self)->state_byte &= static_cast<uint8_t>(~kTimerRunning);
  }
  FieldClass* f = field_of(self);
  // This runs after the counting above, so the step that ends the opening does not count: 1350 is
  // still 1350 after the 15th step and becomes 1349 on the 16th.
  if ((f->state_byte & kTimerOpening) != 0) {
    f->timer_open_step = arm::add(f->timer_open_step, 1);
    // Only reaching exactly 15 ends the opening. Flags 2 | 8 become 1 | 2; the shown and direction
    // bits are kept.
    if (f->timer_open_step == kOpeningSteps)
      f->state_byte = static_cast<uint8_t>((f->state_byte & ~(kTimerRunning | kTimerOpening)) | kTimerRunning);
  }
}

GUEST_FUNCTION(FieldClass_DrawTimer, 0x3ca5e8, "FieldClass::DrawTimer(KelGraphics3D*)") {
  GuestFrame frame(ctx, kOffset, 96, GuestSaves{}.x(19, 20, 21, 22, 23, 24, 25));
  ctx->x[20] = guest_pointer(ctx, 0);
  ctx->x[19] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[20];
  const uint8_t flags = field_of(self)->state_byte;
  if ((flags & kTimerShown) == 0) return;
  const uint64_t gc = game_address();
  const uint64_t system = field_of(self)->system_data;
  uint32_t box = static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor, {gc, 0, 0, 0, 128}));
  uint32_t text = 0xffffffffu;
  // An opening timer is not running yet, so it takes this colour too, but steps 5 to 14 replace it
  // below and earlier steps draw no text.
  if ((flags & kTimerRunning) == 0)
    text = static_cast<uint32_t>(
        call_args(frame, ctx, GameClass_GetColor,
                  {gc, guest_read<uint8_t>(system + kStoppedColour), guest_read<uint8_t>(system + kStoppedColour + 1),
                   guest_read<uint8_t>(system + kStoppedColour + 2), 255}));
  // The resting place, also used when the opening flag is set but the step lies outside 0 to 14.
  int32_t x = kRestX, y = kRestY, w = kBoxWidth;
  const int32_t step = field_of(self)->timer_open_step;
  if ((flags & kTimerOpening) != 0 && step >= 0 && step < kOpeningSteps) {
    y = 183;
    if (step < 5) {
      // The factor is 82 / 5 in 18-bit fixed point, so the bar grows by 16.4 a step, truncated:
      // step 4 gives 65. The x keeps it centred on 320.
      w = fixed(step, 4299178);
      x = arm::div(arm::sub(640, w), 2);
    } else if (step < 10) {
      const int32_t k = step - 5;
      // The angle is 25.6 k truncated: 0, 25, 51, 76, 102. The sine scales the box's grey while
      // its alpha stays 128.
      const int32_t sine =
          static_cast<int32_t>(call_args(frame, ctx, GameClass_GetSin, {gc, word(fixed(k * 128, 52429))}));
      const int32_t v = arm::mul(sine, 255) >> 8;
      // 279 is (640 - 82) / 2, the centred x for the full width.
      x = 279;
      box = static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetColor, {gc, word(v), word(v), word(v), 128}));
      text = static_cast<uint32_t>(
          call_args(frame, ctx, GameClass_GetColor, {gc, word(51 * k), word(51 * k), word(51 * k), 255}));
    } else {
      const int32_t k = step - 10;
      // Each step adds 55.8 to x and 36.6 to y, a fifth of the way to (558, 366). Step 14 reaches
      // (502, 329) and the resting values finish the move.
      x = arm::add(279, fixed(k, 14627691));
      y = arm::add(183, fixed(k, 9594507));
      text = 0xffffffffu;
    }
  }
  // Position, width and colours go through x21 to x25 around the hook and are read back from there
  // afterwards, so a hook that changes these registers changes the draw. The texts follow the new
  // x and y.
  ctx->x[21] = word(x);
  ctx->x[22] = word(y);
  ctx->x[23] = word(w);
  ctx->x[24] = box;
  ctx->x[25] = text;
  HOOK_OBSERVE(ctx, enh_text_hook, kTimerBoxSite);
  x = static_cast<int32_t>(ctx->x[21]);
  y = static_cast<int32_t>(ctx->x[22]);
  guest_ptr<KelGraphics3D>(ctx->x[19])->color = static_cast<uint32_t>(ctx->x[24]);
  call_args(frame, ctx, KelGraphics3D_FillRect, {ctx->x[19], word(x), word(y), ctx->x[23] & 0xffffffffu, kBoxHeight});
  // Tested without the opening flag: a timer shown with no opening also needs a step of 5 or more,
  // or its box stays without text.
  if (field_of(self)->timer_open_step < 5) return;
  guest_ptr<KelGraphics3D>(ctx->x[19])->color = static_cast<uint32_t>(ctx->x[25]);
  const int32_t text_y = arm::add(y, 1);
  auto draw = [&](uint64_t s, int32_t at) {
    call_args(frame, ctx, KelGraphics3D_DrawString, {ctx->x[19], s, word(at), word(text_y), 9});
  };
  const bool running = (field_of(self)->state_byte & kTimerRunning) != 0;
  const uint32_t blink = guest_read<uint8_t>(field_of(self)->system_data + kSeparatorBlink);
  // While running, the separator shows only on steps sharing a bit with the mask: mask 4 gives
  // four steps on, four off. Stopped or opening, it is steady.
  if (!running || (blink & static_cast<uint32_t>(field_of(self)->main_steps)) != 0)
    draw(call_args(frame, ctx, GameClass_GetSystemMessage, {gc, kSeparatorMessage}), arm::add(x, 33));
  const int32_t value = field_of(self)->timer_count;
  const uint64_t menu = gc + offsetof(GameClass, menu);
  draw(call_args(frame, ctx, MenuClass_GetNumberString, {menu, word(arm::div(value, kStepsPerMinute)), 2, 1}),
       arm::add(x, 1));
  // Whole seconds within the minute: 1350 / 15 is 90, and 90 rem 60 gives 30 beside the 1 of 1350
  // / 900.
  draw(call_args(frame, ctx, MenuClass_GetNumberString,
                 {menu, word(arm::rem(arm::div(value, kStepsPerSecond), 60)), 2, 1}),
       arm::add(x, 49));
}

GUEST_FUNCTION(FieldClass_DrawMoneyWindow, 0x3ca910, "FieldClass::DrawMoneyWindow(KelGraphics3D*)") {
  // Comes before the frame and the shown test; when the layout hook takes the draw, nothing below
  // runs.
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 64, GuestSaves{}.x(19, 20, 21, 22, 23));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  if (field_of(ctx->x[19])->money_window_shown == 0) return;
  const uint64_t gc = game_address();
  const uint32_t amount = static_cast<uint32_t>(call_args(frame, ctx, GameClass_GetMoney, {gc}));
  const uint64_t label = call_args(frame, ctx, GameClass_GetSystemMessage, {gc, kMoneyLabelMessage});
  ctx->x[21] = call_args(frame, ctx, GameClass_sprintf, {gc, guest_image_addr(kMoneyFormat), amount, label});
  const int32_t h =
      static_cast<int32_t>(call_args(frame, ctx, SpriteClass_GetFontH, {gc + offsetof(GameClass, sprite)}));
  const int32_t position = field_of(ctx->x[19])->message.position;
  // Over a bottom message window the 268 - h makes the lower edge 292 for any font height, as the
  // window is h + 24 tall.
  const int32_t y = position == 0 ? 92 : position == 1 ? arm::sub(268, h) : 0;
  guest_set_pointer(ctx, 0, gc);
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, 40);
  guest_set_word(ctx, 3, word(y));
  // The size follows the font height: h 12 gives 168 x 36.
  guest_set_word(ctx, 4, word(arm::add(arm::mul(9, h), 60)));
  guest_set_word(ctx, 5, word(arm::add(h, 24)));
  guest_set_word(ctx, 6, 200);
  HOOK_OBSERVE(ctx, enh_text_hook, kMoneyWindowSite);
  // Taken after the hook and before the call, which may overwrite argument registers. The text's
  // row is then centred on the window's y and height as the hook left them.
  ctx->x[22] = guest_uint(ctx, 3);
  ctx->x[23] = guest_uint(ctx, 5);
  frame.call(GameClass_DrawWindow);
  call_args(frame, ctx, GameClass_SetColor, {game_address(), ctx->x[20], 0xffffffffu});
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_pointer(ctx, 2, ctx->x[21]);
  // The right edge of the text, 24 inside the window's 40 + 9h + 60: 184 for h 12.
  guest_set_word(ctx, 3, word(arm::add(arm::mul(9, h), 76)));
  guest_set_word(ctx, 4,
                 word(arm::add(static_cast<int32_t>(ctx->x[22]), arm::div(static_cast<int32_t>(ctx->x[23]), 2))));
  guest_set_word(ctx, 5, 20);
  HOOK_OBSERVE(ctx, enh_text_hook, kMoneyTextSite);
  frame.call(GameClass_DrawString);
}

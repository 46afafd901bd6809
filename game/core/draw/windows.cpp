// The game object's boxes: the skinned frame of eight interface cells, the
// standard window, the bordered window with its pulse, the button frame and
// the menu background.
#include "game/core/draw/windows.h"

#include <cmath>

#include "game/core/draw/windows.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/math/colours.guest.h"
#include "game/math/math_types.h"
#include "game/math/rect.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

namespace draw {

using arm::add;
using arm::sub;

// Draws the game's boxes in two layers: gradient bands from fill_gradient, then a textured frame
// over them. The entry points take their arguments from the guest registers and stack, and the
// window and button ones end in GameClass_DrawWindowFrame through call_frame. There read_cell
// looks up eight consecutive cells, frame_pieces places them, and the quads gather in one
// primitive held by the game object before they are drawn texture by texture. A button has a frame
// without bands, the menu background bands without a frame. A failed cell lookup leaves t at -1,
// which later drops that piece.
UvCell read_cell(GuestFrame& frame, GuestContext* ctx, uint64_t anm, int32_t n, uint64_t scratch) {
  UvCell c{-1, 0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) guest_write<int32_t>(scratch + 4ull * static_cast<uint64_t>(k), 0);
  call_args(frame, ctx, KelAnmData_GetUVDataSize, {anm, word(n), scratch, scratch + 4, scratch + 8, scratch + 12});
  if ((guest_uint(ctx, 0) & 0xff) == 0) return c;
  const KelAnmData* d = guest_ptr<KelAnmData>(anm);
  c.t = guest_read<int16_t>(d->part_table + 10ull * static_cast<uint64_t>(n));
  c.u = guest_read<int32_t>(scratch);
  c.v = guest_read<int32_t>(scratch + 4);
  c.w = guest_read<int32_t>(scratch + 8);
  c.h = guest_read<int32_t>(scratch + 12);
  return c;
}

uint64_t texture_entry(GuestFrame& frame, GuestContext* ctx, uint64_t gc, int32_t n) {
  return call_args(frame, ctx, KelTextureManager_Get, {texture_manager_of(gc), word(n)});
}

// Cells 0 to 3 are the top left, top right, bottom left and bottom right corners, and 4 to 7 the
// top, bottom, left and right edges. Corners keep their own size and edges stretch between them: a
// 200 by 80 box with 8 by 8 corners gets edges 184 across and 64 down. Both lengths come from the
// corners at the top and left, so the other corners need matching sizes for the edges to meet
// them.
std::array<FramePiece, 8> frame_pieces(const std::array<UvCell, 8>& c, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Clamped at zero so that a box narrower than its two corners gets an empty edge, not one of
  // negative length. At w = 10 with 8-wide corners, across is 0 and the corners overlap, at x and
  // x + 2.
  const int32_t across = std::max(0, sub(sub(w, c[0].w), c[1].w));
  const int32_t down = std::max(0, sub(sub(h, c[0].h), c[2].h));
  return {{
      {4, add(x, c[0].w), y, across, c[4].h},
      {5, add(x, c[2].w), sub(add(y, h), c[5].h), across, c[5].h},
      {6, x, add(y, c[0].h), c[6].w, down},
      {7, sub(add(x, w), c[7].w), add(y, c[1].h), c[7].w, down},
      {0, x, y, c[0].w, c[0].h},
      {1, sub(add(x, w), c[1].w), y, c[1].w, c[1].h},
      {2, x, sub(add(y, h), c[2].h), c[2].w, c[2].h},
      {3, sub(add(x, w), c[3].w), sub(add(y, h), c[3].h), c[3].w, c[3].h},
  }};
}

// FillRect with its corner colours, the bottom-right one on the stack; the
// hook at `site` sees the call's registers and may change any of them.
void fill_gradient(GuestFrame& frame, GuestContext* ctx, uint64_t g, const int32_t (&rect)[4],
                   const uint32_t (&colour)[4], uint64_t site) {
  // The graphics object, the rectangle and three colours fill the eight argument registers, so the
  // fourth colour needs a stack slot. The step is 16 bytes because AArch64 wants sp aligned to 16,
  // and the same amount is added back after the call.
  ctx->sp -= 16;
  guest_set_pointer(ctx, 0, g);
  for (int k = 0; k < 4; ++k) guest_set_word(ctx, 1 + k, static_cast<uint32_t>(rect[k]));
  for (int k = 0; k < 3; ++k) guest_set_word(ctx, 5 + k, colour[k]);
  guest_write<uint64_t>(ctx->sp, colour[3]);
  // Must stay between loading the registers and the call, since the call then uses whatever the
  // hook left in them.
  if (site != 0) HOOK_OBSERVE(ctx, ctrlui_hook, site);
  frame.call(KelGraphics3D_FillRect_colours);
  ctx->sp += 16;
}

// Only a is masked. The other three must already be 0 to 255, or their high bits run into the
// neighbouring channel. rgba(63, 69, 134, 255) gives 0x3F4586FF.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r << 24 | g << 16 | b << 8 | (a & 0xff); }

// The brightness and saturation of the three body colours follow the sine
// of 6 (n mod 30) degrees.
void pulse_colours(GuestFrame& frame, GuestContext* ctx, uint64_t hsb, int32_t n) {
  // For n from 0 up the angle runs from 0 to 174 degrees in steps of 6 and then restarts, so the
  // sine never goes negative and the pulse repeats every 30 steps.
  const int32_t step = arm::mul(arm::rem(n, 30), 6);
  guest_set_float(ctx, 0, static_cast<float>(step));
  frame.call(SinToDeg);
  const float s = guest_float(ctx, 0);
  // The brightness factor goes from 0.4 at n = 0 to 1.3 at n = 15, where the angle is 90 degrees,
  // while the saturation factor only moves between 1.0 and 1.2.
  const float fb = std::fmaf(0.9f, s, 0.4f);
  const float ts = 0.2f * s;
  const float fs = ts + 1.0f;
  for (int k = 0; k < 3; ++k) {
    HSBColor* c = guest_ptr<HSBColor>(hsb + sizeof(HSBColor) * static_cast<uint64_t>(k));
    // The records are scaled in place, so a caller has to set them again before each pulse or the
    // factors compound. The cap matters near the peak: a brightness of 200 times 1.3 would be 260
    // and becomes 255.
    c->brightness = static_cast<float>(std::min(255, arm::f2i(c->brightness * fb)));
    c->saturation = static_cast<float>(std::min(255, arm::f2i(c->saturation * fs)));
    guest_set_pointer(ctx, 0, guest_addr(c));
    frame.call(HSBColor_BuildRGBColor);
  }
}

}  // namespace draw

using namespace draw;

// x1 g, w2 style, w3..w6 the rectangle, w7 alpha, the colour on the stack.
// A cell of a texture number other than 0 and 1 adds no quad: only the two
// index lists are drawn.
GUEST_NAMED(GameClass_DrawWindowFrame,
            "GameClass::DrawWindowFrame(KelGraphics3D*, int, int, int, int, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const int32_t style = guest_int(ctx, 2), x = guest_int(ctx, 3), y = guest_int(ctx, 4);
  const int32_t w = guest_int(ctx, 5), h = guest_int(ctx, 6);
  // The low byte of the stack colour is discarded and alpha takes its place: 0xFFFFFF00 with alpha
  // 128 becomes 0xFFFFFF80. Alpha is not masked, so it has to be 0 to 255 to leave the colour
  // alone.
  const uint32_t c = (guest_read<uint32_t>(ctx->sp) & 0xFFFFFF00u) | guest_uint(ctx, 7);
  constexpr uint64_t kScratch = 0, kColour = 16;
  GuestFrame frame(ctx, kPlace, 16 + 32);
  const uint64_t prim = window_primitive_of(gc), anm = ui_anm_data(gc);
  // The primitive outlives this call and serves every frame drawn, so its counts are reset before
  // the new quads go in.
  call_args(frame, ctx, KelElementPrimitive_InitPrimitiveCount, {prim});
  std::array<UvCell, 8> cells;
  for (int k = 0; k < 8; ++k) cells[k] = read_cell(frame, ctx, anm, add(style, k), frame.local(kScratch));
  for (const FramePiece& p : frame_pieces(cells, x, y, w, h)) {
    const UvCell& cell = cells[p.cell];
    // This also drops cells that read_cell could not find, whose t is -1.
    if (cell.t != 0 && cell.t != 1) continue;
    // Texture number 0 lives in entry 1 and number 1 in entry 2. The drawing loop below uses the
    // same offset, and the two must agree.
    const uint64_t tex = texture_entry(frame, ctx, gc, cell.t + 1);
    if (tex == 0) continue;
    // The texture number is passed on to choose the index list. The order set by frame_pieces
    // therefore holds only within one texture: all quads of texture 0 are drawn before those of
    // texture 1.
    call_args_float(frame, ctx, KelGraphics3D_SetImagePrimitiveEx, {g, prim, tex, word(cell.t), 0, c, 9},
                    {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.w), static_cast<float>(p.h),
                     static_cast<float>(cell.u), static_cast<float>(cell.v), static_cast<float>(cell.w),
                     static_cast<float>(cell.h)});
  }
  const uint64_t colour = frame.local(kColour);
  call_args(frame, ctx, color4f_FromRGBA, {colour, c});
  call_args(frame, ctx, KelGraphics3D_SetTextureEnable, {g, 1});
  call_args(frame, ctx, KelGraphics3D_BeginElementsPrimitive, {g, prim});
  for (int list = 0; list < 2; ++list) {
    call_args(frame, ctx, KelGraphics3D_SetBlendMode, {g, 1});
    const uint64_t tex = texture_entry(frame, ctx, gc, list + 1);
    // A missing texture skips only the binding; the list is still submitted.
    if (tex != 0) call_args(frame, ctx, KelGraphics3D_BindTexture_color, {g, tex, colour});
    call_args(frame, ctx, KelGraphics3D_DrawElementsPrimitive, {g, prim, word(list)});
  }
  call_args(frame, ctx, KelGraphics3D_EndElementsPrimitive, {g, prim});
  call_args(frame, ctx, KelGraphics3D_SetTextureEnable, {g, 0});
}

namespace {

// DrawWindowFrame(g, style, x, y, w, h, alpha, colour).
void call_frame(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t g, int32_t style, int32_t x, int32_t y,
                int32_t w, int32_t h, int32_t alpha, uint32_t colour) {
  // Eight arguments fill the registers, which puts the colour on the stack, where DrawWindowFrame
  // reads it.
  call_args_stack(frame, ctx, GameClass_DrawWindowFrame,
                  {gc, g, word(style), word(x), word(y), word(w), word(h), word(alpha)}, {colour});
}

}  // namespace

// x1 g, w2..w5 the rectangle, w6 alpha. The bands are drawn on the game's
// own graphics object, the frame on g.
GUEST_FUNCTION(GameClass_DrawWindow, 0x3e1998, "GameClass::DrawWindow(KelGraphics3D*, int, int, int, int, int)") {
  // Runs before the arguments are read, so the size test and the drawing use the registers as they
  // stand after the hook.
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  const uint64_t gc = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3), w = guest_int(ctx, 4), h = guest_int(ctx, 5);
  const int32_t alpha = guest_int(ctx, 6);
  if (w < 1 || h < 1) return;
  GuestFrame frame(ctx, kOffset, 16);
  const uint32_t a = static_cast<uint32_t>(alpha);
  const uint32_t top = rgba(63, 69, 134, a), middle = rgba(42, 43, 102, a), bottom = rgba(75, 78, 122, a);
  // The bands meet at y + hh - 1. For h = 80 the upper one covers y + 1 up to y + 39 and the lower
  // one y + 39 up to y + 79, which leaves one pixel on each side for the frame.
  const int32_t hh = h >> 1;
  fill_gradient(frame, ctx, graphics_of(gc), {add(x, 1), add(y, 1), sub(w, 2), sub(hh, 2)}, {top, top, middle, middle},
                0x3e1a8c);
  fill_gradient(frame, ctx, graphics_of(gc), {add(x, 1), sub(add(y, hh), 1), sub(w, 2), hh},
                {middle, middle, bottom, bottom}, 0x3e1ac0);
  call_frame(frame, ctx, gc, g, kStyleWindow, x, y, w, h, alpha, 0xFFFFFF00u);
}

GUEST_NAMED(GameClass_DrawWindow_graphics, "GameClass::DrawWindow(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t gc = guest_pointer(ctx, 0);
  const uint32_t x = guest_uint(ctx, 1), y = guest_uint(ctx, 2), w = guest_uint(ctx, 3), h = guest_uint(ctx, 4);
  // Here bands and frame share the game's own graphics object, at full alpha.
  call_args(frame, ctx, GameClass_DrawWindow, {gc, graphics_of(gc), x, y, w, h, 255});
}

// x1 g, w2..w5 the rectangle, w6 alpha, w7 fill, look and pulse on the
// stack. A fill kind other than 1 and 2 draws the frame alone, as 0 does.
GUEST_NAMED(GameClass_DrawBorderWindow,
            "GameClass::DrawBorderWindow(KelGraphics3D*, int, int, int, int, int, int, int, bool)") {
  if (guest_int(ctx, 4) < 1 || guest_int(ctx, 5) < 1) return;
  const int32_t look = guest_read<int32_t>(ctx->sp);
  const bool pulse = (guest_read<uint8_t>(ctx->sp + 8)) != 0;
  // Any look besides 1 and 2 falls back to kStyleBorder0.
  const int32_t style = look == 1 ? kStyleBorder1 : look == 2 ? kStyleBorder2 : kStyleBorder0;
  // The size test, the style and the pulse flag are settled by now, so register changes made by
  // this hook reach only the values read below it.
  HOOK_OBSERVE(ctx, ctrlui_hook, 0x3e9d60);
  const uint64_t gc = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3), w = guest_int(ctx, 4), h = guest_int(ctx, 5);
  const int32_t alpha = guest_int(ctx, 6), fill = guest_int(ctx, 7);
  GuestFrame frame(ctx, kPlace, 16 + 80);
  if (fill == 1 || fill == 2) {
    // Indexed by fill - 1, then by top, middle and bottom colour, then by red, green and blue. The
    // enclosing test on fill keeps the index in range.
    static constexpr int32_t kFills[2][3][3] = {
        {{71, 84, 123}, {128, 147, 172}, {85, 98, 137}},
        {{118, 139, 204}, {127, 168, 225}, {107, 138, 227}},
    };
    const uint64_t hsb = frame.local(0);
    for (int k = 0; k < 3; ++k) {
      const int32_t* rgb = kFills[fill - 1][k];
      call_args(frame, ctx, HSBColor_SetRGBColor,
                {hsb + sizeof(HSBColor) * static_cast<uint64_t>(k), word(rgb[0]), word(rgb[1]), word(rgb[2])});
    }
    // Has to follow the conversion to HSB and precede the reading of r, g and b, because it scales
    // the former and rebuilds the latter.
    if (pulse) pulse_colours(frame, ctx, hsb, static_cast<int32_t>(frame_counter(gc)));
    uint32_t c[3];
    for (int k = 0; k < 3; ++k) {
      const HSBColor* k3 = guest_ptr<HSBColor>(hsb + sizeof(HSBColor) * static_cast<uint64_t>(k));
      c[k] = rgba(static_cast<uint32_t>(k3->r) & 0xff, static_cast<uint32_t>(k3->g) & 0xff,
                  static_cast<uint32_t>(k3->b) & 0xff, static_cast<uint32_t>(alpha));
    }
    // For h = 80 the bands cover y + 1 up to y + 40 and y + 40 up to y + 80. The lower one thus
    // reaches the box's last row, and the frame drawn afterwards lies over it.
    const int32_t half = arm::div(h, 2);
    fill_gradient(frame, ctx, graphics_of(gc), {add(x, 1), add(y, 1), sub(w, 2), sub(half, 1)},
                  {c[0], c[0], c[1], c[1]}, 0);
    fill_gradient(frame, ctx, graphics_of(gc), {add(x, 1), add(y, half), sub(w, 2), half}, {c[1], c[1], c[2], c[2]}, 0);
  }
  call_frame(frame, ctx, gc, g, style, x, y, w, h, alpha, 0xFFFFFF00u);
}

// x1 g, w2..w5 the rectangle, w6 alpha, w7 pressed, the colour on the stack.
GUEST_NAMED(GameClass_DrawButton, "GameClass::DrawButton(KelGraphics3D*, int, int, int, int, int, bool, int)") {
  const uint64_t gc = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3), w = guest_int(ctx, 4), h = guest_int(ctx, 5);
  const int32_t alpha = guest_int(ctx, 6);
  // Only bit 0 of the register counts as the flag.
  const bool pressed = (guest_uint(ctx, 7) & 1) != 0;
  const uint32_t colour = guest_read<uint32_t>(ctx->sp);
  GuestFrame frame(ctx, kPlace, 16);
  call_frame(frame, ctx, gc, g, pressed ? kStyleButtonPressed : kStyleButton, x, y, w, h, alpha, colour);
}

// Dark at the screen's edges, light at its centre.
GUEST_NAMED(GameClass_DrawMenuBG, "GameClass::DrawMenuBG(KelGraphics3D*)") {
  const uint64_t g = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t dark = rgba(24, 32, 56, 255), light = rgba(80, 92, 156, 255);
  // The two halves mirror each other, so the light columns meet at x = 320 without a seam.
  fill_gradient(frame, ctx, g, {0, 0, 320, 384}, {dark, light, dark, light}, 0x3ea19c);
  fill_gradient(frame, ctx, g, {320, 0, 320, 384}, {light, dark, light, dark}, 0x3ea1c4);
}

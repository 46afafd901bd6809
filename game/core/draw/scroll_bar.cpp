// The vertical scroll bar of the game's lists: end caps that show whether the
// list scrolls further, a stretched track and a three-piece thumb.
#include "game/core/draw/scroll_bar.h"

#include <algorithm>

#include "game/core/draw/scroll_bar.guest.h"
#include "game/core/draw/windows.h"
#include "game/engine/graphics/images.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_hooks.h"

namespace draw {

using arm::add;
using arm::sub;

BarThumb bar_thumb(int32_t pos, int32_t max_pos, int32_t page, int32_t length, int32_t cap_top, int32_t cap_bottom,
                   int32_t ends) {
  BarThumb t{};
  t.avail = sub(length, add(cap_top, cap_bottom));
  const int32_t rows = add(max_pos, page);
  t.travel = rows == 0 ? 0 : arm::div(arm::mul(t.avail, max_pos), rows);
  t.length = std::max(sub(t.avail, t.travel), ends);
  t.offset = arm::div(arm::mul(pos, t.travel), std::max(1, max_pos));
  return t;
}

}  // namespace draw

using namespace draw;

namespace {

constexpr int kTopFirst = 12, kTopScrolled = 13, kBottomLast = 14, kBottomMore = 15, kTrack = 16, kThumbTop = 17,
              kThumbMiddle = 18, kThumbBottom = 19;

// DrawImageEx of an interface cell, white at alpha 160, draw mode 9; with a
// site, ctrlui_hook sees the call's registers first. A cell of a texture
// number other than 0 and 1 draws nothing.
void draw_piece(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t g, const UvCell& c, int32_t x, int32_t y,
                int32_t w, int32_t h, uint64_t site) {
  const uint64_t tex = c.t == 0 || c.t == 1 ? texture_entry(frame, ctx, gc, c.t + 1) : 0;
  guest_set_pointer(ctx, 0, g);
  guest_set_pointer(ctx, 1, tex);
  guest_set_word(ctx, 2, 0);
  guest_set_word(ctx, 3, 0xFFFFFFA0u);
  guest_set_word(ctx, 4, 9);
  const float f[8] = {static_cast<float>(x),   static_cast<float>(y),   static_cast<float>(w),
                      static_cast<float>(h),   static_cast<float>(c.u), static_cast<float>(c.v),
                      static_cast<float>(c.w), static_cast<float>(c.h)};
  for (int k = 0; k < 8; ++k) guest_set_float(ctx, k, f[k]);
  if (site != 0) HOOK_OBSERVE(ctx, ctrlui_hook, site);
  if (tex != 0) frame.call(KelGraphics3D_DrawImageEx);
}

}  // namespace

// w1 pos, w2 maxPos, w3 page, w4 not used, w5 top, w6 length; x7 thumbTop,
// the thumb length's and the travel's references on the stack.
GUEST_NAMED(GameClass_CalcBarParam, "GameClass::CalcBarParam(int, int, int, int, int, int, int&, int&, int&)") {
  const uint64_t gc = guest_pointer(ctx, 0);
  const int32_t pos = guest_int(ctx, 1), max_pos = guest_int(ctx, 2), page = guest_int(ctx, 3);
  const int32_t top = guest_int(ctx, 5), length = guest_int(ctx, 6);
  const uint64_t thumb_top = guest_pointer(ctx, 7), thumb_length = guest_read<uint64_t>(ctx->sp),
                 travel = guest_read<uint64_t>(ctx->sp + 8);
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t anm = ui_anm_data(gc), scratch = frame.local(0);
  const int32_t cap_top = read_cell(frame, ctx, anm, kTopFirst, scratch).h;
  const int32_t cap_bottom = read_cell(frame, ctx, anm, kBottomLast, scratch).h;
  const int32_t ends =
      add(read_cell(frame, ctx, anm, kThumbTop, scratch).h, read_cell(frame, ctx, anm, kThumbBottom, scratch).h);
  const BarThumb t = bar_thumb(pos, max_pos, page, length, cap_top, cap_bottom, ends);
  guest_write<int32_t>(thumb_top, add(add(top, cap_top), t.offset));
  guest_write<int32_t>(thumb_length, t.length);
  guest_write<int32_t>(travel, t.travel);
}

// x1 g, w2 pos, w3 maxPos, w4 page, w5 x, w6 y, w7 length; the last argument
// on the stack is not used. Kept for the track's hook: the bar's y in x22,
// the track's length in x21, the two caps' cell records in x27 and x28.
GUEST_NAMED(GameClass_DrawScrollBar, "GameClass::DrawScrollBar(KelGraphics3D*, int, int, int, int, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const int32_t pos = guest_int(ctx, 2), max_pos = guest_int(ctx, 3), page = guest_int(ctx, 4);
  const int32_t x = guest_int(ctx, 5), y = guest_int(ctx, 6), length = guest_int(ctx, 7);
  GuestFrame frame(ctx, kPlace, 16 + 16 + 32, GuestSaves{}.x(21, 22, 27, 28));
  const uint64_t anm = ui_anm_data(gc), scratch = frame.local(0);
  const int top_cell = pos > 0 ? kTopScrolled : kTopFirst;
  const int bottom_cell = pos >= max_pos ? kBottomLast : kBottomMore;
  const UvCell top = read_cell(frame, ctx, anm, top_cell, scratch);
  const UvCell bottom = read_cell(frame, ctx, anm, bottom_cell, scratch);
  const UvCell track = read_cell(frame, ctx, anm, kTrack, scratch);
  const UvCell thumb_top = read_cell(frame, ctx, anm, kThumbTop, scratch);
  const UvCell thumb_middle = read_cell(frame, ctx, anm, kThumbMiddle, scratch);
  const UvCell thumb_bottom = read_cell(frame, ctx, anm, kThumbBottom, scratch);
  const int32_t ends = add(thumb_top.h, thumb_bottom.h);
  const BarThumb t = bar_thumb(pos, max_pos, page, length, top.h, bottom.h, ends);
  const uint64_t parts = guest_ptr<KelAnmData>(anm)->part_table;
  ctx->x[21] = static_cast<uint32_t>(t.avail);
  ctx->x[22] = static_cast<uint32_t>(y);
  ctx->x[27] = parts + 10ull * static_cast<uint64_t>(top_cell);
  ctx->x[28] = parts + 10ull * static_cast<uint64_t>(bottom_cell);
  draw_piece(frame, ctx, gc, g, track, x, add(y, top.h), track.w, t.avail, 0x3ea424);
  draw_piece(frame, ctx, gc, g, top, x, y, top.w, top.h, 0x3ea494);
  draw_piece(frame, ctx, gc, g, bottom, x, sub(add(y, length), bottom.h), bottom.w, bottom.h, 0x3ea50c);
  const int32_t thumb_y = add(add(y, top.h), t.offset), thumb_x = add(x, 2);
  if (t.length > ends)
    draw_piece(frame, ctx, gc, g, thumb_middle, thumb_x, add(thumb_y, thumb_top.h), thumb_middle.w, sub(t.length, ends),
               0);
  draw_piece(frame, ctx, gc, g, thumb_top, thumb_x, thumb_y, thumb_top.w, thumb_top.h, 0);
  draw_piece(frame, ctx, gc, g, thumb_bottom, thumb_x, sub(add(thumb_y, t.length), thumb_bottom.h), thumb_bottom.w,
             thumb_bottom.h, 0);
}

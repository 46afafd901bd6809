// The small drawing methods of the game object: aligned and outlined
// strings, numbers and the play time, icons, the hand cursor drawn or queued
// as a sprite command, texture pictures, animations, the sprite registry's
// flush and two arithmetic helpers.
#include <algorithm>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/text/font.h"
#include "game/engine/text/font_text.guest.h"
#include "game/math/math_types.h"
#include "runtime/arith.h"

using namespace draw;
using arm::add;
using arm::sub;

namespace {

// The game's number format.
constexpr uint64_t kNumberFormat = 0x7001e;
// The play time shown at most: 99:59:59.
constexpr int32_t kPlayTimeMax = 359999;
constexpr int kSeparatorMessage = 4;

int32_t string_width(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t text) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_stringWidth, {gc, text}));
}
void draw_text(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t text, int32_t x, int32_t y) {
  call_args(frame, ctx, GameClass_drawString, {gc, text, word(x), word(y)});
}

// Aligned by the bits 2 (centre), 4 (right), 0x10 (middle), 0x20 (bottom).
void aligned_string(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t text, int32_t x, int32_t y,
                    int32_t align) {
  if ((align & 6) != 0) {
    const int32_t w = string_width(frame, ctx, gc, text);
    x = (align & 2) != 0 ? sub(x, w >> 1) : sub(x, w);
  }
  if ((align & 0x30) != 0) {
    const int32_t size = static_cast<int32_t>(call_args(frame, ctx, KelGraphics3D_GetFontSize, {graphics_of(gc)}));
    y = (align & 0x10) != 0 ? sub(y, arm::div(size, 2)) : sub(y, size);
  }
  draw_text(frame, ctx, gc, text, x, y);
}

// The system message table's entry n, as stored.
uint64_t system_message(uint64_t gc, int n) {
  return guest_read<uint64_t>(game(gc)->system_messages.entries + 8ull * static_cast<uint64_t>(n));
}

// The hand cursor, UV cell 0, at (x, y) on the game's graphics, draw mode 9,
// white at alpha.
void hand(GuestFrame& frame, GuestContext* ctx, uint64_t gc, int32_t x, int32_t y, int32_t flags, int32_t alpha,
          uint64_t position) {
  guest_write<vector3>(position, {static_cast<float>(x), static_cast<float>(y), 0.0f});
  call_args(frame, ctx, KelAnmData_DrawUVData,
            {ui_anm_data(gc), graphics_of(gc), ui_textures(gc), 0, position, 9, word(flags),
             0xFFFFFF00u | static_cast<uint32_t>(alpha)});
}

// 3, 3, 3, 3, 2, ... 0 over 16 steps of c; 3 to 6 for a negative c.
int32_t slide(int32_t c) { return sub(3, arm::div(arm::rem(c, 16), 4)); }

void draw_hand_cursor(GuestContext* ctx, GuestCaller caller, int32_t x, int32_t y, int32_t flags, int32_t alpha,
                      bool sway, bool by_counter, int32_t t) {
  const uint64_t gc = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, caller, 16 + 16);
  const int32_t c = by_counter ? static_cast<int32_t>(frame_counter(gc)) : t;
  hand(frame, ctx, gc, sway ? add(x, slide(c)) : x, y, flags, alpha, frame.local(0));
}

void cursor_sprite(GuestContext* ctx, GuestCaller caller, int32_t x, int32_t y, int32_t layer, int32_t flags,
                   int32_t alpha, bool sway) {
  const uint64_t gc = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, caller, 16);
  const int32_t s = sway && (frame_counter(gc) & 8) == 0 ? 2 : 0;
  call_args_stack(frame, ctx, SpriteClass_ImgUVSet, {sprite_of(gc), 1, word(add(x, s)), word(y), 8, 40, 16, 16},
                  {word(layer), word(flags), word(alpha)});
}

// KelGraphics3D::DrawImage on the game's graphics, unscaled.
void picture(GuestContext* ctx, GuestCaller caller, uint64_t tex, int32_t x, int32_t y, int32_t u, int32_t v, int32_t w,
             int32_t h, int32_t flags, int32_t alpha) {
  const uint64_t gc = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, caller, 16);
  call_args_float(frame, ctx, KelGraphics3D_DrawImage, {graphics_of(gc), tex, word(flags), word(alpha)},
                  {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
                   static_cast<float>(u), static_cast<float>(v), static_cast<float>(w), static_cast<float>(h)});
}
void whole_picture(GuestContext* ctx, GuestCaller caller, uint64_t tex, int32_t x, int32_t y, int32_t flags,
                   int32_t alpha) {
  const KelTexture* t = guest_ptr<KelTexture>(tex);
  picture(ctx, caller, tex, x, y, 0, 0, t->image_width, t->image_height, flags, alpha);
}

}  // namespace

// ---- Strings and numbers ----------------------------------------------------------------------

// g is not used.
GUEST_NAMED(GameClass_DrawString, "GameClass::DrawString(KelGraphics3D*, char const*, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0), text = guest_pointer(ctx, 2);
  const int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4), align = guest_int(ctx, 5);
  GuestFrame frame(ctx, kPlace, 16);
  aligned_string(frame, ctx, gc, text, x, y, align);
}

GUEST_NAMED(GameClass_DrawString_graphics, "GameClass::DrawString(char const*, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3), align = guest_int(ctx, 4);
  GuestFrame frame(ctx, kPlace, 16);
  aligned_string(frame, ctx, gc, text, x, y, align);
}

// Eight copies in the edge colour around the text, then the text; the
// font's drop shadow off for them and on afterwards.
GUEST_NAMED(GameClass_DrawEdgeString, "GameClass::DrawEdgeString(char const*, int, int, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3), align = guest_int(ctx, 4);
  const uint32_t colour = guest_uint(ctx, 5), edge = guest_uint(ctx, 6);
  GuestFrame frame(ctx, kPlace, 16);
  auto shadow = [&](uint8_t on) {
    const uint64_t font = guest_ptr<KelGraphics3D>(graphics_of(gc))->font;
    if (font != 0) guest_ptr<KelFont>(font)->shadow = on;
  };
  shadow(0);
  call_args(frame, ctx, GameClass_setColor, {gc, edge});
  static constexpr int32_t kAround[8][2] = {{-1, 1}, {-1, 0}, {-1, -1}, {0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}};
  for (const auto& d : kAround) aligned_string(frame, ctx, gc, text, add(x, d[0]), add(y, d[1]), align);
  call_args(frame, ctx, GameClass_setColor, {gc, colour});
  aligned_string(frame, ctx, gc, text, x, y, align);
  shadow(1);
}

GUEST_NAMED(GameClass_DrawValueString, "GameClass::DrawValueString(int, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0);
  const uint32_t value = guest_uint(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3), align = guest_int(ctx, 4);
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t text = call_args(frame, ctx, GameClass_sprintf, {gc, guest_image_addr(kNumberFormat), value});
  aligned_string(frame, ctx, gc, text, x, y, align);
}

// Hours and minutes right-aligned at x, the separator between them hidden
// for 4 of every 16 logic steps unless steady. A negative time (a save's)
// shows as 0. g is not used.
GUEST_NAMED(GameClass_DrawPlayTime, "GameClass::DrawPlayTime(KelGraphics3D*, int, int, int, bool)") {
  const uint64_t gc = guest_pointer(ctx, 0);
  const int32_t seconds = guest_int(ctx, 2), x = guest_int(ctx, 3), y = guest_int(ctx, 4);
  const bool steady = (guest_uint(ctx, 5) & 0xff) != 0;
  constexpr uint64_t kBufferSize = 64;
  GuestFrame frame(ctx, kPlace, 16 + kBufferSize);
  const int32_t t = std::clamp(seconds, 0, kPlayTimeMax);
  const uint64_t minutes = frame.local(0);
  call_args(frame, ctx, FormatToBuffer,
            {minutes, kBufferSize, state_role(StateRole::kMinutesFormat), word(arm::rem(arm::div(t, 60), 60))});
  const int32_t xr = sub(x, string_width(frame, ctx, gc, minutes));
  draw_text(frame, ctx, gc, minutes, xr, y);
  const uint64_t separator = system_message(gc, kSeparatorMessage);
  const int32_t xs = sub(xr, string_width(frame, ctx, gc, separator));
  if ((frame_counter(gc) & 12) != 0 || steady) draw_text(frame, ctx, gc, separator, xs, y);
  const uint64_t hours =
      call_args(frame, ctx, GameClass_sprintf, {gc, guest_image_addr(kNumberFormat), word(arm::div(t, 3600))});
  draw_text(frame, ctx, gc, hours, sub(xs, string_width(frame, ctx, gc, hours)), y);
}

// The lines, copies in the current memory list, into the caller's array.
GUEST_NAMED(GameClass_CreateStrParseMessage,
            "GameClass::CreateStrParseMessage(KelFont&, char const*, int, char const**)") {
  const uint64_t font = guest_pointer(ctx, 1), text = guest_pointer(ctx, 2), lines = guest_pointer(ctx, 4);
  const int32_t width = guest_int(ctx, 3);
  GuestFrame frame(ctx, kPlace, 16 + 16);
  string_size(frame, ctx, font, text, width, frame.local(0), lines);
}

// g is not used.
GUEST_NAMED(GameClass_SetColor, "GameClass::SetColor(KelGraphics3D*, int)") {
  guest_set_word(ctx, 1, guest_uint(ctx, 2));
  GameClass_setColor(ctx);  // a tail call
}

GUEST_NAMED(GameClass_FillRect, "GameClass::FillRect(int, int, int, int)") {
  GameClass_fillRect(ctx);  // a tail call
}

GUEST_NAMED(GameClass_DrawLine, "GameClass::DrawLine(int, int, int, int)") {
  GameClass_drawLine(ctx);  // a tail call
}

// ---- Icons and cursors ------------------------------------------------------------------------

// w and h unchanged for a cell out of range.
GUEST_NAMED(GameClass_GetIconSize, "GameClass::GetIconSize(int, int&, int&)") {
  const uint64_t gc = guest_pointer(ctx, 0), w = guest_pointer(ctx, 2), h = guest_pointer(ctx, 3);
  const int32_t n = guest_int(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t s = frame.local(0);
  call_args(frame, ctx, KelAnmData_GetUVDataSize, {ui_anm_data(gc), word(n), s, s + 4, s + 8, s + 12});
  if ((guest_uint(ctx, 0) & 0xff) == 0) return;
  guest_write<int32_t>(w, guest_read<int32_t>(s + 8));
  guest_write<int32_t>(h, guest_read<int32_t>(s + 12));
}

// x1 g, w2 cell, s0 x, s1 y, w3 mode, w4 flip flags, w5 alpha, w6 colour.
// Nothing without the interface animation's data, control or texture list.
GUEST_NAMED(GameClass_DrawIcon, "GameClass::DrawIcon(KelGraphics3D*, int, float, float, int, int, int, int)") {
  const uint64_t gc = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  if (game(gc)->ui_anm_data == 0 || game(gc)->ui_anm_ctrl == 0 || ui_textures(gc) == 0) return;
  const int32_t n = guest_int(ctx, 2);
  const float x = guest_float(ctx, 0), y = guest_float(ctx, 1);
  const uint32_t mode = guest_uint(ctx, 3), flags = guest_uint(ctx, 4);
  const uint32_t colour = (guest_uint(ctx, 6) & 0xFFFFFF00u) | guest_uint(ctx, 5);
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t position = frame.local(0);
  guest_write<vector3>(position, {x, y, 0.0f});
  call_args(frame, ctx, KelAnmData_DrawUVData,
            {ui_anm_data(gc), g, ui_textures(gc), word(n), position, mode, flags, colour});
}

GUEST_NAMED(GameClass_DrawCursor, "GameClass::DrawCursor(int, int, int, int)") {
  draw_hand_cursor(ctx, kPlace, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4), false, true,
                   0);
}

GUEST_NAMED(GameClass_DrawCursor_sway, "GameClass::DrawCursor(int, int, int, int, bool)") {
  draw_hand_cursor(ctx, kPlace, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4),
                   (guest_uint(ctx, 5) & 0xff) != 0, true, 0);
}

GUEST_NAMED(GameClass_DrawHandCursor_sway, "GameClass::DrawHandCursor(int, int, bool)") {
  draw_hand_cursor(ctx, kPlace, guest_int(ctx, 1), guest_int(ctx, 2), 0, 255, (guest_uint(ctx, 3) & 0xff) != 0, true,
                   0);
}

GUEST_NAMED(GameClass_DrawHandCursor, "GameClass::DrawHandCursor(int, int)") {
  draw_hand_cursor(ctx, kPlace, guest_int(ctx, 1), guest_int(ctx, 2), 0, 255, false, true, 0);
}

// Sliding by the caller's counter t.
GUEST_FUNCTION(GameClass_DrawMoveCursor, 0x3e918c, "GameClass::DrawMoveCursor(int, int, int)") {
  draw_hand_cursor(ctx, kOffset, guest_int(ctx, 1), guest_int(ctx, 2), 0, 255, true, false, guest_int(ctx, 3));
}

// The hand cursor's image (texture-manager entry 1, source (8, 40, 16, 16))
// queued; with sway two units right while bit 3 of frameCounter is clear.
GUEST_NAMED(GameClass_SetCursorSprite_all, "GameClass::SetCursorSprite(int, int, int, int, int, bool)") {
  cursor_sprite(ctx, kPlace, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4),
                guest_int(ctx, 5), (guest_uint(ctx, 6) & 0xff) != 0);
}

GUEST_NAMED(GameClass_SetCursorSprite_flags, "GameClass::SetCursorSprite(int, int, int, int, int)") {
  cursor_sprite(ctx, kPlace, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4),
                guest_int(ctx, 5), false);
}

GUEST_NAMED(GameClass_SetCursorSprite_sway, "GameClass::SetCursorSprite(int, int, int, bool)") {
  cursor_sprite(ctx, kPlace, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), 0, 255,
                (guest_uint(ctx, 4) & 0xff) != 0);
}

GUEST_NAMED(GameClass_SetCursorSprite, "GameClass::SetCursorSprite(int, int, int)") {
  cursor_sprite(ctx, kPlace, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), 0, 255, false);
}

// ---- Pictures, animations and sprites ---------------------------------------------------------

GUEST_NAMED(GameClass_DrawTexture_whole, "GameClass::DrawTexture(KelTexture&, int, int, int, int)") {
  whole_picture(ctx, kPlace, guest_pointer(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4),
                guest_int(ctx, 5));
}

// g is not used.
GUEST_NAMED(GameClass_DrawTexture_whole_graphics,
            "GameClass::DrawTexture(KelGraphics3D*, KelTexture&, int, int, int, int)") {
  whole_picture(ctx, kPlace, guest_pointer(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4), guest_int(ctx, 5),
                guest_int(ctx, 6));
}

GUEST_NAMED(GameClass_DrawTexture_pointer, "GameClass::DrawTexture(KelTexture*, int, int)") {
  const uint64_t tex = guest_pointer(ctx, 1);
  if (tex == 0) return;
  whole_picture(ctx, kPlace, tex, guest_int(ctx, 2), guest_int(ctx, 3), 0, 255);
}

// x1 tex, w2 x, w3 y, w4..w7 the source rectangle; flags and alpha on the stack.
GUEST_NAMED(GameClass_DrawTexture_rect, "GameClass::DrawTexture(KelTexture&, int, int, int, int, int, int, int, int)") {
  const int32_t flags = guest_read<int32_t>(ctx->sp), alpha = guest_read<int32_t>(ctx->sp + 8);
  picture(ctx, kPlace, guest_pointer(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4),
          guest_int(ctx, 5), guest_int(ctx, 6), guest_int(ctx, 7), flags, alpha);
}

// x1 g (not used), x2 tex, w3 x, w4 y, w5..w7 u, v, w; h, flags and alpha on the stack.
GUEST_NAMED(GameClass_DrawTexture_rect_graphics,
            "GameClass::DrawTexture(KelGraphics3D*, KelTexture&, int, int, int, int, int, int, int, int)") {
  const int32_t h = guest_read<int32_t>(ctx->sp), flags = guest_read<int32_t>(ctx->sp + 8),
                alpha = guest_read<int32_t>(ctx->sp + 16);
  picture(ctx, kPlace, guest_pointer(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4), guest_int(ctx, 5),
          guest_int(ctx, 6), guest_int(ctx, 7), h, flags, alpha);
}

GUEST_NAMED(GameClass_DrawTexture_rect_plain, "GameClass::DrawTexture(KelTexture&, int, int, int, int, int, int)") {
  picture(ctx, kPlace, guest_pointer(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4),
          guest_int(ctx, 5), guest_int(ctx, 6), guest_int(ctx, 7), 0, 255);
}

GUEST_NAMED(GameClass_DrawAnime, "GameClass::DrawAnime(KelAnmCtrl&)") {
  const uint64_t gc = guest_pointer(ctx, 0), anm = guest_pointer(ctx, 1);
  GuestFrame frame(ctx, kPlace, 16);
  call_args(frame, ctx, KelAnmCtrl_Draw, {anm, graphics_of(gc)});
}

// Replayed on the game's graphics with the texture manager's textures when
// the registry holds a command; emptied in every case.
GUEST_NAMED(GameClass_DrawSprite, "GameClass::DrawSprite()") {
  const uint64_t gc = guest_pointer(ctx, 0);
  GuestFrame frame(ctx, kPlace, 16);
  if (static_cast<int32_t>(call_args(frame, ctx, SpriteClass_GetRegistry, {sprite_of(gc)})) != -1)
    call_args(frame, ctx, SpriteClass_Draw, {sprite_of(gc), graphics_of(gc), texture_array(gc)});
  call_args(frame, ctx, SpriteClass_Reset, {sprite_of(gc)});
}

// ---- Arithmetic -------------------------------------------------------------------------------

// A Catmull-Rom segment from p1 (t = 0) to p2 (t = 256) in 32-bit integers,
// its end tangents corrected where an end point is doubled.
GUEST_NAMED(GameClass_CalcSpline, "GameClass::CalcSpline(int, int, int, int, int)") {
  using arm::mul;
  const int32_t p0 = guest_int(ctx, 1), p1 = guest_int(ctx, 2), p2 = guest_int(ctx, 3), p3 = guest_int(ctx, 4);
  const int32_t t = guest_int(ctx, 5);
  const int32_t t2 = static_cast<int32_t>(static_cast<uint32_t>(mul(t, t)) >> 8);
  const int32_t t3 = mul(t2, t) >> 8;
  const int32_t h00 = add(sub(mul(2, t3), mul(3, t2)), 256), h01 = sub(mul(3, t2), mul(2, t3));
  const int32_t h10 = add(sub(t, mul(2, t2)), t3), h11 = sub(t3, t2);
  int32_t m1 = mul(sub(p2, p0), 128), m2 = mul(sub(p3, p1), 128);
  if (p0 == p1)
    m1 = sub(mul(sub(p2, p0), 256), mul(sub(p3, p1), 128));
  else if (p2 == p3)
    m2 = sub(mul(sub(p3, p1), 256), mul(sub(p2, p0), 128));
  const int32_t r = add(add(mul(add(mul(p1, h00), mul(p2, h01)), 256), mul(m1, h10)), mul(m2, h11));
  guest_return_int(ctx, r >> 16);
}

GUEST_NAMED(GameClass_IdentityValue, "GameClass::IdentityValue(int)") { guest_return_int(ctx, guest_int(ctx, 1)); }

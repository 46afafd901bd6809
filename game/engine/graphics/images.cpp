// KelGraphics3D's images, text and point projection: textured quads cut from
// a texture by a source rectangle and placed by one of eight flip and turn
// transforms and an anchor, drawn at once or written as two triangles into an
// element primitive; text through the current font at a point projected
// through the engine's matrices, under a pixel-exact 2-D projection for the
// draw; and points mapped to clip, device and window coordinates.
//
// Safe form: DrawNumber formats within its 32-byte buffer, so a width that
// would not fit is cut at 31 characters.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/text/font.h"
#include "game/engine/text/font_text.guest.h"
#include "game/math/colours.guest.h"
#include "game/math/guest_math.h"
#include "game/math/math_types.h"
#include "game/math/vectors.guest.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"
#include "runtime/printf_shims.guest.h"

using namespace engine;

namespace {

// Anchor bits: 2 wins over 4, 16 over 32.
enum : int32_t { kAnchorCentreX = 2, kAnchorRight = 4, kAnchorCentreY = 16, kAnchorBottom = 32 };
// The transform bit that exchanges the sizes for the anchor.
constexpr int32_t kTransformExchangesSizes = 4;
// DrawImage's anchor (no anchor bit: the top-left corner).
constexpr int32_t kDrawImageAnchor = 9;
constexpr int32_t kFormatBuffer = 16, kNumberBuffer = 32;

KelGraphics3D* g3d(uint64_t self) { return guest_ptr<KelGraphics3D>(self); }
const KelTexture* texture_of(uint64_t t) { return guest_ptr<const KelTexture>(t); }
const KelFont* font_of(uint64_t f) { return guest_ptr<const KelFont>(f); }

void gl(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args = {}) {
  call_args(frame, ctx, fn, args);
}

// ---- Placement ----

// One coordinate of a placed corner: start + u x cu + v x cv, both fused.
struct Axis {
  float start, cu, cv;
};
struct Placement {
  Axis x, y;
};

// The placement row of a transform code: codes 1..7 through the game's
// table, every other code as is.
Placement placement(int32_t transform, float x, float y, float w, float h) {
  uint8_t row = 0;
  if (transform >= 1 && transform <= 7)
    row = guest_read<uint8_t>(platform_role(PlatformRole::kTransformTable) + static_cast<uint64_t>(transform - 1));
  switch (row) {
    case kTransformMirrorLeftRight:
      return {{x + w, -1, 0}, {y, 0, 1}};
    case kTransformMirrorTopBottom:
      return {{x, 1, 0}, {y + h, 0, -1}};
    case kTransformHalfTurn:
      return {{x + w, -1, 0}, {y + h, 0, -1}};
    case kTransformQuarterAnticlockwise:
      return {{x, 0, 1}, {y + w, -1, 0}};
    case kTransformQuarterClockwise:
      return {{x + h, 0, -1}, {y, 1, 0}};
    case kTransformMirrorMainDiagonal:
      return {{x, 0, 1}, {y, 1, 0}};
    case kTransformMirrorOtherDiagonal:
      return {{x + h, 0, -1}, {y + w, -1, 0}};
    default:
      return {{x, 1, 0}, {y, 0, 1}};
  }
}

// The anchor offset from the sizes truncated to ints: a transform with bit 4
// exchanges them (also a code outside 1..7, which places the image as is).
void anchor_offset(float w, float h, int32_t transform, int32_t anchor, float* ox, float* oy) {
  int32_t sh = arm::f2i(w), sv = arm::f2i(h);
  if ((transform & kTransformExchangesSizes) != 0) std::swap(sh, sv);
  int32_t dx = 0, dy = 0;
  if ((anchor & kAnchorCentreX) != 0)
    dx = arm::neg(arm::div(sh, 2));
  else if ((anchor & kAnchorRight) != 0)
    dx = arm::neg(sh);
  if ((anchor & kAnchorCentreY) != 0)
    dy = arm::neg(arm::div(sv, 2));
  else if ((anchor & kAnchorBottom) != 0)
    dy = arm::neg(sv);
  *ox = static_cast<float>(dx);
  *oy = static_cast<float>(dy);
}

// The four corners (image top-left, top-right, bottom-left, bottom-right) as
// (x, y) pairs.
void corners_of(float* out, float x, float y, float w, float h, int32_t transform, int32_t anchor) {
  const Placement p = placement(transform, x, y, w, h);
  float ox, oy;
  anchor_offset(w, h, transform, anchor, &ox, &oy);
  const float uv[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  for (int k = 0; k < 4; ++k) {
    const float u = uv[k][0], v = uv[k][1];
    out[2 * k] = gmath::fused(v, p.x.cv, gmath::fused(u, p.x.cu, p.x.start)) + ox;
    out[2 * k + 1] = gmath::fused(v, p.y.cv, gmath::fused(u, p.y.cu, p.y.start)) + oy;
  }
}

// Texture coordinates of the corners: the source edges truncated to texels
// over the texture's power-of-two size; the transform moves only positions.
void tex_coords_of(float* out, const KelTexture* t, float sx, float sy, float sw, float sh) {
  const float tw = static_cast<float>(t->texture_width), th = static_cast<float>(t->texture_height);
  const float l = static_cast<float>(arm::f2i(sx)) / tw, r = static_cast<float>(arm::f2i(sx + sw)) / tw;
  const float top = static_cast<float>(arm::f2i(sy)) / th, b = static_cast<float>(arm::f2i(sy + sh)) / th;
  const float c[8] = {l, top, r, top, l, b, r, b};
  for (int k = 0; k < 8; ++k) out[k] = c[k];
}

void store_floats(uint64_t at, const float* v, int n) {
  for (int k = 0; k < n; ++k) guest_write<float>(at + 4ull * static_cast<uint64_t>(k), v[k]);
}

// ---- Text ----

void set_modulate(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, KelGraphics3D_SetTexEnvModulate, {self});
}

// The font's atlas bound, GL_MODULATE ensured.
void bind_font(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t font) {
  const uint64_t atlas = font + offsetof(KelFont, atlas);
  call_args(frame, ctx, KelTexture_Bind, {atlas});
  g3d(self)->bound_texture = texture_of(atlas)->texture_name;
  set_modulate(frame, ctx, self);
}

// (x, y, z0, w0) through the model-view and the projection, into `q`.
void transform_point(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t q) {
  call_args(frame, ctx, vector4_Mul, {q, self + offsetof(KelGraphics3D, matrix)});
  call_args(frame, ctx, vector4_Mul, {q, self + offsetof(KelGraphics3D, matrix) + sizeof(matrix44)});
}
void store_point(uint64_t q, float x, float y) {
  const float* zw = guest_ptr<const float>(platform_role(PlatformRole::kProjectionZW));
  gmath::st_quad(q, x, y, zw[0], zw[1]);
}

// Half the viewport's width and height, truncated.
float half_width(const KelGraphics3D* g) { return static_cast<float>(arm::f2i(g->viewport[2] * 0.5f)); }
float half_height(const KelGraphics3D* g) { return static_cast<float>(arm::f2i(g->viewport[3] * 0.5f)); }

struct TextPoint {
  int32_t x, y;
};
// The text point (x, y) in viewport pixels from the top, with the matrices
// saved and the pixel-exact 2-D projection loaded; PopMatrix undoes it.
TextPoint enter_text_projection(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t q, int32_t x, int32_t y) {
  store_point(q, static_cast<float>(x), static_cast<float>(y));
  transform_point(frame, ctx, self, q);
  const vector4 p = guest_read<vector4>(q);
  const KelGraphics3D* g = g3d(self);
  const float hw = half_width(g), hh = half_height(g);
  const float px = gmath::fused(p.x / p.w, hw, hw);
  float py = gmath::fused(p.y / p.w, hh, hh);
  const float vw = static_cast<float>(arm::f2i(g->viewport[2])), vh = static_cast<float>(arm::f2i(g->viewport[3]));
  py = vh - py;
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {self});
  call_args_float(frame, ctx, KelGraphics3D_Set2DModeMatrix, {self}, {vw, vh});
  return {arm::f2i(px), arm::f2i(py)};
}
void leave_text_projection(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  set_modulate(frame, ctx, self);
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {self});
}

// x moved by the width (2: half, else 4: all of it), y by the height (16:
// half, else 32: all of it).
int32_t align_x(int32_t x, int32_t align, int32_t width) {
  if ((align & kAnchorCentreX) != 0) return arm::sub(x, arm::div(width, 2));
  if ((align & kAnchorRight) != 0) return arm::sub(x, width);
  return x;
}
int32_t align_y(int32_t y, int32_t align, int32_t height) {
  if ((align & kAnchorCentreY) != 0) return arm::sub(y, arm::div(height, 2));
  if ((align & kAnchorBottom) != 0) return arm::sub(y, height);
  return y;
}

// KelFont::GetStringSizeR(text, width, height, maxWidth, null, null).
void string_size(GuestFrame& frame, GuestContext* ctx, uint64_t font, uint64_t text, uint64_t width, uint64_t height,
                 int32_t max_width) {
  call_args(frame, ctx, KelFont_GetStringSizeR, {font, text, width, height, static_cast<uint32_t>(max_width), 0, 0});
}

// __vsprintf_chk(out, 0, size, format, one int argument).
void format_int(GuestFrame& frame, GuestContext* ctx, uint64_t list_area, uint64_t out, int32_t size, uint64_t format,
                int32_t value) {
  const uint64_t save = list_area + sizeof(GuestVaList);
  guest_write<int64_t>(save, value);
  guest_write<GuestVaList>(list_area, GuestVaList{save + 8, save + 8, 0, -8, 0});
  call_args(frame, ctx, libc_vsprintf_chk, {out, 0, static_cast<uint32_t>(size), format, list_area});
}

}  // namespace

// ---- Images ----------------------------------------------------------------------------------

GUEST_NAMED(KelGraphics3D_CalcImageDrawPosition,
            "KelGraphics3D::CalcImageDrawPosition(float*, float, float, float, float, int, int)") {
  const uint64_t out = guest_pointer(ctx, 1);
  if (out == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  float c[8];
  corners_of(c, guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_float(ctx, 3), guest_int(ctx, 2),
             guest_int(ctx, 3));
  store_floats(out, c, 8);
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelGraphics3D_CalcImageTexCoord,
            "KelGraphics3D::CalcImageTexCoord(float*, KelTexture&, float, float, float, float)") {
  const uint64_t out = guest_pointer(ctx, 1), tex = guest_pointer(ctx, 2);
  if (out == 0 || texture_of(tex)->texture_name == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  float uv[8];
  tex_coords_of(uv, texture_of(tex), guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2),
                guest_float(ctx, 3));
  store_floats(out, uv, 8);
  guest_return_bool(ctx, true);
}

// Texturing is off again afterwards, the vertex array enabled, the colour and
// texture-coordinate arrays disabled and the environment at GL_MODULATE.
// clang-format off
GUEST_FUNCTION(KelGraphics3D_DrawImageEx, 0x373aa4,
               "KelGraphics3D::DrawImageEx(KelTexture&, float, float, float, float, float, float, float, float, int, int, int)") {
  // clang-format on
  constexpr uint64_t kColour = 0, kCorners = 16, kCoords = 48;
  const uint64_t self = guest_pointer(ctx, 0), tex = guest_pointer(ctx, 1);
  if (texture_of(tex)->texture_name == 0) return;
  float f[8];
  for (int k = 0; k < 8; ++k) f[k] = guest_float(ctx, k);
  const int32_t transform = guest_int(ctx, 2), anchor = guest_int(ctx, 4);
  const uint32_t rgba = guest_uint(ctx, 3);
  GuestFrame frame(ctx, kOffset, 16 + 80);
  const uint64_t colour = frame.local(kColour), corners = frame.local(kCorners), coords = frame.local(kCoords);
  call_args(frame, ctx, color4f_FromRGBA, {colour, rgba});
  float c[8], uv[8];
  corners_of(c, f[0], f[1], f[2], f[3], transform, anchor);
  tex_coords_of(uv, texture_of(tex), f[4], f[5], f[6], f[7]);
  store_floats(corners, c, 8);
  store_floats(coords, uv, 8);
  gl(frame, ctx, glEnable, {gl::TEXTURE_2D});
  call_args(frame, ctx, KelGraphics3D_BindTexture_color, {self, tex, colour});
  gl(frame, ctx, glVertexPointer, {2, gl::FLOAT, 0, corners});
  gl(frame, ctx, glEnableClientState, {gl::VERTEX_ARRAY});
  gl(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  gl(frame, ctx, glTexCoordPointer, {2, gl::FLOAT, 0, coords});
  gl(frame, ctx, glEnableClientState, {gl::TEXTURE_COORD_ARRAY});
  gl(frame, ctx, glDrawArrays, {gl::TRIANGLE_STRIP, 0, 4});
  gl(frame, ctx, glDisableClientState, {gl::TEXTURE_COORD_ARRAY});
  gl(frame, ctx, glDisable, {gl::TEXTURE_2D});
  set_modulate(frame, ctx, self);
}

// White with the low byte of alpha, anchored at the top-left corner.
GUEST_NAMED(KelGraphics3D_DrawImage,
            "KelGraphics3D::DrawImage(KelTexture&, float, float, float, float, float, float, float, float, int, int)") {
  guest_set_word(ctx, 3, 0xFFFFFF00u | (guest_uint(ctx, 3) & 0xff));
  guest_set_word(ctx, 4, kDrawImageAnchor);
  KelGraphics3D_DrawImageEx(ctx);  // a tail call
}

// Two triangles (P0, P1, P2) and (P1, P2, P3) into element list `index`;
// nothing bound or drawn. The colour is not used.
// clang-format off
GUEST_NAMED(KelGraphics3D_SetImagePrimitiveEx,
            "KelGraphics3D::SetImagePrimitiveEx(KelElementPrimitive&, KelTexture&, int, float, float, float, float, float, float, float, float, int, int, int)") {
  // clang-format on
  constexpr uint64_t kCorners = 0;
  const uint64_t self = guest_pointer(ctx, 0), prim = guest_pointer(ctx, 1), tex = guest_pointer(ctx, 2);
  if (texture_of(tex)->texture_name == 0) return;
  const int32_t index = guest_int(ctx, 3), transform = guest_int(ctx, 4), anchor = guest_int(ctx, 6);
  float f[8];
  for (int k = 0; k < 8; ++k) f[k] = guest_float(ctx, k);
  GuestFrame frame(ctx, kPlace, 16 + 32);
  const uint64_t corners = frame.local(kCorners);
  call_args_float(frame, ctx, KelGraphics3D_CalcImageDrawPosition,
                  {self, corners, static_cast<uint32_t>(transform), static_cast<uint32_t>(anchor)},
                  {f[0], f[1], f[2], f[3]});
  float uv[8];
  tex_coords_of(uv, texture_of(tex), f[4], f[5], f[6], f[7]);
  for (int k : {0, 1, 2, 1, 2, 3}) {
    const float px = guest_read<float>(corners + 8ull * static_cast<uint64_t>(k));
    const float py = guest_read<float>(corners + 8ull * static_cast<uint64_t>(k) + 4);
    call_args_float(frame, ctx, KelElementPrimitive_Vertex3f, {prim, static_cast<uint32_t>(index)}, {px, py, 0.0f});
    call_args_float(frame, ctx, KelElementPrimitive_TexCoord2f, {prim}, {uv[2 * k], uv[2 * k + 1]});
  }
}

GUEST_NAMED(KelGraphics3D_SetTextureEnable, "KelGraphics3D::SetTextureEnable(bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  gl(frame, ctx, (guest_uint(ctx, 1) & 0xff) != 0 ? glEnable : glDisable, {gl::TEXTURE_2D});
}

GUEST_NAMED(KelGraphics3D_BindTexture, "KelGraphics3D::BindTexture(KelTexture&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), tex = guest_pointer(ctx, 1);
  call_args(frame, ctx, KelTexture_Bind, {tex});
  g3d(self)->bound_texture = texture_of(tex)->texture_name;
  set_modulate(frame, ctx, self);
}

GUEST_NAMED(KelGraphics3D_ReadPixels, "KelGraphics3D::ReadPixels(KelTexture*)") {}

// ---- Text ------------------------------------------------------------------------------------

// The width KelFont::DrawString returns; 0 without a font.
GUEST_NAMED(KelGraphics3D_DrawString, "KelGraphics3D::DrawString(char const*, int, int, int)") {
  constexpr uint64_t kPoint = 0;
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3);
  const int32_t align = guest_int(ctx, 4);
  const uint64_t font = g3d(self)->font;
  if (font == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  GuestFrame frame(ctx, kPlace, 16 + 16);
  bind_font(frame, ctx, self, font);
  if ((align & (kAnchorCentreX | kAnchorRight)) != 0) {
    call_args(frame, ctx, KelFont_GetStringWidth, {font, text});
    x = align_x(x, align, guest_int(ctx, 0));
  }
  const KelFont* f = font_of(font);
  const int32_t line = arm::f2i(static_cast<float>(f->scaled_size_int) / f->pixel_ratio / f->display_scale);
  y = align_y(y, align, line);
  const TextPoint p = enter_text_projection(frame, ctx, self, frame.local(kPoint), x, y);
  call_args(frame, ctx, KelFont_DrawString_draw,
            {font, text, static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y), g3d(self)->color});
  const uint32_t width = guest_uint(ctx, 0);
  leave_text_projection(frame, ctx, self);
  guest_return_word(ctx, width);
}

// Aligned by the wrapped text's width and height.
GUEST_NAMED(KelGraphics3D_DrawStringR, "KelGraphics3D::DrawStringR(char const*, int, int, int, int)") {
  constexpr uint64_t kPoint = 0, kWidth = 16, kHeight = 20;
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const int32_t x = guest_int(ctx, 2), y = guest_int(ctx, 3), align = guest_int(ctx, 4), max_width = guest_int(ctx, 5);
  const uint64_t font = g3d(self)->font;
  if (font == 0) return;
  GuestFrame frame(ctx, kPlace, 16 + 32);
  const uint64_t width = frame.local(kWidth), height = frame.local(kHeight);
  string_size(frame, ctx, font, text, width, height, max_width);
  bind_font(frame, ctx, self, font);
  const int32_t ax = align_x(x, align, guest_read<int32_t>(width));
  const int32_t ay = align_y(y, align, guest_read<int32_t>(height));
  const TextPoint p = enter_text_projection(frame, ctx, self, frame.local(kPoint), ax, ay);
  call_args(frame, ctx, KelFont_DrawStringR_draw,
            {font, text, static_cast<uint32_t>(p.x), static_cast<uint32_t>(p.y), g3d(self)->color,
             static_cast<uint32_t>(max_width)});
  leave_text_projection(frame, ctx, self);
  set_modulate(frame, ctx, self);
}

// "%", the zero flag when asked, the width when above 0, the integer
// conversion; the number formatted with it and drawn with DrawString.
GUEST_NAMED(KelGraphics3D_DrawNumber, "KelGraphics3D::DrawNumber(int, int, int, int, int, bool)") {
  constexpr uint64_t kFormat = 0, kWidth = 16, kNumber = 32, kList = 64;
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t value = guest_int(ctx, 1), x = guest_int(ctx, 2), y = guest_int(ctx, 3), align = guest_int(ctx, 4),
                digits = guest_int(ctx, 5);
  const bool zero_pad = (guest_uint(ctx, 6) & 0xff) != 0;
  GuestFrame frame(ctx, kPlace, 16 + 64 + 48);
  const uint64_t format = frame.local(kFormat), width = frame.local(kWidth), number = frame.local(kNumber);
  guest_write<uint16_t>(format, '%');  // "%" and its terminator
  if (zero_pad) call_strcat(frame, ctx, format, platform_role(PlatformRole::kNumberZeroFlag));
  if (digits > 0) {
    format_int(frame, ctx, frame.local(kList), width, kFormatBuffer, platform_role(PlatformRole::kNumberWidthFormat),
               digits);
    call_strcat(frame, ctx, format, width);
  }
  call_strcat(frame, ctx, format, platform_role(PlatformRole::kNumberConversion));
  format_int(frame, ctx, frame.local(kList), number, kNumberBuffer, format, value);
  call_args(frame, ctx, KelGraphics3D_DrawString,
            {self, number, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(align)});
}

// The font's width of one line, with its atlas bound and GL_MODULATE ensured
// before and after.
GUEST_FUNCTION(KelGraphics3D_GetStringWidth, 0x3749c8, "KelGraphics3D::GetStringWidth(char const*)") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const uint64_t font = g3d(self)->font;
  bind_font(frame, ctx, self, font);
  call_args(frame, ctx, KelFont_GetStringWidth, {font, text});
  const uint32_t width = guest_uint(ctx, 0);
  set_modulate(frame, ctx, self);
  guest_return_word(ctx, width);
}

namespace {
// The wrapped text's width or height, without binding anything.
void wrapped_size(GuestContext* ctx, GuestCaller caller, bool height) {
  constexpr uint64_t kWidth = 0, kHeight = 4;
  GuestFrame frame(ctx, caller, 16 + 16);
  const uint64_t self = guest_pointer(ctx, 0), text = guest_pointer(ctx, 1);
  const int32_t max_width = guest_int(ctx, 2);
  string_size(frame, ctx, g3d(self)->font, text, frame.local(kWidth), frame.local(kHeight), max_width);
  guest_return_word(ctx, guest_read<uint32_t>(frame.local(height ? kHeight : kWidth)));
}
}  // namespace

GUEST_NAMED(KelGraphics3D_GetStringWidthR, "KelGraphics3D::GetStringWidthR(char const*, int)") {
  wrapped_size(ctx, kPlace, false);
}
GUEST_NAMED(KelGraphics3D_GetStringHeightR, "KelGraphics3D::GetStringHeightR(char const*, int)") {
  wrapped_size(ctx, kPlace, true);
}

// ---- Point projection ------------------------------------------------------------------------

namespace {
// (p.x, p.y, p.z, 1) through the model-view and the projection.
vector4 clip_of(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t q, uint64_t p) {
  const vector3 v = guest_read<vector3>(p);
  gmath::st_quad(q, v.x, v.y, v.z, 1.0f);
  transform_point(frame, ctx, self, q);
  return guest_read<vector4>(q);
}
}  // namespace

GUEST_NAMED(KelGraphics3D_UnProjectRatio, "KelGraphics3D::UnProjectRatio(vector3&)") {
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const vector4 q = clip_of(frame, ctx, guest_pointer(ctx, 0), frame.local(0), guest_pointer(ctx, 1));
  guest_return_vector(ctx, q.x, q.y, q.z, q.w);
}

GUEST_NAMED(KelGraphics3D_UnProjectRatio1, "KelGraphics3D::UnProjectRatio1(vector3&)") {
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const vector4 q = clip_of(frame, ctx, guest_pointer(ctx, 0), frame.local(0), guest_pointer(ctx, 1));
  guest_return_vector(ctx, q.x / q.w, q.y / q.w, q.z / q.w, q.w);  // w: the point's depth
}

// Viewport pixels, y up from the bottom; the viewport's x and y not added.
GUEST_NAMED(KelGraphics3D_UnProject, "KelGraphics3D::UnProject(vector3&)") {
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const vector4 q = clip_of(frame, ctx, self, frame.local(0), guest_pointer(ctx, 1));
  const float hw = half_width(g3d(self)), hh = half_height(g3d(self));
  guest_return_vector(ctx, gmath::fused(q.x / q.w, hw, hw), gmath::fused(q.y / q.w, hh, hh));
}

// (pos, z0, w0) through a, x and y scaled by v.w, z and w taken from v, then
// through b and c; the engine's matrices are not used.
GUEST_NAMED(KelGraphics3D_Project, "KelGraphics3D::Project(vector2&, vector4&, matrix44&, matrix44&, matrix44&)") {
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t pos = guest_pointer(ctx, 1), v = guest_pointer(ctx, 2);
  const uint64_t a = guest_pointer(ctx, 3), b = guest_pointer(ctx, 4), c = guest_pointer(ctx, 5);
  const uint64_t q = frame.local(0);
  const vector2 p = guest_read<vector2>(pos);
  store_point(q, p.x, p.y);
  call_args(frame, ctx, vector4_Mul, {q, a});
  const vector4 s = guest_read<vector4>(v);
  vector4 r = guest_read<vector4>(q);
  gmath::st_quad(q, r.x * s.w, r.y * s.w, s.z, s.w);
  call_args(frame, ctx, vector4_Mul, {q, b});
  call_args(frame, ctx, vector4_Mul, {q, c});
  r = guest_read<vector4>(q);
  guest_return_vector(ctx, r.x, r.y, r.z, r.w);
}

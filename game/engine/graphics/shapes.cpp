// KelGraphics3D's geometry: a texture bound with a tint, the two vertex
// containers drawn through client arrays, clearing the view, the shapes
// (points, lines, triangles, rectangles, circles, ellipses) and the immediate
// vertex builder. Every shape disables texturing and draws at once from a
// small array on the guest stack (points, lines, rectangles) or in game
// memory for the call (circles and ellipses).
//
// A texture bound in colour mode 0 whose own mode is GL_BLEND takes the
// multiplied colour as its environment colour (the colour the modes 1 and 2
// start from).
//
// Safe form: the segment count of a circle or an ellipse comes from effect
// data; a negative count, or one whose arrays would not fit the allocator's
// int size, draws and allocates nothing (at -1 the fan would read past its
// block, at -2 and below write past a one-byte block, and a large count would
// wrap the size).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/math/colours.guest.h"
#include "game/math/guest_math.h"
#include "game/math/math_calls.h"
#include "game/math/table_sine.guest.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// Fill steps of FillCircle: 22.5 degrees (0x3EC90FDB), whatever the count.
constexpr float kFanStep = 0.3926991f;

// Guest addresses are plain 64-bit values; this gives a typed view of the object behind one.
// Methods that make guest calls mostly take the view afresh after each call, so that they read the
// fields as the callee left them.
KelGraphics3D* g3d(uint64_t self) { return guest_ptr<KelGraphics3D>(self); }
const KelTexture* texture_of(uint64_t t) { return guest_ptr<const KelTexture>(t); }

// Integer and pointer arguments only; floats go through gl_float because AArch64 passes them in
// separate registers. A guest call reuses the argument registers in ctx, so a method has to fetch
// its own arguments before the call that would overwrite them.
void gl(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args = {}) {
  call_args(frame, ctx, fn, args);
}
void gl_float(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<float> values) {
  call_args_float(frame, ctx, fn, {}, values);
}

// Channel k counts from the most significant byte, so 0x11223344 gives 0x11 for k = 0 (red) and
// 0x44 for k = 3 (alpha). k has to stay within 0 to 3, or the shift leaves the range of the type.
uint8_t byte(uint32_t rgba, int k) { return static_cast<uint8_t>(rgba >> (24 - 8 * k)); }
// Maps 0 to 255 onto 0.0 to 1.0, with both ends exact: 0xFF gives 1.0 and 0x33 gives 51 / 255 =
// 0.2.
float channel(uint32_t rgba, int k) { return static_cast<float>(byte(rgba, k)) / 255.0f; }

// A vertex is three packed floats, 12 bytes. The offsets in steps of 12 and the stride of 0 in
// glVertexPointer both depend on this layout.
void store_vertex(uint64_t at, float x, float y, float z) {
  guest_write<float>(at, x);
  guest_write<float>(at + 4, y);
  guest_write<float>(at + 8, z);
}
// Written byte by byte with red at the lowest address, which is the order GL reads for four
// GL_UNSIGNED_BYTE components. Storing the word whole on a little-endian machine would put alpha
// first.
void store_bytes(uint64_t at, uint32_t rgba) {
  for (int k = 0; k < 4; ++k) guest_write<uint8_t>(at + static_cast<uint64_t>(k), byte(rgba, k));
}

// The start of every shape: texturing off, the vertex array at `vertices`.
void shape_vertices(GuestFrame& frame, GuestContext* ctx, uint64_t vertices) {
  // Nothing turns texturing back on after a shape; DrawPrimitive enables it for itself when it has
  // a texture.
  gl(frame, ctx, glDisable, {gl::TEXTURE_2D});
  // GL keeps just the address of a client array and reads the data at the draw call. The block at
  // `vertices` therefore has to stay alive until draw_arrays returns, which is why heap blocks are
  // freed after the draw.
  gl(frame, ctx, glVertexPointer, {3, gl::FLOAT, 0, vertices});
  gl(frame, ctx, glEnableClientState, {gl::VERTEX_ARRAY});
}
// No colour array: the drawing colour.
void shape_plain_colour(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // Switched off explicitly because the shapes with byte colours leave the array enabled; left on,
  // this draw would read the earlier shape's colours.
  gl(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  // Register 0 has just carried the argument of the GL call, so the object has to be put back
  // there before ApplyColor.
  guest_set_pointer(ctx, 0, self);
  frame.call(KelGraphics3D_ApplyColor);
}
// A colour array of 4 bytes a vertex, left enabled.
void shape_byte_colours(GuestFrame& frame, GuestContext* ctx, uint64_t colours) {
  // The colours have to live as long as the vertices, until the draw. Callers keep both in one
  // guest frame and draw before it goes out of scope.
  gl(frame, ctx, glEnableClientState, {gl::COLOR_ARRAY});
  gl(frame, ctx, glColorPointer, {4, gl::UNSIGNED_BYTE, 0, colours});
}
void draw_arrays(GuestFrame& frame, GuestContext* ctx, uint32_t mode, int32_t count) {
  // The cast through uint32_t avoids a narrowing conversion, which a braced list of uint64_t would
  // reject for a signed value, and leaves the upper half of the argument zero.
  gl(frame, ctx, glDrawArrays, {mode, 0, static_cast<uint32_t>(count)});
}
// A shape in the drawing colour from `n` vertices.
void plain_shape(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t vertices, uint32_t mode, int32_t n) {
  // `vertices` has to hold n packed vertices of 12 bytes. ApplyColor comes before the draw because
  // GL uses the colour current at that moment.
  shape_vertices(frame, ctx, vertices);
  shape_plain_colour(frame, ctx, self);
  draw_arrays(frame, ctx, mode, n);
}

// The angle, in radians, goes in and the result comes back through float register 0, so the angle
// has to be set again for each call.
float table(GuestFrame& frame, GuestContext* ctx, GuestFn fn, float angle) {
  guest_set_float(ctx, 0, angle);
  frame.call(fn);
  return guest_float(ctx, 0);
}

// A rim vertex: (Cos(a) x rx + cx, Sin(a) x ry + cy, 0), each one fused.
void rim_vertex(GuestFrame& frame, GuestContext* ctx, uint64_t at, float a, float cx, float cy, float rx, float ry) {
  // The game's own table functions supply the cosine and sine, not the C library, whose results
  // could differ in the last bits. The fused multiply-add below rounds once; a separate product
  // and sum would round twice and could move a vertex by a bit.
  const float c = table(frame, ctx, Cos, a);
  const float s = table(frame, ctx, Sin, a);
  store_vertex(at, gmath::fused(c, rx, cx), gmath::fused(s, ry, cy), 0.0f);
}

// Whether a segment count n is not negative and n + extra entries of `bytes`
// each fit the allocator's int size.
bool segments_fit(int32_t n, int64_t extra, int64_t bytes) {
  // The sum and product are done in 64 bits so that the test itself cannot wrap. With extra = 2
  // and bytes = 16 the largest n that passes is 134217725, since 134217727 x 16 = 2147483632 still
  // fits an int and one entry more does not.
  return n >= 0 && (int64_t{n} + extra) * bytes <= std::numeric_limits<int32_t>::max();
}

// A fan of a centre and n rim vertices closed by the first one again, with
// per-vertex colours: the two-colour circle and the ellipse. rim(i) is the
// angle in radians of rim vertex i; ry the vertical radius.
template <typename Rim>
void coloured_fan(GuestContext* ctx, GuestCaller caller, uint64_t self, int32_t cx, int32_t cy, float rx, float ry,
                  uint32_t centre, uint32_t rim, int32_t n, Rim angle) {
  // Tested with the 16-byte colour entry, the larger of the two, so that the block of 12-byte
  // vertices fits as well.
  if (!segments_fit(n, 2, 16)) return;
  GuestFrame frame(ctx, caller, 16);
  // One entry for the centre and one for the closing vertex. With n = 0 the two entries form no
  // triangle, so nothing appears.
  const int32_t count = n + 2;
  const uint64_t vertices = call_game_malloc(frame, ctx, count * 12);
  const uint64_t colours = call_game_malloc(frame, ctx, count * 16);
  // If one allocation fails the other may have succeeded, so whichever block exists is given back
  // before leaving without a draw.
  if (vertices == 0 || colours == 0) {
    if (vertices != 0) call_game_free(frame, ctx, vertices);
    if (colours != 0) call_game_free(frame, ctx, colours);
    return;
  }
  const float x = static_cast<float>(cx), y = static_cast<float>(cy);
  store_vertex(vertices, x, y, 0.0f);
  // A colour entry here is four floats (16 bytes), not four packed bytes, and slot 0 belongs to
  // the centre.
  call_args(frame, ctx, color4f_FromRGBA, {colours, centre});
  for (int32_t i = 0; i < n; ++i) {
    // Slot 0 is the centre, so rim vertex i goes to slot i + 1. For n = 3 the rim fills slots 1 to
    // 3 and slot 4 takes the closing copy of slot 1.
    const uint64_t k = static_cast<uint64_t>(i) + 1;
    rim_vertex(frame, ctx, vertices + 12 * k, angle(i), x, y, rx, ry);
    call_args(frame, ctx, color4f_FromRGBA, {colours + 16 * k, rim});
  }
  const uint64_t last = static_cast<uint64_t>(n) + 1;
  // Copied rather than computed from another angle, so that the fan closes on exactly the same
  // bits. For a partial arc the closing triangle joins the centre, the last rim point and the
  // first.
  gmath::copy_block<12>(vertices + 12 * last, vertices + 12);
  call_args(frame, ctx, color4f_FromRGBA, {colours + 16 * last, rim});
  shape_vertices(frame, ctx, vertices);
  // shape_byte_colours would not do here, because these colours are floats and GL has to be told
  // so.
  gl(frame, ctx, glEnableClientState, {gl::COLOR_ARRAY});
  gl(frame, ctx, glColorPointer, {4, gl::FLOAT, 0, colours});
  draw_arrays(frame, ctx, gl::TRIANGLE_FAN, count);
  // Unlike the shapes with byte colours, this one switches its array off: the block is about to be
  // freed, and a later draw with the array still enabled would read it.
  gl(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  call_game_free(frame, ctx, vertices);
  call_game_free(frame, ctx, colours);
}

// The ellipse from startDeg to endDeg inclusive; n of 1 puts its one rim
// point at startDeg.
void ellipse(GuestContext* ctx, GuestCaller caller, uint64_t self, int32_t cx, int32_t cy, float rx, int32_t ry,
             int32_t start, int32_t end, uint32_t centre, uint32_t rim, int32_t n) {
  // Dividing by n - 1 rather than n makes the last rim point, i = n - 1, land on `end`. For n = 0
  // steps is -1, but the loop that would use it does not run.
  const int32_t span = arm::sub(end, start), steps = arm::sub(n, 1);
  coloured_fan(ctx, caller, self, cx, cy, rx, static_cast<float>(ry), centre, rim, n, [&](int32_t i) {
    // Whole degrees, multiplied before dividing so that the truncation does not build up: 0 to 360
    // with n = 8 gives 0, 51, 102, 154, 205, 257, 308 and 360. Testing n == 1 first keeps the
    // divisor from being 0.
    const int32_t d = n == 1 ? start : arm::add(start, arm::div(arm::mul(i, span), steps));
    return gmath::deg_to_rad() * static_cast<float>(d);
  });
}

}  // namespace

// ---- Textures and vertex containers ----------------------------------------------------------

// The GL name, then the tint: the multiplied colour, the add colour, and by
// colour mode the environment colour.
GUEST_NAMED(KelGraphics3D_BindTexture_color, "KelGraphics3D::BindTexture(KelTexture&, color4f&)") {
  // Offsets of two 16-byte colours in the frame's 32 bytes of locals. They have to be in guest
  // memory because the guest calls below take their addresses.
  constexpr uint64_t kAdd = 0, kEnvColour = 16;
  GuestFrame frame(ctx, kPlace, 16 + 32);
  // All three arguments are taken before the first guest call, which reuses the same registers.
  const uint64_t self = guest_pointer(ctx, 0), tex = guest_pointer(ctx, 1), col = guest_pointer(ctx, 2);
  guest_set_pointer(ctx, 0, tex);
  frame.call(KelTexture_Bind);
  const uint32_t name = texture_of(tex)->texture_name;
  g3d(self)->bound_texture = name;
  // Name 0 is GL's "no texture". It is still recorded in bound_texture, but the environment mode
  // and the drawing colour stay as they were.
  if (name == 0) return;
  // The colour passed in and the texture's own colour multiply channel by channel: 0.5 with 0.5
  // gives 0.25.
  const color4f c = guest_read<color4f>(col), mul = texture_of(tex)->color;
  const float m[3] = {c.r * mul.r, c.g * mul.g, c.b * mul.b};
  const float alpha = c.a * mul.a;
  const uint64_t add = frame.local(kAdd);
  guest_write<color4f>(add, texture_of(tex)->add_color);
  // The sum is built in the local copy, so the texture's own add_color keeps its value from one
  // bind to the next.
  call_args(frame, ctx, color4f_Add, {add, self + offsetof(KelGraphics3D, add_color)});

  float tint[3] = {m[0], m[1], m[2]};
  int32_t mode;
  const color4f e = g3d(self)->env_color;
  const float e_rgb[3] = {e.r, e.g, e.b};
  switch (g3d(self)->env_color_mode) {
    // Mixes the multiplied colour towards the environment colour by the latter's alpha. With e.r =
    // 1, e.a = 0.25 and m = 0.5 the result is 0.25 + 0.75 x 0.5 = 0.625, and anything above 1 is
    // cut to 1.
    case 1:
      for (int k = 0; k < 3; ++k)
        tint[k] = gmath::call_minf(frame, ctx, 1.0f, gmath::fused(e_rgb[k], e.a, (1.0f - e.a) * m[k]));
      mode = static_cast<int32_t>(gl::BLEND);
      break;
    case 2:
      // At least 1, as the game computes it.
      for (int k = 0; k < 3; ++k) tint[k] = gmath::call_maxf(frame, ctx, 1.0f, gmath::fused(e_rgb[k], e.a, m[k]));
      mode = static_cast<int32_t>(gl::BLEND);
      break;
    // Any other value, not just 0, comes here: the tint stays the multiplied colour and the
    // texture's own mode decides how it is applied.
    default:
      mode = texture_of(tex)->env_mode;
      break;
  }
  call_args(frame, ctx, KelGraphics3D_SetTexEnvMode, {self, static_cast<uint32_t>(mode)});
  // In GL_BLEND mode a colour texture gives drawing colour x (1 - texel) + environment colour x
  // texel. A black texel therefore shows the summed add colour and a white one the tint, with
  // values between them interpolated. This is why the tint goes into the environment colour and
  // the sum into the drawing colour.
  if (mode == static_cast<int32_t>(gl::BLEND)) {
    const uint64_t env = frame.local(kEnvColour);
    gmath::st_quad(env, tint[0], tint[1], tint[2], 1.0f);
    gl(frame, ctx, glTexEnvfv, {gl::TEXTURE_ENV, gl::TEXTURE_ENV_COLOR, env});
    const color4f a = guest_read<color4f>(add);
    // Red, green and blue come from the add colour, but alpha is the multiplied one, so
    // transparency follows the tint and not the sum.
    gl_float(frame, ctx, glColor4f, {a.r, a.g, a.b, alpha});
  } else {
    // Without blending there is one colour to give, the multiplied one; the add colour has no
    // effect on this path.
    gl_float(frame, ctx, glColor4f, {m[0], m[1], m[2], alpha});
  }
}

GUEST_NAMED(KelGraphics3D_SetTexEnvModulate, "KelGraphics3D::SetTexEnvModulate()") {
  const uint64_t self = guest_pointer(ctx, 0);
  // Saves a GL call when the mode is already set. This relies on tex_env_mode matching GL's real
  // state, so code that changes the mode has to update the field as well.
  if (g3d(self)->tex_env_mode == static_cast<int32_t>(gl::MODULATE)) return;
  GuestFrame frame(ctx, kPlace, 16);
  gl(frame, ctx, glTexEnvi, {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, gl::MODULATE});
  g3d(self)->tex_env_mode = static_cast<int32_t>(gl::MODULATE);
}

// The count is the shortest of the enabled arrays; drawn also when it is 0.
GUEST_NAMED(KelGraphics3D_DrawPrimitive, "KelGraphics3D::DrawPrimitive(KelPrimitive&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), p = guest_pointer(ctx, 1);
  // Reads the primitive in guest memory at each use instead of keeping copies across the guest
  // calls in between.
  auto prim = [p] { return guest_ptr<const KelPrimitive>(p); };
  // Without a texture, texturing is left as it was (the shapes and the end of this method leave it
  // off), and the primitive's own colour is not applied, since it is passed on through the bind
  // alone.
  if (prim()->texture != 0) {
    gl(frame, ctx, glEnable, {gl::TEXTURE_2D});
    call_args(frame, ctx, KelGraphics3D_BindTexture_color, {self, prim()->texture, p + offsetof(KelPrimitive, color)});
  }
  gl(frame, ctx, glEnableClientState, {gl::VERTEX_ARRAY});
  gl(frame, ctx, glVertexPointer, {3, gl::FLOAT, 0, prim()->vertices});
  int32_t count = prim()->vertex_count;
  if ((prim()->flags & kPrimitiveColors) != 0) {
    gl(frame, ctx, glEnableClientState, {gl::COLOR_ARRAY});
    gl(frame, ctx, glColorPointer, {4, gl::UNSIGNED_BYTE, 0, prim()->colors});
    // Keeps the draw within the shorter array: 6 vertices with 4 colours draw 4 vertices. The
    // texture coordinates and normals below can lower the count further.
    count = gmath::call_min(frame, ctx, count, prim()->color_count);
  } else {
    // A disabled array has to be switched off, not just skipped, because an earlier shape may have
    // left it enabled with a pointer to its own data.
    gl(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  }
  if ((prim()->flags & kPrimitiveTexCoords) != 0) {
    gl(frame, ctx, glEnableClientState, {gl::TEXTURE_COORD_ARRAY});
    gl(frame, ctx, glTexCoordPointer, {2, gl::FLOAT, 0, prim()->tex_coords});
    count = gmath::call_min(frame, ctx, count, prim()->tex_coord_count);
  } else {
    gl(frame, ctx, glDisableClientState, {gl::TEXTURE_COORD_ARRAY});
  }
  if ((prim()->flags & kPrimitiveNormals) != 0) {
    gl(frame, ctx, glEnableClientState, {gl::NORMAL_ARRAY});
    gl(frame, ctx, glNormalPointer, {gl::FLOAT, 0, prim()->normals});
    count = gmath::call_min(frame, ctx, count, prim()->normal_count);
  } else {
    gl(frame, ctx, glDisableClientState, {gl::NORMAL_ARRAY});
  }
  draw_arrays(frame, ctx, static_cast<uint32_t>(prim()->mode), count);
  // These arrays point at this primitive's data, so they are switched off before another draw
  // could pick them up. The vertex array stays enabled.
  gl(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  gl(frame, ctx, glDisableClientState, {gl::TEXTURE_COORD_ARRAY});
  gl(frame, ctx, glDisableClientState, {gl::NORMAL_ARRAY});
  gl(frame, ctx, glDisable, {gl::TEXTURE_2D});
  // Undoes a blend mode that the bind may have set; if the mode is already modulate this makes no
  // GL call.
  call_args(frame, ctx, KelGraphics3D_SetTexEnvModulate, {self});
}

// First of three steps: the buffer data is set and then bound here, the draw methods below issue
// index lists from the same primitive, and EndElementsPrimitive resets the binding.
GUEST_NAMED(KelGraphics3D_BeginElementsPrimitive, "KelGraphics3D::BeginElementsPrimitive(KelElementPrimitive&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t e = guest_pointer(ctx, 1);
  call_args(frame, ctx, KelElementPrimitive_SetBufferData, {e});
  call_args(frame, ctx, KelElementPrimitive_BindBuffer, {e});
}

namespace {
// Shared body of the two draw methods, which differ in name alone. `list` picks one entry from
// each of two parallel tables, a 4-byte count and an 8-byte index address, and has to be a valid
// index for both.
void draw_elements(GuestContext* ctx, GuestCaller caller) {
  const uint64_t e = guest_pointer(ctx, 1);
  const int32_t list = guest_int(ctx, 2);
  const KelElementPrimitive* p = guest_ptr<const KelElementPrimitive>(e);
  const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(list));
  const int32_t count = guest_read<int32_t>(p->index_counts + 4 * at);
  // An empty list returns before a frame is opened or GL is called.
  if (count <= 0) return;
  GuestFrame frame(ctx, caller, 16);
  // Indices are 16-bit, so a list can address vertices 0 to 65535. If an element buffer is bound,
  // GL takes the last argument as an offset into that buffer rather than an address.
  gl(frame, ctx, glDrawElements,
     {static_cast<uint32_t>(p->mode), static_cast<uint32_t>(count), gl::UNSIGNED_SHORT,
      guest_read<uint64_t>(p->index_lists + 8 * at)});
}
}  // namespace

GUEST_NAMED(KelGraphics3D_DrawElementsPrimitive, "KelGraphics3D::DrawElementsPrimitive(KelElementPrimitive&, int)") {
  draw_elements(ctx, kPlace);
}
GUEST_NAMED(KelGraphics3D_DrawElementsList, "KelGraphics3D::DrawElementsList(KelElementPrimitive&, int)") {
  draw_elements(ctx, kPlace);
}

GUEST_NAMED(KelGraphics3D_EndElementsPrimitive, "KelGraphics3D::EndElementsPrimitive(KelElementPrimitive&)") {
  GuestFrame frame(ctx, kPlace, 16);
  // The argument is read while the registers are still the caller's, as part of making the first
  // guest call.
  call_args(frame, ctx, KelElementPrimitive_ResetBindBuffer, {guest_pointer(ctx, 1)});
  gl(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  gl(frame, ctx, glDisableClientState, {gl::TEXTURE_COORD_ARRAY});
  gl(frame, ctx, glDisableClientState, {gl::NORMAL_ARRAY});
}

// ---- Screen state ----------------------------------------------------------------------------

GUEST_NAMED(KelGraphics3D_ClearView, "KelGraphics3D::ClearView()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t c = g3d(guest_pointer(ctx, 0))->clear_color;
  // The colour is packed with red in the top byte: 0x336699FF clears to 0.2, 0.4, 0.6, 1.0.
  gl_float(frame, ctx, glClearColor, {channel(c, 0), channel(c, 1), channel(c, 2), channel(c, 3)});
  // glClear obeys the scissor rectangle and the write masks in force, so it clears just what they
  // let through.
  gl(frame, ctx, glClear, {gl::COLOR_BUFFER_BIT | gl::DEPTH_BUFFER_BIT});
}

// Widths above 1 follow the destination's scale.
GUEST_NAMED(KelGraphics3D_SetLineWidth, "KelGraphics3D::SetLineWidth(float)") {
  GuestFrame frame(ctx, kPlace, 16);
  const float w = guest_float(ctx, 0);
  // A width of 2 with a scale of 1.5 becomes 3, while 1 and below go to GL unchanged whatever the
  // scale.
  const float f = w > 1.0f ? g3d(guest_pointer(ctx, 0))->dest_scale_max : 1.0f;
  gl_float(frame, ctx, glLineWidth, {w * f});
}

GUEST_NAMED(KelGraphics3D_SetRect, "KelGraphics3D::SetRect(int, int, int, int)") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  // Integer argument 0 is the object, so the four values start at argument 1. They are stored here
  // without any GL call.
  for (int k = 0; k < 4; ++k) g->rect[k] = guest_int(ctx, 1 + k);
}

// ---- Shapes ----------------------------------------------------------------------------------

GUEST_NAMED(KelGraphics3D_DrawPoint, "KelGraphics3D::DrawPoint(float, float, float)") {
  // One vertex needs 12 bytes, but 16 are taken because the AArch64 stack pointer has to stay a
  // multiple of 16.
  GuestFrame frame(ctx, kPlace, 16 + 16);
  const uint64_t self = guest_pointer(ctx, 0), v = frame.local(0);
  // Float arguments are numbered apart from integer ones, so x is float 0 even though the object
  // is pointer 0.
  store_vertex(v, guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2));
  plain_shape(frame, ctx, self, v, gl::POINTS, 1);
}

GUEST_NAMED(KelGraphics3D_DrawLine_int, "KelGraphics3D::DrawLine(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16 + 32);
  const uint64_t self = guest_pointer(ctx, 0), v = frame.local(0);
  // Integer coordinates become floats here, exact up to a magnitude of 2^24 and rounded beyond
  // that. z is 0 for the two-dimensional forms.
  store_vertex(v, static_cast<float>(guest_int(ctx, 1)), static_cast<float>(guest_int(ctx, 2)), 0.0f);
  store_vertex(v + 12, static_cast<float>(guest_int(ctx, 3)), static_cast<float>(guest_int(ctx, 4)), 0.0f);
  plain_shape(frame, ctx, self, v, gl::LINES, 2);
}

GUEST_NAMED(KelGraphics3D_DrawLine_float, "KelGraphics3D::DrawLine(float, float, float, float, float, float)") {
  GuestFrame frame(ctx, kPlace, 16 + 32);
  const uint64_t self = guest_pointer(ctx, 0), v = frame.local(0);
  store_vertex(v, guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2));
  store_vertex(v + 12, guest_float(ctx, 3), guest_float(ctx, 4), guest_float(ctx, 5));
  plain_shape(frame, ctx, self, v, gl::LINES, 2);
}

GUEST_NAMED(KelGraphics3D_DrawLine_vector3, "KelGraphics3D::DrawLine(vector3&, vector3&)") {
  GuestFrame frame(ctx, kPlace, 16 + 32);
  const uint64_t self = guest_pointer(ctx, 0), v = frame.local(0);
  // The two points may lie anywhere in memory, while GL needs them next to each other, so they are
  // copied into one array of 24 bytes.
  gmath::copy_block<12>(v, guest_pointer(ctx, 1));
  gmath::copy_block<12>(v + 12, guest_pointer(ctx, 2));
  plain_shape(frame, ctx, self, v, gl::LINES, 2);
}

// The colour array stays enabled.
GUEST_NAMED(KelGraphics3D_DrawLine_colours, "KelGraphics3D::DrawLine(vector3&, vector3&, int, int)") {
  // The vertices take bytes 0 to 23 and the colours start at 32; two colours of 4 bytes fit well
  // within the 48 bytes of locals.
  constexpr uint64_t kColours = 32;
  GuestFrame frame(ctx, kPlace, 16 + 48);
  const uint64_t v = frame.local(0), colours = frame.local(kColours);
  gmath::copy_block<12>(v, guest_pointer(ctx, 1));
  gmath::copy_block<12>(v + 12, guest_pointer(ctx, 2));
  store_bytes(colours, guest_uint(ctx, 3));
  store_bytes(colours + 4, guest_uint(ctx, 4));
  // This path does not call ApplyColor: with the colour array enabled, the two ends take their own
  // colours and GL blends between them under smooth shading.
  shape_vertices(frame, ctx, v);
  shape_byte_colours(frame, ctx, colours);
  draw_arrays(frame, ctx, gl::LINES, 2);
}

GUEST_NAMED(KelGraphics3D_FillTriangle, "KelGraphics3D::FillTriangle(vector3&, vector3&, vector3&)") {
  GuestFrame frame(ctx, kPlace, 16 + 48);
  const uint64_t self = guest_pointer(ctx, 0), v = frame.local(0);
  for (int k = 0; k < 3; ++k) gmath::copy_block<12>(v + 12 * static_cast<uint64_t>(k), guest_pointer(ctx, 1 + k));
  // A strip of three vertices is a single triangle.
  plain_shape(frame, ctx, self, v, gl::TRIANGLE_STRIP, 3);
}

namespace {
// The strip (x, y), (x+w, y), (x, y+h), (x+w, y+h), the sums in 32 bits.
void rect_strip(uint64_t v, int32_t x, int32_t y, int32_t w, int32_t h) {
  // For x = 10, y = 20, w = 30, h = 40 the corners are (10, 20), (40, 20), (10, 60) and (40, 60).
  // In this order a strip makes two triangles sharing the diagonal from top right to bottom left;
  // going round the edge instead would cross them.
  const float l = static_cast<float>(x), t = static_cast<float>(y);
  const float r = static_cast<float>(arm::add(x, w)), b = static_cast<float>(arm::add(y, h));
  store_vertex(v, l, t, 0.0f);
  store_vertex(v + 12, r, t, 0.0f);
  store_vertex(v + 24, l, b, 0.0f);
  store_vertex(v + 36, r, b, 0.0f);
}
}  // namespace

// The layout hook first, behind the enhancements' switch: nonzero draws nothing.
GUEST_FUNCTION(KelGraphics3D_FillRect, 0x372c4c, "KelGraphics3D::FillRect(int, int, int, int)") {
  // Stands ahead of the frame and of every argument read, while the registers and the stack
  // pointer are still the caller's.
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 16 + 48);
  const uint64_t self = guest_pointer(ctx, 0), v = frame.local(0);
  rect_strip(v, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4));
  plain_shape(frame, ctx, self, v, gl::TRIANGLE_STRIP, 4);
}

// Corner colours top-left, top-right, bottom-left in w5..w7 and bottom-right
// on the stack; the colour array stays enabled.
GUEST_FUNCTION(KelGraphics3D_FillRect_colours, 0x372d44,
               "KelGraphics3D::FillRect(int, int, int, int, int, int, int, int)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  // Has to be read before GuestFrame takes its stack space, while sp still points at the caller's
  // stacked argument.
  const uint32_t c3 = guest_read<uint32_t>(ctx->sp);
  // Four vertices take 48 bytes, so the 16 bytes of colours follow directly and fill the 64 bytes
  // of locals.
  constexpr uint64_t kColours = 48;
  GuestFrame frame(ctx, kOffset, 16 + 64);
  const uint64_t v = frame.local(0), colours = frame.local(kColours);
  rect_strip(v, guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4));
  // The colours have to follow the vertex order of rect_strip; changing one without the other
  // would swap corners.
  store_bytes(colours, guest_uint(ctx, 5));
  store_bytes(colours + 4, guest_uint(ctx, 6));
  store_bytes(colours + 8, guest_uint(ctx, 7));
  store_bytes(colours + 12, c3);
  shape_vertices(frame, ctx, v);
  shape_byte_colours(frame, ctx, colours);
  draw_arrays(frame, ctx, gl::TRIANGLE_STRIP, 4);
}

// Converted first, then the quarter-pixel offsets.
GUEST_NAMED(KelGraphics3D_DrawRect, "KelGraphics3D::DrawRect(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16 + 48);
  const uint64_t self = guest_pointer(ctx, 0), v = frame.local(0);
  const float x = static_cast<float>(guest_int(ctx, 1)), y = static_cast<float>(guest_int(ctx, 2));
  const float w = static_cast<float>(guest_int(ctx, 3)), h = static_cast<float>(guest_int(ctx, 4));
  // The outline runs a quarter pixel inside the rectangle: x = 10 and w = 5 give 10.25 and 14.75.
  // The order x - 0.25 + w matters for exact results, since floats round after each step and x + w
  // - 0.25 can differ for large values.
  const float l = x + 0.25f, t = y + 0.25f, r = x - 0.25f + w, b = y - 0.25f + h;
  // The corners go round the edge here, unlike in rect_strip, because a line loop joins each
  // vertex to the next and the last to the first.
  store_vertex(v, l, t, 0.0f);
  store_vertex(v + 12, r, t, 0.0f);
  store_vertex(v + 24, r, b, 0.0f);
  store_vertex(v + 36, l, b, 0.0f);
  plain_shape(frame, ctx, self, v, gl::LINE_LOOP, 4);
}

// n vertices at angles 0, step, step + step, ... with step 360 / n degrees.
GUEST_NAMED(KelGraphics3D_DrawCircle, "KelGraphics3D::DrawCircle(int, int, float, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t cx = guest_int(ctx, 1), cy = guest_int(ctx, 2), n = guest_int(ctx, 3);
  const float r = guest_float(ctx, 0);
  // No extra entries are needed, as the line loop closes itself. n = 0 passes and ends in a draw
  // of 0 vertices.
  if (!segments_fit(n, 0, 12)) return;
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t vertices = call_game_malloc(frame, ctx, n * 12);
  if (vertices == 0) return;
  // For n = 4 the step is 90 degrees, about 1.5708 radians. For n = 0 the float division gives
  // infinity, which is never used because the loop does not run.
  const float step = (360.0f / static_cast<float>(n)) * gmath::deg_to_rad();
  const float x = static_cast<float>(cx), y = static_cast<float>(cy);
  float a = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    rim_vertex(frame, ctx, vertices + 12 * static_cast<uint64_t>(i), a, x, y, r, r);
    // The angle is built up by repeated addition, so its rounding error grows along the circle. i
    // x step would be closer but would give different bits from the reference `loop`.
    a += step;
  }
  plain_shape(frame, ctx, self, vertices, gl::LINE_LOOP, n);
  call_game_free(frame, ctx, vertices);
}

// The centre, n rim vertices every 22.5 degrees from angle 0, and the first
// rim vertex again.
GUEST_NAMED(KelGraphics3D_FillCircle, "KelGraphics3D::FillCircle(int, int, float, int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t cx = guest_int(ctx, 1), cy = guest_int(ctx, 2), n = guest_int(ctx, 3);
  const float r = guest_float(ctx, 0);
  if (!segments_fit(n, 2, 12)) return;
  GuestFrame frame(ctx, kPlace, 16);
  // The centre and the closing vertex come on top of the n rim vertices.
  const int32_t count = n + 2;
  const uint64_t vertices = call_game_malloc(frame, ctx, count * 12);
  if (vertices == 0) return;
  const float x = static_cast<float>(cx), y = static_cast<float>(cy);
  store_vertex(vertices, x, y, 0.0f);
  // The angle is a product here, not a running sum as in DrawCircle. With n = 16 the rim ends at
  // 337.5 degrees and the closing copy completes the circle; a smaller n covers part of it, for
  // example 0 to 157.5 degrees with n = 8.
  for (int32_t i = 0; i < n; ++i)
    rim_vertex(frame, ctx, vertices + 12 * (static_cast<uint64_t>(i) + 1), static_cast<float>(i) * kFanStep, x, y, r,
               r);
  gmath::copy_block<12>(vertices + 12 * (static_cast<uint64_t>(n) + 1), vertices + 12);
  // Drawn in the one drawing colour with all n + 2 vertices. The block is freed afterwards, since
  // GL reads it during the draw.
  plain_shape(frame, ctx, self, vertices, gl::TRIANGLE_FAN, count);
  call_game_free(frame, ctx, vertices);
}

GUEST_NAMED(KelGraphics3D_FillCircle_colours, "KelGraphics3D::FillCircle(int, int, float, int, int, int)") {
  const float r = guest_float(ctx, 0);
  // Both radii are r, and the colour arguments are the centre's and then the rim's. The fixed step
  // matches the single-colour FillCircle, so both forms cover the same area for the same count.
  coloured_fan(ctx, kPlace, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2), r, r, guest_uint(ctx, 3),
               guest_uint(ctx, 4), guest_int(ctx, 5), [](int32_t i) { return static_cast<float>(i) * kFanStep; });
}

// The segment count is the first stack argument.
GUEST_NAMED(KelGraphics3D_FillEllipse_arc,
            "KelGraphics3D::FillEllipse(int, int, float, int, int, int, int, int, int)") {
  // The object and seven integers fill the eight integer argument registers, which leaves the
  // count on the stack. It is read before the frame opened in coloured_fan moves the stack
  // pointer.
  const int32_t n = guest_read<int32_t>(ctx->sp);
  ellipse(ctx, kPlace, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2), guest_float(ctx, 0),
          guest_int(ctx, 3), guest_int(ctx, 4), guest_int(ctx, 5), guest_uint(ctx, 6), guest_uint(ctx, 7), n);
}

GUEST_NAMED(KelGraphics3D_FillEllipse, "KelGraphics3D::FillEllipse(int, int, float, int, int, int, int)") {
  // A full turn with both ends included: for n = 5 the rim points are at 0, 90, 180, 270 and 360
  // degrees, so the last one falls back on the first.
  ellipse(ctx, kPlace, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2), guest_float(ctx, 0),
          guest_int(ctx, 3), 0, 360, guest_uint(ctx, 4), guest_uint(ctx, 5), guest_int(ctx, 6));
}

// ---- The immediate vertex builder ------------------------------------------------------------

GUEST_NAMED(KelGraphics3D_SetVertexFormat, "KelGraphics3D::SetVertexFormat(int)") {
  // The format should stay the same from Begin to End: Begin allocates by it and End reads it
  // again. A bit added in between finds an array that was never filled, whose count of 0 brings
  // the draw down to nothing.
  g3d(guest_pointer(ctx, 0))->vertex_format = guest_int(ctx, 1);
}
GUEST_NAMED(KelGraphics3D_ResetVertexFormat, "KelGraphics3D::ResetVertexFormat()") {
  g3d(guest_pointer(ctx, 0))->vertex_format = 0;
}

// The arrays from the current memory-list type: vertices, then by the format
// colours, texture coordinates and normals.
GUEST_NAMED(KelGraphics3D_Begin, "KelGraphics3D::Begin(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t mode = guest_int(ctx, 1), capacity = guest_int(ctx, 2);
  KelGraphics3D* g = g3d(self);
  g->builder_mode = mode;
  g->builder_capacity = capacity;
  // Counts and addresses are cleared before allocating, so arrays the format leaves out read as
  // absent. Addresses from an earlier Begin are overwritten without being freed, so End has to
  // come first.
  g->builder_vertex_count = g->builder_tex_coord_count = g->builder_color_count = g->builder_normal_count = 0;
  g->builder_vertices = g->builder_tex_coords = g->builder_colors = g->builder_normals = 0;
  const uint64_t vertices = call_game_malloc(frame, ctx, arm::mul(capacity, 12));
  // If the allocation fails this stays 0; the vertex calls then do nothing, the count stays 0 and
  // End draws nothing.
  g3d(self)->builder_vertices = vertices;
  const int32_t format = g3d(self)->vertex_format;
  if ((format & kPrimitiveColors) != 0) {
    // Entry sizes have to match what the append calls write and what End tells GL: 4 bytes for a
    // colour, 8 for a texture coordinate, 12 for a vertex or normal.
    const uint64_t colours = call_game_malloc(frame, ctx, arm::mul(capacity, 4));
    g3d(self)->builder_colors = colours;
  }
  if ((format & kPrimitiveTexCoords) != 0) {
    const uint64_t tex_coords = call_game_malloc(frame, ctx, arm::mul(capacity, 8));
    g3d(self)->builder_tex_coords = tex_coords;
  }
  if ((format & kPrimitiveNormals) != 0) {
    const uint64_t normals = call_game_malloc(frame, ctx, arm::mul(capacity, 12));
    g3d(self)->builder_normals = normals;
  }
}

namespace {
// Entry `count` of an array of n floats an entry, when the array exists and
// count is below the builder's capacity.
void builder_append(KelGraphics3D* g, uint64_t array, int32_t& count, const float* v, int n) {
  // Entries beyond the capacity are dropped silently. `count` refers to the object's own counter,
  // so each attribute advances separately; unlike in immediate-mode GL, a colour does not carry
  // over to later vertices. Four vertices with a single colour end up drawing one vertex.
  if (array == 0 || count >= g->builder_capacity) return;
  // Entries are packed: with n = 3 and count = 2 the write starts 24 bytes into the array.
  const uint64_t at = array + 4ull * static_cast<uint64_t>(n) * static_cast<uint64_t>(count);
  for (int k = 0; k < n; ++k) guest_write<float>(at + 4ull * static_cast<uint64_t>(k), v[k]);
  count += 1;
}
}  // namespace

GUEST_NAMED(KelGraphics3D_Vertex3f, "KelGraphics3D::Vertex3f(float, float, float)") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  const float v[3] = {guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2)};
  builder_append(g, g->builder_vertices, g->builder_vertex_count, v, 3);
}
GUEST_NAMED(KelGraphics3D_Vertex3fv, "KelGraphics3D::Vertex3fv(vector3 const&)") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  // The vector is copied out of guest memory first and then appended just as Vertex3f does.
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 1));
  const float v[3] = {a.x, a.y, a.z};
  builder_append(g, g->builder_vertices, g->builder_vertex_count, v, 3);
}
GUEST_NAMED(KelGraphics3D_TexCoord2f, "KelGraphics3D::TexCoord2f(float, float)") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  const float v[2] = {guest_float(ctx, 0), guest_float(ctx, 1)};
  builder_append(g, g->builder_tex_coords, g->builder_tex_coord_count, v, 2);
}
// Each channel's low 8 bits.
GUEST_NAMED(KelGraphics3D_Color4ub, "KelGraphics3D::Color4ub(int, int, int, int)") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  // The same guard as in builder_append, repeated because that one writes floats and this array
  // holds bytes.
  if (g->builder_colors == 0 || g->builder_color_count >= g->builder_capacity) return;
  const uint64_t at = g->builder_colors + 4ull * static_cast<uint64_t>(g->builder_color_count);
  // Values are cut to their low byte, not clamped: 300 (0x12C) is stored as 44 (0x2C).
  for (int k = 0; k < 4; ++k)
    guest_write<uint8_t>(at + static_cast<uint64_t>(k), static_cast<uint8_t>(guest_uint(ctx, 1 + k)));
  g->builder_color_count += 1;
}
GUEST_NAMED(KelGraphics3D_Normal3f, "KelGraphics3D::Normal3f(float, float, float)") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  // Stored as given, without scaling to unit length.
  const float v[3] = {guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2)};
  builder_append(g, g->builder_normals, g->builder_normal_count, v, 3);
}
GUEST_NAMED(KelGraphics3D_Normal3fv, "KelGraphics3D::Normal3fv(vector3 const&)") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  const vector3 a = guest_read<vector3>(guest_pointer(ctx, 1));
  const float v[3] = {a.x, a.y, a.z};
  builder_append(g, g->builder_normals, g->builder_normal_count, v, 3);
}

// Drawn when the shortest enabled array holds a vertex; the arrays are freed
// in every case. The colour array stays as it is.
GUEST_NAMED(KelGraphics3D_End, "KelGraphics3D::End()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  auto g = [self] { return g3d(self); };
  gl(frame, ctx, glVertexPointer, {3, gl::FLOAT, 0, g()->builder_vertices});
  gl(frame, ctx, glEnableClientState, {gl::VERTEX_ARRAY});
  int32_t count = g()->builder_vertex_count;
  // Read now rather than remembered from Begin, so it decides which arrays GL sees but not which
  // ones are freed below.
  const int32_t format = g()->vertex_format;
  if ((format & kPrimitiveColors) != 0) {
    gl(frame, ctx, glColorPointer, {4, gl::UNSIGNED_BYTE, 0, g()->builder_colors});
    gl(frame, ctx, glEnableClientState, {gl::COLOR_ARRAY});
    count = gmath::call_min(frame, ctx, count, g()->builder_color_count);
  } else {
    gl(frame, ctx, glDisableClientState, {gl::COLOR_ARRAY});
  }
  if ((format & kPrimitiveTexCoords) != 0) {
    gl(frame, ctx, glTexCoordPointer, {2, gl::FLOAT, 0, g()->builder_tex_coords});
    gl(frame, ctx, glEnableClientState, {gl::TEXTURE_COORD_ARRAY});
    count = gmath::call_min(frame, ctx, count, g()->builder_tex_coord_count);
  } else {
    gl(frame, ctx, glDisableClientState, {gl::TEXTURE_COORD_ARRAY});
  }
  if ((format & kPrimitiveNormals) != 0) {
    gl(frame, ctx, glNormalPointer, {gl::FLOAT, 0, g()->builder_normals});
    gl(frame, ctx, glEnableClientState, {gl::NORMAL_ARRAY});
    count = gmath::call_min(frame, ctx, count, g()->builder_normal_count);
  } else {
    gl(frame, ctx, glDisableClientState, {gl::NORMAL_ARRAY});
  }
  // Besides skipping an empty draw, this keeps GL from reading address 0 when an enabled array
  // could not be allocated, because its count is then still 0.
  if (count > 0) draw_arrays(frame, ctx, static_cast<uint32_t>(g()->builder_mode), count);
  gl(frame, ctx, glDisableClientState, {gl::TEXTURE_COORD_ARRAY});
  gl(frame, ctx, glDisableClientState, {gl::NORMAL_ARRAY});
  // Goes by address and not by format, so an array is freed even if the format changed after
  // Begin. This follows the draw, which still reads the blocks.
  for (uint64_t KelGraphics3D::*array : {&KelGraphics3D::builder_vertices, &KelGraphics3D::builder_colors,
                                         &KelGraphics3D::builder_tex_coords, &KelGraphics3D::builder_normals}) {
    if (g()->*array == 0) continue;
    call_game_free(frame, ctx, g()->*array);
    // With the address back at 0, a stray append after End is ignored instead of writing into a
    // freed block.
    g()->*array = 0;
  }
}

// GL stores the address alone, so the caller has to keep the floats, three a vertex, in place
// until DrawArrays has run. This does not enable the array; DrawArrays does.
GUEST_NAMED(KelGraphics3D_SetVertexPointer, "KelGraphics3D::SetVertexPointer(float const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  gl(frame, ctx, glVertexPointer, {3, gl::FLOAT, 0, guest_pointer(ctx, 1)});
}
GUEST_NAMED(KelGraphics3D_SetColorPointer, "KelGraphics3D::SetColorPointer(unsigned char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Four bytes a vertex, red first, the same layout that store_bytes writes.
  gl(frame, ctx, glColorPointer, {4, gl::UNSIGNED_BYTE, 0, guest_pointer(ctx, 1)});
}
GUEST_NAMED(KelGraphics3D_SetTexCoordPointer, "KelGraphics3D::SetTexCoordPointer(float const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  gl(frame, ctx, glTexCoordPointer, {2, gl::FLOAT, 0, guest_pointer(ctx, 1)});
}
GUEST_NAMED(KelGraphics3D_SetNormalPointer, "KelGraphics3D::SetNormalPointer(float const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  gl(frame, ctx, glNormalPointer, {gl::FLOAT, 0, guest_pointer(ctx, 1)});
}

// The client arrays by the vertex format around one glDrawArrays; only the
// vertex array stays enabled.
GUEST_NAMED(KelGraphics3D_DrawArrays, "KelGraphics3D::DrawArrays(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint32_t mode = guest_uint(ctx, 1), count = guest_uint(ctx, 2);
  // A set bit enables its array, so the matching pointer has to be set beforehand. The count goes
  // to GL as given, without the comparison of array lengths that DrawPrimitive makes, so each
  // enabled array has to hold at least that many entries.
  const int32_t format = g3d(self)->vertex_format;
  gl(frame, ctx, glEnableClientState, {gl::VERTEX_ARRAY});
  const std::pair<int32_t, uint32_t> arrays[] = {{kPrimitiveColors, gl::COLOR_ARRAY},
                                                 {kPrimitiveTexCoords, gl::TEXTURE_COORD_ARRAY},
                                                 {kPrimitiveNormals, gl::NORMAL_ARRAY}};
  // Arrays without their bit are switched off before the draw, so that one left enabled by an
  // earlier shape cannot feed old data into it.
  for (const auto& [bit, array] : arrays)
    gl(frame, ctx, (format & bit) != 0 ? glEnableClientState : glDisableClientState, {array});
  gl(frame, ctx, glDrawArrays, {mode, 0, count});
  for (const auto& [bit, array] : arrays) gl(frame, ctx, glDisableClientState, {array});
}

// The member nothing calls.
GUEST_NAMED(KelGraphics3D_UnusedShapeNothing, "KelGraphics3D::UnusedShapeNothing()") {}

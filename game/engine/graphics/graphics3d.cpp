// KelGraphics3D: the drawing object's construction, its destinations (the
// window's view or a render-target texture), viewport, scissor rectangle in
// game units, screen ratio, the engine's own copies of the model-view and
// projection matrices with eight saved levels, and the render state it caches
// or sets. Every change of a matrix loads the whole current matrix into GL.
//
// Choices made here: construction sets the fields it is
// not asked to set to defined values (model-view mode, identity matrices,
// zeroed saved levels and rectangle, white drawing colour, opaque black clear
// colour, no font, unit destination scale, alpha test off). The Parts do not
// name the five members nothing calls; they are registered under names that
// say what they do.
#include "game/engine/graphics/graphics3d.h"

#include <cstddef>
#include <cstring>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/resource/texture.h"
#include "game/engine/text/font.h"
#include "game/math/flip.guest.h"
#include "game/math/guest_math.h"
#include "game/math/math_calls.h"
#include "game/math/matrix44.guest.h"
#include "game/math/matrix44.h"
#include "game/math/projection.guest.h"
#include "game/math/quaternion.guest.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// glAlphaFunc's reference after every blending configuration.
constexpr float kBlendAlphaReference = 0.01f;
// The fog modes, passed as floats.
constexpr float kFogLinear = 9729.0f, kFogExp = 2048.0f, kFogExp2 = 2049.0f;

// Objects are passed around as 64-bit guest addresses, the form that guest calls take, and turned
// into typed pointers only where a field is read or written.
KelGraphics3D* g3d(uint64_t self) { return guest_ptr<KelGraphics3D>(self); }
KelView* view_of(uint64_t view) { return guest_ptr<KelView>(view); }
const KelTexture* texture_of(uint64_t texture) { return guest_ptr<const KelTexture>(texture); }

// The address of one 64-byte matrix inside the object, not a copy: mode 1 lies 64 bytes past mode
// 0. The mode is used as an index without a check, so it must be one of the two matrix modes.
uint64_t matrix_of(uint64_t self, int32_t mode) {
  return self + offsetof(KelGraphics3D, matrix) + sizeof(matrix44) * static_cast<uint64_t>(static_cast<int64_t>(mode));
}
// Follows the mode held in the object at the moment of the call. Code that works on the other
// matrix has to go through matrix_mode first, and an address taken before a mode change still
// names the old matrix.
uint64_t current_matrix(uint64_t self) { return matrix_of(self, g3d(self)->matrix_mode); }

// Integer and pointer arguments only; GL calls with float arguments use call_args_float, since
// floats travel in other registers. A GL result is left in register 0, where
// SetDestination(KelTexture*) reads it.
void gl(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args = {}) {
  call_args(frame, ctx, fn, args);
}
// The shared path of the alpha test, depth test and fog setters. It keeps no record of the state,
// so a repeated setting calls GL again.
void gl_switch(GuestFrame& frame, GuestContext* ctx, uint32_t capability, bool on) {
  gl(frame, ctx, on ? glEnable : glDisable, {capability});
}

// glLoadMatrixf of the current matrix into GL's current mode.
void load(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  // GL loads into its own current mode, while the address comes from the object's matrix_mode. The
  // two agree as long as mode changes go through matrix_mode below.
  gl(frame, ctx, glLoadMatrixf, {current_matrix(self)});
}
// current = current x m (matrix44::Mul); load.
void multiply(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t m) {
  // The product is built in the object's own matrix, and GL then gets the finished result. `m`
  // must be a guest address other than the current matrix, usually a local of the caller's frame.
  call_args(frame, ctx, matrix44_Mul, {current_matrix(self), m});
  load(frame, ctx, self);
}
// GL gets PROJECTION for the projection mode and MODELVIEW for any other number, but the field
// keeps the number as given. PopMatrix depends on this when it puts an unusual mode back.
void matrix_mode(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t mode) {
  gl(frame, ctx, glMatrixMode, {mode == kMatrixProjection ? gl::PROJECTION : gl::MODELVIEW});
  g3d(self)->matrix_mode = mode;
}
// Resets only the matrix of the current mode; the other one keeps its value in the object and in
// GL.
void identity(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, matrix44_Identity, {current_matrix(self)});
  load(frame, ctx, self);
}

// The projection an orthographic one (in `scratch`, 64 bytes), the
// model-view the identity, model-view mode.
void projection_ortho(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t scratch, float l, float r, float b,
                      float t, float n, float f) {
  // The mode is set first because identity and multiply both act on the current matrix. Without it
  // the orthographic matrix would land in whichever matrix was selected last.
  matrix_mode(frame, ctx, self, kMatrixProjection);
  // multiply builds on what is there, so the old projection has to be cleared before the new one
  // goes in.
  identity(frame, ctx, self);
  call_args_float(frame, ctx, matrix44_Ortho, {scratch}, {l, r, b, t, n, f});
  multiply(frame, ctx, self, scratch);
  // Leaves model-view mode selected whatever the caller had, so that later Translate, Scale and
  // rotation calls move the model and not the projection. Any earlier model-view transform is
  // gone; a caller that needs it has to push first.
  matrix_mode(frame, ctx, self, kMatrixModelView);
  identity(frame, ctx, self);
}

// The destination's width or height: the view's, else the target's, else 0.
int32_t destination_size(uint64_t self, bool height) {
  const KelGraphics3D* g = g3d(self);
  // The view is asked first: a target's size counts only while `view` is 0. For a target it is the
  // image's size, the same one SetDestination(KelTexture*) gives to the viewport.
  if (g->view != 0) return height ? view_of(g->view)->height : view_of(g->view)->width;
  if (g->target != 0) return height ? texture_of(g->target)->image_height : texture_of(g->target)->image_width;
  return 0;
}

// Shared by ResetDestinationScale and ResetScreenScale. The caller's kind is passed in so that the
// guest frame is opened for the registered function and not for this helper.
void reset_destination_scale(GuestContext* ctx, GuestCaller caller) {
  GuestFrame frame(ctx, caller, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  g3d(self)->dest_scale = {1, 1};
  // dest_scale_max holds the larger of the two axis scales. Both have just been set to 1, so it
  // becomes 1; it must be renewed whenever dest_scale changes.
  const float larger = gmath::call_maxf(frame, ctx, 1.0f, 1.0f);
  g3d(self)->dest_scale_max = larger;
}
// Loads `self` into register 0 again, since the guest calls made before it may have overwritten
// the argument registers.
void call_reset_destination_scale(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  guest_set_pointer(ctx, 0, self);
  frame.call(KelGraphics3D_ResetDestinationScale);
}

// Construction; the second constructor leaves the viewport as it is.
void construct(uint64_t self, bool zero_viewport) {
  KelGraphics3D* g = g3d(self);
  // The viewport is saved before the memset, as the second constructor must give back the four
  // floats that were in memory on entry.
  const float keep[4] = {g->viewport[0], g->viewport[1], g->viewport[2], g->viewport[3]};
  // Zero is the intended start for the views, target, font, scissor depth, matrix stack depth and
  // cached blend mode. With blend_mode at 0, a first SetBlendMode(0) returns without touching GL.
  std::memset(static_cast<void*>(g), 0, sizeof *g);
  if (!zero_viewport) std::memcpy(g->viewport, keep, sizeof keep);
  g->matrix_mode = kMatrixModelView;
  g->matrix[0] = g->matrix[1] = gmath::mat_identity();
  // -1 stands for no mode sent yet. A cached 0 would make SetTexEnvMode skip a first request for
  // mode 0.
  g->tex_env_mode = -1;
  g->clear_color = 0x000000ff;
  g->color = 0xffffffff;
  g->dest_scale = {1, 1};
  g->dest_scale_max = 1;
  g->screen_ratio = {1, 1};
  g->env_color = {1, 1, 1, 1};
  // The starting add colour comes from the platform's data, not from a constant here.
  // ResetEnvColorMode restores the same two colours, so the two places must stay in step.
  g->add_color = guest_read<color4f>(platform_role(PlatformRole::kAddColor));
}

// Turns blending on each time because the blend-off configuration may have disabled it. The alpha
// function only matters while the alpha test is on: a fragment then needs an alpha above 0.01, so
// 2/255 (0.0078) is dropped and 3/255 (0.0118) is kept.
void set_blend(GuestFrame& frame, GuestContext* ctx, uint32_t src, uint32_t dst) {
  gl(frame, ctx, glEnable, {gl::BLEND});
  gl(frame, ctx, glBlendFunc, {src, dst});
  call_args_float(frame, ctx, glAlphaFunc, {gl::GREATER}, {kBlendAlphaReference});
}

// glFogf takes every scalar fog setting as a float, the mode included, which is why the mode
// constants above are floats.
void fog(GuestFrame& frame, GuestContext* ctx, uint32_t name, float value) {
  call_args_float(frame, ctx, glFogf, {name}, {value});
}

// `colour` is the guest address of four floats, since glTexEnvfv reads them through a pointer.
void tex_env_color(GuestFrame& frame, GuestContext* ctx, uint64_t colour) {
  gl(frame, ctx, glTexEnvfv, {gl::TEXTURE_ENV, gl::TEXTURE_ENV_COLOR, colour});
}

// Red goes in the top byte and alpha in the lowest: (255, 255, 0, 255) gives 0xffff00ff. Values
// are cut to eight bits, not clamped, so 256 becomes 0 and -1 becomes 255. Red needs no mask
// because the shift by 24 already drops its higher bits.
uint32_t pack(int32_t r, int32_t g, int32_t b, int32_t a) {
  return static_cast<uint32_t>(r) << 24 | (static_cast<uint32_t>(g) & 0xff) << 16 |
         (static_cast<uint32_t>(b) & 0xff) << 8 | (static_cast<uint32_t>(a) & 0xff);
}

}  // namespace

// ---- Construction -------------------------------------------------------------

GUEST_NAMED(KelGraphics3D_ctor, "KelGraphics3D::KelGraphics3D()") { construct(guest_pointer(ctx, 0), true); }

// The second constructor is known by what it does, not by its parameters:
// registered with a bool it does not read.
GUEST_NAMED(KelGraphics3D_ctor_keep_viewport, "KelGraphics3D::KelGraphics3D(bool)") {
  construct(guest_pointer(ctx, 0), false);
}

// ---- Destinations and viewport ------------------------------------------------------

GUEST_NAMED(KelGraphics3D_SetDefaultDestination, "KelGraphics3D::SetDefaultDestination(KelView*)") {
  // Records the view both as the one ResetDestination returns to and as the current one. A null
  // view leaves both alone, but the destination scale is reset all the same. No framebuffer is
  // bound and no matrix changes here.
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), v = guest_pointer(ctx, 1);
  if (v != 0) {
    g3d(self)->default_view = v;
    g3d(self)->view = v;
    // The link back from the view to its drawing object; SetDestination(KelView*) makes the same
    // one.
    view_of(v)->graphics = self;
  }
  call_reset_destination_scale(frame, ctx, self);
}

// Makes a view current without changing the default view. A null view means going back to the
// default through ResetDestination, which also rebinds the framebuffer and rebuilds the
// projection.
GUEST_NAMED(KelGraphics3D_SetDestination_view, "KelGraphics3D::SetDestination(KelView*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), v = guest_pointer(ctx, 1);
  if (v != 0) {
    g3d(self)->view = v;
    view_of(v)->graphics = self;
  } else {
    // Register 0 still holds `self`, as nothing has been called since entry. A guest call added
    // before this one would need the pointer set again.
    frame.call(KelGraphics3D_ResetDestination);
  }
  call_reset_destination_scale(frame, ctx, self);
}

// Sends drawing into a texture: binds its framebuffer, and if GL reports it complete, sets the
// viewport and projection to the image's size. Null goes back to the default destination.
GUEST_NAMED(KelGraphics3D_SetDestination_texture, "KelGraphics3D::SetDestination(KelTexture*)") {
  GuestFrame frame(ctx, kPlace, 16 + 64);
  // Both arguments are read before the first GL call, which overwrites their registers; further
  // down register 0 holds the framebuffer status.
  const uint64_t self = guest_pointer(ctx, 0), t = guest_pointer(ctx, 1);
  if (t == 0) {
    frame.call(KelGraphics3D_ResetDestination);
  } else {
    gl(frame, ctx, glBindFramebuffer, {gl::FRAMEBUFFER_OES, texture_of(t)->frame_buffer});
    gl(frame, ctx, glCheckFramebufferStatus, {gl::FRAMEBUFFER_OES});
    if (guest_uint(ctx, 0) == gl::FRAMEBUFFER_COMPLETE) {
      const int32_t tw = texture_of(t)->image_width, th = texture_of(t)->image_height;
      gl(frame, ctx, glViewport, {0, 0, static_cast<uint32_t>(tw), static_cast<uint32_t>(th)});
      // Bottom is 0 and top is the height, so y grows upward, opposite to the window's projection
      // in ResetDestination. For a target 256 high, y = 0 maps to -1 and y = 256 to +1.
      projection_ortho(frame, ctx, self, frame.local(0), 0, static_cast<float>(tw), 0, static_cast<float>(th), -1024,
                       1024);
    }
    // The target is recorded whatever the status was. SetScissor looks at this field to choose
    // between pixels and game units.
    g3d(self)->target = t;
  }
  call_reset_destination_scale(frame, ctx, self);
}

GUEST_NAMED(KelGraphics3D_ResetDestination, "KelGraphics3D::ResetDestination()") {
  GuestFrame frame(ctx, kPlace, 16 + 64);
  const uint64_t self = guest_pointer(ctx, 0);
  KelGraphics3D* g = g3d(self);
  // Both are cleared before the default is looked up. With no default view they stay 0, GL is left
  // as it is, and the size getters return 0.
  g->view = 0;
  g->target = 0;
  if (g->default_view != 0) {
    // Framebuffer 0 is GL's name for the window's own framebuffer.
    gl(frame, ctx, glBindFramebuffer, {gl::FRAMEBUFFER_OES, 0});
    g->view = g->default_view;
    const KelView* v = view_of(g->default_view);
    // Bottom is the height and top is 0, which puts the origin at the top left with y growing
    // downward: for a view 384 high, y = 0 maps to +1 and y = 384 to -1. The GL viewport is not
    // set here.
    projection_ortho(frame, ctx, self, frame.local(0), 0, static_cast<float>(v->width), static_cast<float>(v->height),
                     0, -1024, 1024);
  }
  call_reset_destination_scale(frame, ctx, self);
}

GUEST_NAMED(KelGraphics3D_ResetDestinationScale, "KelGraphics3D::ResetDestinationScale()") {
  reset_destination_scale(ctx, kPlace);
}
GUEST_NAMED(KelGraphics3D_ResetScreenScale, "KelGraphics3D::ResetScreenScale()") {
  reset_destination_scale(ctx, kPlace);
}

// Reads the current destination at each call, so the answer changes with SetDestination and
// ResetDestination. GetWidth and GetHeight give the same values as this pair.
GUEST_NAMED(KelGraphics3D_GetDestinationWidth, "KelGraphics3D::GetDestinationWidth()") {
  guest_return_word(ctx, static_cast<uint32_t>(destination_size(guest_pointer(ctx, 0), false)));
}
GUEST_NAMED(KelGraphics3D_GetDestinationHeight, "KelGraphics3D::GetDestinationHeight()") {
  guest_return_word(ctx, static_cast<uint32_t>(destination_size(guest_pointer(ctx, 0), true)));
}
GUEST_NAMED(KelGraphics3D_GetWidth, "KelGraphics3D::GetWidth()") {
  guest_return_word(ctx, static_cast<uint32_t>(destination_size(guest_pointer(ctx, 0), false)));
}
GUEST_NAMED(KelGraphics3D_GetHeight, "KelGraphics3D::GetHeight()") {
  guest_return_word(ctx, static_cast<uint32_t>(destination_size(guest_pointer(ctx, 0), true)));
}

// Keeps the rectangle in the object as well as in GL, because SetScissor needs it to place
// game-unit rectangles on the window.
GUEST_NAMED(KelGraphics3D_SetViewPort, "KelGraphics3D::SetViewPort(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const int32_t x = guest_int(ctx, 1), y = guest_int(ctx, 2), w = guest_int(ctx, 3), h = guest_int(ctx, 4);
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  g->viewport[0] = static_cast<float>(x);
  g->viewport[1] = static_cast<float>(y);
  g->viewport[2] = static_cast<float>(w);
  g->viewport[3] = static_cast<float>(h);
  gl(frame, ctx, glViewport,
     {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
}

// The layout hook runs first, without a switch; the object is read from x0
// as it leaves it.
GUEST_FUNCTION(KelGraphics3D_SetFixViewPort, 0x370d70, "KelGraphics3D::SetFixViewPort()") {
  HOOK_OBSERVE_WHEN(ctx, enh_layout_hook, kHookAlways, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t v = g3d(guest_pointer(ctx, 0))->view;
  if (v == 0) return;
  // Covers the whole view in GL only. The stored viewport keeps the values of the last
  // SetViewPort, and SetScissor goes on using those.
  gl(frame, ctx, glViewport,
     {0, 0, static_cast<uint32_t>(view_of(v)->width), static_cast<uint32_t>(view_of(v)->height)});
}

// The ratio is game units per viewport pixel, as SetScissor divides by it: 0.5 means that one game
// unit covers two pixels. Neither part may be 0.
GUEST_NAMED(KelGraphics3D_SetScreenRatio, "KelGraphics3D::SetScreenRatio(float, float)") {
  g3d(guest_pointer(ctx, 0))->screen_ratio = {guest_float(ctx, 0), guest_float(ctx, 1)};
}

GUEST_NAMED(KelGraphics3D_Flush, "KelGraphics3D::Flush()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(glFlush);
}
GUEST_NAMED(KelGraphics3D_Finish, "KelGraphics3D::Finish()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(glFinish);
}
GUEST_NAMED(KelGraphics3D_SwapBuffer, "KelGraphics3D::SwapBuffer()") {}

// Static: the extension list is asked for once in the process.
GUEST_NAMED(KelGraphics3D_SetGLExtMethod, "KelGraphics3D::SetGLExtMethod()") {
  // The flag lives in the shared graphics state, not in an object, so a second drawing object does
  // not ask again.
  if (graphics_state().gl_extensions_read) return;
  GuestFrame frame(ctx, kPlace, 16);
  gl(frame, ctx, glGetString, {gl::EXTENSIONS});
  graphics_state().gl_extensions_read = true;
}

// ---- Scissor ---------------------------------------------------------------------

GUEST_NAMED(KelGraphics3D_SetScissor, "KelGraphics3D::SetScissor(int, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t x = guest_int(ctx, 1), y = guest_int(ctx, 2), w = guest_int(ctx, 3), h = guest_int(ctx, 4);
  KelGraphics3D* g = g3d(self);
  const Rectf r{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
  // Written at the current depth, so it replaces the rectangle of this level and leaves the outer
  // ones alone. PushScissor and PopScissor keep the depth inside the array.
  g->scissor_stack[g->scissor_depth] = r;
  gl(frame, ctx, glEnable, {gl::SCISSOR_TEST});
  if (g->target != 0) {
    // Render targets are in pixels, y from the bottom.
    const float th = static_cast<float>(texture_of(g->target)->image_height);
    // Flips y from the top edge to GL's bottom edge: in a target 256 high, a rectangle at y = 40
    // with height 64 starts at 256 - 40 - 64 = 152. Viewport offset and screen ratio play no part
    // here.
    gl(frame, ctx, glScissor,
       {static_cast<uint32_t>(x), static_cast<uint32_t>(arm::f2i(th - r.y - r.h)), static_cast<uint32_t>(w),
        static_cast<uint32_t>(h)});
  } else {
    // Converts game units to window pixels. With viewport (0, 0, 1280, 768) and ratio (0.5, 0.5),
    // the rectangle (40, 40, 64, 64) gives x = 80, y = 768 - 104 / 0.5 = 560, and a size of 128 x
    // 128.
    const float rx = g->screen_ratio.x, ry = g->screen_ratio.y;
    const float vx = g->viewport[0], vy = g->viewport[1], vh = static_cast<float>(arm::f2i(g->viewport[3]));
    const int32_t sx = arm::f2i(vx + r.x / rx);
    // The rectangle's lower edge, r.y + r.h, is what gets measured from the viewport's top, since
    // GL wants the bottom-left corner.
    const int32_t sy = arm::f2i(vy + vh - (r.y + r.h) / ry);
    const int32_t sw = arm::f2i(r.w / rx), sh = arm::f2i(r.h / ry);
    gl(frame, ctx, glScissor,
       {static_cast<uint32_t>(sx), static_cast<uint32_t>(sy), static_cast<uint32_t>(sw), static_cast<uint32_t>(sh)});
  }
  g3d(self)->scissor_on = true;
}

// Turns the test off but keeps the stored rectangles and the depth. The next SetScissor turns it
// on again.
GUEST_NAMED(KelGraphics3D_ResetScissor, "KelGraphics3D::ResetScissor()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  gl(frame, ctx, glDisable, {gl::SCISSOR_TEST});
  g3d(self)->scissor_on = false;
}

// Moves to the next level without copying the rectangle or calling GL, so the GL scissor stays as
// it was until SetScissor is called. At the last level the depth no longer grows, and a further
// push shares that level.
GUEST_NAMED(KelGraphics3D_PushScissor, "KelGraphics3D::PushScissor()") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  if (g->scissor_depth <= kScissorStackLevels - 2) g->scissor_depth += 1;
}
// Only the depth goes down: GL keeps the inner rectangle until SetScissor is called for the outer
// one. At depth 0 nothing happens.
GUEST_NAMED(KelGraphics3D_PopScissor, "KelGraphics3D::PopScissor()") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  if (g->scissor_depth >= 1) g->scissor_depth -= 1;
}
GUEST_NAMED(KelGraphics3D_ResetScissorStack, "KelGraphics3D::ResetScissorStack()") {
  g3d(guest_pointer(ctx, 0))->scissor_depth = 0;
}

// ---- Render state ------------------------------------------------------------------

// Modes 0..7 go through the blend mode table to a configuration; every mode,
// also one above 7 that changes nothing in GL, is remembered.
GUEST_NAMED(KelGraphics3D_SetBlendMode, "KelGraphics3D::SetBlendMode(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t mode = guest_int(ctx, 1);
  // Equal modes skip GL entirely, so blending must be changed through this method: after a direct
  // glBlendFunc elsewhere the cached mode would no longer describe GL.
  if (mode == g3d(self)->blend_mode) return;
  GuestFrame frame(ctx, kPlace, 16);
  // The unsigned comparison also rejects negative modes: -1 becomes 0xffffffff, which is above 7,
  // and never indexes the table.
  if (static_cast<uint32_t>(mode) <= 7) {
    // The table holds one byte per mode, so a mode number and its configuration number need not be
    // equal. A new mode needs a table entry, not only a case here.
    switch (guest_read<uint8_t>(platform_role(PlatformRole::kBlendModeTable) + static_cast<uint32_t>(mode))) {
      case kBlendOff:
        gl(frame, ctx, glDisable, {gl::BLEND});
        break;
      case kBlendAlpha:
        // Result = src x alpha + dst x (1 - alpha), for images whose colour is not yet multiplied
        // by alpha.
        set_blend(frame, ctx, gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA);
        break;
      case kBlendAdditive:
        set_blend(frame, ctx, gl::SRC_ALPHA, gl::ONE);
        break;
      case kBlendMultiply:
        // Result = dst x src: white leaves the picture unchanged and black blackens it. The source
        // alpha has no part in the colour.
        set_blend(frame, ctx, gl::ZERO, gl::SRC_COLOR);
        break;
      case kBlendInvert:
        // Result = src x (1 - dst): a white source inverts the picture, and a black one gives
        // black.
        set_blend(frame, ctx, gl::ONE_MINUS_DST_COLOR, gl::ZERO);
        break;
      case kBlendInvertAdd:
        // Result = src x (1 - dst) + dst. With both at 0.5 this is 0.25 + 0.5 = 0.75; it never
        // darkens the picture.
        set_blend(frame, ctx, gl::ONE_MINUS_DST_COLOR, gl::ONE);
        break;
      case kBlendScreen:
        // Result = src x (1 - dst) + dst x (1 - src). With both at 0.5 this is 0.5, and a white
        // source over a white picture gives black, unlike the configuration above.
        set_blend(frame, ctx, gl::ONE_MINUS_DST_COLOR, gl::ONE_MINUS_SRC_COLOR);
        break;
      default:
        break;
    }
  }
  g3d(self)->blend_mode = mode;
}

GUEST_NAMED(KelGraphics3D_SetAlphaTest, "KelGraphics3D::SetAlphaTest(bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // Only the low byte of a bool argument is defined by the calling convention, so the upper bits
  // are masked off before the test. The depth and fog setters do the same.
  const bool on = (guest_uint(ctx, 1) & 0xff) != 0;
  gl_switch(frame, ctx, gl::ALPHA_TEST, on);
  g3d(self)->alpha_test = on;
}

// Unlike the alpha test, the depth state is not kept in the object; GL alone holds it.
GUEST_NAMED(KelGraphics3D_SetDepthTest, "KelGraphics3D::SetDepthTest(bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  gl_switch(frame, ctx, gl::DEPTH_TEST, (guest_uint(ctx, 1) & 0xff) != 0);
}

GUEST_NAMED(KelGraphics3D_ClearDepth, "KelGraphics3D::ClearDepth()") {
  GuestFrame frame(ctx, kPlace, 16);
  // GL limits a clear to the scissor box while the scissor test is on, and clears no depth while
  // depth writes are masked off. Full clearing therefore needs ResetScissor first.
  gl(frame, ctx, glClear, {gl::DEPTH_BUFFER_BIT});
}

GUEST_NAMED(KelGraphics3D_SetFogEnable, "KelGraphics3D::SetFogEnable(bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  gl_switch(frame, ctx, gl::FOG, (guest_uint(ctx, 1) & 0xff) != 0);
}

GUEST_NAMED(KelGraphics3D_SetFogLinear, "KelGraphics3D::SetFogLinear(float, float)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Both floats are read before the first fog call, which puts its own value in their register.
  // Fog starts at `start` and is complete at `end`: with 100 and 300, depth 200 is half fogged.
  // The two must differ. Fog itself is switched on by SetFogEnable.
  const float start = guest_float(ctx, 0), end = guest_float(ctx, 1);
  fog(frame, ctx, gl::FOG_MODE, kFogLinear);
  fog(frame, ctx, gl::FOG_START, start);
  fog(frame, ctx, gl::FOG_END, end);
}

GUEST_NAMED(KelGraphics3D_SetFogExp, "KelGraphics3D::SetFogExp(float)") {
  GuestFrame frame(ctx, kPlace, 16);
  // The share of the object's own colour is e^(-density x depth): with density 0.01, about 0.61 at
  // depth 50 and 0.37 at depth 100. GL does not accept a negative density.
  const float density = guest_float(ctx, 0);
  fog(frame, ctx, gl::FOG_MODE, kFogExp);
  fog(frame, ctx, gl::FOG_DENSITY, density);
}

GUEST_NAMED(KelGraphics3D_SetFogExp2, "KelGraphics3D::SetFogExp2(float)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Here the exponent is squared, so near objects stay clearer: with density 0.01, about 0.78 at
  // depth 50 and the same 0.37 at depth 100.
  const float density = guest_float(ctx, 0);
  fog(frame, ctx, gl::FOG_MODE, kFogExp2);
  fog(frame, ctx, gl::FOG_DENSITY, density);
}

GUEST_NAMED(KelGraphics3D_SetFogColor, "KelGraphics3D::SetFogColor(float, float, float, float)") {
  GuestFrame frame(ctx, kPlace, 32);
  // glFogfv takes a pointer, so the four floats go into the 16 bytes of locals that this frame has
  // beyond its basic 16.
  const uint64_t colour = frame.local(0);
  gmath::st_quad(colour, guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_float(ctx, 3));
  gl(frame, ctx, glFogfv, {gl::FOG_COLOR, colour});
}

GUEST_NAMED(KelGraphics3D_SetTexEnvMode, "KelGraphics3D::SetTexEnvMode(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t mode = guest_int(ctx, 1);
  // Skips GL when the mode is already set. This cached mode is separate from env_color_mode, which
  // ResetEnvColorMode clears.
  if (mode == g3d(self)->tex_env_mode) return;
  GuestFrame frame(ctx, kPlace, 16);
  gl(frame, ctx, glTexEnvi, {gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, static_cast<uint32_t>(mode)});
  g3d(self)->tex_env_mode = mode;
}

GUEST_NAMED(KelGraphics3D_SetTexEnvColor, "KelGraphics3D::SetTexEnvColor(float, float, float, float)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t colour = frame.local(0);
  gmath::st_quad(colour, guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2), guest_float(ctx, 3));
  tex_env_color(frame, ctx, colour);
}

GUEST_NAMED(KelGraphics3D_SetTexEnvColor_color4f, "KelGraphics3D::SetTexEnvColor(color4f const&)") {
  GuestFrame frame(ctx, kPlace, 16);
  // The caller's colour is handed on by address, without a copy in this frame.
  tex_env_color(frame, ctx, guest_pointer(ctx, 1));
}

// Changes only the object's fields; GL's texture environment colour stays as it was.
GUEST_NAMED(KelGraphics3D_ResetEnvColorMode, "KelGraphics3D::ResetEnvColorMode()") {
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  g->env_color_mode = 0;
  g->env_color = {1, 1, 1, 1};
  g->add_color = guest_read<color4f>(platform_role(PlatformRole::kAddColor));
}

// ---- Colour and font -----------------------------------------------------------------

GUEST_NAMED(KelGraphics3D_ApplyColor, "KelGraphics3D::ApplyColor()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint32_t c = g3d(guest_pointer(ctx, 0))->color;
  // Unpacks the byte order that pack writes: 0xffff00ff becomes (1, 1, 0, 1). The `color` field
  // does not reach GL by being set; this call sends it.
  auto channel = [c](int shift) { return static_cast<float>((c >> shift) & 0xff) / 255.0f; };
  call_args_float(frame, ctx, glColor4f, {}, {channel(24), channel(16), channel(8), channel(0)});
}

// Sets GL's colour without changing the `color` field, so a later ApplyColor brings the packed
// colour back. The color4f form behaves the same way.
GUEST_NAMED(KelGraphics3D_SetGLColor, "KelGraphics3D::SetGLColor(float, float, float, float)") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(glColor4f);  // the four floats are already in s0..s3
}

GUEST_NAMED(KelGraphics3D_SetGLColor_color4f, "KelGraphics3D::SetGLColor(color4f const&)") {
  GuestFrame frame(ctx, kPlace, 16);
  const color4f c = guest_read<color4f>(guest_pointer(ctx, 1));
  call_args_float(frame, ctx, glColor4f, {}, {c.r, c.g, c.b, c.a});
}

GUEST_NAMED(KelGraphics3D_MakeColor, "KelGraphics3D::MakeColor(int, int, int, int)") {
  // The channels start at argument 1 because register 0 holds `self`, though no field of the
  // object is read.
  guest_return_word(ctx, pack(guest_int(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4)));
}

GUEST_NAMED(KelGraphics3D_MakeColor_float, "KelGraphics3D::MakeColor(float, float, float, float)") {
  // Floats are numbered apart from pointers, so the channels start at 0 here. 1.0 gives 255;
  // nothing is clamped, so 2.0 gives 510 and pack keeps its low byte, 254.
  auto channel = [ctx](int n) { return arm::f2i(guest_float(ctx, n) * 255.0f); };
  guest_return_word(ctx, pack(channel(0), channel(1), channel(2), channel(3)));
}

// A font must be set first: construction leaves `font` at 0, and it is read here without a check.
// The same holds for GetFontScaledSize.
GUEST_FUNCTION(KelGraphics3D_GetFontSize, 0x37144c, "KelGraphics3D::GetFontSize()") {
  const uint64_t font = g3d(guest_pointer(ctx, 0))->font;
  guest_return_word(ctx, static_cast<uint32_t>(arm::f2i(guest_ptr<const KelFont>(font)->current_size)));
}

GUEST_NAMED(KelGraphics3D_GetFontScaledSize, "KelGraphics3D::GetFontScaledSize()") {
  const uint64_t font = g3d(guest_pointer(ctx, 0))->font;
  guest_return_word(ctx, static_cast<uint32_t>(arm::f2i(guest_ptr<const KelFont>(font)->scaled_size)));
}

// ---- Matrices ------------------------------------------------------------------------

GUEST_NAMED(KelGraphics3D_SetMatrixMode, "KelGraphics3D::SetMatrixMode(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  matrix_mode(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1));
}

// Returns the address of the object's own matrix. Writing through it changes that copy only; GL
// sees the change when the matrix is next loaded in its mode. GetCurrentMatrix has the same rule.
GUEST_NAMED(KelGraphics3D_GetMatrix, "KelGraphics3D::GetMatrix(int)") {
  guest_return_pointer(ctx, matrix_of(guest_pointer(ctx, 0), guest_int(ctx, 1)));
}

GUEST_NAMED(KelGraphics3D_GetCurrentMatrix, "KelGraphics3D::GetCurrentMatrix()") {
  guest_return_pointer(ctx, current_matrix(guest_pointer(ctx, 0)));
}

// Affects the current mode only, so SetMatrixMode comes first when the projection is meant.
GUEST_NAMED(KelGraphics3D_LoadIdentiry, "KelGraphics3D::LoadIdentiry()") {
  GuestFrame frame(ctx, kPlace, 16);
  identity(frame, ctx, guest_pointer(ctx, 0));
}

namespace {
// Copies the caller's matrix over the current one and sends it to GL. LoadMatrix and SetMatrix
// share this and differ only in name.
void load_matrix(GuestContext* ctx, GuestCaller caller) {
  GuestFrame frame(ctx, caller, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_args(frame, ctx, matrix44_Copy, {current_matrix(self), guest_pointer(ctx, 1)});
  load(frame, ctx, self);
}
}  // namespace

GUEST_NAMED(KelGraphics3D_LoadMatrix, "KelGraphics3D::LoadMatrix(matrix44&)") { load_matrix(ctx, kPlace); }
GUEST_NAMED(KelGraphics3D_SetMatrix, "KelGraphics3D::SetMatrix(matrix44&)") { load_matrix(ctx, kPlace); }

GUEST_NAMED(KelGraphics3D_MultMatrix, "KelGraphics3D::MultMatrix(matrix44&)") {
  GuestFrame frame(ctx, kPlace, 16);
  multiply(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1));
}

// No translation changes nothing and makes no GL call.
GUEST_FUNCTION(KelGraphics3D_Translate, 0x371740, "KelGraphics3D::Translate(float, float, float)") {
  const float x = guest_float(ctx, 0), y = guest_float(ctx, 1), z = guest_float(ctx, 2);
  // The test comes before the frame is opened, so the common no-move case costs no guest call.
  // Negative zero also counts as 0.
  if (x == 0.0f && y == 0.0f && z == 0.0f) return;
  GuestFrame frame(ctx, kOffset, 16 + 64);
  // The 64 bytes beyond the frame's basic 16 hold the temporary matrix. It must be in guest memory
  // because the builder and multiply receive its address.
  const uint64_t self = guest_pointer(ctx, 0), m = frame.local(0);
  call_args_float(frame, ctx, matrix44_Translate, {m}, {x, y, z});
  multiply(frame, ctx, self, m);
}

GUEST_FUNCTION(KelGraphics3D_Scale, 0x3717c4, "KelGraphics3D::Scale(float, float, float, float)") {
  const float x = guest_float(ctx, 0), y = guest_float(ctx, 1), z = guest_float(ctx, 2), w = guest_float(ctx, 3);
  // All four factors have to be 1, the homogeneous w included; a call with w = 2 and the rest 1
  // still changes the matrix.
  if (x == 1.0f && y == 1.0f && z == 1.0f && w == 1.0f) return;
  GuestFrame frame(ctx, kOffset, 16 + 64);
  const uint64_t self = guest_pointer(ctx, 0), m = frame.local(0);
  call_args_float(frame, ctx, matrix44_Scale, {m}, {x, y, z, w});
  multiply(frame, ctx, self, m);
}

GUEST_FUNCTION(KelGraphics3D_RotateRad, 0x371848, "KelGraphics3D::RotateRad(vector3 const&, float)") {
  const float angle = guest_float(ctx, 0);
  // With angle 0 the axis is not read at all. A full turn is not recognised as no rotation and
  // goes through the multiplication.
  if (angle == 0.0f) return;
  GuestFrame frame(ctx, kOffset, 16 + 64);
  const uint64_t self = guest_pointer(ctx, 0), m = frame.local(0);
  call_args_float(frame, ctx, matrix44_RotateRad, {m, guest_pointer(ctx, 1)}, {angle});
  multiply(frame, ctx, self, m);
}

// (a, b, c): heading a, pitch -b, bank c.
GUEST_NAMED(KelGraphics3D_RotateHeadPitchBank, "KelGraphics3D::RotateHeadPitchBank(float, float, float)") {
  GuestFrame frame(ctx, kPlace, 16 + 16 + 64);
  // The quaternion takes the first 16 bytes of the locals and the matrix the 64 after them,
  // matching the frame's 16 + 16 + 64.
  const uint64_t self = guest_pointer(ctx, 0), q = frame.local(0), m = frame.local(16);
  const float a = guest_float(ctx, 0), b = guest_float(ctx, 1), c = guest_float(ctx, 2);
  // The builder wants pitch first, so the first two arguments swap places and b changes sign:
  // (0.5, 0.25, 0) is passed as (-0.25, 0.5, 0).
  call_args_float(frame, ctx, Quaternion_FromPitchHeadBank, {q}, {gmath::neg(b), a, c});
  guest_set_pointer(ctx, 0, q);
  // A matrix is too large to return in registers, so the calling convention passes the address for
  // the result in x8. Flip uses the same route.
  guest_set_pointer(ctx, 8, m);
  frame.call(Quaternion_ToMatrix);
  multiply(frame, ctx, self, m);
}

GUEST_NAMED(KelGraphics3D_Flip, "KelGraphics3D::Flip(int)") {
  const int32_t mode = guest_int(ctx, 1);
  if (mode == 0) return;
  GuestFrame frame(ctx, kPlace, 16 + 64);
  const uint64_t self = guest_pointer(ctx, 0), m = frame.local(0);
  // CalcFlipMatrix takes the mode as its first argument, so the mode replaces `self` in register
  // 0. That is why `self` is saved above.
  guest_set_word(ctx, 0, static_cast<uint32_t>(mode));
  guest_set_pointer(ctx, 8, m);
  frame.call(CalcFlipMatrix);
  multiply(frame, ctx, self, m);
}

namespace {
// current x= a projection builder's matrix of the six or four floats in s0...
void multiply_projection(GuestContext* ctx, GuestCaller caller, GuestFn builder) {
  GuestFrame frame(ctx, caller, 16 + 64);
  // `self` must be taken before register 0 is replaced by the result's address. Nothing between
  // entry and the builder call may disturb the float registers.
  const uint64_t self = guest_pointer(ctx, 0), m = frame.local(0);
  guest_set_pointer(ctx, 0, m);  // the floats stay in s0..s5
  frame.call(builder);
  multiply(frame, ctx, self, m);
}
}  // namespace

// Multiplies into the current matrix in whatever mode is set. For a fresh projection,
// SetMatrixMode and LoadIdentiry have to come first; Frustum and Perspective need the same.
GUEST_NAMED(KelGraphics3D_Ortho, "KelGraphics3D::Ortho(float, float, float, float, float, float)") {
  multiply_projection(ctx, kPlace, matrix44_Ortho);
}
GUEST_NAMED(KelGraphics3D_Frustum, "KelGraphics3D::Frustum(float, float, float, float, float, float)") {
  multiply_projection(ctx, kPlace, matrix44_Frustum);
}
GUEST_NAMED(KelGraphics3D_Perspective, "KelGraphics3D::Perspective(float, float, float, float)") {
  multiply_projection(ctx, kPlace, matrix44_Perspective);
}

// Multiplies the viewing matrix onto the current one and does not replace it, so a camera set each
// frame needs LoadIdentiry before it.
GUEST_NAMED(KelGraphics3D_LookAt, "KelGraphics3D::LookAt(vector3 const&, vector3 const&, vector3 const&)") {
  GuestFrame frame(ctx, kPlace, 16 + 64);
  const uint64_t self = guest_pointer(ctx, 0), m = frame.local(0);
  call_args(frame, ctx, matrix44_LookAt, {m, guest_pointer(ctx, 1), guest_pointer(ctx, 2), guest_pointer(ctx, 3)});
  multiply(frame, ctx, self, m);
}

// The ninth float (up.z) is the first stack argument, at sp on entry.
GUEST_NAMED(KelGraphics3D_LookAt_floats,
            "KelGraphics3D::LookAt(float, float, float, float, float, float, float, float, float)") {
  // Has to be read before GuestFrame is created, because opening the frame moves sp. The first
  // eight floats are in registers s0 to s7.
  const float up_z = guest_read<float>(ctx->sp);
  GuestFrame frame(ctx, kPlace, 16 + 48);
  // Three vectors of 12 bytes take 36; the frame reserves 48 because the stack pointer must stay a
  // multiple of 16.
  const uint64_t eye = frame.local(0), target = frame.local(12), up = frame.local(24);
  gmath::st_vec3(eye, guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2));
  gmath::st_vec3(target, guest_float(ctx, 3), guest_float(ctx, 4), guest_float(ctx, 5));
  gmath::st_vec3(up, guest_float(ctx, 6), guest_float(ctx, 7), up_z);
  call_args(frame, ctx, KelGraphics3D_LookAt, {guest_pointer(ctx, 0), eye, target, up});
}

GUEST_NAMED(KelGraphics3D_Set2DModeMatrix, "KelGraphics3D::Set2DModeMatrix(float, float)") {
  GuestFrame frame(ctx, kPlace, 16 + 64);
  const float w = guest_float(ctx, 0), h = guest_float(ctx, 1);
  // Top-left origin with y downward, as for the default view, but depth runs from 0 to 1024 and
  // not from -1024. With (640, 384), the point (320, 192) falls in the centre. The model-view is
  // reset as well.
  projection_ortho(frame, ctx, guest_pointer(ctx, 0), frame.local(0), 0, w, h, 0, 0, 1024);
}

GUEST_NAMED(KelGraphics3D_Set2DModeMatrix_destination, "KelGraphics3D::Set2DModeMatrix()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // A destination of non-zero size has to be set: with neither a view nor a target both sizes are
  // 0, and an orthographic projection cannot be built from an empty range.
  const float w = static_cast<float>(destination_size(self, false));
  const float h = static_cast<float>(destination_size(self, true));
  call_args_float(frame, ctx, KelGraphics3D_Set2DModeMatrix, {self}, {w, h});
}

// The current matrix transposed, without translation: its rotation's
// inverse. Returned by value through x8.
GUEST_NAMED(KelGraphics3D_CalcTransposeMatrix, "KelGraphics3D::CalcTransposeMatrix()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), result = guest_pointer(ctx, 8);
  call_args(frame, ctx, matrix44_Copy, {result, current_matrix(self)});
  call_args(frame, ctx, matrix44_Transpose, {result});
  matrix44 m = guest_read<matrix44>(result);
  // The transpose moves the translation from elements 12-14 to 3, 7 and 11. Both places are
  // cleared and the corner set to 1, which leaves a pure 3 x 3 part. It is the inverse only
  // without scaling: a scale of 2 stays 2 here, where the inverse has 0.5.
  m.m[3] = m.m[7] = m.m[11] = 0;
  m.m[12] = m.m[13] = m.m[14] = 0;
  m.m[15] = 1;
  gmath::store_matrix(result, m);
}

// current x= (translation (x, y, z) x m): a billboard at (x, y, z).
GUEST_NAMED(KelGraphics3D_SetTransposeMatrix, "KelGraphics3D::SetTransposeMatrix(float, float, float, matrix44&)") {
  GuestFrame frame(ctx, kPlace, 16 + 64);
  const uint64_t self = guest_pointer(ctx, 0), rotation = guest_pointer(ctx, 1), m = frame.local(0);
  call_args_float(frame, ctx, matrix44_Translate, {m}, {guest_float(ctx, 0), guest_float(ctx, 1), guest_float(ctx, 2)});
  // Translation times rotation, in this order, turns the shape about its own origin and then moves
  // it to the point. The other order would swing the point itself around.
  call_args(frame, ctx, matrix44_Mul, {m, rotation});
  multiply(frame, ctx, self, m);
}

// Eight levels are saved; deeper pushes only count.
GUEST_FUNCTION(KelGraphics3D_PushMatrix, 0x37162c, "KelGraphics3D::PushMatrix()") {
  GuestFrame frame(ctx, kOffset, 16);
  KelGraphics3D* g = g3d(guest_pointer(ctx, 0));
  // Both matrices are saved whatever the current mode is; the mode itself is not.
  if (g->stack_depth <= kMatrixStackLevels - 1) {
    g->stack[g->stack_depth].model_view = g->matrix[kMatrixModelView];
    g->stack[g->stack_depth].projection = g->matrix[kMatrixProjection];
  }
  // Counting goes on past the limit so that pops still pair with pushes: after ten pushes the
  // first two pops restore nothing, and the third, at depth 8, restores the last saved level.
  g->stack_depth = arm::add(g->stack_depth, 1);
  // GL pushes only the stack of its current mode. The other matrix comes back through the loads in
  // PopMatrix.
  frame.call(glPushMatrix);
}

// A level pushed beyond the eighth, and a pop at depth 0, restore nothing;
// GL's matrix mode and pop follow in every case.
GUEST_FUNCTION(KelGraphics3D_PopMatrix, 0x371688, "KelGraphics3D::PopMatrix()") {
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // Remembered because restoring the two matrices switches the mode twice.
  const int32_t mode = g3d(self)->matrix_mode;
  const int32_t old_depth = g3d(self)->stack_depth;
  if (old_depth > 0) {
    g3d(self)->stack_depth = old_depth - 1;
    if (old_depth <= kMatrixStackLevels) {
      const KelGraphics3DLevel& saved = g3d(self)->stack[old_depth - 1];
      // Each matrix needs its mode selected before the load, as load takes both the source and
      // GL's destination from the current mode.
      matrix_mode(frame, ctx, self, kMatrixModelView);
      g3d(self)->matrix[kMatrixModelView] = saved.model_view;
      load(frame, ctx, self);
      matrix_mode(frame, ctx, self, kMatrixProjection);
      g3d(self)->matrix[kMatrixProjection] = saved.projection;
      load(frame, ctx, self);
    }
  }
  // GL goes back to the caller's mode before glPopMatrix, which pops that mode's stack. A push and
  // its pop should therefore run in the same mode.
  matrix_mode(frame, ctx, self, mode == kMatrixProjection ? kMatrixProjection : kMatrixModelView);
  // matrix_mode was given one of the two known modes; this puts back the caller's exact number.
  g3d(self)->matrix_mode = mode;
  frame.call(glPopMatrix);
}

// ---- Members nothing calls -------------------------------------------------------------

GUEST_NAMED(KelGraphics3D_UnusedNothing, "KelGraphics3D::UnusedNothing()") {}
GUEST_NAMED(KelGraphics3D_UnusedZeroA, "KelGraphics3D::UnusedZeroA()") { guest_return_word(ctx, 0); }
GUEST_NAMED(KelGraphics3D_UnusedZeroB, "KelGraphics3D::UnusedZeroB()") { guest_return_word(ctx, 0); }
GUEST_NAMED(KelGraphics3D_UnusedOneA, "KelGraphics3D::UnusedOneA()") { guest_return_float(ctx, 1.0f); }
GUEST_NAMED(KelGraphics3D_UnusedOneB, "KelGraphics3D::UnusedOneB()") { guest_return_float(ctx, 1.0f); }

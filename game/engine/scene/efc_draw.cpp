// KelEfcData::Draw: every evaluated key-frame layer as one content item (an
// image rectangle, an animation control, a nested effect, a rectangle or a
// circle) under the layer's transform, placed after its parent's for child
// layers from index 2 on, tinted by the effect's and the layers' colours,
// with the layer's blend mode and, for the layer, the environment colour
// preset. Nested effects are evaluated, stepped and drawn while, and only
// while, their parent draws them. A scene object's layer (content type 3) is
// drawn by the object's own manager unless the provider's role says it also
// draws its animation slot here. The matrix stack is left as found and the
// blend mode at 1.
#include <cstdint>
#include <cstring>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/efc_data.guest.h"
#include "game/engine/scene/efc_data.h"
#include "game/engine/scene/efc_data_internal.h"
#include "game/engine/scene/efc_draw.guest.h"
#include "game/engine/scene/scene_provider.h"
#include "game/math/colours.guest.h"
#include "game/math/guest_math.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;
using namespace efc_blob;

namespace {

// Lays out an effect as nested matrix transforms and sends the visible content of its layers to
// guest graphics calls. draw_effect walks the layers in index order and composes transform and
// tint; draw_content then picks the call for the content type and leaves animations and nested
// effects to their own helpers. A nested effect goes back through KelEfcData_Draw, so the path is
// recursive. The helpers share one Drawer, whose scratch colour is overwritten by every packing or
// unpacking, so results are returned by value.
struct Drawer {
  GuestFrame& frame;
  GuestContext* ctx;
  uint64_t g;
  uint64_t scratch;  // a color4f for the packings

  void push() { call_args(frame, ctx, KelGraphics3D_PushMatrix, {g}); }
  void pop() { call_args(frame, ctx, KelGraphics3D_PopMatrix, {g}); }
  void translate(const vector3& v) { call_args_float(frame, ctx, KelGraphics3D_Translate, {g}, {v.x, v.y, v.z}); }
  void flip(int32_t mode) { call_args(frame, ctx, KelGraphics3D_Flip, {g, static_cast<uint32_t>(mode)}); }
  void rotate(float degrees) {
    call_args_float(frame, ctx, KelGraphics3D_RotateRad, {g, scene_role(SceneRole::kRotationAxis)},
                    {degrees * gmath::deg_to_rad()});
  }
  void scale(const vector3& s) { call_args_float(frame, ctx, KelGraphics3D_Scale, {g}, {s.x, s.y, s.z, 1.0f}); }
  void blend(int32_t mode) { call_args(frame, ctx, KelGraphics3D_SetBlendMode, {g, static_cast<uint32_t>(mode)}); }
  uint32_t rgba(const color4f& c) {
    guest_write<color4f>(scratch, c);
    return static_cast<uint32_t>(call_args(frame, ctx, color4f_ToRGBA, {scratch}));
  }
  color4f from_rgba(uint32_t v) {
    call_args(frame, ctx, color4f_FromRGBA, {scratch, v});
    return guest_read<color4f>(scratch);
  }
  void set_color(uint32_t v) { guest_ptr<KelGraphics3D>(g)->color = v; }
};

color4f times(const color4f& a, const color4f& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

template <typename T>
T field(const KeyFrameParam& k, size_t at) {
  T v;
  std::memcpy(&v, k.content + at, sizeof v);
  return v;
}

// A nested effect: placed at the layer's origin, timed by the record,
// evaluated, stepped and drawn.
void draw_nested(Drawer& d, uint64_t child, const KeyFrameParam& k, const color4f& c) {
  const uint16_t time_mode = field<uint16_t>(k, 4);
  const int16_t flip = field<int16_t>(k, 6);
  const float start = static_cast<float>(field<int32_t>(k, 8)), rate = field<float>(k, 12);
  KelEfcCtrl* e = guest_ptr<KelEfcCtrl>(child);
  // The matrix stack already stands at the layer, so a position kept in the control would be added
  // a second time.
  e->position = {0, 0, 0};
  // The product rounded before the sum (an animation layer's is fused).
  e->time = time_mode == 0 ? start + (k.content_time - k.content_key_time) * rate : start;
  e->flip = flip;
  const uint32_t color = d.rgba(c);
  e = guest_ptr<KelEfcCtrl>(child);
  e->color = color;
  const uint64_t data = child + offsetof(KelEfcCtrl, efc_data);
  // The evaluation takes whole time units while the control keeps the fraction: start 1, 7 units
  // after the key at rate 1.1 gives about 8.7, evaluated at 8. This call fills the params that the
  // draw below reads, so it has to come first.
  if (e->efc_data.data != 0)
    call_args(d.frame, d.ctx, KelEfcData_SetViewParam,
              {data, e->params, static_cast<uint32_t>(arm::f2i(e->time)), child, e->events,
               static_cast<uint64_t>(e->no_anchor)});
  e = guest_ptr<KelEfcCtrl>(child);
  // Stepped after the evaluation, so this draw shows the time before the step. With start 3, 4
  // units elapsed, rate 1 and speed 1, it evaluates at 7 and leaves 8. The next draw through here
  // sets the time from the record again.
  if (e->playing) e->time = e->time + e->speed;
  if (e->efc_data.data != 0)
    call_args_stack(d.frame, d.ctx, KelEfcData_Draw,
                    {data, d.g, e->refs, e->params, child + offsetof(KelEfcCtrl, position), 0,
                     static_cast<uint32_t>(e->flip), e->color},
                    {static_cast<uint64_t>(e->no_anchor), static_cast<uint32_t>(e->env_index)});
}

void draw_anime(Drawer& d, uint64_t anime, const KeyFrameParam& k, const color4f& c) {
  const uint16_t time_mode = field<uint16_t>(k, 4);
  const int16_t number = field<int16_t>(k, 6), start = field<int16_t>(k, 8), flip = field<int16_t>(k, 10);
  const float rate = field<float>(k, 12);
  KelAnmCtrl* a = guest_ptr<KelAnmCtrl>(anime);
  // Start 5, 3 units after the key at rate 2 gives 11; any mode other than 0 holds the animation
  // at its start.
  a->time = time_mode == 0 ? gmath::fused(k.content_time - k.content_key_time, rate, static_cast<float>(start))
                           : static_cast<float>(start);
  a->anime_id = number;
  a->position = {0, 0, 0};
  a->flip = flip;
  const uint32_t color = d.rgba(c);
  guest_ptr<KelAnmCtrl>(anime)->color = color;
  call_args(d.frame, d.ctx, KelAnmCtrl_Draw, {anime, d.g});
}

// The layer's content, already known visible with alpha above 0.
void draw_content(Drawer& d, int type, const EfcRefObj& slot, const KeyFrameParam& k, const color4f& c,
                  bool no_anchor) {
  switch (type) {
    case kImage: {
      if (slot.image == 0) return;
      // The same width and height serve as source and target size, so the image is not stretched
      // here. An 8 by 4 image is drawn from (-4, -2), which centres it on the layer.
      const float u = field<float>(k, 4), v = field<float>(k, 8), w = field<float>(k, 12), h = field<float>(k, 16);
      const int32_t transform = field<int32_t>(k, 20);
      const uint32_t color = d.rgba(c);
      call_args_float(d.frame, d.ctx, KelGraphics3D_DrawImageEx,
                      {d.g, slot.image, static_cast<uint32_t>(transform), color, 9},
                      {gmath::neg(w / 2), gmath::neg(h / 2), w, h, u, v, w, h});
      return;
    }
    case kObject:
      // Any role value other than 1 leaves the slot untouched; with 1 the layer is handled exactly
      // as an animation.
      if (guest_read<int32_t>(scene_role(SceneRole::kEfcObjectLayerDraws)) != 1) return;
      [[fallthrough]];
    case kAnime:
      if (slot.anime != 0) draw_anime(d, slot.anime, k, c);
      return;
    case kEffect:
      // With noAnchor the nested effect is skipped altogether, so its time and position stay as
      // they were.
      if (!no_anchor && slot.effect != 0) draw_nested(d, slot.effect, k, c);
      return;
    case kRect: {
      // The rectangle calls take no colour argument, so the tint goes through the current drawing
      // colour, which keeps this value afterwards.
      d.set_color(d.rgba(c));
      const float w = field<float>(k, 8), h = field<float>(k, 12);
      // Offset and size are truncated toward zero separately. A 7 by 5 rectangle starts at (-3,
      // -2), from -3.5 and -2.5, and so reaches (4, 3), half a unit off centre.
      const uint32_t x = static_cast<uint32_t>(arm::f2i(gmath::neg(w / 2)));
      const uint32_t y = static_cast<uint32_t>(arm::f2i(gmath::neg(h / 2)));
      const uint32_t wi = static_cast<uint32_t>(arm::f2i(w)), hi = static_cast<uint32_t>(arm::f2i(h));
      call_args(d.frame, d.ctx, field<uint32_t>(k, 4) != 0 ? KelGraphics3D_FillRect : KelGraphics3D_DrawRect,
                {d.g, x, y, wi, hi});
      return;
    }
    case kCircle: {
      const float radius = field<float>(k, 8);
      const uint32_t segments = static_cast<uint32_t>(field<int32_t>(k, 12));
      // A filled circle fades from centre to rim by scaling the alpha twice: alpha 0.5 with
      // factors 0.5 and 0.25 gives 0.25 and 0.125. The outline ignores both factors and uses the
      // drawing colour.
      if (field<uint32_t>(k, 4) != 0) {
        const color4f centre{c.r, c.g, c.b, c.a * field<float>(k, 16)};
        const color4f rim{c.r, c.g, c.b, c.a * field<float>(k, 20)};
        const uint32_t inner = d.rgba(centre), outer = d.rgba(rim);
        call_args_float(d.frame, d.ctx, KelGraphics3D_FillCircle_colours, {d.g, 0, 0, inner, outer, segments},
                        {radius});
      } else {
        d.set_color(d.rgba(c));
        call_args_float(d.frame, d.ctx, KelGraphics3D_DrawCircle, {d.g, 0, 0, segments}, {radius});
      }
      return;
    }
    default:
      return;
  }
}

void draw_effect(GuestContext* ctx, GuestCaller caller, uint64_t self, uint64_t g, uint64_t refs, uint64_t params,
                 vector3 position, uint64_t billboard, int32_t flip, uint32_t color, bool no_anchor,
                 int32_t env_index) {
  GuestFrame frame(ctx, caller, 16 + 16);
  Drawer d{frame, ctx, g, frame.local(0)};
  const color4f effect_color = d.from_rgba(color);
  KeyFrameParam parent;
  std::memset(&parent, 0, sizeof parent);
  // Gives a child layer that comes before any possible parent initialised values to combine with.
  efc::init_param(&parent);
  d.push();
  const KelEfcData* e = guest_ptr<KelEfcData>(self);
  if (!no_anchor) {
    position.x += static_cast<float>(arm::div(e->screen_width, 2));
    position.y += static_cast<float>(arm::div(e->screen_height, 2));
  }
  d.translate(position);
  for (int64_t i = 0; i < guest_ptr<KelEfcData>(self)->layer_count; ++i) {
    e = guest_ptr<KelEfcData>(self);
    const efc::Layer l = efc::layer_of(e, i);
    // Skipped layers still use up an index, in params and refs as well as in the child rule below:
    // with an event layer first, a parent at 1 and its child at 2, the child is placed under the
    // parent.
    if (l.kind != kKeyFrameLayer) continue;
    const KeyFrameParam k = *guest_ptr<KeyFrameParam>(params + static_cast<uint64_t>(i) * sizeof(KeyFrameParam));
    // An index of -1 or one equal to the preset count selects nothing. The flag is kept so that
    // the reset after the layer runs just when a preset was applied.
    const bool preset = !no_anchor && env_index >= 0 && env_index < e->env_preset_count;
    if (preset) {
      const uint64_t at = e->env_presets + static_cast<uint64_t>(env_index) * kPresetSize;
      KelGraphics3D* gr = guest_ptr<KelGraphics3D>(g);
      gr->env_color_mode = guest_read<int32_t>(at);
      gr->env_color = guest_read<color4f>(at + 4);
      gr->add_color = guest_read<color4f>(at + 20);
    }
    d.push();
    d.blend(k.blend_mode);
    color4f c = effect_color;
    const bool child = l.child != 0;
    // The parent's steps are replayed in its own order, so the child's transform acts inside them:
    // with a parent at (100, 50) turned by 90 degrees, a child at (20, 0) lands at (100, 70). The
    // flip comes before the parent's position, so it mirrors the whole group about the effect's
    // origin.
    if (child && i >= 2) {
      if (!no_anchor && parent.anchor_set) d.translate(parent.anchor_position);
      d.flip(flip);
      d.translate(parent.world_position);
      d.rotate(parent.rotation);
      d.scale(parent.scale);
      c = times(c, parent.color);
    }
    if (!no_anchor && k.anchor_set) d.translate(k.anchor_position);
    // A child from index 2 on was already flipped with its parent, and a second flip would undo
    // the mirroring. A child at index 1 gets neither flip nor parent.
    if (!child || i == 0) d.flip(flip);
    if (billboard != 0) {
      call_args_float(frame, ctx, KelGraphics3D_SetTransposeMatrix, {g, billboard},
                      {k.world_position.x, k.world_position.y, k.world_position.z});
    } else {
      d.translate(k.world_position);
    }
    d.rotate(k.rotation);
    d.scale(k.scale);
    c = times(c, k.color);
    // The flag must be exactly 1; 2 draws nothing. The alpha is the product of effect, parent and
    // layer, so a parent with alpha 0 hides its children, while a parent whose content is merely
    // invisible does not.
    if (field<uint32_t>(k, 0) == 1 && c.a > 0) {
      const EfcRefObj slot = *guest_ptr<EfcRefObj>(refs + static_cast<uint64_t>(i) * sizeof(EfcRefObj));
      draw_content(d, l.content_type, slot, k, c, no_anchor);
    }
    d.pop();
    // Children never become parents, so consecutive children share the last non-child layer and
    // nesting is one level deep. The layer is recorded even if it drew nothing.
    if (!child) parent = k;
    if (preset) call_args(frame, ctx, KelGraphics3D_ResetEnvColorMode, {g});
  }
  // The blend mode is not covered by the matrix pop, so it is set back separately, even when there
  // were no layers.
  d.blend(1);
  d.pop();
}

}  // namespace

// x0 this, x1 g, x2 refs, x3 params, x4 position, x5 billboard, w6 flip, w7
// colour; noAnchor and envIndex in the stack slots.
// clang-format off
GUEST_NAMED(KelEfcData_Draw,
            "KelEfcData::Draw(KelGraphics3D&, KelEfcData::EfcRefObj*, KelEfcData::KeyFrameParam*, vector3&, matrix44*, int, int, bool, int)") {
  // clang-format on
  const uint64_t sp = ctx->sp;
  // The position is read by value, so adding the screen offset does not change the caller's
  // vector.
  draw_effect(ctx, kPlace, guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_pointer(ctx, 2), guest_pointer(ctx, 3),
              guest_read<vector3>(guest_pointer(ctx, 4)), guest_pointer(ctx, 5), guest_int(ctx, 6), guest_uint(ctx, 7),
              guest_read<uint8_t>(sp) != 0, guest_read<int32_t>(sp + 8));
}

// The far background (up to three animated layers behind the map: layer 0
// still, layers 1 and 2 tiled and scrolled at a fraction of the map's
// movement, or the map colour alone) and the background layer animation (one
// animation tiled over the map plane under the view's projection, drifting by
// whole pixels per step). Both take their animation from one of the map's
// resource animations, its images loaded into the field's resource slots.
#include <algorithm>
#include <cstddef>

#include "game/core/top/game_accessors.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/field/far_background.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_draw.h"
#include "game/field/field_images.guest.h"
#include "game/field/map_scroll.guest.h"
#include "game/math/guest_math.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

constexpr int32_t kFarLayers = 3;
constexpr int32_t kResourceTexture = 111;   // resource slot s is texture 111 + s
constexpr uint64_t kFarScrollFactor = 152;  // SystemData byte: F

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }
KelAnmCtrl* ctrl_of(uint64_t c) { return guest_ptr<KelAnmCtrl>(c); }

// Resource animation control n, 0 when n is not one of the map's.
uint64_t resource_anime(const FieldClass* f, int32_t n) {
  if (f->shared_anime == 0 || n < 0 || n >= f->shared_anime_count) return 0;
  return f->shared_anime + sizeof(KelAnmCtrl) * static_cast<uint64_t>(n);
}

bool has_data(uint64_t c) { return c != 0 && ctrl_of(c)->anm_data.data != 0; }

// The far layer count: control 0's animation count, 0 without control 0.
int32_t far_count(const FieldClass* f) {
  return f->far_layers[0] == 0 ? 0 : ctrl_of(f->far_layers[0])->anm_data.anime_count;
}
// The layers that have a control of their own.
int32_t far_drawn(const FieldClass* f) { return std::clamp(far_count(f), 0, kFarLayers); }

int32_t far_factor(const FieldClass* f) {
  return arm::mul(far_count(f), int32_t{guest_read<uint8_t>(f->system_data + kFarScrollFactor)});
}

// Each image of resource animation control `s` through the field's resource
// slots; an image without a free slot leaves its entry empty.
void load_images(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t s, int32_t variant) {
  ctx->x[19] = self;
  ctx->x[20] = s;
  ctx->x[21] = static_cast<uint32_t>(variant);
  for (ctx->x[22] = 0; static_cast<int64_t>(ctx->x[22]) < ctrl_of(ctx->x[20])->anm_data.texture_count; ++ctx->x[22]) {
    const uint64_t entry = ctrl_of(ctx->x[20])->anm_data.texture_table + 4 * ctx->x[22];
    const int32_t image = guest_read<int16_t>(entry + 2);
    const int32_t slot = static_cast<int32_t>(
        call_args(frame, ctx, FieldClass_LoadResourceImage, {ctx->x[19], static_cast<uint32_t>(image), ctx->x[21]}));
    uint64_t texture = 0;
    if (slot >= 0)
      texture = call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(arm::add(slot, kResourceTexture))});
    call_args(frame, ctx, KelAnmCtrl_SetImageList, {ctx->x[20], ctx->x[22] & 0xFFFFFFFFu, texture});
  }
}

// Control `c` bound to animation `anime` of resource control `s`.
void bind(GuestFrame& frame, GuestContext* ctx, uint64_t c, uint64_t s, int32_t anime) {
  ctx->x[23] = c;
  call_args(frame, ctx, KelAnmCtrl_SetParentData, {c, s});
  call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {ctx->x[23], static_cast<uint32_t>(anime)});
}

// The bounding rectangle of animation `anime` of control `c`, as ints at
// `rect`.
void store_rect(GuestFrame& frame, GuestContext* ctx, uint64_t c, int32_t anime, uint64_t rect) {
  call_args(frame, ctx, KelAnmData_GetAnimeRect, {c + offsetof(KelAnmCtrl, anm_data), static_cast<uint32_t>(anime)});
  for (int k = 0; k < 4; ++k) guest_write<int32_t>(rect + 4 * static_cast<uint64_t>(k), arm::f2i(guest_float(ctx, k)));
}

// Far layer k bound to animation k of resource animation n; layer 0 also
// takes the rectangle.
void set_far_layer(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t k, int32_t n) {
  const FieldClass* f = field_of(self);
  const uint64_t s = resource_anime(f, n);
  if (k < 0 || k >= kFarLayers || s == 0 || f->far_layers[k] == 0) return;
  ctx->x[24] = self;
  bind(frame, ctx, f->far_layers[k], s, k);
  if (k == 0) store_rect(frame, ctx, ctx->x[23], 0, ctx->x[24] + offsetof(FieldClass, far_rect));
}

// The layer animation's control bound to animation k of resource animation
// n, the rectangle of animation k stored.
void set_bg_layer(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t k, int32_t n) {
  const FieldClass* f = field_of(self);
  const uint64_t s = resource_anime(f, n);
  if (k != 0 || s == 0 || f->bg_control == 0) return;
  ctx->x[24] = self;
  bind(frame, ctx, f->bg_control, s, k);
  store_rect(frame, ctx, ctx->x[23], k, ctx->x[24] + offsetof(FieldClass, bg_rect));
}

// Controls emptied for an animation number that is not the map's.
void unbind(GuestFrame& frame, GuestContext* ctx, uint64_t at, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    const uint64_t c = guest_read<uint64_t>(at + 8 * static_cast<uint64_t>(k));
    if (c != 0) call_args(frame, ctx, KelAnmCtrl_SetParentData, {c, 0});
  }
}

void place(uint64_t c, float x, float y) {
  ctrl_of(c)->position.x = x;
  ctrl_of(c)->position.y = y;
}

void draw_control(GuestFrame& frame, GuestContext* ctx, uint64_t c, uint64_t g) {
  call_args(frame, ctx, KelAnmCtrl_Draw, {c, g});
}

// Layer 0: the control at minus the view origin.
void draw_back(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g, uint64_t c) {
  const FieldClass* f = field_of(self);
  place(c, gmath::neg(f->view_centre[0]), gmath::neg(f->view_centre[1]));
  draw_control(frame, ctx, c, g);
}

constexpr GuestSaves kLoadSaves = GuestSaves{}.x(19, 20, 21, 22, 23, 24);

using LayerSetter = void (*)(GuestFrame&, GuestContext*, uint64_t, int32_t, int32_t);

// (self, n, variant): the images of resource animation n alone.
void image_step(GuestContext* ctx, GuestCaller caller) {
  GuestFrame frame(ctx, caller, 64, kLoadSaves);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t s = resource_anime(field_of(self), guest_int(ctx, 1));
  if (s != 0) load_images(frame, ctx, self, s, guest_int(ctx, 2));
}

// (self, k, n): one layer's set-up alone.
void set_step(GuestContext* ctx, GuestCaller caller, LayerSetter set) {
  GuestFrame frame(ctx, caller, 64, kLoadSaves);
  set(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_int(ctx, 2));
}

// (self, n, variant): the images of resource animation n, then the far
// layers or the layer animation bound to its animations. A number that is
// not one of the map's resource animations loads nothing and leaves the map
// without it.
void load_step(GuestContext* ctx, GuestCaller caller, bool far) {
  GuestFrame frame(ctx, caller, 80, kLoadSaves.x(25, 26));
  ctx->x[25] = guest_pointer(ctx, 0);
  ctx->x[26] = guest_uint(ctx, 1);
  const int32_t n = static_cast<int32_t>(ctx->x[26]);
  const uint64_t s = resource_anime(field_of(ctx->x[25]), n);
  if (s == 0) {
    FieldClass* f = field_of(ctx->x[25]);
    (far ? f->far_present : f->bg_present) = 0;
    unbind(frame, ctx, far ? guest_addr(f->far_layers) : guest_addr(&f->bg_control), far ? kFarLayers : 1);
    return;
  }
  load_images(frame, ctx, ctx->x[25], s, guest_int(ctx, 2));
  if (!far) {
    set_bg_layer(frame, ctx, ctx->x[25], 0, n);
    return;
  }
  set_far_layer(frame, ctx, ctx->x[25], 0, n);
  const int32_t count = far_count(field_of(ctx->x[25]));
  for (int32_t k = 1; k < std::min(count, kFarLayers); ++k)
    set_far_layer(frame, ctx, ctx->x[25], k, static_cast<int32_t>(ctx->x[26]));
}

}  // namespace

GUEST_FUNCTION(FieldClass_LoadFarImage, 0x3c94d0, "FieldClass::LoadFarImage(int, int)") { image_step(ctx, kOffset); }

GUEST_FUNCTION(FieldClass_SetFarAnime, 0x3c9570, "FieldClass::SetFarAnime(int, int)") {
  set_step(ctx, kOffset, set_far_layer);
}

GUEST_NAMED(FieldClass_LoadFar, "FieldClass::LoadFar(int, int)") { load_step(ctx, kPlace, true); }

GUEST_FUNCTION(FieldClass_LoadBGLayerImage, 0x3c9d44, "FieldClass::LoadBGLayerImage(int, int)") {
  image_step(ctx, kOffset);
}

GUEST_FUNCTION(FieldClass_SetBGLayerAnime, 0x3c9de4, "FieldClass::SetBGLayerAnime(int, int)") {
  set_step(ctx, kOffset, set_bg_layer);
}

GUEST_NAMED(FieldClass_LoadBGLayerAnime, "FieldClass::LoadBGLayerAnime(int, int)") { load_step(ctx, kPlace, false); }

GUEST_FUNCTION(FieldClass_GetFarAnmCtrl, 0x3c9338, "FieldClass::GetFarAnmCtrl(int)") {
  const int32_t k = guest_int(ctx, 1);
  guest_return_pointer(ctx, k < 0 || k >= kFarLayers ? 0 : field_of(guest_pointer(ctx, 0))->far_layers[k]);
}

GUEST_FUNCTION(FieldClass_GetFarAnimeCount, 0x3c9348, "FieldClass::GetFarAnimeCount()") {
  guest_return_int(ctx, far_count(field_of(guest_pointer(ctx, 0))));
}

GUEST_FUNCTION(FieldClass_MoveFarAnime, 0x3c978c, "FieldClass::MoveFarAnime()") {
  GuestFrame frame(ctx, kOffset, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < far_drawn(field_of(ctx->x[19])); ++ctx->x[20])
    call_args(frame, ctx, KelAnmCtrl_Exec, {field_of(ctx->x[19])->far_layers[ctx->x[20]]});
}

// The map's movement since the last step added to the accumulated scroll;
// the parallax offsets of layers 1 and 2 taken from it.
GUEST_NAMED(FieldClass_MoveFarScroll, "FieldClass::MoveFarScroll()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  const FieldClass* f = field_of(ctx->x[19]);
  if (f->far_layers[0] == 0 || far_count(f) < 2 || f->scroll_infos == 0) return;
  ctx->x[20] =
      static_cast<uint32_t>(static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetScrollMoveX, {ctx->x[19], 0})));
  const int32_t dy = static_cast<int32_t>(call_args(frame, ctx, FieldClass_GetScrollMoveY, {ctx->x[19], 0}));
  FieldClass* w = field_of(ctx->x[19]);
  const int32_t x = arm::add(w->far_scroll_x, static_cast<int32_t>(ctx->x[20]));
  const int32_t y = arm::add(w->far_scroll_y, dy);
  int32_t K = far_factor(w);
  const int32_t width = w->far_rect[2], height = w->far_rect[3];
  for (int32_t k = 1; k < far_drawn(w); ++k) {
    K = arm::div(K, 2);
    w->far_offset_x[k] = arm::rem(x, arm::mul(K, width));
    w->far_offset_y[k] = arm::rem(y, arm::mul(arm::mul(2, K), height));
  }
  w->far_scroll_x = x;
  w->far_scroll_y = y;
}

GUEST_NAMED(FieldClass_MoveFar, "FieldClass::MoveFar()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_args(frame, ctx, FieldClass_MoveFarScroll, {ctx->x[19]});
  call_args(frame, ctx, FieldClass_MoveFarAnime, {ctx->x[19]});
}

// Without a far background the view is cleared to the map colour; else
// layer 0 at minus the view origin and the tiled layers above it, each with
// half the divisor of the one before.
GUEST_FUNCTION(FieldClass_DrawFar, 0x3c97dc, "FieldClass::DrawFar(KelGraphics3D*)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 48, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const FieldClass* f = field_of(ctx->x[19]);
  if (f->far_present == 0) {
    guest_ptr<KelGraphics3D>(ctx->x[20])->color = static_cast<uint32_t>(f->map_colour);
    call_args(frame, ctx, KelGraphics3D_FillRect,
              {ctx->x[20], static_cast<uint32_t>(arm::f2i(gmath::neg(f->view_centre[0]))),
               static_cast<uint32_t>(arm::f2i(gmath::neg(f->view_centre[1]))),
               static_cast<uint32_t>(field_draw::kScreenWidth), static_cast<uint32_t>(field_draw::kScreenHeight)});
    return;
  }
  ctx->x[22] = static_cast<uint32_t>(far_factor(f));
  for (ctx->x[21] = 0; static_cast<int64_t>(ctx->x[21]) < far_drawn(field_of(ctx->x[19])); ++ctx->x[21]) {
    const FieldClass* now = field_of(ctx->x[19]);
    const uint64_t c = now->far_layers[ctx->x[21]];
    if (ctx->x[21] == 0) {
      draw_back(frame, ctx, ctx->x[19], ctx->x[20], c);
    } else {
      call_args(frame, ctx, FieldClass_DrawFarOfFore,
                {ctx->x[19], ctx->x[20], c, static_cast<uint32_t>(now->far_offset_x[ctx->x[21]]),
                 static_cast<uint32_t>(now->far_offset_y[ctx->x[21]]), ctx->x[22]});
    }
    ctx->x[22] = static_cast<uint32_t>(arm::div(static_cast<int32_t>(ctx->x[22]), 2));
  }
}

// One scrolling layer in tiles of W x H over 0 .. 2W by 0 .. 2H, shifted by
// the layer's offsets divided by K (and 2K down).
GUEST_NAMED(FieldClass_DrawFarOfFore, "FieldClass::DrawFarOfFore(KelGraphics3D*, KelAnmCtrl*, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_pointer(ctx, 2);
  const int32_t xo = guest_int(ctx, 3), yo = guest_int(ctx, 4), K = guest_int(ctx, 5);
  const FieldClass* f = field_of(ctx->x[19]);
  const int32_t W = f->far_rect[2], H = f->far_rect[3];
  if (W == 0 || H == 0) return;
  const int32_t px = arm::rem(arm::add(arm::div(xo, K), W), W);
  const int32_t py = arm::rem(arm::add(arm::div(yo, arm::mul(2, K)), H), H);
  for (int32_t row = -1; row <= 1; ++row)
    for (int32_t col = 0; col <= 2; ++col) {
      const int32_t x = arm::sub(arm::mul(col, W), px);
      const int32_t y = arm::add(py, arm::mul(row, H));
      if (arm::add(x, W) < 0 || x >= arm::mul(2, W) || arm::add(y, H) < 0 || y >= arm::mul(2, H)) continue;
      const FieldClass* now = field_of(ctx->x[19]);
      place(ctx->x[21], static_cast<float>(x) - now->view_centre[0], static_cast<float>(y) - now->view_centre[1]);
      draw_control(frame, ctx, ctx->x[21], ctx->x[20]);
    }
}

GUEST_FUNCTION(FieldClass_DrawFarOfBack, 0x3c991c, "FieldClass::DrawFarOfBack(KelGraphics3D*, KelAnmCtrl*)") {
  GuestFrame frame(ctx, kOffset, 16);
  draw_back(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_pointer(ctx, 2));
}

// ---- Background layer animation ------------------------------------------------------------

// The offsets move against the drift within the map's size; the animation
// advances.
GUEST_NAMED(FieldClass_MoveBGLayerAnime, "FieldClass::MoveBGLayerAnime()") {
  GuestFrame frame(ctx, kPlace, 16);
  FieldClass* f = field_of(guest_pointer(ctx, 0));
  if (f->bg_present == 0 || !has_data(f->bg_control)) return;
  const int32_t w = arm::mul(f->map_width, 32), h = arm::mul(f->map_height, 32);
  f->bg_offset_x = arm::rem(arm::sub(arm::add(f->bg_offset_x, w), f->bg_drift_x), w);
  f->bg_offset_y = arm::rem(arm::sub(arm::add(f->bg_offset_y, h), f->bg_drift_y), h);
  call_args(frame, ctx, KelAnmCtrl_Exec, {f->bg_control});
}

namespace {

// One tile of the layer animation: the control under a translation to
// (tx, top) and a scale one pixel larger than the tile, drawn with its
// texels moved in by half.
void draw_tile(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t c, float tx, float top, float sx, float sy) {
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {g});
  call_args_float(frame, ctx, KelGraphics3D_Translate, {g}, {tx, top, 0.0f});
  call_args_float(frame, ctx, KelGraphics3D_Scale, {g}, {sx, sy, 0.0f, 1.0f});
  ctrl_of(c)->anm_data.texel_inset = true;
  draw_control(frame, ctx, c, g);
  ctrl_of(c)->anm_data.texel_inset = false;
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {g});
}

}  // namespace

// The rows of tiles that reach the destination, and of each row the columns
// between the map x of the screen's left and right ends at the row's top.
GUEST_NAMED(FieldClass_DrawBGLayerAnime, "FieldClass::DrawBGLayerAnime(KelGraphics3D*)") {
  constexpr uint64_t kScratch = 0;
  GuestFrame frame(ctx, kPlace, 16 + 16 + 48, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  const uint64_t self = ctx->x[19], g = ctx->x[20];
  if (field_of(self)->bg_present == 0 || !has_data(field_of(self)->bg_control)) return;
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {g, 0});
  const FieldClass* f = field_of(self);
  // A zero-sized rectangle has no tiles (and would divide by zero).
  if (f->bg_rect[2] == 0 || f->bg_rect[3] == 0) return;
  const int32_t W = f->bg_rect[2], H = f->bg_rect[3];
  const float w = static_cast<float>(W), h = static_cast<float>(H);
  const float xb = f->view_centre[0] + static_cast<float>(f->bg_offset_x);
  const float yb = f->view_centre[1] + static_cast<float>(f->bg_offset_y);
  const float half = f->view_height * 0.5f;
  const int32_t j0 = arm::f2i((yb - half - h) / h);
  const int32_t j1 = arm::f2i((yb + half + h) / h);
  const float scale_x = f->view_scale.x, scale_y = f->view_scale.y;
  const float tile_x = static_cast<float>(arm::add(W, 1)) / w * scale_x;
  const float tile_y = static_cast<float>(arm::add(H, 1)) / h * scale_y;
  const float view_width = f->view_width;
  const uint64_t control = f->bg_control;
  const uint64_t views = guest_addr(&field_of(self)->projection_views[0]);
  call_args(frame, ctx, KelGraphics3D_GetDestinationHeight, {g});
  const float destination = static_cast<float>(guest_int(ctx, 0));
  for (int64_t j = j0; j < j1; ++j) {
    const float top = (static_cast<float>(arm::mul(static_cast<int32_t>(j), H)) - yb) * scale_y;
    const float bottom = top + h * scale_y;
    float ends[2];
    if (!field_draw::row_ends(frame, ctx, g, views, frame.local(kScratch), top, bottom, view_width, destination, ends))
      continue;
    const int32_t i0 = arm::f2i((ends[0] + xb - w) / w);
    const int32_t i1 = arm::f2i((ends[1] + xb + w) / w);
    for (int64_t i = i0; i <= i1; ++i) {
      const float tx = (static_cast<float>(arm::mul(static_cast<int32_t>(i), W)) - xb) * scale_x;
      draw_tile(frame, ctx, g, control, tx, top, tile_x, tile_y);
    }
  }
}

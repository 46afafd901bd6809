// The draw order of layers, effects and charas, and the charas' drawing:
// screen position, culling, alpha, wading, depth fade, shadow and billboard.
#include <algorithm>
#include <array>
#include <cstddef>

#include "game/core/data/rom_reader.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_strings.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/field_chara_draw.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_draw.h"
#include "game/field/field_provider.h"
#include "game/field/map_records.h"
#include "game/math/guest_math.h"
#include "game/math/math_helpers.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// Builds a sorted list of tagged ids for one field, and draws single charas through the guest
// graphics calls. SortIndexOfChara gives each entry an integer key, and smaller keys come earlier
// in the list. DrawChara decides whether and where a chara appears, then hands place, alpha and
// wading to DrawChara_at, which issues the draws. Listing and drawing share screen_position and
// floor_attribute, so both judge a chara by the same place and floor. The animation controls in
// the field are shared state, one per slot, and get a new colour and position before they are
// drawn. Results of guest calls sit in the context registers and must be read before the next
// call.
constexpr uint32_t kShown = 0x0C00;
constexpr uint32_t kShadowFlag = 0x0008, kMapScaleFlag = 0x0020;
constexpr int32_t kHidden = 0x40, kWading = 0x100;
constexpr int32_t kBandTop = 0x1000, kBandMiddle = 0x80, kBandLow = 0x2000;
constexpr int32_t kPriorityBase = 82;
constexpr int32_t kAlphaLevelsByte = 88;
constexpr int32_t kWadeHeight = 16;
// Three bands of 65536, so an upper layer i starts near band 3i and leaves room for chara bands
// between two layers.
constexpr int32_t kLayerBand = 0x30000;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }
FieldChara* chara_of(uint64_t c) { return guest_ptr<FieldChara>(c); }

// Must hold before layer_at or scroll_at is used with a chara's layer, because neither checks its
// index.
bool valid_layer(const FieldClass* f, int32_t layer) { return layer >= 0 && layer < f->layer_count && f->layers; }

const FieldMapLayer& layer_at(const FieldClass* f, int32_t layer) { return guest_ptr<FieldMapLayer>(f->layers)[layer]; }

const FieldScrollInfo& scroll_at(const FieldClass* f, int32_t layer) {
  return guest_ptr<FieldScrollInfo>(f->scroll_infos)[layer];
}

// One coordinate relative to the view centre: wrapped into the map on a
// looping layer (a size of 0 leaves it).
int32_t relative(int32_t p, int32_t scroll, int32_t size, bool loop, int32_t half) {
  // Adding size once before the remainder keeps the result from going negative while p is at most
  // one map behind the scroll. With p 10, scroll 40, size 2048 and half 320: -30 becomes 2018, and
  // the result is 1698.
  if (loop) return arm::sub(arm::rem(arm::add(arm::sub(p, scroll), size), size), half);
  return arm::sub(p, arm::add(scroll, half));
}

// X and Y are map pixels, used for the 2D sort key and the seam move; sx and sy count from the
// view centre, so (0, 0) is the middle of the view.
struct ScreenPosition {
  int32_t X, Y, sx, sy;
};

// The chara's drawn position and its place relative to the view centre; the
// layer is valid.
ScreenPosition screen_position(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t c) {
  call_args(frame, ctx, FieldClass_GetCharaAnimePositionX, {self, c});
  // Taken out before the Y call, which overwrites the same result register.
  const int32_t X = guest_int(ctx, 0);
  call_args(frame, ctx, FieldClass_GetCharaAnimePositionY, {self, c});
  const int32_t Y = guest_int(ctx, 0);
  const FieldClass* f = field_of(self);
  const int32_t layer = chara_of(c)->layer;
  const FieldMapLayer& l = layer_at(f, layer);
  const FieldScrollInfo& s = scroll_at(f, layer);
  const int32_t hx = arm::f2i(f->view_centre[0]), hy = arm::f2i(f->view_centre[1]);
  // Map sizes are in cells of 32 pixels, so they are brought to pixels before wrapping.
  return ScreenPosition{X, Y, relative(X, s.x, arm::mul(f->map_width, 32), l.loop_x != 0, hx),
                        relative(Y, s.y, arm::mul(f->map_height, 32), l.loop_y != 0, hy)};
}

int32_t floor_attribute(GuestFrame& frame, GuestContext* ctx, uint64_t self, const FieldChara& c) {
  call_args(frame, ctx, FieldClass_GetFloorAttributeOfPosition,
            {self, static_cast<uint32_t>(c.layer), static_cast<uint32_t>(c.cell_x), static_cast<uint32_t>(c.cell_y)});
  return guest_int(ctx, 0);
}

uint8_t system_byte(const FieldClass* f, int64_t n) {
  return guest_read<uint8_t>(f->system_data + static_cast<uint64_t>(n));
}

// True only when the whole extent lies past the limit; touching it still counts as inside. With
// limit 640 and half 16, a centre of 656 is kept and 657 is outside.
bool outside(float centre, float half, float limit) { return centre + half < -limit || centre - half > limit; }

// Multiplies the current matrix by the reciprocal of the view scale, so what follows keeps its own
// size. It belongs between a push and a pop, and needs a view_vector without zero components.
void set_scale_undo(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g) {
  const vector3 s = field_of(self)->view_vector;
  call_args_float(frame, ctx, KelGraphics3D_Scale, {g}, {1.0f / s.x, 1.0f / s.y, 1.0f / s.z, 1.0f});
}

// The colour's low byte is the alpha. It is stored in the control first because the draw call
// takes no colour of its own, and it stays there afterwards.
void draw_control(GuestFrame& frame, GuestContext* ctx, uint64_t control, uint64_t g, uint32_t colour) {
  KelAnmCtrl* a = guest_ptr<KelAnmCtrl>(control);
  a->color = colour;
  call_args(frame, ctx, KelAnmCtrl_Draw, {control, g});
}

}  // namespace

GUEST_NAMED(FieldClass_IsCharaShow, "FieldClass::IsCharaShow(int*)") {
  // Both bits of the mask must be set; one alone does not show the chara.
  guest_return_bool(ctx, (chara_of(guest_pointer(ctx, 1))->flags & kShown) == kShown);
}

// The draw list: effects by priority, layers below and above the split, and
// each shown chara by its band and depth, sorted ascending by key.
GUEST_NAMED(FieldClass_SortIndexOfChara, "FieldClass::SortIndexOfChara(KelGraphics3D*, intarray)") {
  constexpr uint64_t kKeys = 0, kPoint = 4 * field_draw::kDrawListLength;
  GuestFrame frame(ctx, kPlace, 16 + 32 + 4 * field_draw::kDrawListLength + 16, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1), ids = guest_pointer(ctx, 2);
  const int32_t length = std::clamp(guest_int(ctx, 3), 0, field_draw::kDrawListLength);
  const uint64_t keys = frame.local(kKeys), point = frame.local(kPoint);
  // Every slot starts as an end marker with a key above the usual ones, so after the sort the
  // unused slots collect at the end and a reader can stop at the first -1.
  for (int32_t i = 0; i < length; ++i) {
    guest_write<int32_t>(ids + 4 * static_cast<uint64_t>(i), -1);
    guest_write<int32_t>(keys + 4 * static_cast<uint64_t>(i), 0x0FFFFFFF);
  }
  int32_t n = 0;
  const auto add = [&](uint32_t id, int32_t key) {
    // A full list drops further entries. Charas are added last, so they are the first to be left
    // out.
    if (n >= length) return;
    guest_write<uint32_t>(ids + 4 * static_cast<uint64_t>(n), id);
    guest_write<int32_t>(keys + 4 * static_cast<uint64_t>(n), key);
    ++n;
  };

  const FieldClass* f = field_of(self);
  const bool view3d = f->view_mode == 1;
  const int32_t effects = std::clamp(f->effect_count, 0, field_draw::kDrawnEffects);
  for (int32_t i = 0; i < effects; ++i) {
    const int32_t p = guest_ptr<KelEfcCtrl>(f->effect_list[i])->priority;
    // In 2D the low 16 bits are filled, which puts an effect after the charas of the same band:
    // priority 1 gives 0x1FFFF. In 3D the same priority gives 0x10000, the start of the band.
    const int32_t key = view3d ? arm::shl(p, 16) : (arm::shl(p, 16) | 0xFFFF);
    add(static_cast<uint32_t>(i) | field_draw::kEffectEntry, key);
  }
  const int32_t count = f->layer_count;
  for (int32_t i = 0; i < std::min(count, field_draw::kDrawnLayers); ++i) {
    if (f->layers == 0 || layer_at(f, i).has_cells == 0) continue;
    // With 3 layers and the split at 0, layer 0 gets -3, layer 1 gets 0x30000 - 2 and layer 2 gets
    // 0x60000 - 1. Lower layers are thus negative, and an upper layer falls just short of its
    // band.
    const int32_t key =
        i <= f->layer_split ? arm::sub(i, count) : arm::add(arm::mul(i, kLayerBand), arm::sub(i, count));
    add(static_cast<uint32_t>(i) | field_draw::kLayerEntry, key);
  }

  for (int32_t k = 0; k < field_draw::kDrawnCharas; ++k) {
    const uint64_t c = guest_addr(&field_of(self)->charas[k]);
    const FieldChara& ch = *chara_of(c);
    if ((ch.flags & kShown) != kShown) continue;
    // A chara on no valid layer has no scroll record: it is not drawn.
    if (!valid_layer(field_of(self), ch.layer)) continue;
    const int32_t A = floor_attribute(frame, ctx, self, ch);
    if (A & kHidden) continue;
    const ScreenPosition pos = screen_position(frame, ctx, self, c);
    f = field_of(self);
    // The byte is read as signed, so a stored 236 means -20 and moves the chara earlier within its
    // band.
    const int32_t o = static_cast<int8_t>(system_byte(f, int64_t{kPriorityBase} + ch.spare_param));
    int32_t key0;
    if (view3d) {
      // The point is scaled by hand here, and height goes into z, negated, instead of being taken
      // off y.
      gmath::st_vec3(point, static_cast<float>(pos.sx) * f->view_scale.x,
                     static_cast<float>(arm::add(pos.sy, ch.draw_offset_y)) * f->view_scale.y,
                     -static_cast<float>(ch.pixel_z));
      call_args(frame, ctx, KelGraphics3D_UnProjectRatio, {g, point});
      // Registers 2 and 3 hold z and w of the projected point; their ratio is the depth, 0 at the
      // near end and 1 at the far end.
      const float r = guest_float(ctx, 2) / guest_float(ctx, 3);
      if (r < 0.0f || r > 1.0f) continue;
      // Nearer charas get larger keys and are drawn later. A ratio of 0.5 gives 2048 plus layer
      // and offset; the depth part stays within 0 to 4096, far less than a band.
      key0 = arm::add(arm::add(ch.layer, arm::f2i((1.0f - r) * 4096.0f)), o);
    } else {
      // Uses the map row and not the screen row, so scrolling does not change the order; a chara
      // further down the map is drawn over one above it.
      key0 = arm::add(pos.Y, o);
    }
    // The first matching floor bit wins. Band 3i + 1 lies just above layer i: band 4 starts at
    // 0x40000, over layer 1 and under layer 2, and band 7 is over layer 2. Variant 1 derives the
    // same step from the chara's own layer when no bit decides.
    int32_t band = 1;
    if (A & kBandTop)
      band = 7;
    else if (A & kBandMiddle)
      band = 4;
    else if (A & kBandLow)
      band = 1;
    else if (guest_ptr<GameClass>(game_address())->game_variant == 1)
      band = arm::add(arm::mul(ch.layer, 3), 1);
    // Bands stay apart only while key0 lies within 0 to 65535; a larger or negative value spills
    // into the neighbouring band.
    add(static_cast<uint32_t>(k) | field_draw::kCharaEntry, arm::add(arm::mul(band, 65536), key0));
  }

  // Sorts the whole length and not just the n entries added, so the filler keys move behind the
  // real ones; ids are reordered along with their keys.
  call_args(frame, ctx, GameClass_IndexSort,
            {game_address(), keys, static_cast<uint32_t>(length), ids, static_cast<uint32_t>(length), 1});
}

// One chara: placed relative to the view centre (moved across the seam of a
// looping map), culled, its alpha and wading decided.
GUEST_NAMED(FieldClass_DrawChara, "FieldClass::DrawChara(KelGraphics3D*, int*, matrix44*)") {
  GuestFrame frame(ctx, kPlace, 16 + 32 + 16, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1), c = guest_pointer(ctx, 2);
  const uint64_t m = guest_pointer(ctx, 3);
  // This has to come before screen_position, which indexes the layer and scroll tables unchecked.
  if (!valid_layer(field_of(self), chara_of(c)->layer)) return;
  const int32_t slot = chara_of(c)->slot;
  // The slot indexes the control arrays below, so a slot out of range ends the call before any
  // address is formed.
  if (slot < 0 || slot >= field_draw::kDrawnCharas) return;
  const uint64_t control = guest_addr(&field_of(self)->chara_anime[slot]);
  // The size of the current animation's rect serves as the chara's extent for the seam move and
  // for culling.
  call_args(
      frame, ctx, KelAnmData_GetAnimeRect,
      {control + offsetof(KelAnmCtrl, anm_data), static_cast<uint32_t>(guest_ptr<KelAnmCtrl>(control)->anime_id)});
  const float rw = guest_float(ctx, 2), rh = guest_float(ctx, 3);
  ScreenPosition pos = screen_position(frame, ctx, self, c);
  const FieldClass* f = field_of(self);
  const FieldChara& ch = *chara_of(c);
  const float w = f->view_width;
  const FieldMapLayer& l = layer_at(f, ch.layer);
  // Wrapping leaves a chara that straddles the seam at the far right. On a 2048 wide map with X
  // 2040, rect 32, scroll 0, centre 320 and view 640, sx is 1720. Moved by the rect, 2072 wraps to
  // 24, and 24 - 320 - 32 gives -328, which is just left of the view.
  if (l.loop_x != 0 && outside(static_cast<float>(pos.sx), rw / 2.0f, w)) {
    const int32_t moved = arm::f2i(static_cast<float>(pos.X) + rw);
    const int32_t sx2 =
        relative(moved, scroll_at(f, ch.layer).x, arm::mul(f->map_width, 32), true, arm::f2i(f->view_centre[0]));
    const int32_t s = arm::f2i(static_cast<float>(sx2) - rw);
    // Taken over only if it brings the chara back in range. With X 1500 the moved place is again
    // 1180, so sx stays and the test below culls the chara.
    if (!(static_cast<float>(s) - rw / 2.0f > w)) pos.sx = s;
  }
  // In 3D, DrawChara_at puts the height into the z translation, so taking it off y as well would
  // count it twice.
  const int32_t zoff = f->view_mode == 1 ? 0 : ch.pixel_z;
  const int32_t y = arm::sub(arm::add(pos.sy, ch.draw_offset_y), zoff);
  // The limits are a full view width and height from the centre, not half, so charas somewhat past
  // the screen edge are still drawn.
  if (outside(static_cast<float>(pos.sx), rw / 2.0f, w) || outside(static_cast<float>(y), rh / 2.0f, f->view_height))
    return;
  const int32_t A = floor_attribute(frame, ctx, self, ch);
  if (A & kHidden) return;
  f = field_of(self);
  const FieldChara& cc = *chara_of(c);
  // Level 3 of 6 gives 765 / 6 = 127. A zero byte gives alpha 0, because the division follows the
  // ARM rule for a zero divisor.
  const int32_t alpha = arm::div(arm::mul(cc.alpha_level, 255), int32_t{system_byte(f, kAlphaLevelsByte)});
  const int32_t wading = cc.pixel_z < kWadeHeight && (A & kWading) ? 1 : 0;
  call_args_stack(frame, ctx, FieldClass_DrawChara_at,
                  {self, g, c, static_cast<uint32_t>(pos.sx), static_cast<uint32_t>(y), 0, static_cast<uint32_t>(alpha),
                   static_cast<uint32_t>(wading)},
                  {m});
}

// One chara at (x, y): faded with depth in the 3D view, its shadow, then its
// animation as a billboard, in two scissored passes while it wades.
GUEST_NAMED(FieldClass_DrawChara_at,
            "FieldClass::DrawChara(KelGraphics3D*, int*, int, int, int, int, int, matrix44*)") {
  constexpr uint64_t kPoint = 0;
  // Read before the frame is set up, as the frame takes its own space on the same stack.
  const uint64_t m = guest_read<uint64_t>(ctx->sp);  // the ninth argument, on the stack
  GuestFrame frame(ctx, kPlace, 16 + 32 + 16, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1), c = guest_pointer(ctx, 2);
  const int32_t x = guest_int(ctx, 3), y = guest_int(ctx, 4), alpha = guest_int(ctx, 6), wading = guest_int(ctx, 7);
  const FieldChara& ch = *chara_of(c);
  // Leaves before the shadow too, so a chara without an image casts none.
  if (ch.image_slot == -1) return;
  const int32_t slot = ch.slot;
  if (slot < 0 || slot >= field_draw::kDrawnCharas) return;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  float fz = 0.0f;
  int32_t a = alpha;
  const uint64_t point = frame.local(kPoint);
  if (field_of(self)->view_mode == 1) {
    fz = static_cast<float>(arm::neg(ch.pixel_z));
    const FieldClass* f = field_of(self);
    const float N = f->camera_distance, F = f->camera_distance2, U = f->view_point.w;
    // M1 is midway between F and U, M2 midway between N and M1. The figure is opaque up to M2 and
    // gone from M1 on. With N 200, F 300 and U 500: M1 is 400, M2 is 300 and D is 100.
    const float M1 = F + (U - F) * 0.5f;
    const float M2 = N + (M1 - N) * 0.5f;
    const float D = M1 - M2;
    // The ground point is used, z 0, so a chara's height does not change its fade.
    gmath::st_vec3(point, fx, fy, 0.0f);
    call_args(frame, ctx, KelGraphics3D_UnProjectRatio1, {g, point});
    const float q = guest_float(ctx, 3);
    // The two calls clamp q - M2 to 0 up to D; the second takes the first one's result from float
    // register 0.
    call_args_float(frame, ctx, MATH_MAXF, {}, {q - M2, 0.0f});
    call_args_float(frame, ctx, MATH_MINF, {}, {guest_float(ctx, 0), D});
    const float k = guest_float(ctx, 0);
    // With D 100 and q 350, k is 50 and an alpha of 255 becomes 127. If D is 0 the quotient is not
    // a number and converts to 0.
    a = arm::f2i(((D - k) / D) * static_cast<float>(alpha));
  }
  const bool map_scale = (chara_of(c)->flags & kMapScaleFlag) != 0;
  // Drawn before the figure so that the figure covers it. It takes half of the alpha passed in,
  // not the depth-faded one.
  if (chara_of(c)->flags & kShadowFlag) {
    call_args(frame, ctx, KelGraphics3D_PushMatrix, {g});
    // The draw offset is taken back out and z is 0, so neither that offset nor the height in the
    // 3D view moves the shadow.
    call_args_float(frame, ctx, KelGraphics3D_Translate, {g},
                    {fx, fy - static_cast<float>(chara_of(c)->draw_offset_y), 0.0f});
    if (!map_scale) set_scale_undo(frame, ctx, self, g);
    const uint64_t shadow = guest_addr(&field_of(self)->shadow_anime[slot]);
    // The matrix already holds the place; a position left in the control would be added to it.
    guest_ptr<KelAnmCtrl>(shadow)->position = vector3{0.0f, 0.0f, 0.0f};
    draw_control(frame, ctx, shadow, g, 0xFFFFFF00u | static_cast<uint32_t>(arm::div(alpha, 2)));
    call_args(frame, ctx, KelGraphics3D_PopMatrix, {g});
  }

  call_args(frame, ctx, KelGraphics3D_PushMatrix, {g});
  // A given matrix turns the figure and takes the translation with it; without one the figure is
  // only moved.
  if (m != 0)
    call_args_float(frame, ctx, KelGraphics3D_SetTransposeMatrix, {g, m}, {fx, fy, fz});
  else
    call_args_float(frame, ctx, KelGraphics3D_Translate, {g}, {fx, fy, fz});
  if (!map_scale) set_scale_undo(frame, ctx, self, g);
  const uint64_t control = guest_addr(&field_of(self)->chara_anime[slot]);
  guest_ptr<KelAnmCtrl>(control)->position = vector3{0.0f, 0.0f, 0.0f};
  const KelAnmCtrl* ac = guest_ptr<KelAnmCtrl>(control);
  // The filter depends on the view mode, so it is set again at each draw. Each texture is bound
  // first because filter settings apply to the bound one; empty entries and textures without a
  // name are skipped.
  for (int32_t i = 0; i < ac->image_count; ++i) {
    const uint64_t t = guest_read<uint64_t>(ac->image_list + 8 * static_cast<uint64_t>(i));
    if (t == 0 || guest_ptr<KelTexture>(t)->texture_name == 0) continue;
    call_args(frame, ctx, KelGraphics3D_BindTexture, {g, t});
    const uint32_t filter = field_draw::texture_filter(t, field_of(self)->view_mode);
    call_args(frame, ctx, KelTexture_SetInterpolateFilter, {t, filter, filter});
  }
  if (wading == 1) {
    // The water line is a fixed point in the figure's own space. It is projected after the matrix
    // is set, so the line follows the figure.
    const float* kp = guest_ptr<const float>(field_role(FieldRole::kWadingPoint));
    gmath::st_vec3(point, kp[0], kp[1], 0.0f);
    call_args(frame, ctx, KelGraphics3D_UnProject, {g, point});
    const float vy = guest_float(ctx, 1);
    const KelGraphics3D* gg = guest_ptr<KelGraphics3D>(g);
    // Turns a height counted from the bottom of the viewport into a row counted from the top, in
    // screen units, and holds it at 0 when the line is above the screen.
    call_args_float(frame, ctx, MATH_MAXF, {}, {0.0f, (gg->viewport[3] - vy) * gg->screen_ratio.y});
    const float y0 = guest_float(ctx, 0);
    // First pass: from the water line down to the screen bottom, at half alpha.
    call_args(frame, ctx, KelGraphics3D_SetScissor,
              {g, 0, static_cast<uint32_t>(arm::f2i(y0)), field_draw::kScreenWidth,
               static_cast<uint32_t>(arm::f2i(static_cast<float>(field_draw::kScreenHeight) - y0))});
    draw_control(frame, ctx, control, g, 0xFFFFFF00u | (static_cast<uint32_t>(arm::div(a, 2)) & 0xFF));
    call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
    // Restores the full alpha for the part above the water; the first pass left half of it in the
    // control.
    guest_ptr<KelAnmCtrl>(control)->color = 0xFFFFFF00u | (static_cast<uint32_t>(a) & 0xFF);
    // With the line at row 0 nothing is above it, and the second pass is skipped. Otherwise it
    // reaches one row past the line: at y0 200 both passes cover row 200, which leaves no gap.
    if (y0 > 0.0f) {
      call_args(frame, ctx, KelGraphics3D_SetScissor,
                {g, 0, 0, field_draw::kScreenWidth, static_cast<uint32_t>(arm::f2i(y0 + 1.0f))});
      call_args(frame, ctx, KelAnmCtrl_Draw, {control, g});
      call_args(frame, ctx, KelGraphics3D_ResetScissor, {g});
    }
  } else {
    draw_control(frame, ctx, control, g, 0xFFFFFF00u | (static_cast<uint32_t>(a) & 0xFF));
  }
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {g});
}

// Draws just the shadow, at half the given alpha, without looking at the chara's shadow flag. The
// place goes into the control's position and the matrix is left alone, the reverse of
// DrawChara_at, which clears that position before its own shadow draw.
GUEST_NAMED(FieldClass_DrawCharaShadow, "FieldClass::DrawCharaShadow(KelGraphics3D*, int*, int, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1), c = guest_pointer(ctx, 2);
  const int32_t slot = chara_of(c)->slot;
  if (slot < 0 || slot >= field_draw::kDrawnCharas) return;
  const uint64_t shadow = guest_addr(&field_of(self)->shadow_anime[slot]);
  guest_ptr<KelAnmCtrl>(shadow)->position =
      vector3{static_cast<float>(guest_int(ctx, 3)), static_cast<float>(guest_int(ctx, 4)), 0.0f};
  draw_control(frame, ctx, shadow, g, 0xFFFFFF00u | (static_cast<uint32_t>(arm::div(guest_int(ctx, 5), 2)) & 0xFF));
}

// The fade band of the 3D view at row y: 100 outside it, rising from 0 at
// its far edge.
GUEST_NAMED(FieldClass_Get3DAnimeAlphaOfPosition, "FieldClass::Get3DAnimeAlphaOfPosition(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0);
  // Read before the sine call, which may overwrite the argument registers.
  const int32_t layer = guest_int(ctx, 1), y = guest_int(ctx, 3);
  ctx->x[19] = self;
  ctx->x[20] = static_cast<uint32_t>(layer);
  call_args(frame, ctx, Micro3DApp_sin, {static_cast<uint32_t>(field_of(self)->oblique.value)});
  const int32_t s = guest_int(ctx, 0);
  guest_return_int(ctx, field_draw::fade_band(field_of(self), layer, y, s));
}

namespace field_draw {

// Finds the band's far edge C from view height, followed height, angle and zoom, then turns the
// distance D below it into a percentage. For H 384, gw 0, zoom 4096 and scroll 40 on a layer that
// does not loop: P is 240, Pr 224, C -24 and Fd 64. Row 0 then gives D 24 and 37 percent, and row
// 40 gives 100.
int32_t fade_band(const FieldClass* f, int32_t layer, int32_t y, int32_t s) {
  const float H = f->view_height;
  const int32_t Hi = arm::f2i(H), hh = arm::f2i(0.5f * H), v = arm::f2i(H / 32.0f);
  // The word right after follow_height, taken as a raw integer.
  const int32_t gw = guest_read<int32_t>(guest_addr(&f->follow_height) + 4);
  const int32_t z = f->map_zoom.value;
  const bool valid = valid_layer(f, layer);
  // An invalid layer counts as unscrolled and does not wrap, so its tables are never read.
  const int32_t base = arm::add(hh, valid ? scroll_at(f, layer).y : 0);
  const int32_t gs = arm::mul(gw, s);
  // The shift by 13 halves gs towards zero and drops 12 fraction bits in one step; the added 1 for
  // negative values makes that halving round towards zero.
  const int32_t t = arm::add(arm::add(arm::add(hh, gw), arm::shr(arm::add(gs, gs < 0 ? 1 : 0), 13)), arm::rem(Hi, 32));
  // The zoom has 12 fraction bits, so 4096 leaves the sum as it is. The extra 16 is added when the
  // view height holds an even number of 32-pixel rows, as 384 does with 12.
  const int32_t P = arm::shr(arm::mul(arm::add(arm::add((v & 1) == 0 ? 16 : 0, t), 32), z), 12);
  // Cut to whole cells, so the band's edge moves in steps of 32 pixels as the zoom changes.
  const int32_t Pr = arm::mul(arm::div(P, 32), 32);
  const int32_t C = arm::sub(arm::sub(base, Pr), 32);
  int32_t D = arm::sub(y, C);
  if (valid && layer_at(f, layer).loop_y != 0) {
    const int32_t span = arm::mul(f->map_height, 32);
    // Brings the distance into one map height, so a row across the seam is still found in the
    // band: with span 2048, -10 becomes 2038.
    D = arm::rem(arm::add(D, span), span);
  }
  const int32_t Fd = arm::shr(arm::add(Pr, 32), 2);
  // Also guards the division: if Fd is 0 or less, any D leaves here.
  if (D < 0 || D >= Fd) return 100;
  return arm::div(arm::mul(D, 100), Fd);
}

}  // namespace field_draw

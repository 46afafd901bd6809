// The field view of one frame: the far background, the camera, the map
// layers with their chips, the effects and the charas in draw-key order, and
// the overlays of the same pass (map-name banner, damage flash, palette
// targets).
#include <algorithm>
#include <array>
#include <cstddef>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/rom_reader.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/graphics_calls.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/engine/text/font.guest.h"
#include "game/field/far_background.guest.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_chara_draw.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_draw.h"
#include "game/field/field_effects.guest.h"
#include "game/field/field_flags.guest.h"
#include "game/field/field_map_draw.guest.h"
#include "game/field/field_overlays.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/field/field_provider.h"
#include "game/field/field_rules.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/map_records.h"
#include "game/math/guest_math.h"
#include "game/math/matrix44.guest.h"
#include "game/math/projection.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

constexpr int32_t kCell = 32;
// 1/32 is exact in binary floating point, so multiplying by it gives the same result as dividing
// by kCell.
constexpr float kCellScale = 0.03125f;
constexpr int32_t kChipTexture = 108;
// A layer owns this many consecutive primitives, one per chip texture from kChipTexture on. The
// sheet arrays and the factor 2 in the primitive index must change together with it.
constexpr int32_t kChipSlots = 2;
constexpr int32_t kRowCells = 256;
constexpr int32_t kNoChip = -2;
constexpr int32_t kPrimitiveTag = 16;
constexpr int32_t kModelView = 0, kProjection = 1;
// Image numbers covered by the palette-target bit set. kPaletteFirst is bit 0 of word 0, and 511 -
// 44 = 467 falls on bit 19 of word 14.
constexpr int32_t kPaletteFirst = 44, kPaletteLast = 511;

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

float returned(GuestContext* ctx, int n) { return guest_float(ctx, n); }

// One chip cell of a row: its chip image slot (-1 empty), column and row.
struct RowCell {
  int32_t slot, column, row;
};

// State of one chip texture during one layer pass. su and sv are the reciprocals of the texture
// size and turn texels into texture coordinates; used turns true with the first quad, and only
// then is the primitive drawn.
struct ChipSheet {
  uint64_t texture, primitive;
  float su, sv;
  bool used;
};

// Position and texture coordinate are appended as a pair, so both arrays of the primitive grow in
// step and entry i of one belongs to entry i of the other.
void append_vertex(GuestFrame& frame, GuestContext* ctx, uint64_t p, float x, float y, float u, float v) {
  call_args_float(frame, ctx, KelPrimitive_Vertex3f, {p}, {x, y, 0.0f});
  call_args_float(frame, ctx, KelPrimitive_TexCoord2f, {p}, {u, v});
}

// The quad of n cells from column c showing image row v from column u.
void append_run(GuestFrame& frame, GuestContext* ctx, const ChipSheet& s, int32_t c, int32_t n, int32_t u, int32_t v,
                float X0, float top, float bottom) {
  // Positions are relative to the view centre: column 5 with X0 = 320 starts at 160 - 320 = -160,
  // and a run of 3 cells ends at 96 - 160 = -64.
  const float xl = static_cast<float>(arm::mul(kCell, c)) - X0;
  const float xr = gmath::fused(static_cast<float>(kCell), static_cast<float>(n), xl);
  // The half-texel inset puts the outer samples on texel centres, so linear filtering cannot blend
  // in the neighbouring chip. For u = 5, n = 3 on a 512-wide sheet the run spans texels 160.5 to
  // 255.5.
  const float uL = (static_cast<float>(kCell * u) + 0.5f) * s.su;
  const float uR = (static_cast<float>(kCell * (u + n)) - 0.5f) * s.su;
  const float vT = (static_cast<float>(kCell * v) + 0.5f) * s.sv;
  const float vB = (static_cast<float>(kCell * v + kCell) - 0.5f) * s.sv;
  // Two triangles, (left top, right top, left bottom) and (right top, right bottom, left bottom),
  // both with the same winding. Without indices, the two shared corners are appended twice.
  append_vertex(frame, ctx, s.primitive, xl, top, uL, vT);
  append_vertex(frame, ctx, s.primitive, xr, top, uR, vT);
  append_vertex(frame, ctx, s.primitive, xl, bottom, uL, vB);
  append_vertex(frame, ctx, s.primitive, xr, top, uR, vT);
  append_vertex(frame, ctx, s.primitive, xr, bottom, uR, vB);
  append_vertex(frame, ctx, s.primitive, xl, bottom, uL, vB);
}

// Cells c0 .. c0 + n - 1 of row r (n at most 256): looked up, then drawn as
// runs of neighbouring chips of one image row.
void draw_row_piece(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t layer, int32_t r, int32_t c0,
                    int32_t n, std::array<ChipSheet, 2>& sheets, float X0, float top, float bottom) {
  // Left uninitialised: the first loop fills entries 0 to n - 1 and the second reads no further.
  // Looking all cells up first lets the run search look ahead without further guest calls.
  std::array<RowCell, kRowCells> cells;
  for (int32_t i = 0; i < n; ++i) {
    const FieldClass* f = field_of(self);
    const int32_t c = arm::add(c0, i);
    // x and y only choose the cell to look up. The quad is still placed at column c and row r,
    // which is how a wrapped cell repeats across the screen.
    int32_t x = c, y = r;
    if (layer >= 0 && layer < f->layer_count) {
      const FieldMapLayer& l = guest_ptr<FieldMapLayer>(f->layers)[layer];
      // One map size is added before the remainder so that cells just left of or above the map
      // wrap to its far side: with width 4, column -1 becomes 3 % 4 = 3, and column 5 becomes 9 %
      // 4 = 1.
      if (l.loop_x != 0) x = arm::rem(arm::add(c, f->map_width), f->map_width);
      if (l.loop_y != 0) y = arm::rem(arm::add(r, f->map_height), f->map_height);
    }
    call_args(frame, ctx, FieldClass_GetUpdateChipIDOfPosition,
              {self, static_cast<uint32_t>(layer), static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
    const int32_t chip = guest_int(ctx, 0);
    // Bits 8 and up hold the image slot, bits 4 to 7 the row in the image and bits 0 to 3 the
    // column. Chip 0x0125 is slot 1, row 2, column 5.
    const int32_t slot = arm::shr(chip, 8);
    // A slot above 1 has no primitive of this layer: its cells stay empty.
    if (chip == kNoChip || chip == 0 || slot < 0 || slot >= kChipSlots)
      cells[i] = RowCell{-1, 0, 0};
    else
      cells[i] = RowCell{slot, chip & 15, (chip & 0xFF) >> 4};
  }
  // The header has no increment: the body steps over one empty cell or over a whole run.
  for (int32_t i = 0; i < n;) {
    const RowCell& a = cells[i];
    if (a.slot < 0) {
      ++i;
      continue;
    }
    int32_t run = 1;
    // The bound is tested first, so no cell beyond n is read. Chips 13 14 15 form one run, but a
    // following 16 starts another, being column 0 of the next image row. As the columns must rise
    // by one, a run is at most 16 cells long and stays inside its image row.
    while (i + run < n && cells[i + run].slot == a.slot && cells[i + run].row == a.row &&
           cells[i + run].column == a.column + run)
      ++run;
    // The lookup loop has already turned slots outside 0 and 1 into -1, so this index stays within
    // the two sheets.
    ChipSheet& s = sheets[a.slot];
    append_run(frame, ctx, s, arm::add(c0, i), run, a.column, a.row, X0, top, bottom);
    s.used = true;
    i += run;
  }
}

void set_colour_fill(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t colour, int32_t x, int32_t y, int32_t w,
                     int32_t h) {
  // The colour is state of the graphics object and is not put back after the fill; later drawing
  // that depends on it has to set its own.
  guest_ptr<KelGraphics3D>(g)->color = colour;
  call_args(
      frame, ctx, KelGraphics3D_FillRect,
      {g, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
}

bool call_query(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t self) {
  call_args(frame, ctx, fn, {self});
  // Only the low byte is tested, because the AArch64 calling convention leaves the upper bits of a
  // returned bool unspecified.
  return (guest_uint(ctx, 0) & 0xff) != 0;
}

}  // namespace

namespace field_draw {

// The flash needs the player's move trigger first. Then either poison, asked about only while
// disease damage is enabled, or a damaging floor is enough; a failed poison test still falls
// through to the floor test.
bool damage_flash_due(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (!call_query(frame, ctx, FieldClass_IsMovePlayerActiveOfTrigger, self)) return false;
  if (call_query(frame, ctx, FieldClass_IsDiseaseDamageEnabled, self) &&
      call_query(frame, ctx, FieldClass_IsDamagedPoison, self))
    return true;
  return call_query(frame, ctx, FieldClass_IsDamagedFloor, self);
}

void fill_screen(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint32_t colour) {
  set_colour_fill(frame, ctx, g, colour, 0, 0, kScreenWidth, kScreenHeight);
}

// Unprojects the row's top and bottom edges to window heights, rejects a row outside the window,
// and otherwise projects the window's left and right borders back onto the row. ends receives
// their x positions and is written only when the result is true.
bool row_ends(GuestFrame& frame, GuestContext* ctx, uint64_t g, uint64_t views, uint64_t scratch, float top,
              float bottom, float width, float destination, float ends[2]) {
  // scratch must provide 48 bytes: three slots of 16 for the point, the window position and the
  // four clip values.
  const uint64_t point = scratch, window = scratch + 16, clip = scratch + 32;
  gmath::st_vec3(point, 0.0f, top, 0.0f);
  call_args(frame, ctx, KelGraphics3D_UnProject, {g, point});
  const float tw = returned(ctx, 1);
  gmath::st_vec3(point, 0.0f, bottom, 0.0f);
  call_args(frame, ctx, KelGraphics3D_UnProject, {g, point});
  const float bw = returned(ctx, 1);
  // Window y counts upwards here: a top edge below 0 means the row lies wholly under the window,
  // and a bottom edge above the height means it lies wholly over it. A partly visible row passes
  // both tests.
  if (tw < 0.0f || bw > destination) return false;
  // The point still holds the bottom edge from the second unprojection, so the top has to be
  // stored again before its ratio is taken.
  gmath::st_vec3(point, 0.0f, top, 0.0f);
  call_args(frame, ctx, KelGraphics3D_UnProjectRatio, {g, point});
  gmath::st_quad(clip, returned(ctx, 0), returned(ctx, 1), returned(ctx, 2), returned(ctx, 3));
  for (int e = 0; e < 2; ++e) {
    // Both ends use the window height and the clip values of the top edge; only x differs, 0 for
    // the left border and width for the right one.
    guest_write<vector2>(window, vector2{e == 0 ? 0.0f : width, tw});
    // The three matrices are passed in the order DrawMapField stores them: inverse viewport,
    // inverse projection, inverse model-view. They must be those of the current frame.
    call_args(frame, ctx, KelGraphics3D_Project,
              {g, window, clip, views, views + sizeof(matrix44), views + 2 * sizeof(matrix44)});
    ends[e] = returned(ctx, 0);
  }
  return true;
}

}  // namespace field_draw

// One map layer: the visible cells of each row on the screen as quads of
// 32 x 32 pixels, two primitives (one per chip image) and at most two draws.
GUEST_NAMED(FieldClass_DrawMapChips, "FieldClass::DrawMapChips(KelGraphics3D*, int, int, int)") {
  constexpr uint64_t kScratch = 0;
  GuestFrame frame(ctx, kPlace, 16 + 48 + 48, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const int32_t layer = guest_int(ctx, 2), ox = guest_int(ctx, 3), oy = guest_int(ctx, 4);
  // Only layers 0 to 3 have primitives of their own.
  if (layer < 0 || layer >= field_draw::kDrawnLayers || field_of(self)->primitives == 0) return;
  std::array<ChipSheet, 2> sheets{};
  for (int32_t k = 0; k < kChipSlots; ++k) {
    call_args(frame, ctx, GetTexture, {static_cast<uint32_t>(kChipTexture + k)});
    const uint64_t t = guest_pointer(ctx, 0);
    // Primitives lie in pairs by layer: layer 0 uses entries 0 and 1, layer 3 entries 6 and 7.
    const uint64_t p = field_of(self)->primitives + sizeof(KelPrimitive) * static_cast<uint64_t>(2 * layer + k);
    // Empties the primitive before new quads are appended; without this the quads of the previous
    // draw would stay in it.
    call_args(frame, ctx, KelPrimitive_InitPrimitiveCount, {p});
    guest_ptr<KelPrimitive>(p)->user_value = kPrimitiveTag;
    guest_ptr<KelPrimitive>(p)->texture = t;
    const KelTexture* tex = guest_ptr<KelTexture>(t);
    sheets[k] = ChipSheet{t, p, 1.0f / static_cast<float>(tex->texture_width),
                          1.0f / static_cast<float>(tex->texture_height), false};
    // A sheet without a GL texture skips binding and filtering only. Its size is still used and
    // its quads are still built.
    if (tex->texture_name != 0) {
      call_args(frame, ctx, KelGraphics3D_BindTexture, {g, t});
      const uint32_t filter = field_draw::texture_filter(t, field_of(self)->view_mode);
      call_args(frame, ctx, KelTexture_SetInterpolateFilter, {t, filter, filter});
    }
  }

  const FieldClass* f = field_of(self);
  const float w = f->view_width, h = f->view_height;
  // X0 and Y0 are the map pixel shown at the view centre, shifted by the layer's draw origin.
  // Subtracting them turns map pixels into view positions, and adding them goes back.
  const float X0 = f->view_centre[0] + static_cast<float>(ox);
  const float Y0 = f->view_centre[1] + static_cast<float>(oy);
  // A generous row range, r1 excluded, which row_ends then narrows. For Y0 = 320 and h = 640 it
  // gives (320 - 416) / 32 = -3 and (320 + 320 + 32) / 32 = 21, so rows -3 to 20.
  const int32_t r0 = arm::f2i((Y0 - (96.0f + 0.5f * h)) * kCellScale);
  const int32_t r1 = arm::f2i((Y0 + 0.5f * h + 32.0f) * kCellScale);
  call_args(frame, ctx, KelGraphics3D_GetDestinationHeight, {g});
  const float window_height = static_cast<float>(guest_int(ctx, 0));
  const uint64_t views = guest_addr(&field_of(self)->projection_views[0]);
  for (int32_t r = r0; r < r1; ++r) {
    const float top = static_cast<float>(arm::mul(kCell, r)) - Y0;
    const float bottom = top + 32.0f;
    float edges[2];
    // The ends are found for each row separately, since in the 3D view the width of map that fits
    // the window changes from row to row.
    if (!field_draw::row_ends(frame, ctx, g, views, frame.local(kScratch), top, bottom, w, window_height, edges))
      continue;
    // One cell of margin on either side, both ends included. With X0 = 480 and edges -480 and 480
    // the columns run from -32 / 32 = -1 to 992 / 32 = 31.
    const int32_t c0 = arm::f2i((edges[0] + X0 - 32.0f) * kCellScale);
    const int32_t c1 = arm::f2i((edges[1] + X0 + 32.0f) * kCellScale);
    if (c0 > c1) continue;
    // A row wider than the row arrays is drawn in pieces of 256 cells.
    for (int64_t start = c0; start <= c1; start += kRowCells) {
      // Worked out in 64 bits so that neither the step nor the count can overflow near the int32
      // limits. Columns -1 to 301 give pieces of 256 and 47 cells; runs are not joined across
      // pieces.
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(kRowCells, int64_t{c1} - start + 1));
      draw_row_piece(frame, ctx, self, layer, r, static_cast<int32_t>(start), n, sheets, X0, top, bottom);
    }
  }
  // Drawn only after all rows are collected, so a layer costs one draw per sheet it uses, slot 0
  // before slot 1.
  for (const ChipSheet& s : sheets)
    if (s.used) call_args(frame, ctx, KelGraphics3D_DrawPrimitive, {g, s.primitive});
}

// The sorted pass: layers, effects and charas in draw-key order.
GUEST_NAMED(FieldClass_DrawMapAll, "FieldClass::DrawMapAll(KelGraphics3D*, matrix44*)") {
  constexpr uint64_t kList = 0;
  GuestFrame frame(ctx, kPlace, 16 + 32 + 4 * field_draw::kDrawListLength, GuestSaves{}.x(19, 20, 21, 22));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const uint64_t list = frame.local(kList);
  const uint64_t view = guest_addr(&field_of(self)->view_matrix);
  // Fills the list with the draw keys' order as 4-byte ids, at most kDrawListLength of them.
  call_args(frame, ctx, FieldClass_SortIndexOfChara,
            {self, g, list, static_cast<uint32_t>(field_draw::kDrawListLength)});
  for (int32_t i = 0; i < field_draw::kDrawListLength; ++i) {
    const int32_t id = guest_read<int32_t>(list + 4 * static_cast<uint64_t>(i));
    // -1 ends the list early. It has to be tested before the id is split, as its bits would
    // otherwise read as kind 0xFF with index 0xFFFFFF.
    if (id == -1) break;
    // Repeated for each entry, so that none inherits a depth test that the entry before it
    // switched on.
    call_args(frame, ctx, KelGraphics3D_SetDepthTest, {g, 0});
    // The top byte of an id is its kind and the low 24 bits its index, so the index is never
    // negative.
    const int32_t index = id & 0xFFFFFF;
    const FieldClass* f = field_of(self);
    switch (static_cast<uint32_t>(id) & 0xFF000000u) {
      case field_draw::kEffectEntry:
        call_args(frame, ctx, KelEfcCtrl_Draw, {f->effect_list[index & 0xFF], g, view});
        break;
      case field_draw::kLayerEntry: {
        // This break leaves the switch, not the loop: a layer that is out of range or has no cells
        // is passed over and the following entries are still drawn.
        if (index >= f->layer_count || guest_ptr<FieldMapLayer>(f->layers)[index].has_cells == 0) break;
        // Scroll infos are indexed like the layers; draw_x and draw_y become the draw origin that
        // DrawMapChips adds to the view centre.
        const FieldScrollInfo& s = guest_ptr<FieldScrollInfo>(f->scroll_infos)[index];
        call_args(
            frame, ctx, FieldClass_DrawMapChips,
            {self, g, static_cast<uint32_t>(index), static_cast<uint32_t>(s.draw_x), static_cast<uint32_t>(s.draw_y)});
        break;
      }
      case field_draw::kCharaEntry:
        call_args(frame, ctx, FieldClass_DrawChara, {self, g, guest_addr(&f->charas[index & 63]), view});
        break;
      default:
        break;
    }
  }
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {g, 0});
}

// The field view: far background, camera and fog, then the sorted pass under
// the view scale and the zoom, then the effects and the screen filter.
GUEST_FUNCTION(FieldClass_DrawMapField, 0x3beb1c, "FieldClass::DrawMapField(KelGraphics3D*, float)") {
  HOOK_ENTRY(ctx, enh_layout_hook, kOffset);
  GuestFrame frame(ctx, kOffset, 16 + 64, GuestSaves{}.x(19, 20).d(8));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  const float zoom = guest_float(ctx, 0);
  // Leaves before PushMatrix, so push and pop stay balanced. Any new early return further down
  // would also have to restore view_scale.
  if (field_of(self)->layers == 0) return;
  call_args(frame, ctx, KelGraphics3D_PushMatrix, {g});
  call_args(frame, ctx, FieldClass_Set2DMode, {self, g});
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {g, 0});
  // Drawn while the 2D mode is set and before everything else, so the layers cover it.
  call_args(frame, ctx, FieldClass_DrawFar, {self, g});
  if (field_of(self)->view_mode == 1) {
    call_args(frame, ctx, FieldClass_Set3DMode, {self, g});
    call_args(frame, ctx, FieldClass_Set3DFog, {self, g, 0});
  } else {
    call_args(frame, ctx, KelGraphics3D_SetFogEnable, {g, 0});
  }
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {g, 0});

  FieldClass* f = field_of(self);
  // The scale is parked in view_vector and view_scale held at 1 during the pass, since the matrix
  // now carries the scale. s is read from the parked copy because view_scale has already been
  // overwritten.
  f->view_vector = f->view_scale;
  f->view_scale = vector3{1.0f, 1.0f, 1.0f};
  const vector3 s = f->view_vector;
  call_args_float(frame, ctx, KelGraphics3D_Scale, {g}, {s.x, s.y, s.z, 1.0f});
  call_args_float(frame, ctx, KelGraphics3D_Scale, {g}, {zoom, zoom, zoom, 1.0f});

  const uint64_t views = guest_addr(&field_of(self)->projection_views[0]);
  f = field_of(self);
  // Rebuilds the matrices row_ends needs. This has to follow both Scale calls and precede
  // DrawMapAll; otherwise the visible columns would be worked out for another scale or zoom.
  call_args_float(frame, ctx, matrix44_ViewPort, {views}, {0.0f, 0.0f, f->view_width, f->view_height});
  call_args(frame, ctx, matrix44_Invert, {views});
  for (int32_t k = 1; k <= 2; ++k) {
    const uint64_t m = views + sizeof(matrix44) * static_cast<uint64_t>(k);
    call_args(frame, ctx, KelGraphics3D_GetMatrix, {g, static_cast<uint32_t>(k == 1 ? kProjection : kModelView)});
    // Copied before it is inverted, so the graphics object's own matrix stays as it is. The
    // returned pointer is taken at once, before another call replaces the result register.
    call_args(frame, ctx, matrix44_Copy, {m, guest_pointer(ctx, 0)});
    call_args(frame, ctx, matrix44_Invert, {m});
  }

  call_args(frame, ctx, FieldClass_DrawBGLayerAnime, {self, g});
  call_args(frame, ctx, FieldClass_DrawMapAll, {self, g, guest_addr(&field_of(self)->view_matrix)});
  call_args(frame, ctx, KelGraphics3D_SetFogEnable, {g, 0});
  call_args(frame, ctx, KelGraphics3D_SetDepthTest, {g, 0});
  call_args(frame, ctx, FieldClass_DrawEffect, {self, g});
  f = field_of(self);
  // Puts back the scale parked before the pass, ready for the next frame.
  f->view_scale = f->view_vector;
  call_args(frame, ctx, KelGraphics3D_PopMatrix, {g});
  // Comes after PopMatrix so that the filter is not drawn under the field's view scale and zoom.
  call_args(frame, ctx, FieldClass_DrawScreenFilter, {self, g});
}

// The map-name banner: a window across the top with the map's name cut at
// the marker.
GUEST_NAMED(FieldClass_DrawMapName, "FieldClass::DrawMapName(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  // Map numbers of 0 and below have no banner, even with the flag set.
  if (field_of(self)->map_name_flag == 0 || field_of(self)->map_no <= 0) return;
  // Does nothing when the graphics object has no font.
  const auto font_size = [&](int32_t size) {
    const uint64_t font = guest_ptr<KelGraphics3D>(g)->font;
    if (font != 0) call_args(frame, ctx, KelFont_SetSize, {font, static_cast<uint32_t>(size), 0});
  };
  font_size(20);
  call_args(frame, ctx, GameClass_DrawWindow, {game_address(), g, 0, 8, field_draw::kScreenWidth, 36, 200});
  // Set after the window is drawn, so the name is white whatever colour the window drawing left
  // behind.
  guest_ptr<KelGraphics3D>(g)->color = 0xFFFFFFFFu;
  call_args(frame, ctx, GameClass_GetMapName, {game_address(), static_cast<uint32_t>(field_of(self)->map_no)});
  const uint64_t name = guest_pointer(ctx, 0);
  call_args(frame, ctx, GameClass_MesCut, {game_address(), name, field_role(FieldRole::kMapNameMarker)});
  call_args(frame, ctx, KelGraphics3D_DrawString, {g, guest_pointer(ctx, 0), 320, 26, 18});
  // Leaves the font at 16 for later text; the size in force before the banner is not saved.
  font_size(16);
}

GUEST_NAMED(FieldClass_DrawDamageFlash, "FieldClass::DrawDamageFlash(KelGraphics3D*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0), g = guest_pointer(ctx, 1);
  if (field_draw::damage_flash_due(frame, ctx, self)) field_draw::fill_screen(frame, ctx, g, field_draw::kDamageFlash);
}

GUEST_NAMED(FieldClass_FillCell, "FieldClass::FillCell(KelGraphics3D*, int, int, unsigned int)") {
  GuestFrame frame(ctx, kPlace, 16);
  // Arguments 2 and 3 are passed on as pixel positions, not multiplied by the cell size; only the
  // width and height are one cell.
  set_colour_fill(frame, ctx, guest_pointer(ctx, 1), guest_uint(ctx, 4), guest_int(ctx, 2), guest_int(ctx, 3), kCell,
                  kCell);
}

namespace {
// Word and bit of image n in the palette-change target set.
std::pair<uint64_t, uint32_t> palette_bit(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t n) {
  // IndexToOffset gives the number of a 32-bit word, hence the factor 4 below. IndexToBit gives a
  // ready mask rather than a bit number, as the callers combine it with the word directly.
  call_args(frame, ctx, FieldClass_IndexToOffset, {self, static_cast<uint32_t>(n)});
  const int32_t word = guest_int(ctx, 0);
  call_args(frame, ctx, FieldClass_IndexToBit, {self, static_cast<uint32_t>(n)});
  const uint32_t bit = guest_uint(ctx, 0);
  return {guest_addr(&field_of(self)->palette_targets[0]) + 4 * static_cast<uint64_t>(static_cast<int64_t>(word)), bit};
}
}  // namespace

// Reads the whole word, sets or clears the one bit and writes it back, so the other images in that
// word keep their state and repeating a call changes nothing.
GUEST_NAMED(FieldClass_SetPaletteChangeImage, "FieldClass::SetPaletteChangeImage(int, bool)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  const bool on = (guest_uint(ctx, 2) & 0xff) != 0;
  const auto [word, bit] = palette_bit(frame, ctx, self, n);
  const uint32_t v = guest_read<uint32_t>(word);
  guest_write<uint32_t>(word, on ? v | bit : v & ~bit);
}

GUEST_NAMED(FieldClass_IsPaletteChangeImage, "FieldClass::IsPaletteChangeImage(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const auto [word, bit] = palette_bit(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1));
  guest_return_bool(ctx, (guest_read<uint32_t>(word) & bit) != 0);
}

// Scans upwards and returns the lowest marked image, or -1 when none is marked. The position is
// computed here directly and must agree with IndexToOffset and IndexToBit: image 80 gives i = 36,
// which is bit 4 of word 1.
GUEST_NAMED(FieldClass_GetFirstPaletteChangeImage, "FieldClass::GetFirstPaletteChangeImage()") {
  const FieldClass* f = field_of(guest_pointer(ctx, 0));
  for (int32_t m = kPaletteFirst; m <= kPaletteLast; ++m) {
    const int32_t i = m - kPaletteFirst;
    if ((f->palette_targets[i >> 5] >> (i & 31)) & 1) return guest_return_int(ctx, m);
  }
  guest_return_int(ctx, -1);
}

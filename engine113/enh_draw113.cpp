// The field zoom and the wide map field, the larger tile batches, the
// screen-coordinate objects kept at unit scale while the map is zoomed, and
// the fills widened into the margins.
#include <algorithm>
#include <bit>
#include <cmath>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/enh_field113.h"
#include "engine113/guest_memory.h"
#include "engine113/log113.h"
#include "engine113/padui113.h"
#include "engine113/wide113.h"
#include "enhance/ctrlui_state.h"
#include "enhance/enh_layout_rules.h"
#include "render/layout.h"
#include "runtime/log.h"

using namespace enh113;

namespace {

EnhField113& st() { return g_enh_field113; }

// FieldClass fields.
constexpr uint32_t kFieldViewW = 0x0c, kFieldViewH = 0x10, kFieldBatches = 0xbea4, kFieldMap = 0xbf00;
constexpr uint32_t kFieldViewMode = 0xa5c, kFieldSlots = 0x64, kFieldSlotObjects = 0x2d4;
constexpr uint32_t kSlotSize = 48, kSlotFlags = 0x08, kSlotFighterA = 0x14, kSlotFighterB = 0x18;
// GameClass fields.
constexpr uint32_t kGameStory = 0x190c0, kGameFighters = 0x40c90, kFighterSize = 0x780;
// KelPrimitive: 68 bytes, vertices in use at +0x10, capacity at +0x30.
constexpr uint32_t kBatchSize = 68, kBatchUsed = 0x10, kBatchCapacity = 0x30;
// The callers whose fills keep their size and GameClass::DrawWindow's code.
constexpr uint32_t kKeepFillFrom = 0x1009ec7c;
constexpr uint32_t kDrawWindowLow = 0x100c2c10, kDrawWindowHigh = 0x100c2d3f;

// Appends to the list that unit_draw searches. A null handle or a full list drops the object, and
// the callers here ignore the result, so past the cap an object draws unscaled. Duplicates are
// stored twice, which costs a place but doesn't change the search result.
bool add_unit_object(uint32_t object) {
  EnhField113& s = st();
  if (object == 0 || s.unit_count >= kUnitScaleMax113) return false;
  s.unit_objects[s.unit_count++] = object;
  return true;
}

// Appends without clearing, so the caller must zero unit_count first.
void collect_unit_objects(uint32_t field) {
  EnhField113& s = st();
  log_test_hook_ignored("TRX_NO_SCRFX");
  const uint32_t game = cui_game_class_113();
  // The 13 slots of 48 bytes run from 0x64 up to 0x2d4, where the table of one object word per
  // slot begins; k indexes both.
  for (uint32_t k = 0; k < 13; ++k) {
    const uint64_t slot = uint64_t{field} + kFieldSlots + kSlotSize * k;
    const uint32_t flags = cui_load<uint32_t>(slot + kSlotFlags);
    if (log_on() && flags != s.slot_flags[k]) log_printf_113("field zoom: effect slot %d flags %#x\n", k, flags);
    s.slot_flags[k] = flags;
    // A slot counts when its first word is set, either bit of 0x3000 is set, and neither the pair
    // 0x14 nor the pair 0x28 is complete. Flags 0x1004 pass, since half a pair is allowed; 0x1014
    // is skipped.
    if (cui_load<uint32_t>(slot) == 0 || (flags & 0x14) == 0x14 || (flags & 0x3000) == 0 || (flags & 0x28) == 0x28)
      continue;
    for (uint32_t end : {kSlotFighterA, kSlotFighterB}) {
      const uint32_t index = cui_load<uint32_t>(slot + end);
      // The index is unsigned, so a stored -1 becomes a huge value and fails the range test along
      // with other out-of-range ends.
      if (game != 0 && index <= 12)
        add_unit_object(cui_load<uint32_t>(uint64_t{game} + kGameFighters + uint64_t{index} * kFighterSize));
    }
    add_unit_object(cui_load<uint32_t>(uint64_t{field} + kFieldSlotObjects + 4 * k));
  }
  if (log_on() && s.unit_count != s.logged_units)
    log_printf_113("field zoom: %d screen-coordinate effect object(s) at unit scale\n", s.unit_count);
  s.logged_units = s.unit_count;
}

// Takes the fullest of the eight batches and logs it only at a new peak that is full or at least
// size/16 above the last one logged. With size 3276 the step is 204: after 1000, 1203 stays silent
// and 1204 is logged. A changed size starts the peak again from zero.
void log_batch_fill(uint32_t batches, int32_t size, float z, float uw, float uh) {
  EnhField113& s = st();
  int32_t v = 0;
  for (uint32_t i = 0; i < 8; ++i) v = std::max(v, cui_load<int32_t>(uint64_t{batches} + kBatchSize * i + kBatchUsed));
  if (size != s.logged_size) s.logged_fill = 0;
  s.logged_size = size;
  if (v <= s.logged_fill) return;
  if (v < size && v < s.logged_fill + size / 16) return;
  log_printf_113("field zoom %.2f: tile batch fill %d / %d vertices (view %.0f x %.0f)%s\n", z, v, size, uw, uh,
                 v >= size ? " FULL" : "");
  s.logged_fill = v;
}

// The vertical margin of a fill (the y margin and the pad UI's picture
// shift), or -1 when both fills leave it alone: their own call, a zoomed map
// draw, the money window, the no-widen word, the battle draw's controller
// look, or no margin to reach.
int fill_margin_y(bool busy) {
  const WideState113& w = g_wide113;
  if (busy || w.x_factor > 1.0f || w.y_factor > 1.0f || w.money_window || ctrlui_no_widen_113 != 0 ||
      w.battle_draw_look)
    return -1;
  const int v = enh_margin_y_113() + padui_picture_shift_y_game_113();
  const bool x_margin = w.canvas_width != 0 && w.canvas_width_exact > 640.0f;
  // Zero and -1 differ for the callers: 0 means there is an x margin but nothing to add
  // vertically, while a negative value means leave the fill alone.
  return x_margin || v != 0 ? v : -1;
}

bool from_battle_window(uint32_t lr) {
  return g_wide113.battle_draw > 0 && lr >= kDrawWindowLow && lr <= kDrawWindowHigh && ctrlui_active() != 0;
}

// The unit-scale draw of a collected object: its function under the scale.
int unit_draw(GuestContext113* ctx, uint32_t address, bool& busy, int argc) {
  EnhField113& s = st();
  // The busy flag lets a nested entry run the original instead of scaling a second time. An empty
  // list, the state outside a zoomed map draw, also ends here.
  if (busy || s.unit_count == 0) return kJitHookRunOriginal;
  // Both are copied before the call because it may overwrite the argument registers, and the pop
  // still needs graphics.
  const uint32_t object = ctx->r[0], graphics = ctx->r[1];
  if (std::find(s.unit_objects, s.unit_objects + s.unit_count, object) == s.unit_objects + s.unit_count)
    return kJitHookRunOriginal;
  enh_push_matrix_113(ctx, graphics);
  enh_scale_113(ctx, graphics, s.unit_sx, s.unit_sy);
  {
    Hold flag(busy);
    enh_call_whole_113(ctx, address, argc);
  }
  enh_pop_matrix_113(ctx, graphics);
  return kJitHookReturn;
}

}  // namespace

// Runs the original map draw inside a temporary layout: sizes the batches, sets the view and
// factors, collects the unit-scale objects, draws, then puts the layout and factors back. The fill
// and unit-object hooks read this state while the draw is running, so it must be set before the
// call.
int enh_draw_map_field_113(GuestContext113* ctx, uint32_t address) {
  EnhField113& s = st();
  WideState113& w = g_wide113;
  const uint32_t field = ctx->r[0];
  float z = gl_field_zoom();
  const uint32_t game = cui_game_class_113();
  // This map and story value force zoom 1, but a wider or taller canvas still takes the path
  // below, unzoomed.
  if (cui_load<int32_t>(uint64_t{field} + kFieldMap) == 350 && game != 0 &&
      cui_load<int32_t>(uint64_t{game} + kGameStory) == 7)
    z = 1.0f;
  if (s.zoom_busy || (z == 1.0f && w.canvas_width == 0 && w.canvas_height_even == 0)) return kJitHookRunOriginal;
  const bool zoomed = z != 1.0f;
  const int32_t lw = w.canvas_width != 0 ? w.canvas_width : 640;
  const int32_t lh = w.canvas_height_even != 0 ? w.canvas_height_even : 384;
  const bool widen_x = w.canvas_width != 0 || zoomed, widen_y = w.canvas_height_even != 0 || zoomed;
  float uw = static_cast<float>(lw), uh = static_cast<float>(lh);
  int32_t size = 0;
  uint32_t batches = 0;
  if (zoomed) {
    // From here uw and uh hold the view size the zoom needs, while lw and lh stay the canvas size;
    // the ratios below depend on keeping them apart.
    size = enh_zoom_batch_size(uw, uh, z, &uw, &uh);
    batches = cui_load<uint32_t>(uint64_t{field} + kFieldBatches);
    if (batches != 0) {
      bool last_raised = false;
      for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t b = batches + kBatchSize * i;
        last_raised = false;
        // Batches already large enough are kept, so capacity never shrinks when the zoom changes
        // back.
        if (cui_load<int32_t>(uint64_t{b} + kBatchCapacity) >= size) continue;
        guest_call_113(ctx, kGamePrimitiveInit113, {b, 4, 1, static_cast<uint32_t>(size)});
        last_raised = true;
      }
      if (last_raised) log_printf_113("field zoom: tile batches raised to %d vertices\n", size);
    }
  }
  const GlLayoutState& gl = gl_layout_state();
  // Copied by value before the setters run, since gl is a reference to the layout state and could
  // not supply the old values afterwards.
  const float old_vx = gl.view_widen_x, old_vy = gl.view_widen_y;
  const float old_fx = w.x_factor, old_fy = w.y_factor;
  if (widen_x) {
    cui_store<float>(uint64_t{field} + kFieldViewW, uw);
    gl_set_view_widen_x(static_cast<float>(lw) / 640.0f);
    w.x_factor = static_cast<float>(lw) / 640.0f;
  }
  if (zoomed) {
    // The scale that undoes the zoom for listed objects: a view of 1280 on a 640 canvas gives 2,
    // so an object drawn at half size returns to its own size.
    s.unit_sx = uw / static_cast<float>(lw);
    s.unit_sy = uh / static_cast<float>(lh);
    s.unit_count = 0;
    // In view mode 1 the list stays empty and unit_draw leaves every object to the original.
    if (cui_load<int32_t>(uint64_t{field} + kFieldViewMode) != 1) collect_unit_objects(field);
    s.zoom_x = s.unit_sx;
    s.zoom_y = s.unit_sy;
  }
  if (widen_y) {
    cui_store<float>(uint64_t{field} + kFieldViewH, uh);
    gl_set_view_widen_y(static_cast<float>(lh) / 384.0f);
    w.y_factor = static_cast<float>(lh) / 384.0f;
  }
  {
    Hold busy(s.zoom_busy);
    enh_call_whole_113(ctx, address, 3);
  }
  // Emptied straight after the draw so that the object hooks do nothing outside it.
  s.unit_count = 0;
  s.zoom_x = s.zoom_y = 0.0f;
  if (zoomed && batches != 0) log_batch_fill(batches, size, z, uw, uh);
  if (widen_x) {
    gl_set_view_widen_x(old_vx);
    w.x_factor = old_fx;
  }
  if (widen_y) {
    gl_set_view_widen_y(old_vy);
    w.y_factor = old_fy;
  }
  return kJitHookReturn;
}

int enh_primitive_init_113(GuestContext113* ctx, uint32_t) {
  // Four times the requested vertex count; other sizes pass unchanged.
  if (ctx->r[3] == 3276) ctx->r[3] = 13104;
  return kJitHookRunOriginal;
}

int enh_unit_object_113(GuestContext113* ctx, uint32_t address) { return unit_draw(ctx, address, st().object_busy, 2); }
int enh_unit_effect_113(GuestContext113* ctx, uint32_t address) { return unit_draw(ctx, address, st().effect_busy, 3); }

int enh_fill_rect5_113(GuestContext113* ctx, uint32_t) {
  EnhField113& s = st();
  const int v = fill_margin_y(s.fill_busy);
  if (v < 0) return kJitHookRunOriginal;
  // The height is the fifth argument and so lies on the stack. 64-bit values keep x + w and y + h
  // from overflowing.
  const int64_t x = reg_int(ctx, 1), y = reg_int(ctx, 2), w = reg_int(ctx, 3), h = stack_int(ctx, 0);
  // A fill across the whole 640 width gets the full margin; one touching a single side gets the
  // ordinary one.
  const int64_t dx = x <= 0 && x + w >= 640 ? enh_full_margin_x_113() : enh_margin_x_113();
  // Fills that reach no edge with a margin beyond it stay as they are: x 10 with w 620 ends at 630
  // and is not widened.
  if (!((dx != 0 && (x < 1 || x + w > 639)) || (v != 0 && (y < 1 || y + h > 383)))) return kJitHookRunOriginal;
  const uint32_t lr = ctx->r[14];
  if (from_battle_window(lr)) return kJitHookRunOriginal;
  if (log_on())
    log_printf_113("enh: fill %d %d %d %d from %#x\n", static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                   static_cast<int>(h), (lr - kGuestLibraryBase) & ~1u);
  if (x == 0 && w == 640 && (lr & ~1u) == kKeepFillFrom && ((y == 160 && h == 176) || (y == 140 && h == 196)))
    return kJitHookRunOriginal;
  // Each side grows only if the fill touches it. With dx 107, x 0 and w 640 become x -107 and w
  // 854.
  const int64_t ox = x < 1 ? dx : 0;
  const int64_t nx = x - ox, nw = w + ox + (x + w >= 640 ? dx : 0);
  // With no vertical change, rewriting two registers is enough and the original does the fill.
  // Otherwise the height changes too, so the fill is drawn here under the busy flag and the
  // original is skipped.
  if (v == 0) {
    set_reg_int(ctx, 1, static_cast<int32_t>(nx));
    set_reg_int(ctx, 3, static_cast<int32_t>(nw));
    return kJitHookRunOriginal;
  }
  const int64_t oy = y < 1 ? v : 0;
  const int64_t ny = y - oy, nh = h + oy + (y + h >= 384 ? v : 0);
  {
    Hold busy(s.fill_busy);
    enh_fill_rect_113(ctx, ctx->r[0], static_cast<int>(nx), static_cast<int>(ny), static_cast<int>(nw),
                      static_cast<int>(nh));
  }
  return kJitHookReturn;
}

int enh_fill_rect8_hook_113(GuestContext113* ctx, uint32_t) {
  EnhField113& s = st();
  const int v = fill_margin_y(s.fill8_busy);
  if (v < 0) return kJitHookRunOriginal;
  const int32_t x = reg_int(ctx, 1), y = reg_int(ctx, 2), w = reg_int(ctx, 3), h = stack_int(ctx, 0);
  const uint32_t colour[4] = {static_cast<uint32_t>(stack_int(ctx, 4)), static_cast<uint32_t>(stack_int(ctx, 8)),
                              static_cast<uint32_t>(stack_int(ctx, 12)), static_cast<uint32_t>(stack_int(ctx, 16))};
  FillBand bands[kFillBandsMax];
  // Unlike the five-argument fill, this one isn't resized: the bands are drawn as extra fills with
  // their own corner colours, and the original then draws its rectangle unchanged. No bands means
  // nothing to add.
  const int n = enh_fill_split_bands(x, y, w, h, enh_full_margin_x_113(), v, colour, bands);
  if (n == 0 || from_battle_window(ctx->r[14])) return kJitHookRunOriginal;
  const uint32_t graphics = ctx->r[0];
  // Held across the whole loop so that a band's own fill is not split again.
  Hold busy(s.fill8_busy);
  for (int i = 0; i < n; ++i) {
    const FillBand& b = bands[i];
    enh_fill_rect8_113(ctx, graphics, b.x, b.y, b.w, b.h, b.colour[0], b.colour[1], b.colour[2], b.colour[3]);
  }
  return kJitHookRunOriginal;
}

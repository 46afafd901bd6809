// The field-side handlers' rows, the language pack, the turn marker, the
// field scene's overlays (money window, minimap, script buttons, boxes,
// scroll limits, card touches, slide pad, timer) and the far background.
#include "engine113/enh_field113.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/guest_memory.h"
#include "engine113/log113.h"
#include "engine113/wide113.h"
#include "enhance/ctrlui_state.h"
#include "enhance/enh_layout_rules.h"
#include "enhance/langpack.h"
#include "runtime/arith.h"

// Each handler here runs when the game reaches an offset listed in the row tables at the end. Most
// edit registers or stack words in the context and return kJitHookRunOriginal, so the game's own
// code goes on with the new values. Others call the hooked function themselves, between matrix
// pushes and pops or with a flag held, and return kJitHookReturn. A self-calling handler holds a
// busy flag, because its call meets the same hook again and must then fall through to the game's
// code. What one site must tell a later one, such as the marker's pushed matrix or the card
// offset, stays in this one struct.
EnhField113 g_enh_field113;

namespace enh113 {
// The sum is taken in 64 bits, so a stack pointer near the top of the 32-bit range gives an
// address past the end instead of wrapping round to a low one.
int32_t stack_int(const GuestContext113* ctx, uint32_t offset) {
  return cui_load<int32_t>(uint64_t{ctx->r[13]} + offset);
}
void set_stack_int(GuestContext113* ctx, uint32_t offset, int32_t v) {
  cui_store<int32_t>(uint64_t{ctx->r[13]} + offset, v);
}
bool log_on() { return g_wide113.enh_log; }
}  // namespace enh113

using namespace enh113;

namespace {

EnhField113& st() { return g_enh_field113; }

// FieldClass fields.
constexpr uint32_t kFieldViewW = 0x0c, kFieldViewH = 0x10, kFieldTilesX = 0xbf08, kFieldTilesY = 0xbf0c;
// The word that tells the minimap sits on the right.
constexpr uint32_t kMiniMapRight = 0x1028c0dc;
constexpr uint64_t kLangPackReach = 64u << 20;
// The translated size is an int, so this bound turns away a single positive value, 0x7fffffff.
constexpr uint32_t kLangPackMaxCopy = 0x7ffffffe;

// Clears bit 0, which marks Thumb code in an ARM address, so an address compares equal to its even
// row offset with or without that bit.
uint32_t hooked(uint32_t address) { return address & ~1u; }

}  // namespace

// ---- Language pack --------------------------------------------------------------------------------

int enh_langpack_hook_113(GuestContext113* ctx, uint32_t, uint64_t) {
  EnhField113& s = st();
  // The last copy goes before any of the early returns, so at most one is alive, and it goes even
  // when the pack has been switched off since. A copy is thus valid only until the next load
  // reaches this hook.
  if (s.langpack_block != 0) guest_heap_free(s.langpack_block);
  s.langpack_block = 0;
  if (!langpack_active() || ctx->r[2] == 0) return kJitHookRunOriginal;
  // The block is read inside the guest heap only, and no further than 64 MiB.
  const uint64_t text = uint64_t{ctx->r[2]} + ctx->r[3];
  // The address is a 64-bit sum: r2 0xfffffff0 with r3 0x20 gives 0x100000010, which fails this
  // range test, where a 32-bit sum would have wrapped to 0x10.
  if (text < kGuestHeapBase || text >= kGuestHeapEnd) return kJitHookRunOriginal;
  const uint64_t reach = std::min<uint64_t>(kGuestHeapEnd - text, kLangPackReach);
  const uint8_t* host = cui_at(text, reach);
  if (host == nullptr) return kJitHookRunOriginal;
  int size = 0;
  char* copy = langpack_translate_block(reinterpret_cast<const char*>(host), reach, stack_int(ctx, 4),
                                        stack_int(ctx, 8), stack_int(ctx, 0), &size);
  if (copy == nullptr) return kJitHookRunOriginal;
  // A size out of range and a full guest heap both end in block 0. The registers then keep the
  // game's own values, so the load goes on with the English text.
  const uint32_t block = size > 0 && static_cast<uint32_t>(size) <= kLangPackMaxCopy
                             ? guest_heap_try_alloc(static_cast<uint32_t>(size))
                             : 0;
  if (block != 0) {
    std::memcpy(guest_memory_base() + block, copy, static_cast<size_t>(size));
    s.langpack_block = block;
    // The text's address is r2 plus r3. The copy starts at the beginning of its block, so the
    // offset must become 0 along with the new base.
    ctx->r[2] = block;
    ctx->r[3] = 0;
  }
  // The translation is a host allocation and is freed whether or not it reached the guest heap;
  // the game only ever sees the guest copy.
  std::free(copy);
  return kJitHookRunOriginal;
}

// ---- Turn marker ----------------------------------------------------------------------------------

int enh_turn_marker_hook_113(GuestContext113* ctx, uint32_t, uint64_t site) {
  EnhField113& s = st();
  // Two sites share this handler: 0x8183a pushes the matrix before the marker is drawn and 0x8183e
  // pops it afterwards. marker_drawn keeps the pair balanced, so nothing is popped when the first
  // site declined. The graphics object comes from the state, since r1 need not survive the draw in
  // between.
  if (site == 0x8183e) {
    if (s.marker_drawn) enh_pop_matrix_113(ctx, s.marker_graphics);
    s.marker_drawn = false;
    return kJitHookRunOriginal;
  }
  const int32_t setting = g_wide113.turn_marker;
  const uint32_t graphics = ctx->r[1];
  // Setting 1 turns the marker on at all times and setting 2 only while ctrlui_active() is
  // nonzero; other values leave the game's drawing as it is, as does an r2 other than 1.
  if (!(setting == 1 || (setting == 2 && ctrlui_active() != 0)) || ctx->r[2] != 1 || graphics == 0)
    return kJitHookRunOriginal;
  const float x = cui_load<float>(ctx->r[13]), y = cui_load<float>(uint64_t{ctx->r[13]} + 4);
  const float scale = enh_turnmark_scale(), gap = enh_turnmark_gap();
  // Made on first use and kept from then on, as the guest rotation call needs its axis as a vector
  // in guest memory.
  if (s.marker_axis == 0) {
    s.marker_axis = guest_host_data_alloc(12, 4);
    cui_store<float>(uint64_t{s.marker_axis} + 8, 1.0f);
  }
  enh_push_matrix_113(ctx, graphics);
  int top = 0;
  // With a known sprite top the marker sits 25 above it: y 200 and top -40 give 135. Otherwise it
  // sits 39 plus the gap above y: y 200 and gap 0 give 161.
  const float y2 = enh_battler_sprite_top_113(&top) != 0 ? y + static_cast<float>(top) - 25.0f : y - 39.0f - gap;
  enh_translate_113(ctx, graphics, x - 17.0f, y2, 0.0f);
  enh_scale_113(ctx, graphics, scale, scale);
  // A quarter turn in radians. The guest call takes integer words, so the float goes over as its
  // bit pattern.
  guest_call_113(ctx, kGameRotateRad113, {graphics, s.marker_axis, std::bit_cast<uint32_t>(1.5707964f)});
  enh_translate_113(ctx, graphics, 12.0f, 0.0f, 0.0f);
  // The position is now in the matrix, so the three coordinates on the stack are zeroed; otherwise
  // the game's draw would add x and y a second time. Integer 0 has the same bits as 0.0f.
  for (uint32_t off : {0u, 4u, 8u}) set_stack_int(ctx, off, 0);
  s.marker_graphics = graphics;
  s.marker_drawn = true;
  return kJitHookRunOriginal;
}

// ---- Field scene ----------------------------------------------------------------------------------

int enh_field_scene_init_113(GuestContext113* ctx, uint32_t address) {
  EnhField113& s = st();
  if (s.scene_busy) return kJitHookRunOriginal;
  // The canvas is brought up to date before the scene's setup runs, so the setup works with the
  // current size. field_setup is above zero for exactly the length of that call.
  enh_canvas_update_113();
  Hold busy(s.scene_busy);
  ++g_wide113.field_setup;
  enh_call_whole_113(ctx, address, 1);
  --g_wide113.field_setup;
  return kJitHookReturn;
}

int enh_money_window_113(GuestContext113* ctx, uint32_t address) {
  EnhField113& s = st();
  if (s.money_busy || enh_margin_x_113() == 0) return kJitHookRunOriginal;
  Hold busy(s.money_busy);
  // While this flag is held the fill handlers leave every fill alone, so the window's background
  // isn't stretched to the screen edge. The box and text sites below are reached during this call.
  Hold money(g_wide113.money_window);
  enh_call_whole_113(ctx, address, 2);
  return kJitHookReturn;
}

int enh_money_window_box_113(GuestContext113* ctx, uint32_t) {
  // The box has its x in r2 and the text site below has it in r3. Both move left by the same
  // margin, which keeps the text in its frame: with margin 22, 100 becomes 78 and 200 becomes 178.
  set_reg_int(ctx, 2, reg_int(ctx, 2) - enh_margin_x_113());
  if (log_on()) log_printf_113("enh: money DrawWindow r2 %d\n", reg_int(ctx, 2));
  return kJitHookRunOriginal;
}

int enh_money_window_text_113(GuestContext113* ctx, uint32_t) {
  set_reg_int(ctx, 3, reg_int(ctx, 3) - enh_margin_x_113());
  if (log_on()) log_printf_113("enh: money DrawString r3 %d r2 %d\n", reg_int(ctx, 3), reg_int(ctx, 2));
  return kJitHookRunOriginal;
}

int enh_minimap_113(GuestContext113* ctx, uint32_t address) {
  EnhField113& s = st();
  const int m = enh_margin_x_113();
  if (m == 0 || s.minimap_busy) return kJitHookRunOriginal;
  const float t = static_cast<float>(cui_load<uint32_t>(kMiniMapRight) != 0 ? m : -m);
  if (log_on()) log_printf_113("enh: minimap translate %g\n", t);
  // Held in a local because the whole-function call may leave something else in r1, and the pop
  // has to name the object that was pushed.
  const uint32_t graphics = ctx->r[1];
  enh_push_matrix_113(ctx, graphics);
  enh_translate_113(ctx, graphics, t, 0.0f, 0.0f);
  {
    Hold busy(s.minimap_busy);
    enh_call_whole_113(ctx, address, 2);
  }
  enh_pop_matrix_113(ctx, graphics);
  return kJitHookReturn;
}

int enh_script_button_113(GuestContext113* ctx, uint32_t) {
  const int n = enh_margin_y_113();
  if (n == 0) return kJitHookRunOriginal;
  const int64_t y = stack_int(ctx, 0);
  // Only a button whose bottom edge lies within the top 64 units rises. With margin 20, y 10 and
  // height 54 end at 64 and y becomes -10; height 55 ends at 65 and stays. The sum is 64-bit, so
  // large values can't overflow.
  if (y + stack_int(ctx, 8) <= 64) set_stack_int(ctx, 0, static_cast<int32_t>(y - n));
  return kJitHookRunOriginal;
}

int enh_box_fset_113(GuestContext113* ctx, uint32_t) {
  const int r = enh_full_margin_x_113();
  if (r == 0) return kJitHookRunOriginal;
  const int64_t x = reg_int(ctx, 1), w = reg_int(ctx, 3);
  int64_t nx = x, nw = w;
  // Moving the left edge out also adds r to the width, so the right edge stays put. Both tests use
  // the original x and w: with r 128, x 0 and w 640 become -128 and 896, while x 600 and w 40 keep
  // their x and get w 168.
  if (x <= 0) nx -= r, nw += r;
  if (x + w > 639) nw += r;
  set_reg_int(ctx, 1, static_cast<int32_t>(nx));
  set_reg_int(ctx, 3, static_cast<int32_t>(nw));
  return kJitHookRunOriginal;
}

int enh_scroll_limit_113(GuestContext113* ctx, uint32_t address) {
  const bool y = hooked(address) == kGuestLibraryBase + 0xb0f4a;
  const uint64_t field = ctx->r[4];
  const int32_t tiles = cui_load<int32_t>(field + (y ? kFieldTilesY : kFieldTilesX));
  const float view = cui_load<float>(field + (y ? kFieldViewH : kFieldViewW));
  // The limit is the map's size in 32-unit tiles less the view: 40 tiles and a view of 684 give
  // 1280 - 684 = 596. Taking off 0.001 before rounding up absorbs float noise, so a view of
  // 384.0005 counts as 384 and not 385.
  const int32_t limit = static_cast<int32_t>(int64_t{32} * tiles - arm::f2i(std::ceil(view - 0.001f)));
  const int32_t before = reg_int(ctx, 3);
  set_reg_int(ctx, 3, limit);
  if (log_on() && limit != before)
    log_printf_113("enh: scroll %c limit %d -> %d (map %d tiles)\n", y ? 'y' : 'x', before, limit, tiles);
  return kJitHookRunOriginal;
}

// The card game's touch: the division and product that map a touch to the
// 640-wide board, and the y division. NaN coordinates change nothing.
int enh_card_touch_113(GuestContext113* ctx, uint32_t address) {
  EnhField113& s = st();
  const uint32_t site = hooked(address) - kGuestLibraryBase;
  const float r0 = reg_float(ctx, 0), r1 = reg_float(ctx, 1);
  if (site == 0xacf2e) {
    // This site runs before the multiplication and decides the offset that site uses. A width of
    // 896 gives (896 - 640) / 2 = 128, and the divisor becomes 1 so the touch stays in canvas
    // units. A width up to 640.5, or NaN, clears the offset left by an earlier touch.
    s.card_offset = r1 > 640.5f ? (r1 - 640.0f) / 2.0f : 0.0f;
    if (s.card_offset > 0.0f) set_reg_float(ctx, 1, 1.0f);
    if (log_on()) log_printf_113("enh: card fdiv r0 %g r1 %g\n", r0, r1);
  } else if (site == 0xacf34) {
    if (s.card_offset > 0.0f && !std::isnan(r0)) {
      // The second half of the mapping: with offset 128 a touch at 300 becomes 172 on the board,
      // and the factor 1 lets the multiplication pass it through.
      set_reg_float(ctx, 0, r0 - s.card_offset);
      set_reg_float(ctx, 1, 1.0f);
    }
    if (log_on()) log_printf_113("enh: card fmul r0 %g r1 %g dx %g\n", r0, r1, s.card_offset);
  } else {
    if (r1 > 384.5f && !std::isnan(r0)) {
      // The y mapping needs a single site: the extra height above the board is removed, then the
      // divisor is the board's height. A touch at 250 on a height of 424 becomes 230 over 384.
      set_reg_float(ctx, 0, r0 - (r1 - 384.0f) / 2.0f);
      set_reg_float(ctx, 1, 384.0f);
    }
    if (log_on()) log_printf_113("enh: card y fdiv r0 %g H %g\n", r0, r1);
  }
  return kJitHookRunOriginal;
}

int enh_card_hit_log_113(GuestContext113* ctx, uint32_t address) {
  const bool y = hooked(address) == kGuestLibraryBase + 0xacfb0;
  const int32_t d = reg_int(ctx, 0);
  // Widened to 64 bits before taking the absolute value, since the smallest 32-bit integer has no
  // positive counterpart. The result feeds the log line only; no register changes.
  const bool hit = std::llabs(int64_t{d}) <= (y ? 35 : 27);
  if (log_on()) log_printf_113("enh: card %c diff %d -> %s\n", y ? 'y' : 'x', d, hit ? "HIT" : "miss");
  return kJitHookRunOriginal;
}

int enh_slide_pad_113(GuestContext113* ctx, uint32_t) {
  const float item_w = cui_load<float>(uint64_t{ctx->r[4]} + 0x24);
  const float s = item_w + 18.0f;
  // 658 is 640 + 18, the case of an item of the ordinary width, where the register keeps the
  // game's value. An item 700 wide gives 718.
  if (g_wide113.canvas_width == 0 || s == 658.0f) return kJitHookRunOriginal;
  set_reg_float(ctx, 0, s);
  if (log_on()) log_printf_113("enh: slide pad r0 %g item w %g\n", s, item_w);
  return kJitHookRunOriginal;
}

int enh_draw_timer_113(GuestContext113* ctx, uint32_t) {
  const int m = enh_margin_x_113();
  const int32_t x = reg_int(ctx, 1);
  if (m == 0 || x < 280) return kJitHookRunOriginal;
  const uint64_t timer = ctx->r[6];
  const uint8_t flags = cui_load<uint8_t>(timer);
  const int32_t counter = cui_load<int32_t>(timer + 8);
  // With bit 3 of the flags set, the timer keeps its x while the counter is below 10 and moves
  // again from 10 on.
  if (counter < 10 && (flags & 8) != 0) return kJitHookRunOriginal;
  // The shift grows from 0 at x 279 to the whole margin at 558 and stays there. The product is
  // taken before the integer division: with margin 22, x 419 moves by 22 * 140 / 279 = 11 to 430,
  // and x 600 moves by 22.
  set_reg_int(ctx, 1, x + m * (std::min(x, 558) - 279) / 279);
  if (log_on()) log_printf_113("enh: timer x %d y %d flags %#x counter %d\n", x, reg_int(ctx, 2), flags, counter);
  return kJitHookRunOriginal;
}

// ---- Far background -------------------------------------------------------------------------------

int enh_draw_far_113(GuestContext113* ctx, uint32_t address) {
  EnhField113& s = st();
  if (s.far_busy) return kJitHookRunOriginal;
  const uint32_t field = ctx->r[0], graphics = ctx->r[1];
  const float e = cui_load<float>(uint64_t{field} + kFieldViewW), g = cui_load<float>(uint64_t{field} + kFieldViewH);
  const float zx = s.zoom_x, zy = s.zoom_y;
  // With a field zoom the cells are laid out in the scaled space, so the width to cover is the
  // view's width divided by the zoom. A zoom_x of 0 means that no zoom applies.
  const float d = zx != 0.0f ? e / zx : e;
  // Counted on sizes held to the widest canvas at the highest zoom.
  const float dc = std::min(d, kZoomViewCapW), gc = std::min(g, kZoomViewCapH);
  // The column count is odd, so one 640-wide picture stays centred with equal numbers on both
  // sides. A width of 896 gives ceil(128 / 640) = 1 per side, hence 3 columns. Rows start at the
  // top instead: a height of 424 needs 2.
  const int t = dc > 640.5f ? 2 * arm::f2i(std::ceil((dc / 2.0f - 320.0f) / 640.0f)) + 1 : 1;
  const int rows = gc > 384.5f ? arm::f2i(std::ceil(gc / 384.0f)) : 1;
  const int cells = t * rows;
  // A single cell without zoom is the game's own picture. With a zoom even one cell has to be
  // drawn here, as it needs the scale matrix.
  if (zx == 0.0f && cells == 1) return kJitHookRunOriginal;
  if (log_on())
    log_printf_113("enh: far background %gx%g, %d cells%s\n", e, g, cells,
                   zx != 0.0f ? ", unit scale (field zoom)" : "");
  // Each whole-function call can overwrite the argument registers, so both are put back before
  // every cell.
  const uint32_t r0 = ctx->r[0], r1 = ctx->r[1];
  if (zx != 0.0f) {
    enh_push_matrix_113(ctx, graphics);
    enh_translate_113(ctx, graphics, -e / 2.0f, -g / 2.0f, 0.0f);
    enh_scale_113(ctx, graphics, zx, zy);
    enh_translate_113(ctx, graphics, e / 2.0f, g / 2.0f, 0.0f);
  }
  for (int k = 0; k < cells; ++k) {
    const int w = k / t;
    float x = 0.0f, xs = 1.0f;
    if (t > 1) {
      // With 3 columns c runs -1, 0, 1. Odd columns are mirrored, so neighbours meet on the same
      // picture edge and no seam shows; c & 1 holds for negative c too.
      const int c = k % t - t / 2;
      const bool odd = (c & 1) != 0;
      // The -e fits a flip about the middle of the view. With d and e at 896, column 1 gets x 512,
      // and 512 + 896 - p covers 768 to 1408, right beside the centre cell's 128 to 768.
      x = odd ? 640.0f * static_cast<float>(c) + d / 2.0f - e + 320.0f
              : 640.0f * static_cast<float>(c) + d / 2.0f - 320.0f;
      xs = odd ? -1.0f : 1.0f;
    }
    const bool odd_row = (w & 1) != 0;
    // Odd rows flip the same way: for row 1 and a height of 424, y is 768 - 424 = 344, and the
    // flipped picture covers 384 to 768.
    const float y = odd_row ? 384.0f * static_cast<float>(w + 1) - g : 384.0f * static_cast<float>(w);
    const float ys = odd_row ? -1.0f : 1.0f;
    ctx->r[0] = r0;
    ctx->r[1] = r1;
    if (xs == 1.0f && ys == 1.0f && x == 0.0f && y == 0.0f) {
      // The flag is held for one call at a time, so that the call draws the game's picture instead
      // of starting another round of cells.
      Hold busy(s.far_busy);
      enh_call_whole_113(ctx, address, 2);
      continue;
    }
    enh_push_matrix_113(ctx, graphics);
    enh_translate_113(ctx, graphics, x, y, 0.0f);
    enh_scale_113(ctx, graphics, xs, ys);
    {
      Hold busy(s.far_busy);
      enh_call_whole_113(ctx, address, 2);
    }
    enh_pop_matrix_113(ctx, graphics);
  }
  if (zx != 0.0f) enh_pop_matrix_113(ctx, graphics);
  return kJitHookReturn;
}

// ---- Rows -----------------------------------------------------------------------------------------

namespace {

// The three builders fill the row's flags and exactly one of its function pointers, so flags and
// pointer always agree. The value reaches the handler as its last argument.
constexpr EnhHookRow113 replace(uint32_t offset, const char* name, JitHookFn fn, uint64_t value = 0) {
  return EnhHookRow113{offset, false, false, false, name, fn, nullptr, nullptr, value};
}
constexpr EnhHookRow113 pre(uint32_t offset, const char* name, JitHookPre fn) {
  return EnhHookRow113{offset, true, false, false, name, nullptr, fn, nullptr, 0};
}
constexpr EnhHookRow113 gated(uint32_t offset, const char* name, EnhGatedFn113 fn, bool log_only = false) {
  return EnhHookRow113{offset, false, true, log_only, name, nullptr, nullptr, fn, 0};
}

constexpr const char* kWideBox = "FieldClass message (wide box)";
constexpr const char* kFrameOnly = "FieldClass message (frame only)";
constexpr const char* kBattleText = "StartBottomMessage / BottomMsgDraw(wide text)";

constexpr EnhHookRow113 kLangPackRows[] = {
    replace(0xbfbac, "GameClass::LoadMessageData_UTF8(langpack)", enh_langpack_hook_113),
};

// A handler that serves several sites through replace rows gets the site's offset as its value, so
// the two numbers in such a row must be the same. The gated handlers get no value and tell their
// sites apart by address.
constexpr EnhHookRow113 kFieldRows[] = {
    replace(0x8183a, "DrawMenuActCursor: the turn marker (BACKLOG #10)", enh_turn_marker_hook_113, 0x8183a),
    replace(0x8183e, "DrawMenuActCursor: after the turn marker", enh_turn_marker_hook_113, 0x8183e),
    replace(0xade92, kWideBox, enh_wide_box_hook_113, 0xade92),
    replace(0xadf12, kWideBox, enh_wide_box_hook_113, 0xadf12),
    replace(0xadf3e, kWideBox, enh_wide_box_hook_113, 0xadf3e),
    replace(0xadf70, kWideBox, enh_wide_box_hook_113, 0xadf70),
    replace(0xae950, kWideBox, enh_wide_box_hook_113, 0xae950),
    replace(0xaea54, kWideBox, enh_wide_box_hook_113, 0xaea54),
    replace(0xaee30, kWideBox, enh_wide_box_hook_113, 0xaee30),
    replace(0xaed74, kWideBox, enh_wide_box_hook_113, 0xaed74),
    replace(0xaea94, kWideBox, enh_wide_box_hook_113, 0xaea94),
    replace(0xaee60, kWideBox, enh_wide_box_hook_113, 0xaee60),
    replace(0xaeae8, kWideBox, enh_wide_box_hook_113, 0xaeae8),
    replace(0xaebf2, kWideBox, enh_wide_box_hook_113, 0xaebf2),
    replace(0xaec92, kWideBox, enh_wide_box_hook_113, 0xaec92),
    replace(0xaec32, kWideBox, enh_wide_box_hook_113, 0xaec32),
    replace(0xaecd6, kWideBox, enh_wide_box_hook_113, 0xaecd6),
    replace(0xaecf6, kWideBox, enh_wide_box_hook_113, 0xaecf6),
    replace(0xaed12, kWideBox, enh_wide_box_hook_113, 0xaed12),
    replace(0xae27c, kWideBox, enh_wide_box_hook_113, 0xae27c),
    replace(0xae9f8, kWideBox, enh_wide_box_hook_113, 0xae9f8),
    pre(0xae9fc, kFrameOnly, enh_wide_box_frame_113),
    pre(0xaea98, kFrameOnly, enh_wide_box_frame_113),
    pre(0xaee64, kFrameOnly, enh_wide_box_frame_113),
    gated(0x8f18a, kBattleText, enh_battle_text_113),
    gated(0x8f1e0, kBattleText, enh_battle_text_113),
    gated(0x8f204, kBattleText, enh_battle_text_113),
    gated(0x8f208, kBattleText, enh_battle_text_113),
    gated(0x81696, kBattleText, enh_battle_text_113),
    gated(0x8174a, kBattleText, enh_battle_text_113),
    gated(0xa9ffc, "FieldClass::DrawMapField(ws)", enh_draw_map_field_113),
    gated(0x76f24, "KelPrimitive::Init(ws)", enh_primitive_init_113),
    gated(0x767a8, "KelObjCtrl::Draw(field zoom)", enh_unit_object_113),
    gated(0x6f20e, "KelEfcCtrl::Draw(field zoom)", enh_unit_effect_113),
    gated(0x7387c, "KelGraphics3D::FillRect5(ws)", enh_fill_rect5_113),
    gated(0x73944, "KelGraphics3D::FillRect8(ws)", enh_fill_rect8_hook_113),
    gated(0xa08c4, "FieldClass::FieldSceneInit(ws)", enh_field_scene_init_113),
    gated(0xb2378, "FieldClass::DrawMoneyWindow(ws)", enh_money_window_113),
    gated(0xb2422, "DrawMoneyWindow+DrawWindow(ws)", enh_money_window_box_113),
    gated(0xb2456, "DrawMoneyWindow+DrawString(ws)", enh_money_window_text_113),
    gated(0xb27ac, "FieldClass::DrawMiniMap(ws)", enh_minimap_113),
    gated(0xb1660, "FieldClass::DrawFar(ws)", enh_draw_far_113),
    gated(0xba1d4, "FieldClass::AddScriptButton(ws)", enh_script_button_113),
    gated(0xef634, "SpriteClass::BoxFSet(ws)", enh_box_fset_113),
    gated(0xb0e66, "GetScrollPosX+GetScrollPosition(ws)", enh_scroll_limit_113),
    gated(0xb0f4a, "GetScrollPosY+GetScrollPosition(ws)", enh_scroll_limit_113),
    gated(0xacf2e, "SetTriggerKeyPush+fdiv(ws)", enh_card_touch_113),
    gated(0xacf34, "SetTriggerKeyPush+fmul(ws)", enh_card_touch_113),
    gated(0xacf88, "SetTriggerKeyPush+fdiv y(ws)", enh_card_touch_113),
    gated(0xacf52, "SetTriggerKeyPush+abs x(log)", enh_card_hit_log_113, true),
    gated(0xacfb0, "SetTriggerKeyPush+abs y(log)", enh_card_hit_log_113, true),
    gated(0xedf36, "JobsMenuSlidePad::Update(ws)", enh_slide_pad_113),
    gated(0xb222c, "FieldClass::DrawTimer(ws)", enh_draw_timer_113),
};

}  // namespace

std::span<const EnhHookRow113> enh_langpack_rows_113() { return kLangPackRows; }
std::span<const EnhHookRow113> enh_field_rows_113() { return kFieldRows; }

#if TRX_TEST_HOOKS
void enh_field_reset_for_tests_113() {
  // These buffers are carried over the reset because a fresh set for every test would use up an
  // area that gives nothing back. All other fields return to their defaults, so a test starts with
  // no margin and no pushed marker.
  const uint32_t axis = st().marker_axis, text = st().field_text, scratch = st().scratch, battle = st().battle_text;
  g_enh_field113 = EnhField113{};
  // The host data area is never freed: the buffers stay made.
  st().marker_axis = axis;
  st().field_text = text;
  st().scratch = scratch;
  st().battle_text = battle;
}
#endif

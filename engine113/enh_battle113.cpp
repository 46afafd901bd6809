/*
 * Fits the battle, world map and menu drawing of the game to a canvas with side and top margins.
 * Each handler reads the guest's registers and stack words at one point, changes them and lets the
 * game go on, or does the routine's work itself and returns for it. The row tables at the end tie
 * library offsets to handlers. Some handlers form pairs that pass state through g, such as a
 * matrix push and its pop, so both must stay hooked. Others raise depth counters in g_wide113
 * while a game routine runs, and battle_window and add_item read those to know what is being drawn
 * or set up.
 */
#include "engine113/enh_battle113.h"

#include <bit>
#include <cmath>
#include <iterator>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/cui_sites113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/log113.h"
#include "engine113/textfit113.h"
#include "engine113/wide113.h"
#include "enhance/ctrlui_state.h"
#include "enhance/textfit_table.h"
#include "enhance/wide_rules.h"
#include "render/layout.h"
#include "render/texture_table.h"
#include "runtime/arith.h"

namespace {

// What one handler leaves for a later one: the translation in force, the flags for changes to
// undo, and the re-entry flags of the scopes.
EnhBattle113 g;

// Both repeat offsets of kBattleRows, and the code depends on the match: the first names the
// look's point that touch_rect must run, the second tells drawer_push which of its two points it
// is at.
constexpr uint32_t kTouchRectPoint = 0x7BE7E, kBottomMsgPush = 0x7FCC4;
// MenuWidget::AddItem's returns inside MenuClass::InitMenuItemCtrl: the
// command window's label list (slot 1) and its all-button (slot 0).
constexpr uint32_t kFromLabelList = 0x100D2D50, kFromAllButton = 0x100D2C1C;

// BattleClass: the flag byte (bit 2: no enemy shift), the enemy count and
// the 13 fighter slots (BTLACT).
constexpr uint32_t kBattleFlags = 0x7390, kEnemyCount = 0x6304, kFighters = 0x180, kFighterSize = 0x780;
// A kind of 1 marks an enemy; the shift code tests for just that value.
constexpr uint32_t kActActive = 0x00, kActKind = 0x10, kActX = 0x5EC, kActY = 0x5F0;
// MenuClass's slide.
constexpr uint32_t kSlideState = 0xB3C, kSlidePos = 0xB40, kSlideDir = 0xB44;
// MenuItem.
constexpr uint32_t kItemClass = 0x00, kItemId = 0x04, kItemX = 0x1C, kItemY = 0x20, kItemW = 0x24, kItemH = 0x28;
constexpr uint32_t kWorldMapColour = 0x182038FF;

bool log_on() { return g_wide113.enh_log; }
// Floats travel in core registers as raw bits here, so these helpers reinterpret the word and do
// not convert it. Reading 1.0f as an integer would give 0x3F800000.
float reg_float(const GuestContext113* ctx, int n) { return std::bit_cast<float>(ctx->r[n]); }
void set_reg_float(GuestContext113* ctx, int n, float v) { ctx->r[n] = std::bit_cast<uint32_t>(v); }
int32_t reg_int(const GuestContext113* ctx, int n) { return static_cast<int32_t>(ctx->r[n]); }
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }
// The sum is made in 64 bits so that it can't wrap: 0xFFFFFFF0 + 0x20 stays 0x100000010 and does
// not become the low address 0x10.
uint64_t at(uint32_t base, uint32_t offset) { return uint64_t{base} + offset; }
uint64_t stack(const GuestContext113* ctx, uint32_t offset) { return at(ctx->r[13], offset); }
template <class T>
T load(uint64_t address) {
  return cui_load<T>(address);
}

// ---- Battle background --------------------------------------------------------------

// At the game's DrawImageEx call: r0 graphics, r1 texture, x and y in r2
// and r3; W, H, u, v, source width and height (floats), flip, colour and
// mode on the stack.
int battle_background(GuestContext113* ctx, uint32_t) {
  // The handler draws the mirrored tiles itself, then rewrites the arguments so that the game's
  // pending call draws the plain one.
  const int r = enh_full_margin_x_113(), n = enh_margin_y_113();
  // A side margin is enough by itself; a y margin counts only when the background's y mode is not
  // 0.
  if (!(r > 0 || (n > 0 && enh_btlbg_y_mode() != 0))) return kJitHookRunOriginal;
  const uint32_t graphics = ctx->r[0], texture = ctx->r[1];
  if (graphics == 0 || texture == 0) return kJitHookRunOriginal;
  const float x = reg_float(ctx, 2), y = reg_float(ctx, 3);
  const float w = load<float>(stack(ctx, 0)), h = load<float>(stack(ctx, 4));
  float u = load<float>(stack(ctx, 8)), v = load<float>(stack(ctx, 12));
  float source_w = load<float>(stack(ctx, 16)), source_h = load<float>(stack(ctx, 20));
  const uint32_t flip = load<uint32_t>(stack(ctx, 24)), colour = load<uint32_t>(stack(ctx, 28));
  const uint32_t mode = load<uint32_t>(stack(ctx, 32));
  if (log_on())
    log_printf_113("enh: btlbg x0 %g y0 %g W %g H %g iw %g ih %g u %g v %g flag %d col %08x mode %d\n", x, y, w, h,
                   source_w, source_h, u, v, static_cast<int>(flip), colour, static_cast<int>(mode));
  // Sampling starts half a texel in and ends half a texel early: a width of 256 becomes 0.5 to
  // 255.5. This keeps filtering at the seams from mixing in texels beyond the picture's edge. The
  // v axis gets the same only with a y margin.
  u = 0.5f;
  source_w -= 1.0f;
  if (n > 0) {
    v = 0.5f;
    source_h -= 1.0f;
  }
  BtlBgTile tiles[kBtlBgTilesMax];
  float fill = 0.0f;
  const int count = enh_btlbg_tiles(x, y, w, h, r, n, tiles, &fill);
  // Starts as the game's own rectangle, so the pending draw keeps its place if no unflipped tile
  // comes back.
  BtlBgTile plain{x, y, w, h, 0};
  for (int i = 0; i < count; ++i) {
    const BtlBgTile& t = tiles[i];
    // An unflipped tile is only remembered, because the game's call will draw it; drawing it here
    // too would paint it twice.
    if (t.flip == 0) {
      plain = t;
      continue;
    }
    guest_call_113(ctx, kGameDrawImageEx113,
                   {graphics, texture, bits(t.x), bits(t.y), bits(t.w), bits(t.h), bits(u), bits(v), bits(source_w),
                    bits(source_h), static_cast<uint32_t>(t.flip), colour, mode});
  }
  // The part of the top margin that no tile reaches gets a gradient made from the texture's edge
  // colour. Its height is rounded up, so 12.2 fills 13 units and leaves no gap. An edge colour of
  // 0 means no fill.
  if (fill > 0.0f) {
    const uint32_t edge = gl_texture_edge_color(load<uint32_t>(at(texture, 4)));
    if (edge != 0) {
      const uint32_t top = enh_btlbg_fill_top(edge);
      enh_fill_rect8_113(ctx, graphics, 0, -n, 640, arm::f2i(std::ceil(fill)), top, top, edge, edge);
    }
  }
  // The plain tile is the game's own draw.
  set_reg_float(ctx, 2, plain.x);
  // Position, size and source rectangle are replaced; flip, colour and mode stay as the game
  // passed them.
  set_reg_float(ctx, 3, plain.y);
  cui_store<float>(stack(ctx, 0), plain.w);
  cui_store<float>(stack(ctx, 4), plain.h);
  cui_store<float>(stack(ctx, 8), u);
  cui_store<float>(stack(ctx, 12), v);
  cui_store<float>(stack(ctx, 16), source_w);
  cui_store<float>(stack(ctx, 20), source_h);
  return kJitHookRunOriginal;
}

// ---- Routines run whole, their depth raised ----------------------------------------------------

struct ScopeRow {
  // The row's index is also its slot in g.reentry and the number in scope<I>, so a row inserted in
  // the middle would shift both.
  uint32_t offset;
  int argc;
  bool needs_y;  // only with a y margin
  int32_t WideState113::*raise[2];
};
constexpr ScopeRow kScopes[] = {
    {0x7F8E8, 2, false, {&WideState113::battle_draw, nullptr}},                            // BattleSceneDraw
    {0x7DE68, 1, false, {&WideState113::battle_scene_init, &WideState113::battle_setup}},  // BattleSceneInit
    {0x8BD48, 1, false, {&WideState113::battle_setup, &WideState113::player_command}},     // SetBtlPlayerCommand
    {0x8E6A4, 2, false, {&WideState113::battle_setup, nullptr}},                           // InitTargetCursor
    {0x8A470, 3, true, {&WideState113::battle_menu, nullptr}},                             // StartBattleMenuSkill
    {0x8AFBC, 3, true, {&WideState113::battle_menu, nullptr}},                             // ...EquipChange
    {0xD43E0, 1, false, {&WideState113::world_map, nullptr}},                              // SetWorldMapParam
    {0xE7CD8, 1, false, {&WideState113::world_map, nullptr}},                              // CreateWorldMapPlaceList
};
// Keeps one re-entry flag for each row; without it a new row could index past the array.
static_assert(std::size(kScopes) == std::size(EnhBattle113{}.reentry));

// Calls the game's routine to its end from inside its own entry hook, so the depths can be lowered
// again as soon as it is done. The result tells the hook to return to the caller, as the routine
// has already run.
int run_scope(GuestContext113* ctx, int i) {
  const ScopeRow& s = kScopes[i];
  // The nested call arrives at this same hook. The flag sends it on to the original code; without
  // it the handler would call itself without end.
  if (g.reentry[i] || ctx->r[0] == 0 || (s.needs_y && enh_margin_y_113() <= 0)) return kJitHookRunOriginal;
  g.reentry[i] = true;
  // Counters and not flags, since several rows share one: when a battle_setup routine runs inside
  // another, the inner end lowers 2 to 1 and the outer scope stays in force.
  for (int32_t WideState113::*depth : s.raise)
    if (depth != nullptr) ++(g_wide113.*depth);
  enh_call_whole_113(ctx, kGuestLibraryBase + s.offset, s.argc);
  for (int32_t WideState113::*depth : s.raise)
    if (depth != nullptr) --(g_wide113.*depth);
  g.reentry[i] = false;
  return kJitHookReturn;
}

// A gated handler receives no user value, so each row needs a function of its own to know its
// index.
template <int I>
int scope(GuestContext113* ctx, uint32_t) {
  return run_scope(ctx, I);
}

// ---- Battle windows and positions ----------------------------------------------------------

// GameClass::DrawWindow's entry: x in r2, w at sp.
int battle_window(GuestContext113* ctx, uint32_t) {
  const int m = enh_margin_x_113();
  // Depth battle_draw limits this to windows drawn by BattleSceneDraw, and the no-widen flag lets
  // other code keep a window at its size.
  if (m <= 0 || g_wide113.battle_draw <= 0 || ctrlui_no_widen_113 != 0) return kJitHookRunOriginal;
  const int32_t x = reg_int(ctx, 2), w = load<int32_t>(stack(ctx, 0));
  int32_t nx = x, nw = w;
  // Only windows touching a side grow. With m = 100, x 0 and w 640 become x -100 and w 840: once
  // for the left side, once for the right. The right test uses the unchanged x and w, so the left
  // step can't influence it. A window at x 20 with w 200 stays as it is.
  if (x < 1) nx = arm::sub(nx, m), nw = arm::add(nw, m);
  if (arm::add(x, w) >= 640) nw = arm::add(nw, m);
  ctx->r[2] = static_cast<uint32_t>(nx);
  cui_store<int32_t>(stack(ctx, 0), nw);
  return kJitHookRunOriginal;
}

// The coordinate is a float in r0 here: 586.0 with a margin of 100 goes on as 686.0.
int position_float(GuestContext113* ctx, uint32_t) {
  set_reg_float(ctx, 0, reg_float(ctx, 0) + static_cast<float>(enh_margin_x_113()));
  return kJitHookRunOriginal;
}

// The counterpart of position_float for points where the coordinate is an integer in r3.
int position_r3(GuestContext113* ctx, uint32_t) {
  ctx->r[3] += static_cast<uint32_t>(enh_margin_x_113());
  return kJitHookRunOriginal;
}

// ---- The battle drawer's shift --------------------------------------------------------------

// The drawer's graphics object is r4.
int drawer_push(GuestContext113* ctx, uint32_t address) {
  // Serves two points, but only the bottom message one starts the look's flag. The low address bit
  // is masked because it can carry the Thumb state. This stands before the margin test so that the
  // flag is also set without a y margin.
  if ((address & ~1u) == kGuestLibraryBase + kBottomMsgPush && ctrlui_active() == 1) g_wide113.battle_draw_look = true;
  const int n = enh_margin_y_113();
  const uint32_t graphics = ctx->r[4];
  // A translation already in force is not pushed again, since drawer_pop takes off just one
  // matrix.
  if (n <= 0 || g.translation != 0 || graphics == 0) return kJitHookRunOriginal;
  g.translation = n;
  g.translation_graphics = graphics;
  enh_push_matrix_113(ctx, graphics);
  enh_translate_113(ctx, graphics, 0.0f, static_cast<float>(n), 0.0f);
  return kJitHookRunOriginal;
}

int drawer_pop(GuestContext113* ctx, uint32_t) {
  // Tests the stored translation and not the current margin, so a pop happens only after a push.
  if (g.translation != 0) {
    g.translation = 0;
    g.translation_graphics = 0;
    if (ctx->r[4] != 0) enh_pop_matrix_113(ctx, ctx->r[4]);
  }
  g_wide113.battle_draw_look = false;
  const int m = enh_margin_x_113();
  // With a side margin below the full one, the frame's widening is cut to the limited width until
  // drawer_clip_back: m = 80 gives (160 + 640) / 640 = 1.25.
  if (m < enh_full_margin_x_113()) {
    g.limited_widening = true;
    gl_set_frame_widen_x(static_cast<float>(2 * m + 640) / 640.0f);
  }
  return kJitHookRunOriginal;
}

int drawer_clip_back(GuestContext113*, uint32_t) {
  // Puts back the exact canvas ratio, but only if drawer_pop changed it.
  if (g.limited_widening) {
    g.limited_widening = false;
    gl_set_frame_widen_x(g_wide113.canvas_width_exact / 640.0f);
  }
  return kJitHookRunOriginal;
}

// Around a widget's draw inside the drawer: the translation comes off at
// the call (graphics in r1) and back at its return.
int widget_translate_off(GuestContext113* ctx, uint32_t) {
  if (g.translation == 0 || ctx->r[1] == 0) return kJitHookRunOriginal;
  // g.translation stays set while the matrix is off, because the drawer's shift goes on after the
  // widget. The separate copy tells the return point what to put back.
  g.widget_translation = g.translation;
  g.widget_graphics = ctx->r[1];
  enh_pop_matrix_113(ctx, ctx->r[1]);
  return kJitHookRunOriginal;
}

int widget_translate_on(GuestContext113* ctx, uint32_t) {
  if (g.widget_translation == 0) return kJitHookRunOriginal;
  // Taken from the saved state because r1 need not survive a call under the ARM calling
  // convention.
  const uint32_t graphics = g.widget_graphics;
  const auto t = static_cast<float>(g.widget_translation);
  // Cleared so that a return point reached without its call point pushes nothing. The push below
  // balances the earlier pop and leaves one matrix for drawer_pop.
  g.widget_translation = 0;
  g.widget_graphics = 0;
  enh_push_matrix_113(ctx, graphics);
  enh_translate_113(ctx, graphics, 0.0f, t, 0.0f);
  return kJitHookRunOriginal;
}

// ---- Touch rectangles ------------------------------------------------------------------------

// x, y, w in r1-r3 and h at sp (floats). Also the controller look's point,
// which runs on every call.
int touch_rect(GuestContext113* ctx, uint32_t, uint64_t) {
  const int m = enh_margin_x_113(), r = enh_full_margin_x_113(), n = enh_margin_y_113();
  if (g_wide113.widescreen_on && (r != 0 || n != 0)) {
    float rect[4] = {reg_float(ctx, 1), reg_float(ctx, 2), reg_float(ctx, 3), load<float>(stack(ctx, 0))};
    if (log_on()) log_printf_113("enh: SetTouchRect %g %g %g %g\n", rect[0], rect[1], rect[2], rect[3]);
    // The guest's words are written back only when the rectangle changed.
    if (enh_touch_rect_widen(rect, m, r, n)) {
      set_reg_float(ctx, 1, rect[0]);
      set_reg_float(ctx, 2, rect[1]);
      set_reg_float(ctx, 3, rect[2]);
      cui_store<float>(stack(ctx, 0), rect[3]);
    }
    if (log_on()) log_printf_113("enh: SetTouchRect -> %g %g %g %g\n", rect[0], rect[1], rect[2], rect[3]);
  }
  // This hook owns an address that is also in the look's site table, so it must run that site
  // itself, even with widescreen off. It comes last so that the site sees the widened rectangle.
  ctrlui_site_run_113(ctx, kTouchRectPoint);
  return kJitHookRunOriginal;
}

// ---- Enemy base shift ----------------------------------------------------------------------------

uint32_t fighter(uint32_t battle, int i) { return battle + kFighters + static_cast<uint32_t>(i) * kFighterSize; }

// SetBtlEnemyParam: the BattleClass at sp+36, the BTLACT in r4.
int enemy_param(GuestContext113* ctx, uint32_t) {
  const uint32_t battle = load<uint32_t>(stack(ctx, 36));
  if (battle == 0) return kJitHookRunOriginal;
  const int r = enh_full_margin_x_113();
  // Nothing moves yet. The shift is stored for enemy_init, script_move and target_cursor, which
  // all read script_shift.
  const int s = enh_enemy_shift_113(battle, r);
  g_wide113.enemy.formation = battle;
  g_wide113.enemy.script_shift = s;
  if (log_on())
    log_printf_113("enh: enemy base x %d s %d dx %d count %d\n",
                   ctx->r[4] != 0 ? load<int32_t>(at(ctx->r[4], kActX)) : 0, s, r,
                   load<int32_t>(at(battle, kEnemyCount)));
  return kJitHookRunOriginal;
}

// After InitBtlStatus: the BattleClass in r6.
int enemy_init(GuestContext113* ctx, uint32_t) {
  const uint32_t battle = ctx->r[6];
  if (battle == 0) return kJitHookRunOriginal;
  WideEnemy113& e = g_wide113.enemy;
  const uint8_t back = load<uint8_t>(at(battle, kBattleFlags));
  int32_t s = e.script_shift;
  if (log_on()) log_printf_113("enh: after InitBtlStatus back %#x s %d\n", back, s);
  // A shift of 0, or bit 2 in the battle's flag byte, leaves the enemies where they are. s is then
  // zeroed and stored below, which also turns off the later script and cursor corrections.
  const bool keep = s == 0 || (back & 4) != 0;
  if (keep) s = 0;
  // Goes through every slot even when nothing moves, because the x of each is recorded in e.x.
  for (int i = 0; i < kWideFighters113; ++i) {
    const uint32_t slot = fighter(battle, i);
    int32_t x = load<int32_t>(at(slot, kActX));
    if (!keep) {
      const uint8_t active = load<uint8_t>(at(slot, kActActive));
      const bool enemy = load<int32_t>(at(slot, kActKind)) == 1;
      // Only active enemies are moved: with s = 40 an x of 120 becomes 80. Other slots are
      // recorded unchanged.
      if (enemy && active != 0) {
        x = arm::sub(x, s);
        cui_store<int32_t>(at(slot, kActX), x);
      }
      if (log_on())
        log_printf_113("enh:  slot %d active %d enemy %d x %d y %d\n", i, active, enemy ? 1 : 0, x,
                       load<int32_t>(at(slot, kActY)));
    }
    e.x[i] = x;
  }
  // Stored together, so that the recorded positions can be matched to the battle, shift and scene
  // they belong to.
  e.battle = battle;
  e.shift = s;
  e.script_shift = s;
  e.scene = enh_scene_113();
  return kJitHookRunOriginal;
}

// The battle script's enemy x: r0 for the battler in r6 (mode 3), the word
// at sp+236 for the battler in r5 (mode 2).
int script_move(int mode, uint32_t battler, int32_t x, uint32_t* out) {
  // Returns 1 and writes *out only for an enemy while a shift is in force; on 0 the caller must
  // leave the game's word alone. Scripts set x anew, so the shift made in enemy_init has to be
  // applied to each such value.
  const int32_t s = g_wide113.enemy.script_shift;
  if (s == 0 || battler == 0) return 0;
  const int32_t kind = load<int32_t>(at(battler, kActKind));
  if (log_on()) log_printf_113("enh: script mode %d enemy %d x %d s %d\n", mode, kind, x, s);
  if (kind != 1) return 0;
  *out = static_cast<uint32_t>(arm::sub(x, s));
  return 1;
}

int script_mode3(GuestContext113* ctx, uint32_t) {
  uint32_t x = 0;
  if (script_move(3, ctx->r[6], reg_int(ctx, 0), &x) != 0) ctx->r[0] = x;
  return kJitHookRunOriginal;
}

int script_mode2(GuestContext113* ctx, uint32_t) {
  uint32_t x = 0;
  if (script_move(2, ctx->r[5], load<int32_t>(stack(ctx, 236)), &x) != 0) cui_store<uint32_t>(stack(ctx, 236), x);
  return kJitHookRunOriginal;
}

int target_cursor(GuestContext113* ctx, uint32_t) {
  const int32_t s = g_wide113.enemy.script_shift;
  // Replaces r0 and does not add to it: the result is counted from 6, so a shift of 40 gives -34.
  // Without a shift the game's own value stays.
  if (s != 0) ctx->r[0] = static_cast<uint32_t>(arm::sub(6, s));
  return kJitHookRunOriginal;
}

// ---- Widgets, slide, layout coordinate -------------------------------------------------------

// MenuClass::AddWidget: r1 the widget entry, r2 x, r5 the layout id, w at
// sp+4, y at sp+8, h in r0, flags at sp+16.
int add_widget(GuestContext113* ctx, uint32_t) {
  const int m = enh_margin_x_113(), n = enh_margin_y_113();
  const uint32_t entry = ctx->r[1];
  const int32_t x = reg_int(ctx, 2), id = reg_int(ctx, 5), h = reg_int(ctx, 0);
  const int32_t w = load<int32_t>(stack(ctx, 4)), y = load<int32_t>(stack(ctx, 8));
  const int32_t flags = load<int32_t>(stack(ctx, 16));
  // A direction to be multiplied by the margin; 0 means the widget keeps its x.
  const int dx = enh_widget_dir_x(x, w);
  if (m != 0 && log_on())
    log_printf_113("enh: AddWidget id %#x x %d w %d flags %d dx %d\n", static_cast<uint32_t>(id), x, w, flags, dx * m);
  // Left alone are widgets with both low flag bits clear, three fixed ids, ids the layout table
  // already knows, and calls without an entry to record against.
  if ((flags & 3) == 0 || id == 402 || id == 322 || id == 323 || enh_layout_id_known(id) || entry == 0)
    return kJitHookRunOriginal;
  if (dx != 0) {
    // With dx = 1 and m = 100 an x of 500 becomes 600. The resync record keeps the original value,
    // the direction and the result for the word at entry + 4. It is made even while the margin is
    // 0, since the test is on the direction alone.
    const int32_t nx = arm::add(x, dx * m);
    ctx->r[2] = static_cast<uint32_t>(nx);
    enh_resync_value_add_113(entry + 4, x, dx, nx, 0);
  }
  const int dy = enh_widget_dir_y(y, h);
  if (dy != 0) {
    // The same for y, which is on the stack and not in a register; its word is at entry + 8 and
    // its axis number is 1.
    const int32_t ny = arm::add(y, dy * n);
    cui_store<int32_t>(stack(ctx, 8), ny);
    enh_resync_value_add_113(entry + 8, y, dy, ny, 1);
  }
  return kJitHookRunOriginal;
}

// MenuClass::MoveSlide, replaced while the slide runs (state 3): 160 units
// a call up to the first multiple of 160 beyond the canvas's side.
int move_slide(GuestContext113* ctx, uint32_t) {
  const int r = enh_full_margin_x_113();
  const uint32_t menu = ctx->r[0];
  if (r <= 0 || menu == 0 || load<int32_t>(at(menu, kSlideState)) != 3) return kJitHookRunOriginal;
  // 640 + r rounded up to a multiple of 160: r = 100 gives 899 / 160 = 5 steps, so 800, and r =
  // 161 gives 960.
  const int32_t n = (r + 799) / 160 * 160;
  const int32_t dir = load<int32_t>(at(menu, kSlideDir));
  int32_t pos = load<int32_t>(at(menu, kSlidePos));
  if (log_on()) log_printf_113("enh: MoveSlide off %d dir %d n %d\n", pos, dir, n);
  // Widened before the sign change, as the lowest 32-bit value has no positive counterpart.
  const int64_t distance = pos < 0 ? -int64_t{pos} : int64_t{pos};
  // State 4 is set on the call after the end is reached, not on arrival: with n = 800, positions
  // run 160 to 800 in five calls, and the sixth finds the distance no longer below n. That call
  // also sets the position to exactly dir * n.
  if (distance < n) {
    pos = arm::add(pos, arm::mul(dir, 160));
  } else {
    pos = arm::mul(dir, n);
    cui_store<int32_t>(at(menu, kSlideState), 4);
  }
  cui_store<int32_t>(at(menu, kSlidePos), pos);
  return kJitHookReturn;
}

// A layout coordinate read as an unsigned halfword (r4): one moved below 0
// is stored as 16 bits.
int layout_coordinate(GuestContext113* ctx, uint32_t) {
  // Bit 15 marks a negative 16-bit value, which is sign-extended: 0xFFB0 becomes -80 and not
  // 65456. Values up to 0x7FFF pass unchanged.
  if ((ctx->r[4] & 0x8000u) != 0)
    ctx->r[4] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(ctx->r[4])));
  return kJitHookRunOriginal;
}

// ---- World map --------------------------------------------------------------------------------

int world_map_scissor(GuestContext113* ctx, uint32_t) {
  const int m = enh_margin_x_113();
  // Only a scissor starting at 0 is moved out to the canvas's left side; another x is kept.
  if (m <= 0 || ctx->r[1] != 0) return kJitHookRunOriginal;
  ctx->r[1] = static_cast<uint32_t>(-m);
  if (log_on()) log_printf_113("enh: world map scissor x %d y %d dx %d\n", reg_int(ctx, 1), reg_int(ctx, 2), m);
  return kJitHookRunOriginal;
}

int world_map_push(GuestContext113* ctx, uint32_t) {
  const int m = enh_margin_x_113();
  if (m <= 0 || ctx->r[0] == 0) return kJitHookRunOriginal;
  enh_push_matrix_113(ctx, ctx->r[0]);
  enh_translate_113(ctx, ctx->r[0], static_cast<float>(-m), 0.0f, 0.0f);
  // Set only after a real push, so that world_map_pop can tell whether there is a matrix to take
  // off.
  g.world_map_matrix = true;
  return kJitHookRunOriginal;
}

int world_map_pop(GuestContext113* ctx, uint32_t) {
  // Goes by the flag and not by the margin, which keeps push and pop balanced if the margin
  // changes in between.
  if (!g.world_map_matrix) return kJitHookRunOriginal;
  g.world_map_matrix = false;
  if (ctx->r[6] != 0) enh_pop_matrix_113(ctx, ctx->r[6]);
  return kJitHookRunOriginal;
}

// The panel's DrawWindow: graphics r1, x r2.
int world_map_panel(GuestContext113* ctx, uint32_t) {
  const int m = enh_margin_x_113(), r = enh_full_margin_x_113(), n = enh_margin_y_113();
  if (log_on()) log_printf_113("enh: world map panel x %d y %d dx %d\n", reg_int(ctx, 2), reg_int(ctx, 3), m);
  const uint32_t graphics = ctx->r[1];
  if (graphics != 0) {
    int32_t bands[kWorldMapBandsMax][4];
    // The bands are filled before the game's DrawWindow call goes on, so the panel is painted over
    // them.
    const int count = enh_world_map_bands(m, r, n, bands);
    for (int i = 0; i < count; ++i)
      enh_fill_rect8_113(ctx, graphics, bands[i][0], bands[i][1], bands[i][2], bands[i][3], kWorldMapColour,
                         kWorldMapColour, kWorldMapColour, kWorldMapColour);
  }
  // With a limited margin the panel must keep its own width, so widening is switched off for this
  // one window; world_map_panel_done has to switch it on again.
  if (m > 0 && m < r) {
    g.world_map_no_widen = true;
    ctrlui_no_widen_113 = 1;
  }
  ctx->r[2] += static_cast<uint32_t>(m);
  return kJitHookRunOriginal;
}

int world_map_panel_done(GuestContext113*, uint32_t) {
  // ctrlui_no_widen_113 is shared with other code, so it is cleared only if the panel handler
  // raised it.
  if (g.world_map_no_widen) {
    g.world_map_no_widen = false;
    ctrlui_no_widen_113 = 0;
  }
  return kJitHookRunOriginal;
}

int world_map_icons(GuestContext113* ctx, uint32_t) {
  const int m = enh_margin_x_113();
  // The strip moves by the same margin as the tap rectangles in world_map_icon_tap; changing one
  // alone would put taps beside the icons.
  ctx->r[4] += static_cast<uint32_t>(m);
  if (log_on()) log_printf_113("enh: world map icon strip x %d dx %d\n", reg_int(ctx, 4), m);
  return kJitHookRunOriginal;
}

int world_map_icon_tap(GuestContext113* ctx, uint32_t) {
  const int m = enh_margin_x_113();
  set_reg_float(ctx, 1, reg_float(ctx, 1) + static_cast<float>(m));
  if (log_on()) log_printf_113("enh: world map icon tap x %g dx %d\n", reg_float(ctx, 1), m);
  return kJitHookRunOriginal;
}

// Not behind the gate: the touch's x is the float at sp + the hook's value.
int world_map_touch(GuestContext113* ctx, uint32_t address, uint64_t offset) {
  // These rows use no gate, so the handler tests widescreen itself.
  if (!g_wide113.widescreen_on) return kJitHookRunOriginal;
  const int m = enh_margin_x_113();
  const uint64_t x_at = stack(ctx, static_cast<uint32_t>(offset));
  // Undoes the drawing shift of world_map_push. A map point p is drawn at p - m, so a touch at x
  // means x + m: with m = 100, a touch at -100 is map position 0.
  const float x = load<float>(x_at) + static_cast<float>(m);
  cui_store<float>(x_at, x);
  // The y is read from the float right after x and is only logged.
  if (log_on())
    log_printf_113("enh: world map touch %#x x %g y %g dx %d\n", address - kGuestLibraryBase, x, load<float>(x_at + 4),
                   m);
  return kJitHookRunOriginal;
}

// ---- Menu items --------------------------------------------------------------------------------

// MenuWidget::AddItem's entry, not gated: r0 the widget, r1 the item.
int add_item(GuestContext113* ctx, uint32_t, uint64_t) {
  const uint32_t widget = ctx->r[0], item = ctx->r[1];
  if (item == 0) return kJitHookRunOriginal;
  // An earlier record for this address is dropped first, whatever follows, so that a re-added item
  // or a reused address does not keep an old placement.
  enh_resync_item_drop_113(item);
  // The return address carries the Thumb bit, which the constants don't have. It identifies the
  // two callers whose items are remembered as labels.
  const uint32_t from = ctx->r[14] & ~1u;
  if (from == kFromLabelList) textfit_label_record_113(1, item);
  if (from == kFromAllButton) textfit_label_record_113(0, item);
  const float x = load<float>(at(item, kItemX)), y = load<float>(at(item, kItemY));
  const float w = load<float>(at(item, kItemW)), h = load<float>(at(item, kItemH));
  const int m = enh_margin_x_113(), r = enh_full_margin_x_113(), n = enh_margin_y_113();
  const WideState113& s = g_wide113;
  if (log_on() && s.widescreen_on)
    log_printf_113("enh: AddItem widget %#x item %#x vt %#x id %d x %g y %g w %g h %g field_add %d pane %d dx %d\n",
                   widget, item, load<uint32_t>(at(item, kItemClass)) - kGuestLibraryBase,
                   load<int32_t>(at(item, kItemId)), x, y, w, h, s.field_setup, s.battle_setup, m);
  // Every 1.1.3 battle set-up routine raises the one set-up depth, which
  // places items as the target-cursor scope does: down by the y margin,
  // left-half items to the left.
  LayoutScopes scopes{};
  // These depths are above zero only while a scope routine is running, so the same item can be
  // placed differently depending on which routine adds it.
  scopes.battle_menu = s.battle_menu;
  scopes.target_cursor = s.battle_setup;
  scopes.world_map = s.world_map;
  scopes.field_setup = s.field_setup;
  ItemPlacement p{};
  // On false the item keeps its place and gets no resync record.
  if (!enh_item_place(scopes, m, r, n, x, y, w, h, &p)) return kJitHookRunOriginal;
  cui_store<float>(at(item, kItemX), p.x);
  cui_store<float>(at(item, kItemY), p.y);
  cui_store<float>(at(item, kItemW), p.w);
  // The height is not written back. The record keeps how x and y were moved, so it belongs after
  // the new values are stored.
  enh_resync_item_add_113(item, p.x_mode, p.y_factor);
  return kJitHookRunOriginal;
}

// ---- Rows ----------------------------------------------------------------------------------------

constexpr EnhHookRow113 gated(uint32_t offset, const char* name, EnhGatedFn113 fn) {
  // The function goes in the gated slot and receives no user value, hence the fixed 0.
  return EnhHookRow113{offset, false, true, false, name, nullptr, nullptr, fn, 0};
}
// For handlers that must also run when the gate is closed. They check widescreen themselves where
// they need it, and can take a value such as a stack offset.
constexpr EnhHookRow113 own(uint32_t offset, const char* name, JitHookFn fn, uint64_t value = 0) {
  return EnhHookRow113{offset, false, false, false, name, fn, nullptr, nullptr, value};
}

constexpr const char* kTranslateOff = "battle MenuWidget::Draw call: translate off(ws)";
constexpr const char* kTranslateOn = "battle MenuWidget::Draw return: translate on(ws)";
constexpr const char* kWorldMapTouch = "ExecWorldMap touch(ws)";

constexpr EnhHookRow113 kAddItemRows[] = {
    own(0xE9438, "MenuWidget::AddItem(ws)", add_item),
};

// The number in each scope<I> must be the kScopes row with the same offset, or the wrong routine
// would be run. In the translate pairs the second offset is the first plus 4, the size of a 32-bit
// Thumb call, so it is where that call returns. The number at the end of a touch row is the stack
// offset of x at that point, which differs as the game's code goes on.
constexpr EnhHookRow113 kBattleRows[] = {
    gated(0x80FCC, "DrawBtlBg+DrawImageEx(ws)", battle_background),
    gated(0x7F8E8, "BattleClass::BattleSceneDraw(ws)", scope<0>),
    gated(0x7DE68, "BattleClass::BattleSceneInit(ws)", scope<1>),
    gated(0x8BD48, "BattleClass::SetBtlPlayerCommand(ws)", scope<2>),
    gated(0x8E6A4, "BattleClass::InitTargetCursor(ws)", scope<3>),
    gated(0xC2C10, "GameClass::DrawWindow(ws)", battle_window),
    gated(0x7F00E, "BattleMain+586.0 a(ws)", position_float),
    gated(0x7EFB8, "BattleMain+480.0 a(ws)", position_float),
    gated(0x7F09C, "BattleMain+586.0 b(ws)", position_r3),
    gated(0x7EFFA, "BattleMain+480.0 b(ws)", position_r3),
    gated(0x7FCC4, "BattleDraw+BottomMsgDraw push(ws)", drawer_push),
    gated(0x7FD28, "BattleDraw+windows push(ws)", drawer_push),
    gated(0x7FCD0, "BattleDraw+MenuWidget::Draw pop(ws)", drawer_pop),
    gated(0x7FCDC, "BattleDraw: after the drawer draw, canvas clip back(ws)", drawer_clip_back),
    gated(0x8273C, kTranslateOff, widget_translate_off),
    gated(0x82740, kTranslateOn, widget_translate_on),
    gated(0x8E17C, kTranslateOff, widget_translate_off),
    gated(0x8E180, kTranslateOn, widget_translate_on),
    gated(0x8E1D6, kTranslateOff, widget_translate_off),
    gated(0x8E1DA, kTranslateOn, widget_translate_on),
    gated(0x8E246, kTranslateOff, widget_translate_off),
    gated(0x8E24A, kTranslateOn, widget_translate_on),
    gated(0x8E2CA, kTranslateOff, widget_translate_off),
    gated(0x8E2CE, kTranslateOn, widget_translate_on),
    gated(0x8DFE2, kTranslateOff, widget_translate_off),
    gated(0x8DFE6, kTranslateOn, widget_translate_on),
    gated(0x8A470, "BattleClass::StartBattleMenuSkill(ws)", scope<4>),
    gated(0x8AFBC, "BattleClass::StartBattleMenuEquipChange(ws)", scope<5>),
    own(0x7BE7E, "KelTouchPanel::SetTouchRect(ws)", touch_rect),
    gated(0x917AC, "SetBtlEnemyParam(ws)", enemy_param),
    gated(0x7ECB6, "InitBtl+InitBtlStatus(ws)", enemy_init),
    gated(0x87300, "BattleScriptExec mode 3(ws)", script_mode3),
    gated(0x864D8, "BattleScriptExec mode 2(ws)", script_mode2),
    gated(0x8EECC, "DrawTargetCursor(ws)", target_cursor),
    gated(0xDEE70, "MenuClass::AddWidget(ws)", add_widget),
    gated(0xDC5D8, "MenuClass::MoveSlide(ws)", move_slide),
    gated(0xC74C8, "GameClass::DrawLayoutData(ws)", layout_coordinate),
    gated(0xE5F6E, "DrawWorldMap+SetScissor(ws)", world_map_scissor),
    gated(0xE5F76, "DrawWorldMap+PushMatrix(ws)", world_map_push),
    gated(0xE66A2, "DrawWorldMap+ResetScissor(ws)", world_map_pop),
    gated(0xE66CC, "DrawWorldMap+DrawWindow(ws)", world_map_panel),
    gated(0xE66D0, "DrawWorldMap+after DrawWindow(ws)", world_map_panel_done),
    gated(0xE678A, "DrawPlayerIconList(ws)", world_map_icons),
    gated(0xDC844, "CalcPlayerIconTapIndex+SetTouchRect(ws)", world_map_icon_tap),
    own(0xDB8B0, kWorldMapTouch, world_map_touch, 136),
    own(0xDB8DA, kWorldMapTouch, world_map_touch, 128),
    own(0xDB982, kWorldMapTouch, world_map_touch, 136),
    own(0xDBD14, kWorldMapTouch, world_map_touch, 128),
    own(0xDBD2E, kWorldMapTouch, world_map_touch, 120),
    own(0xDBD5C, kWorldMapTouch, world_map_touch, 104),
    own(0xDBD72, kWorldMapTouch, world_map_touch, 96),
    gated(0xD43E0, "MenuClass::SetWorldMapParam(ws)", scope<6>),
    gated(0xE7CD8, "MenuClass::CreateWorldMapPlaceList(ws)", scope<7>),
};

}  // namespace

// Both spans refer to constant arrays with static storage, so callers may keep them.
std::span<const EnhHookRow113> enh_additem_rows_113() { return kAddItemRows; }
std::span<const EnhHookRow113> enh_battle_rows_113() { return kBattleRows; }

const EnhBattle113& enh_battle_state_113() { return g; }

#if TRX_TEST_HOOKS
// Clears only this file's state: depth counters and enemy data in g_wide113 stay, and a matrix
// still pushed is not popped.
void enh_battle_reset_for_tests_113() { g = EnhBattle113{}; }
#endif

/*
 * Keeps the widescreen record g_wide113 and moves objects the game has already placed when the
 * frame's margins change. enh_frame_113 drives it: it derives the canvas, compares the margins
 * with those of the frame before and, on a difference, replays the recorded items, values and
 * enemies before it updates the text layout. The add functions fill two of those lists and note
 * the margins in force, so a replay can work from the difference. Replays check that game memory
 * still holds what was recorded and pass over or drop what no longer matches. The remaining
 * functions install hook rows and call game functions with arguments packed into 32-bit words.
 */
#include "engine113/wide113.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine113/cui113.h"
#include "engine113/guest_memory.h"
#include "engine113/log113.h"
#include "engine113/padui_hooks113.h"
#include "engine113/padui_scene113.h"
#include "engine113/textfit113.h"
#include "enhance/ctrlui_state.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "runtime/arith.h"
#include "runtime/canvas_mode.h"
#include "runtime/log.h"

WideState113 g_wide113;

namespace {

constexpr uint32_t kItemClass = 0x00, kItemId = 0x04, kItemX = 0x1C, kItemY = 0x20, kItemWidth = 0x24,
                   kItemHeight = 0x28;
// BattleClass: the fighter slots, the no-shift flags, the formation.
constexpr uint32_t kFighters = 0x180, kFighterSize = 0x780, kFighterActive = 0x00, kFighterKind = 0x10,
                   kFighterX = 0x5EC, kFighterSprite = 0x5F8;
// Three f32 fields of a fighter's sprite that resync_enemies moves by the same distance as the
// fighter's own x.
constexpr uint32_t kSpriteX[] = {0x10, 0x1C, 0x98};
constexpr uint32_t kNoShiftFlags = 0x7390, kEnemyCount = 0x6304, kEnemyList = 0x6308;

// Guest calls take 32-bit words, so a float travels as its bit pattern and not as a converted
// number.
uint32_t f2u(float v) { return std::bit_cast<uint32_t>(v); }

// "A:B" as sscanf's "%d:%d" reads it (blanks and a sign before each number,
// anything after B), a number outside the int range counting as unread.
bool read_int(const char*& p, int* out) {
  char* end = nullptr;
  // strtol leaves errno alone on success, so an old ERANGE would reject a good number. The
  // explicit int limits below matter where long is wider than int.
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  p = end;
  return true;
}
bool read_ratio(const char* text, int* a, int* b) {
  const char* p = text;
  // No blank is skipped before the colon: "16: 9" reads as 16 and 9, while "16 :9" fails. On
  // failure a may already be written, so callers use both numbers only on true.
  if (!read_int(p, a) || *p != ':') return false;
  ++p;
  return read_int(p, b);
}

// Rounds an odd number up to the next even one: 433 gives 434, 432 stays.
int32_t even_up(int32_t v) { return v + (v & 1); }

// The frame's resyncs for new margins (x m, full x r, y n) in a scene.
void resync_items(WideState113& w, int m, int r, int n, int scene) {
  const bool look = ctrlui_active() == 1;
  int moved = 0;
  for (int i = 0; i < w.items_taken; ++i) {
    WideItem113& e = w.items[i];
    if (e.item == 0) continue;
    // An item of another scene is forgotten, not moved. Clearing the place leaves items_taken as
    // it is, because later places are still in use.
    if (e.scene != scene) {
      e = WideItem113{};
      continue;
    }
    const uint64_t at = e.item;
    // The address may hold another object by now, so class word and id must still match. A
    // full-width item must also have exactly the width last recorded, since the resync overwrites
    // it.
    if (cui_load<uint32_t>(at + kItemClass) != e.class_word || cui_load<int32_t>(at + kItemId) != e.id ||
        (e.kind == 1 && cui_load<float>(at + kItemWidth) != e.width)) {
      if (w.enh_log) log_printf_113("enh: resync drop %#x id %d\n", e.item, e.id);
      e = WideItem113{};
      continue;
    }
    // While the look is active, items recorded inside the player command are not moved. Their
    // margins are still updated below, so a later resync counts only from this one.
    if (e.command_depth <= 0 || !look) {
      // Only the change is applied: from margin 40 to 60 dx is 20, so kind 0 at x 500 goes to 520
      // and kind 2 at 500 goes to 480.
      const float dx = static_cast<float>(m - e.x_margin);
      const float x = cui_load<float>(at + kItemX);
      if (e.kind == 0) {
        cui_store<float>(at + kItemX, x + dx);
      } else if (e.kind == 2) {
        cui_store<float>(at + kItemX, x - dx);
      } else if (e.kind == 1) {
        // Set outright and not by a difference: r = 107 gives x -107 and width 854. The width is
        // kept in the entry so that the next identity check passes.
        e.width = static_cast<float>(2 * r + 640);
        cui_store<float>(at + kItemX, static_cast<float>(-r));
        cui_store<float>(at + kItemWidth, e.width);
      }
      const float dy = static_cast<float>((n - e.y_margin) * e.y_factor);
      cui_store<float>(at + kItemY, cui_load<float>(at + kItemY) + dy);
      ++moved;
    }
    e.x_margin = m;
    e.y_margin = n;
  }
  if (w.enh_log) log_printf_113("enh: resync dx %d dy %d: %d items\n", m, n, moved);
}

void resync_values(WideState113& w, int m, int n) {
  for (int i = 0; i < w.values_taken; ++i) {
    WideValue113& v = w.values[i];
    if (v.address == 0) continue;
    // The game has written its own number since, so the entry is given up and that number stays.
    if (cui_load<int32_t>(v.address) != v.written) {
      v.address = 0;
      continue;
    }
    // Computed from the base each time, so repeated changes don't add up: base 100 with factor -1
    // gives 60 at margin 40 and 40 at margin 60.
    v.written = arm::add(v.base, arm::mul(v.factor, v.axis == 1 ? n : m));  // game values: wrapping
    cui_store<int32_t>(v.address, v.written);
  }
}

void resync_enemies(WideState113& w, int r, int scene) {
  WideEnemy113& e = w.enemy;
  if (e.battle == 0 || e.formation == 0) return;
  if (scene != e.scene) {
    e = WideEnemy113{};
    return;
  }
  const int32_t s = enh_enemy_shift_113(e.formation, r);
  if (s == e.shift) return;
  // A larger shift moves enemies left: from 20 to 30 d is 10, and each matching slot's x drops by
  // 10.
  const int32_t d = s - e.shift;
  int moved = 0;
  for (int i = 0; i < kWideFighters113; ++i) {
    const uint64_t slot = uint64_t{e.battle} + kFighters + kFighterSize * static_cast<uint64_t>(i);
    // Only active slots of kind 1 still standing at the recorded x are moved; a fighter the game
    // has moved since keeps its place.
    if (cui_load<int32_t>(slot + kFighterKind) != 1 || cui_load<uint8_t>(slot + kFighterActive) == 0 ||
        cui_load<int32_t>(slot + kFighterX) != e.x[i])
      continue;
    e.x[i] = arm::sub(e.x[i], d);
    cui_store<int32_t>(slot + kFighterX, e.x[i]);
    if (const uint32_t sprite = cui_load<uint32_t>(slot + kFighterSprite); sprite != 0)
      for (uint32_t f : kSpriteX)
        cui_store<float>(uint64_t{sprite} + f, cui_load<float>(uint64_t{sprite} + f) - static_cast<float>(d));
    ++moved;
  }
  // No slot matched, so the record no longer describes this battle and is dropped.
  if (moved == 0) {
    e = WideEnemy113{};
    return;
  }
  e.shift = e.script_shift = s;
  if (w.enh_log) log_printf_113("enh: enemy resync s %d (%+d), %d slots\n", s, -d, moved);
}

}  // namespace

void enh_widescreen_set_113(float aspect) {
  WideState113& w = g_wide113;
  if (!w.aspect_taken) {
    w.aspect_taken = true;
    w.stored_aspect = aspect;
  } else if (aspect != w.stored_aspect) {
    log_printf_113("widescreen: the change applies after a restart\n");
  }
  // Before the hooks are installed the aspect is only stored; whoever sets hooks_installed has to
  // parse afterwards for it to count.
  if (w.hooks_installed) enh_widescreen_parse_113();
}

void enh_turn_marker_set_113(int value) { g_wide113.turn_marker = value; }

void enh_widescreen_parse_113() {
  WideState113& w = g_wide113;
  // Declared out here because text may point into it until the log line at the end.
  char made[32];
  const char* text = std::getenv("TRX113_WIDESCREEN");
  // An empty variable counts as unset; otherwise it wins over the stored aspect.
  if (text == nullptr || *text == '\0') {
    if (w.stored_aspect == 0.0f) {
      // A stored 0 still turns widescreen on, as "pixel", when pixel scaling is set or the field
      // zoom is above 1.
      text = gl_scaling_is_pixel() != 0 || gl_field_zoom() > 1.0f ? "pixel" : "off";
    } else if (w.stored_aspect < 0.0f) {
      text = "fit";
    } else {
      // The aspect becomes a ratio in thousandths, rounded: 1.77778 gives "1778:1000", read back
      // below as 1.778.
      std::snprintf(made, sizeof made, "%d:%d", static_cast<int>(w.stored_aspect * 1000.0f + 0.5f), 1000);
      text = made;
    }
  }
  bool on = false;
  int a = 0, b = 0;
  if (std::strcmp(text, "off") == 0) {
    on = false;
  } else if (std::strcmp(text, "fit") == 0) {
    on = true;
    w.effective_aspect = -1.0f;
  } else if (std::strcmp(text, "pixel") == 0) {
    on = true;
    // Both numbers must be positive: a zero b would divide by zero, and "-1:1" would give -1,
    // which means fit.
    w.effective_aspect = 0.0f;
  } else if (read_ratio(text, &a, &b) && a > 0 && b > 0) {
    on = true;
    w.effective_aspect = static_cast<float>(a) / static_cast<float>(b);
  } else {
    log_printf_113("TRX113_WIDESCREEN=%s: not off|fit|A:B, widescreen off\n", text);
  }
  if (on != w.widescreen_on || w.enh_log) log_printf_113("widescreen: %s\n", text);
  w.widescreen_on = on;
}

void enh_canvas_update_113() {
  WideState113& w = g_wide113;
  // Reset before the early return, so that switching widescreen off keeps nothing of the previous
  // frame's canvas.
  enh_wide_canvas_store(w, WideCanvas{});
  w.x_factor = w.y_factor = 1.0f;
  w.canvas_height_even = 0;
  if (!w.widescreen_on) return;
  int dw = 0, dh = 0;
  gpu_drawable_size(&dw, &dh);
  // The canvas mode is read once and kept; -1 marks it as unread.
  if (w.pixel_canvas < 0) {
    const CanvasPixelMode mode = canvas_pixel_mode();
    w.pixel_canvas = mode.on ? 1 : 0;
    w.pixel_canvas_start = mode.on ? mode.start_frame : 0;
  }
  const bool pixel = gl_scaling_is_pixel() != 0 ||
                     (w.pixel_canvas == 1 && static_cast<int64_t>(ctrlui_frame_count_113()) >= w.pixel_canvas_start);
  const WideCanvas c = enh_wide_canvas_rule(pixel, w.effective_aspect, dw, dh);
  enh_wide_canvas_store(w, c);
  if (w.canvas_height > 0.0f) {
    // The 0.01 absorbs rounding noise: 432.005 gives 432, where a plain ceil would give 433 and
    // then 434. A real fraction still rounds up, 432.5 to 434.
    w.canvas_height_even =
        w.canvas_height > 384.0f ? even_up(static_cast<int32_t>(std::ceil(w.canvas_height - 0.01f))) : 0;
    gl_set_frame_widen_y(w.canvas_height / 384.0f);
  }
  if (w.canvas_width > 640) gl_set_frame_widen_x(w.canvas_width_exact / 640.0f);
}

void enh_frame_113() {
  WideState113& w = g_wide113;
  static bool noticed = false;
  if (!noticed) {
    noticed = true;
    log_test_hook_ignored("TRX113_TEST_FIELD");
  }
  // Must come first, as the margins read next are taken from the canvas it stores.
  enh_canvas_update_113();
  const int m = enh_margin_x_113(), r = enh_full_margin_x_113(), n = enh_margin_y_113();
  // last_x is -1 until a first frame has run, so that frame only notes its margins and moves
  // nothing.
  if (w.last_x >= 0 && (m != w.last_x || r != w.last_full || n != w.last_y)) {
    const int scene = enh_scene_113();
    resync_items(w, m, r, n, scene);
    resync_values(w, m, n);
    resync_enemies(w, r, scene);
    ctrlui_flip_flags_arm();
  }
  w.last_x = m;
  w.last_full = r;
  w.last_y = n;
  const int layout_x = w.widescreen_on ? m : 0;
  textfit_save_layout_113(ctrlui_save_layout_on() != 0);
  textfit_menu_row_patch_113();
  textfit_save_info_layout_113();
  textfit_cmd_window_update_113(layout_x, ctrlui_active() == 1);
}

int enh_enemy_shift_113(uint32_t battle, int full_margin) {
  if (full_margin <= 0 || battle == 0) return 0;
  if ((cui_load<uint8_t>(uint64_t{battle} + kNoShiftFlags) & 4) != 0) return 0;
  // Capped at 8, the size of entries. Each list entry is 16 bytes, of which the words at +0, +4
  // and +12 are used.
  const int32_t count = std::min(cui_load<int32_t>(uint64_t{battle} + kEnemyCount), 8);
  if (count <= 0) return 0;
  WideAppearEntry entries[8];
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t e = uint64_t{battle} + kEnemyList + 16 * static_cast<uint64_t>(i);
    entries[i] = {cui_load<int32_t>(e), cui_load<int32_t>(e + 4), cui_load<int32_t>(e + 12)};
  }
  return enh_enemy_shift_rule(entries, count, full_margin);
}

int enh_margin_x_113() { return enh_wide_margin_x(g_wide113); }
int enh_full_margin_x_113() { return enh_wide_full_margin_x(g_wide113); }
int enh_margin_y_113() { return enh_wide_margin_y(g_wide113); }

int enh_scene_113() {
  if (g_wide113.battle_scene_init > 0) return 4;
  return padui_game_scene_113();
}

void enh_resync_item_add_113(uint32_t item, int32_t kind, int32_t y_factor) {
  WideState113& w = g_wide113;
  WideItem113* e = nullptr;
  for (int i = 0; i < w.items_taken && e == nullptr; ++i)
    if (w.items[i].item == item) e = &w.items[i];
  if (e == nullptr) {
    if (w.items_taken < kWideItems113) {
      e = &w.items[w.items_taken++];
    } else {
      // With the list full, places are overwritten in turn from 0 to 255 and then from 0 again,
      // and the entry there is no longer resynced.
      e = &w.items[w.item_rotor];
      w.item_rotor = (w.item_rotor + 1) % kWideItems113;
    }
  }
  e->item = item;
  e->class_word = cui_load<uint32_t>(uint64_t{item} + kItemClass);
  e->id = cui_load<int32_t>(uint64_t{item} + kItemId);
  e->kind = kind;
  e->y_factor = y_factor;
  e->x_margin = enh_margin_x_113();
  e->y_margin = enh_margin_y_113();
  e->command_depth = w.player_command;
  e->scene = enh_scene_113();
  // Read from the item now, so a full-width item needs its final width before this call, or the
  // next resync drops it.
  e->width = cui_load<float>(uint64_t{item} + kItemWidth);
  e->height = cui_load<float>(uint64_t{item} + kItemHeight);
}

void enh_resync_item_drop_113(uint32_t item) {
  WideState113& w = g_wide113;
  if (item == 0) return;
  for (int i = 0; i < w.items_taken; ++i)
    if (w.items[i].item == item) w.items[i] = WideItem113{};
}

// Only records: written must equal what the address holds at the next resync, or the entry is
// dropped there.
void enh_resync_value_add_113(uint32_t address, int32_t base, int32_t factor, int32_t written, uint32_t axis) {
  WideState113& w = g_wide113;
  if (address == 0) return;
  WideValue113* e = nullptr;
  for (int i = 0; i < w.values_taken && e == nullptr; ++i)
    if (w.values[i].address == address) e = &w.values[i];
  if (e == nullptr) e = w.values_taken < kWideValues113 ? &w.values[w.values_taken++] : &w.values[0];
  *e = WideValue113{address, base, factor, written, axis};
}

int enh_ws_gate_113(GuestContext113* ctx, uint32_t address, uint64_t handler) {
  if (!g_wide113.widescreen_on || handler == 0) return kJitHookRunOriginal;
  // The hook's 64-bit value carries the handler's function pointer, put there by
  // enh_hook_row_install_113.
  return reinterpret_cast<EnhGatedFn113>(handler)(ctx, address);
}

void enh_hook_row_install_113(const EnhHookRow113& row) {
  const uint32_t address = kGuestLibraryBase + row.offset;
  if (!jit_code_readable(address)) {
    log_printf_113("enh: %s at %#x lies outside the library's code; not hooked\n", row.name, row.offset);
    return;
  }
  // pre is tested before gated, and log_only isn't looked at here, so the caller has to filter
  // those rows. A gated row's own value goes unused, as the handler takes its slot.
  if (row.pre) {
    jit_hook_pre(address, row.pre_fn, row.value, row.name);
  } else if (row.gated) {
    jit_hook_replace(address, enh_ws_gate_113, reinterpret_cast<uint64_t>(row.gated_fn), row.name);
  } else {
    jit_hook_replace(address, row.replace_fn, row.value, row.name);
  }
}

uint32_t enh_call_whole_113(GuestContext113* ctx, uint32_t address, int argc) {
  uint32_t words[16] = {ctx->r[0], ctx->r[1], ctx->r[2], ctx->r[3]};
  const int n = argc < 0 ? 0 : (argc > 16 ? 16 : argc);
  // Arguments from the fifth on lie on the stack: argc 6 reads sp+0 and sp+4. r13 must therefore
  // still be what it was at the function's entry.
  for (int i = 4; i < n; ++i) words[i] = cui_load<uint32_t>(uint64_t{ctx->r[13]} + 4u * static_cast<uint32_t>(i - 4));
  const uint32_t result = static_cast<uint32_t>(guest_call_113(ctx, address | 1u, static_cast<uint32_t>(n), words));
  ctx->r[0] = result;
  return result;
}

void enh_push_matrix_113(GuestContext113* ctx, uint32_t graphics) {
  guest_call_113(ctx, kGamePushMatrix113, {graphics});
}
void enh_pop_matrix_113(GuestContext113* ctx, uint32_t graphics) { guest_call_113(ctx, kGamePopMatrix113, {graphics}); }

void enh_translate_113(GuestContext113* ctx, uint32_t graphics, float x, float y, float z) {
  guest_call_113(ctx, kGameTranslate113, {graphics, f2u(x), f2u(y), f2u(z)});
}

void enh_scale_113(GuestContext113* ctx, uint32_t graphics, float x, float y) {
  guest_call_113(ctx, kGameScale113, {graphics, f2u(x), f2u(y), f2u(1.0f), f2u(1.0f)});
}

void enh_fill_rect_113(GuestContext113* ctx, uint32_t graphics, int x, int y, int w, int h) {
  guest_call_113(ctx, kGameFillRect4_113,
                 {graphics, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                  static_cast<uint32_t>(h)});
}

void enh_fill_rect8_113(GuestContext113* ctx, uint32_t graphics, int x, int y, int w, int h, uint32_t top_left,
                        uint32_t top_right, uint32_t bottom_left, uint32_t bottom_right) {
  guest_call_113(ctx, kGameFillRect8_113,
                 {graphics, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                  static_cast<uint32_t>(h), top_left, top_right, bottom_left, bottom_right});
}

#if TRX_TEST_HOOKS
// Also clears aspect_taken, so the next enh_widescreen_set_113 counts as the first call again.
void enh_wide_reset_for_tests_113() { g_wide113 = WideState113{}; }
#endif

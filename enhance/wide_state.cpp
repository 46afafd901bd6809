/*
 * Works out how much wider or taller than 640 x 384 the picture is, and keeps game objects in step
 * when that changes. A window size becomes a canvas, the stored canvas yields the margins, and the
 * margins feed the layout rules and the enemy shift. Places already shifted are recorded in the
 * state together with the margins used; the replay compares new margins with the last ones and
 * moves what still matches its record. Records hold raw guest addresses, so an entry must be
 * dropped before its memory goes away.
 */
#include "enhance/wide_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "enhance/langpack.h"
#include "render/layout.h"
#include "runtime/canvas_mode.h"
#include "runtime/hook_switches.h"
#include "runtime/log.h"

WideState g_wide;

namespace {
// Guest addresses are host addresses.
template <typename T>
T peek(uint64_t address) {
  // Copying through memcpy avoids alignment and aliasing trouble; the address itself is not
  // checked, so callers test for 0 first.
  T v;
  std::memcpy(&v, reinterpret_cast<const void*>(address), sizeof v);
  return v;
}
template <typename T>
void poke(uint64_t address, T v) {
  std::memcpy(reinterpret_cast<void*>(address), &v, sizeof v);
}

int32_t even_down(int32_t v) { return v & ~1; }
int32_t ceil_int(float v) { return static_cast<int32_t>(std::ceil(v)); }

// MenuItem rectangle floats.
constexpr uint64_t kItemId = 0x8, kItemX = 0x28, kItemY = 0x2c, kItemW = 0x30;
// BattleClass and BTLACT fields.
constexpr uint64_t kAppearCount = 0x6cec, kAppearList = 0x6cf0, kNoShiftFlags = 0x7de8;
constexpr uint64_t kBattlers = 0x1a8, kBattlerSize = 2112, kSide = 0x14, kBaseX = 0x63c, kDrawing = 0x648;
constexpr uint64_t kDrawingX[] = {0x1c, 0x28, 0xb8};
}  // namespace

void enh_turn_marker_set(int setting) {
  g_wide.turn_marker = setting;
  // Zero does not turn the switch off here, because other features share it; enh_hooks_on_update
  // decides that from all of them.
  if (setting != 0) guest_hook_switch_set(kHookSwitchEnhance, true);
}

void enh_widescreen_set(float aspect) {
  WideState& w = g_wide;
  w.aspect = aspect;
  w.verbose = std::getenv("TRX_ENH_LOG") != nullptr;
  // Runs after the aspect is stored, since the switch is computed from it.
  enh_hooks_on_update();
  log_printf("widescreen: %s\n", aspect == 0.0f ? "off" : aspect < 0.0f ? "fit window" : "on");
}

void enh_hooks_on_update() {
  const WideState& w = g_wide;
  const bool on = w.aspect != 0.0f || gl_scaling_is_pixel() != 0 || gl_field_zoom() > 1.0f || w.turn_marker != 0 ||
                  langpack_active() || w.message_shift;
  guest_hook_switch_set(kHookSwitchEnhance, on);
}

WideCanvas enh_wide_canvas(float aspect, int width, int height) {
  if (width <= 0 || height <= 0) return WideCanvas{};
  return enh_wide_canvas_rule(gl_scaling_is_pixel() != 0 || canvas_pixel_in_force(), aspect, width, height);
}

WideCanvas enh_wide_canvas_rule(bool pixel, float aspect, int width, int height) {
  WideCanvas c;
  if (width <= 0 || height <= 0) return c;
  // The largest whole scale at which the picture fits. Below 2 the pixel rule is skipped and the
  // aspect rule further down applies, as for a 1280 x 720 window, where k is 1.
  const int k = std::min(width / 640, height / 384);
  if (pixel && k >= 2) {
    const float exact = static_cast<float>(width) / static_cast<float>(k);
    const float tall = static_cast<float>(height) / static_cast<float>(k);
    if (exact > 640.5f) {
      c.exact = exact;
      // Rounded up to an even width that covers the exact one; the 0.01 keeps float noise from
      // adding two columns. A 1920 x 1080 window has k 2, exact 960 and tall 540, and gives width
      // 960.
      c.width = even_down(ceil_int(exact - 0.01f) + 1);
    }
    if (tall > 384.5f) c.height = tall;
    return c;
  }
  if (aspect == 0.0f) return c;
  const float r = static_cast<float>(width) / static_cast<float>(height);
  // A negative aspect takes the window's own ratio; a positive one is a ceiling, so the canvas is
  // never wider than the window.
  const float a = aspect < 0.0f ? r : std::min(aspect, r);
  const float w = a * 384.0f;
  const int32_t whole = even_down(static_cast<int32_t>(w + 0.01f));
  if (whole > 640) {
    // At 1280 x 720 and a 16:9 aspect, w is 682.67: whole is 682, the width becomes 684 and exact
    // stays 682.67.
    c.width = std::min(1536, even_down(ceil_int(w - 0.01f) + 1));
    c.exact = std::min(1536.0f, w);
  } else if (whole < 640) {
    // A window narrower than the picture gets extra height instead: 640 x 480 gives 640 / 1.333 =
    // 480 rows.
    const float tall = std::min(768.0f, 640.0f / r);
    if (tall > 384.0f) c.height = tall;
  }
  return c;
}

void enh_wide_canvas_store(WideCanvasState& w, const WideCanvas& c) {
  w.canvas_height = c.height > 0.0f ? c.height : 0.0f;
  if (c.width > 640) {
    w.canvas_width = c.width;
    w.canvas_width_exact = c.exact;
  } else {
    // Zero stands for an unwidened canvas, which the margin functions test for; both width fields
    // change together.
    w.canvas_width = 0;
    w.canvas_width_exact = 0.0f;
  }
}

int enh_wide_full_margin_x(const WideCanvasState& w) {
  if (w.canvas_width == 0 || !(w.canvas_width_exact > 640.0f)) return 0;
  // Rounded up so that a partly visible column is covered: 682.67 gives 21.33, hence 22.
  return ceil_int((w.canvas_width_exact - 640.0f) / 2.0f);
}

int enh_wide_margin_y(const WideCanvasState& w) {
  return w.canvas_height > 384.0f ? ceil_int((w.canvas_height - 384.0f) / 2.0f) : 0;
}

int enh_wide_margin_x(const WideCanvasState& w) {
  // The cap is a 16:9 picture over the full height, y margins included. At exact 896 and no extra
  // height the full margin is 128 but this one is 22; with 540 rows the cap rises to 160.
  const float h16 = static_cast<float>(384 + 2 * enh_wide_margin_y(w));
  const float w16 = h16 * 16.0f / 9.0f;
  const int m16 = w16 > 640.0f ? ceil_int((w16 - 640.0f) / 2.0f) : 0;
  return std::min(enh_wide_full_margin_x(w), m16);
}

int enh_wide_margin_x() { return enh_wide_margin_x(g_wide); }
int enh_wide_margin_y() { return enh_wide_margin_y(g_wide); }
bool enh_wide_margin_capped() { return enh_wide_margin_x(g_wide) < enh_wide_full_margin_x(g_wide); }
bool enh_widetext_active() {
  log_test_hook_ignored("TRX_NO_WIDETEXT");
  return enh_wide_margin_x(g_wide) > 0;
}

int enh_enemy_shift_rule(const WideAppearEntry* entries, int count, int margin) {
  if (margin <= 0) return 0;
  static constexpr int32_t kNarrowKinds[] = {48, 94, 294, 295, 296, 297, 298, 401, 426, 434, 464, 558, 559, 579, 627};
  bool any = false, any_clear = false;
  int32_t least = 0, least_clear = 0;
  for (int i = 0; i < count; ++i) {
    const WideAppearEntry& e = entries[i];
    if (e.kind == 0) continue;
    int32_t x = e.x;
    if (std::find(std::begin(kNarrowKinds), std::end(kNarrowKinds), e.kind) != std::end(kNarrowKinds)) x -= 8;
    if (!any || x < least) least = x;
    any = true;
    if ((e.flags & 1) == 0) {
      if (!any_clear || x < least_clear) least_clear = x;
      any_clear = true;
    }
  }
  if (!any) return 0;
  // Entries with flag bit 0 clear decide the leftmost x; the flagged ones count only when there
  // are no others.
  const int32_t g = any_clear ? least_clear : least;
  // With margin 22, a leftmost x of 30 shifts by 44, 60 is held at 62, and -20 gives 0.
  return std::max(0, std::min(g + margin - 8, margin + 40));
}

int enh_enemy_shift(uint64_t battle, int margin) {
  if (margin <= 0 || battle == 0) return 0;
  if ((peek<uint8_t>(battle + kNoShiftFlags) & 4) != 0) return 0;
  // The count comes from game memory, so it is clamped to the size of the local array.
  const int32_t count = std::min(peek<int32_t>(battle + kAppearCount), 8);
  if (count <= 0) return 0;
  WideAppearEntry entries[8];
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t e = battle + kAppearList + 16 * static_cast<uint64_t>(i);
    entries[i] = {peek<int32_t>(e), peek<int32_t>(e + 4), peek<int32_t>(e + 12)};
  }
  return enh_enemy_shift_rule(entries, count, margin);
}

namespace {
// The entry of a list for a key: the one that has it, else a free one, else
// the oldest (a rotating index).
template <typename E, size_t N>
E* slot_for(E (&list)[N], uint64_t E::*key, uint64_t k, int32_t& next) {
  // An existing record must be found before a free slot is taken: two records of one item would
  // move it twice at each change. Key 0 marks a free slot, which is why callers turn it away.
  for (E& e : list)
    if (e.*key == k) return &e;
  for (E& e : list)
    if (e.*key == 0) return &e;
  E* oldest = &list[next];
  next = (next + 1) % static_cast<int32_t>(N);
  return oldest;
}
}  // namespace

void enh_resync_value_add(WideState& w, uint64_t pointer, int32_t unshifted, int32_t factor, int32_t written,
                          int32_t axis) {
  if (pointer == 0) return;
  *slot_for(w.values, &WideResyncValue::pointer, pointer, w.value_next) = {pointer, unshifted, factor, written, axis};
}

void enh_resync_item_add(WideState& w, uint64_t item, int32_t x_mode, int32_t y_factor, float x, float y, float width,
                         float height, float new_x, float new_width, int32_t scene) {
  if (item == 0) return;
  WideResyncItem* slot = slot_for(w.items, &WideResyncItem::item, item, w.item_next);
  const int32_t ym = enh_wide_margin_y(w);
  WideResyncItem e;
  e.item = item;
  // The first word and the id identify the item, so the replay can tell when its memory has been
  // reused.
  e.first_word = peek<uint64_t>(item);
  e.id = peek<int32_t>(item + kItemId);
  e.x_mode = x_mode;
  e.y_factor = y_factor;
  e.scene = scene;
  e.in_command_build = w.in_command_build;
  e.x = x;
  e.y = y;
  e.width = width;
  e.height = height;
  e.new_x = new_x;
  e.new_width = new_width;
  e.new_y = y + static_cast<float>(ym * y_factor);
  // These margins are the baseline from which the next change is measured.
  e.x_margin = enh_wide_margin_x(w);
  e.y_margin = ym;
  *slot = e;
}

void enh_resync_item_drop(WideState& w, uint64_t item) {
  if (item == 0) return;
  for (WideResyncItem& e : w.items)
    if (e.item == item) e = WideResyncItem{};
}

namespace {
void replay_items(WideState& w, int x, int y, int full, int scene, bool look) {
  for (WideResyncItem& e : w.items) {
    if (e.item == 0) continue;
    // Tested before the item is read, so the address of an item from another scene is not
    // followed.
    if (e.scene != scene) {
      if (w.verbose) log_printf("enh: resync drop id %d: scene %d, now %d\n", e.id, e.scene, scene);
      e = WideResyncItem{};
      continue;
    }
    if (peek<uint64_t>(e.item) != e.first_word || peek<int32_t>(e.item + kItemId) != e.id ||
        (e.x_mode == 1 && peek<float>(e.item + kItemW) != e.new_width)) {
      e = WideResyncItem{};
      continue;
    }
    if (!(e.in_command_build && look)) {
      // Only the difference is added to the current position, which preserves moves the game made
      // since: a margin going from 22 to 100 adds 78, or subtracts it in mode 2.
      const float dx = static_cast<float>(x - e.x_margin);
      if (e.x_mode == 0) {
        e.new_x = peek<float>(e.item + kItemX) + dx;
        poke<float>(e.item + kItemX, e.new_x);
      } else if (e.x_mode == 2) {
        e.new_x = peek<float>(e.item + kItemX) - dx;
        poke<float>(e.item + kItemX, e.new_x);
      } else if (e.x_mode == 1) {
        e.new_x = static_cast<float>(-full);
        e.new_width = static_cast<float>(640 + 2 * full);
        poke<float>(e.item + kItemX, e.new_x);
        poke<float>(e.item + kItemW, e.new_width);
      }
      if (e.y_factor != 0) {
        e.new_y = peek<float>(e.item + kItemY) + static_cast<float>((y - e.y_margin) * e.y_factor);
        poke<float>(e.item + kItemY, e.new_y);
      }
    }
    // Updated even for an item left in place above; otherwise the next change would count this one
    // again.
    e.x_margin = x;
    e.y_margin = y;
  }
}

void replay_values(WideState& w, int x, int y) {
  for (WideResyncValue& v : w.values) {
    if (v.pointer == 0) continue;
    // A value the game has since overwritten is no longer ours to move, so its record goes.
    // Otherwise it is recomputed from the unshifted base: 100 with factor 1 goes from 122 to 140
    // as the margin goes from 22 to 40.
    if (peek<int32_t>(v.pointer) != v.written) {
      v = WideResyncValue{};
      continue;
    }
    v.written = v.unshifted + v.factor * (v.axis == 0 ? x : y);
    poke<int32_t>(v.pointer, v.written);
  }
}

void replay_enemies(WideState& w, int full, int scene) {
  WideEnemyRecord& r = w.enemy;
  if (r.battle == 0) return;
  if (r.scene != scene) {
    r = WideEnemyRecord{};
    return;
  }
  const int32_t s = enh_enemy_shift(r.battle, full);
  if (s == r.shift) return;
  // A larger shift moves enemies further left: from 44 to 62, d is 18 and a base x of 200 becomes
  // 182.
  const int32_t d = s - r.shift;
  int moved = 0;
  for (int i = 0; i < kWideBattlers; ++i) {
    const uint64_t b = r.battle + kBattlers + kBattlerSize * static_cast<uint64_t>(i);
    // Slots of another side, or whose base x the game has changed, are left alone.
    if (peek<int32_t>(b + kSide) != 1 || peek<int32_t>(b + kBaseX) != r.base_x[i]) continue;
    r.base_x[i] -= d;
    poke<int32_t>(b + kBaseX, r.base_x[i]);
    if (const uint64_t obj = peek<uint64_t>(b + kDrawing); obj != 0)
      for (uint64_t f : kDrawingX) poke<float>(obj + f, peek<float>(obj + f) - static_cast<float>(d));
    ++moved;
  }
  if (moved == 0) {
    r = WideEnemyRecord{};
    return;
  }
  r.shift = s;
  if (w.verbose) log_printf("enh: enemy resync s %d (%+d), %d slots\n", s, d, moved);
}
}  // namespace

bool enh_resync_replay(WideState& w, int x, int y, int full, int scene, bool look) {
  // The first call, with last_x still negative, just records the margins.
  const bool changed = w.last_x >= 0 && (x != w.last_x || y != w.last_y || full != w.last_full);
  if (changed) {
    replay_items(w, x, y, full, scene, look);
    replay_values(w, x, y);
    replay_enemies(w, full, scene);
  }
  w.last_x = x;
  w.last_y = y;
  w.last_full = full;
  return changed;
}

void enh_wide_reset_for_tests() { g_wide = WideState{}; }

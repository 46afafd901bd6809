// Touch zones and buttons laid out again for the controller look's smaller
// texts: the name input's two zones, the save scene's slot buttons, the
// paired zones of menu mode 13 and the config screen's option rows; each is
// put back when the look is off.
#include <algorithm>
#include <cmath>

#include "enhance/ctrlui_state.h"
#include "enhance/padui_model.h"
#include "enhance/padui_read_internal.h"

using namespace padui_internal;

namespace {

// A zone record starts with its id; x, y, w and h follow as int32 at offsets 4, 8, 12 and 16.
constexpr int kZoneCount = 32, kZoneSize = 24;
constexpr int kRowTable = 48;

struct SavedZone {
  int32_t x, y, w, h;
  uint64_t menu;
  bool set;
};
// A zone that still matches this was not moved by the game since it was written.
struct SlotCopy {
  int32_t x, y, w;
};
// ox and ow are the button's own x and width, lx and lw the last laid out ones.
struct RowButton {
  uint64_t widget;
  float ox, ow, lx, lw;
};

struct ZoneState {
  int32_t widths[4];  // 354, 355, 322, 323
  float pair_pos[2], pair_size[2];
  bool pair_set;
  SavedZone saved354;
  SlotCopy slot[2];
  RowButton rows[kRowTable];
  int count;
};
ZoneState g_z;

int32_t round_i(double v) { return int32_t(std::lround(v)); }

int width_slot(int id) {
  switch (id) {
    case 354:
      return 0;
    case 355:
      return 1;
    case 322:
      return 2;
    case 323:
      return 3;
    default:
      return -1;
  }
}

// 74 gives 59.94 and is stored as 60; widths of 0 or less keep the old value.
void store_width(int id, int width) {
  const int s = width_slot(id);
  if (s >= 0 && width > 0) g_z.widths[s] = round_i(0.81 * width);
}

// The table lies inside the game object, so game() must not be 0; padui_zone_layout checks that
// for the three functions that use this.
template <typename F>
void each_zone(int id, F f) {
  const PadUiMem mem = M();
  for (int i = 0; i < kZoneCount; ++i) {
    const uint64_t z = game() + L().zones + uint64_t(i) * kZoneSize;
    if (mem.i32(z) == id) f(z);
  }
}

int32_t zi(uint64_t z, int field) { return M().i32(z + 4 + 4 * uint64_t(field)); }
void zset(uint64_t z, int field, int32_t v) { M().put<int32_t>(z + 4 + 4 * uint64_t(field), v); }

void name_input_zones() {
  const bool active = ctrlui_active() != 0;
  const bool off = save_open() || dialog_open() || !(menu_open() && menu_mode() == 15);
  const int32_t a = g_z.widths[0], b = g_z.widths[1];
  int32_t x354 = 168, w354 = 160, x355 = 344, w355 = 128;
  // Until both widths are measured the fixed positions above stand. Widths 60 and 40 give m =
  // 348.7 - 92.5 = 256.2, so zone 354 gets x 244, width 84 and zone 355 gets x 360, width 64.
  if (a > 0 && b > 0) {
    const double m = 319.7 + 29 - (a + 29 + 20 + 36 + b) / 2.0;
    x354 = round_i(m - 12);
    w354 = round_i(a + 24.0);
    x355 = round_i(m + a + 56 - 12);
    w355 = round_i(b + 24.0);
  }
  const uint64_t menu_object = menu();
  each_zone(355, [&](uint64_t z) {
    if (!off && active) {
      zset(z, 0, x355);
      zset(z, 1, 240);
      zset(z, 2, w355);
    } else if (zi(z, 1) == 240 && zi(z, 0) != 400) {
      zset(z, 0, 400);
      zset(z, 2, 128);
    }
  });
  each_zone(354, [&](uint64_t z) {
    if (!off && active) {
      // Saved only while y is not yet 240: on the second frame the zone already holds the laid out
      // values, and saving those would lose the original.
      if (zi(z, 1) != 240) g_z.saved354 = SavedZone{zi(z, 0), zi(z, 1), zi(z, 2), zi(z, 3), menu_object, true};
      zset(z, 0, x354);
      zset(z, 1, 240);
      zset(z, 2, w354);
      zset(z, 3, 40);
    } else if (g_z.saved354.set && g_z.saved354.menu == menu_object && zi(z, 1) == 240) {
      // The original goes back only under the same menu object and only while y is still 240, so a
      // zone the game has set since is kept.
      zset(z, 0, g_z.saved354.x);
      zset(z, 1, g_z.saved354.y);
      zset(z, 2, g_z.saved354.w);
      zset(z, 3, g_z.saved354.h);
      g_z.saved354.set = false;
    }
  });
}

void save_slot_zones() {
  const int32_t a = g_z.widths[2], b = g_z.widths[3];
  int32_t xs[2] = {437, 527}, ws[2] = {90, 60};
  if (a > 0 && b > 0) {
    const double c = 507.5 + 29 - (a + 29 + 20 + 36 + b) / 2.0;
    const double X = a / 2.0 + c - 7;
    const double W = std::max(X - 481.7, 524.3 - X);
    // X is the first zone's centre and g its half width, enough to cover 481.7 to 524.3. The
    // second zone starts where the first ends. Widths 60 and 40 give X = 467 and g = 57.3, so x
    // 410, width 115 and x 525, width 96.
    const double g = std::max(a / 2.0 + 6, W);
    xs[0] = round_i(X - g);
    ws[0] = round_i(2 * g);
    xs[1] = xs[0] + ws[0];
    ws[1] = std::max(round_i(2 * ((b / 2.0 + c + a + 20 + 36 - 7) - xs[1])), b + 12);
  }
  const bool apply = save_open() && gi32(L().save_state) == 10 && ctrlui_active() != 0;
  for (int k = 0; k < 2; ++k) {
    each_zone(322 + k, [&](uint64_t z) {
      SlotCopy& s = g_z.slot[k];
      const int32_t x = zi(z, 0), w = zi(z, 2);
      const bool unchanged = x == s.x && zi(z, 1) == s.y && w == s.w;
      if (apply) {
        // The zone is taken over if it holds the rectangle last written, or if it sits at x 480
        // with width 152. Other rectangles are the game's and stay.
        if ((x != 480 && unchanged) || (x == 480 && (unchanged || w == 152))) {
          zset(z, 0, xs[k]);
          zset(z, 1, 165);
          zset(z, 2, ws[k]);
          s = SlotCopy{xs[k], 165, ws[k]};
        }
      } else if (unchanged) {
        zset(z, 0, 480);
        zset(z, 1, k == 0 ? 162 : 219);
        zset(z, 2, 152);
      }
    });
  }
}

void pair_zones() {
  const bool apply = plain_menu(13) && ctrlui_active() != 0 && g_z.pair_set;
  for (int k = 0; k < 2; ++k) {
    const int32_t base = k == 0 ? 176 : 407;
    each_zone(10000 + k, [&](uint64_t z) {
      const int32_t w = zi(z, 2);
      if (apply) {
        const int32_t nw = int32_t(std::trunc(g_z.pair_size[k] + 32.0f));
        // Width 231 is the untouched zone, nw the one already laid out. x is worked out from base
        // each time, so repeated frames do not shift it further.
        if (w == 231 || w == nw) {
          zset(z, 0, round_i(base + 115.5 + g_z.pair_pos[k] - g_z.pair_size[k] / 2.0 - 16));
          zset(z, 2, nw);
        }
      } else if (w != 231 && zi(z, 1) == 26 && zi(z, 3) == 44) {
        zset(z, 0, base);
        zset(z, 2, 231);
      }
    });
  }
}

RowButton* row_record(uint64_t widget) {
  for (int i = 0; i < g_z.count; ++i)
    if (g_z.rows[i].widget == widget) return &g_z.rows[i];
  return nullptr;
}

}  // namespace

void ctrlui_scale_widget_354(int id, int width) {
  if (id == 354 || id == 355) store_width(id, width);
}
void ctrlui_scale_widget_322(int id, int width) {
  if (id == 322 || id == 323) store_width(id, width);
}
int padui_measured_width(int id) {
  const int s = width_slot(id);
  return s < 0 ? 0 : g_z.widths[s];
}

void padui_zone_pair_set(float pos0, float pos1, int size0, int size1) {
  g_z.pair_pos[0] = pos0;
  g_z.pair_pos[1] = pos1;
  g_z.pair_size[0] = float(size0);
  g_z.pair_size[1] = float(size1);
  g_z.pair_set = true;
}

bool padui_name_input_scaled(int id) {
  return bound() && game() != 0 && ctrlui_active() != 0 && plain_menu(15) && (id == 354 || id == 355);
}
bool padui_save_button_scaled(int id) {
  return bound() && game() != 0 && (id == 322 || id == 323) && ctrlui_active() != 0 && save_open() &&
         gi32(L().save_state) == 10;
}
bool padui_config_tab_widget(uint64_t widget) {
  if (!bound() || game() == 0 || widget == 0 || ctrlui_active() == 0 || !(menu_open() && menu_mode() == 8))
    return false;
  const int32_t id = M().i32(widget + L().w_id);
  return id >= 397 && id <= 399;
}
bool padui_world_map_tab_widget(uint64_t widget) {
  if (!bound() || game() == 0 || widget == 0 || ctrlui_active() == 0 || !(menu_open() && menu_mode() == 16))
    return false;
  float x, y, w, h;
  rect(widget, &x, &y, &w, &h);
  return M().i32(widget + L().w_id) == 1 && w == 128.0f && h == 40.0f;
}

void padui_zone_layout() {
  if (!bound() || game() == 0) return;
  name_input_zones();
  save_slot_zones();
  pair_zones();
}

// Forgets the saved originals without writing them back to the game.
void padui_zone_layout_reset() { g_z = ZoneState{}; }

bool padui_config_row_button(uint64_t widget) {
  const RowButton* r = widget == 0 ? nullptr : row_record(widget);
  return r != nullptr && r->lw > 0.0f && M().f32(widget + L().w_x) == r->lx;
}

// Handles the whole row the widget stands in: the type 6 buttons in the pick list within 0.5 of
// its y, except tabs 397 to 399. A button alone in its row is left as it is.
void padui_config_row_layout(uint64_t widget) {
  if (!bound() || game() == 0 || widget == 0 || ctrlui_pick_list == 0) return;
  const PadUiLayout& l = L();
  const PadUiMem mem = M();
  const auto tab = [&](uint64_t w) {
    const int32_t id = mem.i32(w + l.w_id);
    return id >= 397 && id <= 399;
  };
  if (mem.i32(widget + l.w_button_type) != 6 || tab(widget)) return;
  const bool apply = ctrlui_active() != 0 && plain_menu(8);
  const float y = mem.f32(widget + l.w_x + 4);
  uint64_t row[8];
  int n = 0;
  uint64_t node = mem.ptr(ctrlui_pick_list + l.w_items);
  // The limit of 1024 nodes ends the walk even if the list is circular, and row[] takes at most 8
  // buttons.
  for (int k = 0; node != 0 && k < 1024 && n < 8; ++k, node = mem.ptr(node + l.node_next)) {
    const uint64_t b = mem.ptr(node + l.node_item);
    if (b == 0 || mem.i32(b + l.w_button_type) != 6 || tab(b)) continue;
    if (std::fabs(mem.f32(b + l.w_x + 4) - y) <= 0.5f) row[n++] = b;
  }
  if (n < 2) return;
  RowButton* rec[8];
  for (int i = 0; i < n; ++i) {
    const float x = mem.f32(row[i] + l.w_x), w = mem.f32(row[i] + l.w_x + 8);
    RowButton* r = row_record(row[i]);
    if (r == nullptr) {
      if (g_z.count >= kRowTable) g_z.count = 0;
      r = &g_z.rows[g_z.count++];
      *r = RowButton{row[i], x, w, 0.0f, 0.0f};
    } else if (!(x == r->ox && w == r->ow) && !(x == r->lx && w == r->lw)) {
      // The button holds neither its known original nor the last layout, so the game has placed it
      // anew and this becomes the original.
      r->ox = x;
      r->ow = w;
    }
    rec[i] = r;
  }
  if (!apply) {
    for (int i = 0; i < n; ++i) {
      mem.put<float>(row[i] + l.w_x, rec[i]->ox);
      mem.put<float>(row[i] + l.w_x + 8, rec[i]->ow);
    }
    return;
  }
  float t[8];
  const PadUiPort* port = padui_binding().port;
  for (int i = 0; i < n; ++i) {
    const float width = port->text_width != nullptr ? port->text_width(mem.ptr(row[i] + l.w_label)) : 0.0f;
    t[i] = 0.81f * width;
    // The widths are all checked before the first write, so one label without a width leaves the
    // row as it is. The negated test also catches NaN.
    if (!(t[i] >= 1.0f)) return;
  }
  float left = rec[0]->ox, right = rec[0]->ox + rec[0]->ow, sum = 0.0f;
  int order[8];
  for (int i = 0; i < n; ++i) {
    left = std::min(left, rec[i]->ox);
    right = std::max(right, rec[i]->ox + rec[i]->ow);
    sum += t[i] + 12.0f;
    order[i] = i;
  }
  // The pick list need not run from left to right, so the original x decides the order.
  std::stable_sort(order, order + n, [&](int p, int q) { return rec[p]->ox < rec[q]->ox; });
  // Each button is its text plus 12 wide with gaps of 44, and the row is centred 8.6 right of its
  // original middle.
  float x0 = float(round_i((left + right) / 2.0 + 8.6 - ((n - 1) * 44.0 + sum) / 2.0));
  for (int k = 0; k < n; ++k) {
    const int i = order[k];
    rec[i]->lx = x0;
    rec[i]->lw = t[i] + 12.0f;
    mem.put<float>(row[i] + l.w_x, x0);
    mem.put<float>(row[i] + l.w_x + 8, rec[i]->lw);
    x0 += t[i] + 12.0f + 44.0f;
  }
}

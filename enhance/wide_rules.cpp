/*
 * Turns the widescreen margins into positions: the functions take a rectangle or scope depths
 * together with the margins and hand back where things go, while reading and writing game memory
 * stays with the caller. Coordinates are those of the 640 x 384 picture, so a place in a margin is
 * negative or lies beyond 640 or 384. The one piece of state kept between calls is the cached
 * background mode, which the tile rule consults only when there is a y margin.
 */
#include "enhance/wide_rules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

int g_btlbg_mode = -1;  // -1 not read yet

}  // namespace

// ---- Battle background --------------------------------------------------------------

int enh_btlbg_y_mode() {
  if (g_btlbg_mode < 0) {
    const char* v = std::getenv("TRX_BTLBG_Y");
    g_btlbg_mode = 2;
    if (v != nullptr) {
      if (std::strcmp(v, "off") == 0) g_btlbg_mode = 0;
      if (std::strcmp(v, "mirror") == 0) g_btlbg_mode = 1;
      if (std::strcmp(v, "bottom") == 0) g_btlbg_mode = 3;
    }
  }
  return g_btlbg_mode;
}

int enh_btlbg_tiles(float x, float y, float w, float h, int32_t xm, int32_t ym, BtlBgTile out[kBtlBgTilesMax],
                    float* fill) {
  *fill = 0.0f;
  int n = 0;
  auto across = [&](float tx, float ty, float tw, float th) {
    if (xm > 0) out[n++] = BtlBgTile{tx - tw, ty, tw, th, 1};
    out[n++] = BtlBgTile{tx, ty, tw, th, 0};
    if (xm > 0) out[n++] = BtlBgTile{tx + tw, ty, tw, th, 1};
  };
  const int mode = ym > 0 ? enh_btlbg_y_mode() : 0;
  if (ym > 0 && mode == 2) {
    const float cy = y + h / 2;
    // The zoom grows about the background's centre until the farther margin edge is covered, and
    // never shrinks it: at y 0, h 384 and ym 48 the factor is 2 * 240 / 384 = 1.25, so 480 rows
    // start at -48.
    const float f = std::max(1.0f, 2 * std::max(static_cast<float>(ym) + cy, static_cast<float>(ym) + 384 - cy) / h);
    const float fw = f * w, fh = f * h;
    across(x + w / 2 - fw / 2, cy - fh / 2, fw, fh);
    return n;
  }
  across(x, y, w, h);
  if (ym > 0 && mode == 1) out[n++] = BtlBgTile{x, y - h, w, h, 2};
  if (ym > 0 && (mode == 1 || mode == 3)) out[n++] = BtlBgTile{x, y + h, w, h, 2};
  if (ym > 0 && mode == 3 && y > static_cast<float>(-ym)) *fill = y + static_cast<float>(ym);
  return n;
}

uint32_t enh_btlbg_fill_top(uint32_t edge) {
  uint32_t out = edge & 0xff;
  // Each byte is masked out before it is scaled, so nothing carries into its neighbour: 200
  // becomes 150.
  for (int shift : {8, 16, 24}) out |= ((edge >> shift & 0xff) * 3 / 4) << shift;
  return out;
}

// ---- Touch rectangles -----------------------------------------------------------------

bool enh_touch_rect_widen(float rect[4], int m, int full, int ym) {
  if (full == 0 && ym == 0) return false;
  float &x = rect[0], &y = rect[1], &w = rect[2], &h = rect[3];
  const bool screen =
      x == 0.0f && ((y == 0.0f && w == 498.0f && h == 384.0f) || (y == 38.0f && w == 498.0f && h == 346.0f) ||
                    (y == 0.0f && w == 640.0f && h == 384.0f));
  if (screen) {
    x = static_cast<float>(-full);
    // The right edge of a 498-wide rectangle follows m, as the corner rectangle below does, so the
    // two still meet: with m 22 and full 128 it ends at 498 + 22 = 520.
    w += static_cast<float>(full + (w == 498.0f ? m : full));
    if (ym > 0) {
      if (y == 0.0f) {
        y = static_cast<float>(-ym);
        h += static_cast<float>(2 * ym);
      } else {
        h += static_cast<float>(ym);
      }
    }
    return true;
  }
  if (x == 498.0f && y == 274.0f && w == 142.0f && h == 110.0f) {
    if (m > 0) x = static_cast<float>(498 + m);
    if (ym > 0) y = static_cast<float>(274 + ym);
    return true;
  }
  return false;
}

// ---- Menu items ---------------------------------------------------------------------------

bool enh_item_place(const LayoutScopes& c, int m, int full, int ym, float x, float y, float w, float h,
                    ItemPlacement* out) {
  *out = ItemPlacement{x, y, w, 3, 0};
  if (c.battle_menu > 0 && ym > 0 && c.battle_setup == 0 && c.target_cursor == 0) {
    out->y += static_cast<float>(ym);
    out->y_factor = 1;
    return true;
  }
  // On false, out still holds the unmoved placement with x mode 3 and y factor 0.
  if (c.battle_setup == 0 && c.target_cursor == 0 && c.world_map == 0 && c.field_setup == 0) return false;
  if (c.battle_setup > 0 || c.target_cursor > 0) {
    out->y += static_cast<float>(ym);
    out->y_factor = 1;
  }
  if (c.field_setup > 0 && x == 0.0f && y == 0.0f && w == 640.0f && h == 384.0f) {
    out->x = static_cast<float>(-full);
    out->w = static_cast<float>(640 + 2 * full);
    out->x_mode = 1;
    return true;
  }
  if (c.field_setup > 0 && y + h <= 64.0f) {
    out->y -= static_cast<float>(ym);
    out->y_factor = -1;
  }
  const bool only_target = c.target_cursor > 0 && c.battle_setup == 0 && c.world_map == 0 && c.field_setup == 0;
  // An item made under the target cursor alone that ends in the left half moves left: x 100, w 200
  // and m 22 give 78.
  if (only_target && x + w <= 320.0f) {
    out->x -= static_cast<float>(m);
    out->x_mode = 2;
  } else {
    out->x += static_cast<float>(m);
    out->x_mode = 0;
  }
  return true;
}

// ---- Menu widgets and the world map -------------------------------------------------------

int enh_widget_dir_x(int32_t x, int32_t w) {
  // The left test comes first, so a widget spanning the whole width counts as left.
  if (x < 9) return -1;
  return x + w > 623 ? 1 : 0;
}

int enh_widget_dir_y(int32_t y, int32_t h) {
  if (y < 9 && y + h < 65) return -1;
  return y >= 300 && y + h >= 376 ? 1 : 0;
}

int enh_world_map_bands(int m, int full, int ym, int32_t out[kWorldMapBandsMax][4]) {
  int n = 0;
  auto add = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    out[n][0] = x, out[n][1] = y, out[n][2] = w, out[n][3] = h;
    ++n;
  };
  if (ym > 0) {
    add(-full, -ym, 640 + 2 * full, ym);
    add(-full, 384, 640 + 2 * full, ym);
  }
  if (m > 0) {
    // The gap runs from 384 - m to 388 + m.
    add(384 - m, 0, 2 * m + 4, 384);
    if (m < full) {
      add(-full, -ym, full - m, 384 + 2 * ym);
      add(640 + m, -ym, full - m, 384 + 2 * ym);
    }
  }
  return n;
}

void enh_wide_rules_reset_for_tests() { g_btlbg_mode = -1; }

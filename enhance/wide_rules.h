// The widescreen layout rules that both engines' layout hooks run on their
// own registers and offsets: the battle background's tiles, the touch
// rectangles, where a new menu item goes inside the scopes that create it,
// the edges a menu widget follows and the world map's bands. Pure
// arithmetic on the margins (m the x margin, full the full x margin, ym the
// y margin). Main thread.
#pragma once

#include <cstdint>

// ---- Battle background --------------------------------------------------------------

// TRX_BTLBG_Y, read once: 0 "off", 1 "mirror", 2 "zoom" (also unset or
// unknown), 3 "bottom".
int enh_btlbg_y_mode();
struct BtlBgTile {
  float x, y, w, h;
  int32_t flip;  // 0 plain, 1 mirrored horizontally, 2 mirrored vertically
};
constexpr int kBtlBgTilesMax = 9;
// The tiles covering the margins around the background placed at (x, y, w,
// h); *fill the height of the band above that no tile covers (0 for none).
int enh_btlbg_tiles(float x, float y, float w, float h, int32_t xm, int32_t ym, BtlBgTile out[kBtlBgTilesMax],
                    float* fill);
// The colour of the fill's top corners for the picture's top-row colour
// (R << 24 | G << 16 | B << 8 | A): each colour byte at three quarters,
// alpha kept; the bottom corners take the colour itself.
uint32_t enh_btlbg_fill_top(uint32_t edge);

// ---- Touch rectangles -----------------------------------------------------------------

// The full-screen rectangles (0, 0, 498, 384), (0, 38, 498, 346) and (0, 0,
// 640, 384) reach over the margins, the corner one (498, 274, 142, 110)
// moves with them. rect is x, y, w, h; false (rect unchanged) for any other
// rectangle or without a full x or y margin.
bool enh_touch_rect_widen(float rect[4], int m, int full, int ym);

// ---- Menu items ---------------------------------------------------------------------------

// The depth of the game routines that create menu items (and the others
// the layout hooks count).
struct LayoutScopes {
  int32_t battle_setup, battle_scene, player_command, battle_draw, battle_menu, target_cursor, world_map, field_setup;
};
// Where an item at (x, y, w, h) created inside the scopes goes: its new x,
// y and width, how it follows later margins (x mode 0 +m, 1 the full
// canvas width, 2 -m, 3 not in x) and its y factor. False when no scope
// moves it.
struct ItemPlacement {
  float x, y, w;
  int32_t x_mode, y_factor;
};
bool enh_item_place(const LayoutScopes& c, int m, int full, int ym, float x, float y, float w, float h,
                    ItemPlacement* out);

// ---- Menu widgets and the world map -------------------------------------------------------

// The edge a widget follows: x -1 (x < 9), +1 (x + w > 623), else 0; y -1 at
// the top (y < 9 and y + h < 65), +1 at the bottom (y >= 300 and y + h >=
// 376), else 0.
int enh_widget_dir_x(int32_t x, int32_t w);
int enh_widget_dir_y(int32_t y, int32_t h);

// The world map's fills (x, y, w, h): the bands above and below the 384
// rows (with ym), the gap between the map and its list (with m) and the
// outer columns beyond the 16:9 picture (with m < full). Returns their count.
constexpr int kWorldMapBandsMax = 5;
int enh_world_map_bands(int m, int full, int ym, int32_t out[kWorldMapBandsMax][4]);

// TRX_BTLBG_Y is read again (tests).
void enh_wide_rules_reset_for_tests();

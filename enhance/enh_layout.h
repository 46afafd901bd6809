// The layout hook's rules: the margin bands of a fill, the battle
// background's tiles, the screen-space effects kept at unit scale while the
// field is zoomed, the turn marker's placement and the layout scope of the
// menus. enh_layout_hook itself is one of the dispatchers
// (enhance/hook_dispatchers.h). Main thread.
#pragma once

#include <cstdint>

#include "enhance/enh_layout_rules.h"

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

// ---- Field zoom ---------------------------------------------------------------------------

constexpr int kZoomEffectsMax = 39;
// Collects the field's screen-space effect objects, drawn at scale (sx, sy)
// back to unit size while the zoomed map is drawn.
void enh_zoom_collect_effects(uint64_t field, float sx, float sy);

// ---- Turn marker and scopes -----------------------------------------------------------------

// enh_layout_scope with the x margin.
void enh_layout_scope_capped(bool enter);

// The first opaque row of the active battler's sprite (the controller look's
// battle band code).
int enh_battler_sprite_top(int* row);

// ---- State (tests and diagnostics) ----------------------------------------------------------

struct LayoutScopes {
  int32_t battle_setup, battle_scene, player_command, battle_draw, battle_menu, target_cursor, world_map, field_setup;
};
const LayoutScopes& enh_layout_scopes();
// The effect objects collected for the zoomed map draw and their count.
int enh_zoom_effect_count();
// Back to the program-start state, TRX_BTLBG_Y read again.
void enh_layout_reset_for_tests();

// The layout hook's rules: the margin bands of a fill, the battle
// background's tiles, the screen-space effects kept at unit scale while the
// field is zoomed, the turn marker's placement and the layout scope of the
// menus. enh_layout_hook itself is one of the dispatchers
// (enhance/hook_dispatchers.h). Main thread.
#pragma once

#include <cstdint>

// ---- Fills -----------------------------------------------------------------------

// A rectangle with its corner colours (top-left, top-right, bottom-left,
// bottom-right as R << 24 | G << 16 | B << 8 | A).
struct FillBand {
  int32_t x, y, w, h;
  uint32_t colour[4];
};
constexpr int kFillBandsMax = 8;
// The strips outside the sides of (x, y, w, h) that touch the 640 x 384
// screen's edges, xm wide or ym high, and the corner squares where two such
// sides meet; in the order top-left, top, top-right, left, right,
// bottom-left, bottom, bottom-right. Returns their count.
int enh_fill_split_bands(int32_t x, int32_t y, int32_t w, int32_t h, int32_t xm, int32_t ym, const uint32_t colour[4],
                         FillBand out[kFillBandsMax]);

// ---- Battle background --------------------------------------------------------------

// The battle background's tiles, with the other layout rules the 1.1.3
// engine's hooks run too.
#include "enhance/wide_rules.h"

// ---- Field zoom ---------------------------------------------------------------------------

constexpr int kZoomEffectsMax = 39;
// Collects the field's screen-space effect objects, drawn at scale (sx, sy)
// back to unit size while the zoomed map is drawn.
void enh_zoom_collect_effects(uint64_t field, float sx, float sy);
// The tile batch size for a view of w x h game units at zoom z (the zoomed
// view's width and height in *zw and *zh).
int32_t enh_zoom_batch_size(float w, float h, float z, float* zw, float* zh);

// ---- Turn marker and scopes -----------------------------------------------------------------

float enh_turnmark_scale();  // 0.75
float enh_turnmark_gap();    // 4
// enh_layout_scope with the x margin.
void enh_layout_scope_capped(bool enter);

// The first opaque row of the active battler's sprite (the controller look's
// battle band code).
int enh_battler_sprite_top(int* row);

// ---- State (tests and diagnostics) ----------------------------------------------------------

const LayoutScopes& enh_layout_scopes();
// The effect objects collected for the zoomed map draw and their count.
int enh_zoom_effect_count();
// Back to the program-start state, TRX_BTLBG_Y read again.
void enh_layout_reset_for_tests();

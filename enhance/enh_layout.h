// The layout hook's rules: the margin bands of a fill, the battle
// background's tiles, the screen-space effects kept at unit scale while the
// field is zoomed, the turn marker's placement and the layout scope of the
// menus. enh_layout_hook itself is one of the dispatchers
// (enhance/hook_dispatchers.h). Main thread.
#pragma once

#include <cstdint>

#include "enhance/enh_layout_rules.h"
#include "enhance/wide_rules.h"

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

const LayoutScopes& enh_layout_scopes();
// The effect objects collected for the zoomed map draw and their count.
int enh_zoom_effect_count();
// Back to the program-start state, TRX_BTLBG_Y read again.
void enh_layout_reset_for_tests();

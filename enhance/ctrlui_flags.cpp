/*
 * Defines the shared no-widen word and passes the current scene to the band-column rule.
 */
#include "enhance/ctrlui_flags.h"

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_scene.h"

int32_t ctrlui_no_widen = 0;

int ctrlui_band_target_x(float x) { return ctrlui_rules::band_target_x(padui_game_scene(), x); }

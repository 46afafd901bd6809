// The enhancements' per-frame update: the canvas of the frame handed to the
// renderer, the layout patches, the resync of what the game has placed
// when the margins change, and the command window. Main thread.
#pragma once

#include <cstdint>

// Once before every game frame.
void enh_frame();
// The layout work of a frame for an x margin (0 with the hooks off).
void enh_frame_layout(int x_margin);
// The scene the resync lists key their entries by: 4 while
// BattleClass::BattleSceneInit runs, else the game's (-1 without a game).
int enh_current_scene();

// A resync entry of g_wide, in the current scene.
void enh_resync_value_add(uint64_t pointer, int32_t unshifted, int32_t factor, int32_t written, int32_t axis);
void enh_resync_item_add(uint64_t item, int32_t x_mode, int32_t y_factor, float x, float y, float width, float height,
                         float new_x, float new_width);

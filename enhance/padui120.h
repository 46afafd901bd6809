// The pad UI's binding to the 1.2.0 game and what the rest of the host asks
// of it there. Main thread.
#pragma once

#include <cstdint>

#include "enhance/padui_layout.h"
#include "runtime/guest.h"

const PadUiLayout& padui_layout_120();
const PadUiPort& padui_port_120();
// Binds the pad UI to the 1.2.0 game's layout and port, its game-to-window
// mapping and tap function; padui_update and padui_draw_hand bind first.
void padui_bind_120();

// Game units (640 x 384) to window pixels of the drawable last given to
// padui_window_size_set: whole-number scale while pixel scaling is in force
// and at least 2 fits, else the fitted scale; the picture centred.
void padui_game_to_window(float x, float y, float* px, float* py);
// The pixel scale of that mapping for a drawable size.
float padui_window_scale(int width, int height);
// Draws the game's hand cursor beside the pad focus through
// GameClass::DrawMoveCursor on the hook's context, which is put back.
void padui_draw_hand(GuestContext* ctx);

// The pad UI's binding to the 1.2.0 game and what the rest of the host asks
// of it there. Main thread.
#pragma once

#include <cstdint>

#include "enhance/padui_host.h"
#include "enhance/padui_layout.h"
#include "runtime/guest.h"

const PadUiLayout& padui_layout_120();
const PadUiPort& padui_port_120();
// Binds the pad UI to the 1.2.0 game's layout and port, its game-to-window
// mapping and tap function; padui_update and padui_draw_hand bind first.
void padui_bind_120();
// The pad UI's step of the game frame, before each render call: reads the
// screen and turns the frame's presses into focus moves, keys and taps.
void padui_update();

// Draws the game's hand cursor beside the pad focus through
// GameClass::DrawMoveCursor on the hook's context, which is put back.
void padui_draw_hand(GuestContext* ctx);

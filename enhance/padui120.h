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

// Draws the game's hand cursor beside the pad focus through
// GameClass::DrawMoveCursor on the hook's context, which is put back.
void padui_draw_hand(GuestContext* ctx);
// 1 when the controller look keeps a battle item hidden (a touch-only button
// or one already moved off screen); its forwarder for the pad UI's port.
int ctrlui_battle_button_hidden(uint64_t item);
int ctrlui_battle_button_hidden_thunk(uint64_t item);

// What the field step shares with the system menu's resets.
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"

// A button hidden: switched off, its window and caption transparent.
void hide_button(GuestFrame& frame, GuestContext* ctx, uint64_t button);

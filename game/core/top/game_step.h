// The game step's helpers that the scenes share.
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"

// The system block written to the start of the save file when it is dirty
// and exists; the dirty flag cleared when the write succeeded.
void game_flush_system_block(GuestFrame& frame, GuestContext* ctx, uint64_t self);

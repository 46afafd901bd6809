// The memory screen, the item screen's state 6: its step and its drawing,
// which the item screen's step and drawing run while the state is current.
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"

namespace menu {

// One step of the memory screen; x19 the menu.
void memory_step(GuestFrame& frame, GuestContext* ctx, uint64_t self);
// Its frame: the windows, the item's name and description, the widget
// table once (the item screen draws it once more after this).
void memory_draw_frame(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g);
// Its rows: each value's window, buttons' labels, pending change and the
// summary with the values after the change, and the items left.
void memory_draw_rows(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t g);

}  // namespace menu

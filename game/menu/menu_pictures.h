// The member pictures of the occupied party slots, loaded into their
// animation controls as the main set-up does: with the style flag, each
// slot's picture index set to the slot.
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"

namespace menu {

void load_party_pictures(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool style);

}  // namespace menu

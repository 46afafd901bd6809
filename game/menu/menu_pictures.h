// The member pictures of the occupied party slots, loaded into their
// animation controls as the main set-up does: with the style flag, each
// slot's picture index set to the slot.
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"

namespace menu {

void load_party_pictures(GuestFrame& frame, GuestContext* ctx, uint64_t self, bool style);
// The same for party slot s alone; nothing for an empty slot or an id that
// names no member record.
void load_slot_picture(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t s, bool style);

}  // namespace menu

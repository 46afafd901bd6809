// Shared by the field object's resets.
#pragma once

#include "runtime/guest_frame.h"

namespace field_scene {

// The 64 chara images and the loaded resource images given back to the
// palette controller, their records emptied. The caller keeps the field in
// x19 and has saved x19 and x20.
void dispose_chara_images(GuestFrame& frame, GuestContext* ctx);

}  // namespace field_scene

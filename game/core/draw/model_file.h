// The model file's animations bound into an animation control
// (model_file.cpp).
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"

// Animation `entry` of section `section` of the game object gc's model file
// into the control anm (KelAnmCtrl::SetAnimeData); nothing when the file
// holds no such entry inside its tracked block.
void model_anime_bind(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t anm, int32_t section, int32_t entry);

// The boot scene's reading of the interface animation file, shared with its
// fuzz target.
#pragma once

#include <cstdint>

#include "runtime/guest_frame.h"

// The animation sets the game indexes (0-3): the control and data arrays
// hold at least these.
constexpr int32_t kBootAnimationSets = 4;

// The animations the file holds: its count, cut to the offsets the file
// holds; 0 for a negative count or a file shorter than the count word.
int32_t boot_animation_count(uint64_t data, int32_t size);
// Animation i's offset in the file, -1 when it lies outside the file (or
// inside its count and offset words) or i is not an animation of it.
int64_t boot_animation_offset(uint64_t data, int32_t size, int32_t i);
// The interface animation file into uiAnmFile, its controls and data
// objects into uiAnmCtrl and uiAnmData, each control's images bound to
// their texture slots (number + 1).
void boot_bind_animations(GuestFrame& frame, GuestContext* ctx, uint64_t game);

// Fast-forward and the run hold as the frame loop drives them. A stand-in
// (enhance/fast_forward_seam.cpp) keeps their switches until the speed
// tweaks are built: the game's speed and sound do not change yet. Main thread.
#pragma once

#include <cstdint>

// Fast-forward on or off.
void tweak_fast_forward_set(bool on);
// The fast-forward key: in hold mode on while held; in toggle mode a press
// switches it and a release does nothing.
void tweak_fast_forward_key(bool down);
// Sets or clears bits of the run-hold mask (1 keyboard, 2 gamepad, 4 script).
void tweak_run_hold_set(int mask, bool on);
uint32_t tweak_run_hold_mask();

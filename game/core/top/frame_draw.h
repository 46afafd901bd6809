// The screen wipe's step inside GameClass::MainFunc.
#pragma once

#include <cstdint>

// Advances the running wipe of the game object at `self` by one logic step;
// true when the step ends there (the scene below stands still).
bool game_wipe_step(uint64_t self);

// Logic steps of a phase of wipe kind `kind`; 0 for kinds outside 0-3.
int32_t game_wipe_duration(int32_t kind);

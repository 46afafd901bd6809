// The 1.2.0 game's play-time counter (milliseconds, GameClass + 0x1a130) as
// the speed code's engine binding reads and writes it: its low 32 bits.
#pragma once

#include <cstdint>

// 1 and the counter's low 32 bits, sign-extended, while the game object is
// up; else 0.
int tweak_play_time_read(int64_t* out);
// Writes the counter's low 32 bits while the game object is up.
void tweak_play_time_write(int32_t value);

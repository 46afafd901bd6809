// The fixed clock of repeatable runs: while on, every clock the game and the
// shared code read advances exactly 1/60 s per game frame. Both games'
// engines set it; the renderer's upscaler reads it.
#pragma once

#include <atomic>
#include <cstdint>

// `ns` is frame x 1,000,000,000 / 60.
struct FixedClock {
  std::atomic<uint32_t> on{0};
  std::atomic<uint64_t> ns{0};
};
extern FixedClock g_fixed_clock;

void libc_fixed_clock_enable();  // on for the rest of the process
bool libc_fixed_clock_on();
void libc_fixed_clock_set_frame(uint64_t frame);
uint64_t libc_fixed_clock_ns();

/*
 * Keeps the switch and the time as separate relaxed atomics, which order no other memory.
 */
#include "runtime/fixed_clock.h"

FixedClock g_fixed_clock;

void libc_fixed_clock_enable() { g_fixed_clock.on.store(1, std::memory_order_relaxed); }
bool libc_fixed_clock_on() { return g_fixed_clock.on.load(std::memory_order_relaxed) != 0; }

void libc_fixed_clock_set_frame(uint64_t frame) {
  // Multiplying first keeps truncation from adding up: frame 1 gives 16666666, frame 60 exactly
  // 1000000000.
  g_fixed_clock.ns.store(frame * 1000000000ull / 60ull, std::memory_order_relaxed);
}

uint64_t libc_fixed_clock_ns() { return g_fixed_clock.ns.load(std::memory_order_relaxed); }

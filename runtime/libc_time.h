// Guest clocks: the fixed clock for repeatable runs, the clocks the game
// reads, and the guest C library's random numbers.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/fixed_clock.h"  // IWYU pragma: export
#include "runtime/host_layer.h"

struct GuestContext;

// The time the guest's clock_gettime reports for a clock id, in nanoseconds
// (fixed clock and game-speed offset included).
int64_t libc_guest_clock_ns(int clock_id);
// Adds a signed offset in nanoseconds to a time; the nanoseconds stay in
// [0, 1e9), borrowing from the seconds.
HostTimespec libc_clock_add_offset(HostTimespec t, int64_t offset);
// The game-speed offset the guest clocks add (signed nanoseconds, called on
// every clock read from any thread): the rule tweaks' tweak_clock_offset,
// installed at start-up. No offset while none is installed.
using LibcClockOffsetFn = int64_t (*)();
void libc_clock_offset_source_set(LibcClockOffsetFn source);

// A test's stand-in for the sleep of the guest's usleep (a clock at the
// edge): while set, usleep calls it with the microseconds instead of
// sleeping. Called on the sleeping guest thread.
using LibcUsleepHook = void (*)(uint32_t microseconds);
void libc_usleep_hook_set(LibcUsleepHook hook);

// The random-number generator of the guest's C library.
struct GuestRandState {
  int32_t r[31];
  int32_t f;
  int32_t b;
  uint32_t seeded;
  uint64_t calls;
};
// A hook that may replace rand's result: returns true after storing the
// result in *out. `state` points at r[0].
using RandHookFn = bool (*)(GuestContext* ctx, uint32_t* out, int32_t* state);

void libc_srand(uint32_t seed);
uint32_t libc_rand(GuestContext* ctx);
uint64_t libc_rand_calls();
void libc_set_rand_hook(RandHookFn hook);
GuestRandState* libc_rand_state();

// The game clock of fast-forward and battle speed: the rate the guest's
// clocks run at against real time, and the offset they add, which keeps
// the time already gained and never jumps when the rate changes. Also the
// engine binding through which the shared speed code reaches the game it
// runs in: its clock, the game's play-time counter and the sound's mute.
#pragma once

#include <cstdint>

// What an engine gives the shared speed code, installed at its start. A
// missing entry: the host clock, no play time (reads fail, writes are
// skipped), no mute, no game scene (-1).
struct TweakBinding {
  int64_t (*clock_ns)();                   // monotonic ns, or the fixed clock of a scripted run
  int (*play_time_read)(int64_t* out);     // 1 and the counter's low 32 bits, sign-extended; 0 without a game
  void (*play_time_write)(int32_t value);  // the counter's low 32 bits; nothing without a game
  void (*mute_set)(int on);                // master mute of the game's sound
  int (*game_scene)();                     // the game's scene (4 battle), -1 without a game
};
// Start-up, before any guest thread runs; null uninstalls (tests).
void tweak_binding_install(const TweakBinding* binding);
const TweakBinding& tweak_binding();

// The host's monotonic clock in ns; under the fixed clock of a scripted run
// the fixed-clock time instead.
int64_t tweak_host_clock_ns();
// The clock of the shared speed and motion-smoothing code: the installed
// engine's clock, else the host's.
int64_t tweak_clock_ns();

// Nanoseconds the guest's clocks add: 0 until the clock is first re-based,
// then (percent - 100) x (now - re-base time) / 100 + the total gained
// before. Any thread.
int64_t tweak_clock_offset();
// The clock percent that fast-forward and the battle speed in force give:
// min(400, F x B / 100) with F the fast-forward speed x 100 while it is on
// (else 100) and B the battle speed.
int32_t tweak_clock_percent_target();
// Re-bases the clock when the target percent differs from the one in force:
// the time gained at the old rate goes into the total and the new rate runs
// from now. True when it changed. Main thread.
bool tweak_clock_update();

// Motion smoothing: just before the field is drawn, the positions of its
// characters and map layers in game memory are replaced by values between
// the last two game steps, by how far the frame lies between them; the real
// values go back before any game logic runs. It works on host pointers into
// the game's memory (both games' hooks call it). Main thread.
#pragma once

#include <cstdint>

// Per game step: for each of 64 characters (200-byte records) the words at
// +0x34, +0x54, +0x58, then for each of 4 map layers (48-byte records) the
// words at +0x0, +0x4, +0x28, +0x2c.
constexpr int kInterpCharas = 64, kInterpCharaSize = 200, kInterpLayers = 4, kInterpLayerSize = 48;
constexpr int kInterpValues = 3 * kInterpCharas + 4 * kInterpLayers;
constexpr int kInterpCharaOffsets[3] = {0x34, 0x54, 0x58};
constexpr int kInterpLayerOffsets[4] = {0x0, 0x4, 0x28, 0x2c};
// Values that moved further in one step are never blended.
constexpr int32_t kInterpSnapDistance = 32;
// Step intervals outside (1 ms, 200 ms) leave the average alone.
constexpr int64_t kInterpMinInterval = 1000000, kInterpMaxInterval = 200000000;

struct InterpRestore {
  int32_t* place;
  int32_t value;  // the real value
};

struct InterpState {
  bool enabled = false;
  int override_ = -2;  // -2 not read yet, -1 none, 0 off, 1 on (TRX_MOTION_SMOOTH)
  bool log = false;    // TRX_INTERP_LOG
  int32_t current[kInterpValues] = {};
  int32_t previous[kInterpValues] = {};
  int history = 0;  // snapshots held: 0, 1 or 2
  const void* captured_field = nullptr;
  uint32_t captured_restores = 0;
  int64_t last_step_ns = 0;  // 0: none yet
  int64_t average_ns = 33333333;
  bool stepped = false;   // a game step since the last restore
  uint32_t restores = 0;  // game frames
  uint32_t steps = 0;
  InterpRestore list[kInterpValues] = {};
  int list_count = 0;
};
const InterpState& interp_state();

// At game start: TRX_INTERP_LOG (on when set and not starting with "0") and,
// unless read already, the TRX_MOTION_SMOOTH override (on unless it starts
// with "0"; unset or empty: none), which decides the switch.
void interp_env_init();
// The motion_smoothing setting; ignored while the override is in force.
void interp_enable(int setting);
// After each game frame: interp_restore.
void interp_frame();
// Writes the real values back, newest first, and empties the list.
void interp_restore();
// The same at the start of a game frame, which it counts.
void interp_restore_step();
// A game logic step: the average step interval follows the clock.
void interp_step_timer();
// A map load: the history starts again.
void interp_history_reset();
// Captures the field's values and writes the blended ones; the number
// blended. `layers` may be null (zeros).
int interp_blend(const void* field, int32_t* characters, int32_t* layers);
uint32_t interp_restore_count();

// The clock the step times and the blend read, in ns (the game-speed
// clock's tweak_clock_ns once an engine binds it). Without one nothing is
// blended. Start-up; null unbinds.
void interp_clock_set(int64_t (*clock_ns)());

// Everything back to the program-start state, the clock kept (tests).
void interp_reset_for_tests();

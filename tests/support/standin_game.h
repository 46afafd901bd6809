// The stand-in game: tests/fixtures/standin_game.c, an AArch64 library whose
// imports all bind (OpenGL ES, OpenSL ES, the C library), loaded by the real
// loader and driven by the real game bridge. Its code is not run: while a
// StandinGame lives, the dispatcher's function map holds host functions at
// the offsets of its exports and of the game functions the host calls:
//
//   init        records env and activity, x0 = 1
//   sizeChange  records the surface size (w2, w3)
//   touch       records each event (action w2, pointer w3, x s0, y s1)
//   render      through the GL ES shims, as the game's code would call
//               them: viewport of the surface, clear, a projection in
//               surface pixels (top-left origin), and a 16 x 16 quad centred
//               at the last touch whose colour's green is render number / 255
//   initialiser records that it ran
//   SoundCtrlClass::Suspend (0x419f3c), ::Resume (0x419f7c)  counted
//
// With `tone` set before init, init also makes an OpenSL ES engine and a
// 48 kHz stereo player through the shims, as the game does, and every render
// keeps two buffers of the tone (tone_sample) queued, so that the sound
// mixed from then on is the tone without a gap.
//
// With `wide_quad` set or `picture_rects` given, every render also draws as
// the game does, in the fitted 640 x 384 picture (its viewport centred, a
// projection in game units): for `wide_quad` a blue quad from x -20 to -4,
// y 100 to 200, past the picture's left edge, which only a widened frame
// shows; each rectangle of `picture_rects` (game units) filled with
// rgb(0.25, 0.5, 0.25).
//
// plus any further functions a test gives (a fake loadSaveFile, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/guest.h"

// The library; null when the tests were built without the cross compiler.
const char* standin_game_path();

struct StandinRect {
  float x, y, w, h;
};

struct StandinTouch {
  int32_t action, pointer;
  float x, y;
};

class StandinGame {
 public:
  // Installs the function map (the given entries are added; all offsets
  // distinct). Only one StandinGame at a time.
  explicit StandinGame(std::vector<GuestFunctionEntry> extra = {});
  // Puts the generated function map back.
  ~StandinGame();
  StandinGame(const StandinGame&) = delete;
  StandinGame& operator=(const StandinGame&) = delete;

  // What the stand-in was called with.
  int init_array_runs = 0;
  int init_calls = 0;
  uint64_t init_env = 0, init_activity = 0;
  int size_calls = 0;
  int32_t surface_w = 0, surface_h = 0;
  std::vector<StandinTouch> touches;
  int renders = 0;
  int suspends = 0, resumes = 0;
  bool tone = false;
  bool wide_quad = false;
  std::vector<StandinRect> picture_rects;
  // Sample `channel` (0 left, 1 right) of frame k of the tone: a square wave
  // of 1 kHz, +-6000 on the left and half that on the right.
  static int16_t tone_sample(uint64_t k, int channel);
  // Called at the start of every render with its number (from 1).
  std::function<void(int render)> on_render;

  static StandinGame* current();

 private:
  std::vector<GuestFunctionEntry> map_;
};

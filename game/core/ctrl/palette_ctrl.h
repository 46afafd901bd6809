// PaletteCtrlClass, the colouring of the game's numbered images: 512 slots,
// slot n driving texture n of the texture manager, each with three colour
// sets, a timed colour change and a colour event. One instance lives in the
// game object; it is the slot array and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/math/math_types.h"

constexpr int32_t kPaletteSlots = 512;

struct PaletteColorSet {
  int32_t env_mode;  // GL_MODULATE or GL_BLEND
  color4f color;     // multiply colour
  color4f add_color;
};
static_assert(offsetof(PaletteColorSet, color) == 4);
static_assert(offsetof(PaletteColorSet, add_color) == 20);
static_assert(sizeof(PaletteColorSet) == 36);

struct PaletteWork {
  uint32_t flags;      // bit 0 a change runs, bit 2 it is paused
  int32_t event_kind;  // 0 none, 1 one blend, 2 back and forth
  int32_t counter;
  int32_t length;
  int32_t repeat;  // periods still to run; 0 endless
  int32_t phase;
  int32_t delay;
  PaletteColorSet spare_colors;   // set 2
  PaletteColorSet start_colors;   // set 0
  PaletteColorSet target_colors;  // set 1
};
static_assert(offsetof(PaletteWork, event_kind) == 4);
static_assert(offsetof(PaletteWork, counter) == 8);
static_assert(offsetof(PaletteWork, length) == 12);
static_assert(offsetof(PaletteWork, repeat) == 16);
static_assert(offsetof(PaletteWork, phase) == 20);
static_assert(offsetof(PaletteWork, delay) == 24);
static_assert(offsetof(PaletteWork, spare_colors) == 28);
static_assert(offsetof(PaletteWork, start_colors) == 64);
static_assert(offsetof(PaletteWork, target_colors) == 100);
static_assert(sizeof(PaletteWork) == 136);

struct PaletteCtrlClass {
  PaletteWork slot[kPaletteSlots];
};
static_assert(sizeof(PaletteCtrlClass) == 69632);

// A colour set at its starting colours, and slot n reset (nothing outside
// 0..511): the shared steps of loading, disposing and restoring an image.
void palette_start_colors(PaletteColorSet& set);
void palette_reset_slot(uint64_t self, int32_t n);

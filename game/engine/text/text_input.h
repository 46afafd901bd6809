// KelTextInputControl: a text the player enters in the Java side's text box,
// polled once a frame until the box has closed.
#pragma once

#include <cstddef>
#include <cstdint>

struct KelTextInputControl {
  int32_t rect[4];  // SetRect's four values; the box does not use them
  int32_t max_length;
  uint8_t ended;  // nonzero while no input runs
  uint8_t pad[3];
  uint64_t text;  // char*: the entered text (memory-list type 1), or 0
};
static_assert(offsetof(KelTextInputControl, max_length) == 16);
static_assert(offsetof(KelTextInputControl, ended) == 20);
static_assert(offsetof(KelTextInputControl, text) == 24);
static_assert(sizeof(KelTextInputControl) == 32);

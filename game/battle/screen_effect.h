// ScreenEffectWork, one of the battle's three full-screen colour layers
// (BattleClass +80 over the background, +124 over the field, +168 over
// everything): a colour fade and a fixed tint.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScreenEffectWork {
  int32_t flags;                   // 0x01 in use, 0x02 fade, 0x04 kept fade, 0x08 backwards, 0x10/0x20 fixed tint
  int32_t colour_from, colour_to;  // 0xRRGGBB00 as packed; the low byte unused
  int32_t alpha_from, alpha_to;    // 0-255
  int32_t remaining, duration;     // steps of the fade
  int32_t tint_colour;
  int32_t tint_wait;  // the tint shows while 0
  int32_t tint_wait_start;
  int32_t tint_param;
};
static_assert(offsetof(ScreenEffectWork, colour_from) == 4);
static_assert(offsetof(ScreenEffectWork, alpha_from) == 12);
static_assert(offsetof(ScreenEffectWork, remaining) == 20);
static_assert(offsetof(ScreenEffectWork, tint_colour) == 28);
static_assert(offsetof(ScreenEffectWork, tint_wait) == 32);
static_assert(sizeof(ScreenEffectWork) == 44);

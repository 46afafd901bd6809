// Calls the drawing code makes through the caller's guest stack frame: the
// OpenGL ES functions and translated functions with float arguments (the
// integer-only form and the virtual slots are the resource code's,
// game/engine/resource/resource_calls.h).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/engine/resource/resource_calls.h"
#include "runtime/guest_frame.h"

namespace engine {

// A function with integer and pointer arguments in x0.. and floats in s0..;
// x0 afterwards.
inline uint64_t call_args_float(GuestFrame& frame, GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> x,
                                std::initializer_list<float> s) {
  int n = 0;
  for (uint64_t a : x) guest_set_pointer(ctx, n++, a);
  n = 0;
  for (float f : s) guest_set_float(ctx, n++, f);
  frame.call(fn);
  return guest_pointer(ctx, 0);
}

}  // namespace engine

// The C-library maths imports the math library calls, with the contract of
// the runtime's maths shims: float arguments in s0 (and s1), the result in
// the low 4 bytes of v0 with the other 12 cleared.
#pragma once

#include <cmath>

#include "runtime/guest.h"

namespace gmath {

// The guest import atan2f: the host's atan2f(s0, s1).
inline void import_atan2f(GuestContext* ctx, uint64_t = 0) {
  guest_set_float(ctx, 0, ::atan2f(guest_float(ctx, 0), guest_float(ctx, 1)));
}

}  // namespace gmath

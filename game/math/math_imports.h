// The maths import the math code calls (tanf). An import call is a direct
// call of the function bound to it; this answers it with the host's function
// of the same name, as the maths shims do.
#pragma once

#include <cstdint>

#include "runtime/guest.h"

namespace gmath {

void import_tanf(GuestContext* ctx, uint64_t guest_target = 0);    // s0 = tanf(s0)

}  // namespace gmath

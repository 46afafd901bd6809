// The C-library imports the math code calls (tanf, calloc, free). An import
// call is a direct call of the function bound to it; these answer them with
// the host's functions of the same name, as the C-library shims do.
#pragma once

#include <cstdint>

#include "runtime/guest.h"

namespace gmath {

void import_tanf(GuestContext* ctx, uint64_t guest_target = 0);    // s0 = tanf(s0)
void import_calloc(GuestContext* ctx, uint64_t guest_target = 0);  // x0 = calloc(x0, x1)
void import_free(GuestContext* ctx, uint64_t guest_target = 0);    // free(x0)

}  // namespace gmath

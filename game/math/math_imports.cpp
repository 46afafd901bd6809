/*
 * Computes the tangent on the host, replacing s0 in place.
 */
#include "game/math/math_imports.h"

#include <cmath>

namespace gmath {

void import_tanf(GuestContext* ctx, uint64_t) { guest_set_float(ctx, 0, ::tanf(guest_float(ctx, 0))); }

}  // namespace gmath

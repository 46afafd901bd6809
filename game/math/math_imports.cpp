#include "game/math/math_imports.h"

#include <cmath>
#include <cstdlib>

namespace gmath {

void import_tanf(GuestContext* ctx, uint64_t) { guest_set_float(ctx, 0, ::tanf(guest_float(ctx, 0))); }

void import_calloc(GuestContext* ctx, uint64_t) {
  ctx->x[0] = reinterpret_cast<uint64_t>(std::calloc(ctx->x[0], ctx->x[1]));
}

void import_free(GuestContext* ctx, uint64_t) { std::free(reinterpret_cast<void*>(ctx->x[0])); }

}  // namespace gmath

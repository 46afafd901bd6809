// The guest's maths functions, computed by the host's C library. Float
// arguments and results use the low 4 bytes of v0/v1, doubles the low 8;
// a result clears the rest of v0.
#include <cmath>

#include "runtime/math_shims.guest.h"

namespace {
int32_t int_arg(const GuestContext* ctx) { return static_cast<int32_t>(ctx->x[0]); }
}  // namespace

GUEST_SHIM(libc, libc_sinf, "sinf") { guest_set_float(ctx, 0, ::sinf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_cosf, "cosf") { guest_set_float(ctx, 0, ::cosf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_tanf, "tanf") { guest_set_float(ctx, 0, ::tanf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_atanf, "atanf") { guest_set_float(ctx, 0, ::atanf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_acosf, "acosf") { guest_set_float(ctx, 0, ::acosf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_expf, "expf") { guest_set_float(ctx, 0, ::expf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_logf, "logf") { guest_set_float(ctx, 0, ::logf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_atan2f, "atan2f") {
  guest_set_float(ctx, 0, ::atan2f(guest_float(ctx, 0), guest_float(ctx, 1)));
}
GUEST_SHIM(libc, libc_powf, "powf") {
  guest_set_float(ctx, 0, ::powf(guest_float(ctx, 0), guest_float(ctx, 1)));
}
GUEST_SHIM(libc, libc_sin, "sin") { guest_set_double(ctx, 0, ::sin(guest_double(ctx, 0))); }
GUEST_SHIM(libc, libc_exp, "exp") { guest_set_double(ctx, 0, ::exp(guest_double(ctx, 0))); }
GUEST_SHIM(libc, libc_log, "log") { guest_set_double(ctx, 0, ::log(guest_double(ctx, 0))); }

GUEST_SHIM(libc, libc_ldexpf, "ldexpf") {
  // In double precision, then rounded to float.
  guest_set_float(ctx, 0, static_cast<float>(std::ldexp(static_cast<double>(guest_float(ctx, 0)), int_arg(ctx))));
}

GUEST_SHIM(libc, libc_ldexp, "ldexp") { guest_set_double(ctx, 0, std::ldexp(guest_double(ctx, 0), int_arg(ctx))); }

// Both results go to memory; v0 is left as it was.
GUEST_SHIM(libc, libc_sincosf, "sincosf") {
  float s, c;
  ::sincosf(guest_float(ctx, 0), &s, &c);
  if (ctx->x[0] != 0) guest_write<float>(ctx->x[0], s);
  if (ctx->x[1] != 0) guest_write<float>(ctx->x[1], c);
}

GUEST_SHIM(libc, libc_sincos, "sincos") {
  double s, c;
  ::sincos(guest_double(ctx, 0), &s, &c);
  if (ctx->x[0] != 0) guest_write<double>(ctx->x[0], s);
  if (ctx->x[1] != 0) guest_write<double>(ctx->x[1], c);
}

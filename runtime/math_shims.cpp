// The guest's maths functions, computed by the host's C library. Float
// arguments and results use the low 4 bytes of v0/v1, doubles the low 8;
// a result clears the rest of v0.
#include <cmath>

#include "runtime/math_shims.guest.h"

GUEST_SHIM(libc, libc_sinf, "sinf") { guest_return_float(ctx, ::sinf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_cosf, "cosf") { guest_return_float(ctx, ::cosf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_tanf, "tanf") { guest_return_float(ctx, ::tanf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_atanf, "atanf") { guest_return_float(ctx, ::atanf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_acosf, "acosf") { guest_return_float(ctx, ::acosf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_expf, "expf") { guest_return_float(ctx, ::expf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_logf, "logf") { guest_return_float(ctx, ::logf(guest_float(ctx, 0))); }
GUEST_SHIM(libc, libc_atan2f, "atan2f") { guest_return_float(ctx, ::atan2f(guest_float(ctx, 0), guest_float(ctx, 1))); }
GUEST_SHIM(libc, libc_powf, "powf") { guest_return_float(ctx, ::powf(guest_float(ctx, 0), guest_float(ctx, 1))); }
GUEST_SHIM(libc, libc_sin, "sin") { guest_return_double(ctx, ::sin(guest_double(ctx, 0))); }
GUEST_SHIM(libc, libc_exp, "exp") { guest_return_double(ctx, ::exp(guest_double(ctx, 0))); }
GUEST_SHIM(libc, libc_log, "log") { guest_return_double(ctx, ::log(guest_double(ctx, 0))); }

GUEST_SHIM(libc, libc_ldexpf, "ldexpf") {
  // In double precision, then rounded to float.
  guest_return_float(ctx, static_cast<float>(std::ldexp(static_cast<double>(guest_float(ctx, 0)), guest_int(ctx, 0))));
}

GUEST_SHIM(libc, libc_ldexp, "ldexp") { guest_return_double(ctx, std::ldexp(guest_double(ctx, 0), guest_int(ctx, 0))); }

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

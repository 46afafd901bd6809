// Placeholder until the printf core lands: the reader of guest variadic arguments.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/guest.h"

struct GuestArgSource {
  GuestContext* context;
  uint32_t mode;
  int32_t next_x, next_v;
  uint64_t stack, gr_top, vr_top;
  int32_t gr_offs, vr_offs;
};

inline void guest_args_from_registers(GuestArgSource* s, GuestContext* ctx, int first_x, int first_v) {
  *s = GuestArgSource{ctx, 0, first_x, first_v, ctx->sp, 0, 0, 0, 0};
}
inline void guest_args_from_va_list(GuestArgSource* s, GuestContext* ctx, uint64_t va) {
  *s = GuestArgSource{ctx, 1, 0, 0, guest_read<uint64_t>(va), guest_read<uint64_t>(va + 8),
                      guest_read<uint64_t>(va + 16), guest_read<int32_t>(va + 24), guest_read<int32_t>(va + 28)};
}
inline int64_t guest_arg_next_int(GuestArgSource* s) {
  uint64_t v;
  if (s->mode == 0 && s->next_x < 8) return static_cast<int64_t>(s->context->x[s->next_x++]);
  if (s->mode == 1 && s->gr_offs < 0) {
    v = guest_read<uint64_t>(s->gr_top + static_cast<int64_t>(s->gr_offs));
    s->gr_offs += 8;
    return static_cast<int64_t>(v);
  }
  v = guest_read<uint64_t>(s->stack);
  s->stack += 8;
  return static_cast<int64_t>(v);
}
inline double guest_arg_next_double(GuestArgSource* s) {
  double d;
  if (s->mode == 0 && s->next_v < 8) return guest_double(s->context, s->next_v++);
  if (s->mode == 1 && s->vr_offs < 0) {
    d = guest_read<double>(s->vr_top + static_cast<int64_t>(s->vr_offs));
    s->vr_offs += 16;
    return d;
  }
  d = guest_read<double>(s->stack);
  s->stack += 8;
  return d;
}

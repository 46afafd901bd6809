// Radix-2 forward FFT with twiddles from the 1/8-degree sine table, and its
// bit-reversal table.
#include "game/math/fft.guest.h"
#include "game/math/guest_math.h"
#include "game/math/table_sine.h"
#include "runtime/guest_frame.h"
#include "runtime/libc_shims.guest.h"

using namespace gmath;

namespace {

// calloc(n, 4) through the guest import, then the reversal by doubling. For
// n > 1 that is not a power of two the game's doubling writes past the end
// of the table; here it stops at the end. Returns the table's guest address
// (0 when the allocation fails).
uint64_t make_bit_reverse_table(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  guest_set_int64(ctx, 0, n);
  guest_set_int64(ctx, 1, 4);
  frame.call(libc_calloc);
  const uint64_t t = guest_pointer(ctx, 0);
  if (t == 0 || n <= 1) return t;
  int32_t* table = guest_ptr<int32_t>(t);
  int32_t f = n;
  for (int64_t c = 1; c < n; c *= 2) {
    f >>= 1;
    for (int64_t i = 0; i < c && c + i < n; ++i) table[c + i] = table[i] + f;
  }
  return t;
}

}  // namespace

GUEST_FUNCTION(MakeBitReverseTable, 0x368900, "MakeBitReverseTable") {
  GuestFrame frame(ctx, kOffset, 32);
  guest_return_pointer(ctx, make_bit_reverse_table(frame, ctx, guest_int(ctx, 0)));
}

// Defined for k = 0..30. For other k the game's code would shift by k modulo
// 32 and index far outside the arrays: such a call does nothing here, and
// neither does one whose table cannot be allocated.
GUEST_FUNCTION(CalcFFT, 0x3689cc, "CalcFFT") {
  GuestFrame frame(ctx, kOffset, 96);
  const float* in_re = guest_ptr<const float>(guest_pointer(ctx, 0));
  const float* in_im = guest_ptr<const float>(guest_pointer(ctx, 1));
  float* re = guest_ptr<float>(guest_pointer(ctx, 2));
  float* im = guest_ptr<float>(guest_pointer(ctx, 3));
  const int32_t k = guest_int(ctx, 4);
  if (k < 0 || k > 30) return;
  const int32_t n = 1 << k;
  const uint64_t rev_addr = make_bit_reverse_table(frame, ctx, n);
  if (rev_addr == 0) return;
  const int32_t* rev = guest_ptr<const int32_t>(rev_addr);
  for (int64_t i = 0; i < n; ++i) {
    re[i] = in_re[rev[i]];
    im[i] = in_im[rev[i]];
  }
  const float pi = from_bits(0x40490FD8u);
  for (int32_t st = 1; st <= k; ++st) {
    const int64_t m = int64_t{1} << st, h = m >> 1;
    const float theta = (pi / static_cast<float>(h)) * rad_to_deg();
    const float c = cosine_degrees(theta);
    const float sn = sine_degrees(theta);
    float wr = 1.0f, wi = 0.0f;
    for (int64_t j = 0; j < h; ++j) {
      for (int64_t p = j; p < n; p += m) {
        const int64_t q = p + h;
        const float xr = re[q], xi = im[q];
        const float ti = fused(xr, wi, wr * xi);
        const float tr = fused(xr, wr, neg(xi) * wi);
        re[q] = re[p] - tr;
        im[q] = im[p] - ti;
        re[p] = re[p] + tr;
        im[p] = im[p] + ti;
      }
      const float wr2 = fused(wr, c, sn * wi);
      const float wi2 = fused(wr, neg(sn), wi * c);
      wr = wr2, wi = wi2;
    }
  }
  guest_set_pointer(ctx, 0, rev_addr);
  frame.call(libc_free);
}

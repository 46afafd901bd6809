// Dumps what an AArch64 va_start builds: the formatted text, __gr_offs and
// __vr_offs, the 64-byte general save area, the 128-byte vector save area and
// 128 bytes from __stack. The output is va_list_aarch64.txt:
//   aarch64-linux-gnu-gcc -O1 -static -o va_dump va_list_aarch64.c
//   qemu-aarch64 ./va_dump > va_list_aarch64.txt
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
struct rec {
  unsigned char* stack;
  unsigned char* gr_top;
  unsigned char* vr_top;
  int gr_offs;
  int vr_offs;
};
static void hex(const unsigned char* p, int n) {
  for (int i = 0; i < n; ++i) printf("%02x", p[i]);
  printf("\n");
}
void dump(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  struct rec v;
  memcpy(&v, &ap, 32);
  char out[512];
  va_list cp;
  va_copy(cp, ap);
  vsnprintf(out, sizeof out, fmt, cp);
  va_end(cp);
  printf("%s\n%d %d\n", out, v.gr_offs, v.vr_offs);
  hex(v.gr_top - 64, 64);
  hex(v.vr_top - 128, 128);
  hex(v.stack, 128);
  va_end(ap);
}
int main(void) {
  dump("%d %f %lld %c %g %d %d %d %d %d %d|%.2f %.2f %.2f %.2f %.2f %.2f %.2f|%x %hhd %.3e %u", -5, 1.25, -9000000000LL,
       'Q', 1e-7, 1, 2, 3, 4, 5, 6, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 0xbeefu, 300, 123456.0, 77u);
  dump("%d %d %d %d %d %d %d %d %d %d", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
  return 0;
}

/* Built once per instruction set with PFX set to arm_ or thumb_ (and for
   the host, native_). */
#include "snippets.h"

#include <stdint.h>
#include <string.h>

/* Two steps are needed because ## does not expand its operands: CAT expands PFX first, then CAT2
   joins the result to the name. */
#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)
#define FN(name) CAT(PFX, name)
#define NOINLINE __attribute__((noinline))

uint32_t FN(sum6)(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f);
uint64_t FN(mul64)(uint32_t a, uint32_t b);
int32_t FN(divmod)(int32_t a, int32_t b);
uint32_t FN(fib)(uint32_t n);
uint32_t FN(fmix)(uint32_t a_bits, uint32_t b_bits);
uint32_t FN(strhash)(uint32_t seed);
uint32_t FN(sort_sum)(uint32_t seed);
uint32_t FN(import_mix)(uint32_t x);
uint32_t FN(memops)(uint32_t seed);
uint32_t FN(inc)(uint32_t x);
uint32_t FN(call_twice)(uint32_t x);
uint32_t FN(bench_loop)(uint32_t n);

/* The fifth and sixth arguments travel on the stack on ARM, and the differing weights expose
   swapped ones: 1..6 gives 91. */
uint32_t FN(sum6)(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f;
}

/* Both halves of the result carry data: a = 2, b = 3 gives 0x300000006. */
uint64_t FN(mul64)(uint32_t a, uint32_t b) { return (uint64_t)a * b + ((uint64_t)b << 32); }

/* C division truncates towards zero, so -7 and 2 give -3 and -1, hence -3001. b must not be 0. */
int32_t FN(divmod)(int32_t a, int32_t b) { return a / b * 1000 + a % b; }

uint32_t FN(fib)(uint32_t n) { return n < 2 ? n : FN(fib)(n - 1) + FN(fib)(n - 2); }

/* Software floating point (libgcc's __aeabi_f* helpers on ARM). */
uint32_t FN(fmix)(uint32_t a_bits, uint32_t b_bits) {
  float a, b, r;
  double d;
  memcpy(&a, &a_bits, 4);
  memcpy(&b, &b_bits, 4);
  d = (double)a * 0.5 + (double)b;
  r = a * b + a / (b + 1.0f) - (float)d;
  uint32_t bits;
  memcpy(&bits, &r, 4);
  /* Mixes the float's bits with a double-to-integer conversion. With a = 2.0 and b = 1.0, d is 2.0
     and r is 1.0, so the result is 0x3f800000 ^ 6. */
  return bits ^ (uint32_t)(int32_t)(d * 3.0);
}

static const char kText[] = "Tessera fixtures: the quick brown fox jumps over the lazy dog";

uint32_t FN(strhash)(uint32_t seed) {
  uint32_t h = 2166136261u ^ seed;
  for (const char* p = kText; *p != 0; ++p) h = (h ^ (uint8_t)*p) * 16777619u;
  return h;
}

static int FN(compare)(const void* a, const void* b) {
  int32_t x = *(const int32_t*)a, y = *(const int32_t*)b;
  /* Comparing instead of subtracting avoids overflow for values far apart. */
  return x < y ? -1 : x > y;
}

uint32_t FN(sort_sum)(uint32_t seed) {
  int32_t v[16];
  uint32_t x = seed;
  for (int i = 0; i < 16; ++i) {
    x = x * 1664525u + 1013904223u;
    /* The shift leaves 0..0xffffff, so the values run from -0x400000 to 0xbfffff and the sort
       meets both signs. */
    v[i] = (int32_t)(x >> 8) - 0x400000;
  }
  /* The import calls back into FN(compare), so control goes from the snippet out to the import and
     in again for each comparison. */
  snippet_imports.qsort(v, 16, sizeof v[0], FN(compare));
  uint32_t sum = 0;
  /* The weighting makes the sum depend on order: 1, 2 adds up to 33 but 2, 1 to 63. */
  for (int i = 0; i < 16; ++i) sum = sum * 31 + (uint32_t)v[i];
  return sum;
}

uint32_t FN(import_mix)(uint32_t x) {
  uint32_t a = snippet_imports.add3(x, 2, 3);
  uint64_t w = snippet_imports.mul_wide(a, x | 1);
  return (uint32_t)w ^ (uint32_t)(w >> 32) ^ snippet_imports.note(a);
}

/* Packed to 8 bytes: value lies at offset 1 and half at offset 5, so both are accessed unaligned. */
struct __attribute__((packed)) record {
  uint8_t tag;
  uint32_t value;
  uint16_t half;
  int8_t small;
};

uint32_t FN(memops)(uint32_t seed) {
  struct record r[4];
  uint8_t bytes[32];
  for (int i = 0; i < 4; ++i) {
    r[i].tag = (uint8_t)(seed >> (i * 8));
    r[i].value = seed * (uint32_t)(i + 3);
    r[i].half = (uint16_t)(seed >> 3);
    /* Gives -128..-125, which the sum below must sign-extend. */
    r[i].small = (int8_t)(0x80 | i);
  }
  struct record copy[4];
  memcpy(copy, r, sizeof r);
  memset(bytes, 0x5a, sizeof bytes);
  /* An unaligned destination: the 8 bytes land at 3..10, with the fill pattern left on both sides. */
  memcpy(bytes + 3, &copy[2], sizeof copy[2]);
  uint32_t sum = 0;
  for (int i = 0; i < 4; ++i)
    sum = sum * 7 + copy[i].tag + copy[i].value + copy[i].half + (uint32_t)(int32_t)copy[i].small;
  for (unsigned i = 0; i < sizeof bytes; ++i) sum = (sum << 1 | sum >> 31) ^ bytes[i];
  return sum;
}

/* Kept out of line so that call_twice makes real calls and has to preserve x and the first result
   across them. */
NOINLINE uint32_t FN(inc)(uint32_t x) { return x + 1; }

uint32_t FN(call_twice)(uint32_t x) { return FN(inc)(x) * 3 + FN(inc)(x + 10); }

/* The benchmark's loop: arithmetic, a small table on the stack, a branch. */
uint32_t FN(bench_loop)(uint32_t n) {
  uint32_t table[64];
  for (uint32_t i = 0; i < 64; ++i) table[i] = i * 2654435761u;
  uint32_t acc = 0, x = n;
  for (uint32_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    uint32_t k = (x >> 10) & 63;
    table[k] += acc ^ i;
    /* The mask wraps the index within the table: k = 60 reads entry 3. The rotation by 3 keeps the
       accumulator's top bits. */
    acc = ((acc << 3) | (acc >> 29)) + table[(k + 7) & 63];
    if (acc & 0x100) acc ^= x;
  }
  return acc;
}

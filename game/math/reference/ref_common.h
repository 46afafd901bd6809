/* Shared by the reference programs: word access, the table sine (through
 * tab(k), which each program defines) and the matrix helpers, written as the
 * game computes them. */
#pragma once

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint32_t u32;

/* Entry k (0..720) of the sine table. */
static float tab(int k);
#ifdef REF_NO_SINE_TABLE
static float tab(int k) {
  (void)k;
  return 0.0f;
}
#endif

static inline float F(const u32* w, int i) {
  float f;
  memcpy(&f, &w[i], 4);
  return f;
}
static inline u32 fword(float f) {
  u32 w;
  memcpy(&w, &f, 4);
  return w;
}
static inline void load(float* dst, const u32* w, int n) { memcpy(dst, w, 4 * (size_t)n); }
static inline int put(u32* out, const float* src, int n) {
  memcpy(out, src, 4 * (size_t)n);
  return n;
}

/* ---- table sine ---- */
static inline float step_sine(int32_t a) {
  if (a <= 720) return tab(a);
  if (a <= 1440) return tab(1440 - a);
  if (a <= 2159) return -tab(a - 1440);
  return -tab(2880 - a);
}
static inline float eighths(float u) {
  int32_t i = (int32_t)u;
  int32_t a = i % 2880;
  if (a < 0) a += 2880;
  return step_sine(a);
}
static inline float tsin(float r) {
  float d = r * 57.29578f;
  return eighths(d * 8.0f);
}
static inline float tcos(float r) {
  float e = r * -57.29578f;
  e = e + 90.0f;
  return eighths(e * 8.0f);
}

/* ---- scalar and matrix helpers ---- */
static inline float absf(float a) { return a > -a ? a : -a; }
static inline float invlen(float q) {
  float n = sqrtf(q);
  return q > 0.0f ? 1.0f / n : 0.0f;
}

static inline void mmul(float* r, const float* a, const float* b) {
  float t[16];
  for (int c = 0; c < 4; c++)
    for (int row = 0; row < 4; row++) {
      float s = fmaf(a[row], b[4 * c], 0.0f);
      s = fmaf(a[4 + row], b[4 * c + 1], s);
      s = fmaf(a[8 + row], b[4 * c + 2], s);
      t[4 * c + row] = fmaf(a[12 + row], b[4 * c + 3], s);
    }
  memcpy(r, t, 64);
}
static inline void mident(float* m) {
  memset(m, 0, 64);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}
static inline void mrot(float* m, const float* a, float th) {
  float q = fmaf(a[2], a[2], fmaf(a[0], a[0], a[1] * a[1]));
  float n = sqrtf(q);
  float f = n > 0.0f ? 1.0f / n : 0.0f;
  float s = tsin(th), c = tcos(th);
  float x = a[0] * f, y = a[1] * f, z = a[2] * f, k = 1.0f - c;
  memset(m, 0, 64);
  m[0] = fmaf(k, x * x, c);
  m[5] = fmaf(k, y * y, c);
  m[10] = fmaf(k, z * z, c);
  m[1] = fmaf(x * k, y, z * s);
  m[4] = fmaf(x * k, y, -(z * s));
  m[2] = fmaf(x * k, z, -(s * y));
  m[8] = fmaf(x * k, z, s * y);
  m[6] = fmaf(y * k, z, x * s);
  m[9] = fmaf(y * k, z, -(x * s));
  m[15] = 1.0f;
}

/* ---- the programs' main loop ---- */
/* An entry reads its argument words and writes its result words; it returns
 * how many it wrote. */
struct ref_entry {
  const char* name;
  int (*fn)(const u32*, u32*);
};

/* Reads lines "name w0 w1 ..." (hex words, the first in_cap of them kept in
 * `in`) from standard input and prints, for each, the result words of the
 * entry of that name in hex, or "unknown name". A line "mem w0 w1 ..." hands
 * its n words to mem (image bytes the entries read) instead. */
static inline int ref_main(const struct ref_entry* entries, size_t count, void (*mem)(const u32* words, int n), u32* in,
                           int in_cap, u32* out) {
  static char line[1 << 16];
  while (fgets(line, sizeof line, stdin)) {
    char* name = strtok(line, " \n");
    if (!name) continue;
    int n = 0;
    for (char* t; (t = strtok(NULL, " \n")) && n < in_cap;) in[n++] = (u32)strtoul(t, NULL, 16);
    if (strcmp(name, "mem") == 0) {
      mem(in, n);
      continue;
    }
    int (*fn)(const u32*, u32*) = NULL;
    for (size_t i = 0; i < count; i++)
      if (strcmp(entries[i].name, name) == 0) fn = entries[i].fn;
    if (!fn) {
      printf("unknown %s\n", name);
      continue;
    }
    int k = fn(in, out);
    for (int i = 0; i < k; i++) printf(i ? " %08x" : "%08x", out[i]);
    printf("\n");
  }
  return 0;
}

/* ref_main for programs that read no image words, with 64 input and 16
 * output words a case. */
static inline void ref_no_memory(const u32* words, int n) {
  (void)words;
  (void)n;
}
static inline int ref_main_plain(const struct ref_entry* entries, size_t count) {
  static u32 in[64], out[16];
  return ref_main(entries, count, ref_no_memory, in, 64, out);
}

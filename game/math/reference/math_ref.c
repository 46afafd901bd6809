/* Reference forms of the game's math functions, written plainly in C and
 * compiled for AArch64 (-O2 -ffp-contract=off; fmaf where the game fuses), so
 * that the translated functions can be compared with real AArch64
 * arithmetic bit for bit.
 *
 * Input, one case a line: a function name, then 32-bit words in hex. A line
 * "mem OFFSET words..." sets image bytes (the sine table, the colour and
 * flip constants) at their image offsets. Output, one line a
 * case: the result words in hex. The word layout of a case is:
 *   in:  this object, the object at x1, the float arguments, the int arguments
 *   out: this object after the call, the float results, the int result */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ref_common.h"

/* The image bytes the test mirrors ("mem" lines), at their image offsets. */
static uint8_t img[0x460000];
/* Copies the bytes, so the offset needs no alignment and no pointer is cast. The four bytes must
   lie inside img, as no range is checked. */
static float img_f(u32 off) {
  float f;
  memcpy(&f, img + off, 4);
  return f;
}
static u32 img_w(u32 off) {
  u32 w;
  memcpy(&w, img + off, 4);
  return w;
}
/* Entries are four bytes apart: k = 720 reads at 0x317480 + 2880 = 0x317fc0. k must stay in
   0..720. */
static float tab(int k) { return img_f(0x317480u + 4u * (u32)k); }

/* Gives the bits of a float, so that results are printed exactly, with the sign of zero and NaN
   payloads kept. */
static u32 W(float f) {
  u32 u;
  memcpy(&u, &f, 4);
  return u;
}

/* ---- helpers ---- */
static float minf(float a, float b) { return a < b ? a : b; }
/* As in minf, b is the answer whenever the comparison fails. A NaN on either side therefore yields
   b, and so do equal values, which decides between +0 and -0. */
static float maxf(float a, float b) { return a > b ? a : b; }

/* Transforms a point in place with w taken as 1. All three coordinates are read first, since p[0]
   is overwritten before y and z are computed. The y product is rounded by itself, x and z are
   fused onto it, and the translation is added last. */
static void xform(float* p, const float* m) {
  float x = p[0], y = p[1], z = p[2];
  p[0] = m[12] + fmaf(m[8], z, fmaf(m[0], x, m[4] * y));
  p[1] = m[13] + fmaf(m[9], z, fmaf(m[1], x, m[5] * y));
  p[2] = fmaf(m[10], z, fmaf(m[2], x, m[6] * y)) + m[14];
}

/* Each case returns the number of words it wrote to out. Since in is const and separate, an
   operation done in place by the game can read its old values here at any time. */
#define REF(name) static int name(const u32* in, u32* out)

/* ---- vector2: this(2) b(2) ---- */
REF(v2_add_assign) {
  float o[2] = {F(in, 0) + F(in, 2), F(in, 1) + F(in, 3)};
  return put(out, o, 2);
}
REF(v2_sub_assign) {
  float o[2] = {F(in, 0) - F(in, 2), F(in, 1) - F(in, 3)};
  return put(out, o, 2);
}
REF(v2_add) {
  /* By-value forms return the object first, unchanged, and the new value after it. */
  float o[4] = {F(in, 0), F(in, 1), F(in, 0) + F(in, 2), F(in, 1) + F(in, 3)};
  return put(out, o, 4);
}
REF(v2_sub) {
  float o[4] = {F(in, 0), F(in, 1), F(in, 0) - F(in, 2), F(in, 1) - F(in, 3)};
  return put(out, o, 4);
}
REF(v2_mul) {
  float k = F(in, 2);
  float o[2] = {F(in, 0) * k, F(in, 1) * k};
  return put(out, o, 2);
}
REF(v2_div) {
  float k = F(in, 2);
  /* Divides each component; multiplying by 1 / k would round twice and could differ in the last
     bit. */
  float o[2] = {F(in, 0) / k, F(in, 1) / k};
  return put(out, o, 2);
}
REF(v2_mul_value) {
  float k = F(in, 2);
  float o[4] = {F(in, 0), F(in, 1), F(in, 0) * k, F(in, 1) * k};
  return put(out, o, 4);
}
REF(v2_div_value) {
  float k = F(in, 2);
  float o[4] = {F(in, 0), F(in, 1), F(in, 0) / k, F(in, 1) / k};
  return put(out, o, 4);
}
REF(v2_length) {
  float x = F(in, 0), y = F(in, 1);
  /* Here y * y is rounded first and x * x is fused onto it; swapping the roles could change the
     last bit. (3, 4) gives 5. */
  float o[3] = {x, y, sqrtf(fmaf(x, x, y * y))};
  return put(out, o, 3);
}
REF(v2_length_sq) {
  float x = F(in, 0), y = F(in, 1);
  float o[3] = {x, y, fmaf(x, x, y * y)};
  return put(out, o, 3);
}
REF(v2_normalize) {
  float x = F(in, 0), y = F(in, 1);
  /* The factor is computed once and multiplied into both components, not divided out. */
  float f = invlen(fmaf(x, x, y * y));
  float o[2] = {x * f, y * f};
  return put(out, o, 2);
}
REF(v2_dot) {
  float o[3] = {F(in, 0), F(in, 1), fmaf(F(in, 0), F(in, 2), F(in, 1) * F(in, 3))};
  return put(out, o, 3);
}
REF(v2_eq) {
  put(out, (float[]){F(in, 0), F(in, 1)}, 2);
  /* Float comparison, not a comparison of bits: +0 equals -0, and a NaN is unequal even to itself. */
  out[2] = F(in, 0) == F(in, 2) && F(in, 1) == F(in, 3);
  return 3;
}
REF(v2_ne) {
  put(out, (float[]){F(in, 0), F(in, 1)}, 2);
  /* The exact opposite of v2_eq, also for NaN, where this gives 1. */
  out[2] = F(in, 0) != F(in, 2) || F(in, 1) != F(in, 3);
  return 3;
}
REF(v2_is_point_in) {
  float x = F(in, 0), y = F(in, 1), rx = F(in, 2), ry = F(in, 3), rw = F(in, 4), rh = F(in, 5);
  float right = rw + rx, bottom = ry + rh;
  put(out, (float[]){x, y}, 2);
  /* All four edges count as inside, unlike in rect_is_overlap: for a rectangle at 0 of width 10, x
     = 10 is still in. A NaN gives 0. */
  out[2] = rx <= x && x <= right && ry <= y && y <= bottom;
  return 3;
}
REF(v2_negate) {
  /* A true negation, so 0 becomes -0; subtracting from 0 would give +0. */
  float o[4] = {F(in, 0), F(in, 1), -F(in, 0), -F(in, 1)};
  return put(out, o, 4);
}

/* ---- vector3: this(3) b(3 or 2 or 16) ---- */
#define V3OP(name, op)                                                               \
  REF(name) {                                                                        \
    float o[3] = {F(in, 0) op F(in, 3), F(in, 1) op F(in, 4), F(in, 2) op F(in, 5)}; \
    return put(out, o, 3);                                                           \
  }
/* The macro forms below share one layout: this object in words 0 to 2, the other operand from word
   3. The forms taking a vector2 leave z as it was. */
V3OP(v3_add_assign, +)
V3OP(v3_sub_assign, -)
V3OP(v3_mul_assign_v3, *)
#define V3OP2(name, op)                                                  \
  REF(name) {                                                            \
    float o[3] = {F(in, 0) op F(in, 3), F(in, 1) op F(in, 4), F(in, 2)}; \
    return put(out, o, 3);                                               \
  }
V3OP2(v3_add_assign_v2, +)
V3OP2(v3_sub_assign_v2, -)
#define V3VAL(name, op)                                                                                            \
  REF(name) {                                                                                                      \
    float o[6] = {F(in, 0), F(in, 1), F(in, 2), F(in, 0) op F(in, 3), F(in, 1) op F(in, 4), F(in, 2) op F(in, 5)}; \
    return put(out, o, 6);                                                                                         \
  }
V3VAL(v3_add, +)
V3VAL(v3_sub, -)
#define V3K(name, op)                                           \
  REF(name) {                                                   \
    float k = F(in, 3);                                         \
    float o[3] = {F(in, 0) op k, F(in, 1) op k, F(in, 2) op k}; \
    return put(out, o, 3);                                      \
  }
V3K(v3_mul_assign, *)
V3K(v3_div, /)
#define V3KVAL(name, op)                                                                      \
  REF(name) {                                                                                 \
    float k = F(in, 3);                                                                       \
    float o[6] = {F(in, 0), F(in, 1), F(in, 2), F(in, 0) op k, F(in, 1) op k, F(in, 2) op k}; \
    return put(out, o, 6);                                                                    \
  }
V3KVAL(v3_mul_value, *)
V3KVAL(v3_div_value, /)
REF(v3_assign_v2) {
  /* The source has two components, so z is set to 0 whatever it held before. */
  float o[3] = {F(in, 3), F(in, 4), 0.0f};
  return put(out, o, 3);
}
REF(v3_mul_xyz) {
  float o[3] = {F(in, 0) * F(in, 3), F(in, 1) * F(in, 4), F(in, 2) * F(in, 5)};
  return put(out, o, 3);
}
REF(v3_length) {
  float x = F(in, 0), y = F(in, 1), z = F(in, 2);
  /* The fusing order is y, then x, then z, and the other vector3 length and dot cases follow it.
     (1, 2, 2) gives sqrt(9) = 3. */
  float o[4] = {x, y, z, sqrtf(fmaf(z, z, fmaf(x, x, y * y)))};
  return put(out, o, 4);
}
REF(v3_length_sq) {
  float x = F(in, 0), y = F(in, 1), z = F(in, 2);
  float o[4] = {x, y, z, fmaf(z, z, fmaf(x, x, y * y))};
  return put(out, o, 4);
}
REF(v3_normalize) {
  float x = F(in, 0), y = F(in, 1), z = F(in, 2);
  /* The squared length, not the length, goes into invlen. */
  float f = invlen(fmaf(z, z, fmaf(x, x, y * y)));
  float o[3] = {x * f, y * f, z * f};
  return put(out, o, 3);
}
REF(v3_dot) {
  float o[4] = {F(in, 0), F(in, 1), F(in, 2), fmaf(F(in, 2), F(in, 5), fmaf(F(in, 0), F(in, 3), F(in, 1) * F(in, 4)))};
  return put(out, o, 4);
}
REF(v3_cross) {
  float ax = F(in, 0), ay = F(in, 1), az = F(in, 2), bx = F(in, 3), by = F(in, 4), bz = F(in, 5);
  float o[3];
  /* Each component fuses one product onto the other, already rounded, so which of the two is fused
     matters for the last bit. The x axis crossed with the y axis gives o[2] = 1 and 0 elsewhere. */
  o[2] = fmaf(ax, by, (-ay) * bx);
  o[0] = fmaf(bz, ay, (-az) * by);
  o[1] = fmaf(bx, az, (-ax) * bz);
  return put(out, o, 3);
}
REF(v3_mul_m44) {
  float p[3], m[16];
  load(p, in, 3);
  load(m, in + 3, 16);
  /* The matrix follows the point at word 3 and is read by columns, with the translation in
     elements 12 to 14. */
  xform(p, m);
  return put(out, p, 3);
}
REF(v3_eq) {
  load((float*)out, in, 3);
  /* The comparison result is an integer in word 3, behind the object's three floats. */
  out[3] = F(in, 0) == F(in, 3) && F(in, 1) == F(in, 4) && F(in, 2) == F(in, 5);
  return 4;
}
REF(v3_ne) {
  load((float*)out, in, 3);
  out[3] = F(in, 0) != F(in, 3) || F(in, 1) != F(in, 4) || F(in, 2) != F(in, 5);
  return 4;
}

/* ---- vector4: this(4) ---- */
REF(v4_mul_assign) {
  float k = F(in, 4);
  float o[4];
  for (int i = 0; i < 4; i++) o[i] = k * F(in, i);
  return put(out, o, 4);
}
REF(v4_div_assign) {
  float k = F(in, 4);
  float o[4];
  for (int i = 0; i < 4; i++) o[i] = F(in, i) / k;
  return put(out, o, 4);
}
REF(v4_add_assign_v3) {
  /* Three components are added; the fourth passes through unchanged. */
  float o[4] = {F(in, 0) + F(in, 4), F(in, 1) + F(in, 5), F(in, 2) + F(in, 6), F(in, 3)};
  return put(out, o, 4);
}
REF(v4_add_assign) {
  float o[4];
  for (int i = 0; i < 4; i++) o[i] = F(in, i) + F(in, 4 + i);
  return put(out, o, 4);
}
REF(v4_mul) {
  float v[4], m[16], o[4];
  load(v, in, 4);
  load(m, in + 4, 16);
  /* Unlike xform, the fourth component multiplies the translation column, so (0, 0, 0, 1) gives
     elements 12 to 15 of the matrix. The result goes to o, because every row needs the original v. */
  for (int r = 0; r < 4; r++) o[r] = fmaf(m[12 + r], v[3], fmaf(m[8 + r], v[2], fmaf(m[r], v[0], m[4 + r] * v[1])));
  return put(out, o, 4);
}

/* ---- Rectf: this(4) b(4) / k ---- */
REF(rect_is_overlap) {
  float ax = F(in, 0), ay = F(in, 1), aw = F(in, 2), ah = F(in, 3);
  float bx = F(in, 4), by = F(in, 5), bw = F(in, 6), bh = F(in, 7);
  load((float*)out, in, 4);
  /* The comparisons are strict, so rectangles that share just an edge do not overlap. A zero-width
     rectangle strictly inside does: at x = 5 against 0..10, 5 > 0 and 10 > 5 both hold. */
  out[4] = bx + bw > ax && ax + aw > bx && by + bh > ay && ay + ah > by;
  return 5;
}
REF(rect_add_assign) {
  float k = F(in, 4);
  /* One number shifts both x and y; the size stays. */
  float o[4] = {F(in, 0) + k, F(in, 1) + k, F(in, 2), F(in, 3)};
  return put(out, o, 4);
}
REF(rect_sub_assign) {
  float k = F(in, 4);
  float o[4] = {F(in, 0) - k, F(in, 1) - k, F(in, 2), F(in, 3)};
  return put(out, o, 4);
}
REF(rect_mul_assign) {
  float k = F(in, 4);
  /* Scales the size and leaves the position: {1, 2, 3, 4} times 2 is {1, 2, 6, 8}. */
  float o[4] = {F(in, 0), F(in, 1), F(in, 2) * k, F(in, 3) * k};
  return put(out, o, 4);
}
REF(rect_div_assign) {
  float k = F(in, 4);
  float o[4] = {F(in, 0), F(in, 1), F(in, 2) / k, F(in, 3) / k};
  return put(out, o, 4);
}

/* ---- Quadf: this(12) ---- */
REF(quad_set) {
  float x = F(in, 12), y = F(in, 13), w = F(in, 14), h = F(in, 15);
  float x1 = x + w, y1 = y + h;
  /* The corners go (x, y), (x, y1), (x1, y1), (x1, y), each with z 0. Code that indexes corners
     relies on this order. */
  float o[12] = {x, y, 0, x, y1, 0, x1, y1, 0, x1, y, 0};
  return put(out, o, 12);
}
REF(quad_add_assign) {
  float q[12];
  load(q, in, 12);
  /* The index i % 3 repeats the vector's x, y and z for each of the four corners. */
  for (int i = 0; i < 12; i++) q[i] = q[i] + F(in, 12 + i % 3);
  return put(out, q, 12);
}
REF(quad_mul) {
  float q[12], m[16];
  load(q, in, 12);
  load(m, in + 12, 16);
  /* Each corner is three floats and is transformed as a point of its own. */
  for (int i = 0; i < 4; i++) xform(q + 3 * i, m);
  return put(out, q, 12);
}

/* ---- scalar helpers: floats, ints ---- */
REF(move_away) {
  float a = F(in, 0), ab = absf(F(in, 1));
  /* The sign of the step is dropped, so -2 with 3 or with -3 gives -5. Zero of either sign and NaN
     meet neither comparison and give +0. */
  float r = a > 0.0f ? a + ab : a < 0.0f ? a - ab : 0.0f;
  out[0] = W(r);
  return 1;
}
REF(move_toward) {
  float a = F(in, 0), aa = absf(a), ab = absf(F(in, 1));
  float r;
  /* A step longer than the distance lands on +0. Equal magnitudes go on to the subtraction, so 2
     with 2 gives +0 but -2 with 2 gives -0. */
  if (ab > aa)
    r = 0.0f;
  else if (a == 0.0f || a != a)
    r = 0.0f;
  else if (a < 0.0f)
    r = -(aa - ab);
  else
    r = aa - ab;
  out[0] = W(r);
  return 1;
}
REF(move_value) {
  float c = F(in, 0), t = F(in, 1), s = F(in, 2);
  float d = t - c, as = absf(s), ad = absf(d);
  float r;
  /* Must be strictly greater: when the step equals the distance, the sum below is used, and
     rounding can make it differ from t. */
  if (as > ad)
    r = t;
  else if (d == 0.0f || d != d)
    r = t;
  else
    r = c + (d < 0.0f ? -as : as);
  out[0] = W(r);
  return 1;
}
REF(sin_to_deg) {
  /* The argument counts eighths of a degree: 90 degrees becomes 720, the last table entry. */
  out[0] = W(eighths(F(in, 0) * 8.0f));
  return 1;
}
REF(cos_to_deg) {
  /* Uses cos(x) = sin(90 - x): 60 degrees looks up 30 * 8 = 240. */
  out[0] = W(eighths((90.0f - F(in, 0)) * 8.0f));
  return 1;
}
REF(upper_2pow) {
  int32_t n = (int32_t)in[0];
  /* Starting from 2 makes 2 the smallest answer, also for zero and negative n. For n = 5, p goes
     2, 4, 8. */
  int32_t p = 2;
  while (p < n) p = p * 2;
  out[0] = (u32)p;
  return 1;
}
REF(math_min) {
  /* The words are read as signed, so 0xffffffff is -1 and is less than 0. */
  int32_t a = (int32_t)in[0], b = (int32_t)in[1];
  out[0] = (u32)(a < b ? a : b);
  return 1;
}
REF(math_max) {
  int32_t a = (int32_t)in[0], b = (int32_t)in[1];
  out[0] = (u32)(a > b ? a : b);
  return 1;
}
REF(math_minf) {
  out[0] = W(minf(F(in, 0), F(in, 1)));
  return 1;
}
REF(math_maxf) {
  out[0] = W(maxf(F(in, 0), F(in, 1)));
  return 1;
}
REF(math_absf) {
  out[0] = W(absf(F(in, 0)));
  return 1;
}
REF(sin_rad) {
  out[0] = W(tsin(F(in, 0)));
  return 1;
}
REF(cos_rad) {
  out[0] = W(tcos(F(in, 0)));
  return 1;
}

/* ---- matrix44: this(16) ---- */
REF(m44_transpose) {
  float m[16], t[16];
  load(m, in, 16);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) t[4 * c + r] = m[4 * r + c];
  return put(out, t, 16);
}
REF(m44_invert) {
  float W_[4][4], I[4][4]; /* [row][col] */
  float m[16];
  load(m, in, 16);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      /* The matrix is stored by columns, so element 4 * c + r goes to row r, column c. */
      W_[r][c] = m[4 * c + r];
      I[r][c] = r == c ? 1.0f : 0.0f;
    }
  for (int i = 0; i < 4; i++) {
    int p = i;
    for (int j = i + 1; j < 4; j++)
      if (fabsf(W_[j][i]) > fabsf(W_[p][i])) p = j;
    /* No usable pivot means the matrix has no inverse; the result is then the identity and not the
       input. */
    if (W_[p][i] == 0.0f) {
      mident(m);
      return put(out, m, 16);
    }
    for (int k = 0; k < 4; k++) {
      float t = W_[i][k];
      W_[i][k] = W_[p][k];
      W_[p][k] = t;
      t = I[i][k];
      I[i][k] = I[p][k];
      I[p][k] = t;
    }
    /* The pivot is copied because the loop overwrites it with 1 when k reaches i. */
    float d = W_[i][i];
    for (int k = 0; k < 4; k++) {
      W_[i][k] = W_[i][k] / d;
      I[i][k] = I[i][k] / d;
    }
    for (int j = 0; j < 4; j++) {
      if (j == i) continue;
      /* Copied for the same reason: the element becomes 0 at k = i while later columns still need
         the old factor. */
      float t = W_[j][i];
      for (int k = 0; k < 4; k++) {
        W_[j][k] = fmaf(-W_[i][k], t, W_[j][k]);
        I[j][k] = fmaf(-I[i][k], t, I[j][k]);
      }
    }
  }
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) m[4 * c + r] = I[r][c];
  return put(out, m, 16);
}
REF(m44_mul_assign_k) {
  float m[16];
  load(m, in, 16);
  /* One factor, at word 16, is applied to all sixteen elements, the bottom row included. */
  for (int i = 0; i < 16; i++) m[i] = m[i] * F(in, 16);
  return put(out, m, 16);
}
REF(m44_div_assign_k) {
  float m[16];
  load(m, in, 16);
  for (int i = 0; i < 16; i++) m[i] = m[i] / F(in, 16);
  return put(out, m, 16);
}
REF(m44_add_assign) {
  float m[16];
  load(m, in, 16);
  for (int i = 0; i < 16; i++) m[i] = m[i] + F(in, 16 + i);
  return put(out, m, 16);
}
REF(m44_sub_assign) {
  float m[16];
  load(m, in, 16);
  for (int i = 0; i < 16; i++) m[i] = m[i] - F(in, 16 + i);
  return put(out, m, 16);
}
REF(m44_mul) {
  float a[16], b[16];
  load(a, in, 16);
  load(b, in + 16, 16);
  /* The destination is also the left operand, as when a matrix is multiplied in place. */
  mmul(a, a, b);
  return put(out, a, 16);
}
REF(m44_translate) {
  float m[16];
  /* Starts from a fresh identity, so the sixteen words of the old matrix do not affect the result. */
  mident(m);
  m[12] = F(in, 16);
  m[13] = F(in, 17);
  m[14] = F(in, 18);
  return put(out, m, 16);
}
REF(m44_scale) {
  float m[16] = {0};
  m[0] = F(in, 16);
  m[5] = F(in, 17);
  m[10] = F(in, 18);
  /* The fourth factor goes into the last diagonal element, so a plain scale needs 1 there. */
  m[15] = F(in, 19);
  return put(out, m, 16);
}
REF(m44_rotate_rad) {
  float m[16], a[3];
  load(a, in + 16, 3);
  /* The axis is in words 16 to 18 and the angle, in radians, in word 19. */
  mrot(m, a, F(in, 19));
  return put(out, m, 16);
}
REF(m44_mult_translate) {
  float m[16], n[16];
  load(m, in, 16);
  float x = F(in, 16), y = F(in, 17), z = F(in, 18);
  /* A zero translation skips the multiply, which leaves the bits of m alone; multiplying by the
     identity could turn an infinity into NaN. Here -0 counts as zero, while a NaN component does
     multiply. */
  if (!(x == 0.0f && y == 0.0f && z == 0.0f)) {
    mident(n);
    n[12] = x;
    n[13] = y;
    n[14] = z;
    mmul(m, m, n);
  }
  return put(out, m, 16);
}
REF(m44_mult_scale) {
  float m[16], n[16] = {0};
  load(m, in, 16);
  float x = F(in, 16), y = F(in, 17), z = F(in, 18), w = F(in, 19);
  /* Skipped when all four factors are exactly 1, for the same reason as the zero translation. */
  if (!(x == 1.0f && y == 1.0f && z == 1.0f && w == 1.0f)) {
    n[0] = x;
    n[5] = y;
    n[10] = z;
    n[15] = w;
    mmul(m, m, n);
  }
  return put(out, m, 16);
}
REF(m44_mult_rotate_rad) {
  float m[16], n[16], a[3];
  load(m, in, 16);
  load(a, in + 16, 3);
  float th = F(in, 19);
  /* Angle zero returns the matrix as it came, whatever the axis holds. */
  if (th != 0.0f) {
    mrot(n, a, th);
    mmul(m, m, n);
  }
  return put(out, m, 16);
}
REF(m44_mult_rotate) {
  float m[16], n[16], a[3];
  load(m, in, 16);
  load(a, in + 16, 3);
  float g = F(in, 19);
  if (g != 0.0f) {
    /* This form takes degrees, so the angle is converted before the rotation is built; the zero
       test is made on the degrees. */
    mrot(n, a, g * 0.017453292f);
    mmul(m, m, n);
  }
  return put(out, m, 16);
}

#include "math_ref_more.inc"

/* The case name is the function name as text. MORE_ENTRIES ends the list with further cases, and
   main takes the count from the array's size. */
static const struct ref_entry kEntries[] = {
#define E(n) {#n, n},
    E(v2_add_assign) E(v2_sub_assign) E(v2_add) E(v2_sub) E(v2_mul) E(v2_div) E(v2_mul_value) E(v2_div_value)
        E(v2_length) E(v2_length_sq) E(v2_normalize) E(v2_dot) E(v2_eq) E(v2_ne) E(v2_is_point_in) E(v2_negate)
            E(v3_add_assign) E(v3_sub_assign) E(v3_mul_assign_v3) E(v3_add_assign_v2) E(v3_sub_assign_v2) E(v3_add)
                E(v3_sub) E(v3_mul_assign) E(v3_div) E(v3_mul_value) E(v3_div_value) E(v3_assign_v2) E(v3_mul_xyz)
                    E(v3_length) E(v3_length_sq) E(v3_normalize) E(v3_dot) E(v3_cross) E(v3_mul_m44) E(v3_eq) E(v3_ne)
                        E(v4_mul_assign) E(v4_div_assign) E(v4_add_assign_v3) E(v4_add_assign) E(v4_mul)
                            E(rect_is_overlap) E(rect_add_assign) E(rect_sub_assign) E(rect_mul_assign)
                                E(rect_div_assign) E(quad_set) E(quad_add_assign) E(quad_mul) E(move_away)
                                    E(move_toward) E(move_value) E(sin_to_deg) E(cos_to_deg) E(upper_2pow) E(math_min)
                                        E(math_max) E(math_minf) E(math_maxf) E(math_absf) E(sin_rad) E(cos_rad)
                                            E(m44_transpose) E(m44_invert) E(m44_mul_assign_k) E(m44_div_assign_k)
                                                E(m44_add_assign) E(m44_sub_assign) E(m44_mul) E(m44_translate)
                                                    E(m44_scale) E(m44_rotate_rad) E(m44_mult_translate)
                                                        E(m44_mult_scale) E(m44_mult_rotate_rad) E(m44_mult_rotate)
                                                            MORE_ENTRIES
#undef E
};

/* Image bytes at an offset: words 1.. at the offset in word 0. */
static void mem(const u32* words, int n) {
  /* n counts the offset word too, so n - 1 words are stored. The sum is made in 64 bits and cannot
     wrap for a large offset. A block that does not fit in img is dropped whole, not cut short. */
  if (n > 0 && words[0] + 4ull * (n - 1) <= sizeof img) memcpy(img + words[0], words + 1, 4 * (size_t)(n - 1));
}

int main(void) {
  /* Static buffers of 4096 words each; the same 4096 is passed to ref_main and must change with
     them. */
  static u32 in[4096], out[4096];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], mem, in, 4096, out);
}

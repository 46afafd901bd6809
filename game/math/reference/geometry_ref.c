/* Reference forms of the projection, view, segment, camera, quaternion and
 * Euler-angle functions, written plainly in C and compiled for AArch64
 * (-O2 -ffp-contract=off; fmaf where the game fuses), so that the translated
 * functions can be compared with real AArch64 arithmetic bit for bit.
 *
 * The protocol is that of math_ref.c: one case a line, a function name then
 * 32-bit words in hex; a line "mem 317480 words..." sets the sine table. A
 * case's words:
 *   in:  the block at x0 (a record, or several records side by side where the
 *        test's adapter points x1, x2, x3 or x8 into it), the record at x1,
 *        the float arguments
 *   out: the block at x0 after the call, the float results, the int result */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "camera_ref.h"
#include "ref_common.h"

/* One entry per eighth of a degree from 0 to 90, both ends included, hence 721. The entries are
   zero until mem fills them, so the sine table line has to come before any case that uses a sine
   or cosine. */
static float T[721];
/* k must lie in 0..720; there is no range check here. */
static float tab(int k) { return T[k]; }

/* The perspective pair and the quaternion seed the tests write into the
 * synthetic image. */
static const float kPair[2] = {-1.0f, 0.375f};

/* Copies whole words without passing through float arithmetic, so NaN payloads and the sign of
   zero survive. It returns n so that a case can use it directly as its result count. */
static int copy_in(u32* out, const u32* in, int n) {
  memcpy(out, in, 4 * (size_t)n);
  return n;
}

/* Each case reads its words from in, writes its result to out and returns the number of words
   written. Input and output are separate buffers, so writing a result never disturbs an argument
   still to be read. */
#define REF(name) static int name(const u32* in, u32* out)

/* ---- projections: this(16), floats ---- */
REF(viewport) {
  /* The arguments start at word 16, behind the matrix being overwritten; its old contents play no
     part in the result. */
  float x = F(in, 16), y = F(in, 17), w = F(in, 18), h = F(in, 19), m[16] = {0};
  m[0] = w * 0.5f;
  /* The negative factor turns y over. With y = 0 and h = 480, m[5] is -240 and m[13] is 240, so +1
     maps to 0 and -1 maps to 480. */
  m[5] = h * -0.5f;
  m[10] = 1.0f;
  m[15] = 1.0f;
  m[12] = (w * 0.5f) + x;
  m[13] = (0.5f * h) + y;
  return put(out, m, 16);
}
REF(ortho) {
  float l = F(in, 16), r = F(in, 17), b = F(in, 18), t = F(in, 19), n = F(in, 20), f = F(in, 21), m[16] = {0};
  /* Maps l..r to -1..1, and b..t likewise. For l = 0 and r = 4, m[0] is 0.5 and m[12] is -1, so x
     = 4 gives 4 * 0.5 - 1 = 1. */
  m[0] = 2.0f / (r - l);
  m[5] = 2.0f / (t - b);
  m[10] = -2.0f / (f - n);
  m[12] = -(r + l) / (r - l);
  m[13] = -(t + b) / (t - b);
  m[14] = -(n + f) / (f - n);
  m[15] = 1.0f;
  return put(out, m, 16);
}
REF(frustum) {
  float l = F(in, 16), r = F(in, 17), b = F(in, 18), t = F(in, 19), n = F(in, 20), f = F(in, 21), m[16] = {0};
  m[0] = (n + n) / (r - l);
  m[5] = (n + n) / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(n + f) / (f - n);
  /* The grouping (f * -2) * n is kept, as in perspective_matrix, because another order can round
     differently in the last bit. */
  m[14] = ((f * -2.0f) * n) / (f - n);
  m[11] = kPair[0];
  m[12] = kPair[1];
  m[15] = 0.0f;
  return put(out, m, 16);
}
REF(perspective) {
  float m[16];
  perspective_matrix(m, F(in, 16), F(in, 17), F(in, 18), F(in, 19), kPair);
  return put(out, m, 16);
}

/* block: eye(3) target(3) up(3) m(16) */
REF(lookat) {
  /* The whole block is returned, inputs included, so a write that strayed into the eye, target or
     up vector would show in the comparison. */
  float b[25];
  load(b, in, 25);
  look_at(b + 9, b, b + 3, b + 6);
  return put(out, b, 25);
}
/* block: m(16) target(3) up(3); the eye is m[0..2] */
REF(lookat_alias) {
  /* Eye and matrix share storage. look_at stores the rotation before it reads the eye again, so
     the translation is built from the first three stored rotation elements and not from the
     original eye. */
  float b[22];
  load(b, in, 22);
  look_at(b, b, b + 16, b + 19);
  return put(out, b, 22);
}
/* this(16), nine floats */
REF(lookat_floats) {
  float e[3] = {F(in, 16), F(in, 17), F(in, 18)}, g[3] = {F(in, 19), F(in, 20), F(in, 21)};
  float u[3] = {F(in, 22), F(in, 23), F(in, 24)}, m[16];
  /* Here the matrix is separate from the points, so the second read of the eye gives the same
     values as the first. */
  look_at(m, e, g, u);
  return put(out, m, 16);
}

/* ---- segments ---- */
/* this(3) -> this, s0..s2 */
REF(sphere) {
  float r = F(in, 0), a = F(in, 1), b = F(in, 2);
  float ra = a * 0.017453292f, rb = b * 0.017453292f;
  float sa = tsin(ra), ca = tcos(ra), sb = tsin(rb), cb = tcos(rb);
  /* The angles a and b are in degrees. With r = 2, a = 90 and b = 0 the point is about (2, 0, 0).
     The product sa * r is formed before the second factor, which fixes the rounding. */
  float o[6] = {r, a, b, (sa * r) * cb, (sa * r) * sb, ca * r};
  return put(out, o, 6);
}
REF(seg_assign) { return copy_in(out, in + 6, 6); }
/* this(6) point(2) -> this, x0 */
REF(seg_side) {
  /* Each end point is three floats, so words 2 and 5 are z values and are skipped. */
  float Px = F(in, 0), Py = F(in, 1), Qx = F(in, 3), Qy = F(in, 4), Vx = F(in, 6), Vy = F(in, 7);
  /* The sign of this cross product tells the side. For P = (0, 0), Q = (1, 0) and V = (0, 1) it is
     -1, giving 2; V = (0, -1) gives 3. A point on the line gives 1, and so does a NaN, which fails
     both comparisons. */
  float g = fmaf(Qy - Py, Vx - Px, (-(Qx - Px)) * (Vy - Py));
  copy_in(out, in, 6);
  out[6] = g < 0.0f ? 2 : g > 0.0f ? 3 : 1;
  return 7;
}
static int32_t imin(int32_t a, int32_t b) { return a < b ? a : b; }
static int32_t imax(int32_t a, int32_t b) { return a > b ? a : b; }
REF(seg_in_box) {
  /* The end points are cut toward zero to integers, but the tested point is not. A segment from x
     = 0.9 to 5.9 gives the range 0..5, so 0.5 is inside and 5.5 is outside. The coordinates must
     fit an int32 for the conversion to be defined. */
  int32_t px = (int32_t)F(in, 0), py = (int32_t)F(in, 1), qx = (int32_t)F(in, 3), qy = (int32_t)F(in, 4);
  float x0 = (float)imin(px, qx), x1 = (float)imax(px, qx), y0 = (float)imin(py, qy), y1 = (float)imax(py, qy);
  float vx = F(in, 6), vy = F(in, 7);
  copy_in(out, in, 6);
  out[6] = x0 <= vx && vx <= x1 && y0 <= vy && vy <= y1;
  return 7;
}
/* this(6) other(6) -> this, x0 */
REF(seg_cross) {
  float Px = F(in, 0), Py = F(in, 1), Qx = F(in, 3), Qy = F(in, 4);
  float Cx = F(in, 6), Cy = F(in, 7), Dx = F(in, 9), Dy = F(in, 10);
  u32 r;
  /* Cross product of the two directions: zero means parallel. A NaN compares unequal to zero and
     takes the first branch. */
  float e = fmaf(Qx - Px, Dy - Cy, (-(Qy - Py)) * (Dx - Cx));
  if (e != 0.0f) {
    /* s is the position of the crossing along P-Q and u the position along C-D. For (0,0)-(4,0)
       and (2,-1)-(2,1), e is 8 and both come to 4 / 8 = 0.5, so the result is 1. Touching at an
       end, 0 or 1, still counts. */
    float s = fmaf(Py - Cy, Dx - Cx, (Dy - Cy) * (-(Px - Cx))) / e;
    /* Written as a test for being outside, so a NaN is not rejected; turning it into an inside
       test would change that answer. */
    if (s < 0.0f || s > 1.0f) {
      r = 0;
    } else {
      float u = fmaf(Py - Cy, Qx - Px, (Qy - Py) * (-(Px - Cx))) / e;
      r = (u < 0.0f || u > 1.0f) ? 0 : 1;
    }
  } else {
    /* For parallel segments, h and k test whether C or D lies on the line through P and Q. Overlap
       is not examined: (0,0)-(1,0) and (5,0)-(6,0) also give 4. */
    float h = fmaf(Qy - Py, Cx - Px, (Cy - Py) * (-(Qx - Px)));
    if (h == 0.0f || isnan(h)) {
      r = 4;
    } else {
      float k = fmaf(Qy - Py, Dx - Px, (Dy - Py) * (-(Qx - Px)));
      r = (k == 0.0f || isnan(k)) ? 4 : 0;
    }
  }
  copy_in(out, in, 6);
  out[6] = r;
  return 7;
}
/* block: this(6) other(6) out(3) -> block, x0 */
REF(seg_cross_point) {
  float Px = F(in, 0), Py = F(in, 1), Pz = F(in, 2), Qx = F(in, 3), Qy = F(in, 4), Qz = F(in, 5);
  float Cx = F(in, 6), Cy = F(in, 7), Dx = F(in, 9), Dy = F(in, 10);
  float b[15];
  load(b, in, 15);
  u32 r = 1;
  /* Zero when P itself lies on the line through C and D. This is tested before e, so collinear
     segments report P and 1 and not the parallel result 0. */
  float n = fmaf(Py - Cy, Dx - Cx, (-(Px - Cx)) * (Dy - Cy));
  if (n == 0.0f) {
    b[12] = Px;
    b[13] = Py;
    b[14] = Pz;
  } else {
    float e = fmaf(Dy - Cy, Qx - Px, (Dx - Cx) * (-(Qy - Py)));
    if (e == 0.0f) {
      /* On this path the output point keeps the values that came in with the block. */
      r = 0;
    } else {
      /* t is not limited to 0..1, so the point may lie beyond either end of the segment. With P =
         (0,0,0), Q = (4,0,8) and C-D the vertical x = 2, t is 0.5 and the point is (2, 0, 4).
         Product and sum are rounded separately here, not fused. */
      float t = n / e;
      b[12] = (Qx - Px) * t + Px;
      b[13] = (Qy - Py) * t + Py;
      b[14] = (Qz - Pz) * t + Pz;
    }
  }
  put(out, b, 15);
  out[15] = r;
  return 16;
}

/* ---- camera3D: this(11) ---- */
REF(cam_up) {
  float c[11];
  load(c, in, 11);
  /* Eye, target and up vector sit at words 0, 3 and 6. The up vector is replaced; words 9 and 10
     pass through untouched. */
  build_up_vector(c, c + 3, c + 6, F(in, 11));
  return put(out, c, 11);
}
/* this(11) source(11) -> this; the gap bytes 37..39 stay */
REF(cam_copy) {
  /* Held as words, not floats, because one of them mixes a copied byte with three kept bytes. The
     copy is nine words, then byte 36, then word 10. */
  u32 d[11];
  memcpy(d, in, 44);
  memcpy(d, in + 11, 36);
  ((unsigned char*)d)[36] = ((const unsigned char*)(in + 11))[36];
  d[10] = in[21];
  return copy_in(out, d, 11);
}
REF(atan2_deg) {
  float o[1] = {atan2f(F(in, 0), F(in, 1)) * 57.29578f};
  return put(out, o, 1);
}

/* ---- Quaternion ---- */
static float sdeg(float v) { return eighths(v * 8.0f); }
static void quat_phb(float* q, float p, float h, float b) {
  float dp = (p * 0.5f) * 57.29578f, dh = (h * 0.5f) * 57.29578f, db = (b * 0.5f) * 57.29578f;
  /* Cosines come from the sine table as sin(90 - angle). The inputs are radians; they are halved
     and turned into degrees before the lookup, so the steps of the table show in the result. */
  float cp = sdeg(90.0f - dp), ch = sdeg(90.0f - dh), cb = sdeg(90.0f - db);
  float sp = sdeg(dp), sh = sdeg(dh), sb = sdeg(db);
  /* The order is w, x, y, z. Zero angles make the three sines entry 0 and the cosines entry 720,
     so with 0 and 1 there the result is (1, 0, 0, 0). */
  q[0] = fmaf(cp * cb, ch, (sp * sb) * sh);
  q[1] = fmaf(sp * cb, ch, sh * (sb * cp));
  q[2] = fmaf(cp * cb, sh, ((-sb) * sp) * ch);
  q[3] = fmaf(sb * cp, ch, ((-sp) * cb) * sh);
}
/* Expects a unit quaternion, since nothing here normalises it. All components and products are
   taken before m is cleared. */
static void quat_matrix(float* m, const float* q) {
  float w = q[0], x = q[1], y = q[2], z = q[3];
  float x2 = x + x, w2 = w + w, y2 = y + y, z2 = z + z;
  float xy = x2 * y, wz = w2 * z, wy = y * w2, xx = x2 * x, yy = y * y2, wx = w2 * x, xz = x * z2, yz = y2 * z,
        zz = z * z2;
  memset(m, 0, 64);
  m[0] = (1.0f - yy) - zz;
  m[1] = xy + wz;
  m[2] = xz - wy;
  m[4] = xy - wz;
  m[5] = (1.0f - xx) - zz;
  m[6] = wx + yz;
  m[8] = xz + wy;
  m[9] = yz - wx;
  m[10] = (1.0f - xx) - yy;
  m[15] = 1.0f;
}
REF(quat_phb_ref) {
  /* The quaternion being set occupies words 0 to 3; its old value is not used. */
  float q[4];
  quat_phb(q, F(in, 4), F(in, 5), F(in, 6));
  return put(out, q, 4);
}
/* block: q(4) m(16) */
REF(quat_to_matrix) {
  float b[20];
  load(b, in, 20);
  quat_matrix(b + 4, b);
  return put(out, b, 20);
}
/* Product a times o in w, x, y, z order. Both operands are read in full before r is written. For a
   = (0,1,0,0) and o = (0,0,1,0) just x * oy remains, giving (0,0,0,1). The nesting of the fused
   steps fixes the rounding, so terms must not be reordered. */
static void quat_mul(float* r, const float* a, const float* o) {
  float w = a[0], x = a[1], y = a[2], z = a[3], ow = o[0], ox = o[1], oy = o[2], oz = o[3];
  r[0] = fmaf(-z, oz, fmaf(-y, oy, fmaf(w, ow, ox * (-x))));
  r[1] = fmaf(-z, oy, fmaf(y, oz, fmaf(w, ox, x * ow)));
  r[2] = fmaf(z, ox, fmaf(y, ow, fmaf(w, oy, (-x) * oz)));
  r[3] = fmaf(z, ow, fmaf(-y, ox, fmaf(w, oz, x * oy)));
}
REF(quat_mul_ref) {
  float a[4], o[4], r[4];
  load(a, in, 4);
  load(o, in + 4, 4);
  quat_mul(r, a, o);
  return put(out, r, 4);
}
REF(quat_mul_self) {
  float a[4], r[4];
  load(a, in, 4);
  /* The same array serves as both operands. */
  quat_mul(r, a, a);
  return put(out, r, 4);
}

/* ---- angle3 and transform3D ---- */
static void angle_matrix(float* m, float p, float h, float b) {
  float q[4];
  quat_phb(q, p, h, b);
  quat_matrix(m, q);
}
/* The record holds heading, pitch and bank, while angle_matrix takes pitch first; pitch also
   changes sign on the way. */
static void rad_matrix(float* m, const float* a) { angle_matrix(m, -a[1], a[0], a[2]); }
static void deg_matrix(float* m, const float* a) {
  const float k = 0.017453292f;
  angle_matrix(m, (-k) * a[1], a[0] * k, a[2] * k);
}
/* Turns the vector (0, 0, L) by M. The products with zero look idle but matter for exact bits:
   infinity times 0 is NaN, and the final + 0.0f turns -0 into +0. */
static void direction(float* o, const float* M, float L) {
  o[0] = fmaf(L, M[8], fmaf(M[0], 0.0f, M[4] * 0.0f)) + 0.0f;
  o[1] = fmaf(L, M[9], fmaf(M[1], 0.0f, M[5] * 0.0f)) + 0.0f;
  o[2] = fmaf(L, M[10], fmaf(M[2], 0.0f, M[6] * 0.0f)) + 0.0f;
}
/* this(3) direction(3) -> this */
REF(ang_set_dir) {
  float d[3];
  load(d, in + 3, 3);
  float q = fmaf(d[2], d[2], fmaf(d[0], d[0], d[1] * d[1]));
  float f = invlen(q);
  float n[3] = {d[0] * f, d[1] * f, d[2] * f};
  float h, p;
  /* With no x part the heading is chosen directly, 180 for negative z and 0 otherwise, without
     calling atan2f. */
  if (n[0] == 0.0f)
    h = n[2] < 0.0f ? 180.0f : 0.0f;
  else
    h = atan2f(n[0], n[2]) * 57.29578f;
  if (n[1] == 0.0f)
    p = 0.0f;
  else
    p = atan2f(n[1], sqrtf(fmaf(n[0], n[0], n[2] * n[2]))) * 57.29578f;
  float o[3] = {h, p, 0.0f};
  return put(out, o, 3);
}
/* block: a(3) m(16) */
REF(ang_to_matrix) {
  float b[19];
  load(b, in, 19);
  rad_matrix(b + 3, b);
  return put(out, b, 19);
}
REF(ang_to_matrix_deg) {
  float b[19];
  load(b, in, 19);
  deg_matrix(b + 3, b);
  return put(out, b, 19);
}
/* this(3), L -> this, s0..s2 */
REF(ang_dir_len) {
  float a[3], m[16], o[3];
  load(a, in, 3);
  rad_matrix(m, a);
  direction(o, m, F(in, 3));
  /* The angle record is passed through first, showing it unchanged, and the three result floats
     follow, six words in all. */
  copy_in(out, in, 3);
  return put(out + 3, o, 3) + 3;
}
REF(ang_dir_len_deg) {
  float a[3], m[16], o[3];
  load(a, in, 3);
  deg_matrix(m, a);
  direction(o, m, F(in, 3));
  copy_in(out, in, 3);
  return put(out + 3, o, 3) + 3;
}
REF(ang_dir) {
  float a[3], M[16];
  load(a, in, 3);
  rad_matrix(M, a);
  /* The length is 1, so the third matrix column is added without a multiply. The last component
     has no + 0.0f, so unlike in direction a -0 can survive there. */
  float o[3] = {(M[8] + fmaf(M[0], 0.0f, M[4] * 0.0f)) + 0.0f, (fmaf(M[1], 0.0f, M[5] * 0.0f) + M[9]) + 0.0f,
                M[10] + fmaf(M[2], 0.0f, M[6] * 0.0f)};
  copy_in(out, in, 3);
  return put(out + 3, o, 3) + 3;
}
/* L, heading, pitch, bank -> s0..s2 */
REF(dir_deg4) {
  const float k = 0.017453292f;
  float L = F(in, 0), h = F(in, 1), p = F(in, 2), b = F(in, 3), m[16], o[3];
  /* No object here: the four floats are the whole input, with heading before pitch as in the
     record. */
  angle_matrix(m, p * (-k), h * k, k * b);
  direction(o, m, L);
  return put(out, o, 3);
}
/* block: a(3) b(3) copy(3) for the by-value forms; this(3) b(3) for the others */
#define ANG_OP(name, copy_name, op)                                                  \
  REF(name) {                                                                        \
    float o[3] = {F(in, 0) op F(in, 3), F(in, 1) op F(in, 4), F(in, 2) op F(in, 5)}; \
    return put(out, o, 3);                                                           \
  }                                                                                  \
  REF(copy_name) {                                                                   \
    float o[3] = {F(in, 0) op F(in, 3), F(in, 1) op F(in, 4), F(in, 2) op F(in, 5)}; \
    put(out, o, 3);                                                                  \
    copy_in(out + 3, in + 3, 3);                                                     \
    return put(out + 6, o, 3) + 6;                                                   \
  }
/* Each line defines two cases. The by-value form returns nine words: the left operand after the
   operation, the right operand unchanged, and the returned copy. */
ANG_OP(ang_add, ang_add_copy, +)
ANG_OP(ang_sub, ang_sub_copy, -)
ANG_OP(ang_mul, ang_mul_copy, *)
ANG_OP(ang_div, ang_div_copy, /)
/* this(3), f (or block a(3) copy(3), f) */
#define ANG_K(name, copy_name, op)                              \
  REF(name) {                                                   \
    float f = F(in, 3);                                         \
    float o[3] = {F(in, 0) op f, F(in, 1) op f, F(in, 2) op f}; \
    return put(out, o, 3);                                      \
  }                                                             \
  REF(copy_name) {                                              \
    float f = F(in, 6);                                         \
    float o[3] = {F(in, 0) op f, F(in, 1) op f, F(in, 2) op f}; \
    put(out, o, 3);                                             \
    return put(out + 3, o, 3) + 3;                              \
  }
ANG_K(ang_mul_k, ang_mul_k_copy, *)
ANG_K(ang_div_k, ang_div_k_copy, /)
REF(ang_assign) { return copy_in(out, in + 3, 3); }
REF(tf_ctor) {
  /* Clears 36 bytes, the nine floats of the record, scale included; the input words are not used. */
  memset(out, 0, 36);
  return 9;
}
/* block: transform(9) m(16) */
REF(tf_matrix) {
  float b[25];
  load(b, in, 25);
  float r[16], t[16], s[16], ts[16];
  /* The record is scale in words 0 to 2, translation in 3 to 5 and angles in radians in 6 to 8. */
  rad_matrix(r, b + 6);
  mident(t);
  t[12] = b[3];
  t[13] = b[4];
  t[14] = b[5];
  mident(s);
  s[0] = b[0];
  s[5] = b[1];
  s[10] = b[2];
  /* Translation is combined with scale first and rotation joins last. Matrix products do not
     commute, so with unequal scales swapping s and r would give another matrix. */
  mmul(ts, t, s);
  mmul(b + 9, ts, r);
  return put(out, b, 25);
}

/* The text name comes from the function name itself, so renaming a function also renames the case
   that the input lines must use. */
static const struct ref_entry kEntries[] = {
#define E(n) {#n, n},
    E(viewport) E(ortho) E(frustum) E(perspective) E(lookat) E(lookat_alias) E(lookat_floats) E(sphere) E(seg_assign)
        E(seg_side) E(seg_in_box) E(seg_cross) E(seg_cross_point) E(cam_up) E(cam_copy) E(atan2_deg) E(quat_phb_ref)
            E(quat_to_matrix) E(quat_mul_ref) E(quat_mul_self) E(ang_set_dir) E(ang_to_matrix) E(ang_to_matrix_deg)
                E(ang_dir_len) E(ang_dir_len_deg) E(ang_dir) E(dir_deg4) E(ang_add) E(ang_add_copy) E(ang_sub)
                    E(ang_sub_copy) E(ang_mul) E(ang_mul_copy) E(ang_div) E(ang_div_copy) E(ang_mul_k) E(ang_mul_k_copy)
                        E(ang_div_k) E(ang_div_k_copy) E(ang_assign) E(tf_ctor) E(tf_matrix)
#undef E
};

/* Image bytes at an offset: only the sine table is read from the image. */
static void mem(const u32* words, int n) {
  /* Takes just the complete table: the offset word plus 721 values. A line with another offset or
     length leaves T as it was. */
  if (n == 1 + 721 && words[0] == 0x317480u) memcpy(T, words + 1, sizeof T);
}

int main(void) {
  /* Room for 1024 words each way; the longest case here uses 25. */
  static u32 in[1024], out[1024];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], mem, in, 1024, out);
}

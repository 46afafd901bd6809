/* The projection, view and camera builders shared by the reference programs,
 * written as the game computes them. */
#pragma once

#include "ref_common.h"

/* 1 / sqrt(q), 0 where the root is not above 0. */
static inline float invlen_root(float q) {
  float n = sqrtf(q);
  return n > 0.0f ? 1.0f / n : 0.0f;
}

/* A perspective of vertical field v degrees, aspect a, near n and far f;
 * m[11], m[12] come from the image's pair. */
static inline void perspective_matrix(float* m, float v, float a, float n, float f, const float* pair) {
  memset(m, 0, 64);
  float h = (v * 0.5f) * 0.017453292f;
  float k = tcos(h) / tsin(h);
  m[0] = k / a;
  m[5] = k;
  m[10] = -(n + f) / (f - n);
  m[14] = ((f * -2.0f) * n) / (f - n);
  m[11] = pair[0];
  m[12] = pair[1];
  m[15] = 0.0f;
}

/* The view matrix into m from the points at e, g, u (e read again after the
 * rotation is stored, as the game does; m may overlap e). */
static inline void look_at(float* m, const float* e, const float* g, const float* u) {
  float dx = e[0] - g[0], dy = e[1] - g[1], dz = e[2] - g[2];
  float p = invlen(fmaf(dz, dz, fmaf(dx, dx, dy * dy)));
  float F0 = p * dx, F1 = p * dy, F2 = p * dz;
  float X0 = fmaf(u[1], F2, -(u[2] * F1)), X1 = fmaf(u[2], F0, -(u[0] * F2)), X2 = fmaf(u[0], F1, -(u[1] * F0));
  p = invlen(fmaf(X2, X2, fmaf(X0, X0, X1 * X1)));
  float S0 = X0 * p, S1 = X1 * p, S2 = X2 * p;
  float Y0 = fmaf(F1, S2, -(S1 * F2)), Y1 = fmaf(F2, S0, -(S2 * F0)), Y2 = fmaf(F0, S1, -(S0 * F1));
  p = invlen(fmaf(Y2, Y2, fmaf(Y0, Y0, Y1 * Y1)));
  float U0 = Y0 * p, U1 = Y1 * p, U2 = Y2 * p;
  float r[16] = {S0, U0, F0, 0, S1, U1, F1, 0, S2, U2, F2, 0, 0, 0, 0, 1.0f};
  memcpy(m, r, 64);
  float t[16];
  mident(t);
  t[12] = -e[0];
  t[13] = -e[1];
  t[14] = -e[2];
  float a[16];
  memcpy(a, m, 64);
  mmul(m, a, t);
}

static inline void cross(float* c, const float* a, const float* b) {
  c[0] = fmaf(b[2], a[1], (-a[2]) * b[1]);
  c[1] = fmaf(b[0], a[2], (-a[0]) * b[2]);
  c[2] = fmaf(a[0], b[1], (-a[1]) * b[0]);
}

/* camera3D::BuildUpVector: the up vector at u perpendicular to the view from
 * eye e to target g, turned by roll degrees about the view direction. */
static inline void build_up_vector(const float* e, const float* g, float* u, float roll) {
  float dx = g[0] - e[0], dy = g[1] - e[1], dz = g[2] - e[2];
  float f = invlen_root(fmaf(dz, dz, fmaf(dx, dx, dy * dy)));
  float n[3] = {dx * f, dy * f, f * dz};
  float A = absf(absf(n[0]) - absf(0.0f)), B = absf(absf(n[1]) - absf(1.0f)), C = absf(absf(n[2]) - absf(0.0f));
  float t = (A + B) + C;
  float ref[3] = {0.0f, 1.0f, 0.0f};
  if (t < 0.001f) {
    ref[1] = 0.0f;
    ref[2] = 1.0f;
  }
  float s[3], ev[3], w[3], v[3];
  cross(s, n, ref);
  ev[0] = fmaf(-ref[2], n[1], -((-n[2]) * ref[1]));
  ev[1] = fmaf(-ref[0], n[2], -((-n[0]) * ref[2]));
  ev[2] = fmaf(-n[0], ref[1], -((-n[1]) * ref[0]));
  float k = invlen_root(fmaf(s[2], s[2], fmaf(s[0], s[0], s[1] * s[1])));
  w[0] = ev[0] * k;
  w[1] = ev[1] * k;
  w[2] = k * ev[2];
  cross(v, n, w);
  float h = invlen_root(fmaf(v[2], v[2], fmaf(v[0], v[0], v[1] * v[1])));
  u[0] = v[0] * h;
  u[1] = v[1] * h;
  u[2] = h * v[2];
  if (roll != 0.0f) {
    float m[16];
    mrot(m, n, roll * 0.017453292f);
    float x = u[0], y = u[1], z = u[2];
    u[0] = m[12] + fmaf(m[8], z, fmaf(m[0], x, m[4] * y));
    u[1] = m[13] + fmaf(m[9], z, fmaf(m[1], x, m[5] * y));
    u[2] = fmaf(m[10], z, fmaf(m[2], x, m[6] * y)) + m[14];
  }
}

/* Reference forms of the field camera's own arithmetic, written plainly in C
 * and compiled for AArch64 (-O2 -ffp-contract=off; fmaf for the one fused
 * step), so that the translated functions can be compared with real AArch64
 * arithmetic bit for bit. The degree functions' and the integer sine's
 * results are inputs: their own references test them.
 *
 * Input, one case a line, 32-bit words in hex, after a line
 * "mem 317480 <721 words>" of the sine table:
 *   camera w h scale3d zoom oblique z tan22.5 cos(e) sin(e)
 *   set3d  the same, then the perspective pair (2) and the flip of mode 2
 *          (m[0], m[1], m[4], m[5])
 *   fog h near sine(angle) angle colour oblique
 * Output: camera: the view scale (3), the camera distance, the elevation e,
 * the eye's y and z and the view point's y; set3d: the view scale (3), the
 * camera distance, the projection (16) and model-view (16) matrices, the
 * unprojected view point (4) and the view matrix (16); fog: the end
 * distance and the fog colour (4). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "camera_ref.h"
#include "ref_common.h"

static float T[721];
static float tab(int k) { return T[k]; }

#define W fword

static int camera(const u32* in, u32* out) {
  float w = F(in, 0), h = F(in, 1), s3 = F(in, 2);
  int32_t zoom = (int32_t)in[3], oblique = (int32_t)in[4];
  float z = (float)(int32_t)in[5];
  float tangent = F(in, 6), cosine = F(in, 7), sine = F(in, 8);
  float k = 1.0f / ((float)zoom / 4096.0f);
  float s[3] = {s3 * k, s3 * k, s3 * k};
  float dist = (0.5f * w / tangent) / (w / h);
  float e = 90.0f + (float)oblique * -0.75f;
  float eye_y = dist * cosine;
  float eye_z = fmaf(dist, -sine, -z);
  float v_y = -(0.5f * h + 64.0f) * s[1];
  out[0] = W(s[0]);
  out[1] = W(s[1]);
  out[2] = W(s[2]);
  out[3] = W(dist);
  out[4] = W(e);
  out[5] = W(eye_y);
  out[6] = W(eye_z);
  out[7] = W(v_y);
  return 8;
}

/* (p, 1) through the model-view, then the projection. */
static void clip_of(float* q, const float* p, const float* mv, const float* pr) {
  float a[4] = {p[0], p[1], p[2], 1.0f}, b[4];
  for (int r = 0; r < 4; r++) b[r] = fmaf(mv[12 + r], a[3], fmaf(mv[8 + r], a[2], fmaf(mv[r], a[0], mv[4 + r] * a[1])));
  for (int r = 0; r < 4; r++) q[r] = fmaf(pr[12 + r], b[3], fmaf(pr[8 + r], b[2], fmaf(pr[r], b[0], pr[4 + r] * b[1])));
}

/* The matrix mode's identity times m. */
static void load_product(float* cur, const float* m) {
  float id[16];
  mident(id);
  mmul(cur, id, m);
}

static int set3d(const u32* in, u32* out) {
  float w = F(in, 0), h = F(in, 1), s3 = F(in, 2);
  int32_t zoom = (int32_t)in[3]; /* in[4], the oblique angle, is in cos(e) and sin(e) */
  float z = (float)(int32_t)in[5];
  float tangent = F(in, 6), cosine = F(in, 7), sine = F(in, 8);
  float pair[2] = {F(in, 9), F(in, 10)};
  float flip[16];
  mident(flip);
  flip[0] = F(in, 11);
  flip[1] = F(in, 12);
  flip[4] = F(in, 13);
  flip[5] = F(in, 14);

  float k = 1.0f / ((float)zoom / 4096.0f);
  float vs[3] = {s3 * k, s3 * k, s3 * k};
  float dist = (0.5f * w / tangent) / (w / h);
  float eye[3] = {0.0f, dist * cosine, fmaf(dist, -sine, -z)};
  float target[3] = {0.0f, 0.0f, -z};
  float up[3] = {0.0f, 0.0f, -1.0f};
  build_up_vector(eye, target, up, 180.0f);

  float m[16], proj[16], mv[16];
  float aspect = w / h;
  perspective_matrix(m, 45.0f, aspect, 1.0f, 1024.0f, pair);
  load_product(proj, m);
  look_at(m, eye, target, up);
  load_product(mv, m);

  float v[3] = {0.0f, -(0.5f * h + 64.0f) * vs[1], 0.0f}, q[4];
  clip_of(q, v, mv, proj);
  perspective_matrix(m, 45.0f, aspect, 1.0f, q[3], pair);
  load_product(proj, m);
  clip_of(q, v, mv, proj);
  float point[4] = {q[0] / q[3], q[1] / q[3], q[2] / q[3], q[3]};

  float view[16];
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) view[4 * c + r] = mv[4 * r + c];
  view[3] = view[7] = view[11] = 0.0f;
  view[12] = view[13] = view[14] = 0.0f;
  view[15] = 1.0f;
  mmul(view, view, flip);

  int n = put(out, vs, 3);
  out[n++] = W(dist);
  n += put(out + n, proj, 16);
  n += put(out + n, mv, 16);
  n += put(out + n, point, 4);
  n += put(out + n, view, 16);
  return n;
}

static int fog(const u32* in, u32* out) {
  float h = F(in, 0), near = F(in, 1);
  int32_t sine = (int32_t)in[2], angle = (int32_t)in[3];
  u32 colour = in[4];
  int32_t oblique = (int32_t)in[5];
  int32_t c = (int32_t)(h * 0.5f);
  float end = near + (float)((int32_t)((uint32_t)c * (uint32_t)sine) >> 12);
  int32_t a = angle == 0 ? 0 : (oblique * 254) / angle;
  if (a > 254) a = 254;
  out[0] = W(end);
  out[1] = W((float)((colour >> 16) & 0xFF) / 255.0f);
  out[2] = W((float)((colour >> 8) & 0xFF) / 255.0f);
  out[3] = W((float)(colour & 0xFF) / 255.0f);
  out[4] = W((float)a / 255.0f);
  return 5;
}

static const struct ref_entry kEntries[] = {{"camera", camera}, {"set3d", set3d}, {"fog", fog}};

/* Image bytes at an offset: only the sine table is read from the image. */
static void mem(const u32* words, int n) {
  if (n == 1 + 721 && words[0] == 0x317480u) memcpy(T, words + 1, sizeof T);
}

int main(void) {
  static u32 in[1024], out[64];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], mem, in, 1024, out);
}

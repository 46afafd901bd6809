/* Reference forms of the field camera's own arithmetic, written plainly in C
 * and compiled for AArch64 (-O2 -ffp-contract=off; fmaf for the one fused
 * step), so that the translated functions can be compared with real AArch64
 * arithmetic bit for bit. The degree functions' and the integer sine's
 * results are inputs: their own references test them.
 *
 * Input, one case a line, 32-bit words in hex:
 *   camera w h scale3d zoom oblique z tan22.5 cos(e) sin(e)
 *   fog h near sine(angle) angle colour oblique
 * Output: camera: the view scale (3), the camera distance, the elevation e,
 * the eye's y and z and the view point's y; fog: the end distance and the
 * fog colour (4). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"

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

static const struct ref_entry kEntries[] = {{"camera", camera}, {"fog", fog}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

/* Reference form of the menu list's scroll step, written plainly in C from
 * its definition and compiled for AArch64 (-O2 -ffp-contract=off), so that
 * the translated touch handling can be compared with real AArch64
 * arithmetic bit for bit: the float products and quotients, and the
 * conversion back to int (saturating, NaN 0).
 *
 * Input, one case a line, 32-bit words in hex:
 *   coast pos speed rows row_height height
 *     a step without a touch: the speed decays, the offset follows it, then
 *     the clamp
 *   drag pos prev_y y rows row_height height lx ly lw lh start_x start_y
 *     a step of a continuing touch on a list with a scroll bar: the speed is
 *     the finger's move, the offset follows it, a touch that began in the
 *     bar strip sets the offset from the bar, then the clamp
 * Output: the offset and the speed. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "ref_common.h"

static float tab(int k) {
  (void)k;
  return 0.0f;
}

static u32 W(float f) {
  u32 w;
  memcpy(&w, &f, 4);
  return w;
}
static int32_t wadd(int32_t a, int32_t b) { return (int32_t)((u32)a + (u32)b); }
static int32_t wsub(int32_t a, int32_t b) { return (int32_t)((u32)a - (u32)b); }
static int32_t wmul(int32_t a, int32_t b) { return (int32_t)((u32)a * (u32)b); }

static void clamp(int32_t* pos, float* speed, int32_t rows, int32_t row_height, int32_t height) {
  int32_t most = wsub(wmul(rows, row_height), height);
  if (*pos > most) {
    *pos = most;
    *speed = 0.0f;
  }
  if (*pos < 0) {
    *pos = 0;
    *speed = 0.0f;
  }
}

static int coast(const u32* in, u32* out) {
  int32_t pos = (int32_t)in[0];
  float speed = F(in, 1) * 0.9f;
  int32_t rows = (int32_t)in[2], row_height = (int32_t)in[3], height = (int32_t)in[4];
  if (speed > -1.0f && speed < 1.0f) speed = 0.0f;
  if (row_height != 0) {
    pos = (int32_t)((float)pos - speed);
    clamp(&pos, &speed, rows, row_height, height);
  }
  out[0] = (u32)pos;
  out[1] = W(speed);
  return 2;
}

static int in_range(float v, int32_t low, int32_t size) { return v >= (float)low && v < (float)wadd(low, size); }

static int drag(const u32* in, u32* out) {
  int32_t pos = (int32_t)in[0];
  float prev_y = F(in, 1), y = F(in, 2);
  int32_t rows = (int32_t)in[3], row_height = (int32_t)in[4], height = (int32_t)in[5];
  int32_t lx = (int32_t)in[6], ly = (int32_t)in[7], lw = (int32_t)in[8], lh = (int32_t)in[9];
  float start_x = F(in, 10), start_y = F(in, 11);
  float speed = y - prev_y;
  pos = (int32_t)((float)pos - speed);
  if (in_range(start_x, wsub(wadd(lx, lw), 48), 48) && in_range(start_y, ly, lh)) {
    float along = (y - (float)ly) - 24.0f;
    float content = along * (float)rows * (float)row_height;
    float q = content / (float)wsub(lh, 48);
    pos = (int32_t)(q - (float)(height / 2));
  }
  clamp(&pos, &speed, rows, row_height, height);
  out[0] = (u32)pos;
  out[1] = W(speed);
  return 2;
}

static const struct ref_entry kEntries[] = {{"coast", coast}, {"drag", drag}};

static void mem(const u32* words, int n) {
  (void)words;
  (void)n;
}

int main(void) {
  static u32 in[64], out[8];
  return ref_main(kEntries, sizeof kEntries / sizeof kEntries[0], mem, in, 64, out);
}

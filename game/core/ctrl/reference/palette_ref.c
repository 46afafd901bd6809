/* Reference forms of the palette controller's colour arithmetic, written
 * plainly in C from their definitions and compiled for AArch64 (-O2
 * -ffp-contract=off; fmaf where the event blend fuses), so that the
 * translated functions can be compared with real AArch64 arithmetic bit for
 * bit. Packed colours are 0xRRGGBBAA, each byte divided by 255.
 *
 * Input, one case a line, 32-bit words in hex (floats as their bits, ints as
 * two's complement):
 *   exec start(8) target(8) counter length phase
 *       one event step from a start set's colour and add colour to a target
 *       set's: the blend amount from the step, then one fused multiply-add
 *       per component;
 *   event rgba intensity        an event's target colour and add colour from one colour;
 *   scaled rgba intensity       a colour with red, green and blue scaled by intensity / 255;
 *   fade rgba amount            a fade's colour toward rgba by amount / 255.
 * Output, one line a case: exec and event: the colour and the add colour;
 * scaled and fade: the colour. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint32_t u32;

static u32 W(float f) {
  u32 w;
  memcpy(&w, &f, 4);
  return w;
}
static int read_words(u32* w, int n) {
  for (int k = 0; k < n; k++)
    if (scanf("%x", &w[k]) != 1) return 0;
  return 1;
}
static void print_floats(const float* f, int n) {
  for (int k = 0; k < n; k++) printf(k == 0 ? "%x" : " %x", W(f[k]));
}

static void from_rgba(float* c, u32 v) {
  c[0] = (float)(v >> 24) / 255.0f;
  c[1] = (float)((v >> 16) & 255) / 255.0f;
  c[2] = (float)((v >> 8) & 255) / 255.0f;
  c[3] = (float)(v & 255) / 255.0f;
}

static void exec(void) {
  u32 w[19];
  if (!read_words(w, 19)) return;
  float s[8], t[8], out[8];
  memcpy(s, w, sizeof s);
  memcpy(t, w + 8, sizeof t);
  const int32_t counter = (int32_t)w[16], length = (int32_t)w[17], phase = (int32_t)w[18];
  int32_t amount = 255;
  if (length >= 1) {
    amount = (int32_t)((u32)counter * 255u) / length;
    if (phase == 1) amount = 255 - amount;
  }
  const float u = (float)amount / 255.0f;
  for (int k = 0; k < 8; k++) out[k] = fmaf(t[k] - s[k], u, s[k]);
  print_floats(out, 8);
}

static void event(void) {
  u32 w[2];
  if (!read_words(w, 2)) return;
  float c[4], out[8];
  from_rgba(c, w[0]);
  const float f = (float)(int32_t)w[1] / 255.0f;
  for (int k = 0; k < 3; k++) {
    const float v = (c[k] * f + 1.0f) * 0.5f;
    out[k] = v < 1.0f ? v : 1.0f;
    out[4 + k] = 0.4f * c[k];
  }
  out[3] = c[3];
  out[7] = 1.0f;
  print_floats(out, 8);
}

static void scaled(void) {
  u32 w[2];
  if (!read_words(w, 2)) return;
  float c[4];
  from_rgba(c, w[0]);
  const float f = (float)(int32_t)w[1] / 255.0f;
  for (int k = 0; k < 3; k++) c[k] = c[k] * f;
  print_floats(c, 4);
}

static void fade(void) {
  u32 w[2];
  if (!read_words(w, 2)) return;
  float c[4];
  from_rgba(c, w[0]);
  const float f = 1.0f - (float)(int32_t)w[1] / 255.0f;
  for (int k = 0; k < 4; k++) c[k] = c[k] + (1.0f - c[k]) * f;
  print_floats(c, 4);
}

int main(void) {
  char name[16];
  while (scanf("%15s", name) == 1) {
    if (strcmp(name, "exec") == 0)
      exec();
    else if (strcmp(name, "event") == 0)
      event();
    else if (strcmp(name, "scaled") == 0)
      scaled();
    else if (strcmp(name, "fade") == 0)
      fade();
    else
      return 1;
    printf("\n");
  }
  return 0;
}

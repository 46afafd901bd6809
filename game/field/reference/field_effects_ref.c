/* Reference form of where a field effect's ends stand on each step, written
 * plainly in C from its definition and compiled for AArch64 (-O2
 * -ffp-contract=off): the chara's drawn point on its layer (scroll, loop,
 * the view origin truncated), the int-to-float conversions and the view
 * scale, and a fixed end's truncation back to a whole position.
 *
 * Input, one case a line, 32-bit words in hex:
 *   follow pixel_x offset_x pixel_y offset_y height shaking shake_x shake_y
 *          scroll_x scroll_y loop width height_cells origin_x origin_y
 *          scale_x scale_y view3d
 *   fixed  x y origin_x origin_y scale_x scale_y
 * Output: follow: the object position x, y, z; fixed: x and y. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#define REF_NO_SINE_TABLE
#include "ref_common.h"
#include "ref_ints.h"

/* A pixel on a layer to the view: minus the scroll and the origin as an
 * int, wrapped into the layer's span when it loops. */
static int32_t to_screen(int32_t p, int32_t scroll, int loop, int32_t cells, float origin) {
  int32_t o = f2i(origin);
  if (!loop) return wsub(p, wadd(o, scroll));
  int32_t span = wmul(cells, 32);
  return wsub(wrem(wadd(wsub(p, scroll), span), span), o);
}

static int follow(const u32* in, u32* out) {
  int shaking = in[5] != 0;
  int32_t ax = wadd((int32_t)in[0], (int32_t)in[1]);
  int32_t ay = wadd((int32_t)in[2], 16);
  if (shaking) {
    ax = wadd(ax, (int32_t)in[6]);
    ay = wadd(ay, (int32_t)in[7]);
  }
  int loop = in[10] != 0, view3d = in[17] != 0;
  int32_t height = (int32_t)in[4];
  int32_t sx = to_screen(ax, (int32_t)in[8], loop, (int32_t)in[11], F(in, 13));
  int32_t sy = to_screen(ay, (int32_t)in[9], loop, (int32_t)in[12], F(in, 14));
  sy = wsub(wadd(sy, (int32_t)in[3]), 16);
  if (!view3d) sy = wsub(sy, height);
  float x = (float)sx * F(in, 15);
  float y = (float)sy * F(in, 16);
  float z = view3d ? (float)wsub(0, height) : 0.0f;
  out[0] = fword(x);
  out[1] = fword(y);
  out[2] = fword(z);
  return 3;
}

static int fixed(const u32* in, u32* out) {
  float x = (float)f2i(((float)(int32_t)in[0] - F(in, 2)) * F(in, 4));
  float y = (float)f2i(((float)(int32_t)in[1] - F(in, 3)) * F(in, 5));
  out[0] = fword(x);
  out[1] = fword(y);
  return 2;
}

static const struct ref_entry kEntries[] = {{"follow", follow}, {"fixed", fixed}};

int main(void) { return ref_main_plain(kEntries, sizeof kEntries / sizeof kEntries[0]); }

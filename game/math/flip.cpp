// Flip matrices and quads of a drawing mode (0 unchanged, 1..7 mirrored or
// turned), from coefficient tables and selector bytes in the image. The
// results go to the record at x8.
#include "game/math/flip.guest.h"
#include "game/math/guest_math.h"

using namespace gmath;

namespace {

// CalcFlipMatrix: m[0], m[4], m[1], m[5] of modes 1..7.
constexpr uint64_t kFlipA = 0x317fc4, kFlipB = 0x317fe0, kFlipC = 0x317ffc, kFlipD = 0x318018;
// One selector byte per mode 1..7.
constexpr uint64_t kMatrixSelectors = 0x317470;
// Starts right after the seven bytes of kMatrixSelectors, so an index above 6 into that table
// would read from this one.
constexpr uint64_t kQuadSelectors = 0x317477;
// Column pairs of CalcFlipMatrix(int, float, float).
constexpr uint64_t kPairE = 0x6f3f0, kPairF = 0x6f6a8, kPairG = 0x6f708, kPairH = 0x6f760;

float image_float(uint64_t offset) { return guest_read<float>(guest_image_addr(offset)); }
vector2 image_pair(uint64_t offset) { return guest_read<vector2>(guest_image_addr(offset)); }
// k is the mode minus one. Callers check k <= 6 first, since nothing here stops a read beyond the
// seven entries.
uint8_t selector(uint64_t table, uint32_t k) { return guest_read<uint8_t>(guest_image_addr(table + k)); }

// The identity with the given 2 x 2 part and translation.
void store_flip_matrix(uint64_t dst, vector2 col0, vector2 col1, float tx, float ty) {
  // Storage is by columns: elements 0 and 1 belong to column 0, 4 and 5 to column 1, 12 and 13 to
  // the translation. The empty initializer zeroes the elements not set below.
  matrix44 m{};
  m.m[0] = col0.x, m.m[1] = col0.y;
  m.m[4] = col1.x, m.m[5] = col1.y;
  m.m[10] = m.m[15] = 1.0f;
  m.m[12] = tx, m.m[13] = ty;
  store_matrix(dst, m);
}

}  // namespace

GUEST_FUNCTION(CalcFlipMatrix, 0x36845c, "CalcFlipMatrix") {
  // The unsigned subtraction lets one comparison reject both sides: mode 0 wraps to 0xffffffff and
  // mode 8 becomes 7, so only 1..7 pass k <= 6.
  const uint32_t k = guest_uint(ctx, 0) - 1u;
  vector2 col0{1.0f, 0.0f}, col1{0.0f, 1.0f};
  if (k <= 6) {
    // Tables A and B hold the first row and C and D the second, so a column takes one float from
    // each pair.
    col0 = {image_float(kFlipA + 4 * k), image_float(kFlipC + 4 * k)};
    col1 = {image_float(kFlipB + 4 * k), image_float(kFlipD + 4 * k)};
  }
  store_flip_matrix(guest_pointer(ctx, 8), col0, col1, 0.0f, 0.0f);
}

GUEST_FUNCTION(CalcFlipMatrix_translated, 0x3684e4, "CalcFlipMatrix(int, float, float)") {
  const uint32_t k = guest_uint(ctx, 0) - 1u;
  // Adding 0.0 changes only -0.0, which becomes +0.0, so a zero translation is stored without a
  // sign.
  const float a = guest_float(ctx, 0) + 0.0f, b = guest_float(ctx, 1) + 0.0f;
  const vector2 E = image_pair(kPairE), F = image_pair(kPairF), G = image_pair(kPairG), H = image_pair(kPairH);
  vector2 p = E, q = F;
  float tx = 0.0f, ty = 0.0f;
  if (k <= 6) {
    const uint8_t sel = selector(kMatrixSelectors, k);
    // The selector, not the mode, chooses the case, so the mapping lives in the image. For
    // selector 23, with G = (0, -1) and E = (1, 0), a point (x, y) goes to (y, a - x).
    switch (sel) {
      case 0:
        p = H, q = F, tx = a;
        break;
      case 9:
        p = E, q = G, ty = b;
        break;
      case 15:
        p = H, q = G, tx = a, ty = b;
        break;
      case 23:
        p = G, q = E, ty = a;
        break;
      case 28:
        p = G, q = H, tx = b, ty = a;
        break;
      case 36:
        p = F, q = H, tx = b;
        break;
      case 40:
        p = F, q = E;
        break;
      default:
        // A byte that matches none of the seven cases ends here rather than falling back to the
        // identity.
        guest_fatal_jump_table(ctx, kOffset, sel);
    }
  }
  store_flip_matrix(guest_pointer(ctx, 8), p, q, tx, ty);
}

GUEST_FUNCTION(CalcFlipQuad, 0x3685f0, "CalcFlipQuad(int, float, float, float, float)") {
  const uint32_t k = guest_uint(ctx, 0) - 1u;
  const float x0 = guest_float(ctx, 0), y0 = guest_float(ctx, 1), wd = guest_float(ctx, 2), ht = guest_float(ctx, 3);
  const uint64_t q = guest_pointer(ctx, 8);
  // Corners are 12 bytes apart with z at offset 8. The pair stores at the end write only x and y.
  for (int i = 0; i < 4; ++i) guest_write<float>(q + 12 * i + 8, 0.0f);
  // o is the first corner, u the direction of the width edge and v that of the height edge. Other
  // modes keep these defaults and give the plain rectangle.
  vector2 o{x0, y0}, u{1, 0}, v{0, 1};
  if (k <= 6) {
    const uint8_t sel = selector(kQuadSelectors, k);
    switch (sel) {
      case 0:
        o = {x0 + wd, y0}, u = {-1, 0}, v = {0, 1};
        break;
      case 11:
        o = {x0, y0 + ht}, u = {1, 0}, v = {0, -1};
        break;
      case 17:
        o = {x0 + wd, y0 + ht}, u = {-1, 0}, v = {0, -1};
        break;
      case 24:
        // Here the width runs along y, so o is moved by wd in y. In the turned cases the quad
        // covers ht by wd instead of wd by ht.
        o = {x0, y0 + wd}, u = {0, -1}, v = {1, 0};
        break;
      case 29:
        o = {x0 + ht, y0 + wd}, u = {0, -1}, v = {-1, 0};
        break;
      case 35:
        o = {x0 + ht, y0}, u = {0, 1}, v = {-1, 0};
        break;
      case 38:
        o = {x0, y0}, u = {0, 1}, v = {1, 0};
        break;
      default:
        guest_fatal_jump_table(ctx, kOffset, sel);
    }
  }
  const float ox = o.x + 0.0f, oy = o.y + 0.0f;
  // The end of the width edge, o + wd * u. The corners go out as o, o + ht * v, this point + ht *
  // v, then this point. Selector 24 with origin 0, width 10 and height 5 gives (0, 10), (5, 10),
  // (5, 0), (0, 0).
  const float wx = fused(wd, u.x, o.x), wy = fused(wd, u.y, o.y);
  st_pair(q + 0, ox, oy);
  st_pair(q + 12, fused(ht, v.x, ox), fused(ht, v.y, oy));
  st_pair(q + 24, fused(ht, v.x, wx), fused(ht, v.y, wy));
  st_pair(q + 36, wx + 0.0f, wy + 0.0f);
}

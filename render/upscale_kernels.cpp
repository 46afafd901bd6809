// Scale2x, Scale3x, the xBR-style 2x kernel (and 4x), the xBRZ front end, and
// the whole-image or cell-by-cell scaling of a job.
#include "render/upscale_kernels.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <vector>

#include "render/upscale.h"

namespace {

// Enlarges RGBA8 images by 2, 3 or 4 with edge-following rules that pick among source texels, or
// through an installed xBRZ scaler. A job enters at upscale_scale_job, which passes the whole
// image or one 32 x 32 cell at a time to upscale_run_kernel, and that picks the kernel. The
// built-in kernels read neighbours with clamped coordinates and write one output block per source
// texel. The only state that outlives a call is a constant table and the atomic scaler pointer.
inline uint32_t load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline int32_t clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// A source image whose neighbours outside it are the nearest edge texel.
struct Clamped {
  const uint8_t* p;
  int32_t w, h;
  uint32_t at(int32_t y, int32_t x) const {
    // With h and w at least 1, any coordinate lands inside the image: x = -2 reads column 0 and x
    // = w + 1 reads column w - 1.
    y = clamp(y, h - 1);
    x = clamp(x, w - 1);
    return load(p + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4);
  }
};

// Writes a factor x factor block of texels at source texel (y, x).
inline void put_block(uint8_t* dst, size_t dst_width, int32_t factor, int32_t y, int32_t x, const uint32_t* block) {
  for (int32_t r = 0; r < factor; ++r) {
    // For factor 2 and dst_width 8, source texel (1, 2) with r = 1 starts at row 3, column 4,
    // which is byte 112.
    uint8_t* row = dst + ((static_cast<size_t>(y) * factor + r) * dst_width + static_cast<size_t>(x) * factor) * 4;
    for (int32_t c = 0; c < factor; ++c) store(row + 4 * c, block[r * factor + c]);
  }
}

// ---- xbr2x ------------------------------------------------------------------------

struct Texel {
  // Distances use the premultiplied channels, so the hidden colour of a transparent texel has no
  // weight there. Equality tests use key, and output copies value, which keeps the original bytes.
  int32_t r, g, b, a;  // premultiplied colour and alpha
  uint32_t value;      // as read
  uint32_t key;        // value, or 0 for every fully transparent texel
};

inline int32_t absd(int32_t v) { return v < 0 ? -v : v; }
// Weighted distance of two texels. Opaque black and white are 255 x 255 = 65025 apart, and the
// largest result is 130305, so the sums and the factor 23 used below stay well inside int32_t.
inline int32_t df(const Texel& p, const Texel& q) {
  return 67 * absd(p.r - q.r) + 173 * absd(p.g - q.g) + 15 * absd(p.b - q.b) + 256 * absd(p.a - q.a);
}
// An alpha difference of 82 alone gives 20992 and is already too far; 81 gives 20736 and can still
// pass.
inline bool eq(const Texel& p, const Texel& q) { return df(p, q) < 20890; }

// Neighbourhood of corner 0, as (rows down, columns right) from E.
enum { kB, kD, kF, kH, kC, kG, kI, kF4, kH5, kI4, kI5, kNeighbours };
constexpr int32_t kOffsets[kNeighbours][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}, {-1, 1}, {1, -1},
                                              {1, 1},  {0, 2},  {2, 0}, {1, 2}, {2, 1}};

// Which rule terms of corner j make it apply at output texel t (t = 2 x row
// + column inside the source texel), from the rules' lines evaluated at the
// texel centres.
struct ApplyTable {
  bool edri[4][4], edr[4][4], left[4][4], up[4][4];  // [texel][corner]
};
// Here u runs right and v runs down inside the source texel. The comparisons are strict and the
// values exact in binary, so a centre lying on a line does not pass. For corner 0 at texel 3, u +
// v is 1.5, which fails 1.5, while v + u / 2 = 1.125 and v + 2u = 2.25 pass. Through left and up,
// corners 0, 1, 2 and 3 reach texels 3, 1, 0 and 2.
ApplyTable make_apply_table() {
  ApplyTable t{};
  for (int texel = 0; texel < 4; ++texel) {
    const float u = (texel & 1) ? 0.75f : 0.25f;
    const float v = (texel & 2) ? 0.75f : 0.25f;
    t.edri[texel][0] = u + v > 1.75f;
    t.edr[texel][0] = u + v > 1.5f;
    t.left[texel][0] = v + u / 2 > 1.0f;
    t.up[texel][0] = v + 2 * u > 2.0f;
    t.edri[texel][1] = u - v > 0.75f;
    t.edr[texel][1] = u - v > 0.5f;
    t.left[texel][1] = 2 * u - v > 1.0f;
    t.up[texel][1] = u / 2 - v > 0.0f;
    t.edri[texel][2] = -u - v > -0.25f;
    t.edr[texel][2] = -u - v > -0.5f;
    t.left[texel][2] = -u / 2 - v > -0.5f;
    t.up[texel][2] = -2 * u - v > -1.0f;
    t.edri[texel][3] = v - u > 0.75f;
    t.edr[texel][3] = v - u > 0.5f;
    t.left[texel][3] = v - 2 * u > 0.0f;
    t.up[texel][3] = v - u / 2 > 0.5f;
  }
  return t;
}
const ApplyTable kApply = make_apply_table();

// Working values of one corner of one source texel. The defaults matter: a corner that fails lv0
// is left untouched, so its false edri cannot block its neighbours.
struct CornerRules {
  bool lv0 = false, lv1 = false, lv2_left = false, lv2_up = false;
  int32_t wd1 = 0, wd2 = 0;
  int32_t df_hc = 0, df_fg = 0;
  bool eq_ec = false, eq_eg = false;
  const Texel* p = nullptr;
  bool edri = false, edr = false, edr_left = false, edr_up = false;
};

}  // namespace

void scale2x(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst) {
  const Clamped s{src, width, height};
  const size_t dw = static_cast<size_t>(width) * 2;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t B = s.at(y - 1, x), D = s.at(y, x - 1), E = s.at(y, x), F = s.at(y, x + 1), H = s.at(y + 1, x);
      uint32_t o[4];
      // A corner takes the colour its two adjacent edge neighbours share, unless that colour also
      // continues to the opposite side. Values are compared whole, so transparent texels with
      // different RGB do not match.
      o[0] = D == B && B != F && D != H ? D : E;
      o[1] = B == F && B != D && F != H ? F : E;
      o[2] = D == H && D != B && H != F ? D : E;
      o[3] = H == F && D != H && B != F ? F : E;
      put_block(dst, dw, 2, y, x, o);
    }
  }
}

void scale3x(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst) {
  const Clamped s{src, width, height};
  const size_t dw = static_cast<size_t>(width) * 3;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t A = s.at(y - 1, x - 1), B = s.at(y - 1, x), C = s.at(y - 1, x + 1);
      const uint32_t D = s.at(y, x - 1), E = s.at(y, x), F = s.at(y, x + 1);
      const uint32_t G = s.at(y + 1, x - 1), H = s.at(y + 1, x), I = s.at(y + 1, x + 1);
      const bool db = D == B && B != F && D != H;  // top left
      const bool bf = B == F && B != D && F != H;  // top right
      const bool dh = D == H && D != B && H != F;  // bottom left
      const bool hf = H == F && D != H && B != F;  // bottom right
      uint32_t o[9];
      o[0] = db ? D : E;
      o[1] = (db && E != C) || (bf && E != A) ? B : E;
      // A middle edge texel, such as o[1], follows a corner beside it only if E differs from the
      // diagonal neighbour at the other end of that edge. The centre o[4] stays E.
      o[2] = bf ? F : E;
      o[3] = (db && E != G) || (dh && E != A) ? D : E;
      o[4] = E;
      o[5] = (bf && E != I) || (hf && E != C) ? F : E;
      o[6] = dh ? D : E;
      o[7] = (dh && E != I) || (hf && E != G) ? H : E;
      o[8] = hf ? F : E;
      put_block(dst, dw, 3, y, x, o);
    }
  }
}

void xbr2x(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst) {
  // Records of the source with a 2-texel border of repeated edge texels.
  const int32_t pw = width + 4, ph = height + 4;
  // The border is 2 wide because F4, H5, I4 and I5 reach two texels out. With it, neighbours can
  // be read through plain index deltas, without clamping in the main loop.
  std::vector<Texel> rec(static_cast<size_t>(pw) * static_cast<size_t>(ph));
  const Clamped s{src, width, height};
  for (int32_t y = 0; y < ph; ++y) {
    for (int32_t x = 0; x < pw; ++x) {
      const uint32_t v = s.at(y - 2, x - 2);
      const int32_t a = static_cast<int32_t>(v >> 24);
      Texel& t = rec[static_cast<size_t>(y) * pw + x];
      // Premultiplying rounds down: 200 at alpha 128 becomes 100, and at alpha 0 every channel
      // becomes 0.
      t.r = static_cast<int32_t>(v & 0xFF) * a / 255;
      t.g = static_cast<int32_t>((v >> 8) & 0xFF) * a / 255;
      t.b = static_cast<int32_t>((v >> 16) & 0xFF) * a / 255;
      t.a = a;
      t.value = v;
      t.key = a == 0 ? 0 : v;
    }
  }
  // Index deltas of each corner's neighbourhood: corner j turns corner 0's
  // offsets j quarter turns anticlockwise, (dy, dx) -> (-dx, dy).
  ptrdiff_t delta[4][kNeighbours];
  for (int j = 0; j < 4; ++j) {
    for (int n = 0; n < kNeighbours; ++n) {
      int32_t dy = kOffsets[n][0], dx = kOffsets[n][1];
      for (int turn = 0; turn < j; ++turn) {
        const int32_t ny = -dx, nx = dy;
        dy = ny;
        dx = nx;
      }
      delta[j][n] = static_cast<ptrdiff_t>(dy) * pw + dx;
    }
  }
  const ptrdiff_t up = -pw, left = -1, right = 1, down = pw;
  const size_t dw = static_cast<size_t>(width) * 2;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const Texel* e = &rec[static_cast<size_t>(y + 2) * pw + static_cast<size_t>(x + 2)];
      const Texel& E = *e;
      // With all four edge neighbours equal to E by key, lv0 would fail at every corner, so the
      // block is E anyway. E.value keeps the RGB of a transparent texel.
      if (e[up].key == E.key && e[left].key == E.key && e[right].key == E.key && e[down].key == E.key) {
        const uint32_t o[4] = {E.value, E.value, E.value, E.value};
        put_block(dst, dw, 2, y, x, o);
        continue;
      }
      CornerRules c[4];
      for (int j = 0; j < 4; ++j) {
        const ptrdiff_t* d = delta[j];
        const Texel &B = e[d[kB]], &D = e[d[kD]], &F = e[d[kF]], &H = e[d[kH]], &C = e[d[kC]], &G = e[d[kG]],
                    &I = e[d[kI]], &F4 = e[d[kF4]], &H5 = e[d[kH5]], &I4 = e[d[kI4]], &I5 = e[d[kI5]];
        CornerRules& k = c[j];
        // A corner can change only if E differs from both edge neighbours that meet there.
        k.lv0 = E.key != F.key && E.key != H.key;
        if (!k.lv0) continue;
        k.lv1 = (!eq(F, B) && !eq(F, C)) || (!eq(H, D) && !eq(H, G)) ||
                (eq(E, I) && ((!eq(F, F4) && !eq(F, I4)) || (!eq(H, H5) && !eq(H, I5)))) || eq(E, G) || eq(E, C);
        k.lv2_left = E.key != G.key && D.key != G.key;
        k.lv2_up = E.key != C.key && B.key != C.key;
        // wd1 sums differences along the diagonal direction of H and F, wd2 along that of E and I.
        // A smaller wd1 suggests an edge that cuts this corner off from E. If E, B, C and D are
        // white and the rest black, wd1 is 65025 and wd2 is 6 x 65025.
        k.wd1 = df(E, C) + df(E, G) + df(I, H5) + df(I, F4) + 4 * df(H, F);
        k.wd2 = df(H, D) + df(H, I5) + df(F, I4) + df(F, B) + 4 * df(E, I);
        k.df_hc = df(H, C);
        k.df_fg = df(F, G);
        k.eq_ec = eq(E, C);
        k.eq_eg = eq(E, G);
        // The candidate colour is the edge neighbour nearer to E; a tie goes to F.
        k.p = df(E, F) <= df(E, H) ? &F : &H;
        // Equality counts here but not for edr below, so a corner at wd1 = wd2 can block its
        // neighbours without changing anything itself.
        k.edri = k.wd1 <= k.wd2;
      }
      // This needs a second pass, because each corner looks at the edri of the corners before and
      // after it, which must all be known first.
      for (int j = 0; j < 4; ++j) {
        CornerRules& k = c[j];
        if (!k.lv0) continue;
        const bool next = c[(j + 1) & 3].edri, prev = c[(j + 3) & 3].edri;
        k.edr = k.lv1 && k.wd1 < k.wd2 && !(next && prev);
        // The factors 10 and 23 test a ratio of 2.3 in integers. Both slanted rules can hold only
        // when edr does; the left one also needs the next corner clear, the up one the previous
        // corner.
        k.edr_left = k.edr && k.lv2_left && 10 * k.df_hc >= 23 * k.df_fg && !next && k.eq_ec;
        k.edr_up = k.edr && k.lv2_up && 10 * k.df_fg >= 23 * k.df_hc && !prev && k.eq_eg;
      }
      uint32_t o[4];
      for (int t = 0; t < 4; ++t) {
        const Texel* v[4];
        for (int j = 0; j < 4; ++j) {
          const CornerRules& k = c[j];
          const bool applies = (k.edri && kApply.edri[t][j]) || (k.edr && kApply.edr[t][j]) ||
                               (k.edr_left && kApply.left[t][j]) || (k.edr_up && kApply.up[t][j]);
          v[j] = applies ? k.p : &E;
        }
        // Opposite corners compete, and the candidate farther from E wins. A tie goes to v[2] or
        // v[3], and in the last step to res2, so a candidate at distance 0 can replace E only from
        // corner 3.
        const Texel* res1 = df(E, *v[0]) > df(E, *v[2]) ? v[0] : v[2];
        const Texel* res2 = df(E, *v[1]) > df(E, *v[3]) ? v[1] : v[3];
        o[t] = (df(E, *res2) < df(E, *res1) ? res1 : res2)->value;
      }
      put_block(dst, dw, 2, y, x, o);
    }
  }
}

void xbr4x(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst) {
  // Holds the 2x picture between the passes: a 3 x 2 source gives 6 x 4 texels here and 12 x 8 in
  // dst. The second pass sees only this picture, not the source.
  std::vector<uint8_t> mid(static_cast<size_t>(width) * 2 * static_cast<size_t>(height) * 2 * 4, 0);
  xbr2x(src, width, height, mid.data());
  xbr2x(mid.data(), width * 2, height * 2, dst);
}

// ---- xBRZ -------------------------------------------------------------------------

namespace {
// Null selects the built-in kernels. The release store and acquire load let one thread install a
// scaler while another reads the pointer.
std::atomic<XbrzScaleFn> g_xbrz_scaler{nullptr};

// R and B exchanged: bytes r, g, b, a become a << 24 | r << 16 | g << 8 | b,
// and back.
inline uint32_t swap_red_blue(uint32_t v) { return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu); }
}  // namespace

XbrzScaleFn upscale_xbrz_scaler() { return g_xbrz_scaler.load(std::memory_order_acquire); }
void upscale_set_xbrz_scaler(XbrzScaleFn scaler) { g_xbrz_scaler.store(scaler, std::memory_order_release); }

void xbrz_scale_rgba(int32_t factor, const uint8_t* src, int32_t width, int32_t height, uint8_t* dst) {
  // The pointer is loaded once, so a change during the call cannot come between the null test and
  // the use.
  const XbrzScaleFn scaler = upscale_xbrz_scaler();
  if (scaler == nullptr) {
    if (factor == 3)
      scale3x(src, width, height, dst);
    else if (factor == 2)
      scale2x(src, width, height, dst);
    else
      xbr4x(src, width, height, dst);
    return;
  }
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint32_t> argb(n);
  for (size_t i = 0; i < n; ++i) argb[i] = swap_red_blue(load(src + 4 * i));
  const size_t out = n * static_cast<size_t>(factor) * static_cast<size_t>(factor);
  std::vector<uint32_t> target(out, 0);
  // The row range 0 to INT_MAX asks for every source row, whatever the height.
  scaler(static_cast<size_t>(factor), argb.data(), target.data(), width, height, XbrzColourFormat::kArgb, XbrzConfig{},
         0, INT_MAX);
  for (size_t i = 0; i < out; ++i) store(dst + 4 * i, swap_red_blue(target[i]));
}

// ---- Jobs -------------------------------------------------------------------------

void upscale_run_kernel(const UpscaleJob& job, const uint8_t* src, int32_t width, int32_t height, uint8_t* dst) {
  if (job.xbrz != 0)
    xbrz_scale_rgba(job.scale, src, width, height, dst);
  else if (job.scale == 3)
    scale3x(src, width, height, dst);
  else if (job.scale == 2)
    scale2x(src, width, height, dst);
  else
    xbr4x(src, width, height, dst);
}

void upscale_scale_job(const UpscaleJob& job, uint8_t* dst) {
  const uint8_t* src = job.image->data();
  const int32_t w = job.width, h = job.height, s = job.scale;
  if (!job.tiled) {
    upscale_run_kernel(job, src, w, h, dst);
    return;
  }
  // Cell by cell, so that neighbouring map chips never blend: the bare cell
  // with clamped edges, or for xBRZ the cell inside a 4-texel margin taken
  // from the cell itself, wrapping around.
  constexpr int32_t kCell = 32, kMargin = 4;
  // An xBRZ block is 40 texels wide, 4 + 32 + 4; a bare cell is 32.
  const int32_t block = job.xbrz ? kCell + 2 * kMargin : kCell;
  const int32_t skip = job.xbrz ? kMargin * s : 0;
  // Both buffers serve every cell: the block size is constant, and each round refills the whole
  // input.
  std::vector<uint8_t> in(static_cast<size_t>(block) * block * 4);
  std::vector<uint8_t> out(static_cast<size_t>(block) * s * block * s * 4);
  const size_t dst_width = static_cast<size_t>(w) * s;
  const size_t out_width = static_cast<size_t>(block) * s;
  // Only whole cells are visited: 64 x 32 gives one row of two. Both sizes must be multiples of 32
  // for dst to be filled completely.
  for (int32_t cr = 0; cr < h / kCell; ++cr) {
    for (int32_t cc = 0; cc < w / kCell; ++cc) {
      for (int32_t r = 0; r < block; ++r) {
        for (int32_t c = 0; c < block; ++c) {
          // The modulo wraps the margin around: r = 0 reads cell row 28, r = 4 row 0, r = 35 row
          // 31 and r = 36 row 0 again.
          const int32_t sr = job.xbrz ? (r + kCell - kMargin) % kCell : r;
          const int32_t sc = job.xbrz ? (c + kCell - kMargin) % kCell : c;
          const size_t from =
              (static_cast<size_t>(cr * kCell + sr) * static_cast<size_t>(w) + static_cast<size_t>(cc * kCell + sc)) *
              4;
          std::memcpy(&in[(static_cast<size_t>(r) * block + c) * 4], src + from, 4);
        }
      }
      upscale_run_kernel(job, in.data(), block, block, out.data());
      for (int32_t r = 0; r < kCell * s; ++r) {
        // Drops the scaled margin. At scale 3 the output block is 120 wide, and the kept 96 x 96
        // square starts at (12, 12).
        const uint8_t* from = &out[((static_cast<size_t>(r) + skip) * out_width + skip) * 4];
        uint8_t* to =
            dst + ((static_cast<size_t>(cr) * kCell * s + r) * dst_width + static_cast<size_t>(cc) * kCell * s) * 4;
        std::memcpy(to, from, static_cast<size_t>(kCell) * s * 4);
      }
    }
  }
}

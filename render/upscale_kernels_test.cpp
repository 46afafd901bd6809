// The pixel-art kernels on tiny images with hand-worked answers, the xBRZ
// front end against a fake scaler, and cell-by-cell scaling of map sheets.
#include "render/upscale_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "render/upscale.h"

namespace {

using Texels = std::vector<uint32_t>;  // little-endian u32: R bits 0-7 ... A bits 24-31

std::vector<uint8_t> bytes_of(const Texels& t) {
  std::vector<uint8_t> b(t.size() * 4);
  std::memcpy(b.data(), t.data(), b.size());
  return b;
}

// Runs a kernel; the destination starts filled with a sentinel so that an
// unwritten texel shows.
template <typename Kernel>
Texels run(Kernel kernel, const Texels& src, int w, int h, int factor) {
  const std::vector<uint8_t> in = bytes_of(src);
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * factor * factor * 4, 0xCD);
  kernel(in.data(), w, h, out.data());
  Texels t(out.size() / 4);
  std::memcpy(t.data(), out.data(), out.size());
  return t;
}

constexpr uint32_t W = 0xFFFFFFFF, K = 0xFF000000, R = 0xFF0000FF, G = 0xFF00FF00, Bl = 0xFFFF0000;

TEST(Scale2x, TinyImages) {
  EXPECT_EQ(run(scale2x, {R}, 1, 1, 2), (Texels{R, R, R, R}));
  // Clamped neighbours above and below are the texels themselves: no rule fires.
  EXPECT_EQ(run(scale2x, {R, G}, 2, 1, 2), (Texels{R, R, G, G, R, R, G, G}));
  // W's bottom-right neighbours H and F are both K, and differ from B and D
  // (W, clamped): E3 = F. Every K block stays K.
  EXPECT_EQ(run(scale2x, {W, K, K, K}, 2, 2, 2), (Texels{W, W, K, K,  //
                                                         W, K, K, K,  //
                                                         K, K, K, K,  //
                                                         K, K, K, K}));
}

TEST(Scale2x, TransparentTexelsMatchOnlyTheSameValue) {
  // E (blue) with B above and D left transparent, F red, H green: the top-left
  // rule D == B && B != F && D != H fires only when B and D are the same value.
  struct Case {
    uint32_t b, d, want;
  } cases[] = {
      {0x00000000, 0x00000000, 0x00000000}, {0x00000000, 0x00FFFFFF, Bl},  // both invisible, different RGB: no match
  };
  for (const Case& c : cases) {
    const Texels src = {K, c.b, K, c.d, Bl, R, K, G, K};
    const Texels out = run(scale2x, src, 3, 3, 2);
    EXPECT_EQ(out[2 * 6 + 2], c.want) << std::hex << c.d;
    EXPECT_EQ(out[2 * 6 + 3], Bl);
    EXPECT_EQ(out[3 * 6 + 2], Bl);
    EXPECT_EQ(out[3 * 6 + 3], Bl);
  }
}

TEST(Scale3x, TinyImages) {
  EXPECT_EQ(run(scale3x, {G}, 1, 1, 3), Texels(9, G));
  EXPECT_EQ(run(scale3x, {R, G}, 2, 1, 3), (Texels{R, R, R, G, G, G, R, R, R, G, G, G, R, R, R, G, G, G}));
  // W: top-left and bottom-right rules hold (clamped B = D = W, H = F = K);
  // E5 and E7 take F and H since E differs from C and G (both K by clamping).
  EXPECT_EQ(run(scale3x, {W, K, K, K}, 2, 2, 3), (Texels{W, W, W, K, K, K,  //
                                                         W, W, K, K, K, K,  //
                                                         W, K, K, K, K, K,  //
                                                         K, K, K, K, K, K,  //
                                                         K, K, K, K, K, K,  //
                                                         K, K, K, K, K, K}));
}

// Scale2x and Scale3x as published: when B != H and D != F, a corner takes
// the colour its two edge neighbours share, and an edge texel of Scale3x
// takes its neighbour's colour when one of its two corners does and E
// differs from the far corner; otherwise every output texel is E.
Texels scale2x_published(const Texels& s, int w, int h) {
  auto at = [&](int y, int x) { return s[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)]; };
  Texels out(s.size() * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t B = at(y - 1, x), D = at(y, x - 1), E = at(y, x), F = at(y, x + 1), H = at(y + 1, x);
      uint32_t e[4] = {E, E, E, E};
      if (B != H && D != F) {
        if (D == B) e[0] = D;
        if (B == F) e[1] = F;
        if (D == H) e[2] = D;
        if (H == F) e[3] = F;
      }
      for (int i = 0; i < 4; ++i) out[(2 * y + i / 2) * 2 * w + 2 * x + i % 2] = e[i];
    }
  return out;
}

Texels scale3x_published(const Texels& s, int w, int h) {
  auto at = [&](int y, int x) { return s[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)]; };
  Texels out(s.size() * 9);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t A = at(y - 1, x - 1), B = at(y - 1, x), C = at(y - 1, x + 1), D = at(y, x - 1), E = at(y, x),
                     F = at(y, x + 1), G = at(y + 1, x - 1), H = at(y + 1, x), I = at(y + 1, x + 1);
      uint32_t e[9] = {E, E, E, E, E, E, E, E, E};
      if (B != H && D != F) {
        e[0] = D == B ? D : E;
        e[1] = (D == B && E != C) || (B == F && E != A) ? B : E;
        e[2] = B == F ? F : E;
        e[3] = (D == B && E != G) || (D == H && E != A) ? D : E;
        e[5] = (B == F && E != I) || (H == F && E != C) ? F : E;
        e[6] = D == H ? D : E;
        e[7] = (D == H && E != I) || (H == F && E != G) ? H : E;
        e[8] = H == F ? F : E;
      }
      for (int i = 0; i < 9; ++i) out[(3 * y + i / 3) * 3 * w + 3 * x + i % 3] = e[i];
    }
  return out;
}

TEST(ScaleNx, AgreeWithThePublishedRulesOnRandomImages) {
  // Few colours, so that neighbours match often; transparent texels of two
  // RGB values.
  const uint32_t palette[] = {K, W, R, 0x00000000, 0x00FFFFFF};
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    const int w = 1 + static_cast<int>(rng() % 6), h = 1 + static_cast<int>(rng() % 6);
    const int colours = 2 + static_cast<int>(rng() % 4);
    Texels src(static_cast<size_t>(w) * h);
    for (uint32_t& v : src) v = palette[rng() % colours];
    ASSERT_EQ(run(scale2x, src, w, h, 2), scale2x_published(src, w, h)) << "image " << i;
    ASSERT_EQ(run(scale3x, src, w, h, 3), scale3x_published(src, w, h)) << "image " << i;
  }
}

TEST(Xbr2x, FlatImagesAndALoneTexelAreCopied) {
  EXPECT_EQ(run(xbr2x, Texels(6, R), 3, 2, 2), Texels(24, R));
  // One opaque texel among fully transparent texels of different RGB: they
  // all share key 0, and the lone texel's corners have edri (which never
  // applies at a texel centre) but no edr, so every texel keeps its own value.
  const Texels src = {0x00000000, 0x00FF0000, 0x000000FF, 0x0000FF00, W,
                      0x00123456, 0x00FFFFFF, 0x00ABCDEF, 0x00010101};
  const Texels out = run(xbr2x, src, 3, 3, 2);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out[y * 6 + x], src[(y / 2) * 3 + x / 2]) << y << "," << x;
}

// e and p have alpha 1: their premultiplied channels are all 0, so df(e, p)
// is 0 while their keys differ.
constexpr uint32_t e = 0x011e140a, p = 0x013c3228;

Texels rotate_anticlockwise(const Texels& t) {  // 3 x 3
  Texels r(9);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) r[y * 3 + x] = t[x * 3 + (2 - y)];
  return r;
}

TEST(Xbr2x, ZeroDistanceCandidateOnlyWinsInCornerThree) {
  //   p K e
  //   p e e      centre E = e
  //   e p e
  // Corner 3 (F = p below, H = p left, D = K above): lv0, lv1 (eq(E, G)),
  // lv2_left; wd1 = 0 < wd2 = df(p, K); corners 0 and 2 have no edri, so edr
  // and edr_left hold (0 >= 0, eq(E, C)); candidate P = F = p. edr_left
  // applies at the bottom-left texel only. There every V is e but V3 = p,
  // all at distance 0: res1 = V2, res2 = V3, and res2 wins the tie.
  // Turning the image a quarter turn anticlockwise moves the same rule to the
  // next corner, where the ties keep e.
  Texels img = {p, K, e, p, e, e, e, p, e};
  for (int turn = 0; turn < 4; ++turn) {
    SCOPED_TRACE(turn);
    const Texels out = run(xbr2x, img, 3, 3, 2);
    const Texels centre = {out[2 * 6 + 2], out[2 * 6 + 3], out[3 * 6 + 2], out[3 * 6 + 3]};
    EXPECT_EQ(centre, (turn == 0 ? Texels{e, e, p, e} : Texels{e, e, e, e}));
    img = rotate_anticlockwise(img);
  }
}

TEST(Xbr2x, ShallowRulesAtTheCornerTexel) {
  //   K W C       centre E = W, corner 0 (bottom right): F = H = K, D = B = W,
  //   W W K       G = I = K. lv0, lv1 (F unlike B and C), lv2_left (E and D
  //   K K K       unlike G); wd1 = df(W, K) < wd2 = 6 df(W, K); the other
  // corners have lv0 false. With C = W, eq(E, C) gives edr_left, which
  // applies at the bottom-right texel (v + u / 2 > 1): it takes P = F = K,
  // the farthest from E. With C grey, E is unlike C: no edr_left, and edr_up
  // fails 10 df(F, G) = 0 >= 23 df(H, C). The transposed image swaps F and H,
  // D and B, C and G: edr_up takes the same texel.
  constexpr uint32_t g = 0xFF808080;
  struct Case {
    const char* name;
    Texels img, centre;
  } cases[] = {
      {"edr_left", {K, W, W, W, W, K, K, K, K}, {W, W, W, K}},
      {"E unlike C", {K, W, g, W, W, K, K, K, K}, {W, W, W, W}},
      {"edr_up", {K, W, K, W, W, K, W, K, K}, {W, W, W, K}},
      {"E unlike G", {K, W, K, W, W, K, g, K, K}, {W, W, W, W}},
  };
  for (const Case& c : cases) {
    const Texels out = run(xbr2x, c.img, 3, 3, 2);
    EXPECT_EQ((Texels{out[2 * 6 + 2], out[2 * 6 + 3], out[3 * 6 + 2], out[3 * 6 + 3]}), c.centre) << c.name;
  }
}

// One case per rule term that can change a 2x picture: the whole output of a
// 3 x 3 image that turns on that term. Each answer follows the written rules
// (worked with a separate model of them); changing the term named changes
// the picture.
TEST(Xbr2x, RuleTermsOnThreeByThreeImages) {
  constexpr uint32_t Xb = 0xFF2C7305;  // r 5, g 115, b 44: df exactly 20890 from K
  constexpr uint32_t Qa = 0xAE000200;  // alpha 174, premultiplied green 1: df 173 + 81 x 256 from K
  constexpr uint32_t Gy = 0xFF808080, Tr = 0x00000000;
  constexpr uint32_t R2 = 0xFF655A00;  // g 90, b 101: as far from Tr as R is
  struct Case {
    const char* name;
    Texels img, want;
  } cases[] = {
      {"similar means df below 20890, not at it",
       {K, K, K, Xb, K, K, Xb, K, Xb},
       {K,  K,  K, K, K, K, K,  K,  K, K, K,  K,  Xb, Xb, K, K, K,  K,
        Xb, Xb, K, K, K, K, Xb, Xb, K, K, Xb, Xb, Xb, Xb, K, K, Xb, Xb}},
      {"alpha differences weigh 256",
       {Qa, Qa, K, Qa, Qa, Qa, Qa, Qa, K},
       {Qa, Qa, Qa, Qa, K,  K,  Qa, Qa, Qa, Qa, K, K, Qa, Qa, Qa, Qa, Qa, Qa,
        Qa, Qa, Qa, Qa, Qa, Qa, Qa, Qa, Qa, Qa, K, K, Qa, Qa, Qa, Qa, K,  K}},
      {"lv1 holds through eq(E, G) alone",
       {Gy, Gy, Gy, W, W, Gy, Gy, Gy, W},
       {Gy, Gy, Gy, Gy, Gy, Gy, Gy, Gy, Gy, Gy, Gy, Gy, W,  W,  W,  Gy, Gy, Gy,
        W,  W,  W,  W,  W,  Gy, Gy, Gy, Gy, Gy, W,  W,  Gy, Gy, Gy, Gy, W,  W}},
      {"lv1 holds through eq(E, C) alone",
       {Gy, R, Gy, Gy, Gy, R, Gy, R, Gy},
       {Gy, Gy, R,  R,  Gy, Gy, Gy, Gy, Gy, R, Gy, Gy, Gy, Gy, Gy, Gy, R,  R,
        Gy, Gy, Gy, Gy, R,  R,  Gy, Gy, Gy, R, Gy, Gy, Gy, Gy, R,  R,  Gy, Gy}},
      {"lv2_left needs D unlike G",
       {Xb, Xb, Xb, Xb, K, Xb, K, K, Xb},
       {Xb, Xb, Xb, Xb, Xb, Xb, Xb, Xb, Xb, Xb, Xb, Xb, Xb, Xb, K, K, Xb, Xb,
        Xb, K,  K,  K,  Xb, Xb, K,  K,  K,  K,  Xb, Xb, K,  K,  K, K, Xb, Xb}},
      {"lv2_up needs B unlike C", {W, W, W, W, Xb, W, W, W, Xb}, {W, W, W,  W,  W,  W,  W, W, W,  W,  W,  W,
                                                                  W, W, Xb, Xb, W,  W,  W, W, Xb, Xb, Xb, W,
                                                                  W, W, W,  Xb, Xb, Xb, W, W, W,  W,  Xb, Xb}},
      {"wd1 weighs df(H, F) four times",
       {Gy, G, G, G, Xb, G, Gy, G, Gy},
       {Gy, Gy, G,  G,  G, G, Gy, Gy, G, G, G,  G,  G,  G,  Xb, Xb, G,  G,
        G,  G,  Xb, Xb, G, G, Gy, Gy, G, G, Gy, Gy, Gy, Gy, G,  G,  Gy, Gy}},
      {"wd2 weighs df(E, I) four times",
       {K, Xb, K, K, Qa, Qa, Qa, K, Xb},
       {K, K, Xb, Xb, K,  K,  K,  K,  Xb, Xb, K,  K,  K,  K,  K, Qa, Qa, Qa,
        K, K, Qa, Qa, Qa, Qa, Qa, Qa, K,  K,  Xb, Xb, Qa, Qa, K, K,  Xb, Xb}},
      {"edri holds at wd1 = wd2 and blocks edr_up of the corner after it",
       {Gy, Tr, Gy, Tr, Gy, Gy, Tr, Tr, Gy},
       {Gy, Gy, Tr, Tr, Gy, Gy, Gy, Gy, Tr, Tr, Gy, Gy, Tr, Tr, Gy, Gy, Gy, Gy,
        Tr, Tr, Gy, Gy, Gy, Gy, Tr, Tr, Tr, Gy, Gy, Gy, Tr, Tr, Tr, Tr, Gy, Gy}},
      {"edr_left needs 10 df(H, C) >= 23 df(F, G)",
       {Qa, Qa, Gy, Gy, Qa, Tr, Tr, Gy, Tr},
       {Qa, Qa, Qa, Qa, Gy, Gy, Qa, Qa, Qa, Qa, Gy, Gy, Gy, Qa, Qa, Qa, Tr, Tr,
        Gy, Gy, Qa, Qa, Tr, Tr, Tr, Tr, Gy, Gy, Tr, Tr, Tr, Tr, Gy, Gy, Tr, Tr}},
      {"edri of the next corner blocks edr_left",
       {R, G, G, G, R, G, R, G, R},
       {R, R, G, G, G, G, R, R, R, G, G, G, G, G, R, R, G, G, G, G, R, R, R, G, R, R, G, G, R, R, R, R, G, G, R, R}},
      {"the candidate is F when df(E, F) = df(E, H)",
       {R, R2, R2, R, Tr, R, Tr, Tr, R},
       {R, R, R2, R2, R2, R2, R,  R,  R2, R2, R2, R2, R,  R,  R,  Tr, R, R,
        R, R, Tr, Tr, R,  R,  Tr, Tr, Tr, Tr, R,  R,  Tr, Tr, Tr, Tr, R, R}},
  };
  for (const Case& c : cases) EXPECT_EQ(run(xbr2x, c.img, 3, 3, 2), c.want) << c.name;
}

TEST(Xbr4x, SizesAndTwoPasses) {
  const Texels src = {K, K, W, K, W, W};  // 3 x 2
  const Texels out = run(xbr4x, src, 3, 2, 4);
  ASSERT_EQ(out.size(), 12u * 8u);
  for (uint32_t v : out) EXPECT_TRUE(v == K || v == W) << std::hex << v;
  const Texels mid = run(xbr2x, src, 3, 2, 2);  // 6 x 4
  EXPECT_EQ(out, run(xbr2x, mid, 6, 4, 2));
}

// ---- xBRZ front end --------------------------------------------------------------

struct FakeCall {
  size_t factor = 0;
  int32_t w = 0, h = 0, y_first = -1, y_last = -1;
  XbrzColourFormat format = XbrzColourFormat::kRgb;
  XbrzConfig config;
  Texels src;
  int calls = 0;
};
FakeCall g_call;

// Nearest-neighbour scaling of what it is given, plus one marker texel.
void fake_xbrz(size_t factor, const uint32_t* src, uint32_t* trg, int32_t w, int32_t h, XbrzColourFormat format,
               const XbrzConfig& config, int32_t y_first, int32_t y_last) {
  ++g_call.calls;
  g_call.factor = factor;
  g_call.w = w;
  g_call.h = h;
  g_call.format = format;
  g_call.config = config;
  g_call.y_first = y_first;
  g_call.y_last = y_last;
  g_call.src.assign(src, src + static_cast<size_t>(w) * h);
  const int32_t f = static_cast<int32_t>(factor);
  for (int32_t y = 0; y < h * f; ++y)
    for (int32_t x = 0; x < w * f; ++x) trg[y * w * f + x] = src[(y / f) * w + x / f];
}

class XbrzFront : public ::testing::Test {
 protected:
  void SetUp() override {
    g_call = FakeCall{};
    upscale_set_xbrz_scaler(fake_xbrz);
  }
  void TearDown() override { upscale_set_xbrz_scaler(nullptr); }
};

TEST_F(XbrzFront, HandsTheLibraryArgbAndSwapsBack) {
  // Bytes r, g, b, a = 0x11, 0x22, 0x33, 0x44.
  const Texels src = {0x44332211, 0xFF0000FF};
  const Texels out =
      run([](const uint8_t* s, int32_t w, int32_t h, uint8_t* d) { xbrz_scale_rgba(3, s, w, h, d); }, src, 2, 1, 3);
  EXPECT_EQ(g_call.calls, 1);
  EXPECT_EQ(g_call.factor, 3u);
  EXPECT_EQ(g_call.w, 2);
  EXPECT_EQ(g_call.h, 1);
  EXPECT_EQ(g_call.format, XbrzColourFormat::kArgb);
  EXPECT_EQ(g_call.y_first, 0);
  EXPECT_EQ(g_call.y_last, INT_MAX);
  EXPECT_EQ(g_call.config.luminance_weight, 1.0);
  EXPECT_EQ(g_call.config.equal_colour_tolerance, 30.0);
  EXPECT_EQ(g_call.config.centre_direction_bias, 4.0);
  EXPECT_EQ(g_call.config.dominant_direction_threshold, 3.6);
  EXPECT_EQ(g_call.config.steep_direction_threshold, 2.2);
  // a << 24 | r << 16 | g << 8 | b
  EXPECT_EQ(g_call.src, (Texels{0x44112233, 0xFFFF0000}));
  EXPECT_EQ(out, (Texels{0x44332211, 0x44332211, 0x44332211, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0x44332211, 0x44332211,
                         0x44332211, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0x44332211, 0x44332211, 0x44332211, 0xFF0000FF,
                         0xFF0000FF, 0xFF0000FF}));
}

TEST(XbrzFrontWithoutScaler, UsesTheBuiltInKernelOfTheFactor) {
  ASSERT_EQ(upscale_xbrz_scaler(), nullptr) << "this build has no xBRZ";
  const Texels src = {W, K, K, K, W, K, K, K, W};
  auto front = [](int32_t f) {
    return [f](const uint8_t* s, int32_t w, int32_t h, uint8_t* d) { xbrz_scale_rgba(f, s, w, h, d); };
  };
  EXPECT_EQ(run(front(3), src, 3, 3, 3), run(scale3x, src, 3, 3, 3));
  EXPECT_EQ(run(front(4), src, 3, 3, 4), run(xbr4x, src, 3, 3, 4));
}

// ---- Jobs ---------------------------------------------------------------------------

UpscaleJob job_of(const Texels& t, int w, int h, int scale, bool tiled, bool xbrz) {
  UpscaleJob j;
  j.image = std::make_shared<const std::vector<uint8_t>>(bytes_of(t));
  j.width = w;
  j.height = h;
  j.scale = scale;
  j.tiled = tiled;
  j.xbrz = xbrz;
  return j;
}

Texels scale_job(const UpscaleJob& j) {
  std::vector<uint8_t> out(static_cast<size_t>(j.width) * j.height * j.scale * j.scale * 4, 0xCD);
  upscale_scale_job(j, out.data());
  Texels t(out.size() / 4);
  std::memcpy(t.data(), out.data(), out.size());
  return t;
}

TEST(UpscaleRunKernel, ChoosesByScaleAndFlag) {
  const Texels src = {W, K, K, K, W, K, K, K, W};
  EXPECT_EQ(scale_job(job_of(src, 3, 3, 2, false, false)), run(scale2x, src, 3, 3, 2));
  EXPECT_EQ(scale_job(job_of(src, 3, 3, 3, false, false)), run(scale3x, src, 3, 3, 3));
  EXPECT_EQ(scale_job(job_of(src, 3, 3, 4, false, false)), run(xbr4x, src, 3, 3, 4));
  g_call = FakeCall{};
  upscale_set_xbrz_scaler(fake_xbrz);
  scale_job(job_of(src, 3, 3, 4, false, true));
  upscale_set_xbrz_scaler(nullptr);
  EXPECT_EQ(g_call.calls, 1);
  EXPECT_EQ(g_call.factor, 4u);
}

// A 64 x 64 sheet of four cells with a diagonal stripe pattern running
// across the cell borders.
Texels stripe_sheet() {
  Texels t(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) t[y * 64 + x] = ((x + y) / 3) % 2 ? K : (x < 32 ? W : R);
  return t;
}

Texels cell(const Texels& sheet, int width, int cr, int cc) {
  Texels c(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) c[y * 32 + x] = sheet[(cr * 32 + y) * width + cc * 32 + x];
  return c;
}

TEST(UpscaleTiledJob, EachCellOnItsOwn) {
  const Texels sheet = stripe_sheet();
  const Texels out = scale_job(job_of(sheet, 64, 64, 2, true, false));
  for (int cr = 0; cr < 2; ++cr) {
    for (int cc = 0; cc < 2; ++cc) {
      const Texels want = run(scale2x, cell(sheet, 64, cr, cc), 32, 32, 2);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
          ASSERT_EQ(out[(cr * 64 + y) * 128 + cc * 64 + x], want[y * 64 + x]) << cr << cc << " " << y << "," << x;
    }
  }
  EXPECT_NE(out, run(scale2x, sheet, 64, 64, 2)) << "the fixture must blend across cells as a whole";
}

TEST(UpscaleTiledJob, XbrzCellsGetAWrappedMargin) {
  g_call = FakeCall{};
  upscale_set_xbrz_scaler(fake_xbrz);
  Texels sheet(64 * 32);  // two cells side by side, every texel different
  for (size_t i = 0; i < sheet.size(); ++i) sheet[i] = 0xFF000000u | static_cast<uint32_t>(i);
  const Texels out = scale_job(job_of(sheet, 64, 32, 3, true, true));
  upscale_set_xbrz_scaler(nullptr);
  EXPECT_EQ(g_call.calls, 2);
  ASSERT_EQ(g_call.w, 40);
  ASSERT_EQ(g_call.h, 40);
  // The last block is the second cell: texel (r, c) is cell texel
  // ((r + 28) mod 32, (c + 28) mod 32), red and blue swapped.
  for (int r = 0; r < 40; ++r) {
    for (int c = 0; c < 40; ++c) {
      const uint32_t v = sheet[((r + 28) % 32) * 64 + 32 + (c + 28) % 32];
      const uint32_t argb = (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF);
      ASSERT_EQ(g_call.src[r * 40 + c], argb) << r << "," << c;
    }
  }
  // The kept square starts at (4S, 4S): with a nearest-neighbour scaler the
  // sheet comes out scaled by nearest neighbour.
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 192; ++x) ASSERT_EQ(out[y * 192 + x], sheet[(y / 3) * 64 + x / 3]) << y << "," << x;
}

}  // namespace

// Frames rendered offscreen through the real pipelines and read back.
#include <gtest/gtest.h>

#include <cmath>

#include "render/gpu_test_util.h"

using namespace gputest;
using namespace webgpu;

namespace {
// Renders small scenes offscreen and checks the pixels read back. A test fills gl_frame with
// draws, through push_quad or by hand, then calls gpu_end_frame, which renders the frame target
// and then, through the post step, the window target. Only after that are the targets read and
// compared with colours worked out on the CPU. Tables of cases share one frame: each case gets its
// own strip, and a second loop over the same table must step its index identically to find it
// again. Image options and window size must be set before drawing, since they decide the target
// size that coordinates and textures rely on.
const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kWhite[4] = {1, 1, 1, 1};

// Compares channel by channel with non-fatal checks, so one bad pixel reports each channel that
// differs. Tolerance 0 suits colours that are exactly 0 or 255; 1 or 2 allows for rounding in
// blending, filtering and the 8-bit store.
void expect_near(Rgba got, Rgba want, int tol, const char* what) {
  EXPECT_NEAR(got.r, want.r, tol) << what;
  EXPECT_NEAR(got.g, want.g, tol) << what;
  EXPECT_NEAR(got.b, want.b, tol) << what;
  EXPECT_NEAR(got.a, want.a, tol) << what;
}
}  // namespace

// Adds nothing to the fixture, so these tests run at its default 32 x 32 size, which is why
// pixel() is given a row width of 32.
class GpuRender : public GpuTest {};

// With no draw recorded, the frame must still clear both targets. Opaque alpha matters as much as
// black here, and the step of 7 samples a sparse grid (0, 7, 14, 21, 28) in each axis.
TEST_F(GpuRender, EmptyFrameClearsToOpaqueBlack) {
  gpu_end_frame();
  auto frame = read_frame_target();
  auto window = read_window_target();
  for (int y = 0; y < 32; y += 7)
    for (int x = 0; x < 32; x += 7) {
      expect_near(pixel(frame, 32, x, y), {0, 0, 0, 255}, 0, "frame");
      expect_near(pixel(window, 32, x, y), {0, 0, 0, 255}, 0, "window");
    }
  EXPECT_EQ(gpu_frame_draw_count(), 0u);
}

TEST_F(GpuRender, VertexColourQuadWithScissor) {
  DrawRecord d = plain_draw(target_space());
  // The clip covers x 8 to 15 and y 4 to 15: start plus size is exclusive, so 8 + 8 = 16 is the
  // first column outside. The checks below sit on both sides of each edge to catch a shift of one
  // pixel.
  d.clip_x = 8;
  d.clip_y = 4;
  d.clip_w = 8;
  d.clip_h = 12;
  const float col[4] = {1.0f, 0.5f, 0.25f, 1.0f};
  // The quad covers the whole target, so any pixel left black was cut by the scissor and not by
  // the geometry.
  push_quad(target_space(), 0, 0, 32, 32, col, d, plain_uniform());
  gpu_end_frame();
  auto img = read_frame_target();
  expect_near(pixel(img, 32, 8, 4), {255, 128, 64, 255}, 1, "inside corner");
  expect_near(pixel(img, 32, 15, 15), {255, 128, 64, 255}, 1, "inside far corner");
  expect_near(pixel(img, 32, 7, 4), {0, 0, 0, 255}, 0, "left of clip");
  expect_near(pixel(img, 32, 16, 10), {0, 0, 0, 255}, 0, "right of clip");
  expect_near(pixel(img, 32, 10, 3), {0, 0, 0, 255}, 0, "above clip");
  expect_near(pixel(img, 32, 10, 16), {0, 0, 0, 255}, 0, "below clip");
  // Post mode 0 at equal sizes is a 1:1 copy into the window target.
  EXPECT_EQ(read_window_target(), img);
}

TEST_F(GpuRender, TexturedQuadNearestAndLinear) {
  // 2 x 2: red, green / blue, white.
  std::vector<uint8_t> tex = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  // 0x2600 is OpenGL's NEAREST and 0x2601 its LINEAR. The same four texels are uploaded under both
  // filters, so the two halves of the picture differ by filtering alone.
  make_texture(1, 2, 2, tex, 0x2600);
  make_texture(2, 2, 2, tex, 0x2601);
  UniformRecord u = replace_uniform();
  DrawRecord d = texture_draw(1);
  // Sixteen pixels across two texels gives 8 pixels per texel, which sets the block edges checked
  // at 7 and 8.
  push_quad(target_space(), 0, 0, 16, 16, kWhite, d, u);
  d.texture = 2;
  push_quad(target_space(), 16, 0, 32, 16, kWhite, d, u);
  gpu_end_frame();
  auto img = read_frame_target();
  // Nearest: four 8 x 8 blocks of pure colour.
  expect_near(pixel(img, 32, 0, 0), {255, 0, 0, 255}, 0, "nearest red");
  expect_near(pixel(img, 32, 7, 7), {255, 0, 0, 255}, 0, "nearest red edge");
  expect_near(pixel(img, 32, 8, 0), {0, 255, 0, 255}, 0, "nearest green");
  expect_near(pixel(img, 32, 0, 8), {0, 0, 255, 255}, 0, "nearest blue");
  expect_near(pixel(img, 32, 15, 15), {255, 255, 255, 255}, 0, "nearest white");
  // Linear, clamp to edge: texel centres at 4 and 12; pixel centre 8.5 is
  // 0.5625 of the way from red to green.
  Rgba mid = pixel(img, 32, 16 + 8, 0);
  float t = (8.5f - 4.0f) / 8.0f;
  expect_near(mid, {to8(1 - t), to8(t), 0, 255}, 2, "linear between red and green");
  expect_near(pixel(img, 32, 16, 0), {255, 0, 0, 255}, 0, "linear clamped corner");
  Rgba centre = pixel(img, 32, 16 + 8, 8);  // (8.5, 8.5): 0.5625 in both axes
  // Bilinear weights of the four texels. With t = 0.5625 they are about 0.191 red, 0.246 green,
  // 0.246 blue and 0.316 white; white adds to each channel, so red is 0.191 + 0.316 = 0.508 while
  // green and blue are 0.5625.
  float r = (1 - t) * (1 - t), g = t * (1 - t), b = (1 - t) * t, w = t * t;
  expect_near(centre, {to8(r + w), to8(g + w), to8(b + w), 255}, 2, "linear centre");
}

// One blend pair, held as raw OpenGL factor codes; the expected colour is computed from it by
// factor().
struct BlendCase {
  uint16_t src, dst;
  // expected = S * fs + D * fd, each factor from S (0.6, 0.2, 0.4, 0.5) and D (0.2, 0.8, 0.5, 0.25)
};

// CPU model of one blend factor for channel ch, where s is the incoming colour and dcol the colour
// already in the target. The same function serves both sides of the equation, so codes such as
// 0x300 (source colour) can also be tested as destination factors.
static float factor(uint16_t f, int ch, const float* s, const float* dcol) {
  switch (f) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 0x300:
      return s[ch];
    case 0x301:
      return 1 - s[ch];
    case 0x302:
      return s[3];
    case 0x303:
      return 1 - s[3];
    case 0x304:
      return dcol[3];
    case 0x305:
      return 1 - dcol[3];
    case 0x306:
      return dcol[ch];
    case 0x307:
      return 1 - dcol[ch];
    case 0x308:
      // Source-alpha-saturate uses 1 for alpha and min(source alpha, 1 - destination alpha) for
      // colour. With the test colours that is min(0.5, 0.75) = 0.5.
      return ch == 3 ? 1.0f : std::min(s[3], 1 - dcol[3]);
    default:
      // An unknown code counts as ONE; 0x1234 in the factor list exercises this.
      return 1;
  }
}

TEST_F(GpuRender, EveryBlendFactorOnBothSides) {
  const uint16_t factors[] = {0, 1, 0x300, 0x301, 0x302, 0x303, 0x304, 0x305, 0x306, 0x307, 0x308, 0x1234};
  const float S[4] = {0.6f, 0.2f, 0.4f, 0.5f};
  const float D[4] = {0.2f, 0.8f, 0.5f, 0.25f};
  std::vector<BlendCase> cases;
  // Each factor is varied on one side while the other side stays fixed, so a mismatch points to a
  // single factor.
  for (uint16_t f : factors) cases.push_back({f, 0x303});  // as source
  for (uint16_t f : factors) cases.push_back({0x302, f});  // as destination
  // Each case needs its own column, so more than 32 cases would fall off the target. Twelve
  // factors on two sides give 24.
  ASSERT_LE(cases.size(), 32u);
  // Column i of the 32 x 32 target holds case i.
  for (size_t i = 0; i < cases.size(); ++i) {
    DrawRecord bg = plain_draw(target_space());
    // Lays down D as the destination colour in this column first; the blended quad must come after
    // it, because the expected value reads D back from the target.
    push_quad(target_space(), float(i), 0, float(i + 1), 32, D, bg, plain_uniform());
    DrawRecord d = plain_draw(target_space());
    d.blend = 1;
    d.blend_src = cases[i].src;
    d.blend_dst = cases[i].dst;
    push_quad(target_space(), float(i), 0, float(i + 1), 32, S, d, plain_uniform());
  }
  gpu_end_frame();
  auto img = read_frame_target();
  for (size_t i = 0; i < cases.size(); ++i) {
    int want[4];
    for (int ch = 0; ch < 4; ++ch) {
      // The fixed-function sum. For source 0x302 and destination 0x303, red is 0.6 * 0.5 + 0.2 *
      // 0.5 = 0.4, which is stored as 102.
      float v = S[ch] * factor(cases[i].src, ch, S, D) + D[ch] * factor(cases[i].dst, ch, S, D);
      want[ch] = to8(std::min(1.0f, std::max(0.0f, v)));
    }
    std::string what = "src " + std::to_string(cases[i].src) + " dst " + std::to_string(cases[i].dst);
    expect_near(pixel(img, 32, int(i), 16), {want[0], want[1], want[2], want[3]}, 2, what.c_str());
  }
  // Twelve source factors and twelve destination factors, two of them equal
  // pairs: one pipeline per distinct key plus the background's.
  EXPECT_EQ(main_pipeline_keys(), 24u - 1u + 1u);
}

TEST_F(GpuRender, DepthTestAndDepthWrite) {
  // first_write is the depth write flag of the near red quad, second_compare the depth test of the
  // farther green one, and second_wins says whether green ends up visible.
  struct Case {
    uint8_t first_write, second_compare;
    bool second_wins;
  } cases[] = {
      {1, 1, false},  // Less: the farther second quad fails against the written depth
      {1, 7, true},   // Always: depth test off
      {0, 1, true},   // first quad wrote no depth: the second passes against the clear 1.0
      {1, 4, true},   // Greater
      {1, 0, false},  // Never
  };
  for (int i = 0; i < 5; ++i) {
    DrawRecord a = plain_draw(target_space());
    // Compare 7 lets the red quad pass whatever is stored, so only its depth_write decides what
    // the green quad is tested against.
    a.depth_compare = 7;
    a.depth_write = cases[i].first_write;
    push_quad(target_space(), float(i * 4), 0, float(i * 4 + 4), 32, kRed, a, plain_uniform(), 0.2f);
    DrawRecord b = plain_draw(target_space());
    b.depth_compare = cases[i].second_compare;
    b.depth_write = 1;
    // Green lies at 0.6 behind red at 0.2. With red's depth stored, Less asks 0.6 < 0.2 and fails,
    // while Greater passes; without it the test is 0.6 < 1.0 and passes.
    push_quad(target_space(), float(i * 4), 0, float(i * 4 + 4), 32, kGreen, b, plain_uniform(), 0.6f);
  }
  // A depth-only draw (color_write 0) writes depth, not colour.
  DrawRecord mask = plain_draw(target_space());
  // The strip starts at x 24, clear of the five case strips that end at 20. The mask leaves depth
  // 0.1 behind, so the green quad at 0.5 with Less must fail and the clear colour stays.
  mask.color_write = 0;
  mask.depth_write = 1;
  push_quad(target_space(), 24, 0, 32, 32, kWhite, mask, plain_uniform(), 0.1f);
  DrawRecord late = plain_draw(target_space());
  late.depth_compare = 1;
  push_quad(target_space(), 24, 0, 28, 32, kGreen, late, plain_uniform(), 0.5f);
  gpu_end_frame();
  auto img = read_frame_target();
  for (int i = 0; i < 5; ++i) {
    Rgba want = cases[i].second_wins ? Rgba{0, 255, 0, 255} : Rgba{255, 0, 0, 255};
    // The temporary string lives until the end of the full expression, so its c_str() is valid
    // throughout the call.
    expect_near(pixel(img, 32, i * 4 + 1, 10), want, 0, ("depth case " + std::to_string(i)).c_str());
  }
  expect_near(pixel(img, 32, 25, 10), {0, 0, 0, 255}, 0,
              "colour-write-off draw kept the clear colour and hid the later draw");
}

TEST_F(GpuRender, AlphaTestFunctions) {
  struct Case {
    // Codes count up in the usual OpenGL order: never, less, equal, less-or-equal, greater,
    // not-equal, greater-or-equal, always. The comparison reads alpha func ref, so func 1 with ref
    // 0.75 draws because 0.5 < 0.75. The entry with 9 expects an unknown code to pass.
    uint32_t func;
    float ref;
    bool drawn;
  } cases[] = {{0, 0.5f, false}, {1, 0.5f, false}, {1, 0.75f, true}, {2, 0.5f, true}, {3, 0.5f, true}, {4, 0.5f, false},
               {4, 0.25f, true}, {5, 0.5f, false}, {6, 0.5f, true},  {7, 0.9f, true}, {9, 0.9f, true}};
  // 0.5 is exact in binary floating point, so the equality cases do not hang on rounding.
  const float half[4] = {1, 1, 1, 0.5f};
  int i = 0;
  for (const Case& c : cases) {
    UniformRecord u = plain_uniform();
    u.alpha_func = c.func;
    u.alpha_ref = c.ref;
    push_quad(target_space(), float(i * 2), 0, float(i * 2 + 2), 32, half, plain_draw(target_space()), u);
    ++i;
  }
  gpu_end_frame();
  auto img = read_frame_target();
  i = 0;
  for (const Case& c : cases) {
    Rgba p = pixel(img, 32, i * 2, 5);
    std::string what = "func " + std::to_string(c.func) + " ref " + std::to_string(c.ref);
    if (c.drawn)
      expect_near(p, {255, 255, 255, 128}, 1, what.c_str());
    else
      expect_near(p, {0, 0, 0, 255}, 0, what.c_str());
    ++i;
  }
}

TEST_F(GpuRender, TextureEnvironmentFogAndEraseModes) {
  // One texel (0.8, 0.4, 0.2, 0.5); vertex colour (0.5, 0.5, 1.0, 0.6).
  std::vector<uint8_t> texel = {204, 102, 51, 128};
  make_texture(3, 1, 1, texel);
  const float T[4] = {0.8f, 0.4f, 0.2f, 128 / 255.0f};
  const float C[4] = {0.5f, 0.5f, 1.0f, 0.6f};
  const float E[4] = {0.1f, 0.9f, 0.3f, 1.0f};
  const float F[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  struct Case {
    const char* what;
    uint32_t tex_on, env, flags;
    // Share of the fragment's own colour that is kept: 1 means no fog, and 0.25 mixes in three
    // quarters of the fog colour.
    float fog;
    float want[4];
  } cases[] = {
      {"modulate", 1, kEnvModulate, 0, 1, {C[0] * T[0], C[1] * T[1], C[2] * T[2], C[3] * T[3]}},
      {"replace", 1, kEnvReplace, 0, 1, {T[0], T[1], T[2], T[3]}},
      {"replace alpha-only", 1, kEnvReplace, kUniformAlphaTexture, 1, {C[0], C[1], C[2], T[3]}},
      {"replace no alpha", 1, kEnvReplace, kUniformOpaqueTexture, 1, {T[0], T[1], T[2], C[3]}},
      {"decal",
       1,
       kEnvDecal,
       0,
       1,
       {C[0] + (T[0] - C[0]) * T[3], C[1] + (T[1] - C[1]) * T[3], C[2] + (T[2] - C[2]) * T[3], C[3]}},
      {"decal no alpha", 1, kEnvDecal, kUniformOpaqueTexture, 1, {T[0], T[1], T[2], C[3]}},
      {"decal alpha-only", 1, kEnvDecal, kUniformAlphaTexture, 1, {C[0], C[1], C[2], C[3]}},
      {"blend",
       1,
       kEnvBlend,
       0,
       1,
       {C[0] * (1 - T[0]) + E[0] * T[0], C[1] * (1 - T[1]) + E[1] * T[1], C[2] * (1 - T[2]) + E[2] * T[2],
        C[3] * T[3]}},
      {"blend alpha-only", 1, kEnvBlend, kUniformAlphaTexture, 1, {C[0], C[1], C[2], C[3] * T[3]}},
      {"add", 1, kEnvAdd, 0, 1, {std::min(1.0f, C[0] + T[0]), std::min(1.0f, C[1] + T[1]), 1.0f, C[3] * T[3]}},
      {"add alpha-only", 1, kEnvAdd, kUniformAlphaTexture, 1, {C[0], C[1], C[2], C[3] * T[3]}},
      {"texture off", 0, kEnvReplace, 0, 1, {C[0], C[1], C[2], C[3]}},
      {"fog 0.25",
       0,
       0,
       kUniformFog,
       0.25f,
       {F[0] + (C[0] - F[0]) * 0.25f, F[1] + (C[1] - F[1]) * 0.25f, F[2] + (C[2] - F[2]) * 0.25f, C[3]}},
      {"erase", 0, 0, kUniformErase, 1, {C[3], C[3], C[3], C[3]}},
      {"erase mask", 0, 0, kUniformErase | kUniformEraseMask, 1, {C[3], C[3], C[3], 0}},
      {"premultiplied", 0, 0, kUniformPremultiplied, 1, {C[0] * C[3], C[1] * C[3], C[2] * C[3], C[3]}},
  };
  // The sixteen cases at two columns each fill the 32-pixel target exactly; another case would
  // need narrower strips or a larger target.
  int i = 0;
  for (const Case& c : cases) {
    UniformRecord u = plain_uniform();
    u.tex_on = c.tex_on;
    u.env_mode = c.env;
    u.flags = c.flags;
    std::memcpy(u.env_color, E, sizeof E);
    std::memcpy(u.fog_color, F, sizeof F);
    // The texture is attached in every case, even where tex_on is 0, so "texture off" shows that
    // the uniform and not the binding decides whether it is used.
    DrawRecord d = texture_draw(3);
    // Fog is the last argument, so depth and the texture rectangle have to be spelled out before
    // it.
    push_quad(target_space(), float(i * 2), 0, float(i * 2 + 2), 32, C, d, u, 0.5f, 0, 0, 1, 1, c.fog);
    ++i;
  }
  gpu_end_frame();
  auto img = read_frame_target();
  i = 0;
  for (const Case& c : cases) {
    // For decal, red is 0.5 + (0.8 - 0.5) * 0.502 = 0.651, about 166; for blend it is 0.5 * 0.2 +
    // 0.1 * 0.8 = 0.18, about 46.
    expect_near(pixel(img, 32, i * 2, 3), {to8(c.want[0]), to8(c.want[1]), to8(c.want[2]), to8(c.want[3])}, 2, c.what);
    ++i;
  }
}

TEST_F(GpuRender, MapCellRangeClampsToOwnTexelCentres) {
  // A 4 x 1 sheet: red, green, blue, white. A quad whose uv runs over the
  // whole sheet but whose cell range is texel 1 shows only green.
  std::vector<uint8_t> sheet = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  make_texture(4, 4, 1, sheet, 0x2601);
  UniformRecord u = replace_uniform();
  DrawRecord d = texture_draw(4);
  size_t idx = push_quad(target_space(), 0, 0, 32, 32, kWhite, d, u);
  // The reference stays valid because only the extras list grows from here on; pushing another
  // draw could move the draws and leave it dangling.
  DrawRecord& quad = gl_frame.draws[idx];
  quad.extras = 1;
  // Must be read before the extras are appended, since it is the index of this draw's first one.
  quad.extra_first = static_cast<uint32_t>(gl_frame.extras.size());
  quad.map_cells = 1;
  // One extra for each of the quad's six vertices, all with the same cell: u from 0.25 to 0.5 is
  // texel 1 of 4. Held to that texel's centre, u is 0.375 everywhere, so linear filtering has no
  // share of red or blue to mix in.
  for (int k = 0; k < 6; ++k) gl_frame.extras.push_back(FrameVertexExtra{1.0f, {0.25f, 0.0f, 0.5f, 1.0f}});
  gpu_end_frame();
  auto img = read_frame_target();
  for (int x = 0; x < 32; x += 5) expect_near(pixel(img, 32, x, 16), {0, 255, 0, 255}, 1, "cell");
}

// Draws with texture -1, an id that was not created and an id already deleted must all sample
// white. Modulating by white leaves the vertex colour, so 0.2, 0.4, 0.6 come back as 51, 102, 153
// in each strip.
TEST_F(GpuRender, DefaultWhiteTextureForMissingTextures) {
  UniformRecord u = plain_uniform();
  u.tex_on = 1;
  u.env_mode = kEnvModulate;
  const float col[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  DrawRecord d = texture_draw(-1);
  push_quad(target_space(), 0, 0, 8, 32, col, d, u);
  d.texture = 77;  // no such texture
  push_quad(target_space(), 8, 0, 16, 32, col, d, u);
  std::vector<uint8_t> red = {255, 0, 0, 255};
  make_texture(78, 1, 1, red);
  // Fatal on failure: if the delete did not happen, the third strip would test a live red texture
  // instead.
  ASSERT_TRUE(texture_delete(78));
  d.texture = 78;  // deleted
  push_quad(target_space(), 16, 0, 24, 32, col, d, u);
  gpu_end_frame();
  auto img = read_frame_target();
  for (int x : {2, 10, 18}) expect_near(pixel(img, 32, x, 4), {51, 102, 153, 255}, 1, "white default");
}

TEST_F(GpuRender, CachesPipelinesAndSetsTextureGroupsOnChange) {
  std::vector<uint8_t> px = {255, 255, 255, 255};
  make_texture(10, 1, 1, px);
  make_texture(11, 1, 1, px);
  UniformRecord u = plain_uniform();
  u.tex_on = 1;
  for (int frame = 0; frame < 3; ++frame) {
    // Counters are reset per frame, while the caches carry over; the same cache sizes in frames 1
    // and 2 show that nothing is built again.
    gpu_record_stats = GpuRecordStats{};
    for (int i = 0; i < 60; ++i) {
      DrawRecord d = plain_draw(target_space());
      d.blend = 1;
      d.blend_src = 0x302;
      // The destination factor alternates on every draw, so no two neighbours share a pipeline and
      // 60 sets are expected from only two distinct pipelines.
      d.blend_dst = (i % 2) ? 0x303 : 1;
      // Textures change once, after the second draw. Two group sets for 60 draws shows that
      // switching pipelines does not cause the texture group to be set again.
      d.texture = i < 2 ? 10 : 11;
      push_quad(target_space(), 0, 0, 4, 4, kWhite, d, u);
    }
    gpu_end_frame();
    // Two pipelines for the two blend modes: the uber-shader's (unless
    // specialised ones are made at once) and the specialised ones (unless
    // forced off).
    EXPECT_EQ(gpu_state.pipeline_cache.size(), gpu_pipeline_mode == GpuPipelineMode::kSpecialisedAtOnce ? 0u : 2u)
        << "frame " << frame;
    EXPECT_EQ(gpu_state.specialised_cache.size(), gpu_pipeline_mode == GpuPipelineMode::kUberOnly ? 0u : 2u)
        << "frame " << frame;
    EXPECT_EQ(gpu_record_stats.pipeline_sets, 60u);
    EXPECT_EQ(gpu_record_stats.texture_group_sets, 2u) << "set once per texture change";
    EXPECT_EQ(gpu_record_stats.draws, 60u);
  }
}

TEST_F(GpuRender, SamplerKeysFollowFiltersWrapsAndTheFilterSetting) {
  TextureRecord r;
  r.min_filter = 0x2601;
  r.mag_filter = 0x2601;
  r.wrap_s = 0x812F;
  r.wrap_t = 0x8370;
  // The key packs the filters and wraps: bit 0 is linear minification, bit 1 linear magnification,
  // bits 2 and up wrap_s, bits 4 and up wrap_t. Wraps count clamp 0, repeat 1, mirror 2, so mirror
  // on t gives 2 << 4 = 32 and repeat on s gives 1 << 2 = 4.
  EXPECT_EQ(gpu_sampler_key(r), 1u | 2u | 0u | 32u);
  r.min_filter = 0x2702;  // NEAREST_MIPMAP_LINEAR samples nearest
  r.wrap_s = 0x2901;
  r.wrap_t = 0x2901;
  EXPECT_EQ(gpu_sampler_key(r), 2u | 4u | 16u);
  r.min_filter = 0x2703;  // LINEAR_MIPMAP_LINEAR: linear
  r.mag_filter = 0x2600;
  EXPECT_EQ(gpu_sampler_key(r) & 3u, 1u);
  // Filter option 2 forces nearest over the record's own linear filters, except for records marked
  // host_texture, as the next two checks show.
  gpu_set_image_options(2, 1, 0);
  r.mag_filter = 0x2601;
  EXPECT_EQ(gpu_sampler_key(r) & 3u, 0u) << "nearest setting";
  r.host_texture = 1;
  EXPECT_EQ(gpu_sampler_key(r) & 3u, 3u) << "host textures keep their filters";
  gpu_set_image_options(0, 1, 2);
  gpu_resize(1280, 768);  // sharp post: target smaller than the window
  r.host_texture = 0;
  r.format = 0x1906;
  // Both filters are set to nearest, so a result of 3 can only come from the rule for format
  // 0x1906 (OpenGL's ALPHA) when the target is smaller than the window.
  r.min_filter = r.mag_filter = 0x2600;
  EXPECT_EQ(gpu_sampler_key(r) & 3u, 3u) << "alpha textures linear below scale 1";
}

TEST_F(GpuRender, ImageOptionsDropBindGroupsAndRebuildTargets) {
  std::vector<uint8_t> px = {255, 255, 255, 255};
  make_texture(12, 1, 1, px);
  UniformRecord u = plain_uniform();
  u.tex_on = 1;
  DrawRecord d = texture_draw(12);
  push_quad(target_space(), 0, 0, 4, 4, kWhite, d, u);
  gpu_end_frame();
  // The frame must have created a bind group first; otherwise the null check after the option
  // change would prove nothing.
  ASSERT_NE(texture_find(12)->bind_group, nullptr);
  testing::internal::CaptureStderr();
  // Values out of range are brought to the nearest limit: 5, 3, -1 become 2, 2, 0. The following
  // call therefore asks for what is already set, and the exact comparison of the log fails if it
  // prints a second line.
  gpu_set_image_options(5, 3, -1);
  gpu_set_image_options(2, 2, 0);  // same values again: nothing
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[gl1] image options: filter 2, supersample 2, post 0 (target 64x64 for 32x32)\n");
  EXPECT_EQ(texture_find(12)->bind_group, nullptr);
  // Supersample 2 doubles the frame target while the window target keeps its size.
  EXPECT_EQ(wgpuTextureGetWidth(gpu_state.frame_color.get()), 64u);
  EXPECT_EQ(wgpuTextureGetWidth(gpu_state.window_color.get()), 32u);
}

// Uses a 16 x 8 window, which becomes a 32 x 16 target at supersample 2. Unequal sides would
// expose swapped width and height.
class GpuSupersample : public GpuTest {
 protected:
  int width() const override { return 16; }
  int height() const override { return 8; }
};

TEST_F(GpuSupersample, PostPassAveragesTwoByTwo) {
  gpu_set_image_options(0, 2, 0);
  ASSERT_EQ(gpu_presentation.target_w, 32);
  ASSERT_EQ(gpu_presentation.target_h, 16);
  // One-texel checkerboard over the whole 32 x 16 target, nearest.
  std::vector<uint8_t> tex(32 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      // Odd texels are red and even ones blue, so every aligned 2 x 2 block holds two of each and
      // averages to 127.5 in both channels, which the tolerance of 1 accepts as 128.
      uint8_t v = ((x + y) & 1) ? 255 : 0;
      uint8_t* p = &tex[(y * 32 + x) * 4];
      p[0] = v, p[1] = 0, p[2] = 255 - v, p[3] = 255;
    }
  make_texture(20, 32, 16, tex, 0x2600);
  UniformRecord u = replace_uniform();
  DrawRecord d = texture_draw(20);
  push_quad(target_space(), 0, 0, 32, 16, kWhite, d, u);
  gpu_end_frame();
  auto frame = read_frame_target();
  // Checks the target before the averaging, so that a blur already present there is not mistaken
  // for the post pass's work.
  EXPECT_EQ(pixel(frame, 32, 1, 0).r, 255);
  EXPECT_EQ(pixel(frame, 32, 0, 0).r, 0);
  auto win = read_window_target();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) expect_near(pixel(win, 16, x, y), {128, 0, 128, 255}, 1, "2x2 mean");
}

TEST_F(GpuSupersample, OverlaysDrawAtWindowResolutionOverThePost) {
  gpu_set_image_options(0, 2, 0);
  push_quad(target_space(), 0, 0, 32, 16, kRed, plain_draw(target_space()), plain_uniform());
  // Index of the first overlay draw: draws before it belong to the game and go through the post
  // step, those from it on are drawn over the result. It must be taken after the last game draw is
  // pushed.
  gl_overlay_start = static_cast<int64_t>(gl_frame.draws.size());
  DrawRecord o = plain_draw(window_space());
  // A bar two window pixels wide and one high, or half that resolution's detail in target terms:
  // the neighbours at x 6 and y 3 must stay pure red, which averaging would spoil if the bar were
  // misplaced.
  push_quad(window_space(), 4, 2, 6, 3, kGreen, o, plain_uniform());
  gpu_end_frame();
  auto win = read_window_target();
  expect_near(pixel(win, 16, 4, 2), {0, 255, 0, 255}, 0, "overlay");
  expect_near(pixel(win, 16, 5, 2), {0, 255, 0, 255}, 0, "overlay");
  expect_near(pixel(win, 16, 6, 2), {255, 0, 0, 255}, 0, "game");
  expect_near(pixel(win, 16, 4, 3), {255, 0, 0, 255}, 0, "game");
  // The kept lists hold the game draws only.
  EXPECT_EQ(gpu_previous_frame.lists.draws.size(), 1u);
  EXPECT_EQ(gpu_previous_frame.target_w, 32);
  EXPECT_TRUE(gl_frame.draws.empty());
  // Ending the frame empties the lists and resets the marker to -1, so the next frame starts with
  // no overlay.
  EXPECT_EQ(gl_overlay_start, -1);
}

TEST_F(GpuSupersample, FirstDrawAnOverlayLeavesTheFrameTargetBlack) {
  // Index 0 makes the whole frame overlay. The game part is then empty, yet the frame target must
  // still be cleared, and the green quad must reach the window alone.
  gl_overlay_start = 0;
  push_quad(window_space(), 0, 0, 16, 8, kGreen, plain_draw(window_space()), plain_uniform());
  gpu_end_frame();
  auto frame = read_frame_target();
  expect_near(pixel(frame, 16, 3, 3), {0, 0, 0, 255}, 0, "frame");
  auto win = read_window_target();
  expect_near(pixel(win, 16, 3, 3), {0, 255, 0, 255}, 0, "window");
}

// Post filters on a small known picture.
class GpuPost : public GpuTest {
 protected:
  int width() const override { return 64; }
  int height() const override { return 48; }
  // Fills the frame target with a vertical ramp texture (nearest), one
  // texel per target pixel, and ends the frame.
  std::vector<uint8_t> draw_ramp() {
    const int tw = gpu_presentation.target_w, th = gpu_presentation.target_h;
    std::vector<uint8_t> tex(static_cast<size_t>(tw) * th * 4);
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        uint8_t* p = &tex[(y * tw + x) * 4];
        // max(1, ...) avoids dividing by zero on a target one pixel wide. The division truncates:
        // at width 64, x = 1 gives 255 / 63 = 4.
        p[0] = static_cast<uint8_t>(x * 255 / std::max(1, tw - 1));
        p[1] = static_cast<uint8_t>(y * 255 / std::max(1, th - 1));
        p[2] = 128, p[3] = 255;
      }
    make_texture(30, tw, th, tex, 0x2600);
    UniformRecord u = replace_uniform();
    DrawRecord d = texture_draw(30);
    push_quad(target_space(), 0, 0, float(tw), float(th), kWhite, d, u);
    gpu_end_frame();
    return tex;
  }
};

TEST_F(GpuPost, CrtScanlinesAndMask) {
  gpu_set_image_options(0, 1, 1);
  auto tex = draw_ramp();
  auto win = read_window_target();
  PostUniform pu = gpu_post_uniform();
  EXPECT_FLOAT_EQ(pu.k, 0.1f);
  // The 38.4 is 384 logical lines at k = 0.1; the remaining 9.6 rows are split evenly, leaving 4.8
  // above the picture.
  EXPECT_FLOAT_EQ(pu.box_y, (48.0f - 38.4f) / 2.0f);
  for (int y = 0; y < 48; y += 3)
    for (int x = 0; x < 64; x += 5) {
      // Converts the row centre to logical lines. Row 0 gives (0.5 - 4.8) / 0.1 = -43, right on a
      // line boundary, so dd is about 1 and scan about 0.55; rounding to either side gives nearly
      // the same value.
      float fy = (static_cast<float>(y) + 0.5f - pu.box_y) / pu.k;
      float dd = std::fabs(fy - std::floor(fy) - 0.5f) * 2.0f;
      float scan = 1.0f - 0.45f * dd * dd;
      int want[3];
      for (int ch = 0; ch < 3; ++ch) {
        // Each column favours one channel, chosen by x % 3, and dims the others to 0.92. Stepping
        // x by 5 visits all three kinds of column. At x = 5, y = 0 blue is 128 / 255 * 0.55 * 1.18
        // = 0.326, about 83.
        float mask = (x % 3 == ch) ? 1.0f : 0.92f;
        float c = tex[(y * 64 + x) * 4 + ch] / 255.0f;
        want[ch] = to8(std::min(c * scan * mask * 1.18f, 1.0f));
      }
      // The scan factor of a row depends on fract() of a product; one
      // step of rounding either side of a line boundary is allowed.
      expect_near(pixel(win, 64, x, y), {want[0], want[1], want[2], 255}, 2, "crt");
    }
}

TEST_F(GpuPost, CrtOnTheLogicalScreenKeepsLineCentresFullBright) {
  gpu_set_image_options(0, 1, 1);
  gpu_resize(1280, 768);  // k = 2, box_y = 0
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  push_quad(target_space(), 0, 0, 1280, 768, grey, plain_draw(target_space()), plain_uniform());
  gpu_end_frame();
  auto win = read_window_target();
  // Row 0 (centre 0.5) and row 1 (centre 1.5) are a quarter line from the
  // line centre: dd = 0.5, scan = 0.8875.
  float scan = 1.0f - 0.45f * 0.25f;
  // The post pass reads the 8-bit target, where 0.5 has become 128, so the expected value starts
  // from 128 / 255. At (0, 0) red is 0.502 * 0.8875 * 1.18 = 0.526, about 134, and the dimmed
  // channels are about 123.
  float c = 128 / 255.0f;
  expect_near(pixel(win, 1280, 0, 0),
              {to8(c * scan * 1.18f), to8(c * scan * 0.92f * 1.18f), to8(c * scan * 0.92f * 1.18f), 255}, 1,
              "red column");
  expect_near(pixel(win, 1280, 1, 1),
              {to8(c * scan * 0.92f * 1.18f), to8(c * scan * 1.18f), to8(c * scan * 0.92f * 1.18f), 255}, 1,
              "green column");
  expect_near(pixel(win, 1280, 2, 0),
              {to8(c * scan * 0.92f * 1.18f), to8(c * scan * 0.92f * 1.18f), to8(c * scan * 1.18f), 255}, 1,
              "blue column");
}

TEST_F(GpuPost, SharpUpscalesWholeTexelsCrisply) {
  gpu_set_image_options(0, 2, 2);  // sharp wins over supersample
  gpu_resize(1280, 768);
  // Shows that post 2 ignores the supersample setting: the target is half the window, not twice
  // it.
  ASSERT_EQ(gpu_presentation.target_w, 640);
  ASSERT_EQ(gpu_presentation.target_h, 384);
  // One-texel checkerboard at the target; at scale 2 every window pixel
  // centre lies within the texel's flat region (|d| = 0.25 = region).
  std::vector<uint8_t> tex(640 * 384 * 4);
  for (int y = 0; y < 384; ++y)
    for (int x = 0; x < 640; ++x) {
      uint8_t v = ((x + y) & 1) ? 255 : 0;
      uint8_t* p = &tex[(y * 640 + x) * 4];
      p[0] = v, p[1] = v, p[2] = v, p[3] = 255;
    }
  make_texture(31, 640, 384, tex, 0x2600);
  UniformRecord u = replace_uniform();
  DrawRecord d = texture_draw(31);
  push_quad(target_space(), 0, 0, 640, 384, kWhite, d, u);
  gpu_end_frame();
  auto win = read_window_target();
  for (int y = 100; y < 110; ++y)
    for (int x = 200; x < 210; ++x) {
      // Each texel covers 2 x 2 window pixels, so halving the window coordinates finds it: (200,
      // 100) maps to texel (100, 50), an even sum, hence black.
      int v = (((x / 2) + (y / 2)) & 1) ? 255 : 0;
      expect_near(pixel(win, 1280, x, y), {v, v, v, 255}, 1, "sharp");
    }
}

// The flat region is 0.5 - 0.5 / scale to each side of a texel centre, so it shrinks from 0.25 at
// scale 2 to 1/6 here. The options and the resize come before draw_ramp, which takes its size from
// the target they produce.
TEST_F(GpuPost, PlainLinearResampleBlendsWhereSharpDoesNot) {
  // Sharp at a non-integer scale: 960 x 576 over 640 x 384 (scale 1.5,
  // region 1/6). A pixel whose centre is inside the flat region shows the
  // texel, one near the edge mixes the two neighbours.
  gpu_set_image_options(0, 1, 2);
  gpu_resize(960, 576);
  ASSERT_EQ(gpu_presentation.target_w, 640);
  auto tex = draw_ramp();
  auto win = read_window_target();
  // Window column 0: texel coordinate 0.5/1.5 = 0.333, d = -0.167 inside
  // the flat region: exactly texel 0. Column 1: 1.0, on the edge: halfway.
  Rgba p0 = pixel(win, 960, 0, 0);
  EXPECT_NEAR(p0.r, tex[0], 1);
  Rgba p1 = pixel(win, 960, 1, 0);
  EXPECT_NEAR(p1.r, (tex[0] + tex[4]) / 2.0, 1.5);
}

TEST_F(GpuRender, WrapModesRepeatAndMirror) {
  // 2 x 1: red, green; the quad's u runs 0..2 over 8 pixels.
  std::vector<uint8_t> tex = {255, 0, 0, 255, 0, 255, 0, 255};
  struct Case {
    uint32_t name, wrap;
    // Expected green for each of the 8 pixels. Four texel widths over 8 pixels gives 2 pixels per
    // texel, so each table entry appears in pairs.
    int want_green[8];
  } cases[] = {{60, 0x2901, {0, 0, 1, 1, 0, 0, 1, 1}},   // repeat: R G R G
               {61, 0x8370, {0, 0, 1, 1, 1, 1, 0, 0}},   // mirrored: R G G R
               {62, 0x812F, {0, 0, 1, 1, 1, 1, 1, 1}}};  // clamp: R G G G
  UniformRecord u = replace_uniform();
  int row = 0;
  for (const Case& c : cases) {
    TextureRecord& r = make_texture(c.name, 2, 1, tex, 0x2600);
    r.wrap_s = r.wrap_t = c.wrap;
    // The wraps were changed after the texture was made, so a bind group holding a sampler for the
    // earlier wraps must not be reused.
    texture_drop_bind_group(r);
    DrawRecord d = texture_draw(static_cast<int32_t>(c.name));
    push_quad(target_space(), 0, float(row * 4), 8, float(row * 4 + 4), kWhite, d, u, 0.5f, 0, 0, 2, 1);
    ++row;
  }
  gpu_end_frame();
  auto img = read_frame_target();
  row = 0;
  for (const Case& c : cases) {
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(pixel(img, 32, x, row * 4 + 1).g, c.want_green[x] ? 255 : 0)
          << "wrap " << std::hex << c.wrap << " x " << std::dec << x;
    ++row;
  }
}

TEST_F(GpuRender, LineAndPointTopologies) {
  // Appends one opaque green vertex given in pixels, converting to clip space with y flipped:
  // (20.5, 20.5) becomes (0.28125, -0.28125). Half values put the vertex on a pixel centre.
  auto put = [](float px, float py) {
    FrameVertex v{};
    v.pos[0] = px / 32 * 2 - 1;
    v.pos[1] = 1 - py / 32 * 2;
    v.pos[2] = 0.5f;
    v.pos[3] = 1;
    v.col[1] = v.col[3] = 1;
    gl_frame.vertices.push_back(v);
  };
  // The lists are filled by hand here because push_quad writes the six vertices of a quad; first
  // and count then pick vertices 0 and 1 for the line and vertex 2 for the point.
  gl_frame.uniforms.push_back(plain_uniform());
  DrawRecord line = plain_draw(target_space());
  line.topology = kTopologyLines;
  line.first = 0;
  line.count = 2;
  put(2, 10.5f);
  put(30, 10.5f);
  gl_frame.draws.push_back(line);
  DrawRecord point = plain_draw(target_space());
  point.topology = kTopologyPoints;
  point.first = 2;
  point.count = 1;
  put(20.5f, 20.5f);
  gl_frame.draws.push_back(point);
  gpu_end_frame();
  auto img = read_frame_target();
  EXPECT_EQ(pixel(img, 32, 15, 10).g, 255) << "line";
  // The line runs through the centres of row 10, so rows 9 and 11 must stay empty if it is one
  // pixel thick.
  EXPECT_EQ(pixel(img, 32, 15, 9).g, 0);
  EXPECT_EQ(pixel(img, 32, 15, 11).g, 0);
  EXPECT_EQ(pixel(img, 32, 20, 20).g, 255) << "point";
  EXPECT_EQ(pixel(img, 32, 21, 20).g, 0);
  EXPECT_EQ(pixel(img, 32, 20, 21).g, 0);
  EXPECT_EQ(pixel(img, 32, 20, 15).g, 0) << "not a triangle";
}

TEST_F(GpuRender, SharpBilinearFlagKeepsTexelCentresInsideTexels) {
  // 2 x 1: red, green, linear; 16 pixels per texel across, so scale 16 and
  // region 0.46875: pixel 15 (texel 0.96875) still shows texel 0 whole,
  // pixel 16 texel 1. Without the flag, linear filtering mixes them.
  std::vector<uint8_t> tex = {255, 0, 0, 255, 0, 255, 0, 255};
  make_texture(70, 2, 1, tex, 0x2601);
  for (int row = 0; row < 2; ++row) {
    UniformRecord u = replace_uniform();
    // The upper half uses the flag and the lower half is the control, with the same texture and
    // sizes, so the difference at pixel 15 comes from the flag.
    u.flags = row == 0 ? kUniformSharpBilinear : 0;
    u.tex_w = 2;
    u.tex_h = 1;
    DrawRecord d = texture_draw(70);
    push_quad(target_space(), 0, float(row * 16), 32, float(row * 16 + 16), kWhite, d, u);
  }
  gpu_end_frame();
  auto img = read_frame_target();
  expect_near(pixel(img, 32, 4, 8), {255, 0, 0, 255}, 1, "sharp, inside texel 0");
  expect_near(pixel(img, 32, 15, 8), {255, 0, 0, 255}, 1, "sharp, edge of texel 0");
  expect_near(pixel(img, 32, 16, 8), {0, 255, 0, 255}, 1, "sharp, edge of texel 1");
  // Plain linear at texel 0.96875: 0.46875 of the way to green.
  expect_near(pixel(img, 32, 15, 24), {to8(0.53125f), to8(0.46875f), 0, 255}, 2, "plain linear");
}

TEST_F(GpuRender, LayerCompositeDividesByTheUncoveredShare) {
  // 1 x 2 layer texture: the upper texel the colour, the lower one's red
  // channel how much a later layer covers (0.5): the colour is divided by 0.5.
  std::vector<uint8_t> tex = {102, 51, 26, 128, 128, 0, 0, 255};
  make_texture(71, 1, 2, tex, 0x2600);
  UniformRecord u = replace_uniform();
  u.flags = kUniformLayerComposite;
  DrawRecord d = texture_draw(71);
  // The v range stops at 0.5, so the quad spans the upper texel only; the cover value in the lower
  // texel is reached by the composite itself.
  push_quad(target_space(), 0, 0, 32, 32, kWhite, d, u, 0.5f, 0, 0, 1, 0.5f);
  // Full cover: m is clamped at 0.01, the colour saturates.
  std::vector<uint8_t> full = {2, 1, 0, 255, 255, 0, 0, 255};
  make_texture(72, 1, 2, full, 0x2600);
  d.texture = 72;
  // Overwrites the right half of the first quad, which is why the two results are read at x 4 and
  // x 20.
  push_quad(target_space(), 16, 0, 32, 32, kWhite, d, u, 0.5f, 0, 0, 1, 0.5f);
  gpu_end_frame();
  auto img = read_frame_target();
  // The uncovered share is 1 - 0.502 = 0.498, so red becomes 0.4 / 0.498 = 0.803, about 205. Alpha
  // would be 1.008 and is clamped to 1.
  float m = 1.0f - 128 / 255.0f;
  expect_near(
      pixel(img, 32, 4, 4),
      {to8(102 / 255.0f / m), to8(51 / 255.0f / m), to8(26 / 255.0f / m), to8(std::min(1.0f, 128 / 255.0f / m))}, 2,
      "half covered");
  // Cover 1 leaves a share of 0, raised to 0.01: red is 2 / 255 / 0.01 = 0.784, or 200, and green
  // is 100. Alpha passes 1 and saturates.
  expect_near(pixel(img, 32, 20, 4), {200, 100, 0, 255}, 2, "fully covered: divided by 0.01");
}

TEST_F(GpuRender, TextureEnvironmentFlagPrecedence) {
  // Alpha-only wins over no-alpha; BLEND and ADD treat no-alpha as the
  // general case.
  std::vector<uint8_t> texel = {204, 102, 51, 128};
  make_texture(73, 1, 1, texel);
  const float T[4] = {0.8f, 0.4f, 0.2f, 128 / 255.0f};
  const float C[4] = {0.5f, 0.5f, 1.0f, 0.6f};
  const float E[4] = {0.1f, 0.9f, 0.3f, 1.0f};
  // With both flags set the two rules disagree, which makes precedence visible: for replace,
  // alpha-only keeps the vertex colour and takes the texel's alpha, while no-alpha would do the
  // reverse.
  const uint32_t both = kUniformAlphaTexture | kUniformOpaqueTexture;
  struct Case {
    const char* what;
    uint32_t env, flags;
    float want[4];
  } cases[] = {
      {"replace both flags", kEnvReplace, both, {C[0], C[1], C[2], T[3]}},
      {"decal both flags", kEnvDecal, both, {C[0], C[1], C[2], C[3]}},
      {"blend no alpha",
       kEnvBlend,
       kUniformOpaqueTexture,
       {C[0] * (1 - T[0]) + E[0] * T[0], C[1] * (1 - T[1]) + E[1] * T[1], C[2] * (1 - T[2]) + E[2] * T[2],
        C[3] * T[3]}},
      {"add no alpha",
       kEnvAdd,
       kUniformOpaqueTexture,
       {std::min(1.0f, C[0] + T[0]), std::min(1.0f, C[1] + T[1]), 1.0f, C[3] * T[3]}},
      {"modulate no alpha", kEnvModulate, kUniformOpaqueTexture, {C[0] * T[0], C[1] * T[1], C[2] * T[2], C[3] * T[3]}},
      {"unknown mode modulates", 9, 0, {C[0] * T[0], C[1] * T[1], C[2] * T[2], C[3] * T[3]}},
  };
  int i = 0;
  for (const Case& c : cases) {
    UniformRecord u = plain_uniform();
    u.tex_on = 1;
    u.env_mode = c.env;
    u.flags = c.flags;
    std::memcpy(u.env_color, E, sizeof E);
    DrawRecord d = texture_draw(73);
    push_quad(target_space(), float(i * 2), 0, float(i * 2 + 2), 32, C, d, u);
    ++i;
  }
  gpu_end_frame();
  auto img = read_frame_target();
  i = 0;
  for (const Case& c : cases) {
    expect_near(pixel(img, 32, i * 2, 3), {to8(c.want[0]), to8(c.want[1]), to8(c.want[2]), to8(c.want[3])}, 2, c.what);
    ++i;
  }
}

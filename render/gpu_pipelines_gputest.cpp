// Specialised pipelines: the same frames read back byte for byte with the
// uber-shader alone, with specialised pipelines made at once, and with the
// default background creation once its pipelines are ready. The frame drawn
// straight into the window target against the frame copied there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "render/gpu_test_util.h"

using namespace gputest;

namespace {

// One fragment state of the table, drawn as a quad with a colour gradient
// and a fog gradient over a texture with a gradient of every channel.
struct FragmentCase {
  const char* what;
  uint32_t tex_on, env_mode, alpha_func, flags;
  uint32_t format = 0x1908;  // of the texture
  bool blend = false;
  bool map_cells = false;  // the quad's vertices carry a map-cell range inside its uv
};

// Each case draws with texture 1 unless its format picks another, so that
// "modulate" follows "untextured" with the same texture group: a shader that
// samples no texture in between must not leave it unbound.
const FragmentCase kCases[] = {
    {"untextured", 0, kEnvModulate, 7, 0},
    {"modulate", 1, kEnvModulate, 7, 0},
    {"modulate, alpha texture", 1, kEnvModulate, 7, kUniformAlphaTexture, 0x1906},
    {"modulate blended", 1, kEnvModulate, 7, 0, 0x1908, true},
    {"replace", 1, kEnvReplace, 7, 0},
    {"replace alpha-only", 1, kEnvReplace, 7, kUniformAlphaTexture, 0x1906},
    {"replace no alpha", 1, kEnvReplace, 7, kUniformOpaqueTexture, 0x1907},
    {"decal", 1, kEnvDecal, 7, 0},
    {"decal no alpha", 1, kEnvDecal, 7, kUniformOpaqueTexture, 0x1907},
    {"decal alpha-only", 1, kEnvDecal, 7, kUniformAlphaTexture, 0x1906},
    {"blend", 1, kEnvBlend, 7, 0},
    {"blend alpha-only", 1, kEnvBlend, 7, kUniformAlphaTexture, 0x1906},
    {"add", 1, kEnvAdd, 7, 0},
    {"add alpha-only", 1, kEnvAdd, 7, kUniformAlphaTexture, 0x1906},
    {"unknown environment", 1, 9, 7, kUniformOpaqueTexture, 0x1907},
    {"alpha never", 1, kEnvModulate, 0, 0},
    {"alpha less", 1, kEnvModulate, 1, 0},
    {"alpha equal", 1, kEnvModulate, 2, 0},
    {"alpha less or equal", 1, kEnvModulate, 3, 0},
    {"alpha greater", 1, kEnvModulate, 4, 0},
    {"alpha not equal", 1, kEnvModulate, 5, 0},
    {"alpha greater or equal", 1, kEnvModulate, 6, 0},
    {"alpha code beyond always", 1, kEnvModulate, 12, 0},
    {"fog", 1, kEnvModulate, 7, kUniformFog},
    {"fog untextured", 0, kEnvModulate, 7, kUniformFog},
    {"sharp bilinear", 1, kEnvModulate, 7, kUniformSharpBilinear},
    {"premultiplied", 1, kEnvModulate, 7, kUniformPremultiplied},
    {"layer composite", 1, kEnvModulate, 7, kUniformLayerComposite | kUniformPremultiplied},
    {"erase", 0, kEnvModulate, 7, kUniformErase},
    {"erase mask", 0, kEnvModulate, 7, kUniformErase | kUniformEraseMask | kUniformPremultiplied},
    {"alpha test, fog and blend", 1, kEnvReplace, 4, kUniformFog, 0x1908, true},
    {"map cells", 1, kEnvModulate, 7, 0, 0x1908, false, true},
    {"map cells, sharp bilinear", 1, kEnvReplace, 7, kUniformSharpBilinear, 0x1908, false, true},
};
constexpr int kCaseCount = static_cast<int>(sizeof kCases / sizeof kCases[0]);

class GpuPipelines : public GpuTest {
 protected:
  int width() const override { return 48; }
  int height() const override { return 16 * ((kCaseCount + 5) / 6); }

  void SetUp() override {
    GpuTest::SetUp();
    // 8 x 8 texels, every channel a gradient, as RGBA, RGB and alpha images.
    std::vector<uint8_t> px(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        uint8_t* p = &px[static_cast<size_t>(y * 8 + x) * 4];
        p[0] = static_cast<uint8_t>(x * 36);
        p[1] = static_cast<uint8_t>(y * 36);
        p[2] = static_cast<uint8_t>(255 - x * 20 - y * 10);
        p[3] = static_cast<uint8_t>(30 + (x + y) * 15);
      }
    make_texture(1, 8, 8, px, 0x2601, 0x1908);
    make_texture(2, 8, 8, px, 0x2601, 0x1907);
    make_texture(3, 8, 8, px, 0x2601, 0x1906);
  }

  // Every case as a 8 x 16 quad, six to a row, over a grey backdrop.
  void draw_cases() {
    const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    push_quad(target_space(), 0, 0, static_cast<float>(width()), static_cast<float>(height()), grey,
              plain_draw(target_space()), plain_uniform());
    for (int i = 0; i < kCaseCount; ++i) {
      const FragmentCase& c = kCases[i];
      UniformRecord u = plain_uniform();
      u.tex_on = c.tex_on;
      u.env_mode = c.env_mode;
      u.alpha_func = c.alpha_func;
      u.alpha_ref = 0.4f;
      u.flags = c.flags;
      const float env[4] = {0.1f, 0.9f, 0.3f, 1.0f}, fog[4] = {0.2f, 0.3f, 0.9f, 1.0f};
      std::memcpy(u.env_color, env, sizeof env);
      std::memcpy(u.fog_color, fog, sizeof fog);
      if (c.flags & kUniformSharpBilinear) u.tex_w = u.tex_h = 8;
      DrawRecord d = texture_draw(c.format == 0x1907 ? 2 : c.format == 0x1906 ? 3 : 1);
      if (c.blend) {
        d.blend = 1;
        d.blend_src = 0x302;
        d.blend_dst = 0x303;
      }
      const float x = static_cast<float>(i % 6 * 8), y = static_cast<float>(i / 6 * 16);
      const float white[4] = {1, 1, 1, 1};
      push_quad(target_space(), x, y, x + 8, y + 16, white, d, u, 0.5f, 0.1f, 0.0f, 0.9f, 1.0f);
      // A colour gradient over the quad's corners; a fog gradient when
      // fogged, and a cell range inside the quad's uv (the clamp shows as
      // flat edges) in the extra entries, which only those quads read.
      DrawRecord& pushed = gl_frame.draws.back();
      if (c.map_cells && pushed.extras == 0) {
        pushed.extras = 1;
        pushed.extra_first = static_cast<uint32_t>(gl_frame.extras.size());
        for (int k = 0; k < 6; ++k) gl_frame.extras.push_back(FrameVertexExtra{1.0f, {0, 0, 0, 0}});
      }
      pushed.map_cells = c.map_cells ? 1 : 0;
      FrameVertex* v = &gl_frame.vertices[gl_frame.vertices.size() - 6];
      FrameVertexExtra* e = pushed.extras != 0 ? &gl_frame.extras[pushed.extra_first] : nullptr;
      for (int k = 0; k < 6; ++k) {
        const float s = v[k].uv[0], t = v[k].uv[1];
        const float col[4] = {0.3f + 0.7f * s, 0.9f - 0.6f * t, 0.5f, 0.2f + 0.8f * s * t};
        std::memcpy(v[k].col, col, sizeof col);
        if (e == nullptr) continue;
        e[k].fog = 1.0f - 0.9f * t;
        if (c.map_cells) {
          const float cell[4] = {0.25f, 0.125f, 0.625f, 0.75f};
          std::memcpy(e[k].mc, cell, sizeof cell);
        }
      }
    }
  }

  std::vector<uint8_t> frame(GpuPipelineMode mode) {
    gpu_pipeline_mode = mode;
    draw_cases();
    gpu_end_frame();
    return read_frame_target();
  }

  // The first case whose quad differs between two read-backs, or "".
  std::string first_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (int i = 0; i < kCaseCount; ++i)
      for (int y = i / 6 * 16; y < i / 6 * 16 + 16; ++y)
        for (int x = i % 6 * 8; x < i % 6 * 8 + 8; ++x) {
          const size_t at = (static_cast<size_t>(y) * width() + x) * 4;
          if (std::memcmp(&a[at], &b[at], 4) != 0) return kCases[i].what;
        }
    return "";
  }
};

TEST_F(GpuPipelines, SpecialisedPipelinesDrawTheUberShadersPixels) {
  const std::vector<uint8_t> uber = frame(GpuPipelineMode::kUberOnly);
  EXPECT_EQ(gpu_record_stats.specialised_draws, 0u);
  EXPECT_TRUE(gpu_state.specialised_cache.empty());

  gpu_record_stats = GpuRecordStats{};
  const std::vector<uint8_t> at_once = frame(GpuPipelineMode::kSpecialisedAtOnce);
  EXPECT_EQ(gpu_record_stats.specialised_draws, gpu_record_stats.draws);
  EXPECT_EQ(first_difference(uber, at_once), "");
  EXPECT_EQ(uber, at_once);
}

TEST_F(GpuPipelines, UberShaderDrawsUntilTheSpecialisedPipelineIsReady) {
  const std::vector<uint8_t> uber = frame(GpuPipelineMode::kUberOnly);

  // First sight of each state: the uber-shader draws, the specialised
  // pipelines are being made.
  gpu_state.pipeline_cache.clear();
  gpu_record_stats = GpuRecordStats{};
  const std::vector<uint8_t> first = frame(GpuPipelineMode::kSpecialised);
  EXPECT_EQ(gpu_record_stats.specialised_draws, 0u);
  EXPECT_FALSE(gpu_state.pipeline_cache.empty());
  EXPECT_EQ(first, uber);

  // Ready: they replace it.
  EXPECT_EQ(gpu_specialised_poll(60000000000ull), 0u);
  for (const auto& [key, entry] : gpu_state.specialised_cache)
    EXPECT_EQ(entry->state, GpuSpecialisedPipeline::kReady) << "fragment key " << key.fragment;
  gpu_record_stats = GpuRecordStats{};
  const std::vector<uint8_t> ready = frame(GpuPipelineMode::kSpecialised);
  EXPECT_EQ(gpu_record_stats.specialised_draws, gpu_record_stats.draws);
  EXPECT_EQ(first_difference(uber, ready), "");
  EXPECT_EQ(ready, uber);
}

// The post pass of mode 0, 1:1 (nearest) and averaging a supersampled frame
// (linear): the plain program gives the general one's window pixels.
TEST_F(GpuPipelines, PlainPostPassDrawsTheGeneralPostPassPixels) {
  for (int supersample : {1, 2}) {
    gpu_set_image_options(0, supersample, 0);
    std::vector<uint8_t> window[2];
    for (GpuPipelineMode mode : {GpuPipelineMode::kUberOnly, GpuPipelineMode::kSpecialisedAtOnce}) {
      frame(mode);
      window[mode == GpuPipelineMode::kUberOnly ? 0 : 1] = read_window_target();
    }
    EXPECT_EQ(gpu_presentation.target_w, width() * supersample);
    EXPECT_EQ(window[0], window[1]) << "supersample " << supersample;
  }
}

// The cases' frame with a veil over it that blends with the destination's
// alpha, drawn into the frame target and copied (the post pass) or straight
// into the window target: the same frame, the same window colours, the same
// screenshot file.
TEST_F(GpuPipelines, DirectFrameDrawsTheCopiedFramesPixels) {
  struct Drawn {
    std::vector<uint8_t> frame, window_rgb, shot;
    uint8_t direct;
  };
  auto draw = [&](GpuFramePath path) {
    gpu_frame_path = path;
    gpu_pipeline_mode = GpuPipelineMode::kSpecialisedAtOnce;
    draw_cases();
    DrawRecord veil = plain_draw(target_space());
    veil.blend = 1;
    veil.blend_src = 0x305;  // one minus destination alpha
    veil.blend_dst = 0x304;  // destination alpha
    const float tint[4] = {0.9f, 0.2f, 0.6f, 0.3f};
    push_quad(target_space(), 0, 0, static_cast<float>(width()), static_cast<float>(height()), tint, veil,
              plain_uniform());
    const std::string path_name =
        (std::filesystem::temp_directory_path() / ("trx_gputest_" + std::to_string(getpid()) + "_path.png")).string();
    gpu_request_screenshot(path_name.c_str());
    testing::internal::CaptureStderr();
    gpu_end_frame();
    testing::internal::GetCapturedStderr();
    Drawn d;
    d.direct = gpu_state.frame_direct;
    d.frame = read_frame_target();
    const std::vector<uint8_t> window = read_window_target();
    for (size_t i = 0; i + 3 < window.size(); i += 4)
      d.window_rgb.insert(d.window_rgb.end(), &window[i], &window[i + 3]);
    std::ifstream in(path_name, std::ios::binary);
    d.shot.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(path_name.c_str());
    return d;
  };
  const Drawn copied = draw(GpuFramePath::kAlwaysCopy);
  const Drawn direct = draw(GpuFramePath::kDirectWhenPossible);
  EXPECT_EQ(copied.direct, 0);
  EXPECT_EQ(direct.direct, 1);
  EXPECT_FALSE(copied.shot.empty());
  EXPECT_EQ(first_difference(copied.frame, direct.frame), "");
  EXPECT_EQ(copied.frame, direct.frame);
  EXPECT_EQ(copied.window_rgb, direct.window_rgb);
  EXPECT_EQ(copied.shot, direct.shot);
}

// The frame goes straight to the window target only where the post pass
// would be a plain copy of it and no overlay is drawn after it.
TEST_F(GpuPipelines, FrameGoesDirectOnlyWhenThePostPassWouldCopyIt) {
  struct Case {
    const char* what;
    int supersample, post;
    bool overlay;
    GpuFramePath path;
    bool direct;
  } cases[] = {
      {"plain frame", 1, 0, false, GpuFramePath::kDirectWhenPossible, true},
      {"copy forced", 1, 0, false, GpuFramePath::kAlwaysCopy, false},
      {"supersampled", 2, 0, false, GpuFramePath::kDirectWhenPossible, false},
      {"scanlines", 1, 1, false, GpuFramePath::kDirectWhenPossible, false},
      {"sharp scaling", 1, 2, false, GpuFramePath::kDirectWhenPossible, false},
      {"with an overlay", 1, 0, true, GpuFramePath::kDirectWhenPossible, false},
  };
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  for (const Case& c : cases) {
    gpu_frame_path = c.path;
    gpu_set_image_options(0, c.supersample, c.post);
    push_quad(target_space(), 0, 0, 8, 8, red, plain_draw(target_space()), plain_uniform());
    const size_t overlay_start = c.overlay ? gl_frame.draws.size() : SIZE_MAX;
    if (c.overlay) {
      gl_overlay_start = static_cast<int64_t>(overlay_start);
      push_quad(window_space(), 4, 4, 12, 12, green, plain_draw(window_space()), plain_uniform());
    }
    EXPECT_EQ(gpu_frame_goes_direct(std::min(overlay_start, gl_frame.draws.size()), gl_frame.draws.size()), c.direct)
        << c.what;
    gpu_end_frame();
    EXPECT_EQ(gpu_state.frame_direct, c.direct ? 1 : 0) << c.what;
    // The frame's own picture holds the game's draw alone; the window its
    // colours, with the overlay over them.
    const std::vector<uint8_t> frame = read_frame_target();
    const std::vector<uint8_t> window = read_window_target();
    const int tw = gpu_presentation.target_w, k = tw / width();
    EXPECT_EQ(pixel(frame, tw, 1, 1).r, 255) << c.what;
    EXPECT_EQ(pixel(frame, tw, 10 * k, 10 * k).g, 0) << c.what;
    EXPECT_EQ(pixel(window, width(), 1, 1).g, 0) << c.what;
    EXPECT_EQ(pixel(window, width(), 10, 10).g, c.overlay ? 255 : 0) << c.what;
  }
}

// States that draw alike share one shader; states that differ do not.
TEST_F(GpuPipelines, FragmentKeysIgnoreBitsWithoutEffect) {
  auto key = [](uint32_t tex_on, uint32_t env, uint32_t alpha, uint32_t flags) {
    UniformRecord u = plain_uniform();
    u.tex_on = tex_on;
    u.env_mode = env;
    u.alpha_func = alpha;
    u.flags = flags;
    return gpu_fragment_key(u);
  };
  struct Same {
    const char* what;
    uint32_t a, b;
  } same[] = {
      {"texture flags without a texture", key(0, kEnvReplace, 7, kUniformSharpBilinear | kUniformAlphaTexture),
       key(0, kEnvModulate, 7, 0)},
      {"alpha codes from 7 on", key(1, 0, 7, 0), key(1, 0, 200, 0)},
      {"unknown environments modulate", key(1, 9, 7, 0), key(1, kEnvModulate, 7, 0)},
      {"modulate ignores the texture format", key(1, kEnvModulate, 7, kUniformAlphaTexture), key(1, 0, 7, 0)},
      {"alpha-only wins over no alpha", key(1, kEnvReplace, 7, kUniformAlphaTexture | kUniformOpaqueTexture),
       key(1, kEnvReplace, 7, kUniformAlphaTexture)},
      {"blend without alpha as blend", key(1, kEnvBlend, 7, kUniformOpaqueTexture), key(1, kEnvBlend, 7, 0)},
      {"the erase ignores premultiplying", key(0, 0, 7, kUniformErase | kUniformPremultiplied),
       key(0, 0, 7, kUniformErase)},
      {"the mask bit needs the erase", key(0, 0, 7, kUniformEraseMask), key(0, 0, 7, 0)},
  };
  for (const Same& s : same) EXPECT_EQ(s.a, s.b) << s.what;
  struct Differ {
    const char* what;
    uint32_t a, b;
  } differ[] = {
      {"texture on", key(1, 0, 7, 0), key(0, 0, 7, 0)},
      {"environment", key(1, kEnvReplace, 7, 0), key(1, kEnvDecal, 7, 0)},
      {"alpha test", key(1, 0, 4, 0), key(1, 0, 6, 0)},
      {"fog", key(0, 0, 7, kUniformFog), key(0, 0, 7, 0)},
      {"replace no alpha", key(1, kEnvReplace, 7, kUniformOpaqueTexture), key(1, kEnvReplace, 7, 0)},
      {"erase mask", key(0, 0, 7, kUniformErase | kUniformEraseMask), key(0, 0, 7, kUniformErase)},
  };
  for (const Differ& d : differ) EXPECT_NE(d.a, d.b) << d.what;
}

// A plain textured quad's shader samples and modulates, nothing more.
TEST_F(GpuPipelines, PlainTexturedStateGetsThePlainShader) {
  UniformRecord u = plain_uniform();
  u.tex_on = 1;
  const std::string plain = gpu_specialised_wgsl(gpu_fragment_key(u));
  const std::string fs = plain.substr(plain.find("@fragment"));
  EXPECT_NE(fs.find("textureSample(tex, smp, coord)"), std::string::npos);
  EXPECT_NE(fs.find("c = c * t;"), std::string::npos);
  for (const char* absent : {"discard", "fwidth", "fog_color", "switch", "u.mode", "i.mc"})
    EXPECT_EQ(fs.find(absent), std::string::npos) << absent;
  const std::string cells = gpu_specialised_wgsl(gpu_fragment_key(u) | kFragmentMapCells);
  EXPECT_NE(cells.find("uv = clamp(uv, i.mc.xy + half, i.mc.zw - half);"), std::string::npos);
  u.alpha_func = 4;
  u.flags = kUniformFog;
  const std::string tested = gpu_specialised_wgsl(gpu_fragment_key(u));
  EXPECT_NE(tested.find("let keep = a > r;"), std::string::npos);
  EXPECT_NE(tested.find("mix(u.fog_color.rgb, c.rgb, i.fog)"), std::string::npos);
}

// The map-cell clamp is chosen by any vertex of the draw, as the flat
// range may come from any of them: the draw's mark says so, and a draw past
// the list takes it.
TEST(GpuMapCells, AnyVertexWithACellRangeTakesTheClamp) {
  std::vector<FrameVertexExtra> v(9);
  EXPECT_FALSE(gl_extras_have_map_cells(v.data() + 3, 6));
  v[8].mc[2] = 0.5f;  // the last vertex
  EXPECT_TRUE(gl_extras_have_map_cells(v.data() + 3, 6));
  EXPECT_FALSE(gl_extras_have_map_cells(v.data() + 3, 5));
  v[0].mc[0] = 0.5f;  // an empty range (max = min) is none
  v[0].mc[2] = 0.5f;
  EXPECT_FALSE(gl_extras_have_map_cells(v.data(), 3));
  v[1].mc[0] = NAN;
  v[1].mc[2] = 1.0f;
  EXPECT_FALSE(gl_extras_have_map_cells(v.data(), 3));  // the shader's comparison fails on NaN too
  v[2].mc[0] = 0.25f;
  v[2].mc[2] = 0.5f;
  EXPECT_TRUE(gl_extras_have_map_cells(v.data(), 3));

  gl_frame_clear_lists();
  for (int i = 0; i < 9; ++i) gl_frame.vertices.push_back(FrameVertex{});
  DrawRecord d{};
  d.first = 3;
  d.count = 6;
  EXPECT_FALSE(gpu_draw_has_map_cells(d));
  d.map_cells = 1;
  EXPECT_TRUE(gpu_draw_has_map_cells(d));
  d.map_cells = 0;
  d.first = 7;
  d.count = 3;
  EXPECT_TRUE(gpu_draw_has_map_cells(d));
  d.first = 10;
  d.count = 0;
  EXPECT_TRUE(gpu_draw_has_map_cells(d));
  gl_frame_clear_lists();
}

}  // namespace

// Helpers of the GPU tests: an offscreen renderer per test, frame-list
// builders in target pixels, and read-back of GPU textures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/gpu.h"
#include "render/layout.h"
#include "render/overlay.h"

namespace gputest {

inline void reset_presentation() {
  gpu_presentation = GpuPresentation{};
  gpu_present = GpuPresentState{};
}

// RGBA8 read-back of a 2-D texture that has CopySrc usage.
inline std::vector<uint8_t> read_texture(WGPUTexture texture, int w, int h) {
  std::vector<uint8_t> out = gpu_read_texture(texture, w, h);
  EXPECT_FALSE(out.empty()) << "read-back failed";
  out.resize(static_cast<size_t>(w) * h * 4);
  return out;
}

inline std::vector<uint8_t> read_frame_target() {
  return read_texture(gpu_frame_picture(), gpu_presentation.target_w, gpu_presentation.target_h);
}
inline std::vector<uint8_t> read_window_target() {
  return read_texture(gpu_state.window_color.get(), gpu_presentation.drawable_w, gpu_presentation.drawable_h);
}

struct Rgba {
  int r, g, b, a;
};
inline Rgba pixel(const std::vector<uint8_t>& img, int w, int x, int y) {
  size_t i = (static_cast<size_t>(y) * w + x) * 4;
  return {img[i], img[i + 1], img[i + 2], img[i + 3]};
}
inline int to8(float v) { return static_cast<int>(v * 255.0f + 0.5f); }

// Frame-list builders. Rectangles are in pixels of a space w x h (the frame
// target for game draws, the drawable for overlays).
struct Space {
  int w, h;
};
inline Space target_space() { return {gpu_presentation.target_w, gpu_presentation.target_h}; }
inline Space window_space() { return {gpu_presentation.drawable_w, gpu_presentation.drawable_h}; }

inline DrawRecord plain_draw(Space s) {
  DrawRecord d{};
  d.blend = 0;
  d.topology = kTopologyTriangles;
  d.depth_compare = 7;
  d.depth_write = 0;
  d.color_write = 1;
  d.texture = -1;
  d.clip_x = 0;
  d.clip_y = 0;
  d.clip_w = s.w;
  d.clip_h = s.h;
  return d;
}

inline UniformRecord plain_uniform() {
  UniformRecord u{};
  u.alpha_func = 7;
  return u;
}

// A uniform that shows its draw's texture as it is (texturing on, GL_REPLACE).
inline UniformRecord replace_uniform() {
  UniformRecord u = plain_uniform();
  u.tex_on = 1;
  u.env_mode = kEnvReplace;
  return u;
}

// A plain draw in target pixels of the texture `name`.
inline DrawRecord texture_draw(int32_t name) {
  DrawRecord d = plain_draw(target_space());
  d.texture = name;
  return d;
}

// Appends a quad covering pixels [x0, x1) x [y0, y1) at depth z with colour
// col and texture coordinates u0..u1, v0..v1; returns the draw index.
inline size_t push_quad(Space s, float x0, float y0, float x1, float y1, const float col[4], DrawRecord d,
                        const UniformRecord& u, float z = 0.5f, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1,
                        float fog = 1.0f) {
  auto cx = [&](float x) { return x / s.w * 2.0f - 1.0f; };
  auto cy = [&](float y) { return 1.0f - y / s.h * 2.0f; };
  struct C {
    float x, y, u, v;
  } c[6] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
  d.first = static_cast<uint32_t>(gl_frame.vertices.size());
  d.count = 6;
  // A fogged quad reads its fog from the extra list.
  if (fog != 1.0f || (u.flags & kUniformFog) != 0) {
    d.extras = 1;
    d.extra_first = static_cast<uint32_t>(gl_frame.extras.size());
    for (int k = 0; k < 6; ++k) gl_frame.extras.push_back(FrameVertexExtra{fog, {0, 0, 0, 0}});
  }
  for (const C& k : c) {
    FrameVertex v{};
    v.pos[0] = cx(k.x);
    v.pos[1] = cy(k.y);
    v.pos[2] = z;
    v.pos[3] = 1.0f;
    std::memcpy(v.col, col, sizeof v.col);
    v.uv[0] = k.u;
    v.uv[1] = k.v;
    gl_frame.vertices.push_back(v);
  }
  gl_frame.uniforms.push_back(u);
  d.uniform = static_cast<uint32_t>(gl_frame.uniforms.size() - 1);
  gl_frame.draws.push_back(d);
  return gl_frame.draws.size() - 1;
}

// The distinct pipeline keys the main pipelines were made for, the
// uber-shader's and the specialised ones together.
inline size_t main_pipeline_keys() {
  std::vector<GpuPipelineKey> keys;
  for (const auto& [key, pipeline] : gpu_state.pipeline_cache) keys.push_back(key);
  for (const auto& [key, entry] : gpu_state.specialised_cache) keys.push_back(key.pipeline);
  std::sort(keys.begin(), keys.end());
  return static_cast<size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

// A texture through the texture table's upload path.
inline TextureRecord& make_texture(uint32_t name, int w, int h, const std::vector<uint8_t>& rgba,
                                   uint32_t filter = 0x2600, uint32_t format = 0x1908) {
  TextureRecord& r = texture_record_for(name);
  r.min_filter = filter;
  r.mag_filter = filter;
  r.wrap_s = r.wrap_t = 0x812F;
  texture_store(r, name, w, h, format, rgba.data());
  return r;
}

// One offscreen renderer per test, on Dawn's OpenGL ES back end.
class GpuTest : public ::testing::Test {
 protected:
  virtual int width() const { return 32; }
  virtual int height() const { return 32; }
  void SetUp() override {
    setenv("TRX_GPU", "gles", 1);
    gpu_shutdown();
    reset_presentation();
    gl_layout_reset_for_tests();
    gl_frame_discard();
    gpu_previous_frame = GpuPreviousFrame{};
    gpu_frame_reset_for_tests();
    ASSERT_EQ(gpu_init(nullptr, width(), height()), 0);
    gpu_record_stats = GpuRecordStats{};
  }
  void TearDown() override {
    gpu_shutdown();
    gl_layout_reset_for_tests();
    gl_frame_discard();
    gpu_previous_frame = GpuPreviousFrame{};
    reset_presentation();
  }
};

}  // namespace gputest

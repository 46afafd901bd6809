// CPU cost of the end of frame for a frame of 2,000 textured quads, offscreen
// on the real back end. Needs a display: run under xvfb-run, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/tests/render_bench
//     --benchmark_filter=GpuEndFrame --benchmark_repetitions=10
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "render/gpu.h"

namespace {
void push_textured_quad(int i, int32_t texture) {
  const float w = 1280, h = 720;
  float x0 = static_cast<float>((i * 37) % 1240), y0 = static_cast<float>((i * 53) % 680);
  float x1 = x0 + 40, y1 = y0 + 40;
  auto cx = [&](float x) { return x / w * 2 - 1; };
  auto cy = [&](float y) { return 1 - y / h * 2; };
  const float c[6][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x0, y1, 0, 1},
                         {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
  DrawRecord d{};
  d.blend = 1;
  d.depth_compare = 7;
  d.color_write = 1;
  d.blend_src = 0x302;
  d.blend_dst = 0x303;
  d.texture = texture;
  d.first = static_cast<uint32_t>(gl_frame.vertices.size());
  d.count = 6;
  d.clip_w = 1280;
  d.clip_h = 720;
  for (const auto& k : c) {
    FrameVertex v{};
    v.pos[0] = cx(k[0]);
    v.pos[1] = cy(k[1]);
    v.pos[2] = 0.5f;
    v.pos[3] = 1;
    v.col[0] = v.col[1] = v.col[2] = v.col[3] = 1;
    v.uv[0] = k[2];
    v.uv[1] = k[3];
    gl_frame.vertices.push_back(v);
  }
  UniformRecord u{};
  u.tex_on = 1;
  u.alpha_func = 7;
  d.uniform = gl_frame_uniform_index(u);
  gl_frame.draws.push_back(d);
}
}  // namespace

static void BM_GpuEndFrame2000TexturedQuads(benchmark::State& state) {
  setenv("TRX_GPU", "gles", 1);
  if (gpu_init(nullptr, 1280, 720) != 0) {
    state.SkipWithError("no WebGPU device (run under xvfb-run)");
    return;
  }
  // Four 32 x 32 textures, used in runs, as a game's sprites are.
  std::vector<uint8_t> px(32 * 32 * 4, 200);
  for (uint32_t name = 1; name <= 4; ++name) {
    TextureRecord& r = texture_record_for(name);
    texture_store(r, name, 32, 32, 0x1908, px.data());
  }
  for (int warm = 0; warm < 8; ++warm) {
    for (int i = 0; i < 2000; ++i) push_textured_quad(i, 1 + (i / 50) % 4);
    gpu_end_frame();
  }
  for (auto _ : state) {
    for (int i = 0; i < 2000; ++i) push_textured_quad(i, 1 + (i / 50) % 4);
    gpu_end_frame();
  }
  gpu_shutdown();
}
BENCHMARK(BM_GpuEndFrame2000TexturedQuads)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// gl_draw for a typical game draw: a textured, coloured quad made through
// the GLES entry points (texture bind, arrays, colour, glDrawArrays).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "render/presentation.h"
#include "render/texture_table.h"

namespace {

// The create callback hands back made-up non-null handles, and the other callbacks ignore theirs,
// so the texture code runs its normal path without a GPU behind it.
const TextureGpuBackend kFakeGpu = {
    [] { return true; },
    [](int32_t, int32_t, WGPUTexture* t, WGPUTextureView* v) {
      *t = reinterpret_cast<WGPUTexture>(uintptr_t{0x1000});
      *v = reinterpret_cast<WGPUTextureView>(uintptr_t{0x2000});
    },
    [](WGPUTexture, const uint8_t*, int32_t, int32_t) {},
    [](WGPUTexture) {},
    [](WGPUTextureView) {},
    [](WGPUBindGroup) {},
};

struct Scene {
  GuestContext* ctx = guest_context_new();
  // Corners in triangle strip order: a 32 x 32 quad at (100, 100). The texture coordinates cover
  // 0.5 of a 64 pixel texture, 32 texels, so one texel falls on one screen unit.
  float xy[8] = {100, 100, 132, 100, 100, 132, 132, 132};
  float uv[8] = {0, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0.5f};
  uint8_t rgba[16] = {255, 255, 255, 255, 255, 200, 200, 255, 255, 255, 255, 128, 255, 255, 255, 255};

  Scene() {
    gl_ctx_reset_for_tests();
    gl_frame_clear_lists();
    texture_set_gpu_backend(&kFakeGpu);
    gpu_presentation.drawable_w = gpu_presentation.target_w = 1280;
    gpu_presentation.drawable_h = gpu_presentation.target_h = 768;
    static uint8_t pixels[64 * 64 * 4];
    // The texture is made only after the fake backend is set, since the upload needs a backend to
    // create its GPU texture.
    gl_ctx_bind_texture(gl::TEXTURE_2D, 1);
    gl_ctx_tex_image(0, 64, 64, gl::RGBA, gl::UNSIGNED_BYTE, pixels);
    // The 640 x 384 screen fitted into the drawable, a pixel projection.
    static const float proj[16] = {2.0f / 640, 0, 0, 0, 0, -2.0f / 384, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
    gl_ctx_viewport(0, 0, 1280, 768);
    gl_ctx_matrix_mode(gl::PROJECTION);
    // The matrix is column-major: x = 100 gives 100 * 2 / 640 - 1 = -0.6875, and the negative y
    // scale puts y = 0 at the top edge.
    gl_ctx_load_matrix(proj);
    gl_ctx_matrix_mode(gl::MODELVIEW);
    gl_ctx_load_identity();
    gl_ctx_set_capability(gl::TEXTURE_2D, 1);
    gl_ctx_set_capability(gl::BLEND, 1);
    gl_ctx_blend_func(gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA);
    gl_ctx_client_state(gl::VERTEX_ARRAY, 1);
    gl_ctx_client_state(gl::TEXTURE_COORD_ARRAY, 1);
    gl_ctx_client_state(gl::COLOR_ARRAY, 1);
  }
  ~Scene() {
    // The table is cleared while the fake backend is still installed; the pointer goes back to
    // null after that.
    texture_table_clear();
    texture_set_gpu_backend(nullptr);
    guest_context_free(ctx);
  }
  // One sprite draw as the engine makes it.
  void draw() {
    GuestContext* c = ctx;
    c->x[0] = gl::TEXTURE_2D, c->x[1] = 1;
    glBindTexture(c);
    // Arguments go into the x registers in parameter order. Stride 0 means tightly packed, and the
    // array is passed as a raw address, so the Scene must stay alive while it draws.
    c->x[0] = 2, c->x[1] = gl::FLOAT, c->x[2] = 0, c->x[3] = reinterpret_cast<uint64_t>(xy);
    glVertexPointer(c);
    c->x[0] = 2, c->x[1] = gl::FLOAT, c->x[2] = 0, c->x[3] = reinterpret_cast<uint64_t>(uv);
    glTexCoordPointer(c);
    c->x[0] = 4, c->x[1] = gl::UNSIGNED_BYTE, c->x[2] = 0, c->x[3] = reinterpret_cast<uint64_t>(rgba);
    glColorPointer(c);
    c->x[0] = gl::TRIANGLE_STRIP, c->x[1] = 0, c->x[2] = 4;
    glDrawArrays(c);
  }
};

void BM_GameQuadDraw(benchmark::State& state) {
  Scene scene;
  constexpr int kDrawsPerFrame = 1000;
  int n = 0;
  for (auto _ : state) {
    scene.draw();
    // Emptying the lists inside the timed loop keeps them from growing with the iteration count;
    // its cost is spread over 1000 draws.
    if (++n == kDrawsPerFrame) {
      n = 0;
      gl_frame_clear_lists();  // the end of frame empties the lists
    }
  }
  state.SetItemsProcessed(state.iterations());
  // kIsRate divides by seconds, so iterations / 1000 becomes draws per millisecond: 2,000,000
  // draws in one second show as 2000.
  state.counters["draws_per_ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameQuadDraw);

// The draw call alone, the state already set.
void BM_GlDrawOnly(benchmark::State& state) {
  Scene scene;
  // One full draw leaves the texture and array pointers set for the loop. It also stays in the
  // lists, so the first batch reaches 1001 draws before it is cleared.
  scene.draw();
  int n = 0;
  for (auto _ : state) {
    scene.ctx->x[0] = gl::TRIANGLE_STRIP, scene.ctx->x[1] = 0, scene.ctx->x[2] = 4;
    glDrawArrays(scene.ctx);
    if (++n == 1000) {
      n = 0;
      gl_frame_clear_lists();
    }
  }
  state.counters["draws_per_ms"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlDrawOnly);

}  // namespace

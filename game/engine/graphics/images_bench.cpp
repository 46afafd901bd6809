// The per-sprite cost of DrawImageEx: one image drawn with a tint, a
// transform and an anchor through the GL ES shims into the renderer's frame
// lists, under the game's 2-D matrices. Given per image (per_image, in
// seconds: 1u is 1 us; images per millisecond are 1 ms over it). The frame lists are
// emptied every 512 images, as a frame of sprites would leave them.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/texture.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/gpu.h"
#include "render/overlay.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

constexpr uint64_t kUnpackShifts = 0x6f798;  // color4f::FromRGBA's shift counts

class Drawing {
 public:
  Drawing() {
    gl_ctx_reset_for_tests();
    gl_frame_discard();
    gpu_presentation.drawable_w = gpu_presentation.target_w = 640;
    gpu_presentation.drawable_h = gpu_presentation.target_h = 384;
    image.write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
    std::memset(static_cast<void*>(&g), 0, sizeof g);
    call(KelGraphics3D_ctor, {guest_addr(&g)});
    call(KelGraphics3D_SetViewPort, {guest_addr(&g), 0, 0, 640, 384});
    ctx->x[0] = guest_addr(&g);
    guest_set_float(ctx, 0, 640);
    guest_set_float(ctx, 1, 384);
    KelGraphics3D_Set2DModeMatrix(ctx);
    uint32_t name = 0;
    gl_ctx_gen_textures(1, &name);
    texture.texture_name = name;
    texture.env_mode = static_cast<int32_t>(gl::MODULATE);
    texture.color = {1, 1, 1, 1};
    texture.texture_width = texture.texture_height = 256;
  }
  ~Drawing() { gl_frame_discard(); }
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) {
    int n = 0;
    for (uint64_t a : args) ctx->x[n++] = a;
    fn(ctx, 0);
    return ctx->x[0];
  }

  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  KelGraphics3D g;
  KelTexture texture{};
};

void BM_DrawImageEx(benchmark::State& state) {
  Drawing d;
  GuestContext* ctx = d.ctx;
  int n = 0;
  for (auto _ : state) {
    ctx->x[0] = guest_addr(&d.g);
    ctx->x[1] = guest_addr(&d.texture);
    ctx->x[2] = static_cast<uint32_t>(n & 7);  // every transform in turn
    ctx->x[3] = 0xffffff80;
    ctx->x[4] = 2 | 16;  // centred
    const float args[8] = {static_cast<float>(n % 600), 100, 32, 48, 16, 32, 32, 48};
    for (int k = 0; k < 8; ++k) guest_set_float(ctx, k, args[k]);
    KelGraphics3D_DrawImageEx(ctx);
    if (++n % 512 == 0) gl_frame_clear_lists();
  }
  benchmark::DoNotOptimize(gl_frame.draws.size());
  state.counters["per_image"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawImageEx);

}  // namespace

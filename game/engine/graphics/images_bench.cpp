// The per-sprite cost of DrawImageEx: one image drawn with a tint, a
// transform and an anchor through the GL ES shims into the renderer's frame
// lists, under the game's 2-D matrices. Given per image (per_image, in
// seconds: 1u is 1 us; images per millisecond are 1 ms over it). The frame lists are
// emptied every 512 images, as a frame of sprites would leave them.
#include <benchmark/benchmark.h>

#include "game/engine/graphics/images.guest.h"
#include "support/drawing_bench.h"

namespace {

void BM_DrawImageEx(benchmark::State& state) {
  BenchDrawing d;
  KelTexture texture = BenchDrawing::texture(256, 256);
  GuestContext* ctx = d.ctx;
  int n = 0;
  for (auto _ : state) {
    ctx->x[0] = guest_addr(&d.g);
    ctx->x[1] = guest_addr(&texture);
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

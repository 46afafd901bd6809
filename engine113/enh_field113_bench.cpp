// The 1.1.3 fill handlers per call through the widescreen gate, as the
// game's fills reach them: with widescreen off, and on at 21:9 for a fill
// inside the picture (left alone), a full-screen fill (widened in its
// registers, or with its margin bands drawn through the stand-in library).
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine113/cui113.h"
#include "engine113/enh_field113.h"
#include "engine113/guest_memory.h"
#include "engine113/testdata/media_fixture.h"
#include "engine113/wide113.h"

namespace {

enum Fill { kFill5, kFill8 };

void BM_FillHandler113(benchmark::State& state) {
  const auto which = static_cast<Fill>(state.range(0));
  const bool on = state.range(1) != 0, edge = state.range(2) != 0;
  if (!media_fixture::load()) return state.SkipWithError("the stand-in library does not load");
  GuestContext113* ctx = media_fixture::context();
  const GuestContext113 saved = *ctx;
  ctx->r[13] -= 0x1000;
  enh_wide_reset_for_tests_113();
  enh_field_reset_for_tests_113();
  g_wide113.widescreen_on = on;
  g_wide113.canvas_width = 896;
  g_wide113.canvas_width_exact = 896.0f;
  const uint32_t graphics = guest_heap_calloc(1, 0x40);
  const uint32_t offset = which == kFill5 ? 0x7387c : 0x73944;
  const auto handler = reinterpret_cast<uint64_t>(which == kFill5 ? enh_fill_rect5_113 : enh_fill_rect8_hook_113);
  const uint32_t count = media_fixture::symbol("fixture_call_count");
  for (auto _ : state) {
    ctx->r[0] = graphics;
    ctx->r[1] = edge ? 0 : 10;
    ctx->r[2] = edge ? 0 : 10;
    ctx->r[3] = edge ? 640 : 600;
    cui_store<uint32_t>(ctx->r[13], edge ? 384 : 300);
    ctx->r[14] = 0x10001235;
    benchmark::DoNotOptimize(enh_ws_gate_113(ctx, kGuestLibraryBase + offset, handler));
    cui_store<uint32_t>(count, 0);
  }
  guest_heap_free(graphics);
  enh_wide_reset_for_tests_113();
  *ctx = saved;
  media_fixture::unload();
}
// (fill, widescreen on, a full-screen fill)
BENCHMARK(BM_FillHandler113)
    ->ArgNames({"fill8", "on", "edge"})
    ->Args({kFill5, 0, 1})
    ->Args({kFill5, 1, 0})
    ->Args({kFill5, 1, 1})
    ->Args({kFill8, 0, 1})
    ->Args({kFill8, 1, 0})
    ->Args({kFill8, 1, 1});

}  // namespace

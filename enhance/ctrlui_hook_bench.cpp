// The controller look's dispatcher over one battle frame with the look on:
// the points the battle draw passes (flips and party shift, window colours,
// top message, band menu, the band list with its window and icons, the
// player's param window with four members' texts, icons and gauges, the
// enemy window, the skill-info shift, touch rectangles and cursors), their
// game calls drawing into the frame lists (seconds per frame: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <vector>

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_hook.h"
#include "enhance/ctrlui_state.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/ui11.h"
#include "game/engine/scene/primitive.guest.h"
#include "render/frame_lists.h"
#include "support/bench_game.h"

namespace {

constexpr uint64_t kPartyCountWord = 0x45ca60;

struct Point {
  uint64_t pc;
  int repeat;
};

// The points of one battle frame in the order the battle draw reaches them.
constexpr Point kFrame[] = {
    {0x385278, 1}, {0x3e1a8c, 4}, {0x3e1ac0, 4}, {0x3873b0, 1}, {0x38886c, 1}, {0x3f4980, 2}, {0x3f4c08, 2},
    {0x3f4f8c, 2}, {0x3f50b8, 2}, {0x3f5118, 2}, {0x387f48, 1}, {0x387ffc, 1}, {0x3880c4, 1}, {0x38827c, 4},
    {0x3882b4, 4}, {0x3882e8, 4}, {0x388330, 4}, {0x388368, 4}, {0x3884e4, 4}, {0x388520, 4}, {0x3885bc, 4},
    {0x388614, 4}, {0x388648, 1}, {0x38869c, 1}, {0x388700, 1}, {0x388724, 1}, {0x3886a0, 1}, {0x385580, 1},
    {0x387ec0, 1}, {0x387ef8, 1}, {0x387f30, 1}, {0x385584, 1}, {0x37f984, 3}, {0x3ac854, 6}, {0x3e9d60, 2},
};

void BM_CtrlUiBattleFrame(benchmark::State& state) {
  BenchGameScreen screen;
  screen.install_ui_images(12);
  screen.call(KelElementPrimitive_Init, {guest_addr(&screen.game->window_primitive), 2, 4, 1, 48});
  int32_t party_count = 4;
  screen.image.write(kPartyCountWord, guest_addr(&party_count));
  ctrlui_reset_for_tests();
  ctrlui_hook_reset_120_for_tests();
  ctrlui_band_reset_for_tests();
  ui11_reset_for_tests();
  ctrlui_settings_apply(2, 0);
  screen.game->scene = 4;
  std::vector<uint8_t> scratch(0x2000, 0);
  std::vector<uint8_t> list(0x200, 0);
  const uint64_t at = guest_addr(scratch.data()), band = guest_addr(list.data());
  ctrlui_band_place_left(band);
  GuestContext* ctx = screen.ctx.get();
  int points = 0;
  for (const Point& p : kFrame) points += p.repeat;
  for (auto _ : state) {
    gl_frame_clear_lists();
    for (const Point& p : kFrame)
      for (int k = 0; k < p.repeat; ++k) {
        for (int n = 2; n < 29; ++n) ctx->x[n] = at;
        ctx->x[0] = band;
        ctx->x[1] = screen.graphics();
        ctx->x[4] = 300;
        ctx->x[5] = 200;
        ctx->x[20] = band;
        for (int n = 0; n < 4; ++n) guest_set_float(ctx, n, n == 2 ? 640.0f : 0.0f);
        ctrlui_hook(ctx, p.pc);
      }
    benchmark::DoNotOptimize(gl_frame.vertices.size());
  }
  state.counters["points"] = points;
  ctrlui_settings_apply(0, 0);
  ctrlui_band_reset_for_tests();
  ctrlui_hook_reset_120_for_tests();
  ctrlui_reset_for_tests();
}
BENCHMARK(BM_CtrlUiBattleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// PaletteCtrlClass::PaletteExec over 512 running events: every slot a
// back-and-forth blend whose texture has a GL name, so that each call blends
// and writes all 512 textures. Given per call (per_call, in seconds: 1u is
// 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/palette_ctrl.h"
#include "game/core/top/app.h"
#include "game/engine/resource/texture.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

constexpr uint64_t kUnpackShifts = 0x6f798;  // color4f::FromRGBA's shift counts

// Arguments fill x0 upwards in order and the result comes back in x0, so at most eight fit;
// SetPaletteEvent below uses all eight.
uint64_t call(GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  int n = 0;
  for (uint64_t a : args) ctx->x[n++] = a;
  fn(ctx, 0);
  return ctx->x[0];
}

void BM_PaletteExec512Events(benchmark::State& state) {
  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  // Negative counts shift right; they must be in place before the events below unpack their
  // colours.
  image.write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
  auto game = std::make_unique<GameClass>();
  App app{};
  app.game = guest_addr(game.get());
  image.write<uint64_t>(kGameClassPointer, guest_addr(&app));
  const uint64_t textures = guest_addr(&game->texture_manager);
  call(ctx, KelTextureManager_Create, {textures, kPaletteSlots});
  const uint64_t palette = guest_addr(&game->palette_ctrl);
  for (uint32_t n = 0; n < kPaletteSlots; ++n) {
    // Names start at 1 because 0 means no GL name, and slot 0 would then not be coloured.
    guest_ptr<KelTexture>(call(ctx, KelTextureManager_Get, {textures, n}))->texture_name = n + 1;
    // The colour differs per slot, with green carrying into red: slot 63 gives 0x80ff40ff, slot 64
    // 0x810040ff. Odd slots start reversed, so both blend directions are timed.
    call(ctx, PaletteCtrlClass_SetPaletteEvent, {palette, n, 2, 0x80c040ffu + n * 0x10000u, 255, 60, n & 1, 0});
  }
  for (auto _ : state) {
    call(ctx, PaletteCtrlClass_PaletteExec, {palette});
    benchmark::DoNotOptimize(game->palette_ctrl.slot[0].counter);
  }
  // Had the events ended, the loop would have timed idle slots.
  if (game->palette_ctrl.slot[kPaletteSlots - 1].event_kind != 2) state.SkipWithError("the events ended");
  // Iterations over elapsed time, inverted: 1000 calls in 0.002 s give 2u.
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  call(ctx, KelTextureManager_Release, {textures});
}
BENCHMARK(BM_PaletteExec512Events);

}  // namespace

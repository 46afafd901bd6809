// GameClass::BootScene over the whole opening sequence without input in
// language 1 (the load step finding the master data loaded), then from the
// wipe back to step 0: the time per logic step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "game/core/top/app.h"
#include "game/core/top/boot_scene.guest.h"
#include "game/core/top/game_class.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

void BM_BootSceneStep(benchmark::State& state) {
  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  auto game = std::make_unique<GameClass>();
  std::memset(static_cast<void*>(game.get()), 0, sizeof(GameClass));
  App app{};
  app.game = guest_addr(game.get());
  game->app = guest_addr(&app);
  image.write<uint64_t>(kGameClassPointer, guest_addr(&app));
  game->language = 1;
  game->boot_loaded = 1;
  for (auto _ : state) {
    if (game->wipe_active != 0) {
      game->wipe_active = 0;
      game->title_state = 0;
    }
    ctx->x[0] = guest_addr(game.get());
    GameClass_BootScene(ctx, 0);
    benchmark::DoNotOptimize(game->title_state);
  }
}
BENCHMARK(BM_BootSceneStep);

}  // namespace

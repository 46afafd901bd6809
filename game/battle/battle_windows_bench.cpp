// The windows BattleDraw draws while a party of four enters commands: the
// marker, the party window with its gauges, the enemy window of three kinds
// and the command menu's page (the command buttons' widget). Given per frame
// (per_frame, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <array>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw.guest.h"
#include "game/battle/battle_menu_draw.guest.h"
#include "game/battle/battle_param_windows.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/core/top/game_class.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "support/battle_bench.h"
#include "support/bench_game.h"

namespace {

// Image addresses the setup overwrites: the first takes a pointer to the party count, the second
// the page bytes.
constexpr uint64_t kPartyCountWord = 0x45ca60, kPageTable = 0x318102;

// Builds the scene once, draws one untimed frame to learn its draw count, then hands that count
// and the same frame lambda to time_frames.
void BM_BattleWindowsCommandMenuOpen(benchmark::State& state) {
  BenchGameScreen bench;
  GameClass* game = bench.game.get();
  bench.install_ui_images(12);
  bench.call(KelElementPrimitive_Init, {guest_addr(&game->window_primitive), 2, 4, 1, 48});
  int32_t party_count = 4;
  // The image gets the address of a local, not the number 4, so party_count has to outlive the
  // last frame drawn.
  bench.image.write(kPartyCountWord, guest_addr(&party_count));
  bench.image.write(kPageTable, std::array<uint8_t, 5>{0, 23, 30, 34, 34});
  bench.call(KelObjectAllocater_KelObjCtrl_Create, {guest_addr(&game->obj_manager), kObjPoolSize});

  const uint64_t self = guest_addr(&game->battle);
  BattleClass& bc = game->battle;
  for (auto& g : bc.enemy_groups) g[0] = -1, g[1] = 0;
  BenchBattlers battlers;
  battlers.place(bench, game, 4);
  // bc.menu_widgets keeps the raw address of this local array. The widgets must stay in place
  // until the last frame is drawn, and each is finalized below.
  std::array<MenuWidget, 6> widgets{};
  for (MenuWidget& w : widgets) {
    bench.call(MenuWidget_ctor, {guest_addr(&w)});
    bench.call(MenuWidget_Initialize, {guest_addr(&w)});
  }
  bc.menu_widgets = guest_addr(widgets.data());
  bc.menu_open = 1;
  bc.menu_state = 1;
  bc.menu_battler = guest_addr(&bc.act[1]);
  bc.menu_steps = 2;

  auto frame = [&] {
    const uint64_t g = bench.graphics();
    bench.call(BattleClass_DrawMenuBattlerMarker, {self, g});
    bench.call(BattleClass_DrawPlayerParamWindow, {self, g});
    bench.call(BattleClass_DrawEnemyParamWindow, {self, g});
    bench.call(BattleClass_BattleMenuDraw, {self, g});
  };
  // Emptied first, so that draws counts this one frame and nothing left from the setup.
  gl_frame_clear_lists();
  frame();
  const size_t draws = gl_frame.draws.size();
  bench.end_frame();
  bench.time_frames(state, draws, frame);
  // SkipWithError marks the run as failed but does not return, so the teardown below still runs.
  // It goes in reverse order of the setup: widgets, object pool, window primitive.
  if (draws < 10) state.SkipWithError("the frame drew too little");
  for (MenuWidget& w : widgets) bench.call(MenuWidget_Finalize, {guest_addr(&w)});
  bench.call(KelObjectAllocater_KelObjCtrl_Release, {guest_addr(&game->obj_manager)});
  bench.call(KelElementPrimitive_Release, {guest_addr(&game->window_primitive)});
}
BENCHMARK(BM_BattleWindowsCommandMenuOpen);

}  // namespace

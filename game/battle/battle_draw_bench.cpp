// BattleClass::BattleSceneDraw of the main phase: the background image, 13
// battlers in use (four of them showing count-downs), 20 effects playing in
// the two sprite passes, the tint and the three screen effects, the party
// window of four members with their gauges and the enemy window of three
// kinds. Given per frame (per_frame, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/core/top/game_class.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "support/battle_bench.h"
#include "support/bench_game.h"

namespace {

// Addresses in the guest image: the draw's phase table, and a word holding a pointer to the party
// count rather than the count itself.
constexpr uint64_t kDrawTable = 0x3180ee, kPartyCountWord = 0x45ca60;

void BM_BattleSceneDrawMainPhase(benchmark::State& state) {
  BenchGameScreen bench;
  GameClass* game = bench.game.get();
  bench.install_ui_images(12);
  bench.call(KelElementPrimitive_Init, {guest_addr(&game->window_primitive), 2, 4, 1, 48});
  // Thirteen slots, because the background is slot 12 and the count handed over below must include
  // it.
  std::array<KelTexture, 13> textures{};
  textures[1] = bench.ui.textures[1];
  textures[2] = BenchDrawing::texture(256, 16);
  textures[12] = BenchDrawing::texture(128, 64);
  // The image is smaller than its 128 x 64 texture, so the draw takes only part of the texture.
  textures[12].image_width = 100, textures[12].image_height = 60;
  game->texture_manager.textures = guest_addr(textures.data());
  game->texture_manager.texture_count = 13;
  // Phase 2 selects 42, which leads to the plain battle without flash, result or pause.
  bench.image.write(kDrawTable, std::array<uint8_t, 6>{0, 2, 42, 48, 57, 61});
  int32_t party_count = 4;
  // The image keeps the address of this local, so it must live until the last timed frame is done.
  bench.image.write(kPartyCountWord, guest_addr(&party_count));
  // The pools must exist before the effects are allocated below and before a frame walks the
  // managers' lists.
  bench.call(KelObjectAllocater_KelAnmCtrl_Create, {guest_addr(&game->anm_manager), kAnmPoolSize});
  bench.call(KelObjectAllocater_KelObjCtrl_Create, {guest_addr(&game->obj_manager), kObjPoolSize});
  bench.call(KelObjectAllocater_KelEfcCtrl_Create, {guest_addr(&game->efc_manager), kEfcPoolSize});
  bench.call(KelObjectAllocater_KelParticle_Create, {guest_addr(&game->particle_manager), 4});
  bench.call(KelObjectAllocater_KelSprite_Create, {guest_addr(&game->sprite_manager), kSpritePoolSize});

  const uint64_t self = guest_addr(&game->battle);
  BattleClass& bc = game->battle;
  BenchBattlers battlers;
  battlers.place(bench, game, -1);
  for (int i = 0; i < kBattlers; ++i) {
    BTLACT& b = bc.act[i];
    // Sizes are written through the object pointer, so the battlers have to be placed first. The
    // count-down position is derived from them.
    guest_write<float>(b.object + 176, 32.0f);
    guest_write<float>(b.object + 180, 40.0f);
    if (i % 3 == 0) {
      b.status[1] = 1;
      // Counts start at 10, so both digits are drawn for each of these battlers.
      guest_write<int32_t>(guest_addr(&b) + 496, 10 + i);
    }
  }
  std::vector<uint8_t> plain(64, 0);
  const efc_test::Blob p = efc_test::build(battle_bench_effect(false));
  plain.insert(plain.end(), p.bytes.begin(), p.bytes.end());
  for (int k = 0; k < 20; ++k) {
    const uint64_t c = bench.call(BattleClass_AllocEfcCtrl, {self});
    // The effect data starts 64 bytes in, after the zeroed lead. The vector is not resized from
    // here on, so the address stays valid.
    bench.call(KelEfcCtrl_SetEffectData, {c, guest_addr(plain.data()) + 64, 0});
    // Priorities run 0 to 9 twice: 14 effects fall in the lower pass (0 to 6) and 6 in the upper
    // one (7 to 9).
    guest_ptr<KelEfcCtrl>(c)->priority = k % 10;
  }
  // Phase 2 is past the entry, so the status displays are drawn and the background is neither
  // zoomed nor faded.
  bc.phase = 2;
  bc.tint[0] = 1.0f, bc.tint[3] = 0.25f;
  for (int k = 0; k < 3; ++k) {
    int32_t* r = reinterpret_cast<int32_t*>(bc.screen_effect[k]);
    r[0] = 0x03, r[1] = 0x20406000, r[2] = 0x60402000, r[3] = 40, r[4] = 80, r[5] = 5, r[6] = 10;
  }

  // One frame is drawn outside the timing to count its draws. The lists are cleared first and the
  // size is read before the frame ends, so the count covers this frame alone.
  gl_frame_clear_lists();
  bench.call(BattleClass_BattleSceneDraw, {self, bench.graphics()});
  const size_t draws = gl_frame.draws.size();
  bench.end_frame();
  bench.time_frames(state, draws, [&] { bench.call(BattleClass_BattleSceneDraw, {self, bench.graphics()}); });
  // Guards the measurement: if the set-up stopped drawing most of the scene, the short time would
  // otherwise look like a gain.
  if (draws < 40) state.SkipWithError("the frame drew too little");
  // The managers are released only after timing, since each timed frame still uses them.
  bench.call(KelElementPrimitive_Release, {guest_addr(&game->window_primitive)});
  bench.call(KelObjectAllocater_KelSprite_Release, {guest_addr(&game->sprite_manager)});
  bench.call(KelObjectAllocater_KelEfcCtrl_Release, {guest_addr(&game->efc_manager)});
  bench.call(KelObjectAllocater_KelAnmCtrl_Release, {guest_addr(&game->anm_manager)});
  bench.call(KelObjectAllocater_KelObjCtrl_Release, {guest_addr(&game->obj_manager)});
  bench.call(KelObjectAllocater_KelParticle_Release, {guest_addr(&game->particle_manager)});
}
BENCHMARK(BM_BattleSceneDrawMainPhase);

}  // namespace

// BattleClass::EffectPlay of a 24-record effect (12 pack images, the source
// and the target object each used itself and copied, 6 general animations
// with two images each, 2 nested effects of two images) from the effect
// pool, and its return to the pool with its animation controls and nested
// effects. The images' reference-work textures are held once beforehand, as
// a battle holds them after their first load, so that the loop measures the
// player and the pools rather than file reads. Given per start (per_start,
// in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "game/battle/battle_images.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/effect_play.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "support/battle_bench.h"
#include "support/battle_pack.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

uint64_t call(GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  int n = 0;
  for (uint64_t a : args) ctx->x[n++] = a;
  fn(ctx, 0);
  return ctx->x[0];
}

uint64_t place(GuestContext* ctx, const std::vector<uint8_t>& b) {
  const uint64_t p = call(ctx, MALLOC_, {b.size()});
  std::memcpy(guest_ptr<uint8_t>(p), b.data(), b.size());
  return p;
}

void BM_EffectPlay24Records(benchmark::State& state) {
  using battle_test::resource;
  BattleBench bench;
  GuestContext* ctx = bench.ctx.get();
  GameClass* game = bench.game.get();
  bench.image.write(0x3184c9, std::array<uint8_t, 6>{0, 74, 60, 88, 102, 102});
  call(ctx, KelTextureManager_Create, {guest_addr(&game->texture_manager), 512});
  bench.make_pools();
  const uint64_t b = guest_addr(&game->battle);
  call(ctx, BattleClass_InitEffectWork, {b, 35});

  std::vector<efc_test::Layer> layers;
  for (int16_t k = 0; k < 12; ++k) layers.push_back(resource(1, 1, k));
  for (int16_t who : {0, 1})
    for (int k = 0; k < 2; ++k) layers.push_back(resource(2, who, 0));
  for (int16_t k = 0; k < 6; ++k) layers.push_back(resource(2, 4, 0));
  for (int k = 0; k < 2; ++k) layers.push_back(resource(4, 1, 0));
  const battle_test::Pack effects = battle_test::effect_pack(
      {{battle_test::effect(layers)}, {battle_test::effect({resource(1, 2, 0), resource(1, 2, 1)})}});
  const anm_test::Blob two = battle_test::anime_with_images({{3, 0}, {3, 1}});
  const battle_test::Pack animes = battle_test::anime_pack({{two}, {}, {}, {}, {two}});
  game->battle_effect_pack = place(ctx, effects.bytes);
  game->battle_anime_pack = place(ctx, animes.bytes);
  // The images held: pack keys (a + 1) << 24 | b.
  for (int32_t a : {1, 2, 3})
    for (int32_t k = 0; k < 12; ++k) call(ctx, BattleClass_GetImgWork, {b, static_cast<uint32_t>((a + 1) << 24 | k)});
  uint64_t objects[2];
  for (uint64_t& o : objects) {
    o = call(ctx, BattleClass_AllocObjCtrl, {b});
    call(ctx, BattleClass_SetBtlAnimeData, {b, o + offsetof(KelObjCtrl, anime), 0, 0});
  }

  for (auto _ : state) {
    const uint64_t c =
        call(ctx, BattleClass_EffectPlay, {b, 0, 0, objects[0], objects[1], static_cast<uint32_t>(-1), 3, 0});
    if (c == 0) {
      state.SkipWithError("the effect did not start");
      break;
    }
    call(ctx, BattleClass_FreeEfcCtrl, {b, c});
  }
  if (guest_ptr<KelObjectAllocater>(guest_addr(&game->efc_manager))->head != 0)
    state.SkipWithError("a control stayed on the active list");
  state.counters["per_start"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  call(ctx, KelTextureManager_Release, {guest_addr(&game->texture_manager)});
}
BENCHMARK(BM_EffectPlay24Records);

}  // namespace

// One battle step of the action part: the result display of 13 results (HP
// and MP digits on every battler, each an effect of six image layers from
// the effect pack) with the serial recompute and the dispatcher over 13
// acting battlers on an inline handler that keeps their entries. The
// effects are given back to the pool outside the timing. Given per step
// (per_step, in seconds: 1u is 1 us); argument 0 the same step without
// results, the dispatcher's part alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/battle_results.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/scene_pool.h"
#include "support/battle_bench.h"
#include "support/battle_pack.h"

namespace {

constexpr uint64_t kActionTable = 0x318396, kSubKinds = 0x3184c9;
constexpr int32_t kHeldAction = 4;  // entry 20: the entry stays

efc_test::Effect number_effect() {
  efc_test::Effect e;
  e.length = 40;
  efc_test::Layer events;
  events.kind = 1;
  e.layers.push_back(events);
  for (int i = 0; i < 5; ++i) {
    efc_test::Layer l = battle_test::resource(2, 6, 0);
    l.tracks = {efc_test::Track{{{0, 0, 0}}}};
    e.layers.push_back(l);
  }
  e.animes = {efc_test::anime(1, 1, 0, 0, 0, 1.0f)};
  return e;
}

void BM_BattleActionStep13Battlers(benchmark::State& state) {
  BattleBench bench;
  GameClass* game = bench.game.get();
  bench.image.write(kSubKinds, std::array<uint8_t, 6>{0, 74, 60, 88, 102, 102});
  std::array<uint16_t, 34> table{};
  table.fill(20);
  bench.image.write(kActionTable, table);
  bench.call(KelTextureManager_Create, {guest_addr(&game->texture_manager), 512});
  bench.make_pools();
  const uint64_t self = bench.battle();
  bench.call(BattleClass_InitEffectWork, {self, 35});
  auto place = [&](const std::vector<uint8_t>& b) {
    const uint64_t p = bench.call(MALLOC_, {b.size()});
    std::memcpy(guest_ptr<uint8_t>(p), b.data(), b.size());
    return p;
  };
  const battle_test::Pack effects = battle_test::effect_pack({{number_effect()}});
  std::vector<std::vector<anm_test::Blob>> sections(7);
  sections[6] = {battle_test::anime_with_images({{-1, -1}})};
  const battle_test::Pack animes = battle_test::anime_pack(sections);
  game->battle_effect_pack = place(effects.bytes);
  game->battle_anime_pack = place(animes.bytes);

  BattleClass& bc = game->battle;
  for (int32_t& e : bc.acting) e = -1;
  bc.action_sequence = -1;
  bc.script_context = -1;
  std::array<KelObjCtrl, kBattlers> objects{};
  for (int i = 0; i < kBattlers; ++i) {
    BTLACT& b = bc.act[i];
    b.in_use = 1;
    b.id = i;
    b.side = i < 5 ? 0 : 1;
    objects[static_cast<size_t>(i)].anchor_height = 64.0f;
    b.object = guest_addr(&objects[static_cast<size_t>(i)]);
    bench.call(BattleClass_SetStartAction, {self, guest_addr(&b), kHeldAction, 1});
  }
  const bool with_results = state.range(0) != 0;
  auto results = [&] {
    if (!with_results) return;
    for (BTLACT& b : bc.act) {
      b.status[2] = 0x1 | 0x10 | 0x20;
      b.damage[0] = -1234;
      b.damage[2] = -56;
    }
    bc.action_flags[0] = bc.action_flags[1] = 1;
  };
  results();
  std::vector<uint64_t> started;
  auto give_back = [&] {
    started.clear();
    for (uint64_t c = guest_ptr<KelObjectAllocater>(guest_addr(&game->efc_manager))->head; c != 0;
         c = guest_ptr<PooledHeader>(c)->next)
      started.push_back(c);
    for (uint64_t c : started) bench.call(BattleClass_FreeEfcCtrl, {self, c});
  };
  size_t per_step = 0;
  bool stepped = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench.call(BattleClass_DamageActionExec, {self}));
    bench.call(BattleClass_RecalcActionSerial, {self});
    stepped = stepped && (bench.call(BattleClass_ChrActionExec, {self}) & 0xff) != 0;
    state.PauseTiming();
    give_back();
    per_step = started.size();
    results();
    state.ResumeTiming();
  }
  if (!stepped) state.SkipWithError("the acting battlers were not stepped");
  if (per_step != (with_results ? 2 * kBattlers : 0)) state.SkipWithError("not every result started its two numbers");
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BattleActionStep13Battlers)->Arg(1)->Arg(0);

}  // namespace

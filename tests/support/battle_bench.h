// The battle benchmarks' set-up: a synthetic image and a current context,
// g_App leading to a zeroed game object, the game allocator with memory
// control on, and on request the game object's four scene pools
// (animations, objects, effects, particles) at their game sizes; all
// released at the end. call() is a direct call with the arguments in x0 ....
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>

#include "game/battle/battle_class.h"
#include "game/battle/battle_pools.guest.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/efc_data.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/scene_pool.h"
#include "runtime/guest.h"
#include "support/efc_blob.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

class BattleBench {
 public:
  BattleBench() {
    app.game = guest_addr(game.get());
    game->app = guest_addr(&app);
    image.write<uint64_t>(kGameClassPointer, guest_addr(&app));
    call(startMemoryCtrlUse, {});
    call(initMemoryList, {});
  }
  ~BattleBench() {
    if (pools_) {
      call(KelObjectAllocater_KelEfcCtrl_Release, {guest_addr(&game->efc_manager)});
      call(KelObjectAllocater_KelAnmCtrl_Release, {guest_addr(&game->anm_manager)});
      call(KelObjectAllocater_KelObjCtrl_Release, {guest_addr(&game->obj_manager)});
      call(KelObjectAllocater_KelParticle_Release, {guest_addr(&game->particle_manager)});
    }
    memory_lists_reset_for_tests();
    image.write<uint64_t>(kGameClassPointer, 0);
  }
  BattleBench(const BattleBench&) = delete;
  BattleBench& operator=(const BattleBench&) = delete;

  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) {
    int n = 0;
    for (uint64_t a : args) ctx.get()->x[n++] = a;
    fn(ctx.get(), 0);
    return ctx.get()->x[0];
  }
  void make_pools() {
    call(KelObjectAllocater_KelAnmCtrl_Create, {guest_addr(&game->anm_manager), kAnmPoolSize});
    call(KelObjectAllocater_KelObjCtrl_Create, {guest_addr(&game->obj_manager), kObjPoolSize});
    call(KelObjectAllocater_KelEfcCtrl_Create, {guest_addr(&game->efc_manager), kEfcPoolSize});
    call(KelObjectAllocater_KelParticle_Create, {guest_addr(&game->particle_manager), 4});
    pools_ = true;
  }
  uint64_t battle() const { return guest_addr(&game->battle); }

  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  std::unique_ptr<GameClass> game = std::make_unique<GameClass>();
  App app{};

 private:
  bool pools_ = false;
};

// An effect that plays for 2^30 frames: a rectangle, and with `events` an
// event layer raising a tint first.
inline efc_test::Effect battle_bench_effect(bool events) {
  efc_test::Effect e;
  e.length = 1u << 30;
  efc_test::Layer l;
  l.content_type = efc_blob::kRect;
  l.tracks = {efc_test::Track{{{0, 0, 0}}}};
  e.layers = {l};
  e.rects = {efc_test::rect(1, 1, 2, 2)};
  if (events) {
    efc_test::Layer ev;
    ev.kind = efc_blob::kEventLayer;
    ev.tracks = {efc_test::Track{}, efc_test::Track{{{0, 0, 0}}}, efc_test::Track{}, efc_test::Track{{{0, 0, 0}}}};
    e.layers.insert(e.layers.begin(), ev);
    e.event_numbers = {5};
    e.event_colours = {{0, 0x80ff40ffu}};
  }
  return e;
}

// The battlers the drawing benchmarks show: every battler but `skip` (-1:
// none) in use on an object control of the battle's pool, visible at
// (60 + 30 i, 120), HP 120 of 300, MP 40, gauges at 20 i of 100 with rates
// around the normal one; players 0-3 are the members "member<i>", and the
// enemies' record indexes cycle through the game's table of three named
// kinds. `bench` is any benchmark set-up with call(fn, args).
struct BenchBattlers {
  template <class Bench>
  void place(Bench& bench, GameClass* game, int skip) {
    for (int k = 0; k < 3; ++k) enemies[static_cast<size_t>(k)].name = guest_addr(kEnemyNames[k]);
    game->enemy_data = guest_addr(enemies.data());
    game->enemy_count = 3;
    const uint64_t self = guest_addr(&game->battle);
    for (int i = 0; i < kBattlers; ++i) {
      if (i == skip) continue;
      BTLACT& b = game->battle.act[i];
      b.in_use = 1;
      b.id = i;
      b.side = i < 5 ? 0 : 1;
      b.unit_no = i % 3;
      b.object = bench.call(BattleClass_AllocObjCtrl, {self});
      guest_write<uint8_t>(b.object + 142, 1);
      guest_write<float>(b.object + 184, 60.0f + 30.0f * static_cast<float>(i));
      guest_write<float>(b.object + 188, 120.0f);
      b.hp = 120, b.max_hp = 300, b.mp = 40;
      b.atb_rate = 16 + i % 3 - 1;
      b.atb_wait = 100, b.atb_count = 20 * i;
      for (size_t at : {320u, 324u, 332u}) guest_write<int32_t>(guest_addr(&b) + at, 32);
      if (i < 4) {
        std::snprintf(members[static_cast<size_t>(i)].name, sizeof members[0].name, "member%d", i);
        b.member = guest_addr(&members[static_cast<size_t>(i)]);
      }
    }
  }
  static constexpr const char* kEnemyNames[3] = {"rat", "bat", "imp"};
  std::array<MEMBER_STATUS, 4> members{};
  std::array<ENEMY_DATA, 3> enemies{};
};

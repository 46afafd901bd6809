// The battle benchmarks' set-up: a synthetic image and a current context,
// g_App leading to a zeroed game object, the game allocator with memory
// control on, and on request the game object's four scene pools
// (animations, objects, effects, particles) at their game sizes; all
// released at the end. call() is a direct call with the arguments in x0 ....
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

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

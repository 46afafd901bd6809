// The battle benchmarks' set-up: a direct call with the arguments in x0 ...,
// and the game object's four scene pools (animations, objects, effects,
// particles) made at their game sizes and released with the memory lists.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/scene_pool.h"
#include "runtime/guest.h"

inline uint64_t bench_call(GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> args) {
  int n = 0;
  for (uint64_t a : args) ctx->x[n++] = a;
  fn(ctx, 0);
  return ctx->x[0];
}

class BattleBenchPools {
 public:
  BattleBenchPools(GuestContext* ctx, GameClass& game) : ctx_(ctx), game_(game) {
    bench_call(ctx_, KelObjectAllocater_KelAnmCtrl_Create, {guest_addr(&game_.anm_manager), kAnmPoolSize});
    bench_call(ctx_, KelObjectAllocater_KelObjCtrl_Create, {guest_addr(&game_.obj_manager), kObjPoolSize});
    bench_call(ctx_, KelObjectAllocater_KelEfcCtrl_Create, {guest_addr(&game_.efc_manager), kEfcPoolSize});
    bench_call(ctx_, KelObjectAllocater_KelParticle_Create, {guest_addr(&game_.particle_manager), 4});
  }
  ~BattleBenchPools() {
    bench_call(ctx_, KelObjectAllocater_KelEfcCtrl_Release, {guest_addr(&game_.efc_manager)});
    bench_call(ctx_, KelObjectAllocater_KelAnmCtrl_Release, {guest_addr(&game_.anm_manager)});
    bench_call(ctx_, KelObjectAllocater_KelObjCtrl_Release, {guest_addr(&game_.obj_manager)});
    bench_call(ctx_, KelObjectAllocater_KelParticle_Release, {guest_addr(&game_.particle_manager)});
  }
  BattleBenchPools(const BattleBenchPools&) = delete;
  BattleBenchPools& operator=(const BattleBenchPools&) = delete;

 private:
  GuestContext* ctx_;
  GameClass& game_;
};

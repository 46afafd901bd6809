// The effect work on the game object's real pools: the re-chained free lists
// of all four pools, the release that finalises only controls in use, the
// reference-work range; the battle's pool operations (the 33rd object
// control, a double give-back, background effect slots, the animation
// pool's reset); the reference-work lookups; the enemy list and battler
// resets; the background screen-effect setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "game/battle/battle_images.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/battle/screen_effect.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/particle.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "support/battle_fixture.h"

namespace {

class EffectWorkTest : public BattleEffectTest {
 protected:
  struct PoolCase {
    const char* name;
    GuestFn manager;
    GuestFn alloc;
    uint64_t size;
  };
  static std::vector<PoolCase> pools() {
    return {{"animation", GetAnmManager, KelObjectAllocater_KelAnmCtrl_Alloc, sizeof(KelAnmCtrl)},
            {"object", GetObjManager, KelObjectAllocater_KelObjCtrl_Alloc, sizeof(KelObjCtrl)},
            {"effect", GetEfcManager, KelObjectAllocater_KelEfcCtrl_Alloc, sizeof(KelEfcCtrl)},
            {"particle", GetParticleManager, KelObjectAllocater_KelParticle_Alloc, sizeof(KelParticle)}};
  }
  uint64_t last_of(const PoolCase& c) {
    const KelObjectAllocater& p = pool(c.manager);
    return p.controls + static_cast<uint64_t>(p.count - 1) * c.size;
  }
  uint64_t take(const PoolCase& c) { return call(c.alloc, {call(c.manager)}); }
};

TEST_F(EffectWorkTest, InitEffectWorkRechainsEveryPoolAndSetsTheRange) {
  // Controls in use beforehand, and a range that started elsewhere.
  for (const PoolCase& c : pools()) {
    take(c);
    take(c);
  }
  call(BattleClass_SetReferenceWorkBase, {self(), 100});
  EXPECT_EQ(guest_ptr<KelTextureManager>(call(GetTextureManager))->reference_first, 100);
  call(BattleClass_InitEffectWork, {self(), 35});
  const KelTextureManager& m = *guest_ptr<KelTextureManager>(call(GetTextureManager));
  EXPECT_EQ(m.reference_first, 35);
  // 35 + 511 asked; the 512-texture table ends at 511.
  EXPECT_EQ(m.reference_last, 511);
  for (const PoolCase& c : pools()) {
    const KelObjectAllocater& p = pool(c.manager);
    EXPECT_EQ(p.head, 0u) << c.name;
    EXPECT_EQ(p.tail, 0u) << c.name;
    EXPECT_EQ(free_count(c.manager), static_cast<size_t>(p.count)) << c.name;
    EXPECT_EQ(take(c), last_of(c)) << c.name;
    EXPECT_EQ(take(c), last_of(c) - c.size) << c.name;
  }
}

TEST_F(EffectWorkTest, ReleaseEffectWorkFinalisesOnlyControlsInUseAndKeepsTheAnimationPool) {
  call(BattleClass_InitEffectWork, {self(), 35});
  const std::vector<PoolCase> all = pools();
  // An effect control in use with data: its Finalize frees the binding's
  // arrays. One never taken has no arrays to free.
  const efc_test::Blob blob = efc_test::build(battle_test::effect({battle_test::resource(6, 0, 0)}));
  const uint64_t data = tracked(blob.bytes);
  const uint64_t e = take(all[2]);
  call(KelEfcCtrl_SetEffectData, {e, data, 0});
  ASSERT_NE(guest_ptr<KelEfcCtrl>(e)->refs, 0u);
  const uint64_t refs_in_use = guest_ptr<KelEfcCtrl>(e)->refs;
  // A control never taken, with data bound all the same: not finalised, so
  // its arrays are not freed (only its fields reset by the re-chaining).
  const uint64_t idle = pool(GetEfcManager).controls;
  call(KelEfcCtrl_SetEffectData, {idle, data, 0});
  const uint64_t refs_idle = guest_ptr<KelEfcCtrl>(idle)->refs;
  ASSERT_NE(refs_idle, 0u);
  const uint64_t anm = take(all[0]);
  const uint64_t obj = take(all[1]);
  guest_ptr<KelObjCtrl>(obj)->position = {5, 6, 7};
  call(BattleClass_ReleaseEffectWork, {self()});
  EXPECT_EQ(guest_ptr<KelEfcCtrl>(e)->refs, 0u);
  EXPECT_EQ(guest_ptr<KelEfcCtrl>(e)->efc_data.data, 0u);
  EXPECT_FALSE(memory_block_tracked(refs_in_use));
  EXPECT_TRUE(memory_block_tracked(refs_idle));
  EXPECT_EQ(guest_ptr<KelEfcCtrl>(idle)->refs, 0u);
  call(FREE_, {refs_idle});
  EXPECT_EQ(guest_ptr<KelObjCtrl>(obj)->position.x, 0.0f);
  for (size_t k = 1; k < all.size(); ++k) {
    EXPECT_TRUE(active(all[k].manager).empty()) << all[k].name;
    EXPECT_EQ(take(all[k]), last_of(all[k])) << all[k].name;
  }
  // The animation pool keeps its control in use.
  EXPECT_EQ(active(GetAnmManager), std::vector<uint64_t>{anm});
  EXPECT_EQ(guest_ptr<KelAnmCtrl>(anm)->in_use, 1);
  // Its own reset gives it back.
  call(BattleClass_ReleaseAnmCtrlWork, {self()});
  EXPECT_TRUE(active(GetAnmManager).empty());
  EXPECT_EQ(take(all[0]), last_of(all[0]));
}

TEST_F(EffectWorkTest, SinglePoolOperationsTouchOnlyTheirPool) {
  call(BattleClass_InitEffectWork, {self(), 35});
  const std::vector<PoolCase> all = pools();
  struct Case {
    GuestFn fn;
    size_t pool;
  } cases[] = {{BattleClass_InitAnmCtrlWork, 0},    {BattleClass_InitObjCtrlWork, 1},
               {BattleClass_InitEfcCtrlWork, 2},    {BattleClass_InitParticleWork, 3},
               {BattleClass_ReleaseObjCtrlWork, 1}, {BattleClass_ReleaseEfcCtrlWork, 2},
               {BattleClass_ReleaseParticleWork, 3}};
  for (const Case& c : cases) {
    std::vector<uint64_t> taken;
    for (const PoolCase& p : all) taken.push_back(take(p));
    call(c.fn, {self()});
    for (size_t k = 0; k < all.size(); ++k) {
      const std::vector<uint64_t> now = active(all[k].manager);
      const bool kept = std::find(now.begin(), now.end(), taken[k]) != now.end();
      EXPECT_EQ(kept, k != c.pool) << all[c.pool].name << " operation, " << all[k].name << " pool";
    }
    call(BattleClass_InitEffectWork, {self(), 35});
  }
}

TEST_F(EffectWorkTest, ObjectControlsTakenAndGivenBack) {
  call(BattleClass_InitEffectWork, {self(), 35});
  std::vector<uint64_t> taken;
  for (int k = 0; k < kObjPoolSize; ++k) {
    const uint64_t c = call(BattleClass_AllocObjCtrl, {self()});
    ASSERT_NE(c, 0u);
    EXPECT_EQ(guest_read<uint8_t>(c), 1);
    EXPECT_EQ(guest_read<uint16_t>(c + 24), 0x101);
    taken.push_back(c);
  }
  const std::vector<uint64_t> before = active(GetObjManager);
  EXPECT_EQ(before, taken);
  EXPECT_EQ(call(BattleClass_AllocObjCtrl, {self()}), 0u);
  EXPECT_EQ(active(GetObjManager), before);
  // The first given back is the next taken.
  call(BattleClass_FreeObjCtrl, {self(), taken[3]});
  EXPECT_EQ(active(GetObjManager).size(), taken.size() - 1);
  // Twice: the second does nothing (the free list stays one long).
  call(BattleClass_FreeObjCtrl, {self(), taken[3]});
  EXPECT_EQ(free_count(GetObjManager), 1u);
  EXPECT_EQ(call(BattleClass_AllocObjCtrl, {self()}), taken[3]);
  EXPECT_EQ(call(BattleClass_AllocObjCtrl, {self()}), 0u);
}

TEST_F(EffectWorkTest, EffectControlsAndParticlesTakenAndGivenBack) {
  call(BattleClass_InitEffectWork, {self(), 35});
  const uint64_t e = call(BattleClass_AllocEfcCtrl, {self()});
  ASSERT_NE(e, 0u);
  EXPECT_EQ(active(GetEfcManager), std::vector<uint64_t>{e});
  call(BattleClass_FreeEfcCtrl, {self(), e});
  call(BattleClass_FreeEfcCtrl, {self(), e});
  EXPECT_TRUE(active(GetEfcManager).empty());
  EXPECT_EQ(free_count(GetEfcManager), static_cast<size_t>(kEfcPoolSize));
  const uint64_t p = call(BattleClass_AllocParticle, {self()});
  EXPECT_EQ(active(GetParticleManager), std::vector<uint64_t>{p});
}

TEST_F(EffectWorkTest, BackgroundEffectSlots) {
  call(BattleClass_InitEffectWork, {self(), 35});
  // An empty slot: nothing.
  battle().bg_effect[0] = 0;
  call(BattleClass_ReleaseBtlBgEffect, {self(), 0});
  EXPECT_EQ(battle().bg_effect[0], 0u);
  // A held control in use: no longer held, given back, the slot empty.
  const uint64_t e = call(BattleClass_AllocEfcCtrl, {self()});
  guest_ptr<KelEfcCtrl>(e)->persistent = true;
  battle().bg_effect[1] = e;
  call(BattleClass_ReleaseBtlBgEffect, {self(), 1});
  EXPECT_EQ(battle().bg_effect[1], 0u);
  EXPECT_FALSE(guest_ptr<KelEfcCtrl>(e)->persistent);
  EXPECT_TRUE(active(GetEfcManager).empty());
  // A control already given back: the slot is emptied all the same, the
  // free list untouched.
  battle().bg_effect[0] = e;
  const size_t free_before = free_count(GetEfcManager);
  call(BattleClass_ReleaseBtlBgEffect, {self(), 0});
  EXPECT_EQ(battle().bg_effect[0], 0u);
  EXPECT_EQ(free_count(GetEfcManager), free_before);
}

TEST_F(EffectWorkTest, ReferenceWorkLookups) {
  call(BattleClass_InitEffectWork, {self(), 35});
  const int32_t a = static_cast<int32_t>(call(BattleClass_GetImgWork, {self(), 0x1234}));
  EXPECT_EQ(a, 35);
  EXPECT_EQ(texture(a).reference_count, 1);
  // The same id: the same slot, one more user, nothing new taken.
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_GetImgWork, {self(), 0x1234})), a);
  EXPECT_EQ(texture(a).reference_count, 2);
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_GetImgWork, {self(), 0x99})), 36);
  call(BattleClass_FreeImgWork, {self(), w(a)});
  EXPECT_EQ(texture(a).reference_count, 1);
  // The whole range taken: -1.
  for (int32_t id = 0; id < 511 - 36; ++id)
    ASSERT_GE(static_cast<int32_t>(call(BattleClass_GetImgWork, {self(), w(0x10000 + id)})), 0);
  EXPECT_EQ(static_cast<int32_t>(call(BattleClass_GetImgWork, {self(), 0x7777})), -1);
  // The load state: the texture's name, above 1 for a loaded image.
  for (uint32_t name : {0u, 1u, 2u, 9u}) {
    texture(40).texture_name = name;
    EXPECT_EQ(static_cast<uint32_t>(call(BattleClass_GetImgWorkState, {self(), 40})), name);
    EXPECT_EQ(call(BattleClass_IsImgWorkSet, {self(), 40}) & 0xff, name > 1 ? 1u : 0u) << name;
  }
  texture(40).texture_name = 0;
}

TEST_F(EffectWorkTest, EnemyListAndBattlerResets) {
  battle().appear_count = 3;
  std::memset(battle().appear, 0x12, sizeof battle().appear);
  battle().acting_count = 77;
  call(BattleClass_InitAppearEnemy, {self()});
  EXPECT_EQ(battle().appear_count, 0);
  for (const auto& e : battle().appear)
    for (int32_t v : e) EXPECT_EQ(v, -1);
  EXPECT_EQ(battle().acting_count, 77);
  for (int i = 0; i < kBattlers; ++i) {
    act(i).in_use = 1;
    act(i).id = 99;
    act(i).hp = 5;
  }
  call(BattleClass_InitBtlAct, {self()});
  for (int i = 0; i < kBattlers; ++i) {
    EXPECT_EQ(act(i).in_use, 0) << i;
    EXPECT_EQ(act(i).id, i);
    EXPECT_EQ(act(i).hp, 0) << i;
  }
}

TEST_F(EffectWorkTest, BackgroundScreenEffect) {
  ScreenEffectWork& w = *reinterpret_cast<ScreenEffectWork*>(battle().screen_effect[0]);
  struct Case {
    bool keep;
    int32_t flags_before, flags_after;
  } cases[] = {{true, 0x38, 0x3f}, {false, 0x3c, 0x33}, {false, 0x01, 0x03}};
  for (const Case& c : cases) {
    w.flags = c.flags_before;
    call(BattleClass_StartScreenFadeBg, {self(), 0x80112233u, 0xff445566u, 12, c.keep});
    EXPECT_EQ(w.flags, c.flags_after) << c.flags_before;
    EXPECT_EQ(w.colour_from, 0x11223300);
    EXPECT_EQ(w.colour_to, 0x44556600);
    EXPECT_EQ(w.alpha_from, 0x80);
    EXPECT_EQ(w.alpha_to, 0xff);
    EXPECT_EQ(w.remaining, 12);
    EXPECT_EQ(w.duration, 12);
  }
  w.flags = 0xff;
  call(BattleClass_StopScreenEffectBg, {self()});
  EXPECT_EQ(w.flags, 0xcc);
  call(BattleClass_SetScreenTintBg, {self(), 0x10203040u, 7, 9});
  EXPECT_EQ(w.flags, 0xfc);
  EXPECT_EQ(w.tint_colour, 0x10203040);
  EXPECT_EQ(w.tint_wait, 7);
  EXPECT_EQ(w.tint_wait_start, 7);
  EXPECT_EQ(w.tint_param, 9);
  // The other two records are not touched.
  for (int r = 1; r < 3; ++r)
    for (uint8_t b : battle().screen_effect[r]) EXPECT_EQ(b, 0);
}

}  // namespace

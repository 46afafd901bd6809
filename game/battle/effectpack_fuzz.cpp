// The battle's effect pack, animation pack and weapon-animation table as the
// player's game files give them, each in a game allocation of exactly its
// size (tests/support/battle_pack.h frames them): every group and entry of
// the effect pack played between two object controls with and without an
// item, through the checks, drawn, stepped and given back; every section
// and entry of the animation pack bound; every weapon entry and kind asked;
// each group's first entry held by a background slot; the battler model
// builders (an animated enemy's model into both of its controls, a member's
// look) over the animation pack's character section.
// Nothing may be read outside the blocks.
#include <cstdint>
#include <cstring>

#include "game/battle/battle_background.guest.h"
#include "game/battle/battle_images.guest.h"
#include "game/battle/battle_pools.guest.h"
#include "game/battle/battler_models.guest.h"
#include "game/battle/effect_play.guest.h"
#include "game/battle/effect_work.guest.h"
#include "game/core/state/btlact.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "runtime/game_object.h"
#include "tests/support/engine_fuzz.h"

namespace {

constexpr int32_t kLimit = 8;  // groups, entries and sections tried

struct World {
  FuzzEngine engine;
  App* app = new App{};
  GameClass* game = new GameClass{};
  KelGraphics3D* g = new KelGraphics3D();
  World() {
    FuzzEngine::map_colour_image();
    const uint8_t sub_kinds[6] = {0, 74, 60, 88, 102, 102};
    std::memcpy(guest_image.base + 0x3184c9, sub_kinds, sizeof sub_kinds);
    app->game = guest_addr(game);
    game->app = guest_addr(app);
    const uint64_t app_addr = guest_addr(app);
    std::memcpy(guest_image.base + kGameClassPointer, &app_addr, sizeof app_addr);
    engine.call(KelGraphics3D_ctor, {guest_addr(g)});
    engine.call(KelGraphics3D_SetViewPort, {guest_addr(g), 0, 0, 640, 384});
    engine.call(KelTextureManager_Create, {member(&GameClass::texture_manager), 512});
  }
  template <typename T>
  uint64_t member(T GameClass::*m) const {
    return guest_addr(&(game->*m));
  }
  uint64_t battle() const { return member(&GameClass::battle); }
  void create_pools() {
    engine.call(KelObjectAllocater_KelAnmCtrl_Create, {member(&GameClass::anm_manager), 64});
    engine.call(KelObjectAllocater_KelObjCtrl_Create, {member(&GameClass::obj_manager), 4});
    engine.call(KelObjectAllocater_KelEfcCtrl_Create, {member(&GameClass::efc_manager), 32});
    engine.call(KelObjectAllocater_KelParticle_Create, {member(&GameClass::particle_manager), 2});
    engine.call(BattleClass_InitEffectWork, {battle(), 35});
  }
  void release_pools() {
    engine.call(KelObjectAllocater_KelEfcCtrl_Release, {member(&GameClass::efc_manager)});
    engine.call(KelObjectAllocater_KelAnmCtrl_Release, {member(&GameClass::anm_manager)});
    engine.call(KelObjectAllocater_KelObjCtrl_Release, {member(&GameClass::obj_manager)});
    engine.call(KelObjectAllocater_KelParticle_Release, {member(&GameClass::particle_manager)});
    engine.call(KelTextureManager_InitReferenceWork, {member(&GameClass::texture_manager), 0, 511});
  }
  uint64_t place(const uint8_t* data, size_t n) {
    const uint64_t p = engine.call(MALLOC_, {n});
    if (p != 0 && n > 0) std::memcpy(guest_ptr<uint8_t>(p), data, n);
    return p;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World;
  if (size < 8 || size > (1u << 16)) return 0;
  uint32_t n[2];
  std::memcpy(n, data, 8);
  if (n[0] > size - 8 || n[1] > size - 8 - n[0]) return 0;
  FuzzEngine& e = w->engine;
  e.begin();
  w->create_pools();
  const uint8_t* effects = data + 8;
  const uint8_t* animes = effects + n[0];
  const uint8_t* weapons = animes + n[1];
  w->game->battle_effect_pack = w->place(effects, n[0]);
  w->game->battle_anime_pack = w->place(animes, n[1]);
  w->game->weapon_anime_table = w->place(weapons, size - 8 - n[0] - n[1]);
  const uint64_t b = w->battle();
  const uint64_t source = e.call(BattleClass_AllocObjCtrl, {b}), target = e.call(BattleClass_AllocObjCtrl, {b});
  for (uint64_t o : {source, target})
    if (o != 0) e.call(BattleClass_SetBtlAnimeData, {b, o + offsetof(KelObjCtrl, anime), 0, 0});
  for (int32_t group = -1; group < kLimit; ++group)
    for (int32_t entry = -1; entry < kLimit; ++entry) {
      e.call(BattleClass_IsEffectDataExist, {b, static_cast<uint32_t>(group), static_cast<uint32_t>(entry)});
      for (int32_t item : {-1, 0}) {
        const uint64_t c =
            e.call(BattleClass_EffectPlay, {b, static_cast<uint32_t>(group), static_cast<uint32_t>(entry), source,
                                            target, static_cast<uint32_t>(entry), 0, static_cast<uint32_t>(item)});
        if (c == 0) continue;
        e.call(BattleClass_EfcCtrlWorkExec, {b, 0});
        e.call(BattleClass_EfcCtrlWorkDraw, {b, guest_addr(w->g), 0});
        e.call(BattleClass_FreeEfcCtrl, {b, c});
      }
    }
  // Background slots: the first entry of each group held by a slot with
  // its first environment preset, stepped and drawn through the slot.
  for (int32_t group = -1; group < kLimit; ++group) {
    const uint32_t slot = static_cast<uint32_t>(group & 1);
    e.call(BattleClass_SetBtlBgEffect, {b, slot, static_cast<uint32_t>(group), 0, 1});
    const uint64_t c = w->game->battle.bg_effect[slot];
    if (c != 0) {
      e.call(KelEfcCtrl_Exec, {c});
      e.call(KelEfcCtrl_Draw, {c, guest_addr(w->g), 0});
    }
    e.call(BattleClass_ReleaseBtlBgEffect, {b, slot});
  }
  KelAnmCtrl* a = new KelAnmCtrl{};
  e.call(KelAnmCtrl_Initialize, {guest_addr(a)});
  for (int32_t section = -1; section < kLimit; ++section)
    for (int32_t entry = -1; entry < kLimit; ++entry) {
      e.call(BattleClass_SetBtlAnimeData,
             {b, guest_addr(a), static_cast<uint32_t>(section), static_cast<uint32_t>(entry)});
      if (a->anm_data.data != 0) {
        e.call(KelAnmCtrl_SetAnimeID, {guest_addr(a), 0});
        e.call(KelAnmCtrl_Draw, {guest_addr(a), guest_addr(w->g)});
      }
      e.call(KelAnmCtrl_Release, {guest_addr(a)});
    }
  delete a;
  BTLACT& enemy = w->game->battle.act[6];
  e.call(BTLACT_Init, {guest_addr(&enemy)});
  enemy.id = 6;
  enemy.side = 1;
  enemy.flags[0] = 1;  // animated: the pack's animation model[0]
  enemy.object = source;
  MEMBER_STATUS* m = new MEMBER_STATUS{};
  m->model_override = 1;
  KelAnmCtrl* look = new KelAnmCtrl{};
  e.call(KelAnmCtrl_Initialize, {guest_addr(look)});
  for (int32_t k = -1; k < kLimit; ++k) {
    enemy.model[0] = k;
    for (uint32_t other : {0u, 1u}) {
      e.call(BattleClass_SetBtlEnemyModel, {b, guest_addr(&enemy), 600, 0, other});
      KelAnmCtrl& c = enemy.anim[other];
      if (c.anm_data.data != 0) e.call(KelAnmCtrl_Draw, {guest_addr(&c), guest_addr(w->g)});
      e.call(KelAnmCtrl_Release, {guest_addr(&c)});
    }
    m->model_pose = static_cast<uint8_t>(k);
    e.call(BattleClass_ReadBtlPlayerModel, {b, guest_addr(m), guest_addr(look), 20, 0xffffffffu, 1, 1, 0});
    if (look->anm_data.data != 0) e.call(KelAnmCtrl_Draw, {guest_addr(look), guest_addr(w->g)});
    e.call(KelAnmCtrl_Release, {guest_addr(look)});
  }
  delete look;
  delete m;
  for (int32_t entry = -1; entry < 2 * kLimit; ++entry)
    for (int32_t kind = -1; kind < 17; ++kind)
      e.call(BattleClass_IsWeaponAnimeSetOK, {b, static_cast<uint32_t>(entry), static_cast<uint32_t>(kind)});
  w->release_pools();
  e.end();
  return 0;
}

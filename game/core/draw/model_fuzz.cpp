// The members' and enemies' model file as the player's game files give it,
// in a game allocation of exactly its size: every pose of section 0 (as a
// member's job model binds it) and the first entries of further sections
// bound into an animation control and drawn. An entry outside the file must
// bind nothing; one that binds must draw without reading outside the block.
#include <cstdint>
#include <cstring>

#include "game/core/draw/model_file.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "tests/support/engine_fuzz.h"

namespace {

struct World {
  FuzzEngine engine;
  GameClass* game = new GameClass{};
  KelAnmCtrl* anm = new KelAnmCtrl{};
  KelGraphics3D* g = new KelGraphics3D();
  World() {
    FuzzEngine::map_colour_image();
    engine.call(KelGraphics3D_ctor, {guest_addr(g)});
    engine.call(KelGraphics3D_SetViewPort, {guest_addr(g), 0, 0, 640, 384});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World;
  if (size > (1u << 16)) return 0;
  FuzzEngine& e = w->engine;
  e.begin();
  const uint64_t file = e.call(MALLOC_, {size});
  if (file != 0) {
    if (size > 0) std::memcpy(guest_ptr<uint8_t>(file), data, size);
    w->game->battle_anime_pack = file;
    const uint64_t anm = guest_addr(w->anm);
    auto bind = [&](int32_t section, int32_t entry) {
      std::memset(static_cast<void*>(w->anm), 0, sizeof(KelAnmCtrl));
      e.call(KelAnmCtrl_Initialize, {anm});
      e.call(GameClass_SetPlayerModelAnime,
             {guest_addr(w->game), anm, static_cast<uint32_t>(section), static_cast<uint32_t>(entry)});
      if (w->anm->anm_data.data != 0) {
        e.call(KelAnmCtrl_SetAnimeID, {anm, 0});
        e.call(KelAnmCtrl_Draw, {anm, guest_addr(w->g)});
      }
      e.call(KelAnmCtrl_Release, {anm});
    };
    for (int32_t pose = 0; pose < 10; ++pose) bind(0, pose);
    for (int32_t section = 1; section < 4; ++section)
      for (int32_t entry = 0; entry < 2; ++entry) bind(section, entry);
    bind(-1, 0);
  }
  e.end();
  return 0;
}

// The members' and enemies' model file as the player's game files give it,
// in a game allocation of exactly its size: a member's job model read with
// ReadPlayerJobModel (its image served from the pack, the pose from the
// input) and every pose of section 0 and the first entries of further
// sections bound with SetPlayerModelAnime, each bound control drawn. An
// entry outside the file must bind nothing; one that binds must draw
// without reading outside the block.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/draw/model_file.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "runtime/game_object.h"
#include "tests/support/engine_fuzz.h"
#include "tests/support/image_files.h"
#include "tests/support/pack_builder.h"

namespace {

constexpr int32_t kSlot = 11;
constexpr uint8_t kPackKey = 0x42;

struct World {
  FuzzEngine engine;
  App* app = new App{};
  GameClass* game = new GameClass{};
  KelAnmCtrl* anm = new KelAnmCtrl{};
  KelGraphics3D* g = new KelGraphics3D();
  char pack_name[16] = "main.obb";
  World() {
    FuzzEngine::map_colour_image();
    app->game = guest_addr(game);
    game->app = guest_addr(app);
    const uint64_t app_addr = guest_addr(app);
    std::memcpy(guest_image.base + kGameClassPointer, &app_addr, sizeof app_addr);
    const std::string icp = icp_file(1, 6, 3, 8, 4, icp_png(palette_and_indices(8, 4)));
    const Pack p = pack_build({{"chr/job040_05", icp}, {"chr/pose040_05", icp}}, true, 2);
    const std::vector<uint8_t> bytes = p.scrambled(kPackKey);
    engine.write(engine.pack, bytes.data(), bytes.size());
    engine.call(KelGraphics3D_ctor, {guest_addr(g)});
    engine.call(KelGraphics3D_SetViewPort, {guest_addr(g), 0, 0, 640, 384});
    engine.call(KelTextureManager_Create, {gc() + offsetof(GameClass, texture_manager), 512});
  }
  uint64_t gc() const { return guest_addr(game); }
  // The game object's file manager on the pack, as the start-up leaves it.
  void start() {
    engine.call(KelFileManager_Initialize, {gc() + offsetof(GameClass, file_manager)});
    engine.call(KelFileManager_SetFileInfo_ModeOnePack,
                {gc() + offsetof(GameClass, file_manager), guest_addr(pack_name), 1, kPackKey});
  }
  // The slot's image released before the input's memory goes.
  void finish() { engine.call(PaletteCtrlClass_DisposeImage, {gc() + offsetof(GameClass, palette_ctrl), kSlot}); }
  void reset_control() {
    std::memset(static_cast<void*>(anm), 0, sizeof(KelAnmCtrl));
    engine.call(KelAnmCtrl_Initialize, {guest_addr(anm)});
  }
  void draw_and_release() {
    if (anm->anm_data.data != 0) {
      engine.call(KelAnmCtrl_SetAnimeID, {guest_addr(anm), 0});
      engine.call(KelAnmCtrl_Draw, {guest_addr(anm), guest_addr(g)});
    }
    engine.call(KelAnmCtrl_Release, {guest_addr(anm)});
  }
  // ReadPlayerJobModel with standPose in the first stack slot.
  void read_model(bool stand) {
    GuestContext* ctx = engine.ctx;
    ctx->sp -= 16;
    guest_write<uint64_t>(ctx->sp, stand ? 1 : 0);
    engine.call(GameClass_ReadPlayerJobModel,
                {gc(), guest_addr(&game->members[0]), guest_addr(anm), kSlot, 0, 0, 0, 0});
    ctx->sp += 16;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World;
  if (size > (1u << 16)) return 0;
  FuzzEngine& e = w->engine;
  e.begin();
  w->start();
  const uint64_t file = e.call(MALLOC_, {size});
  if (file != 0) {
    if (size > 0) std::memcpy(guest_ptr<uint8_t>(file), data, size);
    w->game->battle_anime_pack = file;
    MEMBER_STATUS& m = w->game->members[0];
    m.model_override = 1;
    m.model_job = 40;
    m.model_variant = 5;
    m.model_pose = size > 0 ? data[size - 1] : 0;
    for (bool stand : {false, true}) {
      w->reset_control();
      w->read_model(stand);
      w->draw_and_release();
    }
    auto bind = [&](int32_t section, int32_t entry) {
      w->reset_control();
      e.call(GameClass_SetPlayerModelAnime,
             {w->gc(), guest_addr(w->anm), static_cast<uint32_t>(section), static_cast<uint32_t>(entry)});
      w->draw_and_release();
    };
    for (int32_t pose = 0; pose < 10; ++pose) bind(0, pose);
    for (int32_t section = 1; section < 4; ++section)
      for (int32_t entry = 0; entry < 2; ++entry) bind(section, entry);
    bind(-1, 0);
  }
  w->finish();
  e.end();
  return 0;
}

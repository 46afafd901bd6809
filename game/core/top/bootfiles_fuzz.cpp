// The boot scene's identification and interface animation files as the
// player's game files give them, read and bound by GameClass::BootSceneInit
// in a zero-filled game object with its file and texture managers; then
// every control of the interface set is advanced, and the sets the game
// indexes are checked to be there with image lists inside their counts.
//
// g_App in the zeroed image leads to the game object.
//
// The input: a flag byte (bit 0: the identification file present, bit 1: the
// animation file present), the identification file's length byte and its
// bytes, then the animation file (the rest).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/top/boot_scene.guest.h"
#include "game/core/top/boot_scene.h"
#include "game/core/top/game_class.h"
#include "game/core/top/top_provider.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "render/gl_context.h"
#include "render/texture_table.h"
#include "support/game_fuzz.h"

namespace {

constexpr uint64_t kBtlPlayerNumWord = 0x45ca60;
int32_t players = 5;

std::string name_of(TopRole role) { return guest_ptr<const char>(top_role(role)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine* engine = [] {
    auto* e = new FuzzEngine;
    FuzzEngine::map_colour_image();
    const uint64_t at = guest_addr(&players);
    std::memcpy(guest_image.base + kBtlPlayerNumWord, &at, 8);
    return e;
  }();
  static auto* fuzz = [] {
    auto* f = new GameFuzz(engine);
    f->make_core_folder();
    return f;
  }();
  GameClass* game = fuzz->game;
  if (size < 2 || size > (1u << 18)) return 0;
  const uint8_t flags = data[0];
  size_t ident_size = data[1];
  data += 2;
  size -= 2;
  if (ident_size > size) ident_size = size;
  const std::vector<uint8_t> ident(data, data + ident_size);
  const std::vector<uint8_t> anm(data + ident_size, data + size);
  engine->put_storage(name_of(TopRole::kBootIdentFile), (flags & 1) != 0 ? &ident : nullptr);
  engine->put_storage(name_of(TopRole::kBootAnimationFile), (flags & 2) != 0 ? &anm : nullptr);

  const uint64_t g = fuzz->begin();
  game->language = 1;
  players = 5;
  engine->call(KelFileManager_Initialize, {g + offsetof(GameClass, file_manager)});
  engine->call(KelTextureManager_Create, {g + offsetof(GameClass, texture_manager), 512});
  engine->call(GameClass_BootSceneInit, {g});

  const bool sibling = (flags & 1) != 0 && ident.size() >= 3 && std::memcmp(ident.data(), "TQE", 3) == 0;
  if (game->game_variant != (sibling ? 1 : 0) || players != (sibling ? 4 : 5)) std::abort();
  if (game->ui_anm_ctrl == 0 || game->ui_anm_data == 0) std::abort();
  const int32_t n = boot_animation_count(game->ui_anm_file, game->ui_anm_file_size);
  const int32_t sets = n > kBootAnimationSets ? n : kBootAnimationSets;
  for (int32_t i = 0; i < sets; ++i) {
    const uint64_t c = game->ui_anm_ctrl + sizeof(KelAnmCtrl) * static_cast<uint64_t>(i);
    const KelAnmCtrl* k = guest_ptr<KelAnmCtrl>(c);
    if (k->image_count != k->anm_data.texture_count) std::abort();
    // Every bound image is a texture-manager entry.
    for (int32_t j = 0; k->image_list != 0 && j < k->image_count; ++j) {
      const uint64_t t = guest_read<uint64_t>(k->image_list + 8ull * static_cast<uint64_t>(j));
      const uint64_t first = game->texture_manager.textures;
      if (t != 0 && (t < first || t >= first + sizeof(KelTexture) * 512)) std::abort();
    }
    engine->call(KelAnmCtrl_Exec, {c});
  }
  engine->call(KelTextureManager_Release, {g + offsetof(GameClass, texture_manager)});
  engine->call(KelFileManager_Release, {g + offsetof(GameClass, file_manager)});
  texture_table_clear();
  gl_ctx_reset_for_tests();
  engine->end();
  return 0;
}

// A map as the player's game files give it: a map pack entry served as the
// story's data pack through its index, and the chip attribute file, loaded
// by FieldClass::LoadMap into a fresh map list, then every cell of the
// first layers asked for its chip and floor and the scroll moved.
//
// g_App in the zeroed image leads to the game object, whose texture manager
// stays across the inputs.
//
// The far background and the layer animation are not built yet: an entry
// that fits has their flags cleared.
//
// The input: a mode byte (bit 0: resume, bit 1: the given position instead
// of the map's start), the entry's length (16-bit little-endian) and its
// bytes, then the attribute file (the rest).
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/core/data/rom_reader.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/field/map_files.h"
#include "game/field/map_load.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/map_scroll.guest.h"
#include "support/engine_fuzz.h"
#include "support/game_data_builder.h"
#include "support/map_builder.h"

namespace {

constexpr int32_t kMap = 1;
constexpr int32_t kCellsAsked = 4096;
constexpr size_t kSystemSize = 320;

struct World {
  FuzzEngine engine;
  App* app = new App{};
  GameClass* game = new GameClass{};
  std::vector<uint8_t> anime_table;
  uint32_t block_sizes[6] = {4, 4, 8, 2, 2, 5};
  World() {
    FuzzEngine::map_colour_image();
    const uint64_t app_addr = guest_addr(app);
    std::memcpy(guest_image.base + kGameClassPointer, &app_addr, sizeof app_addr);
    app->game = guest_addr(game);
    game->app = app_addr;
    const uint64_t sizes = guest_addr(block_sizes);
    std::memcpy(guest_image.base + 0x45cb48, &sizes, sizeof sizes);
    std::memcpy(guest_image.base + 0x73351, "res/r%02d_%02d", 14);
    engine.call(KelTextureManager_Create, {guest_addr(&game->texture_manager), 512});
    anime_table = mapdata::chara_anime_table();
    mkdir((engine.storage + "/core").c_str(), 0700);
    mkdir((engine.storage + "/map").c_str(), 0700);
  }
  uint64_t place(const std::vector<uint8_t>& bytes) {
    const uint64_t p = engine.call(MALLOC_, {std::max<size_t>(bytes.size(), 1)});
    if (p != 0 && !bytes.empty()) std::memcpy(guest_ptr<uint8_t>(p), bytes.data(), bytes.size());
    return p;
  }
  // A field with no map: free charas and images, the player record, the
  // system record with the story's maps 0-9.
  void fresh_field() {
    FieldClass& f = game->field;
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    std::memset(static_cast<void*>(&game->map_buffer), 0, sizeof game->map_buffer);
    std::memset(static_cast<void*>(&game->map_data_index), 0, sizeof game->map_data_index);
    for (FieldChara& c : f.charas) c.event_id = -1;
    for (FieldCharaImage& r : f.chara_images) r.image = -1;
    for (FieldChipImage& c : f.chip_images) c.image = -1;
    for (int k = 0; k < 64; ++k) f.charas[k].slot = k;
    f.player_chara = guest_addr(&f.charas[0]);
    f.view_width = 640.0f;
    f.view_height = 384.0f;
    std::vector<uint8_t> system(kSystemSize, 1);
    system[137] = system[138] = 0;
    system[139] = 0;
    system[140] = 9;
    f.system_data = place(system);
    game->chara_anime_table = place(anime_table);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World;
  if (size < 3 || size > (1u << 18)) return 0;
  const uint8_t mode = data[0];
  const size_t n = std::min<size_t>(data[1] | size_t{data[2]} << 8, size - 3);
  std::vector<uint8_t> entry(data + 3, data + 3 + n);
  const std::vector<uint8_t> attributes(data + 3 + n, data + size);
  MapEntryPlaces places;
  if (map_entry_fits(entry.data(), static_cast<int64_t>(entry.size()), &places)) {
    entry[static_cast<size_t>(places.far)] = 0;
    entry[static_cast<size_t>(places.bg_anime)] = 0;
  }
  FuzzEngine& e = w->engine;
  e.begin();
  e.call(MALLOC_, {1});
  w->fresh_field();
  e.put_storage("core/map00_00.bin", &entry);
  e.put_storage("map/chipattr.bin", &attributes);
  const std::vector<uint8_t> index =
      gamedata::map_index(1, 1, 4, {{{static_cast<uint32_t>(kMap), static_cast<uint32_t>(entry.size())}}});
  const uint64_t g = guest_addr(w->game), field = g + offsetof(GameClass, field);
  e.call(GameClass_InitMapDataInfo, {g, w->place(index), 0});
  e.call(setMemoryListType, {4});
  const bool given = (mode & 2) != 0;
  const uint64_t loaded = e.call(FieldClass_LoadMap, {field, kMap, given ? 0 : uint32_t(-1), mode >> 2 & 7u,
                                                      mode >> 5 & 7u, 1, (mode & 1) != 0 ? 1u : 0u});
  e.call(resetMemoryListType);
  const FieldClass& f = w->game->field;
  if ((loaded & 0xFF) != 0) {
    int asked = 0;
    for (int32_t layer = -1; layer <= std::min(f.layer_count, 5); ++layer)
      for (int32_t y = -1; y <= f.map_height && asked < kCellsAsked; ++y)
        for (int32_t x = -1; x <= f.map_width && asked < kCellsAsked; ++x, ++asked) {
          const uint32_t l = static_cast<uint32_t>(layer), cx = static_cast<uint32_t>(x), cy = static_cast<uint32_t>(y);
          e.call(FieldClass_GetUpdateChipIDOfPosition, {field, l, cx, cy});
          e.call(FieldClass_GetLayerAttributeOfPosition, {field, l, cx, cy});
          e.call(FieldClass_IsChipFlagOfPosition, {field, l, cx, cy});
        }
    for (const FieldChara& c : f.charas)
      if (c.event_id != -1) e.call(FieldClass_GetFloorAttributeOfChara, {field, guest_addr(&c)});
    e.call(FieldClass_MoveScroll, {field});
  }
  // The textures the load touched (chara and chip images) let go.
  e.call(KelTextureManager_InitReferenceWork, {guest_addr(&w->game->texture_manager), 0, 511});
  data_failures_clear();
  e.end();
  return 0;
}

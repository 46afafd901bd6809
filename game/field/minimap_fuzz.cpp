// The minimap on the player's data: fuzzed cells of layer 0, chip minimap
// kinds and the system data buffer's colour, kind and marker bytes (in a
// record of fuzzed length) through FieldClass::LoadMiniMap, MoveMiniMap,
// DrawMiniMap and a marker of every kind byte.
//
// g_App in the zeroed image leads to the game object, made anew for every
// input; its texture manager and the drawing object stay. The input's layout is
// minimap_input.h's.
#include <algorithm>
#include <cstring>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/field/field_class.h"
#include "game/field/map_records.h"
#include "game/field/minimap.guest.h"
#include "game/field/minimap_input.h"
#include "support/game_fuzz.h"

namespace {

using namespace minimap_input;

constexpr uint64_t kSideWord = 0x45cb58;

struct World {
  GameFuzz fuzz{fuzz_engine_on_colour_image()};
  KelGraphics3D* g = new KelGraphics3D();
  int32_t side = 0;
  KelTextureManager textures{};  // made once, put back into every new game object
  World() {
    fuzz.engine->call(KelTextureManager_Create, {guest_addr(&textures), 512});
    const uint64_t side_addr = guest_addr(&side);
    std::memcpy(guest_image.base + kSideWord, &side_addr, sizeof side_addr);
    fuzz.engine->call(KelGraphics3D_ctor, {guest_addr(g)});
    fuzz.engine->call(KelGraphics3D_SetViewPort, {guest_addr(g), 0, 0, 640, 384});
  }
  uint64_t alloc(size_t n) {
    const uint64_t p = fuzz.engine->call(MALLOC_, {std::max<size_t>(n, 1)});
    if (p == 0) std::abort();
    std::memset(guest_ptr<uint8_t>(p), 0, std::max<size_t>(n, 1));
    return p;
  }
  uint64_t field() const { return guest_addr(&fuzz.game->field); }
};

int32_t read_s32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World;
  if (size < kCellsAt || size > (1u << 16)) return 0;
  Header h;
  std::memcpy(&h, data, sizeof h);
  w->fuzz.begin();
  GameClass* game = w->fuzz.game;
  game->texture_manager = w->textures;
  game->graphics = guest_addr(w->g);
  FieldClass& f = game->field;
  for (FieldChara& c : f.charas) c.event_id = -1;
  const int32_t width = h.width % 80, height = h.height % 80;
  f.map_width = width;
  f.map_height = height;
  f.minimap_flag = 1;
  f.minimap_opacity = h.opacity;
  f.mode_steps = h.frame;
  game->minimap_setting = 1;
  w->side = (h.flags & kRightSide) != 0 ? 1 : 0;

  const size_t record = kSystemFrom + size_t{h.record_extra};
  f.system_data = w->alloc(record);
  uint8_t* system = guest_ptr<uint8_t>(f.system_data);
  std::memcpy(system + kSystemFrom, data + sizeof h + 4 * kKinds, std::min<size_t>(kSystemBytes, record - kSystemFrom));
  system[48] = h.frame;

  // Chip rows 0-15 of each page with the input's kinds; other rows null.
  f.chip_table = w->alloc(16);
  for (int page = 0; page < 2; ++page) {
    if (page == 1 && (h.flags & kNoPage1) != 0) continue;
    const uint64_t rows = w->alloc(8 * 256);
    guest_write<uint64_t>(f.chip_table + 8u * page, rows);
    for (int k = 0; k < kKinds; ++k) {
      const uint64_t row = w->alloc(4 * kChipInts);
      guest_write<int32_t>(row + 4 * kChipMinimap, read_s32(data + sizeof h + 4 * k));
      guest_write<uint64_t>(rows + 8u * k, row);
    }
  }
  if ((h.flags & kNoLayers) == 0) {
    f.layer_count = 1;
    f.layers = w->alloc(sizeof(FieldMapLayer));
    FieldMapLayer* layer = guest_ptr<FieldMapLayer>(f.layers);
    layer->has_cells = (h.flags & kNoCells) != 0 ? 0 : 1;
    layer->loop_x = (h.flags & kLoopX) != 0;
    layer->loop_y = (h.flags & kLoopY) != 0;
    const size_t cells = size_t(width) * size_t(height);
    layer->cells = w->alloc(2 * cells);
    const size_t given = std::min(cells, (size - kCellsAt) / 2);
    std::memcpy(guest_ptr<uint8_t>(layer->cells), data + kCellsAt, 2 * given);
  }
  // The player and five followers around the look cell, all marked.
  const int32_t first_follower = record > 295 ? system[295] : 0;
  for (int n = 0; n < 6; ++n) {
    FieldChara& c = f.charas[n];
    c.event_id = n == 0 ? 0 : first_follower + n - 1;
    c.flags = 0xC00 | 0x800;
    c.cell_x = h.look_x + n;
    c.cell_y = h.look_y - n;
  }
  f.player_chara = guest_addr(&f.charas[0]);
  f.look_index = 0;

  const uint64_t g = guest_addr(w->g);
  w->fuzz.engine->call(FieldClass_LoadMiniMap, {w->field()});
  w->fuzz.engine->call(FieldClass_MoveMiniMap, {w->field()});
  w->fuzz.engine->call(FieldClass_DrawMiniMap, {w->field(), g});
  for (int kind = 0; kind < 256; kind += 17)
    w->fuzz.engine->call(FieldClass_DrawMiniMapOfPoint,
                         {w->field(), g, static_cast<uint32_t>(kind), h.look_x, h.look_y, 3, 2});
  // The image's pixel copy lives in the memory lists the input ends with.
  w->fuzz.engine->call(KelTexture_Release, {game->texture_manager.textures + 110 * sizeof(KelTexture)});
  w->fuzz.engine->end();
  return 0;
}

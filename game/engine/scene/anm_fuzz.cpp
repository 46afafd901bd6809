// Binds arbitrary bytes as an animation data blob in a game allocation of
// exactly their size and draws every animation at several times through the
// drawing object into the renderer's frame lists, with its bounding
// rectangle and frame lookup, and every part by both texture-list forms. A
// blob that does not fit its block must bind empty; one that binds must draw
// without reading outside its block.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/anm_data.h"
#include "render/frame_lists.h"
#include "runtime/guest.h"
#include "runtime/image.h"
#include "tests/support/engine_fuzz.h"

namespace {

struct World {
  FuzzEngine engine;
  KelGraphics3D* g = new KelGraphics3D();
  KelTexture texture{};
  World() {
    FuzzEngine::map_colour_image();
    engine.call(KelGraphics3D_ctor, {guest_addr(g)});
    engine.call(KelGraphics3D_SetViewPort, {guest_addr(g), 0, 0, 640, 384});
    texture.texture_name = 1;
    texture.texture_width = texture.texture_height = 64;
    texture.image_width = texture.image_height = 64;
    texture.color = {1, 1, 1, 1};
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  FuzzEngine& e = w.engine;
  GuestContext* ctx = e.ctx;
  if (size > 1 << 16) return 0;
  e.begin();
  const uint64_t block = e.call(MALLOC_, {static_cast<uint32_t>(size)});
  std::memcpy(guest_ptr<uint8_t>(block), data, size);
  KelAnmData d{};
  e.call(KelAnmData_SetData, {guest_addr(&d), block, 0});
  if (d.data != 0) {
    const int32_t textures = d.texture_count > 0 ? d.texture_count : 0;
    std::vector<uint64_t> list(static_cast<size_t>(textures) + 1, guest_addr(&w.texture));
    const int32_t animes = d.anime_count < 64 ? d.anime_count : 64;
    vector3 at{320, 192, 0};
    for (int32_t n = -1; n <= animes; ++n) {
      for (int32_t t : {-1, 0, 1, 7, 100, 40000}) {
        e.call(KelAnmData_Draw, {guest_addr(&d), guest_addr(w.g), guest_addr(list.data()), static_cast<uint32_t>(n),
                                 static_cast<uint32_t>(t), guest_addr(&at), 0, 0x80FF80FFu});
        if (n >= 0 && n < d.anime_count)
          e.call(KelAnmData_GetFrameIndex, {guest_addr(&d), static_cast<uint32_t>(n), static_cast<uint32_t>(t)});
      }
      e.call(KelAnmData_Draw_texture, {guest_addr(&d), guest_addr(w.g), guest_addr(&w.texture),
                                       static_cast<uint32_t>(n), 7, guest_addr(&at), 0, 0xFFFFFFFFu});
      e.call(KelAnmData_GetAnimeRect, {guest_addr(&d), static_cast<uint32_t>(n)});
    }
    // Every part (up to 64) by both list forms; the list holds textureCount
    // entries and one more.
    const int32_t parts = d.part_count < 64 ? d.part_count : 64;
    for (int32_t n = -1; n <= parts; ++n) {
      e.call(KelAnmData_DrawUVData, {guest_addr(&d), guest_addr(w.g), guest_addr(list.data()), static_cast<uint32_t>(n),
                                     guest_addr(&at), 9, 0, 0xFFFFFFFFu});
      e.call(KelAnmData_DrawUVData_texture, {guest_addr(&d), guest_addr(w.g), guest_addr(&w.texture),
                                             static_cast<uint32_t>(n), guest_addr(&at), 18, 1, 0x80808080u});
    }
    if (w.g->stack_depth != 0) {
      std::fprintf(stderr, "anm_fuzz: the matrix stack was left at %d\n", w.g->stack_depth);
      std::abort();
    }
  } else if (d.anime_count != 0 || d.part_count != 0 || d.cell_table != 0) {
    std::fprintf(stderr, "anm_fuzz: an empty binding with tables\n");
    std::abort();
  }
  (void)ctx;
  gl_frame_clear_lists();
  e.end();
  return 0;
}

// Loads arbitrary bytes as an effect data file into an effect control, fills
// every layer's reference slots (a texture, an animation control, a nested
// effect on the same data, a scene object), and evaluates and draws it at
// several times, with and without anchors, a billboard and a preset, through
// the drawing object into the renderer's frame lists (effects with circles
// of more than 4096 segments are evaluated only). The same bytes in a
// game allocation of their size must bind exactly when the file does; a
// blob that binds must evaluate and draw without reading outside it, and
// leave the matrix stack balanced and the blend mode at 1.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "render/frame_lists.h"
#include "runtime/guest.h"
#include "runtime/image.h"
#include "tests/support/engine_fuzz.h"

namespace {

// An animation blob of one animation with one cell on texture 0.
const uint8_t kAnime[] = {
    24, 0, 0, 0, 36, 0, 0, 0, 46, 0, 0, 0, 62,  0,   0,   0,   62, 0, 0, 0, 70, 0, 0, 0,  // header
    1,  0, 0, 0, 1,  0, 1, 0, 0,  0, 0, 0,                                                // info, texture 0
    0,  0, 0, 0, 0,  0, 8, 0, 8,  0,                                                      // part
    1,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,   0,   0,   0,                              // animation
    4,  0, 1, 0, 0,  0, 0, 0,                                                             // frame
    0,  0, 2, 0, 2,  0, 0, 0, 0,  0, 0, 0, 255, 255, 255, 255, 0,  0, 0, 0,               // cell
};

struct World {
  FuzzEngine engine;
  KelGraphics3D* g = new KelGraphics3D();
  KelTexture texture{};
  std::vector<uint8_t> anime_blob;
  World() {
    FuzzEngine::map_colour_image();
    engine.call(KelGraphics3D_ctor, {guest_addr(g)});
    engine.call(KelGraphics3D_SetViewPort, {guest_addr(g), 0, 0, 640, 384});
    texture.texture_name = 1;
    texture.texture_width = texture.texture_height = 64;
    texture.image_width = texture.image_height = 64;
    texture.color = {1, 1, 1, 1};
    anime_blob.assign(64, 0);
    anime_blob.insert(anime_blob.end(), std::begin(kAnime), std::end(kAnime));
  }
};

World& world() {
  static World* w = new World();
  return *w;
}

// Whether some circle layer's content key names a record of more than 4096
// segments: a circle's vertices are bounded only by memory (its own
// allocation and the renderer's frame lists), so such effects are evaluated
// but not drawn. The binding has checked every record a key names.
bool huge_circles(const KelEfcData& d) {
  auto i16 = [](uint64_t at) { return guest_read<int16_t>(at); };
  const uint64_t circles = d.data + static_cast<uint64_t>(static_cast<int64_t>(guest_read<int32_t>(d.data + 4 * 12)));
  for (uint64_t i = 0; i < d.layer_count; ++i) {
    const uint64_t layer = d.layer_table + 16 * i;
    if (guest_read<uint16_t>(layer) != 0 || i16(layer + 2) != 7 || i16(layer + 8) < 1) continue;
    const uint64_t track = d.track_table + 10 * static_cast<uint64_t>(static_cast<int64_t>(i16(layer + 10)));
    for (int16_t k = 0; k < i16(track + 2); ++k) {
      const uint64_t key = d.key_table + 6 * static_cast<uint64_t>(static_cast<int64_t>(i16(track + 4)) + k);
      const uint64_t record = circles + 24 * static_cast<uint64_t>(static_cast<int64_t>(i16(key + 4)));
      if (guest_read<int32_t>(record + 12) > 4096) return true;
    }
  }
  return false;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "efc_fuzz: %s\n", what);
  std::abort();
}

void draw(FuzzEngine& e, KelGraphics3D* g, KelEfcCtrl* c, uint64_t billboard) {
  e.call(KelEfcCtrl_Draw, {guest_addr(c), guest_addr(g), billboard});
  if (g->stack_depth != 0) fail("the matrix stack was left unbalanced");
  if (c->efc_data.data != 0 && g->blend_mode != 1) fail("the blend mode was not left at 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  FuzzEngine& e = w.engine;
  if (size > 1 << 16) return 0;
  e.begin();
  const std::string path = e.storage + "/fuzz.efc";
  e.write(path, data, size);
  static const char kName[] = "fuzz.efc";

  KelEfcCtrl* c = new KelEfcCtrl();
  KelEfcCtrl* nested = new KelEfcCtrl();
  KelAnmCtrl* anime = new KelAnmCtrl();
  KelObjCtrl* object = new KelObjCtrl();
  KelEfcEventCtrl events{};
  for (KelEfcCtrl* x : {c, nested}) e.call(KelEfcCtrl_Initialize, {guest_addr(x)});
  e.call(KelObjCtrl_Initialize, {guest_addr(object)});
  e.call(KelAnmCtrl_Initialize, {guest_addr(anime)});
  e.call(KelAnmCtrl_SetAnimeData, {guest_addr(anime), guest_addr(w.anime_blob.data()) + 64, 0});
  e.call(KelAnmCtrl_SetImageList, {guest_addr(anime), 0, guest_addr(&w.texture)});

  const bool loaded = (e.call(KelEfcCtrl_SetEffectDataForFile, {guest_addr(c), guest_addr(kName), 0}) & 0xff) != 0;
  if (loaded != (c->efc_data.data != 0)) fail("SetEffectDataForFile's result and the binding disagree");
  // The same bytes in a game allocation bind exactly when the file does.
  const uint64_t block = e.call(MALLOC_, {static_cast<uint32_t>(size)});
  std::memcpy(guest_ptr<uint8_t>(block), data, size);
  e.call(KelEfcCtrl_SetEffectData, {guest_addr(nested), block, 0});
  if ((nested->efc_data.data != 0) != loaded) fail("a tracked blob and the same file bound differently");
  if (!loaded && (c->efc_data.layer_count != 0 || c->refs != 0 || c->params != 0)) fail("an empty binding with data");

  if (loaded) {
    e.call(KelEfcCtrl_SetEffectData_data, {guest_addr(nested), guest_addr(&c->efc_data)});
    c->screen_width = 640;
    c->screen_height = 384;
    c->events = guest_addr(&events);
    e.call(KelEfcCtrl_SetBaseObj, {guest_addr(c), guest_addr(object)});
    e.call(KelEfcCtrl_SetTargetObj, {guest_addr(c), guest_addr(object)});
    const uint32_t layers = c->efc_data.layer_count < 64 ? c->efc_data.layer_count : 64;
    for (uint32_t i = 0; i < layers; ++i) {
      e.call(KelEfcCtrl_SetImage, {guest_addr(c), i, guest_addr(&w.texture)});
      e.call(KelEfcCtrl_SetAnmCtrl, {guest_addr(c), i, guest_addr(anime)});
      e.call(KelEfcCtrl_SetEfcCtrl, {guest_addr(c), i, guest_addr(nested)});
      e.call(KelEfcCtrl_SetObjCtrl, {guest_addr(c), i, guest_addr(object)});
    }
    matrix44 billboard{};
    billboard.m[0] = billboard.m[5] = billboard.m[10] = billboard.m[15] = 1;
    const bool drawn = !huge_circles(c->efc_data);
    int round = 0;
    for (float t : {-1.0f, 0.0f, 1.0f, 5.0f, 29.0f, 100.0f, 40000.0f, 3e9f}) {
      c->time = t;
      c->no_anchor = round % 3 == 2;
      c->env_index = round % 2 == 0 ? 0 : -1;
      c->flip = round % 4;
      c->color = round % 5 == 4 ? 0xFFFFFF00u : 0xFF80FFFFu;
      e.call(KelEfcEventCtrl_Initialize, {guest_addr(&events)});
      e.call(KelEfcCtrl_Exec, {guest_addr(c)});
      if (drawn) draw(e, w.g, c, round % 2 == 0 ? 0 : guest_addr(&billboard));
      gl_frame_clear_lists();
      ++round;
    }
    gl_frame_clear_lists();
  }
  for (KelEfcCtrl* x : {c, nested}) e.call(KelEfcCtrl_Release, {guest_addr(x)});
  e.call(KelAnmCtrl_Release, {guest_addr(anime)});
  delete c;
  delete nested;
  delete anime;
  delete object;
  gl_frame_clear_lists();
  e.end();
  return 0;
}

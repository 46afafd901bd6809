// The field's animation and effect resources and an event section as the
// player's game files give them, each in a game allocation of exactly its
// size: input = s32 n, n bytes of the animation resource, then the effect
// resource; the same bytes again as an event section of up to 8 events.
// Every shared control is bound where its entry lies inside, then released;
// the event reader stops at the first event that does not fit. Nothing may
// be read outside the blocks.
#include <cstdint>
#include <cstring>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/field_object.guest.h"
#include "runtime/game_object.h"
#include "tests/support/engine_fuzz.h"

namespace {

constexpr int32_t kEvents = 8;

struct World {
  FuzzEngine engine;
  App* app = new App{};
  GameClass* game = new GameClass{};
  World() {
    FuzzEngine::map_colour_image();
    app->game = guest_addr(game);
    game->app = guest_addr(app);
    const uint64_t app_addr = guest_addr(app);
    std::memcpy(guest_image.base + kGameClassPointer, &app_addr, sizeof app_addr);
  }
  uint64_t field() const { return guest_addr(&game->field); }
  uint64_t place(const uint8_t* data, size_t n) {
    const uint64_t p = engine.call(MALLOC_, {n});
    if (p != 0 && n > 0) std::memcpy(guest_ptr<uint8_t>(p), data, n);
    return p;
  }
  void release_shared() {
    FieldClass& f = game->field;
    for (int32_t i = 0; i < f.shared_anime_count; ++i)
      engine.call(KelAnmCtrl_Release, {f.shared_anime + static_cast<uint64_t>(i) * sizeof(KelAnmCtrl)});
    for (int32_t i = 0; i < f.shared_effect_count; ++i) {
      const uint64_t c = guest_read<uint64_t>(f.shared_effects + 8 * static_cast<uint64_t>(i));
      engine.call(KelEfcCtrl_Release, {c});
      engine.call(FREE_, {c});
    }
    engine.call(FieldClass_InitResourceInfo, {field()});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* w = new World;
  if (size < 4 || size > (1u << 16)) return 0;
  uint32_t n;
  std::memcpy(&n, data, 4);
  if (n > size - 4) return 0;
  FuzzEngine& e = w->engine;
  e.begin();
  const uint8_t* anime = data + 4;
  const uint8_t* effects = anime + n;
  const size_t m = size - 4 - n;
  w->game->field_resource1 = w->place(anime, n);
  w->game->field_resource2 = w->place(effects, m);
  e.call(FieldClass_LoadResource, {w->field()});
  w->release_shared();

  // The whole input as an event section: its count byte, then the events.
  const uint64_t section = w->place(data, size);
  const uint64_t headers = e.call(MALLOC_, {8 * kEvents}), lines = e.call(MALLOC_, {8 * kEvents});
  const uint64_t counts = e.call(MALLOC_, {4 * kEvents});
  for (int32_t i = 0; i < kEvents; ++i) guest_write<uint64_t>(headers + 8 * i, e.call(MALLOC_, {64}));
  const int32_t events = size > 4 ? data[4] % (kEvents + 1) : 0;
  e.call(FieldClass_LoadEventData, {w->field(), section, 5, headers, lines, counts, static_cast<uint32_t>(events)});
  e.end();
  return 0;
}

// The game code's fuzz targets over the engine's (engine_fuzz.h): a
// zero-filled game object that g_App leads to, made anew for every input,
// and the fixed master data set of the game code's data set builder with a
// level table of eight levels, loaded into it by the loaders a target names.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "support/engine_fuzz.h"
#include "support/game_data_builder.h"

// The engine of a game-code target over the colour image, made once.
inline FuzzEngine* fuzz_engine_on_colour_image() {
  static FuzzEngine* engine = [] {
    auto* e = new FuzzEngine;
    FuzzEngine::map_colour_image();
    return e;
  }();
  return engine;
}

// A fuzzer's input read forward, little-endian; the caller checks the size.
struct FuzzBytes {
  const uint8_t* p;
  uint8_t u8() { return *p++; }
  int8_t s8() { return static_cast<int8_t>(u8()); }
  uint16_t u16() {
    const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
    return v;
  }
  int16_t s16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() {
    const uint32_t v = u16();
    return v | static_cast<uint32_t>(u16()) << 16;
  }
};

struct GameFuzz {
  FuzzEngine* engine;
  GameClass* game = new GameClass{};
  App* app = new App{};

  explicit GameFuzz(FuzzEngine* e) : engine(e) {
    std::memset(static_cast<void*>(app), 0, sizeof(App));
    const uint64_t at = guest_addr(app);
    std::memcpy(guest_image.base + kGameClassPointer, &at, 8);
  }
  // The storage folder's core/ folder, which the game's files sit in.
  void make_core_folder() const {
    if (mkdir((engine->storage + "/core").c_str(), 0700) != 0) std::abort();
  }
  // The image's words that point at the flag and variable sizes of the five
  // kinds.
  static void flag_sizes(const uint32_t* flags, const uint32_t* variables) {
    const uint64_t tables[2] = {guest_addr(flags), guest_addr(variables)};
    std::memcpy(guest_image.base + 0x45cb30, &tables[0], 8);
    std::memcpy(guest_image.base + 0x45cb38, &tables[1], 8);
  }
  // An allocation of the game allocator (current memory-list type) holding
  // the bytes.
  uint64_t tracked_copy(const std::vector<uint8_t>& bytes) {
    const uint64_t block = engine->call(MALLOC_, {bytes.size()});
    if (block != 0 && !bytes.empty()) std::memcpy(guest_ptr<uint8_t>(block), bytes.data(), bytes.size());
    return block;
  }
  // The input's start: memory control on, the game object zeroed and linked
  // to the App; its guest address.
  uint64_t begin() {
    engine->begin();
    engine->call(MALLOC_, {1});
    std::memset(static_cast<void*>(game), 0, sizeof(GameClass));
    app->game = guest_addr(game);
    game->app = guest_addr(app);
    return app->game;
  }
  // The master data's tables by the loaders (memory-list type 2), and the
  // level table.
  void load_master_data(std::initializer_list<GuestFn> loaders) {
    static const std::vector<uint8_t> master = gamedata::small_master_data().build().bytes;
    static const std::vector<uint8_t> levels = [] {
      std::vector<gamedata::Level> l;
      for (int i = 0; i < 8; ++i) l.push_back({int16_t(100 + i), int16_t(10 + i), 5, uint32_t(10 * i * (i + 1))});
      return gamedata::level_section(l).bytes;
    }();
    engine->call(setMemoryListType, {2});
    const uint64_t data = tracked_copy(master);
    for (GuestFn loader : loaders) engine->call(loader, {app->game, data});
    game->level_table = tracked_copy(levels);
    engine->call(resetMemoryListType);
  }
};

// The game code's fuzz targets over the engine's set-up: a zero-filled game
// object that g_App leads to through the zeroed image, as the game's code
// reaches it, and the storage folder's core/ folder that the game's files
// sit in.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "runtime/game_object.h"
#include "support/engine_fuzz.h"

struct FuzzGameObject {
  GameClass* game = new GameClass{};
  App* app = new App{};
  explicit FuzzGameObject(const FuzzEngine& engine) {
    std::memset(static_cast<void*>(app), 0, sizeof(App));
    const uint64_t at = guest_addr(app);
    std::memcpy(guest_image.base + kGameClassPointer, &at, 8);
    if (mkdir((engine.storage + "/core").c_str(), 0700) != 0) std::abort();
  }
  // The game object zero-filled again and joined to the App; its address.
  uint64_t reset() {
    std::memset(static_cast<void*>(game), 0, sizeof(GameClass));
    app->game = guest_addr(game);
    game->app = guest_addr(app);
    return app->game;
  }
};

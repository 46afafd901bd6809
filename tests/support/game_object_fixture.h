// The shared fixture of the game code's tests over the game object: the
// engine fixture (synthetic image, context, JNI, folders, renderer), g_App's
// image word pointing at an App, and a zero-filled GameClass that the App
// owns, as the game's code reaches them (g_App->game). Tests that need the
// game object as App::initApp builds it call init_app().
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "runtime/game_object.h"
#include "support/engine_fixture.h"

class GameObjectTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    app_ = std::make_unique<App>();
    std::memset(app_.get(), 0, sizeof(App));
    own_game_ = std::make_unique<GameClass>();
    std::memset(own_game_.get(), 0, sizeof(GameClass));
    image().write(kGameClassPointer, guest_addr(app_.get()));
    app_->game = guest_addr(own_game_.get());
    own_game_->app = guest_addr(app_.get());
  }
  void TearDown() override {
    image().write(kGameClassPointer, uint64_t{0});
    EngineTest::TearDown();
  }

  App& app() { return *app_; }
  uint64_t app_addr() { return guest_addr(app_.get()); }
  // The game object g_App leads to (the fixture's own until init_app).
  GameClass& game() { return *guest_ptr<GameClass>(app_->game); }
  uint64_t game_addr() { return app_->game; }
  // A field's guest address inside the game object.
  template <typename T>
  uint64_t at(const T& field) {
    return guest_addr(&field);
  }

  std::unique_ptr<App> app_;
  std::unique_ptr<GameClass> own_game_;
};

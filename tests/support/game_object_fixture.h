// The shared fixture of the game code's tests over the game object: the
// engine fixture (synthetic image, context, JNI, folders, renderer), g_App's
// image word pointing at an App, and a zero-filled GameClass that the App
// owns, as the game's code reaches them (g_App->game). Tests that need the
// game object as App::initApp builds it (on the real allocator, memory
// control on) call init_app(); the fixture releases it with App::releaseApp,
// which ends the current scene (leave it at 0, 2 or above 4 unless that
// scene's end is built). use_fonts() gives the Java side its stand-in fonts
// (for the App's font); make_graphics() a drawing object on a view.
// GameObjectOver<B> puts the same over another fixture of the engine's tests
// (the drawing fixture's graphics and font).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "game/core/top/app.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "runtime/game_object.h"
#include "support/engine_fixture.h"
#include "support/stand_in_fonts.h"

template <typename Base>
class GameObjectOver : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    app_ = std::make_unique<App>();
    std::memset(app_.get(), 0, sizeof(App));
    own_game_ = std::make_unique<GameClass>();
    std::memset(own_game_.get(), 0, sizeof(GameClass));
    this->image().write(kGameClassPointer, guest_addr(app_.get()));
    app_->game = guest_addr(own_game_.get());
    own_game_->app = guest_addr(app_.get());
  }
  void TearDown() override {
    // The fixture's own game object is not the allocator's to free.
    if (!initialised_) app_->game = 0;
    if (app_->game != 0 || app_->font != 0) this->call(App_releaseApp, {app_addr()});
    if (fonts_) stand_in_fonts_drop();
    this->image().write(kGameClassPointer, uint64_t{0});
    Base::TearDown();
  }

  // App::initApp as MainScene::Initialize runs it; the game object is then
  // the allocator's.
  void init_app() {
    this->call(startMemoryCtrlUse);
    this->call(App_initApp, {app_addr()});
    initialised_ = true;
  }
  void use_fonts() {
    stand_in_fonts_make(this->root_ / "fonts");
    fonts_ = true;
  }
  // A drawing object whose destination is a view of width x height pixels,
  // its viewport the whole view.
  KelGraphics3D& make_graphics(int32_t width, int32_t height) {
    if (!graphics_) {
      graphics_ = std::make_unique<KelGraphics3D>();
      view_ = std::make_unique<KelView>();
      std::memset(static_cast<void*>(view_.get()), 0, sizeof(KelView));
      this->call(KelGraphics3D_ctor, {guest_addr(graphics_.get())});
      graphics_->view = guest_addr(view_.get());
    }
    resize(width, height);
    return *graphics_;
  }
  // make_graphics whose view is also the engine's view (the touch panel
  // GetTouchInfo gives); the drawing object's guest address.
  uint64_t make_view_graphics(int32_t width, int32_t height) {
    make_graphics(width, height);
    graphics_state().view = guest_addr(view_.get());
    return graphics_addr();
  }
  void resize(int32_t width, int32_t height) {
    view_->width = width;
    view_->height = height;
    this->call(KelGraphics3D_SetViewPort,
               {graphics_addr(), 0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
  }
  uint64_t graphics_addr() { return guest_addr(graphics_.get()); }
  // The game allocator as during the game: memory control on and the lists
  // set up (which initMemoryList leaves to the first allocation).
  void start_memory_lists() {
    this->call(startMemoryCtrlUse);
    this->call(initMemoryList);
    this->call(FREE_, {this->call(MALLOC_, {1})});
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
  std::unique_ptr<KelGraphics3D> graphics_;
  std::unique_ptr<KelView> view_;
  bool initialised_ = false, fonts_ = false;
};
using GameObjectTest = GameObjectOver<EngineTest>;

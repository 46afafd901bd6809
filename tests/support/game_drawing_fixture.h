// The game object over the drawing fixture, for the tests of the game code
// that draws text and shapes: g_App's image word pointing at an App that owns
// a zero-filled GameClass whose graphics is the drawing fixture's object (its
// font attached by the tests that draw text); the save and storage folders
// set as the engine view sets them; and the game allocator's memory control
// on with its lists set up, as during the game.
#pragma once

#include <memory>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "runtime/game_object.h"
#include "support/drawing_fixture.h"

class GameDrawingTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    app_ = std::make_unique<App>();  // value-initialised: all zero
    game_ = std::make_unique<GameClass>();
    app_->game = guest_addr(game_.get());
    game_->app = guest_addr(app_.get());
    game_->graphics = self();
    image().write(kGameClassPointer, guest_addr(app_.get()));
    call(SetSaveDirectory);
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(FREE_, {call(MALLOC_, {1})});  // the allocator's first use sets it up
  }
  void TearDown() override {
    image().write(kGameClassPointer, uint64_t{0});
    DrawingTest::TearDown();
  }

  App& app() { return *app_; }
  GameClass& game() { return *game_; }
  uint64_t game_addr() { return guest_addr(game_.get()); }
  template <typename T>
  uint64_t at(const T& field) {
    return guest_addr(&field);
  }
  static const MemoryBlockHeader& header(uint64_t data) {
    return *guest_ptr<MemoryBlockHeader>(data - kMemoryBlockHeaderSize);
  }

  std::unique_ptr<App> app_;
  std::unique_ptr<GameClass> game_;
};

// Interim: an application and a zeroed game object in guest memory, g_App
// pointing at the application, over the drawing fixture.
#pragma once

#include <cstdlib>
#include <cstring>

#include "game/core/top/interim_records.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "support/drawing_fixture.h"

class GameTopTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    app_ = static_cast<App*>(std::calloc(1, sizeof(App)));
    game_ = static_cast<GameClass*>(std::calloc(1, sizeof(GameClass)));
    app_->game = guest_addr(game_);
    game_->app = guest_addr(app_);
    game_->graphics = self();
    image().write<uint64_t>(kAppPointerOffset, guest_addr(app_));
    call(SetSaveDirectory);
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(FREE_, {call(MALLOC_, {1})});  // the allocator's first use sets it up
  }
  void TearDown() override {
    std::free(game_);
    std::free(app_);
    DrawingTest::TearDown();
  }
  uint64_t game() const { return guest_addr(game_); }
  App* app_ = nullptr;
  GameClass* game_ = nullptr;
};

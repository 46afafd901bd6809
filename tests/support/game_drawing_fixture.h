// The game object over the drawing fixture: g_App, its App and a zeroed
// GameClass whose graphics is the drawing fixture's, the save and storage
// folders set as the engine view sets them, and the game allocator's memory
// control on with its lists set up.
#pragma once

#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "support/drawing_fixture.h"
#include "support/game_object_fixture.h"

class GameDrawingTest : public GameObjectOver<DrawingTest> {
 protected:
  void SetUp() override {
    GameObjectOver<DrawingTest>::SetUp();
    game().graphics = self();
    call(SetSaveDirectory);
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(FREE_, {call(MALLOC_, {1})});  // the allocator's first use sets it up
  }
  static const MemoryBlockHeader& header(uint64_t data) {
    return *guest_ptr<MemoryBlockHeader>(data - kMemoryBlockHeaderSize);
  }
};

// The save code's tests: the game object over the engine fixture with the
// save folder set and the game allocator running as during the game, a
// save.bin written from a SaveBuilder, and the file read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/engine/platform/files.guest.h"
#include "host/save_file.h"
#include "support/game_object_fixture.h"
#include "support/save_builder.h"
#include "support/test_files.h"

class SaveFileTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    call(SetSaveDirectory);
    start_memory_lists();
  }

  void write_save(const SaveBuilder& save) { write_file(save_path("save.bin"), save.str()); }
  void write_save(const std::string& bytes) { write_file(save_path("save.bin"), bytes); }
  std::string saved() const { return read_file(save_path("save.bin")); }
  uint8_t saved_byte(size_t at) const { return static_cast<uint8_t>(saved().at(at)); }
  // The cached system block's byte n.
  uint8_t block(size_t n) { return guest_read<uint8_t>(game().system_save + n); }
};

// The data reader's and loaders' tests: the game object fixture with memory
// control on and memory list 2 current (as while the master data loads), and
// files loaded into tracked game allocations as the file manager leaves them.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/data/data_tables.guest.h"
#include "game/core/data/rom_reader.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/tracked_block.h"
#include "support/game_data_builder.h"
#include "support/game_object_fixture.h"

class DataTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    rom_reader_reset_for_tests();
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(MALLOC_, {1});  // the first tracked allocation initialises the lists
    call(setMemoryListType, {2});
  }
  void TearDown() override {
    rom_reader_reset_for_tests();
    GameObjectTest::TearDown();
  }

  // The game object zero-filled again, with the failures recorded so far.
  void fresh_game() {
    std::memset(&game(), 0, sizeof(GameClass));
    game().app = app_addr();
    data_failures_clear();
  }

  // The bytes in a new tracked block of exactly their size.
  uint64_t load(const std::vector<uint8_t>& bytes) {
    const uint64_t block = call(MALLOC_, {bytes.size()});
    EXPECT_NE(block, 0u);
    if (!bytes.empty()) std::memcpy(guest_ptr<uint8_t>(block), bytes.data(), bytes.size());
    return block;
  }
  // A call of a GameClass method on the game object.
  uint64_t method(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    std::vector<uint64_t> x{game_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return call_with(fn, x);
  }
  // The item table of the game's data with these records (other ids below
  // the last: kind 0), loaded as the boot load does.
  void load_items(const std::map<int, gamedata::Record>& records) {
    const gamedata::MasterData m =
        gamedata::MasterDataBuilder()
            .section(gamedata::kItemWord, gamedata::table_section(gamedata::item_table(records)))
            .build();
    ASSERT_EQ(method(GameClass_LoadItemData, {load(m.bytes)}), 1u);
  }
  // The size of the tracked block whose data p is, -1 when none.
  static int64_t tracked_size(uint64_t p) {
    const uint64_t end = tracked_block_end(p);
    return end != 0 ? static_cast<int64_t>(end - p) : -1;
  }
  // The memory-list type of the tracked block whose data p is.
  static int32_t tracked_type(uint64_t p) { return guest_read<MemoryBlockHeader>(p - kMemoryBlockHeaderSize).type; }
  std::string text_at(uint64_t p) const { return p != 0 ? std::string(guest_ptr<const char>(p)) : "(null)"; }
  // The name a state role's pattern gives for (a, b).
  std::string name_of(StateRole role, int a, int b = 0) {
    char name[64];
    std::snprintf(name, sizeof name, text_at(state_role(role)).c_str(), a, b);
    return name;
  }
  // A file of the storage folder (SetStorageDirectory called), its folders made.
  void write_storage(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(storage_path(name).parent_path());
    std::ofstream out(storage_path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

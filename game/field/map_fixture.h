// The map code's tests: the game object's field with a system record (the
// story's map range, the chip animation and chara animation speeds), the
// image tables the event code reads, map entries read through the field's
// readers and chip attribute tables built as LoadMap builds them.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "game/battle/battle_buffers.guest.h"
#include "game/core/data/data_test_fixture.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/field/field_class.h"
#include "game/field/map_files.guest.h"
#include "game/field/map_model.guest.h"
#include "support/map_builder.h"
#include "support/served_images.h"

class MapTest : public DataTest {
 protected:
  static constexpr uint64_t kBlockSizeWord = 0x45cb48, kResourcePattern = 0x73351;
  static constexpr size_t kSystemSize = 320;

  void SetUp() override {
    DataTest::SetUp();
    image().write(kBlockSizeWord, guest_addr(block_sizes_.data()));
    image().write_bytes(kResourcePattern, "res/r%02d_%02d", 14);
    if (with_app()) {
      // App::initApp sets the memory lists up anew: the data fixture's first
      // block goes first.
      memory_lists_reset_for_tests();
      call(SetStorageDirectory);
      init_app();
    }
    prepare_field();
  }
  // Whether the test runs on the game object as App::initApp builds it (its
  // texture and palette managers), the storage folder set.
  virtual bool with_app() const { return false; }
  // The field's system record and its free chip image slots and charas.
  void prepare_field() {
    system_ = call(MALLOC_, {kSystemSize});
    field().system_data = system_;
    set_map_range(0, 99);
    for (FieldChipImage& c : field().chip_images) c.image = -1;
    for (FieldChara& c : field().charas) c.event_id = -1;
    for (FieldCharaImage& r : field().chara_images) r = FieldCharaImage{-1, 0, 0};
  }

  // What LoadMap reads besides the map: the player's record, the chara
  // animation table and the chip attribute file (chip images 2 and 3).
  void prepare_loads() {
    field().player_chara = guest_addr(&field().charas[0]);
    game().chara_anime_table = load(mapdata::chara_anime_table());
    write_storage("map/chipattr.bin", mapdata::attribute_file({{2, attr_block(0x21)}, {3, attr_block(0x31)}}).bytes);
  }
  static mapdata::ChipBlock attr_block(uint32_t pass) {
    mapdata::ChipBlock b;
    b.rows = {{mapdata::chip_word(pass), 0}};
    return b;
  }
  // The story's pack 0 holding the maps (id, entry) in order, with its index.
  void serve(const std::vector<std::pair<int, std::vector<uint8_t>>>& maps) {
    std::vector<gamedata::MapIndexEntry> entries;
    std::vector<uint8_t> pack;
    for (const auto& [id, bytes] : maps) {
      entries.push_back({static_cast<uint32_t>(id), static_cast<uint32_t>(bytes.size())});
      pack.insert(pack.end(), bytes.begin(), bytes.end());
    }
    write_storage(name_of(StateRole::kMapPackFormat, game().story_no, 0), pack);
    method(GameClass_InitMapDataInfo, {load(gamedata::map_index(1, 1, 4, {entries})), 0});
  }

  FieldClass& field() { return game().field; }
  uint64_t field_addr() { return game_addr() + offsetof(GameClass, field); }
  uint64_t on_field(GuestFn fn, std::initializer_list<uint64_t> args = {}, std::initializer_list<float> s = {}) {
    std::vector<uint64_t> x{field_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return call_with(fn, x, std::vector<float>(s));
  }
  int32_t ask(GuestFn fn, std::initializer_list<uint64_t> args = {}, std::initializer_list<float> s = {}) {
    return static_cast<int32_t>(on_field(fn, args, s));
  }
  static uint64_t arg(int32_t v) { return static_cast<uint32_t>(v); }

  uint8_t* system() { return guest_ptr<uint8_t>(system_); }
  void set_map_range(int16_t first, int16_t last) {
    system()[137] = static_cast<uint8_t>(static_cast<uint16_t>(first) >> 8);
    system()[138] = static_cast<uint8_t>(first);
    system()[139] = static_cast<uint8_t>(static_cast<uint16_t>(last) >> 8);
    system()[140] = static_cast<uint8_t>(last);
  }

  // The entry in a tracked block of its size, read by LoadMapInfo.
  uint64_t read_info(const mapdata::Entry& e) {
    const uint64_t block = load(e.bytes);
    EXPECT_EQ(on_field(FieldClass_LoadMapInfo, {block + 4, 0}) & 0xFF, 1u);
    return block;
  }
  mapdata::Entry read_map(const mapdata::Map& m) {
    mapdata::Entry e = mapdata::build(m);
    read_info(e);
    return e;
  }

  // The chip attribute tables of the slots in use, filled from the file.
  void read_attributes(const mapdata::AttributeFile& file) {
    field().chip_table = call(MALLOC_, {16});
    for (int slot = 0; slot < 2; ++slot) {
      if (field().chip_images[slot].image == -1) continue;
      guest_write<uint64_t>(field().chip_table + 8u * slot, call(createArray2D, {4, 256, 11}));
    }
    const uint64_t f = load(file.bytes);
    for (int slot = 0; slot < 2; ++slot)
      if (field().chip_images[slot].image != -1)
        on_field(FieldClass_LoadChipAttribute, {f, arg(slot), arg(field().chip_images[slot].image)});
  }
  // The attribute row of chip (slot, index).
  std::array<int32_t, 11> row(int slot, int index) {
    std::array<int32_t, 11> r{};
    const uint64_t p = on_field(FieldClass_GetChipAttributeInfo_slot, {arg(slot), arg(index)});
    std::memcpy(r.data(), guest_ptr<int32_t>(p), sizeof r);
    return r;
  }

 private:
  std::array<uint32_t, 6> block_sizes_{4, 4, 8, 2, 2, 5};
  uint64_t system_ = 0;
};

// The map code's tests on the game object as App::initApp builds it, with
// images served from the game's pack and their uploads counted.
class MapImagesTest : public ServedImagesOver<MapTest> {
 protected:
  bool with_app() const override { return true; }
  void SetUp() override {
    MapTest::SetUp();
    texture_set_gpu_backend(counting_gpu());
    texture_uploads() = 0;
  }
};

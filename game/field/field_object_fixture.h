// The field object's tests: the data tests' game object with the field's
// system data (the chara defaults, the 3D view's start values and the
// common events' map entry), its animation and effect resources and a story
// map pack holding the common events' entry, as the boot load leaves them.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/data/data_test_fixture.h"
#include "game/core/data/story_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/engine/platform/files.guest.h"
#include "game/field/field_class.h"
#include "support/anm_blob.h"
#include "support/map_builder.h"

class FieldObjectTest : public DataTest {
 protected:
  static constexpr size_t kSystemSize = 320;
  static constexpr uint64_t kMiniMapStart = 0x6f5c8;
  static constexpr int16_t kCommonMap = 7;

  void SetUp() override {
    DataTest::SetUp();
    call(SetStorageDirectory);
    if (with_app()) {
      // App::initApp sets the memory lists up anew.
      memory_lists_reset_for_tests();
      init_app();
    }
    system_ = call(MALLOC_, {kSystemSize});
    game().system_data_source = system_;
    game().field.system_data = system_;  // as Initialize leaves it
    const uint8_t bytes[][2] = {{53, 3},     {65, 4},     {73, 5},     {81, 6},     {89, 7}, {156, 30}, {165, 0x11},
                                {166, 0x22}, {167, 0x33}, {163, 0x12}, {164, 0x34}, {11, 9}, {54, 2}};
    for (const auto& b : bytes) system()[b[0]] = b[1];
    set_be16(141, kCommonMap);
    game().field_table = load(std::vector<uint8_t>(81, 1));
    game().field_resource1 = load(resource_file({}));
    game().field_resource2 = load(resource_file({}));
    image().write(kMiniMapStart, int32_t{70});
    image().write(kMiniMapStart + 4, int32_t{12});
    common_events({});
  }
  // Whether the test runs on the game object as App::initApp builds it (its
  // texture and palette managers).
  virtual bool with_app() const { return false; }
  void TearDown() override {
    std::filesystem::remove_all(storage_path("core"));
    DataTest::TearDown();
  }

  FieldClass& field() { return game().field; }
  uint64_t field_addr() { return game_addr() + offsetof(GameClass, field); }
  uint64_t on_field(GuestFn fn, std::initializer_list<uint64_t> args = {}) {
    std::vector<uint64_t> x{field_addr()};
    x.insert(x.end(), args.begin(), args.end());
    return call_with(fn, x);
  }
  uint8_t* system() { return guest_ptr<uint8_t>(system_); }
  void set_be16(size_t at, int16_t v) {
    system()[at] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
    system()[at + 1] = static_cast<uint8_t>(v);
  }

  // A resource file: the count, count + 1 offsets (little-endian), then the
  // blobs; offsets as given, or each blob's place with the end after the last.
  struct Resource {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> at;  // each blob's offset
  };
  static Resource resource(const std::vector<std::vector<uint8_t>>& blobs, int32_t stored_count = -1) {
    Resource r;
    const size_t n = blobs.size();
    size_t p = 4 + 4 * (n + 1);
    std::vector<uint32_t> offsets;
    for (const auto& b : blobs) {
      r.at.push_back(static_cast<uint32_t>(p));
      offsets.push_back(static_cast<uint32_t>(p));
      p += b.size();
    }
    offsets.push_back(static_cast<uint32_t>(p));
    put32(r.bytes, stored_count >= 0 ? static_cast<uint32_t>(stored_count) : static_cast<uint32_t>(n));
    for (uint32_t o : offsets) put32(r.bytes, o);
    for (const auto& b : blobs) r.bytes.insert(r.bytes.end(), b.begin(), b.end());
    return r;
  }
  static std::vector<uint8_t> resource_file(const std::vector<std::vector<uint8_t>>& blobs) {
    return resource(blobs).bytes;
  }
  static void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
  }
  static void set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }

  // The common events' map entry in story part 0's pack 0 and the map index.
  void common_events(const std::vector<uint8_t>& entry) {
    const std::vector<uint8_t> index =
        gamedata::map_index(1, 2, 4, {{{static_cast<uint32_t>(kCommonMap), static_cast<uint32_t>(entry.size())}}});
    method(GameClass_InitMapDataInfo, {load(index), 0});
    write_storage(name_of(StateRole::kMapPackFormat, 0, 0), entry);
  }

  // A small animation blob of one animation with one frame.
  static std::vector<uint8_t> anime_blob() {
    anm_test::Anime a;
    a.frames.push_back({4, {{0, 1, 2}}});
    return anm_test::build({0}, {{0, 0, 0, 8, 8}}, {a}).bytes;
  }

  uint64_t system_ = 0;
};

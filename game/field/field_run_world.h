// The fixture game's field set up in process, without a test framework: the
// field twin's tests and the field-frame benchmark both stand on it. Over a
// game object whose App is initialised (texture and palette managers) and
// whose storage folder is set, it puts the fixture's system record, chara
// animation table, chip attribute file, the image tables the event code
// reads and the story's map pack; then the chip sheets' and charas' images,
// the screen primitives and the 2-D view of a frame.
//
// A host gives: call(fn, {args}) (x0 afterwards), image() (the synthetic
// image), game() (the GameClass), load(bytes) (a tracked block holding
// them) and write_storage(name, bytes) (a file of the storage folder).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/core/data/story_data.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/field/field_class.h"
#include "game/field/field_flags_fixture.h"
#include "support/field_image.h"
#include "support/game_data_builder.h"
#include "support/image_files.h"
#include "support/map_builder.h"

namespace field_run {

// The chip sheets' first texture number.
constexpr int kChipTexture = 108;
// The fixture field's maps by id: maps 1 and 2, the common events.
inline std::vector<std::pair<int, std::vector<uint8_t>>> fixture_maps() {
  namespace fx = mapdata::fixture;
  return {{fx::kMap1, mapdata::build(fx::map1()).bytes},
          {fx::kMap2, mapdata::build(fx::map2()).bytes},
          {fx::kCommonMap, mapdata::build(fx::fixture_common_events()).bytes}};
}

class World {
 public:
  // The data of the fixture field into the game object (whose system record
  // lies at `system`, 320 bytes) and its storage folder, with the story's
  // pack 0 holding `maps` (id, entry) in order.
  template <typename Host>
  void install(Host& h, uint8_t* system, const std::vector<std::pair<int, std::vector<uint8_t>>>& maps) {
    namespace fx = mapdata::fixture;
    const std::vector<uint8_t> record = fx::system_record();
    std::memcpy(system, record.data(), record.size());
    FieldClass& f = h.game().field;
    f.player_chara = guest_addr(&f.charas[0]);
    h.game().chara_anime_table = h.load(mapdata::chara_anime_table());
    h.write_storage("map/chipattr.bin", fx::attribute_file().bytes);
    tables_.install(h.image());
    references_.install(h.image());
    write_field_flag_tables(h.image(), flag_sizes_, variable_sizes_);
    serve(h, maps);
  }
  // The story's pack 0 and its index.
  template <typename Host>
  static void serve(Host& h, const std::vector<std::pair<int, std::vector<uint8_t>>>& maps) {
    std::vector<gamedata::MapIndexEntry> entries;
    std::vector<uint8_t> pack;
    for (const auto& [id, bytes] : maps) {
      entries.push_back({static_cast<uint32_t>(id), static_cast<uint32_t>(bytes.size())});
      pack.insert(pack.end(), bytes.begin(), bytes.end());
    }
    char name[64];
    std::snprintf(name, sizeof name, guest_ptr<const char>(state_role(StateRole::kMapPackFormat)), h.game().story_no,
                  0);
    h.write_storage(name, pack);
    h.call(GameClass_InitMapDataInfo, {guest_addr(&h.game()), h.load(gamedata::map_index(1, 1, 4, {entries})), 0});
  }
  // Before LoadMap: the chip sheets and the charas' images as the storage
  // folder holds them.
  template <typename Host>
  static void serve_images(Host& h) {
    namespace fx = mapdata::fixture;
    for (int sheet = 0; sheet < 2; ++sheet)
      file(h, "map/chip00" + std::to_string(sheet), icp_file(1, 512, 512, 512, 512, icp_png(fx::sheet_stream(sheet))));
    const std::pair<int, std::array<uint8_t, 3>> charas[] = {{fx::kLeaderImage, fx::kLeaderColour},
                                                             {fx::kWalkerImage, fx::kWalkerColour},
                                                             {fx::kStanderImage, fx::kStanderColour}};
    for (const auto& [image, colour] : charas)
      file(h, "chr/job00" + std::to_string(image) + "_00",
           icp_file(1, 32, 32, 32, 32, icp_png(fx::chara_stream(colour))));
  }
  // The screen primitives the field draws with (built once).
  template <typename Host>
  void make_primitives(Host& h) {
    primitives_.assign(8, KelPrimitive{});
    for (KelPrimitive& p : primitives_) h.call(KelPrimitive_Init, {guest_addr(&p), 4, 1, 3276});
  }
  template <typename Host>
  void release_primitives(Host& h) {
    for (KelPrimitive& p : primitives_) h.call(KelPrimitive_Release, {guest_addr(&p)});
    h.game().field.primitives = 0;
  }
  // After LoadMap: the primitives and the 2-D view of 640 x 384 units; the
  // chip sheets' GL names.
  template <typename Host>
  std::vector<int32_t> prepare_draw(Host& h) {
    FieldClass& f = h.game().field;
    f.primitives = guest_addr(primitives_.data());
    f.view_width = 640;
    f.view_height = 384;
    f.scale_2d = 1;
    f.view_scale = vector3{1, 1, 1};
    std::vector<int32_t> sheets;
    for (int k = 0; k < 2; ++k)
      sheets.push_back(static_cast<int32_t>(
          guest_ptr<KelTexture>(h.call(GetTexture, {static_cast<uint64_t>(kChipTexture + k)}))->texture_name));
    return sheets;
  }

 private:
  template <typename Host>
  static void file(Host& h, const std::string& name, const std::string& bytes) {
    h.write_storage(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }

  fieldimage::FieldImage tables_;
  fieldimage::ReferenceImage references_;
  // The fixture library's flag and variable counts.
  uint32_t flag_sizes_[5] = {4, 4, 4, 4, 1}, variable_sizes_[5] = {16, 16, 16, 16, 8};
  std::vector<KelPrimitive> primitives_;
};

}  // namespace field_run

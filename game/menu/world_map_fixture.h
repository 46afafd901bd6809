// The world-map screen's tests: the menu fixture with the system messages
// the screen captions with ("m<n>"), the library data it reads (the zoom and
// target defaults, the list's rectangle and values, the image name format,
// the vehicle icons), a system data record with the place colours and the
// vehicle bytes, the field's flag tables, a map of 20 x 10 cells with the
// test's events read by the field's own loader and their names as story
// messages, the player chara, and the map image served from the game's pack
// as an ICP file of the test's pixel size, loaded by the screen itself into
// texture slot 11.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "game/core/top/game_accessors.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture.h"
#include "game/field/field_class.h"
#include "game/field/field_events_fixture.h"
#include "game/field/field_flags_fixture.h"
#include "game/menu/menu_class.h"
#include "game/menu/world_map.guest.h"
#include "game/menu/world_map.h"
#include "game/ui/menu_item.h"
#include "support/map_builder.h"
#include "support/menu_fixture.h"
#include "support/served_images.h"

namespace world_map_test {

inline constexpr int32_t kCellsW = 20, kCellsH = 10;
inline constexpr int32_t kImageW = 420, kImageH = 216;  // 20 pixels a cell across, 18 down
inline constexpr float kListX = 392, kListY = 52, kListW = 212, kListH = 284;
inline constexpr float kRowHeight = 44;
inline constexpr int32_t kFlagBase = 10, kEventBase = 40;
inline constexpr int32_t kVehicleIcon[3] = {0, 170, 171};
inline constexpr char kImageName[] = "wmap00.icp";

// A place event: a fixed event at a cell with a place kind, a name message
// and an order.
inline mapdata::Event place(int16_t id, uint8_t x, uint8_t y, uint8_t kind, int16_t name, uint16_t order) {
  mapdata::Event e = mapdata::fixed_event(id, x, y);
  e.header[4] = 2;
  e.header[5] = 3;
  e.header[47] = kind;
  e.header[48] = static_cast<uint8_t>(static_cast<uint16_t>(name) >> 8);
  e.header[49] = static_cast<uint8_t>(name);
  e.header[50] = static_cast<uint8_t>(order >> 8);
  e.header[51] = static_cast<uint8_t>(order);
  return e;
}
// The same event hidden: its item condition (item 0, never held) fails.
inline mapdata::Event hidden(mapdata::Event e) {
  e.header[12] = 1;
  return e;
}

class WorldMapTest : public ServedImagesOver<MenuTest> {
 protected:
  void SetUp() override {
    ServedImagesOver<MenuTest>::SetUp();
    // Texture slots 0-32, the kit's entries 1-3 kept.
    textures_.resize(33);
    list_ = {guest_addr(&textures_[1]), guest_addr(&textures_[2])};
    gc()->texture_manager.textures = guest_addr(textures_.data());
    gc()->texture_manager.texture_count = 33;
    for (int k = 4; k < 33; ++k) {
      textures_[k].index = k;
      textures_[k].owner = guest_addr(&gc()->texture_manager);
    }
    use_distinct_layout();
    std::vector<std::string> texts;
    for (int n = 0; n < 500; ++n) texts.push_back("m" + std::to_string(n));
    use_messages(texts);
    party({0, 1, 2, 3});
    gc()->scene = -1;
    image().write<float>(0x6f830, 1.0f);
    image().write<float>(0x6f834, 1.0f);
    image().write<float>(0x6f838, 0.0f);
    image().write<float>(0x6f83c, 0.0f);
    const float rect[4] = {kListX, kListY, kListW, kListH}, values[4] = {kListW, kRowHeight, 12.0f, 22.0f};
    for (int k = 0; k < 4; ++k) {
      image().write<float>(0x6fa40 + 4 * k, rect[k]);
      image().write<float>(0x6f940 + 4 * k, values[k]);
    }
    image().write_bytes(0x72a16, "wmap%d%d.icp", 13);
    for (int v = 0; v < 3; ++v) image().write<int32_t>(0x31a0a0 + 4 * v, kVehicleIcon[v]);
    write_field_flag_tables(image(), flag_sizes_, variable_sizes_);
    system_.assign(512, 0);
    colour(2, 250, 20, 30);
    colour(3, 40, 60, 240);
    system_[294] = kFlagBase;
    system_[295] = kEventBase;
    field().system_data = guest_addr(system_.data());
    field().map_width = kCellsW;
    field().map_height = kCellsH;
    for (FieldChara& c : field().charas) c.event_id = -1;
    player(3, 4);
    serve({kImageName}, kImageW, kImageH);
  }
  void TearDown() override {
    hook_action() = nullptr;
    guest_hook_install(GuestHook::kEnhLayout, nullptr);
    field().system_data = 0;
    field().player_chara = 0;
    ServedImagesOver<MenuTest>::TearDown();
  }

  FieldClass& field() { return gc()->field; }
  uint64_t field_addr() { return guest_addr(&gc()->field); }
  void colour(int kind, uint8_t r, uint8_t g, uint8_t b) {
    system_[191 + 3 * kind] = r;
    system_[192 + 3 * kind] = g;
    system_[193 + 3 * kind] = b;
  }
  // The player chara (record 0) at a cell.
  void player(int32_t x, int32_t y) {
    FieldChara& c = field().charas[0];
    c.event_id = 0;
    c.cell_x = x;
    c.cell_y = y;
    field().player_chara = guest_addr(&c);
  }
  // Vehicle v (1 or 2) as chara record v at a cell: shown on the map, its
  // flag set and its chara shown, unless the test says otherwise.
  void vehicle(int v, int32_t x, int32_t y, bool on_map = true, bool flag = true, bool shown = true) {
    system_[296 + v] = on_map ? 1 : 0;
    const int32_t f = kFlagBase + v;
    if (flag)
      field().flags_f1[f / 32] |= 1u << (f % 32);
    else
      field().flags_f1[f / 32] &= ~(1u << (f % 32));
    FieldChara& c = field().charas[v];
    c.event_id = kEventBase + v;
    c.cell_x = x;
    c.cell_y = y;
    c.flags = shown ? 0xC00u : 0x400u;  // both visibility bits, or one
  }

  // The map's events (then no common events) and the story messages
  // "s<n>" for n below 64.
  void events(const std::vector<mapdata::Event>& list) {
    field_test::load_field_events([this](GuestFn fn, const std::vector<uint64_t>& x) { return call_with(fn, x); },
                                  field_addr(), list, {});
    story_.clear();
    const uint64_t table = call(MALLOC_, {8 * 64});
    for (int n = 0; n < 64; ++n)
      guest_write<uint64_t>(table + 8ull * n, guest_addr(story_.emplace_back("s" + std::to_string(n)).c_str()));
    field().message_texts = table;
  }

  // The menu opened on the world map and active.
  void open() {
    open_menu(kMenuWorldMap);
    menu().state = 1;
  }
  const WorldMapPlace& place_record(int j) { return guest_ptr<WorldMapPlace>(menu().world_map_places)[j]; }
  JobsMenuListControl& list() { return *guest_ptr<JobsMenuListControl>(menu().world_map_list); }
  MenuItem& list_item() { return *guest_ptr<MenuItem>(menu().world_map_list); }
  // The place index and text of each row.
  std::vector<std::pair<int32_t, std::string>> rows() {
    std::vector<std::pair<int32_t, std::string>> out;
    for (int r = 0; r < list().item_count; ++r) {
      const JobsMenuListItem& e = guest_ptr<JobsMenuListItem>(list().items)[r];
      out.push_back({e.user_value, e.message != 0 ? guest_ptr<const char>(e.message) : ""});
    }
    return out;
  }
  KelTexture& map_image() { return textures_[11]; }

  // A touch event of touch slot n.
  void touch(int32_t action, int32_t n, float x, float y) {
    call(KelTouchPanel_SetData, {panel_addr(), w(action), w(n)}, {x, y});
  }
  // Row r of the place list chosen: a tap selects it, a second one decides.
  void choose_row(int r) {
    const float x = kListX + 100.0f, y = kListY + kRowHeight * static_cast<float>(r) + 22.0f;
    for (int k = 0; k < 2; ++k) {
      menu_touch(kTouchDown, x, y);
      menu_touch(kTouchUp, x, y);
    }
  }

  // The screen point of a cell at the current zoom and position, in doubles.
  double cell_x(int32_t cx) {
    return (18.0 + cx * (kImageW - 36.0) / kCellsW) * menu().world_map_zoom.x * 384.0 / kImageW +
           menu().world_map_pos.x;
  }
  double cell_y(int32_t cy) {
    return (18.0 + cy * (kImageH - 36.0) / kCellsH) * menu().world_map_zoom.y * 384.0 / kImageH +
           menu().world_map_pos.y;
  }

  std::vector<uint8_t> system_;
  std::deque<std::string> story_;
  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {100, 32, 80, 24, 8};
};

}  // namespace world_map_test

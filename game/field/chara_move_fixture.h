// The moving-chara tests: a map read through the field's readers from a
// picture of its cells (one character per chip kind), the chip attribute
// rows of those kinds, the chara bytes of the system record, every chara
// record free with record 0 the player, event headers, and the guest's
// draws answered from a queue when a test gives one.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/field/chara_action.guest.h"
#include "game/field/chara_commands.guest.h"
#include "game/field/chara_maths.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara_command.guest.h"
#include "game/field/field_chara_fixture.h"
#include "game/field/map_fixture.h"
#include "support/anm_blob.h"

namespace field_test {

// Floor attribute bits.
constexpr uint32_t kBlock = 0x1, kFree = 0x2, kToLayer0 = 0x4, kToLayer1 = 0x8, kPlayerOnly = 0x200;
constexpr uint32_t kHiddenFloor = 0x40, kWadingFloor = 0x100, kCounterFloor = 0x20;
constexpr uint32_t kSolidShownActive = kCharaFlagSolid | kCharaFlagShown | kCharaFlagActive;

// The chip kinds of a map picture: its character, pass bits and floor.
struct ChipKind {
  char c;
  uint32_t pass, floor;
};
constexpr ChipKind kChipKinds[] = {
    {'.', 15, 0},                       // open
    {'#', 15, kBlock},                  // a blocking floor
    {'>', 0b0111, 0},                   // its right edge is closed
    {'F', 0, kFree},                    // no open edge, a free floor
    {'P', 15, kPlayerOnly},             // the player only
    {'w', 0, 0},                        // no open edge
    {'L', 15, kToLayer0 | kToLayer1},   // stairs to layer 0 (winning over 1)
    {'1', 15, kToLayer1},               // stairs to layer 1
    {'~', 15, kWadingFloor},            // shallow water
    {'h', 15, kHiddenFloor},            // charas on it are not drawn
    {'C', 15, kBlock | kCounterFloor},  // a counter: events beyond it are selected across it
};
inline uint16_t chip_of(char c) {
  for (size_t k = 0; k < std::size(kChipKinds); ++k)
    if (kChipKinds[k].c == c) return static_cast<uint16_t>(k + 1);
  return 1;
}

class CharaMoveTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    fill_chara_system(system());
    free_charas(field());
    draws_.install();
  }
  void TearDown() override {
    draws_.remove();
    MapTest::TearDown();
  }

  // A map whose layers are pictures of rows (all of one size); loop bits
  // per layer.
  void build_map(const std::vector<std::vector<std::string>>& layers, std::vector<bool> loops = {}) {
    mapdata::Map m;
    m.height = static_cast<int16_t>(layers[0].size());
    m.width = static_cast<int16_t>(layers[0][0].size());
    for (size_t i = 0; i < layers.size(); ++i) {
      mapdata::Layer l;
      for (const std::string& row : layers[i])
        for (char c : row) l.chips.push_back(chip_of(c));
      l.loop_x = l.loop_y = i < loops.size() && loops[i];
      m.layers.push_back(l);
    }
    read_map(m);
    field().chip_images[0].image = 0;
    mapdata::ChipBlock block;
    block.rows.assign(std::size(kChipKinds) + 1, mapdata::ChipRow{mapdata::chip_word(15), 0});
    for (size_t k = 0; k < std::size(kChipKinds); ++k)
      block.rows[k + 1] = {mapdata::chip_word(kChipKinds[k].pass), kChipKinds[k].floor};
    read_attributes(mapdata::attribute_file({{0, block}}));
  }

  FieldChara& chara(int n) { return field().charas[n]; }
  uint64_t chara_addr(int n) { return guest_addr(&field().charas[n]); }
  int32_t* command_list(int n) { return field().chara_commands[n]; }

  // Record n standing on a cell, with the flags, event id 100 + n.
  FieldChara& place(int n, int32_t x, int32_t y, uint32_t flags = kSolidShownActive, int32_t layer = 0,
                    int32_t dir = 1) {
    FieldChara& c = chara(n);
    c.event_id = n == 0 ? SystemBytes::kPlayerEventId : 100 + n;
    c.flags = flags;
    c.speed_code = c.default_speed_code = c.base_speed_code = SystemBytes::kDefaultSpeed;
    c.frequency_code = c.default_frequency_code = SystemBytes::kDefaultFrequency;
    c.alpha_level = SystemBytes::kDefaultAlpha;
    on_field(FieldClass_SetCharaPosition, {chara_addr(n), arg(layer), arg(x), arg(y), arg(dir)});
    return c;
  }
  int32_t on_chara(GuestFn fn, int n, std::initializer_list<uint64_t> args = {}) {
    std::vector<uint64_t> x{field_addr(), chara_addr(n)};
    x.insert(x.end(), args.begin(), args.end());
    return static_cast<int32_t>(call_with(fn, x, {}));
  }
  void command(int n, int32_t code) { on_chara(FieldClass_SetCharaCommand, n, {arg(code), 0}); }
  void set_list(int n, std::initializer_list<int32_t> codes, int32_t cursor = 0) {
    int32_t k = 0;
    for (int32_t code : codes) command_list(n)[k++] = code;
    chara(n).command_cursor = cursor;
    chara(n).command_count = k;
  }

  // The map's events: 64-byte header rows (the first 63 bytes given).
  void set_events(const std::vector<mapdata::Event>& events) {
    rows_.assign(events.size(), {});
    pointers_.assign(events.size(), 0);
    for (size_t i = 0; i < events.size(); ++i) {
      std::copy(events[i].header.begin(), events[i].header.end(), rows_[i].begin());
      pointers_[i] = guest_addr(rows_[i].data());
    }
    field().event_headers = guest_addr(pointers_.data());
    field().event_count = static_cast<int32_t>(events.size());
  }

  void next_draws(std::initializer_list<uint32_t> v) { draws_.next(v); }

  // Chara n's control draws its image (32 x 32 texels of a texture with a
  // GL name) centred on its point; its animation rect is rw x rh.
  void figure(int n, int16_t rw = 32, int16_t rh = 32) {
    tex_ = KelTexture{};
    tex_.texture_name = kFigureTexture;
    tex_.image_width = tex_.texture_width = 32;
    tex_.image_height = tex_.texture_height = 32;
    images_ = guest_addr(&tex_);
    KelAnmCtrl& a = field().chara_anime[n];
    a.visible = true;
    a.draw_mode = kAnmDrawImage;
    a.image_list = guest_addr(&images_);
    a.image_count = 1;
    a.image_rect = Rectf{0, 0, 32, 32};
    a.scale = a.scale2 = vector3{1, 1, 1};
    blob_ = anm_test::build({0}, {{0, 0, 0, rw, rh}}, {anm_test::Anime{{{1, {{0, 0, 0}}}}, {}}});
    call(KelAnmData_SetData, {guest_addr(&a.anm_data), guest_addr(blob_.bytes.data()), 0});
    a.anime_id = 0;
  }

  static constexpr uint32_t kFigureTexture = 77;
  KelTexture tex_{};
  uint64_t images_ = 0;
  anm_test::Blob blob_;

 private:
  DrawQueue draws_;
  std::vector<std::array<uint8_t, 64>> rows_;
  std::vector<uint64_t> pointers_;
};

}  // namespace field_test

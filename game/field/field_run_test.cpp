// The fixture game's field in process, on the data set its end-to-end runs
// play (the map builder's fixture: maps 1 and 2, the attribute file, the
// system record): the maps entered by LoadMap, the walls and the counter
// that stop a step, the free cell, the animated chip's frames, the event
// charas where the map puts them, and the attribute file's bad forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/field/chara_action.guest.h"
#include "game/field/chara_commands.guest.h"
#include "game/field/chara_pass.guest.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_conditions.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara_command.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_flags_fixture.h"
#include "game/field/field_map_draw.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_party.guest.h"
#include "game/field/field_provider.h"
#include "game/field/field_run_world.h"
#include "game/field/field_save.guest.h"
#include "game/field/map_fixture.h"
#include "game/field/map_load.guest.h"
#include "game/field/map_model.guest.h"
#include "game/field/map_scroll.guest.h"
#include "host/save_file.h"
#include "render/frame_lists.h"
#include "render/gl_enums.h"
#include "render/map_layers.h"
#include "support/field_image.h"
#include "support/image_files.h"

namespace {

namespace fx = mapdata::fixture;

class FieldRunTest : public MapTest {
  friend class field_run::World;

 protected:
  bool with_app() const override { return true; }
  void SetUp() override {
    MapTest::SetUp();
    world_.install(*this, system(), field_run::fixture_maps());
  }
  void attributes(const std::vector<uint8_t>& file) { write_storage("map/chipattr.bin", file); }
  bool load_map(int32_t map, int32_t layer = -1, int32_t x = 0, int32_t y = 0, int32_t dir = 0) {
    return (on_field(FieldClass_LoadMap, {arg(map), arg(layer), arg(x), arg(y), arg(dir), 0}) & 0xFF) != 0;
  }
  FieldChara& player() { return *guest_ptr<FieldChara>(field().player_chara); }
  const FieldChara* chara_of_event(int16_t id) {
    for (const FieldChara& c : field().charas)
      if (c.event_id == id) return &c;
    return nullptr;
  }
  // The control's pass flags of the player standing on (x, y), the four
  // directions tested: bits 0-3 tested, bits 4-7 not free.
  uint32_t control_flags(int32_t x, int32_t y) {
    player().cell_x = x;
    player().cell_y = y;
    player().flags |= kCharaFlagSolid | kCharaFlagShown | kCharaFlagActive;
    return static_cast<uint32_t>(ask(FieldClass_GetPassFlagsOfControl, {field().player_chara, 15}));
  }
  field_run::World world_;
  int32_t chip(int32_t layer, int32_t x, int32_t y) {
    return ask(FieldClass_GetUpdateChipIDOfPosition, {arg(layer), arg(x), arg(y)});
  }
  // CheckMovePass for the player standing on (x, y) stepping by (dx, dy).
  int32_t pass(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    player().flags |= kCharaFlagSolid | kCharaFlagShown | kCharaFlagActive;
    return ask(FieldClass_CheckMovePass, {field().player_chara, 0, arg(x), arg(y), arg(dx), arg(dy)});
  }
};

// New Game's entry: map 1 at its own start, the player on (6, 12) facing
// right, both layers, the charas of both events on their cells.
TEST_F(FieldRunTest, Map1AtItsStart) {
  ASSERT_TRUE(load_map(fx::kMap1));
  const FieldClass& f = field();
  EXPECT_EQ(f.map_width, fx::kMapW);
  EXPECT_EQ(f.map_height, fx::kMapH);
  EXPECT_EQ(f.layer_count, 2);
  EXPECT_EQ(player().layer, 0);
  EXPECT_EQ(player().cell_x, fx::kStartX);
  EXPECT_EQ(player().cell_y, fx::kStartY);
  EXPECT_EQ(player().mapped_dir, 3);
  EXPECT_EQ(f.map_name_flag, 1) << "the banner is due";
  EXPECT_EQ(chip(0, fx::kWallX, 8), fx::kWall);
  EXPECT_EQ(chip(0, fx::kStartX, fx::kStartY), fx::kFloor);
  EXPECT_EQ(chip(1, fx::kRoofLeft, fx::kRoofY), fx::kRoof);
  EXPECT_EQ(chip(1, fx::kWallX, 8), fx::kWallTop);
  EXPECT_EQ(chip(1, fx::kStartX, fx::kStartY), 0) << "nothing above the floor";
  const FieldChara* walker = chara_of_event(fx::kWalkerId);
  const FieldChara* stander = chara_of_event(fx::kStanderId);
  ASSERT_NE(walker, nullptr);
  ASSERT_NE(stander, nullptr);
  EXPECT_EQ(walker->cell_x, fx::kWalkerX);
  EXPECT_EQ(walker->cell_y, fx::kWalkerY);
  EXPECT_EQ(walker->move_type, 2) << "random inside its rectangle";
  EXPECT_EQ(stander->cell_x, fx::kStanderX);
  EXPECT_EQ(stander->cell_y, fx::kStanderY);
  EXPECT_EQ(stander->move_type, 0);
  EXPECT_NE(walker->image_slot, stander->image_slot) << "two images";
}

// The walls stop a step (from either side), the counter too; the free cell
// lets the player on and off it whatever its chip says.
TEST_F(FieldRunTest, WallsCounterAndTheFreeCell) {
  ASSERT_TRUE(load_map(fx::kMap1));
  struct Case {
    const char* what;
    int32_t x, y, dx, dy, want;
  };
  const Case cases[] = {
      {"floor to floor", fx::kStartX, fx::kStartY, 1, 0, 0},
      {"into the wall from the left", fx::kWallX - 1, fx::kStartY, 1, 0, 1},
      {"into the wall from the right", fx::kWallX + 1, fx::kStartY, -1, 0, 1},
      {"round the wall's foot", fx::kWallX - 1, fx::kWallBottomY + 1, 1, 0, 0},
      {"into the ledge from below", 12, fx::kLedgeY + 1, 0, -1, 1},
      {"into the counter", fx::kCounterX - 1, fx::kCounterY, 1, 0, 1},
      {"onto the free cell", fx::kFreeX - 1, fx::kFreeY, 1, 0, 0},
      {"off the map's edge wall", 1, 1, -1, 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pass(c.x, c.y, c.dx, c.dy), c.want) << c.what;
  EXPECT_EQ(ask(FieldClass_GetFloorAttributeOfPosition, {0, arg(fx::kFreeX), arg(fx::kFreeY)}) & 0x2, 0x2);
}

// The control's direction event (a common event) allows every direction:
// the player's steps are free but where the map blocks them; without the
// event every direction is refused.
TEST_F(FieldRunTest, TheDirectionEventFreesTheControl) {
  on_field(FieldClass_LoadCommonEvent);
  ASSERT_TRUE(load_map(fx::kMap1));
  EXPECT_GT(field().common_event_count, 0);
  EXPECT_EQ(control_flags(fx::kStartX, fx::kStartY), 0x0Fu) << "all four free";
  EXPECT_EQ(control_flags(fx::kWallX - 1, fx::kStartY), 0x8Fu) << "right into the wall";
  EXPECT_EQ(field().vars_v2[0], 15);
  std::vector<uint8_t> record = fx::system_record();
  record[28] = 41;  // an event the common events do not hold
  std::memcpy(system(), record.data(), record.size());
  field().vars_v2[0] = 0;
  EXPECT_EQ(control_flags(fx::kStartX, fx::kStartY), 0xFFu);
}

// The water chip's four frames there and back, one per 8 main steps.
TEST_F(FieldRunTest, TheAnimatedChipRunsThereAndBack) {
  ASSERT_TRUE(load_map(fx::kMap1));
  const int32_t want[] = {0, 1, 2, 3, 2, 1, 0, 1};
  for (int32_t k = 0; k < 8; ++k) {
    field().main_steps = k * fx::kChipAnimeSpeed;
    EXPECT_EQ(chip(0, fx::kWaterX, fx::kWaterY), fx::kWater + want[k]) << k;
  }
}

// Map 2 at a given cell: the second sheet's chips.
TEST_F(FieldRunTest, Map2AtAGivenCell) {
  ASSERT_TRUE(load_map(fx::kMap2, 0, 3, 4, 2));
  EXPECT_EQ(player().cell_x, 3);
  EXPECT_EQ(player().cell_y, 4);
  EXPECT_EQ(chip(0, 5, 5), fx::kGrass);
  EXPECT_EQ(pass(3, 4, 1, 0), 0);
}

// Map 2's events: the asker starts by its appear condition, which holds
// while flag F1[10] is off; the thanker appears once it is on; both by the
// flag's own bit (its neighbours change nothing).
TEST_F(FieldRunTest, Map2sEventsHangOnTheAskFlag) {
  ASSERT_TRUE(load_map(fx::kMap2, 0, 3, 4, 2));
  ASSERT_NE(chara_of_event(fx::kThankerId), nullptr);
  EXPECT_EQ(chara_of_event(fx::kThankerId)->cell_x, fx::kThankerX);
  EXPECT_EQ(chara_of_event(fx::kThankerId)->cell_y, fx::kThankerY);
  EXPECT_EQ(ask(FieldClass_GetEventBootCondition, {0}), fx::kBootByAppear);
  const auto appears = [&](uint32_t event) { return (ask(FieldClass_CheckEventAppear_index, {event}) & 0xFF) != 0; };
  const auto set_flag = [&](int16_t index, int32_t op) { ask(FieldClass_SetReferenceFlag, {0, arg(index), arg(op)}); };
  EXPECT_TRUE(appears(0));
  EXPECT_FALSE(appears(1));
  set_flag(fx::kAskFlag + 1, 1);
  set_flag(fx::kAskFlag - 1, 1);
  EXPECT_TRUE(appears(0)) << "the neighbours";
  EXPECT_FALSE(appears(1));
  set_flag(fx::kAskFlag, 1);
  EXPECT_FALSE(appears(0));
  EXPECT_TRUE(appears(1));
  set_flag(fx::kAskFlag, 0);
  EXPECT_TRUE(appears(0));
  EXPECT_FALSE(appears(1));
}

// Sheet 0's block overstating its rows: its table stays zero (every chip
// passes as if it had no row), sheet 1's is read.
TEST_F(FieldRunTest, AnOverstatedAttributeBlockLeavesItsTableZero) {
  mapdata::AttributeFile file = fx::attribute_file();
  const size_t at = file.block_at.at(0);
  file.bytes[at] = 0;
  file.bytes[at + 1] = 200;  // 32 rows stored
  attributes(file.bytes);
  ASSERT_TRUE(load_map(fx::kMap1));
  for (int index : {int{fx::kFloor}, int{fx::kWall}, int{fx::kWater}}) {
    const std::array<int32_t, 11> r = row(0, index);
    for (int32_t v : r) EXPECT_EQ(v, 0) << "chip " << index;
  }
  EXPECT_EQ(row(1, fx::kGrass & 0xFF)[1], 0x0F) << "sheet 1's pass byte";
  EXPECT_EQ(chip(0, fx::kWaterX, fx::kWaterY), fx::kWater) << "no animation without its row";
}

// The field drawn into the renderer's frame lists on a view scaled up 1.5
// times (so that the map sheets' draws go into map layers): the fixture's
// chip sheets and chara images in the storage folder, loaded by LoadMap.
class FieldRunFrameTest : public FieldRunTest {
 protected:
  void SetUp() override {
    FieldRunTest::SetUp();
    use_fake_gpu();
    make_graphics(960, 576);
    set_drawable(960, 576);
    gl("glEnable", {gl::BLEND});
    gl("glBlendFunc", {gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA});
    world_.make_primitives(*this);
  }
  void TearDown() override {
    world_.release_primitives(*this);
    gl_map_layers_reset_for_tests();
    FieldRunTest::TearDown();
  }
  void serve_images() { field_run::World::serve_images(*this); }
  void prepare_draw() { sheets_ = world_.prepare_draw(*this); }
  // One frame of the map pass, its lists kept.
  void draw_frame() {
    gl_map_layers_reset_frame();
    gl_frame_clear_lists();
    on_field(FieldClass_MoveScroll);
    call_with(FieldClass_DrawMapField, {field_addr(), graphics_addr()}, {1.0f});
  }
  static bool layer_id(int32_t texture) { return static_cast<uint32_t>(texture) - kMapLayerIdBase < 64; }
  bool sheet(int32_t texture) const { return std::find(sheets_.begin(), sheets_.end(), texture) != sheets_.end(); }

  std::vector<int32_t> sheets_;
};

// Map 1's frame: each layer's tiles in at most two draws (one per sheet),
// every sheet draw taken into a map layer, and each map layer composited
// into the frame once.
TEST_F(FieldRunFrameTest, SheetDrawsGoIntoTheMapLayers) {
  serve_images();
  ASSERT_TRUE(load_map(fx::kMap1));
  prepare_draw();
  ASSERT_NE(sheets_[0], 0) << "sheet 0 not loaded";
  ASSERT_EQ(field().layer_count, 2);
  FieldMapLayer* layers = guest_ptr<FieldMapLayer>(field().layers);
  const auto tile_draws = [&] {
    int n = 0;
    for (const DrawRecord& d : gl_frame.draws)
      n += sheet(d.texture) && (gl_frame.uniforms[d.uniform].flags & (kUniformErase | kUniformEraseMask)) == 0;
    return n;
  };
  for (int alone = 0; alone < 2; ++alone) {
    layers[1 - alone].has_cells = 0;
    draw_frame();
    const int n = tile_draws();
    EXPECT_GE(n, 1) << "layer " << alone;
    EXPECT_LE(n, 2) << "layer " << alone;
    layers[1 - alone].has_cells = 1;
  }
  draw_frame();
  std::vector<int32_t> targets, composites;
  for (const DrawRecord& d : gl_frame.draws) {
    if (sheet(d.texture)) {
      EXPECT_TRUE(layer_id(d.target)) << "a sheet draw into the frame";
      if (std::find(targets.begin(), targets.end(), d.target) == targets.end()) targets.push_back(d.target);
    }
    if (d.target == 0 && layer_id(d.texture)) composites.push_back(d.texture);
  }
  EXPECT_EQ(tile_draws(), 2) << "both layers hold chips of sheet 0 only";
  ASSERT_FALSE(targets.empty());
  std::sort(targets.begin(), targets.end());
  std::sort(composites.begin(), composites.end());
  EXPECT_EQ(composites, targets) << "each map layer composited once";
  EXPECT_EQ(gl_map_layers().size(), targets.size());
}

}  // namespace

namespace {

// Map 1's frame with the walker and the stander in view (the view on the
// player beside them): each chara's image drawn into the frame after layer
// 0's composite and before layer 1's (the layers below and above the
// split), the walker a row lower after the stander (the draw keys follow
// the screen rows).
TEST_F(FieldRunFrameTest, CharasAreDrawnBetweenTheLayers) {
  serve_images();
  ASSERT_TRUE(load_map(fx::kMap1));
  prepare_draw();
  // The player beside the stander, the walker a row below it.
  player().cell_x = fx::kStanderX - 2;
  player().cell_y = fx::kStanderY;
  player().pixel_x = 32 * player().cell_x + 16;
  player().pixel_y = 32 * player().cell_y + 16;
  FieldChara* walker = nullptr;
  for (FieldChara& c : field().charas)
    if (c.event_id == fx::kWalkerId) walker = &c;
  ASSERT_NE(walker, nullptr);
  walker->cell_x = fx::kStanderX - 1;
  walker->cell_y = fx::kStanderY + 1;
  walker->pixel_x = 32 * walker->cell_x + 16;
  walker->pixel_y = 32 * walker->cell_y + 16;
  draw_frame();
  std::vector<size_t> composites, charas;
  for (size_t i = 0; i < gl_frame.draws.size(); ++i) {
    const DrawRecord& d = gl_frame.draws[i];
    if (d.target != 0) continue;
    if (layer_id(d.texture))
      composites.push_back(i);
    else if (d.texture > 0 && !sheet(d.texture))
      charas.push_back(i);
  }
  ASSERT_EQ(composites.size(), 2u);
  ASSERT_EQ(charas.size(), 2u) << "the walker and the stander (the player has no image here)";
  for (size_t i : charas) {
    EXPECT_GT(i, composites[0]) << "over layer 0";
    EXPECT_LT(i, composites[1]) << "under layer 1";
  }
  // The quads' screen rows: the walker (a row lower) drawn last.
  const auto top = [](size_t i) {
    const DrawRecord& d = gl_frame.draws[i];
    float y = -2.0f;
    for (uint32_t k = 0; k < d.count; ++k) y = std::max(y, gl_frame.vertices[d.first + k].pos[1]);
    return y;
  };
  EXPECT_GT(top(charas[0]), top(charas[1])) << "the stander first (clip space y grows upwards)";
}

// A suspend record whose walker carries Slot 200, ImageSlot 90 and command
// count 99, resumed on map 1 with the walker playing its command list: its
// words come back inside their bounds, and the field is stepped and drawn
// on (a sanitizer build finds any read past the tables they index).
TEST_F(FieldRunFrameTest, ADamagedSuspendRecordResumesInsideTheBounds) {
  constexpr size_t kResume = 15196;  // the resume block in the suspend record
  serve_images();
  ASSERT_TRUE(load_map(fx::kMap1));
  prepare_draw();
  FieldChara* walker = nullptr;
  for (FieldChara& c : field().charas)
    if (c.event_id == fx::kWalkerId) walker = &c;
  ASSERT_NE(walker, nullptr);
  const int index = static_cast<int>(walker - field().charas);
  // The byte of word `word` of chara i, by the provider's word widths.
  const int32_t* widths = guest_ptr<int32_t>(field_role(FieldRole::kCharaWordWidths));
  const auto byte_at = [&](int i, int word) {
    size_t at = kResume + static_cast<size_t>(i) * 70;
    for (int k = 0; k < word; ++k) {
      const int32_t code = widths[2 * k];
      at += code == 0 ? 1 : code == 1 ? 2 : code == 2 ? 4 : 0;
    }
    return at;
  };
  std::vector<uint8_t> record(kSaveSuspendSize, 0);
  on_field(FieldClass_SaveResumeData, {guest_addr(record.data()), kResume});
  record[byte_at(index, 1)] = 90;    // ImageSlot
  record[byte_at(index, 20)] = 200;  // Slot
  record[byte_at(index, 29)] = 4;    // State: playing its command list
  record[byte_at(index, 34)] = 99;   // CommandCount
  on_field(FieldClass_LoadResumeData, {guest_addr(record.data()), kResume});
  EXPECT_EQ(walker->slot, index) << "its own record's";
  EXPECT_EQ(walker->image_slot, -1) << "none";
  EXPECT_EQ(walker->command_count, 32) << "the list's end";
  EXPECT_EQ(walker->state, 4);
  EXPECT_EQ(walker->cell_x, fx::kWalkerX);
  EXPECT_EQ(walker->cell_y, fx::kWalkerY);
  // Its list (the resumed zeros: 32 steps up) played to the end, a frame
  // drawn after each step: the walker is not solid, so no wall stops it; the
  // map's top row holds it. The cursor stays inside the list, and at the
  // list's end (32 commands, not 99) the walker walks by itself again.
  ASSERT_EQ(walker->flags & kCharaFlagSolid, 0u);
  int steps = 0;
  for (; steps < 1000 && walker->state == 4; ++steps) {
    on_field(FieldClass_MoveCharaEvent, {guest_addr(walker)});
    draw_frame();
    ASSERT_LE(walker->command_cursor, 32) << steps;
    ASSERT_GE(walker->cell_y, 0) << steps;
  }
  EXPECT_EQ(walker->state, 2) << "the list done after " << steps << " steps";
  EXPECT_GT(steps, 32 * fx::kWalkFrames) << "all 32 steps walked";
  EXPECT_EQ(walker->cell_x, fx::kWalkerX);
  EXPECT_EQ(walker->cell_y, 0);
  EXPECT_EQ(walker->command_count, 0);
}

// The player given the leader's image (the party's leader bound as a new
// game binds it) walking one cell to the right beside the stander: over
// the walk's 8 logic steps its quad advances 4 pixels a step against the
// stander's, which stands (the view follows the player).
TEST_F(FieldRunFrameTest, ThePlayersQuadAdvancesFourPixelsAStep) {
  serve_images();
  ASSERT_TRUE(load_map(fx::kMap1));
  prepare_draw();
  for (int32_t& id : game().party_ids[game().party_set]) id = -1;
  game().party_ids[game().party_set][0] = 0;
  game().members[0].summary_index = static_cast<uint16_t>(fx::kLeaderImage);
  on_field(FieldClass_SetControlMember, {0});
  ASSERT_NE(player().image_slot, -1) << "the leader's image";
  const FieldChara* stander = chara_of_event(fx::kStanderId);
  ASSERT_NE(stander, nullptr);
  on_field(FieldClass_SetCharaPosition, {field().player_chara, 0, arg(fx::kStanderX - 3), arg(fx::kStanderY), 3});
  const auto texture_of = [&](const FieldChara& c) {
    return static_cast<int32_t>(
        guest_ptr<KelTexture>(call(GetTexture, {static_cast<uint64_t>(44 + c.image_slot)}))->texture_name);
  };
  const int32_t leader = texture_of(player()), standing = texture_of(*stander);
  ASSERT_NE(leader, standing);
  // The left edge of the quad of `texture` in the frame, in view units.
  const auto left = [&](int32_t texture) {
    float x = 2.0f;
    for (const DrawRecord& d : gl_frame.draws)
      if (d.target == 0 && d.texture == texture)
        for (uint32_t k = 0; k < d.count; ++k) x = std::min(x, gl_frame.vertices[d.first + k].pos[0]);
    EXPECT_LT(x, 2.0f) << "no quad of texture " << texture;
    return (x + 1.0f) * 320.0f;
  };
  draw_frame();
  float last = left(leader) - left(standing);
  on_field(FieldClass_SetCharaCommand, {field().player_chara, 3, 0});
  EXPECT_EQ(player().action_type, 2) << "a walk";
  EXPECT_EQ(player().action_length, fx::kWalkFrames);
  for (int step = 0; step < fx::kWalkFrames; ++step) {
    SCOPED_TRACE(step);
    on_field(FieldClass_MoveCharaAction, {field().player_chara});
    draw_frame();
    const float now = left(leader) - left(standing);
    EXPECT_NEAR(now - last, 4.0f, 0.01f);
    last = now;
  }
  EXPECT_EQ(player().pixel_x, 32 * (fx::kStanderX - 2) + 16) << "on the next cell";
}

}  // namespace

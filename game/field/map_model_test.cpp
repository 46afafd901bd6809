// The map model's queries on maps read through the field's own reader:
// wrapping and clamping, screen positions, chips of cells and their
// animation frames, floor attributes, and the answers outside the domain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/field/field_provider.h"
#include "game/field/map_fixture.h"

namespace {

using namespace mapdata;

class MapModelTest : public MapTest {
 protected:
  // A 20 x 10 map: layer 0 loops in x and y, layer 1 does not loop and has
  // no cells, layer 2 has attribute bytes; chip images in both slots.
  void SetUp() override {
    MapTest::SetUp();
    Map m;
    m.width = 20;
    m.height = 10;
    Layer looping = cell_layer(20, 10, 0x0100);
    looping.loop_x = looping.loop_y = true;
    Layer bare;
    bare.cells = false;
    Layer floors = cell_layer(20, 10, 0x0003);
    floors.attributes = true;
    floors.floors.assign(200, 0);
    floors.floors[0] = 200;  // no floor bits: the chip's
    floors.floors[1] = 6;    // floor bit 5
    m.layers = {looping, bare, floors};
    m.outside = 0x0002;
    read_map(m);
    field().scroll_infos = call(MALLOC_, {3 * sizeof(FieldScrollInfo)});
    field().chip_images[0].image = 0;
    field().chip_images[1].image = 1;
    ChipBlock zero, one;
    zero.rows.assign(8, ChipRow{chip_word(0x0F), 0x000010});
    zero.rows[2] = {chip_word(0x0F, 1, 0, 3, 1), 0x800021};  // animated outside chip: 3 frames, speed 1
    zero.rows[3] = {chip_word(0x0F, 0, 0, 0, 0), 0x000040};
    one.rows.assign(8, ChipRow{chip_word(0x01, 1, 1, 4, 2), 0});
    read_attributes(attribute_file({{0, zero}, {1, one}}));
    system()[145 + 1] = 2;  // speed index 1: a frame every 2 steps
    system()[145 + 2] = 1;
  }
  int32_t chip_to_draw(int32_t layer, int32_t x, int32_t y) {
    return ask(FieldClass_GetUpdateChipIDOfPosition, {arg(layer), arg(x), arg(y)});
  }
};

TEST_F(MapModelTest, CellStepsWrapOrClamp) {
  struct Case {
    GuestFn fn;
    int32_t layer, v, d, expected;
  };
  const Case cases[] = {
      {FieldClass_ToMoveCellX, 0, 0, -1, 19},     {FieldClass_ToMoveCellX, 0, 19, 1, 0},
      {FieldClass_ToMoveCellX, 1, 0, -1, -1},     {FieldClass_ToMoveCellX, 1, 19, 1, 20},
      {FieldClass_ToMoveCellX, 0, 0, -25, -5},  // one lap only
      {FieldClass_ToMoveCellX, -1, 0, -1, -1},  // invalid layer: unbounded
      {FieldClass_ToMoveCellClampX, 1, 0, -1, 0}, {FieldClass_ToMoveCellClampX, 1, 19, 1, 19},
      {FieldClass_ToMoveCellClampX, 0, 19, 1, 0}, {FieldClass_ToMoveCellY, 0, 0, -1, 9},
      {FieldClass_ToMoveCellClampY, 1, 9, 5, 9},  {FieldClass_ToMoveCellClampY, 1, 0, -3, 0},
      {FieldClass_ToMovePixelX, 1, 10, -20, 16},  {FieldClass_ToMovePixelX, 1, 600, 100, 624},
      {FieldClass_ToMovePixelX, 0, 630, 20, 10},  {FieldClass_ToMovePixelY, 1, 300, 50, 304},
      {FieldClass_ToMovePixelY, 0, 5, -10, 315},  {FieldClass_ToOffsetCellX, 0, -33, 0, 18},
      {FieldClass_ToOffsetCellX, 1, -1, 0, -1},   {FieldClass_ToOffsetCellX, 1, 64, 3, 5},
      {FieldClass_ToOffsetCellY, 0, 320, 9, 9},
  };
  for (const Case& c : cases) {
    // ToOffsetCell takes (layer, pixel offset, cell): v is the offset, d the cell.
    const bool offset = c.fn == FieldClass_ToOffsetCellX || c.fn == FieldClass_ToOffsetCellY;
    EXPECT_EQ(ask(c.fn, {arg(c.layer), arg(c.v), arg(c.d)}), c.expected)
        << "layer " << c.layer << " " << c.v << " " << c.d << (offset ? " (offset, cell)" : "");
  }
  for (auto [p, cell] : {std::pair{-1, -1}, {31, 0}, {32, 1}, {-33, -2}}) {
    EXPECT_EQ(ask(FieldClass_PixelToCellX, {arg(p)}), cell) << p;
    EXPECT_EQ(ask(FieldClass_PixelToCellY, {arg(p)}), cell) << p;
  }
}

TEST_F(MapModelTest, ScreenPositions) {
  guest_ptr<FieldScrollInfo>(field().scroll_infos)[1].x = 100;
  guest_ptr<FieldScrollInfo>(field().scroll_infos)[0].y = 50;
  struct Case {
    GuestFn fn;
    int32_t layer, p;
    float offset;
    int32_t expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {FieldClass_ToScreenX, 0, 700, 0.0f, 60},   {FieldClass_ToScreenX, 0, -10, 0.0f, 630},
      {FieldClass_ToScreenX, 0, 700, 2.9f, 58},   {FieldClass_ToScreenX, 1, 700, 0.0f, 600},
      {FieldClass_ToScreenX, 1, 700, -3.5f, 603}, {FieldClass_ToScreenX, 1, 10, nan, -90},
      {FieldClass_ToScreenY, 0, 10, 0.0f, 280},   {FieldClass_ToScreenY, 1, 10, 1e20f, 10 - 2147483647},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask(c.fn, {arg(c.layer), arg(c.p)}, {c.offset}), c.expected) << c.layer << " " << c.p << " " << c.offset;
  // The common form: loop false value - (offset + scroll), true the wrap.
  EXPECT_EQ(ask(FieldClass_ToScreen, {700, 40, 3, 640, 0, 0}), 657);
  EXPECT_EQ(ask(FieldClass_ToScreen, {700, 40, 3, 640, 0, 1}), 17);
  EXPECT_EQ(ask(FieldClass_ToScreen, {5, 0, 0, 0, 0, 1}), 5) << "a remainder by 0 keeps the dividend";
}

TEST_F(MapModelTest, ChipsOfCells) {
  struct Case {
    GuestFn fn;
    int32_t layer, x, y, expected;
  };
  const Case cases[] = {
      {FieldClass_GetChipIDOfPosition, 0, 1, 0, 0x0101},    {FieldClass_GetChipIDOfPosition, 1, 1, 1, 0},  // no cells
      {FieldClass_GetChipIDOfPosition, -1, 1, 1, 0},  // negative layer
      {FieldClass_GetChipIDOfPosition, 0, 20, 0, 0},  // past the right edge
      {FieldClass_GetChipIDOfPosition, 3, 0, 0, 0},   // no such layer
      {FieldClass_GetUpdateChipIDOfPosition, 1, -1, 0, -2}, {FieldClass_GetUpdateChipIDOfPosition, 2, 0, 10, -2},
      {FieldClass_GetUpdateChipIDOfPosition, 1, 3, 3, 0},  // inside, no cells: chip 0, still
      {FieldClass_GetUpdateChipIDOfPosition, 2, 1, 0, 4},  // still chip 4
  };
  for (const Case& c : cases)
    EXPECT_EQ(ask(c.fn, {arg(c.layer), arg(c.x), arg(c.y)}), c.expected) << c.layer << " " << c.x << " " << c.y;
  EXPECT_EQ(ask(FieldClass_GetUpdateChipIDOfOffset, {0, 19, 0, 32, 0}), 0x0100) << "wrapped onto cell 0";
  EXPECT_EQ(ask(FieldClass_GetUpdateChipIDOfOffset, {1, 19, 0, 32, 0}), -2) << "not wrapped: outside";

  field().main_steps = 0;
  EXPECT_EQ(chip_to_draw(0, -1, 0), 2) << "the animated outside chip at frame 0";
  field().main_steps = 5;  // t = 5 / 2 = 2
  EXPECT_EQ(chip_to_draw(0, -1, 0), 4);
  EXPECT_EQ(ask(FieldClass_GetUpdateChipIDOfOutside), 4);
  field().outside_chip = 0;
  EXPECT_EQ(chip_to_draw(0, -1, 0), -2);
  EXPECT_EQ(ask(FieldClass_GetUpdateChipIDOfOutside), -2);
  field().outside_chip = 0x0003;
  EXPECT_EQ(chip_to_draw(0, 40, 40), 3) << "a still outside chip itself";

  EXPECT_EQ(ask(FieldClass_GetChipImageIndex, {arg(0x0105)}), 1);
  EXPECT_EQ(ask(FieldClass_GetChipImageIndex, {arg(-1)}), -1) << "arithmetic";
  EXPECT_EQ(ask(FieldClass_GetChipIndex, {arg(0x0105)}), 5);
  EXPECT_EQ(ask(FieldClass_IsMapFlags, {0}) & 0xFF, 0u);
  field().map_flags = 0x4;
  EXPECT_EQ(ask(FieldClass_IsMapFlags, {0}) & 0xFF, 0u) << "IsMapFlags(0) is always false";
  EXPECT_EQ(ask(FieldClass_IsMapFlags, {0x6}) & 0xFF, 1u);
  EXPECT_EQ(ask(FieldClass_IsValidMapRange, {0, 19, 9}) & 0xFF, 1u);
  EXPECT_EQ(ask(FieldClass_IsValidMapRange, {0, 20, 9}) & 0xFF, 0u);
  EXPECT_EQ(ask(FieldClass_IsValidMapRange, {3, 0, 0}) & 0xFF, 0u);
}

// Frames of slot 1's chips (4 frames back and forth, a frame every step) and
// the safe frames of broken rows.
TEST_F(MapModelTest, AnimationFrames) {
  const int32_t back_and_forth[] = {0, 1, 2, 3, 2, 1, 0, 1, 2};
  for (int32_t t = 0; t < 9; ++t) {
    field().main_steps = t;
    EXPECT_EQ(ask(FieldClass_GetCurrentChipAnime, {arg(0x0105)}), 0x0105 + back_and_forth[t]) << t;
    EXPECT_EQ(ask(FieldClass_GetCurrentChipAnimeOfPosition, {0, 5, 0}), 0x0105 + back_and_forth[t]) << t;
    EXPECT_EQ(chip_to_draw(0, 5, 0), 0x0105 + back_and_forth[t]) << t;
  }
  int32_t* r = guest_ptr<int32_t>(on_field(FieldClass_GetChipAttributeInfo, {arg(0x0105)}));
  struct Case {
    int32_t mode, frames, speed_byte, steps, frame;
  };
  const Case cases[] = {
      {0, 4, 1, 6, 2}, {0, 0, 1, 6, 0},                   // loop without frames: frame 0
      {1, 1, 1, 5, 0},                                    // back and forth of one frame: frame 0
      {1, 0, 1, 5, 0}, {1, 3, 1, 3, 1}, {0, 4, 0, 9, 0},  // speed byte 0: frame 0
      {2, 4, 1, 3, 0},                                    // other modes stay still
  };
  for (const Case& c : cases) {
    r[4] = c.mode;
    r[5] = c.frames;
    r[6] = 2;
    system()[145 + 2] = static_cast<uint8_t>(c.speed_byte);
    field().main_steps = c.steps;
    const uint64_t row_addr = guest_addr(r);
    EXPECT_EQ(ask(FieldClass_GetCurrentChipAnime_row, {row_addr}), 0x0105 + c.frame)
        << c.mode << " " << c.frames << " " << c.steps;
  }
  EXPECT_EQ(ask(FieldClass_IsChipAnime, {arg(0x0105)}) & 0xFF, 1u);
  EXPECT_EQ(ask(FieldClass_IsChipAnime, {arg(0x0003)}) & 0xFF, 0u);
  EXPECT_EQ(ask(FieldClass_IsChipFlag, {arg(0x0002)}) & 0xFF, 1u) << "bit 23 of the floor value";
  EXPECT_EQ(ask(FieldClass_IsChipFlagOfPosition, {2, 0, 0}) & 0xFF, 0u);
  EXPECT_EQ(ask(FieldClass_IsChipAnimeOfPosition, {0, 0, 0}) & 0xFF, 1u);
}

TEST_F(MapModelTest, FloorAttributes) {
  auto chara_floor = [&](int32_t layer, int32_t x, int32_t y) {
    FieldChara& c = field().charas[3];
    c.layer = layer;
    c.cell_x = x;
    c.cell_y = y;
    return ask(FieldClass_GetFloorAttributeOfChara, {guest_addr(&c)});
  };
  struct Case {
    int32_t layer, x, y, cell, chara;
  };
  const Case cases[] = {
      {2, 0, 0, 0, 0x40},     // byte 200 gives nothing: chip 3's floor bits
      {2, 1, 0, 0x20, 0x20},  // attribute byte 6: floor bit 5
      {0, 3, 3, 0, 0},        // no attributes: slot 1's chips have floor 0
      {1, 3, 3, 0, 0x10},     // no cells, no attributes: chip 0's floor bits
      {2, -1, 0, 1, 1},       // outside the map
      {5, 0, 0, 1, 1},        // no such layer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ask(FieldClass_GetLayerAttributeOfPosition, {arg(c.layer), arg(c.x), arg(c.y)}), c.cell)
        << c.layer << " " << c.x << " " << c.y;
    EXPECT_EQ(chara_floor(c.layer, c.x, c.y), c.chara) << c.layer << " " << c.x << " " << c.y;
  }
}

// A map whose slot has no chip image: its chips answer the plain chip, floor
// 0 and a zero row; chip ids naming slot 2 likewise.
TEST_F(MapModelTest, ChipsWithoutATable) {
  field().chip_images[1].image = -1;
  read_attributes(attribute_file({{0, ChipBlock{}}}));
  field().main_steps = 3;
  EXPECT_EQ(chip_to_draw(0, 5, 0), 0x0105) << "no row: the plain chip";
  EXPECT_EQ(ask(FieldClass_GetCurrentChipAnime, {arg(0x0105)}), 0x0105);
  EXPECT_EQ(ask(FieldClass_GetCurrentChipAnime, {arg(0x0205)}), 0x0205);
  EXPECT_EQ(ask(FieldClass_GetFloorAttributeOfChara, {guest_addr(&field().charas[0])}), 0)
      << "chara at (0, 0) of layer 0: chip 0x0100";
  const int32_t* zero = guest_ptr<int32_t>(on_field(FieldClass_GetChipAttributeInfo, {arg(0x0205)}));
  for (int i = 0; i < 11; ++i) EXPECT_EQ(zero[i], 0) << i;
  EXPECT_EQ(on_field(FieldClass_GetChipAttributeTable, {1}), 0u);
  EXPECT_NE(on_field(FieldClass_GetChipAttributeTable, {0}), 0u);
  EXPECT_EQ(on_field(FieldClass_GetChipAttributeHeader, {1}),
            field_addr() + offsetof(FieldClass, chip_attr_headers) + 16);
}

}  // namespace

namespace {

// The kept view matrices: the viewport of the view's size, the drawing
// object's projection and model-view, each inverted in the field's copy.
TEST_F(MapModelTest, InverseViewMatrices) {
  KelGraphics3D& g = make_graphics(640, 384);
  field().view_width = 320.0f;
  field().view_height = 200.0f;
  matrix44* projection = guest_ptr<matrix44>(call(KelGraphics3D_GetMatrix, {guest_addr(&g), 1}));
  matrix44* modelview = guest_ptr<matrix44>(call(KelGraphics3D_GetMatrix, {guest_addr(&g), 0}));
  *projection = matrix44{};
  *modelview = matrix44{};
  for (int i = 0; i < 4; ++i) projection->m[5 * i] = modelview->m[5 * i] = 1.0f;
  projection->m[0] = 2.0f;
  modelview->m[12] = 5.0f;
  on_field(FieldClass_SetInverseViewMatrix, {guest_addr(&g)});
  const matrix44* v = field().projection_views;
  EXPECT_FLOAT_EQ(v[0].m[0], 1.0f / 160.0f);
  EXPECT_FLOAT_EQ(v[0].m[5], -0.01f);
  EXPECT_FLOAT_EQ(v[0].m[12], -1.0f);
  EXPECT_FLOAT_EQ(v[0].m[13], 1.0f);
  EXPECT_FLOAT_EQ(v[1].m[0], 0.5f) << "the projection inverted";
  EXPECT_FLOAT_EQ(v[2].m[12], -5.0f) << "the model-view inverted";
  EXPECT_FLOAT_EQ(projection->m[0], 2.0f) << "the drawing object's own matrices stay";
  EXPECT_FLOAT_EQ(modelview->m[12], 5.0f);
}

}  // namespace

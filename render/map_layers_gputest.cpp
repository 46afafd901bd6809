// What the player sees of the map seams: a field map drawn from a map sheet
// at 1.5 times through the GL calls, rendered on the GPU and read back.
//
// Every cell of the sheet has its own colour. The cells the map shows are
// pure reds (green and blue 0); the lower tile that an upper map layer hides
// is pure green, a colour used nowhere else; every other cell has blue 255.
// So any blue in the picture is a trace of a cell the map does not use, and
// any green a trace of the hidden texels.
#include <gtest/gtest.h>

#include <vector>

#include "render/gl_context.h"
#include "render/gl_draw.h"
#include "render/gl_enums.h"
#include "render/gpu_test_util.h"
#include "render/map_layers.h"

using namespace gputest;

namespace {

constexpr uint32_t kSheet = 1;

struct Tile {
  int x, y;  // map pixels (the 640 x 384 screen)
  int col, row;
};

// The map: 8 x 5 tiles from cells (2 (k mod 8), 2 (k / 8)), none of them
// neighbours in the sheet; the tile at (3, 2) is cut from the hidden cell
// (15, 15) instead. The upper layer: one tile from cell (13, 13) over it.
constexpr int kHiddenCol = 15, kHiddenRow = 15, kUpperCol = 13, kUpperRow = 13;
constexpr int kMapX = 64, kMapY = 64;

std::vector<Tile> lower_map() {
  std::vector<Tile> tiles;
  for (int k = 0; k < 40; ++k) {
    const int i = k % 8, j = k / 8;
    Tile t{kMapX + 32 * i, kMapY + 32 * j, 2 * i, 2 * j};
    if (i == 3 && j == 2) t.col = kHiddenCol, t.row = kHiddenRow;
    tiles.push_back(t);
  }
  return tiles;
}
const Tile kUpper = {kMapX + 32 * 3, kMapY + 32 * 2, kUpperCol, kUpperRow};

// Red of the cell at (col, row) when the map shows it.
int shown_red(int col, int row) {
  if (col == kUpperCol && row == kUpperRow) return 250;
  return 20 + 5 * (row / 2 * 8 + col / 2);
}

std::array<uint8_t, 4> cell_colour(int col, int row) {
  const bool lower = col % 2 == 0 && row % 2 == 0 && row <= 8;
  if (lower || (col == kUpperCol && row == kUpperRow)) return {static_cast<uint8_t>(shown_red(col, row)), 0, 0, 255};
  if (col == kHiddenCol && row == kHiddenRow) return {0, 255, 0, 255};
  return {static_cast<uint8_t>(row * 16 + col), 100, 255, 255};
}

class GpuMapLayers : public GpuTest {
 protected:
  int width() const override { return 960; }
  int height() const override { return 576; }
  void SetUp() override {
    GpuTest::SetUp();
    gl_ctx_reset_for_tests();
    gl_map_layers_reset_for_tests();
  }
  void TearDown() override {
    gl_map_layers_reset_for_tests();
    GpuTest::TearDown();
  }

  // The paletted sheet as the field's chip loader uploads it: palette entry
  // i is the colour of cell i, each texel the index of its cell.
  static void upload_sheet(uint32_t mag_filter) {
    std::vector<uint8_t> data(1024 + 512 * 512);
    for (int i = 0; i < 256; ++i) {
      auto c = cell_colour(i % 16, i / 16);
      std::copy(c.begin(), c.end(), &data[static_cast<size_t>(i) * 4]);
    }
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) data[1024 + static_cast<size_t>(y) * 512 + x] = (y / 32) * 16 + x / 32;
    gl_ctx_bind_texture(gl::TEXTURE_2D, kSheet);
    gl_set_map_sheet_upload(1);
    gl_ctx_compressed_tex_image(0, gl::PALETTE8_RGBA8_OES, 512, 512, static_cast<int32_t>(data.size()), data.data());
    gl_set_map_sheet_upload(0);
    gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_WRAP_S, static_cast<int32_t>(gl::CLAMP_TO_EDGE));
    gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_WRAP_T, static_cast<int32_t>(gl::CLAMP_TO_EDGE));
    gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_MAG_FILTER, static_cast<int32_t>(mag_filter));
    gl_ctx_tex_parameter(gl::TEXTURE_2D, gl::TEXTURE_MIN_FILTER, static_cast<int32_t>(mag_filter));
  }

  // The game's 2D set-up: the 640 x 384 screen over the 960 x 576 viewport.
  static void begin_2d() {
    static const float ortho[16] = {1.0f / 320, 0, 0, 0, 0, -1.0f / 192, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    gl_ctx_viewport(0, 0, 960, 576);
    gl_ctx_matrix_mode(gl::PROJECTION);
    gl_ctx_load_matrix(ortho);
    gl_ctx_matrix_mode(gl::MODELVIEW);
    gl_ctx_load_identity();
    gl_ctx_set_capability(gl::BLEND, 1);
    gl_ctx_blend_func(gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA);
    gl_ctx_client_state(gl::VERTEX_ARRAY, 1);
    gl_ctx_client_state(gl::TEXTURE_COORD_ARRAY, 1);
  }

  // The tiles as the game draws them: one GL_TRIANGLES draw, uv inset by
  // half a texel from the cell edges.
  static void draw_tiles(const std::vector<Tile>& tiles) {
    static const int corner[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<float> pos, uv;
    for (const Tile& t : tiles)
      for (const auto& c : corner) {
        pos.push_back(static_cast<float>(t.x + 32 * c[0]));
        pos.push_back(static_cast<float>(t.y + 32 * c[1]));
        uv.push_back((32 * t.col + (c[0] ? 31.5f : 0.5f)) / 512);
        uv.push_back((32 * t.row + (c[1] ? 31.5f : 0.5f)) / 512);
      }
    gl_ctx_set_capability(gl::TEXTURE_2D, 1);
    gl_ctx_bind_texture(gl::TEXTURE_2D, kSheet);
    gl_ctx_vertex_pointer(2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(pos.data()));
    gl_ctx_texcoord_pointer(2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(uv.data()));
    gl_ctx_draw_arrays(gl::TRIANGLES, 0, static_cast<int32_t>(pos.size() / 2));
  }

  // A character between the two map layers: an untextured dark red quad
  // over map pixels 400..420 x 300..320.
  static void draw_sprite() {
    static const float quad[8] = {400, 300, 420, 300, 400, 320, 420, 320};
    gl_ctx_set_capability(gl::TEXTURE_2D, 0);
    gl_ctx_client_state(gl::TEXTURE_COORD_ARRAY, 0);
    gl_ctx_color(0.5f, 0, 0, 1);
    gl_ctx_vertex_pointer(2, gl::FLOAT, 0, reinterpret_cast<uint64_t>(quad));
    gl_ctx_draw_arrays(gl::TRIANGLE_STRIP, 0, 4);
    gl_ctx_color(1, 1, 1, 1);
    gl_ctx_client_state(gl::TEXTURE_COORD_ARRAY, 1);
  }

  static size_t layer_draws() {
    size_t n = 0;
    for (const DrawRecord& d : gl_frame.draws) n += d.target_w > 0;
    return n;
  }
};

// A pixel of the frame target at map pixel (x + 0.5, y + 0.5).
Rgba at_map(const std::vector<uint8_t>& img, int x, int y) { return pixel(img, 960, x * 3 / 2 + 1, y * 3 / 2 + 1); }

TEST_F(GpuMapLayers, NoTraceOfUnusedCellsOrHiddenTexels) {
  struct Case {
    const char* name;
    uint32_t mag_filter;
    int image_filter;  // 0 "original", 1 "sharp"
    uint32_t env_mode;
    bool layers;
  };
  const Case cases[] = {
      {"GL_LINEAR: map layers", gl::LINEAR, 0, gl::MODULATE, true},
      {"GL_LINEAR under the sharp filter: map layers", gl::LINEAR, 1, gl::MODULATE, true},
      {"GL_NEAREST: cell ranges, no layer", gl::NEAREST, 0, gl::MODULATE, false},
      // REPLACE refuses the layer: linear filtering of each tile, held to its
      // cell by the cell range alone.
      {"GL_LINEAR drawn plain: cell ranges, no layer", gl::LINEAR, 0, gl::REPLACE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gpu_set_image_options(c.image_filter, 1, 0);
    ASSERT_EQ(gpu_presentation.target_w, 960);
    upload_sheet(c.mag_filter);
    begin_2d();
    gl_ctx_tex_envi(gl::TEXTURE_ENV, gl::TEXTURE_ENV_MODE, static_cast<int32_t>(c.env_mode));
    draw_tiles(lower_map());
    draw_sprite();
    draw_tiles({kUpper});
    EXPECT_EQ(layer_draws() > 0, c.layers);
    if (c.layers) {
      EXPECT_EQ(gl_map_layers().size(), 2u) << "the sprite makes the upper tile a layer of its own";
    }
    gpu_end_frame();
    const std::vector<uint8_t> img = read_frame_target();

    int blue = 0, green = 0;
    for (int y = 0; y < 576; ++y)
      for (int x = 0; x < 960; ++x) {
        Rgba p = pixel(img, 960, x, y);
        if (p.b != 0 && blue++ == 0) ADD_FAILURE() << "blue (an unused cell) at " << x << "," << y << ": " << p.b;
        // With layers the hidden texels are erased; plain draws show
        // whatever the rasterizer leaves of them.
        if (c.layers && p.g != 0 && green++ == 0)
          ADD_FAILURE() << "green (the hidden texels) at " << x << "," << y << ": " << p.g;
      }
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(green, 0);

    // The picture is there: tile centres show their cells, the upper tile
    // its own, the sprite and the black background.
    for (const Tile& t : lower_map()) {
      if (t.col == kHiddenCol) continue;
      EXPECT_EQ(at_map(img, t.x + 16, t.y + 16).r, shown_red(t.col, t.row)) << t.x << "," << t.y;
    }
    EXPECT_EQ(at_map(img, kUpper.x + 16, kUpper.y + 16).r, 250);
    EXPECT_NEAR(at_map(img, 410, 310).r, 128, 1);
    EXPECT_EQ(at_map(img, 20, 20).r, 0);
    EXPECT_EQ(at_map(img, 20, 20).a, 255);
    texture_table_clear();
  }
}

}  // namespace

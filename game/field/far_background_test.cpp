// The far background and the background layer animation on the game object
// as App::initApp builds it: resource animations built as blobs, their
// images served from the game's pack, the draws observed in the renderer's
// frame lists (identity matrices unless a test sets the 2D view) and the
// tile matrices in GL's model-view stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/top/game_accessors.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/field/far_background.guest.h"
#include "game/field/field_camera.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_states.guest.h"
#include "game/field/map_fixture.h"
#include "game/math/matrix44.guest.h"
#include "game/math/projection.guest.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "runtime/guest_hooks.h"
#include "support/aarch64_reference.h"
#include "support/anm_blob.h"

#ifndef TRX_BG_LAYER_REF
#define TRX_BG_LAYER_REF nullptr
#endif

namespace {

constexpr int32_t kResourceTexture = 111;
constexpr int kFarFactorByte = 152;
constexpr int kVariant = 3;

uint32_t bits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// An animation data blob of `count` animations: animation k one frame of
// one cell at (x, y) showing part k, a w x h rectangle of texture k, whose
// image number is first + k.
anm_test::Blob layers_blob(int count, int16_t w, int16_t h, int16_t first, int16_t x = 0, int16_t y = 0) {
  std::vector<int16_t> textures;
  std::vector<anm_test::Part> parts;
  std::vector<anm_test::Anime> animes;
  for (int k = 0; k < count; ++k) {
    textures.push_back(static_cast<int16_t>(first + k));
    parts.push_back({static_cast<int16_t>(k), 0, 0, w, h});
    animes.push_back({{{1, {{static_cast<int16_t>(k), x, y}}}}, {}});
  }
  return anm_test::build(textures, parts, animes);
}

// One drawn quad: its texture and its top-left vertex.
struct Draw {
  int32_t texture;
  float x, y;
  bool operator==(const Draw&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Draw& d) {
  return os << "{tex " << d.texture << " at " << d.x << ", " << d.y << "}";
}

std::vector<uint64_t> layout_sites;
int skip_layout(GuestContext*, uint64_t site) {
  layout_sites.push_back(site);
  return 1;
}

class FarTest : public MapImagesTest {
 protected:
  void SetUp() override {
    MapImagesTest::SetUp();
    serve_images();
    make_graphics(640, 384);
    on_field(FieldClass_InitResourceInfo);
    on_field(FieldClass_InitFar);
    on_field(FieldClass_InitBGLayerAnime);
    field().view_width = 640;
    field().view_height = 384;
    field().view_scale = vector3{1, 1, 1};
    field().map_colour = static_cast<int32_t>(0x10203040u);
    system()[kFarFactorByte] = 2;
    scroll_.assign(1, FieldScrollInfo{});
    field().scroll_infos = guest_addr(scroll_.data());
  }
  void TearDown() override {
    on_field(FieldClass_ReleaseFar);
    on_field(FieldClass_ReleaseBGLayerAnime);
    drop_resources();
    field().scroll_infos = 0;
    MapImagesTest::TearDown();
  }

  // The images every test may load: numbers 20 to 29 of the variant.
  void serve_images() {
    std::vector<std::string> names;
    for (int n = 20; n < 30; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "res/r%02d_%02d", n, kVariant);
      names.push_back(name);
    }
    serve(names);
  }
  // The map's resource animations, control n bound to blob n.
  void resources(const std::vector<anm_test::Blob>& blobs) {
    drop_resources();
    const auto n = static_cast<int32_t>(blobs.size());
    field().shared_anime = call(MALLOC_, {static_cast<uint64_t>(n) * sizeof(KelAnmCtrl)});
    field().shared_anime_count = n;
    for (int32_t k = 0; k < n; ++k) {
      blob_blocks_.push_back(load(blobs[k].bytes));
      call(KelAnmCtrl_Initialize, {resource(k)});
      call(KelAnmCtrl_SetAnimeData, {resource(k), blob_blocks_.back(), 0});
    }
  }
  void drop_resources() {
    for (int32_t k = 0; k < field().shared_anime_count; ++k) call(KelAnmCtrl_Release, {resource(k)});
    if (field().shared_anime != 0) call(FREE_, {field().shared_anime});
    field().shared_anime = 0;
    field().shared_anime_count = 0;
    for (uint64_t b : blob_blocks_) call(FREE_, {b});
    blob_blocks_.clear();
  }
  uint64_t resource(int32_t k) { return field().shared_anime + sizeof(KelAnmCtrl) * static_cast<uint64_t>(k); }
  KelAnmCtrl& far(int k) { return *guest_ptr<KelAnmCtrl>(field().far_layers[k]); }
  KelAnmCtrl& bg() { return *guest_ptr<KelAnmCtrl>(field().bg_control); }
  uint32_t texture_name(int32_t n) { return guest_ptr<KelTexture>(call(GetTexture, {arg(n)}))->texture_name; }
  uint64_t image_entry(const KelAnmCtrl& c, int j) { return guest_read<uint64_t>(c.image_list + 8u * j); }

  // The far background of resource animation n, present.
  void load_far(int32_t n) {
    field().far_present = 1;
    on_field(FieldClass_LoadFar, {arg(n), kVariant});
  }
  void load_bg(int32_t n) {
    field().bg_present = 1;
    on_field(FieldClass_LoadBGLayerAnime, {arg(n), kVariant});
  }

  // The draws `action` makes: the texture of each and its top-left vertex
  // (the smallest x and y of its vertices).
  std::vector<Draw> draws(const std::function<void()>& action) {
    gl_frame_clear_lists();
    action();
    std::vector<Draw> out;
    for (const DrawRecord& d : gl_frame.draws) {
      float x = 1e30f, y = 1e30f;
      for (uint32_t k = d.first; k < d.first + d.count; ++k) {
        x = std::min(x, gl_frame.vertices[k].pos[0]);
        y = std::min(y, gl_frame.vertices[k].pos[1]);
      }
      out.push_back({d.texture, x, y});
    }
    return out;
  }
  std::vector<Draw> draw_far() {
    return draws([&] { on_field(FieldClass_DrawFar, {graphics_addr()}); });
  }
  std::vector<Draw> draw_bg() {
    return draws([&] { on_field(FieldClass_DrawBGLayerAnime, {graphics_addr()}); });
  }
  // The tiles of layer k: texture 111 + k at (x - ox, y - oy), rows from the
  // top, columns from the left.
  std::vector<Draw> tiles(int k, std::vector<float> xs, std::vector<float> ys, float ox, float oy) {
    std::vector<Draw> out;
    for (float y : ys)
      for (float x : xs) out.push_back({static_cast<int32_t>(texture_name(kResourceTexture + k)), x - ox, y - oy});
    return out;
  }

  // The inverse viewport and the inverses of the current projection and
  // model-view, as the map pass keeps them.
  void views() {
    const uint64_t v = guest_addr(&field().projection_views[0]);
    call(matrix44_ViewPort, {v}, {0, 0, field().view_width, field().view_height});
    call(matrix44_Invert, {v});
    for (int k = 1; k <= 2; ++k) {
      const uint64_t m = v + 64 * static_cast<uint64_t>(k);
      call(matrix44_Copy, {m, call(KelGraphics3D_GetMatrix, {graphics_addr(), static_cast<uint64_t>(k == 1 ? 1 : 0)})});
      call(matrix44_Invert, {m});
    }
  }

  // The last tile's model-view in GL's stack: the control's draw pushed it
  // a level above the tile's own and restored it there before its pop.
  static const float* tile_matrix(int depth) { return gl_context.modelview.entry[depth + 2]; }
  // The smallest and largest u of draw k's vertices.
  static std::pair<float, float> u_range(size_t k) {
    const DrawRecord& d = gl_frame.draws[k];
    float lo = 1e30f, hi = -1e30f;
    for (uint32_t v = d.first; v < d.first + d.count; ++v) {
      lo = std::min(lo, gl_frame.vertices[v].uv[0]);
      hi = std::max(hi, gl_frame.vertices[v].uv[0]);
    }
    return {lo, hi};
  }

  std::vector<FieldScrollInfo> scroll_;
  std::vector<uint64_t> blob_blocks_;
};

// ---- Far background -------------------------------------------------------------------------

// Each image of the resource animation through a resource slot once per
// number and variant; the layers bound to animations 0 to count - 1 with
// the shared image list; the rectangle of animation 0 stored.
TEST_F(FarTest, LoadFarBindsLayersAndLoadsEachImageOnce) {
  anm_test::Blob three = layers_blob(3, 320, 192, 20, 4, -6);
  three.put<int16_t>(three.info + 8 + 4 * 2 + 2, 20);  // texture 2 shows image 20 as well
  resources({layers_blob(1, 8, 8, 25), three});
  const uint64_t controls[3] = {field().far_layers[0], field().far_layers[1], field().far_layers[2]};
  load_far(1);
  EXPECT_EQ(texture_uploads(), 2) << "images 20 and 21";
  EXPECT_EQ(field().resource_slots[0].key[0], 20);
  EXPECT_EQ(field().resource_slots[0].key[1], kVariant);
  EXPECT_EQ(field().resource_slots[0].loaded, 2) << "image 20 twice";
  EXPECT_EQ(field().resource_slots[1].key[0], 21);
  const KelAnmCtrl& s = *guest_ptr<KelAnmCtrl>(resource(1));
  const uint64_t want[3] = {call(GetTexture, {111}), call(GetTexture, {112}), call(GetTexture, {111})};
  for (int j = 0; j < 3; ++j) EXPECT_EQ(image_entry(s, j), want[j]) << "resource image list " << j;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(far(k).anime_id, k);
    EXPECT_EQ(far(k).anm_data.data, blob_blocks_[1]);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(image_entry(far(k), j), want[j]) << "copied list " << j;
  }
  EXPECT_EQ(std::vector<int32_t>(field().far_rect, field().far_rect + 4), (std::vector<int32_t>{4, -6, 320, 192}));
  EXPECT_EQ(on_field(FieldClass_GetFarAnimeCount), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(on_field(FieldClass_GetFarAnmCtrl, {arg(k)}), controls[k]);
  EXPECT_EQ(on_field(FieldClass_GetFarAnmCtrl, {arg(3)}), 0u) << "no fourth layer";

  // The next map: the same controls, the images already in their slots.
  load_far(1);
  EXPECT_EQ(texture_uploads(), 2);
  EXPECT_EQ(field().resource_slots[0].loaded, 4);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(field().far_layers[k], controls[k]) << "allocated once, at InitFar";
  // A map whose far background has one layer rebinds layer 0 alone.
  load_far(0);
  EXPECT_EQ(texture_uploads(), 3);
  EXPECT_EQ(far(0).anm_data.data, blob_blocks_[0]);
  EXPECT_EQ(far(1).anm_data.data, blob_blocks_[1]) << "layer 1 is not touched";
  EXPECT_EQ(on_field(FieldClass_GetFarAnimeCount), 1u);
  EXPECT_EQ(std::vector<int32_t>(field().far_rect, field().far_rect + 4), (std::vector<int32_t>{0, 0, 8, 8}));

  // The parts alone: images, then the layers one by one.
  resources({layers_blob(2, 16, 16, 22)});
  const uint64_t bound = far(0).anm_data.data;
  on_field(FieldClass_LoadFarImage, {0, kVariant});
  EXPECT_EQ(texture_uploads(), 5);
  EXPECT_EQ(far(0).anm_data.data, bound) << "images only";
  on_field(FieldClass_SetFarAnime, {1, 0});
  EXPECT_EQ(far(1).anime_id, 1);
  EXPECT_EQ(far(1).anm_data.data, blob_blocks_[0]);
  EXPECT_EQ(field().far_rect[2], 8) << "only layer 0 stores the rectangle";
  on_field(FieldClass_SetFarAnime, {0, 0});
  EXPECT_EQ(field().far_rect[2], 16);
}

// Count 3 and F 2: K is 6, layer 1 uses 3 and layer 2 uses 1, in the scroll
// step and in the draw alike; the columns of W 320 with an offset of 40
// divided by 3 at -13, 307 and 627.
TEST_F(FarTest, ParallaxOffsetsAndTiles) {
  resources({layers_blob(3, 320, 192, 20)});
  load_far(0);
  field().map_width = 100;
  field().map_height = 100;
  struct Case {
    const char* name;
    int32_t dx, dy;
    int32_t offset_x[2], offset_y[2];
  };
  const Case cases[] = {
      {"x 1000", 1000, 0, {1000 % 960, 1000 % 320}, {0, 0}},
      {"x 1700, y 1500", 700, 1500, {1700 % 960, 1700 % 320}, {1500 % 1152, 1500 % 384}},
      {"back to -50, -10", -1750, -1510, {-50, -50}, {-10, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scroll_[0].x = scroll_[0].draw_prev_x + c.dx;
    scroll_[0].y = scroll_[0].draw_prev_y + c.dy;
    on_field(FieldClass_MoveFarScroll);
    scroll_[0].draw_prev_x = scroll_[0].x;
    scroll_[0].draw_prev_y = scroll_[0].y;
    EXPECT_EQ(field().far_offset_x[1], c.offset_x[0]);
    EXPECT_EQ(field().far_offset_x[2], c.offset_x[1]);
    EXPECT_EQ(field().far_offset_y[1], c.offset_y[0]);
    EXPECT_EQ(field().far_offset_y[2], c.offset_y[1]);
  }
  EXPECT_EQ(field().far_scroll_x, -50);
  EXPECT_EQ(field().far_scroll_y, -10);

  field().far_scroll_x = 0;
  field().far_scroll_y = 0;
  scroll_[0].x = 1000;
  scroll_[0].draw_prev_x = 0;
  scroll_[0].y = scroll_[0].draw_prev_y = 0;
  on_field(FieldClass_MoveFarScroll);
  ASSERT_EQ(field().far_offset_x[1], 40);
  field().view_centre[0] = 10;
  field().view_centre[1] = 20;
  std::vector<Draw> want = {{static_cast<int32_t>(texture_name(111)), -10, -20}};
  // Layer 1: px = (40 / 3 + 320) % 320 = 13; layer 2: px = 40; py 0.
  for (const Draw& d : tiles(1, {-13, 307, 627}, {-192, 0, 192}, 10, 20)) want.push_back(d);
  for (const Draw& d : tiles(2, {-40, 280, 600}, {-192, 0, 192}, 10, 20)) want.push_back(d);
  EXPECT_EQ(draw_far(), want);

  // Layer 1 with a y offset of 100: py = (100 / 6 + 192) % 192 = 16.
  field().far_offset_y[1] = 100;
  field().far_offset_y[2] = 0;
  const std::vector<Draw> got = draw_far();
  ASSERT_EQ(got.size(), 19u);
  EXPECT_EQ(std::vector<Draw>(got.begin() + 1, got.begin() + 10), tiles(1, {-13, 307, 627}, {-176, 16, 208}, 10, 20));

  // Any control drawn as layer 0 is: at minus the view origin.
  EXPECT_EQ(draws([&] {
              on_field(FieldClass_DrawFarOfBack, {graphics_addr(), field().far_layers[2]});
            }),
            (std::vector<Draw>{{static_cast<int32_t>(texture_name(113)), -10, -20}}));
}

// The wrap of a looping map's 1280 pixels: 1270 to -5 moves by +5 and -5
// to 1270 by -5; a move of up to the width less 32 is taken as it is, and
// a longer one from a previous scroll of 0 or more gains the width.
TEST_F(FarTest, ScrollAcrossTheSeam) {
  resources({layers_blob(2, 64, 64, 20)});
  load_far(0);
  field().map_width = 40;
  field().map_height = 40;
  struct Step {
    int32_t previous, current, moved;
  };
  const Step steps[] = {{1270, -5, 5}, {-5, 1270, -5}, {100, 1348, 1248}, {1348, 100, -1248}, {0, 1249, 1249 + 1280}};
  int32_t total = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.previous);
    scroll_[0].draw_prev_x = s.previous;
    scroll_[0].x = s.current;
    on_field(FieldClass_MoveFarScroll);
    total += s.moved;
    EXPECT_EQ(field().far_scroll_x, total);
  }
}

// Without a far background the view is cleared to the map colour at minus
// the view origin; a nonzero layout hook at the entry draws nothing.
TEST_F(FarTest, MapColourClearAndLayoutHook) {
  field().far_present = 0;
  field().view_centre[0] = 33.75f;
  field().view_centre[1] = -12.5f;
  const std::vector<Draw> got = draw_far();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Draw{-1, -33, 12}));
  EXPECT_EQ(graphics_->color, 0x10203040u);
  const DrawRecord& d = gl_frame.draws[0];
  float right = -1e30f, bottom = -1e30f;
  for (uint32_t k = d.first; k < d.first + d.count; ++k) {
    right = std::max(right, gl_frame.vertices[k].pos[0]);
    bottom = std::max(bottom, gl_frame.vertices[k].pos[1]);
  }
  EXPECT_EQ(right, -33 + 640.0f);
  EXPECT_EQ(bottom, 12 + 384.0f);
  EXPECT_EQ(gl_frame.vertices[d.first].col[0], 0x10 / 255.0f);

  resources({layers_blob(3, 320, 192, 20)});
  load_far(0);
  layout_sites.clear();
  guest_hook_install(GuestHook::kEnhLayout, skip_layout);
  for (bool on : {false, true}) {
    guest_hook_switch_set(kHookSwitchEnhance, on);
    for (bool present : {false, true}) {
      field().far_present = present;
      EXPECT_EQ(draw_far().empty(), on) << "switch " << on << ", present " << present;
    }
  }
  guest_hook_switch_set(kHookSwitchEnhance, false);
  guest_hooks_reset_for_tests();
  EXPECT_EQ(layout_sites, (std::vector<uint64_t>{0x3c97dc, 0x3c97dc})) << "only while switched on";
}

// More than three animations: the first three are shown, K from the whole
// count; an empty rectangle draws no tiles; an image without a free slot
// leaves its entry empty instead of taking texture 110.
TEST_F(FarTest, ManyAnimationsEmptyRectangleAndFullSlots) {
  resources({layers_blob(5, 64, 32, 20), layers_blob(3, 0, 32, 20), layers_blob(1, 64, 32, 29)});
  load_far(0);
  EXPECT_EQ(on_field(FieldClass_GetFarAnimeCount), 5u);
  EXPECT_EQ(far(2).anime_id, 2);
  field().map_width = field().map_height = 100;
  scroll_[0].x = 1000;
  on_field(FieldClass_MoveFarScroll);
  // K = 5 x 2 = 10: layer 1 K 5 (320), layer 2 K 2 (128).
  EXPECT_EQ(field().far_offset_x[1], 1000 % 320);
  EXPECT_EQ(field().far_offset_x[2], 1000 % 128);
  const float times[3] = {far(0).time, far(1).time, far(2).time};
  on_field(FieldClass_MoveFarAnime);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(far(k).time, times[k] + 1.0f) << k;
  std::vector<int32_t> textures;
  for (const Draw& d : draw_far()) textures.push_back(d.texture);
  EXPECT_EQ(std::count(textures.begin(), textures.end(), int32_t(texture_name(111))), 1);
  EXPECT_GT(std::count(textures.begin(), textures.end(), int32_t(texture_name(112))), 0);
  EXPECT_GT(std::count(textures.begin(), textures.end(), int32_t(texture_name(113))), 0);
  EXPECT_EQ(std::count(textures.begin(), textures.end(), int32_t(texture_name(114))), 0) << "no fourth layer";

  load_far(1);
  EXPECT_EQ(field().far_rect[2], 0);
  EXPECT_EQ(draw_far().size(), 1u) << "layer 0 alone: the tiled layers have no width";
  load_bg(1);
  ASSERT_EQ(field().bg_rect[2], 0);
  views();
  EXPECT_TRUE(draw_bg().empty()) << "a layer animation without width";

  for (FieldResourceSlot& s : field().resource_slots)
    if (s.loaded == 0) s = FieldResourceSlot{s.slot, {99, 99}, 1};
  load_far(2);
  EXPECT_EQ(image_entry(*guest_ptr<KelAnmCtrl>(resource(2)), 0), 0u) << "no slot: no image";
  EXPECT_EQ(image_entry(far(0), 0), 0u);
  EXPECT_TRUE(draw_far().empty());
}

// The map info names the resource animations and the variant: its reader
// loads both; a later map naming numbers beyond the map's resource
// animations is left without either.
TEST_F(FarTest, MapInfoLoadsBoth) {
  resources({layers_blob(1, 64, 48, 26), layers_blob(3, 320, 192, 20)});
  mapdata::Map m;
  m.layers.push_back(mapdata::cell_layer(4, 3));
  m.far = true;
  m.far_a = 1;
  m.far_b = kVariant;
  m.bg_anime = true;
  m.bg_p = 0;
  m.bg_q = kVariant;
  m.bg_r = -2;
  m.bg_s = 5;
  read_map(m);
  EXPECT_EQ(field().far_present, 1);
  EXPECT_EQ(on_field(FieldClass_GetFarAnimeCount), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(far(k).anm_data.data, blob_blocks_[1]) << k;
  EXPECT_EQ(field().bg_present, 1);
  EXPECT_EQ(bg().anm_data.data, blob_blocks_[0]);
  EXPECT_EQ(field().bg_drift_x, -2);
  EXPECT_EQ(field().bg_drift_y, 5);
  EXPECT_EQ(field().bg_rect[3], 48);
  EXPECT_EQ(texture_uploads(), 4) << "images 20 to 22 and 26";

  m.far_a = 2;
  m.bg_p = 200;
  read_map(m);
  EXPECT_EQ(field().far_present, 0);
  EXPECT_EQ(field().bg_present, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(far(k).anm_data.data, 0u) << k;
  EXPECT_EQ(bg().anm_data.data, 0u);
  EXPECT_EQ(texture_uploads(), 4);
}

// ---- Background layer animation ---------------------------------------------------------------

// Images through the resource slots, the control bound to animation 0 and
// its rectangle stored; the parts alone do the same.
TEST_F(FarTest, LoadBGLayerAnime) {
  resources({layers_blob(2, 64, 48, 23, -2, 5)});
  const uint64_t control = field().bg_control;
  load_bg(0);
  EXPECT_EQ(texture_uploads(), 2);
  EXPECT_EQ(field().resource_slots[0].key[0], 23);
  EXPECT_EQ(field().resource_slots[1].key[0], 24);
  EXPECT_EQ(bg().anime_id, 0);
  EXPECT_EQ(bg().anm_data.data, blob_blocks_[0]);
  EXPECT_EQ(image_entry(bg(), 0), call(GetTexture, {111}));
  EXPECT_EQ(image_entry(bg(), 1), call(GetTexture, {112}));
  EXPECT_EQ(std::vector<int32_t>(field().bg_rect, field().bg_rect + 4), (std::vector<int32_t>{-2, 5, 64, 48}));
  load_bg(0);
  EXPECT_EQ(texture_uploads(), 2) << "loaded once per number and variant";
  EXPECT_EQ(field().bg_control, control) << "the control of InitBGLayerAnime";

  on_field(FieldClass_LoadBGLayerImage, {0, 4});
  EXPECT_EQ(field().resource_slots[2].key[1], 4) << "another variant takes another slot";
  on_field(FieldClass_SetBGLayerAnime, {1, 0});
  EXPECT_EQ(bg().anm_data.data, blob_blocks_[0]) << "only control 0 exists";
  field().bg_rect[2] = 7;
  on_field(FieldClass_SetBGLayerAnime, {0, 0});
  EXPECT_EQ(field().bg_rect[2], 64);
}

// Drift 2 on 40 cells: 0, 1278, 1276, ... and 0 again after 640 steps;
// y drift -3 on 10 cells; a drift of 0 keeps the offset while the
// animation advances.
TEST_F(FarTest, LayerDrift) {
  resources({layers_blob(1, 64, 64, 20)});
  load_bg(0);
  field().map_width = 40;
  field().map_height = 10;
  field().bg_drift_x = 2;
  field().bg_drift_y = -3;
  std::vector<int32_t> xs, ys;
  for (int k = 0; k < 640; ++k) {
    on_field(FieldClass_MoveBGLayerAnime);
    if (k < 3) {
      xs.push_back(field().bg_offset_x);
      ys.push_back(field().bg_offset_y);
    }
  }
  EXPECT_EQ(xs, (std::vector<int32_t>{1278, 1276, 1274}));
  EXPECT_EQ(ys, (std::vector<int32_t>{3, 6, 9}));
  EXPECT_EQ(field().bg_offset_x, 0);
  EXPECT_EQ(field().bg_offset_y, 640 * 3 % 320);
  EXPECT_EQ(bg().time, 640.0f);
  field().bg_drift_x = field().bg_drift_y = 0;
  field().bg_offset_x = 17;
  on_field(FieldClass_MoveBGLayerAnime);
  EXPECT_EQ(field().bg_offset_x, 17);
  EXPECT_EQ(bg().time, 641.0f);
}

// Without the present flag, a control, animation data or a resource
// animation of the given number, the layer animation neither moves nor
// draws; the far background without its flag only clears to the map colour
// (its controls, still bound from an earlier map, go on scrolling and
// playing, as the flag is read by the draw alone), and without controls or
// data it neither moves nor draws.
TEST_F(FarTest, AbsentAndEmpty) {
  struct Case {
    const char* name;
    std::function<void()> make;
    size_t far_draws;  // DrawFar's draws
    bool far_moves;
  };
  const Case cases[] = {
      {"no present flag",
       [&] {
         load_far(0);
         load_bg(0);
         field().far_present = field().bg_present = 0;
       },
       1, true},
      {"no control",
       [&] {
         load_far(0);
         load_bg(0);
         on_field(FieldClass_ReleaseFar);
         on_field(FieldClass_ReleaseBGLayerAnime);
       },
       0, false},
      {"no animation data", [&] { field().far_present = field().bg_present = 1; }, 0, false},
      {"animation number beyond the map's",
       [&] {
         load_far(5);
         load_bg(1);
       },
       1, false},
      {"negative animation number after a bound one",
       [&] {
         load_far(0);
         load_bg(0);
         load_far(-1);
         load_bg(-1);
       },
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    on_field(FieldClass_ReleaseFar);
    on_field(FieldClass_ReleaseBGLayerAnime);
    on_field(FieldClass_InitFar);
    on_field(FieldClass_InitBGLayerAnime);
    resources({layers_blob(3, 64, 64, 20)});
    field().map_width = field().map_height = 40;
    field().bg_drift_x = field().bg_drift_y = 4;
    c.make();
    scroll_[0].x = 100;
    scroll_[0].draw_prev_x = 0;
    on_field(FieldClass_MoveFar);
    on_field(FieldClass_MoveBGLayerAnime);
    EXPECT_EQ(field().far_scroll_x, c.far_moves ? 100 : 0);
    EXPECT_EQ(field().bg_offset_x, 0);
    if (field().far_layers[0] != 0) {
      EXPECT_EQ(far(0).time, c.far_moves ? 1.0f : 0.0f);
    }
    if (field().bg_control != 0) {
      EXPECT_EQ(bg().time, 0.0f);
    }
    const std::vector<Draw> got = draw_far();
    EXPECT_EQ(got.size(), c.far_draws);
    if (c.far_draws == 1) {
      EXPECT_EQ(got[0].texture, -1) << "the map colour's clear";
    }
    gl_ctx_set_capability(0x0B71, 1);  // GL_DEPTH_TEST
    EXPECT_TRUE(draw_bg().empty());
    EXPECT_EQ(gl_context.depth_test, 1) << "the depth test is left alone";
  }
}

// The 2D view at scale 1: tiles of 64 x 64 scaled by 65/64 so that they
// overlap by a pixel, drawn with their texels moved in by half (the byte
// set only during each draw), the depth test turned off and left so.
TEST_F(FarTest, LayerTilesInTheTwoDView) {
  resources({layers_blob(1, 64, 64, 20)});
  load_bg(0);
  field().scale_2d = 1;
  on_field(FieldClass_Set2DMode, {graphics_addr()});
  views();
  field().view_centre[0] = 320;
  field().view_centre[1] = 192;
  gl_ctx_set_capability(0x0B71, 1);
  const int depth = gl_context.modelview.depth;
  const std::vector<Draw> got = draw_bg();
  EXPECT_EQ(gl_context.depth_test, 0);
  EXPECT_EQ(gl_context.modelview.depth, depth);
  // Rows -1 to 6 (a row beyond each edge of the 384 pixels; GL's window y
  // runs up, so the unprojected tests skip none of them), columns -1 to 11.
  EXPECT_EQ(got.size(), 8u * 13u);
  const float* m = tile_matrix(depth);
  EXPECT_EQ(m[0], 65.0f / 64.0f);
  EXPECT_EQ(m[5], 65.0f / 64.0f);
  EXPECT_EQ(m[10], 0.0f);
  EXPECT_EQ(m[12], (11 * 64 - 320) * 1.0f) << "the last column";
  EXPECT_EQ(m[13], (6 * 64 - 192) * 1.0f) << "the last row";
  EXPECT_FALSE(bg().anm_data.texel_inset) << "cleared after each draw";
  // The texels of each tile: the part's 64 moved in by half a texel on each
  // side, against the control drawn by itself.
  const auto [tile_lo, tile_hi] = u_range(0);
  draws([&] { call(KelAnmCtrl_Draw, {field().bg_control, graphics_addr()}); });
  const auto [lo, hi] = u_range(0);
  const float texel = 1.0f / static_cast<float>(guest_ptr<KelTexture>(call(GetTexture, {111}))->texture_width);
  EXPECT_EQ(hi - lo, 64 * texel);
  EXPECT_EQ(tile_hi - tile_lo, 63 * texel);
}

// The identity view: rows, columns and every tile's translation, and the
// last tile's matrix in GL's stack, bit for bit against the AArch64
// reference. W = H = 64 at yb 0 in a 384 view gives rows -4 to 3; a larger
// scale skips the rows at the destination's edges.
TEST_F(FarTest, LayerTilesMatchTheReference) {
  Aarch64Reference ref(TRX_BG_LAYER_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  resources({layers_blob(1, 64, 64, 20)});
  load_bg(0);
  views();
  const uint64_t v = guest_addr(&field().projection_views[0]);
  // The row ends' map x: the same for every row of the identity view.
  float ends[2];
  for (int e = 0; e < 2; ++e) {
    const vector2 window{e == 0 ? 0.0f : 640.0f, 192.0f};
    const vector4 clip{0, 0, 0, 1};
    call(KelGraphics3D_Project, {graphics_addr(), guest_addr(&window), guest_addr(&clip), v, v + 64, v + 128});
    ends[e] = s0();
  }
  struct Case {
    float ox, oy;
    int32_t offx, offy, w, h;
    float sx, sy, vh;
    std::vector<float> rows;  // the tops of the rows drawn, where the case names them
  };
  const Case cases[] = {
      {0, 0, 0, 0, 64, 64, 1.0f / 256, 1.0f / 256, 384, {-1, -0.75f, -0.5f, -0.25f, 0, 0.25f, 0.5f, 0.75f}},
      {0, 0, 0, 0, 64, 64, 1.0f / 128, 1.0f / 128, 384, {-1, -0.5f, 0, 0.5f}},
      {12.5f, -7.25f, 1278, 3, 48, 40, 0.003f, 0.0041f, 384, {}},
      {-300.75f, 211.5f, -17, 640, 100, 33, 0.0021f, 0.0017f, 300, {}},
      {5.5f, 0.125f, 1, 1, 33, 100, 0.0095f, 0.0031f, 384, {}},
      {0, 0, 0, 0, 1, 1, 0.2f, 0.2f, 4, {}},
  };
  for (const Case& c : cases) {
    field().view_centre[0] = c.ox;
    field().view_centre[1] = c.oy;
    field().bg_offset_x = c.offx;
    field().bg_offset_y = c.offy;
    field().bg_rect[2] = c.w;
    field().bg_rect[3] = c.h;
    field().view_scale = vector3{c.sx, c.sy, 1};
    field().view_height = c.vh;
    const std::vector<uint32_t> in = {bits(c.ox),    bits(c.oy),    uint32_t(c.offx), uint32_t(c.offy), bits(c.vh),
                                      uint32_t(c.w), uint32_t(c.h), bits(c.sx),       bits(c.sy),       bits(192.0f),
                                      bits(384.0f),  bits(ends[0]), bits(ends[1])};
    std::vector<uint32_t> out;
    std::vector<float> tops;
    for (const Draw& d : draw_bg()) {
      out.push_back(bits(d.x));
      out.push_back(bits(d.y));
      if (tops.empty() || tops.back() != d.y) tops.push_back(d.y);
    }
    if (!c.rows.empty()) {
      EXPECT_EQ(tops, c.rows) << "rows of scale " << c.sy;
    }
    EXPECT_FALSE(out.empty());
    if (!out.empty()) {
      const float* m = tile_matrix(gl_context.modelview.depth);
      for (int k = 0; k < 16; ++k) out.push_back(bits(m[k]));
    }
    ref.add_floats(Aarch64Reference::line("tiles", in), [out] { return out; });
  }
  ref.check();
}

}  // namespace

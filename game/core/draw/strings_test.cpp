// The cursors, icons and pictures in the frame lists, the sprite flush of an
// empty registry, and the spline.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/strings.guest.h"

namespace {

using Rect = std::array<int, 4>;

class StringsTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    cell(0, 0, 8, 40, 16, 16);  // the hand cursor
    cell(5, 1, 0, 0, 10, 12);   // an icon of texture number 1
  }
  static uint64_t word(int v) { return static_cast<uint32_t>(v); }
  struct Drawn {
    int32_t texture;
    Rect rect;
    std::array<float, 4> colour;
  };
  static std::vector<Drawn> drawn() {
    std::vector<Drawn> out;
    for (const DrawRecord& d : gl_frame.draws) {
      const FrameVertex& v = gl_frame.vertices[d.first];
      out.push_back({d.texture, bounds(d.first, d.count), {v.col[0], v.col[1], v.col[2], v.col[3]}});
    }
    return out;
  }
  int only_x() {
    const std::vector<Drawn> d = drawn();
    EXPECT_EQ(d.size(), 1u);
    return d.empty() ? INT_MIN : d[0].rect[0];
  }
};

// The slide: 3 - (c mod 16) / 4 units right of x, c the logic-step counter
// (DrawMoveCursor: the caller's t, for a negative t 3 to 6).
TEST_F(StringsTest, CursorSlides) {
  struct Case {
    int32_t c, offset;
  };
  const Case cases[] = {{0, 3},  {3, 3},  {4, 2},  {11, 1},  {12, 0},  {15, 0},
                        {16, 3}, {-1, 3}, {-4, 4}, {-15, 6}, {-16, 3}, {INT32_MIN, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    gc()->frame_counter = c.c;
    gl_frame_clear_lists();
    call(GameClass_DrawCursor_sway, {game(), 100, 50, 0, 255, 1});
    EXPECT_EQ(only_x(), 100 + c.offset);
    gl_frame_clear_lists();
    call(GameClass_DrawHandCursor_sway, {game(), 100, 50, 1});
    EXPECT_EQ(only_x(), 100 + c.offset);
    // The caller's counter, whatever frameCounter holds.
    gc()->frame_counter = 5;
    gl_frame_clear_lists();
    call(GameClass_DrawMoveCursor, {game(), 100, 50, word(c.c)});
    EXPECT_EQ(only_x(), 100 + c.offset);
  }
  // Without sway at x.
  gc()->frame_counter = 0;
  for (GuestFn fn :
       {GameClass_DrawCursor, GameClass_DrawCursor_sway, GameClass_DrawHandCursor, GameClass_DrawHandCursor_sway}) {
    gl_frame_clear_lists();
    call(fn, {game(), 100, 50, 0, 255, 0});
    EXPECT_EQ(only_x(), 100);
  }
}

// The hand cursor: cell 0, opaque white unless DrawCursor's alpha, flip
// flags passed on.
TEST_F(StringsTest, CursorImage) {
  call(GameClass_DrawHandCursor, {game(), 30, 40});
  std::vector<Drawn> d = drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].texture, static_cast<int32_t>(name(1)));
  EXPECT_EQ(d[0].rect, (Rect{30, 40, 16, 16}));
  EXPECT_EQ(d[0].colour, (std::array<float, 4>{1, 1, 1, 1}));
  gl_frame_clear_lists();
  call(GameClass_DrawCursor, {game(), 30, 40, 1, 0x40});
  d = drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].rect, (Rect{30, 40, 16, 16}));
  EXPECT_NEAR(d[0].colour[3], 0x40 / 255.0f, 1e-6);
}

// Icons: the cell's size, unchanged outputs out of range; drawn on g with
// the colour's low byte replaced by the alpha.
TEST_F(StringsTest, Icons) {
  int32_t w = -7, h = -8;
  call(GameClass_GetIconSize, {game(), 5, guest_addr(&w), guest_addr(&h)});
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 12);
  for (int n : {-1, kCells, 100000}) {
    w = -7, h = -8;
    call(GameClass_GetIconSize, {game(), word(n), guest_addr(&w), guest_addr(&h)});
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -8);
  }
  call(GameClass_DrawIcon, {game(), self(), 5, 9, 0, 0x80, 0x336699ff}, {12.0f, 20.0f});
  const std::vector<Drawn> d = drawn();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].texture, static_cast<int32_t>(name(2)));
  EXPECT_EQ(d[0].rect, (Rect{12, 20, 10, 12}));
  EXPECT_NEAR(d[0].colour[0], 0x33 / 255.0f, 1e-6);
  EXPECT_NEAR(d[0].colour[3], 0x80 / 255.0f, 1e-6);
  gl_frame_clear_lists();
  call(GameClass_DrawIcon, {game(), self(), word(kCells), 9, 0, 0x80, 0x336699ff}, {12.0f, 20.0f});
  EXPECT_TRUE(gl_frame.draws.empty());
}

// Without the interface animation's data objects, controls or texture list
// an icon draws nothing (and reads no null pointer).
TEST_F(StringsTest, IconsWithoutAnimationData) {
  const uint64_t data = gc()->ui_anm_data, ctrl = gc()->ui_anm_ctrl, list = ctrl_.image_list;
  const struct {
    const char* what;
    uint64_t data, ctrl, list;
  } cases[] = {
      {"no data objects", 0, ctrl, list},
      {"no controls", data, 0, list},
      {"no texture list", data, ctrl, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gc()->ui_anm_data = c.data;
    gc()->ui_anm_ctrl = c.ctrl;
    ctrl_.image_list = c.list;
    gl_frame_clear_lists();
    call(GameClass_DrawIcon, {game(), self(), 5, 9, 0, 0x80, 0x336699ff}, {12.0f, 20.0f});
    EXPECT_TRUE(gl_frame.draws.empty());
  }
  gc()->ui_anm_data = data, gc()->ui_anm_ctrl = ctrl, ctrl_.image_list = list;
  gl_frame_clear_lists();
  call(GameClass_DrawIcon, {game(), self(), 5, 9, 0, 0x80, 0x336699ff}, {12.0f, 20.0f});
  EXPECT_EQ(drawn().size(), 1u) << "all three back: drawn";
}

// Every picture form unscaled on the game's graphics; the whole-texture
// forms at the texture's own size; a null pointer draws nothing.
TEST_F(StringsTest, Pictures) {
  KelTexture& t = textures_[3];
  t.image_width = 40;
  t.image_height = 30;
  const uint64_t tex = guest_addr(&t);
  struct Case {
    const char* what;
    std::function<void()> draw;
    Rect want;
    float alpha;
  };
  const Case cases[] = {
      {"whole",
       [&] {
         call(GameClass_DrawTexture_whole, {game(), tex, 5, 6, 0, 0x80});
       },
       {5, 6, 40, 30},
       0x80 / 255.0f},
      {"whole, g",
       [&] {
         call(GameClass_DrawTexture_whole_graphics, {game(), 0, tex, 5, 6, 0, 0x80});
       },
       {5, 6, 40, 30},
       0x80 / 255.0f},
      {"pointer",
       [&] {
         call(GameClass_DrawTexture_pointer, {game(), tex, 7, 8});
       },
       {7, 8, 40, 30},
       1.0f},
      {"rectangle",
       [&] {
         call_stack(GameClass_DrawTexture_rect, {game(), tex, 5, 6, 1, 2, 20, 10}, {0, 0x40});
       },
       {5, 6, 20, 10},
       0x40 / 255.0f},
      {"rectangle, g",
       [&] {
         call_stack(GameClass_DrawTexture_rect_graphics, {game(), 0, tex, 5, 6, 1, 2, 20}, {10, 0, 0x40});
       },
       {5, 6, 20, 10},
       0x40 / 255.0f},
      {"rectangle, plain",
       [&] {
         call(GameClass_DrawTexture_rect_plain, {game(), tex, 5, 6, 1, 2, 20, 10});
       },
       {5, 6, 20, 10},
       1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gl_frame_clear_lists();
    c.draw();
    const std::vector<Drawn> d = drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].texture, static_cast<int32_t>(name(3)));
    EXPECT_EQ(d[0].rect, c.want);
    EXPECT_NEAR(d[0].colour[3], c.alpha, 1e-6);
  }
  gl_frame_clear_lists();
  call(GameClass_DrawTexture_pointer, {game(), 0, 7, 8});
  EXPECT_TRUE(gl_frame.draws.empty());
}

// An empty registry replays nothing and is reset all the same.
TEST_F(StringsTest, SpriteFlushWhenEmpty) {
  call(SpriteClass_Init, {guest_addr(&gc()->sprite)});
  ASSERT_EQ(gc()->sprite.last, -1);
  gc()->sprite.records[0].type = 7;  // a left-over record, not registered
  call(GameClass_DrawSprite, {game()});
  EXPECT_TRUE(gl_frame.draws.empty());
  EXPECT_EQ(gc()->sprite.last, -1);
}

TEST_F(StringsTest, Spline) {
  struct Case {
    int32_t p0, p1, p2, p3, t, want;
  };
  const Case cases[] = {
      {0, 100, 200, 300, 0, 100},   {0, 100, 200, 300, 128, 150},
      {0, 100, 200, 300, 256, 200}, {0, -100, -200, -300, 128, -150},       // the arithmetic shift of a negative sum
      {0, 0, 100, 100, 128, 50},    {0, 0, 100, 300, 64, 1},                // p0 = p1: the start tangent corrected
      {0, 100, 200, 200, 192, 189},                                         // p2 = p3: the end tangent corrected
      {-50, -20, 40, 10, 100, 5},   {INT32_MAX, INT32_MIN, 7, -7, 256, 7},  // wrapping tangents weigh 0 at t = 256
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int32_t>(
                  call(GameClass_CalcSpline, {game(), word(c.p0), word(c.p1), word(c.p2), word(c.p3), word(c.t)})),
              c.want)
        << c.p0 << " " << c.p1 << " " << c.p2 << " " << c.p3 << " t " << c.t;
  }
  EXPECT_EQ(static_cast<int32_t>(call(GameClass_IdentityValue, {game(), word(-42)})), -42);
}

}  // namespace

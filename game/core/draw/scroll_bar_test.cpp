// The scroll bar: the thumb's size and place (CalcBarParam's references),
// the six pieces it draws in the frame lists, and the controller look's
// sites with a hook that stretches the track from the kept registers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/scroll_bar.guest.h"

namespace {

using Rect = std::array<int, 4>;

class ScrollBarTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    // Caps 12..15 of heights 6, 7, 8, 9 (widths 16..19), the track 10 wide,
    // the thumb's ends 3 and 4 high, its middle 1 high; all of texture 0
    // except the track (texture number 1).
    cell(12, 0, 0, 0, 16, 6);
    cell(13, 0, 0, 8, 17, 7);
    cell(14, 0, 0, 16, 18, 8);
    cell(15, 0, 0, 24, 19, 9);
    cell(16, 1, 32, 0, 10, 20);
    cell(17, 0, 48, 0, 6, 3);
    cell(18, 0, 48, 4, 6, 1);
    cell(19, 0, 48, 8, 6, 4);
  }
  std::array<int32_t, 3> calc(int pos, int max_pos, int page, int top, int length) {
    std::array<int32_t, 3> out{-1, -1, -1};
    call_stack(GameClass_CalcBarParam,
               {game(), word(pos), word(max_pos), word(page), 77, word(top), word(length), guest_addr(&out[0])},
               {guest_addr(&out[1]), guest_addr(&out[2])});
    return out;
  }
  void bar(int pos, int max_pos, int page, int x, int y, int length) {
    call_stack(GameClass_DrawScrollBar,
               {game(), self(), word(pos), word(max_pos), word(page), word(x), word(y), word(length)}, {99});
  }
  static uint64_t word(int v) { return static_cast<uint32_t>(v); }
  // Each image draw: its texture and destination rectangle.
  struct Piece {
    int32_t texture;
    Rect rect;
    float alpha;
  };
  static std::vector<Piece> pieces() {
    std::vector<Piece> out;
    for (const DrawRecord& d : gl_frame.draws) {
      const std::vector<FrameVertex> v = submitted(d, gl::TRIANGLE_STRIP);
      out.push_back({d.texture, bounds(d.first, d.count), v[0].col[3]});
    }
    return out;
  }
};

// thumbTop, thumbLength and travel; CalcBarParam takes the caps 12 and 14
// (6 and 8 high) whatever the position: avail = length - 14.
TEST_F(ScrollBarTest, ThumbTable) {
  struct Case {
    const char* what;
    int pos, max_pos, page, top, length;
    std::array<int32_t, 3> want;
  };
  const Case cases[] = {
      {"fits one page", 0, 0, 5, 100, 114, {106, 100, 0}},
      {"pos = maxPos", 10, 10, 10, 100, 114, {156, 50, 50}},
      {"top 0", 3, 10, 10, 0, 114, {21, 50, 50}},
      {"minimum thumb", 0, 1000, 1, 0, 114, {6, 7, 99}},
      {"minimum thumb at the end", 1000, 1000, 1, 0, 114, {105, 7, 99}},
      {"no rows", 0, 0, 0, 10, 114, {16, 100, 0}},
      {"negative maxPos divides by 1", 2, -3, 3, 0, 114, {6, 100, 0}},
      {"rows wrap to INT_MIN", 1, 0x7fffffff, 1, 0, 0x40000000, {6, 0x3ffffff2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(calc(c.pos, c.max_pos, c.page, c.top, c.length), c.want);
  }
}

// The six destinations in order, white at alpha 160: track, top cap, bottom
// cap, thumb middle, top and bottom, the thumb two units in.
TEST_F(ScrollBarTest, SixPieces) {
  struct Case {
    const char* what;
    int pos, max_pos, page;
    std::vector<Rect> rects;
  };
  // x 50, y 20, length 120.
  const Case cases[] = {
      // avail 120 - 6 - 8 = 106, travel 0, thumb 106.
      {"one page",
       0,
       0,
       4,
       {{50, 26, 10, 106}, {50, 20, 16, 6}, {50, 132, 18, 8}, {52, 29, 6, 99}, {52, 26, 6, 3}, {52, 128, 6, 4}}},
      // Scrolled to the end: caps 13 (7) and 14 (8): avail 105, travel 52, thumb 53, offset 52.
      {"at the end",
       4,
       4,
       4,
       {{50, 27, 10, 105}, {50, 20, 17, 7}, {50, 132, 18, 8}, {52, 82, 6, 46}, {52, 79, 6, 3}, {52, 128, 6, 4}}},
      // Top: caps 12 (6) and 15 (9): avail 105, travel 104, thumb 7 (no middle).
      {"long list", 0, 400, 2, {{50, 26, 10, 105}, {50, 20, 16, 6}, {50, 131, 19, 9}, {52, 26, 6, 3}, {52, 29, 6, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gl_frame_clear_lists();
    bar(c.pos, c.max_pos, c.page, 50, 20, 120);
    const std::vector<Piece> p = pieces();
    ASSERT_EQ(p.size(), c.rects.size());
    for (size_t k = 0; k < p.size(); ++k) {
      EXPECT_EQ(p[k].rect, c.rects[k]) << k;
      EXPECT_EQ(p[k].texture, static_cast<int32_t>(name(k == 0 ? 2 : 1))) << k;
      EXPECT_NEAR(p[k].alpha, 160 / 255.0f, 1e-6) << k;
    }
  }
}

// A cell of a texture number other than 0 and 1 draws nothing; the others
// are drawn.
TEST_F(ScrollBarTest, CellOfAnotherTextureDrawsNothing) {
  cell(16, 2, 32, 0, 10, 20);
  cell(17, -1, 48, 0, 6, 3);
  bar(0, 0, 4, 50, 20, 120);
  const std::vector<Piece> p = pieces();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].rect, (Rect{50, 20, 16, 6}));
  EXPECT_EQ(p[3].rect, (Rect{52, 128, 6, 4}));
}

// The controller look's sites: before the track (its y in s1, its height in
// s3; the bar's y in x22, the track's length in x21, the caps' cell records
// in x27, x28) and before each cap (its y in s1); the registers kept are the
// caller's again afterwards.
TEST_F(ScrollBarTest, ControllerLookSites) {
  static std::vector<uint64_t> sites;
  sites.clear();
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t at) {
    sites.push_back(at);
    if (at == 0x3ea424) {
      // Over the whole bar, as the controller look stretches it.
      guest_set_float(c, 1, static_cast<float>(static_cast<int32_t>(c->x[22])));
      const int32_t h =
          static_cast<int32_t>(c->x[21]) + guest_read<int16_t>(c->x[27] + 8) + guest_read<int16_t>(c->x[28] + 8);
      guest_set_float(c, 3, static_cast<float>(h));
    } else {
      guest_set_float(c, 1, -1000.0f);
    }
    return 1;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  ctx()->x[21] = 0x2121;
  ctx()->x[22] = 0x2222;
  ctx()->x[27] = 0x2727;
  ctx()->x[28] = 0x2828;
  bar(4, 4, 4, 50, 20, 120);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(sites, (std::vector<uint64_t>{0x3ea424, 0x3ea494, 0x3ea50c}));
  const std::vector<Piece> p = pieces();
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0].rect, (Rect{50, 20, 10, 120}));
  EXPECT_EQ(p[1].rect, (Rect{50, -1000, 17, 7}));
  EXPECT_EQ(p[2].rect, (Rect{50, -1000, 18, 8}));
  EXPECT_EQ(p[4].rect, (Rect{52, 79, 6, 3}));
  EXPECT_EQ(ctx()->x[21], 0x2121u);
  EXPECT_EQ(ctx()->x[22], 0x2222u);
  EXPECT_EQ(ctx()->x[27], 0x2727u);
  EXPECT_EQ(ctx()->x[28], 0x2828u);
}

}  // namespace

// The windows, frames, buttons and menu background, observed in the
// renderer's frame lists: each draw's texture, its quads' rectangles and its
// vertex colours; the hook sites with hooks that rewrite the registers.
#include "game/core/draw/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/windows.guest.h"
#include "game/math/colours.guest.h"
#include "game/math/math_types.h"
#include "game/math/rect.guest.h"
#include "runtime/guest_frame.h"
#include "support/aarch64_reference.h"

#ifndef TRX_DRAW_KIT_REF
#define TRX_DRAW_KIT_REF nullptr
#endif

namespace {

using Rect = std::array<int, 4>;
using Rects = std::vector<Rect>;

class WindowsTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    // Style 20: corners of texture 0 (6 x 5, 7 x 4, 8 x 3, 9 x 2), edges of
    // texture 1 (heights 10, 11; widths 12, 13).
    style(20, {{{0, 6, 5}, {0, 7, 4}, {0, 8, 3}, {0, 9, 2}, {1, 1, 10}, {1, 1, 11}, {1, 12, 1}, {1, 13, 1}}});
  }
  // Eight cells from `s`: texture number, width, height (u and v from the index).
  void style(int s, const std::array<std::array<int16_t, 3>, 8>& cells) {
    for (int k = 0; k < 8; ++k)
      cell(s + k, cells[k][0], static_cast<int16_t>(4 * k), static_cast<int16_t>(2 * k), cells[k][1], cells[k][2]);
  }
  // The quads of a draw of triangles as (x, y, w, h).
  static Rects quads(const DrawRecord& d) {
    Rects out;
    for (uint32_t q = 0; q + 6 <= d.count; q += 6) out.push_back(bounds(d.first + q, 6));
    return out;
  }
  // The four corner colours of a filled rectangle's strip as 0xRRGGBBAA.
  static std::array<uint32_t, 4> corners(const DrawRecord& d) {
    std::array<uint32_t, 4> out{};
    const std::vector<FrameVertex> v = submitted(d, gl::TRIANGLE_STRIP);
    for (int k = 0; k < 4; ++k) {
      uint32_t c = 0;
      for (int i = 0; i < 4; ++i) c = c << 8 | static_cast<uint32_t>(std::lround(v[k].col[i] * 255.0f));
      out[k] = c;
    }
    return out;
  }
  static Rect strip_rect(const DrawRecord& d) {
    const std::vector<FrameVertex> v = submitted(d, gl::TRIANGLE_STRIP);
    return {static_cast<int>(v[0].pos[0]), static_cast<int>(v[0].pos[1]), static_cast<int>(v[3].pos[0] - v[0].pos[0]),
            static_cast<int>(v[3].pos[1] - v[0].pos[1])};
  }
  void frame(int s, int x, int y, int w, int h, int alpha, uint32_t colour) {
    call_stack(GameClass_DrawWindowFrame, {game(), self(), word(s), word(x), word(y), word(w), word(h), word(alpha)},
               {colour});
  }
  void window(int x, int y, int w, int h, int alpha) {
    call(GameClass_DrawWindow, {game(), self(), word(x), word(y), word(w), word(h), word(alpha)});
  }
  void border(int x, int y, int w, int h, int alpha, int fill, int look, bool pulse) {
    call_stack(GameClass_DrawBorderWindow,
               {game(), self(), word(x), word(y), word(w), word(h), word(alpha), word(fill)},
               {word(look), pulse ? 1u : 0u});
  }
  static uint64_t word(int v) { return static_cast<uint32_t>(v); }
  // The textured draws (the frame's lists).
  static std::vector<DrawRecord> textured() {
    std::vector<DrawRecord> out;
    for (const DrawRecord& d : gl_frame.draws)
      if (d.texture > 0) out.push_back(d);
    return out;
  }
  static std::vector<DrawRecord> fills() {
    std::vector<DrawRecord> out;
    for (const DrawRecord& d : gl_frame.draws)
      if (d.texture < 0) out.push_back(d);
    return out;
  }
};

// The pieces in their order: edges (list 1, texture entry 2) and corners
// (list 0, entry 1); both entries are bound and each list drawn once.
TEST_F(WindowsTest, FrameEightPiecesOverTwoTextures) {
  struct Case {
    const char* what;
    int w, h;
    Rects corners, edges;
  };
  const Case cases[] = {
      {"wide",
       100,
       60,
       {{10, 20, 6, 5}, {103, 20, 7, 4}, {10, 77, 8, 3}, {101, 78, 9, 2}},
       {{16, 20, 87, 10}, {18, 69, 87, 11}, {10, 25, 12, 52}, {97, 24, 13, 52}}},
      // Narrower than the two top corners, lower than the two left ones:
      // zero-sized edges, the corners still drawn and overlapping.
      {"small",
       10,
       6,
       {{10, 20, 6, 5}, {13, 20, 7, 4}, {10, 23, 8, 3}, {11, 24, 9, 2}},
       {{16, 20, 0, 10}, {18, 15, 0, 11}, {10, 25, 12, 0}, {7, 24, 13, 0}}},
      {"zero",
       0,
       0,
       {{10, 20, 6, 5}, {3, 20, 7, 4}, {10, 17, 8, 3}, {1, 18, 9, 2}},
       {{16, 20, 0, 10}, {18, 9, 0, 11}, {10, 25, 12, 0}, {-3, 24, 13, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gl_frame_clear_lists();
    frame(20, 10, 20, c.w, c.h, 0x80, 0x336699ff);
    const std::vector<DrawRecord> d = textured();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].texture, static_cast<int32_t>(name(1)));
    EXPECT_EQ(d[1].texture, static_cast<int32_t>(name(2)));
    Rects got0 = quads(d[0]), got1 = quads(d[1]);
    // Zero-sized quads have no area but keep their place.
    EXPECT_EQ(got0, c.corners);
    EXPECT_EQ(got1, c.edges);
    EXPECT_TRUE(fills().empty());
  }
}

// A cell of another texture number adds no quad; its list keeps the rest.
TEST_F(WindowsTest, FrameCellOfAnotherTextureAddsNoQuad) {
  cell(20, 2, 0, 0, 6, 5);    // the top-left corner of texture number 2
  cell(25, -1, 0, 0, 1, 11);  // the bottom edge of texture number -1
  frame(20, 10, 20, 100, 60, 255, 0xffffffff);
  const std::vector<DrawRecord> d = textured();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(quads(d[0]), (Rects{{103, 20, 7, 4}, {10, 77, 8, 3}, {101, 78, 9, 2}}));
  EXPECT_EQ(quads(d[1]), (Rects{{16, 20, 87, 10}, {10, 25, 12, 52}, {97, 24, 13, 52}}));
}

// The standard window: two gradient bands on the game's graphics, then
// style 20 in white at the alpha; the four-argument form is the same at 255.
TEST_F(WindowsTest, WindowBandsAndFrame) {
  struct Case {
    int h;
    Rect upper, lower;
  };
  for (const Case& c : {Case{60, {11, 21, 98, 28}, {11, 49, 98, 30}}, Case{61, {11, 21, 98, 28}, {11, 49, 98, 30}},
                        Case{1, {11, 21, 98, -2}, {11, 19, 98, 0}}}) {
    SCOPED_TRACE(c.h);
    gl_frame_clear_lists();
    window(10, 20, 100, c.h, 0xa0);
    const std::vector<DrawRecord> f = fills();
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(strip_rect(f[0]), c.upper);
    EXPECT_EQ(strip_rect(f[1]), c.lower);
    EXPECT_EQ(corners(f[0]), (std::array<uint32_t, 4>{0x3f4586a0, 0x3f4586a0, 0x2a2b66a0, 0x2a2b66a0}));
    EXPECT_EQ(corners(f[1]), (std::array<uint32_t, 4>{0x2a2b66a0, 0x2a2b66a0, 0x4b4e7aa0, 0x4b4e7aa0}));
    EXPECT_EQ(textured().size(), 2u);
  }
  // The frame's colour: white at the alpha.
  gl_frame_clear_lists();
  window(10, 20, 100, 60, 0xa0);
  const DrawRecord corner = textured()[0];
  EXPECT_FLOAT_EQ(gl_frame.vertices[corner.first].col[3], 0xa0 / 255.0f);
  EXPECT_FLOAT_EQ(gl_frame.vertices[corner.first].col[0], 1.0f);
  // Four arguments: graphics and 255.
  gl_frame_clear_lists();
  call(GameClass_DrawWindow_graphics, {game(), 10, 20, 100, 60});
  ASSERT_EQ(fills().size(), 2u);
  EXPECT_EQ(corners(fills()[0])[0], 0x3f4586ffu);
  EXPECT_EQ(quads(textured()[0])[0], (Rect{10, 20, 6, 5}));
}

// Nothing at all for a width or height below 1, window and bordered window.
TEST_F(WindowsTest, EmptyWindowsDrawNothing) {
  for (const Rect& r : {Rect{0, 0, 0, 60}, Rect{0, 0, 60, 0}, Rect{0, 0, -5, 60}, Rect{0, 0, 60, -1}}) {
    gl_frame_clear_lists();
    window(10, 20, r[2], r[3], 255);
    border(10, 20, r[2], r[3], 255, 1, 0, true);
    EXPECT_TRUE(gl_frame.draws.empty()) << r[2] << " x " << r[3];
  }
}

// The button is the frame alone, 44 pressed and 36 not (lowest bit), in the
// caller's colour at its alpha, whatever the size.
TEST_F(WindowsTest, ButtonStyles) {
  style(36, {{{0, 2, 2}, {0, 2, 2}, {0, 2, 2}, {0, 2, 2}, {1, 1, 2}, {1, 1, 2}, {1, 2, 1}, {1, 2, 1}}});
  style(44, {{{0, 3, 3}, {0, 3, 3}, {0, 3, 3}, {0, 3, 3}, {1, 1, 3}, {1, 1, 3}, {1, 3, 1}, {1, 3, 1}}});
  for (uint32_t pressed : {0u, 1u, 2u, 3u}) {
    gl_frame_clear_lists();
    call_stack(GameClass_DrawButton, {game(), self(), 5, 6, 0, 0, 0x40, pressed}, {0x11223344});
    const std::vector<DrawRecord> d = textured();
    ASSERT_EQ(d.size(), 2u);
    const int side = (pressed & 1) != 0 ? 3 : 2;
    EXPECT_EQ(quads(d[0])[0], (Rect{5, 6, side, side})) << pressed;
    EXPECT_TRUE(fills().empty());
    const FrameVertex& v = gl_frame.vertices[d[0].first];
    EXPECT_NEAR(v.col[0], 0x11 / 255.0f, 1e-6);
    EXPECT_NEAR(v.col[3], 0x40 / 255.0f, 1e-6);
  }
}

// Looks 1 and 2 have their styles, every other look 28; fill 0 draws the
// frame alone even with the pulse, and so does a fill kind other than 1, 2.
TEST_F(WindowsTest, BorderLooksAndFills) {
  const int16_t side[] = {4, 5, 6};
  const int styles[] = {28, 138, 153};
  for (int k = 0; k < 3; ++k) {
    const int16_t s = side[k];
    style(styles[k], {{{0, s, s}, {0, s, s}, {0, s, s}, {0, s, s}, {1, 1, s}, {1, 1, s}, {1, s, 1}, {1, s, 1}}});
  }
  struct Case {
    int look, fill, corner;
    size_t fills;
  };
  for (const Case& c : {Case{0, 0, 4, 0}, Case{5, 0, 4, 0}, Case{-1, 1, 4, 2}, Case{1, 2, 5, 2}, Case{2, 1, 6, 2},
                        Case{2, 3, 6, 0}, Case{1, -1, 5, 0}}) {
    SCOPED_TRACE(testing::Message() << "look " << c.look << " fill " << c.fill);
    gl_frame_clear_lists();
    border(30, 40, 80, 50, 0xc0, c.fill, c.look, true);
    ASSERT_EQ(textured().size(), 2u);
    EXPECT_EQ(quads(textured()[0])[0], (Rect{30, 40, c.corner, c.corner}));
    ASSERT_EQ(fills().size(), c.fills);
    if (c.fills == 0) continue;
    // The bordered body's split: h/2 - 1 high, the lower band from y + h/2.
    EXPECT_EQ(strip_rect(fills()[0]), (Rect{31, 41, 78, 24}));
    EXPECT_EQ(strip_rect(fills()[1]), (Rect{31, 65, 78, 25}));
  }
  // Without the pulse the fill's colours as given.
  gl_frame_clear_lists();
  border(30, 40, 80, 50, 0xc0, 2, 0, false);
  EXPECT_EQ(corners(fills()[0]), (std::array<uint32_t, 4>{0x768bccc0, 0x768bccc0, 0x7fa8e1c0, 0x7fa8e1c0}));
  EXPECT_EQ(corners(fills()[1]), (std::array<uint32_t, 4>{0x7fa8e1c0, 0x7fa8e1c0, 0x6b8ae3c0, 0x6b8ae3c0}));
}

// The pulse's arithmetic bit for bit against AArch64 (fb fused, fs not), and
// the drawn colours at its two extremes.
TEST_F(WindowsTest, PulseAgainstAArch64) {
  Aarch64Reference ref(TRX_DRAW_KIT_REF);
  struct Fill {
    int32_t rgb[3][3];
  };
  const Fill fill_sets[] = {{{{71, 84, 123}, {128, 147, 172}, {85, 98, 137}}},
                            {{{118, 139, 204}, {127, 168, 225}, {107, 138, 227}}}};
  std::vector<uint32_t> table(gmath::kSineTableEntries);
  for (int k = 0; k < gmath::kSineTableEntries; ++k)
    table[k] = std::bit_cast<uint32_t>(image().read<float>(gmath::kSineTableOffset + 4 * k));
  ref.memory(gmath::kSineTableOffset, table);
  std::vector<HSBColor> hsb(3);
  for (const Fill& f : fill_sets)
    for (int32_t n : {0, 15, 7, 29, 30, 45, 1000, -1, -15, INT32_MIN}) {
      for (int k = 0; k < 3; ++k)
        call(HSBColor_SetRGBColor, {guest_addr(&hsb[k]), word(f.rgb[k][0]), word(f.rgb[k][1]), word(f.rgb[k][2])});
      std::vector<uint32_t> in = {static_cast<uint32_t>(n)};
      for (const HSBColor& c : hsb)
        in.insert(in.end(), {std::bit_cast<uint32_t>(c.saturation), std::bit_cast<uint32_t>(c.brightness)});
      {
        GuestFrame frame(ctx(), uint64_t{0}, 16);
        draw::pulse_colours(frame, ctx(), guest_addr(hsb.data()), n);
      }
      std::vector<uint32_t> out;
      for (const HSBColor& c : hsb)
        out.insert(out.end(), {std::bit_cast<uint32_t>(c.saturation), std::bit_cast<uint32_t>(c.brightness)});
      ref.add_ints(Aarch64Reference::line("pulse", in), [out] { return out; });
      if (&f == &fill_sets[1] && n == 15) {
        for (const HSBColor& c : hsb) EXPECT_EQ(c.brightness, 255.0f);  // 1.3 times, capped
      }
    }
  if (ref.missing()) GTEST_SKIP() << "no AArch64 compiler or qemu";
  ref.check();
}

// At n mod 30 = 0 the body is darkest (brightness times 0.4), at 15 capped at
// 255; the drawn colours are the rebuilt ones.
TEST_F(WindowsTest, PulseDrawnColours) {
  struct Case {
    uint32_t n;
    std::array<uint32_t, 3> colours;
  };
  std::array<uint32_t, 3> dark{}, bright{};
  for (uint32_t n : {0u, 15u}) {
    std::vector<HSBColor> hsb(3);
    const int32_t rgb[3][3] = {{71, 84, 123}, {128, 147, 172}, {85, 98, 137}};
    for (int k = 0; k < 3; ++k)
      call(HSBColor_SetRGBColor, {guest_addr(&hsb[k]), word(rgb[k][0]), word(rgb[k][1]), word(rgb[k][2])});
    {
      GuestFrame frame(ctx(), uint64_t{0}, 16);
      draw::pulse_colours(frame, ctx(), guest_addr(hsb.data()), static_cast<int32_t>(n));
    }
    std::array<uint32_t, 3>& want = n == 0 ? dark : bright;
    for (int k = 0; k < 3; ++k)
      want[k] = draw::rgba(static_cast<uint32_t>(hsb[k].r), static_cast<uint32_t>(hsb[k].g),
                           static_cast<uint32_t>(hsb[k].b), 0x90);
  }
  // The darkest body's brightest component is 0.4 of the fill's.
  EXPECT_EQ(dark[0] >> 8 & 0xff, 49u);     // trunc(123 x 0.4)
  EXPECT_EQ(bright[0] >> 8 & 0xff, 159u);  // trunc(123 x 1.3)
  for (const Case& c : {Case{30, dark}, Case{45, bright}}) {
    gc()->frame_counter = static_cast<int32_t>(c.n);
    gl_frame_clear_lists();
    border(30, 40, 80, 50, 0x90, 1, 0, true);
    ASSERT_EQ(fills().size(), 2u);
    EXPECT_EQ(corners(fills()[0]), (std::array<uint32_t, 4>{c.colours[0], c.colours[0], c.colours[1], c.colours[1]}));
    EXPECT_EQ(corners(fills()[1]), (std::array<uint32_t, 4>{c.colours[1], c.colours[1], c.colours[2], c.colours[2]}));
  }
}

// The menu background: two fills of half the screen, dark at the edges.
TEST_F(WindowsTest, MenuBackground) {
  call(GameClass_DrawMenuBG, {game(), self()});
  ASSERT_EQ(fills().size(), 2u);
  EXPECT_EQ(strip_rect(fills()[0]), (Rect{0, 0, 320, 384}));
  EXPECT_EQ(strip_rect(fills()[1]), (Rect{320, 0, 320, 384}));
  EXPECT_EQ(corners(fills()[0]), (std::array<uint32_t, 4>{0x182038ff, 0x505c9cff, 0x182038ff, 0x505c9cff}));
  EXPECT_EQ(corners(fills()[1]), (std::array<uint32_t, 4>{0x505c9cff, 0x182038ff, 0x505c9cff, 0x182038ff}));
  EXPECT_TRUE(textured().empty());
}

// The controller look's sites: the fills' corner colours in x5, x6, x7 and
// the first stack word, read again after the hook; the bordered window's
// fill kind in x7. Switched off, no hook runs.
TEST_F(WindowsTest, ControllerLookSites) {
  static std::vector<uint64_t> sites;
  sites.clear();
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t at) {
    sites.push_back(at);
    if (at == 0x3e1a8c || at == 0x3ea19c) {
      c->x[5] = 0x01020304;
      c->x[6] = 0x05060708;
      c->x[7] = 0x090a0b0c;
      guest_write<uint32_t>(c->sp, 0x0d0e0f10);
    }
    if (at == 0x3e9d60) c->x[7] = 0;
    return 1;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  window(10, 20, 100, 60, 255);
  border(10, 20, 100, 60, 255, 1, 0, false);
  EXPECT_TRUE(sites.empty());
  EXPECT_EQ(fills().size(), 4u);

  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  const std::array<uint32_t, 4> rewritten{0x01020304, 0x05060708, 0x090a0b0c, 0x0d0e0f10};
  gl_frame_clear_lists();
  window(10, 20, 100, 60, 255);
  ASSERT_EQ(fills().size(), 2u);
  EXPECT_EQ(corners(fills()[0]), rewritten);
  EXPECT_EQ(corners(fills()[1])[0], 0x2a2b66ffu);
  gl_frame_clear_lists();
  border(10, 20, 100, 60, 255, 1, 0, true);
  EXPECT_TRUE(fills().empty());
  EXPECT_EQ(textured().size(), 1u);  // style 28's empty cells, all of texture number 0
  gl_frame_clear_lists();
  call(GameClass_DrawMenuBG, {game(), self()});
  EXPECT_EQ(corners(fills()[0]), rewritten);
  EXPECT_EQ(sites, (std::vector<uint64_t>{0x3e1a8c, 0x3e1ac0, 0x3e9d60, 0x3ea19c, 0x3ea1c4}));
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
}

// The layout hook at the window's entry: nonzero returns at once; zero goes
// on with the registers it left.
TEST_F(WindowsTest, LayoutHookAtWindowEntry) {
  static int answer;
  static std::vector<uint64_t> sites;
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext* c, uint64_t at) {
    sites.push_back(at);
    if (at == 0x3e1998) {
      c->x[4] = 200;  // widened
      return answer;
    }
    return 0;
  });
  guest_hook_switch_set(kHookSwitchEnhance, true);
  answer = 1;
  window(10, 20, 100, 60, 255);
  EXPECT_TRUE(gl_frame.draws.empty());
  EXPECT_EQ(sites, (std::vector<uint64_t>{0x3e1998}));
  answer = 0;
  window(10, 20, 100, 60, 255);
  ASSERT_EQ(fills().size(), 2u);
  EXPECT_EQ(strip_rect(fills()[0])[2], 198);
  // FillRect's own entry hook runs for each band.
  EXPECT_EQ(sites, (std::vector<uint64_t>{0x3e1998, 0x3e1998, 0x372d44, 0x372d44}));
  guest_hook_switch_set(kHookSwitchEnhance, false);
}

}  // namespace

// The enhancements' game calls on a constructed KelGraphics3D: what they
// draw reaches the renderer's frame lists, the matrix calls move the
// renderer's stack, and the caller's registers come back untouched.
#include "enhance/enh_calls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "enhance/wide_state.h"
#include "game/core/top/game_class.h"
#include "runtime/game_object.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/drawing_fixture.h"

namespace {
bool g_hook_saw_host_fill = false;
int g_hook_calls = 0;
// Returns 0 so that the game's FillRect still runs after the hook has noted the flag; the test
// below relies on both the call count and the draw.
int fill_rect_hook(GuestContext*, uint64_t site) {
  if (site == 0x372d44) {
    ++g_hook_calls;
    g_hook_saw_host_fill = g_wide.host_fill;
  }
  return 0;
}

class EnhCallsTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    enh_wide_reset_for_tests();
    // kSize / 8 + 1 words cover kSize bytes even when that isn't a multiple of 8.
    game_.assign(GameClassFields::kSize / 8 + 1, 0);
    app_ = guest_addr(game_.data());
    // The game object is reached through two pointers: the image word holds the address of app_,
    // and app_ holds the address of game_'s data. Both are members, so they outlive the test body.
    image().write<uint64_t>(kGameClassPointer, guest_addr(&app_));
    graphics_ = self();
    std::memcpy(reinterpret_cast<uint8_t*>(game_.data()) + offsetof(GameClass, graphics), &graphics_, 8);
  }
  void TearDown() override {
    // The image word points into this fixture, so it is cleared before the members go.
    image().write<uint64_t>(kGameClassPointer, 0);
    guest_hook_switch_set(kHookSwitchEnhance, false);
    DrawingTest::TearDown();
  }

  // Every register of the caller filled with its own pattern.
  void scribble() {
    // sp is left alone, because the game calls still need a usable stack; it is only compared
    // afterwards. Distinct values show a swapped register as well as a lost one: x1 gets
    // 0x1111000000010101 and lane 2 of v1 gets 0xab000006.
    for (int i = 0; i < 31; ++i) ctx()->x[i] = 0x1111000000000000ull + 0x10101u * static_cast<uint64_t>(i);
    ctx()->reserved0 = 0x7777;
    for (int i = 0; i < 32; ++i)
      for (int k = 0; k < 4; ++k) ctx()->v[i].w[k] = 0xab000000u + static_cast<uint32_t>(i * 4 + k);
    before_ = *ctx();
  }
  void expect_registers_back() {
    EXPECT_EQ(std::memcmp(ctx()->x, before_.x, sizeof before_.x), 0) << "x0..x30";
    EXPECT_EQ(ctx()->reserved0, before_.reserved0);
    EXPECT_EQ(ctx()->sp, before_.sp) << "sp";
    EXPECT_EQ(std::memcmp(ctx()->v, before_.v, sizeof before_.v), 0) << "v0..v31";
  }
  // The four corners of the last draw.
  std::vector<std::array<float, 2>> last_quad() {
    EXPECT_FALSE(gl_frame.draws.empty());
    // EXPECT doesn't stop the function, and ASSERT can't be used in one that returns a value, so
    // the empty list needs its own return before back().
    if (gl_frame.draws.empty()) return {};
    return positions(submitted(gl_frame.draws.back(), gl::TRIANGLE_STRIP));
  }

  std::vector<uint64_t> game_;
  uint64_t app_ = 0, graphics_ = 0;
  GuestContext before_{};
};

using Quad = std::vector<std::array<float, 2>>;

TEST_F(EnhCallsTest, FillRectDrawsTheHostColourWithTheHostFillFlagSet) {
  guest_hook_install(GuestHook::kEnhLayout, fill_rect_hook);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  g_hook_calls = 0;
  scribble();
  enh_fill_rect(self(), 10, 20, 30, 40);
  expect_registers_back();
  EXPECT_EQ(g_hook_calls, 1);
  EXPECT_TRUE(g_hook_saw_host_fill) << "the FillRect hook sees the host's fill";
  EXPECT_FALSE(g_wide.host_fill) << "cleared after the call";
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  // Strip order is top-left, top-right, bottom-left, bottom-right: the right side is 10 + 30 = 40
  // and the bottom 20 + 40 = 60.
  EXPECT_EQ(last_quad(), (Quad{{10, 20}, {40, 20}, {10, 60}, {40, 60}}));
  for (const FrameVertex& v : submitted(gl_frame.draws.back(), gl::TRIANGLE_STRIP)) {
    EXPECT_FLOAT_EQ(v.col[0], 0x18 / 255.0f);
    EXPECT_FLOAT_EQ(v.col[1], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(v.col[2], 0x38 / 255.0f);
    EXPECT_FLOAT_EQ(v.col[3], 1.0f);
  }
  // Four corner colours, in the game's order (the fourth from the stack).
  gl_frame_clear_lists();
  scribble();
  // Each corner has a channel of its own to check, and the fourth, with alpha 0x80, proves that
  // the stack word arrived.
  enh_fill_rect_colors(self(), 0, 0, 8, 8, 0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffff80);
  expect_registers_back();
  const std::vector<FrameVertex> v = submitted(gl_frame.draws.back(), gl::TRIANGLE_STRIP);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_FLOAT_EQ(v[0].col[0], 1.0f);
  EXPECT_FLOAT_EQ(v[1].col[1], 1.0f);
  EXPECT_FLOAT_EQ(v[2].col[2], 1.0f);
  EXPECT_FLOAT_EQ(v[3].col[3], 0x80 / 255.0f);
  EXPECT_FLOAT_EQ(v[3].col[0], 1.0f);
}

TEST_F(EnhCallsTest, MatrixCallsMoveTheRenderersStack) {
  const int32_t gl_depth = gl_context.modelview.depth;
  scribble();
  enh_g3d_matrix(self(), 0);
  expect_registers_back();
  EXPECT_EQ(g().stack_depth, 1);
  EXPECT_EQ(gl_context.modelview.depth, gl_depth + 1);
  enh_g3d_matrix(self(), 1, 10.0f, 20.0f);
  expect_registers_back();
  // Elements 12 and 13 hold the x and y translation of a column-major matrix.
  EXPECT_FLOAT_EQ(gl_context.modelview.entry[gl_context.modelview.depth][12], 10.0f);
  EXPECT_FLOAT_EQ(gl_context.modelview.entry[gl_context.modelview.depth][13], 20.0f);
  enh_fill_rect(self(), 0, 0, 4, 4);
  EXPECT_EQ(last_quad(), (Quad{{10, 20}, {14, 20}, {10, 24}, {14, 24}}));
  enh_g3d_scale(self(), 2.0f, 3.0f);
  expect_registers_back();
  enh_fill_rect(self(), 1, 1, 2, 2);
  // The scale applies inside the translation: left 1 * 2 + 10 = 12, right 3 * 2 + 10 = 16, top 1 *
  // 3 + 20 = 23, bottom 3 * 3 + 20 = 29.
  EXPECT_EQ(last_quad(), (Quad{{12, 23}, {16, 23}, {12, 29}, {16, 29}}));
  enh_g3d_translate(self(), -10.0f, 0.0f);
  enh_fill_rect(self(), 0, 0, 1, 1);
  // The new shift is scaled too: -10 * 2 + 10 = -10, and a width of 1 becomes 2.
  EXPECT_EQ(last_quad(), (Quad{{-10, 20}, {-8, 20}, {-10, 23}, {-8, 23}}));
  enh_g3d_matrix(self(), 2);
  expect_registers_back();
  EXPECT_EQ(g().stack_depth, 0);
  EXPECT_EQ(gl_context.modelview.depth, gl_depth);
  enh_fill_rect(self(), 0, 0, 4, 4);
  EXPECT_EQ(last_quad(), (Quad{{0, 0}, {4, 0}, {0, 4}, {4, 4}}));
  // An unknown op calls nothing.
  enh_g3d_matrix(self(), 3);
  EXPECT_EQ(g().stack_depth, 0);
}

TEST_F(EnhCallsTest, TextWidthKeepsOnlyWidthsOfOneTo399) {
  create(1.0f, 24);
  set_size(16);
  f().shadow = 0;
  prepare("ab");
  guest_ptr<KelFontGlyph>(lookup('a'))->width = 3;
  guest_ptr<KelFontGlyph>(lookup('b'))->width = 4;
  g().font = font_;
  scribble();
  // 3 + 4 + 4 + 3 = 14.
  EXPECT_EQ(enh_text_width(text("abba")), 14);
  expect_registers_back();
  EXPECT_EQ(enh_text_width(text("")), 0) << "width 0";
  guest_ptr<KelFontGlyph>(lookup('b'))->width = 200;
  EXPECT_EQ(enh_text_width(text("ab")), 203);
  EXPECT_EQ(enh_text_width(text("bb")), 0) << "400 is past the limit";
  EXPECT_EQ(enh_text_width(text("abb")), 0);
  guest_ptr<KelFontGlyph>(lookup('b'))->width = 199;
  EXPECT_EQ(enh_text_width(text("bb")), 398);
  EXPECT_EQ(enh_text_width(0), 0) << "no text";
  image().write<uint64_t>(kGameClassPointer, 0);
  EXPECT_EQ(enh_text_width(text("ab")), 0) << "no game object";
}

TEST_F(EnhCallsTest, GameAllocationsAndStringMoves) {
  scribble();
  const uint64_t a = enh_game_alloc(16);
  expect_registers_back();
  ASSERT_NE(a, 0u);
  std::memcpy(guest_ptr<char>(a), "hello world", 12);
  // A larger block holds the whole text; a smaller one its start, ended.
  const uint64_t b = enh_game_string_move(a, 32);
  ASSERT_NE(b, 0u);
  EXPECT_STREQ(guest_ptr<char>(b), "hello world");
  // A move that succeeds frees its source, so a and b are gone by the end and only c is left to
  // free. Size 6 is five letters and the terminator.
  const uint64_t c = enh_game_string_move(b, 6);
  ASSERT_NE(c, 0u);
  EXPECT_STREQ(guest_ptr<char>(c), "hello");
  EXPECT_EQ(enh_game_string_move(c, 0), 0u) << "a size below 1 is refused";
  EXPECT_STREQ(guest_ptr<char>(c), "hello") << "and the old block kept";
  scribble();
  enh_game_free(c);
  expect_registers_back();
}
}  // namespace

// The field's overlays in the frame lists: the event timer's count, stop and
// opening, its separator's blink, the money window by the message window's
// row, and the screen filter's bands and circle against their AArch64
// reference.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/levels.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/field/field_overlays.guest.h"
#include "game/field/message_window_fixture.h"
#include "render/frame_lists.h"
#include "support/aarch64_reference.h"

#ifndef TRX_SCREEN_FILTER_REF
#define TRX_SCREEN_FILTER_REF nullptr
#endif

namespace message_test {
namespace {

class TimerTest : public MessageWindowTest {
 protected:
  static constexpr uint32_t kStopped = 0xc83214ffu;
  void SetUp() override {
    MessageWindowTest::SetUp();
    set_limit(5400);
    system_[100] = 0xc8, system_[101] = 0x32, system_[102] = 0x14;
    system_[103] = 4;
    prepare("0123456789:");  // the glyphs in the atlas before any draw
  }
  void set_limit(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) system_[95 + i] = static_cast<uint8_t>(u >> (24 - 8 * i));
  }
  void start(int32_t value, uint8_t flags, int32_t open_step = 15) {
    field().state_byte = flags;
    field().timer_count = value;
    field().timer_open_step = open_step;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) call(FieldClass_MoveTimer, {field_addr()});
  }
  Vertices draw() {
    return vertices([&] { call(FieldClass_DrawTimer, {field_addr(), self()}); });
  }
  // The box and, when given, its texts (separator first, empty for none).
  Vertices box(int32_t x, int32_t y, int32_t w, uint32_t colour, uint32_t text_colour = 0,
               const std::vector<std::string>& texts = {}) {
    return reference([&] {
      g().color = colour;
      call(KelGraphics3D_FillRect, {self(), word(x), word(y), word(w), 18});
      if (texts.empty()) return;
      g().color = text_colour;
      const int32_t at[3] = {x + 33, x + 1, x + 49};
      for (size_t i = 0; i < texts.size(); ++i)
        if (!texts[i].empty()) call(KelGraphics3D_DrawString, {self(), text(texts[i]), word(at[i]), word(y + 1), 9});
    });
  }
};

// 1:30 counting down shows 01 and 30, 01 and 29 fifteen steps on; the
// separator blinks with the field's step counter while the timer runs; at 0
// the timer stops in the stopped colour with its separator steady; counting
// up stops at the limit; a limit of 0 stops it at its first step; hidden it
// neither moves nor draws.
TEST_F(TimerTest, CountsStopsAndBlinks) {
  start(1350, 1 | 2);
  field().main_steps = 4;
  EXPECT_EQ(draw(), box(558, 366, 82, 0x00000080u, 0xffffffffu, {":", "01", "30"}));
  steps(15);
  EXPECT_EQ(field().timer_count, 1335);
  field().main_steps = 3;  // no bit of the blink mask: no separator
  EXPECT_EQ(draw(), box(558, 366, 82, 0x00000080u, 0xffffffffu, {"", "01", "29"}));
  start(2, 1 | 2);
  steps(3);
  EXPECT_EQ(field().timer_count, 0);
  EXPECT_EQ(field().state_byte, 2);
  EXPECT_EQ(draw(), box(558, 366, 82, 0x00000080u, kStopped, {":", "00", "00"}));
  set_limit(900);
  start(898, 1 | 2 | 4);
  steps(3);
  EXPECT_EQ(field().timer_count, 900);
  EXPECT_EQ(field().state_byte, 2 | 4);
  EXPECT_EQ(draw(), box(558, 366, 82, 0x00000080u, kStopped, {":", "01", "00"}));
  set_limit(0);
  start(50, 1 | 2);
  steps(1);
  EXPECT_EQ(field().timer_count, 0);
  EXPECT_EQ(field().state_byte, 2);
  start(50, 1);
  steps(2);
  EXPECT_EQ(field().timer_count, 50);
  EXPECT_TRUE(draw().empty());
}

// The opening: a black bar growing from the centre (steps 0-4, no text), a
// box flashing grey at (279, 183) with its text fading in (5-9), the box
// sliding to (558, 366) (10-14); on the 15th step the timer runs.
TEST_F(TimerTest, OpeningAnimation) {
  const int32_t widths[5] = {0, 16, 32, 49, 65};
  const int32_t angles[5] = {0, 25, 51, 76, 102};  // 25.6 k
  const int32_t slide_x[5] = {279, 334, 390, 446, 502}, slide_y[5] = {183, 219, 256, 292, 329};
  start(1350, 2 | 8, 0);
  for (int32_t step = 0; step < 15; ++step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(field().timer_open_step, step);
    const int32_t k = step % 5;
    if (step < 5) {
      EXPECT_EQ(draw(), box((640 - widths[k]) / 2, 183, widths[k], 0x00000080u));
    } else if (step < 10) {
      const int32_t v = (static_cast<int32_t>(call(GameClass_GetSin, {game(), word(angles[k])})) * 255) >> 8;
      const uint32_t grey =
          static_cast<uint32_t>(v) << 24 | static_cast<uint32_t>(v) << 16 | static_cast<uint32_t>(v) << 8 | 128u;
      const uint32_t t = static_cast<uint32_t>(51 * k);
      EXPECT_EQ(draw(), box(279, 183, 82, grey, t << 24 | t << 16 | t << 8 | 255u, {":", "01", "30"}));
    } else {
      EXPECT_EQ(draw(), box(slide_x[k], slide_y[k], 82, 0x00000080u, 0xffffffffu, {":", "01", "30"}));
    }
    EXPECT_EQ(field().timer_count, 1350);
    steps(1);
  }
  EXPECT_EQ(field().state_byte, 1 | 2);
  steps(1);
  EXPECT_EQ(field().timer_count, 1349);
}

// ---- Money window ---------------------------------------------------------------------------

class MoneyWindowTest : public MessageWindowTest {
 protected:
  Vertices draw() {
    return vertices([&] { call(FieldClass_DrawMoneyWindow, {field_addr(), self()}); });
  }
};

// 168 x 36 at (40, 92) over a top message window, at (40, 256) over a bottom
// one and at (40, 0) otherwise, the money text right-aligned at x 184 and
// centred on the window; nothing while the switch is clear or when the
// layout hook takes the draw.
TEST_F(MoneyWindowTest, RowFollowsTheMessageWindow) {
  gc()->item_bag = 1;
  gc()->money[1] = 4321;
  field().money_window_shown = 1;
  for (auto [position, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 92}, {1, 256}, {2, 0}}) {
    SCOPED_TRACE(position);
    message().position = position;
    prepare("4321 G");
    EXPECT_EQ(draw(), reference([&] {
                call(GameClass_DrawWindow, {game(), self(), 40, word(y), 168, 36, 200});
                call(GameClass_SetColor, {game(), self(), 0xffffffffu});
                call(GameClass_DrawString, {game(), self(), text("4321 G"), 184, word(y + 18), 20});
              }));
  }
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t site) { return site == 0x3ca910 ? 1 : 0; });
  guest_hook_switch_set(kHookSwitchEnhance, true);
  EXPECT_TRUE(draw().empty());
  guest_hook_switch_set(kHookSwitchEnhance, false);
  EXPECT_FALSE(draw().empty());
  field().money_window_shown = 0;
  EXPECT_TRUE(draw().empty());
}

// ---- Screen filter --------------------------------------------------------------------------

class ScreenFilterTest : public MessageWindowTest {
 protected:
  struct Draw {
    float min_x, max_x, alpha;  // alpha: the largest of its vertices, 0-255
    uint32_t colour;            // of its second vertex: the right band's outer edge, a circle's rim
  };
  std::vector<Draw> draws(int32_t kind, float level, uint32_t colour) {
    field().filter_kind = kind;
    field().filter_level = level;
    field().filter_colour = colour;
    gl_frame_clear_lists();
    call(FieldClass_DrawScreenFilter, {field_addr(), self()});
    std::vector<Draw> out;
    for (const DrawRecord& d : gl_frame.draws) {
      Draw r{1e9f, -1e9f, 0, 0};
      const FrameVertex& second = gl_frame.vertices[d.first + 1];
      for (int i = 0; i < 4; ++i) r.colour = r.colour << 8 | static_cast<uint32_t>(std::lround(second.col[i] * 255.0f));
      for (uint32_t k = 0; k < d.count; ++k) {
        const FrameVertex& v = gl_frame.vertices[d.first + k];
        r.min_x = std::min(r.min_x, v.pos[0]);
        r.max_x = std::max(r.max_x, v.pos[0]);
        r.alpha = std::max(r.alpha, std::round(v.col[3] * 255.0f));
      }
      out.push_back(r);
    }
    return out;
  }
};

// Side bands 2 wider than trunc(level x 320) from each edge, full colour at
// the edge; above level 1 both drawn again at the second layer's alpha; the
// circle's rim at alpha A x level and a second circle above 1; nothing for
// kind 0 or 3. Widths and colours bit for bit with their AArch64 form (a
// negative level ORs a negative alpha into the colour, as the game does).
TEST_F(ScreenFilterTest, BandsAndCircleLayers) {
  const uint32_t colour = 0x20406096u;  // alpha 150
  const std::vector<float> levels = {0.5f, 1.5f, 1.0f, 0.0f, -0.5f, 2.5f, 0.3333f, 1.0001f, NAN};
  Aarch64Reference ref(TRX_SCREEN_FILTER_REF);
  for (float level : levels) {
    const std::vector<uint32_t> in = {std::bit_cast<uint32_t>(level), colour};
    ref.add_ints(Aarch64Reference::line("bands", in), [this, level, colour] {
      const std::vector<Draw> d = draws(1, level, colour);
      EXPECT_TRUE(d.size() == 2 || d.size() == 4) << d.size();
      // The left band from x -1, the right one to x 641, each w + 2 wide.
      EXPECT_TRUE(d[0].min_x == -1.0f || d[0].max_x == -1.0f);
      EXPECT_TRUE(d[1].min_x == 641.0f || d[1].max_x == 641.0f);
      const int32_t w = static_cast<int32_t>(d[0].min_x == -1.0f ? d[0].max_x : d[0].min_x) - 1;
      EXPECT_EQ(d[0].alpha, 150.0f);
      return std::vector<uint32_t>{static_cast<uint32_t>(w), d.size() == 4 ? d[3].colour : 0u};
    });
    ref.add_ints(Aarch64Reference::line("circle", in), [this, level, colour] {
      const std::vector<Draw> d = draws(2, level, colour);
      EXPECT_TRUE(d.size() == 1 || d.size() == 2) << d.size();
      return std::vector<uint32_t>{d[0].colour, d.size() == 2 ? d[1].colour : 0u};
    });
  }
  // Level 0.5: bands 162 wide (160 + 2); 1.5: full width twice, the second
  // at half the alpha.
  std::vector<Draw> d = draws(1, 0.5f, colour);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].max_x, 161.0f);
  EXPECT_EQ(d[1].min_x, 479.0f);
  d = draws(1, 1.5f, colour);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[2].max_x, 321.0f);
  EXPECT_EQ(d[3].alpha, 75.0f);
  EXPECT_TRUE(draws(0, 1.5f, colour).empty());
  EXPECT_TRUE(draws(3, 1.5f, colour).empty());
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  ref.check();
}

}  // namespace
}  // namespace message_test

// The fade records at the frame lists: the colour fill at the counter's
// alpha, the wipes through the scene machine's DrawWipe, the flash on the
// blink mask's steps, and both records (the field's and the scene's drawn
// copy) where the field's drawing reaches them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/top/frame_draw.guest.h"
#include "game/field/field_class.h"
#include "game/field/field_draw.guest.h"
#include "game/field/shake_fade.guest.h"
#include "render/frame_lists.h"

namespace {

constexpr size_t kFlashMaskByte = 105;

struct Fill {
  std::array<int, 4> colour;  // r, g, b, a
  std::array<int, 4> rect;    // x, y, w, h
  bool operator==(const Fill&) const = default;
};

Fill fill_of(uint32_t colour) {
  return {{static_cast<int>(colour >> 24), static_cast<int>(colour >> 16 & 0xff), static_cast<int>(colour >> 8 & 0xff),
           static_cast<int>(colour & 0xff)},
          {0, 0, 640, 384}};
}

class DrawFadeTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    system_.fill(0);
    field().system_data = guest_addr(system_.data());
    app_.screen_ratio[0] = app_.screen_ratio[1] = app_.screen_scale = 1;
  }
  FieldClass& field() { return gc()->field; }
  uint64_t field_addr() { return guest_addr(&gc()->field); }
  // The untextured fills `draw` made, in order.
  std::vector<Fill> fills(const std::function<void()>& draw) {
    gl_frame_clear_lists();
    draw();
    std::vector<Fill> out;
    for (const DrawRecord& d : gl_frame.draws) {
      EXPECT_LT(d.texture, 0);
      const FrameVertex& v = gl_frame.vertices[d.first];
      Fill f{};
      for (int k = 0; k < 4; ++k) f.colour[k] = static_cast<int>(std::lround(v.col[k] * 255));
      f.rect = bounds(d.first, d.count);
      out.push_back(f);
    }
    return out;
  }
  std::vector<Fill> draw_fade(const FieldFadeInfo& record) {
    record_ = record;
    return fills([&] { call(FieldClass_DrawFade, {field_addr(), self(), guest_addr(&record_)}); });
  }
  static FieldFadeInfo colour_fade(int32_t state, uint32_t colour, int32_t counter, int32_t steps) {
    FieldFadeInfo r{};
    r.state = r.requested_state = state;
    r.colour = colour;
    r.counter = counter;
    r.steps = steps;
    return r;
  }

  std::array<uint8_t, 128> system_{};
  FieldFadeInfo record_{};
};

// The colour fill: alpha counter x colour alpha / steps with the colour's
// red, green and blue, skipped at alpha 0 and while the record is off.
TEST_F(DrawFadeTest, ColourFillFollowsTheCounter) {
  struct Case {
    const char* name;
    FieldFadeInfo record;
    std::vector<Fill> want;
  };
  const Case cases[] = {
      {"off", colour_fade(0, 0x204080ffu, 30, 30), {}},
      {"half way, alpha 128", colour_fade(2, 0x20408080u, 15, 30), {fill_of(0x20408040u)}},
      {"the first step of a fade out: alpha 0", colour_fade(2, 0x204080ffu, 0, 30), {}},
      {"one step in: alpha 8", colour_fade(2, 0x204080ffu, 1, 30), {fill_of(0x20408008u)}},
      {"covered at 30 of 30", colour_fade(3, 0x204080ffu, 30, 30), {fill_of(0x204080ffu)}},
      {"starting", colour_fade(1, 0xff0000ffu, 30, 30), {fill_of(0xff0000ffu)}},
      {"no steps", colour_fade(2, 0x204080ffu, 5, 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(draw_fade(c.record), c.want);
  }
}

// Kinds 1 to 4 draw the game's wipe pattern kind - 1 at the counter, the
// first half toward the colour; kinds past the four patterns draw nothing.
TEST_F(DrawFadeTest, WipeKindsThroughDrawWipe) {
  struct Case {
    int32_t kind, direction;
    bool drawn;
  };
  for (const Case& c : {Case{1, 0, true}, Case{2, 0, true}, Case{2, 1, true}, Case{3, 1, true}, Case{5, 0, false},
                        Case{-1, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.direction));
    FieldFadeInfo r = colour_fade(2, 0, 12, 30);
    r.kind = c.kind;
    r.direction = c.direction;
    const auto got = vertices([&] {
      record_ = r;
      call(FieldClass_DrawFade, {field_addr(), self(), guest_addr(&record_)});
    });
    if (!c.drawn) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    const auto want = vertices([&] {
      call(GameClass_DrawWipe, {game(), self(), static_cast<uint32_t>(c.kind - 1), 12, 30, c.direction == 0 ? 1u : 0u});
    });
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got, want);
  }
  // Pattern 1 (white) toward the colour at 12 of 30: alpha 102.
  FieldFadeInfo r = colour_fade(2, 0, 12, 30);
  r.kind = 2;
  EXPECT_EQ(draw_fade(r), std::vector<Fill>{fill_of(0xffffff66u)});
}

// The flash fills the screen in its colour while the countdown is above 0
// and shares a bit with SystemData's blink mask, over the fade's fill.
TEST_F(DrawFadeTest, FlashOnTheBlinkMask) {
  system_[kFlashMaskByte] = 0x02;
  struct Case {
    int32_t countdown;
    bool flash;
  };
  for (const Case& c : {Case{6, true}, Case{2, true}, Case{5, false}, Case{0, false}, Case{-6, false}}) {
    SCOPED_TRACE(c.countdown);
    FieldFadeInfo r{};
    r.flash_colour = 0xffffff80u;
    r.flash_countdown = c.countdown;
    EXPECT_EQ(draw_fade(r), c.flash ? std::vector<Fill>{fill_of(0xffffff80u)} : std::vector<Fill>{});
  }
  FieldFadeInfo r = colour_fade(2, 0x000000ffu, 15, 30);
  r.flash_colour = 0xff000040u;
  r.flash_countdown = 3;
  EXPECT_EQ(draw_fade(r), (std::vector<Fill>{fill_of(0x0000007fu), fill_of(0xff000040u)}));
  system_[kFlashMaskByte] = 0;
  EXPECT_EQ(draw_fade(r), std::vector<Fill>{fill_of(0x0000007fu)}) << "mask 0: no flash";
}

// The scene's fade body draws the drawn copy at +64 alone; the field's own
// record at +28 is the one the field's picture draws.
TEST_F(DrawFadeTest, BothRecordsAtTheFrameLists) {
  field().fade = colour_fade(3, 0x112233ffu, 10, 10);
  field().drawn_fade = colour_fade(2, 0x445566ffu, 5, 10);
  for (uint32_t mode : {0x10000u, 0x100000u}) {
    SCOPED_TRACE(mode);
    field().mode = mode;
    EXPECT_EQ(fills([&] {
                call(FieldClass_SceneDraw, {field_addr(), self()});
              }),
              std::vector<Fill>{fill_of(0x4455667fu)});
  }
  EXPECT_EQ(fills([&] {
              call(FieldClass_DrawFade, {field_addr(), self(), guest_addr(&field().fade)});
            }),
            std::vector<Fill>{fill_of(0x112233ffu)});
}

}  // namespace

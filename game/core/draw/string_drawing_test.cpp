// The aligned, outlined, numeric and multi-line strings and the play time,
// each compared in the frame lists with the same text drawn where it should
// land by KelGraphics3D::DrawString (left-aligned) on the real font; the
// marker removal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/draw/draw_kit_fixture.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/text.guest.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/state/state_provider.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/text/font_text.guest.h"

namespace {

constexpr uint64_t kNumberFormat = 0x7001e;

class StringDrawingTest : public DrawKitTest {
 protected:
  void SetUp() override {
    DrawKitTest::SetUp();
    create(1.0f, 24);
    set_size(24);
    g().font = font_;
    gc()->color = 0x336699ff;
    image().write(kNumberFormat, std::array<char, 3>{'%', 'd', 0});
    messages_.assign(8, 0);
    messages_[4] = text(":");
    gc()->system_messages.entries = guest_addr(messages_.data());
    gc()->system_messages.count = static_cast<int32_t>(messages_.size());
  }
  int32_t width(const std::string& s) { return static_cast<int32_t>(call(KelFont_GetStringWidth, {font_, text(s)})); }
  int32_t font_size() { return static_cast<int32_t>(call(KelGraphics3D_GetFontSize, {self()})); }
  // The texts at their top-left corners, left-aligned, in order.
  struct At {
    std::string text;
    int32_t x, y;
    uint32_t colour;
  };
  std::vector<std::array<float, 6>> reference(const std::vector<At>& at) {
    for (const At& a : at) prepare(a.text);  // the glyphs in the atlas before either draw
    auto out = vertices([&] {
      for (const At& a : at) {
        g().color = a.colour;
        call(KelGraphics3D_DrawString,
             {self(), text(a.text), static_cast<uint32_t>(a.x), static_cast<uint32_t>(a.y), 9});
      }
    });
    EXPECT_FALSE(out.empty());
    return out;
  }
  static uint64_t word(int v) { return static_cast<uint32_t>(v); }
  std::vector<uint64_t> messages_;
};

// Bit 2 centres (and wins over 4), 4 right-aligns, 0x10 centres vertically
// (and wins over 0x20), 0x20 bottom-aligns; other bits do nothing.
TEST_F(StringDrawingTest, Alignment) {
  const std::string s = "Align";
  const int32_t w = width(s), f = font_size();
  ASSERT_GT(w, 10);
  struct Case {
    int32_t align, x, y;
  };
  const Case cases[] = {{0, 100, 50},
                        {9, 100, 50},
                        {2, 100 - (w >> 1), 50},
                        {4, 100 - w, 50},
                        {6, 100 - (w >> 1), 50},
                        {0x10, 100, 50 - f / 2},
                        {0x20, 100, 50 - f},
                        {0x30, 100, 50 - f / 2},
                        {0x12, 100 - (w >> 1), 50 - f / 2},
                        {0x24, 100 - w, 50 - f},
                        {0x40 | 0x80 | 1, 100, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    const auto want = reference({{s, c.x, c.y, gc()->color}});
    EXPECT_EQ(vertices([&] { call(GameClass_DrawString_graphics, {game(), text(s), 100, 50, word(c.align)}); }), want);
    EXPECT_EQ(vertices([&] { call(GameClass_DrawString, {game(), 0, text(s), 100, 50, word(c.align)}); }), want);
  }
  // An empty text right-aligned stays at x: the next text drawn after it in
  // the same place matches.
  EXPECT_EQ(vertices([&] {
              call(GameClass_DrawString_graphics, {game(), text(""), 100, 50, 4});
              call(GameClass_DrawString_graphics, {game(), text(s), 100, 50, 0});
            }),
            reference({{s, 100, 50, gc()->color}}));
}

// Eight copies in the edge colour in their order, then the text; the drop
// shadow off for them and on afterwards, the colour left at the text's.
TEST_F(StringDrawingTest, EdgeStringOrder) {
  f().shadow = 0;
  const uint32_t edge = 0x000000ff, colour = 0xffcc00ff;
  std::vector<At> at;
  for (auto d : std::vector<std::array<int, 2>>{{-1, 1}, {-1, 0}, {-1, -1}, {0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}})
    at.push_back({"Edge", 40 + d[0], 60 + d[1], edge});
  at.push_back({"Edge", 40, 60, colour});
  const auto want = reference(at);
  f().shadow = 0;
  EXPECT_EQ(vertices([&] { call(GameClass_DrawEdgeString, {game(), text("Edge"), 40, 60, 0, colour, edge}); }), want);
  EXPECT_EQ(f().shadow, 1);
  EXPECT_EQ(gc()->color, colour);
  // With the shadow on before, the copies are still drawn without it.
  f().shadow = 1;
  EXPECT_EQ(vertices([&] { call(GameClass_DrawEdgeString, {game(), text("Edge"), 40, 60, 0, colour, edge}); }), want);
}

// The number format read from the image.
TEST_F(StringDrawingTest, ValueString) {
  const int32_t w = width("-1234");
  EXPECT_EQ(vertices([&] {
              call(GameClass_DrawValueString, {game(), word(-1234), 300, 20, 4});
            }),
            reference({{"-1234", 300 - w, 20, gc()->color}}));
  image().write(kNumberFormat, std::array<char, 5>{'<', '%', 'd', '>', 0});
  EXPECT_EQ(vertices([&] {
              call(GameClass_DrawValueString, {game(), 7, 300, 20, 0});
            }),
            reference({{"<7>", 300, 20, gc()->color}}));
}

// Minutes right-aligned at x, the separator left of them, the hours left of
// that; the separator hidden while bits 2 and 3 of frameCounter are clear
// (unless steady), its room kept.
TEST_F(StringDrawingTest, PlayTime) {
  struct Case {
    int32_t seconds;
    uint32_t counter;
    bool steady;
    const char *hours, *minutes;
    bool separator;
  };
  const Case cases[] = {
      {359999, 4, false, "99", "59", true},
      {400000, 4, false, "99", "59", true},
      {59, 4, false, "0", "00", true},
      {3600 * 12 + 60 * 7, 16, false, "12", "07", false},
      {3600 * 12 + 60 * 7, 20, false, "12", "07", true},
      {3600 * 12 + 60 * 7, 16, true, "12", "07", true},
      {-5, 8, false, "0", "00", true},
      {INT32_MIN, 0, false, "0", "00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.seconds << " at " << c.counter);
    gc()->frame_counter = static_cast<int32_t>(c.counter);
    const int32_t xr = 500 - width(c.minutes), xs = xr - width(":");
    std::vector<At> at = {{c.minutes, xr, 30, gc()->color}};
    if (c.separator) at.push_back({":", xs, 30, gc()->color});
    at.push_back({c.hours, xs - width(c.hours), 30, gc()->color});
    const auto want = reference(at);
    EXPECT_EQ(vertices([&] {
                call(GameClass_DrawPlayTime, {game(), 0, word(c.seconds), 500, 30, c.steady ? 1u : 0u});
              }),
              want);
  }
}

// Wrapped by the font: align 0x12 centres each line on x and the block on y;
// width -1 breaks only at the line breaks; the step is the font size + 2.
TEST_F(StringDrawingTest, MultiLine) {
  const std::string one = std::string(60, 'w'), two = "and a second line";
  const std::string s = one + "\n" + two;
  int32_t w = 0, h = 0, n = 0;
  call(KelFont_GetStringSizeR, {font_, text(s), guest_addr(&w), guest_addr(&h), word(-1), guest_addr(&n), 0});
  ASSERT_EQ(n, 2);
  ASSERT_GT(width(one), 640);
  const int32_t step = static_cast<int32_t>(f().current_size) + 2, y0 = 200 - (h >> 1);
  const auto want = reference(
      {{one, 320 - (width(one) >> 1), y0, gc()->color}, {two, 320 - (width(two) >> 1), y0 + step, gc()->color}});
  EXPECT_EQ(vertices([&] {
              call(GameClass_DrawStringMultiLine, {game(), self(), text(s), 320, 200, 0x12, word(-1)});
            }),
            want);
  EXPECT_EQ(vertices([&] {
              call(GameClass_DrawStringMultiLine_graphics, {game(), text(s), 320, 200, 0x12, word(-1)});
            }),
            want);
  // Bottom-aligned (0x20), left-aligned lines.
  const auto bottom = reference({{one, 10, 300 - h, gc()->color}, {two, 10, 300 - h + step, gc()->color}});
  EXPECT_EQ(vertices([&] {
              call(GameClass_DrawStringMultiLine, {game(), self(), text(s), 10, 300, 0x20, word(-1)});
            }),
            bottom);
  // Without a font, and for an empty text, nothing.
  EXPECT_TRUE(vertices([&] {
                call(GameClass_DrawStringMultiLine, {game(), self(), text(""), 10, 300, 0, 100});
              }).empty());
  g().font = 0;
  EXPECT_TRUE(vertices([&] {
                call(GameClass_DrawStringMultiLine, {game(), self(), text(s), 10, 300, 0, 100});
              }).empty());
}

// The first byte of every occurrence removed; an empty marker leaves the
// text; the result is frame-temporary.
TEST_F(StringDrawingTest, MarkerRemoval) {
  struct Case {
    const char *text, *marker, *want;
  };
  for (const Case& c :
       {Case{"a\nb\nc\n", "\n", "abc"}, Case{"no marker", "#", "no marker"}, Case{"axyb xy", "xy", "ayb y"},
        Case{"keep", "", "keep"}, Case{"", "\n", ""}, Case{"##", "#", ""}}) {
    const uint64_t r = call(GameClass_MesCut, {game(), text(c.text), text(c.marker)});
    ASSERT_NE(r, 0u);
    EXPECT_STREQ(guest_ptr<char>(r), c.want) << c.text;
  }
}

// The colour, fill and line wrappers: the shims in the current colour, g not
// used by SetColor.
TEST_F(StringDrawingTest, ColourFillAndLine) {
  call(GameClass_SetColor, {game(), 0, 0x11223344});
  EXPECT_EQ(gc()->color, 0x11223344u);
  call(GameClass_SetColor_int, {game(), 0x55667788});
  EXPECT_EQ(gc()->color, 0x55667788u);
  EXPECT_EQ(g().color, 0x55667788u);
  const auto fill = vertices([&] { call(GameClass_FillRect, {game(), 10, 20, 30, 40}); });
  ASSERT_FALSE(fill.empty());
  EXPECT_EQ(fill, vertices([&] { call(KelGraphics3D_FillRect, {self(), 10, 20, 30, 40}); }));
  EXPECT_NEAR(fill[0][2], 0x55 / 255.0f, 1e-6);
  const auto line = vertices([&] { call(GameClass_DrawLine, {game(), 1, 2, 300, 200}); });
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line, vertices([&] { call(KelGraphics3D_DrawLine_int, {self(), 1, 2, 300, 200}); }));
}

// The hand cursor queued as an image command: entry 1's (8, 40, 16, 16);
// with sway two units right while bit 3 of frameCounter is clear.
TEST_F(StringDrawingTest, CursorSprite) {
  SpriteClass& sprite = gc()->sprite;
  struct Case {
    GuestFn fn;
    std::vector<uint64_t> args;
    uint32_t counter;
    int32_t x, flags, alpha;
  };
  const Case cases[] = {
      {GameClass_SetCursorSprite_all, {100, 50, 3, 1, 0x80, 1}, 8, 100, 1, 0x80},
      {GameClass_SetCursorSprite_all, {100, 50, 3, 1, 0x80, 1}, 16, 102, 1, 0x80},
      {GameClass_SetCursorSprite_all, {100, 50, 3, 1, 0x80, 0}, 16, 100, 1, 0x80},
      {GameClass_SetCursorSprite_flags, {100, 50, 3, 2, 0x40}, 16, 100, 2, 0x40},
      {GameClass_SetCursorSprite_sway, {100, 50, 3, 1}, 0, 102, 0, 255},
      {GameClass_SetCursorSprite_sway, {100, 50, 3, 1}, 15, 100, 0, 255},
      {GameClass_SetCursorSprite, {100, 50, 3}, 0, 100, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.counter << " " << c.x);
    call(SpriteClass_Init, {guest_addr(&sprite)});
    gc()->frame_counter = static_cast<int32_t>(c.counter);
    std::vector<uint64_t> x = {game()};
    x.insert(x.end(), c.args.begin(), c.args.end());
    switch (x.size()) {
      case 4:
        call(c.fn, {x[0], x[1], x[2], x[3]});
        break;
      case 5:
        call(c.fn, {x[0], x[1], x[2], x[3], x[4]});
        break;
      case 6:
        call(c.fn, {x[0], x[1], x[2], x[3], x[4], x[5]});
        break;
      default:
        call(c.fn, {x[0], x[1], x[2], x[3], x[4], x[5], x[6]});
        break;
    }
    ASSERT_EQ(sprite.last, 0);
    const SpriteRecord& r = sprite.records[0];
    EXPECT_EQ(r.texture_index, 1);
    EXPECT_EQ(r.x, static_cast<float>(c.x));
    EXPECT_EQ(r.y, 50.0f);
    EXPECT_EQ((std::array<float, 4>{r.u, r.v, r.width, r.height}), (std::array<float, 4>{8, 40, 16, 16}));
    EXPECT_EQ(r.layer, 3);
    EXPECT_EQ(r.option, c.flags);
    EXPECT_EQ(r.alpha, c.alpha);
  }
  // Replayed on the game's graphics with the texture manager's textures, then
  // emptied.
  gl_frame_clear_lists();
  call(GameClass_DrawSprite, {game()});
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(gl_frame.draws[0].texture, static_cast<int32_t>(name(1)));
  EXPECT_EQ(bounds(gl_frame.draws[0].first, gl_frame.draws[0].count), (std::array<int, 4>{100, 50, 16, 16}));
  EXPECT_EQ(sprite.last, -1);
}

// The registry's string, multi-line and window commands replay through the
// kit, as the same calls made directly draw.
TEST_F(StringDrawingTest, RegistryReplays) {
  SpriteClass& sprite = gc()->sprite;
  const uint64_t registry = guest_addr(&sprite);
  call(SpriteClass_Init, {registry});
  const uint32_t colour = 0x80ff40ff;
  const std::string s = "Replayed";
  const auto line = reference({{s, 200 - (width(s) >> 1), 100, colour}});
  call(SpriteClass_StrSet, {registry, text(s), 200, 100, 2, colour, 2});
  EXPECT_EQ(vertices([&] { call(GameClass_DrawSprite, {game()}); }), line);

  const std::string two = "first\nsecond";
  int32_t w = 0, h = 0, n = 0;
  call(KelFont_GetStringSizeR, {font_, text(two), guest_addr(&w), guest_addr(&h), word(-1), guest_addr(&n), 0});
  ASSERT_EQ(n, 2);
  const int32_t step = static_cast<int32_t>(f().current_size) + 2;
  const auto lines = reference({{"first", 30, 40, colour}, {"second", 30, 40 + step, colour}});
  call(SpriteClass_StrBreakSet, {registry, call(STRDUP_, {text(two)}), 30, 40, 1, colour, 0});
  EXPECT_EQ(vertices([&] { call(GameClass_DrawSprite, {game()}); }), lines);

  const auto window = vertices([&] { call(GameClass_DrawWindow, {game(), self(), 20, 30, 200, 100, 255}); });
  ASSERT_FALSE(window.empty());
  const uint64_t r = call(SpriteClass_EntrySet, {registry, 4});
  ASSERT_NE(r, 0u);
  SpriteRecord* rec = guest_ptr<SpriteRecord>(r);
  rec->type = 6;  // the window type of the scene provider
  rec->x = 20, rec->y = 30, rec->width = 200, rec->height = 100;
  EXPECT_EQ(vertices([&] { call(GameClass_DrawSprite, {game()}); }), window);
  EXPECT_EQ(sprite.last, -1);
}

// The split lines joined again: tabs and line breaks gone, nothing else.
TEST_F(StringDrawingTest, SplitStringJoin) {
  struct Case {
    int32_t limit;
    const char *text, *want;
  };
  const char* long_text = "The quick brown fox jumps over the lazy dog and keeps on running far away";
  for (const Case& c :
       {Case{640, "ab\ncd\tef", "abcdef"}, Case{640, "", ""}, Case{617, long_text, long_text}, Case{3, "WW\n", "WW"}}) {
    gc()->line_width_limit = c.limit;
    const uint64_t r = call(GameClass_SplitStringJoin, {game(), text(c.text), text("\n")});
    ASSERT_NE(r, 0u);
    EXPECT_STREQ(guest_ptr<char>(r), c.want);
  }
}

}  // namespace

// The title's drawing on the drawing kit's game object, read back from the
// frame lists: the background by step, the caption plate, the blinking
// prompt, the corner button and the fades to and from the save scene, with
// the hook sites that may move the corner button.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/top/game_shims.guest.h"
#include "game/core/top/title_scene.guest.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/ui/menu_button.guest.h"
#include "game/ui/menu_item.h"
#include "game/ui/menu_widget.guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/menu_fixture.h"

namespace {

constexpr int16_t kPlateCellW = 24;

class TitleDrawTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    std::vector<std::string> texts(40, "");
    texts[37] = "Plate";
    texts[38] = "Touch";
    use_messages(texts);
    prepare("PlateTouch");
    cell(168, 1, 0, 0, kPlateCellW, 20);
    cell(0, 1, 0, 0, 8, 8);
    // Texture entry 4: the corner button's picture.
    textures_.push_back(texture(64, 64, 64, 64, [](int, int) { return std::array<uint8_t, 4>{9, 9, 9, 255}; }));
    gc()->texture_manager.textures = guest_addr(textures_.data());
    gc()->texture_manager.texture_count = 5;
    list_ = {guest_addr(&textures_[1]), guest_addr(&textures_[2])};
    widget_ = call(operator_new, {sizeof(MenuWidget)});
    call(MenuWidget_ctor, {widget_});
    call(MenuWidget_Initialize, {widget_});
    gc()->title_items = widget_;
    gc()->title_selected = -1;
    gc()->title_counter = 30;
    call(setMemoryListType, {0});
  }
  void TearDown() override {
    call(MenuWidget_Finalize, {widget_});
    call(MenuWidget_dtor, {widget_});
    call(operator_delete, {widget_});
    call(resetMemoryListType);
    MenuTest::TearDown();
  }
  Frame title_frame() {
    return drawn([this] { call(GameClass_TitleSceneDraw, {game(), self()}); });
  }
  static std::array<float, 4> colour(const Frame& f, size_t draw, uint32_t vertex = 0) {
    const float* c = f.vertices[f.draws[draw].first + vertex].col;
    return {c[0], c[1], c[2], c[3]};
  }
  static std::array<int, 4> rect(const Frame& f, size_t draw) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    const DrawRecord& d = f.draws[draw];
    for (uint32_t k = 0; k < d.count; ++k) {
      const float* p = f.vertices[d.first + k].pos;
      x0 = std::min(x0, p[0]), y0 = std::min(y0, p[1]), x1 = std::max(x1, p[0]), y1 = std::max(y1, p[1]);
    }
    return {static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), static_cast<int>(std::lround(x1)),
            static_cast<int>(std::lround(y1))};
  }
  int32_t width_of(const char* text_) {
    return static_cast<int32_t>(call(GameClass_stringWidth, {game(), text(text_)}));
  }
  uint64_t widget_ = 0;
};

// Black before the slide, then a grey that reaches white in 20 steps.
TEST_F(TitleDrawTest, BackgroundByStep) {
  struct Case {
    int32_t step, counter;
    float grey;
  };
  for (const Case& c : {Case{0, 40, 0}, Case{1, 40, 0}, Case{2, 0, 0}, Case{2, 10, 127.0f / 255.0f}, Case{3, 20, 1},
                        Case{3, 99, 1}, Case{1500, 7, 89.0f / 255.0f}}) {
    SCOPED_TRACE(c.step);
    gc()->title_state = c.step;
    gc()->title_bg_counter = c.counter;
    const Frame f = title_frame();
    ASSERT_FALSE(f.draws.empty());
    EXPECT_EQ(rect(f, 0), (std::array<int, 4>{0, 0, 640, 384}));
    EXPECT_EQ(colour(f, 0), (std::array<float, 4>{c.grey, c.grey, c.grey, 1}));
  }
}

// The plate: two gradient bands of width W - 14 from xs + 8 (W the text's
// width and the cell's), moved with the logo, faded in with the counter.
TEST_F(TitleDrawTest, ThePlateFollowsTheLogoAndFadesIn) {
  const int32_t wide = width_of("Plate") + kPlateCellW;
  struct Case {
    float logo_x;
    int32_t counter;
    int glow;  // the bands' alpha at y 370, of 255
  };
  for (const Case& c : {Case{0, 30, 240}, Case{-40.0f, 15, 119}, Case{-80.0f, 99, 240}}) {
    SCOPED_TRACE(c.logo_x);
    gc()->title_state = 3;
    gc()->title_logo[0] = c.logo_x;
    gc()->title_counter = c.counter;
    const Frame f = title_frame();
    ASSERT_GE(f.draws.size(), 3u);
    const int xs = (638 - wide) / 2 + static_cast<int>(c.logo_x);
    EXPECT_EQ(rect(f, 1), (std::array<int, 4>{xs + 8, 358, xs + wide - 6, 370}));
    EXPECT_EQ(rect(f, 2), (std::array<int, 4>{xs + 8, 370, xs + wide - 6, 382}));
    EXPECT_EQ(colour(f, 1, 0)[3], 0.0f) << "clear at the top edge";
    EXPECT_FLOAT_EQ(colour(f, 2, 0)[3], static_cast<float>(c.glow) / 255.0f);
  }
}

// The prompt shows 20 of every 30 frame counts in step 1, once the logo is
// done (here: none), white and centred at y 332.
TEST_F(TitleDrawTest, ThePromptBlinks) {
  gc()->title_state = 1;
  gc()->frame_counter = 20;
  const size_t without = title_frame().draws.size();
  const int32_t w = width_of("Touch");
  for (int32_t counter : {0, 19, 30, 49}) {
    SCOPED_TRACE(counter);
    gc()->frame_counter = counter;
    const Frame f = title_frame();
    ASSERT_GT(f.draws.size(), without) << "the text and its shadow";
    const size_t last = f.draws.size() - 1;
    EXPECT_EQ(colour(f, last), (std::array<float, 4>{1, 1, 1, 1}));
    // Its first vertex at the text's place: (320 - width / 2, 332 - font size / 2).
    const float* p = f.vertices[f.draws[last].first].pos;
    EXPECT_EQ(static_cast<int>(std::lround(p[0])), 320 - w / 2);
    EXPECT_EQ(static_cast<int>(std::lround(p[1])), 332 - 16 / 2);
  }
  for (int32_t counter : {20, 29, 50}) {
    gc()->frame_counter = counter;
    EXPECT_EQ(title_frame().draws.size(), without) << counter;
  }
}

// The corner button, texture entry 4 whole at (572, 4); both hooks at its
// point see the x in s0 and may move it.
TEST_F(TitleDrawTest, TheCornerButtonAndItsHooks) {
  gc()->title_state = 3;
  Frame f = title_frame();
  const size_t last = f.draws.size() - 1;
  EXPECT_EQ(f.draws[last].texture, static_cast<int32_t>(textures_[4].texture_name));
  EXPECT_EQ(rect(f, last), (std::array<int, 4>{572, 4, 636, 68}));
  static std::vector<std::pair<uint64_t, float>> seen;
  seen.clear();
  guest_hook_install(GuestHook::kEnhTitle, [](GuestContext* c, uint64_t site) {
    seen.push_back({site, guest_float(c, 0)});
    guest_set_float(c, 0, 100.0f);
    return 0;
  });
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    if (site == 0x3dbe7c) {
      seen.push_back({site, guest_float(c, 0)});
      guest_set_float(c, 0, guest_float(c, 0) + 1.0f);
    }
    return 0;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  f = title_frame();
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, float>>{{0x3dbe7c, 572.0f}, {0x3dbe7c, 100.0f}}));
  EXPECT_EQ(rect(f, f.draws.size() - 1), (std::array<int, 4>{101, 4, 165, 68}));
}

// The controller look's points of the drawing, in order, with the prompt's
// registers at its own.
TEST_F(TitleDrawTest, ControllerLookPointsInOrder) {
  static std::vector<uint64_t> sites;
  sites.clear();
  guest_hook_install(GuestHook::kCtrlUi, [](GuestContext* c, uint64_t site) {
    sites.push_back(site);
    if (site == 0x3dbd20) {
      EXPECT_EQ(std::string(guest_ptr<const char>(c->x[1])), "Touch");
      c->x[3] = static_cast<uint32_t>(-2000);
    }
    return 0;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  gc()->title_state = 1;
  gc()->frame_counter = 0;
  const Frame logo = title_frame();
  gc()->title_state = 3;
  title_frame();
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(sites, (std::vector<uint64_t>{0x3db8f4, 0x3db9c4, 0x3dbd20, 0x3dc000, 0x3db8f4, 0x3db9c4, 0x3dbd4c,
                                          0x3dbe7c, 0x3dc000}));
  EXPECT_LT(rect(logo, logo.draws.size() - 1)[3], -1000) << "the prompt drawn where the hook moved it";
}

// The cursor, cell 0, beside the highlighted choice, swinging 0 to 3
// units with the frame counter.
TEST_F(TitleDrawTest, TheCursorSwingsBesideTheHighlightedChoice) {
  const uint64_t b = call(operator_new, {sizeof(JobsMenuButton)});
  call_stack(JobsMenuButton_ctor, {b, 4, 6, static_cast<uint32_t>(-1), text("Touch"), 448, 288, 144}, {40});
  call(MenuWidget_AddItem, {widget_, b});
  gc()->title_state = 3;
  const size_t plain = title_frame().draws.size();
  gc()->title_selected = 6;
  for (int32_t counter : {0, 4, 13, 16, 31}) {
    SCOPED_TRACE(counter);
    gc()->frame_counter = counter;
    const Frame f = title_frame();
    ASSERT_EQ(f.draws.size(), plain + 1);
    size_t cursor = f.draws.size();
    for (size_t i = 0; i < f.draws.size(); ++i)
      if (rect(f, i) == (std::array<int, 4>{435 - (counter % 16) / 4, 288, 443 - (counter % 16) / 4, 296})) cursor = i;
    EXPECT_LT(cursor, f.draws.size()) << "an 8 x 8 cell at x 448 - 16 + 3 - swing, y 288";
  }
  gc()->title_selected = 2;  // not a choice of the widget
  EXPECT_EQ(title_frame().draws.size(), plain);
}

// Step 10 darkens over 7 steps, step 11 brightens again; no fill at alpha 0.
TEST_F(TitleDrawTest, FadesAroundTheSaveScene) {
  gc()->title_state = 3;
  const size_t menu = title_frame().draws.size();
  struct Case {
    int32_t step, wait, alpha;
  };
  for (const Case& c : {Case{10, 0, 0}, Case{10, 3, 109}, Case{10, 9, 255}, Case{11, 0, 255}, Case{11, 2, 182},
                        Case{11, 7, 0}, Case{11, 9, 0}}) {
    SCOPED_TRACE(testing::Message() << c.step << " " << c.wait);
    gc()->title_state = c.step;
    gc()->title_wait = c.wait;
    const Frame f = title_frame();
    ASSERT_EQ(f.draws.size(), menu + (c.alpha != 0 ? 1 : 0));
    if (c.alpha == 0) continue;
    EXPECT_EQ(rect(f, f.draws.size() - 1), (std::array<int, 4>{0, 0, 640, 384}));
    EXPECT_EQ(colour(f, f.draws.size() - 1), (std::array<float, 4>{0, 0, 0, static_cast<float>(c.alpha) / 255.0f}));
  }
}

}  // namespace

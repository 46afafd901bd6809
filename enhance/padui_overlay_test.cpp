// The picture shift, the focus frame and menu mode 13's list arrows over the
// pad UI's screen model.
#include "enhance/padui_overlay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/ctrlui_band.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "runtime/input_seams.h"
#include "runtime/touch_queue.h"
#include "support/padui_fixture.h"

namespace {

class PadUiOverlayTest : public padui_test::PadUiFixture {
 protected:
  // The base fixture comes first, and frame() comes last because binding needs the look already
  // switched on. The variable is cleared before the reset so that one left in the shell can't hide
  // the frame, since any value of it does.
  void SetUp() override {
    PadUiFixture::SetUp();
    unsetenv("TRX_PADUI_NOFRAME");
    padui_overlay_reset_for_tests();
    ctrlui_settings_apply(2, 0);
    frame();  // binds the pad UI
  }
  // Runs the set-up backwards, with the base fixture last. The installed picture shift and
  // gpu_presentation are process-wide, so leaving them set would carry one test's window into the
  // next.
  void TearDown() override {
    unsetenv("TRX_PADUI_NOFRAME");
    padui_overlay_reset_for_tests();
    gl_layout_reset_for_tests();
    gpu_presentation = GpuPresentation{};
    PadUiFixture::TearDown();
  }
  // A keypad screen whose save-scene target is at the rectangle.
  void save_target(float x, float y, float w, float h) {
    // On a keypad screen the frame follows save_target and not the targets list, so this fills
    // only that target. Both visible and save_target_set are set along with the rectangle.
    PadUiModel& m = padui_model();
    m.screen = kPadUiKeypad;
    m.save_target = PadUiTarget{};
    m.save_target.kind = 2;
    m.save_target.visible = 1;
    m.save_target.x = x;
    m.save_target.y = y;
    m.save_target.w = w;
    m.save_target.h = h;
    m.save_target_set = 1;
  }

 public:
  // A touch-only screen whose focus is one item at the rectangle.
  void touch_focus(float x, float y, float w, float h, int visible = 1) {
    // The focus is a key and not an index: its 0x1234 and 7 repeat the widget and id of
    // targets[0], so change them together or the focus no longer names this item.
    PadUiModel& m = padui_model();
    m.screen = kPadUiTouch;
    m.count = 1;
    m.targets[0] = PadUiTarget{};
    m.targets[0].kind = 0;
    m.targets[0].id = 7;
    m.targets[0].visible = visible;
    m.targets[0].widget = 0x1234;
    m.targets[0].x = x;
    m.targets[0].y = y;
    m.targets[0].w = w;
    m.targets[0].h = h;
    m.focus = PadUiFocusKey{1, 0, 0x1234, 0, 7};
  }

 protected:
  // Reads the pixel at row y, column x of tightly packed rows, 4 bytes each. x and y must lie
  // inside an image that was drawn, as nothing is checked here; in an image 82 wide, pixel (1, 1)
  // starts at byte 332.
  static uint32_t rgba(const PadUiOverlayImage& im, int x, int y) {
    uint32_t v;
    std::memcpy(&v, im.pixels + (size_t(y) * size_t(im.w) + size_t(x)) * 4, 4);
    return v;
  }
  // Packs the channels with red in the lowest byte, which matches the memcpy in rgba() on a
  // little-endian machine.
  static constexpr uint32_t bytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{a} << 24;
  }
};

TEST_F(PadUiOverlayTest, PictureShiftPerWindowAndScene) {
  const struct {
    const char* name;
    int W, H, pixel;
    bool menu, save, battle, active;
    int shift, game;
  } kCases[] = {
      {"1280x720 in a menu", 1280, 720, 0, true, false, false, true, 45, 24},
      {"1920x1080 in a menu", 1920, 1080, 0, true, false, false, true, 68, 25},
      {"640x384: bar space above 24 s", 640, 384, 0, true, false, false, true, 21, 21},
      {"1920x1080 at whole scale 2", 1920, 1080, 1, true, false, false, true, 48, 24},
      {"save scene without menu", 1280, 720, 0, false, true, false, true, 45, 24},
      {"battle", 1280, 720, 0, true, false, true, true, 0, 0},
      {"no menu", 1280, 720, 0, false, false, false, true, 0, 0},
      {"look inactive", 1280, 720, 0, true, false, false, false, 0, 0},
  };
  // Worked row: 1920x1080 has scale 2.8125, so 24 game units are 67.5 pixels, rounded to 68. Back
  // in game units 68 is 24.2, which is rounded up to 25, while 1280x720 gives an even 45 and 24.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    gl_set_scaling(c.pixel);
    gset<uint8_t>(0x34460, c.menu ? 1 : 0);
    gset<uint8_t>(0x4e0c8, c.save ? 1 : 0);
    // Scene 4 is battle, the value padui_prompts.cpp tests too; 3 stands for a scene that is
    // neither battle nor title.
    gset<int32_t>(0x175f8, c.battle ? 4 : 3);
    ctrlui_settings_apply(c.active ? 2 : 0, 0);
    // The two calls without a size use the one stored here, so it has to be set before they are
    // compared with the call that takes W and H.
    padui_window_size_set(c.W, c.H);
    EXPECT_EQ(padui_picture_shift_y(c.W, c.H), c.shift);
    EXPECT_EQ(padui_picture_shift_y_now(), float(c.shift));
    EXPECT_EQ(padui_picture_shift_y_game(), c.game);
  }
  EXPECT_EQ(padui_picture_shift_y(0, 720), 0);
}

TEST_F(PadUiOverlayTest, SafeAreaInsetWidensTheBarSpace) {
  menu(2);
  const struct {
    int W, H, inset, shift;
  } kCases[] = {
      {640, 384, 10, 11},     // b 37 over 24: round((48 - 26) / 2)
      {640, 384, 40, 0},      // below zero, held at the (empty) margin
      {1280, 800, 40, 30},    // s 2, margin 16: b 82 over 64
      {1280, 800, 100, -16},  // up by at most the margin
  };
  // The rows share one sum: 24 s, less the part of b that exceeds 24 s plus the margin. For inset
  // 40 at 1280x800 that is 48 - (82 - 64) = 30. A negative result moves the picture up, and the
  // margin limits how far.
  for (const auto& c : kCases) {
    padui_safe_area_bottom_set(c.inset);
    EXPECT_EQ(padui_picture_shift_y(c.W, c.H), c.shift) << c.W << "x" << c.H << " inset " << c.inset;
  }
}

TEST_F(PadUiOverlayTest, RendererMovesTheGamePictureByTheInstalledShift) {
  menu(2);
  padui_window_size_set(1280, 720);
  gpu_presentation.drawable_w = 1280;
  gpu_presentation.drawable_h = 720;
  // The 640x384 picture at scale 1.875 is 1200x720, centred in 1280 with 40 pixels on each side.
  int32_t vp[4] = {40, 0, 1200, 720};
  EXPECT_EQ(gl_layout_adjust_view(vp, true).shift, 0);  // no source installed
  gl_layout_set_picture_shift(padui_picture_shift_y);
  // A fresh array, because gl_layout_adjust_view changes the viewport it is given and vp is kept
  // for the comparison.
  int32_t moved[4] = {40, 0, 1200, 720};
  EXPECT_EQ(gl_layout_adjust_view(moved, true).shift, 45);
  EXPECT_NE(moved[1], vp[1]);
  EXPECT_EQ(gl_layout_picture_shift(1280, 720), 45);
}

// The queue's callback has no context argument, so the results go into a function static. It
// outlives the test, which is why the test clears it before use.
std::vector<float>& delivered_y() {
  static std::vector<float> y;
  return y;
}
void deliver(int, float, float y) { delivered_y().push_back(y); }

TEST_F(PadUiOverlayTest, TouchesLandOnTheMovedPicture) {
  // Static, so that the address handed to the input code stays valid beyond this scope. Only the
  // picture shift is hooked up, and the test sets the seams back to null at the end.
  static const InputCtrlUiSeams kSeams = {nullptr, nullptr, nullptr, padui_picture_shift_y_now};
  input_ctrlui_seams_set(&kSeams);
  input_touch_queue_reset_for_tests();
  delivered_y().clear();
  padui_window_size_set(1280, 720);
  menu(2);
  input_touch_queue_push(kTouchPress, 640, 400);
  input_touch_queue_push(kTouchRelease, 640, 400);
  input_touch_queue_flush(1000, deliver);
  input_touch_queue_flush(2000, deliver);
  gset<uint8_t>(0x34460, 0);  // menu closed: no shift
  input_touch_queue_push(kTouchPress, 640, 400);
  input_touch_queue_flush(3000, deliver);
  // Press and release at 400 come out as 400 - 45 = 355 while the menu is open; the press after it
  // closes keeps its 400.
  EXPECT_EQ(delivered_y(), (std::vector<float>{355, 355, 400}));
  input_touch_queue_reset_for_tests();
  input_ctrlui_seams_set(nullptr);
}

TEST_F(PadUiOverlayTest, FocusFrameRingsAroundTheSaveTargetOnAKeypadScreen) {
  padui_window_size_set(1280, 720);
  save_target(100, 50, 40, 20);  // 227.5, 93.75 .. 302.5, 131.25
  padui_draw_focus();
  const PadUiOverlayImage& f = padui_focus_shown().frame;
  ASSERT_GT(f.w, 0);
  // The rectangle is rounded outwards to whole pixels, 227..303 by 93..132, and the ring adds 3
  // pixels on each side, so the image is 82 by 45.
  EXPECT_EQ(f.x, 227 - 3);
  EXPECT_EQ(f.y, 93 - 3);
  EXPECT_EQ(f.w, (303 - 227) + 6);
  EXPECT_EQ(f.h, (132 - 93) + 6);
  // From the outside in, the ring is one dark pixel, then two light ones; from the fourth pixel on
  // it is fully transparent, so the focused item shows through.
  EXPECT_EQ(rgba(f, 0, 0), bytes(20, 20, 20, 150));
  EXPECT_EQ(rgba(f, f.w - 1, f.h / 2), bytes(20, 20, 20, 150));
  EXPECT_EQ(rgba(f, 1, 1), bytes(250, 245, 225, 235));
  EXPECT_EQ(rgba(f, 2, f.h / 2), bytes(250, 245, 225, 235));
  EXPECT_EQ(rgba(f, f.w - 3, f.h - 3), bytes(250, 245, 225, 235));
  EXPECT_EQ(rgba(f, 3, 3), 0u);
  EXPECT_EQ(rgba(f, f.w / 2, f.h / 2), 0u);
  // In a menu the frame moves down with the picture.
  menu(2);
  padui_draw_focus();
  EXPECT_EQ(padui_focus_shown().frame.y, 93 + 45 - 3);
}

TEST_F(PadUiOverlayTest, FocusFrameOnATouchScreenAndWhenItIsLeftOut) {
  padui_window_size_set(1280, 720);
  touch_focus(0, 0, 64, 32);
  padui_draw_focus();
  EXPECT_EQ(padui_focus_shown().frame.x, 40 - 3);
  EXPECT_EQ(padui_focus_shown().frame.w, 120 + 6);

  const struct {
    const char* name;
    // The setters are plain function pointers, so their lambdas capture nothing and get the
    // fixture as an argument. C++ doesn't let a TEST_F body reach protected members through a
    // base-class pointer, which is why touch_focus is public.
    void (*set)(PadUiOverlayTest*);
  } kNone[] = {
      {"touch input last", [](PadUiOverlayTest*) { padui_model().touched = 1; }},
      {"modal handler", [](PadUiOverlayTest*) { pad_modal_handler = ctrlui_legend_key; }},
      {"hidden for this frame", [](PadUiOverlayTest*) { padui_frame_hide(); }},
      {"focus not visible", [](PadUiOverlayTest* t) { t->touch_focus(0, 0, 64, 32, 0); }},
      {"field screen", [](PadUiOverlayTest*) { padui_model().screen = kPadUiField; }},
      {"empty", [](PadUiOverlayTest* t) { t->touch_focus(0, 0, 0, 0); }},
      {"too large", [](PadUiOverlayTest* t) { t->touch_focus(0, 0, 5000, 32); }},
  };
  for (const auto& c : kNone) {
    SCOPED_TRACE(c.name);
    // Each case starts from a focus that would be drawn, so a missing frame is due to its setter
    // alone. This call also puts back the screen class and rectangle that an earlier setter
    // changed.
    touch_focus(0, 0, 64, 32);
    padui_model().touched = 0;
    pad_modal_handler = nullptr;
    c.set(this);
    padui_draw_focus();
    EXPECT_EQ(padui_focus_shown().frame.w, 0);
    EXPECT_FALSE(padui_frame_hidden());  // the mark lasts one frame
    pad_modal_handler = nullptr;
    padui_model().touched = 0;
  }
  // The hidden mark only counts while the look is active.
  ctrlui_settings_apply(0, 0);
  touch_focus(0, 0, 64, 32);
  padui_frame_hide();
  padui_draw_focus();
  EXPECT_GT(padui_focus_shown().frame.w, 0);
}

TEST_F(PadUiOverlayTest, NoFrameWithTrxPadUiNoFrameSetToAnyValue) {
  padui_window_size_set(1280, 720);
  save_target(100, 50, 40, 20);
  setenv("TRX_PADUI_NOFRAME", "0", 1);
  // The variable is looked up once and remembered, so without this reset the setenv would have no
  // effect.
  padui_overlay_reset_for_tests();
  padui_draw_focus();
  EXPECT_EQ(padui_focus_shown().frame.w, 0);
}

TEST_F(PadUiOverlayTest, ModeThirteenListArrows) {
  padui_window_size_set(1280, 720);
  menu(13);
  zone(0, 403, 400, 150, 20, 50);
  padui_draw_focus();
  // x 497..509 -> 971.875..994.375; up y 151..159 (+45), down 185..193.
  const PadUiOverlayImage& up = padui_focus_shown().arrow[0];
  const PadUiOverlayImage& down = padui_focus_shown().arrow[1];
  ASSERT_GT(up.w, 0);
  ASSERT_GT(down.w, 0);
  EXPECT_EQ(up.x, 971);
  EXPECT_EQ(up.w, 995 - 971);
  // Edges are rounded outwards here as well: 151 * 1.875 = 283.125 goes down to 283 and 159 *
  // 1.875 = 298.125 goes up to 299, before the shift of 45.
  EXPECT_EQ(up.y, 283 + 45);
  EXPECT_EQ(up.h, 299 + 45 - up.y);
  EXPECT_EQ(down.y, 346 + 45);
  // Counts only pixels of the full arrow colour, so blended edge pixels don't count; hence the
  // base row may be one short of the width.
  auto lit = [](const PadUiOverlayImage& im, int row) {
    int n = 0;
    for (int x = 0; x < im.w; ++x) n += rgba(im, x, row) == bytes(0xff, 0xff, 0xff, 0xe6);
    return n;
  };
  // The up arrow widens downwards, the down arrow narrows.
  EXPECT_LT(lit(up, 0), lit(up, up.h - 1));
  EXPECT_GE(lit(up, up.h - 1), up.w - 1);
  EXPECT_GT(lit(down, 0), lit(down, down.h - 1));
  // Sub-states 7 and 8 move them to x 401.
  menu(13, 7);
  padui_draw_focus();
  // 40 + 401 * 1.875 = 791.875, rounded down.
  EXPECT_EQ(padui_focus_shown().arrow[0].x, 791);
  // Without zone 403, or with a window so small that an arrow is under 4
  // pixels wide (scale 0.2: 99.4 .. 101.8), none.
  padui_window_size_set(128, 77);
  padui_draw_focus();
  EXPECT_EQ(padui_focus_shown().arrow[0].w, 0);
  padui_window_size_set(1280, 720);
  // Overwrites slot 0, which held zone 403, so that the mode is still 13 but its list is gone.
  zone(0, 0, 0, 0, 0, 0);
  padui_draw_focus();
  EXPECT_EQ(padui_focus_shown().arrow[0].w, 0);
}

TEST_F(PadUiOverlayTest, TargetOriginFollowsTheLook) {
  float x = -1, y = -1;
  EXPECT_EQ(ctrlui_target_origin(&x, &y), 1);
  EXPECT_EQ(x, 132.0f);
  EXPECT_EQ(y, 255.0f);
  ctrlui_settings_apply(0, 0);
  // With the look off there is no origin, and padui_target_prompt_state then reports no target
  // box.
  EXPECT_EQ(ctrlui_target_origin(&x, &y), 0);
}

}  // namespace

// The 1.1.3 widescreen record: the setting and its parse, the frame's
// canvas, and the per-frame update with its resyncs of recorded menu items,
// written values and the enemy base, on a GameClass in guest memory.
#include "engine113/wide113.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine113/cui113.h"
#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/padui_hooks113.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/media_fixture.h"
#include "engine113/textfit113.h"
#include "enhance/ctrlui_state.h"
#include "host/settings.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "runtime/canvas_mode.h"

namespace {

// Offset of the scene number in the GameClass. Recorded items and the enemy record belong to the
// scene stored here.
constexpr uint32_t kScene = 0x166DC;

void drawable(int w, int h) {
  gpu_presentation.drawable_w = w;
  gpu_presentation.drawable_h = h;
}

// The record at program start, no environment, no renderer factors.
void reset_all() {
  // Setting, environment, canvas mode, layout factors and drawable are all process-wide, so each
  // fixture runs this before and after a test, and the table tests run it again before each row.
  enh_wide_reset_for_tests_113();
  unsetenv("TRX113_WIDESCREEN");
  unsetenv("TRX_CANVAS");
  canvas_pixel_mode_reset_for_tests();
  gl_layout_reset_for_tests();
  drawable(1280, 720);
}

// ---- The setting ---------------------------------------------------------------------------

class WideSetting113 : public ::testing::Test {
 protected:
  void SetUp() override { reset_all(); }
  void TearDown() override { reset_all(); }
  // Installs, sets an aspect and parses; returns the log.
  static std::string apply(float aspect) {
    // Without this flag enh_widescreen_set_113 only keeps the aspect: it parses nothing and logs
    // nothing, as BeforeTheHooksTheAspectIsOnlyTaken shows.
    g_wide113.hooks_installed = true;
    ::testing::internal::CaptureStderr();
    enh_widescreen_set_113(aspect);
    return ::testing::internal::GetCapturedStderr();
  }
};

// The variable wins over the 16:9 passed to apply. The parse wants two positive numbers around a
// colon: a leading blank and trailing text pass, while a dash, a zero or a number too large for an
// int turns widescreen off and logs the text.
TEST_F(WideSetting113, TheVariableOverridesTheSetting) {
  struct Case {
    const char* env;  // null: unset
    bool on;
    float aspect;
    const char* log;
  } cases[] = {
      {"21:9", true, 21.0f / 9.0f, "widescreen: 21:9\n"},
      {"21-9", false, 0.0f, "TRX113_WIDESCREEN=21-9: not off|fit|A:B, widescreen off\n"},
      {"0:9", false, 0.0f, "TRX113_WIDESCREEN=0:9: not off|fit|A:B, widescreen off\n"},
      {"21:99999999999", false, 0.0f, "TRX113_WIDESCREEN=21:99999999999: not off|fit|A:B, widescreen off\n"},
      {" 64:27 wide", true, 64.0f / 27.0f, "widescreen:  64:27 wide\n"},
      {"fit", true, -1.0f, "widescreen: fit\n"},
      {"pixel", true, 0.0f, "widescreen: pixel\n"},
      {"off", false, 0.0f, ""},
      {"", true, 1.778f, "widescreen: 1778:1000\n"},  // empty: the setting's 16:9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    reset_all();
    setenv("TRX113_WIDESCREEN", c.env, 1);
    EXPECT_EQ(apply(16.0f / 9.0f), c.log);
    EXPECT_EQ(g_wide113.widescreen_on, c.on);
    EXPECT_FLOAT_EQ(g_wide113.effective_aspect, c.aspect);
  }
}

// A stored aspect is turned into a text in thousandths and parsed from there, so precision is
// lost: 7/3 becomes 2333:1000 and comes back as 2.333. A stored 0 means off, unless whole-number
// scaling or a field zoom other than 1 selects pixel mode.
TEST_F(WideSetting113, TheStoredAspectGivesTheText) {
  struct Case {
    float stored;
    int pixel_scaling;
    float zoom;
    bool on;
    float aspect;
    const char* log;
  } cases[] = {
      {0.0f, 0, 1.0f, false, 0.0f, ""},
      {0.0f, 1, 1.0f, true, 0.0f, "widescreen: pixel\n"},
      {0.0f, 0, 1.25f, true, 0.0f, "widescreen: pixel\n"},
      {-1.0f, 0, 1.0f, true, -1.0f, "widescreen: fit\n"},
      {7.0f / 3.0f, 0, 1.0f, true, 2.333f, "widescreen: 2333:1000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    reset_all();
    gl_set_scaling(c.pixel_scaling);
    gl_set_field_zoom(c.zoom);
    EXPECT_EQ(apply(c.stored), c.log);
    EXPECT_EQ(g_wide113.widescreen_on, c.on);
    EXPECT_FLOAT_EQ(g_wide113.effective_aspect, c.aspect);
  }
}

// The first aspect holds for the whole run. A different one is reported but not stored, so the
// stored value stays at 16/9 and the effective one at 1.778.
TEST_F(WideSetting113, AChangedSettingAppliesAfterARestart) {
  EXPECT_EQ(apply(16.0f / 9.0f), "widescreen: 1778:1000\n");
  EXPECT_EQ(apply(16.0f / 9.0f), "") << "the same value again";
  EXPECT_EQ(apply(7.0f / 3.0f), "widescreen: the change applies after a restart\n");
  EXPECT_FLOAT_EQ(g_wide113.stored_aspect, 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(g_wide113.effective_aspect, 1.778f);
}

TEST_F(WideSetting113, BeforeTheHooksTheAspectIsOnlyTaken) {
  ::testing::internal::CaptureStderr();
  enh_widescreen_set_113(-1.0f);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(g_wide113.aspect_taken);
  EXPECT_FALSE(g_wide113.widescreen_on);
  g_wide113.hooks_installed = true;
  // The parse takes no argument; it works from the aspect kept by the earlier call, so installing
  // the hooks after the settings loses nothing.
  enh_widescreen_parse_113();
  EXPECT_TRUE(g_wide113.widescreen_on);
}

// The stored aspect stays 0 throughout, so the restart rule does not apply. Only the scaling
// changes, and each apply reads it again, which lets pixel mode go on and off during a run.
TEST_F(WideSetting113, OffTurnsOnWithPixelScalingAtTheNextApply) {
  EXPECT_EQ(apply(0.0f), "");
  EXPECT_FALSE(g_wide113.widescreen_on);
  gl_set_scaling(1);
  EXPECT_EQ(apply(0.0f), "widescreen: pixel\n");
  EXPECT_TRUE(g_wide113.widescreen_on);
  EXPECT_FLOAT_EQ(g_wide113.effective_aspect, 0.0f);
  gl_set_scaling(0);
  EXPECT_EQ(apply(0.0f), "widescreen: off\n");
  EXPECT_FALSE(g_wide113.widescreen_on);
}

// Compare AChangedSettingAppliesAfterARestart, where a second identical apply prints nothing. With
// enh_log set the line is printed again.
TEST_F(WideSetting113, TheEnhancementLogShowsEveryParse) {
  g_wide113.enh_log = true;
  setenv("TRX113_WIDESCREEN", "fit", 1);
  EXPECT_EQ(apply(0.0f), "widescreen: fit\n");
  EXPECT_EQ(apply(0.0f), "widescreen: fit\n");
}

// Every settings apply of trx113 hands the turn marker and the widescreen
// value on (once per process: a child of its own).
TEST(WideSettingDeathTest, EverySettingsApplyHandsTheValuesOn) {
  char dir[] = "/tmp/trx_wide113_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/settings.ini";
  std::ofstream(path) << "widescreen=21:9\nturn_marker=above\nscaling=fit\n";
  // The body runs in a child process, so its environment and its one-time settings start never
  // reach the other tests. It prints the two values before and after a second apply: the aspect
  // stays at 2.333 because it waits for a restart, while the marker goes from 1 to 0 at once.
  EXPECT_EXIT(
      {
        setenv("TRX_SETTINGS", path.c_str(), 1);
        unsetenv("TRX113_WIDESCREEN");
        settings_start_113();
        std::fprintf(stderr, "[aspect %.3f marker %d]\n", g_wide113.stored_aspect, g_wide113.turn_marker);
        g_settings.widescreen = 1;  // another value: kept for the next start
        g_settings.turn_marker = 0;
        settings_apply();
        std::fprintf(stderr, "[aspect %.3f marker %d]\n", g_wide113.stored_aspect, g_wide113.turn_marker);
        std::_Exit(0);
      },
      testing::ExitedWithCode(0),
      "\\[aspect 2.333 marker 1\\].*widescreen: the change applies after a restart\n\\[aspect 2.333 marker 0\\]");
  std::remove(path.c_str());
  rmdir(dir);
}

// ---- The canvas ----------------------------------------------------------------------------

class WideCanvas113 : public WideSetting113 {};

// In a wide drawable the exact width is 384 * dw / dh: 1920 x 1080 gives 682.667, rounded up to
// 684, and a margin of (684 - 640) / 2 = 22. In a narrow one the height is 640 * dh / dw: 1280 x
// 1024 gives 512, and (512 - 384) / 2 = 64. Without pixel scaling m stops at 22 while the full
// margin goes on, as 136 for 2560 x 1080 shows. With k 2 the canvas is half the drawable, 960 x
// 540, and both x margins are 160.
TEST_F(WideCanvas113, TheDrawableAndTheAspectGiveTheCanvas) {
  struct Case {
    const char* what;
    int dw, dh;
    const char* setting;
    int pixel_scaling;
    int W;
    float Vw, Vh;
    int Hc, full, m, n;
  } cases[] = {
      {"16:9 in 1920 x 1080", 1920, 1080, "16:9", 0, 684, 682.667f, 0, 0, 22, 22, 0},
      {"21:9 limited by the drawable", 1920, 1080, "21:9", 0, 684, 682.667f, 0, 0, 22, 22, 0},
      {"21:9 in 2560 x 1080", 2560, 1080, "21:9", 0, 896, 896.0f, 0, 0, 128, 22, 0},
      {"fit in 2560 x 1080", 2560, 1080, "fit", 0, 912, 910.222f, 0, 0, 136, 22, 0},
      {"exactly 5:3", 1280, 768, "fit", 0, 0, 0, 0, 0, 0, 0, 0},
      {"narrow: 512 high", 1280, 1024, "fit", 0, 0, 0, 512.0f, 512, 0, 0, 64},
      {"narrow: Hc rounded up to even", 1280, 1010, "fit", 0, 0, 0, 505.0f, 506, 0, 0, 61},
      {"narrow 16:9 setting", 1280, 1024, "16:9", 0, 0, 0, 512.0f, 512, 0, 0, 64},
      {"pixel scaling: k 2", 1920, 1080, "16:9", 1, 960, 960.0f, 540.0f, 540, 160, 160, 78},
      {"pixel mode without whole-number scaling: nothing", 1920, 1080, "pixel", 0, 0, 0, 0, 0, 0, 0, 0},
      {"pixel mode with k 1: nothing", 1000, 600, "pixel", 1, 0, 0, 0, 0, 0, 0, 0},
      {"pixel mode, k 2, only taller", 1280, 1000, "pixel", 1, 0, 0, 500.0f, 500, 0, 0, 58},
      {"off", 1920, 1080, "off", 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_all();
    setenv("TRX113_WIDESCREEN", c.setting, 1);
    gl_set_scaling(c.pixel_scaling);
    apply(16.0f / 9.0f);
    // The size is set after reset_all, which puts the drawable back to 1280 x 720.
    drawable(c.dw, c.dh);
    enh_canvas_update_113();
    const WideState113& w = g_wide113;
    EXPECT_EQ(w.canvas_width, c.W);
    EXPECT_NEAR(w.canvas_width_exact, c.Vw, 0.001f);
    EXPECT_NEAR(w.canvas_height, c.Vh, 0.001f);
    EXPECT_EQ(w.canvas_height_even, c.Hc);
    EXPECT_EQ(enh_full_margin_x_113(), c.full);
    EXPECT_EQ(enh_margin_x_113(), c.m);
    EXPECT_EQ(enh_margin_y_113(), c.n);
    // The renderer gets the exact size, not the rounded one: 682.667 / 640 is about 1.0667. A
    // factor of 0 means that the axis is not widened.
    EXPECT_NEAR(gl_layout_state().frame_widen_x, c.W != 0 ? c.Vw / 640.0f : 0.0f, 1e-5f);
    EXPECT_NEAR(gl_layout_state().frame_widen_y, c.Vh != 0 ? c.Vh / 384.0f : 0.0f, 1e-5f);
  }
}

TEST_F(WideCanvas113, EachUpdateStartsFromAClearedCanvas) {
  setenv("TRX113_WIDESCREEN", "fit", 1);
  apply(0.0f);
  drawable(1920, 1080);
  enh_canvas_update_113();
  // Stale factors are planted, then the drawable goes to exactly 5:3, where no canvas is needed.
  // The second update must put back every field, since nothing would overwrite what is left from
  // the first.
  g_wide113.x_factor = g_wide113.y_factor = 2.0f;
  drawable(1280, 768);
  enh_canvas_update_113();
  EXPECT_EQ(g_wide113.canvas_width, 0);
  EXPECT_EQ(g_wide113.canvas_width_exact, 0.0f);
  EXPECT_EQ(g_wide113.x_factor, 1.0f);
  EXPECT_EQ(g_wide113.y_factor, 1.0f);
}

// TRX_CANVAS=pixel@N counts the controller UI's frames.
TEST_F(WideCanvas113, ThePixelCanvasStartsAtTheControllerUiFrame) {
  if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture";
  ASSERT_TRUE(media_fixture::load());
  ctrlui_settings_apply(0, 0);
  // The frame count starts from 0 here, so the 2 in pixel@2 refers to the second ctrlui_frame call
  // below, whatever earlier tests have run.
  ctrlui_frame_reset_for_tests();
  setenv("TRX_CANVAS", "pixel@2", 1);
  setenv("TRX113_WIDESCREEN", "16:9", 1);
  apply(0.0f);
  drawable(1920, 1080);
  enh_canvas_update_113();
  EXPECT_EQ(g_wide113.canvas_width, 684) << "before its frame: the aspect";
  ctrlui_frame();
  enh_canvas_update_113();
  EXPECT_EQ(g_wide113.canvas_width, 684);
  ctrlui_frame();
  enh_canvas_update_113();
  EXPECT_EQ(g_wide113.canvas_width, 960) << "from frame 2: the whole-number scale";
  EXPECT_EQ(g_wide113.canvas_height_even, 540);
  ctrlui_frame_reset_for_tests();
  media_fixture::unload();
}

// ---- The frame -----------------------------------------------------------------------------

class WideFrame113 : public WideSetting113 {
 protected:
  // Builds the chain that the frame code follows: the fixed app word points to the app block,
  // whose first word points to the GameClass. After a skip in here the body does not run, but
  // TearDown still does, with game_ at 0.
  void SetUp() override {
    WideSetting113::SetUp();
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture";
    ASSERT_TRUE(media_fixture::load());
    ctrlui_reset_for_tests();
    textfit_reset_for_tests_113();
    app_ = guest_heap_calloc(1, 16);
    game_ = guest_heap_calloc(1, 0x50000);
    store(kCuiAppWord113, app_);
    store(app_, game_);
    scene(3);
    setenv("TRX113_WIDESCREEN", "fit", 1);
    apply(0.0f);
    // The first frame after a reset never moves anything, so it is spent here at margin 0. From
    // then on, the first frame at another size in a test is a real change.
    frame(1280, 768);  // the first frame: margins 0
  }
  void TearDown() override {
    // game_ is 0 when SetUp skipped or failed early; guest memory must not be touched then.
    // Otherwise the app word is cleared before the fixture is unloaded, so nothing still points to
    // the freed blocks.
    if (game_ != 0) {
      store(kCuiAppWord113, 0);
      media_fixture::unload();
    }
    ctrlui_reset_for_tests();
    textfit_reset_for_tests_113();
    WideSetting113::TearDown();
  }
  static void store(uint32_t at, uint32_t v) { guest_store_113<uint32_t>(at, v, "test"); }
  static uint32_t load(uint32_t at) { return guest_load_113<uint32_t>(at, "test"); }
  static void storef(uint32_t at, float v) { guest_store_113<float>(at, v, "test"); }
  static float loadf(uint32_t at) { return guest_load_113<float>(at, "test"); }
  void scene(int32_t s) const { store(game_ + kScene, static_cast<uint32_t>(s)); }
  // Runs one update at the given drawable size and returns what it logged. The log shows which
  // entries moved or were dropped, and is empty when no margin changed.
  static std::string frame(int w, int h) {
    drawable(w, h);
    ::testing::internal::CaptureStderr();
    enh_frame_113();
    return ::testing::internal::GetCapturedStderr();
  }
  // A MenuItem (class word, id, x, y, width, height) recorded with a kind.
  static uint32_t item(uint32_t klass, int32_t id, float x, float y, float w, float h, int32_t kind, int32_t yf) {
    const uint32_t it = guest_heap_calloc(1, 0x40);
    store(it, klass);
    store(it + 4, static_cast<uint32_t>(id));
    storef(it + 0x1C, x);
    storef(it + 0x20, y);
    storef(it + 0x24, w);
    storef(it + 0x28, h);
    // The recorder gets only the address, so class, id and geometry must be in place before this
    // call. Later frames compare the item with what was recorded.
    enh_resync_item_add_113(it, kind, yf);
    return it;
  }
  uint32_t app_ = 0, game_ = 0;
};

TEST_F(WideFrame113, TheFirstFrameNeverResyncs) {
  reset_all();
  setenv("TRX113_WIDESCREEN", "fit", 1);
  apply(0.0f);
  drawable(1920, 1080);
  enh_canvas_update_113();
  const uint32_t it = item(0x100f0000, 7, 100, 10, 50, 20, 0, 0);
  // The entry now claims margin 0 while the canvas has 22. A resync would move x from 100 to 122,
  // so the unchanged 100 proves that there was none. last_x at -1 marks that no frame has run yet.
  g_wide113.items[0].x_margin = 0;  // as if recorded without a margin
  EXPECT_EQ(g_wide113.last_x, -1);
  frame(1920, 1080);
  EXPECT_EQ(loadf(it + 0x1C), 100.0f);
  EXPECT_EQ(g_wide113.last_x, 22);
  EXPECT_EQ(g_wide113.last_full, 22);
}

// The four kinds side by side at margin 22. Kind 0 moves right, 500 to 522. Kind 1 spans the
// canvas: x becomes -22 and the width 640 + 2 * 22 = 684. Kind 2 moves left, 20 to -2, and kind 3
// keeps its x. The last argument of item is the y factor, so with a y margin of 64 a factor of 1
// adds 64, -1 subtracts it and 0 leaves y alone.
TEST_F(WideFrame113, AResizeMovesEachItemOfTheSceneOnce) {
  g_wide113.enh_log = true;
  const uint32_t right = item(0x100f0000, 1, 500, 300, 100, 40, 0, 1);
  const uint32_t full = item(0x100f0000, 2, 0, 0, 640, 384, 1, 0);
  const uint32_t left = item(0x100f0000, 3, 20, 10, 100, 40, 2, -1);
  const uint32_t still = item(0x100f0000, 4, 300, 350, 40, 20, 3, 1);
  EXPECT_EQ(frame(1920, 1080), "enh: resync dx 22 dy 0: 4 items\n");
  EXPECT_EQ(loadf(right + 0x1C), 522.0f);
  EXPECT_EQ(loadf(full + 0x1C), -22.0f);
  EXPECT_EQ(loadf(full + 0x24), 684.0f);
  EXPECT_EQ(loadf(left + 0x1C), -2.0f);
  EXPECT_EQ(loadf(still + 0x1C), 300.0f);
  EXPECT_EQ(frame(1920, 1080), "") << "no change, no resync";
  EXPECT_EQ(loadf(right + 0x1C), 522.0f);
  // Taller: x back, y by the y margin and each item's factor; the full-width
  // item follows the new full margin (0).
  EXPECT_EQ(frame(1280, 1024), "enh: resync dx 0 dy 64: 4 items\n");
  EXPECT_EQ(loadf(right + 0x1C), 500.0f);
  EXPECT_EQ(loadf(right + 0x20), 364.0f);
  EXPECT_EQ(loadf(full + 0x1C), 0.0f);
  EXPECT_EQ(loadf(full + 0x24), 640.0f);
  EXPECT_EQ(loadf(full + 0x20), 0.0f);
  EXPECT_EQ(loadf(left + 0x1C), 20.0f);
  EXPECT_EQ(loadf(left + 0x20), -54.0f);
  EXPECT_EQ(loadf(still + 0x20), 414.0f);
}

TEST_F(WideFrame113, ItemsThatNoLongerMatchAreDropped) {
  g_wide113.enh_log = true;
  const uint32_t reused = item(0x100f0000, 5, 500, 0, 10, 10, 0, 0);
  const uint32_t reclassed = item(0x100f0000, 6, 500, 0, 10, 10, 0, 0);
  const uint32_t resized = item(0x100f0000, 7, 0, 0, 640, 384, 1, 0);
  const uint32_t kept = item(0x100f0000, 8, 500, 0, 10, 10, 0, 0);
  // Guest memory can be freed and used again, so an entry is trusted only while its item still
  // matches. Each of the three spoiled items breaks one test: the id, the class word, or for the
  // full-width kind the width, which was 640 and is now 300.
  store(reused + 4, 99);  // freed and made again as another item
  store(reclassed, 0x100f1000);
  storef(resized + 0x24, 300.0f);
  char want[256];
  std::snprintf(want, sizeof want,
                "enh: resync drop %#x id 5\nenh: resync drop %#x id 6\nenh: resync drop %#x id 7\n"
                "enh: resync dx 22 dy 0: 1 items\n",
                reused, reclassed, resized);
  EXPECT_EQ(frame(1920, 1080), want);
  EXPECT_EQ(loadf(reused + 0x1C), 500.0f);
  EXPECT_EQ(loadf(resized + 0x1C), 0.0f);
  EXPECT_EQ(loadf(kept + 0x1C), 522.0f);
  int live = 0;
  for (const WideItem113& e : g_wide113.items) live += e.item != 0 ? 1 : 0;
  EXPECT_EQ(live, 1);
  // Going back to margin 0 also changes the margins, so the list is walked again. Only the kept
  // item is counted, and the dropped ones are left where they are.
  EXPECT_EQ(frame(1280, 768), "enh: resync dx 0 dy 0: 1 items\n");
  EXPECT_EQ(loadf(reused + 0x1C), 500.0f) << "a dropped entry stays dropped";
}

// An item of a left scene is an ordinary end, not a mismatch: the entry is cleared without a drop
// line and the item's memory is left alone.
TEST_F(WideFrame113, AnItemOfAnotherSceneIsDroppedSilently) {
  g_wide113.enh_log = true;
  const uint32_t it = item(0x100f0000, 1, 500, 0, 10, 10, 0, 0);
  scene(4);
  EXPECT_EQ(frame(1920, 1080), "enh: resync dx 22 dy 0: 0 items\n");
  EXPECT_EQ(loadf(it + 0x1C), 500.0f);
  EXPECT_EQ(g_wide113.items[0].item, 0u);
}

TEST_F(WideFrame113, CommandItemsKeepTheirPlaceWhileTheLookIsActive) {
  g_wide113.player_command = 1;
  const uint32_t it = item(0x100f0000, 1, 500, 0, 10, 10, 0, 0);
  // The command mark is taken when the item is recorded, so clearing player_command afterwards
  // does not change what kind of entry it is.
  g_wide113.player_command = 0;
  ctrlui_settings_apply(2, 0);
  frame(1920, 1080);
  EXPECT_EQ(loadf(it + 0x1C), 500.0f);
  EXPECT_EQ(g_wide113.items[0].x_margin, 22) << "the margins in force are remembered";
  EXPECT_EQ(g_ctrlui.flip_target, 1) << "the resync re-arms the look's list flips";
  EXPECT_EQ(g_ctrlui.flip_command, 1);
  ctrlui_settings_apply(0, 0);
  // The full margin goes from 22 to 136, which is enough to start a resync. The entry already
  // remembers an x margin of 22, so its own step is 0 and x stays at 500.
  frame(2560, 1080);  // the full margin changes; the x margin stays 22
  EXPECT_EQ(loadf(it + 0x1C), 500.0f);
  // The step is the new margin less the remembered one, 0 - 22, so x ends at 478. Had the entry
  // not taken over the 22 while the look held it in place, x would have stayed at 500.
  frame(1280, 768);
  EXPECT_EQ(loadf(it + 0x1C), 478.0f) << "moved from the remembered margin";
}

// The value list has 64 places. Adding a known address again reuses its place, and an address
// beyond the 64 takes the place of an old entry, so the first word is no longer followed
// afterwards. An entry writes its base plus factor times the margin of its axis.
TEST_F(WideFrame113, ValuesFollowWhileTheyHoldWhatWasWritten) {
  const uint32_t block = guest_heap_calloc(4, 80);
  for (int i = 0; i < 64; ++i) enh_resync_value_add_113(block + 4 * i, 100, 1, 100, i % 2);
  EXPECT_EQ(g_wide113.values_taken, 64);
  enh_resync_value_add_113(block + 4 * 3, 200, -1, 200, 0);  // present: its place again
  EXPECT_EQ(g_wide113.values[3].base, 200);
  enh_resync_value_add_113(block + 4 * 64, 300, -1, 300, 1);  // the 65th address: place 0
  EXPECT_EQ(g_wide113.values[0].address, block + 4 * 64);
  EXPECT_EQ(g_wide113.values_taken, 64);
  // Guest memory is filled with what the entries say was written, since a word that holds anything
  // else is taken as the game's own. Word 5 is then changed to 7, so the next resync leaves it
  // alone and forgets its entry.
  for (int i = 0; i <= 64; ++i) store(block + 4 * i, i == 3 ? 200 : i == 64 ? 300 : 100);
  store(block + 4 * 5, 7);  // the game wrote its own value
  frame(1280, 1024);        // m 0, n 64
  EXPECT_EQ(load(block + 4 * 64), static_cast<uint32_t>(300 - 64)) << "axis 1, factor -1";
  EXPECT_EQ(load(block + 4 * 3), 200u) << "axis 0: the x margin stays 0";
  EXPECT_EQ(load(block + 4 * 1), 164u);
  EXPECT_EQ(load(block + 4 * 5), 7u);
  EXPECT_EQ(g_wide113.values[5].address, 0u);
  EXPECT_EQ(load(block), 100u) << "place 0 now belongs to the 65th address";
  // Both axes change back at once. Word 2 on the x axis becomes 100 + 22, word 3 with factor -1
  // becomes 200 - 22 = 178, and word 64 on the y axis returns to its base of 300.
  frame(1920, 1080);  // m 22, n 0
  EXPECT_EQ(load(block + 4 * 64), 300u);
  EXPECT_EQ(load(block + 4 * 3), static_cast<uint32_t>(200 - 22));
  EXPECT_EQ(load(block + 4 * 2), 122u);
}

// The frame hands the layout patches and the command window the x margin
// (0 with widescreen off) and the look's save-screen layout flag: a layout
// table of 420 records (big-endian halfwords, x at +3) on the GameClass.
TEST_F(WideFrame113, TheLayoutFollowsTheFramesMargin) {
  constexpr int kRecords = 420;
  // Two bytes of count, then 14 bytes for each record. The x field starts at an odd offset within
  // the record and is big-endian, so it is read and written byte by byte.
  const uint32_t table = guest_heap_calloc(1, 2 + 14 * kRecords);
  store(game_ + 0x488dc, table);
  const auto be16 = [](uint32_t at, int32_t v) {
    guest_store_113<uint8_t>(at, static_cast<uint8_t>(v >> 8), "test");
    guest_store_113<uint8_t>(at + 1, static_cast<uint8_t>(v), "test");
  };
  const auto x_of = [&](int id) {
    const uint32_t at = table + 2 + 14 * id + 3;
    // The cast to int16_t restores the sign, so an x left of the canvas edge reads as negative and
    // not as a value near 65535.
    return static_cast<int16_t>(guest_load_113<uint8_t>(at, "test") << 8 | guest_load_113<uint8_t>(at + 1, "test"));
  };
  be16(table, kRecords);
  // Each record gets its own x, 10 + id, so an expected value also tells which record was read.
  // Record 0x93 starts at 157 and ends at 135 with margin 22.
  for (int id = 0; id < kRecords; ++id) be16(table + 2 + 14 * id + 3, 10 + id);
  frame(1920, 1080);
  EXPECT_EQ(x_of(0x93), 10 + 0x93 - 22) << "id 0x93 follows -x";
  ctrlui_settings_apply(2, 0);
  g_ctrlui.save_layout = 1;
  frame(1920, 1080);
  EXPECT_EQ(x_of(288), 32) << "the save screen's controller-look layout";
  g_ctrlui.save_layout = 0;
  ctrlui_settings_apply(0, 0);
  setenv("TRX113_WIDESCREEN", "off", 1);
  apply(0.0f);
  // The drawable is the same as before, so only the setting can have taken the margin to 0. The
  // patched records must return to their first values, not keep the last shift.
  frame(1920, 1080);
  EXPECT_EQ(x_of(0x93), 10 + 0x93) << "widescreen off: x 0";
  EXPECT_EQ(x_of(288), 10 + 288);
  store(game_ + 0x488dc, 0);
}

// A battle of one enemy (id 5 at x 20): s = min(r + 12, r + 40).
class WideEnemy113Test : public WideFrame113 {
 protected:
  void SetUp() override {
    WideFrame113::SetUp();
    // A skip in the base SetUp returns to here with game_ still 0, and guest memory cannot be used
    // then.
    if (game_ == 0) return;
    battle_ = guest_heap_calloc(1, 0x7400);
    store(battle_ + 0x6304, 1);
    store(battle_ + 0x6308, 5);
    store(battle_ + 0x630C, 20);
    sprite_ = guest_heap_calloc(1, 0x100);
    scene(4);
    // The frame runs before the enemy record is filled in, so margin 22 is already the last one
    // seen and the record starts in step with it.
    frame(1920, 1080);  // r 22
    s_ = enh_enemy_shift_113(battle_, 22);
    WideEnemy113& e = g_wide113.enemy;
    e.battle = e.formation = battle_;
    e.scene = 4;
    e.shift = e.script_shift = s_;
    // Of the four fighters only the first may move. Slot 1 is of kind 0, slot 2 gets another x
    // after it was recorded, and slot 3 is inactive; each of them covers one reason to leave a
    // fighter alone.
    fighter(0, 1, 1, 100 - s_, sprite_);
    fighter(1, 0, 1, 60, 0);        // a party member
    fighter(2, 1, 1, 200 - s_, 0);  // moved by the game since
    fighter(3, 1, 0, 150 - s_, 0);  // inactive
    store(slot(2) + 0x5EC, 190);
    for (uint32_t f : {0x10u, 0x1Cu, 0x98u}) storef(sprite_ + f, static_cast<float>(100 - s_));
  }
  uint32_t slot(int i) const { return battle_ + 0x180 + 0x780 * static_cast<uint32_t>(i); }
  void fighter(int i, int32_t kind, uint8_t active, int32_t x, uint32_t sprite) {
    guest_store_113<uint8_t>(slot(i), active, "test");
    store(slot(i) + 0x10, static_cast<uint32_t>(kind));
    store(slot(i) + 0x5EC, static_cast<uint32_t>(x));
    store(slot(i) + 0x5F8, sprite);
    // The same x goes into the record. A fighter is moved only while its guest x equals this, so
    // slot 2 falls out once the setup stores 190 over its recorded 166.
    g_wide113.enemy.x[i] = x;
  }
  uint32_t battle_ = 0, sprite_ = 0;
  int32_t s_ = 0;
};

TEST_F(WideEnemy113Test, TheEnemyBaseFollowsTheFullMargin) {
  EXPECT_EQ(s_, 34);
  g_wide113.enh_log = true;
  // 2560 x 1080 has a full margin of 136, so the shift becomes min(136 + 12, 136 + 40) = 148. The
  // fighter moves by 34 - 148 = -114, from 66 to -48, and the three x floats of its sprite move
  // with it. The item margin stays at 22.
  EXPECT_EQ(frame(2560, 1080), "enh: resync dx 22 dy 0: 0 items\nenh: enemy resync s 148 (-114), 1 slots\n");
  EXPECT_EQ(static_cast<int32_t>(load(slot(0) + 0x5EC)), 100 - 148);
  for (uint32_t f : {0x10u, 0x1Cu, 0x98u}) EXPECT_EQ(loadf(sprite_ + f), static_cast<float>(100 - 148)) << f;
  EXPECT_EQ(load(slot(1) + 0x5EC), 60u);
  EXPECT_EQ(load(slot(2) + 0x5EC), 190u);
  EXPECT_EQ(load(slot(3) + 0x5EC), static_cast<uint32_t>(150 - 34));
  EXPECT_EQ(g_wide113.enemy.shift, 148);
  EXPECT_EQ(g_wide113.enemy.script_shift, 148);
  EXPECT_EQ(g_wide113.enemy.x[0], 100 - 148);
  frame(1920, 1080);
  EXPECT_EQ(static_cast<int32_t>(load(slot(0) + 0x5EC)), 100 - 34) << "and back";
}

TEST_F(WideEnemy113Test, TheRecordEndsWithItsSceneOrWhenNothingMoved) {
  scene(3);
  // In another scene the record is cleared before any fighter is moved, so slot 0 keeps its 66
  // although the full margin has changed.
  frame(2560, 1080);
  EXPECT_EQ(g_wide113.enemy.battle, 0u);
  EXPECT_EQ(static_cast<int32_t>(load(slot(0) + 0x5EC)), 100 - 34);
  // Nothing left to move: the record is forgotten.
  scene(4);
  WideEnemy113& e = g_wide113.enemy;
  e.battle = e.formation = battle_;
  e.scene = 4;
  e.shift = 148;
  // The record expects x at -48 but the guest holds 0, and no other slot qualifies. With no
  // fighter left to follow, the record is cleared.
  e.x[0] = 100 - 148;
  store(slot(0) + 0x5EC, 0);  // the game placed it again
  frame(1920, 1080);
  EXPECT_EQ(g_wide113.enemy.battle, 0u);
  EXPECT_EQ(load(slot(0) + 0x5EC), 0u);
}

// The rows agree with r + x - 8 for a counted enemy, held between 0 and r + 40. 128 + 20 - 8 gives
// 140, and id 48 takes off another 8, giving 132. An x of 60 would give 180 but stops at 168, and
// 22 - 40 - 8 would be negative, so it gives 0.
TEST_F(WideEnemy113Test, TheShiftReadsTheFormation) {
  struct Case {
    const char* what;
    int r;
    uint8_t flags;
    int32_t count;
    int32_t id0, x0, f0, id1, x1, f1;
    int want;
  } cases[] = {
      {"one enemy", 128, 0, 1, 5, 20, 0, 0, 0, 0, 140},
      {"no margin", 0, 0, 1, 5, 20, 0, 0, 0, 0, 0},
      {"bit 2 keeps the enemies", 128, 4, 1, 5, 20, 0, 0, 0, 0, 0},
      {"no enemies", 128, 0, 0, 5, 20, 0, 0, 0, 0, 0},
      {"a narrow id counts 8 less", 128, 0, 1, 48, 20, 0, 0, 0, 0, 132},
      {"flag bit 0 entries aside", 128, 0, 2, 5, 20, 1, 7, 60, 0, 168},
      {"id 0 skipped", 128, 0, 2, 0, 0, 0, 7, 60, 0, 168},
      {"capped at r + 40", 22, 0, 1, 5, 100, 0, 0, 0, 0, 62},
      {"never below 0", 22, 0, 1, 5, -40, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    guest_store_113<uint8_t>(battle_ + 0x7390, c.flags, "test");
    store(battle_ + 0x6304, static_cast<uint32_t>(c.count));
    // A formation entry is four words: id, x, a word left at 0 here, and the flags. Two entries
    // are always written; the count stored above decides whether the second is read.
    const int32_t words[8] = {c.id0, c.x0, 0, c.f0, c.id1, c.x1, 0, c.f1};
    for (int i = 0; i < 8; ++i) store(battle_ + 0x6308 + 4 * i, static_cast<uint32_t>(words[i]));
    EXPECT_EQ(enh_enemy_shift_113(battle_, c.r), c.want);
  }
}

}  // namespace

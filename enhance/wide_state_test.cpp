// The widescreen canvas and margins for drawable sizes, the hook switch of
// the setting, the per-frame update's factors in the renderer, and the
// resync of items, values and enemies when the margins change.
#include "enhance/wide_state.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/enh_frame.h"
#include "enhance/langpack.h"
#include "enhance/textfit_layout.h"
#include "render/layout.h"
#include "render/presentation.h"
#include "runtime/canvas_mode.h"
#include "runtime/frame_count.h"
#include "runtime/hook_switches.h"

namespace {

// Fixture for tests that share process-wide state: the wide record, the text fit, controller look,
// renderer layout and pixel-mode modules, the frame counter and the hook switch. A test may leave
// any of these changed, because the reset runs both before and after it.
class WideTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  // The environment variables outlive a test in the same process, so they are unset here. reset()
  // does not touch them, and a test that calls it between cases keeps whatever it has set.
  void TearDown() override {
    unsetenv("TRX_CANVAS");
    unsetenv("TRX_ENH_LOG");
    reset();
  }
  // Static and callable in the middle of a test, so that table-driven tests can give each case a
  // fresh state. The hook switch ends up off, so a test that needs enh_frame to compute a canvas
  // has to turn it on itself.
  static void reset() {
    enh_wide_reset_for_tests();
    textfit_reset_for_tests();
    ctrlui_reset_for_tests();
    gl_layout_reset_for_tests();
    canvas_pixel_mode_reset_for_tests();
    langpack_set_active(false);
    guest_frame_count = 0;
    guest_hook_switch_set(kHookSwitchEnhance, false);
    gpu_presentation = GpuPresentation{};
  }
  // The canvas of the record after a frame with this drawable and aspect.
  static void frame(float aspect, int w, int h) {
    // The aspect is written straight into the record instead of through enh_widescreen_set, which
    // would also decide the hook switch. The caller's choice of switch therefore stays in force
    // for the frame.
    gpu_presentation.drawable_w = w;
    gpu_presentation.drawable_h = h;
    g_wide.aspect = aspect;
    enh_frame();
  }
};

constexpr float k169 = 16.0f / 9.0f, k219 = 7.0f / 3.0f;

// Checks the whole chain from drawable size to canvas to margins, without running a frame:
// enh_wide_canvas computes, enh_wide_canvas_store copies into g_wide, and the margin functions
// read from there.
TEST_F(WideTest, CanvasForDrawableSizes) {
  struct Case {
    const char* name;
    float aspect;
    int w, h;
    bool pixel;
    const char* canvas_env;
    int32_t frame;
    int32_t width;
    float exact, height;
    int full, x, y;
    bool capped;
  };
  // Without pixel scaling one side of 640x384 grows: 16:9 gives 384 * 16 / 9 = 682.67, rounded up
  // to the even 684, so the full margin is (684 - 640) / 2 = 22. The narrower of aspect and window
  // wins, and a window narrower than 5:3 gains height instead: 1280x1024 gives 640 * 1024 / 1280 =
  // 512, a y margin of 64. At 896 wide the full margin is 128, but the x margin stays at the 16:9
  // value of 22, hence capped.
  const Case kCases[] = {
      {"16:9 in 1920x1080", k169, 1920, 1080, false, nullptr, 0, 684, 682.6667f, 0, 22, 22, 0, false},
      {"21:9 in 2560x1080", k219, 2560, 1080, false, nullptr, 0, 896, 896, 0, 128, 22, 0, true},
      {"21:9 limited by a 16:9 window", k219, 1920, 1080, false, nullptr, 0, 684, 682.6667f, 0, 22, 22, 0, false},
      {"fit in 1280x1024", -1, 1280, 1024, false, nullptr, 0, 0, 0, 512, 0, 0, 64, false},
      {"fit in 2560x1080", -1, 2560, 1080, false, nullptr, 0, 912, 910.2222f, 0, 136, 22, 0, true},
      {"fit capped at 1536", -1, 5120, 1080, false, nullptr, 0, 1536, 1536, 0, 448, 22, 0, true},
      {"16:9 in a square window", k169, 1000, 1000, false, nullptr, 0, 0, 0, 640, 0, 0, 128, false},
      {"taller capped at 768", k169, 500, 1000, false, nullptr, 0, 0, 0, 768, 0, 0, 192, false},
      {"pixel scaling in 1920x1080", 0, 1920, 1080, true, nullptr, 0, 960, 960, 540, 160, 160, 78, false},
      {"pixel scaling ignores the aspect", k219, 1920, 1080, true, nullptr, 0, 960, 960, 540, 160, 160, 78, false},
      {"pixel scaling below 2x", k169, 1279, 720, true, nullptr, 0, 684, 682.1333f, 0, 22, 22, 0, false},
      {"5:3 window", k169, 1280, 768, false, nullptr, 0, 0, 0, 0, 0, 0, 0, false},
      {"aspect off", 0, 1920, 1080, false, nullptr, 0, 0, 0, 0, 0, 0, 0, false},
      {"no drawable", k169, 0, 0, false, nullptr, 0, 0, 0, 0, 0, 0, 0, false},
      {"pixel@600 before its frame", k169, 1920, 1080, false, "pixel@600", 599, 684, 682.6667f, 0, 22, 22, 0, false},
      {"pixel@600 from its frame", k169, 1920, 1080, false, "pixel@600", 600, 960, 960, 540, 160, 160, 78, false},
      {"pixel from the start", 0, 2560, 1440, false, "pixel", 0, 854, 853.3333f, 480, 107, 107, 48, false},
  };
  // Pixel scaling divides the drawable by the largest whole factor that still leaves 640x384:
  // 2560x1440 allows 3, giving 853.33x480 and margins of 107 and 48. Both sides can grow at once
  // and the 16:9 limit does not apply. 1279x720 does not reach 2x, so the aspect rule is used: 384
  // * 1279 / 720 = 682.13.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    // The variable stays set for the cases that follow, since reset() leaves the environment
    // alone. Cases that expect no TRX_CANVAS therefore have to come before the first one that sets
    // it.
    if (c.canvas_env != nullptr) setenv("TRX_CANVAS", c.canvas_env, 1);
    // Set after reset(), which zeroes the counter. The pixel@600 pair relies on it: count 599
    // still gets the aspect canvas, 600 the pixel canvas.
    guest_frame_count = c.frame;
    gl_set_scaling(c.pixel ? 1 : 0);
    const WideCanvas v = enh_wide_canvas(c.aspect, c.w, c.h);
    EXPECT_EQ(v.width, c.width);
    EXPECT_NEAR(v.exact, c.exact, 1e-3);
    EXPECT_NEAR(v.height, c.height, 1e-3);
    enh_wide_canvas_store(g_wide, v);
    EXPECT_EQ(enh_wide_full_margin_x(g_wide), c.full);
    EXPECT_EQ(enh_wide_margin_x(), c.x);
    EXPECT_EQ(enh_wide_margin_y(), c.y);
    EXPECT_EQ(enh_wide_margin_capped(), c.capped);
    EXPECT_EQ(enh_widetext_active(), c.x > 0);
  }
}

// Each case turns on a single reason for needing the hooks, so a reason dropped from the decision
// fails under its own name. The first case has none and expects the switch off.
TEST_F(WideTest, SettingSwitchesTheHooks) {
  struct Case {
    const char* name;
    float aspect;
    int pixel;
    float zoom;
    int marker;
    bool langpack, message_shift;
    bool on;
  };
  const Case kCases[] = {
      {"all off", 0, 0, 1, 0, false, false, false},       {"16:9", k169, 0, 1, 0, false, false, true},
      {"fit", -1, 0, 1, 0, false, false, true},           {"pixel scaling", 0, 1, 1, 0, false, false, true},
      {"field zoom", 0, 0, 1.25f, 0, false, false, true}, {"turn marker", 0, 0, 1, 2, false, false, true},
      {"language pack", 0, 0, 1, 0, true, false, true},   {"message shift", 0, 0, 1, 0, false, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    reset();
    // Starting from the opposite of the expected value makes a call that leaves the switch
    // untouched fail in every case.
    guest_hook_switch_set(kHookSwitchEnhance, !c.on);  // the setting decides either way
    gl_set_scaling(c.pixel);
    gl_set_field_zoom(c.zoom);
    g_wide.turn_marker = c.marker;
    // The marker, message shift and language pack must be in place before enh_widescreen_set,
    // which reads them while deciding.
    g_wide.message_shift = c.message_shift;
    langpack_set_active(c.langpack);
    testing::internal::CaptureStderr();
    enh_widescreen_set(c.aspect);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(guest_hook_switch_on(kHookSwitchEnhance), c.on);
    EXPECT_FLOAT_EQ(g_wide.aspect, c.aspect);
    // The log word follows the aspect alone: the field zoom case turns the hooks on and still logs
    // "off".
    const char* word = c.aspect == 0 ? "off" : c.aspect < 0 ? "fit window" : "on";
    EXPECT_EQ(log, std::string("widescreen: ") + word + "\n");
  }
  setenv("TRX_ENH_LOG", "", 1);
  // The captured text is dropped; this only keeps the log line out of the test output.
  testing::internal::CaptureStderr();
  enh_widescreen_set(k169);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(g_wide.verbose) << "set with any value";
}

// Runs whole frames and reads what reaches the renderer: a factor per axis, canvas size over 640
// or 384, with 0 for an axis that does not grow.
TEST_F(WideTest, FrameHandsTheFactorsToTheRenderer) {
  guest_hook_switch_set(kHookSwitchEnhance, true);
  frame(k219, 2560, 1080);
  EXPECT_EQ(g_wide.canvas_width, 896);
  EXPECT_NEAR(gl_layout_state().frame_widen_x, 896.0f / 640.0f, 1e-6);
  EXPECT_EQ(gl_layout_state().frame_widen_y, 0.0f);
  // Resetting between frames ensures that a factor read later comes from the frame just run and is
  // not left from the one before.
  gl_layout_reset_frame();
  frame(-1, 1280, 1024);
  EXPECT_EQ(g_wide.canvas_width, 0) << "cleared at the frame's start";
  EXPECT_NEAR(gl_layout_state().frame_widen_y, 512.0f / 384.0f, 1e-6);
  EXPECT_EQ(gl_layout_state().frame_widen_x, 0.0f);
  gl_layout_reset_frame();
  // 0 x 0, 5:3 and the hooks off hand nothing.
  for (auto [on, w, h] : {std::array<int, 3>{1, 0, 0}, {1, 1280, 768}, {0, 2560, 1080}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    guest_hook_switch_set(kHookSwitchEnhance, on != 0);
    frame(k219, w, h);
    EXPECT_EQ(g_wide.canvas_width, 0);
    EXPECT_EQ(g_wide.canvas_height, 0.0f);
    EXPECT_EQ(gl_layout_state().frame_widen_x, 0.0f);
    EXPECT_EQ(gl_layout_state().frame_widen_y, 0.0f);
  }
}

// Game memory the resync works on: MenuItem-shaped blocks, i32 values and a
// BattleClass with its battlers and their drawing objects.
struct Item {
  // The first word and the id take 12 bytes, so the padding of 0x28 - 12 puts the rectangle at
  // +0x28. The resync reaches these fields by raw offset, which the assertion below pins.
  uint64_t first_word = 0x1234;
  int32_t id = 7;
  uint8_t pad[0x28 - 12] = {};
  float x = 0, y = 0, w = 0, h = 0;
  uint8_t tail[0x100] = {};
};
static_assert(offsetof(Item, x) == 0x28 && offsetof(Item, w) == 0x30);

// The resync reads and writes through these addresses directly, so the object has to stay alive
// and in place until the last replay. The tests size their vectors up front for that reason.
uint64_t at(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Covers one life of the lists: record, a first frame, an unchanged frame, a resize with the look
// on and another with it off. Replay takes its margins as arguments, so the canvas stored at the
// start matters only to the add calls, which note the margins in force.
TEST_F(WideTest, ResizeMovesTheRecordedItemsAndValues) {
  enh_wide_canvas_store(g_wide, enh_wide_canvas(k169, 1920, 1080));  // margins 22, 0
  struct Case {
    const char* name;
    int32_t x_mode, y_factor;
    float x, y, w;
    int32_t scene;
    bool command;
    float moved_x, moved_y, moved_w;
  };
  // Recorded at x margin 22, y margin 0; resynced to x 30, y 10, full 40.
  const Case kCases[] = {
      {"follows +x", 0, 0, 100, 50, 20, 3, false, 108, 50, 20},
      {"follows -x", 2, 0, 100, 50, 20, 3, false, 92, 50, 20},
      {"stretched", 1, 0, -22, 50, 684, 3, false, -40, 50, 720},
      {"down by y", 3, 1, 100, 50, 20, 3, false, 100, 60, 20},
      {"up by y", 0, -1, 100, 50, 20, 3, false, 108, 40, 20},
      {"another scene", 0, 0, 100, 50, 20, 4, false, 100, 50, 20},
      {"command item with the look on", 0, 1, 100, 50, 20, 3, true, 100, 50, 20},
  };
  // Two extra items beyond the table serve the cases where the game altered an item after it was
  // recorded.
  std::vector<Item> items(std::size(kCases) + 2);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    items[i].x = c.x;
    items[i].y = c.y;
    items[i].w = c.w;
    g_wide.in_command_build = c.command;
    // The positions passed are the ones already in memory at margin 22, and a move is the
    // difference between margins: 100 becomes 100 + (30 - 22) = 108. The stretched item uses the
    // full margin on both sides: x -22 - (40 - 22) = -40, width 684 + 2 * 18 = 720.
    enh_resync_item_add(g_wide, at(&items[i]), c.x_mode, c.y_factor, c.x, c.y, c.w, 16, c.x, c.w, c.scene);
  }
  g_wide.in_command_build = false;
  // An item whose id the game changed, and a stretched item it resized.
  Item& changed = items[std::size(kCases)];
  Item& resized = items[std::size(kCases) + 1];
  changed.x = 10;
  resized.x = -22;
  enh_resync_item_add(g_wide, at(&changed), 0, 0, 10, 10, 10, 10, 10, 10, 3);
  enh_resync_item_add(g_wide, at(&resized), 1, 0, -22, 0, 684, 10, -22, 684, 3);
  // Both changes come after the adds, so memory no longer matches what the entries recorded.
  // Replay has to notice this and leave the items where they are.
  changed.id = 8;
  resized.w = 500;
  // Values: one x (factor +1), one y (factor -1), one the game rewrote.
  int32_t vx = 122, vy = 200, rewritten = 5;
  // An entry expects memory to hold unshifted + factor * margin: 100 + 22 = 122 here. At margin 30
  // it becomes 130, and the y value 200 - 10 = 190. The third value holds 5 where 72 was recorded,
  // so it counts as rewritten.
  enh_resync_value_add(g_wide, at(&vx), 100, 1, 122, 0);
  enh_resync_value_add(g_wide, at(&vy), 200, -1, 200, 1);
  enh_resync_value_add(g_wide, at(&rewritten), 50, 1, 72, 0);
  enh_resync_value_add(g_wide, at(&vx), 100, 1, 122, 0);  // the same pointer: one entry

  // The first frame only records.
  EXPECT_FALSE(enh_resync_replay(g_wide, 22, 0, 22, 3, true));
  EXPECT_EQ(items[0].x, 100.0f);
  EXPECT_FALSE(enh_resync_replay(g_wide, 22, 0, 22, 3, true)) << "no change";
  g_wide.verbose = true;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(enh_resync_replay(g_wide, 30, 10, 40, 3, true));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("enh: resync drop id 7: scene 4, now 3\n"), std::string::npos) << log;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(items[i].x, c.moved_x);
    EXPECT_EQ(items[i].y, c.moved_y);
    EXPECT_EQ(items[i].w, c.moved_w);
  }
  EXPECT_EQ(changed.x, 10.0f) << "forgotten";
  EXPECT_EQ(resized.x, -22.0f);
  EXPECT_EQ(resized.w, 500.0f);
  EXPECT_EQ(vx, 130);
  EXPECT_EQ(vy, 190);
  EXPECT_EQ(rewritten, 5) << "a value the game changed is left alone";

  // The look off: the command item moves from the margins it last followed.
  rewritten = 72;
  EXPECT_TRUE(enh_resync_replay(g_wide, 34, 10, 44, 3, false));
  // While the look was on the item stayed put, but the margins it follows still advanced to 30 and
  // 10. It now moves by 4 and not by 12, and its y stays at 50.
  EXPECT_EQ(items[6].x, 104.0f) << "30 -> 34 only";
  EXPECT_EQ(items[6].y, 50.0f);
  EXPECT_EQ(items[0].x, 112.0f);
  EXPECT_EQ(items[2].x, -44.0f);
  EXPECT_EQ(items[2].w, 728.0f);
  EXPECT_EQ(items[5].x, 100.0f) << "dropped for good";
  EXPECT_EQ(vx, 134);
  EXPECT_EQ(rewritten, 72) << "its entry is gone";
}

// One add more than each list holds. The extra one wraps round to slot 0, while the number of used
// entries stays at the capacity.
TEST_F(WideTest, FullListsReuseTheirOldestSlots) {
  std::vector<Item> items(kWideResyncItems + 1);
  for (Item& it : items) enh_resync_item_add(g_wide, at(&it), 0, 0, 0, 0, 10, 10, 0, 10, 3);
  int n = 0;
  for (const WideResyncItem& e : g_wide.items) n += e.item != 0;
  EXPECT_EQ(n, kWideResyncItems);
  EXPECT_EQ(g_wide.items[0].item, at(&items.back())) << "the oldest slot overwritten";
  std::vector<int32_t> values(kWideResyncValues + 1);
  for (int32_t& v : values) enh_resync_value_add(g_wide, at(&v), 0, 1, 0, 0);
  EXPECT_EQ(g_wide.values[0].pointer, at(&values.back()));
}

// A BattleClass-shaped block: the appear list at +0x6cec, the flags byte at
// +0x7de8 and 13 battlers of 2,112 bytes from +0x1a8.
struct Battle {
  // Large enough for the highest offset used, the flags byte at +0x7de8. The 13 battlers end at
  // 0x6ce8, just before the appear list's count.
  std::vector<uint8_t> b = std::vector<uint8_t>(0x8000);
  std::array<std::array<float, 0x30>, 13> drawing{};
  uint64_t base() { return at(b.data()); }
  template <typename T>
  void put(uint64_t off, T v) {
    std::memcpy(b.data() + off, &v, sizeof v);
  }
  template <typename T>
  T get(uint64_t off) {
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
  }
  void appear(std::initializer_list<std::array<int32_t, 3>> entries) {  // kind, x, flags
    // The count comes first, then entries of 16 bytes: kind at +0, x at +4, flags at +12. The word
    // at +8 is left at zero.
    put<int32_t>(0x6cec, static_cast<int32_t>(entries.size()));
    uint64_t e = 0x6cf0;
    for (const auto& a : entries) {
      put(e, a[0]);
      put(e + 4, a[1]);
      put(e + 12, a[2]);
      e += 16;
    }
  }
  uint64_t battler(int i) { return 0x1a8 + 2112 * static_cast<uint64_t>(i); }
};

// The rule is the least x plus margin minus 8, held between 0 and margin + 40. For x 20 and margin
// 128 that is 140; for x 200 it would be 320 and is held at 168.
TEST_F(WideTest, EnemyShift) {
  struct Case {
    const char* name;
    std::vector<std::array<int32_t, 3>> entries;
    int margin, flags;
    int shift;
  };
  // In the flagged case x 50 gives 64, held at 62; counting the flagged x 10 would give 24. In the
  // last case the list has nine entries and the ninth, at -50, would pull the result to 0, so 62
  // shows that reading stops after eight.
  const Case kCases[] = {
      {"leftmost at 20, margin 128", {{5, 20, 0}, {6, 300, 0}}, 128, 0, 140},
      {"at most the margin plus 40", {{5, 200, 0}}, 128, 0, 168},
      {"a narrow kind counts 8 less", {{48, 20, 0}}, 128, 0, 132},
      {"flagged entries count only alone", {{5, 10, 1}, {6, 50, 0}}, 22, 0, 62},
      {"all flagged", {{5, 10, 1}, {6, 50, 1}}, 22, 0, 24},
      {"kind 0 skipped", {{0, -100, 0}, {5, 30, 0}}, 22, 0, 44},
      {"at least 0", {{5, -100, 0}}, 22, 0, 0},
      {"no margin", {{5, 20, 0}}, 0, 0, 0},
      {"party on the left", {{5, 20, 0}}, 128, 4, 0},
      {"empty list", {}, 128, 0, 0},
      {"only kind 0", {{0, 20, 0}}, 128, 0, 0},
      {"the first 8 entries",
       {{5, 100, 0},
        {5, 100, 0},
        {5, 100, 0},
        {5, 100, 0},
        {5, 100, 0},
        {5, 100, 0},
        {5, 100, 0},
        {5, 100, 0},
        {5, -50, 0}},
       22,
       0,
       62},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Battle bt;
    bt.put<int32_t>(0x6cec, static_cast<int32_t>(c.entries.size()));
    for (size_t i = 0; i < c.entries.size(); ++i) {
      bt.put<int32_t>(0x6cf0 + 16 * i, c.entries[i][0]);
      bt.put<int32_t>(0x6cf0 + 16 * i + 4, c.entries[i][1]);
      bt.put<int32_t>(0x6cf0 + 16 * i + 12, c.entries[i][2]);
    }
    bt.put<uint8_t>(0x7de8, static_cast<uint8_t>(c.flags));
    EXPECT_EQ(enh_enemy_shift(bt.base(), c.margin), c.shift);
  }
}

// The enemy shift follows the full margin: the x margin stays at 22 throughout, and only the last
// margin argument changes between 22 and 128.
TEST_F(WideTest, ResizeResyncsTheEnemies) {
  Battle bt;
  bt.appear({{5, 20, 0}});
  for (int i = 0; i < 13; ++i) {
    const uint64_t r = bt.battler(i);
    // The first five slots carry 0 at +0x14 and are expected to stay put; the other eight are
    // candidates for the move.
    bt.put<int32_t>(r + 0x14, i < 5 ? 0 : 1);
    bt.put<int32_t>(r + 0x63c, 400 + i);
    // A battler's x exists four times, as an integer in the battler and as three floats in its
    // drawing object. They have to move together.
    bt.drawing[i][0x1c / 4] = bt.drawing[i][0x28 / 4] = bt.drawing[i][0xb8 / 4] = 400.0f + static_cast<float>(i);
    bt.put<uint64_t>(r + 0x648, at(bt.drawing[i].data()));
  }
  bt.put<uint64_t>(bt.battler(12) + 0x648, 0);  // no drawing object
  // No longer the recorded 407, so the slot must be left alone, including its drawing floats,
  // which still hold 407.
  bt.put<int32_t>(bt.battler(7) + 0x63c, 999);  // moved by the game since
  WideEnemyRecord& r = g_wide.enemy;
  r.battle = bt.base();
  r.scene = 4;
  r.shift = enh_enemy_shift(bt.base(), 22);  // 34
  for (int i = 0; i < 13; ++i) r.base_x[i] = 400 + i;
  g_wide.verbose = true;
  ASSERT_FALSE(enh_resync_replay(g_wide, 22, 0, 22, 4, false));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(enh_resync_replay(g_wide, 22, 0, 128, 4, false));
  // The shift goes from 20 + 22 - 8 = 34 to 20 + 128 - 8 = 140, so enemies move left by 106. Seven
  // slots are counted: 5 to 12 without slot 7. Slot 12 counts although it has no drawing object,
  // since its integer still moves.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "enh: enemy resync s 140 (+106), 7 slots\n");
  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE(i);
    const bool moved = i >= 5 && i != 7;
    const int32_t want = i == 7 ? 999 : 400 + i - (moved ? 106 : 0);
    EXPECT_EQ(bt.get<int32_t>(bt.battler(i) + 0x63c), want);
    if (i != 12) {
      const float f = 400.0f + static_cast<float>(i) - (moved ? 106.0f : 0.0f);
      EXPECT_EQ(bt.drawing[i][0x1c / 4], f);
      EXPECT_EQ(bt.drawing[i][0x28 / 4], f);
      EXPECT_EQ(bt.drawing[i][0xb8 / 4], f);
    }
  }
  EXPECT_EQ(r.shift, 140);
  // Back: the enemies return by the difference.
  ASSERT_TRUE(enh_resync_replay(g_wide, 22, 0, 22, 4, false));
  // Slot 5 was at 299 after the first move. It returns to 405 only because the record kept up with
  // that move; otherwise 299 would look like a position the game had chosen.
  EXPECT_EQ(bt.get<int32_t>(bt.battler(5) + 0x63c), 405);
  // No battler left where it was recorded: the record is dropped.
  for (int i = 5; i < 13; ++i) bt.put<int32_t>(bt.battler(i) + 0x63c, 0);
  ASSERT_TRUE(enh_resync_replay(g_wide, 22, 0, 128, 4, false));
  EXPECT_EQ(r.battle, 0u);
  // Another scene drops it too.
  r.battle = bt.base();
  r.scene = 4;
  ASSERT_TRUE(enh_resync_replay(g_wide, 22, 0, 22, 3, false));
  EXPECT_EQ(r.battle, 0u);
}

// Drives the resync through enh_frame instead of calling it directly, to check that a margin
// change also sets the controller look's two flip flags.
TEST_F(WideTest, ResizeArmsTheFlipsWithTheLookActive) {
  guest_hook_switch_set(kHookSwitchEnhance, true);
  ctrlui_settings_apply(2, 0);  // the look on
  Item stretched;
  stretched.x = -22;
  stretched.w = 684;
  // This frame puts the 16:9 canvas in force, so the add below records a full margin of 22,
  // matching the item's x of -22 and width of 684.
  frame(k169, 1920, 1080);
  enh_resync_item_add(at(&stretched), 1, 0, -22, 0, 684, 10, -22, 684);
  frame(k169, 1920, 1080);
  EXPECT_EQ(g_ctrlui.flip_target, 0) << "the first frame only records";
  // The x margin is 22 for both canvases; only the full margin changes, from 22 to 128. That alone
  // is enough to arm the flips and to stretch the item to 684 + 2 * 106 = 896.
  frame(k219, 2560, 1080);
  EXPECT_EQ(g_ctrlui.flip_target, 1);
  EXPECT_EQ(g_ctrlui.flip_command, 1);
  EXPECT_EQ(stretched.x, -128.0f);
  EXPECT_EQ(stretched.w, 896.0f);
  // Without the look nothing is armed.
  g_ctrlui.flip_target = g_ctrlui.flip_command = 0;
  ctrlui_settings_apply(0, 0);
  frame(k169, 1920, 1080);
  EXPECT_EQ(g_ctrlui.flip_target, 0);
  EXPECT_EQ(stretched.x, -22.0f);
}

}  // namespace

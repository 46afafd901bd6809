// The battle, menu and world-map widescreen handlers on the stand-in 1.1.3
// library: each handler is run as the hook table runs it (through the
// widescreen gate where its row has one) on a guest context with registers
// and stack words, on game objects in guest memory; the game functions it
// calls are the library's recorders.
#include "engine113/enh_battle113.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/cui_sites113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/library_test.h"
#include "engine113/testdata/media_fixture.h"
#include "engine113/wide113.h"
#include "enhance/wide_rules.h"
#include "render/layout.h"
#include "render/texture_table.h"

namespace {

using Calls = std::vector<std::vector<uint32_t>>;
// Float arguments reach the hooked points as raw words in core registers or on the stack, so the
// tests store and compare them by bit pattern instead of converting the number.
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }
float as_float(uint32_t v) { return std::bit_cast<float>(v); }

// The recorders' ids.
constexpr uint32_t kPush = 0x40, kPop = 0x41, kTranslate = 0x42, kFill8 = 0x46, kImage = 0x47;

// The handlers keep their state in globals, so the set-up and the tear-down both clear it. A
// depth, a pushed translation or a no-widen word left by one test would change what the next one
// sees.
class BattleHandlers113 : public LibraryTest113 {
 protected:
  void SetUp() override {
    LibraryTest113::SetUp();
    // A skipped or failed base set-up leaves no library to work on, so nothing below may run.
    if (IsSkipped() || HasFatalFailure()) return;
    enh_wide_reset_for_tests_113();
    enh_battle_reset_for_tests_113();
    ctrlui_no_widen_113 = 0;
    gl_layout_reset_frame();
  }
  void TearDown() override {
    // Without a guest context there is nothing to undo, and freeing guest blocks would have no
    // heap behind it.
    if (ctx_ == nullptr) return;
    enh_wide_reset_for_tests_113();
    enh_battle_reset_for_tests_113();
    ctrlui_no_widen_113 = 0;
    // The touch-rectangle test switches the controller look's hooks on, so they are switched off
    // here for the tests that follow.
    ctrlui_hooks_on_set_113(false);
    gl_layout_reset_frame();
    // The blocks go back to the guest heap before the base tear-down and the unload end the
    // library's use.
    for (uint32_t b : blocks_) guest_heap_free(b);
    LibraryTest113::TearDown();
    media_fixture::unload();
  }

  // Widescreen on with a canvas: W, the visible width and height.
  static void canvas(int32_t w, float vw, float vh = 0.0f) {
    // The margins follow from these values. The full side margin r is (W - 640) / 2, so 896 gives
    // 128, and the vertical margin n is (height - 384) / 2, so 480 gives 48. A height of 0 gives
    // no vertical margin.
    g_wide113.widescreen_on = true;
    g_wide113.canvas_width = w;
    g_wide113.canvas_width_exact = vw;
    g_wide113.canvas_height = vh;
  }
  // The exact width is 682.67 while the canvas is 684 wide; the margin comes from the latter, (684
  // - 640) / 2 = 22.
  static void wide16x9() { canvas(684, 1920.0f / 1080.0f * 384.0f); }  // m = r = 22
  static void wide21x9() { canvas(896, 896.0f); }                      // r 128, m 22
  static void tall() { canvas(0, 0.0f, 480.0f); }                      // n 48

  static const EnhHookRow113* find(uint32_t offset) {
    // The item row lives in a table of its own, so both tables are searched, and the first row
    // with the offset wins.
    for (auto rows : {enh_battle_rows_113(), enh_additem_rows_113()})
      for (const EnhHookRow113& r : rows)
        if (r.offset == offset) return &r;
    return nullptr;
  }
  // Runs the row at a library offset as the hook table does.
  int run(uint32_t offset) {
    // A missing row is reported as a failure and -1 is returned, so the test goes on instead of
    // calling through a null row.
    const EnhHookRow113* r = find(offset);
    if (r == nullptr) {
      ADD_FAILURE() << "no row at " << std::hex << offset;
      return -1;
    }
    const uint32_t address = kGuestLibraryBase + offset;
    // A gated row hands its handler to the widescreen gate as the user value, so the gate decides
    // whether it runs. An ungated row gets its own value instead, which is how one handler can
    // serve several points that differ in a stack offset.
    if (r->gated) return enh_ws_gate_113(ctx_, address, reinterpret_cast<uint64_t>(r->gated_fn));
    return r->replace_fn(ctx_, address, r->value);
  }

  // Gives zeroed guest memory that the fixture owns until the tear-down. Blocks are not freed
  // within a test, so two allocations in one test have different addresses.
  uint32_t alloc(uint32_t size) {
    blocks_.push_back(guest_heap_calloc(1, size));
    return blocks_.back();
  }
  // Offsets are in bytes from the guest's stack pointer, r13. The sum is made in 64 bits, so it
  // cannot wrap at 32 bits.
  void set_stack(uint32_t offset, uint32_t v) const { cui_store<uint32_t>(uint64_t{ctx_->r[13]} + offset, v); }
  uint32_t stack(uint32_t offset) const { return cui_load<uint32_t>(uint64_t{ctx_->r[13]} + offset); }
  // The recorder's list keeps growing, so a test notes the count before it runs a handler and
  // compares what was added. An entry is the function's id, its argument count and then the
  // arguments: a push reads {0x40, 1, graphics}.
  static Calls calls_since(uint32_t n) {
    Calls out;
    for (uint32_t i = n; i < media_fixture::fixture_calls(); ++i) out.push_back(media_fixture::fixture_call(i));
    return out;
  }

  std::vector<uint32_t> blocks_;
};

// ---- Rows ------------------------------------------------------------------------------------

TEST_F(BattleHandlers113, RowsHoldEachPointOnceWithTheGateOnlyWhereTheHandlerDoesNotCheckItself) {
  const auto rows = enh_battle_rows_113();
  // The count is exact, so a row added to or dropped from the table has to be matched here.
  ASSERT_EQ(rows.size(), 53u);
  EXPECT_EQ(rows.front().offset, 0x80FCCu);
  EXPECT_STREQ(rows.front().name, "DrawBtlBg+DrawImageEx(ws)");
  EXPECT_EQ(rows.back().offset, 0xE7CD8u);
  std::set<uint32_t> seen;
  for (const EnhHookRow113& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(seen.insert(r.offset).second) << "once";
    EXPECT_FALSE(r.pre);
    EXPECT_FALSE(r.log_only);
    // Together with the next check this means a row has exactly one of the two functions, the one
    // that run() will call for it.
    EXPECT_EQ(r.gated, r.gated_fn != nullptr);
    EXPECT_EQ(!r.gated, r.replace_fn != nullptr);
  }
  // Not gated: the touch rectangles and the world map's touches, by user value.
  std::vector<std::pair<uint32_t, uint64_t>> own;
  for (const EnhHookRow113& r : rows)
    if (!r.gated) own.emplace_back(r.offset, r.value);
  // The second number is the byte offset of the stack word that holds the touch's x; the touch
  // rectangle's row has no use for one and carries 0. The comparison also fixes the order of these
  // rows in the table.
  const std::vector<std::pair<uint32_t, uint64_t>> expected = {{0x7BE7E, 0},   {0xDB8B0, 136}, {0xDB8DA, 128},
                                                               {0xDB982, 136}, {0xDBD14, 128}, {0xDBD2E, 120},
                                                               {0xDBD5C, 104}, {0xDBD72, 96}};
  EXPECT_EQ(own, expected);
  // The widget draws' translation: off and on alternate, each on the next instruction.
  std::vector<uint32_t> pairs;
  // The searched text is the part that the names of the off and the on rows share, so both halves
  // of a pair are collected in table order. Twelve rows make six pairs.
  for (const EnhHookRow113& r : rows)
    if (std::string(r.name).find("translate o") != std::string::npos) pairs.push_back(r.offset);
  ASSERT_EQ(pairs.size(), 12u);
  for (size_t i = 0; i < pairs.size(); i += 2) EXPECT_EQ(pairs[i + 1], pairs[i] + 4);
  const auto additem = enh_additem_rows_113();
  ASSERT_EQ(additem.size(), 1u);
  EXPECT_EQ(additem[0].offset, 0xE9438u);
  EXPECT_FALSE(additem[0].gated) << "AddItem also records the command window's labels";
}

TEST_F(BattleHandlers113, GatedRowsDoNothingWhileWidescreenIsOff) {
  // The canvas stays wide and the battle depth is raised, so the margins are not zero and the
  // switch alone holds the handlers back.
  wide21x9();
  g_wide113.widescreen_on = false;
  g_wide113.battle_draw = 1;
  ctx_->r[0] = bits(100.0f);
  ctx_->r[2] = 0;
  ctx_->r[3] = 7;
  // The registers hold values the handlers would visibly change: 100.0 in r0 would become 122.0, 7
  // in r3 would become 29, and 0xFFF0 in r4 would be sign-extended.
  ctx_->r[4] = 0xFFF0;
  for (uint32_t offset : {0x7F00Eu, 0x7F09Cu, 0xC2C10u, 0xC74C8u, 0xE66CCu})
    EXPECT_EQ(run(offset), kJitHookRunOriginal) << std::hex << offset;
  EXPECT_EQ(as_float(ctx_->r[0]), 100.0f);
  EXPECT_EQ(ctx_->r[2], 0u);
  EXPECT_EQ(ctx_->r[3], 7u);
  EXPECT_EQ(ctx_->r[4], 0xFFF0u);
}

// ---- Touch rectangles -------------------------------------------------------------------------

TEST_F(BattleHandlers113, TouchRectanglesWidenWhileWidescreenIsOnAndTheLooksPointRunsOnEveryCall) {
  struct Case {
    const char* what;
    void (*setup)();
    bool on;
    float in[4], out[4];
  };
  // In the left pane the left edge moves out by r and the right edge by m. At 21:9 the pane runs
  // from -128 to 498 + 22 = 520, which is 648 wide. The corner pane keeps its size and moves by m
  // to 520, so the two still meet. On the tall canvas the lower pane grows by 48 and the corner
  // moves down by 48.
  const Case cases[] = {
      {"16:9 left pane", wide16x9, true, {0, 0, 498, 384}, {-22, 0, 542, 384}},
      {"21:9 left pane", wide21x9, true, {0, 0, 498, 384}, {-128, 0, 648, 384}},
      {"21:9 screen", wide21x9, true, {0, 0, 640, 384}, {-128, 0, 896, 384}},
      {"21:9 corner", wide21x9, true, {498, 274, 142, 110}, {520, 274, 142, 110}},
      {"21:9 other", wide21x9, true, {10, 20, 100, 50}, {10, 20, 100, 50}},
      {"tall screen", tall, true, {0, 0, 640, 384}, {0, -48, 640, 480}},
      {"tall lower pane", tall, true, {0, 38, 498, 346}, {0, 38, 498, 394}},
      {"tall corner", tall, true, {498, 274, 142, 110}, {498, 322, 142, 110}},
      {"widescreen off", wide21x9, false, {0, 0, 640, 384}, {0, 0, 640, 384}},
  };
  // The look's own row at this point is recorded while its hooks are on, and the count below
  // depends on that.
  ctrlui_hooks_on_set_113(true);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    enh_wide_reset_for_tests_113();
    k.setup();
    // This has to follow the set-up, since canvas() switches widescreen on.
    g_wide113.widescreen_on = k.on;
    ctx_->r[1] = bits(k.in[0]);
    ctx_->r[2] = bits(k.in[1]);
    ctx_->r[3] = bits(k.in[2]);
    // The first three floats are in r1 to r3 and the height is the first stack word, so a handler
    // has to write back to both places.
    set_stack(0, bits(k.in[3]));
    // The list is cleared for each case, so a count of 1 below means one call for this rectangle.
    ctrlui_hook_calls_clear_113();
    // The handler edits the arguments in place and lets the game's routine run, which then takes
    // the changed rectangle.
    EXPECT_EQ(run(0x7BE7E), kJitHookRunOriginal);
    const float got[4] = {as_float(ctx_->r[1]), as_float(ctx_->r[2]), as_float(ctx_->r[3]), as_float(stack(0))};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], k.out[i]) << i;
    // The controller look's row of the point ran once, on the rectangle as changed.
    int count = 0;
    const CtrlUiHookCall113* calls = ctrlui_hook_calls_113(&count);
    // The count must hold before the first record is read.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(calls[0].site, 0x37f984u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(as_float(calls[0].arg[i]), k.out[i]) << "argument " << i;
  }
}

// ---- Battle background ---------------------------------------------------------------------

class Battle113Background : public BattleHandlers113 {
 protected:
  // The texture object needs just the word at +4, the name under which the texture table keeps the
  // picture's record. r0 and r1 hold the graphics object and the texture, as at the game's draw.
  void SetUp() override {
    BattleHandlers113::SetUp();
    if (IsSkipped()) return;
    texture_ = alloc(16);
    cui_store<uint32_t>(texture_ + 4, kName);
    ctx_->r[0] = kGraphics;
    ctx_->r[1] = texture_;
  }
  void TearDown() override {
    // The variable goes first and the rules are reset after it, so that the mode a test chose does
    // not last into the next test.
    unsetenv("TRX_BTLBG_Y");
    enh_wide_rules_reset_for_tests();
    texture_delete(kName);
    BattleHandlers113::TearDown();
  }
  // The game's DrawImageEx call: x, y in r2 and r3, the rest on the stack.
  void game_call(float x, float y, float w, float h) {
    ctx_->r[2] = bits(x);
    ctx_->r[3] = bits(y);
    // In order: width, height, source x and y, source width and height, flip, colour and a last
    // word that is passed on unchanged. The source is the whole 160 by 96 picture from 0, 0.
    const uint32_t words[9] = {bits(w), bits(h), bits(0.0f), bits(0.0f), bits(160.0f), bits(96.0f), 0, kColour, 9};
    for (uint32_t i = 0; i < 9; ++i) set_stack(4 * i, words[i]);
  }
  // Reads back what the game's draw would now use, in the order x, y, width, height, source x,
  // source y, source width, source height. Flip and colour are left out, so the wide test checks
  // them on their own.
  std::vector<float> own_call() const {
    return {as_float(ctx_->r[2]), as_float(ctx_->r[3]), as_float(stack(0)),  as_float(stack(4)),
            as_float(stack(8)),   as_float(stack(12)),  as_float(stack(16)), as_float(stack(20))};
  }
  // Builds the recorder's entry for a tile drawn by the handler, with its 13 arguments. Source x
  // 0.5 and source width 159 are fixed because the handler insets the picture by half a texel on
  // both sides; source y and height are arguments since they are inset in the tall case alone.
  std::vector<uint32_t> image(float x, float y, float w, float h, float v, float sh, uint32_t flip) const {
    return {kImage,     13,      kGraphics,    texture_, bits(x), bits(y), bits(w), bits(h),
            bits(0.5f), bits(v), bits(159.0f), bits(sh), flip,    kColour, 9};
  }
  static constexpr uint32_t kGraphics = 0x2000'0040, kName = 0x7777, kColour = 0xFFFFFF80;
  uint32_t texture_ = 0;
};

TEST_F(Battle113Background, AWideCanvasGetsMirroredTilesAtTheSidesAroundTheGamesOwnDraw) {
  wide21x9();
  game_call(-2, 0, 644, 384);
  const uint32_t n = media_fixture::fixture_calls();
  EXPECT_EQ(run(0x80FCC), kJitHookRunOriginal) << "the game draws the plain tile";
  // The game's tile covers -2 to 642. The left copy starts one tile width before it, at -2 - 644 =
  // -646, and the right one at -2 + 644 = 642, so the seams meet without a gap. Flip 1 mirrors
  // them left to right, so the same picture column is on both sides of a seam.
  EXPECT_EQ(calls_since(n), (Calls{image(-646, 0, 644, 384, 0, 96, 1), image(642, 0, 644, 384, 0, 96, 1)}));
  EXPECT_EQ(own_call(), (std::vector<float>{-2, 0, 644, 384, 0.5f, 0, 159, 96})) << "u 0.5, the width 1 less";
  EXPECT_EQ(stack(24), 0u);
  EXPECT_EQ(stack(28), kColour);
}

TEST_F(Battle113Background, ATallCanvasZoomsThePlainTileByDefaultAndBottomModeMirrorsBelowWithAFillAbove) {
  tall();  // n 48, no x margin
  // The picture covers y 42 to 342 while the canvas shows -48 to 432, which leaves 90 uncovered
  // both above and below.
  game_call(-2, 42, 644, 300);
  uint32_t n = media_fixture::fixture_calls();
  run(0x80FCC);
  EXPECT_TRUE(calls_since(n).empty());
  // Grown by 2 x 240 / 300 = 1.6 about its centre (320, 192).
  const std::vector<float> zoomed = own_call();
  EXPECT_FLOAT_EQ(zoomed[0], 320.0f - 515.2f);
  EXPECT_FLOAT_EQ(zoomed[1], -48.0f);
  EXPECT_FLOAT_EQ(zoomed[2], 1030.4f);
  EXPECT_FLOAT_EQ(zoomed[3], 480.0f);
  EXPECT_EQ(std::vector<float>(zoomed.begin() + 4, zoomed.end()), (std::vector<float>{0.5f, 0.5f, 159, 95}));

  setenv("TRX_BTLBG_Y", "bottom", 1);
  // The rules have to be reset after the variable is set for the new mode to take effect.
  enh_wide_rules_reset_for_tests();
  texture_record_for(kName).edge_color = 0x806040FF;
  game_call(-2, 42, 644, 300);
  n = media_fixture::fixture_calls();
  run(0x80FCC);
  // The upper colour of the fill is the edge colour at three quarters with its alpha kept: 0x80
  // becomes 0x60, 0x60 becomes 0x48 and 0x40 becomes 0x30.
  const uint32_t top = 0x604830FF, edge = 0x806040FF;
  // The lower copy starts where the picture ends, 42 + 300 = 342, and flip 2 mirrors it top to
  // bottom. The fill covers the gap above, from -48 down to 42, and reaches the edge colour at the
  // picture's top row, so no line shows there.
  EXPECT_EQ(calls_since(n),
            (Calls{image(-2, 342, 644, 300, 0.5f, 95, 2),
                   {kFill8, 9, kGraphics, 0, static_cast<uint32_t>(-48), 640, 90, top, top, edge, edge}}));
  EXPECT_EQ(own_call(), (std::vector<float>{-2, 42, 644, 300, 0.5f, 0.5f, 159, 95}));
  // A picture without a top-row colour leaves the gap unfilled.
  texture_record_for(kName).edge_color = 0;
  game_call(-2, 42, 644, 300);
  n = media_fixture::fixture_calls();
  run(0x80FCC);
  EXPECT_EQ(calls_since(n), (Calls{image(-2, 342, 644, 300, 0.5f, 95, 2)}));
}

TEST_F(Battle113Background, WithTheYModeOffAndNoXMarginTheGamesDrawStays) {
  setenv("TRX_BTLBG_Y", "off", 1);
  enh_wide_rules_reset_for_tests();
  tall();
  game_call(-2, 42, 644, 300);
  const uint32_t n = media_fixture::fixture_calls();
  run(0x80FCC);
  EXPECT_TRUE(calls_since(n).empty());
  // The source stays 0, 0, 160, 96 too: the half-texel inset belongs to the handler's changes and
  // is not made when it has nothing to do.
  EXPECT_EQ(own_call(), (std::vector<float>{-2, 42, 644, 300, 0, 0, 160, 96}));
}

// ---- Routines run whole --------------------------------------------------------------------

TEST_F(BattleHandlers113, ScopedRoutinesRunOnceWithTheirArgumentsAndGiveTheirResult) {
  // Both margins are needed here, since the two battle menu routines are run whole only with a
  // vertical one.
  canvas(960, 960.0f, 540.0f);
  struct Case {
    uint32_t offset, id, argc;
  };
  const Case cases[] = {{0x7F8E8, 0x55, 2}, {0x7DE68, 0x56, 1}, {0x8A470, 0x57, 3},
                        {0x8AFBC, 0x58, 3}, {0xD43E0, 0x59, 1}, {0xE7CD8, 0x5A, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.offset);
    // The four registers differ, so a swapped or dropped argument shows in the recorded call.
    ctx_->r[0] = 0xA0, ctx_->r[1] = 0xA1, ctx_->r[2] = 0xA2, ctx_->r[3] = 0xA3;
    const uint32_t n = media_fixture::fixture_calls();
    // The handler has already called the routine itself, so the hook must return to the caller;
    // running the original as well would do the routine's work twice.
    EXPECT_EQ(run(k.offset), kJitHookReturn);
    EXPECT_EQ(ctx_->r[0], gamecore113::main_library::kWholeResult + k.id);
    // The recorder keeps r0-r3; the registers past the routine's arguments reach it as 0.
    std::vector<uint32_t> call = {k.id, 4};
    for (uint32_t i = 0; i < 4; ++i) call.push_back(i < k.argc ? 0xA0 + i : 0);
    EXPECT_EQ(calls_since(n), (Calls{call}));
  }
  const WideState113& w = g_wide113;
  // The depths are counters that the item and widget handlers read. One that stayed raised would
  // make them treat later items as if made inside the routine.
  for (int32_t depth :
       {w.battle_scene_init, w.battle_setup, w.player_command, w.battle_draw, w.battle_menu, w.world_map})
    EXPECT_EQ(depth, 0) << "lowered again";
  // A flag left set would let the next outer call through as if it were nested, without raising
  // its depth.
  for (bool flag : enh_battle_state_113().reentry) EXPECT_FALSE(flag);
  // The battle menus only with a y margin.
  wide21x9();
  const uint32_t n = media_fixture::fixture_calls();
  EXPECT_EQ(run(0x8A470), kJitHookRunOriginal);
  EXPECT_EQ(run(0x8AFBC), kJitHookRunOriginal);
  EXPECT_TRUE(calls_since(n).empty());
}

// The routines hooked as the installer hooks them, their depth observed at
// each entry of the hooked address (a pre-function beside the handler): the
// outer entry runs the routine again under the raised depth, the nested one
// (re-entry flag set) lets the routine run. A child process, since hooks stay for the life of one.
std::vector<int32_t> g_depths;
const int32_t* g_watched = nullptr;
// Reads the depth through the pointer at the moment the hooked address is entered, before the
// routine runs; after the call the counter is back to 0 and would show nothing.
void watch_depth(GuestContext113*, uint32_t, uint64_t) { g_depths.push_back(*g_watched); }

void installed_depths(GuestContext113* ctx) {
  struct Case {
    uint32_t offset;
    const int32_t* depth;
  };
  // The routine at 0x7DE68 raises two depths, so it is run twice with a different counter watched
  // each time.
  const Case cases[] = {{0x7DE68, &g_wide113.battle_scene_init},
                        {0x7DE68, &g_wide113.battle_setup},
                        {0x8A470, &g_wide113.battle_menu},
                        {0xE7CD8, &g_wide113.world_map},
                        {0x7F8E8, &g_wide113.battle_draw}};
  for (const EnhHookRow113& r : enh_battle_rows_113()) enh_hook_row_install_113(r);
  std::set<uint32_t> watched;
  for (const Case& k : cases)
    if (watched.insert(k.offset).second) jit_hook_pre(kGuestLibraryBase + k.offset, watch_depth, 0, "depth (test)");
  for (const Case& k : cases) {
    g_depths.clear();
    g_watched = k.depth;
    const uint32_t n = media_fixture::fixture_calls();
    // Bit 0 of the address selects Thumb state for the call.
    const uint64_t result = guest_call_113(ctx, kGuestLibraryBase + k.offset + 1, {0xA0, 0xA1, 0xA2});
    // The results go to stderr because that is what the death test matches in the parent process.
    std::fprintf(stderr, "%x: result %#x calls %u depths", k.offset, static_cast<uint32_t>(result),
                 media_fixture::fixture_calls() - n);
    for (int32_t d : g_depths) std::fprintf(stderr, " %d", d);
    std::fprintf(stderr, " after %d\n", *k.depth);
  }
}

using Battle113DeathTest = BattleHandlers113;
TEST_F(Battle113DeathTest, InstalledRoutinesRaiseTheirDepthForTheNestedCallOnly) {
  // In this style the child starts the test program afresh and runs this test up to the statement,
  // so the hooks are installed in a new process. It ends with _Exit, which skips the tear-down.
  // The expected depths 0 1 are the outer entry before the raise and the nested entry after it,
  // and one recorded call shows that the body ran once.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        canvas(960, 960.0f, 540.0f);
        installed_depths(ctx_);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "7de68: result 0x1056 calls 1 depths 0 1 after 0\n"
      "7de68: result 0x1056 calls 1 depths 0 1 after 0\n"
      "8a470: result 0x1057 calls 1 depths 0 1 after 0\n"
      "e7cd8: result 0x105a calls 1 depths 0 1 after 0\n"
      "7f8e8: result 0x1055 calls 1 depths 0 1 after 0\n");
}

// ---- Battle windows and positions ------------------------------------------------------------

TEST_F(BattleHandlers113, BattleWindowsAtTheSidesGrowByTheMarginInsideTheBattleDrawOnly) {
  struct Case {
    int32_t x, w;
    int draw;
    int32_t no_widen;
    int32_t out_x, out_w;
  };
  // A window that touches x 0 moves its left edge out by 22 and one whose right edge is at 640
  // grows on the right by 22. The full-width window does both, which gives 640 + 44 = 684.
  const Case cases[] = {
      {0, 200, 1, 0, -22, 222},    // left side
      {500, 140, 1, 0, 500, 162},  // right side
      {0, 640, 1, 0, -22, 684},    // both
      {100, 100, 1, 0, 100, 100},  // neither
      {0, 200, 0, 0, 0, 200},      // outside the battle draw
      {0, 200, 1, 1, 0, 200},      // the no-widen flag
  };
  wide21x9();
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << " " << k.w << " draw " << k.draw << " no-widen " << k.no_widen);
    g_wide113.battle_draw = k.draw;
    ctrlui_no_widen_113 = k.no_widen;
    // The game passes x in r2 and the width in the first stack word, both as integers.
    ctx_->r[2] = static_cast<uint32_t>(k.x);
    set_stack(0, static_cast<uint32_t>(k.w));
    EXPECT_EQ(run(0xC2C10), kJitHookRunOriginal) << "the game draws it";
    EXPECT_EQ(static_cast<int32_t>(ctx_->r[2]), k.out_x);
    EXPECT_EQ(static_cast<int32_t>(stack(0)), k.out_w);
  }
}

// The first two points hold the position as a float and the other two as an integer, so a handler
// of the wrong kind would add 22 to a bit pattern.
TEST_F(BattleHandlers113, BattlePositionsAddTheXMarginToTheFloatInR0OrToR3) {
  wide21x9();
  for (uint32_t offset : {0x7F00Eu, 0x7EFB8u}) {
    ctx_->r[0] = bits(586.0f);
    run(offset);
    EXPECT_EQ(as_float(ctx_->r[0]), 608.0f) << std::hex << offset;
  }
  for (uint32_t offset : {0x7F09Cu, 0x7EFFAu}) {
    ctx_->r[3] = 480;
    run(offset);
    EXPECT_EQ(ctx_->r[3], 502u) << std::hex << offset;
  }
}

// ---- The battle drawer's shift --------------------------------------------------------------

TEST_F(BattleHandlers113, TheDrawerIsTranslatedDownAndEachWidgetCallTakesTheTranslationOffAndBack) {
  canvas(960, 960.0f, 540.0f);  // n 78, r 160, m 160
  const uint32_t graphics = 0x2000'0040, widget_graphics = 0x2000'0080;
  // The drawer has its graphics object in r4 at the push points.
  ctx_->r[4] = graphics;
  uint32_t n = media_fixture::fixture_calls();
  run(0x7FCC4);
  // The push comes before the translation, so the pop at the end restores the matrix as it was.
  EXPECT_EQ(calls_since(n), (Calls{{kPush, 1, graphics}, {kTranslate, 4, graphics, 0, bits(78.0f), 0}}));
  EXPECT_EQ(enh_battle_state_113().translation, 78);
  // The second push point finds the translation in force.
  n = media_fixture::fixture_calls();
  // Another push here would move the drawer down twice and leave one matrix on the stack, since
  // the pop point pops once.
  run(0x7FD28);
  EXPECT_TRUE(calls_since(n).empty());
  // Each of the six call and return pairs.
  for (uint32_t off : {0x8273Cu, 0x8E17Cu, 0x8E1D6u, 0x8E246u, 0x8E2CAu, 0x8DFE2u}) {
    SCOPED_TRACE(testing::Message() << std::hex << off);
    ctx_->r[1] = widget_graphics;
    n = media_fixture::fixture_calls();
    run(off);
    // r1 is not preserved across a call, so the handler must have kept the object when it took the
    // translation off.
    ctx_->r[1] = 0x1234;  // the widget's draw leaves r1 as it likes
    run(off + 4);
    // The first pop draws the widget without the shift, and the push and translation put it back
    // for the rest of the drawer. The matrix stack is as deep afterwards as before.
    EXPECT_EQ(calls_since(n), (Calls{{kPop, 1, widget_graphics},
                                     {kPush, 1, widget_graphics},
                                     {kTranslate, 4, widget_graphics, 0, bits(78.0f), 0}}));
    EXPECT_EQ(enh_battle_state_113().widget_translation, 0);
  }
  // The pop point ends it (m = r: the frame keeps its whole widening).
  n = media_fixture::fixture_calls();
  run(0x7FCD0);
  EXPECT_EQ(calls_since(n), (Calls{{kPop, 1, graphics}}));
  EXPECT_EQ(enh_battle_state_113().translation, 0);
  EXPECT_FALSE(enh_battle_state_113().limited_widening) << "m = r: the whole canvas";
  // Without a translation the widget points do nothing.
  n = media_fixture::fixture_calls();
  ctx_->r[1] = widget_graphics;
  run(0x8273C);
  run(0x82740);
  run(0x7FCD0);
  // With nothing pushed, a pop here would take a matrix that belongs to the game.
  EXPECT_TRUE(calls_since(n).empty());
}

TEST_F(BattleHandlers113, ThePopPointHoldsTheFrameAt16To9UntilTheClipBackAndClearsTheLooksFlag) {
  wide21x9();
  g_wide113.battle_draw_look = true;
  run(0x7FCD0);
  EXPECT_FALSE(g_wide113.battle_draw_look);
  EXPECT_TRUE(enh_battle_state_113().limited_widening);
  // The held width is 640 + 2 x 22 = 684. The state flag records the hold, and the next point uses
  // it to give the frame its full 896 again.
  EXPECT_FLOAT_EQ(gl_layout_state().frame_widen_x, 684.0f / 640.0f);
  run(0x7FCDC);
  EXPECT_FALSE(enh_battle_state_113().limited_widening);
  EXPECT_FLOAT_EQ(gl_layout_state().frame_widen_x, 896.0f / 640.0f);
  // Without a y margin the push points push nothing (the look's flag is
  // still raised at the bottom-message point while the look is active).
  const uint32_t n = media_fixture::fixture_calls();
  ctx_->r[4] = 0x2000'0040;
  run(0x7FCC4);
  EXPECT_TRUE(calls_since(n).empty());
  EXPECT_EQ(enh_battle_state_113().translation, 0);
}

// ---- Enemy base ------------------------------------------------------------------------------

class Battle113Enemies : public BattleHandlers113 {
 protected:
  void SetUp() override {
    BattleHandlers113::SetUp();
    if (IsSkipped()) return;
    // The block is zeroed and large enough for the thirteen slots, the formation table at 0x6304
    // and the byte at 0x7390.
    battle_ = alloc(0x8000);
    // Slots 0-3 the party, 4-6 enemies (6 inactive).
    for (int i = 0; i < 13; ++i) {
      // The byte at the start of a slot marks it active, the word at +0x10 its side, and the word
      // at +0x5EC is its x. The x values differ from slot to slot, so a move of the wrong slot
      // shows.
      cui_store<uint8_t>(slot(i), i < 6 ? 1 : 0);
      cui_store<int32_t>(slot(i) + 0x10, i >= 4 && i <= 6 ? 1 : 0);
      cui_store<int32_t>(slot(i) + 0x5EC, 100 + 10 * i);
    }
  }
  // The slots start at 0x180 and are 0x780 bytes apart, so slot 4 is at 0x1E00 + 0x180 = 0x1F80.
  uint32_t slot(int i) const { return battle_ + 0x180 + 0x780 * static_cast<uint32_t>(i); }
  std::vector<int32_t> xs() const {
    std::vector<int32_t> v;
    for (int i = 0; i < 13; ++i) v.push_back(cui_load<int32_t>(slot(i) + 0x5EC));
    return v;
  }
  uint32_t battle_ = 0;
};

TEST_F(Battle113Enemies, InitBtlStatusMovesActiveEnemiesByTheShiftUnlessBit2KeepsThem) {
  wide21x9();
  const std::vector<int32_t> before = xs();
  std::vector<int32_t> moved = before;
  // Enemies move left, so the shift is subtracted. Slot 6 is on the enemy side but inactive and
  // keeps its x.
  moved[4] -= 40;
  moved[5] -= 40;
  struct Case {
    int32_t shift;
    uint8_t back;
    std::vector<int32_t> xs;
    int32_t applied;
  };
  // The byte 0xFB has each bit set except bit 2, which shows that the other bits do not hold the
  // enemies back.
  const Case cases[] = {{40, 0, moved, 40}, {40, 4, before, 0}, {40, 0xFB, moved, 40}, {0, 0, before, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "s " << k.shift << " back " << int(k.back));
    // The handler moves the x values in place, so they are restored before each case or the shifts
    // would add up.
    for (int i = 0; i < 13; ++i) cui_store<int32_t>(slot(i) + 0x5EC, before[static_cast<size_t>(i)]);
    cui_store<uint8_t>(battle_ + 0x7390, k.back);
    g_wide113.enemy = WideEnemy113{};
    g_wide113.enemy.script_shift = k.shift;
    ctx_->r[6] = battle_;
    run(0x7ECB6);
    EXPECT_EQ(xs(), k.xs);
    const WideEnemy113& e = g_wide113.enemy;
    EXPECT_EQ(e.battle, battle_);
    EXPECT_EQ(e.shift, k.applied);
    // When bit 2 keeps the enemies, the script shift is cleared as well; otherwise later script
    // moves would be shifted against enemies that had not moved.
    EXPECT_EQ(e.script_shift, k.applied);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(e.x[i], k.xs[static_cast<size_t>(i)]) << "slot " << i;
    EXPECT_EQ(e.scene, -1) << "no GameClass";
  }
  // Inside BattleSceneInit the record's scene is 4.
  g_wide113.battle_scene_init = 1;
  // The last case left the shift at 0, so this further run moves nobody and just fills the record
  // again.
  run(0x7ECB6);
  EXPECT_EQ(g_wide113.enemy.scene, 4);
}

TEST_F(Battle113Enemies, TheFormationGivesTheShiftAndBit2KeepsTheEnemiesWhereTheGamePutThem) {
  wide21x9();  // r 128
  // The word at 0x6304 is the number of entries and the entries of four words follow it. The
  // second word of an entry is the one that enters the shift.
  cui_store<int32_t>(battle_ + 0x6304, 2);
  const int32_t entries[2][4] = {{5, 20, 0, 0}, {6, 60, 0, 0}};
  for (uint32_t i = 0; i < 2; ++i)
    for (uint32_t j = 0; j < 4; ++j) cui_store<int32_t>(battle_ + 0x6308 + 16 * i + 4 * j, entries[i][j]);
  const std::vector<int32_t> before = xs();
  std::vector<int32_t> moved = before;
  // The smaller of the two values, 20, decides: 128 + 20 - 8 = 140, below the limit of 168. With
  // 60 the sum would be 180 and the limit would apply.
  moved[4] -= 140;  // min(128 + 20 - 8, 128 + 40)
  moved[5] -= 140;
  for (const uint8_t back : {0, 4}) {
    SCOPED_TRACE(int(back));
    for (int i = 0; i < 13; ++i) cui_store<int32_t>(slot(i) + 0x5EC, before[static_cast<size_t>(i)]);
    cui_store<uint8_t>(battle_ + 0x7390, back);
    g_wide113.enemy = WideEnemy113{};
    set_stack(36, battle_);
    ctx_->r[4] = slot(4);
    // This point works out the shift and stores it without moving anyone; the later point at
    // 0x7ECB6 applies it. The order matters, because that one reads the stored value.
    run(0x917AC);
    EXPECT_EQ(g_wide113.enemy.formation, battle_);
    EXPECT_EQ(g_wide113.enemy.script_shift, back == 0 ? 140 : 0);
    ctx_->r[6] = battle_;
    run(0x7ECB6);
    EXPECT_EQ(xs(), back == 0 ? moved : before);
    EXPECT_EQ(g_wide113.enemy.shift, back == 0 ? 140 : 0);
  }
}

TEST_F(Battle113Enemies, ScriptMovesAndTheTargetCursorFollowTheShiftForEnemiesOnly) {
  wide21x9();
  g_wide113.enemy.script_shift = 40;
  struct Case {
    uint32_t offset;
    int fighter;
    int32_t x, out;
  };
  const Case cases[] = {{0x87300, 4, 300, 260}, {0x87300, 1, 300, 300}, {0x864D8, 5, 250, 210}, {0x864D8, 0, 250, 250}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.offset << " slot " << k.fighter);
    // The two script points keep their values in different places: the fighter in r6 and x in r0
    // at the first, the fighter in r5 and x in the stack word at 236 at the other.
    if (k.offset == 0x87300) {
      ctx_->r[6] = slot(k.fighter);
      ctx_->r[0] = static_cast<uint32_t>(k.x);
      run(k.offset);
      EXPECT_EQ(static_cast<int32_t>(ctx_->r[0]), k.out);
    } else {
      ctx_->r[5] = slot(k.fighter);
      set_stack(236, static_cast<uint32_t>(k.x));
      run(k.offset);
      EXPECT_EQ(static_cast<int32_t>(stack(236)), k.out);
    }
  }
  // The 99 must not matter: the cursor point replaces r0 with 6 less the shift, which is -34 here.
  ctx_->r[0] = 99;
  run(0x8EECC);
  EXPECT_EQ(static_cast<int32_t>(ctx_->r[0]), 6 - 40);
  // No shift: nothing moves.
  g_wide113.enemy.script_shift = 0;
  ctx_->r[6] = slot(4);
  ctx_->r[0] = 300;
  run(0x87300);
  run(0x8EECC);
  // Without a shift the cursor point leaves r0 alone too, so the 300 is still there and has not
  // become 6.
  EXPECT_EQ(ctx_->r[0], 300u);
}

// ---- Widgets, slide, layout coordinate -------------------------------------------------------

TEST_F(BattleHandlers113, AddWidgetMovesEdgeWidgetsAndRecordsTheirValues) {
  canvas(960, 960.0f, 540.0f);  // m 160, n 78
  const uint32_t entry = alloc(16);
  struct Case {
    int32_t x, w, y, h, flags, id;
    int32_t out_x, out_y;
    std::vector<WideValue113> values;
  };
  // The recorded address is the field of the widget entry that holds the coordinate, x at +4 and y
  // at +8, so the value can be written again when the margins change.
  const uint32_t ex = entry + 4, ey = entry + 8;
  // A recorded value is its address, the game's coordinate, the margin's sign, the coordinate as
  // placed, and the axis, 0 for x and 1 for y. The cases stand on the limits: x 8 is at the left
  // edge and 9 is not, and a bottom edge of 64 is at the top while 65 is not. A full-width widget
  // goes left and is not widened.
  const Case cases[] = {
      {8, 100, 100, 40, 1, 22, -152, 100, {{ex, 8, -1, -152, 0}}},                     // left edge
      {9, 100, 100, 40, 1, 22, 9, 100, {}},                                            // inside
      {540, 84, 100, 40, 2, 22, 700, 100, {{ex, 540, 1, 700, 0}}},                     // right edge (x + w 624)
      {100, 100, 8, 56, 1, 22, 100, -70, {{ey, 8, -1, -70, 1}}},                       // top
      {100, 100, 8, 57, 1, 22, 100, 8, {}},                                            // not the top (y + h 65)
      {100, 100, 300, 76, 3, 22, 100, 378, {{ey, 300, 1, 378, 1}}},                    // bottom
      {0, 640, 0, 40, 1, 22, -160, -78, {{ex, 0, -1, -160, 0}, {ey, 0, -1, -78, 1}}},  // left and top
      {8, 100, 100, 40, 0, 22, 8, 100, {}},                                            // flags without bits 0-1
      {8, 100, 100, 40, 1, 402, 8, 100, {}},
      {8, 100, 100, 40, 1, 322, 8, 100, {}},
      {8, 100, 100, 40, 1, 323, 8, 100, {}},
      {8, 100, 100, 40, 1, 42, 8, 100, {}},  // a layout id
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "x " << k.x << " w " << k.w << " y " << k.y << " h " << k.h << " id " << k.id);
    // The table is emptied for each case, so the values start at index 0 and the count is that of
    // one call.
    for (WideValue113& v : g_wide113.values) v = WideValue113{};
    g_wide113.values_taken = 0;
    // At this point the height is in r0, the entry in r1, x in r2 and the id in r5, with the
    // width, y and flags on the stack.
    ctx_->r[0] = static_cast<uint32_t>(k.h);
    ctx_->r[1] = entry;
    ctx_->r[2] = static_cast<uint32_t>(k.x);
    ctx_->r[5] = static_cast<uint32_t>(k.id);
    set_stack(4, static_cast<uint32_t>(k.w));
    set_stack(8, static_cast<uint32_t>(k.y));
    set_stack(16, static_cast<uint32_t>(k.flags));
    EXPECT_EQ(run(0xDEE70), kJitHookRunOriginal);
    EXPECT_EQ(static_cast<int32_t>(ctx_->r[2]), k.out_x);
    EXPECT_EQ(static_cast<int32_t>(stack(8)), k.out_y);
    // The count must match before the loop reads that many values.
    ASSERT_EQ(g_wide113.values_taken, static_cast<int32_t>(k.values.size()));
    for (size_t i = 0; i < k.values.size(); ++i) {
      const WideValue113& v = g_wide113.values[i];
      EXPECT_EQ(v.address, k.values[i].address);
      EXPECT_EQ(v.base, k.values[i].base);
      EXPECT_EQ(v.factor, k.values[i].factor);
      EXPECT_EQ(v.written, k.values[i].written);
      EXPECT_EQ(v.axis, k.values[i].axis);
    }
  }
}

TEST_F(BattleHandlers113, MoveSlideStepsBy160UpTo800ThenEndsTheSlide) {
  // The division is between integers: 927 / 160 gives 5, so the slide ends at the first multiple
  // of 160 that is at least the target.
  wide21x9();  // r 128: (128 + 799) / 160 x 160 = 800
  const uint32_t menu = alloc(0xC00);
  for (const int32_t dir : {1, -1}) {
    SCOPED_TRACE(dir);
    // The word at 0xB3C is the slide's state, where 3 is sliding and 4 is ended; 0xB40 holds the
    // position and 0xB44 the direction.
    cui_store<int32_t>(menu + 0xB3C, 3);
    cui_store<int32_t>(menu + 0xB40, 0);
    cui_store<int32_t>(menu + 0xB44, dir);
    std::vector<int32_t> positions;
    for (int call = 0; call < 6; ++call) {
      ctx_->r[0] = menu;
      EXPECT_EQ(run(0xDC5D8), kJitHookReturn) << "the game's step is replaced";
      positions.push_back(cui_load<int32_t>(menu + 0xB40));
      // The fifth call reaches 800 but stays in state 3. The sixth finds the end reached, leaves
      // the position and moves the state on to 4.
      EXPECT_EQ(cui_load<int32_t>(menu + 0xB3C), call < 5 ? 3 : 4) << call;
    }
    const std::vector<int32_t> steps = {160 * dir, 320 * dir, 480 * dir, 640 * dir, 800 * dir, 800 * dir};
    EXPECT_EQ(positions, steps);
    ctx_->r[0] = menu;
    EXPECT_EQ(run(0xDC5D8), kJitHookRunOriginal) << "state 4: the game's own";
  }
  // Without a full margin the game slides as it does.
  tall();
  cui_store<int32_t>(menu + 0xB3C, 3);
  ctx_->r[0] = menu;
  EXPECT_EQ(run(0xDC5D8), kJitHookRunOriginal);
}

TEST_F(BattleHandlers113, TheLayoutCoordinateIsSignExtendedFromBit15) {
  wide16x9();
  // The bits above 15 are dropped before the sign is extended, so 0x1FFF0 gives -16 just as 0xFFF0
  // does. 0x7FFF is the largest value that stays positive.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0xFFF0, 0xFFFFFFF0}, {0x8000, 0xFFFF8000}, {0x7FFF, 0x7FFF}, {0x1FFF0, 0xFFFFFFF0}, {22, 22}};
  for (const auto& [in, out] : cases) {
    ctx_->r[4] = in;
    run(0xC74C8);
    EXPECT_EQ(ctx_->r[4], out) << std::hex << in;
  }
}

// ---- World map -------------------------------------------------------------------------------

TEST_F(BattleHandlers113, TheWorldMapPanelAt21To9FillsTheOuterColumnsAndMovesThePanel22Right) {
  wide21x9();
  const uint32_t graphics = 0x2000'0040;
  ctx_->r[1] = graphics;
  ctx_->r[2] = 400;
  const uint32_t n = media_fixture::fixture_calls();
  run(0xE66CC);
  const uint32_t c = 0x182038FF;
  const auto fill = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    return std::vector<uint32_t>{kFill8,
                                 9,
                                 graphics,
                                 static_cast<uint32_t>(x),
                                 static_cast<uint32_t>(y),
                                 static_cast<uint32_t>(w),
                                 static_cast<uint32_t>(h),
                                 c,
                                 c,
                                 c,
                                 c};
  };
  // The two outer columns lie between the 16:9 edge and the canvas edge: -128 to -22 on the left
  // and 662 to 768 on the right, each 128 - 22 = 106 wide. The first fill covers 362 to 410.
  EXPECT_EQ(calls_since(n), (Calls{fill(362, 0, 48, 384), fill(-128, 0, 106, 384), fill(662, 0, 106, 384)}));
  EXPECT_EQ(ctx_->r[2], 422u);
  EXPECT_EQ(ctrlui_no_widen_113, 1) << "the panel's own fills stay";
  EXPECT_TRUE(enh_battle_state_113().world_map_no_widen);
  // The second point takes back the no-widen word raised at the first one; left raised, it would
  // stop the widening of windows drawn later.
  run(0xE66D0);
  EXPECT_EQ(ctrlui_no_widen_113, 0);
  EXPECT_FALSE(enh_battle_state_113().world_map_no_widen);
}

TEST_F(BattleHandlers113, TheWorldMapPanelOnATallCanvasFillsTheBandsAndLeavesTheFlagsAlone) {
  tall();
  const uint32_t graphics = 0x2000'0040;
  ctx_->r[1] = graphics;
  ctx_->r[2] = 400;
  const uint32_t n = media_fixture::fixture_calls();
  run(0xE66CC);
  const Calls calls = calls_since(n);
  ASSERT_EQ(calls.size(), 2u);
  // Skips the id, the argument count and the graphics object and compares x, y, width and height.
  // The bands run from -48 to 0 and from 384 to 432.
  EXPECT_EQ(std::vector<uint32_t>(calls[0].begin() + 3, calls[0].begin() + 7),
            (std::vector<uint32_t>{0, static_cast<uint32_t>(-48), 640, 48}));
  EXPECT_EQ(std::vector<uint32_t>(calls[1].begin() + 3, calls[1].begin() + 7),
            (std::vector<uint32_t>{0, 384, 640, 48}));
  EXPECT_EQ(ctx_->r[2], 400u);
  EXPECT_EQ(ctrlui_no_widen_113, 0);
  // A no-widen word another hook set stays.
  ctrlui_no_widen_113 = 1;
  run(0xE66D0);
  EXPECT_EQ(ctrlui_no_widen_113, 1);
}

TEST_F(BattleHandlers113, TheWorldMapIsTranslatedAndItsScissorIconsAndTapsFollowTheMargin) {
  wide21x9();
  const uint32_t graphics = 0x2000'0040;
  ctx_->r[0] = graphics;
  uint32_t n = media_fixture::fixture_calls();
  run(0xE5F76);
  // The pop point finds its graphics object in r6, while the push point had it in r0.
  ctx_->r[6] = graphics;
  run(0xE66A2);
  EXPECT_EQ(calls_since(n),
            (Calls{{kPush, 1, graphics}, {kTranslate, 4, graphics, bits(-22.0f), 0, 0}, {kPop, 1, graphics}}));
  // A second reset point without a push pops nothing.
  n = media_fixture::fixture_calls();
  run(0xE66A2);
  EXPECT_TRUE(calls_since(n).empty());
  // A scissor that starts at 0 belongs to the left edge and follows the map's translation to -22.
  ctx_->r[1] = 0;
  run(0xE5F6E);
  EXPECT_EQ(static_cast<int32_t>(ctx_->r[1]), -22);
  ctx_->r[1] = 5;
  run(0xE5F6E);
  EXPECT_EQ(ctx_->r[1], 5u) << "a scissor not at 0 stays";
  ctx_->r[4] = 300;
  run(0xE678A);
  EXPECT_EQ(ctx_->r[4], 322u);
  ctx_->r[1] = bits(10.5f);
  // The map is drawn 22 to the left, so a tap at 10.5 lies over the map's point 32.5.
  run(0xDC844);
  EXPECT_EQ(as_float(ctx_->r[1]), 32.5f);
}

TEST_F(BattleHandlers113, WorldMapTouchesMoveTheFloatAtTheirStackWordWhileWidescreenIsOn) {
  const std::pair<uint32_t, uint32_t> sites[] = {{0xDB8B0, 136}, {0xDB8DA, 128}, {0xDB982, 136}, {0xDBD14, 128},
                                                 {0xDBD2E, 120}, {0xDBD5C, 104}, {0xDBD72, 96}};
  for (const bool on : {true, false}) {
    wide21x9();
    // Set after the canvas, which switches widescreen on. These rows have no gate, so the handler
    // itself has to look at the switch.
    g_wide113.widescreen_on = on;
    for (const auto& [offset, word] : sites) {
      SCOPED_TRACE(testing::Message() << std::hex << offset << " on " << on);
      // The whole range is filled with the same number, so a handler that changes a neighbouring
      // word is caught as well.
      for (uint32_t w = 96; w <= 140; w += 4) set_stack(w, bits(100.0f));
      run(offset);
      for (uint32_t w = 96; w <= 140; w += 4)
        EXPECT_EQ(as_float(stack(w)), w == word && on ? 122.0f : 100.0f) << "sp + " << std::dec << w;
    }
  }
}

// ---- Logs ------------------------------------------------------------------------------------

TEST_F(BattleHandlers113, TheHandlersLogOnlyWithTheEnhancementLog) {
  wide21x9();
  const uint32_t menu = alloc(0xC00);
  const auto run_some = [&] {
    ctx_->r[1] = 0;
    ctx_->r[2] = bits(0.0f);
    ctx_->r[3] = bits(640.0f);
    set_stack(0, bits(384.0f));
    run(0x7BE7E);
    set_stack(96, bits(100.0f));
    set_stack(100, bits(50.0f));
    run(0xDBD72);
    // The slide is set back to its start, so both rounds of the loop do the same work and differ
    // in the log switch alone.
    cui_store<int32_t>(menu + 0xB3C, 3);
    cui_store<int32_t>(menu + 0xB40, 0);
    cui_store<int32_t>(menu + 0xB44, 1);
    ctx_->r[0] = menu;
    run(0xDC5D8);
  };
  for (const bool on : {false, true}) {
    // The handlers write to stderr, so the captured text must be empty with the switch off and
    // match line for line with it on. The slide's line gives the position before the step, 0, and
    // the end, 800.
    g_wide113.enh_log = on;
    ::testing::internal::CaptureStderr();
    run_some();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, on ? "enh: SetTouchRect 0 0 640 384\n"
                        "enh: SetTouchRect -> -128 0 896 384\n"
                        "enh: world map touch 0xdbd72 x 122 y 50 dx 22\n"
                        "enh: MoveSlide off 0 dir 1 n 800\n"
                      : "");
  }
}

// ---- Menu items --------------------------------------------------------------------------------

TEST_F(BattleHandlers113, AddItemPlacesItemsByTheRoutineThatMakesThemAndRecordsThem) {
  canvas(960, 960.0f, 540.0f);  // m 160, r 160, n 78
  struct Case {
    const char* what;
    // Pointers to members name the depth counters a case raises, so the table can choose them; the
    // second is null when one routine is enough.
    int32_t WideState113::*depth;
    int32_t WideState113::*also;
    float in[4];
    float out[3];  // x, y, w
    int32_t kind, y_factor;
  };
  // The set-up splits the screen at 320: an item ending at 10 + 310 = 320 goes left by 160 and one
  // ending at 321 goes right. Inside the world map it goes right in either case but keeps the
  // set-up's y shift. The full-screen item is widened to 640 + 320 = 960. In the field set-up a
  // bottom edge of 64 moves the item up by 78, and 65 leaves it.
  const Case cases[] = {
      {"battle menu", &WideState113::battle_menu, nullptr, {10, 200, 100, 40}, {10, 278, 100}, 3, 1},
      {"battle menu inside set-up",
       &WideState113::battle_menu,
       &WideState113::battle_setup,
       {10, 200, 100, 40},
       {-150, 278, 100},
       2,
       1},
      // The set-up depth as InitTargetCursor (or BattleSceneInit, SetBtlPlayerCommand) raises it.
      {"set-up, left half", &WideState113::battle_setup, nullptr, {10, 200, 310, 40}, {-150, 278, 310}, 2, 1},
      {"set-up, right half", &WideState113::battle_setup, nullptr, {10, 200, 311, 40}, {170, 278, 311}, 0, 1},
      {"set-up inside the world map",
       &WideState113::battle_setup,
       &WideState113::world_map,
       {10, 200, 100, 40},
       {170, 278, 100},
       0,
       1},
      {"world map", &WideState113::world_map, nullptr, {10, 200, 100, 40}, {170, 200, 100}, 0, 0},
      {"field set-up, full screen", &WideState113::field_setup, nullptr, {0, 0, 640, 384}, {-160, 0, 960}, 1, 0},
      {"field set-up, top", &WideState113::field_setup, nullptr, {10, 4, 100, 60}, {170, -74, 100}, 0, -1},
      {"field set-up, lower", &WideState113::field_setup, nullptr, {10, 5, 100, 60}, {170, 5, 100}, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new item for each case has an address of its own, so the search below cannot find an
    // earlier case's entry.
    const uint32_t item = alloc(0x40);
    cui_store<uint32_t>(item, 0x10200000);
    cui_store<int32_t>(item + 4, 77);
    // The item's rectangle is four floats from +0x1C: x, y, width and height.
    for (uint32_t i = 0; i < 4; ++i) cui_store<float>(item + 0x1C + 4 * i, k.in[i]);
    // The counter is raised by hand, as the routine's handler would while the routine runs, and
    // lowered after the call so that it does not reach the next case.
    g_wide113.*k.depth = 1;
    if (k.also != nullptr) g_wide113.*k.also = 1;
    ctx_->r[0] = 0x2000'1000;
    ctx_->r[1] = item;
    ctx_->r[14] = 0x1000'0001;
    EXPECT_EQ(run(0xE9438), kJitHookRunOriginal);
    g_wide113.*k.depth = 0;
    if (k.also != nullptr) g_wide113.*k.also = 0;
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(cui_load<float>(item + 0x1C + 4 * i), k.out[i]) << i;
    EXPECT_EQ(cui_load<float>(item + 0x28), k.in[3]) << "height";
    const WideItem113* e = nullptr;
    // Entries of earlier cases are still in the table, so the item is found by its address and not
    // by its index.
    for (int i = 0; i < g_wide113.items_taken; ++i)
      if (g_wide113.items[i].item == item) e = &g_wide113.items[i];
    ASSERT_NE(e, nullptr) << "recorded";
    EXPECT_EQ(e->kind, k.kind);
    EXPECT_EQ(e->y_factor, k.y_factor);
    EXPECT_EQ(e->id, 77);
    EXPECT_EQ(e->width, k.out[2]) << "the width as placed";
    EXPECT_EQ(e->x_margin, 160);
    EXPECT_EQ(e->y_margin, 78);
  }
}

TEST_F(BattleHandlers113, AddItemOutsideTheScopesLeavesTheItemAndDropsItsOldEntry) {
  wide16x9();
  const uint32_t item = alloc(0x40);
  cui_store<float>(item + 0x1C, 10.0f);
  g_wide113.world_map = 1;
  ctx_->r[1] = item;
  run(0xE9438);
  // At 16:9 the margin is 22, so 10 becomes 32.
  EXPECT_EQ(cui_load<float>(item + 0x1C), 32.0f);
  ASSERT_EQ(g_wide113.items_taken, 1);
  EXPECT_EQ(g_wide113.items[0].item, item);
  // Made again outside every scope: left where the game puts it, no longer followed.
  g_wide113.world_map = 0;
  // The game sets the coordinate anew when it makes the item again, which the test does by hand.
  cui_store<float>(item + 0x1C, 10.0f);
  run(0xE9438);
  EXPECT_EQ(cui_load<float>(item + 0x1C), 10.0f);
  // The entry is emptied by clearing its item. If it stayed, a later change of the margins could
  // move an item that the game has placed itself.
  EXPECT_EQ(g_wide113.items[0].item, 0u);
  // No item: nothing.
  ctx_->r[1] = 0;
  EXPECT_EQ(run(0xE9438), kJitHookRunOriginal);
}

}  // namespace

// The field-side handlers that call the game, on the stand-in library: its
// recorders of the matrix, fill, batch and allocator calls and of the whole
// functions the handlers run again (those record r0-r3 and their stack
// words) show what each handler called, in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui113.h"
#include "engine113/enh_field113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/library_test.h"
#include "engine113/testdata/media_fixture.h"
#include "engine113/testdata/wide113_canvas.h"
#include "engine113/wide113.h"
#include "enhance/ctrlui_state.h"
#include "render/layout.h"

namespace {

using Calls = std::vector<std::vector<uint32_t>>;
using media_fixture::bits;

// The stand-in's recorder ids.
enum : uint32_t {
  kPush = 0x40,
  kPop = 0x41,
  kTranslate = 0x42,
  kScale = 0x43,
  kRotate = 0x44,
  kFill4 = 0x45,
  kFill8 = 0x46,
  kBatchInit = 0x48,
  kEfcDraw = 0x4B,
  kObjDraw = 0x4C,
  kMalloc = 0x4D,
  kFree = 0x4E,
  kDrawMapField = 0x50,
  kDrawMoneyWindow = 0x52,
  kDrawMiniMap = 0x53,
  kDrawFar = 0x54,
};

// Registers and recorded words are unsigned, so a negative coordinate is compared in two's
// complement form: u(-22) is 0xffffffea.
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
std::vector<uint32_t> push(uint32_t g) { return {kPush, 1, g}; }
std::vector<uint32_t> pop(uint32_t g) { return {kPop, 1, g}; }
// Floats are compared by their bit patterns, so a match is exact: there is no tolerance, and a
// handler that passed -0.0 for 0.0 would fail.
std::vector<uint32_t> translate(uint32_t g, float x, float y) { return {kTranslate, 4, g, bits(x), bits(y), bits(0)}; }
std::vector<uint32_t> scale(uint32_t g, float x, float y) { return {kScale, 5, g, bits(x), bits(y), bits(1), bits(1)}; }

using wide113_canvas::canvas;

// Gives each test a zeroed app, game, field and graphics block in guest memory and starts the
// global settings from known values. The tests call the handlers directly with registers and stack
// words set by hand, then compare the recorded calls.
class EnhField113Library : public LibraryTest113 {
 protected:
  void SetUp() override {
    LibraryTest113::SetUp();
    // The base set-up may skip or fail. The guest blocks must not be made then, and the test of
    // ctx_ in TearDown covers the case where there is no context to clean up.
    if (IsSkipped() || HasFatalFailure()) return;
    // The handlers keep their state in globals that outlive a test, such as the open marker
    // matrix, the zoom and what was already logged. A leftover would change which calls or log
    // lines the next test sees.
    enh_wide_reset_for_tests_113();
    enh_field_reset_for_tests_113();
    ctrlui_reset_113_for_tests();
    ctrlui_reset_for_tests();
    ctrlui_no_widen_113 = 0;
    g_wide113.widescreen_on = true;
    gl_set_field_zoom(1.0f);
    app_ = guest_heap_calloc(1, 16);
    // The sizes must cover the highest offsets the tests write: the word past the fighters at
    // 0x40c90 + 13 * 0x780 = 0x46e10 in the game block, and 0xbf00 in the field block.
    game_ = guest_heap_calloc(1, 0x50000);
    field_ = guest_heap_calloc(1, 0xc000);
    cui_store<uint32_t>(kCuiAppWord113, app_);
    // The game is reached through two steps: the fixed app word holds the address of app_, and the
    // first word of app_ holds the address of game_.
    cui_store<uint32_t>(app_, game_);
    graphics_ = guest_heap_calloc(1, 0x40);
  }
  void TearDown() override {
    if (ctx_ == nullptr) return;
    // The global word is cleared before the blocks are freed, so it doesn't keep the address of a
    // freed app.
    cui_store<uint32_t>(kCuiAppWord113, 0);
    for (uint32_t b : {app_, game_, field_, graphics_}) guest_heap_free(b);
    gl_set_field_zoom(1.0f);
    enh_wide_reset_for_tests_113();
    enh_field_reset_for_tests_113();
    ctrlui_reset_for_tests();
    LibraryTest113::TearDown();
    media_fixture::unload();
  }
  // The offset is added in 64 bits, so the sum can't wrap around at the 32-bit limit. Offset 0 is
  // the word r13 points at, where the fifth argument of a call lies.
  void set_stack(uint32_t offset, uint32_t v) { cui_store<uint32_t>(uint64_t{ctx_->r[13]} + offset, v); }
  uint32_t stack(uint32_t offset) const { return cui_load<uint32_t>(uint64_t{ctx_->r[13]} + offset); }
  // The recorded calls of a run (the log starts empty).
  Calls calls_of(const std::function<void()>& run) {
    // Setting the count to zero is what empties the log. Work done before the run, such as setting
    // up heap blocks, therefore doesn't show in the result.
    cui_store<uint32_t>(media_fixture::symbol("fixture_call_count"), 0);
    run();
    const uint32_t n = media_fixture::fixture_calls();
    EXPECT_LE(n, gamecore113::kCallLog) << "the log keeps only its first records";
    Calls out;
    // The count can go past the log's capacity, so the loop stops at whichever comes first. The
    // expectation above still fails the test, since the calls past the end would be lost.
    for (uint32_t i = 0; i < n && i < gamecore113::kCallLog; ++i) out.push_back(media_fixture::fixture_call(i));
    return out;
  }
  static std::string captured(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
  }
  // r0.. as given, the rest of r0-r3 zero.
  void regs(std::initializer_list<uint32_t> r) {
    // The record of a rerun function holds all of r0-r3, so unused registers need a known value.
    // The list must have at most four values, as a fifth would go on into r4.
    for (int k = 0; k < 4; ++k) ctx_->r[k] = 0;
    uint32_t i = 0;
    for (uint32_t v : r) ctx_->r[i++] = v;
  }
  static uint32_t at(uint32_t offset) { return kGuestLibraryBase + offset; }

  uint32_t app_ = 0, game_ = 0, field_ = 0, graphics_ = 0;
};

// ---- Turn marker -----------------------------------------------------------------------------

TEST_F(EnhField113Library, TheTurnMarkerDrawsAboveUnderItsOwnMatrixAndPopsItAfterwards) {
  const uint32_t g = graphics_;
  // Runs the hook at the address before the marker's draw, with position (100, 200) and a third
  // word of 5 on the stack. The hook returns 0 in each case, drawn or not: it changes the matrix
  // and the arguments, and the game's draw still follows.
  const auto marker = [&](int setting, uint32_t r2) {
    g_wide113.turn_marker = setting;
    regs({0, g, r2});
    set_stack(0, bits(100.0f));
    set_stack(4, bits(200.0f));
    set_stack(8, 5);
    return calls_of([&] { EXPECT_EQ(enh_turn_marker_hook_113(ctx_, at(0x8183a), 0x8183a), 0); });
  };
  // Beside the battler (0), auto without the controller look, or another draw: nothing.
  EXPECT_EQ(marker(0, 1), Calls{});
  EXPECT_EQ(marker(2, 1), Calls{});
  EXPECT_EQ(marker(1, 2), Calls{});
  EXPECT_EQ(stack(8), 5u);
  const Calls drawn = marker(1, 1);
  ASSERT_EQ(drawn.size(), 5u);
  // The axis word is copied from the record itself, so the comparison below leaves its value
  // unchecked but fixes the other words of the rotation. The size assertion above must come first,
  // or this index could be out of range.
  const uint32_t axis = drawn[3][3];
  EXPECT_EQ(drawn, (Calls{push(g),
                          translate(g, 83.0f, 157.0f),
                          scale(g, 0.75f, 0.75f),
                          {kRotate, 6, g, axis, bits(1.5707964f), 0, 0, bits(1.0f)},
                          translate(g, 12.0f, 0.0f)}));
  // The position now lies in the matrix. If the stack words kept 100 and 200, the draw that
  // follows would add them a second time.
  EXPECT_EQ(stack(0), 0u);
  EXPECT_EQ(stack(4), 0u);
  EXPECT_EQ(stack(8), 0u);
  // The second address is the one after the draw. The hook pops only if its first half pushed, so
  // it must remember that between the two calls; an extra pop would unbalance the game's matrix
  // stack.
  EXPECT_EQ(calls_of([&] { enh_turn_marker_hook_113(ctx_, at(0x8183e), 0x8183e); }), Calls{pop(g)});
  EXPECT_EQ(calls_of([&] { enh_turn_marker_hook_113(ctx_, at(0x8183e), 0x8183e); }), Calls{}) << "popped once";
  // Auto with the controller look active.
  g_ctrlui.mode = 2;  // active, without running the look's installers
  EXPECT_EQ(marker(2, 1).size(), 5u);
}

// ---- Field zoom ----------------------------------------------------------------------------------

TEST_F(EnhField113Library, ZoomOneOnAWiderCanvasWidensOnlyXAndLeavesTheBatches) {
  // The canvas is 684 wide against the game's 640, which leaves 22 on each side, and the height
  // stays at 384.
  canvas(684, 682.67f);
  const uint32_t batches = guest_heap_calloc(8, 68);
  // The field points to eight batch records of 68 bytes each, with the vertex capacity at +0x30
  // and the current fill at +0x10.
  cui_store<uint32_t>(uint64_t{field_} + 0xbea4, batches);
  for (uint32_t i = 0; i < 8; ++i) cui_store<int32_t>(uint64_t{batches} + 68 * i + 0x30, 3276);
  cui_store<float>(uint64_t{field_} + 0x10, 384.0f);
  // The draw runs with changed layout values, so they are noted here to check that the handler
  // puts them back afterwards.
  const float vx = gl_layout_state().view_widen_x, vy = gl_layout_state().view_widen_y;
  // The 7 in r2 only has to come out again in the record, which shows that the handler hands the
  // caller's arguments on to the function it runs.
  regs({field_, graphics_, 7});
  int result = -1;
  EXPECT_EQ(calls_of([&] { result = enh_draw_map_field_113(ctx_, at(0xa9ffc)); }),
            (Calls{{kDrawMapField, 4, field_, graphics_, 7, 0}}));
  // A result of 1 means the handler ran the function itself and the game must not run it again; 0
  // leaves the call to the game.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ctx_->r[0], 0x1050u) << "the function's result";
  EXPECT_EQ(cui_load<float>(uint64_t{field_} + 0x0c), 684.0f);
  EXPECT_EQ(cui_load<float>(uint64_t{field_} + 0x10), 384.0f) << "no y widening";
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(cui_load<int32_t>(uint64_t{batches} + 68 * i + 0x30), 3276);
  EXPECT_EQ(gl_layout_state().view_widen_x, vx) << "restored";
  EXPECT_EQ(gl_layout_state().view_widen_y, vy);
  EXPECT_EQ(g_wide113.x_factor, 1.0f);
  // Nothing to widen or zoom: the game's own draw.
  canvas(0, 0.0f);
  EXPECT_EQ(calls_of([&] { EXPECT_EQ(enh_draw_map_field_113(ctx_, at(0xa9ffc)), 0); }), Calls{});
  guest_heap_free(batches);
}

TEST_F(EnhField113Library, AZoomedMapRaisesSmallBatchesAndLogsTheirFill) {
  gl_set_field_zoom(1.5f);
  const uint32_t batches = guest_heap_calloc(8, 68);
  cui_store<uint32_t>(uint64_t{field_} + 0xbea4, batches);
  // Batch 3 already holds more than the 13104 needed, so raising must leave it alone; setting it
  // up again would shrink it. The other seven, at 3276, are raised to four times that.
  for (uint32_t i = 0; i < 8; ++i) cui_store<int32_t>(uint64_t{batches} + 68 * i + 0x30, i == 3 ? 20000 : 3276);
  cui_store<int32_t>(uint64_t{batches} + 68 * 2 + 0x10, 13104);  // a full batch
  regs({field_, graphics_, 0});
  Calls calls;
  const std::string log = captured([&] { calls = calls_of([&] { enh_draw_map_field_113(ctx_, at(0xa9ffc)); }); });
  // The seven batches have to be set up again before the map draw, since the draw fills them. The
  // order of the records proves this.
  Calls want;
  for (uint32_t i = 0; i < 8; ++i)
    if (i != 3) want.push_back({kBatchInit, 4, batches + 68 * i, 4, 1, 13104});
  want.push_back({kDrawMapField, 4, field_, graphics_, 0, 0});
  EXPECT_EQ(calls, want);
  // The fill reported is the highest of the eight, from batch 2, and FULL marks a fill that
  // reaches the capacity. The view is 640 x 384 times 1.5, so 960 x 576.
  EXPECT_EQ(log,
            "field zoom: tile batches raised to 13104 vertices\n"
            "field zoom 1.50: tile batch fill 13104 / 13104 vertices (view 960 x 576) FULL\n");
  EXPECT_EQ(cui_load<float>(uint64_t{field_} + 0x0c), 960.0f);
  EXPECT_EQ(cui_load<float>(uint64_t{field_} + 0x10), 576.0f);
  // Batches large enough and the same fill again: nothing logged; the map
  // 350 of story 7 is never zoomed.
  for (uint32_t i = 0; i < 8; ++i) cui_store<int32_t>(uint64_t{batches} + 68 * i + 0x30, 13104);
  regs({field_, graphics_, 0});
  EXPECT_EQ(captured([&] { enh_draw_map_field_113(ctx_, at(0xa9ffc)); }), "");
  regs({field_, graphics_, 0});
  cui_store<int32_t>(uint64_t{field_} + 0xbf00, 350);
  cui_store<int32_t>(uint64_t{game_} + 0x190c0, 7);
  EXPECT_EQ(calls_of([&] { EXPECT_EQ(enh_draw_map_field_113(ctx_, at(0xa9ffc)), 0); }), Calls{});
  guest_heap_free(batches);
}

TEST_F(EnhField113Library, AZoomedMapCollectsTheScreenCoordinateEffectObjects) {
  gl_set_field_zoom(1.5f);
  g_wide113.enh_log = true;
  const uint32_t fighter = 0x20001000, object = 0x20002000;
  cui_store<uint32_t>(uint64_t{game_} + 0x40c90 + 2 * 0x780, fighter);
  // Index 13 gets a non-zero word on purpose. A handler that didn't check the index against 13
  // would collect it, and the count in the log would be 3 instead of 2.
  cui_store<uint32_t>(uint64_t{game_} + 0x40c90 + 13 * 0x780, fighter + 0x10);  // past the 13 fighters
  // Slot 0: screen coordinates (0x1000), fighters 2 and 13 (none), an object.
  cui_store<uint32_t>(uint64_t{field_} + 0x64, 1);
  cui_store<uint32_t>(uint64_t{field_} + 0x6c, 0x1000);
  cui_store<uint32_t>(uint64_t{field_} + 0x78, 2);
  cui_store<uint32_t>(uint64_t{field_} + 0x7c, 13);
  cui_store<uint32_t>(uint64_t{field_} + 0x2d4, object);
  // Slot 1: also flags 0x14, left out; slot 2: not screen coordinates.
  cui_store<uint32_t>(uint64_t{field_} + 0x64 + 48, 1);
  cui_store<uint32_t>(uint64_t{field_} + 0x6c + 48, 0x1014);
  cui_store<uint32_t>(uint64_t{field_} + 0x2d4 + 4, object + 0x100);
  cui_store<uint32_t>(uint64_t{field_} + 0x64 + 96, 1);
  cui_store<uint32_t>(uint64_t{field_} + 0x2d4 + 8, object + 0x200);
  regs({field_, graphics_});
  // Slot 1 is logged for its flags although its object is left out. The two collected objects are
  // fighter 2 and the object of slot 0.
  EXPECT_EQ(captured([&] { enh_draw_map_field_113(ctx_, at(0xa9ffc)); }),
            "field zoom: effect slot 0 flags 0x1000\n"
            "field zoom: effect slot 1 flags 0x1014\n"
            "field zoom: 2 screen-coordinate effect object(s) at unit scale\n");
  EXPECT_EQ(g_enh_field113.unit_count, 0) << "the list lives for one map draw";
  // The same slots again: nothing new to log; the view mode 1 collects nothing.
  regs({field_, graphics_});
  EXPECT_EQ(captured([&] { enh_draw_map_field_113(ctx_, at(0xa9ffc)); }), "");
  cui_store<int32_t>(uint64_t{field_} + 0xa5c, 1);
  regs({field_, graphics_});
  EXPECT_EQ(captured([&] { enh_draw_map_field_113(ctx_, at(0xa9ffc)); }), "");
}

TEST_F(EnhField113Library, CollectedObjectsDrawAtUnitScaleAndOthersAsTheGameHasThem) {
  EnhField113& s = g_enh_field113;
  const uint32_t object = 0x20001230, other = 0x20004560, g = graphics_;
  // The list is filled by hand here, as a zoomed map draw would leave it while it runs.
  s.unit_objects[0] = object;
  s.unit_count = 1;
  s.unit_sx = 1.5f;
  s.unit_sy = 1.25f;
  // The registers are filled again before each call, because a handler that runs the function
  // itself leaves a result in r0.
  regs({object, g, 9});
  EXPECT_EQ(calls_of([&] { EXPECT_EQ(enh_unit_object_113(ctx_, at(0x767a8)), 1); }),
            (Calls{push(g), scale(g, 1.5f, 1.25f), {kObjDraw, 2, object, g}, pop(g)}));
  regs({object, g, 9});
  EXPECT_EQ(calls_of([&] { EXPECT_EQ(enh_unit_effect_113(ctx_, at(0x6f20e)), 1); }),
            (Calls{push(g), scale(g, 1.5f, 1.25f), {kEfcDraw, 3, object, g, 9}, pop(g)}));
  // An object that isn't in the list gets no matrix calls, and the 0 lets the game draw it.
  regs({other, g, 9});
  EXPECT_EQ(calls_of([&] { EXPECT_EQ(enh_unit_object_113(ctx_, at(0x767a8)), 0); }), Calls{});
  // The address is still in unit_objects[0], so this shows that the count alone decides which
  // entries are valid.
  s.unit_count = 0;
  regs({object, g, 9});
  EXPECT_EQ(calls_of([&] { EXPECT_EQ(enh_unit_effect_113(ctx_, at(0x6f20e)), 0); }), Calls{});
}

// ---- Far background ------------------------------------------------------------------------------

TEST_F(EnhField113Library, TheFarBackgroundIsTiledMirroredOverTheCanvas) {
  const uint32_t g = graphics_;
  g_wide113.enh_log = true;
  struct Case {
    const char* name;
    float e, g, zx, zy;
    Calls calls;
    std::string log;
  };
  const std::vector<uint32_t> far = {kDrawFar, 4, field_, g, 0, 0};
  // One tile: its own push and pop keep its offset and mirroring from reaching the next tile. A
  // scale of -1 mirrors the picture on that axis.
  const auto cell = [&](float x, float y, float xs, float ys) {
    return Calls{push(g), translate(g, x, y), scale(g, xs, ys), far, pop(g)};
  };
  auto join = [](std::initializer_list<Calls> parts) {
    Calls out;
    for (const Calls& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Mirrored neighbours meet at equal edges, so no seam shows. Take a 640-wide picture starting at
  // minus half the view, -448 for 896: the middle tile (x + 128) covers -320 to 320 and the
  // mirrored right one (512 - x) 320 to 960. With height 500 the first row covers -250 to 134 and
  // the mirrored second (268 - y) 134 to 518. An unmoved first tile needs no matrix of its own.
  const std::vector<Case> cases = {
      {"one cell", 640, 384, 0, 0, {}, ""},
      {"three columns, the outer two mirrored", 896, 384, 0, 0,
       join({cell(-768, 0, -1, 1), cell(128, 0, 1, 1), cell(512, 0, -1, 1)}), "enh: far background 896x384, 3 cells\n"},
      {"two rows, the lower mirrored", 640, 500, 0, 0, join({{far}, cell(0, 268, 1, -1)}),
       "enh: far background 640x500, 2 cells\n"},
      {"zoomed: at unit scale around the view's centre", 960, 576, 1.5f, 1.5f,
       join({{push(g), translate(g, -480, -288), scale(g, 1.5f, 1.5f), translate(g, 480, 288), far},
             cell(0, 192, 1, -1),
             {pop(g)}}),
       "enh: far background 960x576, 2 cells, unit scale (field zoom)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cui_store<float>(uint64_t{field_} + 0x0c, c.e);
    cui_store<float>(uint64_t{field_} + 0x10, c.g);
    g_enh_field113.zoom_x = c.zx;
    g_enh_field113.zoom_y = c.zy;
    regs({field_, g});
    int result = -1;
    Calls calls;
    EXPECT_EQ(captured([&] { calls = calls_of([&] { result = enh_draw_far_113(ctx_, at(0xb1660)); }); }), c.log);
    EXPECT_EQ(calls, c.calls);
    // A single cell that covers the view is left to the game, so the handler returns 0 and records
    // nothing.
    EXPECT_EQ(result, c.calls.empty() ? 0 : 1);
  }
}

// ---- Fills ------------------------------------------------------------------------------------------

TEST_F(EnhField113Library, WithAYMarginTheFillIsDrawnWidenedInItsPlace) {
  canvas(684, 682.67f, 424.0f);  // m 22, n 20
  const uint32_t g = graphics_;
  struct Case {
    int32_t x, y, w, h;
    Calls calls;
  };
  // Only an edge that lies on the 640 x 384 border moves out. A fill at y 0 of height 50 starts at
  // -20 and grows to 70; one from 300 to 384 keeps its top and grows from 84 to 104. A fill that
  // touches no border is declined with 0 and the game draws it.
  const std::vector<Case> cases = {
      {0, 0, 640, 384, {{kFill4, 5, g, u(-22), u(-20), 684, 424}}},
      {100, 0, 200, 50, {{kFill4, 5, g, 100, u(-20), 200, 70}}},
      {100, 300, 200, 84, {{kFill4, 5, g, 100, 300, 200, 104}}},
      {100, 100, 200, 50, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.w << " " << c.h);
    regs({g, u(c.x), u(c.y), u(c.w)});
    // The first four arguments are in r0-r3, so the height, as the fifth, is the first stack word.
    set_stack(0, u(c.h));
    ctx_->r[14] = 0x10001235;
    int result = -1;
    EXPECT_EQ(calls_of([&] { result = enh_fill_rect5_113(ctx_, at(0x7387c)); }), c.calls);
    EXPECT_EQ(result, c.calls.empty() ? 0 : 1);
  }
}

TEST_F(EnhField113Library, GradientFillsGetBandsOfTheirEdgeColoursAndThenRun) {
  const uint32_t g = graphics_;
  const uint32_t tl = 0x11, tr = 0x22, bl = 0x33, br = 0x44;
  // The height and the four corner colours follow on the stack at 0, 4, 8, 12 and 16. The hook
  // returns 0 even when it drew bands, so the game's own gradient still fills the middle and the
  // bands must leave it out.
  const auto fill8 = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    regs({g, u(x), u(y), u(w)});
    for (uint32_t i = 0; i < 5; ++i) set_stack(4 * i, i == 0 ? u(h) : std::vector<uint32_t>{tl, tr, bl, br}[i - 1]);
    ctx_->r[14] = 0x10001235;
    return calls_of([&] { EXPECT_EQ(enh_fill_rect8_hook_113(ctx_, at(0x73944)), 0); });
  };
  const auto band = [&](int32_t x, int32_t y, int32_t w, int32_t h, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return std::vector<uint32_t>{kFill8, 9, g, u(x), u(y), u(w), u(h), a, b, c, d};
  };
  canvas(896, 896.0f);  // r 128
  // Each side band repeats the colours of the edge it touches: the left one has tl in both upper
  // corners and bl in both lower ones. The colour runs down the band as in the fill and is
  // constant across it.
  EXPECT_EQ(fill8(0, 100, 640, 50),
            (Calls{band(-128, 100, 128, 50, tl, tl, bl, bl), band(640, 100, 128, 50, tr, tr, br, br)}));
  // This fill runs from 10 to 610 and reaches neither border, so a band would leave a gap beside
  // it.
  EXPECT_EQ(fill8(10, 100, 600, 50), Calls{});
  canvas(684, 682.67f, 424.0f);  // r 22, n 20
  // A fill of the whole screen gets eight bands around it, row by row. The corner bands are 22 x
  // 20 and have the one colour of their corner; the upper and lower ones keep the gradient from
  // left to right.
  EXPECT_EQ(fill8(0, 0, 640, 384),
            (Calls{band(-22, -20, 22, 20, tl, tl, tl, tl), band(0, -20, 640, 20, tl, tr, tl, tr),
                   band(640, -20, 22, 20, tr, tr, tr, tr), band(-22, 0, 22, 384, tl, tl, bl, bl),
                   band(640, 0, 22, 384, tr, tr, br, br), band(-22, 384, 22, 20, bl, bl, bl, bl),
                   band(0, 384, 640, 20, bl, br, bl, br), band(640, 384, 22, 20, br, br, br, br)}));
  // GameClass::DrawWindow's fills in the battle draw with the controller look on.
  g_ctrlui.mode = 2;  // active, without running the look's installers
  g_wide113.battle_draw = 1;
  // The stack still has the height and colours given for the last fill, so this is the same
  // full-screen fill that just got eight bands. The caller's address in r14, together with the
  // battle draw and the active look, now stops them.
  regs({g, 0, 0, 640});
  ctx_->r[14] = 0x100c2c51;
  EXPECT_EQ(calls_of([&] { enh_fill_rect8_hook_113(ctx_, at(0x73944)); }), Calls{});
}

// ---- Field scene -------------------------------------------------------------------------------------

TEST_F(EnhField113Library, TheMinimapMovesToItsSideAndTheMoneyWindowDrawsUnwidened) {
  const uint32_t g = graphics_;
  g_wide113.enh_log = true;
  canvas(684, 682.67f);
  // The word at this guest address picks the side: 0 moves the minimap left by the margin of 22,
  // and 1 moves it right.
  for (const auto& [right, t] : std::vector<std::pair<uint32_t, float>>{{0, -22.0f}, {1, 22.0f}}) {
    cui_store<uint32_t>(0x1028c0dc, right);
    regs({field_, g});
    Calls calls;
    char line[64];
    std::snprintf(line, sizeof line, "enh: minimap translate %g\n", t);
    EXPECT_EQ(captured([&] { calls = calls_of([&] { EXPECT_EQ(enh_minimap_113(ctx_, at(0xb27ac)), 1); }); }), line);
    EXPECT_EQ(calls, (Calls{push(g), translate(g, t, 0), {kDrawMiniMap, 4, field_, g, 0, 0}, pop(g)}));
    EXPECT_EQ(ctx_->r[0], 0x1053u);
  }
  cui_store<uint32_t>(0x1028c0dc, 0);
  regs({field_, g});
  // The money window needs no matrix: the handler sets a flag around the game's function, and the
  // flag must be down again afterwards.
  EXPECT_EQ(calls_of([&] { EXPECT_EQ(enh_money_window_113(ctx_, at(0xb2378)), 1); }),
            (Calls{{kDrawMoneyWindow, 4, field_, g, 0, 0}}));
  EXPECT_EQ(ctx_->r[0], 0x1052u);
  EXPECT_FALSE(g_wide113.money_window) << "only while it draws";
  canvas(0, 0.0f);
  regs({field_, g});
  EXPECT_EQ(calls_of([&] {
              EXPECT_EQ(enh_minimap_113(ctx_, at(0xb27ac)), 0);
              EXPECT_EQ(enh_money_window_113(ctx_, at(0xb2378)), 0);
            }),
            Calls{});
}

// ---- Page padding ----------------------------------------------------------------------------------

// Lines in the game's heap, as the game's message layout leaves them.
uint32_t line_array(const std::vector<std::string>& lines) {
  // One word more than the lines is allocated and stays zero. Each line is a heap block of its
  // own, because the code under test frees lines one by one.
  const uint32_t array = guest_heap_calloc(static_cast<uint32_t>(lines.size()) + 1, 4);
  for (size_t i = 0; i < lines.size(); ++i)
    cui_store<uint32_t>(uint64_t{array} + 4 * i, guest_strdup(lines[i].c_str()));
  return array;
}
std::vector<std::string> lines_of(uint32_t array, int32_t count) {
  std::vector<std::string> out;
  // The array holds 32-bit guest addresses, which become readable only when the base of guest
  // memory is added.
  for (int32_t i = 0; i < count; ++i)
    out.emplace_back(reinterpret_cast<const char*>(guest_memory_base() +
                                                   cui_load<uint32_t>(uint64_t{array} + 4 * static_cast<uint32_t>(i))));
  return out;
}
// Returns the addresses instead of the texts, so that a test can tell a line that kept its block
// from one that was copied into a new one.
std::vector<uint32_t> words_of(uint32_t array, int32_t count) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(cui_load<uint32_t>(uint64_t{array} + 4 * static_cast<uint32_t>(i)));
  return out;
}

// A BattleClass in r4 whose open message has these lines (in *old), at
// 16:9 with the enhancement log on.
uint32_t battle_message(GuestContext113* ctx, const std::vector<std::string>& text, uint32_t* old) {
  canvas(684, 682.67f);
  g_wide113.enh_log = true;
  g_enh_field113.battle_margin = 22;
  const uint32_t battle = guest_heap_calloc(1, 0x8000);
  // The battle handler finds its object in r4, with the line array at +0x732c and the line count
  // at +0x7330. The caller frees the returned block; the array may already have been replaced and
  // freed by the handler.
  ctx->r[4] = battle;
  *old = line_array(text);
  cui_store<uint32_t>(uint64_t{battle} + 0x732c, *old);
  cui_store<int32_t>(uint64_t{battle} + 0x7330, static_cast<int32_t>(text.size()));
  return battle;
}

TEST_F(EnhField113Library, BattleMessagesGetBlankLinesBeforeSpeakersInTheGamesHeap) {
  uint32_t old = 0;
  const uint32_t battle = battle_message(ctx_, {"The wind rises", "Bob:", "Hold on"}, &old);
  const std::vector<uint32_t> old_lines = words_of(old, 3);
  Calls calls;
  EXPECT_EQ(captured([&] { calls = calls_of([&] { enh_battle_text_113(ctx_, at(0x8f208)); }); }),
            "widetext: 3 lines (6 with page starts), 0 line-start fix(es)\n");
  const uint32_t fresh = cui_load<uint32_t>(uint64_t{battle} + 0x732c);
  ASSERT_EQ(cui_load<int32_t>(uint64_t{battle} + 0x7330), 6);
  EXPECT_EQ(lines_of(fresh, 6), (std::vector<std::string>{"The wind rises", "", "", "", "Bob:", "Hold on"}));
  const std::vector<uint32_t> now = words_of(fresh, 6);
  EXPECT_EQ(now[0], old_lines[0]);
  EXPECT_EQ(now[4], old_lines[1]);
  EXPECT_EQ(now[5], old_lines[2]);
  // The new array takes 6 * 4 = 24 bytes and each blank line one byte for its terminator. Only the
  // old array is freed: the three text lines keep their blocks and move over by address, so
  // freeing them too would leave the new array pointing at freed memory.
  EXPECT_EQ(calls, (Calls{{kMalloc, 1, 24}, {kMalloc, 1, 1}, {kMalloc, 1, 1}, {kMalloc, 1, 1}, {kFree, 1, old}}));
  // One line, or more than 255: left alone.
  for (const int32_t count : {1, 256}) {
    cui_store<int32_t>(uint64_t{battle} + 0x7330, count);
    const uint32_t many = guest_heap_calloc(256, 4);
    // Every fifth entry is a speaker line, so there would be something to pad. It's the count
    // alone that makes the handler leave the array as it is.
    for (int i = 0; i < 256; ++i) cui_store<uint32_t>(uint64_t{many} + 4 * i, i % 5 == 1 ? old_lines[1] : old_lines[0]);
    cui_store<uint32_t>(uint64_t{battle} + 0x732c, many);
    EXPECT_EQ(calls_of([&] { enh_battle_text_113(ctx_, at(0x8f208)); }), Calls{}) << count;
    EXPECT_EQ(cui_load<uint32_t>(uint64_t{battle} + 0x732c), many);
    guest_heap_free(many);
  }
  guest_heap_free(battle);
}

TEST_F(EnhField113Library, LineStartFixesMoveLinesIntoNewGameBlocks) {
  // "。" may not start a line: a character of the line before comes along.
  const std::vector<std::string> text = {"\u3042\u3044\u3046", "\u3002\u3048\u304a", "\u304b"};
  uint32_t old = 0;
  const uint32_t battle = battle_message(ctx_, text, &old);
  const std::vector<uint32_t> before = words_of(old, 3);
  Calls calls;
  EXPECT_EQ(captured([&] { calls = calls_of([&] { enh_battle_text_113(ctx_, at(0x8f208)); }); }),
            "widetext: 3 lines (3 with page starts), 2 line-start fix(es)\n");
  EXPECT_EQ(cui_load<uint32_t>(uint64_t{battle} + 0x732c), old) << "no padding: the same array";
  const std::vector<uint32_t> after = words_of(old, 3);
  const std::vector<std::string> lines = lines_of(old, 3);
  // Characters only move between neighbouring lines, so the joined text must stay the same.
  EXPECT_EQ(lines[0] + lines[1] + lines[2], text[0] + text[1] + text[2]);
  EXPECT_NE(lines[1].rfind("\u3002", 0), 0u) << lines[1];
  EXPECT_EQ(after[0], before[0]) << "a line that only shrinks stays";
  ASSERT_EQ(calls.size(), 4u);
  // Each grown line: a game block at least its size, then the old one freed.
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(calls[2 * k].size(), 3u);
    EXPECT_EQ(calls[2 * k][0], kMalloc);
    // The size is in bytes, not characters, plus one for the terminator; each of these kana takes
    // three bytes in UTF-8. The exact size is left open, as a larger block is also allowed.
    EXPECT_GE(calls[2 * k][2], lines[1 + k].size() + 1);
    EXPECT_EQ(calls[2 * k + 1], (std::vector<uint32_t>{kFree, 1, before[1 + k]}));
  }
  EXPECT_NE(after[1], before[1]);
  EXPECT_NE(after[2], before[2]);
  guest_heap_free(battle);
}

TEST_F(EnhField113Library, FieldMessagesStartMarkedParagraphsOnANewPage) {
  canvas(684, 682.67f);
  g_wide113.enh_log = true;
  // The three hook addresses have to run in this order: the first takes the lines per page from
  // r4, the second reads the whole text from r2 and marks the paragraphs after a blank line, and
  // the third pads the lines on the game's stack.
  ctx_->r[4] = 3;
  enh_wide_box_hook_113(ctx_, at(0xade92), 0xade92);
  const uint32_t text = guest_strdup("One\nTwo\n\nThree");
  ctx_->r[2] = text;
  enh_wide_box_hook_113(ctx_, at(0xadf12), 0xadf12);
  ASSERT_EQ(g_enh_field113.mark_count, 1);
  const uint32_t old = line_array({"One", "Two", "", "Three"});
  const std::vector<uint32_t> old_lines = words_of(old, 4);
  const uint32_t holder = guest_heap_calloc(1, 4);
  cui_store<uint32_t>(holder, old);
  // The stack holds the address of a word that in turn holds the array, so the handler can swap
  // the array by writing to the holder. The count is at 0x48, a second count at 0x3c, and a
  // non-zero word at 0x14 means a continued message.
  set_stack(0x44, holder);
  set_stack(0x48, 4);
  set_stack(0x3c, 9);
  set_stack(0x14, 1);
  EXPECT_EQ(calls_of([&] { enh_wide_box_hook_113(ctx_, at(0xadf70), 0xadf70); }), Calls{})
      << "a continued message keeps its pages";
  set_stack(0x14, 0);
  Calls calls;
  // The marks survived the call above that changed nothing. With three lines per page, One, Two
  // and a blank fill the first page and Three starts the second, so the count stays 4.
  EXPECT_EQ(captured([&] { calls = calls_of([&] { enh_wide_box_hook_113(ctx_, at(0xadf70), 0xadf70); }); }),
            "widetext: field message 4 -> 4 lines (blank page pads, 3 per page)\n");
  const uint32_t fresh = cui_load<uint32_t>(holder);
  EXPECT_EQ(lines_of(fresh, 4), (std::vector<std::string>{"One", "Two", "", "Three"}));
  EXPECT_EQ(words_of(fresh, 4)[3], old_lines[3]);
  EXPECT_NE(words_of(fresh, 4)[2], old_lines[2]) << "a new empty line pads the page";
  // The paragraph's own blank line is dropped and freed, and a new one pads the page. The old
  // array goes last, since its entries are needed until the new one is complete.
  EXPECT_EQ(calls, (Calls{{kMalloc, 1, 16}, {kMalloc, 1, 1}, {kFree, 1, old_lines[2]}, {kFree, 1, old}}));
  EXPECT_EQ(stack(0x48), 4u);
  // The 9 stored before is replaced, so both counts on the stack agree with the new array.
  EXPECT_EQ(stack(0x3c), 4u);
  // One line, 256 lines, or an array the guard refuses: left alone.
  const uint32_t many = guest_heap_calloc(256, 4);
  for (uint32_t i = 0; i < 256; ++i)
    cui_store<uint32_t>(uint64_t{many} + 4 * i, i % 4 == 2 ? old_lines[2] : old_lines[3]);
  for (const auto& [array, count] : std::vector<std::pair<uint32_t, int32_t>>{{many, 1}, {many, 256}, {0x100, 4}}) {
    cui_store<uint32_t>(holder, array);
    set_stack(0x48, u(count));
    EXPECT_EQ(calls_of([&] { enh_wide_box_hook_113(ctx_, at(0xadf70), 0xadf70); }), Calls{}) << count;
    EXPECT_EQ(cui_load<uint32_t>(holder), array);
    EXPECT_EQ(stack(0x48), u(count));
  }
  guest_heap_free(many);
  guest_heap_free(text);
  guest_heap_free(holder);
}

#if TRX_TEST_HOOKS
// _MALLOC refused from its n-th call on (a child process: hooks stay).
int g_malloc_left = 0;
int refusing_malloc(GuestContext113* ctx, uint32_t, uint64_t) {
  // The count is lowered on each call, so a start value of 2 lets two allocations through and
  // refuses the third and later ones. A refused call never reaches the recorder and leaves no
  // record.
  if (g_malloc_left-- > 0) return kJitHookRunOriginal;
  ctx->r[0] = 0;
  return kJitHookReturn;
}

void refused_padding() {
  // Exit code 3 differs from the 0 the parent expects, so a library that fails to load can't pass
  // for a success.
  if (!media_fixture::load()) _exit(3);
  GuestContext113* ctx = media_fixture::context();
  jit_hook_replace(kGuestLibraryBase + 0x763d0, refusing_malloc, 0, "test: refusing _MALLOC");
  jit_invalidate(kGuestLibraryBase + 0x763d0, 16);
  enh_wide_reset_for_tests_113();
  enh_field_reset_for_tests_113();
  g_wide113.widescreen_on = true;
  uint32_t old = 0;
  const uint32_t battle = battle_message(ctx, {"The wind rises", "Bob:", "Hold on"}, &old);
  // The helper has just turned the log on. It goes off again so that no handler lines mix with the
  // text the parent matches.
  g_wide113.enh_log = false;
  const std::vector<uint32_t> lines = words_of(old, 3);
  // The full padding needs four allocations, the array and three blanks, so it fails halfway with
  // two blocks already made.
  g_malloc_left = 2;  // the array and one empty line
  cui_store<uint32_t>(media_fixture::symbol("fixture_call_count"), 0);
  enh_battle_text_113(ctx, kGuestLibraryBase + 0x8f208);
  std::fprintf(stderr, "[kept %d] [count %d] [same %d]", cui_load<uint32_t>(uint64_t{battle} + 0x732c) == old,
               cui_load<int32_t>(uint64_t{battle} + 0x7330), words_of(old, 3) == lines);
  // The calls, with "old" for a free of the message's own lines or array.
  for (uint32_t i = 0; i < media_fixture::fixture_calls(); ++i) {
    const std::vector<uint32_t> c = media_fixture::fixture_call(i);
    // Addresses differ from run to run, so a freed block is only named as the message's own or as
    // a new one.
    const bool own = c[2] == old || std::find(lines.begin(), lines.end(), c[2]) != lines.end();
    std::fprintf(stderr, " [%#x %s]", c[0], c[0] == 0x4d ? std::to_string(c[2]).c_str() : own ? "old" : "new");
  }
  std::fprintf(stderr, "\n");
  // A field message whose new array is refused: nothing made, nothing freed.
  g_enh_field113.field_margin = 22;
  g_enh_field113.lines_per_page = 3;
  g_enh_field113.marks[0] = 1;
  g_enh_field113.mark_count = 1;
  const uint32_t field_old = line_array({"One", "Two", "", "Three"});
  const uint32_t holder = guest_heap_calloc(1, 4);
  cui_store<uint32_t>(holder, field_old);
  // Moves the guest stack down by 256 bytes, so the words written up to 0x48 land in free space.
  ctx->r[13] -= 0x100;
  cui_store<uint32_t>(uint64_t{ctx->r[13]} + 0x44, holder);
  cui_store<int32_t>(uint64_t{ctx->r[13]} + 0x48, 4);
  cui_store<int32_t>(uint64_t{ctx->r[13]} + 0x14, 0);
  g_malloc_left = 0;
  cui_store<uint32_t>(media_fixture::symbol("fixture_call_count"), 0);
  enh_wide_box_hook_113(ctx, kGuestLibraryBase + 0xadf70, 0xadf70);
  std::fprintf(stderr, "[field kept %d] [field count %d] [field calls %u]\n", cui_load<uint32_t>(holder) == field_old,
               cui_load<int32_t>(uint64_t{ctx->r[13]} + 0x48), media_fixture::fixture_calls());
  std::fflush(stderr);
  // Leaves at once with _exit, so the child doesn't run the test program's exit handlers with its
  // replaced allocator.
  _exit(0);
}

TEST(EnhField113DeathTest, ARefusedAllocationFreesWhatThePaddingMadeAndKeepsTheLines) {
  if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture";
  EXPECT_EXIT(
      refused_padding(), ::testing::ExitedWithCode(0),
      ::testing::AllOf(::testing::HasSubstr("[kept 1] [count 3] [same 1] [0x4d 24] [0x4d 1] [0x4e new] [0x4e new]\n"),
                       ::testing::HasSubstr("[field kept 1] [field count 4] [field calls 0]\n")));
}
#endif

}  // namespace

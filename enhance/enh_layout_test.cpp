// The layout hook on the drawing fixture: the game's fills reach the
// renderer's frame lists widened; the wrapped functions are stand-ins at
// their offsets in the dispatch maps (the real drawing functions beside
// them), which record the registers and the matrix they are called with.
#include "enhance/enh_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "enhance/ctrlui_flags.h"
#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/enh_frame.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/textfit_layout.h"
#include "enhance/wide_state.h"
#include "game/core/top/game_class.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/scene/primitive.h"
#include "game/field/field_class.h"
#include "render/layout.h"
#include "runtime/game_object.h"
#include "runtime/guest_hooks.h"
#include "runtime/hook_switches.h"
#include "support/drawing_fixture.h"

namespace {

// Offsets of the game's functions in the image. Those in kStandIns are replaced in the dispatch
// maps; kAddItem is not, and is passed straight to enh_layout_hook with the item's address in x1.
constexpr uint64_t kFar = 0x3c97dc, kMapField = 0x3beb1c, kBtlBg = 0x386d64, kMiniMap = 0x3caf38;
constexpr uint64_t kWindow = 0x3e1998, kEfcDraw = 0x36cd44, kMarker = 0x3f3a04, kTargetCursor = 0x396ee4;
constexpr uint64_t kBattleDraw = 0x384fd8, kGetTexture = 0x3d6674, kAddItem = 0x413988, kMoney = 0x3ca910;
constexpr uint64_t kBattleSceneInit = 0x382470, kFieldSceneInit = 0x3af8e4, kWidgetDraw = 0x4138e4;
constexpr uint64_t kMainMenu = 0x409e80, kMemberInfo = 0x3ef3f0;

// What a stand-in saw when it ran.
struct Seen {
  uint64_t site;
  uint64_t x[8];
  float s[4];
  // The top matrix in OpenGL's column order: elements 0 and 5 hold the x and y scale while nothing
  // is turned, 12 and 13 the translation.
  float mv[16];
};
struct Game {
  std::vector<Seen> runs;
  std::map<uint64_t, std::function<void(GuestContext*)>> bodies;
  uint64_t texture = 0;
};
Game* g_game = nullptr;

// The site is a template argument, so that one body gives a separate function for each map entry
// and each one knows its own offset.
template <uint64_t kSite>
void stand_in(GuestContext* ctx, uint64_t) {
  // The hook goes first. A nonzero result means it has handled the call, so this call is not
  // recorded; the runs it makes through the dispatch maps come back here and are.
  if (kSite != kGetTexture && enh_layout_hook(ctx, kSite) != 0) return;
  if (kSite == kGetTexture) {
    ctx->x[0] = g_game->texture;
    return;
  }
  Seen seen{kSite, {}, {}, {}};
  std::memcpy(seen.x, ctx->x, sizeof seen.x);
  for (int i = 0; i < 4; ++i) seen.s[i] = guest_float(ctx, i);
  std::memcpy(seen.mv, gl_context.modelview.entry[gl_context.modelview.depth], sizeof seen.mv);
  g_game->runs.push_back(seen);
  if (auto body = g_game->bodies.find(kSite); body != g_game->bodies.end()) body->second(ctx);
  // The argument registers and x30 are the game's to clobber.
  for (int i = 0; i < 8; ++i) ctx->x[i] = 0xbad0 + static_cast<uint64_t>(i);
  ctx->x[30] = 0xbad0;
}

const std::map<uint64_t, GuestFn> kStandIns = {
    {kFar, stand_in<kFar>},
    {kMapField, stand_in<kMapField>},
    {kBtlBg, stand_in<kBtlBg>},
    {kMiniMap, stand_in<kMiniMap>},
    {kWindow, stand_in<kWindow>},
    {kEfcDraw, stand_in<kEfcDraw>},
    {kMarker, stand_in<kMarker>},
    {kTargetCursor, stand_in<kTargetCursor>},
    {kBattleDraw, stand_in<kBattleDraw>},
    {kGetTexture, stand_in<kGetTexture>},
    {kMoney, stand_in<kMoney>},
    {kBattleSceneInit, stand_in<kBattleSceneInit>},
    {kFieldSceneInit, stand_in<kFieldSceneInit>},
    {kWidgetDraw, stand_in<kWidgetDraw>},
    {kMainMenu, stand_in<kMainMenu>},
    {kMemberInfo, stand_in<kMemberInfo>},
};

using Quad = std::vector<std::array<float, 2>>;

class EnhLayoutTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    enh_wide_reset_for_tests();
    enh_layout_reset_for_tests();
    unsetenv("TRX_BTLBG_Y");
    // Zeroed backing store for the game object, in 8-byte words so that its 64-bit fields are
    // aligned. The division rounds down, and the added word covers a remainder.
    game_.assign(GameClassFields::kSize / 8 + 1, 0);
    app_ = guest_addr(game_.data());
    // Two steps lead to the object: the image word holds the address of app_, and app_ holds the
    // address of the object. Both must stay alive while the word is set.
    image().write<uint64_t>(kGameClassPointer, guest_addr(&app_));
    graphics_ = self();
    std::memcpy(reinterpret_cast<uint8_t*>(game_.data()) + offsetof(GameClass, graphics), &graphics_, 8);
    for (uint64_t i = 0; i < guest_function_map_count; ++i) {
      GuestFunctionEntry e = guest_function_map[i];
      if (auto s = kStandIns.find(e.offset); s != kStandIns.end()) e.fn = s->second;
      functions_.push_back(e);
    }
    // The maps point into functions_, so the vector must not grow after this, and TearDown takes
    // the maps off before it is destroyed.
    const GuestDispatchMaps maps{functions_.data(), functions_.size(), guest_import_map, guest_import_map_count};
    guest_set_dispatch_maps(&maps);
    guest_hook_install(GuestHook::kEnhLayout, enh_layout_hook);
    guest_hook_switch_set(kHookSwitchEnhance, true);
    g_game = &stand_ins_;
    ctrlui_no_widen = 0;
  }
  void TearDown() override {
    ctrlui_reset_for_tests();
    g_game = nullptr;
    guest_set_dispatch_maps(nullptr);
    guest_hook_switch_set(kHookSwitchEnhance, false);
    // The word would otherwise keep the address of app_, which dies with the fixture.
    image().write<uint64_t>(kGameClassPointer, 0);
    enh_wide_reset_for_tests();
    enh_layout_reset_for_tests();
    gl_layout_reset_frame();
    unsetenv("TRX_BTLBG_Y");
    DrawingTest::TearDown();
  }

  // The frame's canvas: width and exact width (0: none) and height.
  static void canvas(int32_t width, float height = 0.0f) {
    // The margins follow from the size: a width of 896 leaves (896 - 640) / 2 = 128 at each side,
    // a height of 512 leaves (512 - 384) / 2 = 64 above and below.
    WideCanvas c;
    c.width = width;
    c.exact = static_cast<float>(width);
    c.height = height;
    enh_wide_canvas_store(g_wide, c);
  }
  uint64_t game() const { return app_; }

  // KelGraphics3D::FillRect(x, y, w, h) called from `from`, as the game calls it.
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint64_t from = 0x1234) {
    ctx()->x[0] = self();
    // The cast to 32 bits leaves the upper half of the register zero for a negative coordinate, as
    // a write to a w register does on AArch64.
    for (int i = 0; i < 4; ++i) ctx()->x[1 + i] = static_cast<uint32_t>(std::array<int32_t, 4>{x, y, w, h}[i]);
    // The hook knows the caller by this return address: the same rectangle is widened for one
    // caller and left alone for another.
    ctx()->x[30] = image().addr(from);
    KelGraphics3D_FillRect(ctx(), 0);
  }
  // The 8-argument fill with its fourth colour on the stack.
  void fill_colours(int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t c[4]) {
    const uint64_t sp = ctx()->sp;
    // The object, the rectangle and three colours take x0 to x7, so the ninth value goes on the
    // stack. The pointer is rounded down to the 16 bytes AArch64 asks for, lowered by 16 for the
    // slot, and put back after the call.
    ctx()->sp = (sp & ~uint64_t{15}) - 16;
    guest_write<uint64_t>(ctx()->sp, c[3]);
    ctx()->x[0] = self();
    const int32_t r[4] = {x, y, w, h};
    for (int i = 0; i < 4; ++i) ctx()->x[1 + i] = static_cast<uint32_t>(r[i]);
    for (int i = 0; i < 3; ++i) ctx()->x[5 + i] = c[i];
    KelGraphics3D_FillRect_colours(ctx(), 0);
    ctx()->sp = sp;
  }
  Quad quad(size_t k) { return positions(submitted(gl_frame.draws.at(k), gl::TRIANGLE_STRIP)); }
  // Corners in triangle strip order: top-left, top-right, bottom-left, bottom-right. The submitted
  // vertices that quad() returns come in the same order, so the two compare directly.
  static Quad rect(float x, float y, float w, float h) { return {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}; }

  int runs_of(uint64_t site) const {
    return static_cast<int>(std::count_if(stand_ins_.runs.begin(), stand_ins_.runs.end(),
                                          [site](const Seen& s) { return s.site == site; }));
  }
  // Runs a stand-in as its caller would.
  template <uint64_t kSite>
  void run_site(std::initializer_list<uint64_t> x, std::initializer_list<float> s = {}) {
    int i = 0;
    for (uint64_t v : x) ctx()->x[i++] = v;
    i = 0;
    for (float f : s) guest_set_float(ctx(), i++, f);
    ctx()->x[30] = image().addr(0x4444);
    stand_in<kSite>(ctx(), 0);
  }

  std::vector<uint64_t> game_;
  uint64_t app_ = 0, graphics_ = 0;
  std::vector<GuestFunctionEntry> functions_;
  Game stand_ins_;
};

// ---- Fills -------------------------------------------------------------------------

// A row: the canvas (width, height), the rectangle, its caller; where the
// game's fill lands.
struct FillCase {
  const char* name;
  int32_t canvas_w;
  float canvas_h;
  std::array<int32_t, 4> in;
  uint64_t from;
  std::array<float, 4> out;
};

TEST_F(EnhLayoutTest, PlainFillsGrowIntoTheMarginsAtTheEdgesTheyTouch) {
  // A full-screen fill takes the whole margin, 128 at 896 wide. One that touches a single side
  // takes no more than the 16:9 margin, (684 - 640) / 2 = 22: the left part goes from x 0, width
  // 200 to x -22, width 222. The two menu callers are told apart by return address and keep their
  // rectangle.
  const FillCase cases[] = {
      {"21:9 full screen", 896, 0, {0, 0, 640, 384}, 0x1234, {-128, 0, 896, 384}},
      {"21:9 left part: the 16:9 margin", 896, 0, {0, 100, 200, 50}, 0x1234, {-22, 100, 222, 50}},
      {"16:9 right part", 684, 0, {500, 10, 140, 20}, 0x1234, {500, 10, 162, 20}},
      {"inside: untouched", 896, 0, {100, 100, 200, 50}, 0x1234, {100, 100, 200, 50}},
      {"from MenuClass::DrawJob", 896, 0, {0, 0, 640, 384}, 0x40b584, {0, 0, 640, 384}},
      {"from MenuClass::DrawMagic", 896, 0, {0, 0, 640, 384}, 0x40d674, {0, 0, 640, 384}},
      {"taller canvas", 0, 512, {0, 0, 640, 384}, 0x1234, {0, -64, 640, 512}},
      {"no canvas", 0, 0, {0, 0, 640, 384}, 0x1234, {0, 0, 640, 384}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each row, so that draw 0 is this row's fill. The count of one also shows that a
    // plain fill grows as a single rectangle, without separate bands.
    gl_frame_clear_lists();
    canvas(c.canvas_w, c.canvas_h);
    fill(c.in[0], c.in[1], c.in[2], c.in[3], c.from);
    ASSERT_EQ(gl_frame.draws.size(), 1u);
    EXPECT_EQ(quad(0), rect(c.out[0], c.out[1], c.out[2], c.out[3]));
  }
}

// Each flag is raised alone on a canvas that would otherwise widen both kinds of fill, so any one
// of them has to be enough to stop it.
TEST_F(EnhLayoutTest, EachFlagKeepsFillsUnwidened) {
  canvas(896);
  const std::function<void(bool)> flags[] = {
      [](bool on) { g_wide.host_fill = on; },
      [](bool on) { ctrlui_no_widen = on ? 1 : 0; },
      [](bool on) { g_wide.battle_draw_look = on; },
      [](bool on) { g_wide.map_x_factor = on ? 1.5f : 0.0f; },
      [](bool on) { g_wide.map_y_factor = on ? 1.25f : 0.0f; },
  };
  int k = 0;
  for (const auto& flag : flags) {
    SCOPED_TRACE(k++);
    gl_frame_clear_lists();
    flag(true);
    fill(0, 0, 640, 384);
    const uint32_t c[4] = {1, 2, 3, 4};
    fill_colours(0, 0, 640, 384, c);
    // Lowered before the next row, which would otherwise pass because of this flag and not its
    // own.
    flag(false);
    ASSERT_EQ(gl_frame.draws.size(), 2u) << "no bands";
    EXPECT_EQ(quad(0), rect(0, 0, 640, 384));
  }
}

TEST_F(EnhLayoutTest, ColourFillsGetTheirBandsAndCornersThenTheGamesOwn) {
  canvas(896, 512);  // M 128, y margin 64
  const uint32_t c[4] = {0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff};
  fill_colours(0, 0, 640, 384, c);
  ASSERT_EQ(gl_frame.draws.size(), 9u);
  // Both margins are present and the fill touches all four sides, so the full set of eight bands
  // comes out, in the order of enh_fill_split_bands. The game's rectangle follows at its own size.
  const Quad want[] = {rect(-128, -64, 128, 64), rect(0, -64, 640, 64),   rect(640, -64, 128, 64),
                       rect(-128, 0, 128, 384),  rect(640, 0, 128, 384),  rect(-128, 384, 128, 64),
                       rect(0, 384, 640, 64),    rect(640, 384, 128, 64), rect(0, 0, 640, 384)};
  for (size_t k = 0; k < 9; ++k) EXPECT_EQ(quad(k), want[k]) << k;
  // The left band: top-left above, bottom-left below.
  const std::vector<FrameVertex> left = submitted(gl_frame.draws[3], gl::TRIANGLE_STRIP);
  // The left band has the colours c[0], c[0], c[2], c[2]. Vertex 0 is its top-left corner and
  // takes the red of c[0]; vertex 2 is its bottom-left corner and takes the blue of c[2].
  EXPECT_FLOAT_EQ(left[0].col[0], 1.0f);
  EXPECT_FLOAT_EQ(left[2].col[2], 1.0f);
  EXPECT_FLOAT_EQ(left[2].col[0], 0.0f);
}

TEST_F(EnhLayoutTest, FillBandsFollowTheSidesThatTouchAnEdge) {
  const uint32_t c[4] = {1, 2, 3, 4};
  FillBand b[kFillBandsMax];
  EXPECT_EQ(enh_fill_split_bands(0, 0, 640, 384, 0, 0, c, b), 0);
  EXPECT_EQ(enh_fill_split_bands(10, 10, 100, 100, 22, 30, c, b), 0) << "touches no edge";
  ASSERT_EQ(enh_fill_split_bands(0, 100, 640, 50, 22, 30, c, b), 2) << "no y margin at these sides";
  EXPECT_EQ((std::array<int32_t, 4>{b[0].x, b[0].y, b[0].w, b[0].h}), (std::array<int32_t, 4>{-22, 100, 22, 50}));
  // The right band repeats the colours of the right side, 2 above and 4 below, so a vertical
  // gradient runs on unchanged into the margin.
  EXPECT_EQ((std::array<uint32_t, 4>{b[1].colour[0], b[1].colour[1], b[1].colour[2], b[1].colour[3]}),
            (std::array<uint32_t, 4>{2, 2, 4, 4}));
  // The rectangle runs from -5 to 395 and so passes both edges. The bands are laid against the
  // rectangle and not the screen: the top one starts at -5 - 30 = -35.
  ASSERT_EQ(enh_fill_split_bands(100, -5, 50, 400, 22, 30, c, b), 2) << "top and bottom only";
  EXPECT_EQ((std::array<int32_t, 4>{b[0].x, b[0].y, b[0].w, b[0].h}), (std::array<int32_t, 4>{100, -35, 50, 30}));
  EXPECT_EQ((std::array<uint32_t, 4>{b[1].colour[0], b[1].colour[1], b[1].colour[2], b[1].colour[3]}),
            (std::array<uint32_t, 4>{3, 4, 3, 4}));
}

// ---- Touch rectangles, windows, slide ------------------------------------------------------

TEST_F(EnhLayoutTest, TouchRectanglesOfTheFullScreenAndTheCornerGrow) {
  struct Case {
    int32_t canvas_w;
    float canvas_h;
    std::array<float, 4> in, out;
  };
  // On 896 the 498 wide area grows by 128 at its outer left side but by 22 at its inner right
  // side: 498 + 128 + 22 = 648. The area from y 38 gains 64 below, as only its bottom touches an
  // edge. The corner at 498 keeps its size and moves right by 22.
  const Case cases[] = {
      {684, 0, {0, 0, 498, 384}, {-22, 0, 542, 384}},   {896, 0, {0, 0, 498, 384}, {-128, 0, 648, 384}},
      {896, 0, {0, 0, 640, 384}, {-128, 0, 896, 384}},  {0, 512, {0, 0, 640, 384}, {0, -64, 640, 512}},
      {0, 512, {0, 38, 498, 346}, {0, 38, 498, 410}},   {684, 0, {498, 274, 142, 110}, {520, 274, 142, 110}},
      {684, 0, {10, 10, 100, 100}, {10, 10, 100, 100}}, {0, 0, {0, 0, 498, 384}, {0, 0, 498, 384}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in[2]);
    canvas(c.canvas_w, c.canvas_h);
    for (int i = 0; i < 4; ++i) guest_set_float(ctx(), i, c.in[i]);
    // The hook rewrites s0 to s3 in place and returns 0, so that the game goes on with the changed
    // rectangle.
    EXPECT_EQ(enh_layout_hook(ctx(), 0x37f984), 0);
    EXPECT_EQ((std::array<float, 4>{guest_float(ctx(), 0), guest_float(ctx(), 1), guest_float(ctx(), 2),
                                    guest_float(ctx(), 3)}),
              c.out);
  }
}

TEST_F(EnhLayoutTest, BattleWindowsGrowAndWorldMapWindowsAreDrawnUnwidened) {
  canvas(896);  // m 22 < M 128
  // Inside the battle draw, without the look: the game draws the moved window.
  stand_ins_.bodies[kBattleDraw] = [this](GuestContext*) { run_site<kWindow>({game(), self(), 0, 10, 300, 50}); };
  run_site<kBattleDraw>({0});
  ASSERT_EQ(runs_of(kWindow), 1);
  const Seen& w = stand_ins_.runs.back();
  // The window is given at x 0 and 300 wide. It starts 22 further left and grows by the same 22,
  // so its right side stays at 300.
  EXPECT_EQ(static_cast<int32_t>(w.x[2]), -22);
  EXPECT_EQ(static_cast<int32_t>(w.x[4]), 322);
  EXPECT_EQ(enh_layout_scopes().battle_draw, 0) << "lowered after the draw";
  // From the world map: drawn with the no-widen word raised.
  int32_t seen_flag = -1;
  // The start value of -1 stands for a window that was never drawn, which a flag of 0 could not be
  // told from.
  stand_ins_.bodies[kWindow] = [&seen_flag](GuestContext*) { seen_flag = ctrlui_no_widen; };
  ctx()->x[30] = image().addr(0x40fc7c);
  stand_in<kWindow>(ctx(), 0);
  EXPECT_EQ(seen_flag, 1);
  EXPECT_EQ(ctrlui_no_widen, 0);
  // The field message drawers' windows too; other callers draw as usual.
  for (uint64_t from : {0x3c5360, 0x3c5438, 0x3c581c, 0x3c5364}) {
    SCOPED_TRACE(from);
    seen_flag = -1;
    // The run before left clobber values in these registers, so the window's x and width are set
    // again for each caller.
    ctx()->x[2] = 0;
    ctx()->x[4] = 300;
    ctx()->x[30] = image().addr(from);
    stand_in<kWindow>(ctx(), 0);
    // 0x3c5364 lies 4 bytes past the first address in the list and still counts as another caller:
    // the hook has to match the exact return address, not a range around it.
    EXPECT_EQ(seen_flag, from == 0x3c5364 ? 0 : 1);
  }
  // With the margin at its full width (a 16:9 canvas) they are the game's.
  canvas(684);
  seen_flag = -1;
  ctx()->x[30] = image().addr(0x3c5360);
  stand_in<kWindow>(ctx(), 0);
  EXPECT_EQ(seen_flag, 0);
}

TEST_F(EnhLayoutTest, SlideStepsToTheWiderEdgeThenEnds) {
  canvas(896);  // n = (128 + 799) / 160 x 160 = 800
  // The slide's words in the menu object: the state at 0xbd0, the offset at 0xbd4 and the
  // direction at 0xbd8. The offset starts at 0, and direction -1 makes it go negative.
  std::vector<int32_t> menu(0xc00 / 4, 0);
  const uint64_t m = guest_addr(menu.data());
  guest_write<int32_t>(m + 0xbd0, 3);
  guest_write<int32_t>(m + 0xbd8, -1);
  ctx()->x[0] = m;
  std::vector<int32_t> steps;
  // The menu has to travel 640 + 128 = 768, which takes five whole steps of 160. The limit of six
  // lets one step too many show up in the list, and ends the loop if the state never changes.
  for (int k = 0; k < 6 && guest_read<int32_t>(m + 0xbd0) == 3; ++k) {
    EXPECT_EQ(enh_layout_hook(ctx(), 0x403140), 1);
    steps.push_back(guest_read<int32_t>(m + 0xbd4));
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{-160, -320, -480, -640, -800}));
  EXPECT_EQ(guest_read<int32_t>(m + 0xbd0), 4);
  EXPECT_EQ(enh_layout_hook(ctx(), 0x403140), 0) << "state 4: the game's own step";
  canvas(0);
  guest_write<int32_t>(m + 0xbd0, 3);
  EXPECT_EQ(enh_layout_hook(ctx(), 0x403140), 0) << "no wider canvas";
}

TEST_F(EnhLayoutTest, BoxesButtonsMinimapAndMoneyWindow) {
  canvas(896, 512);  // m = M = 128 (a 16:9 picture of 512 is wider), y margin 64
  // Boxes at an edge grow by M.
  ctx()->x[1] = 0;
  // The box covers the full width, so it moves left by 128 and gains both margins: 640 + 2 x 128 =
  // 896. The box at 100, 50 wide, touches neither side.
  ctx()->x[3] = 640;
  EXPECT_EQ(enh_layout_hook(ctx(), 0x41b244), 0);
  EXPECT_EQ(static_cast<int32_t>(ctx()->x[1]), -128);
  EXPECT_EQ(static_cast<int32_t>(ctx()->x[3]), 896);
  ctx()->x[1] = 100;
  ctx()->x[3] = 50;
  enh_layout_hook(ctx(), 0x41b244);
  EXPECT_EQ(static_cast<int32_t>(ctx()->x[1]), 100);
  EXPECT_EQ(static_cast<int32_t>(ctx()->x[3]), 50);
  // Script buttons in the top band move up by the y margin.
  for (int32_t top : {30, 31}) {
    // A button 34 high moves when its lower side is at 64: 30 + 34 = 64 takes it to 30 - 64 = -34.
    // With the top at 31 the lower side is at 65 and it stays.
    ctx()->x[4] = static_cast<uint32_t>(top);
    ctx()->x[6] = 34;
    enh_layout_hook(ctx(), 0x3d5c54);
    EXPECT_EQ(static_cast<int32_t>(ctx()->x[4]), top == 30 ? -34 : 31) << top;
  }
  // The minimap moves by m, the other way while the side word is 0.
  int32_t side = 1;
  const uint64_t side_pointer = guest_addr(&side);
  // The image word holds a pointer to the side word, not its value, so changing the local is
  // enough to switch sides. The pointer is cleared below because the local ends with the test.
  image().write<uint64_t>(0x45cb58, side_pointer);
  run_site<kMiniMap>({0, self()});
  ASSERT_EQ(runs_of(kMiniMap), 1);
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().mv[12], 128);
  side = 0;
  run_site<kMiniMap>({0, self()});
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().mv[12], -128);
  // The hook moves the minimap through the matrix stack, so a depth of 0 shows that its push was
  // matched by a pop.
  EXPECT_EQ(g().stack_depth, 0);
  image().write<uint64_t>(0x45cb58, 0);
  // The money window's fills are left as the game gives them.
  stand_ins_.bodies[kMoney] = [this](GuestContext*) { fill(0, 0, 640, 384); };
  // The fill comes from inside the money window's function and has an ordinary caller address.
  // What keeps it unwidened is the scope around the window, so the fill made after the window has
  // to grow again.
  run_site<kMoney>({0, self()});
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(quad(0), rect(0, 0, 640, 384));
  fill(0, 0, 640, 384);
  EXPECT_EQ(quad(1), rect(-128, -64, 896, 512)) << "and widened again after it";
}

// ---- Backgrounds ------------------------------------------------------------------------------

TEST_F(EnhLayoutTest, FarBackgroundTilesMirroredCells) {
  FieldClass field{};
  // The view is larger than 640 x 384 in both directions, so one picture can't cover it and the
  // hook repeats it.
  field.view_width = 684;
  field.view_height = 480;
  canvas(684);
  run_site<kFar>({guest_addr(&field), self()});
  // 3 columns by 2 rows; the first row's middle cell is the game's own.
  ASSERT_EQ(runs_of(kFar), 6);
  struct Cell {
    float tx, ty, sx, sy;
  };
  const Cell want[] = {{-662, 0, -1, 1},    {0, 0, 1, 1},     {618, 0, -1, 1},
                       {-662, 288, -1, -1}, {22, 288, 1, -1}, {618, 288, -1, -1}};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const Seen& s = stand_ins_.runs[k];
    // Neighbouring cells are mirrored so that their edges meet without a seam: the side columns
    // have an x scale of -1, the second row a y scale of -1, and its outer cells have both.
    EXPECT_FLOAT_EQ(s.mv[12], want[k].tx);
    EXPECT_FLOAT_EQ(s.mv[13], want[k].ty);
    EXPECT_FLOAT_EQ(s.mv[0], want[k].sx);
    EXPECT_FLOAT_EQ(s.mv[5], want[k].sy);
    // A run clobbers x0 to x7, so the hook has to load the arguments again before it draws the
    // next cell.
    EXPECT_EQ(s.x[0], guest_addr(&field)) << "each cell's call gets its arguments";
    EXPECT_EQ(s.x[1], self());
  }
  EXPECT_EQ(g().stack_depth, 0);
  // One cell: the game draws it.
  stand_ins_.runs.clear();
  field.view_width = 640;
  field.view_height = 384;
  run_site<kFar>({guest_addr(&field), self()});
  ASSERT_EQ(runs_of(kFar), 1);
  // A view that is no number widens nothing.
  stand_ins_.runs.clear();
  // Neither a NaN width nor a negative height may reach the cell count; the result has to be the
  // single cell of the plain screen.
  field.view_width = std::nanf("");
  field.view_height = -5;
  run_site<kFar>({guest_addr(&field), self()});
  EXPECT_EQ(runs_of(kFar), 1);
}

TEST_F(EnhLayoutTest, BattleBackgroundTilesPerMode) {
  BtlBgTile t[kBtlBgTilesMax];
  // Starts at a value that is no strip height, so that the 0 expected below must have been written
  // by the call.
  float fill = -1;
  // No y margin: three across with an x margin.
  ASSERT_EQ(enh_btlbg_tiles(-2, 0, 644, 384, 128, 0, t, &fill), 3);
  // The neighbours lie one picture width away: -2 - 644 = -646 on the left and -2 + 644 = 642 on
  // the right. Both are flipped, the middle one is not.
  EXPECT_FLOAT_EQ(t[0].x, -646);
  EXPECT_EQ(t[0].flip, 1);
  EXPECT_EQ(t[1].flip, 0);
  EXPECT_FLOAT_EQ(t[2].x, 642);
  EXPECT_FLOAT_EQ(fill, 0);
  // Unset: zoom until the height is covered.
  ASSERT_EQ(enh_btlbg_tiles(-2, 42, 644, 300, 0, 64, t, &fill), 1);
  // The margins and the screen are 2 x (64 + 192) = 512 high, so the 300 high picture is scaled by
  // 512 / 300. Centred on 192 it then runs from -64 to 448, just covering both margins.
  const float f = 2 * (64 + 192.0f) / 300;
  EXPECT_FLOAT_EQ(t[0].h, f * 300);
  EXPECT_FLOAT_EQ(t[0].y, 192 - f * 150);
  EXPECT_LE(t[0].y, -64);
  EXPECT_GE(t[0].y + t[0].h, 448);
  struct Mode {
    const char* value;
    int count;
    float fill;
  };
  // The strip height matters for "bottom" alone: the picture starts at 42 and the margin reaches
  // 64 above the screen, which leaves 42 + 64 = 106 uncovered. The x margin is 0 here, so the
  // extra tiles are those added for the height.
  for (const Mode& m : {Mode{"mirror", 3, 0}, Mode{"bottom", 2, 106}, Mode{"off", 1, 0}, Mode{"zoom", 1, 0}}) {
    SCOPED_TRACE(m.value);
    // Set before the reset, because the reset is what makes the layout read the variable again.
    setenv("TRX_BTLBG_Y", m.value, 1);
    enh_layout_reset_for_tests();
    EXPECT_EQ(enh_btlbg_tiles(-2, 42, 644, 300, 0, 64, t, &fill), m.count);
    EXPECT_FLOAT_EQ(fill, m.fill);
  }
}

TEST_F(EnhLayoutTest, BattleBackgroundIsDrawnAcrossWithTheEdgeStrip) {
  // The whole texture has one colour, so the top-row colour the strip is made from is known: red
  // 200.
  KelTexture tex = texture(60, 40, 64, 64, [](int, int) { return std::array<uint8_t, 4>{200, 100, 40, 255}; });
  stand_ins_.texture = guest_addr(&tex);
  std::vector<uint8_t> battle(0x8000, 0);
  setenv("TRX_BTLBG_Y", "bottom", 1);
  enh_layout_reset_for_tests();
  canvas(896, 512);
  run_site<kBtlBg>({guest_addr(battle.data()), self()});
  EXPECT_EQ(runs_of(kBtlBg), 0) << "the hook drew it";
  // Three across and the mirrored copy below, then the strip above.
  ASSERT_EQ(gl_frame.draws.size(), 5u);
  // In strip order vertices 0 and 1 are the upper side and 2 and 3 the lower. Next to the picture
  // the strip has the full red of 200, and at its far side 200 x 0.75 = 150.
  const std::vector<FrameVertex> strip = submitted(gl_frame.draws[4], gl::TRIANGLE_STRIP);
  ASSERT_EQ(strip.size(), 4u);
  EXPECT_NEAR(strip[2].col[0], 200 / 255.0f, 0.01f) << "the texture's top-row colour below";
  EXPECT_NEAR(strip[0].col[0], 150 / 255.0f, 0.01f) << "at three quarters above";
  // A texture without a size is the game's to draw.
  gl_frame_clear_lists();
  tex.image_width = 0;
  run_site<kBtlBg>({guest_addr(battle.data()), self()});
  EXPECT_EQ(runs_of(kBtlBg), 1);
  EXPECT_TRUE(gl_frame.draws.empty());
}

// ---- Field zoom ---------------------------------------------------------------------------------

TEST_F(EnhLayoutTest, BatchSizesAndTheZoomedView) {
  float zw = 0, zh = 0;
  EXPECT_EQ(enh_zoom_batch_size(684, 384, 1.25f, &zw, &zh), 13104);
  // 684 x 1.25 = 855, evened up to 856. The tiles need (15 + 3) x (6 x 27 + 18) = 3240 vertices,
  // far below the minimum of 13104, so the minimum is returned.
  EXPECT_FLOAT_EQ(zw, 856);
  EXPECT_FLOAT_EQ(zh, 480);
  EXPECT_EQ(enh_zoom_batch_size(1536, 768, 1.5f, &zw, &zh), 17664) << "(36 + 3) x (6 x 72 + 18) = 17,550";
  EXPECT_EQ(enh_zoom_batch_size(1e9f, 1e9f, 1.5f, &zw, &zh), 17664) << "held to the widest canvas";
  EXPECT_EQ(enh_zoom_batch_size(std::nanf(""), -3, 1.5f, &zw, &zh), 13104);
  // The NaN width falls back to 640, and 640 x 1.5 = 960. The negative height falls back to 384 in
  // the same way.
  EXPECT_FLOAT_EQ(zw, 960);
  EXPECT_EQ(enh_zoom_batch_size(684, 384, 1.0f, &zw, &zh), 13104) << "no zoom";
}

TEST_F(EnhLayoutTest, ZoomedMapRaisesSmallBatchesAndRestoresTheFactors) {
  std::vector<KelPrimitive> batches(8);
  for (KelPrimitive& b : batches) b.capacity = 13104;
  // One batch below the minimum and one above it, so that both the raising and the leaving alone
  // are seen.
  batches[2].capacity = 100;
  batches[5].capacity = 20000;
  FieldClass field{};
  field.view_width = 640;
  field.view_height = 384;
  field.primitives = guest_addr(batches.data());
  canvas(684);
  gl_set_field_zoom(1.25f);
  gl_set_view_widen_x(0);
  float seen_view = 0, seen_factor = 0;
  // The view and the factor are read from inside the map's draw, because the hook puts the factor
  // back once the draw returns.
  stand_ins_.bodies[kMapField] = [&](GuestContext*) {
    seen_view = field.view_width;
    seen_factor = gl_layout_state().view_widen_x;
  };
  testing::internal::CaptureStderr();
  run_site<kMapField>({guest_addr(&field), self()});
  const std::string log = testing::internal::GetCapturedStderr();
  // The zoom is kept outside the fixture, so it goes back to 1 before an assertion can end the
  // test.
  gl_set_field_zoom(1.0f);
  ASSERT_EQ(runs_of(kMapField), 1);
  // The width comes from the canvas and not from the field's own 640: 684 x 1.25 = 855, evened up
  // to 856.
  EXPECT_FLOAT_EQ(seen_view, 856);
  EXPECT_FLOAT_EQ(seen_factor, 684 / 640.0f);
  // Unlike the factors, the zoomed view stays in the field after the draw: 384 x 1.25 = 480.
  EXPECT_FLOAT_EQ(field.view_height, 480);
  EXPECT_EQ(batches[2].capacity, 13104);
  EXPECT_EQ(batches[5].capacity, 20000) << "only smaller ones";
  EXPECT_NE(log.find("widescreen: field tile batches raised to 13104 vertices\n"), std::string::npos) << log;
  EXPECT_EQ(gl_layout_state().view_widen_x, 0.0f) << "restored";
  EXPECT_EQ(g_wide.map_x_factor, 0.0f);
  // The raised batch's new arrays are the test's to free (a field releases
  // its batches when it ends).
  for (uint64_t a : {batches[2].vertices, batches[2].normals, batches[2].tex_coords, batches[2].colors})
    std::free(guest_ptr<void>(a));
}

TEST_F(EnhLayoutTest, ScreenSpaceEffectsAreDrawnAtUnitScaleWhileZoomed) {
  FieldClass field{};
  field.effect_slots[3].state = 1;
  field.effect_slots[3].flags = 0x1000;
  field.effect_slots[3].battler_a = 2;
  // Two battlers are named: 2, whose object is stored in the game object below, and 99, for which
  // nothing is stored.
  field.effect_slots[3].battler_b = 99;
  field.effect_objects[3] = 0x7000;
  field.effect_slots[4].state = 1;
  field.effect_slots[4].flags = 0x1014;  // both bits of 0x14: not screen space
  field.effect_objects[4] = 0x8000;
  // The battlers' records are 2112 bytes apart, so this is the object word of battler 2.
  guest_write<uint64_t>(game() + 0x45570 + 2112 * 2, 0x9000);
  enh_zoom_collect_effects(guest_addr(&field), 1.25f, 1.5f);
  // The two are the object of slot 3 and that of battler 2. Battler 99 adds nothing, and slot 4 is
  // left out by its flags.
  EXPECT_EQ(enh_zoom_effect_count(), 2);
  // The object addresses are bare numbers to be matched against the collected list, with nothing
  // stored behind them.
  run_site<kEfcDraw>({0x7000, self()});
  ASSERT_EQ(runs_of(kEfcDraw), 1);
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().mv[0], 1.25f);
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().mv[5], 1.5f);
  run_site<kEfcDraw>({0x8000, self()});
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().mv[0], 1.0f) << "not in the list";
  EXPECT_EQ(g().stack_depth, 0);
}

// ---- Turn marker, items, viewport -----------------------------------------------------------------

TEST_F(EnhLayoutTest, TurnMarkerAboveTheBattlerOnlyWhenTheSettingAsks) {
  g_wide.turn_marker = 2;  // auto, the look not active: the game's own marker only
  run_site<kMarker>({game(), self(), 1, 0, 7}, {100, 200});
  ASSERT_EQ(runs_of(kMarker), 1);
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().s[0], 100);
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().mv[12], 0);
  g_wide.turn_marker = 1;
  run_site<kMarker>({game(), self(), 1, 0, 7}, {100, 200});
  ASSERT_EQ(runs_of(kMarker), 2);
  const Seen& s = stand_ins_.runs.back();
  // The position has gone into the matrix, so the marker itself is drawn at 0, 0. Were it still
  // passed in s0 and s1, it would be applied twice.
  EXPECT_FLOAT_EQ(s.s[0], 0);
  EXPECT_FLOAT_EQ(s.s[1], 0);
  EXPECT_EQ(s.x[4], 0u);
  // Translated to (83, 157), scaled by 0.75, turned a quarter and moved 12.
  EXPECT_NEAR(s.mv[12], 83, 1e-4);
  // The move of 12 is made inside the scale, so it measures 12 x 0.75 = 9 on the screen. The
  // quarter turn takes it from x to y and the scale from element 0 to element 1; the absolute
  // values leave the direction open.
  EXPECT_NEAR(std::fabs(s.mv[13] - 157), 9, 1e-4);
  EXPECT_NEAR(std::fabs(s.mv[1]), 0.75f, 1e-5);
  EXPECT_NEAR(s.mv[0], 0, 1e-5);
  EXPECT_EQ(g().stack_depth, 0);
  run_site<kMarker>({game(), self(), 2, 0, 7}, {100, 200});
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().s[0], 100) << "another icon kind";
}

TEST_F(EnhLayoutTest, ItemsMadeUnderTheTargetCursorFollowTheMargin) {
  canvas(684);
  // Raw item memory, in floats: the rectangle's x, y, width and height are at 0x28, 0x2c, 0x30 and
  // 0x34, so the byte offsets are divided by 4.
  std::vector<float> left(16, 0), right(16, 0);
  for (auto* item : {&left, &right}) {
    (*item)[0x30 / 4] = 100;
    (*item)[0x34 / 4] = 40;
  }
  right[0x28 / 4] = 400;
  stand_ins_.bodies[kTargetCursor] = [&](GuestContext* ctx) {
    for (auto* item : {&left, &right}) {
      ctx->x[1] = guest_addr(item->data());
      enh_layout_hook(ctx, kAddItem);
    }
  };
  run_site<kTargetCursor>({0, 0});
  // The margin is (684 - 640) / 2 = 22. The item at 0 goes to -22, and the one at 400, on the
  // other side of the centre at 320, goes to 422.
  EXPECT_FLOAT_EQ(left[0x28 / 4], -22) << "the left half moves left";
  EXPECT_FLOAT_EQ(right[0x28 / 4], 422);
  EXPECT_EQ(enh_layout_scopes().target_cursor, 0);
  // Outside every scope the items stay.
  right[0x28 / 4] = 400;
  // The run above clobbered x1, so the item's address is loaded again. With the scope closed the
  // same call must leave it at 400.
  ctx()->x[1] = guest_addr(right.data());
  enh_layout_hook(ctx(), kAddItem);
  EXPECT_FLOAT_EQ(right[0x28 / 4], 400);
}

// A menu item's rectangle floats at +0x28.
struct Item {
  uint64_t first_word = 0x51;
  int32_t id = 7;
  // The two fields above take 8 + 4 = 12 bytes, so this padding puts x at exactly 0x28, where the
  // hook looks for the rectangle.
  uint8_t pad[0x28 - 12] = {};
  float x, y, w, h;
  uint8_t rest[0x80] = {};
  Item(float x_, float y_, float w_, float h_) : x(x_), y(y_), w(w_), h(h_) {}
};

TEST_F(EnhLayoutTest, BattleSetUpIsScene4AndItsItemsFollowTheYMargin) {
  canvas(0, 512);  // y margin 64
  Item item(100, 300, 80, 40);
  bool in_battle = false;
  int scene = -1;
  // The flag and the scene are read while the set-up runs, since the hook lowers them again when
  // it returns. The item is added in there too, for the scope to apply.
  stand_ins_.bodies[kBattleSceneInit] = [&](GuestContext* ctx) {
    in_battle = g_wide.in_battle_init;
    scene = enh_current_scene();
    ctx->x[1] = guest_addr(&item);
    enh_layout_hook(ctx, kAddItem);
  };
  run_site<kBattleSceneInit>({0});
  EXPECT_TRUE(in_battle);
  EXPECT_EQ(scene, 4);
  EXPECT_FALSE(g_wide.in_battle_init) << "lowered after the set-up";
  // 300 + 64 = 364: the item keeps its distance from the lower edge of the taller canvas.
  EXPECT_FLOAT_EQ(item.y, 364);
  EXPECT_FLOAT_EQ(item.x, 100) << "x margin 0";
  EXPECT_EQ(enh_layout_scopes().battle_setup, 0);
}

TEST_F(EnhLayoutTest, FieldSetUpStretchesFullScreenItemsAndLiftsTopOnes) {
  canvas(896, 512);  // m = M = 128, y margin 64
  Item full(0, 0, 640, 384), top(100, 10, 50, 40), low(100, 200, 50, 40);
  stand_ins_.bodies[kFieldSceneInit] = [&](GuestContext* ctx) {
    for (Item* i : {&full, &top, &low}) {
      ctx->x[1] = guest_addr(i);
      enh_layout_hook(ctx, kAddItem);
    }
  };
  run_site<kFieldSceneInit>({0});
  // The full-screen item is stretched in x alone, from -128 and 640 + 2 x 128 = 896 wide. Its y
  // stays 0 in spite of the y margin.
  EXPECT_FLOAT_EQ(full.x, -128);
  EXPECT_FLOAT_EQ(full.w, 896);
  EXPECT_FLOAT_EQ(full.y, 0);
  EXPECT_FLOAT_EQ(top.y, -54);
  // Both small items move right by 128 although they sit in the left half, unlike items under the
  // target cursor. The one near the top also goes up, 10 - 64 = -54.
  EXPECT_FLOAT_EQ(top.x, 228);
  EXPECT_FLOAT_EQ(low.y, 200);
  EXPECT_FLOAT_EQ(low.x, 228);
  // Recorded: the next margins move them again.
  int recorded = 0;
  // An entry with the item address 0 is free, so counting the others gives the number of items
  // recorded.
  for (const WideResyncItem& e : g_wide.items) recorded += e.item != 0;
  EXPECT_EQ(recorded, 3);
}

TEST_F(EnhLayoutTest, WidgetsDrawBackUnderTheBattleTranslate) {
  run_site<kWidgetDraw>({0, self()});
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().mv[13], 0) << "no translate: the game draws";
  // The widget has to be drawn with the opposite offset, -30, which cancels the battle's own
  // translate.
  g_wide.battle_translate = 30;
  run_site<kWidgetDraw>({0, self()});
  g_wide.battle_translate = 0;
  ASSERT_EQ(runs_of(kWidgetDraw), 2);
  EXPECT_FLOAT_EQ(stand_ins_.runs.back().mv[13], -30);
  EXPECT_EQ(g().stack_depth, 0);
}

TEST_F(EnhLayoutTest, FieldViewTakesTheCanvasFromTheGamesSurface) {
  // The hook follows two pointers to the size: x1 leads to the graphics words, and the second of
  // these leads to the width and height.
  int32_t size[2] = {1920, 1080};
  uint64_t graphics[2] = {0, guest_addr(size)};
  ctx()->x[0] = 0;
  ctx()->x[1] = guest_addr(graphics);
  g_wide.aspect = 16.0f / 9.0f;
  EXPECT_EQ(enh_layout_hook(ctx(), 0x3b0328), 0);
  // With the aspect given, the width is 384 x 16 / 9 = 682.7, evened up to 684.
  EXPECT_EQ(g_wide.canvas_width, 684);
  EXPECT_EQ(g_wide.field_canvas_height, 0);
  // A negative aspect takes the shape from the surface. 1280 x 1024 is narrower than 640 x 384, so
  // the canvas grows in height: 640 x 1024 / 1280 = 512.
  g_wide.aspect = -1;
  size[0] = 1280;
  size[1] = 1024;
  enh_layout_hook(ctx(), 0x3b0328);
  EXPECT_EQ(g_wide.canvas_width, 0);
  EXPECT_EQ(g_wide.field_canvas_height, 512);
  graphics[1] = 0;
  // An old canvas is put in place first, so that the 0 expected below shows it was dropped and not
  // merely absent.
  canvas(684);
  enh_layout_hook(ctx(), 0x3b0328);
  EXPECT_EQ(g_wide.canvas_width, 0) << "no surface size";
}

// Each scope site wraps its own function: the member info drawn inside the
// main menu runs inside its own scope too (its call comes back with the
// caller's x30, as the wrapper keeps it).
TEST_F(EnhLayoutTest, NestedMenuScopesEachWrapTheirFunction) {
  uint64_t back = 0;
  stand_ins_.bodies[kMainMenu] = [&back, this](GuestContext* ctx) {
    ctx->x[30] = image().addr(0x409f00);
    stand_in<kMemberInfo>(ctx, 0);
    back = ctx->x[30];
  };
  run_site<kMainMenu>({0, self()});
  EXPECT_EQ(runs_of(kMainMenu), 1);
  EXPECT_EQ(runs_of(kMemberInfo), 1);
  EXPECT_EQ(back, image().addr(0x409f00));
}

// With the controller look on: battle windows are drawn by the hook with
// the no-widen word raised, and the target cursor's items follow only the
// y margin (the battle-menu scope).
TEST_F(EnhLayoutTest, WithTheLookBattleWindowsAndTargetItems) {
  testing::internal::CaptureStderr();
  // This turns the look on, as the check of ctrlui_active confirms. The capture around it keeps
  // its messages out of the test's output.
  ctrlui_settings_apply(2, 0);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(ctrlui_active(), 1);
  canvas(896, 512);  // m = M = 128, y margin 64
  int32_t seen_flag = -1;
  stand_ins_.bodies[kWindow] = [&seen_flag](GuestContext* ctx) { seen_flag = ctrlui_no_widen; };
  stand_ins_.bodies[kBattleDraw] = [this](GuestContext*) { run_site<kWindow>({game(), self(), 500, 10, 140, 50}); };
  run_site<kBattleDraw>({0});
  // Its start value was -1, so 1 means the window was drawn, and with the word raised.
  EXPECT_EQ(seen_flag, 1);
  ASSERT_EQ(runs_of(kWindow), 1);
  EXPECT_EQ(stand_ins_.runs.back().site, kWindow);
  // The window ends at 500 + 140 = 640 and so touches the right edge: 140 + 128 = 268.
  EXPECT_EQ(static_cast<int32_t>(stand_ins_.runs.back().x[4]), 268) << "grown by m";
  EXPECT_EQ(ctrlui_no_widen, 0);
  Item item(10, 100, 100, 40);
  stand_ins_.bodies[kTargetCursor] = [&item](GuestContext* ctx) {
    ctx->x[1] = guest_addr(&item);
    enh_layout_hook(ctx, kAddItem);
  };
  run_site<kTargetCursor>({0, 0});
  // The y margin moves the item down, 100 + 64 = 164, while its x stays at 10 although the canvas
  // has an x margin of 128.
  EXPECT_FLOAT_EQ(item.y, 164);
  EXPECT_FLOAT_EQ(item.x, 10);
  testing::internal::CaptureStderr();
  ctrlui_settings_apply(0, 0);
  testing::internal::GetCapturedStderr();
}

TEST_F(EnhLayoutTest, FixedViewportKeptUnwidenedAndSkippedWidened) {
  // No widening factor is set yet, so the hook asks for the viewport to be kept and lets the game
  // draw.
  EXPECT_EQ(enh_layout_hook(ctx(), 0x370d70), 0);
  EXPECT_TRUE(gl_keep_viewport());
  EXPECT_FALSE(gl_skip_game_draws());
  gl_layout_reset_frame();
  // The frame reset has cleared the first request. With a factor of 684 / 640 the same site has to
  // choose the other way, skipping the game's draws and not keeping the viewport.
  gl_set_frame_widen_x(684 / 640.0f);
  enh_layout_hook(ctx(), 0x370d70);
  EXPECT_TRUE(gl_skip_game_draws());
  EXPECT_FALSE(gl_keep_viewport());
}

}  // namespace

// The controller look's dispatcher on the menu fixture: the registers and
// fields each group of points leaves, the game calls it makes (their
// drawing in the frame lists, the widgets they add, the matrix stack), the
// flips on a binding whose game calls are recorded, and the order of its
// steps with the look off and on.
#include "enhance/ctrlui_hook.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "enhance/ctrlui_band.h"
#include "enhance/ctrlui_flags.h"
#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/padui_prompt.h"
#include "enhance/padui_prompts.h"
#include "enhance/ui11.h"
#include "enhance/wide_state.h"
#include "game/core/draw/windows.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "render/gl_context.h"
#include "render/presentation.h"
#include "runtime/hook_switches.h"
#include "support/menu_fixture.h"

namespace {

// The low word of -2000: 0x100000000 - 0x7d0 = 0xfffff830.
constexpr uint32_t kHide = 0xfffff830u;

// The look, band, wide and dispatcher states are globals that outlive a test, so both SetUp and
// TearDown reset them. A test starts with the look on, outside battle and with a zeroed 512-byte
// block that stands for a list control.
class CtrlUiHookTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    reset();
    // The first argument selects the mode: 2 keeps the look on, 1 is automatic and leaves it
    // inactive in these tests, and 0 turns the whole hook switch off. It has to follow reset,
    // which clears the look's state.
    ctrlui_settings_apply(2, 0);  // the look on
    gc()->scene = 3;
    list_.assign(0x200, 0);
  }
  void TearDown() override {
    // Environment variables belong to the process, so one left set would reach the tests that run
    // later.
    unsetenv("TRX_FLIP_LOG");
    unsetenv("TRX_PARTY_K");
    reset();
    MenuTest::TearDown();
  }
  static void reset() {
    enh_wide_reset_for_tests();
    ctrlui_hook_reset_120_for_tests();
    ctrlui_band_reset_for_tests();
    ui11_reset_for_tests();
    ctrlui_reset_for_tests();
  }
  // The wide margins m (within the 16:9 limit of my) and my.
  static void margin(int m, int my = 0) {
    // With m 44 and my 14 the canvas is 728 by 412 units; 0 stands for no widening. The margins
    // are read back because the wide code may limit them. A failed ASSERT here only leaves this
    // helper, and the calling test goes on.
    g_wide.canvas_width = m > 0 ? 640 + 2 * m : 0;
    g_wide.canvas_width_exact = float(g_wide.canvas_width);
    g_wide.canvas_height = my > 0 ? float(384 + 2 * my) : 0.0f;
    ASSERT_EQ(enh_wide_margin_x(), m);
    ASSERT_EQ(enh_wide_margin_y(), my);
  }
  // Calls the dispatcher directly, without an installed hook, so a point runs here even when the
  // hook switch is off.
  void site(uint64_t pc) { ctrlui_hook(ctx(), pc); }
  static uint64_t w32(long v) { return static_cast<uint32_t>(v); }
  // Most points write 32-bit registers, so the tests compare the low half and read ctx()->x where
  // the upper half matters.
  uint32_t w(int n) { return static_cast<uint32_t>(ctx()->x[n]); }
  // The word at sp is the first stack argument, the one after x0 to x7, which the rules call slot
  // 8.
  uint32_t stack_word() { return guest_read<uint32_t>(ctx()->sp); }
  float s(int n) { return guest_float(ctx(), n); }
  void battle() { gc()->scene = 4; }
  uint64_t gcw(uint32_t offset) { return game() + offset; }
  uint64_t list_addr() { return guest_addr(list_.data()); }
  // A snapshot of every register and the stack word.
  struct Regs {
    uint64_t x[31];
    uint64_t sp;
    GuestVReg v[32];
  };
  Regs regs() {
    Regs r{};
    std::memcpy(r.x, ctx()->x, sizeof r.x);
    r.sp = ctx()->sp;
    std::memcpy(r.v, ctx()->v, sizeof r.v);
    return r;
  }
  // Gives each register a value of its own (x3 is 0x1033, v3 holds 3.5), so a lost or swapped
  // register shows up. Registers that a point uses as pointers must be set after this call.
  void fill_registers() {
    for (int n = 0; n < 31; ++n) ctx()->x[n] = 0x1000 + 17 * n;
    for (int n = 0; n < 32; ++n) guest_set_float(ctx(), n, 0.5f + n);
  }
  // The list names only the x registers that may differ; their new values are left to the caller.
  // sp has to be equal, and the v registers are compared byte for byte, so a change in an unused
  // lane fails too.
  void expect_registers(const Regs& before, std::initializer_list<int> changed) {
    const Regs now = regs();
    for (int n = 0; n < 31; ++n) {
      if (std::find(changed.begin(), changed.end(), n) != changed.end()) continue;
      EXPECT_EQ(now.x[n], before.x[n]) << "x" << n;
    }
    EXPECT_EQ(now.sp, before.sp);
    EXPECT_EQ(std::memcmp(now.v, before.v, sizeof now.v), 0) << "v0..v31";
  }
  std::vector<uint8_t> list_;
};

// ---- Window colours --------------------------------------------------------

TEST_F(CtrlUiHookTest, WindowColoursFromTheColourSetting) {
  struct Case {
    const char* name;
    uint64_t pc;
    int32_t colour;
    uint32_t alpha_in;
    uint32_t x5, x6, x7, stack;
  };
  // The setting packs five bits per channel with red highest, and a full channel of 31 becomes 255
  // in the colour word.
  const int32_t white = 31 << 10 | 31 << 5 | 31;
  const int32_t red = 31 << 10;
  // Percentages are cut, not rounded: 255 * 55 / 100 = 140.25 gives 0x8c, 30 % gives 76 = 0x4c, 14
  // % gives 35 = 0x23 and 26 % gives 66 = 0x42. The window body runs from x5 and x6 to x7 and the
  // stack word, while the menu background alternates between its two shades. Only the low byte of
  // the incoming alpha counts there, so 0x1c8 ends in c8.
  const Case cases[] = {
      {"body at 200: opaque", 0x3e1a8c, white, 200, 0xffffffff, 0xffffffff, 0x8c8c8cff, 0x8c8c8cff},
      {"body at 40 keeps 40", 0x3e1a8c, white, 40, 0xffffff28, 0xffffff28, 0x8c8c8c28, 0x8c8c8c28},
      {"second fill 55/30", 0x3e1ac0, white, 255, 0x8c8c8cff, 0x8c8c8cff, 0x4c4c4cff, 0x4c4c4cff},
      {"red body", 0x3e1a8c, red, 10, 0xff00000a, 0xff00000a, 0x8c00000a, 0x8c00000a},
      {"menu bg 14/26", 0x3ea19c, white, 0x1c8, 0x232323c8, 0x424242c8, 0x232323c8, 0x424242c8},
      {"menu bg 26/14", 0x3ea1c4, white, 0x80, 0x42424280, 0x23232380, 0x42424280, 0x23232380},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctrlui_window_color_set(c.colour);
    ctx()->x[5] = c.alpha_in;
    // The 7s are markers: a colour the point failed to write would still read 7.
    ctx()->x[6] = ctx()->x[7] = 7;
    guest_write<uint64_t>(ctx()->sp, 7);
    site(c.pc);
    EXPECT_EQ(w(5), c.x5);
    EXPECT_EQ(w(6), c.x6);
    EXPECT_EQ(w(7), c.x7);
    EXPECT_EQ(stack_word(), c.stack);
  }
  ctrlui_settings_apply(0, 0);
  ctx()->x[5] = 200;
  site(0x3e1a8c);
  EXPECT_EQ(w(5), 200u) << "look off: the game's colours";
}

// Through the game's own DrawWindow and its two sites: the window body's
// fills carry the colour at 100 % down to 55 % and 55 % down to 30 %.
TEST_F(CtrlUiHookTest, TheGamesWindowBodyInTheWindowColour) {
  // Here the hook is installed, so the game's own DrawWindow reaches the points and not the site
  // helper.
  guest_hook_install(GuestHook::kCtrlUi, ctrlui_hook);
  ctrlui_window_color_set(31 << 10);  // red
  const Frame frame = drawn([&] { call(GameClass_DrawWindow, {game(), self(), 100, 100, 200, 80, 255}); });
  int full = 0, mid = 0, low = 0;
  for (const FrameVertex& v : frame.vertices) {
    const long r = std::lround(v.col[0] * 255), g = std::lround(v.col[1] * 255), b = std::lround(v.col[2] * 255);
    // With pure red set, the body's vertices have no green or blue. The filter drops the vertices
    // of other parts that have some.
    if (g != 0 || b != 0) continue;
    // 255, 140 and 76 are the red channel at 100, 55 and 30 %. The test asks only that each
    // occurs, because the number of vertices depends on how the fills are batched.
    full += r == 255 ? 1 : 0;
    mid += r == 140 ? 1 : 0;
    low += r == 76 ? 1 : 0;
  }
  EXPECT_GT(full, 0) << "the top at 100 %";
  EXPECT_GT(mid, 0) << "55 %";
  EXPECT_GT(low, 0) << "the bottom at 30 %";
  ctrlui_settings_apply(0, 0);
  const Frame plain = drawn([&] { call(GameClass_DrawWindow, {game(), self(), 100, 100, 200, 80, 255}); });
  ASSERT_FALSE(plain.vertices.empty());
  for (const FrameVertex& v : plain.vertices)
    EXPECT_FALSE(std::lround(v.col[0] * 255) == 255 && v.col[1] == 0.0f && v.col[2] == 0.0f) << "the game's colours";
}

// ---- The battle's top message and band ------------------------------------

TEST_F(CtrlUiHookTest, TopMessageWindowFitsItsText) {
  // The message is stored inside the game object, so the tests write it straight to its offset,
  // with the icon word beside it.
  char* text = reinterpret_cast<char*>(game_.data() + 0x4c9ed);
  const auto run = [&](const char* t, int32_t icon) {
    std::strcpy(text, t);
    guest_write<int32_t>(gcw(0x4caf4), icon);
    // Markers for the window's x, y and width: if they come back unchanged, the point left the
    // game's window alone.
    ctx()->x[2] = 11, ctx()->x[3] = 12, ctx()->x[4] = 13;
    site(0x3873b0);
  };
  run("", 0);
  EXPECT_EQ(w(2), 11u) << "width 0: the game's own window";
  EXPECT_EQ(w(4), 13u);
  run("Potion", 0);
  const int32_t width = enh_text_width(guest_addr(text));
  ASSERT_GT(width, 0);
  // The content is at least 96 wide, with 64 added around it, and the window is centred on 320.
  // The icon alone is 22, so the width becomes 96 + 64 = 160 and x would be 320 - 80 = 240.
  const int32_t expect = std::max(width, 96) + 64;
  EXPECT_EQ(static_cast<int32_t>(w(4)), expect);
  EXPECT_EQ(static_cast<int32_t>(w(2)), 320 - expect / 2);
  EXPECT_EQ(w(3), 4u);
  run("", 1);
  EXPECT_EQ(w(4), 96u + 64u) << "the icon alone (22) is widened to 96";
  // A text wider than the game measures (its width reads 0) keeps the
  // game's window.
  std::string wide(120, 'W');
  // The measured width of 0 takes the same path as an empty message, so x4 keeps its marker 13.
  run(wide.c_str(), 0);
  ASSERT_EQ(enh_text_width(guest_addr(text)), 0);
  EXPECT_EQ(w(4), 13u);
}

TEST_F(CtrlUiHookTest, BandMenuWindowAndEnemyWindowAtTheMargins) {
  // m 0 gives the plain layout and m 44 the widened one: the band menu then starts at 4 - 44 =
  // -40, is 624 + 88 = 712 wide and lies 14 lower.
  for (int m : {0, 44}) {
    SCOPED_TRACE(m);
    const int my = m == 0 ? 0 : 14;
    margin(m, my);
    // Cleared by hand so that the check below proves this point sets the word again.
    ctrlui_no_widen = 0;
    site(0x38886c);
    EXPECT_EQ(static_cast<int32_t>(w(2)), 4 - m);
    EXPECT_EQ(static_cast<int32_t>(w(3)), 255 + my);
    EXPECT_EQ(static_cast<int32_t>(w(4)), 624 + 2 * m);
    EXPECT_EQ(w(5), 109u);
    EXPECT_EQ(ctrlui_no_widen, 1);
    const int wb = ctrlui_band_width(m);
    site(0x38869c);
    EXPECT_EQ(static_cast<int32_t>(w(2)), 132 - m);
    // The enemy window takes what the band leaves over. At m 0 the band is 396 wide, so 492 - 396
    // = 96 remains and the window spans 132 to 228.
    EXPECT_EQ(static_cast<int32_t>(w(4)), 2 * m - wb + 492);
    site(0x3886a0);
    // The word is shared with the layout hooks, so the point after the window has to clear it or
    // it would also hold for what is drawn next.
    EXPECT_EQ(ctrlui_no_widen, 0);
    // The enemy's name: DrawString's x (x3) and y (x4); its text in x2 kept.
    ctx()->x[2] = 0x1234;
    ctx()->x[4] = 280;
    site(0x388700);
    EXPECT_EQ(ctx()->x[2], 0x1234u);
    EXPECT_EQ(static_cast<int32_t>(w(3)), 132 - m + 6);
    EXPECT_EQ(w(4), 260u);
    // At this point x2 is the text's x and x3 its y, one register earlier than for the name. The
    // value ends 8 inside the window's right edge, and like the name it moves up by 20.
    ctx()->x[3] = 300;
    site(0x388724);
    EXPECT_EQ(static_cast<int32_t>(w(2)), 132 - m + 2 * m - wb + 492 - 8);
    EXPECT_EQ(w(3), 280u);
  }
  margin(0);
}

// ---- Shifts: the matrix stack as found --------------------------------------

TEST_F(CtrlUiHookTest, SkillInfoAndParamShiftsLeaveTheMatrixDepthAsFound) {
  // The checks are relative to the depth found here, because the fixture may already have levels
  // on the stack.
  const int32_t depth = gl_context.modelview.depth;
  // x1 has to hold the graphics object when a shift opens.
  ctx()->x[1] = self();
  site(0x385580);
  EXPECT_EQ(gl_context.modelview.depth, depth + 1);
  // Entries 12 and 13 of the column-major matrix are the x and y translation. Subtracting the
  // level below leaves just what this point added.
  EXPECT_FLOAT_EQ(gl_context.modelview.entry[depth + 1][13] - gl_context.modelview.entry[depth][13], -77.0f);
  EXPECT_EQ(ctrlui_no_widen, 1);
  // 80 becomes 30 only while the shift is open; the same input after the close stays 80.
  ctx()->x[5] = 80;
  site(0x387ec0);
  EXPECT_EQ(w(5), 30u);
  site(0x387ef8);
  EXPECT_EQ(w(3), kHide);
  site(0x387f30);
  EXPECT_EQ(w(4), 306u);
  site(0x385584);
  EXPECT_EQ(gl_context.modelview.depth, depth);
  EXPECT_EQ(ctrlui_no_widen, 0);
  // The state remembers whether a shift is open. Without that, a repeated close would pop a level
  // that belongs to the game.
  site(0x385584);
  EXPECT_EQ(gl_context.modelview.depth, depth) << "a second close pops nothing";
  ctx()->x[5] = 80;
  site(0x387ec0);
  EXPECT_EQ(w(5), 80u) << "the skill window keeps its height without the shift";

  // The target-mode param window: shifted by m + 628 - Wb, closed at its end.
  ctx()->x[1] = self();
  site(0x38778c);
  EXPECT_EQ(gl_context.modelview.depth, depth + 1);
  // At margin 0 the band is 396 wide, so the shift is 0 + 628 - 396 = 232.
  EXPECT_FLOAT_EQ(gl_context.modelview.entry[depth + 1][12] - gl_context.modelview.entry[depth][12], 232.0f);
  EXPECT_FLOAT_EQ(gl_context.modelview.entry[depth + 1][13] - gl_context.modelview.entry[depth][13], -20.0f);
  site(0x3877dc);
  EXPECT_EQ(w(2), 0u);
  EXPECT_EQ(w(4), 396u);
  site(0x387898);
  EXPECT_EQ(w(2), kHide);
  EXPECT_EQ(w(4), 390u);
  site(0x387bbc);
  EXPECT_EQ(gl_context.modelview.depth, depth);
  EXPECT_EQ(ctrlui_no_widen, 0);
  // The player's param window: by the band x, its window at 168.
  ctx()->x[1] = self();
  site(0x387f48);
  // 64 is the band's x. The window inside this shift is placed at 232 - 64 = 168, which brings it
  // back to 232 on screen, where the target-mode window stands.
  EXPECT_FLOAT_EQ(gl_context.modelview.entry[depth + 1][12] - gl_context.modelview.entry[depth][12], 64.0f);
  site(0x387ffc);
  EXPECT_EQ(w(2), 168u);
  ctx()->x[1] = 10;
  site(0x3884e4);
  // The texts and the icons of a member both move 76 to the right: 10 becomes 86 in the integer
  // register, and the icon's 5.0 becomes 81.0.
  EXPECT_EQ(w(1), 10u + 76u);
  guest_set_float(ctx(), 0, 5.0f);
  site(0x388368);
  EXPECT_FLOAT_EQ(s(0), 81.0f);
  // Turning the look off between the points still closes the shift.
  ctrlui_settings_apply(0, 0);
  site(0x388648);
  EXPECT_EQ(gl_context.modelview.depth, depth);
}

// ---- Party shift ---------------------------------------------------------

TEST_F(CtrlUiHookTest, PartyShiftFollowsTheLookAtItsPoints) {
  // Fixes the shift at 30 so that the sums can be written out: 0x64 + 30 = 0x82 and 0x50 + 30 =
  // 0x6e.
  setenv("TRX_PARTY_K", "30", 1);
  // The first point remembers the battler's record from x1, so x1 has to point at real memory.
  std::vector<uint8_t> record(0x800, 0);
  ctx()->x[1] = guest_addr(record.data());
  // The upper half is filled to show that the addition leaves it alone.
  ctx()->x[8] = 0xabcd000000000064ull;
  site(0x39b700);
  EXPECT_EQ(ctx()->x[8], 0xabcd000000000082ull) << "added to the low word";
  ctx()->x[9] = 0x50;
  site(0x3a3c24);
  EXPECT_EQ(ctx()->x[9], 0x6eu);
  ctx()->x[10] = 5;
  site(0x3a4fcc);
  EXPECT_EQ(ctx()->x[10], 35u);
  ctrlui_settings_apply(0, 0);
  ctrlui_settings_apply(1, 0);  // auto after a touch: inactive, the switch on
  ctx()->x[1] = guest_addr(record.data());
  ctx()->x[8] = 100;
  site(0x39b700);
  EXPECT_EQ(ctx()->x[8], 100u) << "the look off: no shift";
  ctx()->x[9] = 0x50;
  site(0x3a3c24);
  EXPECT_EQ(ctx()->x[9], 0x50u);
}

// ---- Save screen ---------------------------------------------------------

TEST_F(CtrlUiHookTest, SaveScreenRowsAndTheTwoAddedWidgets) {
  // Empties the fixture's own widgets so that every nonzero id found later was added by the save
  // points.
  for (MenuWidgetEntry& e : menu().widget) e = {};
  ctx()->x[5] = 60;
  site(0x3ecd50);
  EXPECT_EQ(ctrlui_save_layout_on(), 1);
  EXPECT_EQ(w(5), 44u);
  // With rows 44 high, the later rows move up by one, two and three row heights: 200 - 44 = 156,
  // 200 - 88 = 112 and 232 - 132 = 100.
  ctx()->x[3] = 200;
  site(0x3ecdb8);
  EXPECT_EQ(w(3), 156u);
  ctx()->x[3] = 200;
  site(0x3ece20);
  EXPECT_EQ(w(3), 112u);
  ctx()->x[0] = menu_addr();
  ctx()->x[2] = 24;
  ctx()->x[3] = 232;
  // This point also remembers the menu in x0 and the row's place, for the two rows that are added
  // at the next point.
  site(0x3ece88);
  EXPECT_EQ(w(3), 100u);
  EXPECT_EQ(w(5), 44u);
  // All registers are overwritten before the adding point runs, so the menu and the position it
  // uses can come only from the remembered state.
  fill_registers();
  const Regs before = regs();
  site(0x3ece8c);
  expect_registers(before, {});
  std::vector<std::array<int32_t, 6>> added;
  for (const MenuWidgetEntry& e : menu().widget)
    if (e.id != 0) added.push_back({e.id, e.x, e.y, e.w, e.h, e.param});
  ASSERT_EQ(added.size(), 2u);
  // The added rows continue below the last one at y 100: 100 + 44 = 144 and 144 + 44 = 188, with
  // the remembered x of 24.
  EXPECT_EQ(added[0], (std::array<int32_t, 6>{20004, 24, 144, 592, 44, 8}));
  EXPECT_EQ(added[1], (std::array<int32_t, 6>{20005, 24, 188, 592, 44, 8}));
  // The first pass cleared the pending mark, so a second pass must not add the same ids again.
  site(0x3ece8c);
  int count = 0;
  for (const MenuWidgetEntry& e : menu().widget) count += e.id != 0 ? 1 : 0;
  EXPECT_EQ(count, 2) << "nothing pending any more";
  // This point overwrites its register whatever it held, here 1, with the row height.
  ctx()->x[10] = 1;
  site(0x3eebb0);
  EXPECT_EQ(ctx()->x[10], 44u);

  // With the look off the flag follows it and the rows keep their heights.
  ctrlui_settings_apply(0, 0);
  ctx()->x[5] = 60;
  // The first row's point sets the layout flag from the look each time the screen is laid out, so
  // running it again is enough to drop the flag.
  site(0x3ecd50);
  EXPECT_EQ(ctrlui_save_layout_on(), 0);
  EXPECT_EQ(w(5), 60u);
  ctx()->x[4] = 9;
  site(0x3eec5c);
  EXPECT_EQ(w(4), 9u);
}

// ---- Hides and menu points ---------------------------------------------------

TEST_F(CtrlUiHookTest, HiddenPartsGoToMinus2000) {
  struct Case {
    uint64_t pc;
    int reg;
  };
  // The register is part of each case because the sites do not all keep the coordinate in the same
  // one: it is mainly x2, sometimes x1 or x3.
  const Case cases[] = {{0x3ae07c, 2}, {0x408164, 2}, {0x408238, 2}, {0x408874, 2}, {0x409354, 2}, {0x40bb5c, 2},
                        {0x40c1b4, 2}, {0x40c51c, 2}, {0x40d208, 2}, {0x40dda0, 2}, {0x4103e0, 2}, {0x4105a8, 2},
                        {0x405c4c, 2}, {0x407d88, 1}, {0x40a310, 3}, {0x40b640, 2}, {0x40ef58, 2}, {0x418ca8, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    ctx()->x[c.reg] = 77;
    site(c.pc);
    EXPECT_EQ(w(c.reg), kHide);
  }
  ctx()->x[1] = 45;
  ctx()->x[2] = 77;
  // This site is shared by several layout pieces, so the rule looks at the piece number in x1
  // before it moves anything.
  site(0x409f54);
  EXPECT_EQ(w(2), 77u) << "only layout piece 46";
  ctx()->x[1] = 46;
  site(0x409f54);
  EXPECT_EQ(w(2), kHide);
  guest_set_float(ctx(), 0, 3.0f);
  // Here the coordinate is a float in s0, and the next point writes s1 with -1000 and not -2000.
  site(0x418c74);
  EXPECT_FLOAT_EQ(s(0), -2000.0f);
  guest_set_float(ctx(), 1, 3.0f);
  site(0x3ea494);
  EXPECT_FLOAT_EQ(s(1), -1000.0f);

  // The look inactive (auto after a touch): none of them.
  ctrlui_settings_apply(1, 0);
  for (const Case& c : cases) {
    ctx()->x[c.reg] = 77;
    site(c.pc);
    EXPECT_EQ(w(c.reg), 77u) << c.pc;
  }
}

TEST_F(CtrlUiHookTest, MenuWordsAndCursorsAsTheGameStateSays) {
  // One block serves as the object for both x26 and x19. The rules read its word at 0x28 for the
  // id change, and the mode at 0x10 and the flag at 0x44 for the others.
  std::vector<uint8_t> words(0x100, 0);
  ctx()->x[26] = guest_addr(words.data());
  ctx()->x[21] = 424;
  site(0x3f84e0);
  EXPECT_EQ(ctx()->x[21], 425u);
  guest_write<int32_t>(guest_addr(words.data()) + 0x28, 1);
  ctx()->x[21] = 424;
  site(0x3f84e0);
  EXPECT_EQ(ctx()->x[21], 424u) << "a nonzero word keeps the id";
  ctx()->x[21] = 440;
  ctx()->x[6] = 100;
  // The job entry moves left by 65: 100 becomes 35.
  site(0x3f8824);
  EXPECT_EQ(w(6), 35u);
  ctx()->x[19] = guest_addr(words.data());
  for (int mode : {0, 1, 3, 6}) {
    guest_write<int32_t>(guest_addr(words.data()) + 0x10, mode);
    // The flag is put back to 0 for each mode, because modes 1 and 6 set it and nothing here
    // clears it.
    guest_write<int32_t>(guest_addr(words.data()) + 0x44, 0);
    site(0x400458);
    EXPECT_EQ(guest_read<int32_t>(guest_addr(words.data()) + 0x44), mode == 1 || mode == 6 ? 1 : 0) << mode;
  }
  // The battle's cursors while the battle menu is in mode 8.
  ctx()->x[1] = 9;
  // Before the menu flag and mode 8 are set the cursor keeps its x, which shows that the look
  // alone is not enough to hide it.
  site(0x3ac854);
  EXPECT_EQ(w(1), 9u);
  guest_write<uint8_t>(gcw(0x34460), 1);
  guest_write<int32_t>(gcw(0x34470), 8);
  for (uint64_t pc : {0x3ac854ull, 0x3ae9f0ull, 0x417278ull}) {
    ctx()->x[1] = 9;
    site(pc);
    EXPECT_EQ(w(1), kHide) << pc;
  }
  guest_write<int32_t>(gcw(0x344a0), 1);
  ctx()->x[1] = 9;
  site(0x40d36c);
  EXPECT_EQ(w(1), 9u) << "the magic cursor stays in target mode";
  // x1 still holds 9 from the check above, so only the target-mode word differs between the two
  // runs.
  guest_write<int32_t>(gcw(0x344a0), 0);
  site(0x40d36c);
  EXPECT_EQ(w(1), kHide);
}

TEST_F(CtrlUiHookTest, ShopTabsCentreThePairOfTexts) {
  std::vector<uint8_t> shop(0x700, 0);
  const char left[] = "Buy", right[] = "Sell";
  std::vector<char> texts(64, 0);
  std::memcpy(texts.data(), left, sizeof left);
  std::memcpy(texts.data() + 32, right, sizeof right);
  // The shop object holds pointers to the two tab texts, so the rule follows x8 to 0x640 and 0x648
  // and measures what they point at.
  guest_write<uint64_t>(guest_addr(shop.data()) + 0x640, guest_addr(texts.data()));
  guest_write<uint64_t>(guest_addr(shop.data()) + 0x648, guest_addr(texts.data() + 32));
  ctx()->x[8] = guest_addr(shop.data());
  const float a = static_cast<float>(enh_text_width(guest_addr(texts.data())));
  const float b = static_cast<float>(enh_text_width(guest_addr(texts.data() + 32)));
  ASSERT_GT(a, 0.0f);
  ASSERT_GT(b, 0.0f);
  // The distance between the two places is half of each width plus 56, and the pair is centred
  // near 232.5. For widths 30 and 40 the sum is 91 and the left place is -2.5 + 232.5 - 45.5 =
  // 184.5, which rounds to 185; the right one is 275.5, rounded to 276.
  const float sum = b / 2 + a / 2 + 56;
  const float l = (b - a) * -0.25f + 232.5f + 0.0f - sum / 2;
  ctx()->x[2] = 117;
  site(0x4081c0);
  EXPECT_EQ(static_cast<int32_t>(w(2)), static_cast<int32_t>(std::lround(l)));
  ctx()->x[2] = 348;
  // The right tab is computed afresh from the two texts, and the incoming 348 is not used.
  site(0x4082a4);
  EXPECT_EQ(static_cast<int32_t>(w(2)), static_cast<int32_t>(std::lround(l + sum)));
  ctx()->x[28] = 5;
  site(0x4082a8);
  EXPECT_EQ(ctx()->x[28], 0u);
  // An empty text: the game's place.
  texts[0] = '\0';
  ctx()->x[2] = 117;
  // Without a width for one text the pair cannot be centred, so the incoming 117 stays.
  site(0x4081c0);
  EXPECT_EQ(w(2), 117u);
}

TEST_F(CtrlUiHookTest, TouchRectanglesInBattle) {
  battle();
  margin(20);
  struct Case {
    float x, y, w, h;
    float s0, s2;
  };
  // A rectangle 640 wide that reaches the bottom, as 38 + 346 = 384 does, grows by 12; one that
  // ends at 338 does not, and neither does one 700 wide. The rectangle at (498, 274) is moved to x
  // -3000, while its neighbour at 497 shows that the match is exact.
  const Case cases[] = {
      {0, 0, 640, 384, 0, 652}, {0, 38, 640, 346, 0, 652},        {0, 38, 640, 300, 0, 640},
      {0, 0, 700, 384, 0, 700}, {498, 274, 142, 110, -3000, 142}, {497, 274, 142, 110, 497, 142},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.w << " " << c.h);
    // Reads x, y, w and h as an array that starts at x, so these four floats must stay first and
    // in this order in Case.
    for (int n = 0; n < 4; ++n) guest_set_float(ctx(), n, (&c.x)[n]);
    site(0x37f984);
    EXPECT_FLOAT_EQ(s(0), c.s0);
    EXPECT_FLOAT_EQ(s(2), c.s2);
  }
  margin(0);
  gc()->scene = 3;
  for (int n = 0; n < 4; ++n) guest_set_float(ctx(), n, (&cases[0].x)[n]);
  site(0x37f984);
  EXPECT_FLOAT_EQ(s(2), 640.0f) << "outside battle";
}

TEST_F(CtrlUiHookTest, CommandArrowsAndScrollBarPlaces) {
  margin(22, 6);
  std::vector<uint8_t> battle_obj(0x7000, 0), left(0x40, 0), right(0x40, 0);
  // The battle object holds pointers to the two arrow buttons, whose x and y are the floats at
  // 0x28 and 0x2c.
  guest_write<uint64_t>(guest_addr(battle_obj.data()) + 0x6e58, guest_addr(left.data()));
  guest_write<uint64_t>(guest_addr(battle_obj.data()) + 0x6e60, guest_addr(right.data()));
  ctx()->x[19] = guest_addr(battle_obj.data());
  site(0x3940c4);
  EXPECT_FLOAT_EQ(guest_read<float>(guest_addr(left.data()) + 0x28), -2000.0f);
  EXPECT_FLOAT_EQ(guest_read<float>(guest_addr(left.data()) + 0x2c), 234.0f) << "228 + my";
  EXPECT_FLOAT_EQ(guest_read<float>(guest_addr(right.data()) + 0x28), -2022.0f) << "-2000 - m";
  EXPECT_FLOAT_EQ(guest_read<float>(guest_addr(right.data()) + 0x2c), 228.0f);
  // The scroll bar: s1 from x22, s3 from x21 and the two halves.
  std::vector<uint8_t> a(16, 0), b(16, 0);
  guest_write<int16_t>(guest_addr(a.data()) + 8, 7);
  guest_write<int16_t>(guest_addr(b.data()) + 8, -3);
  // The upper half is all ones to show that only the low word, 0x28 = 40, is converted.
  ctx()->x[22] = 0xffffffff00000028ull;
  ctx()->x[21] = 100;
  ctx()->x[27] = guest_addr(a.data());
  ctx()->x[28] = guest_addr(b.data());
  site(0x3ea424);
  EXPECT_FLOAT_EQ(s(1), 40.0f) << "the low word";
  // x21 plus the two signed 16-bit halves: 100 + 7 - 3 = 104. The negative half shows that the
  // sign is kept.
  EXPECT_FLOAT_EQ(s(3), 104.0f);
  margin(0);
}

// ---- Gauge ---------------------------------------------------------------

TEST_F(CtrlUiHookTest, GaugeDrawsTenSegments) {
  struct Case {
    int32_t max, value;
    int lit;
  };
  // A maximum of 0 lights nothing and must not be divided by, 5 of 10 lights five segments, and 9
  // of 4 is held at ten.
  for (const Case& c : {Case{0, 5, 0}, Case{10, 5, 5}, Case{4, 9, 10}}) {
    SCOPED_TRACE(c.max);
    std::vector<uint8_t> bar(0x100, 0);
    guest_write<float>(guest_addr(bar.data()) + 0x30, 104.0f);
    guest_write<int32_t>(guest_addr(bar.data()) + 0xa4, c.max);
    guest_write<int32_t>(guest_addr(bar.data()) + 0xa8, c.value);
    fill_registers();
    ctx()->x[0] = self();
    ctx()->x[4] = 6;
    ctx()->x[20] = guest_addr(bar.data());
    const Regs before = regs();
    gl_frame_clear_lists();
    site(0x418c38);
    // The ten fills use x1 to x7 for their own arguments, so this checks that the rule puts them
    // back. Just x1 may differ, because it is left at -2000.
    expect_registers(before, {1});
    EXPECT_EQ(w(1), kHide);
    // On this binding gauge_keeps_slot8 is false, so the stack word holds a fill colour afterwards
    // and not what it held before.
    EXPECT_EQ(stack_word(), 0xffffffffu);
    // Ten rectangles of 4 vertices (or 6 as triangles): count by colour.
    int dark = 0, bright = 0;
    for (const FrameVertex& v : gl_frame.vertices) {
      // An unlit segment is recognised by its red and blue channels, and every other vertex counts
      // as lit.
      const bool is_dark = std::lround(v.col[0] * 255) == 0x2c && std::lround(v.col[2] * 255) == 0x3c;
      dark += is_dark ? 1 : 0;
      bright += is_dark ? 0 : 1;
    }
    ASSERT_GT(dark + bright, 0);
    // Vertices per segment. Dividing the total by ten lets the check hold for either way a
    // rectangle may be stored.
    const int per = (dark + bright) / 10;
    EXPECT_EQ(dark, per * (10 - c.lit));
    EXPECT_EQ(bright, per * c.lit);
  }
}

// ---- Title prompt ----------------------------------------------------------

TEST_F(CtrlUiHookTest, TitlePromptInEnglishAndFrench) {
  // The drawable fixes the scale used below: 720 / 384 = 1.875. The 640 units then cover 1200
  // pixels, which leaves a border of 40 on each side.
  gpu_presentation.drawable_w = 1280;
  gpu_presentation.drawable_h = 720;
  std::vector<char> text(64, 0);
  struct Case {
    const char* original;
    const char* first;
    bool second;
  };
  // The game's own prompt decides the wording. The French one has no words after the glyph.
  // English has to come first, because the log check below expects the one log line in that pass.
  const Case cases[] = {{"TOUCH TO START", "PRESS", true}, {"Touchez l'ecran", "Appuyez sur", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    std::strcpy(text.data(), c.original);
    fill_registers();
    ctx()->x[0] = game();
    ctx()->x[1] = guest_addr(text.data());
    const Regs before = regs();
    testing::internal::CaptureStderr();
    site(0x3dbd20);
    const std::string err = testing::internal::GetCapturedStderr();
    expect_registers(before, {3});
    EXPECT_EQ(w(3), kHide) << "the game's own prompt off screen";
    const int32_t font = 16;
    const float s = 1.875f;
    // The glyph's edge is rounded to whole pixels and turned back into game units: 1.875 * 16
    // gives 30 pixels, which is 16 units again.
    const float e = static_cast<float>(static_cast<int>(s * font + 0.5f)) / s;
    std::vector<char> word(32, 0);
    std::strcpy(word.data(), c.first);
    const int32_t w1 = enh_text_width(guest_addr(word.data()));
    // The buffer is used again for the second words, so the first width has to be measured before
    // this line.
    std::strcpy(word.data(), "TO START");
    const int32_t w2 = c.second ? enh_text_width(guest_addr(word.data())) : 0;
    // Integer divisions: 16 / 3 = 5 and 16 / 8 = 2, so the gap before the glyph is 3 and the gap
    // after it is 7, or 0 when no words follow.
    const int32_t d = font / 3 - font / 8, u = c.second ? font / 3 + font / 8 : 0;
    // Words, gaps and glyph are centred on 320 as one line. With widths 50 and 70 the line is 50 +
    // 3 + 16 + 7 + 70 = 146 long and starts at 247.
    const float x = 320.0f - (static_cast<float>(w1 + d) + e + static_cast<float>(u + w2)) / 2.0f;
    int rect[4] = {};
    // Taking the anchor also uses it up, so each check of a rectangle needs a run of the point
    // before it.
    ASSERT_TRUE(padui_prompt_anchor_take(1280, 720, rect));
    EXPECT_EQ(rect[0], static_cast<int>(std::lround((x + static_cast<float>(w1 + d)) * s + 40.0f)));
    // The words as drawString draws them at their places.
    const Frame got = synced([&] {
      ctx()->x[0] = game();
      ctx()->x[1] = guest_addr(text.data());
      site(0x3dbd20);
    });
    // The expected frame draws the same words through the game's drawString at the computed
    // places, so the comparison covers position, font and colour together.
    const Frame want = synced([&] {
      std::strcpy(word.data(), c.first);
      call(GameClass_drawString, {game(), guest_addr(word.data()), w32(std::lround(x)), 324});
      std::strcpy(word.data(), "TO START");
      if (c.second)
        call(GameClass_drawString, {game(), guest_addr(word.data()),
                                    w32(std::lround(x + static_cast<float>(w1 + d) + e + static_cast<float>(u))), 324});
    });
    EXPECT_FALSE(want.vertices.empty());
    expect_same(got, want);
    // Takes the anchor left by the second run above. The glyph is centred on y 332, so its top is
    // (332 - 8) * 1.875 = 607.5, rounded to 608, and its height is 30 pixels.
    padui_prompt_anchor_take(1280, 720, rect);
    EXPECT_EQ(rect[1], static_cast<int>(std::lround((332.0f - 8.0f) * s)));
    EXPECT_EQ(rect[3], static_cast<int>(std::lround(16 * s)));
    if (c.second) {
      EXPECT_NE(err.find("title prompt: original \"TOUCH TO START\", font 16, \"PRESS\""), std::string::npos) << err;
    } else {
      EXPECT_EQ(err.find("title prompt:"), std::string::npos) << "logged once: " << err;
    }
  }
  // A font size the game gives outside 1..64 is taken as 20.
  const float size = guest_ptr<KelFont>(g().font)->current_size;
  // With 20 in place of 90 the glyph's top is (332 - 10) * 1.875 = 603.75, so 604, and its height
  // is 37.5, so 38.
  guest_ptr<KelFont>(g().font)->current_size = 90.0f;
  std::strcpy(text.data(), "TOUCH");
  ctx()->x[0] = game();
  ctx()->x[1] = guest_addr(text.data());
  site(0x3dbd20);
  int rect[4] = {};
  ASSERT_TRUE(padui_prompt_anchor_take(1280, 720, rect));
  EXPECT_EQ(rect[1], static_cast<int>(std::lround((332.0f - 10.0f) * 1.875f)));
  EXPECT_EQ(rect[3], static_cast<int>(std::lround(20 * 1.875f)));
  // The font belongs to the fixture's graphics object, so its size is put back for whatever draws
  // next.
  guest_ptr<KelFont>(g().font)->current_size = size;
  // Without the game object nothing is drawn or anchored.
  ctx()->x[0] = 0;
  site(0x3dbd20);
  EXPECT_FALSE(padui_prompt_anchor_take(1280, 720, rect));
}

// ---- List control in battle ------------------------------------------------

TEST_F(CtrlUiHookTest, ListControlsPlacedInTheBandAndRestored) {
  battle();
  const uint64_t list = list_addr();
  // The record's x, y, width and height are the floats from 0x28 to 0x34, and 0xd4 holds the item
  // height that the placement looks at.
  guest_write<float>(list + 0x28, 300.0f);
  guest_write<float>(list + 0x2c, 50.0f);
  guest_write<float>(list + 0x30, 200.0f);
  guest_write<float>(list + 0x34, 176.0f);
  guest_write<float>(list + 0xd4, 44.0f);
  ctx()->x[0] = list;
  ctx()->x[1] = self();
  gl_frame_clear_lists();
  site(0x3f4980);
  EXPECT_EQ(ctrlui_window_slot(list), 0) << "an item height of 44 is placed";
  // The place from before is kept when the window is moved to 255, which is how the inactive look
  // can give back 50 below.
  EXPECT_FLOAT_EQ(guest_read<float>(list + 0x2c), 255.0f);
  EXPECT_TRUE(gl_frame.vertices.empty()) << "not the band window: no window of its own";
  ctrlui_settings_apply(1, 0);
  site(0x3f4980);
  EXPECT_EQ(ctrlui_window_slot(list), -1) << "the look off: restored";
  EXPECT_FLOAT_EQ(guest_read<float>(list + 0x2c), 50.0f);

  // The band window itself gets a window behind it, registers as found.
  ctrlui_settings_apply(2, 0);
  // Makes this list the band's own window. A list that was merely placed, as above, gets no window
  // drawn behind it.
  ctrlui_band_place_left(list);
  fill_registers();
  ctx()->x[0] = list;
  ctx()->x[1] = self();
  const Regs before = regs();
  gl_frame_clear_lists();
  site(0x3f4980);
  expect_registers(before, {});
  EXPECT_FALSE(gl_frame.vertices.empty()) << "DrawWindow behind the band";
  EXPECT_EQ(ctrlui_no_widen, 1);
  // The hand point finds its list in x20, not in x0. It ends the stretch in which the no-widen
  // word is set for the band window.
  ctx()->x[20] = list;
  site(0x3f4f8c);
  EXPECT_EQ(ctrlui_no_widen, 0) << "cleared at the band window's hand point";
  // The band's icons at its right edge.
  guest_set_float(ctx(), 0, 1.0f);
  ctx()->x[2] = 7;
  site(0x3f50b8);
  // The icon is put 16 inside the edge at 124, so at 108 whatever s0 held before.
  EXPECT_FLOAT_EQ(s(0), 124.0f - 16.0f);
  EXPECT_EQ(w(2), 13u);
}

// ---- Flips -------------------------------------------------------------------

struct FlipCalls {
  // The call table holds plain function pointers, which cannot carry captures, so the record, the
  // table and the list are static. SetUp has to clear them for each test.
  static inline std::vector<std::string> seen;
  static inline CtrlUiHookCalls calls;
  static inline uint64_t new_list = 0;
  static void init(uint64_t battle, int32_t group) {
    seen.push_back("InitTargetCursor " + std::to_string(group));
    (void)battle;
    // The game's own site in InitTargetCursor, with its list control.
    GuestContext* ctx = guest_current_context();
    const uint64_t x21 = ctx->x[21];
    ctx->x[21] = new_list;
    ctrlui_hook(ctx, 0x3971e8);
    ctx->x[21] = x21;
  }
  static void command(uint64_t) {
    seen.push_back("SetBtlPlayerCommand");
    // Enters the dispatcher at the game's own command point, so the rule meets its own bookkeeping
    // while its call is still running.
    ctrlui_hook(guest_current_context(), 0x394034);
  }
};

class CtrlUiFlipTest : public CtrlUiHookTest {
 protected:
  void SetUp() override {
    CtrlUiHookTest::SetUp();
    battle();
    // The state a rebuild needs: the battle menu flag, and target group 2, which is the number
    // seen later in the recorded call.
    guest_write<uint8_t>(gcw(0x4bb8d), 1);
    guest_write<int32_t>(gcw(0x4c9d4), 2);
    FlipCalls::seen.clear();
    // Starts from the real table and replaces only what would run game code or move the list.
    FlipCalls::calls = *ctrlui_hook_binding_120().calls;
    FlipCalls::calls.init_target_cursor = FlipCalls::init;
    FlipCalls::calls.set_player_command = FlipCalls::command;
    // Keep the band placement off the recorded lists.
    FlipCalls::calls.band_place_left = [](uint64_t) {};
    FlipCalls::calls.band_place_right = [](uint64_t) {};
    // The copy still points at g_ctrlui_hook, so points run through site() and flips run through
    // this binding share one state.
    binding_ = ctrlui_hook_binding_120();
    binding_.calls = &FlipCalls::calls;
    FlipCalls::new_list = list_addr();
  }
  void flip() { ctrlui_flip_lists_run(binding_, ctrlui_regs_120(ctx())); }
  CtrlUiHookBinding binding_{};
};

TEST_F(CtrlUiFlipTest, LookOffInBattleRebuildsTheCommandListOnce) {
  // last_active starts at -1, so the first pass only notes the current look; there is no earlier
  // one to compare with.
  flip();  // the first state seen
  EXPECT_TRUE(FlipCalls::seen.empty());
  ctrlui_settings_apply(1, 0);  // auto after touch: inactive
  setenv("TRX_FLIP_LOG", "1", 1);
  testing::internal::CaptureStderr();
  flip();
  // The second pass finds the same look as the first and no request left, so the list is built
  // once for each switch.
  flip();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(FlipCalls::seen, (std::vector<std::string>{"SetBtlPlayerCommand"}));
  EXPECT_NE(err.find("ctrlui flip: command list rebuilt (active 0)\n"), std::string::npos) << err;
}

TEST_F(CtrlUiFlipTest, TargetListKeepsItsRowAtAnEqualCount) {
  const uint64_t list = list_addr();
  guest_write<int32_t>(list + 0xc0, 3);
  guest_write<int32_t>(list + 0xf8, 2);
  ctx()->x[21] = list;
  site(0x3971e8);  // the game's own rebuild remembers the list
  // With target selection on, the flip rebuilds the target list and not the command list.
  guest_write<uint8_t>(gcw(0x4c9cc), 1);
  flip();
  // Asks for a rebuild directly, without changing the look.
  ctrlui_flip_flags_arm();
  guest_write<int32_t>(list + 0xf8, 2);
  // The rebuild puts the row to 0, as a fresh list; the flip puts it back.
  FlipCalls::calls.init_target_cursor = [](uint64_t b, int32_t g) {
    FlipCalls::init(b, g);
    guest_write<int32_t>(FlipCalls::new_list + 0xf8, 0);
  };
  flip();
  EXPECT_EQ(FlipCalls::seen, (std::vector<std::string>{"InitTargetCursor 2"}));
  EXPECT_EQ(guest_read<int32_t>(list + 0xf8), 2);
  // A count that changed keeps the rebuilt row.
  ctrlui_flip_flags_arm();
  FlipCalls::calls.init_target_cursor = [](uint64_t b, int32_t g) {
    FlipCalls::init(b, g);
    guest_write<int32_t>(FlipCalls::new_list + 0xf8, 0);
    guest_write<int32_t>(FlipCalls::new_list + 0xc0, 4);
  };
  flip();
  EXPECT_EQ(guest_read<int32_t>(list + 0xf8), 0);
}

TEST_F(CtrlUiFlipTest, TheGamesOwnRebuildCancelsAndOutsideBattleClears) {
  // Notes the current look first, so that only the armed requests could cause a rebuild later.
  flip();
  ctrlui_flip_flags_arm();
  std::vector<uint8_t> battle_obj(0x7000, 0);
  ctx()->x[19] = guest_addr(battle_obj.data());
  ctx()->x[21] = list_addr();
  // Each of the two points drops the request for its own list: this one the command list's, the
  // next one the target list's.
  site(0x394034);  // the game's SetBtlPlayerCommand: its own rebuild
  site(0x3971e8);
  flip();
  EXPECT_TRUE(FlipCalls::seen.empty());
  ctrlui_flip_flags_arm();
  guest_write<uint8_t>(gcw(0x4bb8d), 0);  // no battle menu
  flip();
  guest_write<uint8_t>(gcw(0x4bb8d), 1);
  // The menu is back, but the pass without it dropped the requests instead of keeping them, so a
  // new battle menu is not rebuilt by an old switch.
  flip();
  EXPECT_TRUE(FlipCalls::seen.empty()) << "the requests were cleared";
}

// ---- Steps ---------------------------------------------------------------

TEST_F(CtrlUiHookTest, TheSwitchAndTheInactiveLook) {
  ctrlui_settings_apply(0, 0);
  EXPECT_FALSE(guest_hook_switch_on(kHookSwitchCtrlUi)) << "controller_ui 0: no site calls the hook";
  ctrlui_settings_apply(1, 0);
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchCtrlUi));
  ASSERT_EQ(ctrlui_active(), 0);
  // Bookkeeping runs: the game's rebuild clears the command request and
  // the target control is remembered; the band placement does not.
  battle();
  // Sets the request by hand to see whether the point clears it.
  g_ctrlui.flip_command = 1;
  std::vector<uint8_t> battle_obj(0x7000, 0);
  // The same block serves as the command list at 0x6e50 and as the record in x21, so any placement
  // would show in its floats.
  guest_write<uint64_t>(guest_addr(battle_obj.data()) + 0x6e50, list_addr());
  ctx()->x[19] = guest_addr(battle_obj.data());
  ctx()->x[21] = list_addr();
  site(0x394034);
  EXPECT_EQ(g_ctrlui.flip_command, 0);
  EXPECT_EQ(ctrlui_window_slot(list_addr()), -1);
  EXPECT_FLOAT_EQ(guest_read<float>(list_addr() + 0x28), 0.0f) << "no band placement";
  // A point of step 5 changes nothing.
  ctx()->x[7] = 5;
  site(0x3e9d60);
  EXPECT_EQ(w(7), 5u);
  // With the look on both happen.
  ctrlui_settings_apply(2, 0);
  // The request has to be set again, since the pass with the look inactive has already cleared it.
  g_ctrlui.flip_command = 1;
  site(0x394034);
  EXPECT_EQ(g_ctrlui.flip_command, 0);
  EXPECT_FLOAT_EQ(guest_read<float>(list_addr() + 0x28), -2000.0f) << "the record in x21 off screen";
  EXPECT_FLOAT_EQ(guest_read<float>(list_addr() + 0x30), 100.0f);
  site(0x3e9d60);
  EXPECT_EQ(w(7), 0u);
}

TEST_F(CtrlUiHookTest, TitleAndPagePointsGoToTheirHandlerFirst) {
  // 0x3e0bbc belongs to the title handler: with no title laid out it
  // leaves x22's record alone, and this dispatcher adds nothing.
  std::vector<uint8_t> record(0x100, 0xaa);
  ctx()->x[22] = guest_addr(record.data());
  site(0x3e0bbc);
  EXPECT_EQ(record[0x74], 0xaa);
  // 0x405cb0 is left by that handler: the help legend point.
  ctx()->x[2] = 5;
  site(0x405cb0);
  EXPECT_EQ(w(2), 5u) << "no pad focus on the legend line";
}

}  // namespace

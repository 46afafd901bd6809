// The party and enemy windows: rows splitting the band, the gauge's colours
// and widths, the HP colours, the command-entering member's name, the timed
// and fixed status icons and their blinking, the disabling-status message,
// the enemy groups, and each hook site moving what follows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw_fixture.h"
#include "game/battle/battle_param_windows.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"

namespace {

constexpr uint32_t kWhite = 0xffffffffu;

class BattleParamWindowTest : public BattleDrawFixture {
 protected:
  void narrow() { call(BattleClass_DrawPlayerParamWindow, {bc(), self()}); }
  void wide() { call(BattleClass_DrawPlayerParamWindowTargetMode, {bc(), self()}); }
  // Draws with the controller look on, the sites recorded afresh.
  void with_sites(const std::function<void()>& draw) {
    clear_seen();
    guest_hook_switch_set(kHookSwitchCtrlUi, true);
    draw();
    guest_hook_switch_set(kHookSwitchCtrlUi, false);
  }
  static uint32_t g_colour(const Seen& s) { return s.colour; }
  static int32_t w(const Seen& s, int r) { return static_cast<int32_t>(s.x[static_cast<size_t>(r)]); }
  void colour(uint32_t c) { call(GameClass_SetColor, {game(), self(), c}); }
  void str(const std::string& s, int32_t x, int32_t y, int32_t anchor) {
    call(GameClass_DrawString, {game(), self(), text(s), word(x), word(y), word(anchor)});
  }
  void icon(int32_t n, float x, float y) {
    call(GameClass_DrawIcon, {game(), self(), word(n), 9, 0, 255, 0xffffff00u}, {x, y});
  }
  // A row's white HP 100, separator, maximum HP 200 and MP 30 at y.
  void row_numbers(int32_t hp_x, int32_t separator_x, int32_t max_x, int32_t mp_x, int32_t y) {
    colour(kWhite);
    str("100", hp_x, y, 12);
    colour(kWhite);
    str("/", separator_x, y, 9);
    str("200", max_x, y, 12);
    str("30", mp_x, y, 12);
  }
  BTLACT& b0() { return battle().act[0]; }
  void rate(BTLACT& b, size_t at, int32_t v) { guest_write<int32_t>(guest_addr(&b) + at, v); }
  void timer(BTLACT& b, int k, int32_t v) {
    guest_write<int32_t>(guest_addr(&b) + 432 + 4 * static_cast<size_t>(k), v);
  }
};

// Rows split the 105 units of the band by the party count (one row of 105,
// four of 26), in both windows; the battler entering a command gets the
// highlighted border.
TEST_F(BattleParamWindowTest, RowsSplitTheBand) {
  for (const int n : {1, 4}) {
    SCOPED_TRACE(n);
    party(n);
    const int32_t h = 105 / n;
    battle().menu_open = 1;
    battle().menu_battler = act_addr(n - 1);
    for (const bool is_wide : {false, true}) {
      with_sites([&] { is_wide ? wide() : narrow(); });
      const std::vector<Seen> rows = at(is_wide ? 0x387898 : 0x3880c4);
      const std::vector<Seen> hp = at(is_wide ? 0x387a64 : 0x38827c);
      ASSERT_EQ(rows.size(), static_cast<size_t>(n));
      ASSERT_EQ(hp.size(), static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(w(rows[i], 2), is_wide ? 2 : 170);
        EXPECT_EQ(w(rows[i], 3), 277 + i * h);
        EXPECT_EQ(w(rows[i], 4), is_wide ? 634 : 466);
        EXPECT_EQ(w(rows[i], 5), h);
        EXPECT_EQ(w(rows[i], 7), i == n - 1 ? 2 : 0) << "border style";
        EXPECT_EQ(w(hp[i], 3), is_wide ? 172 : 320);
        EXPECT_EQ(w(hp[i], 4), 280 + i * h);
        EXPECT_EQ(std::string(guest_ptr<const char>(hp[i].x[2])), std::to_string(100 + i));
      }
    }
  }
  party(0);
  with_sites([&] { narrow(); });
  EXPECT_TRUE(at(0x3880c4).empty()) << "no party, no rows";
  EXPECT_EQ(at(0x387ffc).size(), 1u) << "the window all the same";
}

// The gauge: its width the filled share of the inside (all of it while
// charging or ready), its colours by the rate and blue and yellow once full
// while the battler waits; the charge gauge over it.
TEST_F(BattleParamWindowTest, GaugeWidthsAndColours) {
  const struct {
    std::string what;
    int32_t atb_rate, count, wait;
    uint32_t status2;
    int32_t charge_count, charge_time;
    int32_t width;
    uint32_t back, front;
    int32_t charge;  // -1 none
  } cases[] = {
      {"normal rate, half", 16, 50, 100, 0, 0, 0, 25, 0xd0d0d0ffu, 0xf8f8f0ffu, -1},
      {"slowed", 8, 50, 100, 0, 0, 0, 25, 0x10a0a0ffu, 0x28f8f8ffu, -1},
      {"hastened", 24, 50, 100, 0, 0, 0, 25, 0xb41818ffu, 0xf83030ffu, -1},
      {"full, waiting for a command", 8, 100, 100, 0x80000, 0, 0, 50, 0x283090ffu, 0xf8e000ffu, -1},
      {"full, not waiting", 16, 120, 100, 0, 0, 0, 50, 0xd0d0d0ffu, 0xf8f8f0ffu, -1},
      {"no wait", 16, 50, 0, 0, 0, 0, 0, 0, 0, -1},
      {"charging", 16, 100, 100, 0x100000, 3, 10, 50, 0x283090ffu, 0xf8e000ffu, 15},
      {"charging, not yet full", 24, 10, 100, 0x100000, 30, 10, 50, 0xb41818ffu, 0xf83030ffu, 50},
      {"ready, no charge time", 16, 100, 100, 0x200000, 0, 0, 50, 0x283090ffu, 0xf8e000ffu, 50},
  };
  party(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    b0().atb_rate = c.atb_rate;
    b0().atb_count = c.count;
    b0().atb_wait = c.wait;
    b0().status[2] = c.status2;
    rate(b0(), 1040, c.charge_count);
    rate(b0(), 1044, c.charge_time);
    with_sites([&] { narrow(); });
    const std::vector<Seen> back = at(0x3884e4), front = at(0x388520);
    ASSERT_EQ(back.size(), c.width > 0 ? 1u : 0u);
    ASSERT_EQ(front.size(), back.size());
    if (c.width > 0) {
      // The inside cell lies 2 right and 1 down of the frame's, 50 x 6.
      EXPECT_EQ((std::vector<int32_t>{w(back[0], 1), w(back[0], 2), w(back[0], 3), w(back[0], 4)}),
                (std::vector<int32_t>{424, 285, c.width, 6}));
      EXPECT_EQ((std::vector<int32_t>{w(front[0], 1), w(front[0], 2), w(front[0], 3), w(front[0], 4)}),
                (std::vector<int32_t>{424, 286, c.width, 4}));
      EXPECT_EQ(g_colour(back[0]), c.back);
      EXPECT_EQ(g_colour(front[0]), c.front);
    }
    const std::vector<Seen> cb = at(0x3885bc), cf = at(0x388614);
    ASSERT_EQ(cb.size(), c.charge >= 0 ? 1u : 0u);
    ASSERT_EQ(cf.size(), cb.size());
    if (c.charge >= 0) {
      EXPECT_EQ(w(cb[0], 3), c.charge);
      EXPECT_EQ(w(cf[0], 4), 4);
      EXPECT_EQ(g_colour(cb[0]), 0x00f878ffu);
      EXPECT_EQ(g_colour(cf[0]), 0xf8f8f8ffu);
    }
  }
}

// HP in red for a dead battler, dead winning over the danger bit's orange;
// the separator and the other numbers white.
TEST_F(BattleParamWindowTest, HpColours) {
  const struct {
    uint32_t status0, status1, colour;
  } cases[] = {{0, 0, kWhite}, {0, 0x20000000u, 0xf26522ffu}, {0x80, 0, 0xff0000ffu}, {0x80, 0x20000000u, 0xff0000ffu}};
  party(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status0 + c.status1);
    battle().act[1].status[0] = c.status0;
    battle().act[1].status[1] = c.status1;
    for (const bool is_wide : {false, true}) {
      with_sites([&] { is_wide ? wide() : narrow(); });
      const std::vector<Seen> hp = at(is_wide ? 0x387a64 : 0x38827c);
      ASSERT_EQ(hp.size(), 2u);
      EXPECT_EQ(g_colour(hp[0]), kWhite);
      EXPECT_EQ(g_colour(hp[1]), c.colour);
      EXPECT_EQ(g_colour(at(is_wide ? 0x387a9c : 0x3882b4)[1]), kWhite);
    }
  }
}

// The party window of one member entering a command, call for call: the
// window, the highlighted row, the yellow name over its black shadow, the
// numbers, the separator, the gauge's frame and the two gauge rectangles.
TEST_F(BattleParamWindowTest, NarrowWindowAsItsDrawingCalls) {
  party(1);
  battle().menu_open = 1;
  battle().menu_battler = act_addr(0);
  auto expected = [&](int32_t shift) {
    return reference([&] {
      call(GameClass_DrawWindow, {game(), self(), word(168 + shift), 275, 472, 109, 160});
      call_stack(GameClass_DrawBorderWindow, {game(), self(), 170, 277, 466, 105, 160, 2}, {1, 0});
      colour(0x000000ffu);
      str("p0", 180, 280, 9);
      colour(0xf8f800ffu);
      str("p0", 179, 279, 9);
      row_numbers(320, 324, 376, 418, 280);
      icon(136, 422.0f, 284.0f);
      colour(0xd0d0d0ffu);
      call(GameClass_FillRect, {game(), 424, 285, 25, 6});
      colour(0xf8f8f0ffu);
      call(GameClass_FillRect, {game(), 424, 286, 25, 4});
    });
  };
  EXPECT_EQ(vertices([&] { narrow(); }), expected(0));
  // The window's site moves it; switched off, nothing moves.
  add_at(0x387ffc, 2, 12);
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  EXPECT_EQ(vertices([&] { narrow(); }), expected(12));
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_EQ(vertices([&] { narrow(); }), expected(0));
  clear_edits();
}

// The wide window of target selection: the wide row, the numbers at their
// columns, the timed icons from 278, the fixed status icons from 374 by the
// library's table and the disabling-status message at 504.
TEST_F(BattleParamWindowTest, WideWindowAsItsDrawingCalls) {
  image().write(kStatusIconTable,
                std::array<uint32_t, 14>{0x1000, 40, 0x2, 41, 0x1004, 42, 0, 43, 0x8, 44, 0x10, 45, 0x20, 46});
  party(1);
  b0().status[0] = 0x1004;
  rate(b0(), 320, 40);
  timer(b0(), 2, 500);
  EXPECT_EQ(vertices([&] { wide(); }), reference([&] {
              call(GameClass_DrawWindow, {game(), self(), 0, 275, 640, 109, 160});
              call_stack(GameClass_DrawBorderWindow, {game(), self(), 2, 277, 634, 105, 160, 0}, {1, 0});
              colour(kWhite);
              str("p0", 12, 280, 9);
              row_numbers(172, 176, 228, 270, 280);
              icon(112, 278.0f, 280.0f);
              icon(40, 374.0f, 280.0f);
              icon(42, 402.0f, 280.0f);
              colour(kWhite);
              call(GameClass_DrawString, {game(), self(), message(292), 504, 280, 9});
            }));
}

// Each timed-status slot's icon at its place, 14 apart; a timer below one
// time unit blinks with the battle's blink bit.
TEST_F(BattleParamWindowTest, TimedStatusIconsAndTheirBlink) {
  const struct {
    std::string what;
    std::function<void(BTLACT&)> set;
    int slot, icon;
    bool timed;
  } cases[] = {
      {"attack up", [this](BTLACT& b) { rate(b, 320, 40), timer(b, 2, 0); }, 0, 112, true},
      {"attack down", [this](BTLACT& b) { rate(b, 320, 20), timer(b, 2, 0); }, 0, 113, true},
      {"defence up", [this](BTLACT& b) { rate(b, 324, 40), timer(b, 3, 0); }, 1, 115, true},
      {"defence down", [this](BTLACT& b) { rate(b, 324, 20), timer(b, 3, 0); }, 1, 114, true},
      {"magic defence up", [this](BTLACT& b) { rate(b, 332, 33), timer(b, 4, 0); }, 2, 117, true},
      {"magic defence down", [this](BTLACT& b) { rate(b, 332, 31), timer(b, 4, 0); }, 2, 116, true},
      {"stop", [this](BTLACT& b) { b.status[1] = 0x2, b.atb_rate = 8, timer(b, 0, 0); }, 3, 119, true},
      {"slow", [this](BTLACT& b) { b.atb_rate = 8, timer(b, 1, 0); }, 3, 120, true},
      {"haste", [this](BTLACT& b) { b.atb_rate = 24, timer(b, 1, 0); }, 3, 118, true},
      {"status 1 bit 5", [this](BTLACT& b) { b.status[1] = 0x20, timer(b, 12, 0); }, 4, 121, true},
      {"regeneration, 3 ticks", [this](BTLACT& b) { b.status[1] = 0x80, timer(b, 7, 3); }, 5, 122, true},
      {"element shift", [this](BTLACT& b) { rate(b, 544, 1), rate(b, 548, 0x124); }, 6, 125, false},
  };
  party(1);
  for (const auto& c : cases) {
    for (const int32_t blink : {0, 1}) {
      SCOPED_TRACE(c.what + (blink != 0 ? ", blink on" : ", blink off"));
      party(1);
      c.set(b0());
      battle().frame_counter = blink;
      const Vertices got = vertices([&] {
        call(BattleClass_DrawPlayerMagicStatusIcon, {bc(), self(), act_addr(0), 478, 280});
      });
      if (c.timed && blink == 0) {
        EXPECT_TRUE(got.empty());
        continue;
      }
      EXPECT_EQ(got, reference([&] { icon(c.icon, 478.0f + 14.0f * static_cast<float>(c.slot), 280.0f); }));
    }
  }
  // Steady with at least one time unit left; the regeneration's ticks in
  // fours; stone hides slot 4; the language's own regeneration icon; no
  // element bit, no icon.
  party(1);
  rate(b0(), 320, 40), timer(b0(), 2, 100);
  b0().status[1] = 0x80, timer(b0(), 7, 4);
  EXPECT_EQ(vertices([&] {
              call(BattleClass_DrawPlayerMagicStatusIcon, {bc(), self(), act_addr(0), 478, 280});
            }),
            reference([&] {
              icon(112, 478.0f, 280.0f);
              icon(122, 548.0f, 280.0f);
            }));
  gc()->language = 2;
  b0().status[0] = 0x40, b0().status[1] = 0xa0;
  rate(b0(), 544, 1), rate(b0(), 548, 0x100);
  EXPECT_EQ(vertices([&] {
              call(BattleClass_DrawPlayerMagicStatusIcon, {bc(), self(), act_addr(0), 478, 280});
            }),
            reference([&] {
              icon(112, 478.0f, 280.0f);
              icon(180, 548.0f, 280.0f);
            }));
}

// The disabling-status message, first match winning.
TEST_F(BattleParamWindowTest, DisablingStatusMessage) {
  const struct {
    uint32_t s0, s1;
    int message;
  } cases[] = {{0x80 | 0x1000, 0x1, 287},
               {0x1000, 0x1, 295},
               {0x1000 | 0x800, 0, 292},
               {0x800 | 0x200, 0, 291},
               {0x200, 0, 289},
               {0x4000 | 0x400, 0, 294},
               {0x400, 0, 290},
               {0x100, 0x40, 288},
               {0, 0x40, 338},
               {0x40, 0x2, -1}};
  party(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    b0().status[0] = c.s0;
    b0().status[1] = c.s1;
    const Vertices got = vertices([&] {
      call(BattleClass_DrawPlayerErrorStatus2Msg, {bc(), self(), act_addr(0), 504, 280});
    });
    if (c.message < 0) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    EXPECT_EQ(got, reference([&] {
                colour(kWhite);
                call(GameClass_DrawString, {game(), self(), message(c.message), 504, 280, 9});
              }));
  }
}

// The enemy window: one row per kind, a count only beside a kind of two or
// more; defeated enemies leave their group.
TEST_F(BattleParamWindowTest, EnemyGroups) {
  enemy_kinds({"rat", "bat", "imp"});
  enemy(5, 0);
  enemy(6, 1);
  enemy(7, 1);
  enemy(8, 2);
  battle().act[8].status[0] = 0x80;
  auto draw = [&] { call(BattleClass_DrawEnemyParamWindow, {bc(), self()}); };
  EXPECT_EQ(vertices(draw), reference([&] {
              call(GameClass_DrawWindow, {game(), self(), 0, 275, 168, 109, 160});
              colour(kWhite);
              str("rat", 6, 280, 9);
              str("bat", 6, 301, 9);
              call(GameClass_DrawValueString, {game(), 2, 162, 301, 12});
            }));
  with_sites(draw);
  EXPECT_EQ(at(0x388700).size(), 2u);
  ASSERT_EQ(at(0x388724).size(), 1u);
  EXPECT_EQ(w(at(0x388724)[0], 1), 2);
  // The names' site moves them.
  add_at(0x388700, 4, 20);
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  EXPECT_EQ(vertices(draw), reference([&] {
              call(GameClass_DrawWindow, {game(), self(), 0, 275, 168, 109, 160});
              colour(kWhite);
              str("rat", 6, 300, 9);
              str("bat", 6, 321, 9);
              call(GameClass_DrawValueString, {game(), 2, 162, 301, 12});
            }));
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  clear_edits();
}

}  // namespace

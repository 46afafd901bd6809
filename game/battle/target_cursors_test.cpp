// The target cursor: its place over a battler's box (the 48 minimum width,
// the left bound, the sway by counter and id, the enemy shift, an enemy kept
// in place at its home), the mirrored layout, the battlers that get none,
// and its hook sites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw_fixture.h"
#include "game/battle/target_cursors.guest.h"
#include "game/core/draw/strings.guest.h"

namespace {

class TargetCursorTest : public BattleDrawFixture {
 protected:
  // Battler id on the fixture's object: box width w, drawn at (x, y), home
  // at (hx, hy).
  BTLACT& battler(int id, int32_t side, float w, float x, float y, float hx = 0.0f, float hy = 0.0f) {
    BTLACT& b = battle().act[id];
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.in_use = 1;
    b.id = id;
    b.side = side;
    b.object = guest_addr(&object_);
    object_.base_position = {hx, hy, 0.0f};
    object_.anime.image_rect = {0.0f, 0.0f, w, 16.0f};
    object_.anime.position = {x, y, 0.0f};
    return b;
  }
  void cursor_of(int32_t id, int32_t alpha) { call(BattleClass_DrawTargetCursor, {bc(), word(id), word(alpha)}); }
  Vertices hand(int32_t x, int32_t y, uint32_t flip, int32_t alpha) {
    return reference([&] { call(GameClass_DrawCursor, {game(), word(x), word(y), flip, word(alpha)}); });
  }
};

TEST_F(TargetCursorTest, PlaceOverTheBattler) {
  const struct {
    std::string what;
    int id;
    int32_t side;
    uint32_t status1;
    float w, x, y, hx, hy;
    int32_t counter;
    uint32_t flags;
    int32_t want_x, want_y;
    uint32_t flip;
  } cases[] = {
      {"narrow box widened to 48", 0, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 0, 0, 62, 188, 0},
      {"sway: (counter + id) / 4 = 1", 2, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 5, 0, 63, 188, 0},
      {"sway wraps after 3", 3, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 13, 0, 62, 188, 0},
      {"sway 3", 1, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 14, 0, 65, 188, 0},
      {"wide box truncated", 0, 0, 0, 80.7f, 100.0f, 200.0f, 0, 0, 0, 0, 46, 188, 0},
      {"odd width halved towards zero", 0, 0, 0, 51.0f, 100.0f, 200.0f, 0, 0, 0, 0, 61, 188, 0},
      {"fractions truncated", 0, 0, 0, 32.0f, 90.5f, 200.9f, 0, 0, 0, 0, 52, 188, 0},
      {"left bound 6", 0, 0, 0, 32.0f, 20.0f, 200.0f, 0, 0, 0, 0, -8, 188, 0},
      {"enemy shifted by 8", 6, 1, 0, 32.0f, 300.0f, 120.0f, 0, 0, 0, 0, 271, 108, 0},
      {"enemy kept in place: home + 8", 6, 1, 0x400, 32.0f, 300.0f, 120.0f, 250.9f, 150.7f, 7, 0, 244, 138, 0},
      {"sway by the id as well", 1, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 3, 0, 63, 188, 0},
      {"mirrored", 0, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 0, 4, 412, 188, 1},
      {"mirrored enemy at home", 6, 1, 0x400, 32.0f, 300.0f, 120.0f, 250.9f, 150.7f, 0, 4, 230, 138, 1},
      {"other layout bits", 0, 0, 0, 32.0f, 100.0f, 200.0f, 0, 0, 0, 5, 62, 188, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_battlers();
    battler(c.id, c.side, c.w, c.x, c.y, c.hx, c.hy).status[1] = c.status1;
    battle().frame_counter = c.counter;
    battle().battle_flags = c.flags;
    EXPECT_EQ(vertices([&] { cursor_of(c.id, 200); }), hand(c.want_x, c.want_y, c.flip, 200));
  }
}

TEST_F(TargetCursorTest, BattlersWithoutCursor) {
  const struct {
    std::string what;
    int id;
    int32_t side;
    uint32_t status0, status1;
    int32_t alpha;
    bool drawn;
  } cases[] = {
      {"alpha 0", 0, 0, 0, 0, 0, false},
      {"enemy low byte 64", 6, 1, 0x40, 0, 255, false},
      {"enemy low byte 63", 6, 1, 0x13f, 0, 255, true},
      {"enemy status1 0x20000", 6, 1, 0, 0x20000, 255, true},
      {"player status1 0x400", 0, 0, 0, 0x400, 255, false},
      {"player status1 0x20000", 0, 0, 0, 0x20000, 255, false},
      {"player low byte 64", 0, 0, 0x40, 0, 255, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_battlers();
    BTLACT& b = battler(c.id, c.side, 32.0f, 100.0f, 200.0f);
    b.status[0] = c.status0, b.status[1] = c.status1;
    EXPECT_EQ(vertices([&] { cursor_of(c.id, c.alpha); }).empty(), !c.drawn);
  }
  clear_battlers();
  battler(0, 0, 32.0f, 100.0f, 200.0f).object = 0;
  EXPECT_TRUE(vertices([&] { cursor_of(0, 255); }).empty()) << "no scene object";
  battler(0, 0, 32.0f, 100.0f, 200.0f).in_use = 0;
  EXPECT_TRUE(vertices([&] { cursor_of(0, 255); }).empty()) << "not in use";
  for (const int32_t id : {-1, 13, 1000}) EXPECT_TRUE(vertices([&] { cursor_of(id, 255); }).empty()) << id;
}

// The entry site answering nonzero draws no cursor; the left-bound site's
// bound and width are used as the hook leaves them; switched off, neither
// site is reached.
TEST_F(TargetCursorTest, HookSites) {
  battler(0, 0, 32.0f, 100.0f, 200.0f);
  const Vertices plain = hand(62, 188, 0, 255);
  add_at(0x397934, 0, 100);  // bound 106
  answer_at(0x397850);
  EXPECT_EQ(vertices([&] { cursor_of(0, 255); }), plain) << "switched off";
  EXPECT_TRUE(recorded().empty());
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  EXPECT_TRUE(vertices([&] { cursor_of(0, 255); }).empty());
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  answer_at(0);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  EXPECT_EQ(vertices([&] { cursor_of(0, 255); }), hand(92, 188, 0, 255));
  clear_edits();
  add_at(0x397934, 1, 40);  // width 88: left 56
  EXPECT_EQ(vertices([&] { cursor_of(0, 255); }), hand(42, 188, 0, 255));
  clear_edits();
  const std::vector<Seen> s = at(0x397934);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(static_cast<int32_t>(s.back().x[0]), 6);
  EXPECT_EQ(static_cast<int32_t>(s.back().x[1]), 48);
}

}  // namespace

// The victory window: the totals' lines with and without AP, the members'
// rows by party slot, the risen member's mark by step, the steps and phase
// that hide it, the mirrored layout, and BattleDraw showing it in the
// schedule's victory state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/battle/battle_draw.guest.h"
#include "game/battle/battle_draw_fixture.h"
#include "game/battle/battle_result_window.guest.h"
#include "game/core/data/message_tags.guest.h"
#include "game/core/draw/strings.guest.h"
#include "game/core/draw/windows.guest.h"

namespace {

constexpr uint32_t kWhite = 0xffffffffu, kYellow = 0xffff00ffu;
constexpr int32_t kLeftMiddle = 0x11, kRightMiddle = 0x14;

class BattleResultWindowTest : public BattleDrawFixture {
 protected:
  void SetUp() override {
    BattleDrawFixture::SetUp();
    prepare("-");
    battle().money_won = 1234;
    battle().exp_won = 567;
    battle().jp_won = 89;
    battle().schedule[1] = 5;
  }
  // n members, member i's job level word (field 35) 7 + i.
  void members(int n) {
    party(n);
    for (int i = 0; i < n; ++i)
      guest_write<int32_t>(guest_addr(&members_[static_cast<size_t>(i)]) + offsetof(MEMBER_STATUS, max_hp) + 64, 7 + i);
  }
  void draw() { call(BattleClass_BattleScaduleWinDraw, {bc(), self()}); }
  void colour(uint32_t c) { call(GameClass_SetColor, {game(), self(), c}); }
  void str(uint64_t s, int32_t x, int32_t y, int32_t anchor) {
    call(GameClass_DrawString, {game(), self(), s, word(x), word(y), word(anchor)});
  }
  // One member's row: the slot, and which column shows the rise.
  struct Row {
    int slot;
    bool level, job_level;
  };
  Vertices expected(int32_t x0, bool ap, const std::vector<Row>& rows) {
    return reference([&] {
      call(GameClass_DrawWindow, {game(), self(), word(x0), 40, 372, 72, 160});
      colour(kWhite);
      const int32_t y1 = ap ? 56 : 66;
      const int32_t labels[] = {116, 86, 103};
      const int32_t values[] = {1234, 567, 89};
      for (int k = 0; k < (ap ? 3 : 2); ++k) {
        str(message(labels[k]), x0 + 16, y1 + 20 * k, kLeftMiddle);
        str(text(std::to_string(values[k])), x0 + 356, y1 + 20 * k, kRightMiddle);
      }
      call(GameClass_DrawWindow, {game(), self(), word(x0), 128, 372, 132, 160});
      str(message(480), x0 + 148, 140, kRightMiddle);
      str(message(478), x0 + 248, 140, kRightMiddle);
      str(message(479), x0 + 356, 140, kRightMiddle);
      for (const Row& r : rows) {
        const int32_t y = 160 + 20 * r.slot;
        const uint64_t m = act_addr(r.slot) == 0 ? 0 : battle().act[r.slot].member;
        call(GameClass_SetUserMember, {game(), m});
        colour(r.level ? kYellow : kWhite);
        str(r.level ? message(481) : call(GameClass_GetUserMemberString, {game(), 16}), x0 + 248, y, kRightMiddle);
        colour(r.job_level ? kYellow : kWhite);
        str(r.job_level ? message(481) : text(std::to_string(7 + r.slot)), x0 + 356, y, kRightMiddle);
        colour(r.level || r.job_level ? kYellow : kWhite);
        str(m + offsetof(MEMBER_STATUS, name), x0 + 16, y, kLeftMiddle);
      }
    });
  }
};

// The totals in two lines from y 66 without AP, three from 56 with it; the
// mirrored layout moves both windows to x 268.
TEST_F(BattleResultWindowTest, TotalsAndRowsAsDrawingCalls) {
  const struct {
    std::string what;
    int32_t ap;
    uint32_t flags;
    int32_t x0;
  } cases[] = {
      {"with AP", 89, 0, 0},    {"without AP", 0, 0, 0},           {"negative AP counts as none", -5, 0, 0},
      {"mirrored", 89, 4, 268}, {"other layout bits", 89, 0x3, 0},
  };
  members(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    battle().jp_won = c.ap;
    battle().battle_flags = c.flags;
    EXPECT_EQ(vertices([&] { draw(); }), expected(c.x0, c.ap > 0, {{0, false, false}, {1, false, false}}));
  }
  // The two level columns show different fields.
  call(GameClass_SetUserMember, {game(), battle().act[0].member});
  EXPECT_NE(std::string(guest_ptr<const char>(call(GameClass_GetUserMemberString, {game(), 16}))), "7");
}

// The member being shown is marked at step 4 in the level column, at steps
// 102 to 104 in the job level column; its name turns yellow with either.
TEST_F(BattleResultWindowTest, RisenMemberMarkedByStep) {
  const struct {
    int32_t step;
    bool level, job_level;
  } cases[] = {
      {4, true, false},  {102, false, true}, {103, false, true},  {104, false, true},
      {3, false, false}, {5, false, false},  {101, false, false}, {105, false, false},
  };
  members(3);
  battle().schedule[2] = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    battle().schedule[1] = c.step;
    EXPECT_EQ(vertices([&] { draw(); }),
              expected(0, true, {{0, false, false}, {1, c.level, c.job_level}, {2, false, false}}));
  }
}

// A slot not in use leaves its row empty, later rows at their slots' places;
// a battler in use without a member record ends the list.
TEST_F(BattleResultWindowTest, EmptySlotsAndMissingMembers) {
  members(4);
  battle().act[1].in_use = 0;
  EXPECT_EQ(vertices([&] { draw(); }), expected(0, true, {{0, false, false}, {2, false, false}, {3, false, false}}));
  battle().act[2].member = 0;
  EXPECT_EQ(vertices([&] { draw(); }), expected(0, true, {{0, false, false}}));
  // More party slots than party battlers: the rows stop at the fifth.
  members(5);
  party_count_ = 9;
  EXPECT_EQ(vertices([&] { draw(); }),
            expected(0, true,
                     {{0, false, false}, {1, false, false}, {2, false, false}, {3, false, false}, {4, false, false}}));
}

// Steps 1 and below and 300, and phase 3, draw nothing.
TEST_F(BattleResultWindowTest, HiddenStepsAndPhase) {
  members(1);
  for (const int32_t step : {1, 0, -4, 300}) {
    SCOPED_TRACE(step);
    battle().schedule[1] = step;
    EXPECT_TRUE(vertices([&] { draw(); }).empty());
  }
  battle().schedule[1] = 2;
  EXPECT_FALSE(vertices([&] { draw(); }).empty());
  battle().phase = 3;
  EXPECT_TRUE(vertices([&] { draw(); }).empty());
}

// BattleDraw draws the window over the rest of the battle in the schedule's
// victory state (3) alone: not in the command state (2) nor without a
// schedule.
TEST_F(BattleResultWindowTest, BattleDrawShowsItInTheVictoryState) {
  members(2);
  auto battle_draw = [&] { call(BattleClass_BattleDraw, {bc(), self()}); };
  battle().schedule[0] = 0;
  const Vertices rest = vertices(battle_draw);
  ASSERT_FALSE(rest.empty());
  Vertices want = rest;
  const Vertices window = expected(0, true, {{0, false, false}, {1, false, false}});
  want.insert(want.end(), window.begin(), window.end());
  battle().schedule[0] = 3;
  EXPECT_EQ(vertices(battle_draw), want);
  for (const int32_t state : {2, 4, 0}) {
    SCOPED_TRACE(state);
    battle().schedule[0] = state;
    EXPECT_EQ(vertices(battle_draw), rest);
  }
}

}  // namespace

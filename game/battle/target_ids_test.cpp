// The target id lists: who is targetable, the enemies in screen order by
// their sort keys, the group entries and the self kind; the keys and the
// enemies' rows bit for bit against their AArch64 reference.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "game/battle/battler_params.guest.h"
#include "game/battle/target_ids.guest.h"
#include "game/battle/turn_flow_fixture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/aarch64_reference.h"

#ifndef TRX_TURN_FLOW_REF
#define TRX_TURN_FLOW_REF nullptr
#endif

namespace {

class TargetIdsTest : public TurnFlowTest {
 protected:
  void SetUp() override {
    TurnFlowTest::SetUp();
    for (KelObjCtrl& o : objects_) o.anchor_width = o.anchor_height = 40.0f;
  }
  // Battler i in use at (x, y) with its scene object of size w x h.
  BTLACT& placed(int i, int32_t x, int32_t y = 100, float w = 40.0f, float h = 40.0f) {
    BTLACT& b = fighter(i);
    b.base_x = x;
    b.base_y = y;
    objects_[static_cast<size_t>(i)].anchor_width = w;
    objects_[static_cast<size_t>(i)].anchor_height = h;
    b.object = guest_addr(&objects_[static_cast<size_t>(i)]);
    return b;
  }
  std::vector<int32_t> list(int32_t kind, int32_t flags, uint64_t actor = 0) {
    std::array<int32_t, 16> out;
    out.fill(-1);
    const int32_t n = static_cast<int32_t>(
        call(BattleClass_CreateTargetIDList,
             {self(), guest_addr(out.data()), static_cast<uint32_t>(kind), static_cast<uint32_t>(flags), actor}));
    EXPECT_EQ(static_cast<int32_t>(call(BattleClass_CreateTargetIDList,
                                        {self(), 0, static_cast<uint32_t>(kind), static_cast<uint32_t>(flags), actor})),
              n)
        << "counting alone gives the same number";
    return std::vector<int32_t>(out.begin(), out.begin() + std::max(n, 0));
  }

  std::array<KelObjCtrl, 13> objects_{};
};

TEST_F(TargetIdsTest, EnemiesRightToLeftThenTheGroup) {
  placed(5, 100);
  placed(6, 300);
  placed(7, 200);
  placed(8, 400);
  st(8, 1) |= 0x80;  // fallen: not listed
  placed(9, 500);
  st(9, 1) |= 0x40;            // stone
  placed(10, 250).object = 0;  // no scene object
  fighter(11).side = 1;        // in use, its object missing too
  struct Case {
    int32_t kind, flags;
    std::vector<int32_t> ids;
  } cases[] = {
      {4, 0xc, {6, 7, 5, -4}},
      {5, 0x4, {6, 7, 5}},
      {4, 0x8, {-4}},
      {4, 0x3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.flags);
    EXPECT_EQ(list(c.kind, c.flags), c.ids);
  }
}

TEST_F(TargetIdsTest, EqualLeftEdgesPutTheLowerOneFirstThenTheLowerRecord) {
  placed(5, 200, 100);
  placed(6, 200, 180);         // lower on screen
  placed(7, 210, 100, 60.0f);  // the same left edge (180), the same foot as 5
  placed(8, 200, 100);         // the same box as 5
  EXPECT_EQ(list(4, 0x4), (std::vector<int32_t>{6, 5, 7, 8}));
}

TEST_F(TargetIdsTest, PlayersGroupsAndSelf) {
  for (int i : {0, 1, 2, 3}) placed(i, 400);
  st(1, 2) |= 0x400;
  st(2, 2) |= 0x20000;
  placed(4, 400);  // beyond the party slots
  placed(6, 100);
  st(0, 1) |= 0x80;  // a fallen party member is still listed
  struct Case {
    int32_t kind, flags;
    std::vector<int32_t> ids;
  } cases[] = {
      {0, 0x3, {0, 3, -2}}, {1, 0x1, {0, 3}}, {0, 0x2, {-2}}, {11, 0, {-2}},
      {8, 0, {-6}},         {3, 0xf, {}},     {12, 0xf, {}},  {-1, 0xf, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.flags);
    EXPECT_EQ(list(c.kind, c.flags), c.ids);
  }
  EXPECT_EQ(list(9, 0, act_addr(3)), (std::vector<int32_t>{3}));
  EXPECT_EQ(list(9, 0), (std::vector<int32_t>{}));
  battle().menu_battler = act_addr(2);
  EXPECT_EQ(list(9, 0, act_addr(3)), (std::vector<int32_t>{2})) << "the menu's battler, whatever actor";
}

// The sort key left in the key table and the rows of two enemies, over
// sizes and positions that round, saturate and give NaN.
TEST_F(TargetIdsTest, KeysAndRowsAgainstTheReference) {
  Aarch64Reference ref(TRX_TURN_FLOW_REF);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float sizes[][2] = {{40.0f, 40.0f}, {0.75f, -7.5f}, {nan, 12.0f}, {3e9f, 3e9f}, {-3e9f, 1.0f}, {33.0f, nan}};
  const int32_t points[][2] = {{0, 0}, {100, 88}, {-300, 7}, {2147483647, -2147483647 - 1}, {4095, 16777217}};
  auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
  for (const auto& s : sizes) {
    for (const auto& p : points) {
      for (int i = 5; i < 13; ++i) reset(i);
      placed(7, p[0], p[1], s[0], s[1]);
      list(4, 0x4);
      const int64_t key = game().sort_keys[0];
      ref.add_ints(Aarch64Reference::line("key", {u(p[0]), u(p[1]), f(s[0]), f(s[1]), 7}), [key] {
        return std::vector<uint32_t>{static_cast<uint32_t>(key),
                                     static_cast<uint32_t>(static_cast<uint64_t>(key) >> 32)};
      });
      // A second enemy at a fixed place against this one, both ways.
      placed(6, 120, 100, 40.0f, 40.0f);
      call(BattleClass_CheckEnemyPosition, {self()});
      const int32_t rows[2] = {act(7).row, act(6).row};
      ref.add_ints(Aarch64Reference::line("rows", {u(p[0]), u(p[1]), f(s[0]), f(s[1]), 120, 100, f(40.0f), f(40.0f)}),
                   [rows] {
                     return std::vector<uint32_t>{static_cast<uint32_t>(rows[0]), static_cast<uint32_t>(rows[1])};
                   });
    }
  }
  ref.check();
}

// Boxes that only touch (one's bottom on the other's top) leave both in
// front; one row of overlap puts the left one behind.
TEST_F(TargetIdsTest, TouchingBoxesDoNotOverlap) {
  struct Case {
    const char* name;
    int32_t y;
    int32_t row;
  } cases[] = {{"touching", 139, 0}, {"one row over", 138, 1}, {"touching above", 61, 0}, {"one row above", 62, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    placed(5, 100, 100);  // top 80, bottom 119
    placed(6, 200, c.y);  // top y - 20, bottom y + 19
    call(BattleClass_CheckEnemyPosition, {self()});
    EXPECT_EQ(act(5).row, c.row);
    EXPECT_EQ(act(6).row, 0);
  }
}

}  // namespace

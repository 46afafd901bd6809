// A soak of 64 charas on a builder map with walls, blocking and player-only
// floors and one-sided edges: 3,000 steps under a fixed GameClass::Rand
// seed. No chara leaves the map, stands on a cell it may not enter or
// shares a cell with another solid chara, and the same seed gives the same
// positions.
#include "game/field/chara_crowd.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "game/engine/platform/platform_state.h"
#include "game/field/chara_move_fixture.h"
#include "runtime/libc_time.h"

namespace {

using field_test::CharaMoveTest;

constexpr int kWidth = 24, kHeight = 16, kSteps = 3000;

char cell_kind(int x, int y) {
  if ((x * 7 + y * 3) % 11 == 0) return '#';
  if ((x * 5 + y * 11) % 13 == 0) return 'w';
  if ((x + y * 2) % 17 == 0) return 'P';
  if ((x * 3 + y) % 19 == 0) return '>';
  return '.';
}

class CharaCrowdTest : public CharaMoveTest {
 protected:
  void SetUp() override {
    CharaMoveTest::SetUp();
    std::vector<std::string> rows;
    for (int y = 0; y < kHeight; ++y) {
      std::string row;
      for (int x = 0; x < kWidth; ++x) row += cell_kind(x, y);
      rows.push_back(row);
      for (int x = 0; x < kWidth; ++x)
        if (row[static_cast<size_t>(x)] == '.') free_.push_back({x, y});
    }
    build_map({rows});
  }

  using Positions = std::vector<std::tuple<int32_t, int32_t, int32_t>>;
  // The crowd from the seed, then the steps; the cells after every step
  // are checked.
  Positions soak(uint32_t seed) {
    platform_state().rand_seeded = true;  // no seed from the clock
    libc_srand(seed);
    field_crowd::Crowd crowd;
    crowd.populate(ctx(), field(), free_);
    for (int n = 0; n < kFieldCharas; ++n) start_[n] = {field().charas[n].cell_x, field().charas[n].cell_y};
    moved_.fill(false);
    for (int s = 0; s < kSteps; ++s) {
      crowd.step(ctx(), field());
      check(s);
      if (::testing::Test::HasFailure()) break;
    }
    Positions p;
    for (const FieldChara& c : field().charas) p.emplace_back(c.pixel_x, c.pixel_y, c.layer);
    return p;
  }

  void check(int s) {
    std::set<std::tuple<int32_t, int32_t, int32_t>> taken;
    for (int n = 0; n < kFieldCharas; ++n) {
      const FieldChara& c = field().charas[n];
      ASSERT_TRUE(c.cell_x >= 0 && c.cell_x < kWidth && c.cell_y >= 0 && c.cell_y < kHeight)
          << "chara " << n << " off the map at step " << s;
      const char k = cell_kind(c.cell_x, c.cell_y);
      ASSERT_TRUE(k != '#' && k != 'w' && (k != 'P' || n == 0))
          << "chara " << n << " on '" << k << "' at (" << c.cell_x << ", " << c.cell_y << ") at step " << s;
      if (c.cell_x != start_[n].x || c.cell_y != start_[n].y) moved_[n] = true;
      ASSERT_TRUE(taken.insert({c.layer, c.cell_x, c.cell_y}).second)
          << "chara " << n << " shares (" << c.cell_x << ", " << c.cell_y << ") at step " << s;
    }
  }

  std::vector<field_crowd::Cell> free_;
  std::array<field_crowd::Cell, kFieldCharas> start_{};
  std::array<bool, kFieldCharas> moved_{};
};

TEST_F(CharaCrowdTest, SixtyFourCharasForThreeThousandSteps) {
  const Positions first = soak(1234);
  ASSERT_FALSE(HasFailure());
  using Crowd = field_crowd::Crowd;
  EXPECT_FALSE(moved_[0]) << "the player stands still";
  for (Crowd::Kind k : {Crowd::kScripted, Crowd::kRectangle, Crowd::kAnywhere}) {
    bool any = false;
    for (int n = 1; n < kFieldCharas; ++n) any = any || (Crowd::kind_of(n) == k && moved_[n]);
    EXPECT_TRUE(any) << "kind " << k << " walked";
  }
  for (int n = 1; n < kFieldCharas; ++n) {
    if (Crowd::kind_of(n) != Crowd::kRectangle) continue;
    const FieldChara& c = field().charas[n];
    // The rectangle: 7 x 7 cells from 3 up and left of the start (at least 0).
    const int32_t left = std::max(start_[n].x - 3, 0), top = std::max(start_[n].y - 3, 0);
    EXPECT_TRUE(c.cell_x >= left && c.cell_x < left + 7 && c.cell_y >= top && c.cell_y < top + 7)
        << "chara " << n << " keeps to its rectangle";
  }
  const Positions again = soak(1234);
  EXPECT_EQ(first, again) << "the same seed, the same positions";
  const Positions other = soak(99);
  EXPECT_NE(first, other) << "another seed, other walks";
}

}  // namespace

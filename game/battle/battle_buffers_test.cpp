#include <gtest/gtest.h>

#include "game/battle/battle_buffers.guest.h"
#include "game/core/data/data_test_fixture.h"

namespace {

class ArrayTest : public DataTest {};

// The block holds the row table and then the rows; each row pointer is
// 8 x rows + i x columns x cellSize bytes past the block.
TEST_F(ArrayTest, RowsFollowTheirPointerTable) {
  struct Case {
    int32_t columns, rows, cell;
    int64_t size;
    std::vector<int64_t> rows_at;
  };
  const Case cases[] = {
      {4, 3, 2, 48, {24, 32, 40}},
      {4, 2, 4, 48, {16, 32}},
      {1, 3, 64, 216, {24, 88, 152}},
      {4, 0, 4, 1, {}},  // _MALLOC(0) gives its minimum block
  };
  for (const Case& c : cases) {
    const uint64_t block = call(createArray2D, {uint32_t(c.columns), uint32_t(c.rows), uint32_t(c.cell)});
    ASSERT_NE(block, 0u) << c.columns << "x" << c.rows;
    EXPECT_EQ(tracked_size(block), c.size) << c.columns << "x" << c.rows;
    EXPECT_EQ(tracked_type(block), 2) << "the current memory-list type";
    for (size_t i = 0; i < c.rows_at.size(); ++i)
      EXPECT_EQ(static_cast<int64_t>(guest_read<uint64_t>(block + 8 * i) - block), c.rows_at[i]) << i;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/battle/battle_buffers.guest.h"
#include "game/core/data/data_test_fixture.h"
#include "game/core/state/btlact.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/anm_ctrl.h"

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

// Sizes are taken in 64 bits: a block the game's int cannot hold, or a
// negative count or size, gives null and allocates nothing.
TEST_F(ArrayTest, SizesOutsideTheIntGiveNull) {
  struct Case {
    int32_t columns, rows, cell;
  };
  const Case cases[] = {
      {65536, 65536, 8},  // 2^35 bytes of cells
      {65536, 32768, 1},  // 2^31 of cells: one past the int
      {INT32_MAX, 1, 1},  // the cells fit, the row pointer does not
      {1, 268435456, 1},  // 2^28 x 9 bytes
      {-1, 3, 2},        {4, -3, 2}, {4, 3, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + " x " + std::to_string(c.cell));
    const int32_t before = memory_lists().block_count;
    EXPECT_EQ(call(createArray2D, {uint32_t(c.columns), uint32_t(c.rows), uint32_t(c.cell)}), 0u);
    EXPECT_EQ(memory_lists().block_count, before);
  }
}

// The record's two animation controls give back their image lists.
TEST_F(ArrayTest, TheBattlerRecordsDestructorReleasesBothControls) {
  BTLACT b{};
  for (KelAnmCtrl& a : b.anim) {
    a.image_list = call(MALLOC_, {24});
    a.image_count = 3;
    a.anime_id = 5;
  }
  const int32_t before = memory_lists().block_count;
  call(BTLACT_destructor, {guest_addr(&b)});
  EXPECT_EQ(memory_lists().block_count, before - 2);
  for (const KelAnmCtrl& a : b.anim) {
    EXPECT_EQ(a.image_list, 0u);
    EXPECT_EQ(a.anime_id, 0) << "reset";
  }
}

}  // namespace

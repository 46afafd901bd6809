// The number strings: the game's digit strings (system messages 230-239) for
// the lowest digits of a value, on a closed menu, as a frame-temporary text.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/menu/number_strings.guest.h"
#include "support/menu_fixture.h"

namespace {

class NumberStringsTest : public MenuTest {
 protected:
  // Messages 230 + d are `digit(d)`; `count` messages in all.
  void digits(const std::function<std::string(int)>& digit, int count = 240) {
    std::vector<std::string> texts(static_cast<size_t>(count), "x");
    for (int d = 0; d < 10 && 230 + d < count; ++d) texts[230 + d] = digit(d);
    use_messages(texts);
  }
  uint64_t number(int32_t value, int32_t n, bool pad) {
    return on_menu(MenuClass_GetNumberString, {w(value), w(n), pad ? 1u : 0u});
  }
  std::string text_of(int32_t value, int32_t n, bool pad) { return guest_ptr<const char>(number(value, n, pad)); }
};

TEST_F(NumberStringsTest, DigitStringsOfTheLowestDigits) {
  digits([](int d) { return "<" + std::to_string(d) + ">"; });
  struct Case {
    int32_t value, digits;
    bool pad;
    const char* want;
  };
  const Case cases[] = {
      {7, 3, false, "<7>"},
      {7, 3, true, "<0><0><7>"},
      {0, 2, false, "<0>"},
      {0, 1, true, "<0>"},
      {1203, 2, true, "<0><3>"},
      {1203, 2, false, "<3>"},
      {12345, 3, false, "<3><4><5>"},
      {-45, 2, false, "-<4><5>"},
      {-45, 4, true, "-<0><0><4><5>"},
      {5, 0, false, ""},
      {-5, 0, false, "-"},
      {5, -3, true, ""},
      {INT_MAX, 10, false, "<2><1><4><7><4><8><3><6><4><7>"},
      {INT_MIN, 10, false, "-<2><1><4><7><4><8><3><6><4><8>"},
      // 10^39 wraps to 0 as the game's int does: every digit 0, the last one shown.
      {90, 40, false, "<0>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + ", " + std::to_string(c.digits));
    EXPECT_EQ(text_of(c.value, c.digits, c.pad), c.want);
  }
  EXPECT_EQ(menu().is_open, 0);
}

// Only whole digit strings while the text fits 63 bytes; a digit message
// past the table is the empty text.
TEST_F(NumberStringsTest, TheTextStaysWithinItsBuffer) {
  digits([](int d) { return std::string(20, static_cast<char>('a' + d)); });
  EXPECT_EQ(text_of(123456, 6, true), std::string(20, 'b') + std::string(20, 'c') + std::string(20, 'd'));
  EXPECT_EQ(text_of(-123456, 6, true), "-" + std::string(20, 'b') + std::string(20, 'c') + std::string(20, 'd'));
  digits([](int d) { return std::string(21, static_cast<char>('a' + d)); });
  EXPECT_EQ(text_of(-99, 3, true), "-" + std::string(21, 'a') + std::string(21, 'j'));  // a third: 64 bytes
  EXPECT_EQ(text_of(999, 4, true), std::string(21, 'a') + std::string(21, 'j') + std::string(21, 'j'));
  digits([](int d) { return "<" + std::to_string(d) + ">"; }, 235);
  EXPECT_EQ(text_of(4567, 4, false), "<4>");  // 5, 6 and 7 are past the table
}

TEST_F(NumberStringsTest, TheTextIsFreedWithTheFrame) {
  digits([](int d) { return std::to_string(d); });
  const uint64_t t = number(42, 2, false);
  EXPECT_STREQ(guest_ptr<const char>(t), "42");
  ASSERT_TRUE(memory_block_tracked(t));
  EXPECT_EQ(guest_read<MemoryBlockHeader>(t - kMemoryBlockHeaderSize).type, 0);
  call(releaseMemoryList, {0});
  EXPECT_FALSE(memory_block_tracked(t));
  // The message table stays (it was read under another list).
  EXPECT_EQ(message(231), "1");
}

}  // namespace

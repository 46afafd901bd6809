/*
 * Binds local variables as the limits and checks that reads follow the pointers, each null one
 * falling back to its own default.
 */
#include "runtime/rule_limits.h"

#include <gtest/gtest.h>

namespace {

TEST(RuleLimits, DefaultsUntilBoundThenEachReadFollows) {
  rule_limits_bind({nullptr, nullptr, nullptr});
  EXPECT_EQ(rule_highest_level_index(), 98);
  EXPECT_EQ(rule_hp_limit(), 9999);
  EXPECT_EQ(rule_mp_limit(), 999);
  int32_t index = 149, hp = 32767, mp = 9999;
  rule_limits_bind({&index, &hp, &mp});
  EXPECT_EQ(rule_highest_level_index(), 149);
  EXPECT_EQ(rule_hp_limit(), 32767);
  EXPECT_EQ(rule_mp_limit(), 9999);
  index = 254;
  EXPECT_EQ(rule_highest_level_index(), 254);
  rule_limits_bind({nullptr, &hp, nullptr});
  EXPECT_EQ(rule_highest_level_index(), 98);
  EXPECT_EQ(rule_hp_limit(), 32767);
  // The bound locals die with this test, so their addresses must be dropped before it returns.
  rule_limits_bind({nullptr, nullptr, nullptr});
}

}  // namespace

/*
 * Checks the site lookup against its own copy of the addresses, and the steps per frame against a
 * table of clock percents written straight into the shared g_tweak.
 */
#include "enhance/tweak_rules.h"

#include <gtest/gtest.h>

#include "enhance/tweak_state.h"

namespace {

TEST(TweakRules, TheSeventeenRuleSitesAndNoOther) {
  const uint64_t kRuleSites[] = {0x389d34, 0x38a760, 0x399ac8, 0x39c4f8, 0x39c950, 0x39c9ac,
                                 0x39ca08, 0x39f1fc, 0x39fd44, 0x3a1314, 0x3a2904, 0x3ab008,
                                 0x3b780c, 0x3ba3f0, 0x3bb03c, 0x3cf588, 0x3d292c};
  for (uint64_t site : kRuleSites) {
    EXPECT_TRUE(tweak_is_rules_site(site)) << std::hex << site;
    // Sites match exactly, so the addresses 4 bytes to either side must be refused.
    EXPECT_FALSE(tweak_is_rules_site(site + 4)) << std::hex << site;
    EXPECT_FALSE(tweak_is_rules_site(site - 4)) << std::hex << site;
  }
  // The other sites of enh_hook_game.
  for (uint64_t site : std::initializer_list<uint64_t>{0x3dd804, 0x38123c, 0x375a98, 0x375b38, 0x375b98, 0x375bcc,
                                                       0x375dd0, 0x375e6c, 0x375f88, 0x41a190, 0x0, 0xffffffffffffffff})
    EXPECT_FALSE(tweak_is_rules_site(site)) << std::hex << site;
}

TEST(TweakRules, RenderCallsPerFrameFollowTheGameClock) {
  // A started hundred counts as a whole step: 200 gives 2 but 201 gives 3. Below 100, even at -5,
  // the result stays 1.
  const struct {
    int32_t percent, steps;
  } kCases[] = {{100, 1}, {50, 1}, {150, 2}, {200, 2}, {201, 3}, {300, 3}, {400, 4}, {-5, 1}};
  for (const auto& c : kCases) {
    g_tweak.clock_percent = c.percent;
    EXPECT_EQ(tweak_steps_per_frame(), c.steps) << c.percent;
  }
  // g_tweak outlives this test, so the last case's -5 would otherwise reach later tests in the
  // same process.
  g_tweak.clock_percent = 100;
}

}  // namespace

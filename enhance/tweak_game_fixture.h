// The rule, level-cap and cheat hooks' tests: a synthetic image with the game
// object behind its pointer at 0x465268, the battle object inside it, the
// main context current, the settings at their defaults and the hooks' state
// forgotten around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "enhance/tweak_game.h"
#include "enhance/tweak_level.h"
#include "enhance/tweak_rules.h"
#include "enhance/tweak_state.h"
#include "runtime/game_object.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

class TweakGameTest : public testing::Test {
 protected:
  static constexpr uint64_t kVariable = 0x4f0000;  // holds the instance's address
  static constexpr uint64_t kInstance = 0x500000;  // the GameClass, inside the image
  static constexpr uint64_t kBattle = 0x44d80;     // the BattleClass inside it

  void SetUp() override {
    reset();
    image_.write<uint64_t>(kGameClassPointer, image_.addr(kVariable));
    image_.write<uint64_t>(kVariable, image_.addr(kInstance));
  }
  void TearDown() override { reset(); }

  void reset() {
    tweak_reset_for_tests();
    tweak_reward_rates_set(100, 100, 100);
    tweak_encounter_rate_set(100);
    tweak_invincible_set(0);
    tweak_difficulty_set(1);
    tweak_level_cap_set(99);
    tweak_always_run_set(0);
    tweak_rules_reset_for_tests();
    tweak_level_reset_for_tests();
    for (const char* name :
         {"TRX_LEVEL_LOG", "TRX_DIFF_LOG", "TRX_DAMAGE_LOG", "TRX_RUN_LOG", "TRX_ENCOUNTER_LOG", "TRX_REWARD_LOG"})
      unsetenv(name);
  }

  uint64_t game() const { return image_.addr(kInstance); }
  uint64_t battle() const { return game() + kBattle; }
  uint64_t battler(int i) const {
    return battle() + tweak_game::kBattlers + tweak_game::kBattlerSize * static_cast<uint64_t>(i);
  }
  uint64_t member(int id) const {
    return game() + tweak_game::kMembers + tweak_game::kMemberSize * static_cast<uint64_t>(id);
  }
  template <typename T>
  T get(uint64_t object, uint64_t offset) const {
    return guest_read<T>(object + offset);
  }
  template <typename T>
  void set(uint64_t object, uint64_t offset, T value) {
    guest_write<T>(object + offset, value);
  }
  int32_t i32(uint64_t object, uint64_t offset) const { return get<int32_t>(object, offset); }

  SyntheticImage image_;
  ScopedGuestContext ctx_{ScopedGuestContext::kCurrent};
};

// Standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() { testing::internal::CaptureStderr(); }
  ~StderrCapture() {
    if (!taken_) testing::internal::GetCapturedStderr();
  }
  std::string take() {
    taken_ = true;
    return testing::internal::GetCapturedStderr();
  }

 private:
  bool taken_ = false;
};

// Occurrences of `what` in `text`.
inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

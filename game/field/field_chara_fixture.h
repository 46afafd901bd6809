// The field's chara tests on the game object: a system data record with the
// chara bytes set, the player chara pointer on record 0, every record free,
// and the guest's draws answered from a queue when a test gives one.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>

#include "game/field/field_chara.h"
#include "runtime/libc_time.h"
#include "support/game_object_fixture.h"

namespace field_test {

// The system bytes the chara code reads.
struct SystemBytes {
  static constexpr uint8_t kPlayerEventId = 77;
  static constexpr uint8_t kLowestSpeed = 1, kSpeedCount = 6, kSpeedBound = 6, kDefaultSpeed = 3, kPlayerSpeed = 4;
  static constexpr uint8_t kSpeedFrames[6] = {32, 24, 16, 12, 8, 6};
  static constexpr uint8_t kLowestFrequency = 1, kFrequencyCount = 7, kDefaultFrequency = 3;
  static constexpr uint8_t kWaitFrames[7] = {2, 4, 8, 12, 16, 24, 32};
  static constexpr uint8_t kDefaultAnimeSpeed = 2;
  static constexpr uint8_t kAnimeSpeeds[7] = {8, 12, 16, 20, 24, 32, 48};
  static constexpr uint8_t kDefaultPriority = 5;
  static constexpr uint8_t kLowestAlpha = 1, kHighestAlpha = 8, kDefaultAlpha = 8, kJumpHeight = 24;
  static constexpr uint8_t kFixedSpeed0 = 40;  // byte 286 + i is 40 + i
};

class CharaTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    using S = SystemBytes;
    system_.fill(0);
    system_[11] = S::kPlayerEventId;
    system_[50] = S::kLowestSpeed;
    system_[51] = S::kSpeedCount;
    system_[52] = S::kSpeedBound;
    system_[53] = S::kDefaultSpeed;
    system_[54] = S::kPlayerSpeed;
    for (int i = 0; i < 6; ++i) system_[55 + i] = S::kSpeedFrames[i];
    system_[63] = S::kLowestFrequency;
    system_[64] = S::kFrequencyCount;
    system_[65] = S::kDefaultFrequency;
    for (int k = 0; k < 7; ++k) system_[66 + k] = S::kWaitFrames[k];
    system_[73] = S::kDefaultAnimeSpeed;
    for (int k = 0; k < 7; ++k) system_[74 + k] = S::kAnimeSpeeds[k];
    system_[81] = S::kDefaultPriority;
    system_[87] = S::kLowestAlpha;
    system_[88] = S::kHighestAlpha;
    system_[89] = S::kDefaultAlpha;
    system_[90] = S::kJumpHeight;
    for (int i = 0; i < 16; ++i) system_[286 + i] = static_cast<uint8_t>(S::kFixedSpeed0 + i);
    field().system_data = guest_addr(system_.data());
    for (int32_t n = 0; n < kFieldCharas; ++n) {
      FieldChara& c = field().charas[n];
      c.event_id = -1;
      c.image_slot = -1;
      c.event_index = -1;
      c.event_action_id = -1;
      c.slot = n;
      c.anime_type = 1;
    }
    field().player_chara = guest_addr(&field().charas[0]);
    field().player_anime = guest_addr(&field().chara_anime[0]);
    draws_.clear();
    g_draws = &draws_;
    libc_set_rand_hook(&answer_draw);
  }
  void TearDown() override {
    libc_set_rand_hook(nullptr);
    g_draws = nullptr;
    GameObjectTest::TearDown();
  }

  FieldClass& field() { return game().field; }
  uint64_t field_addr() { return guest_addr(&game().field); }
  FieldChara& chara(int n) { return field().charas[n]; }
  uint64_t chara_addr(int n) { return guest_addr(&field().charas[n]); }
  int32_t* command_list(int slot) { return field().chara_commands[slot]; }

  // The guest's next draws of rand answer these values, in order.
  void next_draws(std::initializer_list<uint32_t> v) { draws_.assign(v.begin(), v.end()); }

  std::array<uint8_t, 512> system_{};

 private:
  static inline std::deque<uint32_t>* g_draws = nullptr;
  static bool answer_draw(GuestContext*, uint32_t* out, int32_t*) {
    if (g_draws == nullptr || g_draws->empty()) return false;
    *out = g_draws->front();
    g_draws->pop_front();
    return true;
  }
  std::deque<uint32_t> draws_;
};

}  // namespace field_test

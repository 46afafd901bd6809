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

// The chara bytes of a system record.
inline void fill_chara_system(uint8_t* system) {
  using S = SystemBytes;
  system[11] = S::kPlayerEventId;
  system[50] = S::kLowestSpeed;
  system[51] = S::kSpeedCount;
  system[52] = S::kSpeedBound;
  system[53] = S::kDefaultSpeed;
  system[54] = S::kPlayerSpeed;
  for (int i = 0; i < 6; ++i) system[55 + i] = S::kSpeedFrames[i];
  system[63] = S::kLowestFrequency;
  system[64] = S::kFrequencyCount;
  system[65] = S::kDefaultFrequency;
  for (int k = 0; k < 7; ++k) system[66 + k] = S::kWaitFrames[k];
  system[73] = S::kDefaultAnimeSpeed;
  for (int k = 0; k < 7; ++k) system[74 + k] = S::kAnimeSpeeds[k];
  system[81] = S::kDefaultPriority;
  system[87] = S::kLowestAlpha;
  system[88] = S::kHighestAlpha;
  system[89] = S::kDefaultAlpha;
  system[90] = S::kJumpHeight;
  for (int i = 0; i < 16; ++i) system[286 + i] = static_cast<uint8_t>(S::kFixedSpeed0 + i);
}

// Every record free, record 0 the player.
inline void free_charas(FieldClass& f) {
  for (int32_t n = 0; n < kFieldCharas; ++n) {
    FieldChara& c = f.charas[n];
    c.event_id = -1;
    c.image_slot = -1;
    c.event_index = -1;
    c.event_action_id = -1;
    c.slot = n;
    c.anime_type = 1;
  }
  f.player_chara = guest_addr(&f.charas[0]);
  f.player_anime = guest_addr(&f.chara_anime[0]);
}

// The guest's draws of rand answered from a queue while one is given.
class DrawQueue {
 public:
  void install() {
    draws_.clear();
    g_draws = &draws_;
    libc_set_rand_hook(&answer_draw);
  }
  void remove() {
    libc_set_rand_hook(nullptr);
    g_draws = nullptr;
  }
  void next(std::initializer_list<uint32_t> v) { draws_.assign(v.begin(), v.end()); }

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

class CharaTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    system_.fill(0);
    fill_chara_system(system_.data());
    field().system_data = guest_addr(system_.data());
    free_charas(field());
    draws_.install();
  }
  void TearDown() override {
    draws_.remove();
    GameObjectTest::TearDown();
  }

  FieldClass& field() { return game().field; }
  uint64_t field_addr() { return guest_addr(&game().field); }
  FieldChara& chara(int n) { return field().charas[n]; }
  uint64_t chara_addr(int n) { return guest_addr(&field().charas[n]); }
  int32_t* command_list(int slot) { return field().chara_commands[slot]; }

  // The guest's next draws of rand answer these values, in order.
  void next_draws(std::initializer_list<uint32_t> v) { draws_.next(v); }

  std::array<uint8_t, 512> system_{};

 private:
  DrawQueue draws_;
};

}  // namespace field_test

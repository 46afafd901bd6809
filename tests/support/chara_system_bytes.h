// The chara bytes of a field system record as the chara tests and the
// benchmark set them.
#pragma once

#include <cstdint>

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

}  // namespace field_test

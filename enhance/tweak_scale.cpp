#include "enhance/tweak_scale.h"

#include "enhance/tweak_state.h"

namespace {

constexpr int kEasy = 0, kNormal = 1;

}  // namespace

int tweak_reward_rates_active() {
  return g_tweak.exp_rate != 100 || g_tweak.gil_rate != 100 || g_tweak.ap_rate != 100 ? 1 : 0;
}

int tweak_scale_reward(int v, int percent) {
  if (v <= 0) return v;
  const int64_t p = int64_t{v} * percent;
  if (p < 100) return 1;
  if (p > 10000099) return 100000;
  return static_cast<int>(p / 100);
}

int tweak_scale_down(int v, int percent) {
  if (percent >= 100 || v <= 0) return v;
  const int64_t r = int64_t{v} * percent / 100;
  return r < 2 ? 1 : static_cast<int>(r);
}

int tweak_scale_encounter(int v) {
  const int32_t rate = g_tweak.encounter_rate;
  if (rate == 100 || v <= 0) return v;
  if (rate == 0) return 0;
  const int64_t r = int64_t{v} * rate / 100;
  return r < 2 ? 1 : static_cast<int>(r);
}

int tweak_difficulty_percent() {
  switch (g_tweak.difficulty) {
    case kEasy:
      return 75;
    case kNormal:
      return 100;
    default:
      return 150;
  }
}

int tweak_scale_by_difficulty(int v) {
  if (v <= 0 || g_tweak.difficulty == kNormal) return v;
  const int64_t p = int64_t{v} * tweak_difficulty_percent();
  if (p < 100) return 1;
  if (p < 100000000) return static_cast<int>(p / 100);
  return 999999;
}

int tweak_scale_negative_by_difficulty(int v) {
  if (v >= 0 || g_tweak.difficulty == kNormal) return v;
  const int64_t p = int64_t{v} * (g_tweak.difficulty == kEasy ? 50 : 150);
  if (p > -100) return -1;
  if (p >= -999999) return static_cast<int>(-((-p) / 100));
  return -9999;
}

/*
 * Applies reward, encounter and difficulty percents to game numbers with integer arithmetic that
 * truncates and then clamps. Some functions read their setting from g_tweak, others take the
 * percent from the caller, and none writes g_tweak. Hits pass through the negative difficulty
 * scaling and battle totals through the scale-down, so changed limits there show in both.
 */
#include "enhance/tweak_scale.h"

#include <algorithm>
#include <climits>

#include "enhance/tweak_state.h"

namespace {

constexpr int kEasy = 0, kNormal = 1;
constexpr int32_t kPendingFloor = -9999;
constexpr int32_t kMoneyTop = 9999999, kMoneyStep = 10000;

}  // namespace

int tweak_reward_rates_active() {
  return g_tweak.exp_rate != 100 || g_tweak.gil_rate != 100 || g_tweak.ap_rate != 100 ? 1 : 0;
}

int tweak_scale_reward(int v, int percent) {
  if (v <= 0) return v;
  const int64_t p = int64_t{v} * percent;
  if (p < 100) return 1;
  // 10000099 / 100 is still 100000, so only results above the cap are cut, and the cast below
  // stays in range.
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
  // Tested before the floor of 1 below, which would otherwise turn a rate of 0 into a ratio of 1.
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
  // On hard, -7 gives -1050 and so -10. -999999 is the lowest product whose quotient is still
  // -9999.
  if (p >= -999999) return static_cast<int>(-((-p) / 100));
  return -9999;
}

bool tweak_scale_hit(int32_t before, int32_t after, int32_t* change, int32_t* scaled, int32_t* pending) {
  // On hard, -100 to -300 is a change of -200, scaled to -300, which makes the pending value -400.
  const int64_t lowered = static_cast<int64_t>(after) - before;
  if (lowered >= 0) return false;
  *change = static_cast<int32_t>(std::max<int64_t>(lowered, INT32_MIN));
  *scaled = tweak_scale_negative_by_difficulty(*change);
  *pending = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(before) + *scaled, kPendingFloor));
  return true;
}

int32_t tweak_scale_total(int32_t before, int32_t now, int32_t rate) {
  if (rate >= 100) return now;
  // 1000 to 1200 at rate 50 ends at 1100. A total that fell has a negative gain, which
  // tweak_scale_down passes through unscaled.
  const int64_t gained = static_cast<int64_t>(now) - before;
  const int32_t gained32 = static_cast<int32_t>(std::clamp<int64_t>(gained, INT32_MIN, INT32_MAX));
  return static_cast<int32_t>(static_cast<int64_t>(before) + tweak_scale_down(gained32, rate));
}

int32_t tweak_cheat_money(int32_t before) {
  // Capping before adding lands exactly on the top: 9995000 is cut to 9989999, then becomes
  // 9999999.
  return before >= kMoneyTop ? before : std::min(before, kMoneyTop - kMoneyStep) + kMoneyStep;
}

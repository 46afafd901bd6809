#include "runtime/opensl_kernel.h"

#include <cmath>

void sl_master_ramp(float* acc, int frames, bool muted, float* gain) {
  if (!muted && *gain == 1.0f) return;
  const float target = muted ? 0.0f : 1.0f;
  float g = *gain;
  for (int j = 0; j < frames; ++j) {
    if (g > target)
      g -= kSlRampStep;
    else if (g < target)
      g += kSlRampStep;
    if (std::fabs(g - target) < kSlRampStep) g = target;
    acc[2 * j] *= g;
    acc[2 * j + 1] *= g;
  }
  *gain = g;
}

namespace {

inline int16_t to_s16(float s) {
  const float x = s * 32767.0f;
  if (x > 32767.0f) return 32767;
  if (x < -32768.0f) return -32768;
  // Rounded to the nearest integer, ties to even: adding and taking away
  // 1.5 x 2^23 leaves no fraction bits in a float of this size.
  constexpr float kRound = 12582912.0f;
  return static_cast<int16_t>((x + kRound) - kRound);
}

}  // namespace

void sl_convert_s16(const float* acc, int16_t* out, size_t samples) {
  for (size_t k = 0; k < samples; ++k) out[k] = to_s16(acc[k]);
}

// The OpenSL mixer: every playing player resampled to 48,000 Hz with a
// Catmull-Rom cubic across its queued buffers, weighted by its gain, summed,
// faded by the master mute ramp and converted to 16-bit stereo.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <vector>

#include "runtime/log.h"
#include "runtime/opensl.h"

namespace {

// Left and right of one source frame, computed together.
struct Pair {
  float l, r;
};

// Mixer thread only.
std::vector<float> g_scratch;  // left, right per output frame
float g_master_gain = 1.0f;
std::atomic<uint32_t> g_master_mute{0};

constexpr float kRampStep = 1.0f / 960.0f;

// A frame's first and last sample: a mono frame gives its one sample to both
// sides.
inline Pair frame_at(const OpenSlBuffer& b, uint32_t k, uint32_t channels) {
  const int16_t* s = b.samples + static_cast<size_t>(k) * channels;
  return {static_cast<float>(s[0]), static_cast<float>(s[channels - 1])};
}

// Frame k counted from the start of the head buffer across the queued
// buffers; false when it lies beyond the queued data.
bool find_frame(const OpenSlObject* p, uint64_t k, Pair* out) {
  int index = p->head;
  for (uint32_t n = 0; n < p->queued; ++n) {
    const OpenSlBuffer& b = p->queue[index];
    if (k < b.frames) {
      *out = frame_at(b, static_cast<uint32_t>(k), p->channels);
      return true;
    }
    k -= b.frames;
    index = (index + 1) % kSlQueueSlots;
  }
  return false;
}

inline float catmull_rom(float pm1, float p0, float p1, float p2, float t) {
  return p0 + 0.5f * t *
                  ((p1 - pm1) + t * ((2.0f * pm1 - 5.0f * p0 + 4.0f * p1 - p2) + t * (3.0f * (p0 - p1) + p2 - pm1)));
}

// Frees the head buffer once the position has passed it, keeping its last
// frame for the next buffer's first interpolation.
void consume_played(OpenSlObject* p) {
  while (p->queued > 0 && p->position >= p->queue[p->head].frames) {
    OpenSlBuffer& b = p->queue[p->head];
    p->position -= b.frames;
    const int16_t* last = b.samples + static_cast<size_t>(b.frames - 1) * p->channels;
    p->last_frame[0] = last[0];
    p->last_frame[1] = last[p->channels - 1];
    sl_buffer_free(b.samples);
    b = OpenSlBuffer{};
    p->head = (p->head + 1) % kSlQueueSlots;
    --p->queued;
    ++p->played;
    if (p->queued == 0) {
      p->position = 0.0;
      if (sl_verbose()) log_printf("[sl] player %d queue empty (%u buffers played)\n", p->id, p->played);
    }
  }
}

// Adds the player to the scratch frames until they or its queue run out.
void mix_player(OpenSlObject* p, float* acc, int frames) {
  const uint32_t ch = p->channels;
  const float scale = p->gain * (1.0f / 32768.0f);
  const double step = static_cast<double>(p->rate) / kSlMixRate;
  for (int j = 0; j < frames && p->queued > 0; ++j) {
    const OpenSlBuffer& b = p->queue[p->head];
    const uint32_t i = static_cast<uint32_t>(p->position);
    const float t = static_cast<float>(p->position - i);
    const Pair p0 = frame_at(b, i, ch);
    Pair p1, p2;
    if (i + 2 < b.frames) {
      p1 = frame_at(b, i + 1, ch);
      p2 = frame_at(b, i + 2, ch);
    } else {
      if (!find_frame(p, uint64_t{i} + 1, &p1)) p1 = p0;
      if (!find_frame(p, uint64_t{i} + 2, &p2)) p2 = p1;
    }
    const Pair pm1 = i > 0 ? frame_at(b, i - 1, ch)
                           : Pair{static_cast<float>(p->last_frame[0]), static_cast<float>(p->last_frame[1])};
    acc[2 * j] += catmull_rom(pm1.l, p0.l, p1.l, p2.l, t) * scale;
    acc[2 * j + 1] += catmull_rom(pm1.r, p0.r, p1.r, p2.r, t) * scale;
    p->position += step;
    consume_played(p);
  }
}

inline int16_t to_s16(float s) {
  const float x = s * 32767.0f;
  if (x > 32767.0f) return 32767;
  if (x < -32768.0f) return -32768;
  return static_cast<int16_t>(std::lrintf(x));  // ties to even
}

}  // namespace

void sl_mix(int16_t* out, int frames) {
  sl_verbose();
  if (frames < 1) return;
  const size_t n = static_cast<size_t>(frames) * 2;
  if (g_scratch.size() < n) g_scratch.resize(n);
  float* acc = g_scratch.data();
  std::fill(acc, acc + n, 0.0f);

  {
    std::lock_guard<RecursiveMutex> lock(g_sl_audio_mutex);
    for (OpenSlObject* p = g_sl_players; p != nullptr; p = p->next)
      if (p->play_state == kSlPlayPlaying && p->queued > 0) mix_player(p, acc, frames);
  }

  const bool muted = g_master_mute.load(std::memory_order_relaxed) != 0;
  if (muted || g_master_gain != 1.0f) {
    const float target = muted ? 0.0f : 1.0f;
    float g = g_master_gain;
    for (int j = 0; j < frames; ++j) {
      if (g > target) g -= kRampStep;
      else if (g < target) g += kRampStep;
      if (std::fabs(g - target) < kRampStep) g = target;
      acc[2 * j] *= g;
      acc[2 * j + 1] *= g;
    }
    g_master_gain = g;
  }

  for (size_t k = 0; k < n; ++k) out[k] = to_s16(acc[k]);
}

void sl_mute_set(int flag) { g_master_mute.store(flag != 0 ? 1 : 0, std::memory_order_relaxed); }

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

// Left and right of one source frame, computed together: each operation
// works on both lanes, with the same IEEE single-precision result per lane
// as the scalar expression.
using Pair = float __attribute__((vector_size(8)));
using IntPair = int32_t __attribute__((vector_size(8)));

inline Pair pair(int16_t l, int16_t r) { return __builtin_convertvector((IntPair{l, r}), Pair); }

// Mixer thread only.
std::vector<float> g_scratch;  // left, right per output frame
float g_master_gain = 1.0f;
std::atomic<uint32_t> g_master_mute{0};

constexpr float kRampStep = 1.0f / 960.0f;

// A frame's first and last sample: a mono frame gives its one sample to both
// sides.
inline Pair frame_at(const OpenSlBuffer& b, uint32_t k, uint32_t channels) {
  const int16_t* s = b.samples + static_cast<size_t>(k) * channels;
  return pair(s[0], s[channels - 1]);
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

inline Pair catmull_rom(Pair pm1, Pair p0, Pair p1, Pair p2, float t) {
  const Pair tt = {t, t};
  return p0 + 0.5f * tt *
                  ((p1 - pm1) + tt * ((2.0f * pm1 - 5.0f * p0 + 4.0f * p1 - p2) + tt * (3.0f * (p0 - p1) + p2 - pm1)));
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
// The position lives in a register between buffer boundaries; frames whose
// four points lie inside the head buffer are read from it directly.
template <uint32_t kChannels>
void mix_player(OpenSlObject* p, float* acc, int frames) {
  const float scale = p->gain * (1.0f / 32768.0f);
  const double step = static_cast<double>(p->rate) / kSlMixRate;
  double position = p->position;
  const OpenSlBuffer* b = &p->queue[p->head];
  for (int j = 0; j < frames; ++j) {
    const uint32_t i = static_cast<uint32_t>(position);
    const float t = static_cast<float>(position - i);
    Pair pm1, p0, p1, p2;
    if (i >= 1 && i + 2 < b->frames) {
      const int16_t* f = b->samples + static_cast<size_t>(i - 1) * kChannels;
      pm1 = pair(f[0], f[kChannels - 1]);
      p0 = pair(f[kChannels], f[2 * kChannels - 1]);
      p1 = pair(f[2 * kChannels], f[3 * kChannels - 1]);
      p2 = pair(f[3 * kChannels], f[4 * kChannels - 1]);
    } else {
      p0 = frame_at(*b, i, kChannels);
      if (!find_frame(p, uint64_t{i} + 1, &p1)) p1 = p0;
      if (!find_frame(p, uint64_t{i} + 2, &p2)) p2 = p1;
      pm1 = i > 0 ? frame_at(*b, i - 1, kChannels) : pair(p->last_frame[0], p->last_frame[1]);
    }
    const Pair v = catmull_rom(pm1, p0, p1, p2, t) * scale;
    acc[2 * j] += v[0];
    acc[2 * j + 1] += v[1];
    position += step;
    if (position >= b->frames) {
      p->position = position;
      consume_played(p);
      if (p->queued == 0) return;
      position = p->position;
      b = &p->queue[p->head];
    }
  }
  p->position = position;
}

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
      if (p->play_state == kSlPlayPlaying && p->queued > 0) {
        if (p->channels == 2)
          mix_player<2>(p, acc, frames);
        else
          mix_player<1>(p, acc, frames);
      }
  }

  const bool muted = g_master_mute.load(std::memory_order_relaxed) != 0;
  if (muted || g_master_gain != 1.0f) {
    const float target = muted ? 0.0f : 1.0f;
    float g = g_master_gain;
    for (int j = 0; j < frames; ++j) {
      if (g > target)
        g -= kRampStep;
      else if (g < target)
        g += kRampStep;
      if (std::fabs(g - target) < kRampStep) g = target;
      acc[2 * j] *= g;
      acc[2 * j + 1] *= g;
    }
    g_master_gain = g;
  }

  for (size_t k = 0; k < n; ++k) out[k] = to_s16(acc[k]);
}

void sl_mute_set(int flag) { g_master_mute.store(flag != 0 ? 1 : 0, std::memory_order_relaxed); }

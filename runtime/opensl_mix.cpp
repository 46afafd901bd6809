// The OpenSL mixer: every playing player resampled to 48,000 Hz with a
// Catmull-Rom cubic across its queued buffers (the shared kernel of
// runtime/opensl_kernel.h), weighted by its gain, summed, faded by the
// master mute ramp and converted to 16-bit stereo.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "runtime/log.h"
#include "runtime/opensl.h"

namespace {

// Mixer thread only.
std::vector<float> g_scratch;  // left, right per output frame
float g_master_gain = 1.0f;
std::atomic<uint32_t> g_master_mute{0};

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
      if (p->play_state == kSlPlayPlaying)
        sl_mix_player(p, acc, frames, sl_buffer_free, [](OpenSlObject* q) {
          if (sl_verbose()) log_printf("[sl] player %d queue empty (%u buffers played)\n", q->id, q->played);
        });
  }

  sl_master_ramp(acc, frames, g_master_mute.load(std::memory_order_relaxed) != 0, &g_master_gain);
  sl_convert_s16(acc, out, n);
}

void sl_mute_set(int flag) { g_master_mute.store(flag != 0 ? 1 : 0, std::memory_order_relaxed); }

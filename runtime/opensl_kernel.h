// What the OpenSL ES implementations of both games share: the interface
// ABI's numbers (results, object kinds, play states, method slots), the gain
// of a volume level, and the mixer's kernel: a Catmull-Rom cubic across a
// player's queued buffers at 48,000 Hz, the master mute ramp and the
// conversion to 16-bit samples.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// Results of the OpenSL ES methods.
constexpr int32_t kSlResultSuccess = 0;
constexpr int32_t kSlResultParameterInvalid = 2;
constexpr int32_t kSlResultBufferInsufficient = 7;
constexpr int32_t kSlResultFeatureUnsupported = 12;

// Object kinds.
constexpr uint32_t kSlKindEngine = 0;
constexpr uint32_t kSlKindOutputMix = 1;
constexpr uint32_t kSlKindPlayer = 2;

// Play states as the game sets them.
constexpr uint32_t kSlPlayStopped = 1;
constexpr uint32_t kSlPlayPaused = 2;
constexpr uint32_t kSlPlayPlaying = 3;

// Method slots of the five interfaces, in the order of their structures.
enum SlObjectSlot : int {
  kSlObjectRealize,
  kSlObjectResume,
  kSlObjectGetState,
  kSlObjectGetInterface,
  kSlObjectRegisterCallback,
  kSlObjectAbortAsyncOperation,
  kSlObjectDestroy,
  kSlObjectSetPriority,
  kSlObjectGetPriority,
  kSlObjectSetLossOfControlInterfaces,
  kSlObjectSlots
};
enum SlEngineSlot : int {
  kSlEngineCreateLEDDevice,
  kSlEngineCreateVibraDevice,
  kSlEngineCreateAudioPlayer,
  kSlEngineCreateAudioRecorder,
  kSlEngineCreateMidiPlayer,
  kSlEngineCreateListener,
  kSlEngineCreate3DGroup,
  kSlEngineCreateOutputMix,
  kSlEngineCreateMetadataExtractor,
  kSlEngineCreateExtensionObject,
  kSlEngineQueryNumSupportedInterfaces,
  kSlEngineQuerySupportedInterfaces,
  kSlEngineQueryNumSupportedExtensions,
  kSlEngineQuerySupportedExtension,
  kSlEngineIsExtensionSupported,
  kSlEngineSlots
};
enum SlPlaySlot : int {
  kSlPlaySetPlayState,
  kSlPlayGetPlayState,
  kSlPlayGetDuration,
  kSlPlayGetPosition,
  kSlPlayRegisterCallback,
  kSlPlaySetCallbackEventsMask,
  kSlPlayGetCallbackEventsMask,
  kSlPlaySetMarkerPosition,
  kSlPlayClearMarkerPosition,
  kSlPlayGetMarkerPosition,
  kSlPlaySetPositionUpdatePeriod,
  kSlPlayGetPositionUpdatePeriod,
  kSlPlaySlots
};
enum SlVolumeSlot : int {
  kSlVolumeSetVolumeLevel,
  kSlVolumeGetVolumeLevel,
  kSlVolumeGetMaxVolumeLevel,
  kSlVolumeSetMute,
  kSlVolumeGetMute,
  kSlVolumeEnableStereoPosition,
  kSlVolumeIsEnabledStereoPosition,
  kSlVolumeSetStereoPosition,
  kSlVolumeGetStereoPosition,
  kSlVolumeSlots
};
enum SlBufferQueueSlot : int {
  kSlBufferQueueEnqueue,
  kSlBufferQueueClear,
  kSlBufferQueueGetState,
  kSlBufferQueueRegisterCallback,
  kSlBufferQueueSlots
};

constexpr int kSlQueueSlots = 16;
constexpr int kSlMixRate = 48000;
// The master mute ramp's step per output frame: a full fade takes 960
// frames, 20 ms.
constexpr float kSlRampStep = 1.0f / 960.0f;

// One queued buffer: a host copy of frames x channels interleaved samples.
struct SlBuffer {
  int16_t* samples;
  uint32_t frames;
};

// The linear gain of a volume level in millibels: 10^(level / 2000), or 0
// while muted.
inline float sl_volume_gain(int16_t level, bool muted) {
  return muted ? 0.0f : static_cast<float>(std::pow(10.0, level / 2000.0));
}

// Frees a player's head buffer (one is queued: free_buffer(samples)) and
// moves the head on, keeping the buffer's last frame as the previous frame;
// counts it played. P as for sl_mix_player.
template <class P, class Free>
void sl_queue_pop_head(P* p, Free& free_buffer) {
  SlBuffer& b = p->queue[p->head];
  const int16_t* last = b.samples + static_cast<size_t>(b.frames - 1) * p->channels;
  p->last_frame[0] = last[0];
  p->last_frame[1] = last[p->channels - 1];
  free_buffer(b.samples);
  b = SlBuffer{};
  p->head = (p->head + 1) % kSlQueueSlots;
  --p->queued;
  ++p->played;
}

namespace sl_kernel {

// Left and right of one source frame, computed together: each operation
// works on both lanes, with the same IEEE single-precision result per lane
// as the scalar expression.
using Pair = float __attribute__((vector_size(8)));
using IntPair = int32_t __attribute__((vector_size(8)));

inline Pair pair(int16_t l, int16_t r) { return __builtin_convertvector((IntPair{l, r}), Pair); }

// P0 + t/2 ((P1 - P-1) + t ((2 P-1 - 5 P0 + 4 P1 - P2) + t (3 (P0 - P1) + P2 - P-1))).
// With 16-bit samples every bracket is an integer below 2^24, so any order of
// its sums gives the same float.
inline Pair catmull_rom(Pair pm1, Pair p0, Pair p1, Pair p2, float t) {
  const Pair tt = {t, t};
  return p0 + 0.5f * tt *
                  ((p1 - pm1) + tt * ((2.0f * pm1 - 5.0f * p0 + 4.0f * p1 - p2) + tt * (3.0f * (p0 - p1) + p2 - pm1)));
}

// A frame's first and last sample: a mono frame gives its one sample to both
// sides.
inline Pair frame_at(const SlBuffer& b, uint32_t k, uint32_t channels) {
  const int16_t* s = b.samples + static_cast<size_t>(k) * channels;
  return pair(s[0], s[channels - 1]);
}

// Frame k counted from the start of the head buffer across the queued
// buffers; false when it lies beyond the queued data.
template <class P>
bool find_frame(const P* p, uint64_t k, Pair* out) {
  int index = p->head;
  for (uint32_t n = 0; n < p->queued; ++n) {
    const SlBuffer& b = p->queue[index];
    if (k < b.frames) {
      *out = frame_at(b, static_cast<uint32_t>(k), p->channels);
      return true;
    }
    k -= b.frames;
    index = (index + 1) % kSlQueueSlots;
  }
  return false;
}

// Frees the head buffer once the position has passed it, keeping its last
// frame for the next buffer's first interpolation; a queue that runs dry
// starts over at position 0.
template <class P, class Free, class Empty>
void consume_played(P* p, Free& free_buffer, Empty& on_empty) {
  while (p->queued > 0 && p->position >= p->queue[p->head].frames) {
    p->position -= p->queue[p->head].frames;
    sl_queue_pop_head(p, free_buffer);
    if (p->queued == 0) {
      p->position = 0.0;
      on_empty(p);
    }
  }
}

// Adds the player to the scratch frames until they or its queue run out.
// The position lives in a register between buffer boundaries; frames whose
// four points lie inside the head buffer are read from it directly.
template <uint32_t kChannels, class P, class Free, class Empty>
void mix_channels(P* p, float* acc, int frames, Free& free_buffer, Empty& on_empty) {
  const float scale = p->gain * (1.0f / 32768.0f);
  const double step = static_cast<double>(p->rate) / kSlMixRate;
  double position = p->position;
  const SlBuffer* b = &p->queue[p->head];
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
      consume_played(p, free_buffer, on_empty);
      if (p->queued == 0) return;
      position = p->position;
      b = &p->queue[p->head];
    }
  }
  p->position = position;
}

}  // namespace sl_kernel

// Adds `frames` output frames of a player with queued buffers to `acc`
// (left, right per frame), weighted by its gain, advancing its position by
// rate / 48,000 per frame and consuming the buffers it passes:
// free_buffer(samples) takes each consumed copy, on_empty(p) is called when
// the queue runs dry (the player then adds nothing more to this call).
// P is a player record with the fields queue[kSlQueueSlots] (SlBuffer), head
// (int32_t), queued, played, channels (1 or 2) and rate (uint32_t), position
// (double), last_frame[2] (int16_t: the last frame consumed) and gain (float).
template <class P, class Free, class Empty>
void sl_mix_player(P* p, float* acc, int frames, Free free_buffer, Empty on_empty) {
  if (p->queued == 0) return;
  if (p->channels == 2)
    sl_kernel::mix_channels<2>(p, acc, frames, free_buffer, on_empty);
  else
    sl_kernel::mix_channels<1>(p, acc, frames, free_buffer, on_empty);
}

// The master ramp over `frames` frames of `acc`: unless the mute is off and
// *gain is exactly 1, each frame moves *gain one step of 1/960 towards the
// target (0 muted, else 1), snapping to it within a step, and scales both
// samples by it. *gain carries over to the next call.
void sl_master_ramp(float* acc, int frames, bool muted, float* gain);

// Each of `samples` floats times 32,767 as a 16-bit sample: above 32,767
// gives 32,767, below -32,768 gives -32,768, else the nearest integer (ties
// to even).
void sl_convert_s16(const float* acc, int16_t* out, size_t samples);

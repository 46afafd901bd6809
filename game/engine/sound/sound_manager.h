// KelSoundManager: the engine's sound output over OpenSL ES. It owns the
// engine-wide OpenSL ES objects, an array of sources (KelSoundSource, one
// audio player with an Android simple buffer queue each) and an array of
// buffers (KelSoundBuffer, one sound held whole or streamed from its reader).
// A source plays a list of one or two buffers; the per-frame UpdateSource
// keeps its queue filled, loops it and ends a one-shot sound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/sound/sound_readers.h"

// Buffer states.
enum : int32_t { kBufferEmpty = 0, kBufferWhole = 1, kBufferStreaming = 2 };
// Ring slots of a streaming source, one chunk (a second) each.
constexpr int32_t kRingSlots = 6;

struct KelSoundSource;

struct KelSoundBuffer {
  int32_t state;  // kBuffer*
  uint32_t pad0;
  uint64_t name;    // the file name (operator new[])
  uint64_t source;  // the KelSoundSource whose list holds the buffer
  int32_t data_bytes, sample_rate, bytes_per_sample, channels, bytes_per_frame;
  int32_t chunk_count;           // 1 whole; streaming: seconds, rounded up
  int32_t loop_start, loop_end;  // frames, from the container header
  KelSoundDataReader reader;     // its frames: the buffer's frame count
  int32_t chunk_frames;          // frames per streaming chunk: the sample rate
  uint32_t pad1;
  uint64_t data;  // the decoded PCM of a whole buffer (operator new[])
};
static_assert(offsetof(KelSoundBuffer, name) == 8);
static_assert(offsetof(KelSoundBuffer, source) == 16);
static_assert(offsetof(KelSoundBuffer, data_bytes) == 24);
static_assert(offsetof(KelSoundBuffer, bytes_per_frame) == 40);
static_assert(offsetof(KelSoundBuffer, chunk_count) == 44);
static_assert(offsetof(KelSoundBuffer, loop_start) == 48);
static_assert(offsetof(KelSoundBuffer, reader) == 56);
static_assert(offsetof(KelSoundBuffer, chunk_frames) == 120);
static_assert(offsetof(KelSoundBuffer, data) == 128);
static_assert(sizeof(KelSoundBuffer) == 136);

struct KelSoundSource {
  float volume;  // the last SetVolume, 1.0 at first
  uint32_t pad0;
  uint64_t start_time;   // GetCurrentTimeMillis at the last Play; 0 after Stop
  uint64_t list;         // KelSoundBuffer* array (operator new[])
  int32_t count;         // buffers in the list
  int32_t ring_slot;     // the next ring slot to fill, 0 to 5
  int32_t write_cursor;  // frames over the concatenated list: the first not queued
  uint32_t pad1;
  uint64_t ring;        // six chunk slots (operator new[]), only with a streaming buffer
  uint64_t player;      // SLObjectItf
  uint64_t play;        // SLPlayItf
  uint64_t queue;       // SLAndroidSimpleBufferQueueItf
  uint64_t volume_itf;  // SLVolumeItf
  uint8_t started;
  uint8_t loop;
  uint8_t paused;
  uint8_t pad2[5];
  uint64_t last_refill;  // milliseconds
};
static_assert(offsetof(KelSoundSource, start_time) == 8);
static_assert(offsetof(KelSoundSource, list) == 16);
static_assert(offsetof(KelSoundSource, count) == 24);
static_assert(offsetof(KelSoundSource, ring_slot) == 28);
static_assert(offsetof(KelSoundSource, write_cursor) == 32);
static_assert(offsetof(KelSoundSource, ring) == 40);
static_assert(offsetof(KelSoundSource, player) == 48);
static_assert(offsetof(KelSoundSource, volume_itf) == 72);
static_assert(offsetof(KelSoundSource, started) == 80);
static_assert(offsetof(KelSoundSource, last_refill) == 88);
static_assert(sizeof(KelSoundSource) == 96);

struct KelSoundManager {
  int32_t source_count;
  uint32_t pad0;
  uint64_t sources;  // KelSoundSource array (operator new[])
  int32_t buffer_count;
  uint32_t pad1;
  uint64_t buffers;  // KelSoundBuffer array (operator new[])
  uint8_t active;
  uint8_t suspended;
  uint8_t pad2[6];
};
static_assert(offsetof(KelSoundManager, sources) == 8);
static_assert(offsetof(KelSoundManager, buffer_count) == 16);
static_assert(offsetof(KelSoundManager, buffers) == 24);
static_assert(offsetof(KelSoundManager, active) == 32);
static_assert(sizeof(KelSoundManager) == 40);

// The engine-wide OpenSL ES objects (one set for the program).
struct SoundEngineObjects {
  uint64_t engine;      // SLObjectItf
  uint64_t engine_itf;  // SLEngineItf
  uint64_t output_mix;  // SLObjectItf
};
SoundEngineObjects& sound_engine_objects();

// OpenSL ES 1.0 as the game uses it: one engine, one output mix and audio
// players fed with 16-bit PCM through Android simple buffer queues, and the
// mixer that turns every playing player into one 48,000 Hz stereo stream.
//
// The game reaches the objects through interface pointers: the address of
// one of an object's first five words, each of which points at one of five
// tables of guest-callable thunks shared by all objects.
#pragma once

#include <cstdint>

#include "runtime/host_layer.h"
#include "runtime/opensl_kernel.h"  // IWYU pragma: export

// Interface kinds: the index of the object's word an interface pointer
// addresses.
enum SlInterfaceKind : int { kSlItfObject, kSlItfEngine, kSlItfPlay, kSlItfVolume, kSlItfBufferQueue };

using OpenSlBuffer = SlBuffer;

// The engine, the output mix and every player.
struct OpenSlObject {
  const uint64_t* object_itf;  // the five interface tables; an interface
  const uint64_t* engine_itf;  // pointer is the address of one of these
  const uint64_t* play_itf;    // words
  const uint64_t* volume_itf;
  const uint64_t* buffer_queue_itf;
  uint32_t kind;        // kSlKind*
  uint32_t id;          // in order of creation, from 1
  uint32_t play_state;  // the value the game last set; kSlPlayStopped at first
  uint32_t channels;    // 1 or 2 (players)
  uint32_t rate;        // Hz
  uint32_t capacity;    // buffers the queue may hold, 1 to 16 (players; 0 otherwise)
  OpenSlBuffer queue[kSlQueueSlots];
  int32_t head;  // the oldest queued buffer
  uint32_t queued;
  uint32_t played;        // buffers consumed since creation
  double position;        // source frames into the head buffer
  int16_t last_frame[2];  // first and last sample of the last frame consumed
  int16_t volume_level;   // millibels
  uint32_t mute;
  float gain;          // 10^(level / 2000), or 0 while muted
  OpenSlObject* next;  // the next player in the player list
};

// The audio mutex: orders everything that touches the player list, the
// queues, play states, volumes and positions. The mixer holds it while it
// mixes the players.
extern RecursiveMutex g_sl_audio_mutex;
// Every player, newest first (under the audio mutex).
extern OpenSlObject* g_sl_players;

// The interface ids (runtime/opensl_ids.cpp).
enum SlIid : int {
  kSlIidEngine,
  kSlIidPlay,
  kSlIidVolume,
  kSlIidBufferQueue,
  kSlIidAndroidSimpleBufferQueue,
  kSlIidCount
};
// The interface-id data imports: the address of the pointer variable that
// holds the id record of SL_IID_ENGINE, SL_IID_PLAY, SL_IID_VOLUME,
// SL_IID_BUFFERQUEUE or SL_IID_ANDROIDSIMPLEBUFFERQUEUE; null for any other
// name.
const void* sl_iid_data(const char* name);
// The address of an id record, as the game passes it to GetInterface.
uint64_t sl_iid_address(SlIid iid);

// The object an interface pointer belongs to; fatal ("[sl] unknown object
// handle") for a pointer that belongs to none.
OpenSlObject* sl_object_of(uint64_t interface_pointer);

// Verbose "[sl]" lines (TRX_AUDIO_LOG): read once, by the first
// slCreateEngine or the first mix.
bool sl_verbose();
// Reads TRX_AUDIO_LOG and TRX_AUDIO_DUMP again and forgets that a dump
// folder could not be written (for tests that change them).
void sl_config_reload();

// Host copies of queued sound that are alive (allocated, not yet freed).
int64_t sl_live_buffers();
// Frees a host copy of queued sound (the mixer, Clear and Destroy).
void sl_buffer_free(int16_t* samples);

// ---- Mixer --------------------------------------------------------------------
// Mixes `frames` frames of every playing player into `out` (frames x 2
// interleaved signed 16-bit samples, left then right); consumes and frees
// what was played. Nothing is written when frames is below 1. Runs on the
// one thread that drives the audio output.
void sl_mix(int16_t* out, int frames);
// The master mute (nonzero: on), faded in and out over 960 output frames.
void sl_mute_set(int flag);

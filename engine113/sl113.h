// OpenSL ES 1.0 for the 32-bit game: slCreateEngine, the five interface ids
// (data imports), the objects with their interface tables in guest memory,
// the buffer queues, and the mixer that turns every playing player into one
// 16-bit stereo stream at 48,000 Hz.
//
// Interface tables: five tables of u32 stub addresses in the host data area,
// built by the first slCreateEngine ("sl_ok", success without effect, in
// every slot but the implemented ones). Each object has a 24-byte self block
// on the guest heap: the five table addresses, then its slot in the object
// table; an interface pointer is the address of one of the five words. A
// destroyed player's block stays allocated with a slot word above 4,095, so
// a stale interface pointer reaches the dummy record (logged) and never a
// later object.
//
// Guest threads call the methods; the host audio thread runs sl_mix_113. One
// audio lock orders the object table, the player list and every player's
// queue, position, play state and volume. Results: 0 success, 2 parameter
// invalid (also for an out or data pointer outside guest memory), 7 buffer
// insufficient, 12 feature unsupported. Log lines begin with "[sl] ".
#pragma once

#include <cstdint>

#include "engine113/jit.h"

// The shim of an OpenSL ES function import ("slCreateEngine"); null for any
// other name.
GuestShim113 sl_shim_113(const char* name);

// The guest address of the id variable of SL_IID_ENGINE, SL_IID_PLAY,
// SL_IID_VOLUME, SL_IID_BUFFERQUEUE or SL_IID_ANDROIDSIMPLEBUFFERQUEUE (a
// word in the host data area holding the address of the id's 16-byte block,
// whose first word is its index + 1), made on first request; 0 for any other
// name.
uint32_t sl_iid_lookup_113(const char* name);

// Fills out with frames x 2 interleaved samples (left, right) at 48,000 Hz:
// every playing player resampled, weighted by its gain, summed, faded by the
// master mute ramp (960 frames) and converted to 16 bits. Consumed buffers
// are freed. Nothing for frames below 1. One audio thread at a time.
void sl_mix_113(int16_t* out, int frames);
// The master mute (nonzero: on), read by the mixer once per call.
void sl_mute_set_113(int on);

// Host copies of queued sound alive (made by Enqueue, not yet freed).
int64_t sl_live_buffers_113();

#if TRX_TEST_HOOKS
// Test builds: reads TRX_AUDIO_LOG again, as the first slCreateEngine does.
void sl_audio_log_reload_113();
#endif

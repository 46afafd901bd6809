// KelSoundDataManager: the sound-effect cache. A whole sound already held is
// a hit; otherwise the slot with the smallest use count that is not playing
// (the lowest such slot among equals) takes the new sound, after every
// source of the sound manager that lists its whole buffer has lost its
// player.
//
// Safe forms: Release leaves no slots (a count over freed arrays would be
// read by the next call); the name is copied into the 256-byte local cut to
// 255 bytes.
#include "game/engine/sound/sound_data_manager.h"

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/readers.h"
#include "game/engine/sound/sound_calls.h"
#include "game/engine/sound/sound_data_manager.guest.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/sound/sound_manager.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/libc_shims.guest.h"

using namespace engine;

namespace {

// These accessors take the guest address of the cache and re-read the struct on every use, so an
// address they build follows the arrays as they are at that moment. None of them checks the index:
// callers keep 0 <= i < slot_count.
KelSoundDataManager* cache_of(uint64_t self) { return guest_ptr<KelSoundDataManager>(self); }
uint64_t slot_buffer(uint64_t self, int32_t i) {
  return cache_of(self)->buffers + sizeof(KelSoundBuffer) * static_cast<uint64_t>(i);
}
uint64_t id_at(uint64_t self, int32_t i) { return cache_of(self)->ids + 4 * static_cast<uint64_t>(i); }
uint64_t count_at(uint64_t self, int32_t i) { return cache_of(self)->counts + 4 * static_cast<uint64_t>(i); }

// A linear search that returns the lowest matching slot. Two slots can hold the same id, because a
// streamed effect is loaded again on each request; the lower one is then the one found.
int32_t find_id(uint64_t self, int32_t id) {
  for (int32_t i = 0; i < cache_of(self)->slot_count; ++i)
    if (guest_read<int32_t>(id_at(self, i)) == id) return i;
  return -1;
}

void release_all(GuestContext* ctx, GuestNamedPlace* place) {
  GuestFrame frame(ctx, place, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // The buffers go before the array that holds them, because KelSoundBuffer_Release reads the slot
  // for its data, name and source.
  if (cache_of(self)->buffers != 0)
    for (int32_t i = 0; i < cache_of(self)->slot_count; ++i)
      call_args(frame, ctx, KelSoundBuffer_Release, {slot_buffer(self, i)});
  // Each pointer is zeroed once its array is freed, so a second release, or Finalize after
  // Release, finds nothing to free.
  for (uint64_t* array : {&cache_of(self)->buffers, &cache_of(self)->ids, &cache_of(self)->counts}) {
    if (*array != 0) call_delete_array(frame, ctx, *array);
    *array = 0;
  }
  cache_of(self)->slot_count = 0;
}

}  // namespace

// Overwrites the fields without freeing anything, so it belongs before Create or after a release,
// when the cache owns no arrays.
GUEST_NAMED(KelSoundDataManager_Initialize, "KelSoundDataManager::Initialize()") {
  *cache_of(guest_pointer(ctx, 0)) = KelSoundDataManager{};
}

GUEST_NAMED(KelSoundDataManager_Create, "KelSoundDataManager::Create(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  // A negative count is refused before any field changes. Zero is accepted and gives a cache whose
  // loads all return false.
  if (n < 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t slots = static_cast<uint64_t>(n);
  cache_of(self)->slot_count = n;
  const uint64_t buffers = call_new_array(frame, ctx, sizeof(KelSoundBuffer) * slots);
  cache_of(self)->buffers = buffers;
  const uint64_t ids = call_new_array(frame, ctx, 4 * slots);
  cache_of(self)->ids = ids;
  const uint64_t counts = call_new_array(frame, ctx, 4 * slots);
  cache_of(self)->counts = counts;
  // The new arrays hold indeterminate values, and both the slot search and the release read them,
  // so every slot is set here. Count 0 makes an unused slot win over a loaded one, whose count is
  // at least 1: with counts {1, 0, 0} the next sound takes slot 1.
  for (int32_t i = 0; i < n; ++i) {
    call_args(frame, ctx, KelSoundBuffer_Initialize, {slot_buffer(self, i)});
    guest_write<int32_t>(id_at(self, i), -1);
    guest_write<int32_t>(count_at(self, i), 0);
  }
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelSoundDataManager_Release, "KelSoundDataManager::Release()") { release_all(ctx, kPlace); }

GUEST_NAMED(KelSoundDataManager_Finalize, "KelSoundDataManager::Finalize()") { release_all(ctx, kPlace); }

// Makes sound effect `id` available from file `name` (type 0: whole when it
// lasts at most 3 seconds, else streamed).
GUEST_NAMED(KelSoundDataManager_LoadSoundData,
            "KelSoundDataManager::LoadSoundData(char const*, int, int, KelSoundManager*, KelFileManager*)") {
  GuestFrame frame(ctx, kPlace, 16 + kReaderPathSize);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const int32_t id = guest_int(ctx, 2);
  const uint32_t param = guest_uint(ctx, 3);
  const uint64_t sound = guest_pointer(ctx, 4);
  const uint64_t files = guest_pointer(ctx, 5);
  if (cache_of(self)->slot_count <= 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const int32_t held = find_id(self, id);
  // Holding the id is not enough for a hit. A streaming slot, or one left empty by a failed load,
  // falls through to the choice of a slot below.
  if (held >= 0 && guest_ptr<KelSoundBuffer>(slot_buffer(self, held))->state == kBufferWhole) {
    guest_write<int32_t>(count_at(self, held), arm::add(guest_read<int32_t>(count_at(self, held)), 1));
    guest_return_bool(ctx, true);
    return;
  }
  // The choice gives -1 when every slot is playing; the request then fails with the cache
  // unchanged.
  const int32_t slot = static_cast<int32_t>(call_args(frame, ctx, KelSoundDataManager_GetFreeSoundDataIndex, {self}));
  if (slot < 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t copy = frame.local(0);
  copy_sound_name(copy, name);

  const uint64_t b = slot_buffer(self, slot);
  bool load = true;
  if (guest_ptr<KelSoundBuffer>(b)->state != kBufferEmpty) {
    guest_set_pointer(ctx, 0, guest_ptr<KelSoundBuffer>(b)->name);
    guest_set_pointer(ctx, 1, copy);
    frame.call(libc_strcmp);
    // The chosen slot already has this file, perhaps under another id. The data stays and only the
    // id and the count are written below. The cut copy is compared because the slot's own name was
    // made from such a copy, so names over 255 bytes still match.
    if (guest_int(ctx, 0) == 0) {
      load = false;
    } else if (sound != 0 && guest_ptr<KelSoundBuffer>(b)->state == kBufferWhole) {
      // A buffer remembers just the last source that listed it, so KelSoundBuffer_Release alone
      // would leave other sources with the freed data in their queues. All sources are asked, and
      // setting a null buffer releases each one that lists it.
      for (int32_t i = 0; i < guest_ptr<KelSoundManager>(sound)->source_count; ++i) {
        const uint64_t s =
            guest_ptr<KelSoundManager>(sound)->sources + sizeof(KelSoundSource) * static_cast<uint64_t>(i);
        if ((call_args(frame, ctx, KelSoundSource_IsSetBuffer, {s, b}) & 0xff) != 0)
          call_args(frame, ctx, KelSoundSource_SetBuffer, {s, 0, 0});
      }
    }
  }
  if (load) {
    call_args(frame, ctx, KelSoundBuffer_Release, {b});
    call_args(frame, ctx, KelSoundBuffer_Initialize, {b});
    // On failure the buffer is left empty while the slot keeps its former id and count, since both
    // are written only after this point.
    if ((call_args(frame, ctx, KelSoundBuffer_LoadData, {b, copy, 0, param, files}) & 0xff) == 0) {
      guest_return_bool(ctx, false);
      return;
    }
  }
  guest_write<int32_t>(id_at(self, slot), id);
  guest_write<int32_t>(count_at(self, slot), 1);
  guest_return_bool(ctx, true);
}

// The result points into the cache's own array and stays owned by it: it is good until the slot
// takes another sound or the cache is released. The buffer's state is not looked at.
GUEST_NAMED(KelSoundDataManager_GetSoundData, "KelSoundDataManager::GetSoundData(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t slot = find_id(self, guest_int(ctx, 1));
  guest_return_pointer(ctx, slot < 0 ? 0 : slot_buffer(self, slot));
}

GUEST_NAMED(KelSoundDataManager_GetSoundDataIndex, "KelSoundDataManager::GetSoundDataIndex(int)") {
  guest_return_word(ctx, static_cast<uint32_t>(find_id(guest_pointer(ctx, 0), guest_int(ctx, 1))));
}

// The slot with the smallest use count whose buffer is not playing; a later
// slot replaces the kept one only with a strictly smaller count.
GUEST_NAMED(KelSoundDataManager_GetFreeSoundDataIndex, "KelSoundDataManager::GetFreeSoundDataIndex()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  int32_t best = -1;
  for (int32_t i = 0; i < cache_of(self)->slot_count; ++i) {
    if ((call_args(frame, ctx, KelSoundBuffer_IsPlaying, {slot_buffer(self, i)}) & 0xff) != 0) continue;
    // With counts {2, 1, 1, 3} and slot 1 playing, slot 0 is kept first, slot 2 replaces it with
    // 1, and slot 3 loses.
    if (best < 0 || guest_read<int32_t>(count_at(self, i)) < guest_read<int32_t>(count_at(self, best))) best = i;
  }
  guest_return_word(ctx, static_cast<uint32_t>(best));
}

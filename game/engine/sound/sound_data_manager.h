// KelSoundDataManager: a cache of decoded sound effects keyed by the game's
// sound-effect id, in buffer slots of its own; a new sound takes the slot
// asked for least often that is not playing.
#pragma once

#include <cstddef>
#include <cstdint>

struct KelSoundDataManager {
  int32_t slot_count;
  uint32_t pad;
  uint64_t buffers;  // slot_count KelSoundBuffer (operator new[])
  uint64_t ids;      // slot_count int32: the id each slot holds, -1 none
  uint64_t counts;   // slot_count int32: requests since the slot was loaded
};
static_assert(offsetof(KelSoundDataManager, buffers) == 8);
static_assert(offsetof(KelSoundDataManager, ids) == 16);
static_assert(offsetof(KelSoundDataManager, counts) == 24);
static_assert(sizeof(KelSoundDataManager) == 32);

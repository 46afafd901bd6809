// SaveSlotSummary: what the save scene shows of one slot of the save file,
// filled from the slot's record by GameClass::LoadSaveSlotInfo.
#pragma once

#include <cstddef>
#include <cstdint>

struct SaveSlotSummary {
  int32_t used;       // 1 when the slot holds a record of version 3
  int32_t play_time;  // seconds
  int32_t money;      // of the record's item bag in use
  int32_t word3;      // not set by the slot operations
  int32_t place;      // map-name index of the saved map
  int32_t chapter;    // the story part shown for the slot
  int32_t story_byte;
  int32_t state_word;
  int32_t chapter_bits;
  int32_t story_word;
};
static_assert(sizeof(SaveSlotSummary) == 40);
static_assert(offsetof(SaveSlotSummary, place) == 16);
static_assert(offsetof(SaveSlotSummary, story_word) == 36);

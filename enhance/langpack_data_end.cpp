/*
 * Looks up the known data extent around an address and returns its end.
 */
#include "enhance/langpack_data_end.h"

#include "game/core/data/rom_reader.h"

uint64_t langpack_message_data_end(uint64_t data) {
  uint64_t begin = 0, end = 0;
  return data != 0 && data_extent_of(data, &begin, &end) ? end : 0;
}

/*
 * Reads and writes a 32-bit counter inside the game object, whose address is asked for again on
 * each call; address 0 means nothing is touched.
 */
#include "enhance/tweak_play_time.h"

#include "runtime/game_object.h"
#include "runtime/guest.h"

int tweak_play_time_read(int64_t* out) {
  const uint64_t game = guest_game_object();
  if (game == 0) return 0;
  *out = guest_read<int32_t>(game + GameClassFields::kPlayTime);
  return 1;
}

void tweak_play_time_write(int32_t value) {
  const uint64_t game = guest_game_object();
  if (game != 0) guest_write<int32_t>(game + GameClassFields::kPlayTime, value);
}

/*
 * Follows two guest pointers to the instance, afresh on each call.
 */
#include "runtime/game_object.h"

#include "runtime/guest.h"
#include "runtime/image.h"

uint64_t guest_game_object() {
  // The whole 8-byte pointer must lie inside the image.
  if (guest_image.base == nullptr || guest_image.size < kGameClassPointer + 8) return 0;
  const uint64_t variable = guest_read<uint64_t>(guest_image_addr(kGameClassPointer));
  if (variable == 0) return 0;
  return guest_read<uint64_t>(variable);
}

/*
 * Looks up the game object on each call and reads its scene field.
 */
#include "enhance/padui_scene.h"

#include "runtime/game_object.h"
#include "runtime/guest.h"

int padui_game_scene() {
  const uint64_t game = guest_game_object();
  if (game == 0) return -1;
  return guest_read<int32_t>(game + GameClassFields::kScene);
}

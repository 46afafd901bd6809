/*
 * Reads the scene number from guest memory, looking the game object up afresh on each call.
 */
#include "engine113/padui_scene113.h"

#include "engine113/cui113.h"

namespace {

constexpr uint32_t kGameClassScene113 = 0x166dc;  // i32

}  // namespace

int padui_game_scene_113() {
  const uint32_t game = cui_game_class_113();
  if (game == 0) return -1;
  return cui_load<int32_t>(uint64_t{game} + kGameClassScene113);
}

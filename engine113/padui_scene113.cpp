#include "engine113/padui_scene113.h"

#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"

namespace {

constexpr uint32_t kGameClassScene113 = 0x166dc;  // i32

}  // namespace

int padui_game_scene_113() {
  const uint32_t game = guest_game_class_113();
  if (game == 0) return -1;
  return guest_load_113<int32_t>(game + kGameClassScene113, "scene");
}

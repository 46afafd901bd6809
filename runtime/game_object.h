// The game's one GameClass instance as the host reaches it: the pointer
// variable at image offset 0x465268 leads to the variable that holds the
// instance (null, or 0 in that variable, before the game object exists).
#pragma once

#include <cstdint>

constexpr uint64_t kGameClassPointer = 0x465268;  // image offset
// Fields of the instance the host reads.
struct GameClassFields {
  static constexpr uint64_t kScene = 0x175f8;     // i32: 3 the field, 4 battle
  static constexpr uint64_t kPlayTime = 0x1a130;  // i64: milliseconds played
  static constexpr uint64_t kSize = 508392;       // the instance's bytes
};

// The instance's guest address, 0 while there is none (or no image).
uint64_t guest_game_object();

// The provider of the game state and data (subsystem 9): the texts and
// constants of the game's data that its Parts name by role
// (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class StateRole : int {
  // ---- the drawing kit ----
  kMinutesFormat,  // printf, (minutes): the play time's minutes
  kJoinFormat,     // printf, (text, text): the second right after the first
  // ---- end of the drawing kit ----
  kCount,
};

EngineProvider& state_provider();
inline uint64_t state_role(StateRole r) { return state_provider().role(static_cast<int>(r)); }

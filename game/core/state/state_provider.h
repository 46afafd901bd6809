// The provider of the game state and data (subsystem 9): the constants,
// texts and tables of the game's data that its Parts name by role
// (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class StateRole : int {
  // The data reader and the data tables.
  kMapNameDefault,   // text: GetMapName's name for index 0 and indices outside the map names
  kStartParamTable,  // 256 int32: the values the story table's start-block index bytes select
  // ---- the drawing kit ----
  kMinutesFormat,  // printf, (minutes): the play time's minutes
  kJoinFormat,     // printf, (text, text): the second right after the first
  // ---- end of the drawing kit ----
  // (further roles of the subsystem follow)
  kCount,
};

EngineProvider& state_provider();
inline uint64_t state_role(StateRole r) { return state_provider().role(static_cast<int>(r)); }

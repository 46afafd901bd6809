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
  // Item bags and money.
  kDungeonStart,  // 4 int32: the event script's four dungeon values at their start
  // Character images.
  kCharaPoseName,     // printf, (job, variant): format A, a pose image
  kCharaJobName,      // printf, (job, variant): format B, a job image
  kCharaJobBaseName,  // printf, (job, 0): format C, format B's fallback
  kCharaAltName,      // printf, (a, b): format D
  kCharaAltBaseName,  // printf, (a): format E, format D's fallback
  // Member rules.
  kSineTable,      // 65 int16: GetSin's quarter wave, entry i = sine of i / 256 of a turn
  kItemKindIcons,  // 256 u8: the icon number of each item kind
  // (further roles of the subsystem follow)
  kCount,
};

EngineProvider& state_provider();
inline uint64_t state_role(StateRole r) { return state_provider().role(static_cast<int>(r)); }

// The provider of the menus: the constants and tables of the
// game's data that the game code reads by role, not by place (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class MenuRole : int {
  kUseTypeSortValues,  // int32[18]: the sort value of each item use type 0-17
  kMinusText,          // the text put before a negative number's digits
  kCount,
};

EngineProvider& menu_provider();
inline uint64_t menu_role(MenuRole r) { return menu_provider().role(static_cast<int>(r)); }

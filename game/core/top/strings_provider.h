// The roles of the game strings' texts that the game's data holds and its
// library gives no symbol for (game/engine/provider.h).
#pragma once

#include <cstdint>

#include "game/engine/provider.h"

enum class StringsRole : int {
  kNumberTextFormat,  // printf, two ints: FormatNumberText, FormatFixedText
  kCount,
};

EngineProvider& strings_provider();
inline uint64_t strings_role(StringsRole r) { return strings_provider().role(static_cast<int>(r)); }

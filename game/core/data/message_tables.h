// What the message tables give the other game code.
#pragma once

#include <cstdint>

#include "game/engine/text/local_strings.h"

// String i of a loaded table, or the empty text outside it.
uint64_t table_string(const MyLocalStringArray& a, int64_t i);

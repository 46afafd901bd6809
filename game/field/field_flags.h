// The flag store's word lookup for code that resolves a flag kind through a
// byte table of its own.
#pragma once

#include <cstdint>

#include "runtime/guest.h"

// The address of flag word `word` of kind 0-4, the kind's area chosen by the
// byte table at image offset `table` whose values `handlers` name the areas
// F1, F3, F2, F4 and F5; 0 outside the kind's size or the scenario slots. A
// table value none of them carries is fatal.
uint64_t field_flag_word_at(GuestContext* ctx, uint64_t table, const uint8_t (&handlers)[5], uint64_t field,
                            uint32_t kind, int32_t word);

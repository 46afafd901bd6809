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

// The same for variable `index` of kind 0-4, the table's values naming the
// areas V1, V3, V2, V4 and V5; 0 outside the kind's size or the slots.
uint64_t field_variable_at(GuestContext* ctx, uint64_t table, const uint8_t (&handlers)[5], uint64_t field,
                           uint32_t kind, int32_t index);

// Diagnostic name `i` of the relative-offset string table at image offset
// `table` with `count` entries; the fallback name outside them.
uint64_t field_name_at(uint64_t table, uint32_t i, uint32_t count);

// Stores system value `index` (0-7; others store nothing) through the byte
// table at image offset `table`, whose values `handlers` name the story-part
// number, the scenario slot (by the slot rule: 255 or more stores the base
// slot), the field's story number, its two run counters, the save-menu
// switch and nothing.
void field_store_system_value(GuestContext* ctx, uint64_t table, const uint8_t (&handlers)[7], uint64_t field,
                              int32_t index, int32_t value);

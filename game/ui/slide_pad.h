// What the field's controls read of the slide pad beside its item.
#pragma once

#include <cstdint>

// The game setting slidePadType (0 floating, 1 while touched, 2 fixed, 3
// never hidden).
int32_t slide_pad_type();

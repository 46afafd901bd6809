// The encounter transition's flags and the field's fixed setting.
#pragma once

#include <cstdint>

// FieldClass::encount_flags bits.
constexpr int32_t kEncountPreDraw = 0x1;     // PreDrawEncountEffect draws the map once
constexpr int32_t kEncountKeepPlayer = 0x2;  // the player on top at normal size
constexpr int32_t kEncountWhiteFill = 0x8;   // the white fill after the flash start

// The field's own setting, also taken for a kind outside the image's tables.
constexpr int32_t kEncountDefaultLength = 15, kEncountDefaultFlash = 0, kEncountDefaultFlags = 8;

// The encounter transition's flags, the field's fixed setting and the
// arithmetic of one frame.
#pragma once

#include <cstdint>

// FieldClass::encount_flags bits.
constexpr int32_t kEncountPreDraw = 0x1;     // PreDrawEncountEffect draws the map once
constexpr int32_t kEncountKeepPlayer = 0x2;  // the player on top at normal size
constexpr int32_t kEncountWhiteFill = 0x8;   // the white fill after the flash start

// The field's own setting, also taken for a kind outside the image's tables.
constexpr int32_t kEncountDefaultLength = 15, kEncountDefaultFlash = 0, kEncountDefaultFlags = 8;

namespace encount_effect {

// 1.0 + 0.6 t + 0.8 |sine|, unfused.
float scale(float t, float sine_abs);
// c / L as floats; 0 when L is 0.
float progress(int32_t c, int32_t length);
// (c * 360) / L in whole degrees; 0 when L is 0.
int32_t angle(int32_t c, int32_t length);
// ((c - B) * 255) / (L - B); 0 when L equals B.
int32_t flash_alpha(int32_t c, int32_t length, int32_t flash);

}  // namespace encount_effect

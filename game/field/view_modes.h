// What the minimap shares with the view modes: the system data buffer's
// bytes read inside its known extent, and the arithmetic the AArch64
// comparison checks.
#pragma once

#include <cstdint>

#include "game/field/field_class.h"

namespace view_modes {

// The system data buffer's byte at `at`; 0 outside the buffer where its
// extent is known (a noted file or a tracked block), or before it.
int32_t system_byte(const FieldClass* f, int64_t at);
// Whether bytes [at, at + count) lie inside the buffer (true where its end
// is not known).
bool system_bytes_fit(const FieldClass* f, int64_t at, int64_t count);
// The big-endian s16 at `at`, its bytes read as above.
int32_t system_be16(const FieldClass* f, int64_t at);

// The minimap markers' alpha: opacity x 255 / 100, truncated.
int32_t marker_alpha(int32_t opacity);
// The minimap backdrop's alpha: trunc(opacity x 255 / 100 x 0.7), the
// product in single precision.
int32_t backdrop_alpha(int32_t opacity);
// GetMapZoomPosX and GetMapZoomCellY.
int32_t zoom_pos_x(const FieldClass* f, int32_t n);
int32_t zoom_cell_y(const FieldClass* f, int32_t n);

}  // namespace view_modes

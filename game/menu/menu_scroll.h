// The list scroll arithmetic of the menu's widget table, as MoveWidget and
// DrawWidget compute it (exposed for the comparison with the reference
// build and for the benchmarks).
#pragma once

#include <cstdint>

struct MenuClass;

namespace menu {

// The speed after a step without a touch: 90 %, and 0 once below 1 in magnitude.
float decay_speed(float speed);
// The offset moved by the speed, converted back toward zero (saturating, NaN 0).
int32_t coast_position(int32_t pos, float speed);
// The offset of a drag on the scroll bar at y over the list window (ly, lh).
int32_t bar_position(float y, int32_t ly, int32_t lh, int32_t rows, int32_t row_height, int32_t view);
// The largest offset (negative for a list shorter than its window), the
// first visible row (0 without a row height) and the row remainder.
int32_t max_scroll(const MenuClass& m);
int32_t first_row(const MenuClass& m);
int32_t row_shift(const MenuClass& m);

}  // namespace menu

// The scroll bar's thumb arithmetic, shared by its drawing and the widget
// kit's touch handling.
#pragma once

#include <cstdint>

namespace draw {

struct BarThumb {
  int32_t avail;   // the track between the caps
  int32_t travel;  // how far the thumb moves
  int32_t length;  // the thumb's length
  int32_t offset;  // its distance from the track's top
};
// For a list at pos of maxPos with page rows visible, a bar of length with
// caps of these heights and a thumb whose two ends are `ends` long.
BarThumb bar_thumb(int32_t pos, int32_t max_pos, int32_t page, int32_t length, int32_t cap_top, int32_t cap_bottom,
                   int32_t ends);

}  // namespace draw

// The rows per list page of the controller look's menu pages, shared by both
// game versions.
#pragma once

#include <cstdint>

// TRX_UI11_G read as a number when set (read once into *env: -2 unread, -1
// unset), else 3, 5, 4, 3 for pages 2..5 and 0 for the others.
int ui11_rows_for_page(int32_t* env, int32_t page);

// What the controller look asks of the 1.1.3 text fit: whether the main
// menu's command window is narrowed, and its title-menu and page handler
// (nonzero: the point is handled). Stand-ins until the text fit lands
// (engine113/textfit_seam113.cpp); delete both files then.
#pragma once

#include <cstdint>

#include "engine113/jit.h"

int enh_cmd_narrow_on_113();
int ui11_hook_113(GuestContext113* ctx, uint64_t pc_120);

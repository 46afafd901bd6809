// Stand-in for the rule tweaks' game-speed clock offset until fast-forward and
// battle speed exist: the guest clocks run at real speed. Weak, so the real
// definition replaces it; delete this file when that lands.
#include "enhance/tweak_clock_seam.h"

__attribute__((weak)) int64_t tweak_clock_offset() { return 0; }

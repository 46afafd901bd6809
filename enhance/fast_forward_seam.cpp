// Stand-in for fast-forward and the run hold until the speed tweaks are
// built: the switches are kept (g_tweak.fast_forward_on, the run-hold mask)
// and nothing else changes. Delete this file (and fast_forward.h) when they
// land.
#include "enhance/fast_forward.h"
#include "enhance/tweak_state.h"

namespace {
uint32_t g_run_hold = 0;
}  // namespace

void tweak_fast_forward_set(bool on) { g_tweak.fast_forward_on = on ? 1 : 0; }

void tweak_fast_forward_key(bool down) {
  if (g_tweak.fast_forward_mode == 0)
    tweak_fast_forward_set(down);
  else if (down)
    tweak_fast_forward_set(g_tweak.fast_forward_on == 0);
}

void tweak_run_hold_set(int mask, bool on) {
  if (on)
    g_run_hold |= static_cast<uint32_t>(mask);
  else
    g_run_hold &= ~static_cast<uint32_t>(mask);
}

uint32_t tweak_run_hold_mask() { return g_run_hold; }

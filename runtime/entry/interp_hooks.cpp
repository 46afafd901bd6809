/*
 * Sets the tweak clock and environment before the hook switch goes on.
 */
#include "runtime/entry/interp_hooks.h"

#include "enhance/interp.h"
#include "enhance/tweak_clock.h"
#include "runtime/guest_hooks.h"

void interp_hooks_enable() {
  interp_clock_set(tweak_clock_ns);
  interp_env_init();
  guest_hook_switch_set(kHookSwitchInterp, true);
}

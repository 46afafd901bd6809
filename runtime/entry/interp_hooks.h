// The start of motion smoothing's hook sites, once at game start.
#pragma once

// Reads motion smoothing's environment (interp_env_init) and turns its
// switch on (kHookSwitchInterp).
void interp_hooks_enable();

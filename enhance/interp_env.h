// Motion smoothing's environment: TRX_INTERP_LOG and the TRX_MOTION_SMOOTH
// override, read once at game start (interp_hooks_enable).
#pragma once

void interp_env_init();

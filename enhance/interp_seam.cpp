// Stand-in for motion smoothing's start until it exists: nothing to read.
// Weak, so the real definition replaces it; delete this file when it lands.
#include "enhance/interp_env.h"

__attribute__((weak)) void interp_env_init() {}

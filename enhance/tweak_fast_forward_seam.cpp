// Stand-in for the fast-forward switch until fast-forward exists: it only
// keeps the flag. Delete this file when the real switch lands.
#include "enhance/tweak_state.h"

__attribute__((weak)) void tweak_fast_forward_set(int on) { g_tweak.fast_forward_on = on != 0 ? 1 : 0; }

// Stand-in for the OpenSL ES function table until the 1.1.3 sound shims
// exist: no name has a shim, so the loader binds slCreateEngine to a stub
// that stops the program when called. Weak, so the real definition replaces
// it; delete this file when that lands.
#include "engine113/sl_shim_seam.h"

__attribute__((weak)) GuestShim113 sl_shim_113(const char*) { return nullptr; }

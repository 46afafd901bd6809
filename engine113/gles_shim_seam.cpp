// Stand-in for the OpenGL ES 1 shim table until the 1.1.3 GL shims exist: no
// name has a shim, so the loader binds the game's GL imports to stubs that
// stop the program when called. Weak, so the real definition replaces it;
// delete this file when that lands.
#include "engine113/gles_shim_seam.h"

__attribute__((weak)) GuestShim113 gles_shim_113(const char*) { return nullptr; }

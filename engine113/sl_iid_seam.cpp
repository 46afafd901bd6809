// Stand-in for the OpenSL ES interface ids until the 1.1.3 sound shims
// exist: no name has an id. Weak, so the real definition replaces it; delete
// this file when that lands.
#include "engine113/sl_iid_seam.h"

__attribute__((weak)) uint32_t sl_iid_lookup_113(const char*) { return 0; }

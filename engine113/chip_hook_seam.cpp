// Stand-in for the chip hook's query until the chip hook exists: the chip
// loader is never running, so no upload is tagged as a map sheet. Weak, so
// the real definition replaces it; delete this file when that lands.
#include "engine113/chip_hook_seam.h"

__attribute__((weak)) bool enh_chip_loading_113() { return false; }

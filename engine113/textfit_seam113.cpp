// Stand-ins for the text fit's command-window test and its title-menu and
// page handler until they land: weak, so that the text fit's own
// definitions replace them; both leave every point to the controller look.
// Delete this file when engine113/textfit113.cpp defines them.
#include "engine113/textfit_seam113.h"

__attribute__((weak)) int enh_cmd_narrow_on_113() { return 0; }
__attribute__((weak)) int ui11_hook_113(GuestContext113*, uint64_t) { return 0; }

// Stand-in for the dispatchers not built yet, until the controller UI and the
// enhancements exist: each lets the game run (0). Their switches stay off, so
// sites behind a switch do not even call them. Weak, so the real definitions
// replace them; delete each one when it lands.
#include "enhance/hook_dispatchers.h"

__attribute__((weak)) int enh_text_hook(GuestContext*, uint64_t) { return 0; }
__attribute__((weak)) int ctrlui_hook(GuestContext*, uint64_t) { return 0; }
__attribute__((weak)) int ctrlui_draw_hook(GuestContext*, uint64_t) { return 0; }
__attribute__((weak)) int enh_title_hook(GuestContext*, uint64_t) { return 0; }

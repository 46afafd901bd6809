// Game functions the runtime calls (by address, through guest_call) whose
// translated code is not built yet. Each stops the program when reached;
// building the function in its own area replaces its line here (the
// registry refuses the duplicate offset until then).
#include "runtime/game_pending.guest.h"

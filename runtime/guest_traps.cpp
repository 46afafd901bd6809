// Guest functions that consist of a trap instruction.
#include "runtime/guest_traps.guest.h"

GUEST_FUNCTION(guest_trap_431724, 0x431724, "trap_431724") { guest_fatal_trap(ctx, kOffset); }

// A GUEST_FUNCTION the registry generator never saw: no generated header
// declares it, so with the program's warning flags it must not compile. With
// TRX_DECLARED (the declaration such a header would hold) it compiles.
#include "runtime/guest.h"

#ifdef TRX_DECLARED
void unregistered_function(GuestContext* ctx, uint64_t guest_target);
#endif

GUEST_FUNCTION(unregistered_function, 0x1000, "Unregistered") { ctx->x[0] = kOffset; }

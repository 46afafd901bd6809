// The C++ allocation functions of the game library's own C++ runtime, over
// the C library's malloc and free: what the game's new and delete call.
// Allocation failure throws std::bad_alloc, as the standard runtime does.
#include <new>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "runtime/guest_frame.h"

namespace {

// At least one byte, so that every allocation has an address of its own.
void allocate(GuestContext* ctx, GuestNamedPlace* place) {
  GuestFrame frame(ctx, place, 16);
  const uint64_t n = guest_pointer(ctx, 0);
  const uint64_t p = engine::call_malloc(frame, ctx, n != 0 ? n : 1);
  if (p == 0) throw std::bad_alloc();
  guest_return_pointer(ctx, p);
}

}  // namespace

GUEST_NAMED(operator_new, "operator new(unsigned long)") { allocate(ctx, kPlace); }

GUEST_NAMED(operator_new_array, "operator new[](unsigned long)") { allocate(ctx, kPlace); }

GUEST_NAMED(operator_delete, "operator delete(void*)") { libc_free(ctx); }  // a tail call

GUEST_NAMED(operator_delete_array, "operator delete[](void*)") { libc_free(ctx); }  // a tail call

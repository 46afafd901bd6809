// Guest addresses of the functions registered by game name alone.
#include "runtime/guest.h"

uint64_t guest_named_address(GuestFn fn) {
  // A short scan: addresses are asked for when tables are built, not per call.
  for (uint64_t i = 0; i < guest_named_function_count; ++i)
    if (guest_named_functions[i].fn == fn && fn != nullptr) return guest_thunk_for(fn, guest_named_functions[i].name);
  guest_fatal("guest_named_address: %p is not registered by name", reinterpret_cast<void*>(fn));
}

/*
 * Sets or clears switch bits atomically, so concurrent calls keep each other's changes.
 */
#include "runtime/hook_switches.h"

std::atomic<uint32_t> guest_hook_switches{0};

void guest_hook_switch_set(uint32_t mask, bool on) {
  if (on)
    guest_hook_switches.fetch_or(mask, std::memory_order_relaxed);
  else
    guest_hook_switches.fetch_and(~mask, std::memory_order_relaxed);
}

// The state of an action-stack entry as its state machine sees it: the step
// (0 when pushed) and five work words after it.
#pragma once

#include <cstdint>
#include <cstring>

#include "game/core/state/btlact.h"

// The battler's current entry; null when its index is outside the stack.
inline BtlActionEntry* top_entry(BTLACT* b) {
  const int32_t k = b->action_index;
  return k >= 0 && k < kBtlActionDepth ? &b->action_stack[k] : nullptr;
}

inline int32_t& action_step(BtlActionEntry& e) { return e.param; }

// Work word k (0-4).
inline int32_t& action_work(BtlActionEntry& e, int k) { return reinterpret_cast<int32_t*>(e.state)[k]; }
static_assert(sizeof(BtlActionEntry::state) == 5 * sizeof(int32_t));

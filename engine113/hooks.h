// The hook table: host features attach to instructions of the game's library
// by guest address. Game code is never patched: while the recompiler
// translates, a hooked instruction's code word reads as a trap (Thumb: the
// halfword becomes SVC #255; ARM: the word becomes SVC #0xFFFFFF), and the
// trap's supervisor call runs the hook in the guest-call loop, then the
// original instruction once in a single step (where code reads give the
// original words).
//
// Hooks are registered on the main thread; one registered after code at its
// address was translated takes effect once that code is invalidated
// (jit_invalidate). The table is read by every guest thread while it
// translates and runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine113/jit.h"

// Observes: register changes are dropped, memory writes stay.
using JitHookPre = void (*)(GuestContext113* ctx, uint32_t address, uint64_t value);
// Replaces: may change registers and memory and call guest code; answers
// where execution goes on.
using JitHookFn = int (*)(GuestContext113* ctx, uint32_t address, uint64_t value);

enum JitHookResult : int {
  kJitHookRunOriginal = 0,  // (or any other value) the hooked instruction runs, execution goes on after it
  kJitHookReturn = 1,       // return to the context's r14 (bit 0: Thumb)
  kJitHookContinue = 2,     // go on at the context's r15 (Thumb state unchanged)
};

struct JitHook {
  uint32_t address;  // bit 0 cleared
  JitHookPre pre;
  JitHookFn replacement;
  uint64_t value;
  const char* name;
  JitHookPre chained_pre;  // runs before the replacement, on the live context
  uint64_t chained_value;
  std::atomic<uint64_t> count;
};

void jit_hook_pre(uint32_t address, JitHookPre pre, uint64_t value, const char* name);
void jit_hook_replace(uint32_t address, JitHookFn replacement, uint64_t value, const char* name);
// The common insert: a pre-function and a replacement at one address
// combine (in either order); anything more is fatal.
void jit_hook_add(uint32_t address, JitHookPre pre, JitHookFn replacement, uint64_t value, const char* name);
// The name of the hook at an address (bit 0 ignored); "?" for none.
const char* jit_hook_name(uint32_t address);
// "[hook] <name> <library offset>: <count>" per hook, in registration order.
void jit_hook_counts_log();

// ---- The runner's side ---------------------------------------------------------------------
// Whether any hook exists (hooks cost nothing until then).
bool jit_hooks_any();
// The index of the hook at an address (bit 0 ignored); -1 for none.
int32_t jit_hook_index(uint32_t address);
// The hook of an index (a snapshot that stays valid); null past the end.
JitHook* jit_hook_at(uint32_t index);
// Times the hook at an address has run (0 for none).
uint64_t jit_hook_count(uint32_t address);

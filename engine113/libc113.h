// The C library, C++ runtime and maths functions the 32-bit game imports,
// as shims bound by name to supervisor-call stubs, and the data symbols it
// imports, as blocks of the host data area. The loader binds a function
// import through libc_shim_113 (then the GL and OpenSL tables) and a data
// import through libc_host_data.
//
// Every shim follows the shim convention of engine113/jit.h; pointers and
// lengths the game passes reach guest memory only through the checked
// helpers of engine113/guest_memory.h, so a bad one stops the program naming
// the shim.
#pragma once

#include <cstdint>

#include "engine113/jit.h"

struct LibcShim113 {
  const char* name;
  GuestShim113 fn;
};

// The 84 imports in table order (malloc ... pthread_mutex_unlock).
constexpr uint32_t kLibcShimCount113 = 84;
extern const LibcShim113 kLibcShims113[kLibcShimCount113];

// The shim of an import name (exact comparison); null when the table has
// none.
GuestShim113 libc_shim_113(const char* name);

// The guest address of a data import: "__sF" (three 84-byte FILE records for
// standard input, output and error), "__stack_chk_guard" (a word holding
// kStackGuard113) and "_toupper_tab_" (a word holding the address of a
// 257-entry i16 table: -1 for EOF, then the upper case of each byte). Each
// block is made on its first lookup and kept. Any other name goes to the
// OpenSL ES interface ids (sl_iid_lookup_113); 0 when nothing answers.
uint32_t libc_host_data(const char* name);

// The guard the game's stack checks compare with their saved copy: its low
// byte (the first in memory) is zero, so that a string copy running over a
// saved guard cannot reproduce it.
constexpr uint32_t kStackGuard113 = 0x7A3C5E00u;

constexpr uint32_t kGuestFileSize113 = 84;
constexpr uint32_t kGuestStdioSize113 = 3 * kGuestFileSize113;
constexpr uint32_t kLibcFileSlots113 = 64;

// For the statistics lines, process-wide.
struct LibcCounters113 {
  uint64_t alloc_bytes;   // asked of malloc, calloc and operator new
  uint64_t memclr_bytes;  // cleared by __aeabi_memclr
  uint64_t fread_bytes;   // read by fread
  uint64_t lrand48_calls;
};
LibcCounters113 libc_counters_113();
// The 48-bit state of the game's lrand48 (for the trace probes).
uint64_t libc_lrand48_state_113();

// The guest's time: under the fixed clock frame x 1e9 / 60 + 1e12 ns for
// every clock id (result 0); otherwise the host's real-time clock for id 0
// and its monotonic clock for the others. The game-speed offset
// (tweak_clock_offset) is added in both cases.
int libc_clock_113(uint32_t clock_id, int64_t* seconds, int64_t* nanoseconds);

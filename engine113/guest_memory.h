// The 32-bit game's address space: one 4 GiB mapping in which guest address
// a is the host address base + a, the same bytes the recompiler's fast
// memory path reaches. The space holds the guest stacks, the supervisor-call
// stubs, the host data area (objects the host makes for the guest), the game
// library and the guest heap behind the game's malloc family.
//
// Every guest address from 0x10000 up is demand-zero memory, except the
// 64 KiB gap below each guest stack; the first 64 KiB and the gaps are
// inaccessible. All addresses here are u32 guest addresses.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// ---- The fixed map ------------------------------------------------------------
constexpr uint32_t kGuestLowEnd = 0x00010000;     // below: never valid
constexpr uint32_t kGuestStacksLow = 0x08000000;  // stacks, carved downwards
constexpr uint32_t kGuestStacksTop = 0x0F000000;
constexpr uint32_t kGuestStubBase = 0x0F000000;  // supervisor-call stubs, 8 bytes each
constexpr uint32_t kGuestStubEnd = 0x0F100000;
constexpr uint32_t kGuestHostDataBase = 0x0F100000;  // host data area
constexpr uint32_t kGuestHostDataEnd = 0x10000000;
constexpr uint32_t kGuestLibraryBase = 0x10000000;  // the game library
constexpr uint32_t kGuestHeapBase = 0x20000000;     // guest heap
constexpr uint32_t kGuestHeapEnd = 0xF0000000;
constexpr uint32_t kGuestStackGap = 0x10000;  // unused, inaccessible, below each stack
constexpr uint64_t kGuestSpaceSize = uint64_t{1} << 32;

// Maps the space once (later calls answer 0 at once). 0, or -1 with the
// reason logged.
int guest_memory_init();
// The host pointer of guest address 0; null before guest_memory_init.
uint8_t* guest_memory_base();
// Whether a host address lies in the guest space's mapping (with the
// inaccessible 64 KiB past its end).
bool guest_memory_holds(const void* host);

// ---- Guest heap (the game's malloc family) ------------------------------------------
// Never 0; exhaustion is fatal.
uint32_t guest_heap_alloc(uint32_t size);
// The same, but 0 when the heap cannot hold the block.
uint32_t guest_heap_try_alloc(uint32_t size);
// 0 when count x size exceeds 0xFFFFFFFF; otherwise a zeroed block.
uint32_t guest_heap_calloc(uint32_t count, uint32_t size);
// Address 0 allocates; size 0 frees and answers 0; a block at least as large
// as asked is kept; otherwise the contents move to a new block.
uint32_t guest_heap_realloc(uint32_t address, uint32_t size);
// 0 is ignored; anything but a block handed out and not yet freed is fatal.
void guest_heap_free(uint32_t address);
// Bytes of heap address space handed out so far.
uint32_t guest_heap_used();
// A heap copy of a host string with its terminating zero.
uint32_t guest_strdup(const char* text);

// Walks the heap and its free lists: every block well formed, the free
// lists holding exactly the freed blocks, each once. True when consistent;
// otherwise false with the first problem in *problem.
bool guest_heap_check(std::string* problem);

#if TRX_TEST_HOOKS
// Test builds: forgets every heap block and free list and gives the heap's
// address space back as fresh demand-zero memory.
void guest_heap_test_reset();
#endif

// ---- Host data area and stacks ---------------------------------------------------------
// Zeroed memory for objects the host makes for the guest; never freed.
// Aligned to 4, or to a larger power of two asked for.
uint32_t guest_host_data_alloc(uint32_t size, uint32_t alignment);
// A stack of the given size (rounded up to 64 KiB) with an inaccessible
// 64 KiB gap below it; the result is its top (one past its highest byte).
uint32_t guest_stack_alloc(uint32_t size);
// Whether any byte of [address, address + length) lies in a stack's gap.
bool guest_stack_gap_touches(uint32_t address, uint64_t length);
// The top of the guest stack that holds `address` (its top itself counts:
// an empty stack's sp); 0 when the address lies in no stack.
uint64_t guest_stack_top_113(uint32_t address);

// ---- Checked access for shims ---------------------------------------------------------
// The host pointer of [address, address + length). Fatal, naming `who` (the
// shim), when the range leaves 0x10000..2^32 or touches a stack's gap; an
// empty range is never checked.
void* guest_span_113(uint32_t address, uint64_t length, const char* who);

// Whether guest_span_113 would accept the range (an empty one always); for
// shims that refuse bad input instead of stopping.
bool guest_range_ok_113(uint32_t address, uint64_t length);

template <class T>
T guest_load_113(uint32_t address, const char* who) {
  T value;
  std::memcpy(&value, guest_span_113(address, sizeof(T), who), sizeof(T));
  return value;
}

template <class T>
void guest_store_113(uint32_t address, T value, const char* who) {
  std::memcpy(guest_span_113(address, sizeof(T), who), &value, sizeof(T));
}

// Length of the zero-terminated string at `address`. The scan stops at the
// end of the space: *terminated (when given) tells whether a zero was found.
// Fatal as guest_span_113 when the string starts below 0x10000 or runs into
// a stack's gap.
uint32_t guest_strlen_113(uint32_t address, const char* who, bool* terminated = nullptr);

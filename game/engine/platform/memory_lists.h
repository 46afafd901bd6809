// The game's memory lists (_MALLOC, _FREE and their companions): while memory
// control is on, every block carries a header and sits on one of 12 doubly
// linked lists, the one of the memory-list type current when it was made, so
// that a whole list can be freed at once; while it is off the functions are
// zero-filling wrappers of the C library's malloc and free.
#pragma once

#include <cstddef>
#include <cstdint>

// The header in front of every tracked block; the data follows it at once.
struct MemoryBlockHeader {
  uint64_t data;   // the address handed to the caller: the first byte after the header
  uint64_t next;   // the next older block of the list, or 0
  uint64_t prev;   // the next newer block, or the list head for the newest block
  int32_t type;    // the memory-list type current when the block was made
  int32_t serial;  // the serial counter's value then
  int32_t size;    // the size asked of _MALLOC_CTRL
  uint32_t pad;
};
static_assert(offsetof(MemoryBlockHeader, data) == 0);
static_assert(offsetof(MemoryBlockHeader, next) == 8);
static_assert(offsetof(MemoryBlockHeader, prev) == 16);
static_assert(offsetof(MemoryBlockHeader, type) == 24);
static_assert(offsetof(MemoryBlockHeader, serial) == 28);
static_assert(offsetof(MemoryBlockHeader, size) == 32);
// A multiple of 8, so the data keeps the heap block's 8-byte alignment.
static_assert(sizeof(MemoryBlockHeader) == 40);
constexpr int32_t kMemoryBlockHeaderSize = sizeof(MemoryBlockHeader);

constexpr int kMemoryListTypes = 12;
constexpr int kMemoryTypeStackDepth = 16;

// The allocator's globals, one instance for the whole game. The list heads
// have the shape of a block header, of which only `next` is used (the
// newest block of the type, or 0); the newest block's `prev` is its head, so
// unlinking needs no special case.
struct MemoryLists {
  bool control;      // tracked allocation; false at start
  bool initialised;  // set by the first tracked allocation or free
  int32_t current;   // the type new tracked blocks join
  int32_t stack[kMemoryTypeStackDepth];
  int32_t stack_count;
  int32_t serial;        // tracked allocations since initialisation
  int32_t block_count;   // tracked blocks alive
  int32_t bytes_in_use;  // header plus data rounded up to 8, wrapping
  MemoryBlockHeader heads[kMemoryListTypes];
};

// The state, for inspection.
const MemoryLists& memory_lists();
// Whether `data` is the data of a tracked block that is alive (made by
// _MALLOC_CTRL while memory control was on and not freed since), known
// without reading the memory in front of it; `size` receives the size the
// block was made with.
bool memory_block_tracked(uint64_t data, int32_t* size = nullptr);
// Back to the program-start state; blocks still on a list are freed (tests).
void memory_lists_reset_for_tests();

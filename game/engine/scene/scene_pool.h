// The pooled scene controls: the header every control of a
// KelObjectAllocater<T> begins with, and the pool's own record.
#pragma once

#include <cstddef>
#include <cstdint>

// The header of a pooled control; the class's first field is the byte after
// `managed`.
struct PooledHeader {
  uint8_t allocated;  // set when first taken, never cleared by a return
  uint8_t pad0[7];
  uint64_t next;    // active list: the next control; free list: the next free one
  uint64_t prev;    // active list: the previous control; free list: 0
  uint8_t in_use;   // a return does nothing while clear
  uint8_t managed;  // the manager's walks skip the control while clear
};
static_assert(offsetof(PooledHeader, next) == 8);
static_assert(offsetof(PooledHeader, prev) == 16);
static_assert(offsetof(PooledHeader, in_use) == 24);
static_assert(offsetof(PooledHeader, managed) == 25);
// Where the first field of a control class lands.
constexpr size_t kPooledFirstField = 26;

// The header's fields at the start of a control class (a member of type
// PooledHeader would pad the class's first field to 32).
#define POOLED_HEADER_FIELDS \
  uint8_t allocated;         \
  uint8_t header_pad[7];     \
  uint64_t next;             \
  uint64_t prev;             \
  uint8_t in_use;            \
  uint8_t managed

// KelObjectAllocater<T>: the active list, the free list and the array.
struct KelObjectAllocater {
  uint64_t head;       // first control of the active list
  uint64_t tail;       // last control of the active list
  uint64_t free_list;  // first free control
  int32_t count;       // controls in the array
  uint32_t pad;
  uint64_t controls;  // array new of `count` controls (the count stored ahead of it)
};
static_assert(offsetof(KelObjectAllocater, free_list) == 16);
static_assert(offsetof(KelObjectAllocater, count) == 24);
static_assert(offsetof(KelObjectAllocater, controls) == 32);
static_assert(sizeof(KelObjectAllocater) == 40);

// The game object's pool sizes.
enum : int32_t {
  kAnmPoolSize = 1024,
  kObjPoolSize = 32,
  kEfcPoolSize = 256,
  kParticlePoolSize = 512,
  kSpritePoolSize = 128,
};

// The game's memory lists.
#include "game/engine/platform/memory_lists.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/math/math_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_free;
using engine::call_malloc;
using engine::call_memset;
using gmath::call_max;

namespace {

// Implements a type-tagged allocator on top of the C library's malloc and free. With control on,
// _MALLOC and the string copies go through _MALLOC_CTRL, which puts a header in front of the data
// and links the block into the list of the current type; _FREE and the list releases go through
// _FREE_CTRL, which unlinks it and gives the memory back. They share this one state object, while
// a separate map under its own lock records the live data addresses. The current type is steered
// by a small stack, so each set is meant to be paired with a reset.
MemoryLists g;

// The data addresses of the live tracked blocks with the size each was made
// with, so that a block is told from any other buffer without reading the
// bytes in front of the buffer.
std::mutex live_lock;
std::unordered_map<uint64_t, int32_t> live;

void live_add(uint64_t data, int32_t size) {
  std::lock_guard<std::mutex> guard(live_lock);
  // Assignment rather than insertion: an address already in the map takes the size of the new
  // block.
  live[data] = size;
}
void live_remove(uint64_t data) {
  std::lock_guard<std::mutex> guard(live_lock);
  live.erase(data);
}

// n rounded up to a multiple of 8, in 32 bits.
int32_t round8(int32_t n) { return arm::add(n, 7) & ~7; }

MemoryBlockHeader* header_of(uint64_t data) { return guest_ptr<MemoryBlockHeader>(data - kMemoryBlockHeaderSize); }
// This address is what the newest block's prev holds. It points into g itself, so g must not move
// while blocks are linked.
uint64_t head_addr(int32_t type) { return guest_addr(&g.heads[type]); }

// The initialisation of the first tracked allocation or free.
void initialise() {
  g.serial = 0;
  g.block_count = 0;
  g.bytes_in_use = 0;
  // Type 1 becomes current and the stack is emptied below, so a type pushed before the first
  // tracked allocation is not the one that allocation joins.
  g.current = 1;
  g.stack_count = 0;
  std::memset(g.stack, 0, sizeof g.stack);
  for (MemoryBlockHeader& head : g.heads) head.next = head.prev = 0;
  g.initialised = true;
}

// The current type becomes `type` after pushing the one before.
void push_type(int32_t type) {
  g.stack[g.stack_count] = g.current;  // no depth check: callers keep to 16
  ++g.stack_count;
  g.current = type;
}

// Undoes one push. With type 1 current, pushing 0 and popping gives 1 again; a further pop finds
// the stack empty and selects type 0.
void pop_type() {
  if (g.stack_count > 0) {
    --g.stack_count;
    g.current = g.stack[g.stack_count];
  } else {
    g.current = 0;
  }
}

}  // namespace

const MemoryLists& memory_lists() { return g; }

// On a miss `size` is left as the caller had it, so it may be read only after a true result.
bool memory_block_tracked(uint64_t data, int32_t* size) {
  std::lock_guard<std::mutex> guard(live_lock);
  const auto it = live.find(data);
  if (it == live.end()) return false;
  if (size != nullptr) *size = it->second;
  return true;
}

void memory_lists_reset_for_tests() {
  for (MemoryBlockHeader& head : g.heads) {
    uint64_t block = head.next;
    while (block != 0) {
      // The link lies inside the block, so it has to be read before the block is freed.
      const uint64_t next = guest_ptr<MemoryBlockHeader>(block)->next;
      std::free(guest_ptr<void>(block));
      block = next;
    }
  }
  g = MemoryLists{};
  std::lock_guard<std::mutex> guard(live_lock);
  live.clear();
}

GUEST_NAMED(startMemoryCtrlUse, "startMemoryCtrlUse()") { g.control = true; }

GUEST_NAMED(endMemoryCtrlUse, "endMemoryCtrlUse()") { g.control = false; }

// The list heads are emptied without freeing their blocks; the initialised
// mark stays as it is.
GUEST_NAMED(initMemoryList, "initMemoryList()") {
  // The map of live blocks is not touched, so memory_block_tracked still reports blocks dropped
  // from the lists here.
  for (MemoryBlockHeader& head : g.heads) head.next = head.prev = 0;
  g.serial = 0;
  g.block_count = 0;
  g.bytes_in_use = 0;
  g.current = 1;
  std::memset(g.stack, 0, sizeof g.stack);
  g.stack_count = 0;
}

GUEST_NAMED(MALLOC_CTRL_, "_MALLOC_CTRL(int)") {
  GuestFrame frame(ctx, kPlace, 32);
  const int32_t size = guest_int(ctx, 0);
  if (!g.control) {
    // The size widened with its sign: a negative one asks for more than any heap holds.
    const uint64_t p = call_malloc(frame, ctx, static_cast<uint64_t>(static_cast<int64_t>(size)));
    if (p != 0) call_memset(frame, ctx, p, 0, static_cast<uint64_t>(static_cast<int64_t>(size)));
    guest_return_pointer(ctx, p);
    return;
  }
  // Sizes below 1 count as 1, so even a request for 0 bytes gets a data area of its own.
  const int32_t n = call_max(frame, ctx, 1, size);
  if (!g.initialised) initialise();
  // A request for 20 bytes rounds to 24 and takes 40 + 24 = 64; a request for 0 becomes 1, rounds
  // to 8 and takes 48.
  const int32_t total = arm::add(kMemoryBlockHeaderSize, round8(n));
  const uint64_t block = call_malloc(frame, ctx, static_cast<uint64_t>(static_cast<int64_t>(total)));
  // Nothing has been linked or counted for this block yet, so a failed allocation needs no
  // undoing.
  if (block == 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  call_memset(frame, ctx, block, 0, static_cast<uint64_t>(static_cast<int64_t>(total)));
  auto* h = guest_ptr<MemoryBlockHeader>(block);
  // The size as asked is kept, not the clamped n. _FREE_CTRL clamps it again, so both sides reach
  // the same total: 0 is stored as 0 and still counts as 48 bytes each way.
  h->size = size;
  h->data = block + kMemoryBlockHeaderSize;
  h->type = g.current;
  h->serial = g.serial;
  MemoryBlockHeader& head = g.heads[g.current];
  // Insertion at the front: the new block takes over the old first block as its next before
  // head.next is overwritten, otherwise the rest of the list would be lost.
  h->next = head.next;
  if (head.next != 0) guest_ptr<MemoryBlockHeader>(head.next)->prev = block;
  h->prev = head_addr(g.current);
  head.next = block;
  g.serial = arm::add(g.serial, 1);
  g.block_count = arm::add(g.block_count, 1);
  g.bytes_in_use = arm::add(g.bytes_in_use, total);
  live_add(h->data, size);
  guest_return_pointer(ctx, h->data);
}

GUEST_FUNCTION(MALLOC_, 0x376514, "_MALLOC(int)") {
  int32_t n;
  {
    // The frame lives only in this inner scope, so it is gone before the tail call and
    // _MALLOC_CTRL starts from the caller's stack. The clamp here also means that _MALLOC(0) asks
    // for 1 byte when control is off.
    GuestFrame frame(ctx, kOffset, 16);
    n = call_max(frame, ctx, 1, guest_int(ctx, 0));
  }
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  MALLOC_CTRL_(ctx);  // a tail call
}

GUEST_NAMED(FREE_CTRL_, "_FREE_CTRL(void*)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t p = guest_pointer(ctx, 0);
  // The entry goes before the memory does. Once freed, the address can be handed out again, and a
  // later erase could remove the entry of the new block.
  live_remove(p);
  if (!g.control) {
    call_free(frame, ctx, p);
    return;
  }
  MemoryBlockHeader* h = header_of(p);
  const int32_t n = call_max(frame, ctx, 1, h->size);
  if (!g.initialised) initialise();
  g.bytes_in_use = arm::sub(g.bytes_in_use, arm::add(kMemoryBlockHeaderSize, round8(n)));
  // For the newest block prev is the list head, so this same write moves the head on to the next
  // older block. The links must be mended before the free, since they lie in the block being
  // released.
  if (h->prev != 0) guest_ptr<MemoryBlockHeader>(h->prev)->next = h->next;
  if (h->next != 0) guest_ptr<MemoryBlockHeader>(h->next)->prev = h->prev;
  h->next = h->prev = 0;
  call_free(frame, ctx, guest_addr(h));
  g.block_count = arm::sub(g.block_count, 1);
}

GUEST_FUNCTION(FREE_, 0x376508, "_FREE(void*)") {
  // Null stops here because _FREE_CTRL, with control on, reads a header 40 bytes below the pointer
  // it is given.
  if (guest_pointer(ctx, 0) == 0) return;
  FREE_CTRL_(ctx);  // a tail call
}

GUEST_NAMED(STRDUP_, "_STRDUP(char const*)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t s = guest_pointer(ctx, 0);
  // n includes the NUL, so the copy further down brings the terminator along.
  const uint64_t n = engine::call_strlen(frame, ctx, s) + 1;
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(MALLOC_CTRL_);
  const uint64_t copy = guest_pointer(ctx, 0);
  if (copy != 0) engine::call_memcpy(frame, ctx, copy, s, n);
  guest_return_pointer(ctx, copy);
}

GUEST_NAMED(setMemoryListType, "setMemoryListType(int)") { push_type(guest_int(ctx, 0)); }

GUEST_NAMED(resetMemoryListType, "resetMemoryListType()") { pop_type(); }

// The current type stays in force; with the count at 0, the next resetMemoryListType selects type
// 0.
GUEST_NAMED(resetMemoryTypeStackCount, "resetMemoryTypeStackCount()") { g.stack_count = 0; }

// In type 0; the type is restored by resetMemoryListType's rule before the copy.
GUEST_NAMED(STRDUP_TMP_, "_STRDUP_TMP(char const*)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t s = guest_pointer(ctx, 0);
  // The text's address was read first because the type now takes its place in x0. The type must be
  // set before the allocation, which is when the block joins its list.
  guest_set_word(ctx, 0, 0);
  frame.call(setMemoryListType);
  const uint64_t n = engine::call_strlen(frame, ctx, s) + 1;
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(MALLOC_CTRL_);
  const uint64_t copy = guest_pointer(ctx, 0);
  frame.call(resetMemoryListType);
  if (copy != 0) engine::call_memcpy(frame, ctx, copy, s, n);
  guest_return_pointer(ctx, copy);
}

// Newest first; every tracked block has its data pointer, so the loop advances.
GUEST_NAMED(releaseMemoryList, "releaseMemoryList(int)") {
  GuestFrame frame(ctx, kPlace, 32);
  const int32_t type = guest_int(ctx, 0);
  // The head is read afresh on each turn: _FREE_CTRL unlinks the first block, which brings the
  // next older one to the front until the list is empty.
  while (g.heads[type].next != 0) {
    guest_set_pointer(ctx, 0, guest_ptr<MemoryBlockHeader>(g.heads[type].next)->data);
    frame.call(FREE_CTRL_);
  }
  g.heads[type].next = 0;
}

GUEST_NAMED(releaseMemoryListALL, "releaseMemoryListALL()") {
  GuestFrame frame(ctx, kPlace, 16);
  for (int32_t type = 0; type < kMemoryListTypes; ++type) {
    guest_set_word(ctx, 0, static_cast<uint32_t>(type));
    frame.call(releaseMemoryList);
  }
}

GUEST_NAMED(getMemoryBlockCount, "getMemoryBlockCount()") {
  guest_return_word(ctx, static_cast<uint32_t>(g.block_count));
}

GUEST_NAMED(getMemoryUseSize, "getMemoryUseSize()") { guest_return_word(ctx, static_cast<uint32_t>(g.bytes_in_use)); }

// ---- Untracked companions ------------------------------------------------------

GUEST_NAMED(MALLOC_NOCTRL_, "_MALLOC_NOCTRL(int)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 0)));
  const uint64_t p = call_malloc(frame, ctx, n);
  // The fill is skipped on failure, and the caller receives 0.
  if (p != 0) call_memset(frame, ctx, p, 0, n);
  guest_return_pointer(ctx, p);
}

GUEST_NAMED(FREE_NOCTRL_, "_FREE_NOCTRL(void*)") { libc_free(ctx); }  // a tail call

GUEST_NAMED(MALLOC_ALIGN_, "_MALLOC_ALIGN(int)") {
  const int32_t n = guest_int(ctx, 0);
  // Unlike _MALLOC, which raises such sizes to 1, this one answers zero and negative sizes with
  // null and allocates nothing.
  if (n <= 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  GuestFrame frame(ctx, kPlace, 32);
  // The rounded size is both allocated and cleared, so a request for 13 bytes yields 16 zero
  // bytes.
  const uint64_t size = static_cast<uint64_t>(static_cast<int64_t>(round8(n)));
  const uint64_t p = call_malloc(frame, ctx, size);
  if (p != 0) call_memset(frame, ctx, p, 0, size);
  guest_return_pointer(ctx, p);
}

GUEST_NAMED(FREE_ALIGN_, "_FREE_ALIGN(void*)") { libc_free(ctx); }  // a tail call

GUEST_NAMED(getMemoryHeader, "getMemoryHeader(void*)") {
  // Plain address arithmetic with no look at the memory: data at 0x1028 gives 0x1000. The result
  // is a header only for a block made with control on.
  guest_return_pointer(ctx, guest_pointer(ctx, 0) - kMemoryBlockHeaderSize);
}

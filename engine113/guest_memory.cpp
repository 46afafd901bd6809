/*
 * Reserves the whole guest address space as one host mapping and turns guest addresses into host
 * pointers by adding the mapping's base. guest_memory_init must succeed before heap, host data or
 * stack calls, which write through that base. Three cursors carve the space: the heap and the host
 * data area grow upwards, stacks are carved downwards from the top of their range, and only heap
 * blocks can be given back. The cursors and free lists sit behind one recursive lock, while the
 * base and the stack gap bits are atomics, so the checked-access functions at the end read them
 * without locking.
 */
#include "engine113/guest_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "engine113/log113.h"
#include "runtime/crashlog.h"
#include "runtime/host_layer.h"

namespace {

constexpr uint32_t kSmallClasses = 13;  // 16 << 0 .. 16 << 12 = 65,536
constexpr uint32_t kSmallMax = 65536;
constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kPage = 4096;
constexpr uint32_t kBlock = 0x10000;  // a stack gap's unit
constexpr uint32_t kLargeListFirst = 64;
// Inaccessible past the space's end, so that an access running over 2^32
// faults instead of reaching whatever is mapped next.
constexpr uint64_t kEndGuard = 0x10000;
// guest_memory_holds tests against this size, so a fault in the end guard also counts as a guest
// fault.
constexpr uint64_t kMappingSize = kGuestSpaceSize + kEndGuard;

// The header in front of every heap block (guest memory, at block - 16).
struct HeapHeader {
  // This is the block's capacity, not the size asked for; realloc decides from it whether a block
  // can stay in place.
  uint32_t size;    // class size, or the page-rounded size of a large block
  uint32_t in_use;  // 1 while allocated, 0 once freed
  uint32_t next;    // next free header of the class (small blocks on a list)
  uint32_t reserved;
};
// Block and header addresses are converted by adding or subtracting kHeaderSize, so the struct
// must fill exactly those 16 bytes.
static_assert(sizeof(HeapHeader) == kHeaderSize);

// Freed large blocks are tracked here in host memory rather than through the header's next field.
// The size repeats the header's, and guest_heap_check compares the two.
struct LargeFree {
  uint32_t header;
  uint32_t size;
};

struct GuestMemory113 {
  uint8_t* base = nullptr;
  uint32_t heap_cursor = kGuestHeapBase;
  uint32_t host_data_cursor = kGuestHostDataBase;
  // Start of the lowest gap carved so far, which is also the top of the next stack.
  uint32_t stack_cursor = kGuestStacksTop;
  uint32_t small_free[kSmallClasses] = {};
  std::vector<LargeFree> large_free;
  RecursiveMutex lock;  // every allocation and free
};

// Never destroyed: guest threads may still allocate while the process ends.
GuestMemory113& memory() {
  static GuestMemory113* m = new GuestMemory113;
  return *m;
}

// Lock-free copy of memory().base for the access checks; it stays null until guest_memory_init has
// succeeded.
std::atomic<uint8_t*> g_base{nullptr};
std::mutex g_init_lock;

// One bit per 64 KiB block of the space: set for the gap below a stack.
constinit std::atomic<uint64_t> g_gap_bits[(kGuestSpaceSize / kBlock) / 64] = {};

HeapHeader* header_at(uint32_t header) { return reinterpret_cast<HeapHeader*>(memory().base + header); }

// Works only when `to` is a power of two. The 64-bit sum keeps sizes near 4 GiB from wrapping to
// 0; for example, 65,537 rounded to 4,096 gives 69,632.
uint64_t round_up(uint64_t v, uint64_t to) { return (v + to - 1) & ~(to - 1); }

// Guest-space faults belong to the recompiler, which serves faults of its own
// code on guest memory; with the crash log on they are passed to it.
bool guest_space_fault(int signal, const siginfo_t* info, const void*) {
  return (signal == SIGSEGV || signal == SIGBUS) && guest_memory_holds(info->si_addr);
}

// The size must not exceed kSmallMax, or the result would index past small_free. 17 gives class 1
// (32 bytes) and 65,536 gives class 12, the last.
uint32_t small_class(uint32_t size) {
  uint32_t i = 0;
  while ((16u << i) < size) ++i;
  return i;
}

// Whether `address` is a block handed out and not yet freed (called with
// the memory lock held).
bool allocated_block(uint32_t address) {
  GuestMemory113& m = memory();
  // The range test comes before the header is read, so a wild address is turned down without
  // touching memory outside the heap.
  if (address % 16 != 0 || address < kGuestHeapBase + kHeaderSize || address >= m.heap_cursor) return false;
  const HeapHeader* h = header_at(address - kHeaderSize);
  if (h->in_use != 1) return false;
  // The size word decides which shape is expected: a power of two from 16 for small blocks, whole
  // pages at a page-aligned address for large ones.
  if (h->size <= kSmallMax) {
    if (h->size < 16 || (h->size & (h->size - 1)) != 0) return false;
  } else if (h->size % kPage != 0 || address % kPage != 0) {
    return false;
  }
  return uint64_t{address} + h->size <= m.heap_cursor;
}

}  // namespace

// Calling it again after success does nothing and returns 0. A failure leaves g_base null, so a
// later call tries again.
int guest_memory_init() {
  std::lock_guard<std::mutex> once(g_init_lock);
  if (g_base.load() != nullptr) return 0;
  // MAP_NORESERVE lets the full range be claimed without committing memory for it. Anonymous pages
  // read as zero until written, which guest_heap_check depends on to recognise padding.
  void* base = mmap(nullptr, kMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) {
    log_printf_113("mmap: cannot reserve the 4 GiB guest space (error %lu)\n", static_cast<unsigned long>(errno));
    return -1;
  }
  // With the low range closed, guest accesses through null or small addresses fault instead of
  // reading zeros.
  if (mprotect(base, kGuestLowEnd, PROT_NONE) != 0 ||
      mprotect(static_cast<uint8_t*>(base) + kGuestSpaceSize, kEndGuard, PROT_NONE) != 0) {
    log_printf_113("mprotect: cannot close the guest space's first 64 KiB (error %lu)\n",
                   static_cast<unsigned long>(errno));
    munmap(base, kMappingSize);
    return -1;
  }
  memory().base = static_cast<uint8_t*>(base);
  g_base.store(static_cast<uint8_t*>(base));
  // Installed last because guest_space_fault answers from g_base, which must already be set.
  crashlog_set_pass_on(guest_space_fault);
  return 0;
}

uint8_t* guest_memory_base() { return g_base.load(std::memory_order_relaxed); }

bool guest_memory_holds(const void* host) {
  const uint8_t* base = g_base.load(std::memory_order_relaxed);
  const auto* p = static_cast<const uint8_t*>(host);
  return base != nullptr && p >= base && static_cast<uint64_t>(p - base) < kMappingSize;
}

// ---- Heap -----------------------------------------------------------------------------

namespace {

// A block, or 0 when the heap cannot hold it (fatal when `fatal`).
uint32_t heap_alloc(uint32_t size, bool fatal) {
  GuestMemory113& m = memory();
  std::lock_guard<RecursiveMutex> hold(m.lock);
  uint32_t header = 0;
  uint32_t block_size = 0;
  // A request for 0 bytes still gets a 16-byte block with its own address. 100 bytes fall in class
  // 3, so the block holds 128 and takes 144 from the cursor when the class list is empty. Header
  // address 0 ends a list.
  if (size <= kSmallMax) {
    const uint32_t i = small_class(size == 0 ? 1 : size);
    block_size = 16u << i;
    if (m.small_free[i] != 0) {
      header = m.small_free[i];
      m.small_free[i] = header_at(header)->next;
    } else {
      // Summed in 64 bits so that the comparison with the heap's end cannot be fooled by wrapping;
      // the cursor moves only after the check.
      const uint64_t end = uint64_t{m.heap_cursor} + kHeaderSize + block_size;
      if (end > kGuestHeapEnd) {
        if (!fatal) return 0;
        guest_fatal_113("guest heap exhausted (%u bytes asked)", block_size + kHeaderSize);
      }
      header = m.heap_cursor;
      m.heap_cursor = static_cast<uint32_t>(end);
    }
  } else {
    const uint64_t rounded = round_up(size, kPage);
    // Best fit: the smallest free block of at least the request and at most
    // twice it; the first of equal sizes.
    size_t best = m.large_free.size();
    // A request of 70,000 bytes rounds to 73,728, so free blocks from 73,728 to 147,456 bytes
    // qualify. The chosen block is handed out whole, never split, and keeps its full size.
    for (size_t i = 0; i < m.large_free.size(); ++i) {
      const uint32_t s = m.large_free[i].size;
      if (s < rounded || s > 2 * rounded) continue;
      if (best == m.large_free.size() || s < m.large_free[best].size) best = i;
    }
    if (best != m.large_free.size()) {
      header = m.large_free[best].header;
      block_size = m.large_free[best].size;
      // The last entry fills the hole, so the list's order is not kept.
      m.large_free[best] = m.large_free.back();
      m.large_free.pop_back();
    } else {
      // One page in front of the block holds its header in its last 16 bytes.
      const uint64_t start = round_up(m.heap_cursor, kPage);
      const uint64_t span = rounded + kPage;
      if (start + span > kGuestHeapEnd) {
        if (!fatal) return 0;
        guest_fatal_113("guest heap exhausted (%llu bytes asked)", static_cast<unsigned long long>(span));
      }
      // With the cursor at 0x20001010 and 70,000 bytes asked, start is 0x20002000, the header lies
      // at 0x20002FF0, the block at 0x20003000, and the cursor moves to 0x20015000. The block is
      // thus page-aligned, as allocated_block requires of large ones.
      header = static_cast<uint32_t>(start + kPage - kHeaderSize);
      block_size = static_cast<uint32_t>(rounded);
      m.heap_cursor = static_cast<uint32_t>(start + span);
    }
  }
  // Only the header is written here; a reused block still holds its former contents.
  HeapHeader* h = header_at(header);
  h->size = block_size;
  h->in_use = 1;
  h->next = 0;
  return header + kHeaderSize;
}

}  // namespace

uint32_t guest_heap_alloc(uint32_t size) { return heap_alloc(size, true); }
uint32_t guest_heap_try_alloc(uint32_t size) { return heap_alloc(size, false); }

// A product that does not fit in 32 bits, such as 0x10000 times 0x10000, returns 0, whereas an
// exhausted heap is fatal through guest_heap_alloc.
uint32_t guest_heap_calloc(uint32_t count, uint32_t size) {
  const uint64_t total = uint64_t{count} * size;
  if (total > 0xFFFFFFFFu) return 0;
  const uint32_t block = guest_heap_alloc(static_cast<uint32_t>(total));
  // The clearing cannot be skipped, since the block may come from a free list with old bytes in
  // it.
  std::memset(memory().base + block, 0, static_cast<size_t>(total));
  return block;
}

// A null address allocates, and size 0 frees and returns 0. Blocks never shrink: one asked for at
// 100 bytes holds 128, so growing it to 120 returns the same address, while 129 moves it to a
// 256-byte block.
uint32_t guest_heap_realloc(uint32_t address, uint32_t size) {
  if (address == 0) return guest_heap_alloc(size);
  if (size == 0) {
    guest_heap_free(address);
    return 0;
  }
  GuestMemory113& m = memory();
  uint32_t old_size;
  {
    std::lock_guard<RecursiveMutex> hold(m.lock);
    if (!allocated_block(address)) guest_fatal_113("guest realloc(%#x): not an allocated block", address);
    old_size = header_at(address - kHeaderSize)->size;
  }
  if (old_size >= size) return address;
  const uint32_t moved = guest_heap_alloc(size);
  // Copies the old block's whole capacity, which fits because this point is reached only when the
  // new size is larger.
  std::memcpy(m.base + moved, m.base + address, old_size);
  guest_heap_free(address);
  return moved;
}

void guest_heap_free(uint32_t address) {
  if (address == 0) return;
  GuestMemory113& m = memory();
  std::lock_guard<RecursiveMutex> hold(m.lock);
  // A second free of the same block ends up here too, because the first one set in_use to 0.
  if (!allocated_block(address)) guest_fatal_113("guest free(%#x): not an allocated block", address);
  const uint32_t header = address - kHeaderSize;
  HeapHeader* h = header_at(header);
  // Freed blocks are neither merged with neighbours nor returned to the cursor; they wait for a
  // request that fits their class or size.
  h->in_use = 0;
  if (h->size > kSmallMax) {
    if (m.large_free.capacity() == 0) m.large_free.reserve(kLargeListFirst);
    m.large_free.push_back({header, h->size});
  } else {
    const uint32_t i = small_class(h->size);
    h->next = m.small_free[i];
    m.small_free[i] = header;
  }
}

// Measures how far the cursor has advanced, headers and page padding included, so freeing does not
// lower it.
uint32_t guest_heap_used() {
  GuestMemory113& m = memory();
  std::lock_guard<RecursiveMutex> hold(m.lock);
  return m.heap_cursor - kGuestHeapBase;
}

uint32_t guest_strdup(const char* text) {
  const size_t length = std::strlen(text);
  // Beyond this limit length + 1, which counts the terminator, would not fit the 32-bit size.
  if (length >= 0xFFFFFFFFu)
    guest_fatal_113("guest heap exhausted (%llu bytes asked)", static_cast<unsigned long long>(length) + 1);
  const uint32_t copy = guest_heap_alloc(static_cast<uint32_t>(length + 1));
  std::memcpy(memory().base + copy, text, length + 1);
  return copy;
}

// Walks the blocks first and then the free lists, all under the lock, and stops at the first
// inconsistency. `problem` may be null.
bool guest_heap_check(std::string* problem) {
  GuestMemory113& m = memory();
  std::lock_guard<RecursiveMutex> hold(m.lock);
  auto fail = [&](const char* what, uint32_t at) {
    char line[160];
    std::snprintf(line, sizeof line, "%s at %#x", what, at);
    if (problem != nullptr) *problem = line;
    return false;
  };

  // The blocks, in address order. Memory never handed out is zero, so the
  // bytes in front of a large block's header are zero and a small block's
  // header never is.
  std::unordered_set<uint32_t> freed;  // headers of blocks marked free
  uint64_t p = kGuestHeapBase;
  while (p < m.heap_cursor) {
    const HeapHeader* h = header_at(static_cast<uint32_t>(p));
    uint32_t header = static_cast<uint32_t>(p);
    if (h->size == 0) {
      // Continuing the layout used by heap_alloc: a zero size word at 0x20001010 leads to page
      // 0x20002000 and the header at 0x20002FF0.
      const uint64_t page = round_up(p, kPage);
      header = static_cast<uint32_t>(page + kPage - kHeaderSize);
      if (page + kPage > m.heap_cursor) return fail("space after the last block", static_cast<uint32_t>(p));
      h = header_at(header);
      if (h->size <= kSmallMax || h->size % kPage != 0) return fail("bad large block size", header);
    } else if (h->size > kSmallMax || h->size < 16 || (h->size & (h->size - 1)) != 0) {
      return fail("bad small block size", header);
    }
    if (h->in_use > 1) return fail("bad in-use word", header);
    if (uint64_t{header} + kHeaderSize + h->size > m.heap_cursor) return fail("block beyond the cursor", header);
    if (h->in_use == 0) freed.insert(header);
    p = uint64_t{header} + kHeaderSize + h->size;
  }
  if (p != m.heap_cursor) return fail("last block does not end at the cursor", static_cast<uint32_t>(p));

  // Every freed block on exactly one list, of its own class.
  size_t listed = 0;
  std::unordered_set<uint32_t> seen;
  for (uint32_t i = 0; i < kSmallClasses; ++i) {
    for (uint32_t header = m.small_free[i]; header != 0; header = header_at(header)->next) {
      // Membership is tested before the entry's header is read, so a corrupt link is reported
      // rather than followed.
      if (!freed.count(header)) return fail("free list entry is no freed block", header);
      if (header_at(header)->size != (16u << i)) return fail("free list entry of another class", header);
      // This also ends the walk when a list loops back on itself.
      if (!seen.insert(header).second) return fail("free list entry twice", header);
      ++listed;
    }
  }
  for (const LargeFree& e : m.large_free) {
    if (!freed.count(e.header)) return fail("large free entry is no freed block", e.header);
    if (header_at(e.header)->size != e.size) return fail("large free entry of another size", e.header);
    if (!seen.insert(e.header).second) return fail("free list entry twice", e.header);
    ++listed;
  }
  // The entries counted are distinct members of `freed`, so equal counts prove that no freed block
  // was left out.
  if (listed != freed.size()) return fail("freed block on no list", kGuestHeapBase);
  return true;
}

#if TRX_TEST_HOOKS
// Invalidates the outstanding heap blocks; stacks and the host data area are left alone.
void guest_heap_test_reset() {
  GuestMemory113& m = memory();
  std::lock_guard<RecursiveMutex> hold(m.lock);
  if (m.base == nullptr) return;
  const uint32_t used_end = static_cast<uint32_t>(round_up(m.heap_cursor, kPage));
  // The pages must read as zero again, or stale bytes in padding would look like small headers to
  // guest_heap_check.
  if (used_end > kGuestHeapBase)
    madvise(m.base + kGuestHeapBase, used_end - kGuestHeapBase, MADV_DONTNEED);  // zero again
  m.heap_cursor = kGuestHeapBase;
  for (uint32_t& head : m.small_free) head = 0;
  m.large_free.clear();
}
#endif

// ---- Host data area and stacks ----------------------------------------------------------

uint32_t guest_host_data_alloc(uint32_t size, uint32_t alignment) {
  GuestMemory113& m = memory();
  std::lock_guard<RecursiveMutex> hold(m.lock);
  uint64_t align = alignment <= 4 ? 4 : alignment;
  // round_up needs a power of two, so other alignments go up to the next one: 24 has 59 leading
  // zero bits, giving 1 << 5 = 32.
  if ((align & (align - 1)) != 0) align = uint64_t{1} << (64 - __builtin_clzll(align));
  const uint64_t start = round_up(m.host_data_cursor, align);
  const uint64_t end = start + size;
  if (end > kGuestHostDataEnd) guest_fatal_113("host data area full");
  m.host_data_cursor = static_cast<uint32_t>(end);
  std::memset(m.base + start, 0, size);
  return static_cast<uint32_t>(start);
}

// Returns the stack's top, one past its highest byte. The size is rounded up to whole blocks, so
// 100,000 bytes become 131,072, and the inaccessible gap is placed below them.
uint32_t guest_stack_alloc(uint32_t size) {
  GuestMemory113& m = memory();
  std::lock_guard<RecursiveMutex> hold(m.lock);
  const uint64_t rounded = round_up(size, kBlock);
  const uint32_t top = m.stack_cursor;
  // Signed 64-bit arithmetic lets an oversized request go negative and fail the test below instead
  // of wrapping to a high address.
  const int64_t gap = int64_t{top} - static_cast<int64_t>(rounded) - kGuestStackGap;
  if (gap < static_cast<int64_t>(kGuestStacksLow)) guest_fatal_113("out of guest stack space");
  if (mprotect(m.base + gap, kGuestStackGap, PROT_NONE) != 0)
    guest_fatal_113("cannot protect guest memory %#x..%#x (error %lu)", static_cast<uint32_t>(gap),
                    static_cast<uint32_t>(gap) + kGuestStackGap - 1, static_cast<unsigned long>(errno));
  const uint32_t block = static_cast<uint32_t>(gap) / kBlock;
  // Set only after mprotect has succeeded. The checks read these bits without the lock, hence the
  // atomic update.
  g_gap_bits[block / 64].fetch_or(uint64_t{1} << (block % 64), std::memory_order_release);
  m.stack_cursor = static_cast<uint32_t>(gap);
  return top;
}

bool guest_stack_gap_touches(uint32_t address, uint64_t length) {
  if (length == 0) return false;
  uint64_t first = address;
  uint64_t last = uint64_t{address} + length - 1;
  if (last < kGuestStacksLow || first >= kGuestStacksTop) return false;
  // Clamping to the stack range keeps the loop short for long spans and the bit index inside the
  // table.
  if (first < kGuestStacksLow) first = kGuestStacksLow;
  if (last >= kGuestStacksTop) last = kGuestStacksTop - 1;
  for (uint64_t b = first / kBlock; b <= last / kBlock; ++b)
    if (g_gap_bits[b / 64].load(std::memory_order_acquire) & (uint64_t{1} << (b % 64))) return true;
  return false;
}

namespace {

bool gap_block(uint64_t block) {
  return (g_gap_bits[block / 64].load(std::memory_order_acquire) & (uint64_t{1} << (block % 64))) != 0;
}

// The top of the stack whose bytes include `address`, 0 for none: stacks lie
// between the lowest one carved and kGuestStacksTop, each ending at the gap of
// the one above it or at kGuestStacksTop.
uint64_t stack_top_holding(uint64_t address, uint64_t lowest) {
  if (address < lowest || address >= kGuestStacksTop || gap_block(address / kBlock)) return 0;
  // Climbs block by block until the gap of the stack above, or the end of the stack range, marks
  // the top.
  uint64_t block = address / kBlock + 1;
  while (block * kBlock < kGuestStacksTop && !gap_block(block)) ++block;
  return block * kBlock;
}

}  // namespace

uint64_t guest_stack_top_113(uint32_t address) {
  uint64_t lowest;
  {
    GuestMemory113& m = memory();
    std::lock_guard<RecursiveMutex> hold(m.lock);
    // The cursor points at the lowest gap, so adding the gap's size gives the first usable byte of
    // the lowest stack. Before any stack is carved this lies above kGuestStacksTop, and the
    // lookups find nothing.
    lowest = m.stack_cursor + uint64_t{kGuestStackGap};
  }
  if (const uint64_t top = stack_top_holding(address, lowest)) return top;
  // An address equal to a top is one past its stack's bytes, and may already belong to the gap
  // above, so the byte below it is looked up instead.
  if (address > 0 && stack_top_holding(address - 1u, lowest) == address) return address;
  return 0;
}

// ---- Checked access --------------------------------------------------------------------

bool guest_range_ok_113(uint32_t address, uint64_t length) {
  // An empty range passes whatever its address, since no byte is accessed; guest_span_113 treats
  // it the same way.
  if (length == 0) return true;
  return address >= kGuestLowEnd && uint64_t{address} + length <= kGuestSpaceSize &&
         !guest_stack_gap_touches(address, length);
}

// Applies the tests of guest_range_ok_113 but stops with a message naming `who`. For length 0 the
// pointer comes back unchecked, so it says nothing about whether the address is accessible.
void* guest_span_113(uint32_t address, uint64_t length, const char* who) {
  uint8_t* base = g_base.load(std::memory_order_relaxed);
  if (base == nullptr) guest_fatal_113("%s: no guest memory", who);
  if (length == 0) return base + address;
  if (address < kGuestLowEnd || uint64_t{address} + length > kGuestSpaceSize)
    guest_fatal_113("%s: guest range %#x..+%#llx outside guest memory", who, address,
                    static_cast<unsigned long long>(length));
  if (guest_stack_gap_touches(address, length)) guest_fatal_113("%s: guest stack overflow at %#x", who, address);
  return base + address;
}

uint32_t guest_strlen_113(uint32_t address, const char* who, bool* terminated) {
  uint8_t* base = g_base.load(std::memory_order_relaxed);
  if (base == nullptr || address < kGuestLowEnd)
    guest_fatal_113("%s: guest string at %#x outside guest memory", who, address);
  uint64_t at = address;
  while (at < kGuestSpaceSize) {
    // One 64 KiB block at a time, each checked before it is read.
    const uint64_t block_end = (at / kBlock + 1) * kBlock;
    // Testing one byte covers the rest of the block, because gaps are recorded per whole block.
    if (guest_stack_gap_touches(static_cast<uint32_t>(at), 1))
      guest_fatal_113("%s: guest stack overflow at %#x", who, static_cast<uint32_t>(at));
    const void* zero = std::memchr(base + at, 0, static_cast<size_t>(block_end - at));
    if (zero != nullptr) {
      if (terminated != nullptr) *terminated = true;
      return static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - (base + address));
    }
    at = block_end;
  }
  // No terminator up to the end of the space: the result is then the number of bytes from address
  // to that end, and only `terminated` tells this apart from a real string length.
  if (terminated != nullptr) *terminated = false;
  return static_cast<uint32_t>(kGuestSpaceSize - address);
}

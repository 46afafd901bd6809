/*
 * Keeps the hooks the recompiler looks up by guest address, with registration under a lock and
 * lookups without one. An address leads through a hash index to a slot, and the slot to the
 * current hook. Slots and index entries stay for good once written; combining a pre-function with
 * a replacement swaps only the pointer in the slot, so an index a thread already holds remains
 * valid.
 */
#include "engine113/hooks.h"

#include <mutex>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/log113.h"

namespace {

constexpr uint32_t kMaxHooks = 1u << 16;

// Hooks never change once published: a registration that combines with an
// existing hook publishes a new one in its slot, and the old one stays alive
// for threads that still hold it.
constinit std::atomic<JitHook*> g_hooks[kMaxHooks] = {};
std::atomic<uint32_t> g_hook_count{0};

// Address (bit 0 cleared) -> slot, read without a lock by every translating
// and running thread: open addressing, at most half full, entries
// (address << 32 | slot + 1) written once under the registration lock and
// never removed; 0 is an empty entry.
constexpr uint32_t kIndexBits = 17;
constexpr uint32_t kIndexSize = 1u << kIndexBits;
static_assert(kIndexSize >= 2 * kMaxHooks);
constinit std::atomic<uint64_t> g_index[kIndexSize] = {};

// Multiplies modulo 2^32 and keeps the top 17 bits: address 2 gives 0x3C6EF362, shifted right by
// 15 to entry 0x78DD.
uint32_t index_home(uint32_t address) { return (address * 0x9E3779B1u) >> (32 - kIndexBits); }

// Ends because the table always has empty entries, and since none is removed, an empty one proves
// the address absent. The stored slot + 1 keeps address 0 in slot 0 from looking empty.
int32_t index_find(uint32_t address) {
  for (uint32_t i = index_home(address);; i = (i + 1) & (kIndexSize - 1)) {
    const uint64_t entry = g_index[i].load(std::memory_order_acquire);
    if (entry == 0) return -1;
    if (static_cast<uint32_t>(entry >> 32) == address) return static_cast<int32_t>(static_cast<uint32_t>(entry) - 1);
  }
}

void index_insert(uint32_t address, uint32_t slot) {
  uint32_t i = index_home(address);
  while (g_index[i].load(std::memory_order_relaxed) != 0) i = (i + 1) & (kIndexSize - 1);
  g_index[i].store(uint64_t{address} << 32 | (slot + 1), std::memory_order_release);
}

struct HookMap {
  std::mutex lock;  // registrations
  std::vector<JitHook*> retired;
};

// Never destroyed, so registration and the retired hooks outlast static destruction at exit.
HookMap& hook_map() {
  static HookMap* m = new HookMap;
  return *m;
}

}  // namespace

// An address can hold one pre-function and one replacement, added in either order or together. A
// second of either kind, or both for an address already hooked, is fatal.
void jit_hook_add(uint32_t address, JitHookPre pre, JitHookFn replacement, uint64_t value, const char* name) {
  address &= ~1u;
  HookMap& m = hook_map();
  std::lock_guard<std::mutex> hold(m.lock);
  const int32_t found = index_find(address);
  if (found < 0) {
    const uint32_t slot = g_hook_count.load(std::memory_order_relaxed);
    if (slot >= kMaxHooks) guest_fatal_113("hook %s: too many hooks", name);
    auto* hook = new JitHook{address, pre, replacement, value, name, nullptr, 0, {0}};
    if (pre != nullptr && replacement != nullptr) {  // both at once: the pre-function runs first
      hook->chained_pre = pre;
      hook->chained_value = value;
      hook->pre = nullptr;
    }
    // Hook, count, index, in this order: with the index first, a reader could find a slot that
    // jit_hook_at still answers with null.
    g_hooks[slot].store(hook, std::memory_order_release);
    g_hook_count.store(slot + 1, std::memory_order_release);
    index_insert(address, slot);  // last: a slot found is always published
    return;
  }
  const auto slot = static_cast<uint32_t>(found);
  JitHook* old = g_hooks[slot].load(std::memory_order_relaxed);
  auto* hook = new JitHook{old->address, old->pre,         old->replacement,   old->value,
                           old->name,    old->chained_pre, old->chained_value, {old->count.load()}};
  const bool replacement_only = old->replacement != nullptr && old->pre == nullptr && old->chained_pre == nullptr;
  const bool pre_only = old->pre != nullptr && old->replacement == nullptr;
  if (pre != nullptr && replacement == nullptr && replacement_only) {
    hook->chained_pre = pre;
    hook->chained_value = value;
  } else if (replacement != nullptr && pre == nullptr && pre_only) {
    // The pre-function moves together with its value, because the value field now belongs to the
    // replacement.
    hook->chained_pre = old->pre;
    hook->chained_value = old->value;
    hook->pre = nullptr;
    hook->replacement = replacement;
    hook->value = value;
    hook->name = name;
  } else {
    // The copy was never published, so no reader can hold it. The fatal call must not return, or
    // the deleted copy would go into the slot.
    delete hook;
    guest_fatal_113("hook %s: %#x already hooked", name, address);
  }
  g_hooks[slot].store(hook, std::memory_order_release);
  m.retired.push_back(old);
}

void jit_hook_pre(uint32_t address, JitHookPre pre, uint64_t value, const char* name) {
  jit_hook_add(address, pre, nullptr, value, name);
}

void jit_hook_replace(uint32_t address, JitHookFn replacement, uint64_t value, const char* name) {
  jit_hook_add(address, nullptr, replacement, value, name);
}

bool jit_hooks_any() { return g_hook_count.load(std::memory_order_acquire) != 0; }

int32_t jit_hook_index(uint32_t address) {
  if (!jit_hooks_any()) return -1;
  return index_find(address & ~1u);
}

JitHook* jit_hook_at(uint32_t index) {
  if (index >= g_hook_count.load(std::memory_order_acquire)) return nullptr;
  return g_hooks[index].load(std::memory_order_acquire);
}

const char* jit_hook_name(uint32_t address) {
  const int32_t index = jit_hook_index(address);
  return index < 0 ? "?" : jit_hook_at(static_cast<uint32_t>(index))->name;
}

uint64_t jit_hook_count(uint32_t address) {
  const int32_t index = jit_hook_index(address);
  return index < 0 ? 0 : jit_hook_at(static_cast<uint32_t>(index))->count.load();
}

void jit_hook_counts_log() {
  const uint32_t n = g_hook_count.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < n; ++i) {
    const JitHook* hook = g_hooks[i].load(std::memory_order_acquire);
    // Logged as an offset into the library: 0x10001234 appears as 0x1234.
    log_printf_113("[hook] %s %#x: %llu\n", hook->name, hook->address - kGuestLibraryBase,
                   static_cast<unsigned long long>(hook->count.load()));
  }
}

#include "runtime/guest.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "runtime/crashlog.h"
#include "runtime/guest_dispatch.h"
#include "runtime/guest_named.h"
#include "runtime/image.h"
#include "runtime/leak_check.h"
#include "runtime/log.h"

namespace {

thread_local GuestContext* t_current_context = nullptr;

// Mixed with each context's address to give every thread its own guard.
constexpr uint64_t kStackGuardMix = 0x5dd1f0a7c3b2e419ull;

uint8_t* g_thunk_region = nullptr;
GuestFn g_thunk_fns[kGuestThunkSlots];
const char* g_thunk_names[kGuestThunkSlots];
// Published after the slot's function and name are written.
std::atomic<int> g_thunks_used{0};
bool g_trace_imports = false;

GuestDispatchMaps generated_maps() {
  return {guest_function_map, guest_function_map_count, guest_import_map, guest_import_map_count};
}

}  // namespace

// ---- Contexts and their stacks ---------------------------------------------

namespace {

// The mapping of one guest stack: the guard at its start, the stack above it.
constexpr uint64_t kStackMappingSize = kGuestStackGuardSize + kGuestStackSize;

// The guard of every live context, by the address of its first byte (0 = free
// slot). Read by the fault handler, so lock-free.
constexpr int kGuardSlots = 4096;
std::atomic<uint64_t> g_guards[kGuardSlots];

bool register_guard(uint64_t guard) {
  for (auto& slot : g_guards) {
    uint64_t expected = 0;
    if (slot.compare_exchange_strong(expected, guard)) return true;
  }
  return false;
}

void unregister_guard(uint64_t guard) {
  for (auto& slot : g_guards) {
    uint64_t expected = guard;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

struct sigaction g_previous_segv;
struct sigaction g_previous_bus;

// A fault in a guard is reported; any other fault goes to the handler that was
// there before (or the default action): for a real fault, returning runs the
// faulting instruction again into that handler.
void on_fault(int sig, siginfo_t* info, void*) {
  guest_stack_overflow_check(info->si_addr);
  sigaction(sig, sig == SIGBUS ? &g_previous_bus : &g_previous_segv, nullptr);
  if (info->si_code <= 0) raise(sig);  // sent by a process, not a fault
}

// The same check for the crash log, whose handler asks it first.
bool guard_fault_first_check(int, siginfo_t* info, void*) { return guest_stack_overflow_check(info->si_addr); }

void install_fault_handler() {
  crashlog_set_first_check(guard_fault_first_check);
  struct sigaction action {};
  action.sa_sigaction = on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;  // a thread's alternate stack, where it has one
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_previous_segv);
  sigaction(SIGBUS, &action, &g_previous_bus);
}

std::once_flag g_fault_handler_once;

// An alternate signal stack for a thread that runs guest code and has none:
// deep guest recursion runs deep on the host stack too, and a fault from
// running out of it can only reach a handler on a stack of its own.
constexpr size_t kAltStackSize = 0x10000;

struct AltStack {
  void* memory = nullptr;
  ~AltStack() {
    if (memory == nullptr) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    munmap(memory, kAltStackSize);
  }
};
thread_local AltStack t_alt_stack;

void ensure_alt_stack() {
  if (t_alt_stack.memory != nullptr) return;
  stack_t current{};
  if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;  // has one
  void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;  // faults are still handled while the host stack has room
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = kAltStackSize;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, kAltStackSize);
    return;
  }
  t_alt_stack.memory = memory;
}

}  // namespace

GuestContext* guest_context_new() {
  std::call_once(g_fault_handler_once, install_fault_handler);
  ensure_alt_stack();
  auto* ctx = static_cast<GuestContext*>(std::calloc(1, sizeof(GuestContext)));
  auto* block = static_cast<GuestThreadBlock*>(std::calloc(1, sizeof(GuestThreadBlock)));
  void* mapping = mmap(nullptr, kStackMappingSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (ctx == nullptr || block == nullptr || mapping == MAP_FAILED) guest_fatal("ctx alloc");
  auto* guard = static_cast<uint8_t*>(mapping);
  if (mprotect(guard, kGuestStackGuardSize, PROT_NONE) != 0 || !register_guard(guest_addr(guard)))
    guest_fatal("ctx alloc");
  uint8_t* stack = guard + kGuestStackGuardSize;
#if TRX_LEAK_CHECK
  // The stack is not heap memory: the leak checker is told to look for
  // pointers in it.
  __lsan_register_root_region(stack, kGuestStackSize);
#endif
  ctx->stack_base = stack;
  ctx->stack_end = stack + kGuestStackSize;
  ctx->sp = reinterpret_cast<uint64_t>(ctx->stack_end) & ~uint64_t{15};
  ctx->thread_block = block;
  uint64_t guard_word = (reinterpret_cast<uint64_t>(ctx) * 0x9e3779b97f4a7c15ull) ^ kStackGuardMix;
  block->guest_stack_guard = guard_word != 0 ? guard_word : kStackGuardMix;
  return ctx;
}

void guest_context_free(GuestContext* ctx) {
  if (ctx == nullptr) return;
  if (t_current_context == ctx) t_current_context = nullptr;
  uint8_t* guard = ctx->stack_base - kGuestStackGuardSize;
  unregister_guard(guest_addr(guard));
#if TRX_LEAK_CHECK
  __lsan_unregister_root_region(ctx->stack_base, kGuestStackSize);
#endif
  munmap(guard, kStackMappingSize);
  std::free(ctx->thread_block);
  std::free(ctx);
}

bool guest_stack_overflow_check(const void* fault_address) {
  uint64_t address = guest_addr(fault_address);
  for (const auto& slot : g_guards) {
    uint64_t guard = slot.load(std::memory_order_acquire);
    if (guard == 0 || address < guard || address - guard >= kGuestStackGuardSize) continue;
    uint64_t base = guard + kGuestStackGuardSize;
    guest_fatal("guest stack overflow: %#llx is %llu bytes below the guest stack %#llx..%#llx",
                static_cast<unsigned long long>(address), static_cast<unsigned long long>(base - address),
                static_cast<unsigned long long>(base), static_cast<unsigned long long>(base + kGuestStackSize));
  }
  return false;
}

void guest_stack_overflow(const GuestContext* ctx, uint64_t frame_size) {
  uint64_t base = guest_addr(ctx->stack_base);
  guest_fatal(
      "guest stack overflow: a frame of %llu bytes at sp %#llx, which is %lld bytes above the guest "
      "stack base %#llx",
      static_cast<unsigned long long>(frame_size), static_cast<unsigned long long>(ctx->sp),
      static_cast<long long>(ctx->sp - base), static_cast<unsigned long long>(base));
}

GuestContext* guest_current_context() { return t_current_context; }
void guest_set_current_context(GuestContext* ctx) { t_current_context = ctx; }
void guest_set_trace_imports(bool on) { g_trace_imports = on; }

namespace {

// The record the lower-bound binary search finds for off, when it starts at off.
const GuestFunctionEntry* search_function_map(const GuestFunctionEntry* functions, uint64_t count, uint64_t off) {
  // Without branches on the comparisons (they are unpredictable across calls):
  // the first record whose offset is not below off.
  if (count == 0) return nullptr;
  const GuestFunctionEntry* base = functions;
  uint64_t n = count;
  while (n > 1) {
    uint64_t half = n / 2;
    base = base[half].offset < off ? base + half : base;
    n -= half;
  }
  base += base->offset < off;
  return base < functions + count && base->offset == off ? base : nullptr;
}

// The host function of the first stub record at off.
GuestFn scan_import_map(const GuestImportEntry* imports, uint64_t count, uint64_t off) {
  for (uint64_t i = 0; i < count; ++i)
    if (imports[i].offset == off) return imports[i].fn;
  return nullptr;
}

}  // namespace

GuestFn guest_find_function(const GuestFunctionEntry* functions, uint64_t function_count,
                            const GuestImportEntry* imports, uint64_t import_count, uint64_t off) {
  if (const GuestFunctionEntry* e = search_function_map(functions, function_count, off)) return e->fn;
  return scan_import_map(imports, import_count, off);
}

GuestFn guest_find_function(const GuestFunctionEntry* functions, uint64_t function_count,
                            const GuestFunctionEntry* placed, uint64_t placed_count, const GuestImportEntry* imports,
                            uint64_t import_count, uint64_t off) {
  if (const GuestFunctionEntry* e = search_function_map(functions, function_count, off)) return e->fn;
  if (const GuestFunctionEntry* e = search_function_map(placed, placed_count, off)) return e->fn;
  return scan_import_map(imports, import_count, off);
}

template <typename Entry>
bool GuestDispatchIndex::build(SlotTable& table, std::vector<uint16_t>& slots, std::vector<GuestFn>& fns,
                               const Entry* records, uint64_t count) {
  if (count > UINT16_MAX) return false;
  if (count == 0) return true;  // every offset misses the one empty slot
  uint64_t first = records[0].offset, last = first;
  for (uint64_t i = 1; i < count; ++i) {
    first = std::min(first, records[i].offset);
    last = std::max(last, records[i].offset);
  }
  uint64_t distances = 0;
  for (uint64_t i = 0; i < count; ++i) distances |= records[i].offset - first;
  const int shift = distances == 0 ? 0 : std::countr_zero(distances);
  const uint64_t last_slot = (last - first) >> shift;
  if (last_slot >= kMaxTableBytes / sizeof(uint16_t)) return false;
  slots.assign(last_slot + 1, 0);
  fns.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    uint16_t& slot = slots[(records[i].offset - first) >> shift];
    if (slot == 0) slot = static_cast<uint16_t>(i + 1);  // the first record at an offset answers
    fns[i] = records[i].fn;
  }
  table = SlotTable{first, last_slot, shift, slots.data(), fns.data()};
  return true;
}

GuestDispatchIndex::GuestDispatchIndex(const GuestDispatchMaps& maps, const GuestFunctionEntry* placed,
                                       uint64_t placed_count)
    : maps_(maps), placed_map_(placed), placed_count_(placed_count) {
  // The binary search has one answer per offset only over records in order.
  auto in_order = [](const GuestFunctionEntry* records, uint64_t count) {
    for (uint64_t i = 1; i < count; ++i)
      if (records[i - 1].offset > records[i].offset) return false;
    return true;
  };
  functions_indexed_ = in_order(maps.functions, maps.function_count) &&
                       build(starts_, start_slots_, start_fns_, maps.functions, maps.function_count);
  // The placed functions and the stubs are looked up once the function map
  // has no record, so only over a function map with a table. The scan of the
  // stubs takes the first record at an offset, in any order.
  placed_indexed_ = functions_indexed_ && in_order(placed, placed_count) &&
                    build(placed_, placed_slots_, placed_fns_, placed, placed_count);
  imports_indexed_ = placed_indexed_ && build(stubs_, stub_slots_, stub_fns_, maps.imports, maps.import_count);
}

GuestFn GuestDispatchIndex::search(uint64_t off) const {
  return guest_find_function(maps_.functions, maps_.function_count, placed_map_, placed_count_, maps_.imports,
                             maps_.import_count, off);
}

namespace {

// The functions the loaded library placed by name (runtime/guest_named.h).
const GuestFunctionEntry* g_placed = nullptr;
uint64_t g_placed_count = 0;

// The index of the generated maps and the placed functions, built at the
// first dispatch and again when a load places functions. Guest threads may
// dispatch until the process ends, so the current one is never freed; one a
// load replaces is (no guest code runs while the image changes).
std::atomic<const GuestDispatchIndex*> g_generated{nullptr};

const GuestDispatchIndex* generated_index() {
  const GuestDispatchIndex* index = g_generated.load(std::memory_order_acquire);
  if (index != nullptr) return index;
  const auto* made = new GuestDispatchIndex(generated_maps(), g_placed, g_placed_count);
  if (g_generated.compare_exchange_strong(index, made, std::memory_order_acq_rel)) return made;
  delete made;  // another thread's index was published first
  return index;
}

// The index the dispatcher uses; published complete (release), read with acquire.
std::atomic<const GuestDispatchIndex*> g_index{nullptr};

// The first dispatch publishes the generated maps' index, unless maps were
// installed meanwhile.
[[gnu::noinline]] const GuestDispatchIndex* first_dispatch_index() {
  const GuestDispatchIndex* generated = generated_index();
  const GuestDispatchIndex* current = nullptr;
  if (g_index.compare_exchange_strong(current, generated, std::memory_order_acq_rel)) return generated;
  return current;
}

[[gnu::always_inline]] inline GuestFn lookup_image_offset(uint64_t off) {
  const GuestDispatchIndex* index = g_index.load(std::memory_order_acquire);
  if (index == nullptr) [[unlikely]]
    index = first_dispatch_index();
  return index->find(off);
}

// The slot index of a thunk address, or -1.
int thunk_slot(uint64_t target) {
  const int used = g_thunks_used.load(std::memory_order_acquire);  // the region is set before the first slot
  if (used == 0) return -1;
  uint64_t region = reinterpret_cast<uint64_t>(g_thunk_region);
  if (target < region || target - region >= kGuestThunkRegionSize) return -1;
  int slot = static_cast<int>((target - region) / 16);
  return slot < used ? slot : -1;
}

}  // namespace

void guest_set_dispatch_maps(const GuestDispatchMaps* maps) {
  const GuestDispatchIndex* next = maps != nullptr ? new GuestDispatchIndex(*maps) : generated_index();
  const GuestDispatchIndex* old = g_index.exchange(next, std::memory_order_acq_rel);
  if (old != nullptr && old != generated_index()) delete old;
}

void guest_dispatch_placed_set(const GuestFunctionEntry* placed, uint64_t count) {
  if (placed == g_placed && count == g_placed_count) return;
  g_placed = placed;
  g_placed_count = count;
  const GuestDispatchIndex* old = g_generated.exchange(nullptr, std::memory_order_acq_rel);
  if (old == nullptr) return;  // the first dispatch builds it
  const GuestDispatchIndex* next = generated_index();
  // The dispatcher moves to the new index only when it used the old one.
  const GuestDispatchIndex* expected = old;
  g_index.compare_exchange_strong(expected, next, std::memory_order_acq_rel);
  delete old;
}

GuestFn guest_lookup_function(uint64_t target) {
  if (guest_in_image(target)) return lookup_image_offset(target - guest_image_base());
  int slot = thunk_slot(target);
  return slot >= 0 ? g_thunk_fns[slot] : nullptr;
}

namespace {

// Everything the common paths leave: the first dispatch, searched maps, traced
// thunk calls and the faults.
[[gnu::noinline]] void call_indirect_rest(GuestContext* ctx, uint64_t target) {
  if (guest_in_image(target)) {
    uint64_t off = target - guest_image_base();
    GuestFn fn = lookup_image_offset(off);
    if (fn == nullptr)
      guest_fatal("indirect call to %#llx (image +%#llx): not a function start",
                  static_cast<unsigned long long>(target), static_cast<unsigned long long>(off));
    return fn(ctx, target);
  }
  int slot = thunk_slot(target);
  if (slot >= 0 && g_thunk_fns[slot] != nullptr) {
    if (g_trace_imports) log_printf("[call] %s\n", g_thunk_names[slot]);
    return g_thunk_fns[slot](ctx, target);
  }
  guest_fatal("indirect call to %#llx: outside the image and the thunks", static_cast<unsigned long long>(target));
}

}  // namespace

void guest_call_indirect(GuestContext* ctx, uint64_t target) {
  // The common paths end in a tail call each, with nothing to save.
  const GuestDispatchIndex* index = g_index.load(std::memory_order_acquire);
  // guest_in_image in one comparison: below the base, the distance wraps
  // around to more than any size.
  const uint64_t off = target - guest_image_base();
  if (off < guest_image.size && guest_image.base != nullptr) [[likely]] {
    if (index != nullptr) [[likely]] {
      if (uint32_t record = index->start_record(off)) [[likely]] {
        if (GuestFn fn = index->start_fn(record)) [[likely]]
          return fn(ctx, target);
      } else if (uint32_t placed = index->placed_record(off)) {
        return index->placed_fn(placed)(ctx, target);
      } else if (uint32_t stub = index->stub_record(off)) {
        if (GuestFn fn = index->stub_fn(stub)) return fn(ctx, target);
      }
    }
  } else if (int slot = thunk_slot(target); slot >= 0 && !g_trace_imports) {
    if (GuestFn fn = g_thunk_fns[slot]) return fn(ctx, target);
  }
  return call_indirect_rest(ctx, target);
}

uint64_t guest_call(GuestContext* ctx, uint64_t address, int argc, const uint64_t args[]) {
  if (argc > 8) argc = 8;
  for (int i = 0; i < argc; ++i) ctx->x[i] = args[i];
  uint64_t saved_lr = ctx->x[30];
  guest_call_indirect(ctx, address);
  ctx->x[30] = saved_lr;
  return ctx->x[0];
}

uint64_t guest_thunk_for(GuestFn fn, const char* name) {
  // Threads may ask for thunks at once: one slot per function, never two.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (g_thunk_region == nullptr) {
    void* p = mmap(nullptr, kGuestThunkRegionSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) guest_fatal("thunk region");
    g_thunk_region = static_cast<uint8_t*>(p);
  }
  int used = g_thunks_used.load(std::memory_order_relaxed);
  for (int i = 0; i < used; ++i)
    if (g_thunk_fns[i] == fn) return reinterpret_cast<uint64_t>(g_thunk_region) + 16ull * i;
  if (used == kGuestThunkSlots) guest_fatal("out of thunks");
  int slot = used;
  g_thunk_fns[slot] = fn;
  g_thunk_names[slot] = name;
  g_thunks_used.store(slot + 1, std::memory_order_release);  // complete before its address is handed out
  return reinterpret_cast<uint64_t>(g_thunk_region) + 16ull * slot;
}

const char* guest_thunk_name(uint64_t address) {
  int slot = thunk_slot(address);
  return slot >= 0 ? g_thunk_names[slot] : nullptr;
}

namespace {
std::atomic<GuestFatalReport> g_fatal_report{nullptr};
}  // namespace

void guest_fatal_report_set(GuestFatalReport report) { g_fatal_report.store(report); }

void guest_fatal(const char* format, ...) {
  char reason[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  std::fprintf(stderr, "FATAL: %s\n", reason);
  if (GuestContext* ctx = t_current_context) {
    uint64_t base = guest_image_base();
    std::fprintf(stderr, "  x0=%llx x1=%llx x2=%llx x3=%llx lr=%llx sp=%llx (img %llx)\n",
                 static_cast<unsigned long long>(ctx->x[0]), static_cast<unsigned long long>(ctx->x[1]),
                 static_cast<unsigned long long>(ctx->x[2]), static_cast<unsigned long long>(ctx->x[3]),
                 static_cast<unsigned long long>(ctx->x[30] - base), static_cast<unsigned long long>(ctx->sp),
                 static_cast<unsigned long long>(base));
  }
  std::fflush(stderr);
  crashlog_fatal_end(reason, g_fatal_report.load());
}

void guest_fatal_jump_table(GuestContext*, uint64_t site_offset, uint64_t value) {
  guest_fatal("jump table at +%#llx went to %#llx (not in the table)", static_cast<unsigned long long>(site_offset),
              static_cast<unsigned long long>(value));
}

void guest_fatal_trap(GuestContext*, uint64_t site_offset) {
  guest_fatal("guest trap (udf/brk) at +%#llx", static_cast<unsigned long long>(site_offset));
}

void guest_fatal_unimplemented(GuestContext*, uint64_t site_offset) {
  guest_fatal("unimplemented instruction at +%#llx", static_cast<unsigned long long>(site_offset));
}

#include "runtime/guest.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "runtime/guest_dispatch.h"
#include "runtime/image.h"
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

GuestContext* guest_context_new() {
  auto* ctx = static_cast<GuestContext*>(std::calloc(1, sizeof(GuestContext)));
  auto* stack = static_cast<uint8_t*>(std::malloc(kGuestStackSize));
  auto* block = static_cast<GuestThreadBlock*>(std::calloc(1, sizeof(GuestThreadBlock)));
  if (ctx == nullptr || stack == nullptr || block == nullptr) guest_fatal("ctx alloc");
  ctx->stack_base = stack;
  ctx->stack_end = stack + kGuestStackSize;
  ctx->sp = reinterpret_cast<uint64_t>(ctx->stack_end) & ~uint64_t{15};
  ctx->thread_block = block;
  uint64_t guard = (reinterpret_cast<uint64_t>(ctx) * 0x9e3779b97f4a7c15ull) ^ kStackGuardMix;
  block->guest_stack_guard = guard != 0 ? guard : kStackGuardMix;
  return ctx;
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

// Tables above this size are not built; such maps are searched.
constexpr uint64_t kMaxTableBytes = 1ull << 20;

// The common alignment of the offsets' distances from `first`, as a shift.
unsigned common_shift(uint64_t distances_or) {
  return distances_or == 0 ? 0 : static_cast<unsigned>(std::countr_zero(distances_or));
}

}  // namespace

GuestFn guest_find_function(const GuestFunctionEntry* functions, uint64_t function_count,
                            const GuestImportEntry* imports, uint64_t import_count, uint64_t off) {
  if (const GuestFunctionEntry* e = search_function_map(functions, function_count, off)) return e->fn;
  return scan_import_map(imports, import_count, off);
}

GuestDispatchIndex::GuestDispatchIndex(const GuestDispatchMaps& maps) : maps_(maps) {
  index_functions();
  index_imports();
}

void GuestDispatchIndex::index_functions() {
  const GuestFunctionEntry* f = maps_.functions;
  const uint64_t n = maps_.function_count;
  if (n >= UINT32_MAX) return;
  if (n == 0) {  // every offset misses the one empty chunk
    functions_indexed_ = true;
    return;
  }
  uint64_t distances = 0;
  for (uint64_t i = 1; i < n; ++i) {
    if (f[i].offset <= f[i - 1].offset) return;  // out of order or a start twice
    distances |= f[i].offset - f[0].offset;
  }
  const unsigned shift = common_shift(distances);
  const uint64_t last_slot = (f[n - 1].offset - f[0].offset) >> shift;
  if (last_slot / 32 + 1 > kMaxTableBytes / sizeof(Chunk)) return;
  fn_chunk_table_.assign(last_slot / 32 + 1, Chunk{0, 0});
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t slot = (f[i].offset - f[0].offset) >> shift;
    Chunk& chunk = fn_chunk_table_[slot >> 5];
    if (chunk.mask == 0) chunk.base = static_cast<uint32_t>(i);
    chunk.mask |= uint32_t{1} << (slot & 31);
  }
  fn_first_ = f[0].offset;
  fn_last_slot_ = last_slot;
  fn_shift_ = shift;
  fn_chunks_ = fn_chunk_table_.data();
  functions_ = f;
  functions_indexed_ = true;
}

void GuestDispatchIndex::index_imports() {
  const GuestImportEntry* im = maps_.imports;
  const uint64_t n = maps_.import_count;
  if (n >= UINT32_MAX) return;
  if (n == 0) {
    imports_indexed_ = true;
    return;
  }
  // The scan takes the first record at an offset; the records need not be in order.
  uint64_t first = im[0].offset, last = im[0].offset;
  for (uint64_t i = 1; i < n; ++i) {
    first = std::min(first, im[i].offset);
    last = std::max(last, im[i].offset);
  }
  uint64_t distances = 0;
  for (uint64_t i = 0; i < n; ++i) distances |= im[i].offset - first;
  const unsigned shift = common_shift(distances);
  const uint64_t last_slot = (last - first) >> shift;
  if (last_slot + 1 > kMaxTableBytes / sizeof(uint32_t)) return;
  stub_slot_table_.assign(last_slot + 1, 0);
  for (uint64_t i = 0; i < n; ++i) {
    uint32_t& slot = stub_slot_table_[(im[i].offset - first) >> shift];
    if (slot == 0) slot = static_cast<uint32_t>(i + 1);
  }
  stub_first_ = first;
  stub_last_slot_ = last_slot;
  stub_shift_ = shift;
  stub_slots_ = stub_slot_table_.data();
  imports_ = im;
  imports_indexed_ = true;
}

GuestFn GuestDispatchIndex::search(uint64_t off) const {
  return guest_find_function(maps_.functions, maps_.function_count, maps_.imports, maps_.import_count, off);
}

namespace {

// The index of the generated maps, built at the first dispatch. Never freed:
// guest threads may dispatch until the process ends.
const GuestDispatchIndex* generated_index() {
  static const GuestDispatchIndex* const index = new GuestDispatchIndex(generated_maps());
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
  if (g_thunk_region == nullptr) return -1;
  uint64_t region = reinterpret_cast<uint64_t>(g_thunk_region);
  if (target < region || target - region >= kGuestThunkRegionSize) return -1;
  int slot = static_cast<int>((target - region) / 16);
  return slot < g_thunks_used.load(std::memory_order_acquire) ? slot : -1;
}

}  // namespace

void guest_set_dispatch_maps(const GuestDispatchMaps* maps) {
  const GuestDispatchIndex* next = maps != nullptr ? new GuestDispatchIndex(*maps) : generated_index();
  const GuestDispatchIndex* old = g_index.exchange(next, std::memory_order_acq_rel);
  if (old != nullptr && old != generated_index()) delete old;
}

GuestFn guest_lookup_function(uint64_t target) {
  if (guest_in_image(target)) return lookup_image_offset(target - guest_image_base());
  int slot = thunk_slot(target);
  return slot >= 0 ? g_thunk_fns[slot] : nullptr;
}

namespace {

// Everything but a function start of an indexed map: the first dispatch, the
// stubs, searched maps, thunks and the faults.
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
  // The common case inline, with nothing to save: every other path is a tail call.
  const GuestDispatchIndex* index = g_index.load(std::memory_order_acquire);
  if (index != nullptr && guest_in_image(target)) [[likely]] {
    const GuestFunctionEntry* e = index->find_start(target - guest_image_base());
    if (e != nullptr && e->fn != nullptr) [[likely]]
      return e->fn(ctx, target);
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
  if (g_thunk_region == nullptr) {
    void* p = mmap(nullptr, kGuestThunkRegionSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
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

void guest_fatal(const char* format, ...) {
  std::fputs("FATAL: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  if (GuestContext* ctx = t_current_context) {
    uint64_t base = guest_image_base();
    std::fprintf(stderr, "  x0=%llx x1=%llx x2=%llx x3=%llx lr=%llx sp=%llx (img %llx)\n",
                 static_cast<unsigned long long>(ctx->x[0]), static_cast<unsigned long long>(ctx->x[1]),
                 static_cast<unsigned long long>(ctx->x[2]), static_cast<unsigned long long>(ctx->x[3]),
                 static_cast<unsigned long long>(ctx->x[30] - base), static_cast<unsigned long long>(ctx->sp),
                 static_cast<unsigned long long>(base));
  }
  std::fflush(stderr);
  std::abort();
}

void guest_fatal_jump_table(GuestContext*, uint64_t site_offset, uint64_t value) {
  guest_fatal("jump table at +%#llx went to %#llx (not in the table)",
              static_cast<unsigned long long>(site_offset), static_cast<unsigned long long>(value));
}

void guest_fatal_trap(GuestContext*, uint64_t site_offset) {
  guest_fatal("guest trap (udf/brk) at +%#llx", static_cast<unsigned long long>(site_offset));
}

void guest_fatal_unimplemented(GuestContext*, uint64_t site_offset) {
  guest_fatal("unimplemented instruction at +%#llx", static_cast<unsigned long long>(site_offset));
}

/*
 * Serves the C library calls and data symbols of a guest program from the host: a name is looked
 * up once to get a handler or a guest data address. Each handler takes its arguments from the
 * registers in GuestContext113, turns guest addresses into checked host pointers, does the work
 * with the host's own library and puts the result back as a guest value. Guest-visible data is
 * allocated on first request and keeps its address. State shared between guest threads sits behind
 * mutexes or in atomics, while the errno cell is per thread. A guest fault such as an unterminated
 * string ends in guest_fatal_113.
 */
#include "engine113/libc113.h"

#include <unistd.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine113/guest_memory.h"
#include "engine113/libc113_shims.h"
#include "engine113/log113.h"
#include "engine113/sl113.h"
#include "engine113/threads113.h"
#include "enhance/tweak_clock.h"
#include "runtime/host_layer.h"

// Several names may share one handler when their arguments sit in the same registers: memcpy can
// use the memmove code because it also allows overlap. The __aeabi_memset names need their own, as
// length and byte are swapped. kLibcShimCount113 fixes the size, so it must change with the rows:
// too many rows do not compile, while too few leave null names that the lookup would hand to
// strcmp.
const LibcShim113 kLibcShims113[kLibcShimCount113] = {
    {"malloc", libc113_malloc},
    {"calloc", libc113_calloc},
    {"realloc", libc113_realloc},
    {"free", libc113_free},
    {"_Znwj", libc113_malloc},
    {"_Znaj", libc113_malloc},
    {"_ZdlPv", libc113_free},
    {"_ZdaPv", libc113_free},
    {"memcpy", libc113_memmove},
    {"memmove", libc113_memmove},
    {"memset", libc113_memset},
    {"memcmp", libc113_memcmp},
    {"memchr", libc113_memchr},
    {"__aeabi_memcpy", libc113_memmove},
    {"__aeabi_memcpy4", libc113_memmove},
    {"__aeabi_memcpy8", libc113_memmove},
    {"__aeabi_memmove", libc113_memmove},
    {"__aeabi_memmove4", libc113_memmove},
    {"__aeabi_memmove8", libc113_memmove},
    {"__aeabi_memset", libc113_aeabi_memset},
    {"__aeabi_memset4", libc113_aeabi_memset},
    {"__aeabi_memset8", libc113_aeabi_memset},
    {"__aeabi_memclr", libc113_aeabi_memclr},
    {"__aeabi_memclr4", libc113_aeabi_memclr},
    {"__aeabi_memclr8", libc113_aeabi_memclr},
    {"strlen", libc113_strlen},
    {"strcmp", libc113_strcmp},
    {"strncmp", libc113_strncmp},
    {"strcpy", libc113_strcpy},
    {"strcat", libc113_strcat},
    {"strchr", libc113_strchr},
    {"strstr", libc113_strstr},
    {"sprintf", libc113_sprintf},
    {"vsprintf", libc113_vsprintf},
    {"fopen", libc113_fopen},
    {"fclose", libc113_fclose},
    {"fread", libc113_fread},
    {"fwrite", libc113_fwrite},
    {"fseek", libc113_fseek},
    {"ftell", libc113_ftell},
    {"fgetpos", libc113_fgetpos},
    {"fputs", libc113_fputs},
    {"fputc", libc113_fputc},
    {"sin", libc113_sin},
    {"cos", libc113_cos},
    {"tan", libc113_tan},
    {"acos", libc113_acos},
    {"atan", libc113_atan},
    {"atan2", libc113_atan2},
    {"exp", libc113_exp},
    {"log", libc113_log},
    {"pow", libc113_pow},
    {"floor", libc113_floor},
    {"ceil", libc113_ceil},
    {"sqrt", libc113_sqrt},
    {"rint", libc113_rint},
    {"ldexp", libc113_ldexp},
    {"ceilf", libc113_ceilf},
    {"rintf", libc113_rintf},
    {"sqrtf", libc113_sqrtf},
    {"lrand48", libc113_lrand48},
    {"srand48", libc113_srand48},
    {"clock_gettime", libc113_clock_gettime},
    {"usleep", libc113_usleep},
    {"abort", libc113_abort},
    {"exit", libc113_exit},
    {"raise", libc113_raise},
    {"__stack_chk_fail", libc113_stack_chk_fail},
    {"__cxa_pure_virtual", libc113_cxa_pure_virtual},
    {"__cxa_atexit", libc113_cxa_atexit},
    {"__cxa_finalize", libc113_cxa_finalize},
    {"__cxa_guard_acquire", libc113_cxa_guard_acquire},
    {"__cxa_guard_release", libc113_cxa_guard_release},
    {"__gnu_Unwind_Find_exidx", libc113_unwind_find_exidx},
    {"__errno", libc113_errno},
    {"qsort", libc113_qsort},
    {"pthread_create", libc113_pthread_create},
    {"pthread_join", libc113_pthread_join},
    {"pthread_key_create", libc113_pthread_key_create},
    {"pthread_key_delete", libc113_pthread_key_delete},
    {"pthread_getspecific", libc113_pthread_getspecific},
    {"pthread_setspecific", libc113_pthread_setspecific},
    {"pthread_mutex_lock", libc113_pthread_mutex_lock},
    {"pthread_mutex_unlock", libc113_pthread_mutex_unlock},
};

// Compares names exactly, row by row, and gives nullptr for a null or unknown name, so the caller
// has to handle that case.
GuestShim113 libc_shim_113(const char* name) {
  if (name == nullptr) return nullptr;
  for (const LibcShim113& row : kLibcShims113)
    if (std::strcmp(row.name, name) == 0) return row.fn;
  return nullptr;
}

// ---- Host data ----------------------------------------------------------------------------

namespace {

// Guards the first allocation of the three data blocks below, where address 0 means not yet made.
std::mutex g_data_lock;
// Atomic because libc_stdio_block_113 reads it without g_data_lock.
std::atomic<uint32_t> g_stdio{0};
uint32_t g_stack_guard = 0;
// Address of the word that points to the table, not of the table itself.
uint32_t g_toupper = 0;

// One entry for each byte value plus one in front for EOF (-1).
constexpr uint32_t kToupperEntries = 257;

// Builds two guest blocks: 257 16-bit entries, then a word holding their address. The guest symbol
// is a pointer variable, so the word's address is what the guest must be given.
uint32_t make_toupper_table() {
  const uint32_t table = guest_host_data_alloc(kToupperEntries * 2, 4);
  auto* entries = static_cast<int16_t*>(guest_span_113(table, kToupperEntries * 2, "_toupper_tab_"));
  entries[0] = -1;
  // The entry for c sits at index c + 1, which puts EOF at index 0. For 'a' (97), entries[98]
  // becomes 97 - 97 + 65 = 65, 'A'. Only ASCII letters change, whatever the host locale.
  for (int c = 0; c < 256; ++c) entries[1 + c] = static_cast<int16_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const uint32_t word = guest_host_data_alloc(4, 4);
  guest_store_113<uint32_t>(word, table, "_toupper_tab_");
  return word;
}

}  // namespace

// Gives the guest address of a data symbol, creating it on first use so that repeated requests get
// the same address. A null name gives 0.
uint32_t libc_host_data(const char* name) {
  if (name == nullptr) return 0;
  std::lock_guard<std::mutex> hold(g_data_lock);
  if (std::strcmp(name, "__sF") == 0) {
    // Relaxed loads are enough here because the mutex orders them. The release store pairs with
    // the acquire load in libc_stdio_block_113, which takes no lock.
    if (g_stdio.load(std::memory_order_relaxed) == 0)
      g_stdio.store(guest_host_data_alloc(kGuestStdioSize113, 8), std::memory_order_release);
    return g_stdio.load(std::memory_order_relaxed);
  }
  if (std::strcmp(name, "__stack_chk_guard") == 0) {
    if (g_stack_guard == 0) {
      g_stack_guard = guest_host_data_alloc(4, 4);
      // The value is stored before the address is given out, so guest code cannot read an unset
      // guard.
      guest_store_113<uint32_t>(g_stack_guard, kStackGuard113, "__stack_chk_guard");
    }
    return g_stack_guard;
  }
  if (std::strcmp(name, "_toupper_tab_") == 0) {
    if (g_toupper == 0) g_toupper = make_toupper_table();
    return g_toupper;
  }
  // Other names go to this lookup and its answer is returned as it is. g_data_lock is still held
  // and is not recursive, so the lookup must not call back into libc_host_data.
  return sl_iid_lookup_113(name);
}

// Stays 0 until libc_host_data has been asked for "__sF"; it never allocates the block itself.
uint32_t libc_stdio_block_113() { return g_stdio.load(std::memory_order_acquire); }

// ---- Counters -------------------------------------------------------------------------------

namespace {

// Plain running totals. Relaxed order is enough because no other data is published through them.
std::atomic<uint64_t> g_alloc_bytes{0}, g_memclr_bytes{0}, g_fread_bytes{0}, g_lrand48_calls{0};

}  // namespace

// The four loads are separate, so while guest threads run the values may come from slightly
// different moments. Their order must match the fields of LibcCounters113.
LibcCounters113 libc_counters_113() {
  return {g_alloc_bytes.load(std::memory_order_relaxed), g_memclr_bytes.load(std::memory_order_relaxed),
          g_fread_bytes.load(std::memory_order_relaxed), g_lrand48_calls.load(std::memory_order_relaxed)};
}

void libc_count_fread_113(uint64_t bytes) { g_fread_bytes.fetch_add(bytes, std::memory_order_relaxed); }

// ---- Guest strings ------------------------------------------------------------------------------

namespace {

constexpr uint64_t kBlock = 0x10000;

// The first byte `value` within `length` bytes at `address`, read one 64 KiB
// block at a time (each checked before it is read), so that a scan that finds
// its byte never reaches past it. Answers the byte's address or -1.
int64_t guest_find(uint32_t address, uint64_t length, uint8_t value, const char* who) {
  // Positions are 64-bit so that address + length can pass 2^32 without wrapping to a low address.
  uint64_t at = address;
  const uint64_t end = uint64_t{address} + length;
  while (at < end) {
    // Reached only when the earlier blocks held no match, so an overlong length is fatal only if
    // the scan really gets to the end of guest memory.
    if (at >= kGuestSpaceSize)
      guest_fatal_113("%s: guest range %#x..+%#llx outside guest memory", who, address,
                      static_cast<unsigned long long>(length));
    // Stops at the next 64 KiB boundary or at the end, whichever is first. From 0x1fff0 with
    // length 0x20, the first chunk is 0x10 bytes up to 0x20000 and the second is the last 0x10.
    uint64_t chunk_end = (at / kBlock + 1) * kBlock;
    if (chunk_end > end) chunk_end = end;
    const uint64_t n = chunk_end - at;
    const auto* p = static_cast<const uint8_t*>(guest_span_113(static_cast<uint32_t>(at), n, who));
    if (const void* hit = std::memchr(p, value, static_cast<size_t>(n)))
      return static_cast<int64_t>(at + static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - p));
    at = chunk_end;
  }
  // A zero length also ends here, without touching guest memory.
  return -1;
}

// The length leaves out the terminator, so callers that copy the string add 1. A string without an
// end is fatal and never gives a partial length.
uint32_t guest_string_length(uint32_t address, const char* who) {
  bool terminated = false;
  const uint32_t length = guest_strlen_113(address, who, &terminated);
  if (!terminated) guest_fatal_113("%s: guest string at %#x has no end", who, address);
  return length;
}

uint8_t* span(uint32_t address, uint64_t length, const char* who) {
  return static_cast<uint8_t*>(guest_span_113(address, length, who));
}

// The guest address `offset` bytes past `address`, which must stay below 2^32.
uint32_t past(uint32_t address, uint64_t offset, const char* who) {
  // Added in 64 bits so that a sum past the top is caught here and does not wrap to a small
  // address.
  const uint64_t at = uint64_t{address} + offset;
  if (at >= kGuestSpaceSize)
    guest_fatal_113("%s: guest range %#x..+%#llx outside guest memory", who, address,
                    static_cast<unsigned long long>(offset));
  return static_cast<uint32_t>(at);
}

}  // namespace

const char* libc_guest_string_113(uint32_t address, const char* who) {
  // Called for its check alone: the pointer returned below leads straight into guest memory, and
  // host string functions will run along it to the terminator.
  guest_string_length(address, who);
  return reinterpret_cast<const char*>(guest_memory_base() + address);
}

uint32_t libc_guest_strnlen_113(uint32_t address, uint32_t limit, const char* who) {
  uint64_t length = limit;
  // Clips the limit to the end of guest memory: with a 2^32 space, address 0xfffffff0 and limit
  // 0x100 leave 0x10 bytes to scan. If no zero is found, the clipped length is the answer.
  if (uint64_t{address} + length > kGuestSpaceSize) length = kGuestSpaceSize - address;
  const int64_t zero = guest_find(address, length, 0, who);
  return zero < 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(zero - address);
}

// ---- Memory ---------------------------------------------------------------------------------------

void libc113_malloc(GuestContext113* ctx) {
  // Counts the bytes asked for, before it is known whether the allocation succeeds.
  g_alloc_bytes.fetch_add(ctx->r[0], std::memory_order_relaxed);
  guest_return_113(ctx, guest_heap_alloc(ctx->r[0]));
}

void libc113_calloc(GuestContext113* ctx) {
  // Widened before multiplying, so 0x10000 items of 0x10000 bytes count as 2^32 and not as 0.
  g_alloc_bytes.fetch_add(uint64_t{ctx->r[0]} * ctx->r[1], std::memory_order_relaxed);
  guest_return_113(ctx, guest_heap_calloc(ctx->r[0], ctx->r[1]));
}

void libc113_realloc(GuestContext113* ctx) { guest_return_113(ctx, guest_heap_realloc(ctx->r[0], ctx->r[1])); }

void libc113_free(GuestContext113* ctx) { guest_heap_free(ctx->r[0]); }

// memcpy and memmove in all their forms: overlapping ranges are copied as if
// through a buffer; r0 stays the destination.
void libc113_memmove(GuestContext113* ctx) {
  // Both ranges are resolved before the first byte moves, so a bad source cannot leave a
  // half-written destination.
  const uint32_t n = ctx->r[2];
  uint8_t* to = span(ctx->r[0], n, "memcpy");
  const uint8_t* from = span(ctx->r[1], n, "memcpy");
  if (n != 0) std::memmove(to, from, n);
}

void libc113_memset(GuestContext113* ctx) {
  const uint32_t n = ctx->r[2];
  // Only the low byte of r1 fills the range, so 0x1ff writes 0xff. r0 is left alone because memset
  // returns its destination.
  if (n != 0) std::memset(span(ctx->r[0], n, "memset"), static_cast<uint8_t>(ctx->r[1]), n);
}

// The AEABI order: destination, length, byte.
void libc113_aeabi_memset(GuestContext113* ctx) {
  const uint32_t n = ctx->r[1];
  if (n != 0) std::memset(span(ctx->r[0], n, "__aeabi_memset"), static_cast<uint8_t>(ctx->r[2]), n);
}

void libc113_aeabi_memclr(GuestContext113* ctx) {
  const uint32_t n = ctx->r[1];
  g_memclr_bytes.fetch_add(n, std::memory_order_relaxed);
  if (n != 0) std::memset(span(ctx->r[0], n, "__aeabi_memclr"), 0, n);
}

void libc113_memcmp(GuestContext113* ctx) {
  const uint32_t n = ctx->r[2];
  int result = 0;
  // An empty comparison gives 0 without looking at either address. The cast keeps the bit pattern,
  // so a negative result is still negative to the guest.
  if (n != 0) result = std::memcmp(span(ctx->r[0], n, "memcmp"), span(ctx->r[1], n, "memcmp"), n);
  guest_return_113(ctx, static_cast<uint32_t>(result));
}

void libc113_memchr(GuestContext113* ctx) {
  // The length may overshoot the real buffer as long as the byte is found first, since guest_find
  // stops at the match.
  const int64_t hit = guest_find(ctx->r[0], ctx->r[2], static_cast<uint8_t>(ctx->r[1]), "memchr");
  guest_return_113(ctx, hit < 0 ? 0u : static_cast<uint32_t>(hit));
}

// ---- Strings ------------------------------------------------------------------------------------------

void libc113_strlen(GuestContext113* ctx) { guest_return_113(ctx, guest_string_length(ctx->r[0], "strlen")); }

void libc113_strcmp(GuestContext113* ctx) {
  const char* a = libc_guest_string_113(ctx->r[0], "strcmp");
  const char* b = libc_guest_string_113(ctx->r[1], "strcmp");
  guest_return_113(ctx, static_cast<uint32_t>(std::strcmp(a, b)));
}

void libc113_strncmp(GuestContext113* ctx) {
  const uint32_t n = ctx->r[2];
  int result = 0;
  if (n != 0) {
    // Each side is read only as far as it can take part: to its terminator or n bytes.
    libc_guest_strnlen_113(ctx->r[0], n, "strncmp");
    libc_guest_strnlen_113(ctx->r[1], n, "strncmp");
    result = std::strncmp(reinterpret_cast<const char*>(guest_memory_base() + ctx->r[0]),
                          reinterpret_cast<const char*>(guest_memory_base() + ctx->r[1]), n);
  }
  guest_return_113(ctx, static_cast<uint32_t>(result));
}

void libc113_strcpy(GuestContext113* ctx) {
  // The extra 1 copies the terminator as well. r0 is not written, so it still holds the
  // destination that strcpy returns.
  const uint32_t n = guest_string_length(ctx->r[1], "strcpy") + 1;
  std::memmove(span(ctx->r[0], n, "strcpy"), span(ctx->r[1], n, "strcpy"), n);
}

void libc113_strcat(GuestContext113* ctx) {
  // The address of the destination's terminator, which the first copied byte replaces. Appending
  // "cd" to "ab" at 0x1000 gives end = 0x1002 and n = 3.
  const uint32_t end = past(ctx->r[0], guest_string_length(ctx->r[0], "strcat"), "strcat");
  const uint32_t n = guest_string_length(ctx->r[1], "strcat") + 1;
  std::memmove(span(end, n, "strcat"), span(ctx->r[1], n, "strcat"), n);
}

void libc113_strchr(GuestContext113* ctx) {
  const uint32_t length = guest_string_length(ctx->r[0], "strchr");
  const auto c = static_cast<uint8_t>(ctx->r[1]);
  // Searching for zero must find the terminator, which the memchr below would miss because length
  // leaves it out.
  if (c == 0) return guest_return_113(ctx, ctx->r[0] + length);
  const void* hit = std::memchr(guest_memory_base() + ctx->r[0], c, length);
  guest_return_113(ctx, hit == nullptr ? 0u
                                       : ctx->r[0] + static_cast<uint32_t>(static_cast<const uint8_t*>(hit) -
                                                                           (guest_memory_base() + ctx->r[0])));
}

void libc113_strstr(GuestContext113* ctx) {
  const char* haystack = libc_guest_string_113(ctx->r[0], "strstr");
  const char* needle = libc_guest_string_113(ctx->r[1], "strstr");
  const char* hit = std::strstr(haystack, needle);
  // The offset within the string is the same in host and guest memory, so adding it to r0 gives
  // the guest address. An empty needle matches at offset 0 and returns r0.
  guest_return_113(ctx, hit == nullptr ? 0u : ctx->r[0] + static_cast<uint32_t>(hit - haystack));
}

// ---- Maths (software floating point: doubles in r0:r1 and r2:r3, floats in r0) -----------------------

namespace {

// The lower register holds the low word: 1.0 is 0x3ff0000000000000, so it arrives as 0 in r[first]
// and 0x3ff00000 in r[first + 1].
double arg_double(const GuestContext113* ctx, int first) {
  return std::bit_cast<double>(ctx->r[first] | uint64_t{ctx->r[first + 1]} << 32);
}
float arg_float(const GuestContext113* ctx) { return std::bit_cast<float>(ctx->r[0]); }
void return_double(GuestContext113* ctx, double value) { guest_return64_113(ctx, std::bit_cast<uint64_t>(value)); }
void return_float(GuestContext113* ctx, float value) { guest_return_113(ctx, std::bit_cast<uint32_t>(value)); }

}  // namespace

void libc113_sin(GuestContext113* ctx) { return_double(ctx, std::sin(arg_double(ctx, 0))); }
void libc113_cos(GuestContext113* ctx) { return_double(ctx, std::cos(arg_double(ctx, 0))); }
void libc113_tan(GuestContext113* ctx) { return_double(ctx, std::tan(arg_double(ctx, 0))); }
void libc113_acos(GuestContext113* ctx) { return_double(ctx, std::acos(arg_double(ctx, 0))); }
void libc113_atan(GuestContext113* ctx) { return_double(ctx, std::atan(arg_double(ctx, 0))); }
// The first double fills r0:r1, so the second starts at index 2.
void libc113_atan2(GuestContext113* ctx) { return_double(ctx, std::atan2(arg_double(ctx, 0), arg_double(ctx, 2))); }
void libc113_exp(GuestContext113* ctx) { return_double(ctx, std::exp(arg_double(ctx, 0))); }
void libc113_log(GuestContext113* ctx) { return_double(ctx, std::log(arg_double(ctx, 0))); }
void libc113_pow(GuestContext113* ctx) { return_double(ctx, std::pow(arg_double(ctx, 0), arg_double(ctx, 2))); }
void libc113_floor(GuestContext113* ctx) { return_double(ctx, std::floor(arg_double(ctx, 0))); }
void libc113_ceil(GuestContext113* ctx) { return_double(ctx, std::ceil(arg_double(ctx, 0))); }
void libc113_sqrt(GuestContext113* ctx) { return_double(ctx, std::sqrt(arg_double(ctx, 0))); }
void libc113_rint(GuestContext113* ctx) { return_double(ctx, std::rint(arg_double(ctx, 0))); }
void libc113_ldexp(GuestContext113* ctx) {
  // The exponent is a signed integer in r2, right after the double: 0xffffffff means -1 and halves
  // the value.
  return_double(ctx, std::ldexp(arg_double(ctx, 0), static_cast<int32_t>(ctx->r[2])));
}
// arg_float makes the compiler pick the float overload, so the value is not widened to double and
// back; the two functions below rely on the same.
void libc113_ceilf(GuestContext113* ctx) { return_float(ctx, std::ceil(arg_float(ctx))); }
void libc113_rintf(GuestContext113* ctx) { return_float(ctx, std::rint(arg_float(ctx))); }
void libc113_sqrtf(GuestContext113* ctx) { return_float(ctx, std::sqrt(arg_float(ctx))); }

// ---- Random numbers: the POSIX 48-bit generator ----------------------------------------------------

namespace {

constexpr uint64_t kRandMultiplier = 0x5DEECE66Dull;
constexpr uint64_t kRandAddend = 0xB;
// Keeps the state to 48 bits. The 64-bit product may overflow, but wrapping modulo 2^64 leaves the
// low 48 bits right.
constexpr uint64_t kRandMask = (uint64_t{1} << 48) - 1;

std::mutex g_rand_lock;
// The same state that srand48(0x1234ABCD) would set, used until the guest seeds the generator.
uint64_t g_rand_state = 0x1234ABCD330Eull;

}  // namespace

void libc113_lrand48(GuestContext113* ctx) {
  g_lrand48_calls.fetch_add(1, std::memory_order_relaxed);
  uint64_t state;
  {
    std::lock_guard<std::mutex> hold(g_rand_lock);
    // Reading, stepping and storing happen under one lock, so two guest threads cannot draw from
    // the same step. All threads share one sequence.
    g_rand_state = (kRandMultiplier * g_rand_state + kRandAddend) & kRandMask;
    state = g_rand_state;
  }
  // Drops the low 17 of 48 bits, which leaves 31, so the result is 0 to 2^31 - 1 and never
  // negative to the guest.
  guest_return_113(ctx, static_cast<uint32_t>(state >> 17));
}

// Reads the state without stepping it, so looking does not change the guest's sequence.
uint64_t libc_lrand48_state_113() {
  std::lock_guard<std::mutex> hold(g_rand_lock);
  return g_rand_state;
}

void libc113_srand48(GuestContext113* ctx) {
  std::lock_guard<std::mutex> hold(g_rand_lock);
  // The seed becomes the high 32 bits over a fixed low 16: seed 1 gives 0x1330e. The same seed
  // therefore restarts the same sequence.
  g_rand_state = uint64_t{ctx->r[0]} << 16 | 0x330E;
}

// ---- Time ---------------------------------------------------------------------------------------------

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
constexpr uint64_t kFixedClockStartNs = 1000000000000ull;  // 1000 s

}  // namespace

// With the fixed clock, time depends on the frame counter alone, clock_id is ignored and the
// result is 0. Otherwise the host clock is read. The tweak offset is added in both cases.
int libc_clock_113(uint32_t clock_id, int64_t* seconds, int64_t* nanoseconds) {
  int result = 0;
  int64_t sec, nsec;
  if (lockstep_fixed_clock()) {
    // Multiplying before dividing keeps rounding from building up: frame 1 gives 16666666 ns, yet
    // frame 3 gives exactly 50000000. Frame 90 is 1.5 s after the start, so 1001 s and 500000000
    // ns.
    const uint64_t ns = guest_frame_counter_113() * 1000000000ull / 60 + kFixedClockStartNs;
    sec = static_cast<int64_t>(ns / kNsPerSecond);
    nsec = static_cast<int64_t>(ns % kNsPerSecond);
  } else {
    // Zeroed first so that seconds and nanoseconds have defined values even if the host call fails
    // to fill them.
    HostTimespec t{};
    // Id 0 is passed on as 0 and every other id as 1, so guest ids beyond those two share one host
    // clock.
    result = host_clock_gettime(clock_id == 0 ? 0 : 1, &t);
    sec = t.sec;
    nsec = t.nsec;
  }
  if (const int64_t offset = tweak_clock_offset(); offset != 0) {
    const int64_t total = sec * kNsPerSecond + nsec + offset;
    sec = total / kNsPerSecond;
    nsec = total % kNsPerSecond;
    // Division truncates towards zero, so a negative total leaves a negative remainder. A total of
    // -500000000 gives 0 s and -500000000 ns, corrected to -1 s and 500000000 ns, which keeps nsec
    // within 0 to 999999999.
    if (nsec < 0) {
      nsec += kNsPerSecond;
      sec -= 1;
    }
  }
  *seconds = sec;
  *nanoseconds = nsec;
  return result;
}

// The guest timespec: {u32 seconds, u32 nanoseconds}.
void libc113_clock_gettime(GuestContext113* ctx) {
  int64_t sec, nsec;
  const int result = libc_clock_113(ctx->r[0], &sec, &nsec);
  // Narrowed to two 32-bit words because the guest structure is 8 bytes; copying the host's 64-bit
  // values would overrun it.
  const uint32_t words[2] = {static_cast<uint32_t>(sec), static_cast<uint32_t>(nsec)};
  std::memcpy(span(ctx->r[1], sizeof words, "clock_gettime"), words, sizeof words);
  guest_return_113(ctx, static_cast<uint32_t>(result));
}

void libc113_usleep(GuestContext113* ctx) {
  // The host sleeps only when lockstep_usleep answers false. The guest sees success either way.
  if (!lockstep_usleep(ctx->r[0])) host_usleep(ctx->r[0]);
  guest_return_113(ctx, 0);
}

// ---- Process and C++ runtime -------------------------------------------------------------------------

void libc113_abort(GuestContext113*) { guest_fatal_113("guest abort()"); }

void libc113_exit(GuestContext113* ctx) {
  const auto code = static_cast<int32_t>(ctx->r[0]);
  log_printf_113("guest exit(%d)\n", code);
  // _exit does not flush stdio buffers, so output still waiting in them would be lost without
  // this.
  std::fflush(nullptr);
  // Other guest threads may still run: the host's exit handlers are not run under them.
  _exit(code);
}

void libc113_raise(GuestContext113* ctx) { guest_fatal_113("guest raise(%d)", static_cast<int32_t>(ctx->r[0])); }

void libc113_stack_chk_fail(GuestContext113* ctx) {
  // r14 is the ARM link register, so the message shows where the failing call came from.
  guest_fatal_113("guest stack protector failure (lr %#x)", ctx->r[14]);
}

void libc113_cxa_pure_virtual(GuestContext113* ctx) { guest_fatal_113("pure virtual call (lr %#x)", ctx->r[14]); }

// Nothing is registered: static destructors never run.
void libc113_cxa_atexit(GuestContext113* ctx) { guest_return_113(ctx, 0); }
void libc113_cxa_finalize(GuestContext113*) {}

namespace {

// One lock and one condition serve all guard words. The lock is not held while an object is being
// made, so a constructor may itself use other guarded statics.
RecursiveMutex g_guard_lock;
HostCond g_guard_done;

}  // namespace

// The guard word: bit 0 of its first byte once the object is made, its
// second byte while one thread makes it.
void libc113_cxa_guard_acquire(GuestContext113* ctx) {
  auto* guard = span(ctx->r[0], 4, "__cxa_guard_acquire");
  std::lock_guard<RecursiveMutex> hold(g_guard_lock);
  for (;;) {
    if (guard[0] & 1) return guest_return_113(ctx, 0);
    if (guard[1] == 0) {
      guard[1] = 1;
      return guest_return_113(ctx, 1);
    }
    // Waiting gives up the lock so that the making thread can release. The loop then tests again,
    // because a wake-up may be spurious or meant for another guard.
    host_cond_wait(&g_guard_done, &g_guard_lock);
  }
}

void libc113_cxa_guard_release(GuestContext113* ctx) {
  auto* guard = span(ctx->r[0], 4, "__cxa_guard_release");
  std::lock_guard<RecursiveMutex> hold(g_guard_lock);
  const uint32_t done = 1;
  // Writes the whole word as 1: on a little-endian host this sets the done bit and clears the
  // in-progress byte together. It comes before the broadcast and under the lock, so woken threads
  // find the object done.
  std::memcpy(guard, &done, sizeof done);
  host_cond_broadcast(&g_guard_done);
}

// No unwind tables: the game cannot unwind C++ exceptions.
void libc113_unwind_find_exidx(GuestContext113* ctx) { guest_return_113(ctx, 0); }

namespace {

// Holds a guest address, not an error number; 0 means this thread has not asked yet.
thread_local uint32_t t_errno_cell = 0;

}  // namespace

void libc113_errno(GuestContext113* ctx) {
  // The cell must lie in guest memory because the guest reads and writes errno through the
  // returned pointer. One cell for each thread keeps one thread's error from overwriting
  // another's, and no lock is needed for the test.
  if (t_errno_cell == 0) t_errno_cell = guest_host_data_alloc(4, 4);
  guest_return_113(ctx, t_errno_cell);
}

// The guest's clocks (time, gmtime, clock_gettime, usleep) and rand / srand;
// the fixed clock they follow is runtime/fixed_clock.h.
#include <time.h>

#include <cstring>
#include <mutex>

#include "runtime/host_layer.h"
#include "runtime/libc_time.h"
#include "runtime/time_shims.guest.h"

namespace {
// Stored with release and loaded with acquire, so a thread that sees the pointer also sees what
// was set up before it. Null means no offset here, and a host sleep for the hook below.
std::atomic<LibcClockOffsetFn> g_clock_offset{nullptr};
std::atomic<LibcUsleepHook> g_usleep_hook{nullptr};
}  // namespace

void libc_usleep_hook_set(LibcUsleepHook hook) { g_usleep_hook.store(hook, std::memory_order_release); }

void libc_clock_offset_source_set(LibcClockOffsetFn source) { g_clock_offset.store(source, std::memory_order_release); }

namespace {

constexpr int64_t kNsPerSec = 1000000000;
constexpr int64_t kFixedEpoch = 1700000000;  // the fixed clock's wall time at frame 0
constexpr int64_t kFixedMonotonic = 1000;    // and its monotonic time

// The Linux ids CLOCK_REALTIME and CLOCK_REALTIME_COARSE; under the fixed clock, any other id
// counts from kFixedMonotonic.
bool is_realtime_id(int id) { return id == 0 || id == 5; }

}  // namespace

HostTimespec libc_clock_add_offset(HostTimespec t, int64_t offset) {
  if (offset == 0) return t;
  // Working in total nanoseconds lets the offset cross seconds either way: 5 s 200 ns with -300
  // gives 4 s 999999900 ns.
  int64_t total = t.sec * kNsPerSec + t.nsec + offset;
  t.sec = total / kNsPerSec;
  t.nsec = total % kNsPerSec;
  // Division truncates toward zero, so only a negative total gets here: -1 splits into 0 s and -1
  // ns, then becomes -1 s and 999999999 ns.
  if (t.nsec < 0) {  // borrow, so that the nanoseconds stay a valid field
    t.nsec += kNsPerSec;
    t.sec -= 1;
  }
  return t;
}

namespace {

// Seconds and nanoseconds of a guest clock, offset included; nanoseconds
// always within [0, 1e9).
HostTimespec guest_clock(int clock_id) {
  HostTimespec t;
  if (libc_fixed_clock_on()) {
    uint64_t now = libc_fixed_clock_ns();
    t.sec = static_cast<int64_t>(now / kNsPerSec) + (is_realtime_id(clock_id) ? kFixedEpoch : kFixedMonotonic);
    t.nsec = static_cast<int64_t>(now % kNsPerSec);
  } else {
    host_clock_gettime(clock_id, &t);
  }
  // Loaded once, so the null test and the call use the same pointer.
  LibcClockOffsetFn offset = g_clock_offset.load(std::memory_order_acquire);
  return libc_clock_add_offset(t, offset != nullptr ? offset() : 0);
}

}  // namespace

int64_t libc_guest_clock_ns(int clock_id) {
  HostTimespec t = guest_clock(clock_id);
  return t.sec * kNsPerSec + t.nsec;
}

// ---- Clocks ----------------------------------------------------------------------

GUEST_SHIM(libc, libc_time, "time") {
  int64_t now = libc_fixed_clock_on() ? kFixedEpoch + static_cast<int64_t>(libc_fixed_clock_ns() / kNsPerSec)
                                      : static_cast<int64_t>(::time(nullptr));
  if (ctx->x[0] != 0) guest_write<int64_t>(ctx->x[0], now);
  guest_return_int64(ctx, now);
}

namespace {

// The guest's struct tm (56 bytes).
struct GuestTm {
  int32_t tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
  uint32_t pad;
  int64_t tm_gmtoff;
  uint64_t tm_zone;
};
// Guest code reads these fields at fixed offsets. Nine 32-bit fields and the pad fill the 40 bytes
// before tm_gmtoff.
static_assert(sizeof(GuestTm) == 56);
static_assert(offsetof(GuestTm, tm_gmtoff) == 40 && offsetof(GuestTm, tm_zone) == 48);

// One result per thread: the returned pointer outlives the call, but the thread's next gmtime
// overwrites what it points to.
thread_local GuestTm t_gmtime;
const char kGmtName[] = "GMT";

}  // namespace

GUEST_SHIM(libc, libc_gmtime, "gmtime") {
  if (ctx->x[0] == 0) return guest_return_pointer(ctx, 0);
  time_t t = static_cast<time_t>(guest_read<int64_t>(ctx->x[0]));
  struct tm host;
  // Fails when the year does not fit an int.
  if (gmtime_r(&t, &host) == nullptr) return guest_return_pointer(ctx, 0);
  GuestTm& g = t_gmtime;
  g = GuestTm{host.tm_sec,
              host.tm_min,
              host.tm_hour,
              host.tm_mday,
              host.tm_mon,
              host.tm_year,
              host.tm_wday,
              host.tm_yday,
              host.tm_isdst,
              0,
              0,
              guest_addr(kGmtName)};
  guest_return_pointer(ctx, guest_addr(&g));
}

GUEST_SHIM(libc, libc_clock_gettime, "clock_gettime") {
  int id = static_cast<int32_t>(ctx->x[0]);
  if (ctx->x[1] == 0) return guest_return_int(ctx, -1);  // nowhere to store it
  HostTimespec t = guest_clock(id);
  guest_write<int64_t>(ctx->x[1], t.sec);
  guest_write<int64_t>(ctx->x[1] + 8, t.nsec);
  guest_return_int(ctx, 0);
}

GUEST_SHIM(libc, libc_usleep, "usleep") {
  const uint32_t microseconds = static_cast<uint32_t>(ctx->x[0]);
  // An installed hook replaces the sleep instead of adding to it.
  if (LibcUsleepHook hook = g_usleep_hook.load(std::memory_order_acquire))
    hook(microseconds);
  else
    host_usleep(microseconds);
  guest_return_int(ctx, 0);
}

// ---- Random numbers -------------------------------------------------------------------

namespace {
GuestRandState g_rand;
// Guest threads other than the main one may draw as well; unguarded, two
// draws at once could push the indices out of the state.
RecursiveMutex g_rand_lock;
std::atomic<RandHookFn> g_rand_hook{nullptr};

// Adds two words of a 31-word ring and stores the sum over the first. The addition is unsigned
// because it must wrap, and signed overflow is undefined.
int32_t rand_advance(GuestRandState& s) {
  int32_t v = static_cast<int32_t>(static_cast<uint32_t>(s.r[s.f]) + static_cast<uint32_t>(s.r[s.b]));
  s.r[s.f] = v;
  // Index f runs three ahead of b, so at 30 the other is 27 and needs no wrap test.
  if (s.f == 30) {
    s.f = 0;
    s.b = s.b + 1;
  } else {
    s.f = s.f + 1;
    s.b = s.b == 30 ? 0 : s.b + 1;
  }
  return v;
}

}  // namespace

void libc_srand(uint32_t seed) {
  std::lock_guard<RecursiveMutex> guard(g_rand_lock);
  GuestRandState& s = g_rand;
  // A zero seed would make every word of the recurrence below zero.
  if (seed == 0) seed = 1;
  s.r[0] = static_cast<int32_t>(seed);
  for (int i = 1; i < 31; ++i) {
    int32_t word = s.r[i - 1];
    int32_t hi = word / 127773;
    int32_t lo = word % 127773;
    // Computes 16807 * word mod 2147483647 by splitting the word, which keeps the result within 32
    // bits: seed 1 gives 16807, then 282475249.
    int64_t next = 16807ll * lo - 2836ll * hi;
    word = static_cast<int32_t>(next);
    if (word < 0) word = static_cast<int32_t>(static_cast<int64_t>(word) + 2147483647);
    s.r[i] = word;
  }
  s.f = 3;
  s.b = 0;
  // Discards ten rounds of the ring, which brings the indices back to 3 and 0.
  for (int i = 0; i < 310; ++i) rand_advance(s);
  s.seeded = 1;
}

uint32_t libc_rand(GuestContext* ctx) {
  GuestRandState& s = g_rand;
  uint32_t result;
  {
    std::lock_guard<RecursiveMutex> guard(g_rand_lock);
    ++s.calls;
    // libc_srand takes the same lock again, so the mutex has to be recursive.
    if (s.seeded == 0) libc_srand(1);
    // Dropping the lowest bit leaves 0 to 2147483647, which stays non-negative as the guest's int.
    result = static_cast<uint32_t>(rand_advance(s)) >> 1;
  }
  // Runs with the lock released and the state already advanced, so a replaced result still uses up
  // one draw and one count.
  if (RandHookFn hook = g_rand_hook.load(std::memory_order_relaxed)) {
    uint32_t replaced = 0;
    if (hook(ctx, &replaced, s.r)) result = replaced;
  }
  return result;
}

// Reseeding does not clear this count.
uint64_t libc_rand_calls() { return g_rand.calls; }
void libc_set_rand_hook(RandHookFn hook) { g_rand_hook.store(hook, std::memory_order_relaxed); }
GuestRandState* libc_rand_state() { return &g_rand; }

GUEST_SHIM(libc, libc_rand_shim, "rand") { guest_return_int(ctx, static_cast<int32_t>(libc_rand(ctx))); }

GUEST_SHIM(libc, libc_srand_shim, "srand") { libc_srand(static_cast<uint32_t>(ctx->x[0])); }

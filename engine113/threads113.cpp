#include "engine113/threads113.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine113/guest_memory.h"
#include "engine113/libc113_shims.h"
#include "engine113/log113.h"

namespace {

constexpr int kHostESRCH = 3;
constexpr int64_t kStallLimitNs = 2000000000;  // a released thread that runs longer is not waited for
constexpr uint32_t kUsPerFrame = 16667;

// ---- Thread records ----------------------------------------------------------------------

struct ThreadRecord {
  uint32_t start;
  uint32_t argument;
  std::atomic<uint32_t> result;
  HostThread* thread;    // null once joined, or when the host thread did not start
  GuestContext113* ctx;  // the thread's, once made
  int32_t slot;          // lockstep slot, -1 for none
  bool stall_logged;
  bool leave;               // asked to stop (guest_threads_stop_113)
  std::atomic<bool> ended;  // the body has returned, or the host thread never started
};

std::mutex g_threads_lock;  // the records' thread handles, contexts, leave flags and the count
ThreadRecord g_threads[kGuestThreads113];
std::atomic<uint32_t> g_thread_count{0};
RecursiveMutex g_end_lock;
HostCond g_ended;  // a record's ended flag was set

void mark_ended(ThreadRecord* record) {
  std::lock_guard<RecursiveMutex> hold(g_end_lock);
  record->ended.store(true, std::memory_order_release);
  host_cond_broadcast(&g_ended);
}

// ---- Lockstep ------------------------------------------------------------------------------

struct LockstepSlot {
  uint32_t in_use;
  uint32_t released;
  uint64_t wake_frame;
  uint32_t stalled;  // released, still running after the stall limit: not waited for
  int32_t thread;    // index of the record using the slot
};

std::atomic<bool> g_fixed_clock{false};
std::atomic<uint64_t> g_frame{0};
RecursiveMutex g_lockstep_lock;
HostCond g_release;  // threads wait for their release
HostCond g_idle;     // the frame tick waits for the released threads to block again
LockstepSlot g_slots[kGuestThreads113];

thread_local int32_t t_slot = -1;

// Called with the lockstep lock held: a released thread is one the tick
// waits for until it sleeps or ends.
bool any_running() {
  for (const LockstepSlot& s : g_slots)
    if (s.in_use && s.released && !s.stalled) return true;
  return false;
}

// Called with the lockstep lock held: a thread asked to stop is released
// at once.
bool leaving(int32_t slot) {
  std::lock_guard<std::mutex> hold(g_threads_lock);
  return g_threads[g_slots[slot].thread].leave;
}

void wait_for_release(int32_t slot) {
  while (!g_slots[slot].released && !leaving(slot)) host_cond_wait(&g_release, &g_lockstep_lock);
}

// ---- Keys and mutexes ---------------------------------------------------------------------

std::mutex g_keys_lock;
bool g_keys_used[kGuestThreadKeys113];
thread_local uint32_t t_key_values[kGuestThreadKeys113];

RecursiveMutex g_mutex_table_lock;
std::atomic<uint32_t> g_mutex_addresses[kGuestMutexes113];
RecursiveMutex g_mutexes[kGuestMutexes113];
std::atomic<uint32_t> g_mutex_count{0};

uint64_t thread_body(void* arg) {
  auto* record = static_cast<ThreadRecord*>(arg);
  GuestContext113* ctx = guest_context_new_113(kGuestThreadStack113);
  {
    std::lock_guard<std::mutex> hold(g_threads_lock);
    record->ctx = ctx;
    if (record->leave) jit_leave_request(ctx);
  }
  const int32_t slot = record->slot;
  if (slot >= 0) {
    t_slot = slot;
    std::lock_guard<RecursiveMutex> hold(g_lockstep_lock);
    wait_for_release(slot);
  }
  const uint64_t result = guest_call_113(ctx, record->start, {record->argument});
  record->result.store(static_cast<uint32_t>(result), std::memory_order_release);
  if (slot >= 0) {
    std::lock_guard<RecursiveMutex> hold(g_lockstep_lock);
    g_slots[slot] = LockstepSlot{0, 0, 0, 0, -1};
    t_slot = -1;
    host_cond_broadcast(&g_idle);
  }
  mark_ended(record);
  return result;
}

}  // namespace

// ---- pthread_create and pthread_join ----------------------------------------------------------

void libc113_pthread_create(GuestContext113* ctx) {
  const uint32_t id_address = ctx->r[0], start = ctx->r[2], argument = ctx->r[3];
  ThreadRecord* record;
  uint32_t index;
  {
    std::lock_guard<std::mutex> hold(g_threads_lock);
    index = g_thread_count.load(std::memory_order_relaxed);
    if (index >= kGuestThreads113) guest_fatal_113("too many guest threads");
    record = &g_threads[index];
    record->start = start;
    record->argument = argument;
    record->slot = -1;
    record->ctx = nullptr;
    record->leave = false;
    record->ended.store(false, std::memory_order_relaxed);
    g_thread_count.store(index + 1, std::memory_order_release);
  }
  if (log_loader_113())
    log_printf_113("[thread] pthread_create start %#x arg %#x\n", start - kGuestLibraryBase, argument);
  if (g_fixed_clock.load(std::memory_order_acquire)) {
    std::lock_guard<RecursiveMutex> hold(g_lockstep_lock);
    int32_t slot = -1;
    for (uint32_t i = 0; i < kGuestThreads113 && slot < 0; ++i)
      if (!g_slots[i].in_use) slot = static_cast<int32_t>(i);
    if (slot < 0) guest_fatal_113("too many lockstep threads");
    g_slots[slot] = LockstepSlot{1, 0, g_frame.load(std::memory_order_relaxed) + 1, 0, static_cast<int32_t>(index)};
    record->slot = slot;
  }
  HostThread* thread = nullptr;
  if (host_thread_create(&thread, nullptr, thread_body, record) != 0) {
    // The slot would wait for a thread that never comes.
    if (record->slot >= 0) {
      std::lock_guard<RecursiveMutex> hold(g_lockstep_lock);
      g_slots[record->slot] = LockstepSlot{0, 0, 0, 0, -1};
    }
    mark_ended(record);
    return guest_return_113(ctx, kHostEAGAIN);
  }
  {
    std::lock_guard<std::mutex> hold(g_threads_lock);
    record->thread = thread;
  }
  guest_store_113<uint32_t>(id_address, index + 1, "pthread_create");
  guest_return_113(ctx, 0);
}

// Each thread is joined once: a second join, or one of a thread that never
// started, answers 3 as an unknown id does.
void libc113_pthread_join(GuestContext113* ctx) {
  const uint32_t id = ctx->r[0], result_address = ctx->r[1];
  HostThread* thread = nullptr;
  ThreadRecord* record = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_threads_lock);
    if (id >= 1 && id <= g_thread_count.load(std::memory_order_relaxed)) {
      record = &g_threads[id - 1];
      thread = record->thread;
      record->thread = nullptr;
    }
  }
  if (thread == nullptr) return guest_return_113(ctx, kHostESRCH);
  host_thread_join(thread, nullptr);
  if (result_address != 0)
    guest_store_113<uint32_t>(result_address, record->result.load(std::memory_order_acquire), "pthread_join");
  guest_return_113(ctx, 0);
}

uint32_t guest_thread_count() { return g_thread_count.load(std::memory_order_acquire); }

uint32_t guest_threads_stop_113(int64_t timeout_ns) {
  const int64_t deadline = static_cast<int64_t>(host_monotonic_ns()) + timeout_ns;
  uint32_t count;
  {
    std::lock_guard<std::mutex> hold(g_threads_lock);
    count = g_thread_count.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) {
      ThreadRecord& r = g_threads[i];
      r.leave = true;
      if (r.ctx != nullptr) jit_leave_request(r.ctx);
    }
  }
  {
    // Out of their lockstep waits.
    std::lock_guard<RecursiveMutex> hold(g_lockstep_lock);
    host_cond_broadcast(&g_release);
  }
  // A thread blocked on the host (a guest mutex, a join of a thread that
  // does not end) may never end: waited for until the deadline only.
  {
    std::lock_guard<RecursiveMutex> hold(g_end_lock);
    for (uint32_t i = 0; i < count; ++i) {
      while (!g_threads[i].ended.load(std::memory_order_acquire) &&
             host_cond_wait_until(&g_ended, &g_end_lock, CLOCK_MONOTONIC, deadline) != kHostETIMEDOUT) {
      }
    }
  }
  uint32_t running = 0;
  for (uint32_t i = 0; i < count; ++i) {
    ThreadRecord& r = g_threads[i];
    if (!r.ended.load(std::memory_order_acquire)) {
      ++running;
      log_printf_113("[thread] guest thread %u did not stop in time; left running\n", i + 1);
      continue;
    }
    HostThread* thread;
    {
      std::lock_guard<std::mutex> hold(g_threads_lock);
      thread = r.thread;
      r.thread = nullptr;
    }
    if (thread != nullptr) host_thread_join(thread, nullptr);
  }
  return running;
}

// ---- Keys ----------------------------------------------------------------------------------------

void libc113_pthread_key_create(GuestContext113* ctx) {
  uint32_t key = 0;
  {
    std::lock_guard<std::mutex> hold(g_keys_lock);
    for (uint32_t k = 1; k < kGuestThreadKeys113 && key == 0; ++k) {
      if (!g_keys_used[k]) {
        g_keys_used[k] = true;
        key = k;
      }
    }
  }
  if (key == 0) return guest_return_113(ctx, kHostEAGAIN);
  guest_store_113<uint32_t>(ctx->r[0], key, "pthread_key_create");
  guest_return_113(ctx, 0);
}

void libc113_pthread_key_delete(GuestContext113* ctx) {
  if (ctx->r[0] < kGuestThreadKeys113) {
    std::lock_guard<std::mutex> hold(g_keys_lock);
    g_keys_used[ctx->r[0]] = false;
  }
  guest_return_113(ctx, 0);
}

void libc113_pthread_getspecific(GuestContext113* ctx) {
  guest_return_113(ctx, ctx->r[0] < kGuestThreadKeys113 ? t_key_values[ctx->r[0]] : 0);
}

void libc113_pthread_setspecific(GuestContext113* ctx) {
  if (ctx->r[0] < kGuestThreadKeys113) t_key_values[ctx->r[0]] = ctx->r[1];
  guest_return_113(ctx, 0);
}

// ---- Mutexes -------------------------------------------------------------------------------------

RecursiveMutex* guest_mutex_for(uint32_t address) {
  // Entries are taken in order and never given back: the published ones are
  // searched without the lock, which is taken only to add one.
  uint32_t n = g_mutex_count.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < n; ++i)
    if (g_mutex_addresses[i].load(std::memory_order_relaxed) == address) return &g_mutexes[i];
  std::lock_guard<RecursiveMutex> hold(g_mutex_table_lock);
  n = g_mutex_count.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < n; ++i)
    if (g_mutex_addresses[i].load(std::memory_order_relaxed) == address) return &g_mutexes[i];
  if (n >= kGuestMutexes113) guest_fatal_113("too many guest mutexes");
  // A recursive mutex whatever kind the game asked for; the record starts
  // unlocked, without owner and depth.
  g_mutexes[n].owner.store(0, std::memory_order_relaxed);
  g_mutexes[n].depth = 0;
  g_mutex_addresses[n].store(address, std::memory_order_relaxed);
  g_mutex_count.store(n + 1, std::memory_order_release);
  return &g_mutexes[n];
}

uint32_t guest_mutex_count() { return g_mutex_count.load(std::memory_order_acquire); }

void libc113_pthread_mutex_lock(GuestContext113* ctx) {
  host_rmutex_lock(guest_mutex_for(ctx->r[0]));
  guest_return_113(ctx, 0);
}

// An unlock by a thread that does not hold the mutex changes nothing and
// answers 1 (EPERM).
void libc113_pthread_mutex_unlock(GuestContext113* ctx) {
  guest_return_113(ctx, static_cast<uint32_t>(host_rmutex_unlock(guest_mutex_for(ctx->r[0]))));
}

// ---- Lockstep --------------------------------------------------------------------------------------

void lockstep_fixed_clock_set(bool on) { g_fixed_clock.store(on, std::memory_order_release); }
bool lockstep_fixed_clock() { return g_fixed_clock.load(std::memory_order_acquire); }
uint64_t guest_frame_counter_113() { return g_frame.load(std::memory_order_acquire); }
void lockstep_frame_advance() { g_frame.fetch_add(1, std::memory_order_acq_rel); }

void lockstep_frame_tick() {
  std::lock_guard<RecursiveMutex> hold(g_lockstep_lock);
  const uint64_t frame = g_frame.fetch_add(1, std::memory_order_acq_rel) + 1;
  for (LockstepSlot& s : g_slots) {
    if (s.in_use && !s.released && s.wake_frame <= frame) s.released = 1;
  }
  host_cond_broadcast(&g_release);
  const int64_t deadline = static_cast<int64_t>(host_monotonic_ns()) + kStallLimitNs;
  while (any_running()) {
    if (host_cond_wait_until(&g_idle, &g_lockstep_lock, CLOCK_MONOTONIC, deadline) != kHostETIMEDOUT) continue;
    for (LockstepSlot& s : g_slots) {
      if (!s.in_use || !s.released || s.stalled) continue;
      s.stalled = 1;
      ThreadRecord& record = g_threads[s.thread];
      if (!record.stall_logged) {
        record.stall_logged = true;
        log_printf_113(
            "[thread] lockstep: guest thread %d neither sleeps nor ends after 2 s (frame %llu); frames go on "
            "without waiting for it\n",
            s.thread + 1, static_cast<unsigned long long>(frame));
      }
    }
  }
}

bool lockstep_usleep(uint32_t microseconds) {
  const int32_t slot = t_slot;
  if (slot < 0 || !g_fixed_clock.load(std::memory_order_acquire)) return false;
  const uint64_t frames = microseconds == 0 ? 1 : (uint64_t{microseconds} + kUsPerFrame - 1) / kUsPerFrame;
  std::lock_guard<RecursiveMutex> hold(g_lockstep_lock);
  LockstepSlot& s = g_slots[slot];
  s.wake_frame = g_frame.load(std::memory_order_relaxed) + frames;
  s.released = 0;
  s.stalled = 0;
  host_cond_broadcast(&g_idle);
  wait_for_release(slot);
  return true;
}

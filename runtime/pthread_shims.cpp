// The guest's POSIX threads: thread creation and joining, mutexes, condition
// variables, read-write locks, once-flags and thread keys.
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

#include "runtime/guest_sync.h"
#include "runtime/host_layer.h"
#include "runtime/image.h"
#include "runtime/libc_time.h"
#include "runtime/log.h"
#include "runtime/pthread_shims.guest.h"

namespace {

// ---- Host objects -------------------------------------------------------------

// Every host object carries a count of references: one for its table entry
// and one for each shim call that is using it, so that an object whose entry
// is released (destroy, reuse as another kind) lives on until the last user
// is done with it.
struct SyncObject {
  std::atomic<int32_t> refs{1};
  GuestSyncKind kind;
  explicit SyncObject(GuestSyncKind k) : kind(k) {}
};

struct SyncMutex : SyncObject {
  RecursiveMutex mutex;
  SyncMutex() : SyncObject(GuestSyncKind::kMutex) {}
};

struct SyncCond : SyncObject {
  HostCond cond;
  SyncCond() : SyncObject(GuestSyncKind::kCond) {}
};

struct SyncRwlock : SyncObject {
  pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
  std::atomic<uint32_t> writer{0};
  std::atomic<int32_t> readers{0};
  SyncRwlock() : SyncObject(GuestSyncKind::kRwlock) {}
  ~SyncRwlock() { pthread_rwlock_destroy(&lock); }
};

const char* kind_name(GuestSyncKind kind) {
  switch (kind) {
    case GuestSyncKind::kMutex:
      return "mutex";
    case GuestSyncKind::kCond:
      return "condition variable";
    case GuestSyncKind::kRwlock:
      return "read-write lock";
  }
  return "?";
}

SyncObject* make_object(GuestSyncKind kind) {
  switch (kind) {
    case GuestSyncKind::kMutex:
      return new (std::nothrow) SyncMutex;
    case GuestSyncKind::kCond:
      return new (std::nothrow) SyncCond;
    case GuestSyncKind::kRwlock:
      return new (std::nothrow) SyncRwlock;
  }
  return nullptr;
}

void release(SyncObject* object) {
  if (object->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  switch (object->kind) {
    case GuestSyncKind::kMutex:
      delete static_cast<SyncMutex*>(object);
      break;
    case GuestSyncKind::kCond:
      delete static_cast<SyncCond*>(object);
      break;
    case GuestSyncKind::kRwlock:
      delete static_cast<SyncRwlock*>(object);
      break;
  }
}

// A reference held for the length of one shim call.
template <typename T>
class SyncRef {
 public:
  SyncRef() = default;
  explicit SyncRef(SyncObject* o) : object_(static_cast<T*>(o)) {}
  ~SyncRef() {
    if (object_ != nullptr) release(object_);
  }
  SyncRef(const SyncRef&) = delete;
  SyncRef& operator=(const SyncRef&) = delete;
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// ---- The table ------------------------------------------------------------------

struct SyncEntry {
  uint64_t address;  // 0 = free
  SyncObject* object;
};

constexpr uint32_t kMask = kGuestSyncTableSize - 1;

RecursiveMutex g_table_lock;
SyncEntry g_table[kGuestSyncTableSize];
int g_live = 0;
std::atomic<uint64_t> g_mismatches{0};

enum class Probe { kFound, kFree, kFull };

// Under the table lock: the entry of the address, or the free entry where it
// belongs.
Probe probe(uint64_t address, uint32_t* slot) {
  uint32_t i = guest_sync_home(address);
  for (int n = 0; n < kGuestSyncTableSize; ++n, i = (i + 1) & kMask) {
    if (g_table[i].address == address) {
      *slot = i;
      return Probe::kFound;
    }
    if (g_table[i].address == 0) {
      *slot = i;
      return Probe::kFree;
    }
  }
  return Probe::kFull;
}

// Under the table lock: frees an entry, moving later entries of the same
// probe run back so that every remaining address is still found from its
// start index (backward-shift deletion; no tombstones are left).
void remove_slot(uint32_t i) {
  SyncObject* object = g_table[i].object;
  g_table[i] = {0, nullptr};
  // The scan ends at the next free entry; in a table that was full that is
  // the hole itself, once the scan has come round.
  for (uint32_t j = (i + 1) & kMask; g_table[j].address != 0; j = (j + 1) & kMask) {
    uint32_t home = guest_sync_home(g_table[j].address);
    // The entry at j may fill the hole at i unless its start lies in (i, j].
    bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    g_table[i] = g_table[j];
    g_table[j] = {0, nullptr};
    i = j;
  }
  --g_live;
  release(object);
}

void note_mismatch(uint64_t address, GuestSyncKind was, GuestSyncKind now) {
  if (g_mismatches.fetch_add(1, std::memory_order_relaxed) == 0)
    log_printf(
        "[thread] guest sync object at %#llx used as a %s after a %s; a new one is made"
        " (logged once)\n",
        static_cast<unsigned long long>(address), kind_name(now), kind_name(was));
}

// Finds or creates the host object of a guest object and takes a reference
// to it. Null when no memory is left; a table full of live objects is fatal.
SyncObject* acquire(uint64_t address, GuestSyncKind kind) {
  std::lock_guard<RecursiveMutex> guard(g_table_lock);
  uint32_t slot;
  Probe p = probe(address, &slot);
  if (p == Probe::kFound) {
    SyncObject* object = g_table[slot].object;
    if (object->kind == kind) {
      object->refs.fetch_add(1, std::memory_order_relaxed);
      return object;
    }
    // The memory was reused for another kind of object: the old entry goes.
    note_mismatch(address, object->kind, kind);
    remove_slot(slot);
    p = probe(address, &slot);
  }
  if (p == Probe::kFull) guest_fatal("pthread object table full");
  SyncObject* object = make_object(kind);
  if (object == nullptr) return nullptr;
  g_table[slot] = {address, object};
  ++g_live;
  object->refs.fetch_add(1, std::memory_order_relaxed);
  return object;
}

// pthread_*_init: a fresh object at the address, whatever was there before.
// 0, 11 when the table is full, 12 without memory.
int reinit(uint64_t address, GuestSyncKind kind) {
  std::lock_guard<RecursiveMutex> guard(g_table_lock);
  uint32_t slot;
  Probe p = probe(address, &slot);
  if (p == Probe::kFound) {
    remove_slot(slot);
    p = probe(address, &slot);
  }
  if (p == Probe::kFull) return kHostEAGAIN;
  SyncObject* object = make_object(kind);
  if (object == nullptr) return kHostENOMEM;
  g_table[slot] = {address, object};
  ++g_live;
  return 0;
}

bool object_busy(SyncObject* object) {
  if (object->refs.load(std::memory_order_acquire) > 1) return true;  // a shim call is using it
  switch (object->kind) {
    case GuestSyncKind::kMutex:
      return static_cast<SyncMutex*>(object)->mutex.owner.load(std::memory_order_relaxed) != 0;
    case GuestSyncKind::kCond:
      return false;
    case GuestSyncKind::kRwlock: {
      auto* rw = static_cast<SyncRwlock*>(object);
      return rw->writer.load() != 0 || rw->readers.load() > 0;
    }
  }
  return false;
}

// pthread_*_destroy: releases the entry. 0, or 16 while the object is held or
// waited on. An entry of another kind is stale and goes as well.
int destroy(uint64_t address, GuestSyncKind kind) {
  std::lock_guard<RecursiveMutex> guard(g_table_lock);
  uint32_t slot;
  if (probe(address, &slot) != Probe::kFound) return 0;
  SyncObject* object = g_table[slot].object;
  if (object->kind == kind && object_busy(object)) return kHostEBUSY;
  remove_slot(slot);
  return 0;
}

template <typename T>
SyncRef<T> find(uint64_t address, GuestSyncKind kind) {
  return SyncRef<T>(acquire(address, kind));
}

// ---- Threads --------------------------------------------------------------------

struct GuestStart {
  uint64_t routine;
  uint64_t arg;
};

// Records of started guest threads that have not been joined yet.
RecursiveMutex g_threads_lock;
std::unordered_set<HostThread*>& live_threads() {
  static auto* set = new std::unordered_set<HostThread*>;
  return *set;
}

uint64_t guest_thread_trampoline(void* p) {
  auto* start = static_cast<GuestStart*>(p);
  GuestStart s = *start;
  std::free(start);
  // pthread_create holds the lock until it has stored the new thread's handle:
  // the routine starts once that store is visible, as on the game's C library.
  { std::lock_guard<RecursiveMutex> handshake(g_threads_lock); }
  GuestContext* ctx = guest_context_new();
  guest_set_current_context(ctx);
  uint64_t result = guest_call(ctx, s.routine, 1, &s.arg);
  guest_context_free(ctx);  // no longer current either
  return result;
}

RecursiveMutex g_once_lock;

}  // namespace

// ---- Inspection --------------------------------------------------------------------

int guest_sync_live_count() {
  std::lock_guard<RecursiveMutex> guard(g_table_lock);
  return g_live;
}

int guest_sync_kind_at(uint64_t address) {
  std::lock_guard<RecursiveMutex> guard(g_table_lock);
  uint32_t slot;
  if (address == 0 || probe(address, &slot) != Probe::kFound) return -1;
  return static_cast<int>(g_table[slot].object->kind);
}

bool guest_sync_table_consistent() {
  std::lock_guard<RecursiveMutex> guard(g_table_lock);
  int used = 0;
  std::unordered_set<uint64_t> seen;
  for (uint32_t i = 0; i < kGuestSyncTableSize; ++i) {
    const SyncEntry& e = g_table[i];
    if (e.address == 0) {
      if (e.object != nullptr) return false;
      continue;
    }
    ++used;
    if (e.object == nullptr || static_cast<uint8_t>(e.object->kind) > 2) return false;
    if (!seen.insert(e.address).second) return false;
    for (uint32_t j = guest_sync_home(e.address); j != i; j = (j + 1) & kMask)
      if (g_table[j].address == 0) return false;  // a hole before the entry hides it
  }
  return used == g_live;
}

uint64_t guest_sync_kind_mismatches() { return g_mismatches.load(); }

void guest_sync_release_idle() {
  std::lock_guard<RecursiveMutex> guard(g_table_lock);
  for (;;) {
    bool removed = false;
    for (uint32_t i = 0; i < kGuestSyncTableSize; ++i) {
      if (g_table[i].address != 0 && !object_busy(g_table[i].object)) {
        remove_slot(i);
        removed = true;
      }
    }
    if (!removed) break;
  }
}

// ---- Mutexes -------------------------------------------------------------------------

GUEST_SHIM(libc, libc_pthread_mutex_lock, "pthread_mutex_lock") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  auto m = find<SyncMutex>(ctx->x[0], GuestSyncKind::kMutex);
  if (!m) return guest_return_int(ctx, kHostENOMEM);
  guest_return_int(ctx, host_rmutex_lock(&m->mutex));
}

GUEST_SHIM(libc, libc_pthread_mutex_unlock, "pthread_mutex_unlock") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  auto m = find<SyncMutex>(ctx->x[0], GuestSyncKind::kMutex);
  if (!m) return guest_return_int(ctx, kHostENOMEM);
  guest_return_int(ctx, host_rmutex_unlock(&m->mutex));
}

GUEST_SHIM(libc, libc_pthread_mutex_init, "pthread_mutex_init") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  guest_return_int(ctx, reinit(ctx->x[0], GuestSyncKind::kMutex));
}

GUEST_SHIM(libc, libc_pthread_mutex_destroy, "pthread_mutex_destroy") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  guest_return_int(ctx, destroy(ctx->x[0], GuestSyncKind::kMutex));
}

// ---- Condition variables -------------------------------------------------------------

GUEST_SHIM(libc, libc_pthread_cond_wait, "pthread_cond_wait") {
  if (ctx->x[0] == 0 || ctx->x[1] == 0) return guest_return_int(ctx, kHostEINVAL);
  auto m = find<SyncMutex>(ctx->x[1], GuestSyncKind::kMutex);
  auto c = find<SyncCond>(ctx->x[0], GuestSyncKind::kCond);
  if (!m || !c) return guest_return_int(ctx, kHostENOMEM);
  guest_return_int(ctx, host_cond_wait(&c->cond, &m->mutex));
}

// The deadline is on the guest's wall clock (as its clock_gettime reports
// it), so it is turned into a wait of the remaining time.
GUEST_SHIM(libc, libc_pthread_cond_timedwait, "pthread_cond_timedwait") {
  if (ctx->x[0] == 0 || ctx->x[1] == 0 || ctx->x[2] == 0) return guest_return_int(ctx, kHostEINVAL);
  int64_t sec = guest_read<int64_t>(ctx->x[2]);
  int64_t nsec = guest_read<int64_t>(ctx->x[2] + 8);
  if (nsec < 0 || nsec >= 1000000000) return guest_return_int(ctx, kHostEINVAL);
  auto m = find<SyncMutex>(ctx->x[1], GuestSyncKind::kMutex);
  auto c = find<SyncCond>(ctx->x[0], GuestSyncKind::kCond);
  if (!m || !c) return guest_return_int(ctx, kHostENOMEM);
  if (!host_rmutex_owned(&m->mutex)) return guest_return_int(ctx, kHostEPERM);
  int64_t now = libc_guest_clock_ns(0);
  int64_t remaining;
  if (sec < 0)
    remaining = 0;  // before 1970: long past
  else if (sec > (INT64_MAX - nsec) / 1000000000 - 1)
    remaining = INT64_MAX;
  else
    remaining = sec * 1000000000 + nsec - now;
  guest_return_int(ctx, host_cond_wait_for(&c->cond, &m->mutex, remaining));
}

GUEST_SHIM(libc, libc_pthread_cond_broadcast, "pthread_cond_broadcast") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  auto c = find<SyncCond>(ctx->x[0], GuestSyncKind::kCond);
  if (!c) return guest_return_int(ctx, kHostENOMEM);
  guest_return_int(ctx, host_cond_broadcast(&c->cond));
}

GUEST_SHIM(libc, libc_pthread_cond_signal, "pthread_cond_signal") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  auto c = find<SyncCond>(ctx->x[0], GuestSyncKind::kCond);
  if (!c) return guest_return_int(ctx, kHostENOMEM);
  guest_return_int(ctx, host_cond_signal(&c->cond));
}

GUEST_SHIM(libc, libc_pthread_cond_init, "pthread_cond_init") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  guest_return_int(ctx, reinit(ctx->x[0], GuestSyncKind::kCond));
}

GUEST_SHIM(libc, libc_pthread_cond_destroy, "pthread_cond_destroy") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  guest_return_int(ctx, destroy(ctx->x[0], GuestSyncKind::kCond));
}

// ---- Read-write locks ----------------------------------------------------------------

GUEST_SHIM(libc, libc_pthread_rwlock_rdlock, "pthread_rwlock_rdlock") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  auto rw = find<SyncRwlock>(ctx->x[0], GuestSyncKind::kRwlock);
  if (!rw) return guest_return_int(ctx, kHostENOMEM);
  if (rw->writer.load() == host_thread_id()) return guest_return_int(ctx, kHostEDEADLK);
  if (pthread_rwlock_rdlock(&rw->lock) != 0) return guest_return_int(ctx, kHostEAGAIN);
  rw->readers.fetch_add(1);
  guest_return_int(ctx, 0);
}

GUEST_SHIM(libc, libc_pthread_rwlock_wrlock, "pthread_rwlock_wrlock") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  auto rw = find<SyncRwlock>(ctx->x[0], GuestSyncKind::kRwlock);
  if (!rw) return guest_return_int(ctx, kHostENOMEM);
  uint32_t me = host_thread_id();
  if (rw->writer.load() == me) return guest_return_int(ctx, kHostEDEADLK);
  pthread_rwlock_wrlock(&rw->lock);
  rw->writer.store(me);
  guest_return_int(ctx, 0);
}

GUEST_SHIM(libc, libc_pthread_rwlock_unlock, "pthread_rwlock_unlock") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  auto rw = find<SyncRwlock>(ctx->x[0], GuestSyncKind::kRwlock);
  if (!rw) return guest_return_int(ctx, kHostENOMEM);
  if (rw->writer.load() == host_thread_id()) {
    rw->writer.store(0);
    pthread_rwlock_unlock(&rw->lock);
    return guest_return_int(ctx, 0);
  }
  // A shared release; refused when no shared lock is held, since releasing
  // an unheld lock would corrupt it.
  int32_t readers = rw->readers.load();
  do {
    if (readers <= 0) return guest_return_int(ctx, kHostEPERM);
  } while (!rw->readers.compare_exchange_weak(readers, readers - 1));
  pthread_rwlock_unlock(&rw->lock);
  guest_return_int(ctx, 0);
}

GUEST_SHIM(libc, libc_pthread_rwlock_init, "pthread_rwlock_init") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  guest_return_int(ctx, reinit(ctx->x[0], GuestSyncKind::kRwlock));
}

GUEST_SHIM(libc, libc_pthread_rwlock_destroy, "pthread_rwlock_destroy") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  guest_return_int(ctx, destroy(ctx->x[0], GuestSyncKind::kRwlock));
}

// ---- Once and keys ---------------------------------------------------------------------

GUEST_SHIM(libc, libc_pthread_once, "pthread_once") {
  uint64_t once = ctx->x[0], routine = ctx->x[1];
  if (once == 0 || routine == 0) return guest_return_int(ctx, kHostEINVAL);
  {
    std::lock_guard<RecursiveMutex> guard(g_once_lock);
    if (guest_read<uint32_t>(once) == 0) {
      guest_write<uint32_t>(once, 1);
      guest_call(ctx, routine, 0, nullptr);
    }
  }
  guest_return_int(ctx, 0);
}

GUEST_SHIM(libc, libc_pthread_key_create, "pthread_key_create") {
  if (ctx->x[0] == 0) return guest_return_int(ctx, kHostEINVAL);
  int slot = host_tls_alloc();  // the destructor (x1) is not called
  if (slot < 0) return guest_return_int(ctx, kHostEAGAIN);
  guest_write<uint32_t>(ctx->x[0], static_cast<uint32_t>(slot));
  guest_return_int(ctx, 0);
}

GUEST_SHIM(libc, libc_pthread_key_delete, "pthread_key_delete") {
  guest_return_int(ctx, host_tls_free(static_cast<int>(guest_uint(ctx, 0))) == 0 ? 0 : kHostEINVAL);
}

GUEST_SHIM(libc, libc_pthread_getspecific, "pthread_getspecific") {
  guest_return_pointer(ctx, guest_addr(host_tls_get(static_cast<int>(guest_uint(ctx, 0)))));
}

GUEST_SHIM(libc, libc_pthread_setspecific, "pthread_setspecific") {
  int rc = host_tls_set(static_cast<int>(guest_uint(ctx, 0)), guest_ptr<void>(ctx->x[1]));
  guest_return_int(ctx, rc == 0 ? 0 : kHostEINVAL);
}

// ---- Threads --------------------------------------------------------------------------------

GUEST_SHIM(libc, libc_pthread_create, "pthread_create") {
  uint64_t out = ctx->x[0], routine = ctx->x[2], arg = ctx->x[3];
  if (out == 0 || routine == 0) return guest_return_int(ctx, kHostEINVAL);
  auto* start = static_cast<GuestStart*>(std::malloc(sizeof(GuestStart)));
  if (start == nullptr) return guest_return_int(ctx, kHostEAGAIN);
  *start = {routine, arg};
  HostThread* thread = nullptr;
  std::lock_guard<RecursiveMutex> guard(g_threads_lock);
  if (host_thread_create(&thread, guest_ptr<void>(ctx->x[1]), guest_thread_trampoline, start) != 0) {
    std::free(start);
    return guest_return_int(ctx, kHostEAGAIN);
  }
  live_threads().insert(thread);
  guest_write<uint64_t>(out, guest_addr(thread));
  log_printf("[thread] created for guest fn +%#llx\n", static_cast<unsigned long long>(routine - guest_image_base()));
  guest_return_int(ctx, 0);
}

// Only a thread this shim started and nobody joined yet can be joined: a
// stale or made-up handle gives 22 instead of touching freed memory.
GUEST_SHIM(libc, libc_pthread_join, "pthread_join") {
  auto* thread = guest_ptr<HostThread>(ctx->x[0]);
  if (thread == nullptr) return guest_return_int(ctx, kHostEINVAL);
  {
    std::lock_guard<RecursiveMutex> guard(g_threads_lock);
    auto it = live_threads().find(thread);
    if (it == live_threads().end()) return guest_return_int(ctx, kHostEINVAL);
    if (thread->tid.load(std::memory_order_acquire) == host_thread_id()) return guest_return_int(ctx, kHostEDEADLK);
    live_threads().erase(it);
  }
  uint64_t result = 0;
  int rc = host_thread_join(thread, &result);
  if (rc == 0 && ctx->x[1] != 0) guest_write<uint64_t>(ctx->x[1], result);
  guest_return_int(ctx, rc);
}

/*
 * Wraps pthreads, clocks, memory mapping and file calls behind small functions that mostly report
 * failure through their result. The recursive lock keeps an owner and a depth beside a plain
 * pthread mutex, and the condition waits give up and restore that pair around the sleep. Slot
 * values sit in per-thread tables and are matched against a shared state word. File replacement
 * runs open, write, close, replace: content goes to a temporary, is synced, then renamed over the
 * target, and the folder is synced last. Tree removal works through open folder descriptors and
 * does not follow links.
 */
#include "runtime/host_layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "runtime/crashlog.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

// ---- Thread ids ---------------------------------------------------------------

namespace {
// Constant-initialised and initial-exec: a plain load on each read.
__attribute__((tls_model("initial-exec"))) thread_local uint32_t t_thread_id = 0;
}  // namespace

uint32_t host_thread_id() {
  uint32_t id = t_thread_id;
  // The kernel is asked once per thread; 0 can mark "not asked yet" because gettid never returns
  // it.
  if (id == 0) t_thread_id = id = static_cast<uint32_t>(syscall(SYS_gettid));
  return id;
}

// ---- RecursiveMutex -------------------------------------------------------------

int host_rmutex_lock(RecursiveMutex* m) {
  uint32_t me = host_thread_id();
  // Only this thread ever stores its own id, so a relaxed read that sees it is
  // exact; any other value means the caller does not hold the lock.
  if (m->owner.load(std::memory_order_relaxed) == me) {
    ++m->depth;
    return 0;
  }
  // Owner and depth are written after the mutex is held, so depth can be a plain integer: just the
  // holder touches it.
  pthread_mutex_lock(&m->lock_);
  m->owner.store(me, std::memory_order_relaxed);
  m->depth = 1;
  return 0;
}

int host_rmutex_unlock(RecursiveMutex* m) {
  // A caller that is not the owner is turned away before the depth changes, so it cannot unbalance
  // the holder's count.
  if (m->owner.load(std::memory_order_relaxed) != host_thread_id()) return kHostEPERM;
  if (--m->depth == 0) {
    // The owner is cleared while the mutex is still held; in the other order this store could wipe
    // out the id of the next thread to take it.
    m->owner.store(0, std::memory_order_relaxed);
    pthread_mutex_unlock(&m->lock_);
  }
  return 0;
}

int host_rmutex_trylock(RecursiveMutex* m) {
  uint32_t me = host_thread_id();
  if (m->owner.load(std::memory_order_relaxed) == me) {
    ++m->depth;
    return 0;
  }
  // Any failure of the try counts as busy; owner and depth then stay as the holder set them.
  if (pthread_mutex_trylock(&m->lock_) != 0) return kHostEBUSY;
  m->owner.store(me, std::memory_order_relaxed);
  m->depth = 1;
  return 0;
}

bool host_rmutex_owned(const RecursiveMutex* m) { return m->owner.load(std::memory_order_relaxed) == host_thread_id(); }

void RecursiveMutex::lock() { host_rmutex_lock(this); }
void RecursiveMutex::unlock() { host_rmutex_unlock(this); }
bool RecursiveMutex::try_lock() { return host_rmutex_trylock(this) == 0; }

// ---- Condition variables -----------------------------------------------------------

namespace {

timespec to_timespec(int64_t ns) {
  // A negative time becomes 0, which keeps tv_nsec in the range 0 to 999999999 that the waits
  // require. For example, 2500000000 gives 2 s and 500000000 ns.
  if (ns < 0) ns = 0;
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

// Gives up the whole depth for the wait and takes it back afterwards.
template <typename Wait>
int wait_releasing(RecursiveMutex* m, Wait wait) {
  uint32_t me = host_thread_id();
  if (m->owner.load(std::memory_order_relaxed) != me) return kHostEPERM;
  // The pthread mutex is held once whatever the depth, so the single unlock inside the wait
  // releases it fully. A depth of 3 is remembered here, and the owner returns with 3 unlocks still
  // to do.
  int32_t depth = m->depth;
  // Must be cleared before the wait: during it other threads take the mutex and write their own
  // owner and depth.
  m->owner.store(0, std::memory_order_relaxed);
  m->depth = 0;
  int rc = wait();
  // The wait comes back holding the mutex, after a timeout too, so these writes do not race with
  // another owner.
  m->owner.store(me, std::memory_order_relaxed);
  m->depth = depth;
  return rc;
}

}  // namespace

int host_cond_wait(HostCond* c, RecursiveMutex* m) {
  // Like any pthread wait this can return 0 without a signal, so callers retest their condition in
  // a loop.
  return wait_releasing(m, [&] { return pthread_cond_wait(&c->cv, &m->lock_) == 0 ? 0 : kHostEINVAL; });
}

int host_cond_wait_until(HostCond* c, RecursiveMutex* m, int clock_id, int64_t deadline_ns) {
  // Other clocks are refused before the lock state is touched.
  if (clock_id != CLOCK_REALTIME && clock_id != CLOCK_MONOTONIC) return kHostEINVAL;
  timespec ts = to_timespec(deadline_ns);
  return wait_releasing(m, [&] {
    int rc = pthread_cond_clockwait(&c->cv, &m->lock_, clock_id, &ts);
    if (rc == 0) return 0;
    return rc == ETIMEDOUT ? kHostETIMEDOUT : kHostEINVAL;
  });
}

int host_cond_wait_for(HostCond* c, RecursiveMutex* m, int64_t timeout_ns) {
  if (timeout_ns < 0) timeout_ns = 0;
  // The limit becomes a deadline on the monotonic clock, which setting the wall clock does not
  // move. A limit of 0 or less gives a deadline that has already been reached.
  uint64_t now = host_monotonic_ns();
  int64_t deadline = static_cast<int64_t>(now) + timeout_ns;
  if (deadline < 0) deadline = INT64_MAX;  // a limit too far to count is no limit
  return host_cond_wait_until(c, m, CLOCK_MONOTONIC, deadline);
}

int host_cond_signal(HostCond* c) {
  pthread_cond_signal(&c->cv);
  return 0;
}

int host_cond_broadcast(HostCond* c) {
  pthread_cond_broadcast(&c->cv);
  return 0;
}

// ---- Threads ------------------------------------------------------------------------

namespace {

// The crash log's per-thread part (alternate signal stack, stack bounds),
// also when the thread ends by unwinding.
struct CrashlogThreadScope {
  CrashlogThreadScope() { crashlog_thread_begin(); }
  ~CrashlogThreadScope() { crashlog_thread_end(); }
};

void* thread_entry(void* p) {
  // Declared first, so it is destroyed last: the thread's crash log part covers the whole run of
  // fn.
  CrashlogThreadScope crashlog;
  auto* record = static_cast<HostThread*>(p);
  // Pairs with the acquire load in host_thread_set_priority, which waits for a value other than 0.
  record->tid.store(host_thread_id(), std::memory_order_release);
  // A plain field is enough: pthread_join orders this write before the read in host_thread_join.
  record->result = record->fn(record->arg);
  return nullptr;
}

// A lower nice value means a larger share of the processor, so the signs run opposite to the
// enum's: kHighest (2) becomes -10.
int nice_of(HostThreadPriority priority) {
  switch (priority) {
    case HostThreadPriority::kLowest:
      return 10;
    case HostThreadPriority::kBelowNormal:
      return 5;
    case HostThreadPriority::kNormal:
      return 0;
    case HostThreadPriority::kAboveNormal:
      return -5;
    case HostThreadPriority::kHighest:
      return -10;
  }
  return 0;
}

int set_priority_of(uint32_t tid, HostThreadPriority priority) {
  // Linux keeps a nice value per thread, so PRIO_PROCESS with a thread id changes that one thread.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_of(priority)) == 0 ? 0 : -1;
}

}  // namespace

int host_thread_create(HostThread** out, const void*, HostThreadFn fn, void* arg) {
  if (out == nullptr || fn == nullptr) return kHostEINVAL;
  // The record belongs to the caller once creation succeeds and is freed by host_thread_join; each
  // failure below frees it here and leaves *out alone.
  auto* record = new (std::nothrow) HostThread{};
  if (record == nullptr) return kHostEAGAIN;
  record->fn = fn;
  record->arg = arg;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) {
    delete record;
    return kHostEAGAIN;
  }
  pthread_attr_setstacksize(&attr, kHostThreadStackSize);
  // The new thread can run before *out is written, so fn must not count on finding its record
  // there. Its own fields fn and arg are set beforehand.
  int rc = pthread_create(&record->handle, &attr, thread_entry, record);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete record;
    return kHostEAGAIN;
  }
  *out = record;
  return 0;
}

int host_thread_join(HostThread* thread, uint64_t* result) {
  if (thread == nullptr) return kHostEINVAL;
  // A failed join keeps the record; after a successful one the pointer is dead and must not be
  // used again.
  if (pthread_join(thread->handle, nullptr) != 0) return kHostEINVAL;
  if (result != nullptr) *result = thread->result;
  delete thread;
  return 0;
}

int host_thread_set_priority_self(HostThreadPriority priority) { return set_priority_of(host_thread_id(), priority); }

int host_thread_set_priority(HostThread* thread, HostThreadPriority priority) {
  if (thread == nullptr) return -1;
  uint32_t tid;
  // The id is published by the thread as its first act.
  while ((tid = thread->tid.load(std::memory_order_acquire)) == 0) sched_yield();
  return set_priority_of(tid, priority);
}

// ---- Thread-local slots ------------------------------------------------------------------

namespace {

// Per slot: generation << 1 | allocated. A thread's value counts only while
// it was stored under the slot's current generation, so a slot handed out
// again reads null in every thread.
std::atomic<uint32_t> g_tls_state[kHostTlsSlots];
// Serialises allocating and freeing. Reads and stores of values do without it and rely on the
// atomic state words.
std::mutex g_tls_alloc_lock;

struct TlsValue {
  // The slot's state word at the time of the store. A zeroed entry holds 0, which matches no
  // allocated slot because their words are odd.
  uint32_t state;
  void* value;
};
// A thread's values, made on its first store: thread-local storage of a few
// bytes, so that a library loaded at run time with this code (libtrx113.so)
// fits the space the C library keeps for such libraries.
thread_local std::unique_ptr<TlsValue[]> t_tls;

bool tls_slot_valid(int slot) { return slot >= 0 && slot < kHostTlsSlots; }

}  // namespace

int host_tls_alloc() {
  std::lock_guard<std::mutex> guard(g_tls_alloc_lock);
  for (int i = 0; i < kHostTlsSlots; ++i) {
    uint32_t s = g_tls_state[i].load(std::memory_order_relaxed);
    if ((s & 1) == 0) {
      // Raises the generation and sets the allocated bit. A fresh slot goes from 0 to 3, a free
      // makes it 2, and the next allocation 5, so values stored under 3 no longer match.
      g_tls_state[i].store(((s >> 1) + 1) << 1 | 1, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

int host_tls_free(int slot) {
  if (!tls_slot_valid(slot)) return -1;
  std::lock_guard<std::mutex> guard(g_tls_alloc_lock);
  uint32_t s = g_tls_state[slot].load(std::memory_order_relaxed);
  if ((s & 1) == 0) return -1;
  // Drops just the allocated bit; the generation stays for the next allocation to count on from.
  // The threads' stored pointers are not visited, so whatever they point to remains the callers'
  // to free.
  g_tls_state[slot].store(s & ~1u, std::memory_order_release);
  return 0;
}

void* host_tls_get(int slot) {
  if (!tls_slot_valid(slot)) return nullptr;
  uint32_t s = g_tls_state[slot].load(std::memory_order_acquire);
  // The table is tested for null before it is indexed: a thread that has stored nothing has no
  // table and reads null.
  if ((s & 1) == 0 || t_tls == nullptr || t_tls[slot].state != s) return nullptr;
  return t_tls[slot].value;
}

int host_tls_set(int slot, void* value) {
  if (!tls_slot_valid(slot)) return -1;
  uint32_t s = g_tls_state[slot].load(std::memory_order_acquire);
  if ((s & 1) == 0) return -1;
  if (t_tls == nullptr) {
    // The trailing parentheses zero the table, so entries not yet written carry state 0 and read
    // as null.
    t_tls.reset(new (std::nothrow) TlsValue[kHostTlsSlots]());
    if (t_tls == nullptr) return -1;
  }
  // The value is tagged with the state read above; if the slot is freed and handed out again
  // meanwhile, the tag is stale and the value reads as null.
  t_tls[slot] = {s, value};
  return 0;
}

// ---- Clocks and sleeping ---------------------------------------------------------------------

int host_clock_gettime(int clock_id, HostTimespec* out) {
  timespec ts{};
  clock_gettime(clock_id == 0 || clock_id == 5 ? CLOCK_REALTIME : CLOCK_MONOTONIC, &ts);
  if (out != nullptr) {
    out->sec = ts.tv_sec;
    out->nsec = ts.tv_nsec;
  }
  return 0;
}

uint64_t host_monotonic_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// Counts are nanoseconds, which is why the frequency below is 1000000000; the two have to change
// together.
uint64_t host_perf_counter() { return host_monotonic_ns(); }
uint64_t host_perf_frequency() { return 1000000000ull; }

void host_sleep_until_ns(uint64_t deadline_ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(deadline_ns / 1000000000ull);
  ts.tv_nsec = static_cast<long>(deadline_ns % 1000000000ull);
  // Absolute, so an interrupted sleep resumes without drifting.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void host_sleep_ns(uint64_t ns) {
  if (ns == 0) return;
  host_sleep_until_ns(host_monotonic_ns() + ns);
}

int host_usleep(uint32_t microseconds) {
  // Widened before the multiplication: 5000000 microseconds are 5000000000 ns, more than 32 bits
  // hold.
  host_sleep_ns(static_cast<uint64_t>(microseconds) * 1000ull);
  return 0;
}

// ---- Memory ---------------------------------------------------------------------------------

void* host_reserve(uint64_t size, bool commit) {
  if (size == 0) return nullptr;
  // Uncommitted space is mapped without access, so touching it faults until host_commit opens it.
  // MAP_NORESERVE asks for no swap to be set aside, and fresh pages read as zero.
  void* p = mmap(nullptr, size, commit ? PROT_READ | PROT_WRITE : PROT_NONE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // mmap reports failure as MAP_FAILED, not null, so it is translated for callers.
  return p == MAP_FAILED ? nullptr : p;
}

// mprotect wants an address on a page boundary and acts on whole pages, so a size of 1 opens a
// full page.
int host_commit(void* address, uint64_t size) { return mprotect(address, size, PROT_READ | PROT_WRITE) == 0 ? 0 : -1; }

int host_release(void* address, uint64_t size) { return munmap(address, size) == 0 ? 0 : -1; }

bool host_readable(const void* address, uint64_t size) {
  // A write from unreadable memory into a pipe fails with EFAULT instead of
  // faulting; one byte per page is enough.
  static std::mutex lock;
  // The pipe is made on first use and kept for later calls. The lock guards its creation and keeps
  // each probe's write and read together.
  static int fds[2] = {-1, -1};
  std::lock_guard<std::mutex> guard(lock);
  if (fds[0] < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  if (size == 0) return true;
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer a read of a poisoned byte (outside any live
  // allocation) fails as surely as one of an unmapped page.
  if (__asan_region_is_poisoned(const_cast<void*>(address), size) != nullptr) return false;
#endif
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  uint64_t start = reinterpret_cast<uint64_t>(address);
  // The last byte rather than the end, so a range that reaches the very top of the address space
  // does not wrap; one that does wrap is refused below.
  uint64_t last = start + size - 1;
  if (last < start) return false;
  // Probes the start, then the first byte of each further page. With 4096-byte pages, start 5000
  // and size 8000, the last byte is 12999 and the probes fall on 5000, 8192 and 12288.
  for (uint64_t a = start;; a = (a / page + 1) * page) {
    if (write(fds[1], reinterpret_cast<const void*>(a), 1) != 1) return false;
    char sink;
    // Taking the byte back keeps the pipe empty; otherwise the non-blocking write would fail once
    // it filled up, and readable memory would be reported as unreadable.
    if (read(fds[0], &sink, 1) != 1) return false;
    if (a / page == last / page) break;
  }
  return true;
}

// ---- Environment and program -------------------------------------------------------------------

namespace {
bool env_name_valid(const char* name) {
  return name != nullptr && name[0] != '\0' && std::strchr(name, '=') == nullptr;
}
}  // namespace

int host_setenv(const char* name, const char* value, int overwrite) {
  if (!env_name_valid(name) || value == nullptr) return -1;
  if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
  // The C runtime's environment is the process environment here.
  return setenv(name, value, 1) == 0 ? 0 : -1;
}

int host_unsetenv(const char* name) {
  if (!env_name_valid(name)) return -1;
  return unsetenv(name) == 0 ? 0 : -1;
}

// The pointer leads into the environment itself, so a later set or unset of the same name can
// invalidate it; copy the text to keep it.
const char* host_getenv(const char* name) { return name != nullptr ? std::getenv(name) : nullptr; }

int host_program_path(char* buffer, uint64_t size) {
  if (buffer == nullptr || size == 0) return -1;
  ssize_t n = readlink("/proc/self/exe", buffer, size);
  // readlink adds no terminator and cuts silently. A result equal to size may be a cut path and
  // leaves no room for the terminator, so it counts as a failure.
  if (n <= 0 || static_cast<uint64_t>(n) >= size) {
    buffer[0] = '\0';
    return -1;
  }
  buffer[n] = '\0';
  return 0;
}

// ---- Files and folders --------------------------------------------------------------------------

bool host_is_file(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool host_is_folder(const char* path) {
  struct stat st;
  return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int host_file_size(const char* path, uint64_t* size) {
  struct stat st;
  if (path == nullptr || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (size != nullptr) *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int host_make_folder(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  if (mkdir(path, 0777) == 0) return 0;
  // EEXIST is also reported when a file has that name, hence the second look.
  return errno == EEXIST && host_is_folder(path) ? 0 : -1;
}

int host_make_folders(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  std::string p(path);
  // Makes each parent in turn: for "/a/b/c" it tries "/a" and "/a/b", and the last call makes the
  // whole path. Starting at 1 skips a leading slash, whose prefix would be empty.
  for (size_t i = 1; i < p.size(); ++i) {
    if (p[i] != '/') continue;
    std::string prefix = p.substr(0, i);
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  }
  return host_make_folder(path);
}

int host_remove_file(const char* path) {
  if (path == nullptr) return -1;
  struct stat st;
  // lstat looks at the entry itself, so a link to a folder counts as a link and can be removed.
  if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return unlink(path) == 0 ? 0 : -1;
}

int host_file_commit(FILE* file) {
  if (file == nullptr) return -1;
  // The flush comes first: fsync covers just what has already left the stream's buffer.
  if (std::fflush(file) != 0) return -1;
  return fsync(fileno(file)) == 0 ? 0 : -1;
}

namespace {

// "a/b.txt" gives "a", "b.txt" gives "." and "/b.txt" gives "/".
std::string parent_folder(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<size_t>(slash - path));
}

// A rename changes the folder, not the file, so the folder must be synced for the new name to
// survive a power loss.
int sync_folder_of(const char* path) {
  int fd = open(parent_folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc = fsync(fd);
  close(fd);
  return rc == 0 ? 0 : -1;
}

bool write_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    // write may take fewer bytes than offered, so the loop moves on by what was taken and repeats
    // for the rest.
    ssize_t w = write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int host_rename_replace(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return -1;
  int fd = open(from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -1;
  // The data reaches the disk before the rename; otherwise a crash could leave the new name on
  // content that was not written yet.
  int synced = fsync(fd);
  close(fd);
  if (synced != 0) return -1;
  if (rename(from, to) != 0) return -1;
  return sync_folder_of(to);
}

int host_copy_file(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return -1;
  int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return -1;
  }
  // Beside the destination, so the rename stays on one file system and swaps the file in one step.
  std::string temp = std::string(to) + ".part";
  int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0777);
  if (out < 0) {
    close(in);
    return -1;
  }
  bool ok = true;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    // 0 is the end of the file and leaves ok as it was; an error has just cleared it.
    if (n <= 0) break;
    if (!write_all(out, buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  close(in);
  if (ok && fsync(out) != 0) ok = false;
  // close can report a write error that came late, so its result counts too.
  if (close(out) != 0) ok = false;
  if (ok && rename(temp.c_str(), to) != 0) ok = false;
  if (!ok) {
    unlink(temp.c_str());
    return -1;
  }
  return sync_folder_of(to);
}

namespace {

// Gives the owner full rights on a folder we are about to empty (the
// counterpart of clearing a read-only flag), without following a link.
void make_owner_writable(int parent_fd, const char* name, mode_t mode) {
  if ((mode & S_IRWXU) == S_IRWXU) return;
  // O_PATH needs no read permission on the folder, which may be what is missing. fchmod refuses
  // such a descriptor, so the mode is changed through its /proc entry.
  int fd = openat(parent_fd, name, O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  char proc_path[64];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  // Adds the owner's bits and keeps the others: 0555 becomes 0755. A failure is not reported here;
  // it shows when the folder is opened or emptied.
  chmod(proc_path, (mode & 07777) | S_IRWXU);
  close(fd);
}

// Removes everything inside the open folder dir_fd. True when all went.
bool remove_contents(int dir_fd, dev_t device) {
  // closedir also closes the descriptor given to fdopendir, so a duplicate is used and dir_fd
  // stays open for the calls below.
  int list_fd = dup(dir_fd);
  if (list_fd < 0) return false;
  DIR* dir = fdopendir(list_fd);
  if (dir == nullptr) {
    close(list_fd);
    return false;
  }
  // Names are collected before anything is removed, because readdir need not be consistent while
  // entries disappear. It also closes the listing before the recursion.
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(dir);

  bool ok = true;
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that vanished in the meantime is as good as removed.
      if (errno != ENOENT) ok = false;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      // Files, and links of any kind: the entry itself goes, never its target.
      if (unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) ok = false;
      continue;
    }
    if (st.st_dev != device) {
      ok = false;  // another file system mounted here is not entered
      continue;
    }
    make_owner_writable(dir_fd, name.c_str(), st.st_mode);
    int sub = openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      // Replaced by a link or a file since it was looked at: remove that.
      if ((errno == ELOOP || errno == ENOTDIR) && unlinkat(dir_fd, name.c_str(), 0) == 0) continue;
      ok = false;
      continue;
    }
    // A failure is remembered but does not stop the loop, so as much as possible goes. Each
    // nesting level keeps one descriptor open during the recursion.
    if (!remove_contents(sub, device)) ok = false;
    close(sub);
    if (unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
  }
  return ok;
}

}  // namespace

int host_remove_tree(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  if (!host_valid_utf8(path, std::strlen(path))) return -1;
  // Trailing slashes are cut because "link/" would make lstat look at the link's target; a lone
  // "/" is kept.
  std::string p(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return -1;
  if (S_ISLNK(st.st_mode)) return unlink(p.c_str()) == 0 ? 0 : -1;  // the link, not its target
  if (!S_ISDIR(st.st_mode)) return -1;
  make_owner_writable(AT_FDCWD, p.c_str(), st.st_mode);
  int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  // The top folder's device is passed down to every level, which keeps the walk on its file
  // system.
  bool ok = remove_contents(fd, st.st_dev);
  close(fd);
  if (rmdir(p.c_str()) != 0) ok = false;
  return ok ? 0 : -1;
}

int host_free_space(const char* path, uint64_t* bytes) {
  struct statvfs vfs;
  if (path == nullptr || statvfs(path, &vfs) != 0) return -1;
  // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize: 1000
  // blocks of 4096 bytes give 4096000.
  if (bytes != nullptr) *bytes = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
  return 0;
}

// ---- Safe replacement of a file -----------------------------------------------------------------

namespace {

void safe_write_done(HostSafeWrite* w, HostSafeWriteStep step) {
  if (w->on_step != nullptr) w->on_step(step);
}

// Records the failed step, closes and removes the temporary. -1.
int safe_write_fail(HostSafeWrite* w, HostSafeWriteStep step, int error) {
  w->failed = step;
  // Error 0 is stored as EIO, so a recorded failure always has an error number.
  w->error = error != 0 ? error : EIO;
  if (w->file != nullptr) {
    std::fclose(w->file);
    w->file = nullptr;
  }
  if (!w->temporary.empty()) host_remove_file(w->temporary.c_str());
  return -1;
}

}  // namespace

int host_safe_write_open(HostSafeWrite* w, const char* path, const char* mode) {
  // Everything is reset except on_step, so a caller can set that before opening.
  w->file = nullptr;
  w->failed = HostSafeWriteStep::kNone;
  w->error = 0;
  w->path.clear();
  w->temporary.clear();
  // "r+b" is an update and "w+b" is not; "rb" and "ab" are neither and fail with EINVAL.
  const bool update = mode != nullptr && mode[0] == 'r' && std::strchr(mode, '+') != nullptr;
  if (path == nullptr || path[0] == '\0' || mode == nullptr || (mode[0] != 'w' && !update))
    return safe_write_fail(w, HostSafeWriteStep::kOpened, EINVAL);
  w->path = path;
  w->temporary = w->path + ".tmp";
  if (update) {
    // The copy passes through "<path>.tmp.part" before it becomes the temporary, which therefore
    // exists when it is opened below without O_CREAT.
    if (host_copy_file(path, w->temporary.c_str()) != 0) return safe_write_fail(w, HostSafeWriteStep::kCopied, errno);
    safe_write_done(w, HostSafeWriteStep::kCopied);
  }
  // The access must suit the mode passed to fdopen: "wb" needs writing alone, "w+b" and "r+b" need
  // both.
  int flags = (std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOFOLLOW;
  if (!update) flags |= O_CREAT | O_TRUNC;
  int fd = open(w->temporary.c_str(), flags, 0666);
  if (fd < 0) return safe_write_fail(w, HostSafeWriteStep::kOpened, errno);
  w->file = fdopen(fd, mode);
  if (w->file == nullptr) {
    // Saved first, since close may change errno.
    int error = errno;
    close(fd);
    return safe_write_fail(w, HostSafeWriteStep::kOpened, error);
  }
  safe_write_done(w, HostSafeWriteStep::kOpened);
  return 0;
}

int host_safe_write_close(HostSafeWrite* w) {
  FILE* f = w->file;
  if (f == nullptr) return safe_write_fail(w, HostSafeWriteStep::kFlushed, EBADF);
  if (std::fflush(f) != 0) return safe_write_fail(w, HostSafeWriteStep::kFlushed, errno);
  // Catches an earlier write that failed, which the flush just above need not report again.
  if (std::ferror(f) != 0) return safe_write_fail(w, HostSafeWriteStep::kFlushed, EIO);
  safe_write_done(w, HostSafeWriteStep::kFlushed);
  if (fsync(fileno(f)) != 0) return safe_write_fail(w, HostSafeWriteStep::kSynced, errno);
  safe_write_done(w, HostSafeWriteStep::kSynced);
  // Cleared before fclose because the stream is gone whatever that returns; safe_write_fail would
  // otherwise close it a second time.
  w->file = nullptr;
  if (std::fclose(f) != 0) return safe_write_fail(w, HostSafeWriteStep::kClosed, errno);
  safe_write_done(w, HostSafeWriteStep::kClosed);
  return 0;
}

int host_safe_write_replace(HostSafeWrite* w) {
  // Needs a temporary that was opened and then closed. Called with the stream still open, it gives
  // up the write, closing and removing the temporary.
  if (w->file != nullptr || w->temporary.empty()) return safe_write_fail(w, HostSafeWriteStep::kReplaced, EINVAL);
  if (host_rename_replace(w->temporary.c_str(), w->path.c_str()) != 0)
    return safe_write_fail(w, HostSafeWriteStep::kReplaced, errno);
  safe_write_done(w, HostSafeWriteStep::kReplaced);
  return 0;
}

int host_safe_write_commit(HostSafeWrite* w) { return host_safe_write_close(w) == 0 ? host_safe_write_replace(w) : -1; }

int host_write_file_replace(const char* path, const void* data, size_t size) {
  HostSafeWrite w;
  if (host_safe_write_open(&w, path, "wb") != 0) return -1;
  // With size 0 the data is not looked at, so it may be null, and the file becomes empty.
  if (size > 0 && std::fwrite(data, 1, size, w.file) != size)
    return safe_write_fail(&w, HostSafeWriteStep::kFlushed, errno);
  return host_safe_write_commit(&w);
}

// ---- Directory listing ---------------------------------------------------------------------------

struct HostDir {
  DIR* dir;
  dirent* entry;           // the current entry
  uint32_t first_pending;  // the entry found by the open has not been returned yet
  // Linux file names have at most 255 bytes, so they fit with their terminator.
  char name[260];
};

HostDir* host_dir_open(const char* path) {
  if (path == nullptr) {
    errno = ENOENT;
    return nullptr;
  }
  char pattern[268];
  // The pattern is built just to measure it; the folder is opened by its plain path. Paths of up
  // to 265 bytes pass: 265 + 2 + the terminator = 268.
  int n = std::snprintf(pattern, sizeof pattern, "%s/*", path);
  if (n < 0 || static_cast<size_t>(n) >= sizeof pattern) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  auto* handle = static_cast<HostDir*>(std::calloc(1, sizeof(HostDir)));
  if (handle == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  handle->dir = opendir(path);
  // The first entry is read here so that an unreadable folder fails at the open; first_pending
  // makes host_dir_next hand this entry out before reading on.
  if (handle->dir != nullptr) handle->entry = readdir(handle->dir);
  if (handle->dir == nullptr || handle->entry == nullptr) {
    if (handle->dir != nullptr) closedir(handle->dir);
    std::free(handle);
    // Set last, after closedir and free, so that neither can alter what the caller sees.
    errno = ENOENT;
    return nullptr;
  }
  handle->first_pending = 1;
  return handle;
}

const char* host_dir_next(HostDir* dir) {
  if (dir == nullptr) return nullptr;
  if (dir->first_pending != 0) {
    dir->first_pending = 0;
  } else {
    dir->entry = readdir(dir->dir);
    if (dir->entry == nullptr) return nullptr;
  }
  // Copied because the next readdir may overwrite the entry.
  std::snprintf(dir->name, sizeof dir->name, "%s", dir->entry->d_name);
  return dir->name;
}

int host_dir_close(HostDir* dir) {
  if (dir == nullptr) return 0;
  closedir(dir->dir);
  std::free(dir);
  return 0;
}

bool host_valid_utf8(const char* text, size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < length) {
    // The lead byte tells how many continuation bytes follow and supplies the top bits of the code
    // point. Empty text and zero bytes are valid.
    unsigned c = s[i];
    size_t extra;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // length - i still includes the lead byte, so equality already means one byte too few. With
    // one byte left and one more expected, 1 >= 1 rejects.
    if (extra >= length - i) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC starts with 2, then gives 0x82, then
      // 0x20AC.
      cp = cp << 6 | (s[i + k] & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Indexed by the number of extra bytes, the table holds the smallest code point that needs
    // that length. C0 AF decodes to 0x2F, below 0x80, so it is refused as overlong.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// The host layer: locks, condition variables, threads, thread-local slots,
// clocks and sleeps, memory reservation, environment, program path, files,
// folders, tree removal and free space, over POSIX.
//
// Results follow the C library's conventions used throughout the runtime:
// 0 success, 1 not the owner, 11 no resources, 22 invalid or failed, 110 timed
// out; file and folder functions return 0 or -1.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

// ---- Result codes (the same numbers as the guest's C library) --------------
constexpr int kHostEPERM = 1;
constexpr int kHostEAGAIN = 11;
constexpr int kHostENOMEM = 12;
constexpr int kHostEBUSY = 16;
constexpr int kHostEINVAL = 22;
constexpr int kHostEDEADLK = 35;
constexpr int kHostETIMEDOUT = 110;

// ---- Thread ids -------------------------------------------------------------
// The calling thread's id (never 0).
uint32_t host_thread_id();

// ---- RecursiveMutex ---------------------------------------------------------
// A lock with an owner and a depth: the owner may lock it again and it is
// released when the depth returns to 0. Zero-initialised state is an unlocked
// mutex, so static instances need no constructor to run. Usable with
// std::lock_guard / std::unique_lock.
struct RecursiveMutex {
  pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
  std::atomic<uint32_t> owner{0};  // thread id, 0 = none
  int32_t depth = 0;

  void lock();
  void unlock();
  bool try_lock();
};

int host_rmutex_lock(RecursiveMutex* m);    // 0
int host_rmutex_unlock(RecursiveMutex* m);  // 0, or 1 when the caller is not the owner
// 0 when taken (or taken again by its owner), 16 when another thread holds it.
int host_rmutex_trylock(RecursiveMutex* m);
bool host_rmutex_owned(const RecursiveMutex* m);  // by the calling thread

// ---- Condition variables ----------------------------------------------------
// Zero-initialised state is a valid condition variable.
struct HostCond {
  pthread_cond_t cv = PTHREAD_COND_INITIALIZER;
};

// Waits, releasing the mutex fully whatever its depth, and takes it back with
// the same depth. 0, 1 when the caller does not own the mutex, 22 on failure.
int host_cond_wait(HostCond* c, RecursiveMutex* m);
// As host_cond_wait with a time limit: the absolute time `deadline_ns` on the
// clock `clock_id` (CLOCK_REALTIME or CLOCK_MONOTONIC). 110 when it passed.
int host_cond_wait_until(HostCond* c, RecursiveMutex* m, int clock_id, int64_t deadline_ns);
// As host_cond_wait with a relative limit in nanoseconds (monotonic).
int host_cond_wait_for(HostCond* c, RecursiveMutex* m, int64_t timeout_ns);
int host_cond_signal(HostCond* c);     // 0
int host_cond_broadcast(HostCond* c);  // 0

// ---- Threads ----------------------------------------------------------------
using HostThreadFn = uint64_t (*)(void* arg);

struct HostThread {
  pthread_t handle;
  HostThreadFn fn;
  void* arg;
  uint64_t result;
  std::atomic<uint32_t> tid;  // set by the thread when it starts
};

constexpr uint64_t kHostThreadStackSize = 16777216;  // 16 MiB

// Starts a thread running fn(arg) with 16 MiB of stack; *out receives its
// record. `attributes` is ignored. 0, or 11 when it cannot be started.
int host_thread_create(HostThread** out, const void* attributes, HostThreadFn fn, void* arg);
// Waits for the thread, stores its result in *result (when not null) and
// frees the record. 0, or 22 for a null record.
int host_thread_join(HostThread* thread, uint64_t* result);

enum class HostThreadPriority : int { kLowest = -2, kBelowNormal = -1, kNormal = 0, kAboveNormal = 1, kHighest = 2 };
// Sets the scheduling priority of the calling thread or of a started thread.
// 0, or -1 when the system refuses (raising it needs privileges here).
int host_thread_set_priority_self(HostThreadPriority priority);
int host_thread_set_priority(HostThread* thread, HostThreadPriority priority);

// ---- Thread-local slots -------------------------------------------------------
// A process-wide set of slots, each with one value per thread (null in every
// thread when the slot is allocated). Independent of the host C library's own
// keys, so no slot number handed out here can reach the host's.
constexpr int kHostTlsSlots = 1024;
int host_tls_alloc();                     // slot index, or -1 when none is left
int host_tls_free(int slot);              // 0, or -1 when the slot is not allocated
void* host_tls_get(int slot);             // null for a slot that is not allocated
int host_tls_set(int slot, void* value);  // 0, or -1 when not allocated

// ---- Clocks and sleeping ----------------------------------------------------
struct HostTimespec {
  int64_t sec;
  int64_t nsec;
};
// Clock ids 0 and 5: the wall clock (seconds since 1970); every other id: the
// performance counter (monotonic). 0.
int host_clock_gettime(int clock_id, HostTimespec* out);
// The performance counter and its frequency (counts per second).
uint64_t host_perf_counter();
uint64_t host_perf_frequency();
// Monotonic nanoseconds.
uint64_t host_monotonic_ns();
// Sleeps the given microseconds. 0.
int host_usleep(uint32_t microseconds);
// Sleeps for ns nanoseconds / until the monotonic time reaches deadline_ns.
void host_sleep_ns(uint64_t ns);
void host_sleep_until_ns(uint64_t deadline_ns);

// ---- Memory -------------------------------------------------------------------
// Reserves address space; with commit set it is readable and writable, else
// inaccessible until committed. The base address or null.
void* host_reserve(uint64_t size, bool commit);
int host_commit(void* address, uint64_t size);   // 0 or -1: makes a range readable and writable
int host_release(void* address, uint64_t size);  // 0 or -1
// Whether `size` bytes at `address` can be read (without touching them).
bool host_readable(const void* address, uint64_t size);

// ---- Text ------------------------------------------------------------------
// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points above U+10FFFF).
bool host_valid_utf8(const char* text, size_t length);

// ---- Environment and program ------------------------------------------------
// With overwrite 0 an existing value stays (result 0). 0 or -1.
int host_setenv(const char* name, const char* value, int overwrite);
int host_unsetenv(const char* name);        // 0 or -1
const char* host_getenv(const char* name);  // null when not set
// The full path of the program file; on failure or when it does not fit, the
// buffer becomes empty and the result is -1.
int host_program_path(char* buffer, uint64_t size);

// ---- Files and folders --------------------------------------------------------
bool host_is_file(const char* path);    // a regular file (links followed)
bool host_is_folder(const char* path);  // a folder (links followed)
// Size of a regular file. 0, or -1 when it is not one.
int host_file_size(const char* path, uint64_t* size);
int host_make_folder(const char* path);   // 0 when it exists afterwards, else -1
int host_make_folders(const char* path);  // with every missing parent; 0 or -1
int host_remove_file(const char* path);   // 0 or -1 (never a folder)
// Writes a stream's buffered data and forces it to the disk. 0 or -1.
int host_file_commit(FILE* file);
// Copies a regular file, written through to the disk; the destination is
// replaced. 0 or -1 (a failed copy leaves no partial destination).
int host_copy_file(const char* from, const char* to);
// Moves a file over an existing one, written through to the disk. 0 or -1.
int host_rename_replace(const char* from, const char* to);
// Removes a folder tree (UTF-8 path). Symbolic links are removed, never
// followed; nothing on another file system is entered. 0 when everything
// went, else -1.
int host_remove_tree(const char* path);
// Bytes available to the caller on the file system that holds `path`.
// 0, or -1 when it cannot be asked.
int host_free_space(const char* path, uint64_t* bytes);

// ---- Safe replacement of a file -------------------------------------------------
// New content goes to a temporary beside the file ("<path>.tmp"); only a
// temporary that was written completely, flushed, checked, forced to the disk
// and closed is moved over the file (host_rename_replace: the folder is synced
// too). A failure at any step removes the temporary (a link there is removed,
// never followed) and leaves the file as it was.
enum class HostSafeWriteStep : int { kNone, kCopied, kOpened, kFlushed, kSynced, kClosed, kReplaced };

struct HostSafeWrite {
  FILE* file = nullptr;   // the open temporary, for the caller's writes
  std::string path;       // the file to replace
  std::string temporary;  // path + ".tmp"
  // After a failure: the step that did not complete, and its error number.
  HostSafeWriteStep failed = HostSafeWriteStep::kNone;
  int error = 0;
  // When set, called after each step that completed.
  void (*on_step)(HostSafeWriteStep done) = nullptr;
};

// Opens the temporary of `path` with an fopen mode: "w..." starts it empty,
// "r+..." as a copy of the file. A link planted as the temporary is not
// written through. 0, or -1 (failed and error set).
int host_safe_write_open(HostSafeWrite* w, const char* path, const char* mode);
// Flushes the temporary, checks its stream for a failed write, forces it to
// the disk and closes it. 0 or -1.
int host_safe_write_close(HostSafeWrite* w);
// Moves the closed temporary over the file. 0 or -1.
int host_safe_write_replace(HostSafeWrite* w);
// host_safe_write_close, then host_safe_write_replace. 0 or -1.
int host_safe_write_commit(HostSafeWrite* w);
// Replaces `path` with `size` bytes of `data` in one go. 0 or -1.
int host_write_file_replace(const char* path, const void* data, size_t size);

// ---- Directory listing ----------------------------------------------------------
struct HostDir;
// Null with errno ENAMETOOLONG when "path/*" does not fit 268 bytes, ENOENT
// when the folder cannot be listed.
HostDir* host_dir_open(const char* path);
// The next entry's name ("." and ".." included), valid until the next call;
// null at the end.
const char* host_dir_next(HostDir* dir);
int host_dir_close(HostDir* dir);  // 0

/*
 * Drives the host layer against the real system: live threads contend for locks, pages are
 * reserved and committed, and files are written under a new folder in /tmp. Tests of locks,
 * threads, slots, clocks and memory stand alone, while the file tests share a fixture that makes
 * that folder before each test and deletes it after. The safe-write test collects what it sees in
 * globals, because the step callback is handed nothing but the step. Locks and waits report
 * failure as kHost error codes; most other calls return -1 or null, and some tests also check
 * errno or an error field.
 */
#include "runtime/host_layer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t ms_since(Clock::time_point start) {
  // The cast drops fractions, so 59.9 ms counts as 59. The timed-wait test therefore accepts 59
  // for a 60 ms limit.
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// ---- Locks ------------------------------------------------------------------

TEST(HostRecursiveMutexTest, OwnerRelocksAndOthersWaitForTheLastUnlock) {
  RecursiveMutex m;
  EXPECT_EQ(host_rmutex_lock(&m), 0);
  EXPECT_EQ(host_rmutex_lock(&m), 0);
  EXPECT_TRUE(host_rmutex_owned(&m));
  int other = -1;
  // The try has to come from another thread, since the owner would simply relock. Joining at once
  // also makes it fine to read other without an atomic.
  std::thread([&] { other = host_rmutex_trylock(&m); }).join();
  EXPECT_EQ(other, kHostEBUSY);
  EXPECT_EQ(host_rmutex_unlock(&m), 0);
  std::thread([&] { other = host_rmutex_trylock(&m); }).join();
  EXPECT_EQ(other, kHostEBUSY) << "free after one of two unlocks";
  EXPECT_EQ(host_rmutex_unlock(&m), 0);
  EXPECT_FALSE(host_rmutex_owned(&m));
  // This time the try succeeds, so the same thread must unlock before it ends; nobody else could
  // release the mutex afterwards.
  std::thread([&] {
    other = host_rmutex_trylock(&m);
    host_rmutex_unlock(&m);
  }).join();
  EXPECT_EQ(other, 0);
}

TEST(HostRecursiveMutexTest, UnlockByNonOwnerChangesNothing) {
  RecursiveMutex m;
  // With no owner at all the caller is still a non-owner, so the answer is the same as for a mutex
  // held by another thread.
  EXPECT_EQ(host_rmutex_unlock(&m), kHostEPERM) << "unlocked mutex";
  host_rmutex_lock(&m);
  int rc = 0;
  std::thread([&] { rc = host_rmutex_unlock(&m); }).join();
  EXPECT_EQ(rc, kHostEPERM);
  EXPECT_TRUE(host_rmutex_owned(&m));
  // A refused unlock must leave the count alone as well as the owner: one lock was taken, so depth
  // is still 1.
  EXPECT_EQ(m.depth, 1);
  host_rmutex_unlock(&m);
}

TEST(HostRecursiveMutexTest, ExcludesAcrossThreads) {
  static RecursiveMutex m;  // zero-initialised static works without a constructor
  // Deliberately a plain integer: if two threads ever got inside together, lost increments would
  // leave the total short of 160000.
  int64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard<RecursiveMutex> outer(m);
        // The second guard relocks on the same thread, so each round goes to depth 2 and back, and
        // only the outer guard's release lets another thread in.
        std::lock_guard<RecursiveMutex> inner(m);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8 * 20000);
}

// ---- Condition variables --------------------------------------------------------

TEST(HostCondTest, WaitReleasesTheWholeDepthAndRestoresIt) {
  RecursiveMutex m;
  HostCond c;
  bool ready = false;
  // Two locks make the depth 2. A wait that gave up only one level would keep the signaller
  // blocked, and the test would hang.
  host_rmutex_lock(&m);
  host_rmutex_lock(&m);
  std::thread signaller([&] {
    host_rmutex_lock(&m);  // only possible while the waiter sleeps
    // A plain bool is enough because both threads touch it only while holding m. The waiter holds
    // m from before this thread starts until it sleeps, so the broadcast cannot come too early.
    ready = true;
    host_cond_broadcast(&c);
    host_rmutex_unlock(&m);
  });
  while (!ready) ASSERT_EQ(host_cond_wait(&c, &m), 0);
  EXPECT_TRUE(host_rmutex_owned(&m));
  // The wait puts back the depth it found, which is why exactly two unlocks follow.
  EXPECT_EQ(m.depth, 2);
  host_rmutex_unlock(&m);
  host_rmutex_unlock(&m);
  signaller.join();
}

TEST(HostCondTest, WaitWithoutOwningTheMutexIsRefused) {
  RecursiveMutex m;
  HostCond c;
  // The refusal has to come before any sleeping: no thread here would ever signal c, so an untimed
  // wait that went ahead could hang.
  EXPECT_EQ(host_cond_wait(&c, &m), kHostEPERM);
  EXPECT_EQ(host_cond_wait_for(&c, &m, 1000), kHostEPERM);
}

TEST(HostCondTest, TimedWaitTimesOutAfterItsLimit) {
  RecursiveMutex m;
  HostCond c;
  host_rmutex_lock(&m);
  auto start = Clock::now();
  // The limit is relative and in nanoseconds, so this is 60 ms.
  EXPECT_EQ(host_cond_wait_for(&c, &m, 60'000'000), kHostETIMEDOUT);
  int64_t waited = ms_since(start);
  EXPECT_GE(waited, 59);
  EXPECT_LT(waited, 5000);
  // A timeout also hands the mutex back to the caller at its old depth, just as a wake-up does.
  EXPECT_EQ(m.depth, 1);
  // An absolute limit on the wall clock that has already passed.
  HostTimespec now;
  host_clock_gettime(0, &now);
  // Dropping nsec and taking one more nanosecond off gives a moment just before the current second
  // began. At 100 s and 5 ns the limit is 99999999999 ns, already past whatever nsec was.
  EXPECT_EQ(host_cond_wait_until(&c, &m, CLOCK_REALTIME, now.sec * 1000000000 - 1), kHostETIMEDOUT);
  // An unknown clock id is turned down as an argument error rather than treated as a limit that
  // has passed.
  EXPECT_EQ(host_cond_wait_until(&c, &m, 12345, 0), kHostEINVAL);
  host_rmutex_unlock(&m);
}

TEST(HostCondTest, SignalWakesATimedWaiterBeforeItsLimit) {
  RecursiveMutex m;
  HostCond c;
  // Atomic because the main thread polls it without the lock; flag needs no such care, being used
  // only under m.
  std::atomic<bool> waiting{false};
  bool flag = false;
  int rc = -1;
  int64_t waited = 0;
  std::thread waiter([&] {
    host_rmutex_lock(&m);
    // Set while m is held, so the main thread's lock below succeeds only once the waiter has
    // released m by sleeping. The signal therefore cannot be sent before there is a waiter.
    waiting = true;
    auto start = Clock::now();
    // The flag is tested again after each wake, so a wake without a signal just waits once more.
    // The 30 s limit is far above the 10 s checked below, which tells a signal from a timeout.
    while (!flag && (rc = host_cond_wait_for(&c, &m, 30'000'000'000)) == 0) {
    }
    waited = ms_since(start);
    host_rmutex_unlock(&m);
  });
  while (!waiting) std::this_thread::yield();
  host_rmutex_lock(&m);
  flag = true;
  host_cond_signal(&c);
  host_rmutex_unlock(&m);
  waiter.join();
  EXPECT_NE(rc, kHostETIMEDOUT);
  EXPECT_LT(waited, 10000);
}

// ---- Threads --------------------------------------------------------------------

uint64_t times_three(void* arg) { return *static_cast<uint64_t*>(arg) * 3; }
uint64_t lower_own_priority(void*) {
  // The call's return code travels back as the thread's result, so 0 means the priority was
  // lowered; a negative code would turn into a huge unsigned number.
  return static_cast<uint64_t>(host_thread_set_priority_self(HostThreadPriority::kBelowNormal));
}
uint64_t report_stack_room(void*) {
  pthread_attr_t attr;
  size_t size = 0;
  // Fills attr from the running thread, so the size is what the thread really got and not what was
  // asked for. The attribute object holds resources and must be destroyed.
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

TEST(HostThreadTest, RunsTheFunctionAndJoinsWithItsResult) {
  // The thread receives this variable's address, so it must outlive the thread; the joins below
  // see to that. 14 times 3 gives the 42 expected.
  uint64_t arg = 14;
  HostThread* t = nullptr;
  ASSERT_EQ(host_thread_create(&t, nullptr, times_three, &arg), 0);
  uint64_t result = 0;
  EXPECT_EQ(host_thread_join(t, &result), 0);
  EXPECT_EQ(result, 42u);
  ASSERT_EQ(host_thread_create(&t, nullptr, times_three, &arg), 0);
  EXPECT_EQ(host_thread_join(t, nullptr), 0) << "result dropped";
  EXPECT_EQ(host_thread_join(nullptr, &result), kHostEINVAL);
}

TEST(HostThreadTest, HasSixteenMebibytesOfStackAndCanLowerItsPriority) {
  HostThread* t = nullptr;
  uint64_t result = 0;
  ASSERT_EQ(host_thread_create(&t, nullptr, report_stack_room, nullptr), 0);
  host_thread_join(t, &result);
  // At least, not exactly, since the system may give a thread more stack than requested.
  EXPECT_GE(result, kHostThreadStackSize);
  ASSERT_EQ(host_thread_create(&t, nullptr, lower_own_priority, nullptr), 0);
  host_thread_join(t, &result);
  // result still held the stack size from the first thread, so a 0 here can only have come from
  // the second.
  EXPECT_EQ(result, 0u);
}

// ---- Thread-local slots ----------------------------------------------------------

TEST(HostTlsTest, ValuesArePerThreadAndANewSlotStartsNullEverywhere) {
  int slot = host_tls_alloc();
  ASSERT_GE(slot, 0);
  int a = 1, b = 2;
  EXPECT_EQ(host_tls_get(slot), nullptr);
  EXPECT_EQ(host_tls_set(slot, &a), 0);
  // Starts non-null so that the null expected below must come from the thread's own read of the
  // slot.
  void* seen = &b;
  std::thread([&] {
    seen = host_tls_get(slot);
    // Stores a different pointer under the same slot number; the main thread must still find &a
    // afterwards.
    host_tls_set(slot, &b);
  }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(host_tls_get(slot), &a);
  EXPECT_EQ(host_tls_free(slot), 0);
  // Freeing takes effect at once for the thread that had stored &a: reads give null and writes are
  // refused.
  EXPECT_EQ(host_tls_get(slot), nullptr);
  EXPECT_EQ(host_tls_set(slot, &a), -1);
  EXPECT_EQ(host_tls_free(slot), -1) << "freed twice";
  // The allocator may hand out the same number again, in which case the earlier &a must not show
  // through.
  int again = host_tls_alloc();
  ASSERT_GE(again, 0);
  EXPECT_EQ(host_tls_get(again), nullptr) << "old value of a reused slot";
  host_tls_free(again);
}

TEST(HostTlsTest, BadSlotsAndExhaustion) {
  // Valid slots run from 0 to kHostTlsSlots - 1, so these are one below the range, one past its
  // end and one far outside.
  for (int bad : {-1, kHostTlsSlots, 1 << 30}) {
    EXPECT_EQ(host_tls_get(bad), nullptr);
    EXPECT_EQ(host_tls_set(bad, nullptr), -1);
    EXPECT_EQ(host_tls_free(bad), -1);
  }
  std::vector<int> slots;
  for (int s; (s = host_tls_alloc()) >= 0;) slots.push_back(s);
  EXPECT_LE(slots.size(), static_cast<size_t>(kHostTlsSlots));
  // The exact number is left open because other code in the process may hold slots of its own;
  // more than half must still be available.
  EXPECT_GT(slots.size(), static_cast<size_t>(kHostTlsSlots / 2));
  EXPECT_EQ(host_tls_alloc(), -1);
  // Returns every slot taken, or later tests in this process would find none left.
  for (int s : slots) EXPECT_EQ(host_tls_free(s), 0);
}

// ---- Clocks ------------------------------------------------------------------------

TEST(HostClockTest, WallClockIsSince1970AndOthersNeverGoBack) {
  HostTimespec wall;
  host_clock_gettime(0, &wall);
  // The two clocks are read one after the other and a second may turn over between them, hence the
  // tolerance of 2.
  EXPECT_LE(std::llabs(wall.sec - static_cast<int64_t>(std::time(nullptr))), 2);
  EXPECT_GE(wall.nsec, 0);
  EXPECT_LT(wall.nsec, 1000000000);
  HostTimespec prev{0, 0};
  for (int i = 0; i < 10000; ++i) {
    HostTimespec t;
    ASSERT_EQ(host_clock_gettime(1, &t), 0);
    // Seconds decide first and nanoseconds only on a tie, so 5 s 999 ns followed by 6 s 0 ns is
    // progress. Equal readings pass, as two quick calls can land on the same tick.
    ASSERT_TRUE(t.sec > prev.sec || (t.sec == prev.sec && t.nsec >= prev.nsec));
    prev = t;
  }
  EXPECT_EQ(host_perf_frequency(), 1000000000u);
  uint64_t c0 = host_perf_counter();
  EXPECT_GE(host_perf_counter(), c0);
}

TEST(HostClockTest, UsleepSleepsAtLeastItsTime) {
  auto start = Clock::now();
  EXPECT_EQ(host_usleep(500), 0);
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  EXPECT_GE(us, 500);
  // The ceiling is generous because a sleep guarantees only its minimum; a busy machine may wake
  // the thread much later.
  EXPECT_LT(us, 1000000);
  // This sleep takes an absolute moment on the monotonic clock, here 2 ms ahead, and must not
  // return before it.
  uint64_t deadline = host_monotonic_ns() + 2'000'000;
  host_sleep_until_ns(deadline);
  EXPECT_GE(host_monotonic_ns(), deadline);
}

// ---- Memory -------------------------------------------------------------------------

TEST(HostMemoryTest, ReservedSpaceIsInaccessibleUntilCommitted) {
  const uint64_t size = 1 << 20;
  auto* p = static_cast<uint8_t*>(host_reserve(size, false));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(host_readable(p, 1));
  // Commits offsets 4096 to 12287 only. The page before and everything from 12288 on stay
  // inaccessible, so 8193 bytes from 4096 would touch one byte too many.
  ASSERT_EQ(host_commit(p + 4096, 8192), 0);
  EXPECT_TRUE(host_readable(p + 4096, 8192));
  EXPECT_FALSE(host_readable(p + 4096, 8193)) << "runs into the next, uncommitted page";
  p[4096] = 7;
  // Release is given the start and size of the whole reservation, whichever pages in it were
  // committed.
  EXPECT_EQ(host_release(p, size), 0);
  auto* q = static_cast<uint8_t*>(host_reserve(size, true));
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(host_readable(q, size));
  // Writing the very last byte shows that the commit reached the end of the block.
  q[size - 1] = 1;
  host_release(q, size);
  EXPECT_EQ(host_reserve(0, true), nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
// The bytes after a heap block are readable memory, but a read of them is a
// fault under AddressSanitizer: probes must not report them readable.
TEST(HostMemoryTest, BytesPastAHeapBlockAreNotReadableUnderAddressSanitizer) {
  // AddressSanitizer tracks memory in units of 8 bytes, and 24 fills three of them exactly, so
  // offset 24 is the first byte outside the block. Both a range that crosses it and one that
  // starts there are probed.
  auto block = std::make_unique<uint8_t[]>(24);
  EXPECT_TRUE(host_readable(block.get(), 24));
  EXPECT_FALSE(host_readable(block.get(), 25));
  EXPECT_FALSE(host_readable(block.get() + 24, 1));
}
#endif

// ---- Environment and program ----------------------------------------------------------

TEST(HostEnvTest, SetKeepsOrReplacesAndUnsetRemoves) {
  const char* name = "TRX_HOST_LAYER_TEST_VAR";
  // Clears a value inherited from the surrounding environment; otherwise the first set, with
  // overwrite 0, would keep it.
  host_unsetenv(name);
  EXPECT_EQ(host_setenv(name, "one", 0), 0);
  EXPECT_STREQ(host_getenv(name), "one");
  EXPECT_EQ(host_setenv(name, "two", 0), 0);
  EXPECT_STREQ(host_getenv(name), "one") << "overwrite 0 keeps the value";
  EXPECT_EQ(host_setenv(name, "three", 1), 0);
  EXPECT_STREQ(host_getenv(name), "three");
  EXPECT_EQ(host_unsetenv(name), 0);
  EXPECT_EQ(host_getenv(name), nullptr);
  // A name that is empty or contains '=' cannot be an environment variable, and a null value is an
  // error rather than a way to unset.
  EXPECT_EQ(host_setenv("", "x", 1), -1);
  EXPECT_EQ(host_setenv("A=B", "x", 1), -1);
  EXPECT_EQ(host_setenv(name, nullptr, 1), -1);
  EXPECT_EQ(host_unsetenv("A=B"), -1);
}

TEST(HostProgramPathTest, GivesThisProgramOrAnEmptyBuffer) {
  char path[4096];
  ASSERT_EQ(host_program_path(path, sizeof path), 0);
  std::string p(path);
  EXPECT_EQ(p.front(), '/');
  // Ties the test to the program's file name: renaming the test binary means changing this text.
  EXPECT_NE(p.find("runtime_tests"), std::string::npos);
  EXPECT_TRUE(host_is_file(path));
  char small[8];
  // The path contains "runtime_tests", so it can never fit in 8 bytes. Failure must leave an empty
  // string, not a cut-off path that looks usable.
  EXPECT_EQ(host_program_path(small, sizeof small), -1);
  EXPECT_EQ(small[0], '\0');
}

// ---- Files and folders ----------------------------------------------------------------

class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/trx_host_layer_XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so tmpl must be a writable array. A
    // fatal failure here keeps the test body from running.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
  }
  void TearDown() override {
    // Permissions come first: a test may leave a read-only folder behind, and an ordinary user
    // cannot delete entries from one.
    std::string cmd = "chmod -R u+rwx '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "'";
    (void)std::system(cmd.c_str());
  }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  void write_file(const std::string& rel, const std::string& content) {
    // The unnamed stream is closed at the end of the statement, so the content is in the file
    // before the caller goes on.
    std::ofstream(path(rel), std::ios::binary) << content;
  }
  // A missing file also reads as "", so a test that expects an empty file has to ask exists as
  // well.
  std::string read_file(const std::string& rel) {
    std::ifstream in(path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& rel) const {
    struct stat st;
    // lstat looks at the link itself, so even a dangling link counts as present. With stat, a link
    // left behind under a temporary's name could go unnoticed.
    return lstat(path(rel).c_str(), &st) == 0;
  }
  std::string root_;
};

TEST_F(HostFilesTest, FoldersFilesCopiesAndReplacingMoves) {
  EXPECT_EQ(host_make_folders(path("a/b/c").c_str()), 0);
  EXPECT_TRUE(host_is_folder(path("a/b/c").c_str()));
  EXPECT_EQ(host_make_folder(path("a/b/c").c_str()), 0) << "already there";
  write_file("a/f.txt", "hello");
  EXPECT_EQ(host_make_folder(path("a/f.txt").c_str()), -1) << "a file is in the way";
  uint64_t size = 0;
  EXPECT_EQ(host_file_size(path("a/f.txt").c_str(), &size), 0);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(host_file_size(path("a").c_str(), &size), -1);

  // Twelve characters, longer than the five copied over them, so a copy that did not shorten the
  // file would leave a tail.
  write_file("a/g.txt", "old contents");
  EXPECT_EQ(host_copy_file(path("a/f.txt").c_str(), path("a/g.txt").c_str()), 0);
  EXPECT_EQ(read_file("a/g.txt"), "hello");
  EXPECT_FALSE(exists("a/g.txt.part"));
  EXPECT_EQ(host_copy_file(path("missing").c_str(), path("a/g.txt").c_str()), -1);
  EXPECT_EQ(read_file("a/g.txt"), "hello") << "a failed copy leaves the destination";

  write_file("a/new.txt", "new");
  EXPECT_EQ(host_rename_replace(path("a/new.txt").c_str(), path("a/g.txt").c_str()), 0);
  EXPECT_EQ(read_file("a/g.txt"), "new");
  EXPECT_FALSE(exists("a/new.txt"));
  EXPECT_EQ(host_rename_replace(path("a/new.txt").c_str(), path("a/g.txt").c_str()), -1);

  FILE* f = std::fopen(path("a/h.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("committed", f);
  // The stream is still open when the file is read back, so the bytes must have left its buffer by
  // the time the commit returns.
  EXPECT_EQ(host_file_commit(f), 0);
  EXPECT_EQ(read_file("a/h.txt"), "committed");
  std::fclose(f);

  EXPECT_EQ(host_remove_file(path("a/b").c_str()), -1) << "never a folder";
  EXPECT_EQ(host_remove_file(path("a/h.txt").c_str()), 0);
  EXPECT_FALSE(exists("a/h.txt"));

  uint64_t free_bytes = 0;
  EXPECT_EQ(host_free_space(root_.c_str(), &free_bytes), 0);
  EXPECT_GT(free_bytes, 0u);
  EXPECT_EQ(host_free_space(path("no/such/place").c_str(), &free_bytes), -1);
}

// What each step of a safe write found: the target's and the temporary's
// contents right after it.
struct SafeWriteSeen {
  HostSafeWriteStep step;
  std::string target, temporary;
};
std::vector<SafeWriteSeen> g_safe_write_seen;
std::string g_safe_write_target;

// Returns "(none)" for a file that cannot be opened, to keep it apart from an empty one: the
// temporary is "" right after opening and "(none)" once it has replaced the target.
std::string contents_of(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("(none)");
}

void record_safe_write_step(HostSafeWriteStep step) {
  g_safe_write_seen.push_back({step, contents_of(g_safe_write_target), contents_of(g_safe_write_target + ".tmp")});
}

TEST_F(HostFilesTest, SafeWriteReplacesOnlyACompleteTemporary) {
  write_file("f", "old");
  EXPECT_EQ(host_write_file_replace(path("f").c_str(), "new", 3), 0);
  EXPECT_EQ(read_file("f"), "new");
  EXPECT_FALSE(exists("f.tmp"));
  // Null data is accepted with length 0 and still creates the file.
  EXPECT_EQ(host_write_file_replace(path("empty").c_str(), nullptr, 0), 0);
  EXPECT_TRUE(exists("empty"));
  EXPECT_EQ(read_file("empty"), "");

  // Step by step: the file stays as it was until the temporary replaces it.
  g_safe_write_target = path("f");
  g_safe_write_seen.clear();
  HostSafeWrite w;
  // Must be set before the open, which already reports kOpened.
  w.on_step = record_safe_write_step;
  ASSERT_EQ(host_safe_write_open(&w, path("f").c_str(), "wb"), 0);
  EXPECT_EQ(w.temporary, path("f.tmp"));
  std::fputs("next", w.file);
  ASSERT_EQ(host_safe_write_commit(&w), 0);
  EXPECT_EQ(w.file, nullptr);
  EXPECT_EQ(w.failed, HostSafeWriteStep::kNone);
  const std::vector<std::tuple<HostSafeWriteStep, std::string, std::string>> want = {
      {HostSafeWriteStep::kOpened, "new", ""},
      {HostSafeWriteStep::kFlushed, "new", "next"},
      {HostSafeWriteStep::kSynced, "new", "next"},
      {HostSafeWriteStep::kClosed, "new", "next"},
      {HostSafeWriteStep::kReplaced, "next", "(none)"}};
  // Fatal on a mismatch, because the loop below indexes the recorded steps by the length of want.
  ASSERT_EQ(g_safe_write_seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_safe_write_seen[i].step, std::get<0>(want[i]));
    EXPECT_EQ(g_safe_write_seen[i].target, std::get<1>(want[i]));
    EXPECT_EQ(g_safe_write_seen[i].temporary, std::get<2>(want[i]));
  }

  // A read-update works on a copy of the file.
  write_file("u", "0123456789");
  HostSafeWrite u;
  ASSERT_EQ(host_safe_write_open(&u, path("u").c_str(), "r+b"), 0);
  // Four zeroed bytes with only three read leave a terminator for the string comparison.
  char head[4] = {};
  EXPECT_EQ(std::fread(head, 1, 3, u.file), 3u);
  EXPECT_STREQ(head, "012");
  // C requires a repositioning between reading and writing on an update stream. From offset 5 the
  // two letters replace '5' and '6', giving 01234XY789.
  std::fseek(u.file, 5, SEEK_SET);
  std::fputs("XY", u.file);
  // Closing and replacing are separate calls here so that the old content can be checked in
  // between, when the edited copy is complete but not yet in place.
  ASSERT_EQ(host_safe_write_close(&u), 0);
  EXPECT_EQ(read_file("u"), "0123456789");
  ASSERT_EQ(host_safe_write_replace(&u), 0);
  EXPECT_EQ(read_file("u"), "01234XY789");
  EXPECT_FALSE(exists("u.tmp"));
}

TEST_F(HostFilesTest, SafeWriteFailuresLeaveTheFileAndNoTemporary) {
  write_file("victim", "keep");
  write_file("kept", "kept");
  // Plants a link where the temporary for "kept" would go. An open that followed it would write
  // into victim, which is read back at the end.
  ASSERT_EQ(symlink(path("victim").c_str(), path("kept.tmp").c_str()), 0);
  host_make_folders(path("folder/inside").c_str());
  struct Case {
    const char* name;
    const char* mode;
    HostSafeWriteStep failed;
    int error;
  };
  const Case cases[] = {
      {"nowhere/f", "wb", HostSafeWriteStep::kOpened, ENOENT},  // the folder is missing
      {"kept", "wb", HostSafeWriteStep::kOpened, ELOOP},        // a link as the temporary
      {"missing", "r+b", HostSafeWriteStep::kCopied, ENOENT},   // nothing to update
      {"kept", "rb", HostSafeWriteStep::kOpened, EINVAL},       // not a writing mode
      {"folder", "wb", HostSafeWriteStep::kReplaced, EISDIR},   // the target is a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    HostSafeWrite w;
    int rc = host_safe_write_open(&w, path(c.name).c_str(), c.mode);
    // Only the folder case gets past the open; its temporary is written in full and fails at the
    // last step, as a file cannot replace a folder.
    if (rc == 0) {
      std::fputs("lost", w.file);
      rc = host_safe_write_commit(&w);
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(w.failed, c.failed);
    EXPECT_EQ(w.error, c.error);
    EXPECT_EQ(w.file, nullptr);
    // Holds for the planted link too: after the first "kept" case the link itself must be gone,
    // while its target stays.
    EXPECT_FALSE(exists(std::string(c.name) + ".tmp"));
  }
  EXPECT_FALSE(exists("nowhere"));
  EXPECT_EQ(read_file("victim"), "keep");
  EXPECT_EQ(read_file("kept"), "kept");
  EXPECT_TRUE(host_is_folder(path("folder/inside").c_str()));
}

// A write that fails part-way (a file-size limit, as a full disk would):
// the content did not reach the file, in one go or written through the
// stream's buffer.
TEST_F(HostFilesTest, SafeWriteThatRunsOutOfSpaceKeepsTheOldFile) {
  write_file("big", "old");
  write_file("buffered", "old");
  // The size limit goes on a child process because it covers the whole process, and a lowered hard
  // limit cannot be raised again without privilege.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal kills the process that exceeds the limit; ignored, the write fails
    // with EFBIG instead and the error path can be tested.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string data(5000, 'x');
    // The child reports through numbered exit codes, since test failures noted in its memory would
    // never reach the parent. _exit also skips the exit handlers and stream buffers inherited from
    // the parent.
    if (host_write_file_replace(path("big").c_str(), data.data(), data.size()) != -1) _exit(1);
    HostSafeWrite w;
    if (host_safe_write_open(&w, path("buffered").c_str(), "wb") != 0) _exit(2);
    std::fputs(std::string(1000, 'y').c_str(), w.file);  // held in the buffer until the flush
    if (host_safe_write_commit(&w) != -1) _exit(3);
    _exit(w.failed == HostSafeWriteStep::kFlushed && w.error == EFBIG ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Tells a normal exit from death by a signal, for which an exit status would mean nothing.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const char* name : {"big", "buffered"}) {
    EXPECT_EQ(read_file(name), "old") << name;
    EXPECT_FALSE(exists(std::string(name) + ".tmp")) << name;
  }
}

TEST_F(HostFilesTest, RemoveTreeRemovesLinksWithoutFollowingThem) {
  // Outside the tree: a folder and a file that links inside point at.
  host_make_folders(path("outside/keep").c_str());
  write_file("outside/keep/precious.txt", "keep me");
  write_file("outside/file.txt", "keep me too");

  host_make_folders(path("tree/sub/deeper").c_str());
  write_file("tree/readonly.txt", "x");
  chmod(path("tree/readonly.txt").c_str(), 0444);
  write_file("tree/sub/deeper/f", "y");
  // Made read-only only after f is in it. To delete f, an ordinary user needs write permission on
  // this folder again, so the removal has to restore it first.
  chmod(path("tree/sub/deeper").c_str(), 0555);  // read-only folder with content
  ASSERT_EQ(symlink(path("outside").c_str(), path("tree/link_to_folder").c_str()), 0);
  ASSERT_EQ(symlink(path("outside/file.txt").c_str(), path("tree/sub/link_to_file").c_str()), 0);
  // Points at nothing, so a removal that looked through links would not find it and the folder
  // could not be emptied.
  ASSERT_EQ(symlink("nowhere", path("tree/dangling").c_str()), 0);

  // Also shows that a trailing slash on the tree's name is accepted.
  EXPECT_EQ(host_remove_tree((path("tree") + "/").c_str()), 0);
  EXPECT_FALSE(exists("tree"));
  EXPECT_EQ(read_file("outside/keep/precious.txt"), "keep me");
  EXPECT_EQ(read_file("outside/file.txt"), "keep me too");
}

TEST_F(HostFilesTest, RemoveTreeOfALinkRemovesOnlyTheLink) {
  host_make_folders(path("target/inner").c_str());
  write_file("target/inner/f", "z");
  ASSERT_EQ(symlink(path("target").c_str(), path("link").c_str()), 0);
  EXPECT_EQ(host_remove_tree(path("link").c_str()), 0);
  EXPECT_FALSE(exists("link"));
  EXPECT_EQ(read_file("target/inner/f"), "z");
}

TEST_F(HostFilesTest, RemoveTreeFailures) {
  write_file("plain.txt", "p");
  struct Case {
    std::string path;
    const char* why;
  };
  const Case cases[] = {
      {path("missing"), "no such folder"},
      {path("plain.txt"), "a file is not a folder tree"},
      {path("bad\xC3("), "invalid UTF-8"},
      {path("bad\xED\xA0\x80"), "encoded surrogate"},
      {"", "empty path"},
  };
  for (const Case& c : cases) EXPECT_EQ(host_remove_tree(c.path.c_str()), -1) << c.why;
  EXPECT_EQ(read_file("plain.txt"), "p");
  host_make_folder(path("caf\xC3\xA9").c_str());
  EXPECT_EQ(host_remove_tree(path("caf\xC3\xA9").c_str()), 0) << "valid UTF-8";
}

TEST_F(HostFilesTest, DirectoryListing) {
  write_file("one", "1");
  host_make_folder(path("two").c_str());
  HostDir* d = host_dir_open(root_.c_str());
  ASSERT_NE(d, nullptr);
  // A set, because the system lists entries in no fixed order. Each name is copied into it before
  // the next call to host_dir_next.
  std::set<std::string> names;
  while (const char* n = host_dir_next(d)) names.insert(n);
  EXPECT_EQ(host_dir_next(d), nullptr) << "stays at the end";
  EXPECT_EQ(host_dir_close(d), 0);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "one", "two"}));

  // Successful calls need not reset errno, so it is cleared before each check to be sure the value
  // read comes from that open.
  errno = 0;
  EXPECT_EQ(host_dir_open(path("missing").c_str()), nullptr);
  EXPECT_EQ(errno, ENOENT);
  std::string long_path = "/" + std::string(265, 'a');  // 266 characters
  errno = 0;
  EXPECT_EQ(host_dir_open(long_path.c_str()), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
  std::string fits = "/" + std::string(264, 'a');  // "%s/*" is 267 bytes with its end
  errno = 0;
  EXPECT_EQ(host_dir_open(fits.c_str()), nullptr);
  EXPECT_EQ(errno, ENOENT) << "fits, but does not exist";
}

}  // namespace

namespace {

TEST(HostTextTest, ValidUtf8) {
  struct Case {
    // A std::string carries its own length, so the case with a zero byte inside is tested over all
    // 10 bytes instead of stopping at the third.
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", true},
      {std::string("nul\0inside", 10), true},
      {"\xc3", false},                  // cut short
      {"\xc0\x80", false},              // overlong zero
      {"\xe0\x80\xaf", false},          // overlong slash
      {"\xed\xa0\x80", false},          // a surrogate
      {"\xf4\x90\x80\x80", false},      // above U+10FFFF
      {"\x80", false},                  // a lone continuation byte
      {"\xe2\x82", false},              // three-byte form cut short
      {"\xf8\x88\x80\x80\x80", false},  // five-byte form
  };
  for (const Case& c : cases) EXPECT_EQ(host_valid_utf8(c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
}

}  // namespace

/*
 * Drives the pthread shims through guest register contexts, from the test thread and from further
 * threads, and checks the codes they return. Those codes use Linux errno numbers: 1 EPERM, 11
 * EAGAIN, 16 EBUSY, 22 EINVAL, 35 EDEADLK, 110 ETIMEDOUT. Sync objects are looked up by guest
 * address in one process-wide table, so tests destroy what they made before its memory is freed
 * and compare live counts with a starting value. Threads signal progress through atomics or words
 * guarded by a guest mutex, and are joined before the locals they reference go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "runtime/guest_sync.h"
#include "runtime/host_layer.h"
#include "runtime/libc_time.h"
#include "runtime/pthread_shims.guest.h"
#include "runtime/time_shims.guest.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Calls a shim as the game would: arguments in x0..x3, the int result
// sign-extended in x0.
int64_t call(GuestContext* ctx, GuestFn shim, uint64_t a0 = 0, uint64_t a1 = 0, uint64_t a2 = 0, uint64_t a3 = 0) {
  // Overwrites x0 to x3 even for shims that take fewer arguments, so a guest routine must read its
  // own argument from x0 before its first call().
  ctx->x[0] = a0;
  ctx->x[1] = a1;
  ctx->x[2] = a2;
  ctx->x[3] = a3;
  shim(ctx, 0);
  return static_cast<int64_t>(ctx->x[0]);
}

// Guest memory for sync objects: every test uses its own block, so no two
// tests share an address.
struct GuestBlock {
  // The words start as zero, which lets tests use an address as a mutex or lock without an init
  // call, as guest code does with a static initializer.
  explicit GuestBlock(size_t words) : words_(static_cast<uint64_t*>(std::calloc(words, 8))) {}
  ~GuestBlock() { std::free(words_); }
  uint64_t at(size_t i) const { return guest_addr(words_ + i); }
  uint64_t* words_;
};

// A host thread that runs guest code with a context of its own.
template <typename F>
std::thread guest_thread(F f) {
  // f is copied into the thread, but whatever it captured by reference is not, so the caller has
  // to join before those locals end. The context is built inside the lambda because it must become
  // current on the new thread, not on the creating one.
  return std::thread([f] {
    ScopedGuestContext ctx(ScopedGuestContext::kCurrent);
    f(ctx.get());
  });
}

// Polls once a millisecond and gives up after ms, so a wakeup that never comes turns into a failed
// check here rather than an endless spin.
bool eventually(const std::atomic<bool>& flag, int ms = 10000) {
  auto start = Clock::now();
  while (!flag.load()) {
    if (ms_since(start) > ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class PthreadShimTest : public ::testing::Test {
 protected:
  // Made anew for each test and current on the test's thread, so the shims called through ctx_ and
  // the routines they reach see the same context.
  ScopedGuestContext ctx_{ScopedGuestContext::kCurrent};
};

// ---- Guest threads ----------------------------------------------------------------

struct ThreadSeen {
  GuestContext* ctx;
  GuestContext* current;
  uint64_t arg;
  uint64_t sp;
  uint8_t* stack_base;
  uint8_t* stack_end;
  uint32_t tid;
};
// Plain data without a lock: the guest thread writes it and the test reads it only after
// pthread_join has returned.
ThreadSeen g_seen;

void record_thread(GuestContext* ctx, uint64_t) {
  // The argument is saved before x0 is replaced by the return value. With argument 7 the thread
  // returns 0xabc007, so the joined result shows that both the argument and the return value made
  // the trip.
  g_seen = {ctx, guest_current_context(), ctx->x[0], ctx->sp, ctx->stack_base, ctx->stack_end, host_thread_id()};
  ctx->x[0] = 0xabc000 + ctx->x[0];
}

TEST_F(PthreadShimTest, GuestThreadRunsOnItsOwnContextAndStack) {
  uint64_t routine = guest_thunk_for(record_thread, "record_thread");
  uint64_t handle = 0;
  // Creating a thread writes a log line to stderr. gtest allows one stderr capture at a time, so
  // each capture is closed before the next one starts.
  testing::internal::CaptureStderr();
  ASSERT_EQ(call(ctx_, libc_pthread_create, guest_addr(&handle), 0, routine, 7), 0);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_NE(handle, 0u);
  // Only the fixed start of the line is compared, since the routine here is a thunk made at run
  // time; the next test checks an exact offset.
  EXPECT_NE(log.find("[thread] created for guest fn +"), std::string::npos) << log;
  uint64_t result = 0;
  ASSERT_EQ(call(ctx_, libc_pthread_join, handle, guest_addr(&result)), 0);
  EXPECT_EQ(result, 0xabc007u);
  EXPECT_EQ(g_seen.arg, 7u);
  EXPECT_EQ(g_seen.ctx, g_seen.current) << "the thread's current context";
  EXPECT_NE(g_seen.ctx, ctx_);
  EXPECT_NE(g_seen.stack_base, ctx_->stack_base);
  EXPECT_EQ(g_seen.stack_end - g_seen.stack_base, static_cast<ptrdiff_t>(kGuestStackSize));
  // Both bounds are inclusive: a stack that grows down starts with sp equal to its end address.
  EXPECT_GE(g_seen.sp, guest_addr(g_seen.stack_base));
  EXPECT_LE(g_seen.sp, guest_addr(g_seen.stack_end));
  EXPECT_NE(g_seen.tid, host_thread_id());
}

TEST_F(PthreadShimTest, CreateLogsTheRoutinesImageOffset) {
  SyntheticImage image;
  // A translated function that only works on v0 and v1: the thread runs it.
  const uint64_t offset = 0x3660d4;
  uint64_t handle = 0;
  testing::internal::CaptureStderr();
  // The routine is passed as an absolute image address, while the log is expected to show it
  // relative to the image start: image.addr(0x3660d4) must print as +0x3660d4.
  ASSERT_EQ(call(ctx_, libc_pthread_create, guest_addr(&handle), 0, image.addr(offset), 0), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[thread] created for guest fn +0x3660d4\n");
  EXPECT_EQ(call(ctx_, libc_pthread_join, handle, 0), 0);
}

std::atomic<uint64_t> g_self_handle{0};
// -1 means the thread has not reported yet; pthread functions return 0 or a positive code, so no
// real result can be mistaken for it.
std::atomic<int64_t> g_self_join_rc{-1};
// Depends on pthread_create having stored the handle before the routine runs, which
// TheNewThreadSeesItsHandleStored checks on its own.
void join_self(GuestContext* ctx, uint64_t) { g_self_join_rc = call(ctx, libc_pthread_join, g_self_handle.load(), 0); }

// The routine reads the handle its creator asked pthread_create to store (x0
// holds the address of that pthread_t).
std::atomic<uint64_t> g_handle_seen{0};
void read_own_handle(GuestContext* ctx, uint64_t) { g_handle_seen = guest_read<uint64_t>(ctx->x[0]); }

TEST_F(PthreadShimTest, TheNewThreadSeesItsHandleStored) {
  uint64_t routine = guest_thunk_for(read_own_handle, "read_own_handle");
  // Repeated because the order of storing the handle and starting the thread is a race that a
  // single run could win by luck.
  for (int i = 0; i < 20; ++i) {
    uint64_t handle = 0;
    // Set to a value that is not the handle, so a routine that never ran, or one that read the
    // handle too early as 0, fails the comparison below.
    g_handle_seen = 1;
    testing::internal::CaptureStderr();
    ASSERT_EQ(call(ctx_, libc_pthread_create, guest_addr(&handle), 0, routine, guest_addr(&handle)), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(call(ctx_, libc_pthread_join, handle, 0), 0);
    EXPECT_EQ(g_handle_seen.load(), handle) << i;
  }
}

TEST_F(PthreadShimTest, JoinRefusesNullStaleAndMadeUpThreads) {
  uint64_t routine = guest_thunk_for(record_thread, "record_thread");
  uint64_t handle = 0;
  testing::internal::CaptureStderr();
  ASSERT_EQ(call(ctx_, libc_pthread_create, guest_addr(&handle), 0, routine, 1), 0);
  testing::internal::GetCapturedStderr();
  // A null result pointer is allowed: the thread is still joined and its return value discarded.
  // This join is also what makes the handle stale for the cases below.
  EXPECT_EQ(call(ctx_, libc_pthread_join, handle, 0), 0) << "result dropped";
  uint64_t made_up[8] = {};
  struct Case {
    uint64_t thread;
    const char* why;
  };
  // The made-up entry is readable zeroed memory, so the refusal has to come from the handle being
  // unknown and not from a null check.
  const Case cases[] = {{0, "null"}, {handle, "already joined"}, {guest_addr(made_up), "never started"}};
  for (const Case& c : cases) EXPECT_EQ(call(ctx_, libc_pthread_join, c.thread, 0), 22) << c.why;
  // A thread that joins itself is told so instead of waiting for ever.
  g_self_handle = 0;
  // Reset before the thread starts, because the loop below takes any other value as the thread's
  // answer.
  g_self_join_rc = -1;
  uint64_t self_joiner = guest_thunk_for(join_self, "join_self");
  testing::internal::CaptureStderr();
  ASSERT_EQ(call(ctx_, libc_pthread_create, guest_addr(&g_self_handle), 0, self_joiner, 0), 0);
  testing::internal::GetCapturedStderr();
  while (g_self_join_rc.load() == -1) std::this_thread::yield();
  EXPECT_EQ(g_self_join_rc.load(), 35);
  // The refused self-join must not use up the handle: the thread still needs one successful join
  // from somebody else.
  EXPECT_EQ(call(ctx_, libc_pthread_join, g_self_handle.load(), 0), 0) << "still joinable by others";
  EXPECT_EQ(call(ctx_, libc_pthread_create, 0, 0, routine, 1), 22) << "no pthread_t";
  EXPECT_EQ(call(ctx_, libc_pthread_create, guest_addr(&handle), 0, 0, 1), 22) << "no routine";
}

// ---- Mutexes -------------------------------------------------------------------------

TEST_F(PthreadShimTest, MutexIsRecursiveAndFreeOnlyAfterTheLastUnlock) {
  // There is no pthread_mutex_init here; the first lock on the zeroed word has to create the
  // mutex.
  GuestBlock mem(1);
  uint64_t m = mem.at(0);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_lock, m), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_lock, m), 0);
  std::atomic<bool> acquired{false};
  std::atomic<bool> release{false};
  // Tries to lock while the test thread holds the mutex two levels deep, so it has to block until
  // the second unlock. It then keeps the mutex until release is set, which gives the test a moment
  // when another thread is certain to own it.
  std::thread other = guest_thread([&](GuestContext* c) {
    call(c, libc_pthread_mutex_lock, m);
    acquired = true;
    while (!release) std::this_thread::yield();
    call(c, libc_pthread_mutex_unlock, m);
  });
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, m), 0);
  // Gives the other thread time to get the mutex wrongly after the first unlock. The delay can
  // only expose an error, it does not order anything.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired.load()) << "taken after one of two unlocks";
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, m), 0);
  EXPECT_TRUE(eventually(acquired));
  // acquired is true and release still false, so the other thread owns the mutex and this unlock
  // must be refused without freeing it.
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, m), 1) << "held by the other thread";
  release = true;
  other.join();
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_destroy, m), 0);
}

TEST_F(PthreadShimTest, UnlockByNonOwnerReturnsOneAndChangesNothing) {
  GuestBlock mem(2);
  uint64_t m = mem.at(0);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, mem.at(1)), 1) << "never locked";
  call(ctx_, libc_pthread_mutex_lock, m);
  int64_t rc = -1;
  // Joined at once, so rc is written before it is read and the plain variable needs no atomic.
  guest_thread([&](GuestContext* c) { rc = call(c, libc_pthread_mutex_unlock, m); }).join();
  EXPECT_EQ(rc, 1);
  // EBUSY shows that the refused unlock left the owner in place; the unlock after it succeeds
  // exactly once for the same reason.
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_destroy, m), 16) << "still held by its owner";
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, m), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, m), 1);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_destroy, m), 0);
  // Cleans up whatever the refused unlock may have left for this address; destroying an address
  // without an entry also succeeds.
  call(ctx_, libc_pthread_mutex_destroy, mem.at(1));
}

TEST_F(PthreadShimTest, NullObjectsAreInvalid) {
  // Taken before the calls so that the last check catches an entry made by a call that then
  // returned EINVAL.
  int live = guest_sync_live_count();
  GuestFn one_arg[] = {libc_pthread_mutex_lock,     libc_pthread_mutex_unlock,   libc_pthread_mutex_init,
                       libc_pthread_mutex_destroy,  libc_pthread_cond_broadcast, libc_pthread_cond_signal,
                       libc_pthread_cond_init,      libc_pthread_cond_destroy,   libc_pthread_rwlock_rdlock,
                       libc_pthread_rwlock_wrlock,  libc_pthread_rwlock_unlock,  libc_pthread_rwlock_init,
                       libc_pthread_rwlock_destroy, libc_pthread_key_create};
  for (GuestFn f : one_arg) EXPECT_EQ(call(ctx_, f, 0), 22);
  GuestBlock mem(1);
  // One argument is valid in each of these two calls. The final count covers that address too, so
  // both arguments must be checked before either gets an entry.
  EXPECT_EQ(call(ctx_, libc_pthread_cond_wait, mem.at(0), 0), 22);
  EXPECT_EQ(call(ctx_, libc_pthread_cond_wait, 0, mem.at(0)), 22);
  EXPECT_EQ(guest_sync_live_count(), live) << "no entry was made for address 0";
}

// ---- Condition variables ------------------------------------------------------------------

TEST_F(PthreadShimTest, ConditionWaitWakesWithTheMutexLockedTwiceAgain) {
  GuestBlock mem(3);
  // Word 0 is the mutex, word 1 the condition variable, and word 2 the predicate, which the waiter
  // later reuses to report its result.
  uint64_t m = mem.at(0), cv = mem.at(1);
  std::atomic<bool> waiting{false};
  int64_t wait_rc = -1;
  std::thread waiter = guest_thread([&](GuestContext* c) {
    call(c, libc_pthread_mutex_lock, m);
    call(c, libc_pthread_mutex_lock, m);
    // Set while the mutex is held, so the test thread can lock it only after the wait has given up
    // both levels. If the wait released just one, the test's lock would never return.
    waiting = true;
    // The word is still 0 at the first check because the waiter holds the mutex, so at least one
    // wait takes place and wait_rc loses its -1. A spurious wakeup returns 0 with the word
    // unchanged and loops; an error code ends the loop.
    while (mem.words_[2] == 0 && (wait_rc = call(c, libc_pthread_cond_wait, cv, m)) == 0) {
    }
    // Locked twice again: two unlocks succeed, a third is refused.
    mem.words_[2] = (call(c, libc_pthread_mutex_unlock, m) == 0 && call(c, libc_pthread_mutex_unlock, m) == 0 &&
                     call(c, libc_pthread_mutex_unlock, m) == 1)
                        ? 2
                        : 3;
  });
  ASSERT_TRUE(eventually(waiting));
  call(ctx_, libc_pthread_mutex_lock, m);  // possible only while the waiter sleeps
  mem.words_[2] = 1;
  EXPECT_EQ(call(ctx_, libc_pthread_cond_broadcast, cv), 0);
  call(ctx_, libc_pthread_mutex_unlock, m);
  waiter.join();
  EXPECT_EQ(wait_rc, 0);
  // 2 stands for the unlock results 0, 0, 1, which means the wait restored exactly two levels. Any
  // other sequence stores 3.
  EXPECT_EQ(mem.words_[2], 2u);
  EXPECT_EQ(call(ctx_, libc_pthread_cond_wait, cv, m), 1) << "waiting without owning the mutex";
  call(ctx_, libc_pthread_cond_destroy, cv);
  call(ctx_, libc_pthread_mutex_destroy, m);
}

TEST_F(PthreadShimTest, BroadcastWakesEveryWaiterAndSignalAtLeastOne) {
  GuestBlock mem(3);
  uint64_t m = mem.at(0), cv = mem.at(1);
  constexpr int kWaiters = 4;
  std::atomic<int> waiting{0}, woken{0};
  // A counter rather than a flag, so the same variable serves both halves: each waiter remembers
  // the value it saw under the mutex and leaves once it differs. The broadcast half moves it from
  // 0 to 1, the signal half from 1 to 2.
  int generation = 0;  // guarded by the guest mutex
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i)
    waiters.push_back(guest_thread([&](GuestContext* c) {
      call(c, libc_pthread_mutex_lock, m);
      int start = generation;
      // Counted while holding the mutex. Once the count is reached and the test thread gets the
      // mutex, the counted waiters have released it inside their waits, so the wakeup cannot come
      // too early.
      ++waiting;
      while (generation == start) call(c, libc_pthread_cond_wait, cv, m);
      call(c, libc_pthread_mutex_unlock, m);
      ++woken;
    }));
  while (waiting < kWaiters) std::this_thread::yield();
  call(ctx_, libc_pthread_mutex_lock, m);
  ++generation;
  call(ctx_, libc_pthread_cond_broadcast, cv);
  call(ctx_, libc_pthread_mutex_unlock, m);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), kWaiters);

  std::atomic<bool> done{false};
  // A single waiter makes the signal's guarantee testable: with one thread asleep, waking at least
  // one means waking this one. waiting carries on from 4, so the loop below waits for 5.
  std::thread one = guest_thread([&](GuestContext* c) {
    call(c, libc_pthread_mutex_lock, m);
    int start = generation;
    ++waiting;
    while (generation == start) call(c, libc_pthread_cond_wait, cv, m);
    call(c, libc_pthread_mutex_unlock, m);
    done = true;
  });
  while (waiting < kWaiters + 1) std::this_thread::yield();
  call(ctx_, libc_pthread_mutex_lock, m);
  ++generation;
  EXPECT_EQ(call(ctx_, libc_pthread_cond_signal, cv), 0);
  call(ctx_, libc_pthread_mutex_unlock, m);
  EXPECT_TRUE(eventually(done));
  one.join();
  call(ctx_, libc_pthread_cond_destroy, cv);
  call(ctx_, libc_pthread_mutex_destroy, m);
}

// Reads clock 0, CLOCK_REALTIME, through the shim and not from the host, so that deadlines built
// from it stay right when the fixed clock is on.
int64_t guest_now_ns(GuestContext* ctx) {
  int64_t ts[2];
  call(ctx, libc_clock_gettime, 0, guest_addr(ts));
  return ts[0] * 1000000000 + ts[1];
}

TEST_F(PthreadShimTest, TimedWaitEndsAtItsDeadlineOrWhenSignalled) {
  GuestBlock mem(2);
  uint64_t m = mem.at(0), cv = mem.at(1);
  call(ctx_, libc_pthread_mutex_lock, m);
  call(ctx_, libc_pthread_mutex_lock, m);
  int64_t deadline = guest_now_ns(ctx_) + 80'000'000;
  // Splitting the total handles the carry: a start of 5.95 s plus 80 ms gives 6,030,000,000 ns,
  // which becomes 6 s and 30,000,000 ns.
  int64_t ts[2] = {deadline / 1000000000, deadline % 1000000000};
  auto start = Clock::now();
  EXPECT_EQ(call(ctx_, libc_pthread_cond_timedwait, cv, m, guest_addr(ts)), 110);
  int64_t waited = ms_since(start);
  // The deadline is on the guest clock and the measurement on the steady clock, so 10 ms of the 80
  // are allowed as slack. The upper limit is wide to tolerate a loaded machine.
  EXPECT_GE(waited, 70);
  EXPECT_LT(waited, 5000);
  // A timeout must take the mutex back at its full depth, just as a wakeup does.
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, m), 0) << "still locked twice";
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, m), 0);

  // One past the largest valid nanosecond field, 999,999,999; it must be refused, not carried into
  // the seconds.
  int64_t bad[2] = {ts[0], 1000000000};
  call(ctx_, libc_pthread_mutex_lock, m);
  EXPECT_EQ(call(ctx_, libc_pthread_cond_timedwait, cv, m, guest_addr(bad)), 22);
  EXPECT_EQ(call(ctx_, libc_pthread_cond_timedwait, cv, m, 0), 22);
  // A deadline long gone is valid and reports a timeout, not EINVAL. The mutex is held again
  // afterwards, as the unlock below needs.
  int64_t past[2] = {0, 0};
  EXPECT_EQ(call(ctx_, libc_pthread_cond_timedwait, cv, m, guest_addr(past)), 110);
  call(ctx_, libc_pthread_mutex_unlock, m);
  // ts has already passed, so a timeout would be a possible answer too; EPERM shows that ownership
  // is checked first.
  EXPECT_EQ(call(ctx_, libc_pthread_cond_timedwait, cv, m, guest_addr(ts)), 1) << "mutex not held";

  // A far deadline, cut short by a signal.
  std::atomic<bool> waiting{false};
  int64_t rc = -1, elapsed = 0;
  std::thread waiter = guest_thread([&](GuestContext* c) {
    int64_t far = guest_now_ns(c) + 60'000'000'000;
    int64_t fts[2] = {far / 1000000000, far % 1000000000};
    call(c, libc_pthread_mutex_lock, m);
    waiting = true;
    auto t0 = Clock::now();
    // Word 1 is the predicate and also the address of the condition variable. That works because
    // the shims keep their state in the table; a shim that wrote to this word would end the loop
    // early.
    while (mem.words_[1] == 0 && (rc = call(c, libc_pthread_cond_timedwait, cv, m, guest_addr(fts))) == 0) {
    }
    elapsed = ms_since(t0);
    call(c, libc_pthread_mutex_unlock, m);
  });
  ASSERT_TRUE(eventually(waiting));
  call(ctx_, libc_pthread_mutex_lock, m);
  mem.words_[1] = 1;
  call(ctx_, libc_pthread_cond_signal, cv);
  call(ctx_, libc_pthread_mutex_unlock, m);
  waiter.join();
  EXPECT_NE(rc, 110);
  // Half of the 60 s deadline, so only a wait ended by the signal can pass.
  EXPECT_LT(elapsed, 30000);
  call(ctx_, libc_pthread_cond_destroy, cv);
  call(ctx_, libc_pthread_mutex_destroy, m);
}

TEST_F(PthreadShimTest, TimedWaitUnderTheFixedClockWaitsTheGuestsRemainingTime) {
  GuestBlock mem(2);
  uint64_t m = mem.at(0), cv = mem.at(1);
  // The fixed clock is process-wide, and it has to be on before guest_now_ns so that the deadline
  // is taken from it.
  libc_fixed_clock_enable();
  libc_fixed_clock_set_frame(600);
  int64_t deadline = guest_now_ns(ctx_) + 50'000'000;  // 1,700,000,010.05 s on the fixed clock
  int64_t ts[2] = {deadline / 1000000000, deadline % 1000000000};
  call(ctx_, libc_pthread_mutex_lock, m);
  auto start = Clock::now();
  // The shim has to turn the 50 ms left on the guest clock into a host wait. Comparing the guest
  // deadline directly with the host's time would give an unrelated duration.
  EXPECT_EQ(call(ctx_, libc_pthread_cond_timedwait, cv, m, guest_addr(ts)), 110);
  int64_t waited = ms_since(start);
  g_fixed_clock.on.store(0);  // the other tests read the host clocks
  g_fixed_clock.ns.store(0);
  EXPECT_GE(waited, 40);
  EXPECT_LT(waited, 5000);
  call(ctx_, libc_pthread_mutex_unlock, m);
  call(ctx_, libc_pthread_cond_destroy, cv);
  call(ctx_, libc_pthread_mutex_destroy, m);
}

// ---- Read-write locks ------------------------------------------------------------------------

TEST_F(PthreadShimTest, ReadersShareAndAWriterWaitsForThemAll) {
  GuestBlock mem(1);
  uint64_t rw = mem.at(0);
  // The test thread is the first reader. It holds the lock until the writer has been started, so
  // the second reader has to share it.
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_rdlock, rw), 0);
  std::atomic<bool> second_reader{false}, writer_in{false}, release_reader{false};
  std::thread reader = guest_thread([&](GuestContext* c) {
    call(c, libc_pthread_rwlock_rdlock, rw);
    second_reader = true;
    while (!release_reader) std::this_thread::yield();
    call(c, libc_pthread_rwlock_unlock, rw);
  });
  ASSERT_TRUE(eventually(second_reader)) << "two readers at once";
  int64_t relock = -1;
  // Relocks while it already holds the write lock. The refused attempt must add no level, because
  // the thread unlocks only once.
  std::thread writer = guest_thread([&](GuestContext* c) {
    call(c, libc_pthread_rwlock_wrlock, rw);
    writer_in = true;
    relock = call(c, libc_pthread_rwlock_wrlock, rw);
    call(c, libc_pthread_rwlock_unlock, rw);
  });
  // Ends the test thread's read hold but not the other reader's, so the writer must stay out until
  // release_reader is set.
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_unlock, rw), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(writer_in.load()) << "writer in while a reader holds the lock";
  release_reader = true;
  reader.join();
  EXPECT_TRUE(eventually(writer_in));
  writer.join();
  EXPECT_EQ(relock, 35) << "a writer locking again would deadlock";
  // Returns EPERM only if the writer's single unlock released the lock completely.
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_unlock, rw), 1) << "nothing held";
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_wrlock, rw), 0) << "the lock is intact";
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_rdlock, rw), 35);
  // A held lock cannot be destroyed; the unlock and the second destroy then succeed, so the
  // refusal left it usable.
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_destroy, rw), 16);
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_unlock, rw), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_destroy, rw), 0);
}

// ---- Once and keys ------------------------------------------------------------------------------

std::atomic<int> g_once_runs{0};
uint32_t g_inner_once = 0;
void count_once(GuestContext*, uint64_t) {
  ++g_once_runs;
  // Keeps the routine running for a while, so that other threads reach pthread_once while the
  // first call is still inside it.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
void once_calling_once(GuestContext* ctx, uint64_t) {
  ++g_once_runs;
  // The same thread takes the once lock again without blocking.
  call(ctx, libc_pthread_once, guest_addr(&g_inner_once), guest_thunk_for(count_once, "count_once"));
}

TEST_F(PthreadShimTest, OnceRunsItsRoutineOnceAcrossThreads) {
  uint32_t once = 0;
  uint64_t routine = guest_thunk_for(count_once, "count_once");
  g_once_runs = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.push_back(
        guest_thread([&](GuestContext* c) { EXPECT_EQ(call(c, libc_pthread_once, guest_addr(&once), routine), 0); }));
  for (auto& t : threads) t.join();
  EXPECT_EQ(g_once_runs.load(), 1);
  // The guest's own control word is updated to 1, not just the shim's state.
  EXPECT_EQ(once, 1u);

  uint32_t outer = 0;
  g_once_runs = 0;
  EXPECT_EQ(call(ctx_, libc_pthread_once, guest_addr(&outer), guest_thunk_for(once_calling_once, "once_calling_once")),
            0);
  // One run for the outer routine and one for the inner. An implementation that held a plain lock
  // while running the routine would hang before this line.
  EXPECT_EQ(g_once_runs.load(), 2);
  EXPECT_EQ(call(ctx_, libc_pthread_once, 0, routine), 22);
}

TEST_F(PthreadShimTest, KeysHoldOneValuePerThread) {
  // Starts as a value the test does not accept as a key, to show that create stored one.
  uint32_t key = 0xffffffff;
  ASSERT_EQ(call(ctx_, libc_pthread_key_create, guest_addr(&key), 0x1234), 0);
  EXPECT_NE(key, 0xffffffffu);
  EXPECT_EQ(call(ctx_, libc_pthread_getspecific, key), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_setspecific, key, 0x5555), 0);
  // Both start away from their expected values, so a thread that did not run cannot pass.
  uint64_t other_before = 1, other_after = 0;
  guest_thread([&](GuestContext* c) {
    other_before = static_cast<uint64_t>(call(c, libc_pthread_getspecific, key));
    call(c, libc_pthread_setspecific, key, 0x6666);
    other_after = static_cast<uint64_t>(call(c, libc_pthread_getspecific, key));
  }).join();
  EXPECT_EQ(other_before, 0u);
  EXPECT_EQ(other_after, 0x6666u);
  EXPECT_EQ(call(ctx_, libc_pthread_getspecific, key), 0x5555);
  EXPECT_EQ(call(ctx_, libc_pthread_key_delete, key), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_key_delete, key), 22);
  EXPECT_EQ(call(ctx_, libc_pthread_setspecific, key, 1), 22);
  // getspecific has no way to report an error, so a deleted key reads as null even though this
  // thread had stored 0x5555.
  EXPECT_EQ(call(ctx_, libc_pthread_getspecific, key), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_setspecific, 0x7fffffff, 1), 22) << "made-up key";
}

// ---- The table ---------------------------------------------------------------------------------

// n addresses in `mem` that share one start index.
std::vector<uint64_t> colliding(const GuestBlock& mem, size_t words, size_t n) {
  std::vector<std::vector<uint64_t>> by_home(kGuestSyncTableSize);
  for (size_t i = 0; i < words; ++i) {
    auto& v = by_home[guest_sync_home(mem.at(i))];
    v.push_back(mem.at(i));
    if (v.size() == n) return v;
  }
  return {};
}

TEST_F(PthreadShimTest, CollidingAddressesKeepTheirOwnObjectsAcrossRemovals) {
  // 262,144 candidate addresses, to make four with the same start index easy to find. Only those
  // picked get a table entry.
  constexpr size_t kWords = 1 << 18;
  GuestBlock mem(kWords);
  std::vector<uint64_t> a = colliding(mem, kWords, 4);
  ASSERT_EQ(a.size(), 4u);
  int live = guest_sync_live_count();
  // Locked, not just initialised, so that each entry carries an owner which must survive when
  // removals rearrange the run.
  for (uint64_t addr : a) ASSERT_EQ(call(ctx_, libc_pthread_mutex_lock, addr), 0);
  EXPECT_EQ(guest_sync_live_count(), live + 4);
  // Each is its own object: another thread finds a[1] held by us and a new one free.
  int64_t rc_other = -1;
  guest_thread([&](GuestContext* c) { rc_other = call(c, libc_pthread_mutex_unlock, a[1]); }).join();
  EXPECT_EQ(rc_other, 1);
  // Free the first of the run: the later ones must still be found, as the same objects.
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, a[0]), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_destroy, a[0]), 0);
  // -1 means no entry; the kinds are 0 for a mutex, 1 for a condition variable and 2 for a
  // read-write lock.
  EXPECT_EQ(guest_sync_kind_at(a[0]), -1);
  EXPECT_TRUE(guest_sync_table_consistent());
  for (size_t i = 1; i < a.size(); ++i) {
    EXPECT_EQ(guest_sync_kind_at(a[i]), 0);
    // Succeeds only if the lookup finds the entry still owned by this thread. An entry lost behind
    // the gap would be made anew, unowned, and return 1.
    EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, a[i]), 0) << "held object " << i << " lost";
  }
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_destroy, a[2]), 0);  // from the middle
  EXPECT_TRUE(guest_sync_table_consistent());
  EXPECT_EQ(guest_sync_kind_at(a[3]), 0);
  call(ctx_, libc_pthread_mutex_destroy, a[1]);
  call(ctx_, libc_pthread_mutex_destroy, a[3]);
  EXPECT_EQ(guest_sync_live_count(), live);
  EXPECT_TRUE(guest_sync_table_consistent());
}

TEST_F(PthreadShimTest, RemovalLeavesAnEntryAtItsOwnStartInPlace) {
  // A at its start index h, B at its start h + 1, C displaced from h to h + 2.
  constexpr size_t kWords = 1 << 18;
  GuestBlock mem(kWords);
  std::vector<uint64_t> pair = colliding(mem, kWords, 2);
  ASSERT_EQ(pair.size(), 2u);
  uint32_t h = guest_sync_home(pair[0]);
  uint64_t b = 0;
  // Looks for an address whose start index directly follows h. The mask wraps the last index round
  // to 0.
  for (size_t i = 0; i < kWords && b == 0; ++i)
    if (guest_sync_home(mem.at(i)) == ((h + 1) & (kGuestSyncTableSize - 1))) b = mem.at(i);
  ASSERT_NE(b, 0u);
  ASSERT_EQ(guest_sync_kind_at(pair[0]), -1);
  // The order builds the layout: A takes h, B takes h + 1, and only then does C find both
  // occupied. With C placed before B, C would sit at h + 1 and B would be the displaced one. Three
  // different kinds let the checks below tell the entries apart.
  call(ctx_, libc_pthread_mutex_init, pair[0], 0);
  call(ctx_, libc_pthread_cond_init, b, 0);
  call(ctx_, libc_pthread_rwlock_init, pair[1], 0);
  // Leaves a gap at h. C may be moved back towards it, but B must not, since a search for B starts
  // at h + 1 and would miss it.
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_destroy, pair[0]), 0);
  EXPECT_EQ(guest_sync_kind_at(b), 1) << "moved away from its own start";
  EXPECT_EQ(guest_sync_kind_at(pair[1]), 2) << "the displaced entry is still found";
  EXPECT_TRUE(guest_sync_table_consistent());
  call(ctx_, libc_pthread_cond_destroy, b);
  call(ctx_, libc_pthread_rwlock_destroy, pair[1]);
  EXPECT_TRUE(guest_sync_table_consistent());
}

TEST_F(PthreadShimTest, ReuseAsAnotherKindMakesANewObjectAndLogsOnce) {
  GuestBlock mem(2);
  uint64_t addr = mem.at(0), m2 = mem.at(1);
  call(ctx_, libc_pthread_mutex_lock, addr);
  call(ctx_, libc_pthread_mutex_unlock, addr);
  // Mismatches are counted for the whole process, so the test compares against this value and not
  // against zero.
  uint64_t before = guest_sync_kind_mismatches();
  testing::internal::CaptureStderr();
  // The memory is now a condition variable: broadcast must not touch a mutex.
  EXPECT_EQ(call(ctx_, libc_pthread_cond_broadcast, addr), 0);
  EXPECT_EQ(guest_sync_kind_at(addr), 1);
  call(ctx_, libc_pthread_mutex_lock, m2);
  int64_t ts[2] = {0, 0};
  EXPECT_EQ(call(ctx_, libc_pthread_cond_timedwait, addr, m2, guest_addr(ts)), 110);
  call(ctx_, libc_pthread_mutex_unlock, m2);
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_wrlock, addr), 0) << "and later a read-write lock";
  EXPECT_EQ(guest_sync_kind_at(addr), 2);
  EXPECT_EQ(call(ctx_, libc_pthread_rwlock_unlock, addr), 0);
  std::string log = testing::internal::GetCapturedStderr();
  // Two changes of kind: mutex to condition variable, then condition variable to read-write lock.
  // The timed wait finds the kind already right and adds nothing.
  EXPECT_EQ(guest_sync_kind_mismatches(), before + 2);
  size_t lines = 0;
  for (size_t p = log.find("[thread] guest sync object"); p != std::string::npos;
       p = log.find("[thread] guest sync object", p + 1))
    ++lines;
  EXPECT_LE(lines, 1u) << log;
  // The message is written once per process. If an earlier test has already caused a mismatch, no
  // line appears here, so exactly one is required only when the count began at 0.
  if (before == 0) {
    EXPECT_EQ(lines, 1u) << log;
  }
  EXPECT_TRUE(guest_sync_table_consistent());
  call(ctx_, libc_pthread_rwlock_destroy, addr);
  call(ctx_, libc_pthread_mutex_destroy, m2);
}

TEST_F(PthreadShimTest, InitGivesAFreshObjectAndDestroyWaitsForUsers) {
  GuestBlock mem(2);
  uint64_t m = mem.at(0), cv = mem.at(1);
  int live = guest_sync_live_count();
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_init, m, 0), 0);
  EXPECT_EQ(guest_sync_kind_at(m), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_cond_init, cv, 0), 0);
  // A waiter keeps the condition variable busy.
  std::atomic<bool> waiting{false};
  std::thread waiter = guest_thread([&](GuestContext* c) {
    call(c, libc_pthread_mutex_lock, m);
    waiting = true;
    while (mem.words_[1] == 0) call(c, libc_pthread_cond_wait, cv, m);
    call(c, libc_pthread_mutex_unlock, m);
  });
  ASSERT_TRUE(eventually(waiting));
  call(ctx_, libc_pthread_mutex_lock, m);
  // Holding the mutex after waiting was set means the waiter is inside its wait, so the condition
  // variable is in use and must not be destroyed.
  EXPECT_EQ(call(ctx_, libc_pthread_cond_destroy, cv), 16);
  mem.words_[1] = 1;
  call(ctx_, libc_pthread_cond_broadcast, cv);
  call(ctx_, libc_pthread_mutex_unlock, m);
  waiter.join();
  // Done after the join and not right after the broadcast: a woken thread still uses the condition
  // variable until its wait has returned.
  EXPECT_EQ(call(ctx_, libc_pthread_cond_destroy, cv), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_destroy, m), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_destroy, m), 0) << "destroying what has no entry";
  EXPECT_EQ(guest_sync_live_count(), live);
}

TEST_F(PthreadShimTest, ATableFullOfLiveObjectsTakesNewOnesOnlyAfterADestroy) {
  guest_sync_release_idle();
  // Read after the idle entries are released, so the loop below fills exactly the remaining
  // places: with 3 live entries it creates kGuestSyncTableSize - 3.
  int live = guest_sync_live_count();
  GuestBlock mem(kGuestSyncTableSize + 1);
  for (int i = 0; i < kGuestSyncTableSize - live; ++i)
    ASSERT_EQ(call(ctx_, libc_pthread_mutex_init, mem.at(i), 0), 0) << i;
  EXPECT_EQ(guest_sync_live_count(), kGuestSyncTableSize);
  uint64_t extra = mem.at(kGuestSyncTableSize);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_init, extra, 0), 11) << "init reports the full table";
  // The lock has to create an entry and finds no room, which ends the process instead of returning
  // a code. gtest runs the statement in a child process, so the table of this one is unchanged.
  EXPECT_DEATH(call(ctx_, libc_pthread_mutex_lock, extra), "pthread object table full");
  // One freed place is enough for the address that was just refused.
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_destroy, mem.at(5)), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_lock, extra), 0);
  EXPECT_EQ(call(ctx_, libc_pthread_mutex_unlock, extra), 0);
  EXPECT_TRUE(guest_sync_table_consistent());
  // Runs up to and including the extra address. Index 5 and indexes that were never initialised
  // are harmless here, as destroying an address without an entry returns 0.
  for (int i = 0; i <= kGuestSyncTableSize; ++i) call(ctx_, libc_pthread_mutex_destroy, mem.at(i));
  EXPECT_EQ(guest_sync_live_count(), live);
  EXPECT_TRUE(guest_sync_table_consistent());
}

// ---- Under load ------------------------------------------------------------------------------------

struct StressShared {
  GuestBlock* own;  // kPerThread words per thread
  uint64_t counter_mutex;
  uint64_t counter_rwlock;
  // Not atomic on purpose: only counter_mutex protects it, so a mutex that let two threads in
  // could lose increments and spoil the final total.
  int64_t counter;
  // Atomic because threads report failures without holding a lock.
  std::atomic<int> failures;
};
StressShared g_stress;
constexpr int kStressThreads = 12;
constexpr int kPerThread = 256;
constexpr int kRounds = 4000;

// A guest thread: churns objects of every kind on its own addresses and
// counts under a shared mutex and read-write lock.
void stress_thread(GuestContext* ctx, uint64_t) {
  // Read first, because the call() invocations below overwrite x0.
  uint64_t index = ctx->x[0];
  // Gives each thread its own sequence that repeats from run to run; the + 1 keeps thread 0 from
  // starting at zero.
  uint64_t seed = index * 2654435761u + 1;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the upper 31 bits, since the low bits of a generator of this form repeat after short
    // periods. The unsigned multiplication wraps by design.
    return static_cast<uint32_t>(seed >> 33);
  };
  auto expect = [&](bool ok) {
    if (!ok) ++g_stress.failures;
  };
  for (int round = 0; round < kRounds; ++round) {
    // Thread 2, for example, picks from words 512 to 767. No other thread uses that range, so
    // results there are predictable even though the table is shared.
    uint64_t a = g_stress.own->at(index * kPerThread + next() % kPerThread);
    switch (next() % 6) {
      case 0:
        expect(call(ctx, libc_pthread_mutex_lock, a) == 0);
        expect(call(ctx, libc_pthread_mutex_lock, a) == 0);
        expect(call(ctx, libc_pthread_mutex_unlock, a) == 0);
        expect(call(ctx, libc_pthread_mutex_unlock, a) == 0);
        break;
      case 1:
        // Must succeed whatever an earlier round left at this address, or if nothing is there,
        // because no round ends with one of its objects held.
        expect(call(ctx, libc_pthread_mutex_destroy, a) == 0);
        break;
      case 2:
        call(ctx, libc_pthread_cond_broadcast, a);
        break;
      case 3:
        expect(call(ctx, libc_pthread_cond_destroy, a) == 0);
        break;
      case 4:
        expect(call(ctx, libc_pthread_rwlock_rdlock, a) == 0);
        expect(call(ctx, libc_pthread_rwlock_unlock, a) == 0);
        if (next() % 2) expect(call(ctx, libc_pthread_rwlock_destroy, a) == 0);
        break;
      case 5:
        expect(call(ctx, libc_pthread_mutex_init, a, 0) == 0);
        break;
    }
    expect(call(ctx, libc_pthread_mutex_lock, g_stress.counter_mutex) == 0);
    ++g_stress.counter;
    expect(call(ctx, libc_pthread_mutex_unlock, g_stress.counter_mutex) == 0);
    // True in 250 of the 4000 rounds, starting with round 0, so the shared read-write lock is
    // created early by whichever thread comes first.
    if (round % 16 == 0) {
      expect(call(ctx, libc_pthread_rwlock_wrlock, g_stress.counter_rwlock) == 0);
      expect(call(ctx, libc_pthread_rwlock_unlock, g_stress.counter_rwlock) == 0);
    }
  }
  // Leave nothing of its own behind.
  for (int i = 0; i < kPerThread; ++i) {
    uint64_t a = g_stress.own->at(index * kPerThread + i);
    // The kind last left at an address is not recorded, so the destroy calls for the three kinds
    // are made in turn.
    call(ctx, libc_pthread_mutex_destroy, a);
    call(ctx, libc_pthread_cond_destroy, a);
    call(ctx, libc_pthread_rwlock_destroy, a);
  }
  // x0 holds the result of the last call by now, so the index is put back for pthread_join to
  // deliver.
  ctx->x[0] = index;
}

TEST_F(PthreadShimTest, ManyGuestThreadsChurningObjectsLeaveAConsistentTable) {
  GuestBlock own(kStressThreads * kPerThread), shared(2);
  int live = guest_sync_live_count();
  // The shared fields are filled in before the first thread is created, since the threads read
  // them without a lock.
  g_stress.own = &own;
  g_stress.counter_mutex = shared.at(0);
  g_stress.counter_rwlock = shared.at(1);
  g_stress.counter = 0;
  g_stress.failures = 0;
  uint64_t routine = guest_thunk_for(stress_thread, "stress_thread");
  uint64_t handles[kStressThreads];
  testing::internal::CaptureStderr();
  for (int i = 0; i < kStressThreads; ++i)
    ASSERT_EQ(call(ctx_, libc_pthread_create, guest_addr(&handles[i]), 0, routine, i), 0);
  for (int i = 0; i < kStressThreads; ++i) {
    // Outside the thread indexes 0 to 11, so a join that stores nothing is noticed.
    uint64_t result = 99;
    EXPECT_EQ(call(ctx_, libc_pthread_join, handles[i], guest_addr(&result)), 0);
    EXPECT_EQ(result, static_cast<uint64_t>(i));
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_stress.failures.load(), 0);
  // 12 threads times 4000 rounds, 48,000 in total.
  EXPECT_EQ(g_stress.counter, int64_t{kStressThreads} * kRounds);
  EXPECT_TRUE(guest_sync_table_consistent());
  EXPECT_EQ(guest_sync_live_count(), live + 2) << "only the two shared objects are left";
  for (int i = 0; i < kStressThreads * kPerThread; ++i) EXPECT_EQ(guest_sync_kind_at(own.at(i)), -1);
  call(ctx_, libc_pthread_mutex_destroy, shared.at(0));
  call(ctx_, libc_pthread_rwlock_destroy, shared.at(1));
  EXPECT_EQ(guest_sync_live_count(), live);
}

}  // namespace

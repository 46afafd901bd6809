#include "engine113/threads113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/libc113.h"
#include "engine113/testdata/guest_blocks.h"
#include "engine113/testdata/libc_fixture.h"
#include "runtime/host_layer.h"

namespace {

using ::testing::HasSubstr;

constexpr uint32_t kBxLr = 0xE12FFF1E;

class GuestThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture (arm-linux-gnueabi-gcc, qemu-arm)";
    img_ = &libc_fixture::image();
    ctx_ = guest_fixture::context();
  }
  void TearDown() override {
    lockstep_fixed_clock_set(false);
    blocks_.free_all();
  }
  uint32_t block(uint32_t size) { return blocks_.block(size); }
  template <class T>
  T load(uint32_t at) {
    return guest_load_113<T>(at, "test");
  }
  uint32_t call(const char* import, std::initializer_list<uint32_t> args) {
    return static_cast<uint32_t>(libc_fixture::call(ctx_, import, args));
  }
  // pthread_create from guest code; the new thread's id, 0 when it failed.
  uint32_t spawn(const std::string& start, uint32_t argument, uint32_t* result = nullptr) {
    return spawn_at(img_->fn(start), argument, result);
  }
  uint32_t spawn_at(uint32_t start, uint32_t argument, uint32_t* result = nullptr) {
    const uint32_t id = block(4);
    const auto r = static_cast<uint32_t>(guest_call_113(ctx_, img_->fn("arm_spawn"), {start, argument, id}));
    if (result != nullptr) *result = r;
    return r == 0 ? load<uint32_t>(id) : 0;
  }
  // A worker record (libc_snippets.h) with its rounds, loop steps and mutex.
  uint32_t worker_at(uint32_t rounds, uint32_t work, uint32_t block_on = 0) {
    const uint32_t w = block(sizeof(worker));
    guest_store_113<uint32_t>(w + offsetof(worker, rounds), rounds, "test");
    guest_store_113<uint32_t>(w + offsetof(worker, work), work, "test");
    guest_store_113<uint32_t>(w + offsetof(worker, block_on), block_on, "test");
    return w;
  }
  // Worker w (whose block_on is m) started with guest mutex m held by the
  // main thread; its id.
  uint32_t spawn_blocked(uint32_t m, uint32_t w) {
    EXPECT_EQ(call("pthread_mutex_lock", {m}), 0u);
    return spawn("thumb_thr_work", w);
  }
  // pthread_join from guest code: its result, and the thread's in *value.
  uint32_t join(uint32_t id, uint32_t* value = nullptr) {
    const uint32_t cell = block(4);
    guest_store_113<uint32_t>(cell, 0xFFFFFFFF, "test");
    const auto r = static_cast<uint32_t>(guest_call_113(ctx_, img_->fn("thumb_join"), {id, cell}));
    if (value != nullptr) *value = load<uint32_t>(cell);
    return r;
  }
  // The fixed clock's time of a frame, in nanoseconds.
  static uint64_t frame_ns(uint64_t frame) { return frame * 1000000000ull / 60 + 1000000000000ull; }
  static uint64_t ns(const guest_timespec& t) { return uint64_t{t.sec} * 1000000000 + t.nsec; }

  const guest_fixture::Image* img_ = nullptr;
  GuestContext113* ctx_ = nullptr;
  GuestBlocks113 blocks_;
};

// Two guest threads add 100,000 times each under one guest mutex: none of
// the additions is lost.
TEST_F(GuestThreads, AddersUnderOneMutexCountExactly) {
  for (const char* set : {"arm_", "thumb_"}) {
    SCOPED_TRACE(set);
    const uint32_t a = block(sizeof(adders));
    guest_store_113<uint32_t>(a + offsetof(adders, rounds), 100000, "test");
    const uint32_t threads = guest_thread_count();
    const auto result = static_cast<uint32_t>(guest_call_113(ctx_, img_->fn(std::string(set) + "run_adders"), {a}));
    EXPECT_EQ(result, 200000u);  // the high bit marks a wrong thread result
    EXPECT_EQ(guest_thread_count(), threads + 2);
    EXPECT_EQ(guest_mutex_for(a + offsetof(adders, mutex)), guest_mutex_for(a + offsetof(adders, mutex)));
  }
}

// Ids run from 1 in creation order; the create line names the start
// routine's image offset and the argument; a thread is joined once, and
// ids 0, 33 and past the threads made are unknown (3).
TEST_F(GuestThreads, CreateAndJoin) {
  const uint32_t before = guest_thread_count();
  const uint32_t idle = block(sizeof(worker));  // no rounds: ends at once
  setenv("TRX_LOG_LOADER", "1", 1);
  ::testing::internal::CaptureStderr();
  uint32_t r = 99;
  const uint32_t id = spawn("thumb_thr_work", idle, &r);
  const std::string log = ::testing::internal::GetCapturedStderr();
  unsetenv("TRX_LOG_LOADER");
  ASSERT_EQ(r, 0u);
  EXPECT_EQ(id, before + 1);
  EXPECT_EQ(guest_thread_count(), before + 1);
  char line[96];
  std::snprintf(line, sizeof line, "[thread] pthread_create start %#x arg %#x\n",
                img_->fn("thumb_thr_work") - kGuestLibraryBase, idle);
  EXPECT_EQ(log, line);

  uint32_t value = 0;
  EXPECT_EQ(join(id, &value), 0u);
  EXPECT_EQ(value, 0u);     // the start routine's result: the rounds it did
  EXPECT_EQ(join(id), 3u);  // already joined
  const uint32_t cell = block(4);
  guest_store_113<uint32_t>(cell, 0xFFFFFFFF, "test");
  EXPECT_EQ(call("pthread_join", {0, cell}), 3u);
  EXPECT_EQ(load<uint32_t>(cell), 0xFFFFFFFFu);  // nothing stored for an unknown id
  EXPECT_EQ(join(33), 3u);
  if (guest_thread_count() < kGuestThreads113) {
    EXPECT_EQ(join(guest_thread_count() + 1), 3u);
  }

  // A result word of a thread that ran some rounds; without the switch its
  // start is not logged.
  const uint32_t w = block(sizeof(worker));
  guest_store_113<uint32_t>(w + offsetof(worker, rounds), 3, "test");
  ::testing::internal::CaptureStderr();
  const uint32_t worker_id = spawn("arm_thr_work", w);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(worker_id, 0u);
  EXPECT_EQ(join(worker_id, &value), 0u);
  EXPECT_EQ(value, 3u);
}

// Keys 1 to 63, lowest free first, then 11; values per thread; keys past 63
// hold nothing.
TEST_F(GuestThreads, ThreadKeys) {
  const uint32_t cell = block(4);
  std::vector<uint32_t> keys;
  for (;;) {
    guest_store_113<uint32_t>(cell, 0xAAAAAAAA, "test");
    const uint32_t r = call("pthread_key_create", {cell, 0x10001234});
    if (r != 0) {
      EXPECT_EQ(r, 11u);
      EXPECT_EQ(load<uint32_t>(cell), 0xAAAAAAAAu);
      break;
    }
    keys.push_back(load<uint32_t>(cell));
    ASSERT_LE(keys.size(), 63u);
  }
  std::vector<uint32_t> expected;
  for (uint32_t k = 1; k <= 63; ++k) expected.push_back(k);
  EXPECT_EQ(keys, expected);

  EXPECT_EQ(call("pthread_key_delete", {17}), 0u);
  EXPECT_EQ(call("pthread_key_create", {cell, 0}), 0u);
  EXPECT_EQ(load<uint32_t>(cell), 17u);

  EXPECT_EQ(call("pthread_getspecific", {5}), 0u);
  EXPECT_EQ(call("pthread_setspecific", {5, 0x1234}), 0u);
  EXPECT_EQ(call("pthread_setspecific", {63, 0x5678}), 0u);
  EXPECT_EQ(call("pthread_getspecific", {5}), 0x1234u);
  EXPECT_EQ(call("pthread_getspecific", {63}), 0x5678u);
  EXPECT_EQ(call("pthread_setspecific", {64, 0x9999}), 0u);
  EXPECT_EQ(call("pthread_getspecific", {64}), 0u);
  EXPECT_EQ(call("pthread_getspecific", {0xFFFFFFFF}), 0u);
  EXPECT_EQ(call("pthread_key_delete", {64}), 0u);

  GuestShim113 get = libc_shim_113("pthread_getspecific");
  GuestShim113 set = libc_shim_113("pthread_setspecific");
  uint32_t seen = 1, seen_after = 0;
  std::thread([&] {
    GuestContext113 c{};
    c.r[0] = 5;
    get(&c);
    seen = c.r[0];
    c.r[0] = 5;
    c.r[1] = 0x4321;
    set(&c);
    c.r[0] = 5;
    get(&c);
    seen_after = c.r[0];
  }).join();
  EXPECT_EQ(seen, 0u);  // another thread starts with 0
  EXPECT_EQ(seen_after, 0x4321u);
  EXPECT_EQ(call("pthread_getspecific", {5}), 0x1234u);

  call("pthread_setspecific", {5, 0});
  call("pthread_setspecific", {63, 0});
  for (uint32_t k = 1; k <= 63; ++k) EXPECT_EQ(call("pthread_key_delete", {k}), 0u);
}

// Guest mutexes are recursive, found by address; an unlock by a thread that
// does not hold one answers 1 and changes nothing.
TEST_F(GuestThreads, MutexesAreRecursiveAndOwned) {
  const uint32_t m = guest_host_data_alloc(16, 4);  // an address no other test has used as a mutex
  const uint32_t count = guest_mutex_count();
  RecursiveMutex* host = guest_mutex_for(m);
  EXPECT_EQ(guest_mutex_count(), count + 1);
  EXPECT_EQ(guest_mutex_for(m), host);
  EXPECT_EQ(guest_mutex_count(), count + 1);
  EXPECT_NE(guest_mutex_for(m + 4), host);

  EXPECT_EQ(call("pthread_mutex_lock", {m}), 0u);
  EXPECT_EQ(call("pthread_mutex_lock", {m}), 0u);  // the owner again: no block
  GuestShim113 unlock = libc_shim_113("pthread_mutex_unlock");
  auto other_thread = [&](bool try_unlock) {
    uint32_t unlocked = 99;
    int busy = -1;
    std::thread([&] {
      if (try_unlock) {
        GuestContext113 c{};
        c.r[0] = m;
        unlock(&c);
        unlocked = c.r[0];
      }
      busy = host_rmutex_trylock(host);
      if (busy == 0) host_rmutex_unlock(host);
    }).join();
    return std::pair{unlocked, busy};
  };
  EXPECT_EQ(other_thread(true), (std::pair<uint32_t, int>{1u, kHostEBUSY}));
  EXPECT_EQ(call("pthread_mutex_unlock", {m}), 0u);
  EXPECT_EQ(other_thread(false).second, kHostEBUSY);  // still held once
  EXPECT_EQ(call("pthread_mutex_unlock", {m}), 0u);
  EXPECT_EQ(other_thread(false).second, 0);
  EXPECT_EQ(call("pthread_mutex_unlock", {m}), 1u);  // not held at all
}

// ---- Lockstep --------------------------------------------------------------------------------------

class GuestLockstep : public GuestThreads {
 protected:
  void SetUp() override {
    GuestThreads::SetUp();
    if (IsSkipped()) return;
    lockstep_fixed_clock_set(true);
  }
};

// Under the fixed clock a thread made in frame 10 first runs in frame 11;
// usleep (0), (1) and (16,667) wake in the next frame, (16,668) two later.
TEST_F(GuestLockstep, ThreadsRunInTheirFrames) {
  while (guest_frame_counter_113() < 10) lockstep_frame_advance();  // frame 10 in a process of its own
  const uint64_t made = guest_frame_counter_113();
  const uint32_t s = block(sizeof(sleeper));
  const uint32_t steps[] = {0, 1, 16667, 16668};
  guest_store_113<uint32_t>(s + offsetof(sleeper, steps), 4, "test");
  std::memcpy(guest_memory_base() + s + offsetof(sleeper, microseconds), steps, sizeof steps);
  const uint32_t id = spawn("thumb_thr_sleep", s);
  ASSERT_NE(id, 0u);

  auto time = [&](int i) { return ns(load<guest_timespec>(s + offsetof(sleeper, times) + 8 * i)); };
  host_usleep(50000);
  EXPECT_EQ(time(0), 0u);  // not before the next tick
  const uint64_t expected[] = {made + 1, made + 2, made + 3, made + 4, made + 6};
  for (uint64_t frame = made + 1; frame <= made + 6; ++frame) {
    lockstep_frame_tick();
    EXPECT_EQ(guest_frame_counter_113(), frame);
    for (int i = 0; i < 5; ++i) {
      // The tick returned with the thread asleep: what it noted so far is
      // exactly what its frames up to this one give.
      if (expected[i] <= frame) {
        EXPECT_EQ(time(i), frame_ns(expected[i])) << "step " << i << " at frame " << frame;
      } else {
        EXPECT_EQ(time(i), 0u) << "step " << i << " at frame " << frame;
      }
    }
  }
  EXPECT_EQ(load<uint32_t>(s + offsetof(sleeper, done)), 1u);
  EXPECT_EQ(join(id), 0u);
}

// The tick returns only once the threads it released sleep again: each
// tick sees the worker's round done.
TEST_F(GuestLockstep, TickWaitsForTheReleasedThreads) {
  const uint32_t w = block(sizeof(worker));
  guest_store_113<uint32_t>(w + offsetof(worker, rounds), 4, "test");
  guest_store_113<uint32_t>(w + offsetof(worker, work), 10000000, "test");
  const uint32_t id = spawn("arm_thr_work", w);
  ASSERT_NE(id, 0u);
  for (uint32_t tick = 1; tick <= 4; ++tick) {
    lockstep_frame_tick();
    EXPECT_EQ(load<uint32_t>(w + offsetof(worker, round)), tick);
  }
  lockstep_frame_tick();  // the worker leaves its loop and ends
  uint32_t value = 0;
  EXPECT_EQ(join(id, &value), 0u);
  EXPECT_EQ(value, 4u);
}

// A released thread that neither sleeps nor ends (here it waits for a guest
// mutex the main thread holds) is waited for 2 s, logged once, and no longer
// waited for until it sleeps again.
TEST_F(GuestLockstep, BoundedWaitForAThreadThatDoesNotSleep) {
  const uint32_t m = block(8);
  const uint32_t w = worker_at(2, 10, m);
  const uint32_t id = spawn_blocked(m, w);
  ASSERT_NE(id, 0u);

  ::testing::internal::CaptureStderr();
  const uint64_t start = host_monotonic_ns();
  lockstep_frame_tick();
  const uint64_t first = host_monotonic_ns() - start;
  const uint64_t frame = guest_frame_counter_113();
  lockstep_frame_tick();
  const uint64_t second = host_monotonic_ns() - start - first;
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_GE(first, 1900000000u);
  EXPECT_LT(first, 10000000000u);
  EXPECT_LT(second, 500000000u);
  const std::string line = "[thread] lockstep: guest thread " + std::to_string(id) +
                           " neither sleeps nor ends after 2 s (frame " + std::to_string(frame) +
                           "); frames go on without waiting for it\n";
  EXPECT_EQ(log, line);
  EXPECT_EQ(load<uint32_t>(w + offsetof(worker, round)), 0u);

  // Let go: it does its rounds, sleeping between them, and ends; it is not
  // logged again.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call("pthread_mutex_unlock", {m}), 0u);
  for (int i = 0; i < 5000 && load<uint32_t>(w + offsetof(worker, round)) < 2; ++i) {
    lockstep_frame_tick();
    host_usleep(1000);
  }
  EXPECT_EQ(load<uint32_t>(w + offsetof(worker, round)), 2u);
  lockstep_frame_tick();
  uint32_t value = 0;
  EXPECT_EQ(join(id, &value), 0u);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// ---- The end of a run --------------------------------------------------------------------------------

constexpr int64_t kStopWaitNs = 2000000000;

// Threads that would run for ever stop and are joined: one between short
// rounds (at a stub return), one inside a loop of seconds without a stub (at
// a block boundary). Each was joined by the stop (a guest join answers 3)
// and runs no more.
TEST_F(GuestThreads, StopEndsAndJoinsThreadsThatRunOn) {
  struct Case {
    const char* name;
    const char* start;
    uint32_t work;
    uint32_t rounds_first;  // rounds the thread finishes before the stop
  };
  const Case cases[] = {
      {"sleeping between rounds", "thumb_thr_work", 10, 3},
      {"inside a long loop", "arm_thr_work", 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t w = worker_at(0xFFFFFFFF, c.work);
    const uint32_t id = spawn(c.start, w);
    ASSERT_NE(id, 0u);
    for (int i = 0; i < 5000 && load<uint32_t>(w + offsetof(worker, round)) < c.rounds_first; ++i) host_usleep(1000);
    ASSERT_GE(load<uint32_t>(w + offsetof(worker, round)), c.rounds_first);
    host_usleep(50000);  // well inside its work

    ::testing::internal::CaptureStderr();
    const uint64_t start = host_monotonic_ns();
    EXPECT_EQ(guest_threads_stop_113(kStopWaitNs), 0u);
    const uint64_t took = host_monotonic_ns() - start;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_LT(took, 1000000000u);
    EXPECT_EQ(join(id), 3u);
    const uint32_t round = load<uint32_t>(w + offsetof(worker, round));
    if (c.rounds_first == 0) {
      EXPECT_EQ(round, 0u);
    }
    host_usleep(50000);
    EXPECT_EQ(load<uint32_t>(w + offsetof(worker, round)), round);
  }
}

// A thread blocked on the host (a guest mutex the main thread holds) does
// not stop: it is logged and left running, and a later stop joins it once
// it has left the wait.
TEST_F(GuestThreads, StopLeavesABlockedThreadAndJoinsItLater) {
  const uint32_t m = block(8);
  const uint32_t w = worker_at(0xFFFFFFFF, 10, m);
  const uint32_t lock = libc_fixture::stub("pthread_mutex_lock");
  const uint32_t locks = jit_stub_calls(lock) + 2;  // the main thread's and the worker's
  const uint32_t id = spawn_blocked(m, w);
  ASSERT_NE(id, 0u);
  // Once its lock call has begun, it waits whatever the timing.
  for (int i = 0; i < 5000 && jit_stub_calls(lock) < locks; ++i) host_usleep(1000);
  ASSERT_GE(jit_stub_calls(lock), locks);

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(guest_threads_stop_113(200000000), 1u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[thread] guest thread " + std::to_string(id) + " did not stop in time; left running\n");

  EXPECT_EQ(call("pthread_mutex_unlock", {m}), 0u);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(guest_threads_stop_113(kStopWaitNs), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(join(id), 3u);
  EXPECT_EQ(load<uint32_t>(w + offsetof(worker, round)), 0u);  // it ran none of its rounds
}

// Under the fixed clock a thread waiting for its frame is let out of the
// wait by the stop, and runs no guest code.
TEST_F(GuestLockstep, StopEndsAThreadWaitingForItsFrame) {
  const uint32_t w = worker_at(0xFFFFFFFF, 10);
  const uint32_t id = spawn("arm_thr_work", w);
  ASSERT_NE(id, 0u);
  lockstep_frame_tick();  // one round, then asleep until the next tick
  EXPECT_EQ(load<uint32_t>(w + offsetof(worker, round)), 1u);
  EXPECT_EQ(guest_threads_stop_113(kStopWaitNs), 0u);
  EXPECT_EQ(join(id), 3u);
  EXPECT_EQ(load<uint32_t>(w + offsetof(worker, round)), 1u);
  lockstep_frame_tick();  // nothing is left to release
  EXPECT_EQ(load<uint32_t>(w + offsetof(worker, round)), 1u);
}

// ---- Limits ---------------------------------------------------------------------------------------

using GuestThreadsDeathTest = GuestThreads;

// 32 threads in a process, ended ones included: the 33rd create is fatal.
TEST_F(GuestThreadsDeathTest, ThirtyThirdThreadIsFatal) {
  const uint32_t returns = guest_fixture::snippet({kBxLr});
  EXPECT_DEATH(
      {
        while (guest_thread_count() < kGuestThreads113) {
          const uint32_t id = spawn_at(returns, 7);
          if (id == 0 || join(id) != 0) std::abort();
        }
        std::fprintf(stderr, "32 made\n");
        spawn_at(returns, 7);
      },
      "32 made\nFATAL: too many guest threads\n");
}

// 256 guest mutex addresses; the 257th is fatal.
TEST_F(GuestThreadsDeathTest, TwoHundredFiftySeventhMutexIsFatal) {
  EXPECT_DEATH(
      {
        uint32_t address = 0x30000000;
        while (guest_mutex_count() < kGuestMutexes113) guest_mutex_for(address += 4);
        std::fprintf(stderr, "256 mutexes\n");
        call("pthread_mutex_lock", {address + 4});
      },
      "256 mutexes\nFATAL: too many guest mutexes\n");
}

// A host thread that cannot start answers 11; its record stays used, and
// under the fixed clock its lockstep slot is given back, so the tick does
// not wait for it.
TEST_F(GuestThreadsDeathTest, FailedStartAnswers11) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers need the address space this test takes away";
#else
  auto without_stack = [&] {
    lockstep_fixed_clock_set(true);
    std::ifstream status("/proc/self/status");
    std::string key;
    uint64_t kb = 0;
    while (status >> key && key != "VmSize:") {
    }
    status >> kb;
    rlimit limit;
    limit.rlim_cur = limit.rlim_max = (kb << 10) + (8u << 20);  // less than a thread's 16 MiB stack
    setrlimit(RLIMIT_AS, &limit);
    const uint32_t before = guest_thread_count();
    uint32_t result = 0;
    const uint32_t id = spawn("arm_thr_work", 0, &result);
    const uint64_t start = host_monotonic_ns();
    lockstep_frame_tick();
    const bool quick = host_monotonic_ns() - start < 1000000000u;
    std::fprintf(stderr, "result %u id %u made %u quick %d\n", result, id, guest_thread_count() - before, quick);
    std::exit(0);
  };
  EXPECT_EXIT(without_stack(), ::testing::ExitedWithCode(0), "result 11 id 0 made 1 quick 1\n$");
#endif
}

}  // namespace

/*
 * Drives the timer functions on real guest threads while a hook records usleep calls instead of
 * sleeping and the clock is fixed, so waits are compared as exact numbers. Start leads the loop to
 * on_timer, which logs the call and moves the clock forward; the loop then works out its wait from
 * that clock and record_sleep logs it. The logs are shared between threads under locks, and the
 * fixture empties them before each test. Tests stop or join the timer before they compare its
 * complete log.
 */
#include "game/engine/platform/timer_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "game/engine/platform/timer_thread.guest.h"
#include "runtime/host_layer.h"
#include "runtime/libc_time.h"
#include "support/engine_fixture.h"

namespace {

// Every usleep the guest makes, with the thread that made it; none sleeps
// (the clock is the edge here), except where a test asks.
struct Sleep {
  uint32_t microseconds;
  bool timer_thread;  // made by a thread other than the test's
};
std::mutex g_sleeps_lock;
std::vector<Sleep> g_sleeps;
// Set in SetUp before a timer thread exists, so the hook can compare against it without a lock.
uint64_t g_test_thread = 0;
// Called on the test's thread when Stop polls (usleep 100000 there).
std::atomic<bool> g_release{false};

void record_sleep(uint32_t us) {
  const bool timer = host_thread_id() != g_test_thread;
  {
    std::lock_guard<std::mutex> guard(g_sleeps_lock);
    g_sleeps.push_back({us, timer});
  }
  // 100000 is Stop's poll interval, so a held listener is let go only after Stop has polled at
  // least once.
  if (!timer && us == 100000) g_release.store(true);
}

// Returns a copy made under the lock, because the timer's thread may still be appending.
std::vector<uint32_t> sleeps(bool timer_thread) {
  std::lock_guard<std::mutex> guard(g_sleeps_lock);
  std::vector<uint32_t> out;
  for (const Sleep& s : g_sleeps)
    if (s.timer_thread == timer_thread) out.push_back(s.microseconds);
  return out;
}

// The listener: a KelTimerListener whose slot 0 is a host function. Each
// call records itself and may advance the fixed clock by a number of frames
// (the time the call takes) or wait until the test releases it.
struct ListenerCall {
  uint64_t self, user;
  // Kept only to compare its address with the test's own context.
  GuestContext* ctx;
  uint64_t thread;
};
std::mutex g_calls_lock;
std::vector<ListenerCall> g_calls;
std::atomic<uint64_t> g_frame{0};
std::atomic<uint64_t> g_frames_per_call{0};
std::atomic<bool> g_hold{false};

void on_timer(GuestContext* ctx, uint64_t) {
  {
    std::lock_guard<std::mutex> guard(g_calls_lock);
    g_calls.push_back({ctx->x[0], ctx->x[1], ctx, host_thread_id()});
  }
  // fetch_add returns the frame before the addition, so the step is added again: from frame 4 with
  // 2 frames a call, the clock is set to 6.
  libc_fixed_clock_set_frame(g_frame.fetch_add(g_frames_per_call.load()) + g_frames_per_call.load());
  while (g_hold.load() && !g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ctx->x[0] = 0xdead;  // no result
}

size_t call_count() {
  std::lock_guard<std::mutex> guard(g_calls_lock);
  return g_calls.size();
}

// Polls in real time and gives up after 20 seconds, so a timer that makes no progress fails the
// test instead of hanging it.
bool eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The fixed clock's milliseconds at a frame, as GetCurrentTimeMillis reads them.
int64_t millis_at(uint64_t frame) { return 1700000000000 + static_cast<int64_t>(frame * 1000000000ull / 60 / 1000000); }

class TimerThreadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_test_thread = host_thread_id();
    g_sleeps.clear();
    g_calls.clear();
    g_frame = 0;
    g_frames_per_call = 0;
    g_hold = false;
    g_release = false;
    libc_usleep_hook_set(record_sleep);
    libc_fixed_clock_enable();
    libc_fixed_clock_set_frame(0);
    // Builds the layout the loop dereferences: the listener's first word points to the vtable,
    // whose slot 0 holds the guest address of on_timer.
    vtable_[0] = guest_thunk_for(on_timer, "test KelTimerListener::OnTimer");
    listener_[0] = guest_addr(vtable_);
    call(KelTimerThread_Init, {timer()});
  }
  void TearDown() override {
    // A failed assertion can leave the thread running; it uses timer_ and the hook, so it is
    // joined before either goes away.
    if (timer_.thread != 0) call(KelTimerThread_Stop, {timer()});
    libc_usleep_hook_set(nullptr);
    g_fixed_clock.on.store(0);
    g_fixed_clock.ns.store(0);
    EngineTest::TearDown();
  }
  uint64_t timer() { return guest_addr(&timer_); }
  uint64_t listener() { return guest_addr(listener_); }
  void set_interval(float rate, uint64_t user = 0) {
    call(KelTimerThread_SetInterval, {timer(), listener(), user}, {rate});
  }
  // Loaded atomically because the timer's thread may be storing the flag at the same time.
  bool flag(size_t field) { return timer_field<uint8_t>(timer(), field).load() != 0; }

  KelTimerThread timer_{};
  uint64_t vtable_[1] = {};
  uint64_t listener_[1] = {};
};

TEST_F(TimerThreadTest, InitAndTheSettersFillTheRecord) {
  // Nonzero values first, so that the fields Init clears can be seen to change.
  timer_.listener = 1;
  timer_.user = 2;
  timer_.running = timer_.ended = 1;
  call(KelTimerThread_Init, {timer()});
  EXPECT_EQ(timer_.thread, 0u);
  EXPECT_EQ(timer_.listener, 0u);
  EXPECT_EQ(timer_.user, 0u);
  EXPECT_EQ(timer_.rate, 1.0f);
  EXPECT_EQ(timer_.running, 0);
  EXPECT_EQ(timer_.ended, 0);

  timer_.running = timer_.ended = 1;
  call(KelTimerThread_SetOneShot, {timer(), listener(), 0x1234567890ull});
  EXPECT_EQ(timer_.listener, listener());
  EXPECT_EQ(timer_.user, 0x1234567890ull);
  EXPECT_EQ(timer_.rate, 0.0f);
  EXPECT_FALSE(timer_.periodic);
  EXPECT_EQ(timer_.running + timer_.ended, 0);

  struct Case {
    float rate, kept;
  };
  // Rates below 0.0001, here 0, -1 and minus infinity, are raised to it, which keeps the period
  // 1000 / rate positive and finite.
  const Case cases[] = {{30, 30}, {0.5f, 0.5f}, {0.0001f, 0.0001f}, {0, 0.0001f}, {-1, 0.0001f}, {-INFINITY, 0.0001f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    timer_.running = timer_.ended = 1;
    set_interval(c.rate, 77);
    EXPECT_EQ(timer_.rate, c.kept);
    EXPECT_TRUE(timer_.periodic);
    EXPECT_EQ(timer_.listener, listener());
    EXPECT_EQ(timer_.user, 77u);
    EXPECT_EQ(timer_.running + timer_.ended, 0);
  }
}

TEST_F(TimerThreadTest, AOneShotListenerIsCalledOnceOnAGuestThreadOfItsOwn) {
  call(KelTimerThread_SetOneShot, {timer(), listener(), 0xabcdef});
  ctx_->x[0] = 0;
  EXPECT_EQ(call(KelTimerThread_Start, {timer()}), 1u);
  EXPECT_NE(timer_.thread, 0u);
  // Join clears running, and the loop tests that flag after its start delay, so joining before the
  // first call could leave no call at all.
  ASSERT_TRUE(eventually([] { return call_count() == 1; }));
  call(KelTimerThread_Join, {timer()});
  EXPECT_EQ(timer_.thread, 0u);
  ASSERT_EQ(call_count(), 1u) << "and never again";
  const ListenerCall c = g_calls[0];
  EXPECT_EQ(c.self, listener());
  EXPECT_EQ(c.user, 0xabcdefu);
  EXPECT_NE(c.ctx, ctx()) << "a context of its own";
  EXPECT_NE(c.thread, g_test_thread);
  EXPECT_TRUE(flag(offsetof(KelTimerThread, ended)));
  EXPECT_EQ(sleeps(true), std::vector<uint32_t>{1000}) << "the start delay, and no wait after a one-shot call";
}

// At rate 10 (a 100 ms period) with a listener that takes two frames of the
// fixed clock, each wait is the period less the call's time, as the clock
// measured it (33 or 34 ms).
TEST_F(TimerThreadTest, EachWaitIsThePeriodLessTheListenersTime) {
  g_frames_per_call = 2;
  set_interval(10);
  ASSERT_EQ(call(KelTimerThread_Start, {timer()}), 1u);
  ASSERT_TRUE(eventually([] { return call_count() >= 6; }));
  call(KelTimerThread_Stop, {timer()});
  EXPECT_EQ(timer_.thread, 0u);
  // Read after Stop has joined the thread, so the count is final.
  const size_t calls = call_count();
  std::vector<uint32_t> expected = {1000};
  // The loop tests running only after its wait, so the last call has a wait too. Whole
  // milliseconds at frames 0, 2, 4 and 6 are 0, 33, 66 and 100: the first two calls take 33 ms and
  // wait 67, the third takes 34 and waits 66.
  for (uint64_t k = 0; k < calls; ++k)
    expected.push_back(static_cast<uint32_t>(1000 * (100 - (millis_at(2 * k + 2) - millis_at(2 * k)))));
  EXPECT_EQ(sleeps(true), expected);
  EXPECT_EQ(expected[1], 67000u);
  EXPECT_EQ(expected[3], 66000u);
  // Start already set ended and no setter cleared it since, so Stop goes straight to the join.
  EXPECT_EQ(sleeps(false), std::vector<uint32_t>{}) << "Stop found the loop's end at once";
}

TEST_F(TimerThreadTest, AListenerThatOutlastsThePeriodIsCalledAgainAtOnce) {
  for (uint64_t frames : {6u, 7u, 60u}) {  // 100, 116 or 117, and 1,000 ms at rate 10
    SCOPED_TRACE(frames);
    // The previous round's Stop joined its thread, so the logs can be cleared without their locks.
    g_calls.clear();
    g_sleeps.clear();
    g_frames_per_call = frames;
    set_interval(10);
    ASSERT_EQ(call(KelTimerThread_Start, {timer()}), 1u);
    ASSERT_TRUE(eventually([] { return call_count() >= 5; }));
    call(KelTimerThread_Stop, {timer()});
    // At 6 frames the wait is 100 - 100 = 0, and longer calls make it negative; the loop sleeps
    // only for 1 ms or more, which leaves the start delay alone.
    EXPECT_EQ(sleeps(true), std::vector<uint32_t>{1000});
  }
}

// Rate 0.0001 has a period of 10,000,000 ms: 10^10 microseconds, beyond
// usleep's 32 bits, slept whole in pieces of the most whole milliseconds that
// fit.
TEST_F(TimerThreadTest, AWaitBeyondUsleepsRangeIsSleptWholeInPieces) {
  // SetInterval raises the 0 to the minimum rate of 0.0001.
  set_interval(0);
  ASSERT_EQ(call(KelTimerThread_Start, {timer()}), 1u);
  ASSERT_TRUE(eventually([] { return call_count() >= 2; }));
  call(KelTimerThread_Stop, {timer()});
  const std::vector<uint32_t> waits = sleeps(true);
  // Three pieces follow each call, since a wait is finished whole before running is tested: 2 *
  // 4294967000 + 1410066000 = 10^10. The assertion also keeps the steps of three below within the
  // vector.
  ASSERT_EQ(waits.size(), 1 + 3 * call_count());
  EXPECT_EQ(waits[0], 1000u);
  for (size_t i = 1; i < waits.size(); i += 3)
    EXPECT_EQ(std::vector<uint32_t>(waits.begin() + i, waits.begin() + i + 3),
              (std::vector<uint32_t>{4294967000u, 4294967000u, 1410066000u}));
}

TEST_F(TimerThreadTest, StopJoinsARunningTimerAndNoCallFollows) {
  set_interval(10);
  ASSERT_EQ(call(KelTimerThread_Start, {timer()}), 1u);
  EXPECT_TRUE(flag(offsetof(KelTimerThread, running)));
  ASSERT_TRUE(eventually([] { return call_count() >= 3; }));
  call(KelTimerThread_Stop, {timer()});
  EXPECT_EQ(timer_.thread, 0u);
  EXPECT_FALSE(flag(offsetof(KelTimerThread, running)));
  EXPECT_TRUE(flag(offsetof(KelTimerThread, ended)));
  const size_t calls = call_count();
  // Recorded sleeps take no time, so a loop still alive would add many calls within these 20 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(call_count(), calls);
  call(KelTimerThread_Stop, {timer()});  // again: nothing left to do
  call(KelTimerThread_Join, {timer()});
  EXPECT_EQ(call_count(), calls);
}

TEST_F(TimerThreadTest, StopOnATimerThatWasNeverStartedReturnsAtOnce) {
  call(KelTimerThread_Stop, {timer()});
  // The setter leaves ended at 0, the state in which Stop would poll if it did not check the
  // thread handle first.
  call(KelTimerThread_SetOneShot, {timer(), listener(), 0});  // ended false, no thread
  call(KelTimerThread_Stop, {timer()});
  set_interval(10);
  call(KelTimerThread_Stop, {timer()});
  call(KelTimerThread_Join, {timer()});
  EXPECT_EQ(timer_.thread, 0u);
  EXPECT_EQ(sleeps(false), std::vector<uint32_t>{}) << "no polling";
  EXPECT_EQ(call_count(), 0u);
}

// SetOneShot while the loop runs clears running and ended: the loop ends
// after its current call, and Stop polls every 100 ms until it has.
TEST_F(TimerThreadTest, StopPollsUntilTheLoopEndsAfterASetterClearedEnded) {
  // Set before Start, so that the very first call blocks.
  g_hold = true;
  set_interval(10);
  ASSERT_EQ(call(KelTimerThread_Start, {timer()}), 1u);
  ASSERT_TRUE(eventually([] { return call_count() == 1; }));  // held inside its first call
  // Clears periodic as well, so the loop leaves right after the held call, without a wait.
  call(KelTimerThread_SetOneShot, {timer(), listener(), 0});
  EXPECT_FALSE(flag(offsetof(KelTimerThread, ended)));
  call(KelTimerThread_Stop, {timer()});  // its first poll releases the listener
  EXPECT_EQ(timer_.thread, 0u);
  EXPECT_TRUE(flag(offsetof(KelTimerThread, ended)));
  const std::vector<uint32_t> polls = sleeps(false);
  // The number of polls is not fixed: the hook returns at once, so Stop may poll many times before
  // the loop sets ended.
  ASSERT_FALSE(polls.empty());
  for (uint32_t us : polls) EXPECT_EQ(us, 100000u);
  EXPECT_EQ(call_count(), 1u) << "no call after the one that was running";
}

TEST_F(TimerThreadTest, SleepMilliSecondsSleepsTheWholeTimeInPiecesUsleepTakes) {
  struct Case {
    int32_t ms;
    std::vector<uint32_t> sleeps;
  };
  // 4294967 ms is the longest wait that fits one piece; one more millisecond adds a second piece
  // of 1000. Zero and negative times still make one usleep(0).
  const Case cases[] = {
      {0, {0}},  {5, {5000}}, {2147483, {2147483000u}}, {4294967, {4294967000u}}, {4294968, {4294967000u, 1000u}},
      {-5, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    g_sleeps.clear();
    call(SleepMilliSeconds, {static_cast<uint32_t>(c.ms)});
    EXPECT_EQ(sleeps(false), c.sleeps);
  }
  g_sleeps.clear();
  call(SleepMilliSeconds, {INT32_MAX});
  const std::vector<uint32_t> pieces = sleeps(false);
  uint64_t total = 0;
  for (uint32_t us : pieces) total += us;
  // 500 pieces of 4294967000 and a last one of 147000; the sum needs 64 bits.
  EXPECT_EQ(total, 2147483647000ull);
}

TEST_F(TimerThreadTest, SleepMilliSecondsSleepsForReal) {
  libc_usleep_hook_set(nullptr);
  const auto start = std::chrono::steady_clock::now();
  call(SleepMilliSeconds, {30});
  // Only a lower bound is checked, as a real sleep may run over.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace

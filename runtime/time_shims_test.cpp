/*
 * The tests call the libc time and random shims the way a guest does: arguments go into the
 * context's x registers, the shim runs, and the result comes back in x[0] or in the memory a
 * register pointed to. Expected values come from the host's own libc or clocks, or from tables
 * worked out by hand. The clock switch, the hooks, the clock offset and the random state outlive a
 * single test, so a test that draws numbers first puts the generator into a known state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "runtime/libc_time.h"
#include "runtime/time_shims.guest.h"
#include "support/guest_context.h"

namespace {

// Two 64-bit fields, read back after the shim has written through the guest address of the struct.
struct GuestTimespec {
  int64_t sec;
  int64_t nsec;
};

class TimeShimTest : public ::testing::Test {
 protected:
  // The random state and the clock offset source are not restored here. A test that installs an
  // offset has to remove it itself, or later tests would read shifted clocks.
  void TearDown() override {
    // The fixed clock never goes off in the program; tests restore it by hand.
    g_fixed_clock.on.store(0);
    g_fixed_clock.ns.store(0);
    libc_set_rand_hook(nullptr);
    libc_usleep_hook_set(nullptr);
  }
  GuestTimespec clock(int id) {
    // Starting from -1, which is no valid nanosecond value, shows up a call that reports success
    // without storing a time.
    GuestTimespec ts{-1, -1};
    ctx_->x[0] = static_cast<uint64_t>(id);
    ctx_->x[1] = guest_addr(&ts);
    libc_clock_gettime(ctx_);
    EXPECT_EQ(ctx_->x[0], 0u);
    return ts;
  }
  // The result is the one in x[0]; a caller that passes out can compare the stored copy with it.
  int64_t time_now(int64_t* out = nullptr) {
    ctx_->x[0] = guest_addr(out);
    libc_time(ctx_);
    return static_cast<int64_t>(ctx_->x[0]);
  }
  uint32_t rand_value() {
    // The upper half is filled before the call, so a shim that wrote just the low 32 bits would
    // leave 0xdeadbeef there and fail the shift check below.
    ctx_->x[0] = 0xdeadbeefdeadbeefull;
    libc_rand_shim(ctx_);
    EXPECT_EQ(ctx_->x[0] >> 31, 0u) << "0..2^31-1, sign-extended";
    return static_cast<uint32_t>(ctx_->x[0]);
  }
  void seed(uint32_t s) {
    ctx_->x[0] = s;
    libc_srand_shim(ctx_);
  }
  ScopedGuestContext ctx_;
};

// ---- rand / srand -------------------------------------------------------------------

TEST_F(TimeShimTest, RandMatchesTheHostGlibcForEverySeed) {
  // The seeds include both sides of the sign bit and all ones, where signed and unsigned seed
  // arithmetic could part. 2000 draws go round glibc's 31-word state many times.
  const uint32_t seeds[] = {1, 0, 2, 42, 12345, 0x7fffffff, 0x80000000u, 0xdeadbeefu, 0xffffffffu};
  for (uint32_t s : seeds) {
    seed(s);
    std::srand(s);  // glibc's generator is the oracle
    for (int i = 0; i < 2000; ++i) {
      int expected = std::rand();
      ASSERT_EQ(rand_value(), static_cast<uint32_t>(expected)) << "seed " << s << " draw " << i;
    }
  }
}

// The three numbers are glibc's first draws for seed 1. glibc treats seed 0 as 1, and a program
// that never seeds starts there too.
TEST_F(TimeShimTest, SeedOneZeroAndNoSeedGiveTheSameStart) {
  const uint32_t first[] = {1804289383u, 846930886u, 1681692777u};
  // Earlier tests in the process may have seeded the generator, so the flag is cleared to reach
  // the unseeded path.
  libc_rand_state()->seeded = 0;  // as at process start
  for (uint32_t v : first) EXPECT_EQ(rand_value(), v) << "never seeded";
  for (uint32_t s : {1u, 0u, 1u}) {
    seed(s);
    for (uint32_t v : first) EXPECT_EQ(rand_value(), v) << "seed " << s;
  }
}

uint32_t g_hook_value = 0;
int32_t* g_hook_state = nullptr;
// Returning true makes the value in out the result of the draw; the state pointer is kept so the
// test can compare it.
bool replace_with_hook_value(GuestContext*, uint32_t* out, int32_t* state) {
  g_hook_state = state;
  *out = g_hook_value;
  return true;
}
// Writes 5 and then refuses, so a shim that used the value regardless of the return would give 5
// instead of the generator's number.
bool decline(GuestContext*, uint32_t* out, int32_t*) {
  *out = 5;
  return false;
}

TEST_F(TimeShimTest, CallsAreCountedAndTheHookReplacesResultsWhileTheStateAdvances) {
  seed(1);
  // The counter runs on for the whole process, so only its growth from here is compared.
  uint64_t calls = libc_rand_calls();
  g_hook_value = 777;
  libc_set_rand_hook(replace_with_hook_value);
  EXPECT_EQ(rand_value(), 777u);
  // The hook is given the live state array, not a copy of it.
  EXPECT_EQ(g_hook_state, libc_rand_state()->r);
  libc_set_rand_hook(decline);
  // The replaced draw had already used up 1804289383, the first number of seed 1, so this is the
  // second.
  EXPECT_EQ(rand_value(), 846930886u) << "a declining hook leaves the result; the state moved on";
  libc_set_rand_hook(nullptr);
  EXPECT_EQ(rand_value(), 1681692777u);
  EXPECT_EQ(libc_rand_calls(), calls + 3);
  seed(1);
  EXPECT_EQ(libc_rand_calls(), calls + 3) << "srand is not a draw";
}

// Which thread gets which number depends on scheduling, so both lists are sorted before
// comparison. Two threads reading the same state would produce a duplicate and lose another value,
// which the sorted lists reveal.
TEST_F(TimeShimTest, DrawsFromSeveralThreadsShareOneSequenceWithoutLoss) {
  seed(1);
  uint64_t calls = libc_rand_calls();
  constexpr int kThreads = 4, kDraws = 5000;
  std::vector<uint32_t> drawn[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread needs its own registers, since the result is returned in x[0]; only the random
      // state is shared. Each thread also appends to its own vector, so the test needs no lock.
      ScopedGuestContext c;
      for (int i = 0; i < kDraws; ++i) {
        libc_rand_shim(c);
        drawn[t].push_back(static_cast<uint32_t>(c->x[0]));
      }
    });
  for (auto& t : threads) t.join();
  std::vector<uint32_t> all, expected;
  for (auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
  std::srand(1);
  for (int i = 0; i < kThreads * kDraws; ++i) expected.push_back(static_cast<uint32_t>(std::rand()));
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected) << "every value of the sequence exactly once";
  EXPECT_EQ(libc_rand_calls(), calls + kThreads * kDraws);
}

// ---- The fixed clock ---------------------------------------------------------------------

TEST_F(TimeShimTest, FixedClockGivesTheExpectedTimesAtFrames) {
  libc_fixed_clock_enable();
  EXPECT_TRUE(libc_fixed_clock_on());
  struct Case {
    uint64_t frame;
    int64_t time;
    GuestTimespec wall, mono;
  };
  // Wall time starts at 1700000000 s and monotonic time at 1000 s. Fractions are cut, not rounded:
  // frame 59 is 59 x 1000000000 / 60 = 983333333 ns. Frame 216000 is 3600 s, giving 4600 on the
  // monotonic clock.
  const Case cases[] = {
      {0, 1700000000, {1700000000, 0}, {1000, 0}},
      {1, 1700000000, {1700000000, 16666666}, {1000, 16666666}},
      {59, 1700000000, {1700000000, 983333333}, {1000, 983333333}},
      {60, 1700000001, {1700000001, 0}, {1001, 0}},
      {120, 1700000002, {1700000002, 0}, {1002, 0}},
      {216000, 1700003600, {1700003600, 0}, {4600, 0}},
  };
  for (const Case& c : cases) {
    libc_fixed_clock_set_frame(c.frame);
    int64_t stored = 0;
    EXPECT_EQ(time_now(&stored), c.time) << c.frame;
    EXPECT_EQ(stored, c.time);
    EXPECT_EQ(time_now(nullptr), c.time);
    // On Linux these are the realtime clock and its coarse form.
    for (int id : {0, 5}) {
      GuestTimespec t = clock(id);
      EXPECT_EQ(t.sec, c.wall.sec) << "frame " << c.frame << " id " << id;
      EXPECT_EQ(t.nsec, c.wall.nsec) << "frame " << c.frame << " id " << id;
    }
    // On Linux these are the monotonic, raw monotonic and boot-time clocks, which here share one
    // time.
    for (int id : {1, 4, 7}) {
      GuestTimespec t = clock(id);
      EXPECT_EQ(t.sec, c.mono.sec) << "frame " << c.frame << " id " << id;
      EXPECT_EQ(t.nsec, c.mono.nsec) << "frame " << c.frame << " id " << id;
    }
  }
}

TEST_F(TimeShimTest, FixedClockAdvancesExactlyOneSixtiethPerFrame) {
  libc_fixed_clock_enable();
  for (uint64_t frame = 0; frame <= 36000; ++frame) {
    libc_fixed_clock_set_frame(frame);
    // The time comes from the whole frame number, not from adding a rounded step: frame 3 is
    // 50000000 ns, while three steps of 16666666 would give 49999998.
    ASSERT_EQ(libc_fixed_clock_ns(), frame * 1000000000ull / 60) << frame;
    // Every 60 frames are exactly one second.
    if (frame % 60 == 0) {
      ASSERT_EQ(libc_fixed_clock_ns(), frame / 60 * 1000000000ull);
    }
  }
  // No drift far into a session: frame 60 x 86,400 x 365 is a year of frames.
  uint64_t year = 60ull * 86400 * 365;
  // The product of frame and 1000000000 is about 1.9e18 here, which still fits in 64 bits.
  libc_fixed_clock_set_frame(year);
  EXPECT_EQ(libc_fixed_clock_ns(), 86400ull * 365 * 1000000000ull);
  // The fixed clock's own count starts at zero; the 1000 s base is added when the monotonic clock
  // is read.
  EXPECT_EQ(clock(1).sec, 1000 + 86400ll * 365);
}

TEST(ClockOffsetTest, AddsAndBorrowsKeepingTheNanosecondsValid) {
  struct Case {
    HostTimespec in;
    int64_t offset;
    HostTimespec out;
  };
  // The nanoseconds must end in 0..999999999 whatever the signs. With {5, 999999999} and 2 the sum
  // is 1000000001, so one second is carried and 1 remains; an offset of whole seconds leaves the
  // field at 100.
  const Case cases[] = {
      {{5, 100}, 0, {5, 100}},
      {{5, 100}, -200, {4, 999999900}},  // borrows from the seconds
      {{5, 100}, -3'000'000'000, {2, 100}},
      {{5, 999999999}, 2, {6, 1}},
      {{1700000000, 0}, 1'500'000'000, {1700000001, 500000000}},
      {{0, 10}, -20, {-1, 999999990}},  // below zero: still a valid field
  };
  for (const Case& c : cases) {
    HostTimespec t = libc_clock_add_offset(c.in, c.offset);
    EXPECT_EQ(t.sec, c.out.sec) << c.in.sec << "+" << c.offset;
    EXPECT_EQ(t.nsec, c.out.nsec) << c.in.sec << "+" << c.offset;
  }
}

// ---- Host clocks ----------------------------------------------------------------------------

TEST_F(TimeShimTest, WithoutTheFixedClockTheHostClocksShowThrough) {
  int64_t host = static_cast<int64_t>(std::time(nullptr));
  // Two seconds of slack cover a second boundary or a short stall between the two readings.
  EXPECT_LE(std::llabs(time_now() - host), 2);
  GuestTimespec wall = clock(0);
  EXPECT_LE(std::llabs(wall.sec - host), 2);
  // Declarators are initialised from left to right, so a is read before b.
  GuestTimespec a = clock(1), b = clock(1);
  EXPECT_TRUE(b.sec > a.sec || (b.sec == a.sec && b.nsec >= a.nsec));
  ctx_->x[0] = 1;
  ctx_->x[1] = 0;
  libc_clock_gettime(ctx_);
  // The whole register is compared, so the -1 has to be sign-extended to 64 bits.
  EXPECT_EQ(static_cast<int64_t>(ctx_->x[0]), -1) << "no timespec";
}

TEST_F(TimeShimTest, TheInstalledGameSpeedOffsetMovesEveryClock) {
  constexpr int64_t kDay = 86400 * 1000000000ll;
  libc_clock_offset_source_set([] { return kDay; });
  // The shifted reading is taken first. Real time that passes before the second one shrinks the
  // difference, so it may fall just short of a day but never exceed it.
  GuestTimespec ahead = clock(1);
  int64_t wall_ahead = libc_guest_clock_ns(0);
  libc_clock_offset_source_set(nullptr);
  GuestTimespec now = clock(1);
  int64_t wall_now = libc_guest_clock_ns(0);
  int64_t moved = (ahead.sec - now.sec) * 1000000000ll + (ahead.nsec - now.nsec);
  EXPECT_GT(moved, kDay - 1000000000ll);
  EXPECT_LE(moved, kDay);
  EXPECT_GT(wall_ahead - wall_now, kDay - 1000000000ll);
  EXPECT_LE(wall_ahead - wall_now, kDay);
}

TEST_F(TimeShimTest, UsleepSleepsAndReturnsZero) {
  auto start = std::chrono::steady_clock::now();
  // If the upper half were not ignored, the wait would be vastly longer than 500 microseconds.
  ctx_->x[0] = 0xffffffff00000000ull | 500;  // a 32-bit argument
  libc_usleep(ctx_);
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(ctx_->x[0], 0u);
  EXPECT_GE(us, 500);
  EXPECT_LT(us, 1000000);
}

TEST_F(TimeShimTest, UsleepHandsItsWaitToTheHookInsteadOfSleeping) {
  // Static, so that the lambda can reach it without a capture; it is cleared because the test may
  // run more than once in a process.
  static std::vector<uint32_t> waits;
  waits.clear();
  libc_usleep_hook_set([](uint32_t us) { waits.push_back(us); });
  auto start = std::chrono::steady_clock::now();
  // The value is above the largest signed 32-bit number, so it also shows that the wait stays
  // unsigned on its way to the hook.
  ctx_->x[0] = 0xffffffff00000000ull | 4000000000u;  // an hour's sleep, not taken
  libc_usleep(ctx_);
  EXPECT_EQ(ctx_->x[0], 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(waits, std::vector<uint32_t>{4000000000u});
}

// ---- gmtime -------------------------------------------------------------------------------------

struct GuestTmView {
  // Nine 32-bit fields take 36 bytes; the padding brings gmtoff to offset 40 and zone to 48.
  int32_t f[9];
  uint32_t pad;
  int64_t gmtoff;
  const char* zone;
};
static_assert(sizeof(GuestTmView) == 56);

TEST_F(TimeShimTest, GmtimeBreaksDownUtcIntoAPerThreadRecord) {
  struct Case {
    int64_t t;
    int32_t f[9];  // sec min hour mday mon year wday yday isdst
  };
  // Months count from 0 and years from 1900, so 1700000000, 14 November 2023, has month 10 and
  // year 123. Its day of the year is 317, counted from 0.
  const Case cases[] = {
      {0, {0, 0, 0, 1, 0, 70, 4, 0, 0}},
      {1700000000, {20, 13, 22, 14, 10, 123, 2, 317, 0}},
      {951782400, {0, 0, 0, 29, 1, 100, 2, 59, 0}},  // 29 February 2000
      {-1, {59, 59, 23, 31, 11, 69, 3, 364, 0}},
  };
  for (const Case& c : cases) {
    int64_t t = c.t;
    ctx_->x[0] = guest_addr(&t);
    libc_gmtime(ctx_);
    ASSERT_NE(ctx_->x[0], 0u);
    auto* tm = guest_ptr<GuestTmView>(ctx_->x[0]);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tm->f[i], c.f[i]) << "time " << c.t << " field " << i;
    EXPECT_EQ(tm->gmtoff, 0);
    EXPECT_STREQ(tm->zone, "GMT");
  }
  // The main thread is alive throughout, so its record cannot have been freed and its address
  // reused. The other address is only compared, as its thread has ended by then.
  uint64_t mine = ctx_->x[0], theirs = 0;
  std::thread([&] {
    ScopedGuestContext c;
    int64_t t = 0;
    c->x[0] = guest_addr(&t);
    libc_gmtime(c);
    theirs = c->x[0];
  }).join();
  EXPECT_NE(theirs, 0u);
  EXPECT_NE(theirs, mine);

  // The year of this time does not fit in the 32-bit year field.
  int64_t huge = INT64_MAX;
  ctx_->x[0] = guest_addr(&huge);
  libc_gmtime(ctx_);
  EXPECT_EQ(ctx_->x[0], 0u) << "not convertible";
  ctx_->x[0] = 0;
  libc_gmtime(ctx_);
  EXPECT_EQ(ctx_->x[0], 0u) << "no time given";
}

}  // namespace

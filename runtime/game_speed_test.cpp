// Fast-forward through the engine binding the program installs: the
// guest's clocks with the game-speed offset, read by a guest thread while
// the main thread changes the speed (also run under ThreadSanitizer:
// scripts/test.sh --sanitize thread runs runtime_tests), and the mute at the
// OpenSL mixer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "enhance/tweak_clock.h"
#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"
#include "host/runtime_seams.h"
#include "runtime/libc_time.h"
#include "runtime/opensl.h"
#include "runtime/time_shims.guest.h"
#include "support/guest_context.h"
#include "support/opensl_game.h"

namespace {

struct GuestTimespec {
  int64_t sec;
  int64_t nsec;
};

// The guest's monotonic clock_gettime on the calling thread's context.
int64_t guest_monotonic_ns(GuestContext* ctx) {
  GuestTimespec ts{-1, -1};
  ctx->x[0] = 1;
  ctx->x[1] = guest_addr(&ts);
  libc_clock_gettime(ctx);
  return ts.sec * 1000000000 + ts.nsec;
}

TEST(GameSpeedClock, AGuestThreadSeesAMonotonicClockWhileFastForwardSwitches) {
  tweak_reset_for_tests();
  host_runtime_seams_install();
  std::atomic<bool> stop{false};
  std::atomic<int64_t> reads{0}, backwards{0};
  int64_t guest_start = 0, guest_end = 0;
  std::thread guest([&] {
    ScopedGuestContext ctx;
    int64_t last = guest_monotonic_ns(ctx.get());
    guest_start = last;
    while (!stop.load(std::memory_order_acquire) || reads.load() < 1000) {
      const int64_t now = guest_monotonic_ns(ctx.get());
      if (now < last) backwards.fetch_add(1);
      last = now;
      reads.fetch_add(1);
    }
    guest_end = last;
  });
  const auto real_start = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 400; ++i) {
    tweak_fast_forward_speed_set(2 + i % 3);
    tweak_fast_forward_set(i % 2 == 0 ? 1 : 0);
    if (i % 7 == 0) tweak_battle_speed_set(i % 14 == 0 ? 150 : 100);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  tweak_fast_forward_set(0);
  tweak_battle_speed_set(100);
  stop.store(true, std::memory_order_release);
  guest.join();
  testing::internal::GetCapturedStderr();
  const int64_t real_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - real_start).count();

  EXPECT_EQ(backwards.load(), 0) << "of " << reads.load() << " reads";
  EXPECT_GT(tweak_clock_offset(), 0) << "fast-forward ran the game clock ahead";
  EXPECT_GT(guest_end - guest_start, real_ns) << "the guest saw the time gained";
  libc_clock_offset_source_set(nullptr);
  tweak_binding_install(nullptr);
  tweak_reset_for_tests();
}

// The game's sound fades out over the mixer's 20 ms master ramp while
// fast-forward is on, and back in when it goes off.
TEST(GameSpeedMute, FastForwardMutesTheMixersMasterRamp) {
  tweak_reset_for_tests();
  host_runtime_seams_install();
  sltest::ThreadContext thread;
  sltest::Engine engine(thread.get());
  sltest::Player p = engine.player(2, 48000);
  for (int n = 0; n < 4; ++n) ASSERT_EQ(engine.enqueue(p, sltest::constant(1000, 2, 8000)), 0);
  ASSERT_EQ(engine.set_state(p, kSlPlayPlaying), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(sltest::mix(100), std::vector<int16_t>(200, 8000)) << "before";
  tweak_fast_forward_set(1);
  const std::vector<int16_t> down = sltest::mix(1000);
  EXPECT_GT(down[0], 7900);
  EXPECT_LT(down[2 * 480], 4100);
  EXPECT_GT(down[2 * 480], 3900);
  EXPECT_EQ(std::vector<int16_t>(down.begin() + 2 * 960, down.end()), std::vector<int16_t>(80, 0)) << "silent";
  tweak_fast_forward_set(0);
  const std::vector<int16_t> up = sltest::mix(1000);
  EXPECT_LT(up[0], 100);
  EXPECT_EQ(std::vector<int16_t>(up.begin() + 2 * 960, up.end()), std::vector<int16_t>(80, 8000)) << "back";
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("fast-forward on (x2, clock x2.00), play time -1 ms\n"), std::string::npos) << log;
  tweak_binding_install(nullptr);
  libc_clock_offset_source_set(nullptr);
  tweak_reset_for_tests();
}

}  // namespace

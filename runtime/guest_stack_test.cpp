// Guest stacks: the guard below each stack, frames that do not fit, and
// freeing contexts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "runtime/crashlog.h"
#include "runtime/guest.h"
#include "runtime/guest_frame.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

constexpr uint64_t kEntry = 0x1000;

// Deeper than any stack can hold, so that the recursions below end only by
// overflowing it (a bound keeps them well-defined code).
int g_depth = 0;
uint64_t g_frame_size = 0;

// A translated function that calls itself through its frame.
void recurse_with_frame(GuestContext* ctx, uint64_t) {
  GuestFrame frame(ctx, kEntry, g_frame_size);
  guest_write<uint64_t>(frame.local(0), ctx->sp);
  if (++g_depth < 1 << 20) frame.call(recurse_with_frame);
}

// One that pushes its registers itself, as a compiled "stp x29, x30, [sp, #-N]!"
// does, without the frame's check: the guard catches it.
void recurse_by_hand(GuestContext* ctx, uint64_t) {
  ctx->sp -= g_frame_size;
  guest_write<uint64_t>(ctx->sp, ctx->x[29]);
  guest_write<uint64_t>(ctx->sp + 8, ctx->x[30]);
  ctx->x[29] = ctx->sp;
  ctx->x[30] = guest_image_addr(kEntry);
  if (++g_depth < 1 << 20) recurse_by_hand(ctx, 0);
  ctx->x[29] = guest_read<uint64_t>(ctx->sp);
  ctx->x[30] = guest_read<uint64_t>(ctx->sp + 8);
  ctx->sp += g_frame_size;
}

void run_away(GuestFn fn, uint64_t frame_size) {
  SyntheticImage image(0x10000);
  ScopedGuestContext ctx(ScopedGuestContext::kCurrent);
  g_depth = 0;
  g_frame_size = frame_size;
  fn(ctx, 0);
  std::fputs("the recursion returned\n", stderr);
  _exit(0);
}

constexpr const char* kGuardReport =
    "FATAL: guest stack overflow: 0x[0-9a-f]+ is [0-9]+ bytes below the guest stack 0x[0-9a-f]+\\.\\.0x[0-9a-f]+\n"
    "  x0=[0-9a-f]+ x1=[0-9a-f]+ x2=[0-9a-f]+ x3=[0-9a-f]+ lr=1000 sp=[0-9a-f]+";

TEST(GuestStackDeathTest, RecursionThroughFramesStopsAtTheStackBase) {
  EXPECT_DEATH(run_away(recurse_with_frame, 4096),
               "FATAL: guest stack overflow: a frame of 4096 bytes at sp 0x[0-9a-f]+, which is [0-9]+ bytes above "
               "the guest stack base 0x[0-9a-f]+\n  x0=");
}

TEST(GuestStackDeathTest, RecursionThatPushesByHandFaultsInTheGuard) {
  EXPECT_DEATH(run_away(recurse_by_hand, 1024), kGuardReport);
}

TEST(GuestStackDeathTest, AGuestThreadsStackHasItsGuardToo) {
  EXPECT_DEATH(
      {
        std::thread t([] { run_away(recurse_by_hand, 1024); });
        t.join();
      },
      kGuardReport);
}

// Writes at and just past the ends of the guard: inside it, the report names
// how far below the stack the write went.
TEST(GuestStackDeathTest, EveryByteOfTheGuardIsNoAccess) {
  ScopedGuestContext ctx;
  for (uint64_t below : {uint64_t{1}, uint64_t{8}, uint64_t{4096}, kGuestStackGuardSize}) {
    uint64_t address = guest_addr(ctx->stack_base) - below;
    char pattern[160];
    std::snprintf(pattern, sizeof pattern,
                  "^FATAL: guest stack overflow: %#llx is %llu bytes below the guest stack %#llx\\.\\.%#llx\n$",
                  static_cast<unsigned long long>(address), static_cast<unsigned long long>(below),
                  static_cast<unsigned long long>(guest_addr(ctx->stack_base)),
                  static_cast<unsigned long long>(guest_addr(ctx->stack_end)));
    EXPECT_DEATH(
        {
          guest_set_current_context(nullptr);
          guest_write<uint8_t>(address, 1);
        },
        pattern)
        << below;
  }
  // The first byte of the stack and its last are writable.
  guest_write<uint8_t>(guest_addr(ctx->stack_base), 1);
  guest_write<uint8_t>(guest_addr(ctx->stack_end) - 1, 1);
}

// The crash log's handler, when it is the one the fault reaches, asks the
// guard first.
TEST(GuestStackDeathTest, TheCrashLogAsksTheGuardFirst) {
  ScopedGuestContext ctx;  // sets the crash log's first check
  EXPECT_DEATH(
      {
        struct sigaction crash_log {};
        crash_log.sa_sigaction = crashlog_filter;
        crash_log.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigaction(SIGSEGV, &crash_log, nullptr);
        guest_set_current_context(nullptr);
        guest_write<uint8_t>(guest_addr(ctx->stack_base) - 8, 1);
      },
      "^FATAL: guest stack overflow: 0x[0-9a-f]+ is 8 bytes below the guest stack");
}

// What a crash handler asks first: only guard addresses of live contexts are
// an overflow.
TEST(GuestStackDeathTest, OverflowCheckKnowsOnlyLiveGuards) {
  auto answer = [](const void* address) {
    std::fprintf(stderr, "answer %d\n", guest_stack_overflow_check(address) ? 1 : 0);
    _exit(0);
  };
  uint64_t guard;
  {
    ScopedGuestContext ctx;
    guard = guest_addr(ctx->stack_base) - kGuestStackGuardSize;
    EXPECT_DEATH(answer(ctx->stack_base - 1), "FATAL: guest stack overflow");
    EXPECT_DEATH(answer(guest_ptr(guard)), "FATAL: guest stack overflow");
    EXPECT_EXIT(answer(ctx->stack_base), testing::ExitedWithCode(0), "answer 0");
    EXPECT_EXIT(answer(guest_ptr(guard - 1)), testing::ExitedWithCode(0), "answer 0");
    EXPECT_EXIT(answer(nullptr), testing::ExitedWithCode(0), "answer 0");
  }
  EXPECT_EXIT(answer(guest_ptr(guard)), testing::ExitedWithCode(0), "answer 0");  // freed
}

// A fault that has nothing to do with guest stacks: a write into a no-access
// page of its own.
void fault_elsewhere() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  guest_write<uint64_t>(guest_addr(page) + 8, 0);
}

// Any other fault goes on to the handler that was there before (here the
// test's own; in a sanitizer build the sanitizer's report).
TEST(GuestStackDeathTest, OtherFaultsReachTheEarlierHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no context made yet
  EXPECT_EXIT(
      {
        struct sigaction earlier {};
        earlier.sa_handler = [](int) {
          static const char kLine[] = "earlier handler\n";
          (void)!write(2, kLine, sizeof kLine - 1);
          _exit(3);
        };
        sigaction(SIGSEGV, &earlier, nullptr);
        ScopedGuestContext ctx;  // the first context installs the guard's handler
        fault_elsewhere();
      },
      testing::ExitedWithCode(3), "^earlier handler\n$");
  GTEST_FLAG_SET(death_test_style, "fast");
}

// Host recursion that runs out of the host stack (volatile, so that every
// level keeps its frame).
int host_recurse(int depth) {
  volatile char pad[512];
  pad[0] = static_cast<char>(depth);
  int deeper = depth < (1 << 30) ? host_recurse(depth + 1) : 0;
  return deeper + pad[0];
}

// A thread that runs guest code has a signal stack of its own: running out of
// the host stack still reaches the handlers (here the earlier one).
TEST(GuestStackDeathTest, HostStackOverflowReachesTheEarlierHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no context made yet
  EXPECT_EXIT(
      {
        struct sigaction earlier {};
        earlier.sa_handler = [](int) {
          static const char kLine[] = "earlier handler\n";
          (void)!write(2, kLine, sizeof kLine - 1);
          _exit(3);
        };
        earlier.sa_flags = SA_ONSTACK;
        sigaction(SIGSEGV, &earlier, nullptr);
        std::thread t([] {
          ScopedGuestContext ctx;
          host_recurse(0);
        });
        t.join();
      },
      testing::ExitedWithCode(3), "earlier handler\n$");
  GTEST_FLAG_SET(death_test_style, "fast");
}

TEST(GuestStackDeathTest, OtherFaultsAreNoOverflow) {
  EXPECT_EXIT(
      {
        ScopedGuestContext ctx;
        fault_elsewhere();
      },
      [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; },
      testing::Not(testing::HasSubstr("guest stack overflow")));
}

// Frames at the bottom of the stack: one that fits exactly is made; one byte
// of the frame below the base, or an sp already below it, stops the program
// before anything is written, whatever the frame's size.
TEST(GuestStackDeathTest, FrameLargerThanTheRemainingStack) {
  SyntheticImage image(0x10000);
  ScopedGuestContext ctx;
  const uint64_t base = guest_addr(ctx->stack_base);
  ctx->sp = base + 4096;
  {
    GuestFrame frame(ctx, kEntry, 4096);
    EXPECT_EQ(ctx->sp, base);
  }
  EXPECT_EQ(ctx->sp, base + 4096);
  struct Case {
    uint64_t sp_above_base;
    uint64_t size;
  };
  for (Case c : {Case{4096, 4112}, Case{0, 16}, Case{16, 32}, Case{4096, 1 << 20}, Case{4096, kGuestStackSize}}) {
    ctx->sp = base + c.sp_above_base;
    char pattern[160];
    std::snprintf(pattern, sizeof pattern,
                  "^FATAL: guest stack overflow: a frame of %llu bytes at sp %#llx, which is %llu bytes above the "
                  "guest stack base %#llx\n$",
                  static_cast<unsigned long long>(c.size), static_cast<unsigned long long>(ctx->sp),
                  static_cast<unsigned long long>(c.sp_above_base), static_cast<unsigned long long>(base));
    EXPECT_DEATH({ GuestFrame frame(ctx, kEntry, c.size); }, pattern) << c.sp_above_base << " " << c.size;
  }
  ctx->sp = base - 64;  // a corrupted sp
  EXPECT_DEATH({ GuestFrame frame(ctx, kEntry, 16); },
               "FATAL: guest stack overflow: a frame of 16 bytes at sp 0x[0-9a-f]+, "
               "which is -64 bytes above");
}

TEST(GuestContextFreeTest, NullAndTheCurrentContext) {
  guest_context_free(nullptr);
  GuestContext* current = guest_context_new();
  GuestContext* other = guest_context_new();
  guest_set_current_context(current);
  guest_context_free(other);  // another thread's context: the current one stays
  EXPECT_EQ(guest_current_context(), current);
  guest_context_free(current);
  EXPECT_EQ(guest_current_context(), nullptr);
}

// Contexts come and go on many threads at once (guest threads do): each has
// a stack of its own, usable from top to bottom.
TEST(GuestContextFreeTest, ContextsOnManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 50; ++i) {
        ScopedGuestContext ctx(ScopedGuestContext::kCurrent);
        guest_write<uint64_t>(guest_addr(ctx->stack_base), i);
        guest_write<uint64_t>(ctx->sp - 8, i);
        ASSERT_EQ(guest_read<uint64_t>(guest_addr(ctx->stack_base)), static_cast<uint64_t>(i));
      }
      EXPECT_EQ(guest_current_context(), nullptr);
    });
  }
  for (auto& t : threads) t.join();
}

}  // namespace

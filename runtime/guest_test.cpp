/*
 * Enters guest code from the host in the ways the runtime offers and checks what comes back
 * through the guest registers. Small host functions stand in for translated code: they leave a
 * result in x0 or the called address in x5, and the tests read those after guest_call or
 * guest_call_indirect. Thunk slots and the installed dispatch maps are process-wide, so tests
 * sharing a process see each other's slots, and the dispatcher fixture takes its maps out again.
 * Paths that end the program run in death-test children, so what they use up or overwrite does not
 * reach the parent.
 */
#include "runtime/guest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

// Spoils x30 on purpose, so that a caller can tell whether guest_call put it back. The result
// keeps the two arguments in separate decimal digits: 4 and 2 give 42, while swapped arguments
// would give 24.
void set_lr_and_result(GuestContext* ctx, uint64_t) {
  ctx->x[30] = 0xdead;
  ctx->x[0] = ctx->x[0] * 10 + ctx->x[1];
}

void record_target(GuestContext* ctx, uint64_t target) { ctx->x[5] = target; }

TEST(GuestContextTest, NewContextHasStackAndGuard) {
  ScopedGuestContext ctx;
  ASSERT_NE(ctx->stack_base, nullptr);
  EXPECT_EQ(ctx->stack_end - ctx->stack_base, static_cast<ptrdiff_t>(kGuestStackSize));
  // Together the three checks pin sp to the highest 16-byte-aligned address not above the stack's
  // end: aligned, at most stack_end, and less than 16 bytes below it.
  EXPECT_EQ(ctx->sp % 16, 0u);
  EXPECT_LE(ctx->sp, reinterpret_cast<uint64_t>(ctx->stack_end));
  EXPECT_GT(ctx->sp + 16, reinterpret_cast<uint64_t>(ctx->stack_end));
  for (uint64_t r : ctx->x) EXPECT_EQ(r, 0u);
  ASSERT_NE(ctx->thread_block, nullptr);
  ScopedGuestContext other;
  EXPECT_NE(ctx->thread_block->guest_stack_guard, 0u);
  EXPECT_NE(ctx->thread_block->guest_stack_guard, other->thread_block->guest_stack_guard);
  // Reads the guard by raw byte offset, so a change of the struct's layout that moves the field
  // away from byte 40 fails here even though the access by name still compiles.
  uint64_t at40;
  std::memcpy(&at40, reinterpret_cast<uint8_t*>(ctx->thread_block) + 40, 8);
  EXPECT_EQ(at40, ctx->thread_block->guest_stack_guard);
}

TEST(GuestContextTest, CurrentContextIsPerThread) {
  ScopedGuestContext ctx(ScopedGuestContext::kCurrent);
  // Starts out non-null, so the null seen after the join must have been stored by the new thread.
  GuestContext* seen = ctx;
  std::thread([&] { seen = guest_current_context(); }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(guest_current_context(), ctx.get());
}

TEST(GuestCallTest, KeepsLinkRegisterAndReturnsX0) {
  ScopedGuestContext ctx;
  uint64_t thunk = guest_thunk_for(set_lr_and_result, "set_lr_and_result");
  ctx->x[30] = 0x1234;
  const uint64_t args[] = {4, 2};
  EXPECT_EQ(guest_call(ctx, thunk, 2, args), 42u);
  EXPECT_EQ(ctx->x[30], 0x1234u);
  // argc 0 leaves x0 as it was.
  ctx->x[0] = 7;
  ctx->x[1] = 3;
  // x0 and x1 come straight from the registers set above: 7 * 10 + 3 = 73.
  EXPECT_EQ(guest_call(ctx, thunk, 0, nullptr), 73u);
}

// One host function per N, with bodies that differ in the value they return; the result therefore
// tells which function a thunk really reaches.
template <int N>
void numbered_thunk_target(GuestContext* ctx, uint64_t) {
  ctx->x[0] = N;
}

TEST(GuestThunkTest, ThreadsAskingAtOnceShareOneSlotPerFunction) {
  const GuestFn fns[] = {numbered_thunk_target<1>, numbered_thunk_target<2>, numbered_thunk_target<3>,
                         numbered_thunk_target<4>};
  constexpr int kThreads = 8;
  uint64_t seen[kThreads][4] = {};
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // A spin barrier: no thread goes on before the eighth has arrived, so the first requests for
      // a slot overlap as much as possible.
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      // The start is rotated by t: threads 0 and 4 race for function 0 while 1 and 5 race for
      // function 1. The result is stored under the function's index, not the request's, so the
      // columns compare across threads. Each thread writes only its own row, which needs no lock.
      for (int i = 0; i < 4; ++i) seen[t][(i + t) % 4] = guest_thunk_for(fns[(i + t) % 4], "numbered");
    });
  for (auto& thread : threads) thread.join();
  ScopedGuestContext ctx;
  for (int i = 0; i < 4; ++i) {
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][i], seen[0][i]) << "function " << i + 1;
    for (int j = 0; j < i; ++j) EXPECT_NE(seen[0][i], seen[0][j]);
    EXPECT_EQ(guest_call(ctx, seen[0][i], 0, nullptr), static_cast<uint64_t>(i + 1));
  }
}

TEST(GuestThunkTest, SameFunctionSameSlotAndName) {
  uint64_t a = guest_thunk_for(record_target, "record_target");
  uint64_t b = guest_thunk_for(record_target, "another name");
  EXPECT_EQ(a, b);
  // The second request found the existing slot, and its different name was dropped.
  EXPECT_STREQ(guest_thunk_name(a), "record_target");
  EXPECT_EQ(a % 16, guest_thunk_for(set_lr_and_result, "x") % 16);
  EXPECT_EQ(guest_thunk_name(0), nullptr);
  // The slot lies at or above the region's start, so one region size further is past the region's
  // end wherever the slot is.
  EXPECT_EQ(guest_thunk_name(a + kGuestThunkRegionSize), nullptr);
  ScopedGuestContext ctx;
  guest_call_indirect(ctx, a);
  EXPECT_EQ(ctx->x[5], a);  // the dispatcher passes the called address
}

using GuestDeathTest = ::testing::Test;

// The anchors at both ends make the pattern cover the whole output: with no current context, no
// register lines may follow the message.
TEST(GuestDeathTest, FatalWithoutContextPrintsOneLine) {
  EXPECT_DEATH(
      {
        guest_set_current_context(nullptr);
        guest_fatal("boom %d", 7);
      },
      "^FATAL: boom 7\n$");
}

TEST(GuestDeathTest, FatalWithContextPrintsRegisters) {
  EXPECT_DEATH(
      {
        SyntheticImage image(0x10000);
        GuestContext* ctx = guest_context_new();
        ctx->x[0] = 0xa;
        ctx->x[1] = 0xb;
        ctx->x[2] = 0xc;
        ctx->x[3] = 0xd;
        ctx->x[30] = image.addr(0x1230);
        ctx->sp = 0x7f00;
        guest_set_current_context(ctx);
        guest_fatal("stop");
      },
      "FATAL: stop\n  x0=a x1=b x2=c x3=d lr=1230 sp=7f00 \\(img [0-9a-f]+\\)\n");
}

TEST(GuestDeathTest, DispatchToImageAddresses) {
  SyntheticImage image;
  ScopedGuestContext ctx;
  // A function start in the map (a trap function of the library) is reached.
  EXPECT_DEATH(guest_call_indirect(ctx, image.addr(0x431724)), "guest trap \\(udf/brk\\) at \\+0x431724");
  // Four bytes past it is no function start.
  EXPECT_DEATH(guest_call_indirect(ctx, image.addr(0x431728)),
               "indirect call to 0x[0-9a-f]+ \\(image \\+0x431728\\): not a function start");
  EXPECT_DEATH(guest_call_indirect(ctx, 0), "indirect call to 0: outside the image and the thunks");
}

// The dispatcher over maps of its own: function starts, stubs, and misses.
void fn_a(GuestContext* ctx, uint64_t target) {
  ctx->x[0] = 0xa;
  ctx->x[5] = target;
}
void fn_b(GuestContext* ctx, uint64_t target) {
  ctx->x[0] = 0xb;
  ctx->x[5] = target;
}
void stub_c(GuestContext* ctx, uint64_t target) {
  ctx->x[0] = 0xc;
  ctx->x[5] = target;
}

// Runs the dispatcher over small hand-made maps instead of the generated ones. The maps live in
// the fixture, so TearDown uninstalls them before the fixture is destroyed.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { guest_set_dispatch_maps(&maps_); }
  void TearDown() override { guest_set_dispatch_maps(nullptr); }
  uint64_t call(uint64_t off) {
    // Cleared first, so that a result left by an earlier call cannot pass for this one's.
    ctx->x[0] = 0;
    guest_call_indirect(ctx, image.addr(off));
    EXPECT_EQ(ctx->x[5], image.addr(off));  // the called address comes along
    return ctx->x[0];
  }
  // Ascending by offset, as the lookup's search needs. The record at 0x2000 has no host function
  // and must count as a miss; the one at 0x8000 is inside the 0x10000-byte image until a test
  // shortens it.
  static constexpr GuestFunctionEntry functions_[] = {
      {0x1000, fn_a}, {0x1010, fn_b}, {0x2000, nullptr}, {0x3000, fn_a}, {0x8000, fn_b}};
  // The third record repeats offset 0x5000 with another function, to show which of two records for
  // one offset is taken.
  static constexpr GuestImportEntry imports_[] = {
      {0x5000, stub_c, "stub_c"}, {0x5010, fn_b, "fn_b"}, {0x5000, fn_a, "shadowed"}};
  // The counts are written by hand and must follow the arrays' lengths.
  GuestDispatchMaps maps_{functions_, 5, imports_, 3};
  SyntheticImage image{0x10000};
  ScopedGuestContext ctx;
};

TEST_F(DispatchTest, FunctionStartsAndStubsReachTheirHostFunctions) {
  EXPECT_EQ(call(0x1000), 0xau);
  EXPECT_EQ(call(0x1010), 0xbu);
  EXPECT_EQ(call(0x3000), 0xau);
  EXPECT_EQ(call(0x5000), 0xcu);  // the first stub record wins
  EXPECT_EQ(call(0x5010), 0xbu);
  EXPECT_EQ(call(0x8000), 0xbu);
  EXPECT_EQ(guest_lookup_function(image.addr(0x1010)), fn_b);
  EXPECT_EQ(guest_lookup_function(image.addr(0x1014)), nullptr);
}

// The lookup finds exactly the records a plain lower-bound search finds, for
// maps of every small size and every offset around them.
TEST(GuestLookupTest, MatchesLowerBoundSearch) {
  // A fixed seed: a failure comes back with the same maps on the next run.
  std::mt19937 rng(7);
  GuestFn fns[3] = {fn_a, fn_b, stub_c};
  for (uint64_t count = 0; count <= 40; ++count) {
    std::vector<GuestFunctionEntry> map;
    uint64_t off = 0;
    for (uint64_t i = 0; i < count; ++i) {
      // Steps of 4, 8 or 12 bytes keep the offsets distinct and ascending, with gaps of varying
      // width to probe.
      off += 4 * (1 + rng() % 3);
      map.push_back({off, fns[rng() % 3]});
    }
    // The stub sits 8 bytes past the last function, so it never shares an offset with one. With
    // count 0 the map is empty and the stub is at 8.
    const GuestImportEntry stub[] = {{off + 8, stub_c, "stub"}};
    // Goes byte by byte, so unaligned offsets are probed too, and ends 4 bytes past the stub.
    for (uint64_t probe = 0; probe <= off + 12; ++probe) {
      GuestFn want = nullptr;
      auto it = std::lower_bound(map.begin(), map.end(), probe,
                                 [](const GuestFunctionEntry& e, uint64_t o) { return e.offset < o; });
      if (it != map.end() && it->offset == probe) want = it->fn;
      if (probe == off + 8) want = stub_c;
      ASSERT_EQ(guest_find_function(map.data(), count, stub, 1, probe), want) << count << " " << probe;
    }
  }
}

using DispatchDeathTest = DispatchTest;

TEST_F(DispatchDeathTest, MissesAndNullRecordsAreNoFunctionStart) {
  // In order: between two starts, the image's first byte, one byte below the first start, a record
  // with a null function, just past a start, between two stubs, and the image's last four bytes.
  for (uint64_t off : {0x1004, 0x0, 0x0fff, 0x2000, 0x3004, 0x5008, 0xfffc}) {
    char pattern[128];
    std::snprintf(pattern, sizeof pattern, "FATAL: indirect call to %#llx \\(image \\+%#llx\\): not a function start",
                  static_cast<unsigned long long>(image.addr(off)), static_cast<unsigned long long>(off));
    EXPECT_DEATH(guest_call_indirect(ctx, image.addr(off)), pattern) << off;
  }
  // One past the image is outside it, although the map has a start there. (The
  // block goes on past the shortened image, so no thunk region follows it.)
  guest_image.size = 0x8000;
  // The image's end is exclusive: offset 0x8000 with size 0x8000 is already outside, and the range
  // check has to come before the map is consulted.
  EXPECT_DEATH(guest_call_indirect(ctx, image.addr(0x8000)), "outside the image and the thunks");
}

TEST(GuestDeathTest, TargetZeroWithoutThunkRegion) {
  // A fresh process, in which no thunk region has been reserved yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        GuestContext* ctx = guest_context_new();
        guest_call_indirect(ctx, 0);
      },
      "FATAL: indirect call to 0: outside the image and the thunks\n");
  // The flag is global to the test program, so it is set back for the tests that follow.
  GTEST_FLAG_SET(death_test_style, "fast");
}

[[noreturn]] void record_args_fatal(GuestContext*, uint64_t) { guest_fatal("reached the last slot"); }

TEST(GuestDeathTest, TargetZeroAndFreeSlotsWithThunkRegion) {
  ScopedGuestContext ctx;
  uint64_t slot = guest_thunk_for(record_target, "record_target");
  ASSERT_NE(guest_thunk_name(slot), nullptr);
  EXPECT_DEATH(guest_call_indirect(ctx, 0), "FATAL: indirect call to 0: outside the image and the thunks\n");
  // The last slot of the region is free (and so is any slot past the used ones).
  // Slots are used from the region's start without gaps, so the start is
  // below the last used slot that follows `slot` downwards.
  uint64_t region = slot;
  while (guest_thunk_name(region - 16) != nullptr) region -= 16;
  // Slots are 16 bytes apart, so the last one starts at region_end - 16.
  uint64_t region_end = region + kGuestThunkRegionSize;
  EXPECT_EQ(guest_thunk_name(region_end - 16), nullptr);
  EXPECT_DEATH(guest_call_indirect(ctx, region_end - 16), "outside the image and the thunks");
  // The same address becomes callable once its slot is used.
  EXPECT_DEATH(
      {
        auto fake = [](int i) {
          // Made-up, distinct addresses that only take up slots and are never called. Filling
          // stops once the second-to-last slot has a name, which leaves the last slot for
          // record_args_fatal.
          return reinterpret_cast<GuestFn>(reinterpret_cast<uintptr_t>(&record_target) + 4096 + 16 * i);
        };
        for (int i = 0; guest_thunk_name(region_end - 32) == nullptr; ++i) guest_thunk_for(fake(i), "filler");
        guest_thunk_for(record_args_fatal, "last");
        std::fputs("last slot used\n", stderr);
        guest_call_indirect(ctx, region_end - 16);
      },
      "last slot used\nFATAL: reached the last slot");
}

TEST(GuestCallTest, TraceNamesThunkCalls) {
  ScopedGuestContext ctx;
  uint64_t thunk = guest_thunk_for(set_lr_and_result, "set_lr_and_result");
  guest_set_trace_imports(true);
  testing::internal::CaptureStderr();
  ctx->x[0] = 1;
  ctx->x[1] = 2;
  guest_call_indirect(ctx, thunk);
  guest_set_trace_imports(false);
  guest_call_indirect(ctx, thunk);
  // The exact match shows that only the call made while tracing was on left a line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[call] set_lr_and_result\n");
  // Both calls ran, traced or not: 1 * 10 + 2 = 12, then 12 * 10 + 2 = 122.
  EXPECT_EQ(ctx->x[0], 122u);
}

// Nine entries, x0 to x8: one register more than guest_call fills, so a ninth argument spilling
// into x8 would show.
uint64_t g_seen_args[9];
void record_args(GuestContext* ctx, uint64_t) {
  for (int i = 0; i < 9; ++i) g_seen_args[i] = ctx->x[i];
}

TEST(GuestCallTest, PassesUpToEightArguments) {
  ScopedGuestContext ctx;
  uint64_t thunk = guest_thunk_for(record_args, "record_args");
  const uint64_t args[] = {10, 11, 12, 13, 14, 15, 16, 17, 18};
  ctx->x[8] = 99;
  guest_call(ctx, thunk, 9, args);  // at most eight go into registers
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_seen_args[i], args[i]) << i;
  EXPECT_EQ(g_seen_args[8], 99u);
  // Passes 15, 16 and 17 in x0 to x2; x3 still holds the 13 of the call before.
  guest_call(ctx, thunk, 3, args + 5);
  EXPECT_EQ(g_seen_args[0], 15u);
  EXPECT_EQ(g_seen_args[3], 13u);  // left as it was
}

TEST(GuestDeathTest, TrapsNameTheirSite) {
  ScopedGuestContext ctx;
  EXPECT_DEATH(guest_fatal_jump_table(ctx, 0x345678, 9),
               "FATAL: jump table at \\+0x345678 went to 0x9 \\(not in the table\\)");
  EXPECT_DEATH(guest_fatal_unimplemented(ctx, 0x400000), "FATAL: unimplemented instruction at \\+0x400000");
}

TEST(GuestDeathTest, OutOfThunks) {
  // A fresh process, so that every slot is free when the child starts.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The line printed before the last request shows that exactly kGuestThunkSlots functions fit and
  // that asking again for the first one took no slot; running out any earlier would leave that
  // line missing.
  EXPECT_DEATH(
      {
        // Distinct host function pointers; none of them is ever called.
        auto fake = [](int i) {
          // The 16-byte step gives every index its own address, and so its own slot.
          return reinterpret_cast<GuestFn>(reinterpret_cast<uintptr_t>(&record_target) + 4096 + 16 * i);
        };
        for (int i = 0; i < kGuestThunkSlots; ++i) guest_thunk_for(fake(i), "many");
        guest_thunk_for(fake(0), "again");  // an existing function needs no new slot
        std::fputs("all slots used\n", stderr);
        guest_thunk_for(fake(kGuestThunkSlots), "one too many");
      },
      "all slots used\nFATAL: out of thunks");
  GTEST_FLAG_SET(death_test_style, "fast");
}

}  // namespace

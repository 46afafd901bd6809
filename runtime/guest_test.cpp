#include "runtime/guest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "support/synthetic_image.h"

namespace {

void set_lr_and_result(GuestContext* ctx, uint64_t) {
  ctx->x[30] = 0xdead;
  ctx->x[0] = ctx->x[0] * 10 + ctx->x[1];
}

void record_target(GuestContext* ctx, uint64_t target) { ctx->x[5] = target; }

TEST(GuestContextTest, NewContextHasStackAndGuard) {
  GuestContext* ctx = guest_context_new();
  ASSERT_NE(ctx->stack_base, nullptr);
  EXPECT_EQ(ctx->stack_end - ctx->stack_base, static_cast<ptrdiff_t>(kGuestStackSize));
  EXPECT_EQ(ctx->sp % 16, 0u);
  EXPECT_LE(ctx->sp, reinterpret_cast<uint64_t>(ctx->stack_end));
  EXPECT_GT(ctx->sp + 16, reinterpret_cast<uint64_t>(ctx->stack_end));
  for (uint64_t r : ctx->x) EXPECT_EQ(r, 0u);
  ASSERT_NE(ctx->thread_block, nullptr);
  GuestContext* other = guest_context_new();
  EXPECT_NE(ctx->thread_block->guest_stack_guard, 0u);
  EXPECT_NE(ctx->thread_block->guest_stack_guard, other->thread_block->guest_stack_guard);
  uint64_t at40;
  std::memcpy(&at40, reinterpret_cast<uint8_t*>(ctx->thread_block) + 40, 8);
  EXPECT_EQ(at40, ctx->thread_block->guest_stack_guard);
}

TEST(GuestContextTest, CurrentContextIsPerThread) {
  GuestContext* ctx = guest_context_new();
  guest_set_current_context(ctx);
  GuestContext* seen = ctx;
  std::thread([&] { seen = guest_current_context(); }).join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(guest_current_context(), ctx);
  guest_set_current_context(nullptr);
}

TEST(GuestCallTest, KeepsLinkRegisterAndReturnsX0) {
  GuestContext* ctx = guest_context_new();
  uint64_t thunk = guest_thunk_for(set_lr_and_result, "set_lr_and_result");
  ctx->x[30] = 0x1234;
  const uint64_t args[] = {4, 2};
  EXPECT_EQ(guest_call(ctx, thunk, 2, args), 42u);
  EXPECT_EQ(ctx->x[30], 0x1234u);
  // argc 0 leaves x0 as it was.
  ctx->x[0] = 7;
  ctx->x[1] = 3;
  EXPECT_EQ(guest_call(ctx, thunk, 0, nullptr), 73u);
}

TEST(GuestThunkTest, SameFunctionSameSlotAndName) {
  uint64_t a = guest_thunk_for(record_target, "record_target");
  uint64_t b = guest_thunk_for(record_target, "another name");
  EXPECT_EQ(a, b);
  EXPECT_STREQ(guest_thunk_name(a), "record_target");
  EXPECT_EQ(a % 16, guest_thunk_for(set_lr_and_result, "x") % 16);
  EXPECT_EQ(guest_thunk_name(0), nullptr);
  EXPECT_EQ(guest_thunk_name(a + kGuestThunkRegionSize), nullptr);
  GuestContext* ctx = guest_context_new();
  guest_call_indirect(ctx, a);
  EXPECT_EQ(ctx->x[5], a);  // the dispatcher passes the called address
}

using GuestDeathTest = ::testing::Test;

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
  GuestContext* ctx = guest_context_new();
  // A function start in the map (a trap function of the library) is reached.
  EXPECT_DEATH(guest_call_indirect(ctx, image.addr(0x431724)), "guest trap \\(udf/brk\\) at \\+0x431724");
  // Four bytes past it is no function start.
  EXPECT_DEATH(guest_call_indirect(ctx, image.addr(0x431728)),
               "indirect call to 0x[0-9a-f]+ \\(image \\+0x431728\\): not a function start");
  EXPECT_DEATH(guest_call_indirect(ctx, 0), "indirect call to 0: outside the image and the thunks");
}

TEST(GuestDeathTest, TrapsNameTheirSite) {
  GuestContext* ctx = guest_context_new();
  EXPECT_DEATH(guest_fatal_jump_table(ctx, 0x345678, 9),
               "FATAL: jump table at \\+0x345678 went to 0x9 \\(not in the table\\)");
  EXPECT_DEATH(guest_fatal_unimplemented(ctx, 0x400000), "FATAL: unimplemented instruction at \\+0x400000");
}

TEST(GuestDeathTest, OutOfThunks) {
  // A fresh process, so that every slot is free when the child starts.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        // Distinct host function pointers; none of them is ever called.
        auto fake = [](int i) {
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

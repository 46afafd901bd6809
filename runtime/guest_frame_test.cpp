#include "runtime/guest_frame.h"

#include <gtest/gtest.h>

#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

TEST(GuestFrameTest, PrologueAndEpilogueKeepTheCallersRegisters) {
  SyntheticImage image(0x10000);
  ScopedGuestContext ctx;
  ctx->x[29] = 0x1111;
  ctx->x[30] = 0x2222;
  const uint64_t sp = ctx->sp;
  {
    GuestFrame frame(ctx, 0x1230, 48, true);
    EXPECT_EQ(ctx->sp, sp - 48);
    EXPECT_EQ(ctx->x[29], ctx->sp);
    EXPECT_EQ(guest_read<uint64_t>(ctx->sp), 0x1111u);
    EXPECT_EQ(guest_read<uint64_t>(ctx->sp + 8), 0x2222u);
    EXPECT_EQ(guest_read<uint64_t>(sp - 8), ctx->thread_block->guest_stack_guard);
    EXPECT_EQ(frame.local(0), ctx->sp + 16);
  }
  EXPECT_EQ(ctx->sp, sp);
  EXPECT_EQ(ctx->x[29], 0x1111u);
  EXPECT_EQ(ctx->x[30], 0x2222u);
}

TEST(GuestFrameDeathTest, AChangedGuardCallsTheStackProtector) {
  EXPECT_DEATH(
      {
        SyntheticImage image(0x10000);
        GuestContext* ctx = guest_context_new();
        GuestFrame frame(ctx, 0x1230, 32, true);
        guest_write<uint64_t>(ctx->sp + 24, 0);  // a local overrun reaches the guard
      },
      "FATAL: guest stack protector tripped");
}

}  // namespace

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

// x30 of each call made through a frame, as the callee sees it.
uint64_t g_seen_x30;
void record_x30(GuestContext* ctx, uint64_t) { g_seen_x30 = ctx->x[30]; }

TEST(GuestFrameTest, CallsReturnToTheCallersEntryOrItsNamedAddress) {
  SyntheticImage image(0x10000);
  ScopedGuestContext ctx;
  {
    GuestFrame frame(ctx, 0x1230, 16);
    frame.call(record_x30);
    EXPECT_EQ(g_seen_x30, image.addr(0x1230));
  }
  // A function registered by name: its thunk, or where the library placed it.
  GuestNamedPlace place{record_x30, "Test::Caller()"};
  {
    GuestFrame frame(ctx, &place, 16);
    frame.call(record_x30);
    EXPECT_STREQ(guest_thunk_name(g_seen_x30), "Test::Caller()");
    EXPECT_EQ(g_seen_x30, guest_named_place_address(&place));
    place.address.store(image.addr(0x2000));
    frame.call(record_x30);
    EXPECT_EQ(g_seen_x30, image.addr(0x2000));
  }
}

TEST(GuestFrameTest, SavedRegistersAreKeptBelowTheLocalsAndRestored) {
  SyntheticImage image(0x10000);
  ScopedGuestContext ctx;
  for (int r = 19; r <= 28; ++r) ctx->x[r] = 0x1900 + r;
  for (int r = 8; r <= 15; ++r) ctx->v[r].d[0] = 0x800 + r, ctx->v[r].d[1] = 0xdead;
  const uint64_t sp = ctx->sp;
  {
    GuestFrame frame(ctx, 0x1230, 64, GuestSaves{}.x(19, 20, 28).d(8), true);
    EXPECT_EQ(ctx->sp, sp - 64);
    EXPECT_EQ(guest_read<uint64_t>(ctx->sp + 16), 0x1913u);
    EXPECT_EQ(guest_read<uint64_t>(ctx->sp + 24), 0x1914u);
    EXPECT_EQ(guest_read<uint64_t>(ctx->sp + 32), 0x191cu);
    EXPECT_EQ(guest_read<uint64_t>(ctx->sp + 40), 0x808u);
    EXPECT_EQ(guest_read<uint64_t>(ctx->sp + 56), ctx->thread_block->guest_stack_guard);  // the top 8 bytes
    EXPECT_EQ(frame.local(0), ctx->sp + 16 + 32);
    ctx->x[19] = ctx->x[20] = ctx->x[28] = 0;
    ctx->x[21] = 0x2121;  // not saved: the callee's to keep
    ctx->v[8].d[0] = 0;
  }
  EXPECT_EQ(ctx->sp, sp);
  EXPECT_EQ(ctx->x[19], 0x1913u);
  EXPECT_EQ(ctx->x[20], 0x1914u);
  EXPECT_EQ(ctx->x[28], 0x191cu);
  EXPECT_EQ(ctx->x[21], 0x2121u);
  EXPECT_EQ(ctx->v[8].d[0], 0x808u);
  EXPECT_EQ(ctx->v[8].d[1], 0u);  // a d register load clears the upper half
  EXPECT_EQ(ctx->v[9].d[1], 0xdeadu);
}

// Two translated functions: the outer one keeps values in x19 and d8 across
// its call of the inner one, which saves them, uses them itself, smashes its
// guard and throws; the outer one catches.
struct Unwound {
  uint64_t sp, x29, x30, x19;
  double d8;
};
Unwound g_at_catch;

void inner_throws(GuestContext* ctx, uint64_t) {
  GuestFrame frame(ctx, 0x2000, 64, GuestSaves{}.x(19).d(8), true);
  ctx->x[19] = 0xbad;
  guest_set_double(ctx, 8, -1.0);
  guest_write<uint64_t>(ctx->sp + 56, 0);  // the guard: not checked while unwinding
  throw 101;
}

void outer_catches(GuestContext* ctx, uint64_t) {
  GuestFrame frame(ctx, 0x1000, 32, GuestSaves{}.x(19).d(8));
  ctx->x[19] = 0x1919;
  guest_set_double(ctx, 8, 8.5);
  const uint64_t sp = ctx->sp, x29 = ctx->x[29];
  try {
    frame.call(inner_throws);
  } catch (int code) {
    g_at_catch = {ctx->sp - sp, ctx->x[29] - x29, ctx->x[30], ctx->x[19], guest_double(ctx, 8)};
    guest_return_int(ctx, code);
  }
}

TEST(GuestFrameTest, AnExceptionUnwindsTheFramesItLeaves) {
  SyntheticImage image(0x10000);
  ScopedGuestContext ctx;
  ctx->x[19] = 0x77;
  ctx->x[29] = 0x2929;
  ctx->x[30] = 0x3030;
  guest_set_double(ctx, 8, 2.0);
  const uint64_t sp = ctx->sp;
  outer_catches(ctx.get(), 0);
  EXPECT_EQ(ctx->x[0], 101u);
  // At the catch: the inner frame is gone, the outer one's values are back.
  EXPECT_EQ(g_at_catch.sp, 0u);
  EXPECT_EQ(g_at_catch.x29, 0u);
  EXPECT_EQ(g_at_catch.x30, image.addr(0x1000));
  EXPECT_EQ(g_at_catch.x19, 0x1919u);
  EXPECT_EQ(g_at_catch.d8, 8.5);
  // After the outer function, the caller's.
  EXPECT_EQ(ctx->sp, sp);
  EXPECT_EQ(ctx->x[19], 0x77u);
  EXPECT_EQ(ctx->x[29], 0x2929u);
  EXPECT_EQ(ctx->x[30], 0x3030u);
  EXPECT_EQ(guest_double(ctx, 8), 2.0);
}

TEST(GuestFrameDeathTest, AFrameTooSmallForItsSavesStops) {
  SyntheticImage image(0x10000);
  ScopedGuestContext ctx;
  EXPECT_DEATH(GuestFrame(ctx, 0x1230, 16, GuestSaves{}.x(19)), "GuestFrame: 16 bytes do not hold");
  EXPECT_DEATH(GuestFrame(ctx, 0x1230, 24), "GuestFrame: 24 bytes");
  EXPECT_DEATH(GuestFrame(ctx, 0x1230, 32, GuestSaves{}.x(19, 20), true), "GuestFrame: 32 bytes");
  EXPECT_DEATH(GuestSaves{}.x(18), "not a preserved register");
}

}  // namespace

// The 1.1.3 controller UI's glue: the address guard, the site maps and
// handlers on a context with a guest stack, and the game calls at the
// stand-in library's placed recorders.
#include "engine113/cui113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine113/ctrlui_hook113.h"
#include "engine113/cui_sites113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/testdata/guest_fixture.h"
#include "engine113/testdata/media_fixture.h"

namespace {

using ::testing::HasSubstr;
namespace lib = gamecore113::main_library;

// Stops before the address, so one constant finds the line whichever access caused it.
constexpr char kGuardLine[] = "cui: access to an unknown 1.1.3 offset";

// The search moves on by one character after each hit, so overlapping matches count too.
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A copy of the thread's context whose sp lies 64 KiB below its stack top,
// with the stack words from there zeroed.
class SiteContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(guest_memory_init(), 0);
    // The tests change registers freely in this copy; the thread's own context stays as it was.
    // Guest memory is shared, though, which is why sp moves as well.
    ctx_ = *guest_fixture::context();
    ctx_.r[13] = guest_fixture::context()->r[13] - 0x10000;
    // Covers sp to sp + 0x3ff, more than the highest stack offset the tests use (0xbc), so a word
    // that a test does not set reads 0.
    std::memset(guest_memory_base() + ctx_.r[13], 0, 0x400);
    cui_maps_clear();
    ctrlui_hook_calls_clear_113();
    ctrlui_hook_hide_at_113(0);
    // Comes last, after the maps, the recorded calls and the hide override are cleared. The
    // handlers do nothing while this switch is off.
    ctrlui_hooks_on_set_113(true);
  }
  // Switches the handlers off and ends the hide override, since both are global and would reach
  // later tests.
  void TearDown() override {
    ctrlui_hooks_on_set_113(false);
    ctrlui_hook_hide_at_113(0);
  }
  // Takes a byte offset from sp, not a word index: the fifth stack word is offset 0x10.
  void stack(uint32_t offset, uint32_t value) { guest_store_113<uint32_t>(ctx_.r[13] + offset, value, "test"); }
  // Copies the records out, because the recorder's pointer goes stale when its vector grows or is
  // cleared.
  std::vector<CtrlUiHookCall113> hook_calls() const {
    int n = 0;
    const CtrlUiHookCall113* c = ctrlui_hook_calls_113(&n);
    return std::vector<CtrlUiHookCall113>(c, c + n);
  }
  std::vector<uint64_t> sites() const {
    std::vector<uint64_t> out;
    for (const CtrlUiHookCall113& c : hook_calls()) out.push_back(c.site);
    return out;
  }
  // Runs a site as the installed hook would, with the library offset turned into a guest address
  // for the second argument.
  int run(uint32_t site) { return ctrlui_site_handler_113(&ctx_, kGuestLibraryBase + site, site); }

  GuestContext113 ctx_{};
};

// ---- The guard ------------------------------------------------------------------------

TEST(CuiGuard, ReadsZeroAndDropsWritesPastTheSpaceOrBelowItWithOneLine) {
  ASSERT_EQ(guest_memory_init(), 0);
  const uint32_t block = guest_heap_calloc(1, 16);
  cui_store<uint32_t>(block, 0x11223344u);
  EXPECT_EQ(cui_load<uint32_t>(block), 0x11223344u) << "an ordinary address";
  // The flag lasts for the whole process, so an earlier test may have used up the line this test
  // counts.
  cui_unknown_reset_for_tests();
  ::testing::internal::CaptureStderr();
  struct Case {
    const char* what;
    uint64_t address;
    bool reachable;
  } cases[] = {
      {"the last word of the space", 0xfffffffcull, true},
      {"a word that crosses 2^32", 0xfffffffeull, false},
      {"a sum past 2^32", uint64_t{block} + 0xffffffffull, false},
      {"a low address", 0x20, false},
  };
  // The third case would wrap to block - 1 if the sum were cut to 32 bits, and so land in ordinary
  // heap memory; it must be refused instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cui_store<uint32_t>(c.address, 0xa5a5a5a5u);
    // A refused load gives the zero value of its type, which also shows that the store just before
    // it was dropped.
    EXPECT_EQ(cui_load<uint32_t>(c.address), c.reachable ? 0xa5a5a5a5u : 0u);
    EXPECT_EQ(cui_at(c.address, 4) != nullptr, c.reachable);
  }
  // Clears the one word that the reachable case wrote at the end of the space.
  cui_store<uint32_t>(0xfffffffcull, 0);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, kGuardLine), 1) << log;
  // 0xfffffffe is the first refused address in the list, so it is the one in the line. The two
  // refused cases after it log nothing.
  EXPECT_THAT(log, HasSubstr("(addr 0xfffffffe), reads 0, writes dropped (logged once)"));
  EXPECT_TRUE(cui_unknown_logged_113());
  guest_heap_free(block);
}

TEST(CuiGuard, TheGameIsNotUpWhileEitherWordIsZero) {
  ASSERT_EQ(guest_memory_init(), 0);
  const uint32_t app = guest_heap_calloc(1, 16);
  // Walks the chain one link at a time: no app object, an app object whose first word is 0, then
  // both set.
  cui_store<uint32_t>(kCuiAppWord113, 0);
  EXPECT_EQ(cui_game_class_113(), 0u);
  cui_store<uint32_t>(kCuiAppWord113, app);
  EXPECT_EQ(cui_game_class_113(), 0u);
  // This value is just handed back by cui_game_class_113 and not followed, so it need not point at
  // a real object.
  cui_store<uint32_t>(app, 0x20001000u);
  EXPECT_EQ(cui_app_object_113(), app);
  EXPECT_EQ(cui_game_class_113(), 0x20001000u);
  // Cleared before the block is freed, or later tests would find an app address that points at
  // freed memory.
  cui_store<uint32_t>(kCuiAppWord113, 0);
  guest_heap_free(app);
}

// ---- Maps and site rows --------------------------------------------------------------------

TEST_F(SiteContext, MapLocationsReachRegistersStackWordsAndScratchWords) {
  // Gives each register its own value, so a wrong location shows in the result. r13 is kept
  // because the stack words are reached through it.
  for (int i = 0; i < 16; ++i) ctx_.r[i] = i == 13 ? ctx_.r[13] : 0x100 + uint32_t(i);
  stack(0x0, 0x5000);
  stack(0x10, 0x5010);
  stack(0x54, 0x5054);
  CtrlUiSiteMaps& m = cui_maps();
  EXPECT_EQ(cui_reg_read(&ctx_, 5), 0x105u) << "x5 defaults to r5";
  EXPECT_EQ(cui_reg_read(&ctx_, 20), 0u) << "x20 has no location by default";
  EXPECT_EQ(cui_arg_read(&ctx_, 3), 0x103u) << "slot 3 defaults to r3";
  EXPECT_EQ(cui_arg_read(&ctx_, 4), 0x5000u) << "slot 4 defaults to the first stack word";
  EXPECT_EQ(cui_arg_read(&ctx_, 8), 0x5010u) << "slot 8 is the fifth stack word";
  // The entry is 32 + 21 + 1 = 54. Reading takes 1 off, and code 53 is stack word 21, at sp +
  // 0x54.
  m.reg[20] = 32 + 0x54 / 4 + 1;
  // The entry is 99, so the code is 98: the third of the four scratch words.
  m.reg[21] = 96 + 2 + 1;
  m.reg[22] = 16 + 1;  // no location
  // Argument entries count registers from 32, so 38 means r5. In the register map the same entry
  // would mean a stack word.
  m.arg[1] = 32 + 5 + 1;
  m.scratch[2] = 77;
  EXPECT_EQ(cui_reg_read(&ctx_, 20), 0x5054u);
  EXPECT_EQ(cui_reg_read(&ctx_, 21), 77u);
  EXPECT_EQ(cui_arg_read(&ctx_, 1), 0x105u);
  cui_reg_write(&ctx_, 20, 9);
  cui_reg_write(&ctx_, 22, 9);
  cui_arg_write(&ctx_, 1, 10);
  // Read back without the maps, to show that the write reached the stack word itself.
  EXPECT_EQ(guest_load_113<uint32_t>(ctx_.r[13] + 0x54, "test"), 9u);
  EXPECT_EQ(cui_reg_read(&ctx_, 22), 0u) << "a write to no location is dropped";
  EXPECT_EQ(ctx_.r[5], 10u);
}

TEST_F(SiteContext, TheTableHas135PointsAndEveryRowsLocationsReadWhatTheyName) {
  const CtrlUiSiteRow* rows = ctrlui_site_rows_113();
  std::vector<uint32_t> points;
  // Several rows may share one point, so this counts distinct addresses and not rows.
  for (int i = 0; i < kCtrlUiSiteRows; ++i)
    if (std::find(points.begin(), points.end(), rows[i].site_113) == points.end()) points.push_back(rows[i].site_113);
  EXPECT_EQ(points.size(), 135u);
  // Row 49 names every kind of location: registers, stack words, a scratch
  // word (its predicate's), argument registers and argument stack words.
  for (int i = 0; i < 16; ++i)
    if (i != 13) ctx_.r[i] = 0x100 + uint32_t(i);
  stack(0x4, 0x4004);
  stack(0x54, 0x4054);
  stack(0x68, 0x4068);
  stack(0xb8, 0x40b8);
  stack(0xbc, 1000);
  EXPECT_EQ(run(0xc8f04), kJitHookRunOriginal);
  const std::vector<CtrlUiHookCall113> c = hook_calls();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].site, 0x3ea424u);
  EXPECT_EQ(c[0].reg[22], 0x40b8u);
  EXPECT_EQ(c[0].reg[27], 0x4068u);
  EXPECT_EQ(c[0].reg[28], 0x4054u);
  // This row maps slot 1 to r3, so the value is 0x103 and not the 0x101 of the default r1.
  EXPECT_EQ(c[0].arg[1], 0x103u);
  // Slot 3 is mapped to the stack word at sp + 4 instead of r3.
  EXPECT_EQ(c[0].arg[3], 0x4004u);
  // The span: 1000 less the 16-bit fields at +8 of the two pointers, which
  // here lie in low memory the guard refuses.
  EXPECT_EQ(c[0].reg[21], 1000u);
  // Maps left in place would change what the next site's default registers and slots read.
  EXPECT_EQ(cui_maps().reg[21], 0) << "the maps are cleared after the row";
}

TEST_F(SiteContext, RowsOfOnePointRunByTheirRegisterConditions) {
  // Four rows share this point, each with its own r1 value. 20004 matches none of them, so no call
  // is recorded.
  for (uint32_t r1 : {20000u, 20001u, 20002u, 20003u, 20004u}) {
    ctrlui_hook_calls_clear_113();
    ctx_.r[1] = r1;
    SCOPED_TRACE(r1);
    EXPECT_EQ(run(0xcaaa8), kJitHookRunOriginal);
    const std::vector<uint64_t> expected[] = {{0x3ecd50}, {0x3ecdb8}, {0x3ece20}, {0x3ece88}, {}};
    // Compares the whole list, so a second row running for the same r1 would fail too.
    EXPECT_EQ(sites(), expected[r1 - 20000]);
  }
  // Rows 24 and 25 by r6, each only with the game's text table.
  const uint32_t app = guest_heap_calloc(1, 16), game = guest_heap_calloc(1, 0x48a00), p = guest_heap_calloc(1, 16);
  // Builds the chain the predicate follows: sp + 0x44 holds p, p holds the app object, and its
  // first word holds the game block.
  guest_store_113<uint32_t>(p, app, "test");
  guest_store_113<uint32_t>(app, game, "test");
  stack(0x44, p);
  // With a zero table neither row may run, even when r6 matches; with the table set, r6 alone
  // decides.
  for (uint32_t table : {0u, 0x20005000u}) {
    for (uint32_t r6 : {200u, 201u, 202u}) {
      ctrlui_hook_calls_clear_113();
      guest_store_113<uint32_t>(game + 0x488a4, table, "test");
      // 202 is one past the two values the rows accept and must give no call.
      ctx_.r[6] = r6;
      SCOPED_TRACE("table " + std::to_string(table) + " r6 " + std::to_string(r6));
      run(0xe0444);
      std::vector<uint64_t> expected;
      if (table != 0 && r6 == 200) expected = {0x4081c0};
      if (table != 0 && r6 == 201) expected = {0x4082a4};
      EXPECT_EQ(sites(), expected);
      if (!expected.empty()) {
        EXPECT_EQ(hook_calls()[0].reg[8], table) << "x8 is the text table";
      }
    }
  }
  // Rows 12 and 13 share a point and both run, each with its own maps.
  ctrlui_hook_calls_clear_113();
  // r5 and the first stack word get different values, because the two rows read slot 4 from
  // different places.
  ctx_.r[5] = 0x555;
  stack(0x0, 0x444);
  run(0xcbf20);
  const std::vector<CtrlUiHookCall113> c = hook_calls();
  // Order matters as well as number: row 12's call must be recorded before row 13's.
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].site, 0x3eebb0u);
  EXPECT_EQ(c[0].reg[10], 0x555u);
  EXPECT_EQ(c[0].arg[4], 0x444u) << "row 12 leaves slot 4 at the first stack word";
  EXPECT_EQ(c[1].site, 0x3eec5cu);
  // Would read r5 if row 12's register map were still in force when row 13 ran.
  EXPECT_EQ(c[1].reg[10], ctx_.r[10]) << "row 13 leaves x10 at r10";
  EXPECT_EQ(c[1].arg[4], 0x555u) << "row 13's slot 4 is r5";
  guest_heap_free(p);
  guest_heap_free(game);
  guest_heap_free(app);
}

TEST_F(SiteContext, PredicatesReadThroughTheGuard) {
  // The span with a pointer above 0xfffffff7 counts that pointer's part 0.
  const uint32_t q = guest_heap_calloc(1, 16);
  // A negative field widens the span: 500 - 0 - (-30) = 530.
  guest_store_113<int16_t>(q + 8, -30, "test");
  // Adding 8 gives exactly 2^32, which the guard refuses, so this pointer's field counts as 0.
  stack(0x68, 0xfffffff8u);
  stack(0x54, q);
  stack(0xbc, 500);
  EXPECT_EQ(cui_pred_span(&ctx_), 1);
  // The predicate leaves its result in the first scratch word, where a register map entry of 97
  // can reach it.
  EXPECT_EQ(cui_maps().scratch[0], 530u);
  // r1 against the word at P + 0x6420, P at sp + 0x18.
  const uint32_t p = guest_heap_calloc(1, 0x6430);
  // The block is 0x6430 bytes long, so the compared word at + 0x6420 lies inside it.
  guest_store_113<uint32_t>(p + 0x6420, 42, "test");
  stack(0x18, p);
  ctx_.r[1] = 42;
  EXPECT_EQ(cui_pred_r1_matches(&ctx_), 1);
  ctx_.r[1] = 43;
  EXPECT_EQ(cui_pred_r1_matches(&ctx_), 0);
  stack(0x18, 0);
  // With P zero a refused load would also give 0 and equal r1, so the predicate has to test P
  // itself.
  ctx_.r[1] = 0;
  EXPECT_EQ(cui_pred_r1_matches(&ctx_), 0) << "no P, no match";
  guest_heap_free(p);
  guest_heap_free(q);
}

TEST_F(SiteContext, ASkipRowHidingAtACallResumesAfterItWithR2Back) {
  constexpr uint32_t kSite = 0xe3584;  // row 40
  ctx_.r[2] = 0x2222;
  // Marks the site as holding a call, which the handler requires before it will step over the
  // instruction.
  ctrlui_site_call_mark_113(kSite, true);
  EXPECT_EQ(run(kSite), kJitHookRunOriginal) << "not hidden: the call runs";
  // The handler puts a probe value in r2 for the dispatcher, so r2 must be put back before the
  // game continues.
  EXPECT_EQ(hook_calls().at(0).r[2], 0x12345678u) << "the dispatcher sees the probe value";
  ctrlui_hook_hide_at_113(0x40c268);
  // Zeroed so that the next check on r15 can pass just when the handler has set it.
  ctx_.r[15] = 0;
  EXPECT_EQ(run(kSite), kJitHookContinue);
  // A Thumb BL or BLX takes four bytes, so the game resumes at the instruction after the call.
  EXPECT_EQ(ctx_.r[15], kGuestLibraryBase + kSite + 4);
  EXPECT_EQ(ctx_.r[2], 0x2222u);
  // Where the installer found no BL or BLX the call is never skipped.
  ctrlui_site_call_mark_113(kSite, false);
  ::testing::internal::CaptureStderr();
  // The hide request is still set, yet the call must run. Two runs show that the log line appears
  // once and not on each pass.
  EXPECT_EQ(run(kSite), kJitHookRunOriginal);
  EXPECT_EQ(run(kSite), kJitHookRunOriginal);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, "no BL or BLX at 0xe3584"), 1) << log;
  // r2 is restored on this path too, or the call would run with the probe value or the hide value.
  EXPECT_EQ(ctx_.r[2], 0x2222u);
}

TEST_F(SiteContext, HandlersAreInertWhileOff) {
  ctrlui_hooks_on_set_113(false);
  // A value that matches a row, so the missing call is due to the switch and not to the row's
  // condition.
  ctx_.r[1] = 20000;
  EXPECT_EQ(run(0xcaaa8), kJitHookRunOriginal);
  // The draw hook would answer 1 here, so running the original shows that the handler did not act
  // on it.
  ctrlui_draw_hook_answer_113(0x4138e4, 1);
  EXPECT_EQ(ctrlui_draw_site_handler_113(&ctx_, 0x100e93ae, 0x4138e4), kJitHookRunOriginal);
  EXPECT_TRUE(hook_calls().empty());
  ctrlui_hooks_on_set_113(true);
  // A nonzero answer means the function is already dealt with, so the handler returns to the
  // caller instead of running it.
  EXPECT_EQ(ctrlui_draw_site_handler_113(&ctx_, 0x100e93ae, 0x4138e4), kJitHookReturn);
  // Checks the zero answer and also ends the override, which the fixture does not reset.
  ctrlui_draw_hook_answer_113(0x4138e4, 0);
  EXPECT_EQ(ctrlui_draw_site_handler_113(&ctx_, 0x100e93ae, 0x4138e4), kJitHookRunOriginal);
}

// ---- Game calls at the stand-in's placed recorders ------------------------------------------

class CuiCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also skips the test body, but googletest still calls TearDown, so unload
    // runs without a load before it.
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture";
    ASSERT_TRUE(media_fixture::load());
    ctx_ = media_fixture::context();
  }
  void TearDown() override { media_fixture::unload(); }
  GuestContext113* ctx_ = nullptr;
};

TEST_F(CuiCalls, GuestFunctionsTakeEightLowHalvesAndUnknownIndicesLog) {
  // Nine arguments, one more than can be passed, and the first has a bit above 32 so that the cut
  // to the low half shows.
  const uint64_t args[9] = {0x1'0000'0011ull, 0x22, 0x33, 0x44, 5, 6, 7, 8, 9};
  const uint32_t n = media_fixture::fixture_calls();
  cui_guest_fn(ctx_, 0, 9, args);  // DrawMoveCursor takes four
  ASSERT_EQ(media_fixture::fixture_calls(), n + 1);
  // A record holds the recorder's own number, the count of words it took, then those words.
  // 0x100000011 arrives as 0x11.
  EXPECT_EQ(media_fixture::fixture_call(n), (std::vector<uint32_t>{0x19, 4, 0x11, 0x22, 0x33, 0x44}));
  cui_guest_fn(ctx_, 1, 2, args);
  EXPECT_EQ(media_fixture::fixture_call(n + 1), (std::vector<uint32_t>{0x1a, 2, 0x11, 0x22}));
  ::testing::internal::CaptureStderr();
  // 10 is one past the last index and -1 lies below the first; both must give 0 without a guest
  // call.
  EXPECT_EQ(cui_guest_fn(ctx_, 10, 2, args), 0u);
  EXPECT_EQ(cui_guest_fn(ctx_, -1, 2, args), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "cui: guest fn 10 not known on 1.1.3 (a2b-2)\ncui: guest fn -1 not known on 1.1.3 (a2b-2)\n");
  EXPECT_EQ(media_fixture::fixture_calls(), n + 2) << "nothing called";
  // ReserveSE logs its arguments while TRX_PADUI_LOG is set.
  const uint64_t se[2] = {0x1'2000'00a0ull, 0x1'0000'0005ull};
  for (bool logged : {false, true}) {
    if (logged) setenv("TRX_PADUI_LOG", "1", 1);
    ::testing::internal::CaptureStderr();
    cui_guest_fn(ctx_, 2, 2, se);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), logged ? "cui: ReserveSE(this 0x1200000a0, id 5)\n" : "");
  }
  // The variable belongs to the whole process and would make later tests log as well.
  unsetenv("TRX_PADUI_LOG");
  // The loop made two calls, recorded at n + 2 and n + 3; this is the one made with logging on.
  EXPECT_EQ(media_fixture::fixture_call(n + 3), (std::vector<uint32_t>{0x1c, 2, 0x200000a0u, 5}));
}

TEST_F(CuiCalls, InvokeKindsTakeTheirWordsFromTheContext) {
  // This context belongs to the loaded fixture and is not a copy, so it is saved here and put back
  // at the end.
  GuestContext113 saved = *ctx_;
  // Moves sp down so that the words stored below do not overwrite the fixture's own stack.
  ctx_->r[13] -= 0x1000;
  for (uint32_t i = 0; i < 4; ++i) ctx_->r[i] = 0xa0 + i;
  // Fills five words, sp to sp + 16. The last, 0xb4, must not reach kind 3's call.
  for (uint32_t i = 0; i < 5; ++i) guest_store_113<uint32_t>(ctx_->r[13] + 4 * i, 0xb0 + i, "test");
  const uint32_t n = media_fixture::fixture_calls();
  cui_hook_invoke(ctx_, 3);
  EXPECT_EQ(media_fixture::fixture_call(n),
            (std::vector<uint32_t>{0x1f, 9, 0xa0, 0xa1, 0xa2, 0xa3, 0xb0, 0xb1, 0xb2, 0xb3, 0xb3}))
      << "the ninth word is a second copy of sp + 12";
  cui_hook_invoke(ctx_, 0);
  // r0 is still 0xa0 here, which shows that kind 3 did not write its result back.
  EXPECT_EQ(media_fixture::fixture_call(n + 1), (std::vector<uint32_t>{0x1d, 1, 0xa0}));
  EXPECT_EQ(ctx_->r[0], 0x1a0u) << "kind 0's result goes to r0";
  ::testing::internal::CaptureStderr();
  // Kind 10 is one past the table. Its line is logged for the first eight unknown kinds of the
  // process, so earlier uses would count against this check.
  cui_hook_invoke(ctx_, 10);
  cui_call_orig(ctx_, 0x123456);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "cui: cui_hook_invoke not implemented on 1.1.3 yet (a later Lb step)\n"
            "cui: call_orig 0x123456 not known on 1.1.3\n");
  // The two unknown requests logged a line each but called nothing.
  EXPECT_EQ(media_fixture::fixture_calls(), n + 2);
  EXPECT_EQ(ctx_->r[1], 0xa1u) << "nothing else changed";
  *ctx_ = saved;
}

TEST_F(CuiCalls, StringWidthAsksTheGameOnlyWithItsGraphicsObject) {
  const uint32_t app = guest_heap_calloc(1, 16), game = guest_heap_calloc(1, 0x20000);
  const uint32_t text = guest_strdup("Confirm"), long_text = guest_strdup(std::string(60, 'x').c_str());
  // The app object's first word is still 0 at this point, so GameClass reads as missing.
  guest_store_113<uint32_t>(kCuiAppWord113, app, "test");
  EXPECT_EQ(cui_string_width(ctx_, text), 0) << "no GameClass";
  guest_store_113<uint32_t>(app, game, "test");
  EXPECT_EQ(cui_string_width(ctx_, text), 0) << "no graphics object";
  const uint32_t n = media_fixture::fixture_calls();
  // Any nonzero value will do, since the recorder takes it as a plain word.
  guest_store_113<uint32_t>(game + kCuiGraphics113, 0x20000040u, "test");
  // The recorder counts 8 per character: 7 letters give 56, and the 60 of the long text give 480.
  EXPECT_EQ(cui_string_width(ctx_, text), 56);
  EXPECT_EQ(media_fixture::fixture_call(n), (std::vector<uint32_t>{0x1e, 2, 0x20000040u, text}));
  EXPECT_EQ(cui_string_width(ctx_, long_text), 0) << "480 lies outside 1..399";
  EXPECT_EQ(cui_string_width(ctx_, 0), 0);
  // The app word goes back to 0 before the blocks are freed, so nothing later follows it into
  // freed memory.
  guest_store_113<uint32_t>(kCuiAppWord113, 0, "test");
  for (uint32_t a : {text, long_text, game, app}) guest_heap_free(a);
}

}  // namespace

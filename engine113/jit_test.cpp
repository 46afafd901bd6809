/*
 * Runs guest snippets, ARM and Thumb, through guest_call_113 and checks results, stack use, stubs,
 * translation and fatal errors. The fixture hands each test the loaded guest image and a context;
 * tests then call image functions by name, small hand-assembled snippets, or stub addresses
 * directly. Shims report back through guest registers or file-level globals that are read after
 * the call returns. Stub counts, the trace and timing switches and the block recorder are
 * process-wide, so tests that use them reset or restore them. Cases that end in a fatal error run
 * in a child process through EXPECT_DEATH.
 */
#include "engine113/jit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine113/cpu.h"
#include "engine113/guest_memory.h"
#include "engine113/testdata/guest_fixture.h"
#include "runtime/crashlog.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Lowercase and without a 0x prefix, so that the text can be spliced into the expected fatal
// messages; eight digits at most, so the buffer is ample.
std::string to_hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", v);
  return text;
}

// ARM words for snippets.
constexpr uint32_t kBxLr = 0xE12FFF1E;
// push {r4, lr}: lr must be saved because a BLX overwrites it, and pushing two registers keeps sp
// a multiple of 8.
constexpr uint32_t kPushR4Lr = 0xE92D4010;
// pop {r4, pc}: undoes the push and returns, the saved lr going straight into pc.
constexpr uint32_t kPopR4Pc = 0xE8BD8010;
constexpr uint32_t kBlxR0 = 0xE12FFF30;
constexpr uint32_t kAddR0One = 0xE2800001;

// Common ground of the tests: the guest image and the context they run on.
class GuestCode : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, and gtest does not run the body of a test skipped there, so
    // no test meets the two null pointers.
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture (arm-linux-gnueabi-gcc, qemu-arm)";
    img_ = &guest_fixture::image();
    ctx_ = guest_fixture::context();
  }
  // Answers the whole r0 | r1 << 32. For a function with a 32-bit result the high word is whatever
  // r1 was left with, which is why callers mask with 0xFFFFFFFF. The check is an EXPECT because
  // ASSERT needs a function returning void.
  uint64_t call(const std::string& name, std::initializer_list<uint32_t> args) {
    const uint32_t fn = img_->fn(name);
    EXPECT_NE(fn, 0u) << name;
    return guest_call_113(ctx_, fn, args);
  }
  const guest_fixture::Image* img_ = nullptr;
  GuestContext113* ctx_ = nullptr;
};

// The snippets' results under the runner equal those of the same code as a
// static program under qemu-arm.
TEST_F(GuestCode, MatchesTheReference) {
  // One call, run in both instruction sets; fn lacks the arm_ or thumb_ prefix.
  struct Case {
    const char* fn;
    std::vector<uint32_t> args;
  };
  const Case cases[] = {
      {"sum6", {1, 2, 3, 4, 5, 6}},
      {"sum6", {0xFFFFFFFF, 7, 0x80000000, 3, 0x12345678, 9}},
      {"mul64", {0x12345678, 0x9abcdef0}},
      {"mul64", {0xFFFFFFFF, 0xFFFFFFFF}},
      {"divmod", {1000003, 97}},
      {"divmod", {0xFFFFFFF9, 2}},
      {"divmod", {0x7FFFFFFF, 0xFFFFFFFF}},
      {"fib", {20}},
      {"fmix", {0x3fc00000, 0x40100000}},
      {"fmix", {0x7f800000, 0x3f800000}},
      {"fmix", {0xc2f60000, 0x3e800000}},
      {"strhash", {0}},
      {"strhash", {12345}},
      {"sort_sum", {1}},
      {"sort_sum", {0xdeadbeef}},
      {"import_mix", {5}},
      {"import_mix", {0xFFFFFFF0}},
      {"memops", {0x01020304}},
      {"memops", {0xfedcba98}},
      {"inc", {41}},
      {"call_twice", {10}},
      {"bench_loop", {1000}},
  };
  // All cases go to a single reference process, one argument each, such as "arm_sum6:1,2,3,4,5,6";
  // its output is matched to ours by position.
  std::vector<std::string> argv = {guest_fixture::qemu(), guest_fixture::path("fixture_ref")};
  std::vector<std::pair<std::string, uint64_t>> ours;
  for (const char* set : {"arm_", "thumb_"}) {
    for (const Case& c : cases) {
      const std::string name = std::string(set) + c.fn;
      std::string arg = name + ":";
      for (size_t i = 0; i < c.args.size(); ++i) arg += (i ? "," : "") + std::to_string(c.args[i]);
      argv.push_back(arg);
      uint64_t r = guest_call_113(ctx_, img_->fn(name), static_cast<uint32_t>(c.args.size()), c.args.data());
      // Only mul64 is compared over 64 bits; for the others r1 holds no result, so the high word
      // is cleared before the comparison.
      if (std::string(c.fn) != "mul64") r &= 0xFFFFFFFFu;
      ours.emplace_back(name, r);
    }
  }
  int status = 0;
  std::istringstream reference(guest_fixture::run(argv, &status));
  ASSERT_EQ(status, 0);
  // A missing line ends the test, since nothing is left to compare; the name check catches output
  // that has slipped out of step with the cases.
  for (const auto& [name, result] : ours) {
    std::string ref_name, ref_hex;
    ASSERT_TRUE(reference >> ref_name >> ref_hex) << "no reference line for " << name;
    EXPECT_EQ(ref_name, name);
    EXPECT_EQ(result, std::stoull(ref_hex, nullptr, 16)) << name;
  }
}

TEST_F(GuestCode, SixArgumentsGoOnAnAlignedStack) {
  const uint32_t top = ctx_->r[13];
  for (uint32_t count : {5u, 6u, 7u}) {
    SCOPED_TRACE(count);
    const uint32_t args[7] = {1, 2, 3, 4, 5, 6, 7};
    const uint64_t r = guest_call_113(ctx_, img_->fn("arm_sp_arg5"), count, args);
    // The snippet answers its sp in r0 and the fifth argument, read from the stack, in r1.
    const uint32_t sp = static_cast<uint32_t>(r);
    EXPECT_EQ(sp % 8, 0u);
    // Arguments past the fourth take 4 bytes each, then sp is rounded down to a multiple of 8.
    // With top a multiple of 8, five arguments give top - 8 (4 rounded up), six give top - 8, and
    // seven give top - 16 (12 rounded up).
    EXPECT_EQ(sp, (top - (count * 4 - 16)) & ~7u);
    EXPECT_EQ(r >> 32, 5u);
    if (count >= 6) {
      EXPECT_EQ(guest_call_113(ctx_, img_->fn("arm_arg6"), count, args) & 0xFFFFFFFF, 6u);
    }
  }
  EXPECT_EQ(ctx_->r[13], top);  // between calls r13 is the stack top again
  // 91 is 1*1 + 2*2 + 3*3 + 4*4 + 5*5 + 6*6, while a plain sum would be 21, so arguments that
  // change places would show.
  EXPECT_EQ(call("thumb_sum6", {1, 2, 3, 4, 5, 6}) & 0xFFFFFFFF, 91u);
}

TEST_F(GuestCode, FewerArgumentsLeaveTheOthersZero) {
  for (const char* fn : {"arm_r2r3", "thumb_r2r3"}) {
    SCOPED_TRACE(fn);
    // The snippet answers r2 in the low word and r3 in the high one. The call with four arguments
    // comes first so that a stale 3 or 4 would show up in the shorter calls after it.
    EXPECT_EQ(call(fn, {1, 2, 3, 4}), 3u | uint64_t{4} << 32);
    EXPECT_EQ(call(fn, {7, 8}), 0u);
    EXPECT_EQ(call(fn, {}), 0u);
  }
}

TEST_F(GuestCode, SixtyFourBitResults) {
  for (const char* fn : {"arm_mul64", "thumb_mul64"}) {
    // The product is 0xFFFFFFFE00000001; adding the second term wraps modulo 2^64 and gives
    // 0xFFFFFFFD00000001, so both result words are put to use.
    EXPECT_EQ(call(fn, {0xFFFFFFFF, 0xFFFFFFFF}), 0xFFFFFFFE00000001ull + (0xFFFFFFFFull << 32)) << fn;
    EXPECT_EQ(call(fn, {3, 1}), 3ull + (1ull << 32)) << fn;
  }
}

// A shim that changes r2: lost when served inline, kept when the stub runs
// in the guest-call loop (the calls-guest stub, named "qsort").
void shim_set_r2(GuestContext113* ctx) {
  ctx->r[2] = 0x1234;
  ctx->r[0] = 99;
}

TEST_F(GuestCode, InlineShimsChangeOnlyR0AndR1) {
  static const uint32_t inline_stub = jit_stub_register(shim_set_r2, "set_r2");
  static const uint32_t loop_stub = jit_stub_register(shim_set_r2, "qsort");
  // The snippet answers r2 as it stands after the stub call: 5 is its value from before, 0x1234
  // the shim's.
  EXPECT_EQ(call("arm_r2_across", {inline_stub}) & 0xFFFFFFFF, 5u);
  EXPECT_EQ(call("arm_r2_across", {loop_stub}) & 0xFFFFFFFF, 0x1234u);
  // Both ways of serving a stub add to its count.
  EXPECT_EQ(jit_stub_calls(inline_stub), 1u);
  EXPECT_EQ(jit_stub_calls(loop_stub), 1u);
}

TEST_F(GuestCode, HintsAreIgnored) { EXPECT_EQ(call("arm_hints", {0x20000000}) & 0xFFFFFFFF, 7u); }

// The comparison calls of qsort nest: a guest call inside a stub that a guest
// call reached, on the same context.
TEST_F(GuestCode, CallsNest) {
  // The two instruction sets sort the same input, so their sums must agree; the comparison
  // function is entered once as Thumb and once as ARM code.
  EXPECT_EQ(call("thumb_sort_sum", {1}), call("arm_sort_sum", {1}));
  EXPECT_EQ(ctx_->depth, 0u);
}

// Carries the depth out of the shim, to be read once the guest call has returned.
uint32_t g_depth_seen = 0;
void shim_depth(GuestContext113* ctx) { g_depth_seen = ctx->depth; }

TEST_F(GuestCode, DepthCountsActiveCalls) {
  static const uint32_t stub = jit_stub_register(shim_depth, "depth");
  // A stub address can be called like any guest function: its SVC runs the shim, and its BX LR
  // goes to the return stub.
  guest_call_113(ctx_, stub, {});
  EXPECT_EQ(g_depth_seen, 1u);
  EXPECT_EQ(ctx_->depth, 0u);
}

// An inline shim that drops translated code: the recompiler leaves Run for
// the invalidation alone, and the call goes on.
void shim_invalidate(GuestContext113* ctx) {
  jit_invalidate(kGuestHostDataBase, kGuestHostDataEnd - kGuestHostDataBase);
  ctx->r[0] = 41;
}

TEST_F(GuestCode, RunEndedByAnInvalidationGoesOn) {
  static const uint32_t stub = jit_stub_register(shim_invalidate, "invalidate");
  // Calls the stub passed in r0 and adds 1 to its answer: 41 from the shim becomes 42, which shows
  // that execution resumed right after the BLX with r0 kept.
  const uint32_t code = guest_fixture::snippet({kPushR4Lr, kBlxR0, kAddR0One, kPopR4Pc});
  EXPECT_EQ(guest_call_113(ctx_, code, {stub}) & 0xFFFFFFFF, 42u);
  // The second run starts after the first one's invalidation and must give the same answer.
  EXPECT_EQ(guest_call_113(ctx_, code, {stub}) & 0xFFFFFFFF, 42u);
}

TEST_F(GuestCode, StubsTheirAddressesAndNames) {
  const uint32_t first = jit_stub_register(shim_depth, "named");
  const uint32_t second = jit_stub_register(shim_depth, "named2");
  EXPECT_EQ((first - kGuestStubBase) % 8, 0u);
  // Numbers are given out in sequence, so this holds as long as no other thread registers a stub
  // between the two calls.
  EXPECT_EQ(second, first + 8);
  EXPECT_STREQ(jit_stub_name(first), "named");
  // A stub spans 8 bytes, so the address of its BX LR names it too.
  EXPECT_STREQ(jit_stub_name(first + 4), "named");
  EXPECT_STREQ(jit_stub_name(second), "named2");
  // The second stub is the newest, so the next slot is still empty.
  EXPECT_EQ(jit_stub_name(second + 8), nullptr);
  EXPECT_STREQ(jit_stub_name(kGuestReturnStub), "<return>");
  // Number 0 is the return stub, so stub 1, at offset 8, exists as soon as anything has been
  // registered.
  EXPECT_NE(jit_stub_name(0x0F000008), nullptr);
  EXPECT_EQ(jit_stub_name(0x0EFFFFFF), nullptr);
  const uint32_t n = (first - kGuestStubBase) / 8;
  // SVC carries the stub number in its low 24 bits.
  EXPECT_EQ(guest_load_113<uint32_t>(first, "t"), 0xEF000000u | n);
  EXPECT_EQ(guest_load_113<uint32_t>(first + 4, "t"), kBxLr);
  // A stub called from Thumb code returns to Thumb (call_twice calls inc;
  // import_mix calls three stubs through BLX).
  EXPECT_EQ(call("thumb_import_mix", {5}), call("arm_import_mix", {5}));
}

TEST_F(GuestCode, StubStatisticsAndTrace) {
  jit_stub_stats(nullptr, false);  // counts and times back to 0
  // Ten stubs of their own, called 1..10 times: the eight busiest are named,
  // equal counts by stub number.
  static std::vector<uint32_t> stubs;
  static const char* const kNames[] = {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10"};
  // The ten stubs are kept in a static, so running the test again in one process uses them again
  // instead of registering more.
  if (stubs.empty())
    for (const char* name : kNames) stubs.push_back(jit_stub_register(shim_depth, name));
  // Stub i is called i % 9 + 1 times: s1 to s9 get 1 to 9 calls, and s10 gets 1 like s1. The eight
  // busiest are therefore s9 down to s2, and the two with a single call are left out.
  for (size_t i = 0; i < stubs.size(); ++i)
    for (size_t k = 0; k <= i % 9; ++k) guest_call_113(ctx_, stubs[i], {});
  testing::internal::CaptureStderr();
  jit_stub_stats("frame", false);
  // Prints the same figures as the line before, since that call did not reset; the reset takes
  // effect after printing, so the third line has only its title.
  jit_stub_stats("again", true);
  jit_stub_stats("after reset", false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[stubs] frame: s9 9 s8 8 s7 7 s6 6 s5 5 s4 4 s3 3 s2 2\n"
            "[stubs] again: s9 9 s8 8 s7 7 s6 6 s5 5 s4 4 s3 3 s2 2\n"
            "[stubs] after reset:\n");

  // Counts are at 0 after the reset above, so the single call below is all that the timed line can
  // show.
  jit_stub_timing_set(true);
  guest_call_113(ctx_, stubs[0], {});
  testing::internal::CaptureStderr();
  jit_stub_stats("timed", true);
  jit_stub_timing_set(false);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              MatchesRegex("\\[stubs\\] timed: s1 1 \\([0-9]+\\.[0-9] ms\\)\n"));

  // Tracing: inline stubs with their registers, stubs served by the loop
  // also with pc and CPSR.
  jit_stub_trace_set(true);
  testing::internal::CaptureStderr();
  call("arm_import_mix", {5});
  call("thumb_sort_sum", {1});
  jit_stub_trace_set(false);
  const std::string trace = testing::internal::GetCapturedStderr();
  // r3 is left open, since only the first three registers are known here.
  EXPECT_THAT(trace, HasSubstr("[svc] add3 (r0 0x5 r1 0x2 r2 0x3 r3 "));
  // MatchesRegex must match the whole text, so (.|\n)* takes up the lines before and after. The
  // 0xa is 5 + 2 + 3, the sum of add3's arguments.
  EXPECT_THAT(trace, MatchesRegex("(.|\n)*\\[svc\\] note \\(r0 0xa r1 [0-9a-fx]+ r2 [0-9a-fx]+ r3 [0-9a-fx]+ "
                                  "lr 0x[0-9a-f]+\\)\n(.|\n)*"));
  // r1 and r2 are qsort's element count, 16, and element size, 4. The CPSR ends in 10 with the
  // Thumb bit (0x20) clear: the stub is ARM code even when Thumb code called it.
  EXPECT_THAT(trace, MatchesRegex("(.|\n)*\\[svc\\] qsort \\(r0 0x[0-9a-f]+ r1 0x10 r2 0x4 r3 0x[0-9a-f]+ "
                                  "lr 0x[0-9a-f]+ pc 0xf[0-9a-f]+ cpsr 0x[0-9a-f]*10\\)\n(.|\n)*"));
}

// Every block the recompiler translates reaches the recorder once, with its
// descriptor: pc, Thumb state and the FPSCR's mode bits.
std::mutex g_recorded_lock;
// Filled on whichever thread is translating, hence the lock.
std::vector<uint64_t> g_recorded;
void record_block(uint64_t descriptor) {
  std::lock_guard<std::mutex> hold(g_recorded_lock);
  g_recorded.push_back(descriptor);
}

TEST_F(GuestCode, TranslatedBlocksAreRecordedOnce) {
  std::vector<uint64_t> recorded;
  std::thread fresh([&] {  // a context of its own: nothing translated yet
    GuestContext113* ctx = guest_context_new_113(1u << 16);
    // Set before the first guest call, because the mode bits are part of each block's descriptor.
    // 0x03C00000 lies wholly within the recorded mask 0x07F70000, so it appears unchanged in bits
    // 32 and up.
    ctx->cpu->jit->SetFpscr(0x03C00000);
    jit_block_recorder_set(record_block);
    EXPECT_EQ(guest_call_113(ctx, img_->fn("arm_rec_loop"), {1000}) & 0xFFFFFFFF, 3000u);
    EXPECT_EQ(guest_call_113(ctx, img_->fn("thumb_rec_loop"), {1000}) & 0xFFFFFFFF, 3000u);
    EXPECT_EQ(guest_call_113(ctx, img_->fn("arm_rec_loop"), {5}) & 0xFFFFFFFF, 15u);  // all translated already
    // Taken away before the thread ends, so that blocks translated by later tests are not
    // recorded.
    jit_block_recorder_set(nullptr);
    std::lock_guard<std::mutex> hold(g_recorded_lock);
    // The swap also leaves the shared list empty.
    recorded.swap(g_recorded);
  });
  fresh.join();
  const uint64_t mode = uint64_t{0x03C00000} << 32;
  const uint64_t thumb = uint64_t{1} << 32;
  // A multiset, so that a block recorded twice fails the comparison. The return stub is listed
  // once, without the Thumb bit, although three calls end there: Thumb functions return to it in
  // ARM state.
  std::multiset<uint64_t> expected = {
      img_->at("arm_rec_loop") | mode,
      img_->at("arm_rec_loop_body") | mode,
      img_->at("arm_rec_loop_branch") | mode,
      img_->at("arm_rec_loop_exit") | mode,
      kGuestReturnStub | mode,
      img_->at("thumb_rec_loop") | mode | thumb,
      img_->at("thumb_rec_loop_body") | mode | thumb,
      img_->at("thumb_rec_loop_exit") | mode | thumb,
  };
  EXPECT_EQ(std::multiset<uint64_t>(recorded.begin(), recorded.end()), expected);
}

TEST_F(GuestCode, CodeComesOnlyFromStubsAndCodeRanges) {
  EXPECT_TRUE(jit_code_readable(img_->code_start));
  EXPECT_TRUE(jit_code_readable(img_->code_end - 4));
  EXPECT_FALSE(jit_code_readable(img_->code_end));
  EXPECT_TRUE(jit_code_readable(kGuestReturnStub));
  // An address inside the stub area is not enough: this last slot has no stub registered.
  EXPECT_FALSE(jit_code_readable(kGuestStubEnd - 8));
  EXPECT_FALSE(jit_code_readable(0x30000000));
}

// A load from a fixed address in a read-only code range reads the word when
// its block is translated; in any other range it reads it when it runs.
TEST_F(GuestCode, LiteralsOfReadOnlyRangesAreReadWhenTranslated) {
  // In ARM state pc reads as the instruction's address plus 8, so offset 0 reaches the third word.
  constexpr uint32_t kLdrR0Literal = 0xE59F0000;  // ldr r0, [pc, #0]: the word after bx lr
  const uint32_t page = guest_host_data_alloc(0x1000, 0x1000);
  jit_code_range_add(page, page + 0x1000, true);
  struct Case {
    const char* name;
    uint32_t code;  // ldr, bx lr, literal
    bool read_only;
  };
  const Case cases[] = {
      {"read-only range", page, true},
      {"writable range", guest_fixture::snippet({kLdrR0Literal, kBxLr, 0}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host's view of the guest words: the memory base plus the guest address.
    uint32_t* words = reinterpret_cast<uint32_t*>(guest_memory_base() + c.code);
    words[0] = kLdrR0Literal;
    words[1] = kBxLr;
    words[2] = 0x1234;
    EXPECT_EQ(guest_call_113(ctx_, c.code, {}) & 0xFFFFFFFF, 0x1234u);
    // Only the literal changes, not the code. The read-only block keeps answering the 0x1234 it
    // took in when translated, while the other loads the new word.
    words[2] = 0x5678;
    EXPECT_EQ(guest_call_113(ctx_, c.code, {}) & 0xFFFFFFFF, c.read_only ? 0x1234u : 0x5678u);
    // 12 bytes cover both instructions and the literal. The next call translates the block again
    // and so picks up 0x5678 in either range.
    jit_invalidate(c.code, 12);
    EXPECT_EQ(guest_call_113(ctx_, c.code, {}) & 0xFFFFFFFF, 0x5678u);
  }
  // Read-only: the whole eight bytes of the widest load inside the range.
  const struct {
    // Start of an eight-byte span. From page + 0xFF8 it ends exactly at the range's end; from page
    // + 0xFF9 it goes one byte over; from code_end - 4 only four bytes are left.
    uint32_t address;
    bool read_only;
  } bounds[] = {{page, true},
                {page + 0x1000 - 8, true},
                {page + 0x1000 - 7, false},
                {page - 4, false},
                {cases[1].code + 8, false},
                {img_->code_start, true},
                {img_->code_end - 4, false}};
  for (const auto& b : bounds) EXPECT_EQ(jit_read_only(b.address), b.read_only) << std::hex << b.address;
}

using GuestCodeDeathTest = GuestCode;

TEST_F(GuestCodeDeathTest, FaultsAreFatal) {
  // The call is wrapped in a function so that it runs inside EXPECT_DEATH and not while the table
  // is built.
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string expected;
  };
  const std::string hex = "0x[0-9a-f]+";
  // The edges are chosen by width: a 4-byte read at 0xFFFE starts below 0x10000 but ends above it,
  // and one at 0xFFFFFFFE passes 2^32. An lr of 0xf000000 is the return stub, as the function was
  // called straight from the host. The Thumb target 0x30000001 is reported without its bit 0.
  const Case cases[] = {
      {"a read below 0x10000", [&] { call("arm_read", {0x8000}); },
       "^FATAL: guest read32 at 0x8000 \\(pc " + hex + ", lr " + hex + "\\)\n"},
      {"a Thumb read below 0x10000", [&] { call("thumb_read", {0xFFFE}); },
       "^FATAL: guest read32 at 0xfffe \\(pc " + hex + ", lr " + hex + "\\)\n"},
      {"a read over the space's end", [&] { call("arm_read", {0xFFFFFFFE}); },
       "^FATAL: guest read32 at 0xfffffffe \\(pc "},
      {"an undefined instruction", [&] { call("arm_udf", {}); },
       "^FATAL: guest exception 0 at pc 0x" + to_hex(img_->at("arm_udf_at")) + " \\(lr 0xf000000\\)\n"},
      {"a Thumb jump into zeroed memory", [&] { guest_call_113(ctx_, 0x30000001, {}); },
       "^FATAL: guest exception 12 at pc 0x30000000 \\(lr 0xf000000\\)\n"},
      {"a jump to the unused stub area", [&] { guest_call_113(ctx_, kGuestStubEnd - 8, {}); },
       "^FATAL: guest exception 12 at pc 0xf0ffff8 "},
      {"a supervisor call past the last stub",
       [&] {
         // SVC #0x1FFFF, or 131071, is the highest number that the capacity of 0x20000 stubs
         // allows.
         guest_call_113(ctx_, guest_fixture::snippet({0xEF01FFFF, kBxLr}), {});
       },
       "^FATAL: svc #131071: no such stub \\(pc " + hex + "\\)\n"},
      {"a stack that runs into its gap",
       [&] { guest_call_113(guest_context_new_113(0x10000), img_->fn("arm_deep"), {1000}); },
       "^FATAL: guest stack overflow: write32 at " + hex + " \\(pc " + hex + ", lr " + hex + "\\)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The child process takes the fault, so the parent's context stays usable for the next case.
    // The leading ^ requires the fatal line to come first in the child's error output.
    EXPECT_DEATH(c.run(), c.expected);
  }
}

// Takes the guest address from r1. Under any name but "qsort" the shim is served inline, with the
// recompiler still running, and there a guest call is refused.
void shim_calls_guest(GuestContext113* ctx) { guest_call_113(ctx, ctx->r[1], {}); }
// Halts the recompiler for a reason that is neither a stub call nor an invalidation.
void shim_halts(GuestContext113* ctx) { ctx->cpu->jit->HaltExecution(Dynarmic::HaltReason::UserDefined2); }

TEST_F(GuestCodeDeathTest, MisuseOfTheRunnerIsFatal) {
  const uint32_t calls_guest = jit_stub_register(shim_calls_guest, "calls_guest");
  // The 0 only fills r0, so that the function's address lands in r1 where the shim reads it.
  EXPECT_DEATH(guest_call_113(ctx_, calls_guest, {0, img_->fn("arm_inc")}),
               "^FATAL: guest call to 0x[0-9a-f]+ from inside the recompiler\n");
  const uint32_t halts = jit_stub_register(shim_halts, "halts");
  EXPECT_DEATH(guest_call_113(ctx_, halts, {}), "^FATAL: JIT stopped without an SVC at pc 0x[0-9a-f]+\n");
  // The loop ends only through the fatal error. It runs in the child, so the parent's stub table
  // is not filled up.
  EXPECT_DEATH(
      {
        for (;;) jit_stub_register(shim_depth, "many");
      },
      "^FATAL: too many stubs\n");
}

// With the crash log on, a guest access below 0x10000 still ends in the
// guest line: the crash log passes guest-space faults to the recompiler.
TEST_F(GuestCodeDeathTest, CrashLogPassesGuestFaultsOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process installs the crash log at load
  // Set before EXPECT_DEATH, so that the freshly started child inherits it.
  setenv("TRX_WIN_CRASHLOG", "1", 1);
  EXPECT_DEATH(
      {
        if (!crashlog_installed()) {
          // Dying here prints a text that the expected pattern does not match, so a crash log that
          // is not installed fails the test instead of passing unnoticed.
          std::fputs("the crash log is not installed\n", stderr);
          std::abort();
        }
        call("arm_read", {0x8000});
      },
      "^FATAL: guest read32 at 0x8000 \\(pc 0x[0-9a-f]+, lr 0x[0-9a-f]+\\)\n");
  // Variable and death test style are put back for the tests that follow.
  unsetenv("TRX_WIN_CRASHLOG");
  GTEST_FLAG_SET(death_test_style, "fast");
}

#if TRX_TEST_HOOKS
// The test switches run the same code another way: each instruction in a
// single step (hooks served before their instruction), every stub through
// the guest-call loop, or conditional code as the recompiler's own blocks.
// Results stay the reference's, the C library's too.
TEST_F(GuestCode, SwitchesGiveTheSameResults) {
  char self[4096];
  // readlink writes no terminating zero, so one byte is held back for it.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  // One switch at a time, each in a new process of this same test binary.
  for (const char* variable : {"TRX113_STEP", "TRX113_NO_INLINE_SVC", "TRX113_NO_SELECT"}) {
    SCOPED_TRACE(variable);
    setenv(variable, "1", 1);
    int status = 0;
    // The filter does not name this test, so the child cannot start further children. Patterns
    // after the minus sign are left out: the death tests and one hook test.
    const std::string out = guest_fixture::run(
        {self,
         "--gtest_filter=GuestCode.MatchesTheReference:GuestCode.CallsNest:GuestHooks.*:CondSelectRun.*:"
         "LibcCode.*:LibcSort.*:GuestThreads.AddersUnderOneMutexCountExactly:GuestLockstep.ThreadsRunInTheirFrames"
         "-*Death*:GuestHooks.TakesEffectAfterInvalidation"},
        &status);
    unsetenv(variable);
    EXPECT_EQ(status, 0) << out;
    EXPECT_THAT(out, HasSubstr("[  PASSED  ]"));
  }
}
#endif

}  // namespace

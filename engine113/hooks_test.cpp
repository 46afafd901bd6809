#include "engine113/hooks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine113/cpu.h"
#include "engine113/guest_memory.h"
#include "engine113/testdata/guest_fixture.h"

namespace {

using ::testing::HasSubstr;

// Hooks stay for the life of the process: each test hooks code (or spare
// addresses) of its own, so that the tests run in any order, and every
// hooked function is first run unhooked for the expected result.
class GuestHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!guest_fixture::kAvailable) GTEST_SKIP() << "no guest-code fixture (arm-linux-gnueabi-gcc, qemu-arm)";
    img_ = &guest_fixture::image();
    ctx_ = guest_fixture::context();
  }
  uint32_t call(const std::string& name, std::initializer_list<uint32_t> args) {
    return static_cast<uint32_t>(guest_call_113(ctx_, img_->fn(name), args));
  }
  uint32_t at(const std::string& label) const { return img_->at(label); }
  // Code translated before a hook was added keeps running unhooked.
  void retranslate() const { jit_invalidate(img_->code_start, img_->code_end - img_->code_start); }

  const guest_fixture::Image* img_ = nullptr;
  GuestContext113* ctx_ = nullptr;
};

std::vector<std::string> g_events;

void pre_note(GuestContext113* ctx, uint32_t address, uint64_t value) {
  g_events.push_back("pre " + std::to_string(value) + " r0=" + std::to_string(ctx->r[0]));
  EXPECT_EQ(ctx->r[15], address);
}
void pre_writes_r0(GuestContext113* ctx, uint32_t, uint64_t value) { ctx->r[0] = static_cast<uint32_t>(value); }
int replace_note(GuestContext113* ctx, uint32_t address, uint64_t value) {
  g_events.push_back("replace " + std::to_string(value) + " r0=" + std::to_string(ctx->r[0]));
  EXPECT_EQ(ctx->r[15], address);
  return kJitHookRunOriginal;
}
int run_original(GuestContext113*, uint32_t, uint64_t) { return kJitHookRunOriginal; }

// Addresses in the host data area that no code runs at, `n` words, fresh
// for each call.
uint32_t spare_addresses(uint32_t n) { return guest_host_data_alloc(4 * n, 16); }

TEST_F(GuestHooks, NamesByAddressWithBitZeroIgnored) {
  const uint32_t a = spare_addresses(2);
  EXPECT_STREQ(jit_hook_name(a), "?");
  jit_hook_replace(a + 1, run_original, 0, "named replacement");
  EXPECT_STREQ(jit_hook_name(a), "named replacement");
  EXPECT_STREQ(jit_hook_name(a + 1), "named replacement");
  EXPECT_STREQ(jit_hook_name(a + 4), "?");
}

// A replacement that answers 0 in the middle of a function: the hooked
// instruction runs once and execution goes on after it.
TEST_F(GuestHooks, ReplacementRunsTheOriginalInstructionOnce) {
  const uint32_t unhooked = call("arm_mid", {10});
  EXPECT_EQ(unhooked, 27u);
  jit_hook_replace(at("arm_mid_at"), run_original, 0, "mid replacement");
  retranslate();
  EXPECT_EQ(call("arm_mid", {10}), unhooked);
  EXPECT_EQ(call("arm_mid", {0}), 7u);
  EXPECT_EQ(jit_hook_count(at("arm_mid_at")), 2u);
}

TEST_F(GuestHooks, PreFunctionAndReplacementCombineInEitherOrder) {
  EXPECT_EQ(call("arm_mid_order1", {1}), 9u);
  EXPECT_EQ(call("arm_mid_order2", {1}), 9u);
  jit_hook_pre(at("arm_mid_order1_at"), pre_note, 1, "order1 pre");
  jit_hook_replace(at("arm_mid_order1_at"), replace_note, 2, "order1 replacement");
  jit_hook_replace(at("arm_mid_order2_at"), replace_note, 4, "order2 replacement");
  jit_hook_pre(at("arm_mid_order2_at"), pre_note, 3, "order2 pre");
  retranslate();
  EXPECT_STREQ(jit_hook_name(at("arm_mid_order1_at")), "order1 replacement");
  EXPECT_STREQ(jit_hook_name(at("arm_mid_order2_at")), "order2 replacement");
  g_events.clear();
  EXPECT_EQ(call("arm_mid_order1", {1}), 9u);
  EXPECT_EQ(call("arm_mid_order2", {1}), 9u);
  EXPECT_EQ(g_events, (std::vector<std::string>{"pre 1 r0=2", "replace 2 r0=2", "pre 3 r0=2", "replace 4 r0=2"}));
  EXPECT_EQ(jit_hook_count(at("arm_mid_order1_at")), 1u);
}

// A pre-function's register writes are dropped; a chained pre-function's
// reach the replacement and the guest.
TEST_F(GuestHooks, PreFunctionWritesReachTheGuestOnlyWhenChained) {
  EXPECT_EQ(call("arm_mid_pre", {1}), 9u);
  EXPECT_EQ(call("arm_mid_chain", {1}), 9u);
  jit_hook_pre(at("arm_mid_pre_at"), pre_writes_r0, 1000, "pre r0");
  jit_hook_pre(at("arm_mid_chain_at"), pre_writes_r0, 1000, "chained r0");
  jit_hook_replace(at("arm_mid_chain_at"), run_original, 0, "chain");
  retranslate();
  EXPECT_EQ(call("arm_mid_pre", {1}), 9u);
  EXPECT_EQ(call("arm_mid_chain", {1}), 2005u);
  EXPECT_EQ(jit_hook_count(at("arm_mid_pre_at")), 1u);
}

// Answering 1 at a function's first instruction returns to its caller with
// the r0 the handler set; 2 goes on at the pc it set.
int return_100(GuestContext113* ctx, uint32_t, uint64_t) {
  ctx->r[0] = 100;
  return kJitHookReturn;
}
int skip_one(GuestContext113* ctx, uint32_t address, uint64_t) {
  ctx->r[15] = address + 4;
  return kJitHookContinue;
}

TEST_F(GuestHooks, ReturnAndContinue) {
  EXPECT_EQ(call("arm_caller", {5}), 17u);
  EXPECT_EQ(call("arm_mid_continue", {5}), 17u);
  jit_hook_replace(at("arm_callee"), return_100, 0, "callee");
  jit_hook_replace(at("arm_mid_continue_at"), skip_one, 0, "skip");
  retranslate();
  EXPECT_EQ(call("arm_caller", {5}), 205u);
  EXPECT_EQ(call("arm_callee", {5}), 100u);       // returning to the return stub
  EXPECT_EQ(call("arm_mid_continue", {5}), 11u);  // the doubling skipped
}

// A replacement calls a game function on the same context; the outer call's
// registers are intact when it returns.
int nested_sum(GuestContext113* ctx, uint32_t, uint64_t value) {
  uint32_t before[16];
  std::memcpy(before, ctx->r, sizeof before);
  const uint32_t sum = static_cast<uint32_t>(guest_call_113(ctx, static_cast<uint32_t>(value), {1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(std::memcmp(before, ctx->r, sizeof before), 0);
  EXPECT_EQ(ctx->depth, 1u);
  ctx->r[0] += sum;
  return kJitHookRunOriginal;
}

TEST_F(GuestHooks, ReplacementCallsGuestCode) {
  EXPECT_EQ(call("arm_mid_nested", {1}), 9u);
  jit_hook_replace(at("arm_mid_nested_at"), nested_sum, img_->fn("thumb_sum6"), "nested");
  retranslate();
  EXPECT_EQ(call("arm_mid_nested", {1}), (2u + 91u) * 2 + 5);
}

// Hooks on a 16-bit Thumb instruction, a Thumb BL at 2 mod 4 (stepped
// whole), a conditional ARM instruction (the hook runs whatever the
// condition), and an instruction reached by falling through and by jumps.
uint32_t g_pre_calls = 0;
void pre_count(GuestContext113*, uint32_t, uint64_t) { ++g_pre_calls; }

TEST_F(GuestHooks, InstructionKindsGiveTheUnhookedResults) {
  struct Case {
    const char* fn;
    const char* label;
    std::vector<uint32_t> args;
    bool replacement;
    uint32_t hits;  // over all the calls
  };
  const Case cases[] = {
      {"thumb_add16", "thumb_add16_at", {1, 50}, false, 2}, {"thumb_bl24", "thumb_bl24_at", {1, 50}, true, 2},
      {"arm_cond", "arm_cond_at", {0, 5}, false, 2},        {"arm_loop", "arm_loop_body", {1, 10}, true, 11},
      {"thumb_loop", "thumb_loop_body", {10}, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    ASSERT_EQ(jit_hook_index(at(c.label)), -1) << "hooked already";
    ASSERT_EQ(at(c.label) % (c.fn[0] == 't' ? 2 : 4), 0u);
    std::vector<uint32_t> unhooked;
    for (uint32_t a : c.args) unhooked.push_back(call(c.fn, {a}));
    if (c.replacement)
      jit_hook_replace(at(c.label), run_original, 0, c.label);
    else
      jit_hook_pre(at(c.label), pre_count, 0, c.label);
    retranslate();
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(call(c.fn, {c.args[i]}), unhooked[i]) << c.args[i];
    EXPECT_EQ(jit_hook_count(at(c.label)), c.hits);
  }
  EXPECT_EQ(at("thumb_bl24_at") % 4, 2u);
  EXPECT_EQ(call("thumb_bl24", {1}), 5u);
  EXPECT_EQ(call("arm_cond", {0}), 1u);
  EXPECT_EQ(call("arm_cond", {5}), 105u);
}

// The single step that runs a hooked Thumb BL runs both its halves: the
// step ends at the callee with the return address in lr.
TEST_F(GuestHooks, AThumbBlStepsWhole) {
  auto& jit = *ctx_->cpu->jit;
  const uint32_t bl = at("thumb_bl24_at");
  jit.Regs()[15] = bl;
  jit.SetCpsr(0x30);
  ctx_->cpu->single_step = true;
  jit.Step();
  ctx_->cpu->single_step = false;
  EXPECT_EQ(jit.Regs()[15], at("thumb_helper"));
  EXPECT_EQ(jit.Regs()[14], (bl + 4) | 1);
}

TEST_F(GuestHooks, TakesEffectAfterInvalidation) {
  const uint32_t a = at("arm_mid_late_at");
  EXPECT_EQ(call("arm_mid_late", {2}), 11u);
  jit_hook_pre(a, pre_count, 0, "late");
  EXPECT_EQ(call("arm_mid_late", {2}), 11u);
  EXPECT_EQ(jit_hook_count(a), 0u);  // still the code translated before
  jit_invalidate(a, 4);
  EXPECT_EQ(call("arm_mid_late", {2}), 11u);
  EXPECT_EQ(jit_hook_count(a), 1u);
}

TEST_F(GuestHooks, CountsLog) {
  const uint32_t a = at("arm_mid_counted_at");
  jit_hook_replace(a, run_original, 0, "counted replacement");
  retranslate();
  EXPECT_EQ(call("arm_mid_counted", {1}), 9u);
  testing::internal::CaptureStderr();
  jit_hook_counts_log();
  const std::string log = testing::internal::GetCapturedStderr();
  char line[96];
  std::snprintf(line, sizeof line, "[hook] counted replacement %#x: 1\n", a - kGuestLibraryBase);
  EXPECT_THAT(log, HasSubstr(line));
  size_t lines = 0;
  for (char ch : log) lines += ch == '\n';
  uint32_t hooks = 0;
  while (jit_hook_at(hooks) != nullptr) ++hooks;
  EXPECT_EQ(lines, hooks);
}

// Hooks added while another thread translates and runs hooked code.
TEST_F(GuestHooks, AddedWhileOtherThreadsTranslate) {
  const uint32_t target = at("arm_mid_stress_at");
  jit_hook_replace(target, run_original, 0, "stress");
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::atomic<uint32_t> rounds{0};
  std::thread runner([&] {
    GuestContext113* ctx = guest_context_new_113(1u << 16);
    const uint32_t fn = img_->fn("arm_mid_stress");
    while (!done.load()) {
      jit_invalidate(img_->code_start, img_->code_end - img_->code_start);
      for (uint32_t i = 0; i < 20; ++i)
        if (static_cast<uint32_t>(guest_call_113(ctx, fn, {i})) != (i + 1) * 2 + 5) ++wrong;
      ++rounds;
    }
  });
  // Addresses that are never run, in the host data area, a batch per round
  // of the other thread.
  const uint32_t spare = guest_host_data_alloc(0x4000, 16);
  for (uint32_t batch = 0; batch < 16; ++batch) {
    const uint32_t seen = rounds.load();
    for (uint32_t i = batch * 0x100; i < (batch + 1) * 0x100; ++i) jit_hook_pre(spare + 4 * i, pre_count, i, "spare");
    while (rounds.load() == seen) std::this_thread::yield();
  }
  done.store(true);
  runner.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(jit_hook_count(target), 0u);
  EXPECT_STREQ(jit_hook_name(spare + 4 * 0xFFF), "spare");
}

using GuestHooksDeathTest = GuestHooks;

TEST_F(GuestHooksDeathTest, ConflictsAreFatal) {
  const uint32_t a = at("arm_mid_dup_at");
  char expected[96];
  std::snprintf(expected, sizeof expected, "^FATAL: hook second: %#x already hooked\n", a);
  EXPECT_DEATH(
      {
        jit_hook_pre(a, pre_count, 0, "first");
        jit_hook_pre(a + 1, pre_count, 0, "second");
      },
      expected);
  EXPECT_DEATH(
      {
        jit_hook_replace(a, run_original, 0, "first");
        jit_hook_replace(a, run_original, 0, "second");
      },
      expected);
  EXPECT_DEATH(
      {
        jit_hook_pre(a, pre_count, 0, "first");
        jit_hook_replace(a, run_original, 0, "replacement");
        jit_hook_pre(a, pre_count, 0, "second");
      },
      expected);
}

TEST_F(GuestHooksDeathTest, OriginalInstructionMayNotBeASupervisorCall) {
  EXPECT_DEATH(
      {
        jit_hook_replace(at("arm_svc_first_at"), run_original, 0, "svcfirst");
        retranslate();
        call("arm_svc_first", {});
      },
      "^FATAL: hook svcfirst: the first instruction raised an SVC\n");
}

}  // namespace

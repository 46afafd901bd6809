#include "runtime/guest_hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/guest.h"

namespace {

struct Seen {
  std::vector<uint64_t> sites;
  int result = 0;
  int body_runs = 0;
  uint64_t body_x0 = 0;
};
Seen g_seen;

// A dispatcher that records its sites, changes x0 and answers g_seen.result.
int recording_hook(GuestContext* ctx, uint64_t site) {
  g_seen.sites.push_back(site);
  ctx->x[0] = 0x5000 + site;
  return g_seen.result;
}

// Translated functions with their sites, as game code places them.
void entry_tested(GuestContext* ctx, uint64_t) {
  HOOK_ENTRY(ctx, enh_layout_hook, 0x100);
  ++g_seen.body_runs;
  g_seen.body_x0 = ctx->x[0];
  ctx->x[0] = 1;  // the function's own result
}
void entry_observed(GuestContext* ctx, uint64_t) {
  HOOK_OBSERVE(ctx, interp_hook, 0x200);
  ++g_seen.body_runs;
  g_seen.body_x0 = ctx->x[0];
}
void entry_either_switch(GuestContext* ctx, uint64_t) {
  HOOK_ENTRY_WHEN(ctx, enh_layout_hook, kHookSwitchEnhance | kHookSwitchCtrlUi, 0x300);
  ++g_seen.body_runs;
}
void entry_without_switch(GuestContext* ctx, uint64_t) {
  HOOK_ENTRY_WHEN(ctx, enh_layout_hook, kHookAlways, 0x400);
  ++g_seen.body_runs;
}

class GuestHooksTest : public testing::Test {
 protected:
  void SetUp() override {
    guest_hooks_reset_for_tests();
    g_seen = Seen{};
    ctx_ = guest_context_new();
  }
  void TearDown() override {
    guest_hooks_reset_for_tests();
    guest_context_free(ctx_);
  }
  GuestContext* ctx_ = nullptr;
};

TEST_F(GuestHooksTest, AnEntrySiteReturnsAtOnceOnANonzeroResult) {
  guest_hook_install(GuestHook::kEnhLayout, recording_hook);
  guest_hook_switch_set(kHookSwitchEnhance, true);
  const struct {
    int result;
    bool body_runs;
  } kCases[] = {{0, true}, {1, false}, {-1, false}, {0x10000, false}};
  for (const auto& c : kCases) {
    g_seen.result = c.result;
    g_seen.body_runs = 0;
    ctx_->x[0] = 7;
    entry_tested(ctx_, 0);
    EXPECT_EQ(g_seen.body_runs, c.body_runs ? 1 : 0) << c.result;
    // Returned at once: x0 as the hook left it; run: the body saw the
    // hook's x0 (an argument it replaced) and left its own result.
    EXPECT_EQ(ctx_->x[0], c.body_runs ? 1u : 0x5100u) << c.result;
    if (c.body_runs) {
      EXPECT_EQ(g_seen.body_x0, 0x5100u);
    }
  }
}

TEST_F(GuestHooksTest, AnObservingSiteIgnoresTheResultButSeesTheChanges) {
  guest_hook_install(GuestHook::kInterp, recording_hook);
  guest_hook_switch_set(kHookSwitchInterp, true);
  g_seen.result = 1;
  entry_observed(ctx_, 0);
  EXPECT_EQ(g_seen.body_runs, 1);
  EXPECT_EQ(g_seen.body_x0, 0x5200u);
}

TEST_F(GuestHooksTest, SwitchesDecideWhetherTheDispatcherIsCalled) {
  guest_hook_install(GuestHook::kEnhLayout, recording_hook);
  g_seen.result = 1;
  // All off: only the site without a switch calls.
  entry_tested(ctx_, 0);
  entry_either_switch(ctx_, 0);
  entry_without_switch(ctx_, 0);
  EXPECT_EQ(g_seen.sites, std::vector<uint64_t>{0x400});
  EXPECT_EQ(g_seen.body_runs, 2);
  // The controller look's switch opens the site that takes either.
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  g_seen.sites.clear();
  entry_tested(ctx_, 0);
  entry_either_switch(ctx_, 0);
  EXPECT_EQ(g_seen.sites, std::vector<uint64_t>{0x300});
  guest_hook_switch_set(kHookSwitchEnhance, true);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  EXPECT_TRUE(guest_hook_switch_on(kHookSwitchEnhance));
  EXPECT_FALSE(guest_hook_switch_on(kHookSwitchCtrlUi));
  g_seen.sites.clear();
  entry_tested(ctx_, 0);
  entry_either_switch(ctx_, 0);
  EXPECT_EQ(g_seen.sites, (std::vector<uint64_t>{0x100, 0x300}));
}

TEST_F(GuestHooksTest, AnEmptySlotLetsTheFunctionRun) {
  guest_hook_switch_set(kHookSwitchEnhance, true);
  entry_tested(ctx_, 0);
  EXPECT_EQ(g_seen.body_runs, 1);
  EXPECT_TRUE(g_seen.sites.empty());
  // The runtime's own two are installed from the start.
  EXPECT_EQ(guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].load(), enh_hook_game);
  EXPECT_EQ(guest_hook_slots[static_cast<int>(GuestHook::kScriptTrace)].load(), script_trace_hook);
  EXPECT_STREQ(guest_hook_name(GuestHook::kPadUiMenuWidgetUpdate), "padui_menuwidget_update_hook");
}

}  // namespace

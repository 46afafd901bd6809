// The 1.1.3 pad UI's and controller look's hook installers, the pad UI's
// hook points and the controller UI's frame.
#include "engine113/padui_hooks113.h"

#include <cstdlib>

#include "engine113/cui113.h"
#include "engine113/cui_sites113.h"
#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/hooks.h"
#include "engine113/log113.h"
#include "engine113/padui113.h"
#include "enhance/ctrlui_state.h"
#include "enhance/padui_host.h"
#include "enhance/padui_model.h"
#include "enhance/padui_prompts.h"

namespace {

// Turns the controller look and pad UI on and off inside the running guest library.
// padui_install_hooks runs at startup and places the hooks needed in either state;
// ctrlui_install_hooks adds the rest, at most once, when the setting is first on. Hooks are not
// removed here, so the handlers test ctrlui_hooks_on_113 and leave the game's state alone while it
// is off. ctrlui_frame then follows the setting each frame and updates the pad UI.
constexpr uint32_t kMenuWidgetUpdate = 0x100e90ed;
constexpr uint32_t kListHandSite = 0xd062a, kTouchRectSite = 0x7be7e;
// Even addresses of the eight points that ctrlui_install_hooks hooks by literal address, where bit
// 0 is set to mark Thumb code. A point added there needs its even address here too.
constexpr uint32_t kPadUiPoints[8] = {0x100aee8e, 0x100bc0b6, 0x100d062a, 0x100d2e80,
                                      0x100d2ece, 0x100d2f1e, 0x100d3338, 0x100d33ac};

bool g_installed = false;
// Read only while the hooks are installed, so setting it later changes nothing.
bool g_touch_rect_owned = false;
int g_points = 0;
uint32_t g_frames = 0;
// -1 until the environment has been read, then 0 or 1.
int g_log_pad = -1;
int g_logged_targets = -1;

bool setting_on() { return g_ctrlui.mode != 0; }
uint32_t stack_word(GuestContext113* ctx, uint32_t offset) { return cui_load<uint32_t>(uint64_t{ctx->r[13]} + offset); }

}  // namespace

void padui_menuwidget_update_pre_113(GuestContext113* ctx, uint32_t address, uint64_t) {
  padui_menuwidget_update_hook_113(ctx, address - kGuestLibraryBase);
}

void padui_msgselect_b_hook_113(GuestContext113*, uint32_t, uint64_t) {
  if (ctrlui_hooks_on_113()) padui_select_result_write_113();
}

int padui_hand_hook_113(GuestContext113* ctx, uint32_t, uint64_t) {
  if (ctrlui_hooks_on_113()) padui_draw_hand_113(ctx);
  return kJitHookRunOriginal;
}

// This point is also a row in the site table, but the install loop skips it, so the handler runs
// that row's work itself before its own test. On a hit it puts 1 in r0 and the cell in the two
// stack slots; otherwise r0 and the slots are left as they were.
int padui_list_hand_hook_113(GuestContext113* ctx, uint32_t, uint64_t) {
  if (!ctrlui_hooks_on_113()) return kJitHookRunOriginal;
  ctrlui_site_run_113(ctx, kListHandSite);
  int32_t column = 0, row = 0;
  if (padui_list_hand_test_113(ctx->r[6], &column, &row) == 1) {
    ctx->r[0] = 1;
    cui_store<int32_t>(uint64_t{ctx->r[13]} + 0x64, column);
    cui_store<int32_t>(uint64_t{ctx->r[13]} + 0x68, row);
  }
  return kJitHookRunOriginal;
}

int padui_config_label_id_hook_113(GuestContext113* ctx, uint32_t, uint64_t) {
  if (ctrlui_hooks_on_113() && stack_word(ctx, 0x1c) == 426 && ctx->r[4] == 424) ctx->r[4] = 425;
  return kJitHookRunOriginal;
}
int padui_config_label_y_hook_113(GuestContext113* ctx, uint32_t, uint64_t) {
  if (ctrlui_hooks_on_113() && stack_word(ctx, 0x1c) == 426 && ctx->r[3] == 426) ctx->r[1] -= 65;
  return kJitHookRunOriginal;
}
int padui_config_frame_y_hook_113(GuestContext113* ctx, uint32_t, uint64_t) {
  if (ctrlui_hooks_on_113() && stack_word(ctx, 0x1c) == 426 && stack_word(ctx, 0x4c) == 426) ctx->r[2] -= 65;
  return kJitHookRunOriginal;
}
// Starts group 2 at index 1 instead of 0; other groups and later indices pass unchanged.
int padui_config_group_hook_113(GuestContext113* ctx, uint32_t, uint64_t) {
  if (ctrlui_hooks_on_113() && ctx->r[0] == 2 && ctx->r[1] == 0) ctx->r[1] = 1;
  return kJitHookRunOriginal;
}
int padui_config_option_y_hook_113(GuestContext113* ctx, uint32_t, uint64_t) {
  if (ctrlui_hooks_on_113() && (ctx->r[4] == 439 || ctx->r[4] == 440)) ctx->r[1] -= 65;
  return kJitHookRunOriginal;
}

void padui_install_hooks() {
  jit_hook_pre(kMenuWidgetUpdate, padui_menuwidget_update_pre_113, 0, "MenuWidget::Update (padui)");
  padui_tap_set_113(guest_touch_113);
  padui_prompts_install_with(padui_prompt_entries_113);
  // Must come before the test below, which reads the state set here.
  ctrlui_hooks_on_set_113(setting_on());
  if (ctrlui_hooks_on_113()) ctrlui_install_hooks();
}

void ctrlui_install_hooks() {
  if (g_installed) return;
  g_installed = true;
  jit_hook_pre(0x100aee8f, padui_msgselect_b_hook_113, 0, "MoveMessageSelect after Update (padui B)");
  jit_hook_replace(0x100bc0b7, padui_hand_hook_113, 0, "GameClass::MainDraw after DialogDraw (padui hand)");
  jit_hook_replace(0x100d062b, padui_list_hand_hook_113, 0, "JobsMenuListControl::Draw hand test (padui list hand)");
  jit_hook_replace(0x100d2e81, padui_config_label_id_hook_113, 0, "InitMenuItemCtrl config label id (padui)");
  jit_hook_replace(0x100d2ecf, padui_config_label_y_hook_113, 0, "InitMenuItemCtrl config label y (padui)");
  jit_hook_replace(0x100d2f1f, padui_config_frame_y_hook_113, 0, "InitMenuItemCtrl config value frame y (padui)");
  jit_hook_replace(0x100d3339, padui_config_group_hook_113, 0, "InitMenuItemCtrl config option group start (padui)");
  jit_hook_replace(0x100d33ad, padui_config_option_y_hook_113, 0, "InitMenuItemCtrl config option y (padui)");
  const CtrlUiDrawSite* draws = ctrlui_draw_sites_113();
  for (int i = 0; i < kCtrlUiDrawSites; ++i) {
    const uint32_t at = kGuestLibraryBase + draws[i].site_113;
    jit_hook_replace(at | 1u, ctrlui_draw_site_handler_113, draws[i].address_120, draws[i].name);
    jit_invalidate(at, 4);
  }
  const CtrlUiSiteRow* rows = ctrlui_site_rows_113();
  // Worked out before the loop, so a hook already at this site is kept and not replaced.
  const bool touch_rect = g_touch_rect_owned || jit_hook_index(kGuestLibraryBase + kTouchRectSite) >= 0;
  g_points = 0;
  for (int i = 0; i < kCtrlUiSiteRows; ++i) {
    const uint32_t site = rows[i].site_113;
    // Done ahead of the skips below, so a row whose site is hooked elsewhere is still marked.
    if (rows[i].skip_if_hidden != 0) ctrlui_site_call_mark_113(site, cui_thumb_call_at(kGuestLibraryBase + site));
    bool earlier = false;
    // Several rows may share a site. If rows 3 and 5 do, only row 3 places the hook and g_points
    // grows by one.
    for (int j = 0; j < i && !earlier; ++j) earlier = rows[j].site_113 == site;
    if (earlier || site == kListHandSite || (site == kTouchRectSite && touch_rect)) continue;
    jit_hook_replace(kGuestLibraryBase + (site | 1u), ctrlui_site_handler_113, site, "ctrlui look (mid-function site)");
    jit_invalidate(kGuestLibraryBase + site, 4);
    ++g_points;
  }
  for (uint32_t at : kPadUiPoints) jit_invalidate(at, 4);
  log_printf_113("controller ui: padui hooks installed (controller_ui=%d)\n", g_ctrlui.mode);
}

void ctrlui_touch_rect_owned_set_113() { g_touch_rect_owned = true; }
bool ctrlui_hooks_installed_113() { return g_installed; }
int ctrlui_site_points_hooked_113() { return g_points; }

// The pad UI is updated every frame, even with the setting off. On a change, the hooks go in
// before the state turns on, and the pad UI is reset before it turns off.
void ctrlui_frame() {
  const bool on = setting_on();
  if (on != ctrlui_hooks_on_113()) {
    const char* word = "off";
    if (on) {
      ctrlui_install_hooks();
      word = "on";
    } else {
      padui_reset();
    }
    ctrlui_hooks_on_set_113(on);
    log_printf_113("controller ui: %s at run time\n", word);
  }
  ++g_frames;
  padui_update_113();
  // Being set is enough: TRX_LOG_PAD=0 also turns the log on.
  if (g_log_pad < 0) g_log_pad = std::getenv("TRX_LOG_PAD") != nullptr ? 1 : 0;
  if (g_log_pad == 1) {
    const int targets = padui_target_count();
    // With a steady 5 targets this logs the first frame, then frames 120, 240 and so on.
    if (targets != g_logged_targets || g_frames % 120 == 0) {
      log_printf_113("padui: frame %d targets %d\n", static_cast<int>(g_frames), targets);
      g_logged_targets = targets;
    }
  }
}

uint32_t ctrlui_frame_count_113() { return g_frames; }

void padui_window_size_set_113(int width, int height) { padui_window_size_set(width, height); }
void padui_window_size_113(int* width, int* height) { padui_window_size(width, height); }

#if TRX_TEST_HOOKS
// Leaves g_installed and g_points alone, since the hooks stay in place; turning the setting on
// again only switches the state.
void ctrlui_frame_reset_for_tests() {
  ctrlui_hooks_on_set_113(false);
  g_frames = 0;
  g_log_pad = -1;
  g_logged_targets = -1;
}
#endif

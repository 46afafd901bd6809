/*
 * Holds the dispatcher slots that hook sites load through guest_hook_call, and the matching names.
 * Both tables are indexed by the value of GuestHook, so their rows have to follow the order of the
 * enum.
 */
#include "runtime/guest_hooks.h"

// The slots after these two start out null.
std::atomic<GuestHookFn> guest_hook_slots[kGuestHookCount] = {enh_hook_game, script_trace_hook};

namespace {

constexpr const char* kNames[kGuestHookCount] = {
    "enh_hook_game",
    "script_trace_hook",
    "enh_layout_hook",
    "enh_text_hook",
    "ctrlui_hook",
    "ctrlui_draw_hook",
    "interp_hook",
    "padui_slidepad_hook",
    "tweak_level_hook",
    "saveinfo_hook",
    "padui_menuwidget_update_hook",
    "enh_title_hook",
};

}  // namespace

// A value outside the table, kCount included, is ignored without a report.
void guest_hook_install(GuestHook hook, GuestHookFn fn) {
  const int i = static_cast<int>(hook);
  if (i >= 0 && i < kGuestHookCount) guest_hook_slots[i].store(fn, std::memory_order_relaxed);
}

const char* guest_hook_name(GuestHook hook) {
  const int i = static_cast<int>(hook);
  return i >= 0 && i < kGuestHookCount ? kNames[i] : "?";
}

void guest_hooks_reset_for_tests() {
  guest_hook_switches.store(0, std::memory_order_relaxed);
  for (int i = 0; i < kGuestHookCount; ++i) guest_hook_slots[i].store(nullptr, std::memory_order_relaxed);
  guest_hook_install(GuestHook::kEnhGame, enh_hook_game);
  guest_hook_install(GuestHook::kScriptTrace, script_trace_hook);
}

// Stand-ins for the 1.1.3 build's controller UI, pad UI and hooks until they
// exist: the installers register nothing (enh_install_hooks only the rule
// hooks), the per-frame, focus, reset and touch calls do nothing, the
// drawable size and the widescreen value are kept. Delete
// this file when they land.
#include "engine113/ctrlui_seam113.h"

#include <atomic>

#include "engine113/tweak_rules113.h"

namespace {
std::atomic<int> g_width{1280}, g_height{720};
std::atomic<float> g_widescreen{0.0f};
#if TRX_TEST_HOOKS
std::atomic<unsigned> g_touch_calls{0};  // counted for the tests only
#endif
}  // namespace

// The rule hooks come first, as in the real installer.
void enh_install_hooks() { tweak_install_rule_hooks(); }
void padui_install_slidepad_hooks() {}
void padui_install_hooks() {}
void enh_frame_113() {}
#if TRX_TEST_HOOKS
void padui_on_touch_113() { g_touch_calls.fetch_add(1, std::memory_order_relaxed); }
unsigned padui_on_touch_calls_113() { return g_touch_calls.load(std::memory_order_relaxed); }
#else
void padui_on_touch_113() {}
#endif
void ctrlui_frame() {}
void padui_draw_focus_113() {}
void padui_reset() {}
void padui_window_size_set_113(int width, int height) {
  g_width.store(width);
  g_height.store(height);
}
void padui_window_size_113(int* width, int* height) {
  *width = g_width.load();
  *height = g_height.load();
}
void enh_widescreen_set_113(float aspect) { g_widescreen.store(aspect); }
float enh_widescreen_113() { return g_widescreen.load(); }

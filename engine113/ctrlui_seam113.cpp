// Stand-ins for the 1.1.3 build's controller UI, pad UI and hooks until they
// exist: the installers register nothing, the per-frame, focus, reset and
// touch calls do nothing, no cheat operation is offered, the drawable size and the widescreen value are kept. Delete
// this file when they land.
#include "engine113/ctrlui_seam113.h"

#include <atomic>

namespace {
std::atomic<int> g_width{1280}, g_height{720};
std::atomic<float> g_widescreen{0.0f};
#if TRX_TEST_HOOKS
std::atomic<unsigned> g_touch_calls{0};  // counted for the tests only
#endif
}  // namespace

void script_install_trace_hooks() {}
void enh_install_chip_hook() {}
void enh_install_hooks() {}
void interp_install_hooks() {}
void save_install_load_hook() {}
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
CheatOperation113 cheat_operation_113() { return nullptr; }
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

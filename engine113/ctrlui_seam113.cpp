// Stand-ins for the 1.1.3 build's enhancement hooks until they exist: the
// installers register nothing, no cheat operation is offered, the
// widescreen value is kept. Delete this file when they land.
#include "engine113/ctrlui_seam113.h"

#include <atomic>

namespace {
std::atomic<float> g_widescreen{0.0f};
}  // namespace

void script_install_trace_hooks() {}
void enh_install_chip_hook() {}
void enh_install_hooks() {}
void interp_install_hooks() {}
void save_install_load_hook() {}
void enh_frame_113() {}
CheatOperation113 cheat_operation_113() { return nullptr; }
void enh_widescreen_set_113(float aspect) { g_widescreen.store(aspect); }
float enh_widescreen_113() { return g_widescreen.load(); }

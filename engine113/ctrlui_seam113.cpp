// Stand-ins for the 1.1.3 build's enhancement hooks until they exist: the
// installer registers only the rule hooks, the per-frame step does nothing,
// the widescreen value is kept. Delete this file when they land.
#include "engine113/ctrlui_seam113.h"

#include <atomic>

#include "engine113/tweak_rules113.h"

namespace {
std::atomic<float> g_widescreen{0.0f};
}  // namespace

// The rule hooks come first, as in the real installer.
void enh_install_hooks() { tweak_install_rule_hooks(); }
void enh_frame_113() {}
void enh_widescreen_set_113(float aspect) { g_widescreen.store(aspect); }
float enh_widescreen_113() { return g_widescreen.load(); }

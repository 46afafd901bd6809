// Stand-in for the 1.1.3 pad UI's frame flip until the 1.1.3 pad UI exists:
// it counts the frames and records no widgets. Weak, so the real definitions
// replace it; delete this file when they land.
#include "engine113/padui_frame_seam.h"

#include <atomic>

namespace {
std::atomic<uint32_t> g_frames{0};
}  // namespace

__attribute__((weak)) void padui_frame_flip_113() { g_frames.fetch_add(1, std::memory_order_relaxed); }
__attribute__((weak)) uint32_t padui_frame_count_113() { return g_frames.load(std::memory_order_relaxed); }

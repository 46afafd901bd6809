// Minimal forms of the parts gpu_seams.h names: no upscale worker runs (every
// upload is shown at scale 1).
#include <cstdlib>

#include "render/gpu_seams.h"
#include "render/texture_table.h"

bool upscale_handoff_pending() { return false; }
void upscale_frame_handoff() {}
void upscale_worker_stop() {}
void upscale_inflight_clear() {}
bool upscale_log_enabled() { return std::getenv("TRX_UPSCALE_LOG") != nullptr; }
void upscale_log_stats() {}

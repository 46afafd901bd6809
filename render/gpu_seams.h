// Entry points of renderer parts the end of frame and the shutdown call that
// are not built yet (the upscale worker's frame hand-off and statistics).
// gpu_seams.cpp holds their minimal forms.
#pragma once

// Upscale worker: whether a batch runs, results are in flight or uploads wait.
bool upscale_handoff_pending();
// The end-of-frame hand-off: take results, cache them, work the upload queue.
void upscale_frame_handoff();
void upscale_worker_stop();
void upscale_inflight_clear();
// TRX_UPSCALE_LOG is set.
bool upscale_log_enabled();
void upscale_log_stats();

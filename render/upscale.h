// The pixel-art upscaler: which uploads are enlarged, the content-keyed cache
// of enlarged images, the worker thread that makes them, and the end-of-frame
// hand-off that puts them on the GPU. Everything but the worker's own state
// is main-thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct TextureRecord;

// An RGBA8 image shared between a job or result, the cache and the upload
// queue.
using UpscaleImage = std::shared_ptr<const std::vector<uint8_t>>;

// ---- Modes -------------------------------------------------------------------

// Mode numbers of the "upscale" setting: 0 off, 1 scale2x, 2 scale3x, 3 xbr4x,
// 4 xbrz3x, 5 xbrz4x; any other number is off.
void upscale_set_mode(int mode);
// The current scale S (0 when off) and xBRZ flag.
int32_t upscale_scale();
bool upscale_xbrz();
int32_t upscale_generation();
// Name of a scale and kernel family: "off", "scale2x", "scale3x", "xbr4x",
// "xbrz3x", "xbrz4x".
const char* upscale_mode_name(int32_t scale, bool xbrz);
// TRX_UPSCALE_LOG was seen by upscale_set_mode.
bool upscale_log_enabled();

// ---- Uploads -----------------------------------------------------------------

// Puts the image, or an upscaled image, on the GPU after every upload.
void upscale_submit_texture(TextureRecord& record, const uint8_t* rgba, uint32_t name);
// Content hash of an RGBA8 image.
uint64_t image_hash(const uint8_t* rgba, int32_t width, int32_t height);
// The pixel-art test: a few distinct colours, enough transparency, little
// semi-transparency.
bool upscale_colour_test(const uint8_t* rgba, int32_t width, int32_t height);
// image_hash with the map-sheet and xBRZ tweaks.
uint64_t upscale_key_hash(const uint8_t* rgba, int32_t width, int32_t height, bool tiled, bool xbrz);
// key hash x 8 + scale (mod 2^64).
inline uint64_t upscale_cache_key(uint64_t key_hash, int32_t scale) {
  return key_hash * 8 + static_cast<uint64_t>(static_cast<int64_t>(scale));
}

// ---- Cache and verdicts --------------------------------------------------------

struct UpscaleCacheStats {
  uint64_t runs = 0;  // entries added
  uint64_t hits = 0;
  uint64_t total_bytes = 0;
  uint64_t evictions = 0;
};
constexpr uint64_t kUpscaleCacheUnit = uint64_t{64} << 20;  // 64 MiB

UpscaleImage upscale_cache_get(uint64_t key_hash, int32_t scale);
void upscale_cache_put(uint64_t key_hash, int32_t scale, UpscaleImage image, uint64_t texels);
// Scales 2 to 4: budget (S - 1) x 64 MiB and a trim; anything else changes nothing.
void upscale_cache_set_scale(int32_t scale);
void upscale_cache_trim();
UpscaleCacheStats upscale_cache_stats();
uint64_t upscale_cache_budget();
size_t upscale_cache_size();

// 1: passed the pixel-art test (or skips it); 0: failed. -1: none stored.
int upscale_verdict_get(uint64_t key_hash);
void upscale_verdict_set(uint64_t key_hash, uint8_t verdict);

// ---- Worker ----------------------------------------------------------------------

struct UpscaleJob {
  uint64_t key_hash = 0;
  UpscaleImage image;  // a private copy of the upload's texels
  int32_t width = 0, height = 0, scale = 0, generation = 0;
  uint8_t tiled = 0;   // 512 x 512 map sheet, scaled cell by cell
  uint8_t forced = 0;  // skips the pixel-art test
  int32_t xbrz = 0;
};

struct UpscaleResult {
  uint64_t key_hash = 0;
  int32_t scale = 0, width = 0, height = 0, generation = 0;
  uint8_t verdict = 0;
  uint8_t tiled = 0;
  UpscaleImage image;  // none when the test failed or no output could be made
  double ms = 0.0;     // time spent in the kernel
};

// Starts the worker thread on first use.
void upscale_worker_submit(UpscaleJob job);
void upscale_worker_set_generation(int32_t generation);
// All finished results; with wait_for_all, first waits until every
// submitted job has finished.
std::vector<UpscaleResult> upscale_worker_take_results(bool wait_for_all);
// Submitted jobs whose results have not been taken.
uint64_t upscale_worker_pending();
// Joins the thread and forgets every job and result.
void upscale_worker_stop();
// What the worker does with one job (the pixel-art test, then the scale);
// the thread calls it with its mutex released.
UpscaleResult upscale_worker_run(const UpscaleJob& job);
// Byte count of a (width x scale) x (height x scale) RGBA8 output, in 64 bits;
// false for sizes that are not positive or whose output is beyond any
// texture (over 2 GiB).
bool upscale_output_bytes(int32_t width, int32_t height, int32_t scale, uint64_t* bytes);

// ---- Hand-off --------------------------------------------------------------------

struct UpscaleUpload {
  uint64_t key_hash = 0;
  int32_t scale = 0;
  uint64_t bytes = 0;  // scale x scale x width x height x 4
  UpscaleImage image;
  std::vector<uint32_t> names;
};
constexpr uint64_t kUpscaleFrameBudget = 0x800000;  // 8 MiB of texels a frame

void upscale_queue_upload(UpscaleUpload entry);
size_t upscale_queue_size();
size_t upscale_inflight_size();
void upscale_inflight_clear();
// A batch runs, jobs are in flight or uploads wait: the end of the frame
// must call upscale_frame_handoff.
bool upscale_handoff_pending();
bool upscale_batch_running();
// The end-of-frame hand-off: take results, cache them, work the upload queue.
void upscale_frame_handoff();
// The statistics line.
void upscale_log_stats();

// Empty cache (counters and budget as at start) and verdict table; the
// worker's accepted generation back to 1. Parts of upscale_reset_for_tests.
void upscale_cache_reset();
void upscale_worker_reset_generation();
// Back to the state at program start: the worker stopped, the mode off, the
// log flag clear, cache, verdicts, tables and queue empty (tests).
void upscale_reset_for_tests();

// The upscaler's main-thread side: the mode, which uploads are enlarged, the
// in-flight table and upload queue, and the end-of-frame hand-off.
#include "render/upscale.h"

#include <cstdlib>
#include <deque>
#include <unordered_map>

#include "render/gl_trace.h"
#include "render/texture_table.h"
#include "render/upscale_kernels.h"
#include "runtime/fixed_clock.h"

namespace {

constexpr uint64_t kMapSheetTweak = 0xce11ce11ce11ce11ull;
constexpr uint64_t kXbrzTweak = 0xb72b72b72b72b72bull;

struct Mode {
  const char* name;
  int32_t scale;
  bool xbrz;
};
// Indexed by mode number, so the order must match the numbers listed in upscale.h.
constexpr Mode kModes[6] = {{"off", 0, false},   {"scale2x", 2, false}, {"scale3x", 3, false},
                            {"xbr4x", 4, false}, {"xbrz3x", 3, true},   {"xbrz4x", 4, true}};

// A texture waits by name in inflight until its job's result is taken, then in uploads until the
// frame budget reaches it. Its record's pending_scale and pending_hash say what it waits for; a
// name whose record no longer agrees is skipped.
struct UpscaleState {
  int32_t scale = 0;
  bool xbrz = false;
  int32_t generation = 1;
  bool log = false;
  bool xbrz_missing_logged[2] = {false, false};  // xbrz3x, xbrz4x
  // Cache key -> texture names waiting for that job.
  std::unordered_map<uint64_t, std::vector<uint32_t>> inflight;
  std::deque<UpscaleUpload> uploads;
  // Batch bookkeeping for the log.
  bool batch = false;
  uint32_t done = 0;
  uint32_t frames = 0;
};

UpscaleState& state() {
  static UpscaleState s;
  return s;
}

void start_batch(UpscaleState& s) {
  s.done = 0;
  s.frames = 0;
  s.batch = true;
}

// The image as uploaded, at scale 1.
void show_at_scale_one(TextureRecord& r, const uint8_t* rgba) {
  r.pending_scale = 0;
  texture_upload_gpu(r, rgba, 1, 0);
}

// An upscaled image has exactly the texels texture_upload_gpu reads for the
// record at that scale.
bool image_fits(const TextureRecord& r, const UpscaleImage& image, int32_t scale) {
  uint64_t bytes = 0;
  return image != nullptr && upscale_output_bytes(r.width, r.height, scale, &bytes) && image->size() == bytes;
}

}  // namespace

// ---- Modes -------------------------------------------------------------------

const char* upscale_mode_name(int32_t scale, bool xbrz) {
  switch (scale) {
    case 2:
      return "scale2x";
    case 3:
      return xbrz ? "xbrz3x" : "scale3x";
    case 4:
      return xbrz ? "xbrz4x" : "xbr4x";
    default:
      return "off";
  }
}

int32_t upscale_scale() { return state().scale; }
bool upscale_xbrz() { return state().xbrz; }
int32_t upscale_generation() { return state().generation; }
bool upscale_log_enabled() { return state().log; }

void upscale_set_mode(int mode) {
  UpscaleState& s = state();
  const Mode m = mode >= 0 && mode < 6 ? kModes[mode] : kModes[0];
  int32_t scale = m.scale;
  bool xbrz = m.xbrz;
  if (xbrz && upscale_xbrz_scaler() == nullptr) {
    // This build has no xBRZ: the built-in kernel of the same scale.
    xbrz = false;
    bool& logged = s.xbrz_missing_logged[scale == 3 ? 0 : 1];
    if (!logged) {
      logged = true;
      gl_log("upscale: xBRZ is not part of this build; %s uses %s\n", m.name, upscale_mode_name(scale, false));
    }
  }
  if (!s.log && std::getenv("TRX_UPSCALE_LOG") != nullptr) s.log = true;
  // Compared after the fallback: without xBRZ, going from scale3x to xbrz3x ends here, and no job
  // or queued upload is thrown away.
  if (scale == s.scale && xbrz == s.xbrz) return;
  s.scale = scale;
  s.xbrz = xbrz;
  gl_log("sprite upscale: %s\n", upscale_mode_name(scale, xbrz));

  // Jobs already handed to the worker carry the old number, so upscale_frame_handoff drops their
  // results; that is why the tables can be emptied at once.
  ++s.generation;
  upscale_worker_set_generation(s.generation);
  s.inflight.clear();
  s.uploads.clear();
  // With the tables empty nothing will arrive for these records. A mark left standing could make
  // upscale_submit_texture return early and leave the texture at scale 1.
  for (auto& entry : texture_table()) entry.second.pending_scale = 0;

  upscale_cache_set_scale(scale);

  // Resubmits from the kept pixels so that the new mode reaches textures already loaded; with the
  // mode off they go back to scale 1.
  if (texture_gpu_ready()) {
    for (auto& entry : texture_table()) {
      TextureRecord& r = entry.second;
      if (r.host_texture || r.pixels.empty()) continue;
      upscale_submit_texture(r, r.pixels.data(), entry.first);
    }
  }
}

// ---- Uploads -----------------------------------------------------------------

uint64_t upscale_key_hash(const uint8_t* rgba, int32_t width, int32_t height, bool tiled, bool xbrz) {
  uint64_t h = image_hash(rgba, width, height);
  // The scale isn't mixed in: upscale_cache_key adds it for images, while verdicts are stored
  // under this hash alone, so a failed test at scale2x also holds at scale3x.
  if (tiled) h ^= kMapSheetTweak;
  if (xbrz) h ^= kXbrzTweak;
  return h;
}

void upscale_submit_texture(TextureRecord& r, const uint8_t* rgba, uint32_t name) {
  UpscaleState& s = state();
  if (!texture_gpu_ready()) {
    r.gpu_width = r.width;
    r.gpu_height = r.height;
    r.pending_scale = 0;
    return;
  }
  const bool tiled = r.map_sheet && r.width == 512 && r.height == 512;
  const bool forced = r.special_image != 0;
  if (s.scale == 0 || r.pixels.empty()) {
    show_at_scale_one(r, rgba);
    return;
  }
  const int32_t S = s.scale;
  const uint64_t key = upscale_key_hash(rgba, r.width, r.height, tiled, s.xbrz);

  bool check_shown = true;
  if (!tiled && !forced) {
    const int verdict = upscale_verdict_get(key);
    if (verdict == 0) {
      show_at_scale_one(r, rgba);
      return;
    }
    check_shown = verdict == 1;
  }
  if (check_shown && r.gpu_texture != nullptr && r.gpu_scale == S && r.upscaled_hash == key &&
      r.gpu_width == r.width * S && r.gpu_height == r.height * S) {
    r.pending_scale = 0;
    return;
  }
  if (r.pending_scale == S && r.pending_hash == key && r.gpu_scale == 1 && r.gpu_texture != nullptr &&
      r.gpu_width == r.width && r.gpu_height == r.height)
    return;

  UpscaleImage cached = upscale_cache_get(key, S);
  // A cached image of the wrong size for this record counts as a miss and falls through to the job
  // path.
  if (cached != nullptr && image_fits(r, cached, S)) {
    // Under the fixed clock the image goes up at once, and the hand-off waits for all jobs and
    // lifts the budget, so what a frame shows doesn't depend on how fast the worker ran.
    if (libc_fixed_clock_on()) {
      r.pending_scale = 0;
      texture_upload_gpu(r, cached->data(), S, key);
      return;
    }
    // The plain image is shown now and the enlarged one takes its turn in the queue, so many cache
    // hits in one frame still respect the upload budget.
    r.pending_scale = S;
    r.pending_hash = key;
    texture_upload_gpu(r, rgba, 1, 0);
    const uint64_t bytes = static_cast<uint64_t>(S) * static_cast<uint64_t>(S) * static_cast<uint64_t>(r.width) *
                           static_cast<uint64_t>(r.height) * 4;
    upscale_queue_upload(UpscaleUpload{key, S, bytes, std::move(cached), {name}});
    if (!s.batch) start_batch(s);
    return;
  }

  r.pending_scale = S;
  r.pending_hash = key;
  texture_upload_gpu(r, rgba, 1, 0);
  std::vector<uint32_t>& names = s.inflight[upscale_cache_key(key, S)];
  // An empty list means operator[] has just made the entry. Later textures with the same content
  // only add their name: uploads of names 5 and 9 give {5, 9}, one job and one image for both.
  const bool new_entry = names.empty();
  bool listed = false;
  for (uint32_t n : names) listed = listed || n == name;
  if (!listed) names.push_back(name);
  if (!new_entry) return;
  if (upscale_worker_pending() == 0) start_batch(s);
  const size_t n = static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 4;
  UpscaleJob job;
  job.key_hash = key;
  // Copied because the worker reads it on its own thread, when the caller's buffer may have
  // changed or gone.
  job.image = std::make_shared<const std::vector<uint8_t>>(rgba, rgba + n);
  job.width = r.width;
  job.height = r.height;
  job.scale = S;
  job.generation = s.generation;
  job.tiled = tiled ? 1 : 0;
  job.forced = forced ? 1 : 0;
  job.xbrz = s.xbrz ? 1 : 0;
  upscale_worker_submit(std::move(job));
}

// ---- Hand-off --------------------------------------------------------------------

void upscale_queue_upload(UpscaleUpload entry) { state().uploads.push_back(std::move(entry)); }
size_t upscale_queue_size() { return state().uploads.size(); }
size_t upscale_inflight_size() { return state().inflight.size(); }
void upscale_inflight_clear() { state().inflight.clear(); }
bool upscale_batch_running() { return state().batch; }

// The batch flag outlasts the two tables until a hand-off finds the worker idle, so that closing
// hand-off is still asked for.
bool upscale_handoff_pending() {
  const UpscaleState& s = state();
  return s.batch || !s.inflight.empty() || !s.uploads.empty();
}

void upscale_frame_handoff() {
  UpscaleState& s = state();
  const bool fixed = libc_fixed_clock_on();
  ++s.frames;
  std::vector<UpscaleResult> results = upscale_worker_take_results(fixed);

  for (UpscaleResult& res : results) {
    // Results of an earlier mode are dropped before the lookup, so they can't take names that wait
    // for the current one.
    if (res.generation != s.generation || !texture_gpu_ready()) continue;
    auto it = s.inflight.find(upscale_cache_key(res.key_hash, res.scale));
    if (it == s.inflight.end()) continue;
    std::vector<uint32_t> names = std::move(it->second);
    s.inflight.erase(it);
    // Stored for failures too, so the next upload of a failed image stops at scale 1 without a
    // job.
    upscale_verdict_set(res.key_hash, res.verdict);
    if (res.image != nullptr) {
      if (s.log)
        gl_log("upscale: %dx%d -> %dx%d mode %s%s hash %08x ms %.3f\n", res.width, res.height, res.width * res.scale,
               res.height * res.scale, upscale_mode_name(res.scale, s.xbrz), res.tiled ? " cell32" : "",
               static_cast<uint32_t>(res.key_hash), res.ms);
      const uint64_t texels = static_cast<uint64_t>(res.width) * static_cast<uint64_t>(res.height) *
                              static_cast<uint64_t>(res.scale) * static_cast<uint64_t>(res.scale);
      upscale_cache_put(res.key_hash, res.scale, res.image, texels);
      upscale_queue_upload(UpscaleUpload{res.key_hash, res.scale, texels * 4, res.image, std::move(names)});
      continue;
    }
    // No image (failed test, or no output could be made): back at scale 1.
    for (uint32_t name : names) {
      TextureRecord* r = texture_find(name);
      // The texture may have been deleted or given other content since the job was sent; only one
      // still waiting for this very result is released.
      if (r == nullptr || r->pending_scale != res.scale || r->pending_hash != res.key_hash) continue;
      r->pending_scale = 0;
      ++s.done;
    }
  }

  uint64_t budget = fixed ? UINT64_MAX : kUpscaleFrameBudget;
  bool first = true;
  while (!s.uploads.empty()) {
    UpscaleUpload& u = s.uploads.front();
    // The first entry passes whatever its size, or one above the budget would block the queue for
    // good. A 512 x 512 sheet at scale 4 is 16 MiB against 8 MiB: it goes up, the budget drops to
    // 0 and the rest wait for the next frame.
    if (!first && u.bytes > budget) break;
    first = false;
    // Clamped at 0, as the unsigned subtraction would otherwise wrap to a huge budget.
    budget = u.bytes >= budget ? 0 : budget - u.bytes;
    for (uint32_t name : u.names) {
      TextureRecord* r = texture_find(name);
      if (r == nullptr || r->pending_scale != u.scale || r->pending_hash != u.key_hash || u.scale != s.scale ||
          !texture_gpu_ready() || !image_fits(*r, u.image, u.scale))
        continue;
      r->pending_scale = 0;
      texture_upload_gpu(*r, u.image->data(), u.scale, u.key_hash);
      ++s.done;
    }
    // u refers to the front entry, so it is removed only after its last use.
    s.uploads.pop_front();
  }

  if (s.batch && s.uploads.empty() && s.inflight.empty() && upscale_worker_pending() == 0) {
    s.batch = false;
    if (s.log)
      gl_log("upscale queue: frame %d done %d left 0 frames %d\n", gl_render_frame_number() + 1,
             static_cast<int>(s.done), static_cast<int>(s.frames));
  }
}

void upscale_log_stats() {
  const UpscaleCacheStats c = upscale_cache_stats();
  uint64_t extra = 0, src_bytes = 0;
  for (const auto& entry : texture_table()) {
    const TextureRecord& r = entry.second;
    const uint64_t gpu =
        static_cast<uint64_t>(static_cast<uint32_t>(r.gpu_width)) * static_cast<uint32_t>(r.gpu_height);
    const uint64_t own = static_cast<uint64_t>(static_cast<uint32_t>(r.width)) * static_cast<uint32_t>(r.height);
    // A 64 x 64 texture shown at scale 4 adds 65,536 - 4,096 = 61,440. The test also keeps the
    // unsigned difference from wrapping.
    if (gpu > own) extra += gpu - own;
    src_bytes += r.pixels.size();
  }
  gl_log(
      "upscale stats: runs %llu cache_hits %llu cache_bytes %llu evictions %llu gpu_texels_extra "
      "%llu src_bytes %llu inflight %zu\n",
      static_cast<unsigned long long>(c.runs), static_cast<unsigned long long>(c.hits),
      static_cast<unsigned long long>(c.total_bytes), static_cast<unsigned long long>(c.evictions),
      static_cast<unsigned long long>(extra), static_cast<unsigned long long>(src_bytes),
      static_cast<size_t>(upscale_worker_pending()));
}

void upscale_reset_for_tests() {
  // The thread is joined before the state is replaced. The worker's accepted generation and the
  // fresh state both restart at 1; they must agree, because the hand-off drops results of any
  // other generation.
  upscale_worker_stop();
  upscale_worker_reset_generation();
  state() = UpscaleState{};
  upscale_cache_reset();
}

// The upscale worker: one background thread below normal priority that runs
// the pixel-art test and the kernels on private copies of images. One mutex
// guards its queue, results and pending count, with one condition variable
// for new jobs and one for new results.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "render/upscale.h"
#include "render/upscale_kernels.h"

namespace {

// Outputs beyond any texture the renderer makes (and beyond what an upload
// accepts) are not attempted.
constexpr uint64_t kMaxOutputBytes = uint64_t{1} << 31;
// Niceness of the worker: below normal, so it never competes with the frame.
constexpr int kWorkerNice = 10;

struct Worker {
  std::mutex mutex;
  std::condition_variable job_ready;
  std::condition_variable result_ready;
  std::deque<UpscaleJob> jobs;
  std::vector<UpscaleResult> results;
  uint64_t pending = 0;
  bool stop = false;
  std::atomic<int32_t> accepted_generation{1};
  std::thread thread;

  void stop_thread() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    job_ready.notify_all();
    if (thread.joinable()) thread.join();
    std::deque<UpscaleJob> old_jobs;
    std::vector<UpscaleResult> old_results;
    std::lock_guard<std::mutex> lock(mutex);
    old_jobs.swap(jobs);
    old_results.swap(results);
    pending = 0;
    stop = false;
  }
  ~Worker() { stop_thread(); }
};

Worker& worker() {
  static Worker w;
  return w;
}

void worker_main(Worker* self) {
  Worker& w = *self;
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
  std::unique_lock<std::mutex> lock(w.mutex);
  for (;;) {
    w.job_ready.wait(lock, [&] { return !w.jobs.empty() || w.stop; });
    if (w.stop) return;
    UpscaleJob job = std::move(w.jobs.front());
    w.jobs.pop_front();
    if (job.generation != w.accepted_generation.load(std::memory_order_relaxed)) {
      --w.pending;
    } else {
      lock.unlock();
      UpscaleResult result = upscale_worker_run(job);
      job = UpscaleJob{};  // the source copy is released outside the lock
      lock.lock();
      w.results.push_back(std::move(result));
    }
    w.result_ready.notify_all();
  }
}

}  // namespace

bool upscale_output_bytes(int32_t width, int32_t height, int32_t scale, uint64_t* bytes) {
  if (width <= 0 || height <= 0 || scale < 2 || scale > 4) return false;
  const uint64_t w = static_cast<uint64_t>(width) * static_cast<uint64_t>(scale);
  const uint64_t h = static_cast<uint64_t>(height) * static_cast<uint64_t>(scale);
  // w and h are below 2^34: compare before multiplying.
  if (w > kMaxOutputBytes / 4 / h) return false;
  *bytes = w * h * 4;
  return true;
}

UpscaleResult upscale_worker_run(const UpscaleJob& job) {
  UpscaleResult r;
  r.key_hash = job.key_hash;
  r.scale = job.scale;
  r.width = job.width;
  r.height = job.height;
  r.generation = job.generation;
  r.tiled = job.tiled;
  // A job whose image does not hold its texels is not read.
  const uint64_t src_bytes =
      job.width > 0 && job.height > 0 ? static_cast<uint64_t>(job.width) * static_cast<uint64_t>(job.height) * 4 : 0;
  if (job.image == nullptr || src_bytes == 0 || job.image->size() < src_bytes) {
    r.verdict = 0;
    return r;
  }
  r.verdict = job.tiled || job.forced ? 1 : upscale_colour_test(job.image->data(), job.width, job.height) ? 1 : 0;
  if (r.verdict == 0) return r;
  uint64_t bytes = 0;
  if (!upscale_output_bytes(job.width, job.height, job.scale, &bytes)) return r;
  std::shared_ptr<std::vector<uint8_t>> out;
  try {
    out = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return r;  // no image: the texture stays at scale 1
  }
  const auto start = std::chrono::steady_clock::now();
  upscale_scale_job(job, out->data());
  const auto end = std::chrono::steady_clock::now();
  r.ms = std::chrono::duration<double, std::milli>(end - start).count();
  r.image = std::move(out);
  return r;
}

void upscale_worker_submit(UpscaleJob job) {
  Worker& w = worker();
  std::lock_guard<std::mutex> lock(w.mutex);
  if (!w.thread.joinable()) w.thread = std::thread(worker_main, &w);
  w.jobs.push_back(std::move(job));
  ++w.pending;
  w.job_ready.notify_one();
}

void upscale_worker_set_generation(int32_t generation) {
  Worker& w = worker();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.accepted_generation.store(generation, std::memory_order_relaxed);
}

std::vector<UpscaleResult> upscale_worker_take_results(bool wait_for_all) {
  Worker& w = worker();
  std::unique_lock<std::mutex> lock(w.mutex);
  if (wait_for_all) w.result_ready.wait(lock, [&] { return w.results.size() == w.pending; });
  std::vector<UpscaleResult> out;
  out.swap(w.results);
  w.pending -= out.size();
  return out;
}

uint64_t upscale_worker_pending() {
  Worker& w = worker();
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.pending;
}

void upscale_worker_stop() { worker().stop_thread(); }

void upscale_worker_reset_generation() {
  Worker& w = worker();
  std::lock_guard<std::mutex> lock(w.mutex);
  w.accepted_generation.store(1, std::memory_order_relaxed);
}

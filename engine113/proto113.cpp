/*
 * Runs the game without a window for a set number of frames, to time them and to take pictures of
 * chosen ones. The command line is parsed first, then the renderer is set up and the game started.
 * Each pass of the loop feeds in scripted input and events, runs one game frame, warms translated
 * code, ends the guest frame and mixes sound. It fills one slot per frame in the arrays that the
 * statistics read afterwards.
 */
#include "engine113/proto113.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine113/game_start113.h"
#include "engine113/hooks.h"
#include "engine113/jit.h"
#include "engine113/jit_warm.h"
#include "engine113/libc113.h"
#include "engine113/log113.h"
#include "engine113/script113.h"
#include "engine113/sl113.h"
#include "engine113/threads113.h"
#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"
#include "render/gpu.h"

namespace {

constexpr size_t kShots = 16;
constexpr double kFrameMs = 16.666666666666668;

// Frames count from 0. An entry whose frame the run never reaches leaves neither a file nor a
// failure line.
struct Shot {
  int frame;
  std::string file;
};

void sleep_until_ms(double deadline) {
  const double left = deadline - clock_ms_113();
  if (left <= 0) return;
  // Splitting off whole seconds keeps tv_nsec below the 1e9 that nanosleep requires: 1500 ms left
  // gives 1 s and 500000000 ns.
  timespec ts{static_cast<time_t>(left / 1000), static_cast<long>(std::fmod(left, 1000.0) * 1e6)};
  nanosleep(&ts, nullptr);
}

}  // namespace

// Sorts copies, because the caller's arrays must stay in frame order: later windows and the
// whole-run line read them again.
void bench_stats_log(const char* title, int first, int end, const float* times, const uint32_t* counts) {
  if (end <= first) return;
  std::vector<float> t(times + first, times + end);
  std::vector<uint32_t> c(counts + first, counts + end);
  std::sort(t.begin(), t.end());
  std::sort(c.begin(), c.end());
  const size_t n = t.size();
  // Rounding down keeps the index in range: 120 values give 118, a single one gives 0. The median
  // t[n / 2] is the upper of the two middle values when n is even.
  const size_t p99 = static_cast<size_t>(static_cast<double>(n) * 0.99);
  log_printf_113(
      "[stats] %s frames %5d-%5d: median %.2f ms, p99 %.2f ms, max %.2f ms; imports median %u, p99 %u, gl draws at end "
      "%d\n",
      title, first, end - 1, t[n / 2], t[p99], t[n - 1], c[n / 2], c[p99], static_cast<int>(gpu_frame_draw_count()));
}

// Returns 2 when one of the three paths is missing, 1 when the device or the game does not start,
// and 0 after a finished run, even if a shot failed.
int trx113_proto_main(int argc, char** argv) {
  int width = 1280, height = 720, frames = 120, stats_window = 600;
  std::vector<Shot> shots;
  int every = 0;
  std::string every_prefix = "shot";
  int ff_a = -1, ff_b = -1, ff_speed = 2, ff_fields = 0;
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool taken = false;
    if (value != nullptr && word[0] == '-' && word[1] == '-') {
      taken = true;
      if (std::strcmp(word, "--size") == 0) {
        std::sscanf(value, "%dx%d", &width, &height);
      } else if (std::strcmp(word, "--shot") == 0 && shots.size() < kShots) {
        Shot s{0, "shot.png"};
        int used = 0;
        // The %n count tells where the number ended: 5:b.png gives frame 5 and file b.png, while a
        // bare 5 keeps shot.png.
        if (std::sscanf(value, "%d%n", &s.frame, &used) == 1 && value[used] == ':' && value[used + 1] != '\0')
          s.file = value + used + 1;
        shots.push_back(s);
      } else if (std::strcmp(word, "--shotevery") == 0) {
        int used = 0;
        if (std::sscanf(value, "%d%n", &every, &used) == 1 && value[used] == ':' && value[used + 1] != '\0')
          every_prefix = value + used + 1;
      } else if (std::strcmp(word, "--ff") == 0) {
        ff_fields = std::sscanf(value, "%d:%d:%d", &ff_a, &ff_b, &ff_speed);
      } else if (std::strcmp(word, "--stats") == 0) {
        stats_window = std::atoi(value);
      } else if (!script_input_option(word, value) && !script_event_option(word, value)) {
        // No parser claimed the word, so the one after it must be looked at on its own in the next
        // round.
        taken = false;
      }
    }
    if (taken) {
      ++i;
    } else if (positional.size() < 4) {
      positional.push_back(word);
    }
  }
  if (positional.size() < 3) {
    std::fprintf(stderr,
                 "usage: %s <libgamecore.so> <main.113.obb> <res/raw dir> [frames] [--size WxH] [--shot N:file.png] "
                 "[--tap N:x:y]\n",
                 argc > 0 ? argv[0] : "trx113");
    return 2;
  }
  if (positional.size() > 3) frames = std::atoi(positional[3]);
  // The vectors below are sized by this count, and a negative one would convert to a huge size.
  if (frames < 0) frames = 0;
  if (stats_window <= 0) stats_window = 600;

  // 1.
  if (const char* rec = std::getenv("TRX113_JITREC")) jit_record_open(rec);
  // 2.
  const bool gpu = !shots.empty() || every > 0;
  // Pictures alone need a device, so a run that only measures does without one.
  if (gpu) {
    if (gpu_init(nullptr, width, height) != 0) {
      std::fprintf(stderr, "no WebGPU device: %s\n", gpu_start_error());
      return 1;
    }
  } else {
    gpu_resize(width, height);
  }
  // 3.
  if (guest_game_start_113(positional[0], positional[1], positional[2], width, height) != 0) return 1;
  if (ff_fields >= 2) tweak_fast_forward_speed_set(ff_speed);
  const bool no_pace = std::getenv("TRX_NO_PACE") != nullptr;
  const char* slow_env = std::getenv("TRX113_SLOW");
  const double slow = slow_env != nullptr ? std::atof(slow_env) : 0;
  const char* trace_env = std::getenv("TRX113_TRACE_FRAME");
  const int trace_frame = trace_env != nullptr ? std::atoi(trace_env) : -1;
  const char* warm_env = std::getenv("TRX113_JITWARM_MS");
  const double budget = warm_env != nullptr ? std::atof(warm_env) : 4;
  // Warm blocks as in the windowed run: the explicit list, else (when asked
  // for) the per-user list, saved again at the end.
  size_t warm_blocks = 0;
  if (const char* list = std::getenv("TRX113_JITWARM")) warm_blocks = jit_warm_list_load(list);
  // An explicit list that gives no blocks counts as absent, so the per-user one can still step in.
  if (warm_blocks == 0 && (std::getenv("TRX_LAUNCHER") != nullptr || std::getenv("TRX113_JITUSER") != nullptr)) {
    const char* folder = std::getenv("TRX113_JITDIR");
    const std::string path = std::string(folder != nullptr ? folder : guest_data_folder_113()) + "/jit-warm.blocks";
    jit_warm_user_load(path.c_str(), kJitWarmCap);
  }
  const char* heavy_env = std::getenv("TRX113_HEAVY");
  const bool fixed = std::getenv("TRX113_FIXED_CLOCK") != nullptr;

  std::vector<float> render_ms(frames), thread_ms(frames);
  std::vector<uint32_t> imports(frames), thread_imports(frames);
  std::vector<int16_t> audio(800 * 2);
  const double start = clock_ms_113();
  // 4.
  for (int i = 0; i < frames; ++i) {
    script_input_frame(i, width, height);
    script_event_frame(i);
    if (i == ff_a) tweak_fast_forward_set(1);
    // The range includes its last frame: 10:20 switches on before frame 10 and off before frame
    // 21. Without --ff both ends are -1, so frame 0 switches it off.
    if (i == ff_b + 1) tweak_fast_forward_set(0);
    if (trace_frame >= 0) jit_stub_trace_set(i == trace_frame);
    // Snapshots right around guest_frame_113 keep the script work and the warm step out of the
    // frame's figures.
    const JitCounters c0 = jit_counters();
    const LibcCounters113 l0 = libc_counters_113();
    const double t0 = clock_ms_113();
    guest_frame_113();
    const double t1 = clock_ms_113();
    const JitCounters c1 = jit_counters();
    const LibcCounters113 l1 = libc_counters_113();
    render_ms[i] = static_cast<float>(t1 - t0);
    imports[i] = static_cast<uint32_t>(c1.stub_calls - c0.stub_calls);
    if (slow > 0 && t1 - t0 > slow)
      log_printf_113("slow: frame %d %.1f ms, xlat %llu insns, imports %llu, memclr %llu KB, alloc %llu KB\n", i,
                     t1 - t0, static_cast<unsigned long long>(c1.translated_instructions - c0.translated_instructions),
                     static_cast<unsigned long long>(c1.stub_calls - c0.stub_calls),
                     static_cast<unsigned long long>((l1.memclr_bytes - l0.memclr_bytes) / 1024),
                     static_cast<unsigned long long>((l1.alloc_bytes - l0.alloc_bytes) / 1024));
    if (budget > 0) {
      const double w0 = clock_ms_113();
      const int blocks = jit_warm_step(budget);
      const double w = clock_ms_113() - w0;
      if (blocks > 0 && slow > 0 && w > slow) log_printf_113("slow: warm frame %d %.1f ms (%d blocks)\n", i, w, blocks);
    }
    // Read again after the warm step, so that anything it counted falls into neither span.
    const uint64_t e0 = jit_counters().stub_calls;
    const double f0 = clock_ms_113();
    guest_frame_end_113();
    thread_ms[i] = static_cast<float>(clock_ms_113() - f0);
    thread_imports[i] = static_cast<uint32_t>(jit_counters().stub_calls - e0);
    if (heavy_env != nullptr && imports[i] > static_cast<uint32_t>(std::atoi(heavy_env))) {
      char title[96];
      std::snprintf(title, sizeof title, "frame %d (%.1f ms, %u imports)", i, render_ms[i], imports[i]);
      jit_stub_stats(title, false);
    }
    jit_stub_stats(nullptr, true);
    script_dump_frame(i);
    // The request has to come before gpu_end_frame for the picture to show frame i.
    for (const Shot& s : shots)
      if (s.frame == i && (!gpu || gpu_request_screenshot(s.file.c_str()) != 0))
        log_printf_113("shot %s FAILED\n", s.file.c_str());
    if (every > 0 && (i + 1) % every == 0) {
      char name[512];
      std::snprintf(name, sizeof name, "%s%05d.png", every_prefix.c_str(), i);
      if (gpu_request_screenshot(name) != 0) log_printf_113("shot %s FAILED\n", name);
    }
    gpu_end_frame();
    sl_mix_113(audio.data(), 800);
    // Deadlines count from the start, not from the previous frame, so a late frame does not shift
    // the rest: the next ones skip their sleep until the run has caught up.
    if (!no_pace) sleep_until_ms(start + (i + 1) * kFrameMs);
    if (i <= 2 || i % 60 == 0)
      log_printf_113("frame %d: render %.2f ms, %llu imports, %d draws\n", i, render_ms[i],
                     static_cast<unsigned long long>(imports[i]), static_cast<int>(gpu_frame_draw_count()));
  }
  // Nothing of the game runs on while the run's end frees what it uses.
  guest_threads_stop_113(kGuestThreadStopNs);
  // 5.
  for (int first = 0; first < frames; first += stats_window) {
    const int end = std::min(frames, first + stats_window);
    bench_stats_log("render", first, end, render_ms.data(), imports.data());
    if (fixed) bench_stats_log("threads", first, end, thread_ms.data(), thread_imports.data());
  }
  // A run that fits in one window logs the same times twice; with 0 frames nothing is printed.
  bench_stats_log("render", 0, frames, render_ms.data(), imports.data());
  if (fixed) bench_stats_log("threads", 0, frames, thread_ms.data(), thread_imports.data());
  // 6.
  double sum = 0, worst = 0;
  for (int i = 0; i < frames; ++i) {
    sum += render_ms[i];
    // The first ten frames count in the average but not here, so a run of 10 frames reports a
    // worst of 0.00.
    if (i >= 10) worst = std::max(worst, static_cast<double>(render_ms[i]));
  }
  log_printf_113("jit: %llu guest instructions translated in all\n",
                 static_cast<unsigned long long>(jit_counters().translated_instructions));
  log_printf_113("ran %d frames: render avg %.2f ms, worst (after frame 10) %.2f ms\n", frames,
                 frames > 0 ? sum / frames : 0.0, worst);
  jit_hook_counts_log();
  jit_warm_user_save();
  std::fflush(stderr);
  if (gpu) gpu_shutdown();
  return 0;
}

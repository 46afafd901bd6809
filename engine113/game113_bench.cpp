// The 1.1.3 game start's speed on the stand-in library: one game frame
// (guest_frame_113: the JNI collection, the render entry point, its GL
// calls into the renderer's frame lists), per frame (shown in µs: the
// stand-in draws one quad), and the warm step
// translating the blocks a run recorded, in µs per block.
//
// The game is started once per process, under the fixed clock: its guest
// thread then runs only inside the frame end, so it stays parked once the
// benchmarks are done (other benchmarks of the program reload the library).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine113/cpu.h"
#include "engine113/game_start113.h"
#include "engine113/jit.h"
#include "engine113/jit_warm.h"
#include "render/gpu.h"
#ifdef TRX113_GAMECORE
#include "gamecore113_fixture.h"
#endif

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

constexpr uint64_t kSingleStep = uint64_t{1} << 34;

struct Game {
  bool started = false;
  std::vector<uint64_t> blocks;  // what the start and the first frames translated, warmable
};

void end_frame() {
  guest_frame_end_113();
  gpu_end_frame();
}

// Starts the game (once) in a temporary data folder and records the blocks
// of the start and of 20 frames.
Game& game() {
  static Game g = [] {
    Game out;
    char templ[] = "/tmp/trx_game113_bench_XXXXXX";
    if (mkdtemp(templ) == nullptr) return out;
    const std::string dir = templ;
    setenv("TRX113_DATA", (dir + "/data").c_str(), 1);
    setenv("TRX113_FIXED_CLOCK", "1", 1);
    mkdir((dir + "/raw").c_str(), 0755);
    const std::string record = dir + "/blocks.txt";
    jit_record_open(record.c_str());
    gpu_resize(1280, 720);
    if (guest_game_start_113(gamecore113::main_library::kPath, (dir + "/main.113.obb").c_str(), (dir + "/raw").c_str(),
                             1280, 720) != 0)
      return out;
    for (int i = 0; i < 20; ++i) {
      guest_frame_113();
      end_frame();
    }
    if (FILE* f = std::fopen(record.c_str(), "r")) {
      unsigned long long d;
      while (std::fscanf(f, "%llx", &d) == 1)
        if ((d & kSingleStep) == 0 && (d & 0xFFFFFFFFu) >= 0x10000000u) out.blocks.push_back(d);
      std::fclose(f);
    }
    out.started = true;
    return out;
  }();
  return g;
}

double now_s() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void guest_frame_113_on_the_fixture(benchmark::State& state) {
  if (!game().started) return state.SkipWithError("the game does not start on the stand-in library");
  for (auto _ : state) {
    const double t0 = now_s();
    guest_frame_113();
    state.SetIterationTime(now_s() - t0);
    end_frame();
  }
  state.SetLabel("one game frame, frame end and GPU hand-off not timed");
}
BENCHMARK(guest_frame_113_on_the_fixture)->Unit(benchmark::kMicrosecond)->UseManualTime();

void jit_warm_step_per_block(benchmark::State& state) {
  Game& g = game();
  if (!g.started || g.blocks.empty()) return state.SkipWithError("no recorded blocks");
  Dynarmic::A32::Jit& jit = *guest_main_context_113()->cpu->jit;
  int64_t translated = 0;
  for (auto _ : state) {
    // Every block is new to the recompiler again.
    jit.ClearCache();
    jit_warm_queue_test_set(g.blocks.data(), g.blocks.size());
    const double t0 = now_s();
    const int n = jit_warm_step(1e9);
    const double t = now_s() - t0;
    if (n <= 0) return state.SkipWithError("the warm step translated nothing");
    translated += n;
    state.SetIterationTime(t / n);
  }
  state.counters["blocks"] = static_cast<double>(g.blocks.size());
  state.SetLabel("one block translated ahead, per block");
  // The frames go on with a cache of their own blocks.
  jit.ClearCache();
  benchmark::DoNotOptimize(translated);
}
BENCHMARK(jit_warm_step_per_block)->Unit(benchmark::kMicrosecond)->UseManualTime();

#endif

}  // namespace

// The 1.1.3 sound and GL shims' speed: sl_mix_113 of one push-mode frame's
// worth (800 frames) with 8 playing 44.1 kHz stereo players, and a textured
// quad's GL calls made by the stand-in library's Thumb code through the
// stubs, per draw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine113/gles113.h"
#include "engine113/sl113.h"
#include "render/frame_lists.h"
#include "render/gl_context.h"
#include "render/layout.h"
#include "render/overlay.h"
#include "render/presentation.h"
#include "render/texture_table.h"
#include "runtime/opensl_kernel.h"
#ifdef TRX113_GAMECORE
#include "engine113/testdata/media_fixture.h"
#endif

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

using media_fixture::call;

uint32_t sl(uint32_t itf, int slot, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
  return static_cast<uint32_t>(call("fixture_sl_call", {itf, static_cast<uint32_t>(slot), a1, a2, a3}));
}

void sl_mix_800_frames_8_players(benchmark::State& state) {
  if (!media_fixture::load()) return state.SkipWithError("the stand-in library does not load");
  // Buffers of 4,096 frames: 4 of them outlast a call.
  constexpr uint32_t kFrames = 4096;
  // Four bytes a frame, two 16-bit channels: 16,384 bytes in all.
  media_fixture::GuestBlock sound(kFrames * 4);
  int16_t* s = sound.host<int16_t>();
  for (uint32_t k = 0; k < kFrames; ++k) {
    s[2 * k] = static_cast<int16_t>(8000 * std::sin(k * 0.05));
    s[2 * k + 1] = static_cast<int16_t>(8000 * std::cos(k * 0.03));
  }
  media_fixture::GuestBlock opened(80), st(8);
  std::vector<uint32_t> players, queues;
  for (int n = 0; n < 8; ++n) {
    // The same block takes the results of each open, so its words must be read before the next
    // one. The rate is in millihertz, as OpenSL ES counts it.
    call("fixture_sound_open", {opened.at(), 2, 44100000, 4});
    const uint32_t* w = opened.host<uint32_t>();
    players.push_back(w[3]);
    queues.push_back(w[6]);
    sl(w[4], kSlPlaySetPlayState, kSlPlayPlaying);
  }
  auto top_up = [&] {
    for (uint32_t q : queues) {
      sl(q, kSlBufferQueueGetState, st.at());
      // The first state word is the number of buffers still queued: with 3 left, one more is
      // enqueued.
      for (uint32_t n = st.host<uint32_t>()[0]; n < 4; ++n) sl(q, kSlBufferQueueEnqueue, sound.at(), kFrames * 4);
    }
  };
  std::vector<int16_t> out(2 * 800);
  for (auto _ : state) {
    state.PauseTiming();
    top_up();
    state.ResumeTiming();
    sl_mix_113(out.data(), 800);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("one 800-frame mix");
  // Destroying goes through guest code, so it must come before the unload.
  for (uint32_t p : players) sl(p, kSlObjectDestroy);
  media_fixture::unload();
}
BENCHMARK(sl_mix_800_frames_8_players)->Unit(benchmark::kMicrosecond);

void gl_textured_quad_from_guest_code(benchmark::State& state) {
  if (!media_fixture::load()) return state.SkipWithError("the stand-in library does not load");
  gl_ctx_reset_for_tests();
  gl_layout_reset_for_tests();
  gl_frame_discard();
  gpu_presentation.drawable_w = gpu_presentation.target_w = 640;
  gpu_presentation.drawable_h = gpu_presentation.target_h = 384;
  // The frame leaves the texture bound and enabled, the texture-coordinate
  // array on and the colour array off.
  const uint32_t texture = static_cast<uint32_t>(call("fixture_gl_frame"));
  media_fixture::gl("glEnable", {0x0DE1});
  media_fixture::gl("glEnableClientState", {0x8078});
  constexpr uint32_t kDraws = 256;
  for (auto _ : state) {
    call("fixture_gl_quads", {texture, kDraws});
    state.PauseTiming();
    // The draws are discarded off the clock, so only the guest's calls are timed.
    gl_frame_discard();
    state.ResumeTiming();
  }
  // The two flags turn draws per second into seconds per draw: 256 draws in an iteration of 512
  // microseconds show as 2 microseconds.
  state.counters["per_draw"] = benchmark::Counter(
      static_cast<double>(kDraws), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel("7 GL calls a draw");
  gl_frame_discard();
  texture_table_clear();
  gl_ctx_reset_for_tests();
  media_fixture::unload();
}
BENCHMARK(gl_textured_quad_from_guest_code)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace

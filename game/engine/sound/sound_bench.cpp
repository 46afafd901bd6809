// One-second refills of a streamed 44.1 kHz stereo Ogg Vorbis music track
// (made with libvorbisenc, looping, read from a pack through the file
// manager): each iteration is one UpdateSource that decodes a whole ring
// slot, the queue emptied and the clock stepped 100 ms between them. The
// counter x_realtime is the seconds of sound decoded per second of time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/sound/sound_manager.h"
#include "runtime/guest_hooks.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "runtime/opensl.h"
#include "support/guest_context.h"
#include "support/opensl_game.h"
#include "support/pack_builder.h"
#include "support/sound_files.h"
#include "support/synthetic_image.h"
#include "support/test_files.h"

namespace {

constexpr int kRate = 44100;

// Puts the arguments in x0 upward in list order and returns x0 whole. Callers that want a bool
// mask it with 0xff, since only the low byte of such a result counts.
uint64_t run(GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> x) {
  int n = 0;
  for (uint64_t v : x) ctx->x[n++] = v;
  fn(ctx, 0);
  return ctx->x[0];
}

void BM_OneSecondRefill(benchmark::State& state) {
  SyntheticImage image;
  ScopedGuestContext ctx(ScopedGuestContext::kCurrent);
  // mkdtemp writes the final name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/trx-sound-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return state.SkipWithError("no temporary folder");
  const std::filesystem::path root = pattern;
  std::filesystem::create_directories(root / "storage");
  jni_env_build();
  engine_jni_globals_set(jni_env(), guest_addr(jni_activity()));
  java_paths_set(root.c_str(), (root / "storage").c_str(), root.c_str());
  const std::string pack_path = (root / "main.obb").string();
  java_data_file_set(pack_path.c_str());
  // 10 * 44100 = 441000 frames are ten seconds of stereo, so a run of more than ten one-second
  // refills depends on the track looping.
  const std::vector<uint8_t> ogg = sound_files::ogg_encode(10 * kRate, 2, kRate, sound_files::tones(kRate), 0.4f);
  const Pack pack = pack_build({{"bgm.ogg", sound_files::as_string(ogg)}}, false, 2);
  write_file(pack_path, std::string(pack.bytes.begin(), pack.bytes.end()));
  guest_hook_install(GuestHook::kEnhGame, nullptr);  // the decoder alone, without the read-ahead
  libc_fixed_clock_enable();
  uint64_t frame = 600;
  libc_fixed_clock_set_frame(frame);
  memory_lists_reset_for_tests();
  run(ctx, SetStorageDirectory, {});
  run(ctx, startMemoryCtrlUse, {});
  run(ctx, initMemoryList, {});

  // Zeroed, 8-byte aligned storage for the two manager objects, 80 and 40 bytes. f and m hold
  // their addresses, so neither vector may be resized from here on.
  std::vector<uint64_t> files(10, 0), manager(5, 0);
  const uint64_t f = guest_addr(files.data()), m = guest_addr(manager.data());
  const std::string pack_name = "main.obb", name = "bgm.ogg";
  run(ctx, KelFileManager_Initialize, {f});
  run(ctx, KelFileManager_SetFileInfo_ModeOnePack, {f, guest_addr(pack_name.c_str()), 0, 0});
  run(ctx, KelSoundManager_Initialize, {m, 3, 6});
  const bool loaded =
      (run(ctx, KelSoundManager_LoadSoundData_type, {m, guest_addr(name.c_str()), 1, 3, 0, f}) & 0xff) != 0;
  // Play runs only after a successful load. A failure of either still reaches the releases and
  // resets below.
  const bool playing = loaded && (run(ctx, KelSoundManager_Play, {m, 0, 1, 1, static_cast<uint64_t>(-1)}) & 0xff) != 0;
  if (!playing) {
    state.SkipWithError("the music does not play");
  } else {
    const KelSoundSource& source =
        *guest_ptr<KelSoundSource>(reinterpret_cast<KelSoundManager*>(manager.data())->sources);
    for (auto _ : state) {
      // Emptying the queue and moving the clock stay outside the measured time, which leaves
      // UpdateSource alone in it. Six frames make the 100 ms step: 600, 606, 612 and so on.
      state.PauseTiming();
      sltest::call(ctx, source.queue, kSlBufferQueueClear);
      frame += 6;
      libc_fixed_clock_set_frame(frame);
      state.ResumeTiming();
      run(ctx, KelSoundManager_UpdateSource, {m, 0, 1});
    }
    // Each iteration counts as one second of sound, so the plain iteration rate is the answer: 200
    // iterations in 0.5 s give 400. A refill of another length would need a factor here.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  // The sound manager goes first, while the file manager it loaded through still exists. Both are
  // released before the memory lists are reset.
  run(ctx, KelSoundManager_Release, {m});
  run(ctx, KelFileManager_Release, {f});
  memory_lists_reset_for_tests();
  engine_jni_globals_set(0, 0);
  jni_reset_for_tests();
  guest_hooks_reset_for_tests();
  // The fixed clock is process-wide, so it is switched off for whatever runs next.
  g_fixed_clock.on.store(0);
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_OneSecondRefill)->Unit(benchmark::kMillisecond);

}  // namespace

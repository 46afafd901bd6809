// The frame-time cost of the game's streamed music with and without the
// read-ahead: a read of 4,410 frames (0.1 s at 44.1 kHz, stereo) decoded by
// the game's own code in the frame that asks for it, against the steps the
// read-ahead spreads it over (one seek, twenty slices, a copy at the read).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "runtime/guest.h"
#include "runtime/oggahead.h"
#include "support/ogg_game.h"
#include "support/synthetic_image.h"

namespace {

using namespace ogg_game;

constexpr int32_t kRead = 4410;

struct Bench {
  SyntheticImage image;
  GuestContext* ctx = guest_context_new();
  FakeReader reader{3 * kRate};
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kRead * kBytesPerFrame);

  explicit Bench(bool ahead) {
    if (ahead)
      unsetenv("TRX_NO_OGG_AHEAD");
    else
      setenv("TRX_NO_OGG_AHEAD", "1", 1);
    unsetenv("TRX_AUDIO_LOG");
    oggahead_reset_for_tests();
    install();
  }
  ~Bench() {
    guest_set_dispatch_maps(nullptr);
    oggahead_reset_for_tests();
    unsetenv("TRX_NO_OGG_AHEAD");
    guest_context_free(ctx);
  }
  void read() {
    const uint64_t args[4] = {reader.addr(), guest_addr(buffer.data()), 0, kRead};
    guest_call(ctx, image.addr(kOggReaderRead), 4, args);
  }
  void update() { guest_call(ctx, image.addr(kSoundCtrlUpdate), 0, nullptr); }
  // Back to a position away from the end, where every read is a whole one.
  void rewind() {
    if (reader.position() > 2 * kRate) reader.set(OggReaderFields::kPosition, 0);
  }
};

// The game's own read: the whole chunk in one frame.
void BM_GameRead(benchmark::State& state) {
  Bench b(false);
  for (auto _ : state) {
    b.rewind();
    b.read();
  }
}
BENCHMARK(BM_GameRead)->Unit(benchmark::kMicrosecond);

// The read-ahead's steps, each measured on its own frame: 0 the seek, 1 a
// slice (a twentieth), 2 the predicted read (a copy).
void BM_ReadAheadStep(benchmark::State& state) {
  Bench b(true);
  const int step = static_cast<int>(state.range(0));
  b.read();  // the first read creates the entry
  for (auto _ : state) {
    state.PauseTiming();
    b.rewind();
    b.read();  // the game's read (a miss after a rewind), or a hit: the next prediction follows
    if (step >= 1) b.update();
    if (step == 2)
      for (int i = 0; i < 20; ++i) b.update();
    state.ResumeTiming();
    if (step <= 1)
      b.update();
    else
      b.read();
  }
}
BENCHMARK(BM_ReadAheadStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

// sl_mix of one push-mode frame's worth (800 frames) with 8 playing
// 44.1 kHz stereo players, 4 buffers queued each; the players are topped up
// outside the timing so that every iteration mixes all eight.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/guest.h"
#include "runtime/loader.h"
#include "runtime/opensl.h"

namespace {

// Times the mixer on players built the way the game builds them, through the guest-callable
// interface tables. An interface pointer addresses a word that holds a table's address, so call()
// reads the table, takes the 8-byte entry of the slot and passes the interface itself as first
// argument. The benchmark creates an engine and eight players, sets them playing, then alternates
// an untimed refill of their queues with one timed sl_mix.
int32_t call(GuestContext* ctx, uint64_t itf, int slot, std::vector<uint64_t> args) {
  args.insert(args.begin(), itf);
  const uint64_t table = guest_read<uint64_t>(itf);
  return static_cast<int32_t>(
      guest_call(ctx, guest_read<uint64_t>(table + 8ull * slot), static_cast<int>(args.size()), args.data()));
}

// sl_iid_data gives the address of a pointer variable, so one read is needed to get the id
// record's address that GetInterface expects.
uint64_t interface_of(GuestContext* ctx, uint64_t object, const char* id) {
  uint64_t out = 0;
  call(ctx, object, kSlObjectGetInterface, {guest_read<uint64_t>(guest_addr(sl_iid_data(id))), guest_addr(&out)});
  return out;
}

void sl_mix_800_frames_8_players(benchmark::State& state) {
  GuestContext* ctx = guest_context_new();
  guest_set_current_context(ctx);
  uint64_t engine_object = 0;
  uint64_t arg[1] = {guest_addr(&engine_object)};
  guest_call(ctx, guest_import_resolve("slCreateEngine", false), 1, arg);
  const uint64_t engine = interface_of(ctx, engine_object, "SL_IID_ENGINE");

  // Buffers of 4,096 frames: 4 of them outlast a call.
  constexpr uint32_t kFrames = 4096;
  std::vector<int16_t> sound(2 * kFrames);
  for (uint32_t k = 0; k < kFrames; ++k) {
    sound[2 * k] = static_cast<int16_t>(8000 * std::sin(k * 0.05));
    sound[2 * k + 1] = static_cast<int16_t>(8000 * std::cos(k * 0.03));
  }
  struct {
    uint32_t type, buffers;
  } locator{0x800007BD, 4};
  struct {
    // The rate is in millihertz: 44,100,000 is 44.1 kHz.
    uint32_t type, channels, rate, bits, container, mask, endian;
  } format{2, 2, 44100000, 16, 16, 3, 2};
  struct {
    uint64_t locator, format;
  } source{guest_addr(&locator), guest_addr(&format)};
  std::vector<uint64_t> objects, queues;
  for (int n = 0; n < 8; ++n) {
    uint64_t object = 0;
    call(ctx, engine, kSlEngineCreateAudioPlayer, {guest_addr(&object), guest_addr(&source), 0, 0, 0, 0});
    objects.push_back(object);
    queues.push_back(interface_of(ctx, object, "SL_IID_ANDROIDSIMPLEBUFFERQUEUE"));
    call(ctx, interface_of(ctx, object, "SL_IID_PLAY"), kSlPlaySetPlayState, {kSlPlayPlaying});
    // The cast keeps the level's 16-bit pattern without extending the sign over the 64-bit
    // argument; -600 millibels is a gain of about 0.5.
    call(ctx, interface_of(ctx, object, "SL_IID_VOLUME"), kSlVolumeSetVolumeLevel, {static_cast<uint16_t>(-600)});
  }
  auto top_up = [&] {
    for (uint64_t q : queues) {
      uint32_t st[2];
      call(ctx, q, kSlBufferQueueGetState, {guest_addr(st)});
      // The first state word is taken as the number of buffers still queued. The enqueued size is
      // in bytes: 8,192 samples x 2 = 16,384.
      for (uint32_t n = st[0]; n < 4; ++n)
        call(ctx, q, kSlBufferQueueEnqueue, {guest_addr(sound.data()), sound.size() * 2});
    }
  };
  std::vector<int16_t> out(2 * 800);
  for (auto _ : state) {
    state.PauseTiming();
    top_up();
    state.ResumeTiming();
    // One call moves each player on by 800 x 44,100 / 48,000 = 735 source frames, so a 4,096-frame
    // buffer is used up only about every sixth iteration.
    sl_mix(out.data(), 800);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("one 800-frame mix");
  // Destroy is itself a guest call, so it has to come before the context is freed.
  for (uint64_t o : objects) call(ctx, o, kSlObjectDestroy, {});
  guest_context_free(ctx);
}
BENCHMARK(sl_mix_800_frames_8_players)->Unit(benchmark::kMicrosecond);

}  // namespace

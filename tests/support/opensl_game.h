// The game's side of OpenSL ES for tests: an engine and players made and
// driven through the interface tables with guest_call, as the game does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "runtime/guest.h"
#include "runtime/loader.h"
#include "runtime/opensl.h"

namespace sltest {

// A guest context for the calling thread, freed with it.
class ThreadContext {
 public:
  ThreadContext() : ctx_(guest_context_new()) { guest_set_current_context(ctx_); }
  ~ThreadContext() { guest_context_free(ctx_); }  // no longer current either
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;
  GuestContext* get() const { return ctx_; }

 private:
  GuestContext* ctx_;
};

// The interface id the game reads from a data import.
inline uint64_t iid(const char* name) { return guest_read<uint64_t>(guest_addr(sl_iid_data(name))); }

// Calls slot `slot` of the interface `itf` with itf and `args` as arguments;
// returns the int result.
inline int32_t call(GuestContext* ctx, uint64_t itf, int slot, std::initializer_list<uint64_t> args = {}) {
  uint64_t a[8] = {itf};
  int n = 1;
  for (uint64_t v : args) a[n++] = v;
  const uint64_t table = guest_read<uint64_t>(itf);
  return static_cast<int32_t>(guest_call(ctx, guest_read<uint64_t>(table + 8ull * slot), n, a));
}

// An interface of an object.
inline uint64_t interface_of(GuestContext* ctx, uint64_t object, const char* id) {
  uint64_t out = 0;
  EXPECT_EQ(call(ctx, object, kSlObjectGetInterface, {iid(id), guest_addr(&out)}), 0) << id;
  return out;
}

struct Locator {
  uint32_t type;
  uint32_t buffers;
};
struct PcmFormat {
  uint32_t type, channels, samples_per_sec, bits, container, channel_mask, endianness;
};
struct DataSource {
  uint64_t locator;
  uint64_t format;
};

constexpr uint32_t kAndroidSimpleBufferQueue = 0x800007BD;

struct Player {
  uint64_t object = 0, play = 0, volume = 0, queue = 0;
  OpenSlObject* record() const { return guest_ptr<OpenSlObject>(object); }
};

// An engine (made once per process) and the players a test makes, destroyed
// at its end; the mixer's master ramp is back at full gain afterwards.
class Engine {
 public:
  explicit Engine(GuestContext* ctx) : ctx_(ctx) {
    uint64_t engine_object = 0;
    uint64_t args[1] = {guest_addr(&engine_object)};
    EXPECT_EQ(static_cast<int32_t>(guest_call(ctx, guest_import_resolve("slCreateEngine", false), 1, args)), 0);
    EXPECT_EQ(call(ctx, engine_object, kSlObjectRealize, {0}), 0);
    object = engine_object;
    engine = interface_of(ctx, engine_object, "SL_IID_ENGINE");
    buffers_before_ = sl_live_buffers();
  }
  ~Engine() {
    for (const Player& p : players_) call(ctx_, p.object, kSlObjectDestroy);
    sl_mute_set(0);
    std::vector<int16_t> out(2 * 960);
    sl_mix(out.data(), 960);
    EXPECT_EQ(sl_live_buffers(), buffers_before_) << "queued sound left allocated";
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // CreateAudioPlayer's result; the player in *out when 0.
  int32_t create(Player* out, uint32_t channels, uint32_t samples_per_sec, uint32_t buffers = 16, uint32_t bits = 16,
                 uint32_t format_type = 2) {
    Locator locator{kAndroidSimpleBufferQueue, buffers};
    PcmFormat format{format_type, channels, samples_per_sec, bits, bits, 3, 2};
    DataSource source{guest_addr(&locator), guest_addr(&format)};
    uint64_t object = 0;
    int32_t r = call(ctx_, engine, kSlEngineCreateAudioPlayer, {guest_addr(&object), guest_addr(&source), 0, 0, 0, 0});
    if (r != 0) return r;
    EXPECT_EQ(call(ctx_, object, kSlObjectRealize, {0}), 0);
    out->object = object;
    out->play = interface_of(ctx_, object, "SL_IID_PLAY");
    out->volume = interface_of(ctx_, object, "SL_IID_VOLUME");
    out->queue = interface_of(ctx_, object, "SL_IID_ANDROIDSIMPLEBUFFERQUEUE");
    players_.push_back(*out);
    return 0;
  }
  Player player(uint32_t channels, uint32_t rate_hz, uint32_t buffers = 16) {
    Player p;
    EXPECT_EQ(create(&p, channels, rate_hz * 1000, buffers), 0);
    return p;
  }
  // Destroys a player now (and not again at the end).
  void destroy(const Player& p) {
    for (size_t i = 0; i < players_.size(); ++i)
      if (players_[i].object == p.object) players_.erase(players_.begin() + static_cast<long>(i));
    EXPECT_EQ(call(ctx_, p.object, kSlObjectDestroy), 0);
  }

  int32_t enqueue(const Player& p, const std::vector<int16_t>& samples) {
    return enqueue_bytes(p, samples.data(), static_cast<uint32_t>(samples.size() * 2));
  }
  int32_t enqueue_bytes(const Player& p, const void* data, uint32_t bytes) {
    return call(ctx_, p.queue, kSlBufferQueueEnqueue, {guest_addr(data), bytes});
  }
  int32_t set_state(const Player& p, uint32_t state) { return call(ctx_, p.play, kSlPlaySetPlayState, {state}); }
  // {count, index} of the queue's state.
  std::pair<uint32_t, uint32_t> queue_state(const Player& p) {
    uint32_t st[2] = {0xEEEEEEEE, 0xEEEEEEEE};
    EXPECT_EQ(call(ctx_, p.queue, kSlBufferQueueGetState, {guest_addr(st)}), 0);
    return {st[0], st[1]};
  }

  uint64_t object = 0, engine = 0;

 private:
  GuestContext* ctx_;
  std::vector<Player> players_;
  int64_t buffers_before_ = 0;
};

// n frames of one constant sample on every channel.
inline std::vector<int16_t> constant(size_t frames, uint32_t channels, int16_t value) {
  return std::vector<int16_t>(frames * channels, value);
}

// sl_mix into a fresh vector of frames x 2 samples.
inline std::vector<int16_t> mix(int frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2 + 2, 0x5555);
  sl_mix(out.data(), frames);
  out.resize(static_cast<size_t>(frames) * 2);
  return out;
}

}  // namespace sltest

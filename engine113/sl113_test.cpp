// OpenSL ES as the game reaches it: the stand-in library's Thumb code opens
// its sound (engine, output mix, player, interfaces) and calls the methods
// through the interface tables, on guest threads; the mixer's output is
// compared sample for sample with the mixing rules written out here.
#include "engine113/sl113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine113/guest_memory.h"
#include "engine113/jit.h"
#include "engine113/libc113.h"
#include "engine113/threads113.h"
#include "engine113/tweak_binding113.h"
#include "enhance/tweak_clock.h"
#include "enhance/tweak_speed.h"
#include "enhance/tweak_state.h"
#include "runtime/opensl_kernel.h"
#ifdef TRX113_GAMECORE
#include "engine113/testdata/media_fixture.h"
#endif

namespace {

#if defined(TRX113_GAMECORE) && TRX_TEST_HOOKS

using media_fixture::call;
using media_fixture::GuestBlock;
using ::testing::HasSubstr;

// The order matters: the tests expect the block of name k to hold k + 1.
const char* const kIidNames[5] = {"SL_IID_ENGINE", "SL_IID_PLAY", "SL_IID_VOLUME", "SL_IID_BUFFERQUEUE",
                                  "SL_IID_ANDROIDSIMPLEBUFFERQUEUE"};

uint32_t word(uint32_t address) { return guest_load_113<uint32_t>(address, "test"); }

// Runs f on a host thread of its own with a guest context of its own (a
// guest thread, as the game's sound thread).
void on_guest_thread(const std::function<void()>& f) {
  // The guest context belongs to the thread that runs the guest code, so it is made here before f.
  // The join lets f capture the caller's locals by reference.
  std::thread t([&] {
    guest_context_new_113(1u << 20);
    f();
  });
  t.join();
}

// Calls method `slot` of an interface through its table from Thumb code.
uint32_t sl(uint32_t itf, int slot, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
  return static_cast<uint32_t>(call("fixture_sl_call", {itf, static_cast<uint32_t>(slot), a1, a2, a3}));
}

// One player opened by the library's code.
struct Sound {
  // The first 19 words are copied from the block the library's code fills, so their order is part
  // of that layout. result is the call's own return value and has to stay last.
  uint32_t engine_object, engine, mix, player, play, volume, queue;
  uint32_t results[12];
  uint32_t result;
};

Sound open_sound(uint32_t channels, uint32_t rate_millihertz, uint32_t buffers) {
  GuestBlock block(sizeof(Sound));
  Sound s{};
  s.result = static_cast<uint32_t>(call("fixture_sound_open", {block.at(), channels, rate_millihertz, buffers}));
  // Copies 76 of the 80 bytes, so the block's final word can't overwrite the result set just
  // above.
  std::memcpy(&s, block.host<uint8_t>(), sizeof s - 4);
  return s;
}

std::vector<int16_t> constant(size_t frames, int channels, int16_t v) {
  return std::vector<int16_t>(frames * channels, v);
}

uint32_t enqueue_bytes(uint32_t queue, const void* data, uint32_t bytes) {
  // Empty data still gets a block of one byte, so the call has an address to pass. The block is
  // local to this function, which is enough because Enqueue copies the samples to the host before
  // it returns.
  GuestBlock block(bytes == 0 ? 1 : bytes);
  std::memcpy(block.host<uint8_t>(), data, bytes);
  return sl(queue, kSlBufferQueueEnqueue, block.at(), bytes);
}
uint32_t enqueue(uint32_t queue, const std::vector<int16_t>& samples) {
  return enqueue_bytes(queue, samples.data(), static_cast<uint32_t>(samples.size() * 2));
}

// The first number is the buffers still queued, the second the buffers played, with cleared ones
// counted among them.
std::pair<uint32_t, uint32_t> queue_state(uint32_t queue) {
  GuestBlock out(8);
  EXPECT_EQ(sl(queue, kSlBufferQueueGetState, out.at()), 0u);
  return {out.host<uint32_t>()[0], out.host<uint32_t>()[1]};
}

std::vector<int16_t> mix(int frames) {
  // Two samples of 0x5555 stand behind the requested frames. The first of them must survive the
  // call, or the mixer wrote too far; both are cut off before the result is returned.
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2 + 2, 0x5555);
  sl_mix_113(out.data(), frames);
  EXPECT_EQ(out[out.size() - 2], 0x5555) << "written past the frames";
  out.resize(static_cast<size_t>(frames) * 2);
  return out;
}

// ---- The mixing rules of the 1.1.3 mixer, written out independently as a reference,
// for one player with its buffers queued at once. ----------------------------------
struct RefPlayer {
  std::vector<std::vector<int16_t>> buffers;
  int channels = 2;
  double rate = 48000;
  float gain = 1.0f;
  // Source frames from the start of the front buffer, with the fraction between two frames.
  double position = 0;
  // The last frame of the buffer consumed before the front one; silence for a player that has
  // consumed none.
  int16_t prev[2] = {0, 0};
};

// The float sum of `frames` output frames of the player (consuming it).
std::vector<float> ref_mix(RefPlayer& p, int frames) {
  std::vector<float> acc(static_cast<size_t>(frames) * 2, 0.0f);
  // Fetches source frame k counted across all queued buffers, or returns false past the end. With
  // buffers of 7 and 1 frames, k = 7 is the only frame of the second. A mono buffer gives the same
  // sample for both sides, as channels - 1 is 0.
  auto frame = [&](uint64_t k, float out[2]) {
    for (const auto& b : p.buffers) {
      const uint64_t n = b.size() / p.channels;
      if (k < n) {
        out[0] = b[k * p.channels];
        out[1] = b[k * p.channels + p.channels - 1];
        return true;
      }
      k -= n;
    }
    return false;
  };
  // Ends when the queue is empty and leaves the rest of acc at 0, which is the silence expected of
  // a player that ran dry.
  for (int i = 0; i < frames && !p.buffers.empty(); ++i) {
    const uint64_t u = static_cast<uint64_t>(p.position);
    const float t = static_cast<float>(p.position - static_cast<double>(u));
    float x0[2] = {}, x1[2] = {}, x2[2] = {}, xm1[2] = {};
    frame(u, x0);
    // Past the last queued frame the nearest one is repeated. The order counts: x2 copies x1 after
    // x1 may itself have been filled from x0.
    if (!frame(u + 1, x1)) std::memcpy(x1, x0, sizeof x1);
    if (!frame(u + 2, x2)) std::memcpy(x2, x1, sizeof x2);
    // The frame before the front buffer is no longer queued, so it comes from prev; without it the
    // curve would break at each buffer's start.
    if (u == 0) {
      xm1[0] = p.prev[0];
      xm1[1] = p.prev[1];
    } else {
      frame(u - 1, xm1);
    }
    // Catmull-Rom interpolation between x0 and x1. For 1000, 2000, 4000 after silence at t = 0.5:
    // 1000 x 0.5 - 1000 = -500, then -500 x 0.5 + 2000 = 1750, and 0.25 x 1750 + 1000 = 1437.5.
    for (int c = 0; c < 2; ++c) {
      const float v =
          0.5f * t *
              ((((x0[c] - x1[c]) * 3 + x2[c] - xm1[c]) * t + (4 * x1[c] - 5 * x0[c] + 2 * xm1[c] - x2[c])) * t +
               (x1[c] - xm1[c])) +
          x0[c];
      acc[2 * i + c] += v * p.gain * (1.0f / 32768.0f);
    }
    p.position += p.rate / 48000.0;
    // A loop, since above 48,000 Hz one step can pass several short buffers. The remainder carries
    // into the next buffer, but an emptied queue starts over at 0. prev has to be saved before the
    // buffer is erased.
    while (!p.buffers.empty() && p.position >= static_cast<double>(p.buffers.front().size() / p.channels)) {
      const auto& b = p.buffers.front();
      p.position -= static_cast<double>(b.size() / p.channels);
      p.prev[0] = b[b.size() - p.channels];
      p.prev[1] = b[b.size() - 1];
      p.buffers.erase(p.buffers.begin());
      if (p.buffers.empty()) p.position = 0;
    }
  }
  return acc;
}

// The master ramp and the conversion.
std::vector<int16_t> ref_out(std::vector<float> acc, bool muted, float* gain) {
  const float target = muted ? 0.0f : 1.0f;
  // With the mute off and the gain at 1 the ramp is skipped. Otherwise the gain moves before it is
  // applied, so the first frame after a mute is already at 959/960.
  if (muted || *gain != target)
    for (size_t j = 0; j < acc.size() / 2; ++j) {
      if (*gain > target)
        *gain -= 1.0f / 960.0f;
      else if (*gain < target)
        *gain += 1.0f / 960.0f;
      // Repeated float steps need not land exactly on the target, so a gain less than one step
      // away is set to it. Otherwise it could swing around the target and never settle.
      if (std::fabs(*gain - target) < 1.0f / 960.0f) *gain = target;
      acc[2 * j] *= *gain;
      acc[2 * j + 1] *= *gain;
    }
  std::vector<int16_t> out(acc.size());
  for (size_t k = 0; k < acc.size(); ++k) {
    // The samples were divided by 32768 but are scaled by 32767, so 16384 comes out as 16383.5,
    // which nearbyint rounds to the even 16384. Clipping comes before the cast because a float
    // outside the 16-bit range can't be converted.
    const float s = acc[k] * 32767.0f;
    out[k] = s > 32767.0f ? 32767 : s < -32768.0f ? -32768 : static_cast<int16_t>(std::nearbyint(s));
  }
  return out;
}

// Loads the library for each test and compares the number of live sample copies before and after
// it. A test that calls open_sound itself has to enter the player in players_, which player() does
// on its own. Engines and output mixes made on the way stay in the object table, since Destroy
// leaves them alone.
class Sl113 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(media_fixture::load());
    live_ = sl_live_buffers_113();
  }
  void TearDown() override {
    // The order is fixed: Destroy is called through the library's code, so it comes before unload,
    // and it frees whatever is still queued, so it comes before the count. The mute is global and
    // would otherwise carry over into the next test.
    for (uint32_t p : players_) sl(p, kSlObjectDestroy);
    sl_mute_set_113(0);
    EXPECT_EQ(sl_live_buffers_113(), live_) << "queued copies leaked";
    media_fixture::unload();
  }
  // A player opened by the library, at full volume (the library sets
  // -600 mB), destroyed at the end of the test.
  Sound player(uint32_t channels, uint32_t rate_millihertz, uint32_t buffers = 16) {
    Sound s = open_sound(channels, rate_millihertz, buffers);
    EXPECT_EQ(s.result, 0u);
    if (s.result == 0) {
      players_.push_back(s.player);
      // Level 0 is a gain of 1, so expected samples need no volume factor.
      EXPECT_EQ(sl(s.volume, kSlVolumeSetVolumeLevel, 0), 0u);
    }
    return s;
  }
  std::vector<uint32_t> players_;
  int64_t live_ = 0;
};
using Sl113DeathTest = Sl113;

TEST(Sl113Ids, FiveIdsInTheHostDataArea) {
  // Guest memory is all this test needs: the lookup makes the ids itself, without the library or
  // an engine.
  ASSERT_EQ(guest_memory_init(), 0);
  for (uint32_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(kIidNames[k]);
    const uint32_t variable = sl_iid_lookup_113(kIidNames[k]);
    ASSERT_GE(variable, kGuestHostDataBase);
    ASSERT_LT(variable, kGuestHostDataEnd);
    EXPECT_EQ(sl_iid_lookup_113(kIidNames[k]), variable) << "made once";
    EXPECT_EQ(libc_host_data(kIidNames[k]), variable) << "the C library's data lookup answers it";
    const uint32_t block = word(variable);
    ASSERT_GE(block, kGuestHostDataBase);
    EXPECT_EQ(word(block), k + 1);
    for (uint32_t w = 1; w < 4; ++w) EXPECT_EQ(word(block + 4 * w), 0u);
  }
  // The trailing space and the lower-case spelling show that names are compared whole and with
  // their case.
  for (const char* other : {"SL_IID_SEEK", "SL_IID_ENGINE ", "sl_iid_engine", ""})
    EXPECT_EQ(sl_iid_lookup_113(other), 0u) << other;
  EXPECT_EQ(sl_iid_lookup_113(nullptr), 0u);
  EXPECT_NE(sl_shim_113("slCreateEngine"), nullptr);
  EXPECT_EQ(sl_shim_113("slQueryNumSupportedEngineInterfaces"), nullptr);
}

// The game's sound start-up, run by the library's code on a guest thread.
TEST_F(Sl113, TheGameOpensItsSoundOnAGuestThread) {
  Sound s{};
  ::testing::internal::CaptureStderr();
  on_guest_thread([&] { s = open_sound(2, 44100000, 4); });
  const std::string log = ::testing::internal::GetCapturedStderr();
  // This sound was opened without player(), so its level is still the library's own, and the
  // handle is entered by hand for TearDown.
  players_.push_back(s.player);
  EXPECT_EQ(log, "[sl] slCreateEngine\n");
  for (uint32_t k = 0; k < 12; ++k) EXPECT_EQ(s.results[k], 0u) << "step " << k;
  // Interface pointers are words of the self blocks.
  EXPECT_EQ(s.engine, s.engine_object + 4);
  // The offsets follow the order of the words in the block: play is word 2, volume word 3 and the
  // queue word 4, at 4 bytes each.
  EXPECT_EQ(s.play, s.player + 8);
  EXPECT_EQ(s.volume, s.player + 12);
  EXPECT_EQ(s.queue, s.player + 16);
  for (uint32_t object : {s.engine_object, s.mix, s.player}) EXPECT_GE(object, kGuestHeapBase);
  // Engine, mix and player are made in this order and each takes the lowest free slot, so the
  // numbers rise even where earlier tests left gaps.
  EXPECT_LT(word(s.engine_object + 20), word(s.mix + 20)) << "slots taken first-free";
  EXPECT_LT(word(s.mix + 20), word(s.player + 20));
  // The library read the ids' values from its imports.
  for (uint32_t k = 0; k < 5; ++k)
    EXPECT_EQ(static_cast<uint32_t>(call("fixture_sl_iid", {k})), word(sl_iid_lookup_113(kIidNames[k])));
  // The volume the library set, and the rest of the methods.
  GuestBlock out(8);
  EXPECT_EQ(sl(s.volume, kSlVolumeGetVolumeLevel, out.at()), 0u);
  EXPECT_EQ(out.host<int16_t>()[0], -600);
  EXPECT_EQ(sl(s.player, kSlObjectGetState, out.at()), 0u);
  EXPECT_EQ(word(out.at()), 2u) << "realized";
  EXPECT_EQ(queue_state(s.queue), std::make_pair(0u, 0u));
}

// Every slot of the five tables: the implemented ones, "sl_ok" elsewhere.
TEST_F(Sl113, InterfaceTablesHoldTheirStubs) {
  Sound s = player(1, 22050000);
  const std::vector<std::vector<const char*>> expected = {
      {"sl_ok", "sl_ok", "sl_get_state", "sl_get_interface", "sl_ok", "sl_ok", "sl_destroy", "sl_ok", "sl_ok", "sl_ok"},
      {"sl_ok", "sl_ok", "sl_create_audio_player", "sl_ok", "sl_ok", "sl_ok", "sl_ok", "sl_create_output_mix", "sl_ok",
       "sl_ok", "sl_ok", "sl_ok", "sl_ok", "sl_ok", "sl_ok"},
      {"sl_set_play_state", "sl_get_play_state", "sl_ok", "sl_ok", "sl_ok", "sl_ok", "sl_ok", "sl_ok", "sl_ok", "sl_ok",
       "sl_ok", "sl_ok"},
      {"sl_set_volume_level", "sl_get_volume_level", "sl_get_max_volume", "sl_set_mute", "sl_get_mute", "sl_ok",
       "sl_ok", "sl_ok", "sl_ok"},
      {"sl_bq_enqueue", "sl_bq_clear", "sl_bq_get_state", "sl_ok"}};
  for (uint32_t t = 0; t < 5; ++t) {
    // One player is enough to check every slot, because its five words must equal those of the
    // engine.
    const uint32_t table = word(s.player + 4 * t);
    EXPECT_GE(table, kGuestHostDataBase);
    EXPECT_EQ(table, word(s.engine_object + 4 * t)) << "one set of tables for every object";
    for (size_t slot = 0; slot < expected[t].size(); ++slot)
      EXPECT_STREQ(jit_stub_name(word(table + 4 * static_cast<uint32_t>(slot))), expected[t][slot])
          << "table " << t << " slot " << slot;
  }
  // "sl_ok" succeeds without effect: Realize, Resume, a position query.
  EXPECT_EQ(sl(s.player, kSlObjectResume), 0u);
  // 0x10 stands where an out pointer would be; sl_ok looks at none of its arguments.
  EXPECT_EQ(sl(s.play, kSlPlayGetPosition, 0x10), 0u);
}

TEST_F(Sl113, MethodsAndTheirResults) {
  // All cases share this player and run in order, so those that change its play state, level or
  // queue put it back before they end. The buffer count of 3 sets the capacity the enqueue case
  // relies on.
  Sound s = player(2, 48000000, 3);
  GuestBlock out(16);
  const uint32_t bad = 0xFFFFFFFFu;  // an out pointer running past the end of guest memory
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"GetInterface: each id's word, whatever the object; another id 12",
       [&] {
         const uint32_t id[5] = {word(sl_iid_lookup_113("SL_IID_ENGINE")), word(sl_iid_lookup_113("SL_IID_PLAY")),
                                 word(sl_iid_lookup_113("SL_IID_VOLUME")),
                                 word(sl_iid_lookup_113("SL_IID_BUFFERQUEUE")),
                                 word(sl_iid_lookup_113("SL_IID_ANDROIDSIMPLEBUFFERQUEUE"))};
         // Both buffer queue ids lead to the same word, at offset 16.
         const uint32_t offset[5] = {4, 8, 12, 16, 16};
         for (int k = 0; k < 5; ++k) {
           EXPECT_EQ(sl(s.mix, kSlObjectGetInterface, id[k], out.at()), 0u);
           EXPECT_EQ(word(out.at()), s.mix + offset[k]);
         }
         // Ids are recognised by the address of their block, so a block elsewhere with the same
         // first word is unknown and gives 12.
         std::memcpy(out.host<uint8_t>(8), "\x01\0\0\0", 4);  // a copy of the engine id's contents
         EXPECT_EQ(sl(s.player, kSlObjectGetInterface, out.at(8), out.at()), 12u);
         EXPECT_EQ(sl(s.player, kSlObjectGetInterface, 0, out.at()), 12u);
         // The id is resolved first and the out pointer tested at the store, so a known id with a
         // bad pointer gives 2 where an unknown id would give 12.
         EXPECT_EQ(sl(s.player, kSlObjectGetInterface, id[1], bad), 2u);
         EXPECT_EQ(sl(s.player, kSlObjectGetInterface, id[1], 0), 2u);
       }},
      {"GetState stores 2; a bad out pointer gives 2",
       [&] {
         EXPECT_EQ(sl(s.engine_object, kSlObjectGetState, out.at()), 0u);
         EXPECT_EQ(word(out.at()), 2u);
         EXPECT_EQ(sl(s.engine_object, kSlObjectGetState, bad), 2u);
       }},
      {"play state: stored as set, 1 at first",
       [&] {
         EXPECT_EQ(sl(s.play, kSlPlayGetPlayState, out.at()), 0u);
         EXPECT_EQ(word(out.at()), kSlPlayStopped);
         // 77 is no play state; it is stored and read back as it is.
         EXPECT_EQ(sl(s.play, kSlPlaySetPlayState, 77), 0u);
         EXPECT_EQ(sl(s.play, kSlPlayGetPlayState, out.at()), 0u);
         EXPECT_EQ(word(out.at()), 77u);
         EXPECT_EQ(sl(s.play, kSlPlayGetPlayState, bad), 2u);
         sl(s.play, kSlPlaySetPlayState, kSlPlayStopped);
       }},
      {"volume: level in 16 bits, maximum 0, mute as 0 or 1",
       [&] {
         // Only the low 16 bits count: 0xABCD8000 becomes 0x8000, which is -32768 as a signed
         // level.
         EXPECT_EQ(sl(s.volume, kSlVolumeSetVolumeLevel, 0xABCD8000u), 0u);
         EXPECT_EQ(sl(s.volume, kSlVolumeGetVolumeLevel, out.at()), 0u);
         EXPECT_EQ(out.host<int16_t>()[0], -32768);
         // Filled with ones so that the store's width shows: a 16-bit 0 clears the low half and
         // leaves the high half.
         out.host<uint32_t>()[0] = 0xFFFFFFFF;
         EXPECT_EQ(sl(s.volume, kSlVolumeGetMaxVolumeLevel, out.at()), 0u);
         EXPECT_EQ(out.host<uint32_t>()[0], 0xFFFF0000u) << "16 bits written";
         EXPECT_EQ(sl(s.volume, kSlVolumeSetMute, 5), 0u);
         EXPECT_EQ(sl(s.volume, kSlVolumeGetMute, out.at()), 0u);
         EXPECT_EQ(word(out.at()), 1u);
         EXPECT_EQ(sl(s.volume, kSlVolumeSetMute, 0), 0u);
         EXPECT_EQ(sl(s.volume, kSlVolumeGetMute, out.at()), 0u);
         EXPECT_EQ(word(out.at()), 0u);
         for (int slot : {kSlVolumeGetVolumeLevel, kSlVolumeGetMaxVolumeLevel, kSlVolumeGetMute})
           EXPECT_EQ(sl(s.volume, slot, bad), 2u) << slot;
         sl(s.volume, kSlVolumeSetVolumeLevel, 0);
       }},
      {"enqueue: capacity 3, frames of a stereo player, bad buffers",
       [&] {
         const std::vector<int16_t> two = constant(2, 2, 100);
         for (int n = 0; n < 3; ++n) EXPECT_EQ(enqueue(s.queue, two), 0u);
         EXPECT_EQ(enqueue(s.queue, two), 7u) << "the fourth";
         EXPECT_EQ(queue_state(s.queue), std::make_pair(3u, 0u));
         EXPECT_EQ(sl(s.queue, kSlBufferQueueClear), 0u);
         EXPECT_EQ(queue_state(s.queue), std::make_pair(0u, 3u)) << "cleared buffers count as played";
         EXPECT_EQ(enqueue_bytes(s.queue, two.data(), 3), 2u) << "below one stereo frame";
         EXPECT_EQ(sl(s.queue, kSlBufferQueueEnqueue, 0, 8), 2u);
         // Address plus size passes the end of the 32-bit range here, so a check whose sum wrapped
         // round would let it through.
         EXPECT_EQ(sl(s.queue, kSlBufferQueueEnqueue, 0xFFFFFFF0u, 64), 2u) << "outside guest memory";
         EXPECT_EQ(sl(s.queue, kSlBufferQueueEnqueue, 0x8000, 8), 2u);
         EXPECT_EQ(sl(s.queue, kSlBufferQueueGetState, bad), 2u);
         // The played count is still 3 after all the refusals, so a refused buffer changes neither
         // number.
         EXPECT_EQ(queue_state(s.queue), std::make_pair(0u, 3u));
         // 7 bytes at 4 bytes per stereo frame make 1 frame, and 3 bytes are dropped.
         EXPECT_EQ(enqueue_bytes(s.queue, two.data(), 7), 0u) << "one frame, the odd bytes left out";
         sl(s.queue, kSlBufferQueueClear);
       }},
      {"the engine and the output mix have queues of capacity 0",
       [&] {
         const std::vector<int16_t> two = constant(2, 2, 100);
         // 0 queued is already at a capacity of 0, so the call ends with 7 before the channel
         // count, also 0, is used to divide.
         EXPECT_EQ(enqueue(s.engine_object + 16, two), 7u);
         EXPECT_EQ(enqueue(s.mix + 16, two), 7u);
         EXPECT_EQ(queue_state(s.mix + 16), std::make_pair(0u, 0u));
       }},
      {"Destroy of the engine and the output mix changes nothing",
       [&] {
         EXPECT_EQ(sl(s.mix, kSlObjectDestroy), 0u);
         EXPECT_EQ(sl(s.engine_object, kSlObjectDestroy), 0u);
         EXPECT_EQ(sl(s.mix, kSlObjectGetState, out.at()), 0u);
         // The engine was destroyed just above and still makes an output mix, which shows that its
         // record and slot are kept.
         EXPECT_EQ(sl(s.engine, kSlEngineCreateOutputMix, out.at()), 0u);
         EXPECT_GE(word(out.at()), kGuestHeapBase);
       }},
  };
  ::testing::internal::CaptureStderr();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.run();
  }
  // None of the refusals above writes a log line; the only one CreateAudioPlayer has is for an
  // unsupported format, which no case here uses.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The format rules of CreateAudioPlayer, on records the test writes.
TEST_F(Sl113, PlayerCreationFormats) {
  // Only the engine interface of this sound is used; the players under test are made through it
  // from the records below.
  Sound s = player(1, 22050000);
  GuestBlock records(64);
  struct Case {
    uint32_t type, channels, rate, bits, buffers;
    uint32_t result;
    const char* line;  // the log line, "" for none
  };
  // The rates probe both edges of the millihertz rule: 1,000,000 is kept as hertz, while 1,000,001
  // is divided to 1,000, the lowest rate allowed. Buffer counts of 0 and 20 both end at 16.
  const Case cases[] = {
      {2, 1, 22050, 16, 4, 0, "[sl] player %d: 4 buffers, 1 ch, 22050 Hz\n"},
      {2, 2, 44100000, 16, 0, 0, "[sl] player %d: 16 buffers, 2 ch, 44100 Hz\n"},
      {2, 2, 1000, 16, 20, 0, "[sl] player %d: 16 buffers, 2 ch, 1000 Hz\n"},
      {2, 2, 1000000, 16, 16, 0, "[sl] player %d: 16 buffers, 2 ch, 1000000 Hz\n"},
      {2, 1, 1000001, 16, 1, 0, "[sl] player %d: 1 buffers, 1 ch, 1000 Hz\n"},
      {2, 1, 999, 16, 1, 2, "[sl] CreateAudioPlayer: unsupported format 2, 1 ch, 999 Hz, 16 bits\n"},
      {2, 1, 0, 16, 1, 2, "[sl] CreateAudioPlayer: unsupported format 2, 1 ch, 0 Hz, 16 bits\n"},
      {2, 3, 48000, 16, 1, 2, "[sl] CreateAudioPlayer: unsupported format 2, 3 ch, 48000 Hz, 16 bits\n"},
      {2, 0, 48000, 16, 1, 2, "[sl] CreateAudioPlayer: unsupported format 2, 0 ch, 48000 Hz, 16 bits\n"},
      {2, 2, 48000, 8, 1, 2, "[sl] CreateAudioPlayer: unsupported format 2, 2 ch, 48000 Hz, 8 bits\n"},
      {1, 2, 48000, 16, 1, 2, "[sl] CreateAudioPlayer: unsupported format 1, 2 ch, 48000 Hz, 16 bits\n"},
  };
  // The variable is read into a flag, so changing the environment has no effect until the reload,
  // here and again at the end.
  setenv("TRX_AUDIO_LOG", "1", 1);
  sl_audio_log_reload_113();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    // source {locator, format} at 0, locator {type, buffers} at 8, format at 16.
    const uint32_t words[] = {records.at(8), records.at(16), 0x800007BDu, k.buffers,
                              k.type,        k.channels,     k.rate,      k.bits};
    records.put(words, 8);
    // Cleared before each call, so a refused one can be seen to have stored nothing.
    records.host<uint32_t>(48)[0] = 0;
    ::testing::internal::CaptureStderr();
    const uint32_t r = sl(s.engine, kSlEngineCreateAudioPlayer, records.at(48), records.at());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, k.result);
    const uint32_t made = word(records.at(48));
    if (k.result == 0) {
      ASSERT_NE(made, 0u);
      players_.push_back(made);
      // Player numbers depend on how many objects were made before, so the pattern accepts any
      // number and compares the text after the first colon and space.
      EXPECT_THAT(log,
                  ::testing::MatchesRegex(std::string("\\[sl\\] player [0-9]+: ") + (std::strchr(k.line, ':') + 2)));
      // The capacity: as many enqueues are taken.
      const uint32_t queue = made + 16;
      // The same rule as in the player's creation, checked by filling the queue: with 4 buffers,
      // four enqueues succeed and the fifth gives 7.
      const uint32_t capacity = k.buffers >= 1 && k.buffers <= 16 ? k.buffers : 16;
      const std::vector<int16_t> frame = constant(1, static_cast<int>(k.channels), 1);
      for (uint32_t n = 0; n < capacity; ++n) ASSERT_EQ(enqueue(queue, frame), 0u) << n;
      EXPECT_EQ(enqueue(queue, frame), 7u) << "enqueue " << capacity + 1;
      sl(queue, kSlBufferQueueClear);
    } else {
      EXPECT_EQ(made, 0u) << "no object made";
      EXPECT_EQ(log, k.line);
    }
  }
  // Unreadable records and out pointers: 2, nothing made.
  const uint32_t good[] = {records.at(8), records.at(16), 0x800007BDu, 2, 2, 1, 48000, 16};
  records.put(good, 8);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(sl(s.engine, kSlEngineCreateAudioPlayer, records.at(48), 0), 2u);
  EXPECT_EQ(sl(s.engine, kSlEngineCreateAudioPlayer, records.at(48), 0xFFFFFFFCu), 2u);
  // Each record word is broken in turn and put back before the next check, so every refusal has a
  // single cause.
  records.host<uint32_t>()[1] = 0x8000;  // the format below guest memory
  EXPECT_EQ(sl(s.engine, kSlEngineCreateAudioPlayer, records.at(48), records.at()), 2u);
  records.host<uint32_t>()[1] = records.at(16);
  records.host<uint32_t>()[0] = 0;  // no locator
  EXPECT_EQ(sl(s.engine, kSlEngineCreateAudioPlayer, records.at(48), records.at()), 2u);
  records.host<uint32_t>()[0] = records.at(8);
  EXPECT_EQ(sl(s.engine, kSlEngineCreateAudioPlayer, 0xFFFFFFFEu, records.at()), 2u);
  EXPECT_EQ(sl(s.engine, kSlEngineCreateOutputMix, 0), 2u);
  // The log is still switched on here, so these refusals are known to be silent and not merely
  // hidden.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  unsetenv("TRX_AUDIO_LOG");
  sl_audio_log_reload_113();
}

// A destroyed player: its block stays, its slot goes to the next object, and
// calls through its old interfaces reach the dummy, logged once per handle.
TEST_F(Sl113, DestroyedPlayerIsServedByTheDummy) {
  Sound a = player(2, 48000000);
  // Kept because the block's own slot word is overwritten by Destroy and can't be read afterwards.
  const uint32_t slot = word(a.player + 20);
  ASSERT_EQ(enqueue(a.queue, constant(64, 2, 1000)), 0u);
  ASSERT_EQ(sl(a.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  setenv("TRX_AUDIO_LOG", "1", 1);
  sl_audio_log_reload_113();
  lockstep_frame_advance();
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(sl(a.player, kSlObjectDestroy), 0u);
  std::string log = ::testing::internal::GetCapturedStderr();
  unsetenv("TRX_AUDIO_LOG");
  sl_audio_log_reload_113();
  // Without this TearDown would destroy the player a second time through its dead handle.
  players_.clear();
  EXPECT_THAT(log, ::testing::MatchesRegex("\\[sl\\] destroy player [0-9]+ frame " +
                                           std::to_string(guest_frame_counter_113()) + "\n"));
  EXPECT_EQ(sl_live_buffers_113(), live_) << "its queue is freed";
  EXPECT_GT(word(a.player + 20), 4095u) << "the slot word of the block";
  // The player was set to playing with sound queued, so 4 silent frames show that it has left the
  // player list.
  EXPECT_EQ(mix(4), std::vector<int16_t>(8, 0)) << "no longer mixed";

  // A new player takes the slot, with a block elsewhere.
  Sound b = player(1, 48000000);
  // The old block is never released, so no later block can get its address.
  EXPECT_NE(b.player, a.player);
  GuestBlock out(8);
  // Opening a sound makes the engine first, so the engine gets the freed slot and the new player a
  // later one.
  EXPECT_EQ(word(b.engine_object + 20), slot) << "the slot goes to the next object made";

  ::testing::internal::CaptureStderr();
  // The calls below are grouped by handle on purpose: only a change of handle logs a line, so
  // three calls on play, three on queue, two on volume and two on player give four lines. Moving
  // one out of its group would add lines.
  EXPECT_EQ(sl(a.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  EXPECT_EQ(sl(a.play, kSlPlayGetPlayState, out.at()), 0u);
  EXPECT_EQ(word(out.at()), 0u) << "the dummy's state";
  EXPECT_EQ(sl(a.play, kSlPlaySetPlayState, kSlPlayPaused), 0u);
  EXPECT_EQ(enqueue(a.queue, constant(8, 2, 5)), 0u) << "taken and dropped";
  EXPECT_EQ(queue_state(a.queue), std::make_pair(0u, 0u));
  EXPECT_EQ(sl(a.queue, kSlBufferQueueClear), 0u);
  EXPECT_EQ(sl(a.volume, kSlVolumeSetVolumeLevel, 0xF000), 0u);
  EXPECT_EQ(sl(a.volume, kSlVolumeGetVolumeLevel, out.at()), 0u);
  EXPECT_EQ(out.host<int16_t>()[0], 0);
  // The id is a known one; 12 comes from the object being the dummy.
  EXPECT_EQ(sl(a.player, kSlObjectGetInterface, word(sl_iid_lookup_113("SL_IID_PLAY")), out.at()), 12u);
  EXPECT_EQ(sl(a.player, kSlObjectDestroy), 0u);
  log = ::testing::internal::GetCapturedStderr();
  char want[256];
  std::snprintf(want, sizeof want,
                "[sl] call on destroyed object %#x: ignored\n[sl] call on destroyed object %#x: ignored\n"
                "[sl] call on destroyed object %#x: ignored\n[sl] call on destroyed object %#x: ignored\n",
                a.play, a.queue, a.volume, a.player);
  EXPECT_EQ(log, want);
  EXPECT_EQ(sl_live_buffers_113(), live_);
  // None of it reached the new player in the slot.
  EXPECT_EQ(queue_state(b.queue), std::make_pair(0u, 0u));
  // The calls through the old handles set playing, then paused, so a state of stopped here shows
  // that neither reached the new player.
  EXPECT_EQ(sl(b.play, kSlPlayGetPlayState, out.at()), 0u);
  EXPECT_EQ(word(out.at()), kSlPlayStopped);
}

TEST_F(Sl113DeathTest, FatalLines) {
  Sound s = player(2, 48000000);
  // A corrupted interface: its word names a copy of the play table.
  GuestBlock fake(64);
  // The copy holds working stub addresses, so the library's code still finds the method to call.
  // The call fails because the host compares the table's address, and a copy has another one.
  std::memcpy(fake.host<uint8_t>(16), guest_memory_base() + word(s.play), 4 * kSlPlaySlots);
  fake.host<uint32_t>()[0] = fake.at(16);
  char line[64];
  std::snprintf(line, sizeof line, "FATAL: \\[sl\\] unknown object handle %#x\n", fake.at());
  EXPECT_DEATH(sl(fake.at(), kSlPlaySetPlayState, 3), line);
  // A method's stub called with a handle outside guest memory.
  const uint32_t set_state = word(word(s.play) + 4 * kSlPlaySetPlayState);
  // The stub is called directly, as going through the library's code would first read a table
  // address from 0x8000 in the guest.
  EXPECT_DEATH(guest_call_113(media_fixture::context(), set_state, {0x8000, 3}),
               "FATAL: \\[sl\\] unknown object handle 0x8000\n");
  // 4,097 creations are one more than the table has slots, so the count works whatever is already
  // in it. The death test runs them in a child process, and the table of this one stays as it was.
  EXPECT_DEATH(
      {
        GuestBlock out(4);
        for (int n = 0; n < 4097; ++n) sl(s.engine, kSlEngineCreateOutputMix, out.at());
      },
      "FATAL: \\[sl\\] too many objects\n");
}

// ---- The mixer -----------------------------------------------------------------------

TEST_F(Sl113, MixerSamples) {
  // A ramp with a wobble: frame k is (50 k + (k % 7) x 300, -40 k).
  auto wobble = [](size_t frames, int channels, int start) {
    // start lets one pattern run on across buffers: the third case queues 7 frames from 0, 1 from
    // 7, 2 from 8 and 300 from 10, so a frame lost or repeated at a seam shows as a difference.
    std::vector<int16_t> s;
    for (size_t k = 0; k < frames; ++k) {
      const int v = static_cast<int>(50 * (k + start) + ((k + start) % 7) * 300 - 8000);
      s.push_back(static_cast<int16_t>(v));
      if (channels == 2) s.push_back(static_cast<int16_t>(-40 * static_cast<int>(k + start)));
    }
    return s;
  };
  struct Case {
    const char* what;
    int channels;
    uint32_t rate_millihertz;
    int16_t level;
    std::vector<std::vector<int16_t>> buffers;
    std::vector<int> calls;      // frames mixed per call
    std::vector<int16_t> first;  // the output's first samples, by hand
  };
  // Each case is compared with the reference; those with a first list also have samples worked out
  // by hand, which guards against the same mistake in mixer and reference.
  const Case cases[] = {
      {"22,050 Hz mono: 0.459375 source frames per output frame, the same value left and right",
       1,
       22050000,
       0,
       {wobble(300, 1, 0)},
       {700},
       {}},
      {"44,100 Hz stereo running dry mid-call, the next buffer starting from the saved last frame",
       2,
       44100000,
       0,
       {wobble(100, 2, 0)},
       {200, 50},
       {}},
      {"millihertz: 44,100,000 is 44,100 Hz; buffers of odd sizes across the queue",
       2,
       44100000,
       0,
       {wobble(7, 2, 0), wobble(1, 2, 7), wobble(2, 2, 8), wobble(300, 2, 10)},
       {100, 150, 100},
       {}},
      {"-2,000 mB is a gain of 0.1: 10,000 gives 1,000 (999.97 before rounding)",
       2,
       48000000,
       -2000,
       {constant(64, 2, 10000)},
       {8},
       {1000, 1000, 1000, 1000}},
      {"16,384 at full gain gives 16,384 (16,383.5 rounded to even)",
       2,
       48000000,
       0,
       {constant(64, 2, 16384)},
       {4},
       {16384, 16384, 16384, 16384}},
      {"a 24 kHz mono player at half steps",
       1,
       24000000,
       0,
       {{1000, 2000, 4000}},
       {8},
       {1000, 1000, 1437, 1437, 2000, 2000, 3062, 3062, 4000, 4000, 4125, 4125, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Every case opens its own player. The earlier ones remain in the player list until TearDown,
    // but they were stopped and add nothing to the sum.
    Sound s = player(static_cast<uint32_t>(k.channels), k.rate_millihertz);
    // The cast keeps the 16 bits of a negative level: -2,000 is passed as 63,536 and read back as
    // -2,000.
    ASSERT_EQ(sl(s.volume, kSlVolumeSetVolumeLevel, static_cast<uint16_t>(k.level)), 0u);
    RefPlayer ref;
    ref.channels = k.channels;
    ref.rate = k.rate_millihertz / 1000;
    // 2,000 millibels are a factor of 10: level 0 gives 1 and -2,000 gives 0.1.
    ref.gain = static_cast<float>(std::pow(10.0, k.level / 2000.0));
    for (const auto& b : k.buffers) {
      ASSERT_EQ(enqueue(s.queue, b), 0u);
      ref.buffers.push_back(b);
    }
    ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
    std::vector<int16_t> got, want;
    for (size_t call_index = 0; call_index < k.calls.size(); ++call_index) {
      const int frames = k.calls[call_index];
      const std::vector<int16_t> part = mix(frames);
      got.insert(got.end(), part.begin(), part.end());
      // Starts at 1 for each call because the mute is off, so ref_out only converts.
      float gain = 1.0f;
      const std::vector<int16_t> expect = ref_out(ref_mix(ref, frames), false, &gain);
      want.insert(want.end(), expect.begin(), expect.end());
      // Only the second case gets here: one buffer, used up in its first call, and another call to
      // come. Its 100 source frames last about 109 of the 200 output frames.
      if (k.buffers.size() == 1 && ref.buffers.empty() && call_index == 0 && k.calls.size() > 1) {
        // Ran dry: the rest of the call was silent, the next buffer starts at
        // position 0 with the saved last frame before it.
        EXPECT_EQ(queue_state(s.queue).first, 0u);
        const std::vector<int16_t> next = wobble(40, k.channels, 100);
        ASSERT_EQ(enqueue(s.queue, next), 0u);
        ref.buffers.push_back(next);
      }
    }
    ASSERT_EQ(got.size(), want.size());
    // Compared without tolerance, so a change in the order of the mixer's float operations can
    // fail this test.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "sample " << i;
    for (size_t i = 0; i < k.first.size(); ++i) EXPECT_EQ(got[i], k.first[i]) << "sample " << i;
    if (k.channels == 1) {
      for (size_t i = 0; i < got.size(); i += 2) ASSERT_EQ(got[i], got[i + 1]) << i;
    }
    sl(s.queue, kSlBufferQueueClear);
    sl(s.play, kSlPlaySetPlayState, kSlPlayStopped);
  }
}

TEST_F(Sl113, RunningDryLeavesTheRestOfTheCallSilent) {
  Sound s = player(2, 44100000);
  ASSERT_EQ(enqueue(s.queue, constant(100, 2, 3000)), 0u);
  ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  // 100 frames at 44.1 kHz last 108.8 output frames.
  const std::vector<int16_t> out = mix(200);
  // Output frame 108 reads source position 108 x 0.91875 = 99.2, still inside the buffer; frame
  // 109 would read 100.1, past its end.
  EXPECT_EQ(out[2 * 108], 3000);
  for (size_t i = 2 * 109; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(queue_state(s.queue), std::make_pair(0u, 1u));
}

TEST_F(Sl113, MuteAndUnmuteRampOver960Frames) {
  Sound s = player(2, 48000000);
  // 4,000 frames are queued and the test mixes 2,961, so silence in the output can only come from
  // the ramp.
  for (int n = 0; n < 4; ++n) ASSERT_EQ(enqueue(s.queue, constant(1000, 2, 16384)), 0u);
  ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  // 2,000 floats are 1,000 stereo frames at half scale, the sum before the ramp. gain is handed to
  // both ref_out calls, so the reference rises from where its fall ended.
  std::vector<float> full(2000, 16384.0f / 32768.0f);
  float gain = 1.0f;
  sl_mute_set_113(1);
  const std::vector<int16_t> down = mix(1000);
  EXPECT_EQ(down, ref_out(full, true, &gain));
  EXPECT_GT(down[2 * 958], 0);
  EXPECT_EQ(down[2 * 959], 0) << "silent after 960 frames";
  EXPECT_EQ(down[2 * 999 + 1], 0);
  sl_mute_set_113(0);
  const std::vector<int16_t> up = mix(1000);
  EXPECT_EQ(up, ref_out(full, false, &gain));
  EXPECT_LT(up[2 * 958], 16384);
  EXPECT_EQ(up[2 * 959], 16384) << "full again after 960 frames";
  // The ramp carries across calls: half-way after 480 frames.
  sl_mute_set_113(1);
  const std::vector<int16_t> half = mix(480);
  // One step of the ramp changes the sample by about 17, so the tolerance of 20 allows roughly one
  // frame of difference.
  EXPECT_NEAR(half[2 * 479], 8192, 20);
  sl_mute_set_113(0);
  // 480 frames up undo the 480 frames down, so the next frame must be at full gain again, without
  // a jump in between.
  mix(480);
  EXPECT_EQ(mix(1), (std::vector<int16_t>{16384, 16384}));
}

// Fast-forward through the 1.1.3 binding of the speed code mutes this
// mixer's master ramp, and unmutes it when it goes off.
TEST_F(Sl113, FastForwardMutesThroughTheSpeedBinding) {
  tweak_reset_for_tests();
  tweak_binding_install_113();
  Sound s = player(2, 48000000);
  for (int n = 0; n < 4; ++n) ASSERT_EQ(enqueue(s.queue, constant(1000, 2, 16384)), 0u);
  ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  testing::internal::CaptureStderr();
  tweak_fast_forward_set(1);
  const std::vector<int16_t> down = mix(1000);
  EXPECT_GT(down[2 * 958], 0);
  EXPECT_EQ(down[2 * 959], 0) << "silent after 960 frames";
  EXPECT_EQ(down[2 * 999 + 1], 0);
  tweak_fast_forward_set(0);
  const std::vector<int16_t> up = mix(1000);
  EXPECT_EQ(up[2 * 959], 16384) << "full again after 960 frames";
  EXPECT_NE(testing::internal::GetCapturedStderr().find("fast-forward on (x2, clock x2.00), play time -1 ms\n"),
            std::string::npos);
  // The binding is global, so it is taken out and the speed state reset before other tests run.
  tweak_binding_install(nullptr);
  tweak_reset_for_tests();
}

TEST_F(Sl113, FullScaleSumsClip) {
  Sound a = player(2, 48000000), b = player(1, 48000000);
  ASSERT_EQ(enqueue(a.queue, {32767, 32767, -32768, -32768, 20000, -20000}), 0u);
  ASSERT_EQ(enqueue(b.queue, {32767, -32768, 20000}), 0u);
  ASSERT_EQ(sl(a.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  ASSERT_EQ(sl(b.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  // At 48,000 Hz each output frame is one source frame, so the sums are plain: twice 32767 and
  // twice -32768 clip, 20000 + 20000 clips, and -20000 + 20000 is 0. The mono player adds the same
  // sample to both sides.
  EXPECT_EQ(mix(3), (std::vector<int16_t>{32767, 32767, -32768, -32768, 32767, 0}));
}

TEST_F(Sl113, PausedAndStoppedPlayersKeepTheirQueues) {
  Sound s = player(1, 24000000);
  ASSERT_EQ(enqueue(s.queue, {1000, 2000, 4000, 8000}), 0u);
  ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  // Half a source frame per output frame: positions 0, 0.5 and 1 are mixed and the player is left
  // at 1.5, where the resumed mix has to go on.
  EXPECT_EQ(mix(3), (std::vector<int16_t>{1000, 1000, 1437, 1437, 2000, 2000}));
  ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayPaused), 0u);
  EXPECT_EQ(mix(5), std::vector<int16_t>(10, 0));
  ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  // 2,000 + 0.25 x (3,000 + 0.5 x (0 + 0.5 x 1,000)) = 2,812.5.
  EXPECT_EQ(mix(1)[0], 2812) << "resumed where it paused";
  // Stopped: the position returns to 0, the queue stays.
  ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayStopped), 0u);
  // The buffer was partly played, yet it is still queued and counts as not played until its end is
  // reached.
  EXPECT_EQ(queue_state(s.queue), std::make_pair(1u, 0u));
  ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  EXPECT_EQ(mix(1)[0], 1000);
}

TEST_F(Sl113, MonoBuffersOfThreeAndOneBytes) {
  Sound s = player(1, 22050000);
  setenv("TRX_AUDIO_LOG", "1", 1);
  sl_audio_log_reload_113();
  lockstep_frame_advance();
  ::testing::internal::CaptureStderr();
  // A mono frame is 2 bytes, so 3 bytes hold one frame and a byte that is left out; the log line
  // reports the frames taken, not the bytes given.
  ASSERT_EQ(enqueue_bytes(s.queue, constant(2, 1, 0).data(), 3), 0u);
  const std::string log = ::testing::internal::GetCapturedStderr();
  unsetenv("TRX_AUDIO_LOG");
  sl_audio_log_reload_113();
  EXPECT_THAT(log, ::testing::MatchesRegex("\\[sl\\] enqueue player [0-9]+ frame " +
                                           std::to_string(guest_frame_counter_113()) + ": 1 frames\n"));
  EXPECT_EQ(queue_state(s.queue), std::make_pair(1u, 0u)) << "3 bytes on a mono player: one frame";
  EXPECT_EQ(enqueue_bytes(s.queue, constant(1, 1, 0).data(), 1), 2u) << "1 byte: no frame";
  sl(s.queue, kSlBufferQueueClear);
}

// Two guest threads feed one player of capacity 4 while another thread
// mixes: the queue never holds more than 4, every buffer taken is played,
// none is lost.
TEST_F(Sl113, TwoGuestThreadsEnqueueWhileOneMixes) {
  Sound s = player(2, 48000000, 4);
  ASSERT_EQ(sl(s.play, kSlPlaySetPlayState, kSlPlayPlaying), 0u);
  GuestBlock data(16 * 4);
  // 32 samples are 16 stereo frames or 64 bytes, the size each feeder passes on every enqueue.
  data.put(constant(16, 2, 100).data(), 32);
  constexpr uint32_t kTimes = 1500;
  std::atomic<bool> stop{false};
  // A plain host thread without a guest context, as sl_mix_113 runs no guest code. It takes 8
  // frames per call, so two calls use up one buffer.
  std::thread mixer([&] {
    std::vector<int16_t> out(2 * 8);
    while (!stop.load()) sl_mix_113(out.data(), 8);
  });
  // Four result words for each feeder, at offsets 0 and 16, so the two threads never write the
  // same word.
  GuestBlock feeds(32);
  auto feeder = [&](uint32_t offset) {
    guest_context_new_113(1u << 20);
    media_fixture::call("fixture_sound_feed", {s.queue, data.at(), 64, kTimes, feeds.at(offset)});
  };
  std::thread a(feeder, 0), b(feeder, 16);
  a.join();
  b.join();
  stop.store(true);
  // The mixer thread has to be finished before this thread drains the queue, because only one
  // thread may mix at a time.
  mixer.join();
  while (queue_state(s.queue).first > 0) mix(64);

  uint32_t accepted = 0;
  for (uint32_t offset : {0u, 16u}) {
    const uint32_t* f = feeds.host<uint32_t>(offset);
    SCOPED_TRACE(offset);
    // A feeder doesn't repeat a refused buffer, so accepted and refused add up to its number of
    // tries.
    EXPECT_EQ(f[0] + f[1], kTimes) << "taken or refused";
    EXPECT_EQ(f[2], 0u) << "no other result";
    EXPECT_LE(f[3], 4u) << "never more than the capacity queued";
    accepted += f[0];
  }
  // The queue starts empty with room for 4, so at least 4 buffers are accepted even if the mixer
  // never gets to run in between.
  EXPECT_GE(accepted, 4u);
  // Nothing is cleared in this test, so the played count comes from the mixer alone and must match
  // what the feeders were told.
  EXPECT_EQ(queue_state(s.queue).second, accepted) << "every accepted buffer played";
  EXPECT_EQ(sl_live_buffers_113(), live_) << "none leaked";
}

#endif

}  // namespace

/*
 * Drives a guest-side OpenSL ES player through its method tables and checks return codes, player
 * records, log lines and mixed samples. Most checks follow one path: an engine makes a player,
 * buffers are enqueued, the play state is set, and a mix call pulls output frames that consume the
 * queue. Output runs at 48,000 frames a second, so a 48 kHz player passes one source frame per
 * output frame and other rates are interpolated. Players sit on one global list and the mute, log
 * and dump settings are global too, so players are destroyed and settings restored before they can
 * affect later checks.
 */
#include "runtime/opensl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "runtime/guest.h"
#include "runtime/loader.h"
#include "support/opensl_game.h"
#include "support/test_files.h"

namespace {

using sltest::call;
using sltest::constant;
using sltest::Engine;
using sltest::iid;
using sltest::mix;
using sltest::Player;

// Gives each test its own guest context and an engine made on it. Tests that need a clean engine
// per case build further ones on the same context.
class OpenSlTest : public testing::Test {
 protected:
  GuestContext* ctx() const { return thread_.get(); }
  sltest::ThreadContext thread_;
  // Built from thread_, so it has to stay declared after it: members are constructed in
  // declaration order and destroyed in reverse, which keeps the context alive for as long as the
  // engine.
  Engine engine_{thread_.get()};
};

// Walks the global list and compares addresses only, so it reads fields just of records that are
// still linked.
bool listed(const Player& p) {
  for (OpenSlObject* o = g_sl_players; o != nullptr; o = o->next)
    if (o == p.record()) return true;
  return false;
}

// Frames of a ramp: frame k holds (base + k, base + k + 1), below 16,384 so
// that the mixer gives each sample back unchanged.
std::vector<int16_t> ramp(size_t frames, int base = 100) {
  // Samples are interleaved left, right, hence two per frame. With base 100 the frames are (100,
  // 101), (101, 102), (102, 103): a shift by one frame and a swap of the two sides both show up as
  // wrong values.
  std::vector<int16_t> s(frames * 2);
  for (size_t k = 0; k < frames; ++k) {
    s[2 * k] = static_cast<int16_t>(base + static_cast<int>(k));
    s[2 * k + 1] = static_cast<int16_t>(base + static_cast<int>(k) + 1);
  }
  return s;
}

// ---- The methods, as the game calls them ---------------------------------------

struct MethodCase {
  // Shown as the trace of any failure in the case, so it states the expected behaviour.
  const char* what;
  // Receives the fixture, an engine made for this case alone and the calling thread's guest
  // context.
  std::function<void(OpenSlTest&, Engine&, GuestContext*)> run;
};

TEST_F(OpenSlTest, MethodsThroughTheirThunks) {
  const MethodCase cases[] = {
      {"GetInterface gives each listed id's word; another id gives 12 and leaves *out",
       [](OpenSlTest&, Engine& e, GuestContext* ctx) {
         // An interface handle is the address of a word inside the object, one 8-byte word per
         // interface, so the checks below are fixed offsets: 8 for the engine, 16 for play, 24 for
         // volume and 32 for the queue.
         Player p = e.player(2, 44100);
         EXPECT_EQ(sltest::interface_of(ctx, p.object, "SL_IID_ENGINE"), p.object + 8);
         EXPECT_EQ(p.play, p.object + 16);
         EXPECT_EQ(p.volume, p.object + 24);
         EXPECT_EQ(p.queue, p.object + 32);
         // Both buffer queue ids lead to the same word, so a game may ask for either.
         EXPECT_EQ(sltest::interface_of(ctx, p.object, "SL_IID_BUFFERQUEUE"), p.object + 32);
         const uint32_t seek_id[4] = {6, 0, 0, 0};
         // Seeded with a marker value, because a refused request must leave the caller's variable
         // as it was.
         uint64_t out = 0xABCDEF;
         EXPECT_EQ(call(ctx, p.object, kSlObjectGetInterface, {guest_addr(seek_id), guest_addr(&out)}), 12);
         EXPECT_EQ(out, 0xABCDEFu);
         // An id is known by its address, not by its contents.
         const uint32_t engine_copy[4] = {1, 0, 0, 0};
         EXPECT_EQ(call(ctx, p.object, kSlObjectGetInterface, {guest_addr(engine_copy), guest_addr(&out)}), 12);
         // A null out pointer is a parameter error (2) even when the id itself is known, as
         // opposed to 12 for an unknown id.
         EXPECT_EQ(call(ctx, p.object, kSlObjectGetInterface, {iid("SL_IID_PLAY"), 0}), 2);
       }},
      {"locator counts 0 and 20 give 16 buffers; 4 makes the fifth Enqueue 7",
       [](OpenSlTest&, Engine& e, GuestContext*) {
         // Zero and anything above 16 fall back to 16, while 1, 4 and 16 are taken as given.
         const struct { uint32_t locator, capacity; } rows[] = {{0, 16}, {20, 16}, {4, 4}, {1, 1}, {16, 16}};
         std::vector<int16_t> buffer = constant(64, 2, 1000);
         for (const auto& row : rows) {
           Player p = e.player(2, 22050, row.locator);
           EXPECT_EQ(p.record()->capacity, row.capacity) << row.locator;
           // The player is still stopped, so nothing drains the queue and the count climbs to
           // exactly the capacity.
           for (uint32_t n = 0; n < row.capacity; ++n) ASSERT_EQ(e.enqueue(p, buffer), 0) << row.locator;
           EXPECT_EQ(e.enqueue(p, buffer), 7) << row.locator;
           // The refused Enqueue must change neither number: with a locator count of 4 the state
           // stays at 4 queued, index 0.
           EXPECT_EQ(e.queue_state(p), std::make_pair(row.capacity, 0u)) << row.locator;
           e.destroy(p);
         }
       }},
      {"44,100,000 mHz is 44,100 Hz; a rate up to 1,000,000 is taken as Hz",
       [](OpenSlTest&, Engine& e, GuestContext*) {
         // The last two rows sit on either side of the unit switch: 1,000,000 is kept as Hz, while
         // 1,000,001 is divided by 1,000 and truncated to 1,000 Hz.
         const struct {
           uint32_t given, hz;
         } rows[] = {{44100000, 44100}, {48000000, 48000}, {44100, 44100}, {1000000, 1000000}, {1000001, 1000}};
         for (const auto& row : rows) {
           Player p;
           ASSERT_EQ(e.create(&p, 1, row.given), 0) << row.given;
           // The record holds the rate after conversion to Hz, whichever unit the game used.
           EXPECT_EQ(p.record()->rate, row.hz) << row.given;
           EXPECT_EQ(p.record()->channels, 1u);
           EXPECT_EQ(p.record()->kind, kSlKindPlayer);
           EXPECT_EQ(p.record()->play_state, kSlPlayStopped);
           EXPECT_FLOAT_EQ(p.record()->gain, 1.0f);
           e.destroy(p);
         }
       }},
      {"unsupported formats are refused with their line and make no player",
       [](OpenSlTest&, Engine& e, GuestContext*) {
         // The logged rate is the converted one, so 22050000 prints as 22050. The 999 row is below
         // the unit switch and is read as Hz, just under the 1,000 Hz accepted in the case above.
         const struct {
           uint32_t type, channels, rate, bits;
           const char* line;
         } rows[] = {
             {2, 1, 22050000, 8, "[sl] CreateAudioPlayer: unsupported format type 2, 1 ch, 22050 Hz, 8 bits\n"},
             {2, 3, 44100000, 16, "[sl] CreateAudioPlayer: unsupported format type 2, 3 ch, 44100 Hz, 16 bits\n"},
             {2, 0, 44100000, 16, "[sl] CreateAudioPlayer: unsupported format type 2, 0 ch, 44100 Hz, 16 bits\n"},
             {1, 2, 44100000, 16, "[sl] CreateAudioPlayer: unsupported format type 1, 2 ch, 44100 Hz, 16 bits\n"},
             {2, 2, 999, 16, "[sl] CreateAudioPlayer: unsupported format type 2, 2 ch, 999 Hz, 16 bits\n"},
             {2, 2, 0, 16, "[sl] CreateAudioPlayer: unsupported format type 2, 2 ch, 0 Hz, 16 bits\n"},
         };
         for (const auto& row : rows) {
           // New players go to the front of the list, so an unchanged head shows that a refused
           // create linked nothing.
           OpenSlObject* before = g_sl_players;
           Player p;
           testing::internal::CaptureStderr();
           EXPECT_EQ(e.create(&p, row.channels, row.rate, 4, row.bits, row.type), 2) << row.line;
           EXPECT_EQ(testing::internal::GetCapturedStderr(), row.line);
           EXPECT_EQ(g_sl_players, before);
         }
       }},
      {"4,098 bytes queue 1,024 stereo frames; fewer bytes than a frame, or no buffer, give 2",
       [](OpenSlTest&, Engine& e, GuestContext*) {
         Player stereo = e.player(2, 44100);
         Player mono = e.player(1, 44100);
         // 2,049 samples are 4,098 bytes. A stereo frame takes 4 bytes, so 4,098 / 4 gives 1,024
         // frames and the 2 bytes left over are dropped; a mono frame takes 2 bytes, which gives
         // 2,049 frames.
         std::vector<int16_t> data(2049, 7);
         EXPECT_EQ(e.enqueue_bytes(stereo, data.data(), 4098), 0);
         EXPECT_EQ(stereo.record()->queue[0].frames, 1024u);
         EXPECT_EQ(e.enqueue_bytes(mono, data.data(), 4098), 0);
         EXPECT_EQ(mono.record()->queue[0].frames, 2049u);
         // Three bytes are one short of a stereo frame. The same limit for mono is 2 bytes, so 1
         // is refused and 2 is accepted further down.
         EXPECT_EQ(e.enqueue_bytes(stereo, data.data(), 3), 2);
         EXPECT_EQ(e.enqueue_bytes(stereo, data.data(), 0), 2);
         EXPECT_EQ(e.enqueue_bytes(mono, data.data(), 1), 2);
         EXPECT_EQ(e.enqueue_bytes(mono, nullptr, 4098), 2);
         EXPECT_EQ(e.enqueue_bytes(mono, data.data(), 2), 0);
         // Only the accepted calls count: one for the stereo player, two for the mono one.
         EXPECT_EQ(e.queue_state(stereo), std::make_pair(1u, 0u));
         EXPECT_EQ(e.queue_state(mono), std::make_pair(2u, 0u));
       }},
      {"the game may reuse its buffer as soon as Enqueue returns",
       [](OpenSlTest&, Engine& e, GuestContext*) {
         Player p = e.player(2, 48000);
         std::vector<int16_t> data = constant(10, 2, 1234);
         ASSERT_EQ(e.enqueue(p, data), 0);
         // Overwrites the game's memory before anything is mixed. If the queue kept a pointer
         // instead of its own copy, the mix would return -1 here.
         std::fill(data.begin(), data.end(), -1);
         ASSERT_EQ(e.set_state(p, kSlPlayPlaying), 0);
         EXPECT_EQ(mix(1), (std::vector<int16_t>{1234, 1234}));
       }},
      {"stopped then playing restarts the head buffer; paused keeps the position",
       [](OpenSlTest&, Engine& e, GuestContext* ctx) {
         Player p = e.player(2, 48000);
         std::vector<int16_t> r = ramp(1000);
         ASSERT_EQ(e.enqueue(p, r), 0);
         ASSERT_EQ(e.set_state(p, kSlPlayPlaying), 0);
         // At 48 kHz one output frame consumes one source frame, so this leaves the position at
         // frame 100, whose samples are r[200] and r[201].
         mix(100);
         ASSERT_EQ(e.set_state(p, kSlPlayPaused), 0);
         uint32_t state = 0;
         EXPECT_EQ(call(ctx, p.play, kSlPlayGetPlayState, {guest_addr(&state)}), 0);
         EXPECT_EQ(state, kSlPlayPaused);
         // A paused player adds silence and its position stands still: 50 frames are 100 zero
         // samples.
         EXPECT_EQ(mix(50), std::vector<int16_t>(100, 0));
         ASSERT_EQ(e.set_state(p, kSlPlayPlaying), 0);
         EXPECT_EQ(mix(1), (std::vector<int16_t>{r[200], r[201]}));
         // Stopping rewinds to the start of the head buffer but does not drop it, so playback
         // resumes with frame 0 and the queue still reports one buffer with index 0.
         ASSERT_EQ(e.set_state(p, kSlPlayStopped), 0);
         EXPECT_EQ(mix(10), std::vector<int16_t>(20, 0));
         ASSERT_EQ(e.set_state(p, kSlPlayPlaying), 0);
         EXPECT_EQ(mix(2), (std::vector<int16_t>{r[0], r[1], r[2], r[3]}));
         EXPECT_EQ(e.queue_state(p), std::make_pair(1u, 0u));
       }},
      {"-2000 mB gives gain 0.1; mute keeps 0 through a level change; unmute restores the level's gain",
       [](OpenSlTest&, Engine& e, GuestContext* ctx) {
         Player p = e.player(2, 48000);
         // The level is the low 16 bits of w1, whatever lies above them.
         ASSERT_EQ(call(ctx, p.volume, kSlVolumeSetVolumeLevel, {0x1234F830}), 0);
         // The low half 0xF830 is -2000 as a signed 16-bit number, and the gain is 10^(level /
         // 2000), so 10^-1 = 0.1.
         EXPECT_FLOAT_EQ(p.record()->gain, 0.1f);
         int16_t level = 0;
         EXPECT_EQ(call(ctx, p.volume, kSlVolumeGetVolumeLevel, {guest_addr(&level)}), 0);
         EXPECT_EQ(level, -2000);
         ASSERT_EQ(e.enqueue(p, constant(100, 2, 10000)), 0);
         ASSERT_EQ(e.set_state(p, kSlPlayPlaying), 0);
         // 10,000 x 0.1 gives 1,000, which shows that the mixer applies the record's gain.
         EXPECT_EQ(mix(1), (std::vector<int16_t>{1000, 1000}));
         ASSERT_EQ(call(ctx, p.volume, kSlVolumeSetMute, {1}), 0);
         EXPECT_EQ(p.record()->gain, 0.0f);
         // The cast to 16 bits leaves zeros above the level instead of a sign extension, the
         // opposite case to the stray upper bits passed earlier.
         ASSERT_EQ(call(ctx, p.volume, kSlVolumeSetVolumeLevel, {static_cast<uint16_t>(-1000)}), 0);
         // A level set while muted is stored but must not reach the gain, or the player would
         // become audible again.
         EXPECT_EQ(p.record()->gain, 0.0f);
         EXPECT_EQ(mix(1), (std::vector<int16_t>{0, 0}));
         uint32_t mute = 0;
         EXPECT_EQ(call(ctx, p.volume, kSlVolumeGetMute, {guest_addr(&mute)}), 0);
         EXPECT_EQ(mute, 1u);
         ASSERT_EQ(call(ctx, p.volume, kSlVolumeSetMute, {0}), 0);
         // Unmuting computes the gain from the level set during the mute, 10^(-1000 / 2000) =
         // 0.316, and not from the earlier -2000.
         EXPECT_FLOAT_EQ(p.record()->gain, 0.31622776f);
         int16_t max = 99;
         EXPECT_EQ(call(ctx, p.volume, kSlVolumeGetMaxVolumeLevel, {guest_addr(&max)}), 0);
         EXPECT_EQ(max, 0);
       }},
      {"Clear frees the queue and raises the index by what was queued",
       [](OpenSlTest&, Engine& e, GuestContext* ctx) {
         Player p = e.player(2, 48000);
         // Taken as a baseline rather than assumed to be zero, since the count covers the buffers
         // of all players.
         const int64_t live = sl_live_buffers();
         for (int n = 0; n < 3; ++n) ASSERT_EQ(e.enqueue(p, ramp(100, 1000 * n + 100)), 0);
         ASSERT_EQ(e.set_state(p, kSlPlayPlaying), 0);
         mix(150);  // one consumed, half of the next
         EXPECT_EQ(e.queue_state(p), std::make_pair(2u, 1u));
         // Two buffers are still queued and one has been played, so the index goes from 1 to 3:
         // cleared buffers count as passed, including the half-played one.
         EXPECT_EQ(call(ctx, p.queue, kSlBufferQueueClear), 0);
         EXPECT_EQ(e.queue_state(p), std::make_pair(0u, 3u));
         EXPECT_EQ(sl_live_buffers(), live);
         // The position and the remembered last frame go back to zero with the queue. Otherwise
         // the next sound would start part way in, or be interpolated against a frame of the
         // cleared one.
         EXPECT_EQ(p.record()->position, 0.0);
         EXPECT_EQ(p.record()->last_frame[0], 0);
         ASSERT_EQ(e.enqueue(p, ramp(4, 500)), 0);
         // Four frames play from the first one on and the fifth is silence, as the queue has run
         // out.
         EXPECT_EQ(mix(5), (std::vector<int16_t>{500, 501, 501, 502, 502, 503, 503, 504, 0, 0}));
         EXPECT_EQ(e.queue_state(p), std::make_pair(0u, 4u));
       }},
      {"Destroy of the output mix and the engine leaves them in place; a player's frees its queue",
       [](OpenSlTest&, Engine& e, GuestContext* ctx) {
         uint64_t mix_object = 0;
         testing::internal::CaptureStderr();
         // This line is logged without any logging variable set, so it has to be captured even in
         // a quiet run.
         ASSERT_EQ(call(ctx, e.engine, kSlEngineCreateOutputMix, {guest_addr(&mix_object), 0, 0, 0}), 0);
         EXPECT_EQ(testing::internal::GetCapturedStderr(), "[sl] CreateOutputMix\n");
         ASSERT_EQ(call(ctx, mix_object, kSlObjectRealize, {0}), 0);
         EXPECT_EQ(call(ctx, mix_object, kSlObjectDestroy), 0);
         uint32_t state = 0;
         // The output mix must still answer after Destroy, with state 2 (realized) and its kind
         // intact.
         EXPECT_EQ(call(ctx, mix_object, kSlObjectGetState, {guest_addr(&state)}), 0);
         EXPECT_EQ(state, 2u);
         EXPECT_EQ(guest_ptr<OpenSlObject>(mix_object)->kind, kSlKindOutputMix);
         EXPECT_EQ(call(ctx, e.object, kSlObjectDestroy), 0);
         EXPECT_EQ(call(ctx, e.object, kSlObjectGetState, {guest_addr(&state)}), 0);

         // Creating players after the engine object's Destroy shows that the engine interface goes
         // on working.
         Player older = e.player(2, 8000);
         Player p = e.player(1, 8000);
         ASSERT_NE(g_sl_players, nullptr);
         EXPECT_EQ(g_sl_players, p.record()) << "the newest player comes first";
         EXPECT_EQ(g_sl_players->next, older.record());
         // Read after both players exist and before anything is enqueued, so the difference below
         // is exactly the two buffers of p.
         const int64_t live = sl_live_buffers();
         ASSERT_EQ(e.enqueue(p, constant(10, 1, 5)), 0);
         ASSERT_EQ(e.enqueue(p, constant(10, 1, 5)), 0);
         EXPECT_EQ(sl_live_buffers(), live + 2);
         EXPECT_TRUE(listed(p));
         e.destroy(p);
         EXPECT_FALSE(listed(p));
         EXPECT_EQ(sl_live_buffers(), live);
       }},
      {"objects report realized; null out pointers give 2",
       [](OpenSlTest&, Engine& e, GuestContext* ctx) {
         Player p = e.player(2, 44100);
         uint32_t state = 0;
         EXPECT_EQ(call(ctx, p.object, kSlObjectGetState, {guest_addr(&state)}), 0);
         EXPECT_EQ(state, 2u);
         EXPECT_EQ(call(ctx, p.object, kSlObjectGetState, {0}), 2);
         EXPECT_EQ(call(ctx, p.play, kSlPlayGetPlayState, {0}), 2);
         EXPECT_EQ(call(ctx, p.volume, kSlVolumeGetMute, {0}), 2);
         EXPECT_EQ(call(ctx, p.queue, kSlBufferQueueGetState, {0}), 2);
         EXPECT_EQ(call(ctx, e.engine, kSlEngineCreateOutputMix, {0, 0, 0, 0}), 2);
         EXPECT_EQ(call(ctx, e.engine, kSlEngineCreateAudioPlayer, {0, 0, 0, 0, 0, 0}), 2);
         uint64_t args[1] = {0};
         // slCreateEngine is reached as an import by name, not through a method table, but follows
         // the same rule for a null out pointer.
         EXPECT_EQ(static_cast<int32_t>(guest_call(ctx, guest_import_resolve("slCreateEngine", false), 1, args)), 2);
       }},
      {"a registered callback is accepted and never called",
       [](OpenSlTest&, Engine& e, GuestContext* ctx) {
         Player p = e.player(2, 48000);
         // Calling this address would stop the program.
         EXPECT_EQ(call(ctx, p.queue, kSlBufferQueueRegisterCallback, {0x10, 0x20}), 0);
         ASSERT_EQ(e.enqueue(p, constant(8, 2, 1)), 0);
         ASSERT_EQ(e.set_state(p, kSlPlayPlaying), 0);
         // Sixteen frames run past the end of the 8-frame buffer, so the mix passes the point
         // where a buffer finishes and a callback would be due.
         mix(16);
         EXPECT_EQ(e.queue_state(p), std::make_pair(0u, 1u));
       }},
  };
  // Each case gets a new engine, so the players it leaves behind are gone before the next one
  // looks at the global list or the live buffer count.
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.what);
    Engine e(ctx());  // its players go with it
    c.run(*this, e, ctx());
  }
}

// Checks the method tables slot by slot through guest memory: the listed slots must name their own
// thunk and the remaining ones the shared sl_ok.
TEST_F(OpenSlTest, EverySlotHoldsItsThunk) {
  const struct {
    // Null stands for the object's own table, reached from the handle itself without GetInterface.
    const char* id;
    int slots;
    std::vector<std::pair<int, const char*>> methods;
  } tables[] = {
      {nullptr,
       kSlObjectSlots,
       {{kSlObjectRealize, "sl_realize"},
        {kSlObjectGetState, "sl_get_state"},
        {kSlObjectGetInterface, "sl_get_interface"},
        {kSlObjectDestroy, "sl_destroy"}}},
      {"SL_IID_ENGINE",
       kSlEngineSlots,
       {{kSlEngineCreateAudioPlayer, "sl_create_audio_player"}, {kSlEngineCreateOutputMix, "sl_create_output_mix"}}},
      {"SL_IID_PLAY",
       kSlPlaySlots,
       {{kSlPlaySetPlayState, "sl_set_play_state"}, {kSlPlayGetPlayState, "sl_get_play_state"}}},
      {"SL_IID_VOLUME",
       kSlVolumeSlots,
       {{kSlVolumeSetVolumeLevel, "sl_set_volume_level"},
        {kSlVolumeGetVolumeLevel, "sl_get_volume_level"},
        {kSlVolumeGetMaxVolumeLevel, "sl_get_max_volume"},
        {kSlVolumeSetMute, "sl_set_mute"},
        {kSlVolumeGetMute, "sl_get_mute"}}},
      {"SL_IID_ANDROIDSIMPLEBUFFERQUEUE",
       kSlBufferQueueSlots,
       {{kSlBufferQueueEnqueue, "sl_bq_enqueue"},
        {kSlBufferQueueClear, "sl_bq_clear"},
        {kSlBufferQueueGetState, "sl_bq_get_state"},
        {kSlBufferQueueRegisterCallback, "sl_bq_register"}}},
  };
  Player p = engine_.player(2, 44100);
  for (const auto& t : tables) {
    const uint64_t itf = t.id != nullptr ? sltest::interface_of(ctx(), p.object, t.id) : p.object;
    // The first word of an interface holds the address of its method table, and the table holds
    // one 8-byte code address per slot, so slot 3 is read at table + 24.
    const uint64_t table = guest_read<uint64_t>(itf);
    for (int slot = 0; slot < t.slots; ++slot) {
      std::string expected = "sl_ok";
      for (const auto& [s, name] : t.methods)
        if (s == slot) expected = name;
      const char* name = guest_thunk_name(guest_read<uint64_t>(table + 8ull * slot));
      ASSERT_NE(name, nullptr) << expected;
      EXPECT_EQ(name, expected) << (t.id ? t.id : "object") << " slot " << slot;
      if (expected == "sl_ok") {
        uint64_t word = 0x1234;
        // A slot without its own method must still be callable: it returns 0 for success, and the
        // word passed as both arguments shows that it does not touch the caller's memory.
        EXPECT_EQ(call(ctx(), itf, slot, {guest_addr(&word), guest_addr(&word)}), 0);
        EXPECT_EQ(word, 0x1234u) << "sl_ok writes nothing";
      }
    }
  }
}

TEST_F(OpenSlTest, UnknownHandleIsFatal) {
  // A death test runs its statement in a child process, so the failures below end only that child
  // and the player here stays usable.
  Player p = engine_.player(2, 44100);
  // Clear called with a pointer one word past the buffer-queue interface,
  // which names no object.
  const uint64_t clear = guest_read<uint64_t>(guest_read<uint64_t>(p.queue) + 8 * kSlBufferQueueClear);
  // The queue interface is the word at offset 32, so this handle is object + 40.
  uint64_t args[1] = {p.queue + 8};
  EXPECT_DEATH(guest_call(ctx(), clear, 1, args), "FATAL: \\[sl\\] unknown object handle 0x[0-9a-f]+");
  // Points at readable memory that looks like an interface, a word holding a table address, but
  // the table is not one of the runtime's own. The handle must be refused for that reason and not
  // because the read fails.
  uint64_t bogus_table[4] = {};
  uint64_t bogus = guest_addr(bogus_table);
  EXPECT_DEATH(sl_object_of(guest_addr(&bogus)), "FATAL: \\[sl\\] unknown object handle");
  EXPECT_DEATH(sl_object_of(0), "FATAL: \\[sl\\] unknown object handle 0");
}

TEST_F(OpenSlTest, VerboseLines) {
  setenv("TRX_AUDIO_LOG", "1", 1);
  // Changing the environment is not enough: the settings take effect when they are reloaded, which
  // is why each setenv and unsetenv here is followed by this call.
  sl_config_reload();
  testing::internal::CaptureStderr();
  Player p;
  ASSERT_EQ(engine_.create(&p, 2, 44100000, 4), 0);
  // Read while the player exists, because the log lines are compared after it has been destroyed.
  const int id = static_cast<int>(p.record()->id);
  ASSERT_EQ(engine_.enqueue(p, constant(441, 2, 10)), 0);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);  // no change, no line
  // 441 frames at 44.1 kHz last 0.01 s, or 480 output frames, so 600 is enough to empty the queue
  // and log it once.
  mix(600);
  // Leaves one buffer queued, so that the destroy line has a count other than zero to report.
  ASSERT_EQ(engine_.enqueue(p, constant(441, 2, 10)), 0);
  engine_.destroy(p);
  std::string log = testing::internal::GetCapturedStderr();
  unsetenv("TRX_AUDIO_LOG");
  sl_config_reload();
  const std::string n = std::to_string(id);
  EXPECT_EQ(log, "[sl] player " + n + ": locator 0x800007bd, 4 buffers, 2 ch, 44100 Hz\n" + "[sl] player " + n +
                     " enqueue 441 frames (0.01 s), 1 queued\n" + "[sl] player " + n + " state 1 -> 3 (1 queued)\n" +
                     "[sl] player " + n + " queue empty (1 buffers played)\n" + "[sl] player " + n +
                     " enqueue 441 frames (0.01 s), 1 queued\n" + "[sl] player " + n + " destroy (1 buffers left)\n");

  // Without TRX_AUDIO_LOG none of them.
  testing::internal::CaptureStderr();
  Player quiet = engine_.player(2, 44100);
  ASSERT_EQ(engine_.enqueue(quiet, constant(10, 2, 10)), 0);
  engine_.destroy(quiet);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(OpenSlTest, DumpFolder) {
  // A folder name with format directives is only ever data.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("trx-sl-dump-%s%n-" + std::to_string(getpid()));
  // Clears anything left under the same name, since the number of files in the folder is checked
  // below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  setenv("TRX_AUDIO_DUMP", dir.c_str(), 1);
  sl_config_reload();
  // A capacity of 1 makes the second Enqueue fail while the first buffer is waiting.
  Player p = engine_.player(1, 22050, 1);
  std::vector<int16_t> a = {1, 2, 3}, b = {4, 5};
  ASSERT_EQ(engine_.enqueue(p, a), 0);
  ASSERT_EQ(engine_.enqueue(p, b), 7);  // refused: not dumped
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  // Three frames at 22,050 Hz last under 7 output frames, so 10 free the only slot and b is
  // accepted on its second try.
  mix(10);
  ASSERT_EQ(engine_.enqueue(p, b), 0);
  const std::filesystem::path file = dir / ("player" + std::to_string(p.record()->id) + "-22050-1.raw");
  // Samples are dumped as raw little-endian 16-bit values and later buffers are appended. The
  // explicit length of 10 is needed because the text contains zero bytes; b shows up once, from
  // the accepted call only.
  EXPECT_EQ(read_file(file), std::string("\1\0\2\0\3\0\4\0\5\0", 10));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  // A folder that cannot be written: one line, no dumps, the sound still queued.
  const std::string missing = (dir / "missing").string();
  setenv("TRX_AUDIO_DUMP", missing.c_str(), 1);
  sl_config_reload();
  Player q = engine_.player(2, 44100);
  testing::internal::CaptureStderr();
  ASSERT_EQ(engine_.enqueue(q, constant(4, 2, 1)), 0);
  // The second Enqueue shows that the failure is reported once: had dumping stayed on, the log
  // would hold another line.
  ASSERT_EQ(engine_.enqueue(q, constant(4, 2, 1)), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[sl] TRX_AUDIO_DUMP: cannot write " + missing + "/player" + std::to_string(q.record()->id) +
                     "-44100-2.raw (No such file or directory); no more dumps\n");
  EXPECT_EQ(engine_.queue_state(q), std::make_pair(2u, 0u));
  EXPECT_FALSE(std::filesystem::exists(missing));
  unsetenv("TRX_AUDIO_DUMP");
  sl_config_reload();
  std::filesystem::remove_all(dir);
}

// ---- The mixer --------------------------------------------------------------------

TEST_F(OpenSlTest, MixerSamples) {
  // One player, one buffer and one mix call, with the samples and queue state expected afterwards.
  struct Step {
    int channels;
    uint32_t rate;
    std::vector<int16_t> samples;
    int frames;
    std::vector<int16_t> expect;  // the first frames of the output
    // Buffers still queued, then the index of buffers already played.
    std::pair<uint32_t, uint32_t> state;
  };
  // The mixer scales by 32767 / 32768 and rounds. For 16,385 that is 16,384.4999, so 16,384; below
  // 16,384 the loss is under half a step and the sample comes back unchanged.
  const struct {
    const char* what;
    Step s;
  } rows[] = {
      {"constant 16,384 stays 16,384 (16,383.5 to even)",
       {2, 48000, constant(64, 2, 16384), 4, {16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384}, {1, 0}}},
      {"16,385 gives 16,384 and -16,385 gives -16,384",
       {2, 48000, {16385, -16385, 16385, -16385}, 2, {16384, -16384, 16384, -16384}, {0, 1}}},
      {"one full-scale player gives 32,766 and -32,767",
       {2, 48000, {32767, -32768, 32767, -32768}, 1, {32766, -32767}, {1, 0}}},
      {"mono gives its sample to both sides",
       {1, 48000, {100, 200, 300}, 4, {100, 100, 200, 200, 300, 300, 0, 0}, {0, 1}}},
      {"a queue running out mid-call leaves the rest silent",
       {2, 48000, ramp(3), 6, {100, 101, 101, 102, 102, 103, 0, 0, 0, 0, 0, 0}, {0, 1}}},
      // 24 kHz: half-way points; past the data P1 repeats P0 and P2 repeats P1:
      // 1437.5 (before the sound, silence), 3062.5 (P2 = 4000), 4125 (P1 = P2 = 4000).
      {"the last frames of the queue at a half step",
       {1,
        24000,
        {1000, 2000, 4000},
        8,
        {1000, 1000, 1437, 1437, 2000, 2000, 3062, 3062, 4000, 4000, 4125, 4125, 0, 0, 0, 0},
        {0, 1}}},
      {"nothing is mixed for frames below 1", {2, 48000, constant(4, 2, 100), 0, {}, {1, 0}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Player p = engine_.player(row.s.channels, row.s.rate);
    ASSERT_EQ(engine_.enqueue(p, row.s.samples), 0);
    ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
    // One frame more than requested, filled with a marker. In the row with 0 frames the marker
    // sits at index 0, so any write at all would be noticed there.
    std::vector<int16_t> out(static_cast<size_t>(row.s.frames) * 2 + 2, 0x5555);
    sl_mix(out.data(), row.s.frames);
    for (size_t k = 0; k < row.s.expect.size(); ++k) EXPECT_EQ(out[k], row.s.expect[k]) << k;
    EXPECT_EQ(out[row.s.frames * 2], 0x5555) << "written past the frames";
    EXPECT_EQ(engine_.queue_state(p), row.s.state);
    // Some rows leave a buffer partly played. Without this the player would go on playing and be
    // added to the next row's output.
    engine_.destroy(p);
  }
}

// The first frame sums to about 65,534 on each side and the second to about -65,536, so the result
// must be held at the 16-bit limits instead of wrapping around. One player alone only reaches
// 32,766 and -32,767.
TEST_F(OpenSlTest, TwoFullScalePlayersClip) {
  Player a = engine_.player(2, 48000), b = engine_.player(1, 48000);
  ASSERT_EQ(engine_.enqueue(a, {32767, 32767, -32768, -32768}), 0);
  ASSERT_EQ(engine_.enqueue(b, {32767, -32768}), 0);
  ASSERT_EQ(engine_.set_state(a, kSlPlayPlaying), 0);
  ASSERT_EQ(engine_.set_state(b, kSlPlayPlaying), 0);
  EXPECT_EQ(mix(2), (std::vector<int16_t>{32767, 32767, -32768, -32768}));
}

TEST_F(OpenSlTest, SlowPlayerConsumesOverTwiceTheFrames) {
  // 24 kHz advances half a source frame per output frame: 480 frames last 960.
  Player p = engine_.player(2, 24000);
  ASSERT_EQ(engine_.enqueue(p, constant(480, 2, 1000)), 0);
  ASSERT_EQ(engine_.enqueue(p, constant(480, 2, 2000)), 0);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  // 959 half steps put the position at 479.5, past the last frame of the first buffer but not yet
  // at its end, so that buffer still counts as queued.
  mix(959);
  EXPECT_EQ(engine_.queue_state(p), std::make_pair(2u, 0u));
  EXPECT_EQ(p.record()->position, 479.5);
  // Half way to the next buffer's first frame.
  EXPECT_EQ(mix(1), (std::vector<int16_t>{1500, 1500}));
  EXPECT_EQ(engine_.queue_state(p), std::make_pair(1u, 1u));
  // The step from 479.5 reaches 480, the length of the first buffer. That length is subtracted
  // when the buffer is dropped, which leaves 0 in the second one.
  EXPECT_EQ(p.record()->position, 0.0);
  // The consumed buffer's last frame is kept in the record, because the cubic still needs it as
  // the frame before the new buffer's first.
  EXPECT_EQ(p.record()->last_frame[0], 1000);
  // Half a frame in, the frame before is the consumed buffer's last one:
  // 2000 + 0.25 x (1000 + 0.5 x (-2000 + 0.5 x 1000)) = 2062.5.
  EXPECT_EQ(mix(2), (std::vector<int16_t>{2000, 2000, 2062, 2062}));
}

TEST_F(OpenSlTest, QueueRunningOutStartsTheNextEnqueueAtItsFirstFrame) {
  // 36 kHz: three quarters of a frame per output frame; four frames run out
  // half a frame past their end, after six output frames.
  Player p = engine_.player(1, 36000);
  ASSERT_EQ(engine_.enqueue(p, {1000, 2000, 3000, 4000}), 0);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  // The six audible frames read positions 0, 0.75, 1.5, 2.25, 3 and 3.75. The next would be 4.5,
  // past the end, so out[10] still has sound and out[12] is silent.
  const std::vector<int16_t> out = mix(8);
  EXPECT_NE(out[10], 0);
  EXPECT_EQ(out[12], 0);
  EXPECT_EQ(engine_.queue_state(p), std::make_pair(0u, 1u));
  // The half frame of overshoot is discarded when the queue runs dry. If it were carried over, the
  // next sound would start between 5,000 and 6,000 instead of on its first frame.
  EXPECT_EQ(p.record()->position, 0.0);
  ASSERT_EQ(engine_.enqueue(p, {5000, 6000, 7000, 8000}), 0);
  EXPECT_EQ(mix(1), (std::vector<int16_t>{5000, 5000}));
}

TEST_F(OpenSlTest, PausedPlayerKeepsItsPlace) {
  // 32 kHz advances two thirds of a frame per output frame, so the pause falls on a fractional
  // position that has to be kept without rounding.
  Player p = engine_.player(2, 32000);
  std::vector<int16_t> r = ramp(900);
  ASSERT_EQ(engine_.enqueue(p, r), 0);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  // The reference run without a pause. It uses about 200 of the 900 source frames, so the buffer
  // is still the head when stopping rewinds it for the second run.
  std::vector<int16_t> straight = mix(300);
  ASSERT_EQ(call(ctx(), p.play, kSlPlaySetPlayState, {kSlPlayStopped}), 0);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  std::vector<int16_t> first = mix(150);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPaused), 0);
  const double held = p.record()->position;
  EXPECT_EQ(mix(500), std::vector<int16_t>(1000, 0));
  // Compared as an exact double: mixing 500 frames while paused must not move the position at all.
  EXPECT_EQ(p.record()->position, held);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  std::vector<int16_t> rest = mix(150);
  first.insert(first.end(), rest.begin(), rest.end());
  // Both halves joined must equal the uninterrupted run sample for sample, which also requires the
  // interpolation at the seam to use the same neighbours.
  EXPECT_EQ(first, straight);
}

TEST_F(OpenSlTest, MasterMuteRampsOver960Frames) {
  Player p = engine_.player(2, 48000);
  // 4,000 frames cover the 2,960 mixed below, so a zero in the output can come only from the mute
  // and not from an empty queue.
  for (int n = 0; n < 4; ++n) ASSERT_EQ(engine_.enqueue(p, constant(1000, 2, 16384)), 0);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  sl_mute_set(1);
  std::vector<int16_t> down = mix(1000);
  for (int j = 1; j < 959; ++j) {
    // Each frame lowers the gain by 1/960, about 17 steps at this amplitude, so consecutive
    // samples differ even after rounding.
    ASSERT_LT(down[2 * j], down[2 * j - 2]) << j;
    ASSERT_EQ(down[2 * j], down[2 * j + 1]) << j;
  }
  // Frame 958 has 1/960 of the gain left, about 17, and frame 959 is the first silent one.
  EXPECT_GT(down[2 * 958], 0);
  for (int j = 959; j < 1000; ++j) ASSERT_EQ(down[2 * j], 0) << j;
  sl_mute_set(0);
  // Unmuting takes the same 960 frames upwards and must end at exactly the original 16,384.
  std::vector<int16_t> up = mix(1000);
  for (int j = 1; j < 959; ++j) ASSERT_GT(up[2 * j], up[2 * j - 2]) << j;
  EXPECT_LT(up[2 * 958], 16384);
  for (int j = 959; j < 1000; ++j) ASSERT_EQ(up[2 * j], 16384) << j;
  // The ramp continues across calls.
  sl_mute_set(1);
  std::vector<int16_t> part = mix(480);
  // Half of the ramp is done after 480 frames, so the last sample lies near 8,192.
  EXPECT_GT(part[2 * 479], 8000);
  EXPECT_LT(part[2 * 479], 8400);
  // If a new call restarted the ramp, it would not reach zero at frame 479 of this one.
  std::vector<int16_t> end = mix(480);
  EXPECT_GT(end[2 * 478], 0);
  EXPECT_EQ(end[2 * 479], 0);
  // The mute applies to the whole mix and not to this player, so it is lifted again at the end.
  sl_mute_set(0);
}

TEST_F(OpenSlTest, SineResampledWithinTheCubicsError) {
  // 3 kHz at 44.1 kHz, split into buffers of odd sizes (one of a single
  // frame) so that interpolation reaches across them.
  constexpr double kAmp = 16000.0, kHz = 3000.0;
  const double theta = 2 * std::numbers::pi * kHz / 44100.0;
  // Seven buffers fit within the default capacity of 16, so all of them can be queued before
  // playback starts.
  const size_t sizes[] = {1000, 7, 1, 2, 555, 4000, 3};
  Player p = engine_.player(2, 44100);
  // Counts the frames already generated, so the sine's phase runs on from one buffer to the next
  // and a jump at a seam can come only from the mixer.
  size_t total = 0;
  for (size_t n : sizes) {
    std::vector<int16_t> s(2 * n);
    for (size_t k = 0; k < n; ++k) {
      // Sine on the left and cosine on the right, so swapped channels would exceed the bound.
      s[2 * k] = static_cast<int16_t>(std::lround(kAmp * std::sin(theta * static_cast<double>(total + k))));
      s[2 * k + 1] = static_cast<int16_t>(std::lround(kAmp * std::cos(theta * static_cast<double>(total + k))));
    }
    total += n;
    ASSERT_EQ(engine_.enqueue(p, s), 0);
  }
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  // Stops three source frames before the end, since beyond the data the last frame is repeated and
  // the curve leaves the sine. With 5,568 frames in all that is 5,565 x 48000 / 44100 = 6,057
  // output frames.
  const int frames = static_cast<int>((total - 3) * 48000 / 44100);
  std::vector<int16_t> out = mix(frames);
  // The Catmull-Rom cubic's error on a sine is about A θ³ / 62; allow twice
  // that and two steps for the 16-bit rounding in and out (a linear
  // interpolation would miss by A θ² / 8, over 300 steps).
  const double bound = kAmp * theta * theta * theta / 31 + 2.0;
  double worst = 0;
  for (int j = 0; j < frames; ++j) {
    // Output frame j reads source position j x 0.91875, which is where the ideal sine is
    // evaluated.
    const double x = j * 44100.0 / 48000.0;
    if (x < 1.0) continue;  // the first interval leans on the silent frame before the sound
    // The mixer's own scaling of full range, applied to the ideal value so that it is not counted
    // as interpolation error.
    const double scale = 32767.0 / 32768.0;
    worst = std::max(worst, std::abs(out[2 * j] - kAmp * std::sin(theta * x) * scale));
    worst = std::max(worst, std::abs(out[2 * j + 1] - kAmp * std::cos(theta * x) * scale));
  }
  EXPECT_LT(worst, bound);
  EXPECT_GT(worst, 0.5) << "a resampled sine cannot be exact";
}

// ---- Concurrency ---------------------------------------------------------------------

TEST_F(OpenSlTest, TwoThreadsEnqueueWhileOneMixes) {
  // A queue of 4 is small enough for two threads to fill it, so both the accepting and the
  // refusing path can be taken under contention.
  Player p = engine_.player(2, 48000, 4);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  const int64_t live = sl_live_buffers();
  constexpr int kPerThread = 2000;
  // Each result is sorted into 0, 7 (queue full) or anything else; the last must stay at zero.
  std::atomic<int> accepted{0}, refused{0}, other{0};
  std::atomic<uint32_t> most_queued{0};
  std::atomic<bool> stop{false};

  auto enqueuer = [&] {
    // Guest calls need a context of their own on each thread, so it is created inside the lambda,
    // on the thread that uses it.
    sltest::ThreadContext thread;
    std::vector<int16_t> buffer = constant(16, 2, 100);
    for (int n = 0; n < kPerThread; ++n) {
      const int32_t r = call(thread.get(), p.queue, kSlBufferQueueEnqueue,
                             {guest_addr(buffer.data()), static_cast<uint64_t>(buffer.size() * 2)});
      (r == 0 ? accepted : r == 7 ? refused : other).fetch_add(1);
      uint32_t st[2];
      call(thread.get(), p.queue, kSlBufferQueueGetState, {guest_addr(st)});
      uint32_t seen = most_queued.load();
      // Keeps the highest count seen by either thread. A failed exchange reloads seen, so the loop
      // ends once the value is stored or the other thread has recorded one at least as high.
      while (st[0] > seen && !most_queued.compare_exchange_weak(seen, st[0])) {
      }
    }
  };
  std::thread mixer([&] {
    // Eight frames are half of a 16-frame buffer, so a buffer spans two mix calls and new ones can
    // arrive while it is partly played.
    std::vector<int16_t> out(2 * 8);
    while (!stop.load()) sl_mix(out.data(), 8);
  });
  std::thread a(enqueuer), b(enqueuer);
  a.join();
  b.join();
  // Set only after both enqueuers have finished, so the queue keeps draining while they run. The
  // mixer is joined before this thread mixes the rest, so there is one mixing thread at a time.
  stop.store(true);
  mixer.join();
  // Play out what is left.
  while (engine_.queue_state(p).first > 0) mix(64);

  EXPECT_LE(most_queued.load(), 4u);
  EXPECT_EQ(other.load(), 0);
  // Every call ended in one of the two expected results: 2 x 2,000 = 4,000 in total.
  EXPECT_EQ(accepted.load() + refused.load(), 2 * kPerThread);
  EXPECT_GT(accepted.load(), 0);
  // Nothing is cleared here, so the index counts played buffers alone and has to match the
  // accepted calls; a lost or doubled entry would make them differ.
  EXPECT_EQ(engine_.queue_state(p).second, static_cast<uint32_t>(accepted.load())) << "every accepted buffer played";
  EXPECT_EQ(sl_live_buffers(), live) << "none leaked";
}

}  // namespace

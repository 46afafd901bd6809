/*
 * Drives the sound manager through its guest entry points and compares what the OpenSL mixer puts
 * out with the decoded sound. A test serves named sound files, loads them into buffers, plays a
 * buffer on a source, then in most playback tests alternates mixing, stepping the clock and
 * updating the source. The clock is fixed and moves only when a test moves it, so refills that
 * depend on elapsed time repeat exactly. State checks read the guest structs directly through the
 * fixture's accessors. A comparison with the reference mix comes last in its test, because making
 * that mix releases the manager.
 */
#include "game/engine/sound/sound_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/sound/sound_readers.guest.h"
#include "runtime/libc_time.h"
#include "runtime/opensl.h"
#include "support/opensl_game.h"
#include "support/sound_fixture.h"

namespace {

namespace sf = sound_files;

using Bytes = std::vector<uint8_t>;

// Encodes each combination of channels, rate and frame count once per test program and hands out
// the cached bytes. The returned reference stays valid while more entries are added, since a
// std::map does not move its elements.
const Bytes& ogg_file(int channels, int rate, double seconds) {
  static std::map<std::tuple<int, int, int>, Bytes> made;
  const int frames = static_cast<int>(seconds * rate);
  Bytes& b = made[{channels, rate, frames}];
  if (b.empty()) b = sf::ogg_encode(frames, channels, rate, sf::tones(rate));
  return b;
}
// Reads the bytes as 16-bit samples in host order; an odd last byte is dropped by the division.
std::vector<int16_t> pcm_of(const Bytes& b) {
  std::vector<int16_t> v(b.size() / 2);
  std::memcpy(v.data(), b.data(), v.size() * 2);
  return v;
}

constexpr int kRate = 48000;
// 4800 frames at 48000 Hz, the same 100 ms by which tick() moves the clock. The two have to agree,
// or the queue would drain at another pace than the refill clock sees.
constexpr int kStep = kRate / 10;  // mixed frames per 100 ms

class SoundManagerTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // The clock is fixed before the manager first runs. Frame 600 at 60 frames a second puts the
    // first Play 10000 ms after the clock's base time.
    libc_fixed_clock_enable();
    libc_fixed_clock_set_frame(frame_);
    // The player list is global to the program, so TearDown compares with this count instead of
    // with zero.
    players_before_ = player_count();
    // Three sources (0 to 2) and six buffers (0 to 5); the out-of-range test depends on these
    // limits.
    ASSERT_EQ(call(KelSoundManager_Initialize, {m(), 3, 6}) & 0xff, 1u);
  }
  void TearDown() override {
    // In tests that called reference() this is the second Release of the same manager, so Release
    // has to bear being repeated.
    call(KelSoundManager_Release, {m()});
    EXPECT_EQ(player_count(), players_before_) << "a player left";
    g_fixed_clock.on.store(0);
    g_fixed_clock.ns.store(0);
    SoundTest::TearDown();
  }

  static int player_count() {
    int n = 0;
    for (OpenSlObject* o = g_sl_players; o != nullptr; o = o->next) ++n;
    return n;
  }

  uint64_t m() { return guest_addr(manager_words_.data()); }
  const KelSoundManager& manager() const { return *reinterpret_cast<const KelSoundManager*>(manager_words_.data()); }
  KelSoundSource& source(int i) { return guest_ptr<KelSoundSource>(manager().sources)[i]; }
  KelSoundBuffer& buffer(int i) { return guest_ptr<KelSoundBuffer>(manager().buffers)[i]; }
  uint64_t buffer_addr(int i) { return manager().buffers + sizeof(KelSoundBuffer) * i; }
  // Usable only once a Play has given the source a player, as the address is followed without a
  // check. Play rebuilds the player, so a reference kept from before another Play must not be
  // used.
  OpenSlObject& player(int i) { return *guest_ptr<OpenSlObject>(source(i).player); }

  // A guest bool is the low byte of the result register; the mask drops the bits above it, which
  // carry no meaning.
  bool load(int b, const std::string& name, int type) {
    return (call(KelSoundManager_LoadSoundData_type,
                 {m(), text(name), static_cast<uint32_t>(b), static_cast<uint32_t>(type), 0, files()}) &
            0xff) != 0;
  }
  // The default next of -1 is passed as 0xffffffff, which is no buffer index, so buffer b plays
  // alone.
  bool play(int s, int b, bool loop, int next = -1) {
    return (call(KelSoundManager_Play,
                 {m(), static_cast<uint32_t>(s), static_cast<uint32_t>(b), loop, static_cast<uint32_t>(next)}) &
            0xff) != 0;
  }
  void update(int s) { call(KelSoundManager_UpdateSource, {m(), static_cast<uint32_t>(s), 1}); }
  bool is_play(int s) { return (call(KelSoundSource_IsPlay, {guest_addr(&source(s))}) & 0xff) != 0; }
  int32_t queued(int s) { return static_cast<int32_t>(call(KelSoundSource_GetQueueCount, {guest_addr(&source(s))})); }
  // The clock's next 100 ms step (six frames of the fixed clock).
  void tick() {
    frame_ += 6;
    libc_fixed_clock_set_frame(frame_);
  }
  // `steps` times: mix 100 ms, step the clock, update source s.
  std::vector<int16_t> run(int s, int steps) {
    std::vector<int16_t> out;
    for (int k = 0; k < steps; ++k) {
      // Mixing comes first, so the update sees the queue as 100 ms of playback left it. The first
      // step therefore plays only what Play itself queued.
      const std::vector<int16_t> part = sltest::mix(kStep);
      out.insert(out.end(), part.begin(), part.end());
      tick();
      update(s);
    }
    return out;
  }
  // What the mixer makes of `pcm` played alone on a player, in the same steps.
  std::vector<int16_t> reference(const std::vector<int16_t>& pcm, uint32_t channels, int steps) {
    // The manager's own players have to be gone, or they would be mixed together with the
    // reference player. Check source and buffer state before calling this.
    call(KelSoundManager_Release, {m()});
    std::vector<int16_t> out;
    sltest::Engine engine(ctx());
    const sltest::Player p = engine.player(channels, kRate);
    EXPECT_EQ(engine.enqueue(p, pcm), 0);
    EXPECT_EQ(engine.set_state(p, kSlPlayPlaying), 0);
    // Equal steps give a mix of the same length as run(), any silence after the sound's end
    // included, so the two vectors can be compared whole.
    for (int k = 0; k < steps; ++k) {
      const std::vector<int16_t> part = sltest::mix(kStep);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  uint64_t frame_ = 600;
  int players_before_ = 0;
  // Five words are the 40 bytes of a KelSoundManager, with the alignment its pointers need. The
  // nonzero fill means that Initialize cannot pass by relying on memory that was already zero.
  std::vector<uint64_t> manager_words_ = std::vector<uint64_t>(5, 0x5555555555555555ull);
};

// True for an empty vector too, so expecting a mix not to be silent also requires it to hold
// samples.
bool silent(const std::vector<int16_t>& v) {
  return std::all_of(v.begin(), v.end(), [](int16_t s) { return s == 0; });
}

// A 2-second effect is held whole and queued once; when its queue has run
// empty the source is stopped. The mix is the sound, sample for sample.
TEST_F(SoundManagerTest, AShortEffectIsHeldWholeAndEndsOnce) {
  const Bytes& ogg = ogg_file(2, kRate, 2);
  serve({{"se.ogg", sf::as_string(ogg)}});
  ASSERT_TRUE(load(0, "se.ogg", 0));
  EXPECT_EQ(buffer(0).state, kBufferWhole);
  EXPECT_EQ(buffer(0).chunk_count, 1);
  EXPECT_EQ(buffer(0).reader.open, 0) << "the reader is closed after a whole load";
  EXPECT_STREQ(guest_ptr<const char>(buffer(0).name), "se.ogg");
  call(KelSoundBuffer_GetLength, {buffer_addr(0)});
  // A float result comes back in s0, so it is read before another guest call can overwrite it.
  // Here 96000 frames / 48000 Hz = 2.0 seconds.
  EXPECT_FLOAT_EQ(s0(), 2.0f);
  ASSERT_TRUE(play(0, 0, false));
  EXPECT_TRUE(is_play(0));
  EXPECT_EQ(source(0).start_time, static_cast<uint64_t>(1700000000000ull + frame_ * 1000 / 60));
  EXPECT_EQ(queued(0), 1);
  // 25 steps mix 2.5 seconds, half a second past the end, which leaves updates that find the queue
  // empty and stop the source.
  const std::vector<int16_t> heard = run(0, 25);
  EXPECT_EQ(player(0).played, 1u) << "queued once";
  EXPECT_FALSE(is_play(0));
  EXPECT_EQ(source(0).started, 0);
  EXPECT_EQ(source(0).start_time, 0u);
  // Without this check, two silent mixes would satisfy the comparison below.
  EXPECT_FALSE(silent(heard));
  EXPECT_EQ(heard, reference(pcm_of(sf::ogg_decode(ogg)), 2, 25));
}

// A 4-second one streams in four one-second chunks, one block per step,
// the queue topped up to four blocks.
TEST_F(SoundManagerTest, ALongEffectStreamsInOneSecondChunks) {
  const Bytes& ogg = ogg_file(2, kRate, 4);
  serve({{"long.ogg", sf::as_string(ogg)}});
  ASSERT_TRUE(load(0, "long.ogg", 0));
  EXPECT_EQ(buffer(0).state, kBufferStreaming);
  EXPECT_EQ(buffer(0).chunk_count, 4);
  EXPECT_EQ(buffer(0).chunk_frames, kRate);
  EXPECT_EQ(buffer(0).reader.open, 1);
  ASSERT_TRUE(play(0, 0, false));
  EXPECT_EQ(queued(0), 3) << "primed with three blocks";
  EXPECT_NE(source(0).ring, 0u);
  // The fourth chunk has to be queued by an update before the three primed seconds run out; a gap
  // would shift the samples and break the comparison. The 4.5 seconds mixed also reach past the
  // sound's end.
  const std::vector<int16_t> heard = run(0, 45);
  EXPECT_EQ(player(0).played, 4u);
  EXPECT_FALSE(is_play(0));
  EXPECT_EQ(heard, reference(pcm_of(sf::ogg_decode(ogg)), 2, 45));
}

// Twice in one 100 ms step: at most one block.
TEST_F(SoundManagerTest, OneBlockPerStepOfTheClock) {
  // Seven one-second chunks are one more than the queue limit, so the last check meets the limit
  // and not the end of the sound. Nothing is mixed here, so the queue never drains: it goes 3, 4,
  // 5, 6 and stays at 6.
  serve({{"seven.ogg", sf::as_string(ogg_file(1, kRate, 7))}});
  ASSERT_TRUE(load(0, "seven.ogg", 3));
  ASSERT_TRUE(play(0, 0, false));
  EXPECT_EQ(queued(0), 3);
  tick();
  update(0);
  update(0);
  EXPECT_EQ(queued(0), 4);
  tick();
  update(0);
  EXPECT_EQ(queued(0), 5);
  tick();
  update(0);
  tick();
  update(0);
  EXPECT_EQ(queued(0), 6) << "the target is at most six blocks";
}

// An introduction and a loop: the introduction plays once, then the loop
// part from its start and again and again from its loop start (from the
// container header), the wrap falling inside a block.
TEST_F(SoundManagerTest, AnIntroductionThenTheLoopForever) {
  const Bytes& intro = ogg_file(2, kRate, 1.3);
  const Bytes& loop = ogg_file(2, kRate, 2.5);
  // 33600 frames are 0.7 seconds, not a whole chunk, so each repeat covers the last 1.8 seconds of
  // the 2.5. The loop end of 0 in the header leaves the sound untrimmed.
  constexpr int kLoopStart = 33600;
  serve({{"intro.ogg", sf::as_string(intro)}, {"loop.ogg", sf::kels(kLoopStart, 0, sf::as_string(loop))}});
  ASSERT_TRUE(load(1, "intro.ogg", 3));
  ASSERT_TRUE(load(2, "loop.ogg", 3));
  EXPECT_EQ(buffer(2).loop_start, kLoopStart);
  ASSERT_TRUE(play(0, 1, true, 2));
  EXPECT_EQ(source(0).count, 2);
  // Nine seconds: the introduction and the first pass end at 1.3 + 2.5 = 3.8 seconds, and the
  // 1.8-second repeats then wrap at 5.6 and 7.4. The mix thus crosses the loop point three times.
  constexpr int kSteps = 90;
  const std::vector<int16_t> heard = run(0, kSteps);
  EXPECT_TRUE(is_play(0));

  std::vector<int16_t> expected = pcm_of(sf::ogg_decode(intro));
  const std::vector<int16_t> body = pcm_of(sf::ogg_decode(loop));
  expected.insert(expected.end(), body.begin(), body.end());
  while (expected.size() < heard.size()) expected.insert(expected.end(), body.begin() + 2 * kLoopStart, body.end());
  // Whole repeats were appended until the length was reached, so the surplus of the last one is
  // cut off.
  expected.resize(heard.size());
  EXPECT_EQ(heard, reference(expected, 2, kSteps));
}

// A whole buffer with the loop flag is queued again until three are queued.
TEST_F(SoundManagerTest, AWholeLoopIsQueuedAgain) {
  // Half a second of sound. Play queues it twice, the first update adds a third block, and the
  // next finds three queued and adds none.
  serve({{"w.wav", sf::wav(sf::samples(kRate / 2, 2), 2, kRate)}});
  ASSERT_TRUE(load(0, "w.wav", 0));
  ASSERT_TRUE(play(0, 0, true));
  EXPECT_EQ(queued(0), 2);
  tick();
  update(0);
  EXPECT_EQ(queued(0), 3);
  tick();
  update(0);
  EXPECT_EQ(queued(0), 3);
  // Two seconds of mixing outlast the 1.5 seconds in the three queued blocks, so the source still
  // plays only if updates queued the sound again.
  run(0, 20);
  EXPECT_TRUE(is_play(0));
  EXPECT_GE(player(0).played, 3u);
}

// The first buffer's format makes the player; the ring holds the larger
// chunk, and no block goes past its slot.
TEST_F(SoundManagerTest, AnIntroductionAndALoopOfDifferentFormats) {
  // A mono chunk takes 22050 * 2 = 44100 bytes and a stereo chunk 44100 * 4 = 176400, so the
  // second buffer, not the one that sets the player's format, decides the slot size.
  serve({{"mono.ogg", sf::as_string(ogg_file(1, 22050, 1.5))}, {"stereo.ogg", sf::as_string(ogg_file(2, 44100, 2))}});
  ASSERT_TRUE(load(1, "mono.ogg", 3));
  ASSERT_TRUE(load(2, "stereo.ogg", 3));
  ASSERT_TRUE(play(0, 1, true, 2));
  EXPECT_EQ(player(0).channels, 1u);
  EXPECT_EQ(player(0).rate, 22050u);
  for (int k = 0; k < 40; ++k) {
    tick();
    update(0);
    sltest::mix(kStep);
    // The player is mono, so its frames are 2 bytes and a slot of 176400 bytes holds 88200 of
    // them, even when the block carries stereo data. The queue is circular: its entries start at
    // head and wrap at kSlQueueSlots.
    const OpenSlObject& p = player(0);
    for (uint32_t q = 0; q < p.queued; ++q)
      EXPECT_LE(p.queue[(p.head + q) % kSlQueueSlots].frames, 44100u * 4 / 2) << "a block past its slot";
  }
  EXPECT_TRUE(is_play(0));
}

struct VolumeCase {
  float volume;
  int16_t level;
};

// Between 0 and 1 the expected levels lie on a straight line, 2000 * (volume - 1), not on a
// logarithmic curve: 0.75 gives -500 and 0.5 gives -1000. Zero and below give -32767, and volumes
// above 1 give 0. Only the player's level is limited; the source keeps the value as it was passed.
TEST_F(SoundManagerTest, VolumesInMillibels) {
  serve({{"v.wav", sf::wav(sf::samples(100, 1), 1, kRate)}});
  ASSERT_TRUE(load(0, "v.wav", 0));
  // Without a player only the value is kept.
  call(KelSoundSource_SetVolume, {guest_addr(&source(0))}, {0.25f});
  EXPECT_EQ(source(0).volume, 0.25f);
  ASSERT_TRUE(play(0, 0, false));
  for (const VolumeCase& c :
       std::vector<VolumeCase>{{0.0f, -32767}, {0.5f, -1000}, {2.0f, 0}, {1.0f, 0}, {0.75f, -500}, {-3.0f, -32767}}) {
    SCOPED_TRACE(c.volume);
    // Muted by hand before each call, so the check below shows that SetVolume itself clears the
    // mute, even for volume 0.
    player(0).mute = 1;
    call(KelSoundSource_SetVolume, {guest_addr(&source(0))}, {c.volume});
    EXPECT_EQ(source(0).volume, c.volume);
    EXPECT_EQ(player(0).volume_level, c.level);
    EXPECT_EQ(player(0).mute, 0u);
  }
  // Play keeps the volume across the player's rebuild.
  call(KelSoundSource_SetVolume, {guest_addr(&source(0))}, {0.5f});
  ASSERT_TRUE(play(0, 0, false));
  EXPECT_EQ(player(0).volume_level, -1000);
}

TEST_F(SoundManagerTest, OperationsOnASourceOrBufferOutOfRange) {
  serve({{"v.wav", sf::wav(sf::samples(100, 1), 1, kRate)}});
  ASSERT_TRUE(load(0, "v.wav", 0));
  EXPECT_FALSE(play(3, 0, false));
  EXPECT_FALSE(play(-1, 0, false));
  EXPECT_FALSE(play(0, 6, false));
  // The refused calls named source 0 and buffer 0 as their valid halves; both must be untouched,
  // so Play has to check both indices before it builds or links anything.
  EXPECT_EQ(source(0).player, 0u);
  EXPECT_EQ(buffer(0).source, 0u);
  EXPECT_EQ(call(KelSoundManager_PlaySource, {m(), 3}) & 0xff, 0u);
  EXPECT_EQ(call(KelSoundManager_RestartSource, {m(), 3}) & 0xff, 0u);
  EXPECT_EQ(call(KelSoundManager_PlaySource, {m(), 0}) & 0xff, 0u) << "no player yet";
  call(KelSoundManager_UpdateSource, {m(), 7, 1});
  // Play with a next buffer out of range plays the first alone.
  ASSERT_TRUE(play(0, 0, false, 9));
  EXPECT_EQ(source(0).count, 1);
}

// The same name again is not loaded again; another name is.
TEST_F(SoundManagerTest, LoadingTheSameNameAgainKeepsTheBuffer) {
  // The two sounds differ in length, so the frame count tells which one the buffer holds.
  serve({{"a.wav", sf::wav(sf::samples(100, 1, 1), 1, kRate)}, {"b.wav", sf::wav(sf::samples(200, 1, 2), 1, kRate)}});
  ASSERT_TRUE(load(0, "a.wav", 0));
  const uint64_t data = buffer(0).data;
  const uint64_t name = buffer(0).name;
  ASSERT_TRUE(load(0, "a.wav", 0));
  EXPECT_EQ(buffer(0).data, data);
  EXPECT_EQ(buffer(0).name, name);
  ASSERT_TRUE(load(0, "b.wav", 0));
  EXPECT_EQ(buffer(0).reader.frames, 200);
  // A failed load does not bring back the earlier sound: the buffer that held b.wav ends up empty
  // and without a name.
  EXPECT_FALSE(load(0, "missing.wav", 0));
  EXPECT_EQ(buffer(0).state, kBufferEmpty);
  EXPECT_EQ(buffer(0).name, 0u);
  // A name longer than the 256-byte copy is cut, not copied past it.
  EXPECT_FALSE(load(0, std::string(300, 'n'), 0));
}

// Type 1 always whole, 2 and 3 always streamed; a type outside 0..3 fails.
TEST_F(SoundManagerTest, TheLoadModes) {
  serve({{"s.ogg", sf::as_string(ogg_file(1, kRate, 2))}, {"l.ogg", sf::as_string(ogg_file(1, kRate, 4))}});
  struct Case {
    const char* name;
    int type;
    bool ok;
    int32_t state, chunks;
  };
  for (const Case& c : std::vector<Case>{{"s.ogg", 0, true, kBufferWhole, 1},
                                         {"l.ogg", 0, true, kBufferStreaming, 4},
                                         {"l.ogg", 1, true, kBufferWhole, 1},
                                         {"s.ogg", 2, true, kBufferStreaming, 2},
                                         {"s.ogg", 3, true, kBufferStreaming, 2},
                                         {"s.ogg", 4, false, kBufferEmpty, 0},
                                         {"s.ogg", -1, false, kBufferEmpty, 0}}) {
    SCOPED_TRACE(testing::Message() << c.name << " type " << c.type);
    // Cases in a row use the same file, and a buffer that still held that name would be kept as it
    // is. Without this release, l.ogg under type 1 would still be the streaming buffer of the case
    // before.
    call(KelSoundManager_ReleaseSoundData, {m(), 0});
    EXPECT_EQ(load(0, c.name, c.type), c.ok);
    EXPECT_EQ(buffer(0).state, c.state);
    EXPECT_EQ(buffer(0).chunk_count, c.chunks);
  }
  call(KelSoundManager_ReleaseSoundData, {m(), 0});
}

// A stream that decodes to less than its stated length fails a whole load
// (no frames left unwritten) and still streams.
TEST_F(SoundManagerTest, ADamagedFileFailsAWholeLoad) {
  // A copy, since the cached bytes are shared with the other tests and one of them is changed
  // below.
  Bytes ogg = ogg_file(2, 44100, 4);
  std::vector<size_t> pages;
  for (size_t i = 0; i + 4 <= ogg.size(); ++i)
    if (std::memcmp(&ogg[i], "OggS", 4) == 0) pages.push_back(i);
  // With three pages or more, the page before the last is not the first one, so the damage stays
  // clear of the start of the stream.
  ASSERT_GE(pages.size(), 3u);
  // The middle between the last two page starts lies inside the next-to-last page, whose checksum
  // then no longer matches. The last page stays intact, and with it the position that states the
  // stream's length.
  ogg[(pages[pages.size() - 2] + pages[pages.size() - 1]) / 2] ^= 0xff;
  serve({{"d.ogg", sf::as_string(ogg)}});
  EXPECT_FALSE(load(0, "d.ogg", 1));
  EXPECT_EQ(buffer(0).state, kBufferEmpty);
  EXPECT_EQ(buffer(0).data, 0u);
  EXPECT_EQ(buffer(0).reader.open, 0);
  // The same file passes here because four seconds are streamed under type 0, and streaming does
  // not decode the whole sound at load time.
  EXPECT_TRUE(load(0, "d.ogg", 0));
  EXPECT_EQ(buffer(0).state, kBufferStreaming);
}

// Loop points outside the trimmed sound are clamped into it: the loop end
// trims, and a loop start past it stops at the end.
TEST_F(SoundManagerTest, LoopPointsAreClampedIntoTheSound) {
  const std::string pcm = sf::wav(sf::samples(1000, 1), 1, kRate);
  serve({{"in.wav", sf::kels(100, 600, pcm)},
         {"past.wav", sf::kels(5000, 7000, pcm)},
         {"after.wav", sf::kels(800, 600, pcm)},
         {"negative.wav", sf::kels(0xfffffff0u, 0xffffff00u, pcm)}});
  struct Case {
    const char* name;
    int32_t frames, loop_start, loop_end;
  };
  // With 1000 frames in the file, an end of 600 trims the sound to 600 and pulls a start of 800
  // back to 600, while an end of 7000 becomes 1000. The words of negative.wav read as -16 and
  // -256; both become 0, and an end of 0 trims nothing.
  for (const Case& c : std::vector<Case>{{"in.wav", 600, 100, 600},
                                         {"past.wav", 1000, 1000, 1000},
                                         {"after.wav", 600, 600, 600},
                                         {"negative.wav", 1000, 0, 0}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(load(0, c.name, 0));
    EXPECT_EQ(buffer(0).reader.frames, c.frames);
    EXPECT_EQ(buffer(0).data_bytes, 2 * c.frames);
    EXPECT_EQ(buffer(0).loop_start, c.loop_start);
    EXPECT_EQ(buffer(0).loop_end, c.loop_end);
  }
}

TEST_F(SoundManagerTest, SuspendPausesAndResumeRestarts) {
  serve({{"m.ogg", sf::as_string(ogg_file(2, kRate, 4))}});
  ASSERT_TRUE(load(1, "m.ogg", 3));
  ASSERT_TRUE(play(0, 1, true));
  EXPECT_TRUE(call(KelSoundBuffer_IsPlaying, {buffer_addr(1)}) & 0xff);
  call(KelSoundManager_Suspend, {m()});
  EXPECT_EQ(manager().active, 0);
  EXPECT_EQ(manager().suspended, 1);
  EXPECT_EQ(source(0).paused, 1);
  EXPECT_EQ(player(0).play_state, kSlPlayPaused);
  EXPECT_FALSE(call(KelSoundBuffer_IsPlaying, {buffer_addr(1)}) & 0xff);
  const int32_t before = queued(0);
  // The clock has to move here, or the limit of one block per step could by itself keep the queue
  // count unchanged.
  tick();
  update(0);
  EXPECT_EQ(queued(0), before) << "a paused source is not refilled";
  EXPECT_EQ(player(0).play_state, kSlPlayPaused);
  call(KelSoundManager_Resume, {m()});
  EXPECT_EQ(manager().active, 1);
  EXPECT_EQ(source(0).paused, 0);
  EXPECT_EQ(player(0).play_state, kSlPlayPlaying);
  call(KelSoundManager_StopAll, {m()});
  EXPECT_EQ(player(0).play_state, kSlPlayStopped);
  EXPECT_EQ(source(0).started, 0);
  // StopAll stops the player but keeps it, which is what lets the source restart without another
  // Play.
  ASSERT_TRUE(call(KelSoundManager_RestartSource, {m(), 0}) & 0xff);
  EXPECT_EQ(player(0).play_state, kSlPlayPlaying);
}

// Releasing a buffer that a source lists releases the source first.
TEST_F(SoundManagerTest, ReleasingAListedBufferReleasesItsSource) {
  serve({{"w.wav", sf::wav(sf::samples(4800, 2), 2, kRate)}});
  ASSERT_TRUE(load(2, "w.wav", 0));
  // Source and buffer have different indices, so the release has to find the source through the
  // link and not by an equal number.
  ASSERT_TRUE(play(1, 2, true));
  EXPECT_TRUE(call(KelSoundSource_IsSetBuffer, {guest_addr(&source(1)), buffer_addr(2)}) & 0xff);
  EXPECT_TRUE(call(KelSoundSource_IsValid, {guest_addr(&source(1))}) & 0xff);
  EXPECT_TRUE(call(KelSoundSource_IsCreated, {guest_addr(&source(1))}) & 0xff);
  const int players = player_count();
  call(KelSoundManager_ReleaseSoundData, {m(), 2});
  EXPECT_EQ(player_count(), players - 1);
  EXPECT_EQ(source(1).player, 0u);
  EXPECT_EQ(source(1).list, 0u);
  EXPECT_EQ(source(1).count, 0);
  EXPECT_FALSE(call(KelSoundSource_IsValid, {guest_addr(&source(1))}) & 0xff);
  EXPECT_EQ(buffer(2).state, kBufferEmpty);
}

}  // namespace

/*
 * Drives the hooked game sites through guest calls on a fake reader and compares the delivered
 * bytes with a direct decode of the same frames. A test reads once so that an entry exists, calls
 * the sound update a number of times to advance the prediction, and reads again, telling a hit
 * from a miss by whether the counter of game reads moved. A prediction takes 21 updates, one for
 * the seek and twenty for the slices, which is why that number recurs. The counters in g, the
 * environment variables and the read-ahead's table are shared by the whole process, so the fixture
 * resets them around each test.
 */
#include "runtime/oggahead.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/guest.h"
#include "runtime/guest_hooks.h"
#include "support/ogg_game.h"
#include "support/synthetic_image.h"

namespace {

using namespace ogg_game;
using F = OggReaderFields;

// The helpers load the guest registers by hand and call through guest_call_indirect, so that a
// test can also check what a hook does to the registers.
class OggAheadTest : public testing::Test {
 protected:
  void SetUp() override {
    // A missing or tiny test stream would make the byte comparisons meaningless, so the test stops
    // here.
    ASSERT_GT(test_ogg().size(), 1000u);
    unsetenv("TRX_NO_OGG_AHEAD");
    setenv("TRX_AUDIO_LOG", "1", 1);
    // The variables are read at the first site after a reset, so both have to be in place before
    // any read or update runs.
    oggahead_reset_for_tests();
    g = GameCounts{};
    install();
    ctx_ = guest_context_new();
  }
  void TearDown() override {
    guest_set_dispatch_maps(nullptr);
    oggahead_reset_for_tests();
    unsetenv("TRX_AUDIO_LOG");
    unsetenv("TRX_NO_OGG_AHEAD");
    guest_context_free(ctx_);
  }

  // The game's read of n frames into a fresh buffer (at a byte offset, as
  // the game's stream buffers use it); the bytes delivered.
  std::vector<uint8_t> read(FakeReader& r, int32_t n, int32_t* frames = nullptr) {
    // With the 0xEE fill, bytes that are counted as delivered but were not written show up as a
    // difference from the decode.
    std::vector<uint8_t> buffer(static_cast<size_t>(n) * kBytesPerFrame + 64, 0xEE);
    ctx_->x[0] = r.addr();
    ctx_->x[1] = guest_addr(buffer.data());
    // x2 is the byte offset at which delivery starts, so the result is cut from byte 64 on.
    ctx_->x[2] = 64;
    ctx_->x[3] = static_cast<uint32_t>(n);
    ctx_->x[30] = 0x7777;
    guest_call_indirect(ctx_, image_.addr(kOggReaderRead));
    const int32_t got = static_cast<int32_t>(ctx_->x[0]);
    // The hook runs the game's read keeping the return address.
    if (oggahead_on()) {
      EXPECT_EQ(ctx_->x[30], 0x7777u);
    }
    if (frames != nullptr) *frames = got;
    // Returns the delivered frames only: 4096 frames give 16384 bytes, and a read that delivers
    // nothing gives an empty vector.
    return std::vector<uint8_t>(buffer.begin() + 64, buffer.begin() + 64 + static_cast<int64_t>(got) * kBytesPerFrame);
  }
  // Each register gets its own known value before an update and must still hold it afterwards,
  // since the game's code around the call relies on them. A failed assertion leaves only this
  // helper, not the test that called it.
  void updates(int n) {
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < 31; ++k) ctx_->x[k] = 0x1000 + k;
      guest_call_indirect(ctx_, image_.addr(kSoundCtrlUpdate));
      for (int k = 0; k < 31; ++k) ASSERT_EQ(ctx_->x[k], 0x1000u + k) << "x" << k << " after the update";
    }
  }
  // A read checked against the game's own decode: its bytes, and whether the
  // game's read body ran.
  void expect_read(FakeReader& r, int32_t n, bool hit, const char* what) {
    // Taken before the read, which moves the position.
    const int32_t before = r.position();
    const int game_reads = g.game_reads;
    int32_t frames = 0;
    const std::vector<uint8_t> got = read(r, n, &frames);
    // Compares as many frames as were delivered, so a short read passes here; a test that cares
    // about the length checks it itself.
    EXPECT_EQ(got, direct_decode(before, frames)) << what;
    EXPECT_EQ(r.position(), before + frames) << what;
    EXPECT_EQ(g.game_reads - game_reads, hit ? 0 : 1) << what;
  }

  SyntheticImage image_;
  GuestContext* ctx_ = nullptr;
};

// Null when the reader holds no entry: before its first read, after a release, when all entries
// are taken or when the read-ahead is off.
const OggAheadEntry* entry_of(const FakeReader& r) {
  for (int i = 0; i < kOggAheadEntries; ++i)
    if (oggahead_entry(i).reader == r.addr()) return &oggahead_entry(i);
  return nullptr;
}

TEST_F(OggAheadTest, FirstReadIsTheGamesAndTheSameReadHitsAfterTwentyOneUpdates) {
  FakeReader r(3 * kRate);
  testing::internal::CaptureStderr();
  expect_read(r, 4096, false, "first read");
  std::string log = testing::internal::GetCapturedStderr();
  char expected[160];
  std::snprintf(expected, sizeof expected, "oggahead: Read %p pos 0 frames 4096: game (part 0, ahead 0 of 0 bytes)\n",
                reinterpret_cast<void*>(r.addr()));
  // The whole log is compared, so this also shows that nothing else was written.
  EXPECT_EQ(log, expected);
  ASSERT_NE(entry_of(r), nullptr);
  EXPECT_EQ(entry_of(r)->largest_read, 4096);

  // One update positions the decoder, twenty decode a twentieth each.
  testing::internal::CaptureStderr();
  updates(1);
  log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(log, std::regex("oggahead: seek 4096 took [0-9]+\\.[0-9]{2} ms\n"))) << log;
  // A twentieth of 4096 frames rounds up to 205, so nineteen slices give 3895 frames and the last
  // one brings the remaining 201.
  updates(19);
  EXPECT_LT(entry_of(r)->part[0].decoded, entry_of(r)->part[0].wanted);
  updates(1);
  EXPECT_EQ(entry_of(r)->part[0].decoded, 4096u * kBytesPerFrame);

  const int decodes = g.decodes, seeks = g.seeks;
  testing::internal::CaptureStderr();
  expect_read(r, 4096, true, "predicted read");
  log = testing::internal::GetCapturedStderr();
  std::snprintf(expected, sizeof expected,
                "oggahead: Read %p pos 4096 frames 4096: hit (part 0, ahead 16384 of 16384 bytes)\n",
                reinterpret_cast<void*>(r.addr()));
  EXPECT_EQ(log, expected);
  EXPECT_EQ(g.decodes, decodes);  // a single copy: no decoder call at all
  EXPECT_EQ(g.seeks, seeks);
}

TEST_F(OggAheadTest, AnEarlyHitDecodesTheRestAtOnce) {
  FakeReader r(3 * kRate);
  expect_read(r, 3000, false, "first read");
  updates(6);  // the seek and five twentieths
  // Five twentieths of 3000 frames are 750, so 3000 of the 12000 bytes are ready at this point.
  const uint64_t ahead = entry_of(r)->part[0].decoded;
  EXPECT_GT(ahead, 0u);
  EXPECT_LT(ahead, 3000u * kBytesPerFrame);
  const int decodes = g.decodes;
  expect_read(r, 3000, true, "half-decoded read");
  EXPECT_GT(g.decodes, decodes);  // the rest, decoded now
  // The next read is predicted again from the new position.
  updates(21);
  expect_read(r, 3000, true, "next read");
}

TEST_F(OggAheadTest, AReadThatDoesNotMatchRunsTheGamesReadAndClearsTheParts) {
  FakeReader r(3 * kRate);
  expect_read(r, 2048, false, "first read");
  updates(21);
  const struct {
    int32_t position, frames;
    const char* what;
  } kMisses[] = {
      {10000, 2048, "another position"},
      {-1, 1024, "another size"},
  };
  for (const auto& m : kMisses) {
    // A position of -1 leaves the reader where the last read stopped, so that only the size
    // differs from the prediction.
    if (m.position >= 0) r.set(F::kPosition, m.position);
    expect_read(r, m.frames, false, m.what);
    // A miss disarms the part, so bytes decoded for the old prediction cannot be served later.
    EXPECT_FALSE(entry_of(r)->part[0].armed) << m.what;
    // After the second miss the reader stands at 10000 + 2048 + 1024 = 13072, and these updates
    // prepare 2048 frames there rather than the 1024 just read.
    updates(21);
  }
  // The prediction now holds the largest read seen (2048) at the position.
  expect_read(r, 2048, true, "largest read at the position");
}

TEST_F(OggAheadTest, AReadThatStopsAtTheEndIsFollowedFromTheLoopPoint) {
  constexpr int32_t kEnd = 2 * kRate, kLoop = 5000, kN = 4000;
  FakeReader r(kEnd);
  // This is 10000 frames before the end: two whole reads of 4000 leave 2000, so the third read
  // stops halfway.
  r.set(F::kPosition, kEnd - 2 * kN - kN / 2);
  expect_read(r, kN, false, "first read");
  auto cycle_to_loop = [&](bool second_cycle) {
    updates(21);
    expect_read(r, kN, true, "read before the end");
    updates(second_cycle ? 42 : 21);  // part 1 as well on the second cycle
    int32_t frames = 0;
    const int32_t before = r.position();
    std::vector<uint8_t> got = read(r, kN, &frames);
    EXPECT_EQ(frames, kN / 2);  // up to the end
    EXPECT_EQ(got, direct_decode(before, frames));
    EXPECT_EQ(r.position(), kEnd);
    EXPECT_TRUE(entry_of(r)->wraps);
    EXPECT_EQ(entry_of(r)->remainder, kN / 2);
    EXPECT_EQ(entry_of(r)->current_part, second_cycle ? 1 : 0);
    r.set(F::kPosition, kLoop);  // the game loops
    // The rest of the read from the loop point: the game's own read the first
    // time (the loop point is not known yet), part 1 the second time.
    expect_read(r, kN / 2, second_cycle, "the rest from the loop point");
    // The position of the first read after one that stopped at the end is remembered as the loop
    // point.
    EXPECT_EQ(entry_of(r)->next_position, kLoop);
  };
  cycle_to_loop(false);
  // Around once more, from the loop point to the end.
  updates(21);
  // The remainder of 2000 frames does not lower the predicted size, which stays at the largest
  // read: 4000 frames, now at position 7000.
  expect_read(r, kN, true, "after the loop");
  // The jump causes a miss but does not erase the loop point, so the second cycle can prepare both
  // pieces of the wrapping read.
  r.set(F::kPosition, kEnd - 2 * kN - kN / 2);
  expect_read(r, kN, false, "jump towards the end");
  cycle_to_loop(true);
  // A read at the end itself (nothing to deliver) leaves the loop point.
  r.set(F::kPosition, kEnd - kN / 2);
  read(r, kN);
  ASSERT_TRUE(entry_of(r)->wraps);
  int32_t frames = -1;
  read(r, kN, &frames);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(entry_of(r)->next_position, kLoop);
}

TEST_F(OggAheadTest, ANinthReaderIsNeverReadAhead) {
  std::vector<std::unique_ptr<FakeReader>> readers;
  for (int i = 0; i < kOggAheadEntries + 1; ++i) readers.push_back(std::make_unique<FakeReader>(3 * kRate));
  // The first eight readers take all the entries, so the ninth finds none free.
  for (auto& r : readers) expect_read(*r, 1024, false, "first read");
  EXPECT_EQ(entry_of(*readers.back()), nullptr);
  for (int round = 0; round < 3; ++round) {
    // One update advances each of the eight readers by a step, so 21 updates are enough for all of
    // them together.
    updates(21);
    for (int i = 0; i < kOggAheadEntries; ++i) expect_read(*readers[i], 1024, true, "one of eight");
    testing::internal::CaptureStderr();
    expect_read(*readers.back(), 1024, false, "the ninth");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(": game (part 0, ahead 0 of 0 bytes)"), std::string::npos) << log;
  }
  // A released entry goes to the ninth reader, which starts afresh.
  guest_call(ctx_, image_.addr(kOggReaderOpenSource), 1, std::array<uint64_t, 1>{readers[3]->addr()}.data());
  expect_read(*readers.back(), 1024, false, "ninth after a release");
  ASSERT_NE(entry_of(*readers.back()), nullptr);
  updates(21);
  expect_read(*readers.back(), 1024, true, "ninth with an entry");
}

TEST_F(OggAheadTest, OpeningAnotherStreamReleasesTheEntry) {
  FakeReader r(3 * kRate);
  expect_read(r, 2048, false, "first read");
  updates(21);
  EXPECT_TRUE(entry_of(r)->part[0].started);
  const uint64_t args[1] = {r.addr()};
  EXPECT_EQ(guest_call(ctx_, image_.addr(kOggReaderOpenSource), 1, args), r.addr());  // the game's Open ran
  // Bytes of the old stream would match a read of the new one by position and size alone, so the
  // entry has to go.
  EXPECT_EQ(entry_of(r), nullptr);
  expect_read(r, 2048, false, "first read of the new stream");
  updates(21);
  expect_read(r, 2048, true, "second read of the new stream");
}

TEST_F(OggAheadTest, TheVariableSwitchesItOffUnlessItIsZero) {
  const struct {
    const char* value;
    bool on;
  } kCases[] = {{"1", false}, {"yes", false}, {"0", true}, {"", true}};
  for (const auto& c : kCases) {
    // The variable is read once after a reset, so each case needs a reset before its first read.
    oggahead_reset_for_tests();
    setenv("TRX_NO_OGG_AHEAD", c.value, 1);
    FakeReader r(3 * kRate);
    testing::internal::CaptureStderr();
    expect_read(r, 2048, false, c.value);
    updates(21);
    expect_read(r, 2048, c.on, c.value);
    updates(21);
    expect_read(r, 2048, c.on, c.value);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(oggahead_on(), c.on) << c.value;
    const size_t off = log.find("oggahead: off\n");
    EXPECT_EQ(off != std::string::npos, !c.on) << c.value << "\n" << log;
    if (!c.on) {
      EXPECT_EQ(log.find("oggahead: off\n", off + 1), std::string::npos) << "logged once";
      EXPECT_EQ(entry_of(r), nullptr);
      // The fixture has set TRX_AUDIO_LOG, yet the line per read does not appear while the
      // read-ahead is off.
      EXPECT_EQ(log.find("oggahead: Read"), std::string::npos);
    }
  }
}

TEST_F(OggAheadTest, DeliveredBytesEqualTheGamesOwnDecodeThroughALoopingTrack) {
  constexpr int32_t kEnd = 100000, kLoop = 12345;
  FakeReader r(kEnd, 300);  // 300 frames readable beyond the end
  int hits = 0;
  // Reads of the game's stream buffer size with a varying number of frames
  // between them; the game loops whenever a read stops at the end.
  const int kUpdatesBetween[] = {0, 21, 3, 25, 21, 1, 40, 21, 12, 21};
  for (int i = 0; i < 60; ++i) {
    const int32_t before = r.position();
    const int game_reads = g.game_reads;
    int32_t frames = 0;
    const std::vector<uint8_t> got = read(r, 4410, &frames);
    ASSERT_EQ(got, direct_decode(before, frames)) << "read " << i << " at " << before;
    // An unchanged counter means a hit and adds one.
    hits += g.game_reads == game_reads;
    // With 300 extra frames a read can stop beyond kEnd, so the test is >= and not ==.
    if (r.position() >= kEnd) r.set(F::kPosition, kLoop);
    // No update at all forces the game's own read, a few leave a part half decoded, 21 complete
    // it, and more give the second part a start.
    updates(kUpdatesBetween[i % std::size(kUpdatesBetween)]);
  }
  // Without this bound the byte checks would also pass if nothing were ever read ahead.
  EXPECT_GT(hits, 30);
}

TEST_F(OggAheadTest, AFailedSeekLeavesThePartUnstarted) {
  FakeReader r(3 * kRate);
  expect_read(r, 2048, false, "first read");
  g.fail_ahead_seeks = true;
  // 25 updates would cover the seek and all the slices, so an unstarted part shows that the failed
  // seek held it back.
  updates(25);
  EXPECT_TRUE(entry_of(r)->part[0].armed);
  EXPECT_FALSE(entry_of(r)->part[0].started);
  expect_read(r, 2048, false, "read after failed seeks");
  g.fail_ahead_seeks = false;
  updates(21);
  expect_read(r, 2048, true, "read after a seek that worked");
}

TEST_F(OggAheadTest, ADecodeThatFailsAheadFinishesThePartAndAHitGetsWhatWasDecoded) {
  FakeReader r(3 * kRate);
  expect_read(r, 2048, false, "first read");
  updates(4);  // the seek and three twentieths
  g.fail_ahead_reads = true;
  updates(1);
  ASSERT_TRUE(entry_of(r)->part[0].finished);
  const uint64_t decoded = entry_of(r)->part[0].decoded;
  // A twentieth of 2048 frames rounds up to 103, so three slices are 309 frames, or 1236 bytes.
  EXPECT_EQ(decoded, 3u * 103 * kBytesPerFrame);
  const int decodes = g.decodes;
  updates(3);  // a finished part is not decoded further
  EXPECT_EQ(g.decodes, decodes);
  const int32_t before = r.position();
  int32_t frames = 0;
  const std::vector<uint8_t> got = read(r, 2048, &frames);
  // The hit returns 309 frames instead of 2048, and the position moves by 309, so the next read
  // continues without a gap.
  EXPECT_EQ(frames, static_cast<int32_t>(decoded / kBytesPerFrame));
  EXPECT_EQ(got, direct_decode(before, frames));
  EXPECT_EQ(r.position(), before + frames);
  EXPECT_EQ(g.decodes, decodes);  // nothing decoded at the read either
  EXPECT_EQ(g.game_reads, 1);
}

TEST_F(OggAheadTest, AStreamThatIsClosedOrNotReadyIsNotServed) {
  const struct {
    uint64_t field;
    const char* what;
  } kCases[] = {{F::kDecoder, "closed"}, {F::kReady, "not ready"}};
  for (const auto& c : kCases) {
    FakeReader r(3 * kRate);
    expect_read(r, 2048, false, "first read");
    updates(21);
    // The whole prediction is ready, so the miss that follows comes from the cleared field and not
    // from missing bytes.
    ASSERT_EQ(entry_of(r)->part[0].decoded, 2048u * kBytesPerFrame) << c.what;
    guest_write<uint8_t>(r.addr() + c.field, 0);
    expect_read(r, 2048, false, c.what);
    // Releases the entry while the reader still exists; the reader of the next case may get the
    // same address and must not inherit it.
    guest_call(ctx_, image_.addr(kOggReaderOpenSource), 1, std::array<uint64_t, 1>{r.addr()}.data());
  }
}

TEST_F(OggAheadTest, ALargerReadGetsALargerBuffer) {
  FakeReader r(3 * kRate);
  expect_read(r, 1024, false, "first read");
  updates(21);
  expect_read(r, 1024, true, "small read");
  EXPECT_EQ(entry_of(r)->part[0].capacity, 1024u * kBytesPerFrame) << "the parts are cleared, the buffer kept";
  expect_read(r, 4096, false, "larger read");
  updates(21);
  // The miss raised the largest read to 4096 frames, so the next prediction needs 16384 bytes
  // instead of 4096.
  EXPECT_EQ(entry_of(r)->part[0].capacity, 4096u * kBytesPerFrame);
  expect_read(r, 4096, true, "larger read again");
}

TEST_F(OggAheadTest, AReaderSiteOnASecondThreadSwitchesItOffForGood) {
  FakeReader main_reader(3 * kRate), other_reader(3 * kRate);
  expect_read(main_reader, 2048, false, "first read");
  // Completes a prediction for main_reader, so its misses further down show that even ready bytes
  // are no longer served.
  updates(21);
  testing::internal::CaptureStderr();
  std::thread([&] {
    GuestContext* ctx = guest_context_new();
    // Two reads show that the notice is logged once and not per read.
    for (int i = 0; i < 2; ++i) {
      std::vector<uint8_t> buffer(2048 * kBytesPerFrame);
      const uint64_t args[4] = {other_reader.addr(), guest_addr(buffer.data()), 0, 2048};
      guest_call(ctx, guest_image_addr(kOggReaderRead), 4, args);
    }
    guest_context_free(ctx);
  }).join();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "oggahead: the game's Ogg reader ran on a second thread; read-ahead off\n");
  // One read by main_reader at the start and two by the other thread.
  EXPECT_EQ(g.game_reads, 3);  // both reads on the other thread ran the game's code
  EXPECT_FALSE(oggahead_on());
  expect_read(main_reader, 2048, false, "main thread after the switch-off");
  updates(21);
  expect_read(main_reader, 2048, false, "and later");
}

}  // namespace

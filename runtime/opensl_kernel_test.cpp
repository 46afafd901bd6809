// The mixer kernel both games' OpenSL ES mixers share: resampling across a
// player's queue, the master ramp and the conversion, on a player record of
// its own, with the cases of both mixers' rules.
#include "runtime/opensl_kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Runs the mixer kernel's templates on a minimal player record and compares the 16-bit result with
// numbers worked out by hand. A Player holds the queue and the position, which the kernel
// advances, so a second mix continues where the first stopped. A Mix is one output call: add()
// sums a player into its float frames and counts the kernel's callbacks, and out() converts the
// sum. The master ramp is tested on plain float arrays.
struct Player {
  SlBuffer queue[kSlQueueSlots] = {};
  int32_t head = 0;
  uint32_t queued = 0, played = 0;
  uint32_t channels = 2, rate = 48000;
  double position = 0;
  int16_t last_frame[2] = {0, 0};
  float gain = 1.0f;
  // The queue points into these vectors. Growing the outer vector moves the inner ones without
  // moving their samples, so queued pointers stay valid.
  std::vector<std::vector<int16_t>> owned;  // the buffers' samples

  Player(uint32_t c, uint32_t r, float g = 1.0f) : channels(c), rate(r), gain(g) {}
  // The tail slot is head + queued, modulo 16. Nothing checks for a full queue, so a test must
  // keep at most 16 buffers queued, none of them empty: the kernel reads a buffer's last frame
  // when it pops it.
  void enqueue(std::vector<int16_t> samples) {
    owned.push_back(std::move(samples));
    queue[(head + queued) % kSlQueueSlots] =
        SlBuffer{owned.back().data(), static_cast<uint32_t>(owned.back().size() / channels)};
    ++queued;
  }
};

struct Mix {
  std::vector<float> acc;
  int freed = 0, emptied = 0;
  explicit Mix(int frames) : acc(static_cast<size_t>(frames) * 2, 0.0f) {}
  // The free callback only counts, because the samples belong to the player's own vectors.
  void add(Player& p) {
    sl_mix_player(
        &p, acc.data(), static_cast<int>(acc.size() / 2), [this](int16_t*) { ++freed; },
        [this](Player*) { ++emptied; });
  }
  std::vector<int16_t> out() const {
    std::vector<int16_t> o(acc.size());
    sl_convert_s16(acc.data(), o.data(), acc.size());
    return o;
  }
};

std::vector<int16_t> constant(size_t frames, int channels, int16_t v) {
  return std::vector<int16_t>(frames * channels, v);
}

TEST(OpenSlKernel, Resampling) {
  struct Case {
    const char* what;
    uint32_t channels, rate;
    std::vector<std::vector<int16_t>> buffers;
    int frames;
    std::vector<int16_t> expect;
    uint32_t queued, played;
    double position;
  };
  const Case cases[] = {
      {"48 kHz constant 16,384 gives 16,384 (16,383.5 to even)",
       2,
       48000,
       {constant(8, 2, 16384)},
       2,
       {16384, 16384, 16384, 16384},
       1,
       0,
       2.0},
      {"a mono frame gives its sample to both sides",
       1,
       48000,
       {{100, -200, 300}},
       2,
       {100, 100, -200, -200},
       1,
       0,
       2.0},
      {"24 kHz: half a frame per output frame; past the data P1 repeats P0 and P2 repeats P1",
       1,
       24000,
       {{1000, 2000, 4000}},
       8,
       {1000, 1000, 1437, 1437, 2000, 2000, 3062, 3062, 4000, 4000, 4125, 4125, 0, 0, 0, 0},
       0,
       1,
       0.0},
      {"22,050 Hz mono: 0.459375 of a frame per output frame",
       1,
       22050,
       {constant(64, 1, 1000)},
       1,
       {1000, 1000},
       1,
       0,
       0.459375},
      {"a queue running out mid-call leaves the rest silent and starts over at 0",
       2,
       48000,
       {{100, 101, 102, 103, 104, 105}},
       5,
       {100, 101, 102, 103, 104, 105, 0, 0, 0, 0},
       0,
       1,
       0.0},
      {"interpolation reaches across buffers: the next buffer's frames are P1 and P2",
       1,
       24000,
       {{0, 0}, {32000}},
       4,
       {0, 0, -2000, -2000, 0, 0, 16000, 16000},
       1,
       1,
       0.0},
      {"24 kHz: 480 frames last 960 output frames",
       2,
       24000,
       {constant(480, 2, 7), constant(480, 2, 9)},
       960,
       {},
       1,
       1,
       0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Player p(k.channels, k.rate);
    for (const auto& b : k.buffers) p.enqueue(b);
    Mix m(k.frames);
    m.add(p);
    const std::vector<int16_t> out = m.out();
    for (size_t i = 0; i < k.expect.size(); ++i) EXPECT_EQ(out[i], k.expect[i]) << i;
    EXPECT_EQ(p.queued, k.queued);
    EXPECT_EQ(p.played, k.played);
    // Each consumed buffer must be handed back exactly once.
    EXPECT_EQ(m.freed, static_cast<int>(k.played));
    EXPECT_EQ(m.emptied, k.queued == 0 ? 1 : 0);
    // Exact equality holds because steps of 1 and 0.5 add up without rounding, and the 22,050 Hz
    // case takes a single step.
    EXPECT_EQ(p.position, k.position);
  }
}

TEST(OpenSlKernel, TheSavedLastFrameIsTheFirstPointBefore) {
  // The first buffer ends in (1000, -1000); the second starts half a frame
  // in at 24 kHz with it as P-1: 2,000 + 0.25 x (1,000 + 0.5 x (-2,000 +
  // 0.5 x 1,000)) = 2,062.5 on the left.
  Player p(2, 24000);
  p.enqueue(constant(480, 2, 1000));
  p.enqueue(constant(480, 2, 2000));
  // 960 output frames at half a source frame each use up exactly the 480 frames of the first
  // buffer, leaving the position at 0 in the second.
  Mix first(960);
  first.add(p);
  EXPECT_EQ(p.last_frame[0], 1000);
  EXPECT_EQ(p.queued, 1u);
  // A fresh accumulator is needed since mixing adds to what is there; the position and last frame
  // carry over in the player.
  Mix second(2);
  second.add(p);
  EXPECT_EQ(second.out(), (std::vector<int16_t>{2000, 2000, 2062, 2062}));
}

TEST(OpenSlKernel, GainAndClipping) {
  EXPECT_EQ(sl_volume_gain(-2000, false), 0.1f);
  EXPECT_EQ(sl_volume_gain(0, false), 1.0f);
  EXPECT_EQ(sl_volume_gain(-600, true), 0.0f);
  // Levels above 0 amplify; the gain function sets no upper limit.
  EXPECT_EQ(sl_volume_gain(2000, false), 10.0f);
  // Two full-scale players in phase clip.
  Player a(2, 48000), b(1, 48000);
  a.enqueue({32767, 32767, -32768, -32768});
  b.enqueue({32767, -32768});
  // Both players add to the same floats, which may pass 1.0: the sum is about 2 x 32,767 on the
  // first frame and is clipped only in the conversion.
  Mix m(2);
  m.add(a);
  m.add(b);
  EXPECT_EQ(m.out(), (std::vector<int16_t>{32767, 32767, -32768, -32768}));
  // -2,000 mB on 10,000 gives 1,000 (999.97).
  Player quiet(2, 48000, sl_volume_gain(-2000, false));
  quiet.enqueue(constant(4, 2, 10000));
  Mix q(1);
  q.add(quiet);
  EXPECT_EQ(q.out(), (std::vector<int16_t>{1000, 1000}));
  // The conversion on its own: x 32,767, ties to even, clipped.
  const float in[] = {0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -1.5f, 0.0f, 1e-9f};
  int16_t out[8];
  sl_convert_s16(in, out, 8);
  // The scale is 32,767 on both sides, so -1.0 gives -32,767 and only values beyond it can reach
  // -32,768.
  EXPECT_EQ(std::vector<int16_t>(out, out + 8),
            (std::vector<int16_t>{16384, -16384, 32767, -32767, 32767, -32768, 0, 0}));
}

TEST(OpenSlKernel, MasterRampTakes960Frames) {
  std::vector<float> acc(2 * 1000, 0.5f);
  float gain = 1.0f;
  sl_master_ramp(acc.data(), 1000, false, &gain);
  EXPECT_EQ(acc[0], 0.5f) << "not muted at gain 1: untouched";
  sl_master_ramp(acc.data(), 1000, true, &gain);
  // The gain moves before it is applied, so the very first frame is already one step down.
  EXPECT_EQ(acc[0], 0.5f * (1.0f - kSlRampStep));
  EXPECT_EQ(acc[1], acc[0]);
  for (int j = 1; j < 959; ++j) ASSERT_LT(acc[2 * j], acc[2 * j - 2]) << j;
  // Frame 958 has taken 959 steps and keeps about 1/960 of the gain; frame 959 takes the last one
  // and snaps to exactly 0, whatever rounding has built up.
  EXPECT_GT(acc[2 * 958], 0.0f);
  for (int j = 959; j < 1000; ++j) ASSERT_EQ(acc[2 * j], 0.0f) << j;
  EXPECT_EQ(gain, 0.0f);
  // Back up over the next call, carried across calls: 480 + 480 frames.
  std::vector<float> up(2 * 480, 0.5f);
  sl_master_ramp(up.data(), 480, false, &gain);
  // 480 steps up from 0 give a gain near 0.5, and 0.5 x 0.5 = 0.25; the tolerance covers the
  // rounding of the repeated additions.
  EXPECT_NEAR(up[2 * 479], 0.25f, 1e-3f);
  sl_master_ramp(up.data(), 480, false, &gain);
  EXPECT_EQ(gain, 1.0f);
}

}  // namespace

/*
 * Checks the audio output through its public functions: the WAV bytes, the device buffers, the
 * statistics and the log lines. Most timing tests install a fake clock and call the pull or push
 * function themselves, so their frame counts are exact; the tests on SDL's dummy and disk drivers
 * run in real time and compare the device's sound with the capture. The output's state, the
 * environment and the clocks belong to the whole process, so the fixture puts them back after each
 * test. Environment variables have to be set before audio_start, and a device has to be paused
 * before its counts or its capture are compared.
 */
#include "runtime/entry/audio_output.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/frame_count.h"
#include "runtime/libc_time.h"
#include "runtime/opensl.h"
#include "support/opensl_game.h"
#include "support/test_files.h"

namespace {

using sltest::Engine;
using sltest::Player;

// audio_set_clock takes a plain function pointer, which cannot carry state, so the fake time lives
// in a global. It is atomic because a device's audio thread may read the clock while the test
// moves it. No fixture resets it: a test that depends on times stores its own.
std::atomic<uint64_t> g_fake_now{0};
uint64_t fake_now() { return g_fake_now.load(); }
constexpr uint64_t kMs = 1000000;

// Copies the bytes in the host's order, which matches the WAV file's order on a little-endian
// host. memcpy allows any offset, aligned or not; the caller makes sure that at + 4 bytes exist.
uint32_t le32(const std::string& s, size_t at) {
  uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}
uint16_t le16(const std::string& s, size_t at) {
  uint16_t v;
  std::memcpy(&v, s.data() + at, 2);
  return v;
}

// `from` must not exceed the size, since the unsigned subtraction would wrap around. The tests
// pass 44 to step over the WAV header; an odd last byte is dropped.
std::vector<int16_t> samples_of(const std::string& bytes, size_t from = 0) {
  std::vector<int16_t> s((bytes.size() - from) / 2);
  std::memcpy(s.data(), bytes.data() + from, s.size() * 2);
  return s;
}

// The stream gain as the device gets it: rounded to nearest, saturating.
std::vector<int16_t> times_gain(const std::vector<int16_t>& in, float gain) {
  std::vector<int16_t> out(in.size());
  for (size_t k = 0; k < in.size(); ++k) {
    // With the default rounding mode, ties go to the even number: 1001 x 0.5 = 500.5 gives 500,
    // and 1003 x 0.5 = 501.5 gives 502. The clamp has to come before the cast, because casting a
    // float outside the int16_t range is undefined.
    float v = std::nearbyint(static_cast<float>(in[k]) * gain);
    out[k] = static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, v)));
  }
  return out;
}

// The text with every run of digits as "N".
std::string shape(const std::string& text) {
  // Lets a log line with measured numbers be compared by its wording: "31.5 ms" becomes "N.N ms",
  // and "s16" becomes "sN".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) {
      out += text[i];
      continue;
    }
    // One N stands for the run; the inner loop then stops on the run's last digit, and the outer
    // loop's own step moves past it.
    out += 'N';
    while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) != 0) ++i;
  }
  return out;
}

bool ends_with(const std::string& text, const std::string& end) {
  // The length test comes first, because the subtraction would wrap around when the text is
  // shorter than the ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Frames that are not silent, in order.
std::vector<int16_t> sounding_frames(const std::vector<int16_t>& s) {
  std::vector<int16_t> out;
  // A frame counts as sounding when either channel is not zero, so one silent channel does not
  // drop it. Left and right stay together as a pair.
  for (size_t k = 0; k + 1 < s.size(); k += 2)
    if (s[k] != 0 || s[k + 1] != 0) {
      out.push_back(s[k]);
      out.push_back(s[k + 1]);
    }
  return out;
}

// Without the silence SDL writes before the device starts and after it stops.
std::vector<int16_t> trim_silence(const std::vector<int16_t>& s) {
  // Both bounds count frames, not samples, hence the factor 2. Silence between two sounding frames
  // is kept, so a hole in the middle still shows in a comparison. Input that is silent throughout
  // leaves begin equal to end and gives an empty vector.
  size_t begin = 0, end = s.size() / 2;
  while (begin < end && s[2 * begin] == 0 && s[2 * begin + 1] == 0) ++begin;
  while (end > begin && s[2 * end - 2] == 0 && s[2 * end - 1] == 0) --end;
  return std::vector<int16_t>(s.begin() + static_cast<long>(2 * begin), s.begin() + static_cast<long>(2 * end));
}

class AudioOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep the folders of tests running at the same time apart.
    dir_ = std::filesystem::temp_directory_path() / ("trx-audio-" + std::to_string(getpid()) + "-" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The gain outlives a test: one that ended with 4.0 would otherwise scale the sound of the
    // next.
    audio_set_gain(1.0f);
  }
  void TearDown() override {
    // The device goes first, so that its thread no longer mixes or appends to the capture while
    // the capture is closed, and before engine_ is destroyed along with the fixture.
    audio_close();
    wav_finish();
    audio_set_clock(nullptr);
    g_fixed_clock.on.store(0);
    g_fixed_clock.ns.store(0);
    // A variable left set would choose the push mode or the driver for the next test in this
    // process.
    for (const char* v : {"TRX_AUDIO_PUSH", "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"}) unsetenv(v);
    std::filesystem::remove_all(dir_);
  }

  // A 48 kHz stereo player, playing, with `frames` frames of a pattern that
  // is never silent.
  Player sounding_player(size_t frames) {
    Player p = engine_.player(2, 48000);
    // Rounds up, so the 16 buffers hold at least `frames`: 48000 gives 3000 per buffer and 400000
    // gives 25000, both exact; 100 would give 7, or 112 frames in all.
    const size_t per_buffer = (frames + 15) / 16;
    for (size_t b = 0; b < 16; ++b) {
      std::vector<int16_t> s(2 * per_buffer);
      for (size_t k = 0; k < per_buffer; ++k) {
        const size_t n = b * per_buffer + k;
        // Left runs from 1000 to 7999 and right from -1000 to -5999, so neither channel reaches
        // zero, even at half gain. Frame 1 is (1001, -1003). The different periods make a lost,
        // repeated or swapped frame visible.
        s[2 * k] = static_cast<int16_t>(1000 + n % 7000);
        s[2 * k + 1] = static_cast<int16_t>(-1000 - static_cast<int>((3 * n) % 5000));
      }
      // EXPECT rather than ASSERT, here and below, because ASSERT can only be used in a function
      // that returns void.
      EXPECT_EQ(engine_.enqueue(p, s), 0);
    }
    EXPECT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
    return p;
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  // Must stay above engine_, which is built from it: members are constructed in the order of
  // declaration and destroyed in reverse.
  sltest::ThreadContext thread_;
  Engine engine_{thread_.get()};
};

// ---- The capture -------------------------------------------------------------------

TEST_F(AudioOutputTest, WavHeader) {
  // The data size is frames x 4, and the RIFF size is 36 more, the header's 44 bytes less the
  // first 8. 480000 frames give 1920000 bytes. 2^30 frames would need 2^32 bytes, one more than
  // the field can hold, so both sizes stay at the largest 32-bit value instead of wrapping to a
  // small one.
  const struct {
    uint64_t frames;
    uint32_t riff, data;
  } rows[] = {{0, 36, 0}, {480000, 36 + 1920000, 1920000}, {1ull << 30, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& row : rows) {
    std::string file = path("h.wav");
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    wav_write_header(f, row.frames);
    std::fclose(f);
    std::string h = read_file(file);
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(h.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(h, 4), row.riff) << row.frames;
    EXPECT_EQ(h.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(h, 16), 16u);
    EXPECT_EQ(le16(h, 20), 1u);
    EXPECT_EQ(le16(h, 22), 2u);
    EXPECT_EQ(le32(h, 24), 48000u);
    EXPECT_EQ(le32(h, 28), 192000u);
    EXPECT_EQ(le16(h, 32), 4u);
    EXPECT_EQ(le16(h, 34), 16u);
    EXPECT_EQ(h.substr(36, 4), "data");
    EXPECT_EQ(le32(h, 40), row.data) << row.frames;
  }
}

TEST_F(AudioOutputTest, FixedClockRunOf600FramesCapturesTenSeconds) {
  Player p = engine_.player(2, 48000);
  // 16 buffers of 30000 frames are 480000 frames, exactly what the run mixes: a frame too many
  // would show in the file's length.
  for (int b = 0; b < 16; ++b) ASSERT_EQ(engine_.enqueue(p, sltest::constant(30000, 2, 16384)), 0);
  ASSERT_EQ(engine_.set_state(p, kSlPlayPlaying), 0);
  const std::string file = path("fixed.wav");
  ASSERT_TRUE(wav_open(file.c_str()));
  // The file is read while the capture is still open, so the header has to have reached the disk
  // and not wait in a stdio buffer.
  EXPECT_EQ(read_file(file).size(), 44u) << "the header for 0 frames is written at once";
  EXPECT_EQ(le32(read_file(file), 40), 0u);
  g_fixed_clock.on.store(1);
  // There is no device here, so each push goes to the clock pump. Under the fixed clock the 600
  // pushes mix 480000 frames, an average of 800 a push, however fast the loop runs.
  for (int frame = 0; frame < 600; ++frame) audio_push_frame();
  testing::internal::CaptureStderr();
  wav_finish();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "wav: 480000 frames (10.00 s)\n");
  const std::string wav = read_file(file);
  ASSERT_EQ(wav.size(), 44u + 480000u * 4);
  EXPECT_EQ(le32(wav, 4), 36u + 1920000u);
  EXPECT_EQ(le32(wav, 40), 1920000u);
  EXPECT_EQ(samples_of(wav, 44), std::vector<int16_t>(960000, 16384));
  EXPECT_EQ(engine_.queue_state(p), std::make_pair(0u, 16u));

  // Without a capture, finishing does nothing.
  testing::internal::CaptureStderr();
  wav_finish();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read_file(file).size(), 44u + 480000u * 4);
}

TEST_F(AudioOutputTest, CaptureThatCannotBeCreated) {
  // The folder "missing" does not exist, so the file cannot be created. The failed open must leave
  // no capture behind: wav_finish then stays silent.
  EXPECT_FALSE(wav_open((dir_ / "missing" / "x.wav").c_str()));
  testing::internal::CaptureStderr();
  wav_finish();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- Pull ----------------------------------------------------------------------------

TEST_F(AudioOutputTest, PullFillsTheDeviceBufferWithTheGain) {
  audio_set_clock(fake_now);
  Player p = sounding_player(48000);
  ASSERT_TRUE(wav_open(path("tiny.wav").c_str()));

  // 2 bytes: the pull counts, nothing is mixed, the bytes are silence.
  uint8_t tiny[2] = {0xAA, 0xAA};
  audio_pull(nullptr, tiny, 2);
  EXPECT_EQ(tiny[0], 0);
  EXPECT_EQ(tiny[1], 0);
  AudioStats s = audio_stats();
  EXPECT_EQ(s.pulls, 1u);
  EXPECT_EQ(s.frames_pulled, 0u);
  EXPECT_EQ(s.capture_frames, 0u);
  EXPECT_EQ(p.record()->position, 0.0);

  // 402 bytes: 100 frames, then 2 bytes of silence; the device gets the
  // capture times the gain.
  for (float gain : {0.5f, 1.0f, 0.0f, 1.5f}) {
    const std::string file = path("pull.wav");
    ASSERT_TRUE(wav_open(file.c_str()));
    audio_set_gain(gain);
    // The 0xAA fill shows any byte the pull leaves unwritten, in particular the two after the last
    // whole frame.
    std::vector<uint8_t> buffer(402, 0xAA);
    audio_pull(nullptr, buffer.data(), 402);
    wav_finish();
    EXPECT_EQ(buffer[400], 0);
    EXPECT_EQ(buffer[401], 0);
    std::vector<int16_t> got(200);
    std::memcpy(got.data(), buffer.data(), 400);
    // The capture is taken before the gain, so it serves as the reference: the expected device
    // samples are worked out from it, not from the player's pattern, which moves on by 100 frames
    // in each round.
    std::vector<int16_t> mixed = samples_of(read_file(file), 44);
    ASSERT_EQ(mixed.size(), 200u);
    EXPECT_EQ(got, times_gain(mixed, gain)) << gain;
  }

  // The gain saturates.
  engine_.destroy(p);
  Player q = engine_.player(2, 48000);
  ASSERT_EQ(engine_.enqueue(q, {16384, -16384, 30000, -30000}), 0);
  ASSERT_EQ(engine_.set_state(q, kSlPlayPlaying), 0);
  // 16384 x 4 = 65536 lies beyond the 16-bit range. Without the clamp the sample would wrap
  // around, here to 0; both signs are checked because the limits differ, 32767 and -32768.
  audio_set_gain(4.0f);
  int16_t loud[4];
  audio_pull(nullptr, reinterpret_cast<uint8_t*>(loud), 8);
  EXPECT_EQ(std::vector<int16_t>(loud, loud + 4), (std::vector<int16_t>{32767, -32768, 32767, -32768}));
}

TEST_F(AudioOutputTest, PullIntervals) {
  audio_set_clock(fake_now);
  const struct {
    uint64_t at_ms;
    int bytes;
  } pulls[] = {{1000, 400}, {1010, 400}, {1050, 4}, {1051, 0}, {1090, 8}, {1095, 3}, {1125, 4}};
  for (const auto& pull : pulls) {
    g_fake_now.store(pull.at_ms * kMs);
    // The extra byte keeps the vector from being empty for the pull of 0 bytes.
    std::vector<uint8_t> buffer(static_cast<size_t>(pull.bytes) + 1);
    audio_pull(nullptr, buffer.data(), pull.bytes);
  }
  AudioStats s = audio_stats();
  EXPECT_EQ(s.pulls, 7u);
  EXPECT_EQ(s.frames_pulled, 100u + 100 + 1 + 0 + 2 + 0 + 1);
  // The times give intervals of 10, 40, 1, 39, 5 and 30 ms. Pulls too small for a frame also end
  // an interval: if the 3-byte pull at 1095 did not, 1090 to 1125 would make 35 ms and a third
  // long interval.
  EXPECT_EQ(s.longest_interval_ns, 40 * kMs);
  EXPECT_EQ(s.intervals_over_30ms, 2u);  // 40 and 39 ms; the last, exactly 30 ms, does not count
}

TEST_F(AudioOutputTest, PullSummaryLine) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testing::internal::CaptureStderr();
  audio_start(1.0f);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(audio_has_stream());
  audio_pause();
  audio_set_clock(fake_now);  // the statistics start afresh, with the device's own pulls stopped
  // 192000 + 96000 + 4 bytes are 72001 frames, printed as 1.50 s at 48000 Hz. The intervals are
  // 31.5 and 3.5 ms, so one is over 30 ms.
  const struct {
    uint64_t at_ns;
    int bytes;
  } pulls[] = {{1000 * kMs, 192000}, {1031 * kMs + kMs / 2, 96000}, {1035 * kMs, 4}};
  for (const auto& pull : pulls) {
    g_fake_now.store(pull.at_ns);
    std::vector<uint8_t> buffer(static_cast<size_t>(pull.bytes));
    audio_pull(nullptr, buffer.data(), pull.bytes);
  }
  testing::internal::CaptureStderr();
  audio_summary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "audio: device pulled 3 times, 1.50 s of sound, longest interval 31.5 ms, 1 intervals over 30 ms\n");
}

// In pull mode only the device mixes: the frame's push does nothing.
TEST_F(AudioOutputTest, PushFrameLeavesPullModeToTheDevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sounding_player(48000);
  testing::internal::CaptureStderr();
  audio_start(1.0f);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(audio_has_stream());
  ASSERT_FALSE(audio_push_mode());
  // With the device's own pulls stopped, a change between the two readings could come from the
  // pushes alone.
  audio_pause();
  ASSERT_TRUE(wav_open(path("pull-only.wav").c_str()));
  const AudioStats before = audio_stats();
  for (int frame = 0; frame < 3; ++frame) audio_push_frame();
  const AudioStats after = audio_stats();
  EXPECT_EQ(after.capture_frames, before.capture_frames);
  EXPECT_EQ(after.pulls, before.pulls);
  EXPECT_EQ(after.underruns, 0);
}

// ---- Push ----------------------------------------------------------------------------

// A push-mode stream on SDL's disk driver, paused, so that nothing drains
// its queue unless the test says so.
class PushTest : public AudioOutputTest {
 protected:
  void SetUp() override {
    // The base comes first because it makes the folder that path() points into.
    AudioOutputTest::SetUp();
    setenv("TRX_AUDIO_PUSH", "1", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path("device.raw").c_str(), 1);
    testing::internal::CaptureStderr();
    audio_start(1.0f);
    log_ = testing::internal::GetCapturedStderr();
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on an open
    // device.
    ASSERT_TRUE(audio_push_mode()) << log_;
    audio_pause();
    ASSERT_TRUE(wav_open(path("push.wav").c_str()));
    player_ = sounding_player(400000);
  }
  // Gives the device queue an exact size, odd byte counts included. An ASSERT that fails here
  // leaves this helper, not the test that called it.
  void queue_bytes(uint32_t bytes) {
    SDL_ClearQueuedAudio(audio_device());
    std::vector<uint8_t> zeros(bytes);
    if (bytes > 0) {
      ASSERT_EQ(SDL_QueueAudio(audio_device(), zeros.data(), bytes), 0);
    }
    ASSERT_EQ(SDL_GetQueuedAudioSize(audio_device()), bytes);
  }
  std::string log_;
  Player player_;
};

TEST_F(PushTest, TopsTheQueueUpTo100ms) {
  EXPECT_NE(log_.find("pushed after each frame\n"), std::string::npos) << log_;
  // The target of 100 ms is 4800 frames, or 19200 bytes. The queue is counted in whole frames,
  // rounded down, before it is subtracted: 12002 bytes count as 3000 frames, so 1800 are mixed and
  // the queue ends at 19202 bytes. 19199 bytes count as 4799, so one frame is added. A queue above
  // the target must give 0, not a negative count.
  const struct {
    uint32_t queued;
    uint64_t mixed;
  } rows[] = {{12000, 1800}, {12002, 1800}, {0, 4800},  {3, 4800}, {4, 4799},
              {19196, 1},    {19199, 1},    {19200, 0}, {40000, 0}};
  for (const auto& row : rows) {
    queue_bytes(row.queued);
    const uint64_t before = audio_stats().capture_frames;
    audio_push_frame();
    const uint64_t mixed = audio_stats().capture_frames - before;
    EXPECT_EQ(mixed, row.mixed) << row.queued;
    EXPECT_EQ(SDL_GetQueuedAudioSize(audio_device()), row.queued + mixed * 4) << row.queued;
  }
}

TEST_F(PushTest, GapsAndUnderrunsFollowTheClock) {
  audio_set_clock(fake_now);
  guest_frame_count = 77;
  constexpr int kAsLeft = -1;  // the queue as the last push left it
  // An underrun needs less than one frame (4 bytes) left in the queue; its gap is the time since
  // the previous push less the 100 ms that push had queued. At 1200 that is 150 - 100 = 50 ms. At
  // 1400 it is 190 - 100 = 90 ms, counted from 1210, so a push that finds the queue full also
  // moves the reference time.
  const struct {
    uint64_t at_ms;
    int queued;    // bytes the device left queued since the last push
    bool cleared;  // the frame loop resumed (audio_clear) before this push
    int underruns;
    const char* line;
  } pushes[] = {
      {1000, 0, false, 0, ""},  // the tracker is not armed yet
      {1050, 0, false, 1, ""},  // empty again, 50 ms after: no gap
      {1200, 0, false, 2, "audio: gap of about 50 ms (frame 77)\n"},
      {1210, kAsLeft, false, 2, ""},  // still full: nothing
      {1400, 0, false, 3, "audio: gap of about 90 ms (frame 77)\n"},
      {1900, 0, true, 3, ""},  // after a resume the tracker starts again
      {2300, 0, false, 4, "audio: gap of about 300 ms (frame 77)\n"},
      {2400, 3, false, 5, ""},  // 3 bytes is an underrun; exactly 100 ms is no gap
      {2600, 4, false, 5, ""},  // 4 bytes is none
      {2800, 1, false, 6, "audio: gap of about 100 ms (frame 77)\n"},
  };
  for (const auto& push : pushes) {
    g_fake_now.store(push.at_ms * kMs);
    if (push.queued != kAsLeft) queue_bytes(static_cast<uint32_t>(push.queued));
    if (push.cleared) audio_clear();
    testing::internal::CaptureStderr();
    audio_push_frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), push.line) << push.at_ms;
    EXPECT_EQ(audio_stats().underruns, push.underruns) << push.at_ms;
  }
  guest_frame_count = 0;
  // 50 + 90 + 300 + 100 ms; the underruns at 1050 and 2400 add none.
  EXPECT_DOUBLE_EQ(audio_stats().gap_ms, 540.0);
  testing::internal::CaptureStderr();
  audio_summary();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "audio: 6 underruns, about 540 ms of gaps\n");
}

TEST_F(PushTest, ClearEmptiesTheQueue) {
  audio_push_frame();
  EXPECT_EQ(SDL_GetQueuedAudioSize(audio_device()), 19200u);
  audio_clear();
  EXPECT_EQ(SDL_GetQueuedAudioSize(audio_device()), 0u);
}

// ---- The clock pump -------------------------------------------------------------------

TEST_F(AudioOutputTest, ClockPumpFollowsTheClock) {
  audio_set_clock(fake_now);
  ASSERT_FALSE(audio_has_stream());
  ASSERT_TRUE(wav_open(path("pump.wav").c_str()));
  // A frame lasts 20833.3 ns, hence the step from 480 to 481 between 20833 and 20834 ns. Totals
  // follow the time since the start, so fractions are not lost: rounding down each step by itself
  // would reach 10559 at 5220 ms, not 10560.
  const struct {
    uint64_t at_ns;
    uint64_t total;  // frames mixed since the first pump
  } steps[] = {
      {5000 * kMs, 0},                                 // the first pump sets the start
      {5010 * kMs, 480},                               // 10 ms
      {5010 * kMs, 480},                               // no time, no frames
      {5010 * kMs + 20833, 480},                       // less than a frame more
      {5010 * kMs + 20834, 481}, {5220 * kMs, 10560},  // 220 ms, in pieces of at most 4,800
      {6000 * kMs, 48000},
  };
  for (const auto& step : steps) {
    g_fake_now.store(step.at_ns);
    audio_push_frame();  // no stream: the pump
    EXPECT_EQ(audio_stats().capture_frames, step.total) << step.at_ns;
  }
}

// ---- Real devices ---------------------------------------------------------------------

TEST_F(AudioOutputTest, DriverLines) {
  const std::string unwritable = path("missing/device.raw");
  // The period is the driver's choice, so the line is compared by its shape.
  const std::string device_line = "audio: device 48000 Hz, N frames per period (N.N ms)\n";
  const struct {
    const char* driver;
    const char* file;
    bool push;
    bool stream;
    std::string first, second;  // the last two lines, the second by its shape
  } rows[] = {
      {"dummy", nullptr, false, true, "audio: SDL driver dummy, 48000 Hz stereo s16, gain 0.25, pulled by the device\n",
       device_line},
      {"dummy", nullptr, true, true,
       "audio: SDL driver dummy, 48000 Hz stereo s16, gain 0.25, pushed after each frame\n", device_line},
      {"nosuchdriver", nullptr, false, false,
       "audio: SDL_INIT_AUDIO failed (Audio target 'nosuchdriver' not available), running silent\n", ""},
      {"disk", unwritable.c_str(), false, false,
       "audio: no playback device (Couldn't open " + unwritable + "), running silent\n", ""},
  };
  for (const auto& row : rows) {
    setenv("SDL_AUDIODRIVER", row.driver, 1);
    if (row.file != nullptr) setenv("SDL_DISKAUDIOFILE", row.file, 1);
    // "yes" shows that the push mode does not depend on the value being "1".
    setenv("TRX_AUDIO_PUSH", row.push ? "yes" : "0", 1);  // "0" is pull
    testing::internal::CaptureStderr();
    audio_start(0.25f);
    std::string log = testing::internal::GetCapturedStderr();
    if (row.second.empty()) {
      EXPECT_TRUE(ends_with(log, row.first)) << log;
    } else {
      const size_t second = log.rfind("audio: device ");
      ASSERT_NE(second, std::string::npos) << log;
      EXPECT_TRUE(ends_with(log.substr(0, second), row.first)) << log;
      EXPECT_EQ(shape(log.substr(second)), shape(row.second)) << log;
      // The shape turns the rate into N as well, so the 48000 is checked here on the real text; 24
      // is the length of that prefix.
      EXPECT_EQ(log.compare(second, 24, "audio: device 48000 Hz, "), 0) << log;
    }
    EXPECT_EQ(audio_has_stream(), row.stream) << row.driver;
    // Asking for the push mode has no effect when no stream could be opened.
    EXPECT_EQ(audio_push_mode(), row.push && row.stream) << row.driver;
    audio_pause();
    audio_close();
  }
}

TEST_F(AudioOutputTest, PauseStopsThePullsAndResumeGoesOn) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sounding_player(400000);
  testing::internal::CaptureStderr();
  audio_start(1.0f);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(audio_has_stream());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  audio_pause();
  // Read after the pause, since an exact comparison needs a count that no longer moves. How many
  // pulls fit into the sleeps depends on the machine, so the other checks ask just for more than
  // before.
  const uint64_t pulled = audio_stats().pulls;
  EXPECT_GT(pulled, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(audio_stats().pulls, pulled);
  audio_resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  audio_pause();
  EXPECT_GT(audio_stats().pulls, pulled);
  testing::internal::CaptureStderr();
  audio_summary();
  std::string line = testing::internal::GetCapturedStderr();
  EXPECT_EQ(shape(line),
            "audio: device pulled N times, N.N s of sound, longest interval N.N ms, N intervals over N ms\n")
      << line;
  // The shape hides the number, so a count of 0 has to be ruled out separately.
  EXPECT_EQ(line.find("audio: device pulled 0 times"), std::string::npos) << line;
}

// What SDL's disk driver wrote, once the device is closed.
std::vector<int16_t> device_file(const std::string& file) { return samples_of(read_file(file)); }

TEST_F(AudioOutputTest, DiskDeviceGetsTheCaptureTimesTheGainPulled) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  const std::string raw = path("pulled.raw");
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  sounding_player(400000);
  const std::string capture = path("pulled.wav");
  // Opened before the device starts, so that the first pull is captured too.
  ASSERT_TRUE(wav_open(capture.c_str()));
  testing::internal::CaptureStderr();
  audio_start(0.5f);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_NE(log.find("audio: SDL driver disk, 48000 Hz stereo s16, gain 0.50, pulled by the device\n"),
            std::string::npos)
      << log;
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // Pausing before the capture is closed keeps the two in step: a later pull would reach the
  // device without being captured.
  audio_pause();
  wav_finish();
  const AudioStats s = audio_stats();
  // The driver's file is read after the close, when its last writes are done.
  audio_close();

  std::vector<int16_t> mixed = samples_of(read_file(capture), 44);
  ASSERT_GT(mixed.size(), 0u);
  EXPECT_EQ(s.frames_pulled, mixed.size() / 2);
  // Trimming silence from the device's file is a fair comparison only if the mix holds no silent
  // frame of its own.
  ASSERT_EQ(sounding_frames(mixed), mixed) << "the test's sound is never silent";
  EXPECT_EQ(trim_silence(device_file(raw)), times_gain(mixed, 0.5f));
}

TEST_F(AudioOutputTest, DiskDeviceGetsTheCaptureTimesTheGainPushed) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("TRX_AUDIO_PUSH", "1", 1);
  const std::string raw = path("pushed.raw");
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  sounding_player(400000);
  const std::string capture = path("pushed.wav");
  ASSERT_TRUE(wav_open(capture.c_str()));
  testing::internal::CaptureStderr();
  audio_start(0.5f);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(audio_push_mode()) << log;
  // About 320 ms of pushing on top of the 100 ms queue, far less than the 8.3 s that the player's
  // 400000 frames last.
  for (int frame = 0; frame < 20; ++frame) {
    audio_push_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  // Let the device play what is queued.
  for (int wait = 0; wait < 300 && SDL_GetQueuedAudioSize(audio_device()) > 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(SDL_GetQueuedAudioSize(audio_device()), 0u);
  // An empty queue means SDL has taken the last bytes, not that the driver has written them; the
  // pause gives the last period time to reach the file.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  audio_pause();
  wav_finish();
  audio_close();

  std::vector<int16_t> mixed = samples_of(read_file(capture), 44);
  ASSERT_GT(mixed.size(), 0u);
  // Needed because the comparison below drops silent frames throughout the device's file, not just
  // at its ends as in the pulled test; a silent frame in the mix would be missing there.
  ASSERT_EQ(sounding_frames(mixed), mixed) << "the test's sound is never silent";
  // The device plays silence wherever the queue ran dry (a slow test run).
  EXPECT_EQ(sounding_frames(device_file(raw)), times_gain(mixed, 0.5f));
}

}  // namespace

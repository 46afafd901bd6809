// The audio device output over SDL2: a device opened with a fill callback
// (pull mode) or fed through SDL's queue (push mode); the stream gain is
// applied here, saturating, to what goes to the device.
#include "runtime/entry/audio_output.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/alsa_messages.h"
#include "runtime/frame_count.h"
#include "runtime/host_layer.h"
#include "runtime/libc_time.h"
#include "runtime/log.h"
#include "runtime/opensl.h"

namespace {

constexpr int kPushTargetFrames = 4800;  // 100 ms kept queued in push mode
constexpr uint32_t kPushTargetBytes = kPushTargetFrames * kAudioFrameBytes;
constexpr int kPumpChunkFrames = 4800;
constexpr int kFixedClockFrames = 800;  // one sixtieth of a second
constexpr uint64_t kSlowPullNs = 30000000;
// Equals the 100 ms that push mode keeps queued: sound stops only once that much time has passed
// since the queue was last full.
constexpr double kGapAllowanceMs = 100.0;

SDL_AudioDeviceID g_device = 0;
bool g_push = false;
// Atomic because the main thread sets it while the device's audio thread reads it in audio_pull.
// Relaxed order is enough, as no other data is published through it.
std::atomic<float> g_gain{1.0f};

std::vector<int16_t> g_mix;          // the mix buffer, grown and reused
std::vector<int16_t> g_push_buffer;  // push mode: the mix with the gain applied

// Pull statistics (the audio thread).
uint64_t g_pulls = 0;
uint64_t g_frames_pulled = 0;
bool g_has_previous_pull = false;
uint64_t g_previous_pull_ns = 0;
uint64_t g_longest_interval_ns = 0;
uint64_t g_intervals_over_30ms = 0;

// Push statistics and the gap tracker (main thread).
int g_underruns = 0;
double g_gap_ms = 0.0;
// False until the first push after a start or a clear, so that the queue being empty at that point
// is not counted as an underrun.
bool g_gap_armed = false;
uint64_t g_last_push_ns = 0;

// Clock pump (main thread).
bool g_pump_started = false;
uint64_t g_pump_start_ns = 0;
uint64_t g_pump_mixed = 0;

// The WAV capture.
std::FILE* g_wav = nullptr;
uint64_t g_wav_frames = 0;

uint64_t monotonic_ns() {
  HostTimespec t;
  host_clock_gettime(1, &t);
  return static_cast<uint64_t>(t.sec) * 1000000000ull + static_cast<uint64_t>(t.nsec);
}
uint64_t (*g_clock)() = monotonic_ns;

// The stream gain, saturating.
void apply_gain(const int16_t* in, int16_t* out, size_t samples, float gain) {
  // Unit gain copies the samples bit for bit and skips the float path.
  if (gain == 1.0f) {
    std::memcpy(out, in, samples * sizeof(int16_t));
    return;
  }
  for (size_t k = 0; k < samples; ++k) {
    const float v = static_cast<float>(in[k]) * gain;
    // The limits are tested before the conversion, so the rounded value fits 16 bits: 20000 at
    // gain 2 gives 40000 and becomes 32767, while 101 at gain 0.5 gives 50.5 and rounds to the
    // even 50.
    out[k] = v > 32767.0f ? int16_t{32767} : v < -32768.0f ? int16_t{-32768} : static_cast<int16_t>(std::lrintf(v));
  }
}

// Writes byte by byte, so the header is little-endian on any host, as WAV requires.
void put_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A size field of the header; a capture too long for 32 bits says so with
// the largest value rather than a wrapped one.
uint32_t size_field(uint64_t bytes) { return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes); }

void reset_statistics() {
  g_pulls = g_frames_pulled = 0;
  g_has_previous_pull = false;
  g_previous_pull_ns = g_longest_interval_ns = g_intervals_over_30ms = 0;
  g_underruns = 0;
  g_gap_ms = 0.0;
  g_gap_armed = false;
  g_last_push_ns = 0;
}

}  // namespace

// Each failure leaves g_device at 0; audio_push_frame then keeps the mixer advancing by the clock,
// so the game's sounds still progress without a device.
void audio_start(float gain) {
  if (g_device != 0) audio_close();
  alsa_messages_apply();  // a missing sound card is the one line below, not ALSA's own
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_printf("audio: SDL_INIT_AUDIO failed (%s), running silent\n", SDL_GetError());
    return;
  }
  const char* push = std::getenv("TRX_AUDIO_PUSH");
  // Unset, empty and exactly "0" select pull mode; any other text, even "00", selects push mode.
  g_push = push != nullptr && push[0] != '\0' && std::strcmp(push, "0") != 0;
  // Done before the device is unpaused, after which the audio thread writes the pull counters.
  reset_statistics();

  SDL_AudioSpec want{};
  want.freq = kAudioRate;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 0;  // the device's own period
  want.callback = g_push ? nullptr : audio_pull;
  SDL_AudioSpec have{};
  g_gain.store(gain, std::memory_order_relaxed);
  // Only the period length may differ from the request. SDL converts rate, format and channels
  // itself, so the mixer can rely on 48,000 Hz stereo s16 whatever the hardware uses.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (g_device == 0) {
    log_printf("audio: no playback device (%s), running silent\n", SDL_GetError());
    // Balances the init above; audio_close returns early without a device and would not do it.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // SDL opens a device paused, so nothing plays until this call.
  SDL_PauseAudioDevice(g_device, 0);
  const char* driver = SDL_GetCurrentAudioDriver();
  log_printf("audio: SDL driver %s, %d Hz stereo s16, gain %.2f, %s\n", driver != nullptr ? driver : "(none)",
             kAudioRate, static_cast<double>(gain), g_push ? "pushed after each frame" : "pulled by the device");
  log_printf("audio: device %d Hz, %d frames per period (%.1f ms)\n", have.freq, static_cast<int>(have.samples),
             have.freq != 0 ? have.samples * 1000.0 / have.freq : 0.0);
}

void audio_close() {
  if (g_device == 0) return;
  SDL_CloseAudioDevice(g_device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_device = 0;
}

bool audio_has_stream() { return g_device != 0; }
bool audio_push_mode() { return g_device != 0 && g_push; }
uint32_t audio_device() { return g_device; }

void audio_pull(void*, uint8_t* stream, int bytes) {
  const uint64_t now = g_clock();
  // The first pull has no predecessor and so adds no interval.
  if (g_has_previous_pull) {
    const uint64_t interval = now - g_previous_pull_ns;
    if (interval > g_longest_interval_ns) g_longest_interval_ns = interval;
    if (interval > kSlowPullNs) ++g_intervals_over_30ms;
  }
  ++g_pulls;
  // Rounds down to whole frames of 4 bytes. A request of 4,099 bytes mixes 1,024 frames, or 4,096
  // bytes, and the last 3 are zeroed below; a request under 4 bytes is all silence.
  const int frames = bytes >= kAudioFrameBytes ? bytes / kAudioFrameBytes : 0;
  g_frames_pulled += static_cast<uint64_t>(frames);
  g_previous_pull_ns = now;
  g_has_previous_pull = true;
  int written = 0;
  if (frames >= 1) {
    const int16_t* mixed = audio_mix_frames(frames);
    apply_gain(mixed, reinterpret_cast<int16_t*>(stream), static_cast<size_t>(frames) * 2,
               g_gain.load(std::memory_order_relaxed));
    written = frames * kAudioFrameBytes;
  }
  if (bytes > written) std::memset(stream + written, 0, static_cast<size_t>(bytes - written));
}

// Called once per game frame. The fixed clock takes precedence over any device, a missing device
// falls back to the clock pump, pull mode needs nothing here, and push mode tops the queue up to
// its target.
void audio_push_frame() {
  if (libc_fixed_clock_on()) {
    // 48,000 / 60 = 800 frames per call, whatever the real time, which makes a capture repeatable.
    // Nothing from here goes to the device.
    audio_mix_frames(kFixedClockFrames);
    return;
  }
  if (g_device == 0) {
    audio_pump_by_clock();
    return;
  }
  if (!g_push) return;
  const uint32_t queued = SDL_GetQueuedAudioSize(g_device);
  const uint64_t now = g_clock();
  // Up to 3 bytes is less than one frame, so the queue counts as empty.
  if (queued <= 3 && g_gap_armed) {
    ++g_underruns;
    // With 150 ms since the last recorded time the gap is 150 - 100 = 50 ms. After 80 ms the
    // underrun is still counted, but it adds no gap time.
    const double gap = static_cast<double>(static_cast<int64_t>(now - g_last_push_ns)) / 1e6 - kGapAllowanceMs;
    if (gap > 0) {
      g_gap_ms += gap;
      log_printf("audio: gap of about %.0f ms (frame %d)\n", gap, guest_frame_count);
    }
    g_gap_armed = true;
    g_last_push_ns = now;
  } else {
    g_gap_armed = true;
    // Recorded even when the queue is full and nothing is pushed: either way it holds about 100 ms
    // from this moment, which the gap allowance relies on.
    g_last_push_ns = now;
    if (queued >= kPushTargetBytes) return;
  }
  // Tops up to the target: 4,800 queued bytes are 1,200 frames, so 3,600 are mixed. The early
  // return above keeps this at 1 or more.
  const int frames = kPushTargetFrames - static_cast<int>(queued / kAudioFrameBytes);
  const int16_t* mixed = audio_mix_frames(frames);
  const size_t samples = static_cast<size_t>(frames) * 2;
  if (g_push_buffer.size() < samples) g_push_buffer.resize(samples);
  apply_gain(mixed, g_push_buffer.data(), samples, g_gain.load(std::memory_order_relaxed));
  SDL_QueueAudio(g_device, g_push_buffer.data(), static_cast<Uint32>(frames * kAudioFrameBytes));
}

// Returns the shared mix buffer, valid only until the next call, which overwrites it and may move
// it. With n below 1 nothing is mixed or captured.
const int16_t* audio_mix_frames(int n) {
  if (n < 1) return g_mix.data();
  const size_t samples = static_cast<size_t>(n) * 2;
  if (g_mix.size() < samples) g_mix.resize(samples);
  sl_mix(g_mix.data(), n);
  // The capture takes the mix before the gain, so the file does not depend on the volume.
  if (g_wav != nullptr) {
    std::fwrite(g_mix.data(), kAudioFrameBytes, static_cast<size_t>(n), g_wav);
    g_wav_frames += static_cast<uint64_t>(n);
  }
  return g_mix.data();
}

void audio_pump_by_clock() {
  const uint64_t now = g_clock();
  // The first call only sets the starting point: nothing is due yet.
  if (!g_pump_started) {
    g_pump_started = true;
    g_pump_start_ns = now;
    g_pump_mixed = 0;
  }
  // A clock reading before the start counts as no time, not as a huge unsigned value.
  const uint64_t elapsed = now > g_pump_start_ns ? now - g_pump_start_ns : 0;
  // elapsed x 48,000 / 1e9, without overflow for long runs.
  const uint64_t due = elapsed / 1000000000ull * kAudioRate + elapsed % 1000000000ull * kAudioRate / 1000000000ull;
  // The amount due is counted from the start, so rounding does not build up from call to call.
  // After 2.5 s it is 96,000 + 24,000 = 120,000 frames. A backlog of 10,000 is mixed as 4,800,
  // 4,800 and 400, which bounds the buffer.
  while (g_pump_mixed < due) {
    const uint64_t left = due - g_pump_mixed;
    const int n = left < kPumpChunkFrames ? static_cast<int>(left) : kPumpChunkFrames;
    audio_mix_frames(n);
    g_pump_mixed += static_cast<uint64_t>(n);
  }
}

void audio_pause() {
  if (g_device != 0) SDL_PauseAudioDevice(g_device, 1);
}

void audio_resume() {
  if (g_device != 0) SDL_PauseAudioDevice(g_device, 0);
}

void audio_clear() {
  if (g_device != 0 && g_push) SDL_ClearQueuedAudio(g_device);
  // The queue is now empty on purpose, so the next push must not count it as an underrun.
  g_gap_armed = false;
}

void audio_set_gain(float gain) { g_gain.store(gain, std::memory_order_relaxed); }
float audio_gain() { return g_gain.load(std::memory_order_relaxed); }

void audio_summary() {
  if (g_device == 0) return;
  if (g_push) {
    log_printf("audio: %d underruns, about %.0f ms of gaps\n", g_underruns, g_gap_ms);
  } else {
    log_printf(
        "audio: device pulled %llu times, %.2f s of sound, longest interval %.1f ms, %llu intervals over 30 ms\n",
        static_cast<unsigned long long>(g_pulls), static_cast<double>(g_frames_pulled) / kAudioRate,
        static_cast<double>(g_longest_interval_ns) / 1e6, static_cast<unsigned long long>(g_intervals_over_30ms));
  }
}

// Ends a running capture first. If the file cannot be opened, no capture is active afterwards.
bool wav_open(const char* path) {
  wav_finish();
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  // Reserves the 44 header bytes with sizes for no frames; wav_finish writes the real ones over
  // them.
  wav_write_header(f, 0);
  std::fflush(f);
  g_wav = f;
  g_wav_frames = 0;
  return true;
}

void wav_write_header(std::FILE* file, uint64_t frames) {
  uint8_t h[44];
  const uint64_t data_bytes = frames * kAudioFrameBytes;
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes, hence 44 - 8 = 36 plus the data. One second of
  // sound has 192,000 data bytes and a RIFF size of 192,036.
  put_le32(h + 4, size_field(36 + data_bytes));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le32(h + 16, 16);
  put_le16(h + 20, 1);  // PCM
  put_le16(h + 22, 2);  // channels
  put_le32(h + 24, kAudioRate);
  put_le32(h + 28, kAudioRate * kAudioFrameBytes);
  put_le16(h + 32, kAudioFrameBytes);
  put_le16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put_le32(h + 40, size_field(data_bytes));
  std::fwrite(h, 1, sizeof h, file);
}

void wav_finish() {
  if (g_wav == nullptr) return;
  // The length is known only now, so the header is rewritten in place before the file is closed.
  std::fseek(g_wav, 0, SEEK_SET);
  wav_write_header(g_wav, g_wav_frames);
  std::fclose(g_wav);
  g_wav = nullptr;
  // The frame count is kept after closing, so audio_stats still reports it until the next
  // wav_open.
  log_printf("wav: %llu frames (%.2f s)\n", static_cast<unsigned long long>(g_wav_frames),
             static_cast<double>(g_wav_frames) / kAudioRate);
}

AudioStats audio_stats() {
  return AudioStats{g_pulls,     g_frames_pulled, g_longest_interval_ns, g_intervals_over_30ms,
                    g_underruns, g_gap_ms,        g_wav_frames};
}

// Null restores the monotonic clock. Statistics and pump start over because times from two
// different clocks cannot be subtracted.
void audio_set_clock(uint64_t (*now_ns)()) {
  g_clock = now_ns != nullptr ? now_ns : monotonic_ns;
  reset_statistics();
  g_pump_started = false;
}

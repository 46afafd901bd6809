// The audio device output: the OpenSL mixer's 48,000 Hz 16-bit stereo sound
// played through one SDL audio device, pulled by SDL's audio thread (the
// default) or pushed by the main thread after every frame (TRX_AUDIO_PUSH);
// the clock pump that keeps the mixer going without a device; the WAV capture
// of everything mixed; the exit summary.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kAudioRate = 48000;
constexpr int kAudioFrameBytes = 4;  // two signed 16-bit samples

// Opens the output with the stream gain `gain` (applied in software to what
// goes to the device, after the capture). Leaves no stream, with a "running
// silent" line, when SDL's audio or the device cannot start.
void audio_start(float gain);
// Closes the device and ends the audio subsystem audio_start began.
void audio_close();
bool audio_has_stream();
bool audio_push_mode();
// The SDL device id (0 when there is no stream).
uint32_t audio_device();

// The device's data callback in pull mode (SDL's audio thread).
void audio_pull(void* userdata, uint8_t* stream, int bytes);
// Called by the frame loop after every presented game frame.
void audio_push_frame();
// Mixes n frames into the mix buffer, appends them to the capture when one
// is open, and returns the buffer (n x 2 samples).
const int16_t* audio_mix_frames(int n);
// Mixes what the elapsed time asks for when there is no device.
void audio_pump_by_clock();

// Pause and resume for the frame loop's suspend and resume, and the menu's
// volume: the device is paused or resumed; clear drops the stream's queued
// sound and disarms the push gap tracker; the gain takes effect with the
// next sound handed to the device.
void audio_pause();
void audio_resume();
void audio_clear();
void audio_set_gain(float gain);
float audio_gain();

// The exit summary line of the stream's mode; nothing without a stream.
void audio_summary();

// The WAV capture. wav_open creates the file and writes a header for 0
// frames (false when it cannot be created); wav_finish rewrites the header
// with the frames written, closes it and logs; without a capture it does
// nothing.
bool wav_open(const char* path);
void wav_write_header(std::FILE* file, uint64_t frames);
void wav_finish();

// Statistics of the pull and push paths (read at exit, or by tests).
struct AudioStats {
  uint64_t pulls;
  uint64_t frames_pulled;
  uint64_t longest_interval_ns;
  uint64_t intervals_over_30ms;
  int underruns;
  double gap_ms;
  uint64_t capture_frames;
};
AudioStats audio_stats();

// The nanosecond clock of the pull statistics, the push gap tracker and the
// clock pump: the monotonic clock unless a test installs another (null puts
// it back). Installing a clock starts the statistics, the gap tracker and
// the clock pump afresh.
void audio_set_clock(uint64_t (*now_ns)());

// The sound data readers: the 16-byte "kels" container header that adds loop
// points to a sound file, KelSoundDataReader (file, container header and
// decoder together), and the decoders under the abstract KelSoundFileReader:
// KelWavFileReader (RIFF/WAVE, PCM as stored) and KelOggFileReader (Ogg
// Vorbis through vorbisfile, signed 16-bit little-endian).
#pragma once

#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>

// The container header: magic, an unused word, loop start, loop end (little-endian).
constexpr uint32_t kSoundContainerMagic = 0x736c656b;  // "kels" read as a little-endian word
constexpr int32_t kSoundContainerHeaderSize = 16;
// The size argument of the sound files' opens (the file layer's).
constexpr int32_t kSoundOpenSize = 0x300000;

// Virtual slots of the decoders.
enum : int {
  kDecoderInitialize = 0,
  kDecoderRelease = 1,
  kDecoderOpenSource = 2,
  kDecoderOpenName = 3,
  kDecoderRead = 4,
  kDecoderClose = 5,
  kDecoderSeek = 6,
  kDecoderTell = 7,
};

struct KelSoundFileReader {
  uint64_t vtable;
  int32_t frames;  // of the stream
  int32_t data_bytes;
  int32_t sample_rate;
  int32_t bytes_per_sample;
  int32_t channels;
  int32_t bytes_per_frame;
  int32_t position;    // the next frame Read delivers
  int32_t start_trim;  // frames
  int32_t end_trim;
  uint32_t pad;
  uint64_t source;  // the KelBinaryReader read; nonzero while open
};
static_assert(offsetof(KelSoundFileReader, frames) == 8);
static_assert(offsetof(KelSoundFileReader, data_bytes) == 12);
static_assert(offsetof(KelSoundFileReader, sample_rate) == 16);
static_assert(offsetof(KelSoundFileReader, bytes_per_sample) == 20);
static_assert(offsetof(KelSoundFileReader, channels) == 24);
static_assert(offsetof(KelSoundFileReader, bytes_per_frame) == 28);
static_assert(offsetof(KelSoundFileReader, position) == 32);
static_assert(offsetof(KelSoundFileReader, start_trim) == 36);
static_assert(offsetof(KelSoundFileReader, end_trim) == 40);
static_assert(offsetof(KelSoundFileReader, source) == 48);
static_assert(sizeof(KelSoundFileReader) == 56);

// One loop record of a smpl chunk.
struct WavLoop {
  int32_t cue_point_id, type, start, end, fraction, play_count;
};
static_assert(sizeof(WavLoop) == 24);

struct KelWavFileReader {
  KelSoundFileReader base;
  uint8_t fmt_found;
  uint8_t pad0[3];
  int32_t fmt_size_at;  // position of the fmt chunk's size field
  int32_t fmt_size;
  int32_t format_tag, channels, sample_rate, byte_rate, block_align, bits_per_sample, extra_size;
  uint64_t extra;  // extra format bytes (operator new[])
  uint8_t data_found;
  uint8_t pad2[3];
  int32_t data_size_at;  // position of the data chunk's size field
  int32_t data_size;
  uint8_t smpl_found;
  uint8_t pad3[3];
  int32_t smpl_size;
  // manufacturer, product, sample period, MIDI unity note, MIDI pitch
  // fraction, SMPTE format, SMPTE offset, loop count, sampler data size
  int32_t smpl[9];
  uint64_t loops;     // loop count WavLoop records (operator new[])
  uint64_t own_file;  // the KelFileReader Open(name) made
};
static_assert(offsetof(KelWavFileReader, fmt_found) == 56);
static_assert(offsetof(KelWavFileReader, fmt_size_at) == 60);
static_assert(offsetof(KelWavFileReader, format_tag) == 68);
static_assert(offsetof(KelWavFileReader, extra_size) == 92);
static_assert(offsetof(KelWavFileReader, extra) == 96);
static_assert(offsetof(KelWavFileReader, data_found) == 104);
static_assert(offsetof(KelWavFileReader, data_size_at) == 108);
static_assert(offsetof(KelWavFileReader, smpl_found) == 116);
static_assert(offsetof(KelWavFileReader, smpl) == 124);
static_assert(offsetof(KelWavFileReader, loops) == 160);
static_assert(offsetof(KelWavFileReader, own_file) == 168);
static_assert(sizeof(KelWavFileReader) == 176);
constexpr int kSmplLoopCount = 7;

struct KelOggFileReader {
  KelSoundFileReader base;
  OggVorbis_File vorbis;  // zero while not open
  ov_callbacks callbacks;
  uint64_t own_file;  // the KelFileReader Open(name) made
  uint8_t open;
  uint8_t pad[7];
};
static_assert(offsetof(KelOggFileReader, vorbis) == 56);
static_assert(sizeof(OggVorbis_File) == 944);
static_assert(offsetof(KelOggFileReader, callbacks) == 1000);
static_assert(offsetof(KelOggFileReader, own_file) == 1032);
static_assert(offsetof(KelOggFileReader, open) == 1040);
static_assert(sizeof(KelOggFileReader) == 1048);

struct KelSoundDataReader {
  int32_t frames;  // after trimming
  int32_t data_bytes;
  int32_t sample_rate;
  int32_t bytes_per_sample;
  int32_t channels;
  int32_t bytes_per_frame;
  int32_t loop_start;  // frames, from the container header
  int32_t loop_end;
  uint8_t open;
  uint8_t pad0[3];
  int32_t start_trim;
  int32_t end_trim;
  uint32_t pad1;
  uint64_t decoder;  // owned KelSoundFileReader
  uint64_t file;     // owned KelBinaryReader
};
static_assert(offsetof(KelSoundDataReader, loop_start) == 24);
static_assert(offsetof(KelSoundDataReader, open) == 32);
static_assert(offsetof(KelSoundDataReader, start_trim) == 36);
static_assert(offsetof(KelSoundDataReader, decoder) == 48);
static_assert(offsetof(KelSoundDataReader, file) == 56);
static_assert(sizeof(KelSoundDataReader) == 64);

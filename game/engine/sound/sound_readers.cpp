// The sound data readers: KelSoundDataReader over the file layer, the
// decoders' shared base operations (KelSoundFileReader) and the WAV decoder
// with its RIFF parser. The Ogg decoder is in ogg_reader.cpp.
//
// Safe forms (sound files are the player's): a WAV chunk that runs past the
// stream (its id, its size or its body) ends the parsing, fmt and data must
// have been found by then, and a data chunk that does so is cut to what the
// stream holds; the smpl loop count and
// the fmt extra size are bounded by their chunk; channels 0 or a block align
// below the channel count refuse the file. A WAV read returns (and advances
// by) the frames the stream delivered, so that a short stream ends instead of
// leaving frames unwritten; its byte offsets are computed in 64 bits and a
// read that would start outside the stream's int range reads nothing. A
// second fmt or smpl chunk replaces the arrays of the first instead of
// leaking them, and Open(name) closes the file an earlier Open(name) made.
//
// Choices made here: the WAV decoder has no Release or
// Seek or Tell of its own (KelSoundFileReader's serve, as they do for the Ogg
// decoder); Open(source) without a source fails.
#include "game/engine/sound/sound_readers.h"

#include <algorithm>
#include <climits>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/readers.guest.h"
#include "game/engine/resource/readers.h"
#include "game/engine/sound/ogg_reader.guest.h"
#include "game/engine/sound/sound_calls.h"
#include "game/engine/sound/sound_provider.h"
#include "game/engine/sound/sound_readers.guest.h"
#include "game/math/math_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

constexpr uint32_t kRiff = 0x46464952;      // "RIFF"
constexpr uint32_t kWave = 0x45564157;      // "WAVE"
constexpr uint32_t kFmt = 0x20746d66;       // "fmt "
constexpr uint32_t kData = 0x61746164;      // "data"
constexpr uint32_t kSmpl = 0x6c706d73;      // "smpl"
constexpr uint32_t kOggMagic = 0x5367674f;  // "OggS"

KelSoundFileReader* decoder_of(uint64_t self) { return guest_ptr<KelSoundFileReader>(self); }
KelWavFileReader* wav_of(uint64_t self) { return guest_ptr<KelWavFileReader>(self); }
KelSoundDataReader* data_of(uint64_t self) { return guest_ptr<KelSoundDataReader>(self); }
const KelBinaryReader* stream_of(uint64_t reader) { return guest_ptr<const KelBinaryReader>(reader); }

// The source's position, and the bytes it holds (an unbounded one: the int range).
int64_t position_of(uint64_t reader) { return stream_of(reader)->position; }
int64_t stream_size(uint64_t reader) {
  const int32_t size = stream_of(reader)->size;
  return size >= 0 ? size : INT32_MAX;
}

// Four bytes into the zeroed local `word`, as a little-endian word; false on a short read.
bool read_word(GuestFrame& frame, GuestContext* ctx, uint64_t reader, uint64_t word, uint32_t* out) {
  guest_write<uint32_t>(word, 0);
  const bool whole = reader_read(frame, ctx, reader, word, 4) == 4;
  *out = guest_read<uint32_t>(word);
  return whole;
}
uint32_t read_u32(GuestFrame& frame, GuestContext* ctx, uint64_t reader) {
  guest_set_pointer(ctx, 0, reader);
  frame.call(KelBinaryReader_ReadIntLittle);
  return guest_uint(ctx, 0);
}
uint32_t read_u16(GuestFrame& frame, GuestContext* ctx, uint64_t reader) {
  guest_set_pointer(ctx, 0, reader);
  frame.call(KelBinaryReader_ReadShortLittle);
  return guest_uint(ctx, 0) & 0xffff;
}
void skip(GuestFrame& frame, GuestContext* ctx, uint64_t reader, int32_t n) {
  guest_set_pointer(ctx, 0, reader);
  guest_set_word(ctx, 1, static_cast<uint32_t>(n));
  frame.call(KelBinaryReader_Skip);
}

// operator new[] of n bytes, the old block freed first.
uint64_t replace_array(GuestFrame& frame, GuestContext* ctx, uint64_t old, uint64_t n) {
  if (old != 0) call_delete_array(frame, ctx, old);
  return call_new_array(frame, ctx, n);
}

void wav_free_arrays(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (wav_of(self)->extra != 0) call_delete_array(frame, ctx, wav_of(self)->extra);
  if (wav_of(self)->loops != 0) call_delete_array(frame, ctx, wav_of(self)->loops);
  wav_of(self)->extra = 0;
  wav_of(self)->loops = 0;
}

// The fmt chunk's fields from the current position; `size` bounds the extra bytes.
void parse_fmt(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t source, uint32_t size) {
  const int32_t format_tag = static_cast<int32_t>(read_u16(frame, ctx, source));
  const int32_t channels = static_cast<int32_t>(read_u16(frame, ctx, source));
  const int32_t sample_rate = static_cast<int32_t>(read_u32(frame, ctx, source));
  const int32_t byte_rate = static_cast<int32_t>(read_u32(frame, ctx, source));
  const int32_t block_align = static_cast<int32_t>(read_u16(frame, ctx, source));
  const int32_t bits = static_cast<int32_t>(read_u16(frame, ctx, source));
  KelWavFileReader* w = wav_of(self);
  w->format_tag = format_tag;
  w->channels = channels;
  w->sample_rate = sample_rate;
  w->byte_rate = byte_rate;
  w->block_align = block_align;
  w->bits_per_sample = bits;
  if (format_tag == 1) return;
  int32_t extra = static_cast<int16_t>(read_u16(frame, ctx, source));
  // The 16 bytes of fields and the 2 of the extra size come before the extra bytes.
  const int64_t room = std::max<int64_t>(0, int64_t{size} - 18);
  if (extra > room) extra = static_cast<int32_t>(room);
  wav_of(self)->extra_size = extra;
  if (extra <= 0) return;
  const uint64_t block = replace_array(frame, ctx, wav_of(self)->extra, static_cast<uint64_t>(extra));
  wav_of(self)->extra = block;
  reader_read(frame, ctx, source, block, extra);
}

// The smpl chunk's header and loop records; `size` bounds the loop count.
void parse_smpl(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t source, uint32_t size) {
  wav_of(self)->smpl_size = static_cast<int32_t>(size);
  for (int i = 0; i < 9; ++i) {
    const int32_t v = static_cast<int32_t>(read_u32(frame, ctx, source));
    wav_of(self)->smpl[i] = v;
  }
  int32_t count = wav_of(self)->smpl[kSmplLoopCount];
  if (count <= 0) return;
  const int64_t room = int64_t{size} >= 36 ? (int64_t{size} - 36) / static_cast<int64_t>(sizeof(WavLoop)) : 0;
  if (count > room) count = static_cast<int32_t>(room);
  wav_of(self)->smpl[kSmplLoopCount] = count;
  if (count <= 0) return;
  const int32_t bytes = count * static_cast<int32_t>(sizeof(WavLoop));
  const uint64_t block = replace_array(frame, ctx, wav_of(self)->loops, static_cast<uint64_t>(bytes));
  wav_of(self)->loops = block;
  reader_read(frame, ctx, source, block, bytes);
}

// RIFF/WAVE parsing up to the end of the RIFF chunk (or of the stream):
// whether both fmt and data were found.
bool parse_wav(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t source, uint64_t word) {
  const int64_t riff_at = position_of(source);
  uint32_t id = 0;
  if (!read_word(frame, ctx, source, word, &id) || id != kRiff) return false;
  const uint32_t riff_size = read_u32(frame, ctx, source);
  if (!read_word(frame, ctx, source, word, &id) || id != kWave) return false;
  const int64_t end = int64_t{riff_size} - riff_at;
  const int64_t stream = stream_size(source);
  while (position_of(source) < end) {
    if (!read_word(frame, ctx, source, word, &id)) break;
    const int64_t size_at = position_of(source);
    if (size_at + 4 > stream) break;
    const uint32_t size = read_u32(frame, ctx, source);
    const int64_t body = size_at + 4;
    const int64_t chunk_end = body + size;
    const bool fits = chunk_end <= stream;
    if (id == kData) {
      KelWavFileReader* w = wav_of(self);
      w->data_size_at = static_cast<int32_t>(size_at);
      w->data_size = static_cast<int32_t>(fits ? int64_t{size} : stream - body);
      w->data_found = 1;
      if (!fits) break;
      skip(frame, ctx, source, static_cast<int32_t>(size));
      continue;
    }
    if (!fits) break;
    if (id == kFmt) {
      wav_of(self)->fmt_size_at = static_cast<int32_t>(size_at);
      wav_of(self)->fmt_size = static_cast<int32_t>(size);
      parse_fmt(frame, ctx, self, source, size);
      wav_of(self)->fmt_found = 1;
      reader_seek(frame, ctx, source, static_cast<int32_t>(chunk_end), kSeekFromStart);
    } else if (id == kSmpl) {
      parse_smpl(frame, ctx, self, source, size);
      wav_of(self)->smpl_found = 1;
      reader_seek(frame, ctx, source, static_cast<int32_t>(chunk_end), kSeekFromStart);
    } else {
      skip(frame, ctx, source, static_cast<int32_t>(size));
    }
  }
  return wav_of(self)->fmt_found != 0 && wav_of(self)->data_found != 0;
}

// The decoder's own file: a KelFileReader on the whole named file.
uint64_t open_own_file(GuestFrame& frame, GuestContext* ctx, uint64_t* slot, uint64_t name, bool* opened) {
  if (*slot != 0) {
    delete_file_reader(frame, ctx, *slot);
    *slot = 0;
  }
  const uint64_t file = new_file_reader(frame, ctx);
  *slot = file;
  call_args(frame, ctx, KelFileReader_Open, {file, name, 0, 0xffffffffu, 0, 0xffffffffu, 0});
  *opened = (guest_uint(ctx, 0) & 0xff) != 0;
  return file;
}

}  // namespace

// ---- KelSoundFileReader: the decoders' shared operations ------------------------------

GUEST_NAMED(KelSoundFileReader_Release, "KelSoundFileReader::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  decoder_call(frame, ctx, self, kDecoderClose);
  decoder_call(frame, ctx, self, kDecoderInitialize);
}

GUEST_NAMED(KelSoundFileReader_Seek, "KelSoundFileReader::Seek(int)") {
  KelSoundFileReader* d = decoder_of(guest_pointer(ctx, 0));
  d->position = arm::add(guest_int(ctx, 1), d->start_trim);
}

GUEST_NAMED(KelSoundFileReader_Tell, "KelSoundFileReader::Tell()") {
  guest_return_word(ctx, static_cast<uint32_t>(decoder_of(guest_pointer(ctx, 0))->position));
}

GUEST_NAMED(KelSoundFileReader_SetAdjustCount, "KelSoundFileReader::SetAdjustCount(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t end_arg = guest_int(ctx, 2);
  const int32_t start = gmath::call_max(frame, ctx, 0, guest_int(ctx, 1));
  const int32_t end = gmath::call_max(frame, ctx, 0, end_arg);
  KelSoundFileReader* d = decoder_of(self);
  d->start_trim = start;
  d->end_trim = end;
  const int32_t both = arm::add(start, end);
  d->frames = arm::sub(d->frames, both);
  d->data_bytes = arm::sub(d->data_bytes, arm::mul(both, d->bytes_per_frame));
  const int32_t target = gmath::call_max(frame, ctx, 0, arm::sub(decoder_of(self)->position, start));
  decoder_call(frame, ctx, self, kDecoderSeek, {static_cast<uint32_t>(target)});
}

// ---- KelWavFileReader -------------------------------------------------------------------

GUEST_NAMED(KelWavFileReader_ctor, "KelWavFileReader::KelWavFileReader()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  decoder_of(self)->vtable = sound_vtable(SoundVtable::kWavFileReader);
  guest_set_pointer(ctx, 0, self);
  frame.call(KelWavFileReader_Initialize);
}

GUEST_NAMED(KelWavFileReader_dtor, "KelWavFileReader::~KelWavFileReader()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(KelWavFileReader_Close);
}

GUEST_NAMED(KelWavFileReader_Initialize, "KelWavFileReader::Initialize()") {
  const uint64_t self = guest_pointer(ctx, 0);
  decoder_init_base(self);
  KelWavFileReader* w = wav_of(self);
  const KelSoundFileReader base = w->base;
  *w = KelWavFileReader{};
  w->base = base;
}

GUEST_NAMED(KelWavFileReader_Open_reader, "KelWavFileReader::Open(KelBinaryReader*, int)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t source = guest_pointer(ctx, 1);
  if (source == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const bool found = parse_wav(frame, ctx, self, source, frame.local(0));
  KelWavFileReader* w = wav_of(self);
  if (!found || w->channels == 0 || w->block_align < w->channels) {
    wav_free_arrays(frame, ctx, self);
    guest_return_bool(ctx, false);
    return;
  }
  w = wav_of(self);
  KelSoundFileReader& d = w->base;
  d.bytes_per_sample = w->block_align / w->channels;
  d.channels = w->channels;
  d.bytes_per_frame = w->channels * d.bytes_per_sample;
  d.frames = w->data_size / d.bytes_per_frame;
  d.sample_rate = w->sample_rate;
  d.data_bytes = w->data_size;
  d.source = source;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelWavFileReader_Open_name, "KelWavFileReader::Open(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const uint32_t param = guest_uint(ctx, 2);
  uint64_t own = wav_of(self)->own_file;
  bool opened = false;
  const uint64_t file = open_own_file(frame, ctx, &own, name, &opened);
  wav_of(self)->own_file = own;
  if (!opened) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(frame, ctx, KelWavFileReader_Open_reader, {self, file, param});
}

GUEST_NAMED(KelWavFileReader_Read, "KelWavFileReader::Read(char*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t buffer = guest_pointer(ctx, 1);
  const int32_t offset = guest_int(ctx, 2);
  const int32_t frames = guest_int(ctx, 3);
  const KelWavFileReader* w = wav_of(self);
  if (w->base.source == 0 || w->data_found == 0 || buffer == 0 || frames <= 0 || w->base.position >= w->base.frames) {
    guest_return_word(ctx, 0);
    return;
  }
  const int32_t n =
      gmath::call_min(frame, ctx, frames, arm::add(arm::sub(w->base.frames, w->base.position), w->base.start_trim));
  w = wav_of(self);
  const int32_t bpf = w->base.bytes_per_frame;
  const int64_t at = int64_t{w->data_size_at} + 4 + int64_t{bpf} * w->base.position;
  if (n <= 0 || bpf <= 0 || at < 0 || at > INT32_MAX) {
    guest_return_word(ctx, 0);
    return;
  }
  const uint64_t source = w->base.source;
  reader_seek(frame, ctx, source, static_cast<int32_t>(at), kSeekFromStart);
  const int32_t want = static_cast<int32_t>(std::min<int64_t>(int64_t{n} * bpf, INT32_MAX));
  const int32_t got = reader_read(frame, ctx, source, buffer + static_cast<uint64_t>(int64_t{offset}), want);
  const int32_t delivered = got > 0 ? got / bpf : 0;
  KelSoundFileReader& d = wav_of(self)->base;
  d.position = arm::add(d.position, delivered);
  guest_return_word(ctx, static_cast<uint32_t>(delivered));
}

GUEST_NAMED(KelWavFileReader_Close, "KelWavFileReader::Close()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  if (wav_of(self)->own_file != 0) delete_file_reader(frame, ctx, wav_of(self)->own_file);
  wav_of(self)->own_file = 0;
  wav_free_arrays(frame, ctx, self);
  guest_set_pointer(ctx, 0, self);
  frame.call(KelWavFileReader_Initialize);
}

// ---- KelSoundDataReader -----------------------------------------------------------------

GUEST_NAMED(KelSoundDataReader_Initialize, "KelSoundDataReader::Initialize()") {
  *data_of(guest_pointer(ctx, 0)) = KelSoundDataReader{};
}

// The file (through the file manager, or a KelFileReader of its own), the
// container header, and the decoder its payload's magic selects.
GUEST_NAMED(KelSoundDataReader_Open, "KelSoundDataReader::Open(char const*, int, KelFileManager*, bool)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const uint32_t param = guest_uint(ctx, 2);
  const uint64_t files = guest_pointer(ctx, 3);
  const uint32_t flag = guest_uint(ctx, 4) & 0xff;
  const uint64_t word = frame.local(0);

  uint64_t file = 0;
  if (files != 0) {
    file = call_args(frame, ctx, KelFileManager_OpenFileForResource, {files, name, flag, kSoundOpenSize});
  } else {
    file = new_file_reader(frame, ctx);
    guest_set_pointer(ctx, 0, file);
    frame.call(KelFileReader_Initialize);
    call_args(frame, ctx, KelFileReader_OpenResourceFile,
              {file, name, 0, 0xffffffffu, flag, static_cast<uint32_t>(kSoundOpenSize), 0});
    if ((guest_uint(ctx, 0) & 0xff) == 0) {
      guest_set_pointer(ctx, 0, file);
      frame.call(KelFileReader_dtor);
      call_delete(frame, ctx, file);
      file = 0;
    }
  }
  if (file == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  data_of(self)->file = file;

  uint32_t magic = 0;
  read_word(frame, ctx, file, word, &magic);
  if (magic == kSoundContainerMagic) {
    read_u32(frame, ctx, file);
    const int32_t loop_start = static_cast<int32_t>(read_u32(frame, ctx, file));
    const int32_t loop_end = static_cast<int32_t>(read_u32(frame, ctx, file));
    data_of(self)->loop_start = loop_start;
    data_of(self)->loop_end = loop_end;
    call_args(frame, ctx, KelBinaryReader_SetAdjustPosition,
              {file, static_cast<uint32_t>(stream_of(file)->position), 0});
    read_word(frame, ctx, file, word, &magic);
  }
  reader_seek(frame, ctx, file, 0, kSeekFromStart);

  uint64_t decoder = 0;
  if (magic == kRiff) {
    decoder = call_new(frame, ctx, sizeof(KelWavFileReader));
    guest_set_pointer(ctx, 0, decoder);
    frame.call(KelWavFileReader_ctor);
  } else if (magic == kOggMagic) {
    decoder = call_new(frame, ctx, sizeof(KelOggFileReader));
    guest_set_pointer(ctx, 0, decoder);
    frame.call(KelOggFileReader_ctor);
  } else {
    guest_return_bool(ctx, false);
    return;
  }
  data_of(self)->decoder = decoder;
  if ((decoder_call(frame, ctx, decoder, kDecoderOpenSource, {file, param}) & 0xff) == 0) {
    call_delete(frame, ctx, decoder);
    data_of(self)->decoder = 0;
    guest_return_bool(ctx, false);
    return;
  }
  const KelSoundFileReader* d = decoder_of(decoder);
  KelSoundDataReader* r = data_of(self);
  r->frames = d->frames;
  r->data_bytes = d->data_bytes;
  r->sample_rate = d->sample_rate;
  r->bytes_per_sample = d->bytes_per_sample;
  r->channels = d->channels;
  r->bytes_per_frame = d->bytes_per_frame;
  r->open = 1;
  guest_return_bool(ctx, true);
}

// Frames delivered, at most those left before the end trim.
GUEST_NAMED(KelSoundDataReader_Read, "KelSoundDataReader::Read(char*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t buffer = guest_pointer(ctx, 1);
  const uint32_t offset = guest_uint(ctx, 2);
  const int32_t frames = guest_int(ctx, 3);
  const uint64_t decoder = data_of(self)->decoder;
  if (decoder == 0 || data_of(self)->open == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  const int32_t tell = static_cast<int32_t>(decoder_call(frame, ctx, decoder, kDecoderTell));
  const KelSoundDataReader* r = data_of(self);
  const int32_t n = gmath::call_min(frame, ctx, frames, arm::sub(arm::add(r->frames, r->start_trim), tell));
  const int32_t got =
      static_cast<int32_t>(decoder_call(frame, ctx, decoder, kDecoderRead, {buffer, offset, static_cast<uint32_t>(n)}));
  guest_return_word(ctx, static_cast<uint32_t>(gmath::call_min(frame, ctx, got, n)));
}

GUEST_NAMED(KelSoundDataReader_Seek, "KelSoundDataReader::Seek(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t at = guest_int(ctx, 1);
  const uint64_t decoder = data_of(self)->decoder;
  if (decoder == 0 || data_of(self)->open == 0) return;
  decoder_call(frame, ctx, decoder, kDecoderSeek, {static_cast<uint32_t>(arm::add(at, data_of(self)->start_trim))});
}

// Trims frames at both ends; a second call trims the current values again.
GUEST_NAMED(KelSoundDataReader_SetAdjustCount, "KelSoundDataReader::SetAdjustCount(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t start_arg = guest_int(ctx, 1);
  const int32_t end_arg = guest_int(ctx, 2);
  const uint64_t decoder = data_of(self)->decoder;
  if (decoder == 0 || data_of(self)->open == 0) return;
  const int32_t start = gmath::call_max(frame, ctx, 0, start_arg);
  const int32_t end = gmath::call_max(frame, ctx, 0, end_arg);
  KelSoundDataReader* r = data_of(self);
  r->start_trim = start;
  r->end_trim = end;
  const int32_t both = arm::add(start, end);
  r->frames = arm::sub(r->frames, both);
  r->data_bytes = arm::sub(r->data_bytes, arm::mul(both, r->bytes_per_frame));
  const int32_t tell = static_cast<int32_t>(decoder_call(frame, ctx, decoder, kDecoderTell));
  const int32_t past = gmath::call_max(frame, ctx, 0, arm::sub(tell, start));
  decoder_call(frame, ctx, decoder, kDecoderSeek, {static_cast<uint32_t>(arm::add(start, past))});
}

namespace {

// Release and Close: the decoder released and freed, the file closed,
// destroyed and freed, the loop points, the open flag and the trims cleared;
// the format stays.
void release_data_reader(GuestContext* ctx, GuestNamedPlace* place) {
  GuestFrame frame(ctx, place, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t decoder = data_of(self)->decoder;
  if (decoder != 0) {
    decoder_call(frame, ctx, decoder, kDecoderRelease);
    call_delete(frame, ctx, decoder);
    data_of(self)->decoder = 0;
  }
  const uint64_t file = data_of(self)->file;
  if (file != 0) {
    delete_file_reader(frame, ctx, file);
    data_of(self)->file = 0;
  }
  KelSoundDataReader* r = data_of(self);
  r->loop_start = 0;
  r->loop_end = 0;
  r->open = 0;
  r->start_trim = 0;
  r->end_trim = 0;
}

}  // namespace

GUEST_NAMED(KelSoundDataReader_Release, "KelSoundDataReader::Release()") { release_data_reader(ctx, kPlace); }

GUEST_NAMED(KelSoundDataReader_Close, "KelSoundDataReader::Close()") { release_data_reader(ctx, kPlace); }

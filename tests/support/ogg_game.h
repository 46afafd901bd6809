// A stand-in for the game's Ogg streaming, for the read-ahead's tests and
// benchmark: a real Ogg Vorbis stream made with libvorbisenc, the game's Ogg
// reader records over it, and the game functions the read-ahead calls or
// hooks (the reader's read and Open, SoundCtrlClass::Update, the game's
// ov_read and ov_pcm_seek) as host functions over the host's vorbisfile.
// Link libvorbisenc and vorbisfile to use it.
#pragma once

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "runtime/guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"
#include "runtime/oggahead.h"
#include "support/sound_files.h"

namespace ogg_game {

using F = OggReaderFields;

inline constexpr int kRate = 44100;
inline constexpr int kBytesPerFrame = 4;  // stereo, 16-bit

// ---- A real Ogg Vorbis stream, made with libvorbisenc -------------------------------

inline std::vector<uint8_t> encode_ogg(int frames) {
  return sound_files::ogg_encode(frames, 2, kRate, sound_files::tones(kRate));
}

inline const std::vector<uint8_t>& test_ogg() {
  static const std::vector<uint8_t> bytes = encode_ogg(3 * kRate);
  return bytes;
}

using sound_files::MemoryStream;

// What the game's own vorbisfile code would deliver: a seek, then reads.
inline std::vector<uint8_t> direct_decode(int64_t position, int64_t frames) {
  return sound_files::ogg_decode(test_ogg(), position, frames);
}

// ---- The game's side: readers and the functions the read-ahead hooks ---------------

// The game's Ogg reader record; the vorbisfile state holds a pointer to
// the stream that stands for it.
struct FakeReader {
  alignas(16) uint8_t record[1100] = {};
  std::unique_ptr<MemoryStream> stream;

  explicit FakeReader(int32_t end, int32_t extra = 0) : stream(std::make_unique<MemoryStream>(test_ogg())) {
    set(F::kEnd, end);
    set(F::kBytesPerFrame, kBytesPerFrame);
    set(F::kExtra, extra);
    guest_write<uint64_t>(addr() + F::kDecoder, 1);
    guest_write<MemoryStream*>(addr() + F::kVorbisFile, stream.get());
    record[F::kReady] = 1;
  }
  uint64_t addr() const { return guest_addr(record); }
  void set(uint64_t field, int32_t v) { guest_write<int32_t>(addr() + field, v); }
  int32_t position() const { return guest_read<int32_t>(addr() + F::kPosition); }
};

struct GameCounts {
  int game_reads = 0;    // the game's read body ran
  int seeks = 0;         // ov_pcm_seek calls
  int decodes = 0;       // ov_read calls
  int game_decodes = 0;  // of them inside the game's read
  bool in_game_read = false;
  bool fail_ahead_seeks = false;
  bool fail_ahead_reads = false;  // ov_read outside the game's read answers -1
};
inline GameCounts g;

inline void fake_ov_pcm_seek(GuestContext* ctx, uint64_t) {
  ++g.seeks;
  if (g.fail_ahead_seeks && !g.in_game_read) {
    guest_return_int(ctx, -1);
    return;
  }
  auto* s = guest_read<MemoryStream*>(guest_pointer(ctx, 0));
  guest_return_int(ctx, ov_pcm_seek(&s->vf, guest_int64(ctx, 1)));
}

inline void fake_ov_read(GuestContext* ctx, uint64_t) {
  ++g.decodes;
  if (g.in_game_read) ++g.game_decodes;
  if (g.fail_ahead_reads && !g.in_game_read) {
    guest_return_int(ctx, -1);
    return;
  }
  auto* s = guest_read<MemoryStream*>(guest_pointer(ctx, 0));
  int section = 0;
  const long r = ::ov_read(&s->vf, guest_ptr<char>(guest_pointer(ctx, 1)), guest_int(ctx, 2), guest_int(ctx, 3),
                           guest_int(ctx, 4), guest_int(ctx, 5), &section);
  guest_return_int(ctx, static_cast<int32_t>(r));
}

// The game's read, as the game's sound engine has it: positions the decoder at the
// reader's frame and decodes what may be delivered.
inline void fake_reader_read(GuestContext* ctx, uint64_t) {
  HOOK_ENTRY(ctx, enh_hook_game, kOggReaderRead);
  ++g.game_reads;
  g.in_game_read = true;
  const uint64_t reader = guest_pointer(ctx, 0);
  const uint64_t out = guest_pointer(ctx, 1) + static_cast<int64_t>(guest_int(ctx, 2));
  const int64_t asked = guest_int(ctx, 3);
  const int32_t position = guest_read<int32_t>(reader + F::kPosition);
  const int32_t end = guest_read<int32_t>(reader + F::kEnd);
  const int32_t bpf = guest_read<int32_t>(reader + F::kBytesPerFrame);
  int64_t frames = 0;
  if (guest_read<uint64_t>(reader + F::kDecoder) != 0 && position < end) {
    const int64_t n = std::min<int64_t>(asked, int64_t{end} + guest_read<int32_t>(reader + F::kExtra) - position);
    const uint64_t seek[2] = {reader + F::kVorbisFile, static_cast<uint64_t>(position)};
    guest_call(ctx, guest_image_addr(kOvPcmSeek), 2, seek);
    int64_t done = 0;
    while (done < n * bpf) {
      const uint64_t args[7] = {reader + F::kVorbisFile, out + done, static_cast<uint64_t>(n * bpf - done), 0, 2, 1, 0};
      const int32_t r = static_cast<int32_t>(guest_call(ctx, guest_image_addr(kOvRead), 7, args));
      if (r < 1) break;
      done += r;
    }
    frames = done / bpf;
    guest_write<int32_t>(reader + F::kPosition, static_cast<int32_t>(position + frames));
  }
  g.in_game_read = false;
  guest_return_int(ctx, static_cast<int32_t>(frames));
  ctx->x[30] = 0xbad0;  // as the calls of a translated function may leave it
}

inline void fake_open(GuestContext* ctx, uint64_t) { HOOK_ENTRY(ctx, enh_hook_game, kOggReaderOpenSource); }
inline void fake_update(GuestContext* ctx, uint64_t) { HOOK_ENTRY(ctx, enh_hook_game, kSoundCtrlUpdate); }

inline const GuestFunctionEntry kGameFunctions[] = {
    {kOvPcmSeek, fake_ov_pcm_seek},     {kOvRead, fake_ov_read},         {kOggReaderOpenSource, fake_open},
    {kOggReaderRead, fake_reader_read}, {kSoundCtrlUpdate, fake_update},
};

// Installs the game functions above as the dispatcher's function map.
inline void install() {
  const GuestDispatchMaps maps{kGameFunctions, std::size(kGameFunctions), nullptr, 0};
  guest_set_dispatch_maps(&maps);
}

}  // namespace ogg_game

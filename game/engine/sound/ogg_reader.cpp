// KelOggFileReader: Ogg Vorbis through vorbisfile (the host's libvorbisfile
// on the record's embedded OggVorbis_File), decoded to signed 16-bit
// little-endian samples. Its seven methods at known entries call
// enh_hook_game first (the Ogg read-ahead hooks them). The game's own
// ov_read and ov_pcm_seek entries, which the read uses and the read-ahead
// calls by address, run the host's vorbisfile.
//
// The four I/O callbacks are host functions (vorbisfile calls them as C
// function pointers) that call the reader's virtual operations through the
// guest call path, on the context of the translated call that entered
// vorbisfile.
//
// Safe forms: a read returns (and advances by) the frames actually decoded,
// not the frames asked, so that a stream shorter than its stated length ends
// instead of leaving frames unwritten; a seek offset outside the reader's int
// range fails instead of being cut to 32 bits; a read of the source that
// fails gives vorbisfile no bytes (0) instead of a wrapped count; Open(name)
// closes the file an earlier Open(name) made.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/resource/readers.guest.h"
#include "game/engine/resource/readers.h"
#include "game/engine/sound/ogg_reader.guest.h"
#include "game/engine/sound/sound_calls.h"
#include "game/engine/sound/sound_provider.h"
#include "game/engine/sound/sound_readers.guest.h"
#include "game/engine/sound/sound_readers.h"
#include "game/math/math_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

KelOggFileReader* ogg_of(uint64_t self) { return guest_ptr<KelOggFileReader>(self); }

// The context of the translated call that is inside vorbisfile on this thread.
thread_local GuestContext* t_vorbis_ctx = nullptr;

class VorbisScope {
 public:
  explicit VorbisScope(GuestContext* ctx) : saved_(t_vorbis_ctx) { t_vorbis_ctx = ctx; }
  ~VorbisScope() { t_vorbis_ctx = saved_; }
  VorbisScope(const VorbisScope&) = delete;
  VorbisScope& operator=(const VorbisScope&) = delete;

 private:
  GuestContext* saved_;
};

GuestContext* vorbis_ctx() {
  GuestContext* ctx = t_vorbis_ctx != nullptr ? t_vorbis_ctx : guest_current_context();
  if (ctx == nullptr) guest_fatal("KelOggFileReader: vorbisfile called back without a guest context");
  return ctx;
}

uint64_t source_addr(void* datasource) { return guest_addr(datasource); }
int32_t source_position(uint64_t source) { return guest_ptr<const KelBinaryReader>(source)->position; }

// source->Seek(offset, origin) through the reader's virtual table.
bool source_seek(GuestContext* ctx, uint64_t source, int32_t offset, int32_t origin) {
  const uint64_t args[3] = {source, static_cast<uint32_t>(offset), static_cast<uint32_t>(origin)};
  return (guest_call(ctx, virtual_slot(source, kReaderSeek), 3, args) & 0xff) != 0;
}

size_t ogg_read_callback(void* ptr, size_t size, size_t nmemb, void* datasource) {
  if (datasource == nullptr) return 0;
  GuestContext* ctx = vorbis_ctx();
  const uint64_t source = source_addr(datasource);
  const uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(size) * nmemb, INT32_MAX);
  const uint64_t args[3] = {source, guest_addr(ptr), want};
  const int32_t got = static_cast<int32_t>(guest_call(ctx, virtual_slot(source, kReaderRead), 3, args));
  return got > 0 ? static_cast<size_t>(got) : 0;
}

int ogg_seek_callback(void* datasource, ogg_int64_t offset, int whence) {
  if (datasource == nullptr) return 0;
  if (offset < INT32_MIN || offset > INT32_MAX) return -1;
  GuestContext* ctx = vorbis_ctx();
  const uint64_t source = source_addr(datasource);
  const uint64_t whence_arg[1] = {static_cast<uint32_t>(whence)};
  const int32_t origin =
      static_cast<int32_t>(guest_call(ctx, guest_named_address(KelBinaryReader_GetSeekPosition), 1, whence_arg));
  if (!source_seek(ctx, source, static_cast<int32_t>(offset), origin)) return -1;
  return source_position(source);
}

int ogg_close_callback(void* datasource) {
  if (datasource == nullptr) return 0;
  GuestContext* ctx = vorbis_ctx();
  const uint64_t source = source_addr(datasource);
  const uint64_t args[1] = {source};
  guest_call(ctx, virtual_slot(source, kReaderClose), 1, args);
  return 1;
}

long ogg_tell_callback(void* datasource) {
  if (datasource == nullptr) return 0;
  GuestContext* ctx = vorbis_ctx();
  const uint64_t source = source_addr(datasource);
  if (!source_seek(ctx, source, 0, kSeekFromCurrent)) return -1;
  return source_position(source);
}

// Initialize's clearing of the Ogg part.
void clear_ogg(uint64_t self) {
  KelOggFileReader* r = ogg_of(self);
  std::memset(&r->vorbis, 0, sizeof r->vorbis);
  std::memset(&r->callbacks, 0, sizeof r->callbacks);
  r->own_file = 0;
  r->open = 0;
}

}  // namespace

// ---- The game's vorbisfile entries ----------------------------------------------------------

// ov_read(vf, buffer, length, bigendianp, word, sgned, bitstream): bytes
// decoded, 0 at the end of the stream, or a negative error.
GUEST_FUNCTION(guest_ov_read, 0x361938, "ov_read") {
  VorbisScope scope(ctx);
  const long got = ::ov_read(guest_ptr<OggVorbis_File>(guest_pointer(ctx, 0)), guest_ptr<char>(guest_pointer(ctx, 1)),
                             guest_int(ctx, 2), guest_int(ctx, 3), guest_int(ctx, 4), guest_int(ctx, 5),
                             guest_ptr<int>(guest_pointer(ctx, 6)));
  guest_return_int64(ctx, got);
}

// ov_pcm_seek(vf, frame): 0 on success.
GUEST_FUNCTION(guest_ov_pcm_seek, 0x35f878, "ov_pcm_seek") {
  VorbisScope scope(ctx);
  guest_return_int(ctx, ::ov_pcm_seek(guest_ptr<OggVorbis_File>(guest_pointer(ctx, 0)), guest_int64(ctx, 1)));
}

// ---- KelOggFileReader -------------------------------------------------------------------

GUEST_NAMED(KelOggFileReader_ctor, "KelOggFileReader::KelOggFileReader()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  ogg_of(self)->base.vtable = sound_vtable(SoundVtable::kOggFileReader);
  guest_set_pointer(ctx, 0, self);
  frame.call(KelOggFileReader_Initialize);
}

GUEST_FUNCTION(KelOggFileReader_dtor, 0x375a98, "KelOggFileReader::~KelOggFileReader()") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  frame.call(KelOggFileReader_Close);
}

GUEST_FUNCTION(KelOggFileReader_Initialize, 0x375b38, "KelOggFileReader::Initialize()") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  const uint64_t self = guest_pointer(ctx, 0);
  decoder_init_base(self);
  clear_ogg(self);
}

GUEST_FUNCTION(KelOggFileReader_Release, 0x375b98, "KelOggFileReader::Release()") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  decoder_call(frame, ctx, self, kDecoderClose);
  decoder_call(frame, ctx, self, kDecoderInitialize);
}

GUEST_FUNCTION(KelOggFileReader_Open_reader, 0x375bcc, "KelOggFileReader::Open(KelBinaryReader*, int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t source = guest_pointer(ctx, 1);
  if (source == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  KelOggFileReader* r = ogg_of(self);
  r->callbacks = ov_callbacks{ogg_read_callback, ogg_seek_callback, ogg_close_callback, ogg_tell_callback};
  {
    VorbisScope scope(ctx);
    if (::ov_open_callbacks(guest_ptr<void>(source), &r->vorbis, nullptr, 0, r->callbacks) != 0) {
      guest_return_bool(ctx, false);
      return;
    }
  }
  const vorbis_info* info = ::ov_info(&r->vorbis, -1);
  const int64_t total = ::ov_pcm_total(&r->vorbis, -1);
  KelSoundFileReader& d = r->base;
  d.sample_rate = static_cast<int32_t>(info->rate);
  d.bytes_per_sample = 2;
  d.channels = info->channels;
  d.bytes_per_frame = arm::mul(info->channels, 2);
  d.frames = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(total)));
  d.data_bytes = arm::mul(d.frames, d.bytes_per_frame);
  d.source = source;
  r->open = 1;
  guest_return_bool(ctx, true);
}

GUEST_FUNCTION(KelOggFileReader_Open_name, 0x375dd0, "KelOggFileReader::Open(char const*, int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const uint32_t param = guest_uint(ctx, 2);
  if (ogg_of(self)->own_file != 0) delete_file_reader(frame, ctx, ogg_of(self)->own_file);
  const uint64_t file = new_file_reader(frame, ctx);
  ogg_of(self)->own_file = file;
  call_args(frame, ctx, KelFileReader_Open, {file, name, 0, 0xffffffffu, 0, 0xffffffffu, 0});
  if ((guest_uint(ctx, 0) & 0xff) == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(frame, ctx, KelOggFileReader_Open_reader, {self, file, param});
}

// Decodes from the position on (the decoder is positioned before every
// read); the frames decoded.
GUEST_FUNCTION(KelOggFileReader_Read, 0x375e6c, "KelOggFileReader::Read(char*, int, int)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t buffer = guest_pointer(ctx, 1);
  const int32_t offset = guest_int(ctx, 2);
  const int32_t frames = guest_int(ctx, 3);
  const KelOggFileReader* r = ogg_of(self);
  if (r->base.source == 0 || r->open == 0 || buffer == 0 || frames <= 0 || r->base.position >= r->base.frames) {
    guest_return_word(ctx, 0);
    return;
  }
  const int32_t n =
      gmath::call_min(frame, ctx, frames, arm::add(arm::sub(r->base.frames, r->base.position), r->base.start_trim));
  r = ogg_of(self);
  const int32_t bpf = r->base.bytes_per_frame;
  if (n <= 0 || bpf <= 0) {
    guest_return_word(ctx, 0);
    return;
  }
  const uint64_t vorbis = self + offsetof(KelOggFileReader, vorbis);
  guest_set_pointer(ctx, 0, vorbis);
  guest_set_int64(ctx, 1, r->base.position);
  frame.call(guest_ov_pcm_seek);
  const uint64_t out = buffer + static_cast<uint64_t>(int64_t{offset});
  const int64_t want = int64_t{n} * bpf;
  int64_t got = 0;
  while (got < want) {
    const int64_t rest = want - got;
    call_args(frame, ctx, guest_ov_read,
              {vorbis, out + static_cast<uint64_t>(got), static_cast<uint32_t>(std::min<int64_t>(rest, INT_MAX)), 0,
               static_cast<uint32_t>(ogg_of(self)->base.bytes_per_sample), 1, 0});
    const int64_t r_bytes = guest_int64(ctx, 0);
    if (r_bytes <= 0) break;
    got += std::min(r_bytes, rest);
  }
  const int32_t delivered = static_cast<int32_t>(got / bpf);
  KelSoundFileReader& d = ogg_of(self)->base;
  d.position = arm::add(d.position, delivered);
  guest_return_word(ctx, static_cast<uint32_t>(delivered));
}

GUEST_FUNCTION(KelOggFileReader_Close, 0x375f88, "KelOggFileReader::Close()") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  {
    VorbisScope scope(ctx);
    ::ov_clear(&ogg_of(self)->vorbis);
  }
  std::memset(&ogg_of(self)->vorbis, 0, sizeof(OggVorbis_File));
  if (ogg_of(self)->own_file != 0) delete_file_reader(frame, ctx, ogg_of(self)->own_file);
  ogg_of(self)->own_file = 0;
  ogg_of(self)->open = 0;
  guest_set_pointer(ctx, 0, self);
  frame.call(KelOggFileReader_Initialize);
}

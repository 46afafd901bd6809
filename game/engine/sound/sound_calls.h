// Calls the sound code makes through the caller's guest stack frame: the
// decoders' virtual slots and the methods of the OpenSL ES interfaces.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/engine/resource/readers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/sound/sound_provider.h"
#include "game/engine/sound/sound_readers.h"
#include "runtime/guest_frame.h"

namespace engine {

// decoder->slot(args...) with the arguments after `this` in x1..; x0 afterwards.
inline uint64_t decoder_call(GuestFrame& frame, GuestContext* ctx, uint64_t decoder, int slot,
                             std::initializer_list<uint64_t> args = {}) {
  guest_set_pointer(ctx, 0, decoder);
  int n = 1;
  for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
  frame.call_indirect(virtual_slot(decoder, slot));
  return guest_pointer(ctx, 0);
}

// Method `slot` of the OpenSL ES interface `itf` (an interface pointer: the
// address of a word that points at the method table) with (itf, args...);
// the SLresult.
inline int32_t sl_method(GuestFrame& frame, GuestContext* ctx, uint64_t itf, int slot,
                         std::initializer_list<uint64_t> args = {}) {
  guest_set_pointer(ctx, 0, itf);
  int n = 1;
  for (uint64_t a : args) guest_set_pointer(ctx, n++, a);
  frame.call_indirect(virtual_slot(itf, slot));
  return guest_int(ctx, 0);
}

// A decoder's Initialize of its base part: the six format fields, the
// position and the start trim from the game's initial values, the end trim
// and the source cleared.
inline void decoder_init_base(uint64_t decoder) {
  const uint64_t initial = sound_role(SoundRole::kDecoderInitial);
  KelSoundFileReader* d = guest_ptr<KelSoundFileReader>(decoder);
  d->frames = guest_read<int32_t>(initial);
  d->data_bytes = guest_read<int32_t>(initial + 4);
  d->sample_rate = guest_read<int32_t>(initial + 8);
  d->bytes_per_sample = guest_read<int32_t>(initial + 12);
  d->channels = guest_read<int32_t>(initial + 16);
  d->bytes_per_frame = guest_read<int32_t>(initial + 20);
  d->position = guest_read<int32_t>(initial + 24);
  d->start_trim = guest_read<int32_t>(initial + 28);
  d->end_trim = 0;
  d->source = 0;
}

// A new KelFileReader (operator new, constructed).
inline uint64_t new_file_reader(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t reader = call_new(frame, ctx, sizeof(KelFileReader));
  guest_set_pointer(ctx, 0, reader);
  frame.call(KelFileReader_ctor);
  return reader;
}
// Closes (through its virtual table), destroys and frees a KelFileReader.
inline void delete_file_reader(GuestFrame& frame, GuestContext* ctx, uint64_t reader) {
  reader_close(frame, ctx, reader);
  guest_set_pointer(ctx, 0, reader);
  frame.call(KelFileReader_dtor);
  call_delete(frame, ctx, reader);
}

// A copy of the text at `name` into the 256-byte local at `out`, cut to 255 bytes.
inline void copy_sound_name(uint64_t out, uint64_t name) {
  const char* from = guest_ptr<const char>(name);
  char* to = guest_ptr<char>(out);
  uint32_t n = 0;
  for (; n < kReaderPathSize - 1 && from[n] != '\0'; ++n) to[n] = from[n];
  to[n] = '\0';
}

}  // namespace engine

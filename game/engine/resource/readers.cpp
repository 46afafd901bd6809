// The engine's binary readers. KelFileReader fetches its whole range of the
// pack file at open through the Java side's loadAsset and descrambles it
// once; both readers then serve reads as memory copies.
//
// Safe forms: a KelFileReader never copies outside the bytes it fetched (a
// read is cut at its length, whatever the window says); SetAdjustPosition
// leaves a bounded reader bounded (a size that was not negative stays at 0
// or more instead of becoming "unbounded", computed without wrapping); a
// read of a negative count fails (-1) instead of copying. A string whose
// block cannot be allocated is returned as null without writing through it.
//
// Choices made here: GetSeekPosition is a static member
// (its whence in w0); OpenAppFile passes -1 as Open's unused int.
#include "game/engine/resource/readers.h"

#include <cstring>

#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/readers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/resource_provider.h"
#include "game/math/math_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

KelBinaryReader* base_of(uint64_t self) { return guest_ptr<KelBinaryReader>(self); }
KelFileReader* file_of(uint64_t self) { return guest_ptr<KelFileReader>(self); }
KelMemoryReader* memory_of(uint64_t self) { return guest_ptr<KelMemoryReader>(self); }

// The low byte alone decides, because the bits above a bool argument's byte carry no meaning:
// 0x100 gives false and 0x101 gives true.
bool bool_arg(const GuestContext* ctx, int n) { return (guest_uint(ctx, n) & 0xff) != 0; }

// Leaves the vtable alone, so a cleared reader can still be closed, read and opened again through
// its slots. A size of 0 means bounded and empty; a negative one would mean unbounded.
void clear_base(KelBinaryReader* r) {
  r->start_offset = 0;
  r->position = 0;
  r->size = 0;
  r->window_offset = 0;
  r->window_tail = 0;
}
// Drops the buffer pointer without freeing it, so whoever calls this must have released the buffer
// first, as Close does, or must have none yet, as in the constructor.
void clear_file(uint64_t self) {
  KelFileReader* r = file_of(self);
  clear_base(&r->base);
  r->buffer = 0;
  r->length = 0;
  r->key = 0;
}
// As with clear_file, nothing is freed here. The ownership flag goes back to false together with
// the pointer, so a later Close finds nothing to release.
void clear_memory(uint64_t self) {
  KelMemoryReader* r = memory_of(self);
  clear_base(&r->base);
  r->buffer = 0;
  r->owns_buffer = false;
}

// Read(dst, n) of both readers. `fetched` is a file reader's length (the
// bytes at its buffer), -1 for a memory reader.
void read_bytes(GuestContext* ctx, GuestNamedPlace* place, uint64_t buffer, int64_t fetched) {
  GuestFrame frame(ctx, place, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t dst = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 2);
  KelBinaryReader* r = base_of(self);
  // A buffer of 0 means a closed reader. These failures return before the position is touched, so
  // the caller can go on from the same byte.
  if (dst == 0 || buffer == 0 || n < 0) {
    guest_return_word(ctx, static_cast<uint32_t>(-1));
    return;
  }
  int32_t count = n;
  // A bounded reader at or past its end gives -1, even for a count of 0. Size 10 and position 8
  // leave 2; position 25, which a seek accepts, leaves -15 and fails here. A negative size skips
  // this limit.
  if (r->size >= 0) {
    const int32_t remaining = arm::sub(r->size, r->position);
    if (remaining <= 0) {
      guest_return_word(ctx, static_cast<uint32_t>(-1));
      return;
    }
    // Asking for 4 bytes with 2 remaining yields 2, so a short read is a success with a smaller
    // count.
    count = gmath::call_min(frame, ctx, remaining, n);
    r = base_of(self);
  }
  // The position counts from the window's start, so both offsets are added to reach the byte in
  // the buffer. With a window of 12, position 38 is byte 50. The sum is taken in 64 bits so that
  // three 32-bit values cannot overflow it.
  const int64_t at = int64_t{r->start_offset} + r->window_offset + r->position;
  // The second limit works on the bytes really held, independently of size, and so also covers a
  // negative size. With 6 bytes fetched, at = 4 and count = 5, the count becomes 2. A memory
  // reader passes -1 and skips this.
  if (fetched >= 0) {
    if (at < 0 || at >= fetched) {
      guest_return_word(ctx, static_cast<uint32_t>(-1));
      return;
    }
    if (count > fetched - at) count = static_cast<int32_t>(fetched - at);
  }
  // The position moves by the bytes delivered, not by the bytes asked for, so a short read ends
  // exactly at the end of the data.
  if (count > 0) call_memcpy(frame, ctx, dst, buffer + static_cast<uint64_t>(at), static_cast<uint64_t>(count));
  r = base_of(self);
  r->position = arm::add(r->position, count);
  guest_return_word(ctx, static_cast<uint32_t>(count));
}

// Seek(offset, origin) of both readers.
void seek(GuestContext* ctx, uint64_t buffer) {
  // Changes the position and no bytes, and leaves it as it was on each failure.
  KelBinaryReader* r = base_of(guest_pointer(ctx, 0));
  const int32_t offset = guest_int(ctx, 1);
  const int32_t origin = guest_int(ctx, 2);
  int32_t target;
  // A closed reader is turned into origin -1, which matches no case, so it fails along the same
  // path as an unknown origin.
  switch (buffer == 0 ? -1 : origin) {
    case kSeekFromCurrent:
      target = arm::add(r->position, offset);
      break;
    case kSeekFromStart:
      target = offset;
      break;
    case kSeekFromEnd:
      // Size already has any window taken off, so the end meant here is the window's end: size 10
      // with offset -3 goes to 7.
      target = arm::add(r->size, offset);
      break;
    default:
      guest_return_bool(ctx, false);
      return;
  }
  // Keeps the stored position from going negative. There is no upper check: a target of 25 in 10
  // bytes is accepted, and it is the next read that fails.
  if (target < 0) {
    guest_return_bool(ctx, false);
    return;
  }
  r->position = target;
  guest_return_bool(ctx, true);
}

// The typed reads: `n` bytes through slot 0 into a local, decoded; 0 on a
// short read.
void typed_read(GuestContext* ctx, GuestNamedPlace* place, int32_t n, uint32_t (*decode)(const uint8_t*)) {
  // The bytes are fetched through the virtual Read, so one body serves both readers. A short read
  // still moves the position: with 2 bytes left, a 4-byte read returns 0 and consumes both. The 0
  // looks the same as a stored zero, so callers cannot tell the end of the data from the value.
  GuestFrame frame(ctx, place, 32);
  const uint64_t local = frame.local(0);
  guest_write<uint32_t>(local, 0);
  const int32_t got = reader_read(frame, ctx, guest_pointer(ctx, 0), local, n);
  guest_return_word(ctx, got == n ? decode(guest_ptr<const uint8_t>(local)) : 0);
}
uint32_t byte1(const uint8_t* p) { return p[0]; }
// The result is zero-extended: bytes 80 01 give 32769, not a negative number. A caller that wants
// a signed short must convert it, as read_string does for its length.
uint32_t big16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }
uint32_t little16(const uint8_t* p) { return uint32_t{p[1]} << 8 | p[0]; }
uint32_t big32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint32_t little32(const uint8_t* p) { return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]; }

// A string with a 2-byte length (big- or little-endian), its text and one
// more byte that is dropped; a new _MALLOC block with the text and a NUL.
void read_string(GuestContext* ctx, GuestNamedPlace* place, bool big) {
  GuestFrame frame(ctx, place, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t local = frame.local(0);
  // The local holds first the length field and later the dropped byte. The text itself is read
  // straight into the block.
  guest_write<uint32_t>(local, 0);
  int32_t length = 0;
  // Without both length bytes the length stays 0, and the caller still gets an empty string
  // instead of null.
  if (reader_read(frame, ctx, self, local, 2) == 2) {
    const auto* p = guest_ptr<const uint8_t>(local);
    // The length field is signed: 80 00 in big-endian order is -32768, which the maximum below
    // turns into 0.
    length = static_cast<int16_t>(big ? big16(p) : little16(p));
  }
  length = gmath::call_max(frame, ctx, 0, length);
  // One byte more than the text, for the NUL written at index length. The caller owns the block
  // and must release it with the game's own free.
  const uint64_t block = call_game_malloc(frame, ctx, length + 1);
  if (block != 0) {
    if (length > 0) reader_read(frame, ctx, self, block, length);
    guest_write<uint8_t>(block + static_cast<uint64_t>(length), 0);
  }
  // Reads the dropped byte into the local, not the block, so the text is left intact. For 00 03
  // 'a' 'b' 'c' ff the stream moves 2 + 3 + 1 = 6 bytes. At the end of the data this read fails
  // and moves nothing.
  reader_read(frame, ctx, self, local, 1);
  guest_return_pointer(ctx, block);
}

}  // namespace

// ---- KelBinaryReader ----------------------------------------------------------------

GUEST_NAMED(KelBinaryReader_ReadByte, "KelBinaryReader::ReadByte()") { typed_read(ctx, kPlace, 1, byte1); }
GUEST_NAMED(KelBinaryReader_ReadShortBig, "KelBinaryReader::ReadShortBig()") { typed_read(ctx, kPlace, 2, big16); }
GUEST_NAMED(KelBinaryReader_ReadShortLittle, "KelBinaryReader::ReadShortLittle()") {
  typed_read(ctx, kPlace, 2, little16);
}
GUEST_NAMED(KelBinaryReader_ReadIntBig, "KelBinaryReader::ReadIntBig()") { typed_read(ctx, kPlace, 4, big32); }
GUEST_NAMED(KelBinaryReader_ReadIntLittle, "KelBinaryReader::ReadIntLittle()") { typed_read(ctx, kPlace, 4, little32); }

GUEST_NAMED(KelBinaryReader_ReadStringBig2, "KelBinaryReader::ReadStringBig2()") { read_string(ctx, kPlace, true); }
GUEST_NAMED(KelBinaryReader_ReadStringLittle2, "KelBinaryReader::ReadStringLittle2()") {
  read_string(ctx, kPlace, false);
}

// A virtual Seek relative to the current position, so its rules hold: skipping -6 from position 5
// returns false and stays at 5.
GUEST_NAMED(KelBinaryReader_Skip, "KelBinaryReader::Skip(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_bool(ctx, reader_seek(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1), kSeekFromCurrent));
}

// C whence -> engine origin, and engine origin -> C whence: 1 -> 0, 2 -> 2,
// anything else -> 1.
GUEST_NAMED(KelBinaryReader_GetSeekPosition, "KelBinaryReader::GetSeekPosition(int)") {
  // The value is taken from argument 0 because there is no self. The mapping swaps 0 and 1, so
  // applying it twice gives back 0, 1 or 2; a 5 becomes 1.
  const int32_t whence = guest_int(ctx, 0);
  guest_return_word(ctx, whence == 1 ? 0 : whence == 2 ? 2 : 1);
}

// Computes Seek's target without moving the reader. Unlike Seek it looks at neither the buffer nor
// the sign, so a negative target is returned as it is, and -1 is also the answer for an unknown
// origin.
GUEST_NAMED(KelBinaryReader_CalcSeekPosition, "KelBinaryReader::CalcSeekPosition(int, int)") {
  const KelBinaryReader* r = base_of(guest_pointer(ctx, 0));
  const int32_t offset = guest_int(ctx, 1);
  const int32_t origin = guest_int(ctx, 2);
  int32_t target = -1;
  if (origin == kSeekFromCurrent) target = arm::add(r->position, offset);
  if (origin == kSeekFromStart) target = offset;
  if (origin == kSeekFromEnd) target = arm::add(r->size, offset);
  guest_return_word(ctx, static_cast<uint32_t>(target));
}

// The window: `offset` bytes hidden at the front, `tail` at the back; the
// position stays on its byte when that byte is inside the window.
GUEST_NAMED(KelBinaryReader_SetAdjustPosition, "KelBinaryReader::SetAdjustPosition(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t offset = guest_int(ctx, 1);
  const int32_t tail = guest_int(ctx, 2);
  // Taken before the window changes, since it is still counted from the old start and is converted
  // to the new one below.
  const int32_t position = base_of(self)->position;
  const int32_t window_offset = gmath::call_max(frame, ctx, 0, offset);
  const int32_t window_tail = gmath::call_max(frame, ctx, 0, tail);
  KelBinaryReader* r = base_of(self);
  r->window_offset = window_offset;
  r->window_tail = window_tail;
  // The window is taken off the current size, not off the length at open. 10 bytes with offset 2
  // and tail 3 leave 5, and a header of 16 leaves 0. A second window of 4 on 20 bytes takes the
  // size from 16 to 12.
  if (r->size >= 0) {
    const int64_t size = int64_t{r->size} - window_offset - window_tail;
    r->size = size > 0 ? static_cast<int32_t>(size) : 0;
  } else {
    // An unbounded reader stays negative: -1 with a window of 12 and 3 becomes -16.
    r->size = arm::sub(arm::sub(r->size, window_offset), window_tail);
  }
  // Position 50 with an offset of 12 becomes 38, the same byte; position 4 would be -8 and goes to
  // 0, the window's start. The result is Seek's own, so a closed reader returns false although its
  // window fields have been set.
  const int32_t target = gmath::call_max(frame, ctx, 0, arm::sub(position, window_offset));
  guest_return_bool(ctx, reader_seek(frame, ctx, self, target, kSeekFromStart));
}

// ---- KelFileReader -------------------------------------------------------------------

GUEST_NAMED(KelFileReader_ctor, "KelFileReader::KelFileReader()") {
  // The vtable must be in place before any typed read, Skip or window call, as those go through
  // its slots. Clearing then makes Close harmless on a reader that was never opened.
  const uint64_t self = guest_pointer(ctx, 0);
  file_of(self)->base.vtable = resource_vtable(ResourceVtable::kFileReader);
  clear_file(self);
}

// Forgets the buffer without freeing it; Close is the method that releases it.
GUEST_NAMED(KelFileReader_Initialize, "KelFileReader::Initialize()") { clear_file(guest_pointer(ctx, 0)); }

// Frees with the array delete that matches the array new in Open. Clearing afterwards makes a
// second Close, or the destructor after a Close, do nothing.
GUEST_NAMED(KelFileReader_Close, "KelFileReader::Close()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t buffer = file_of(self)->buffer;
  if (buffer != 0) call_delete_array(frame, ctx, buffer);
  clear_file(self);
}

GUEST_NAMED(KelFileReader_dtor, "KelFileReader::~KelFileReader()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(KelFileReader_Close);
}

// Fetches `size` bytes at `offset` of the pack file; the name, the bool and
// the int are not used.
GUEST_NAMED(KelFileReader_Open, "KelFileReader::Open(char const*, int, int, bool, int, char)") {
  GuestFrame frame(ctx, kPlace, 16);
  // The arguments are copied out first because the calls below pass their own arguments through
  // the same context.
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t offset = guest_int(ctx, 2);
  const int32_t size = guest_int(ctx, 3);
  const uint8_t key = static_cast<uint8_t>(guest_uint(ctx, 6));
  // Must come before the new key and buffer are stored, as closing clears them. It also means that
  // a failed open leaves the reader closed, not on its earlier data.
  reader_close(frame, ctx, self);
  const uint64_t method = jni_static_method(frame, ctx, resource_role(ResourceRole::kLoadAssetMethod),
                                            resource_role(ResourceRole::kLoadAssetSignature));
  const uint64_t array =
      jni_call(frame, ctx, kJniCallStaticObjectMethod,
               {engine_activity_class(), method, static_cast<uint32_t>(offset), static_cast<uint32_t>(size)});
  if (array == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  // The array's own length is used from here on, not the size asked for, so the copy and the
  // reader's limits match what was delivered.
  int32_t length = static_cast<int32_t>(jni_call(frame, ctx, kJniGetArrayLength, {array}));
  if (length < 0) length = 0;
  const uint64_t elements = jni_call(frame, ctx, kJniGetByteArrayElements, {array, 0});
  file_of(self)->key = key;
  const uint64_t buffer = call_new_array(frame, ctx, static_cast<uint64_t>(length));
  file_of(self)->buffer = buffer;
  file_of(self)->base.size = length;
  // The copy has to be made before the elements are released, since their pointer is no longer
  // valid after that.
  if (length > 0) call_memcpy(frame, ctx, buffer, elements, static_cast<uint64_t>(length));
  jni_call(frame, ctx, kJniReleaseByteArrayElements, {array, elements, 0});
  // Works on the reader's copy, so the Java array keeps its scrambled bytes. With key 0x5a, 0x60
  // becomes 0x3a. A key of 0 would change nothing, so the loop is skipped.
  if (key != 0) {
    uint8_t* p = guest_ptr<uint8_t>(buffer);
    for (int32_t i = 0; i < length; ++i) p[i] ^= key;
  }
  KelFileReader* r = file_of(self);
  r->base.start_offset = 0;
  r->base.position = 0;
  r->length = length;
  guest_return_bool(ctx, true);
}

// Open on the name's resource path (which loadAsset does not use); an empty
// path fails.
GUEST_NAMED(KelFileReader_OpenResourceFile, "KelFileReader::OpenResourceFile(char const*, int, int, bool, int, char)") {
  GuestFrame frame(ctx, kPlace, 16 + kReaderPathSize + 16, true);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const int32_t offset = guest_int(ctx, 2), size = guest_int(ctx, 3), value = guest_int(ctx, 5);
  const uint32_t key = guest_uint(ctx, 6) & 0xff;
  const uint64_t path = frame.local(0);
  // Emptied first, so that if the path builder writes nothing the check below sees an empty string
  // and not stack leftovers.
  guest_write<uint8_t>(path, 0);
  guest_set_pointer(ctx, 0, path);
  guest_set_pointer(ctx, 1, name);
  frame.call(CreateResourceFilePath);
  // Returns before Open is called, so an earlier file stays open and readable when the path is
  // refused.
  if (guest_read<uint8_t>(path) == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  call_args(
      frame, ctx, KelFileReader_Open,
      {self, path, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), 0, static_cast<uint32_t>(value), key});
}

GUEST_NAMED(KelFileReader_OpenAppFile, "KelFileReader::OpenAppFile(char const*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16 + kReaderPathSize + 16, true);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const int32_t offset = guest_int(ctx, 2), size = guest_int(ctx, 3);
  const uint64_t path = frame.local(0);
  // The path is built but not tested, unlike in OpenResourceFile; Open ignores its name, so the
  // fetch depends on offset and size alone. The final 0 is the key, which leaves the bytes as
  // fetched.
  guest_write<uint8_t>(path, 0);
  guest_set_pointer(ctx, 0, path);
  guest_set_pointer(ctx, 1, name);
  frame.call(CreateAppFilePath);
  call_args(frame, ctx, KelFileReader_Open,
            {self, path, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), 0, 0xffffffffu, 0});
}

GUEST_NAMED(KelFileReader_Read, "KelFileReader::Read(void*, int)") {
  // Passing the fetched length turns on the second limit in read_bytes.
  const KelFileReader* r = file_of(guest_pointer(ctx, 0));
  read_bytes(ctx, kPlace, r->buffer, r->length);
}

GUEST_NAMED(KelFileReader_Seek, "KelFileReader::Seek(int, int)") { seek(ctx, file_of(guest_pointer(ctx, 0))->buffer); }

// XORs the caller's bytes in place with the key kept from Open. The reader's own buffer was
// already descrambled there, so bytes obtained from Read must not go through this again: a second
// XOR would scramble them.
GUEST_NAMED(KelFileReader_DecodeBuffer, "KelFileReader::DecodeBuffer(char*, int)") {
  const uint8_t key = file_of(guest_pointer(ctx, 0))->key;
  const uint64_t data = guest_pointer(ctx, 1);
  const int32_t size = guest_int(ctx, 2);
  if (data == 0 || key == 0 || size <= 0) return;
  uint8_t* p = guest_ptr<uint8_t>(data);
  for (int32_t i = 0; i < size; ++i) p[i] ^= key;
}

// ---- KelMemoryReader -----------------------------------------------------------------

GUEST_NAMED(KelMemoryReader_ctor, "KelMemoryReader::KelMemoryReader()") {
  const uint64_t self = guest_pointer(ctx, 0);
  memory_of(self)->base.vtable = resource_vtable(ResourceVtable::kMemoryReader);
  clear_memory(self);
}

GUEST_NAMED(KelMemoryReader_Initialize, "KelMemoryReader::Initialize()") { clear_memory(guest_pointer(ctx, 0)); }

GUEST_NAMED(KelMemoryReader_Close, "KelMemoryReader::Close()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const KelMemoryReader* r = memory_of(self);
  // Bytes presented in place belong to the caller and are left alone; the reader's own copy goes
  // back to the game allocator it came from.
  if (r->owns_buffer && r->buffer != 0) call_game_free(frame, ctx, r->buffer);
  clear_memory(self);
}

GUEST_NAMED(KelMemoryReader_dtor, "KelMemoryReader::~KelMemoryReader()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(KelMemoryReader_Close);
}

// The reader presents data[offset] .. data[offset + size - 1], in place or
// from its own copy (memory-list type 1).
GUEST_NAMED(KelMemoryReader_SetBuffer, "KelMemoryReader::SetBuffer(char*, int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t data = guest_pointer(ctx, 1);
  const int32_t offset = guest_int(ctx, 2);
  const int32_t size = guest_int(ctx, 3);
  const bool copy = bool_arg(ctx, 4);
  // Checked before anything is stored, so a null pointer leaves the reader on its earlier buffer.
  if (data == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  // In place, the buffer stays the caller's pointer and start_offset carries the offset into each
  // read. The caller must keep the bytes alive as long as the reader uses them.
  if (!copy) {
    KelMemoryReader* r = memory_of(self);
    r->buffer = data;
    r->owns_buffer = false;
    r->base.start_offset = offset;
  } else {
    // The type is set for this one allocation and reset at once, before the result is tested, so
    // the failure path does not leave it switched either.
    call_set_memory_type(frame, ctx, 1);
    const uint64_t block = call_game_malloc(frame, ctx, size);
    call_reset_memory_type(frame, ctx);
    memory_of(self)->buffer = block;
    if (block == 0) {
      guest_return_bool(ctx, false);
      return;
    }
    // A size of 0 or less skips the copy, since a negative one would turn into a huge unsigned
    // count. The offset is widened with its sign before it is added to the pointer.
    if (size > 0)
      call_memcpy(frame, ctx, block, data + static_cast<uint64_t>(int64_t{offset}), static_cast<uint64_t>(size));
    KelMemoryReader* r = memory_of(self);
    r->owns_buffer = true;
    // The copy already begins at data[offset], so the start must be 0 here or the offset would be
    // applied twice.
    r->base.start_offset = 0;
  }
  KelMemoryReader* r = memory_of(self);
  r->base.position = 0;
  // Stored as given; for a buffer used in place, a negative size makes the reader unbounded.
  r->base.size = size;
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelMemoryReader_Read, "KelMemoryReader::Read(void*, int)") {
  // The -1 says that no fetched length is known, so size is the limit for a memory reader.
  read_bytes(ctx, kPlace, memory_of(guest_pointer(ctx, 0))->buffer, -1);
}

GUEST_NAMED(KelMemoryReader_Seek, "KelMemoryReader::Seek(int, int)") {
  seek(ctx, memory_of(guest_pointer(ctx, 0))->buffer);
}

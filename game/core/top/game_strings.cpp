// Small shared pieces of the game code: the packed string array, the named
// reference-counted data buffer, formatted texts, colour packing, the degree
// sine and cosine in units of 1/4096 and the Shift_JIS-aware string helpers.
//
// Safe forms (the strings and files are the player's data): the packings sum
// their block size in 64 bits and leave the entries as they were when it does
// not fit an int or the allocation fails; a two-byte length of 0 or less
// counts as 0 in the sum too. replace stops at a terminator that follows a
// lead byte. _sprintf's text is cut at 511 bytes. SubString of an end before
// its start copies nothing. A buffer without a name does not load.
#include "game/core/top/game_strings.h"

#include <cmath>
#include <cstring>

#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/core/top/game_strings.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/local_strings.guest.h"
#include "game/engine/text/local_strings.h"
#include "runtime/arith.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"
#include "runtime/libc_shims.h"

using namespace engine;

namespace {

StringArray* arr(uint64_t self) { return guest_ptr<StringArray>(self); }
BufferControl* buf(uint64_t self) { return guest_ptr<BufferControl>(self); }

uint64_t entry_at(uint64_t self, int32_t i) {
  return guest_read<uint64_t>(arr(self)->entries + 8 * static_cast<uint64_t>(static_cast<int64_t>(i)));
}
void entry_set(uint64_t self, int32_t i, uint64_t p) {
  guest_write<uint64_t>(arr(self)->entries + 8 * static_cast<uint64_t>(static_cast<int64_t>(i)), p);
}

// Packs every entry into one zero-filled block: `length` gives an entry's
// text length (0 for none), `prefix` the bytes in front of its text and
// `reserve` the block bytes beyond the text that an entry takes. Each entry
// then points at its copy; the next copy starts length + 1 bytes on.
template <typename Length>
void pack(GuestFrame& frame, GuestContext* ctx, uint64_t self, Length length, uint64_t prefix, int64_t reserve) {
  const int32_t count = arr(self)->count;
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += length(entry_at(self, i)) + reserve;
  if (total > INT32_MAX) return;
  const uint64_t block = call_game_malloc(frame, ctx, static_cast<int32_t>(total));
  if (block == 0) return;
  arr(self)->block = block;
  uint64_t at = block;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t entry = entry_at(self, i);
    const int32_t n = length(entry);
    if (n > 0) call_memcpy(frame, ctx, at, entry + prefix, static_cast<uint64_t>(n));
    entry_set(self, i, at);
    at += static_cast<uint64_t>(n) + 1;
  }
}

void free_bytes(GuestFrame& frame, GuestContext* ctx, uint64_t array) {
  guest_set_pointer(ctx, 0, array);
  frame.call(bytearray_free);
}

// The named file into the buffer, in memory-list type 1.
bool load_named(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const uint64_t name = buf(self)->name;
  if (name == 0) return false;
  call_set_memory_type(frame, ctx, 1);
  guest_set_pointer(ctx, 0, game_address());
  guest_set_pointer(ctx, 1, name);
  frame.call(GameClass_CreateDataBuffer);
  const bytearray b = guest_bytearray_result(ctx);
  buf(self)->buffer = b;
  call_reset_memory_type(frame, ctx);
  return buf(self)->buffer.data != 0;
}

void clear_buffer(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  free_bytes(frame, ctx, self + offsetof(BufferControl, buffer));
  call_game_free(frame, ctx, buf(self)->name);
  buf(self)->name = 0;
  buf(self)->useCount = 0;
}

// Formats with the variadic arguments from x[first] and v0 into out, at most
// size bytes (none for size 0 or less); the whole text's length.
int32_t format_from(GuestContext* ctx, uint64_t out, int64_t size, uint64_t format, int first) {
  GuestArgSource args;
  guest_args_from_registers(&args, ctx, first, 0);
  const uint64_t bound = size > 0 ? static_cast<uint64_t>(size) : 0;
  return guest_printf_core(bound != 0 ? guest_ptr<char>(out) : nullptr, bound, guest_ptr<const char>(format), &args);
}

// The degree sine or cosine in units of 1/4096: in single precision,
// truncated toward zero.
int32_t circle_4096(float (*fn)(float), int32_t degrees) {
  constexpr float kRadiansPerDegree = 0.017453292f;
  return arm::f2i(fn(static_cast<float>(degrees) * kRadiansPerDegree) * 4096.0f);
}

// RecordErrorText and RecordMessageText: the first message of its kind
// (at most 127 characters), and the stream it was meant for.
void record_text(GuestContext* ctx, uint64_t text, uint64_t stream_slot, uint64_t stream) {
  constexpr int64_t kSize = sizeof(App::error_text);
  static_assert(sizeof(App::message_text) == kSize);
  if (guest_read<uint8_t>(text) != 0) return;
  format_from(ctx, text, kSize, guest_pointer(ctx, 0), 1);
  guest_write<uint8_t>(text + kSize - 1, 0);
  guest_write<uint64_t>(stream_slot, stream);
}

}  // namespace

// ---- intarray -----------------------------------------------------------------------------

// intarray (the game ROM reader's int array): data (int*) at 0, length (s32)
// at 8.
constexpr uint64_t kIntArrayData = 0, kIntArrayLength = 8;

// n ints in the current memory-list type; length n, or 0 when the allocation
// fails (so too for a byte size that does not fit an int). An earlier array
// is not freed.
GUEST_NAMED(intarray_new_array, "intarray::new_array(int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  const int64_t bytes = int64_t{n} * 4;
  const uint64_t data = bytes > INT32_MAX ? 0 : call_game_malloc(frame, ctx, static_cast<int32_t>(bytes));
  guest_write<uint64_t>(ctx->x[19] + kIntArrayData, data);
  guest_write<int32_t>(ctx->x[19] + kIntArrayLength, data != 0 ? n : 0);
}

GUEST_NAMED(intarray_free, "intarray::free()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  call_game_free(frame, ctx, guest_read<uint64_t>(ctx->x[19] + kIntArrayData));
  guest_write<uint64_t>(ctx->x[19] + kIntArrayData, 0);
  guest_write<int32_t>(ctx->x[19] + kIntArrayLength, 0);
}

// ---- StringArray -------------------------------------------------------------------------

// new_array, set and free are MyLocalStringArray's on the same record: an
// earlier array is not freed, an entry array whose byte size does not fit an
// int fails as an allocation does, and set has no bounds test.
static_assert(sizeof(StringArray) == sizeof(MyLocalStringArray) &&
              offsetof(StringArray, block) == offsetof(MyLocalStringArray, block) &&
              offsetof(StringArray, count) == offsetof(MyLocalStringArray, count));

GUEST_NAMED(StringArray_new_array, "StringArray::new_array(int)") {
  MyLocalStringArray_new_array(ctx);  // a tail call
}

GUEST_NAMED(StringArray_set, "StringArray::set(int, char*)") {
  MyLocalStringArray_set(ctx);  // a tail call
}

// Each entry points at a one-byte length and its text (a null entry: empty).
GUEST_NAMED(StringArray_create, "StringArray::create()") {
  GuestFrame frame(ctx, kPlace, 16);
  pack(
      frame, ctx, guest_pointer(ctx, 0),
      [](uint64_t entry) { return entry != 0 ? int32_t{guest_read<uint8_t>(entry)} : 0; }, 1, 1);
}

// Each entry points at a signed 16-bit big-endian length and its text; a
// length of 0 or less is an empty string. The block reserves length + 2
// bytes an entry.
GUEST_NAMED(StringArray_create_len2byte, "StringArray::create_len2byte()") {
  GuestFrame frame(ctx, kPlace, 16);
  auto length_of = [&](uint64_t entry) {
    if (entry == 0) return 0;
    guest_set_pointer(ctx, 0, entry);
    guest_set_word(ctx, 1, 0);
    frame.call(GetBuffToWord);
    const int32_t n = guest_int(ctx, 0);
    return n > 0 ? n : 0;
  };
  pack(frame, ctx, guest_pointer(ctx, 0), length_of, 2, 2);
}

GUEST_NAMED(StringArray_free, "StringArray::free()") {
  MyLocalStringArray_free(ctx);  // a tail call
}

// ---- BufferControl -----------------------------------------------------------------------

GUEST_NAMED(BufferControl_Init, "BufferControl::Init()") {
  GuestFrame frame(ctx, kPlace, 16);
  clear_buffer(frame, ctx, guest_pointer(ctx, 0));
}

GUEST_NAMED(BufferControl_Set, "BufferControl::Set(char*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  clear_buffer(frame, ctx, ctx->x[19]);
  if (ctx->x[20] == 0) return;
  call_set_memory_type(frame, ctx, 1);
  const uint64_t copy = call_game_strdup(frame, ctx, ctx->x[20]);
  call_reset_memory_type(frame, ctx);
  buf(ctx->x[19])->name = copy;
}

GUEST_NAMED(BufferControl_SetAndLoad, "BufferControl::SetAndLoad(char*, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 2);
  frame.call(BufferControl_Set);
  if (static_cast<int32_t>(ctx->x[20]) <= 0) return;
  if (load_named(frame, ctx, ctx->x[19])) buf(ctx->x[19])->useCount = 1;
}

GUEST_NAMED(BufferControl_Exist, "BufferControl::Exist()") {
  guest_return_bool(ctx, buf(guest_pointer(ctx, 0))->buffer.data != 0);
}

// The first holder loads the file; later ones only count up. A failed load
// leaves the count as it was.
GUEST_NAMED(BufferControl_Load, "BufferControl::Load()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  BufferControl* b = buf(ctx->x[19]);
  if (b->useCount > 0) {
    b->useCount = arm::add(b->useCount, 1);
    guest_return_bool(ctx, true);
    return;
  }
  const bool loaded = load_named(frame, ctx, ctx->x[19]);
  if (loaded) buf(ctx->x[19])->useCount = 1;
  guest_return_bool(ctx, loaded);
}

GUEST_NAMED(BufferControl_Get, "BufferControl::Get()") {
  const bytearray& b = buf(guest_pointer(ctx, 0))->buffer;
  guest_return_bytearray(ctx, b.data, b.size, b.loaded);
}

// The last holder frees the data; a release without a load drives the count
// below 0.
GUEST_NAMED(BufferControl_Release, "BufferControl::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t before = buf(self)->useCount;
  buf(self)->useCount = arm::sub(before, 1);
  if (before <= 1) free_bytes(frame, ctx, self + offsetof(BufferControl, buffer));
}

// ---- Texts ---------------------------------------------------------------------------------

// Into the game object's 512-byte text buffer, returned as a copy in
// memory-list type 0.
GUEST_NAMED(GameClass_sprintf, "GameClass::_sprintf(char const*, ...)") {
  constexpr int64_t kSize = sizeof(GameClass::text_buffer);
  const uint64_t text = guest_pointer(ctx, 0) + offsetof(GameClass, text_buffer);
  format_from(ctx, text, kSize, guest_pointer(ctx, 1), 2);  // before the frame: stack arguments are at sp
  guest_write<uint8_t>(text + kSize - 1, 0);
  GuestFrame frame(ctx, kPlace, 16);
  guest_set_pointer(ctx, 0, text);
  frame.call(STRDUP_TMP_);
}

// vsnprintf into the caller's buffer: at most size - 1 characters and the
// terminator; nothing for a size of 0 or less. The whole text's length.
GUEST_NAMED(FormatToBuffer, "FormatToBuffer(char*, int, char const*, ...)") {
  guest_return_int(ctx, format_from(ctx, guest_pointer(ctx, 0), guest_int(ctx, 1), guest_pointer(ctx, 2), 3));
}

// The number text format with the arguments into out, at most size bytes;
// -1: no limit.
GUEST_NAMED(FormatFixedText, "FormatFixedText(char*, int, ...)") {
  const int32_t size = guest_int(ctx, 1);
  const int64_t bound = size == -1 ? INT64_MAX : size;
  guest_return_int(ctx, format_from(ctx, guest_pointer(ctx, 0), bound, top_role(TopRole::kNumberTextFormat), 2));
}

// The further argument, then the value.
GUEST_NAMED(FormatNumberText, "FormatNumberText(char*, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 0);
  const uint32_t value = guest_uint(ctx, 1), further = guest_uint(ctx, 2);
  guest_set_word(ctx, 1, static_cast<uint32_t>(-1));
  guest_set_word(ctx, 2, further);
  guest_set_word(ctx, 3, value);
  frame.call(FormatFixedText);
  guest_return_pointer(ctx, ctx->x[19]);
}

GUEST_NAMED(RecordErrorText, "RecordErrorText(char*, ...)") {
  App* app = app_object();
  record_text(ctx, guest_addr(app->error_text), guest_addr(&app->error_stream),
              guest_addr(guest_stdio_area) + 2 * kGuestFileRecordSize);
}

GUEST_NAMED(RecordMessageText, "RecordMessageText(char*, ...)") {
  App* app = app_object();
  record_text(ctx, guest_addr(app->message_text), guest_addr(&app->message_stream),
              guest_addr(guest_stdio_area) + kGuestFileRecordSize);
}

GUEST_NAMED(GetErrorText, "GetErrorText()") {
  const App* app = app_object();
  guest_return_pointer(ctx, app->error_text[0] != 0 ? guest_addr(app->error_text) : 0);
}

// ---- Numbers and colours --------------------------------------------------------------------

GUEST_NAMED(GameClass_GetColor, "GameClass::GetColor(int, int, int, int)") {
  const uint32_t r = guest_uint(ctx, 1), g = guest_uint(ctx, 2), b = guest_uint(ctx, 3), a = guest_uint(ctx, 4);
  guest_return_word(ctx, r << 24 | g << 16 | b << 8 | a);
}

GUEST_NAMED(GameClass_GetColorRGB, "GameClass::GetColorRGB(int)") {
  guest_return_word(ctx, guest_uint(ctx, 1) << 8 | 0xffu);
}

GUEST_NAMED(Micro3DApp_sin, "Micro3DApp_sin(int)") {
  guest_return_word(ctx, static_cast<uint32_t>(circle_4096(::sinf, guest_int(ctx, 0))));
}

GUEST_NAMED(Micro3DApp_cos, "Micro3DApp_cos(int)") {
  guest_return_word(ctx, static_cast<uint32_t>(circle_4096(::cosf, guest_int(ctx, 0))));
}

GUEST_NAMED(Micro3DApp_sqrt, "Micro3DApp_sqrt(int)") {
  const int32_t n = guest_int(ctx, 0);
  guest_return_word(ctx, static_cast<uint32_t>(n < 0 ? 0 : arm::f2i(std::sqrt(static_cast<float>(n)))));
}

// ---- Shift_JIS strings -----------------------------------------------------------------------

GUEST_NAMED(IsSJISLeadByte, "IsSJISLeadByte(int)") { guest_return_bool(ctx, sjis_lead_byte(guest_int(ctx, 0))); }

// Single-byte characters only: a lead byte and the byte after it are passed
// over together.
GUEST_NAMED(replace, "replace(char*, char, char)") {
  uint8_t* p = guest_ptr<uint8_t>(guest_pointer(ctx, 0));
  const uint8_t from = static_cast<uint8_t>(guest_uint(ctx, 1)), to = static_cast<uint8_t>(guest_uint(ctx, 2));
  while (*p != 0) {
    if (sjis_lead_byte(*p)) {
      if (p[1] == 0) return;
      p += 2;
      continue;
    }
    if (*p == from) *p = to;
    ++p;
  }
}

// The smaller of strlen(s + start) and end - start bytes from s + start, in
// a new terminated string (current memory-list type); null when the
// allocation fails.
GUEST_NAMED(SubString, "SubString(char*, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const int32_t start = guest_int(ctx, 1), end = guest_int(ctx, 2);
  ctx->x[19] = guest_pointer(ctx, 0) + static_cast<uint64_t>(static_cast<int64_t>(start));
  const int64_t rest = static_cast<int64_t>(call_strlen(frame, ctx, ctx->x[19]));
  int64_t n = int64_t{end} - start;
  if (rest < n) n = rest;
  if (n < 0) n = 0;
  ctx->x[20] = static_cast<uint64_t>(n);
  const uint64_t copy = n < INT32_MAX ? call_game_malloc(frame, ctx, static_cast<int32_t>(n + 1)) : 0;
  if (copy != 0) {
    call_memcpy(frame, ctx, copy, ctx->x[19], ctx->x[20]);
    guest_write<uint8_t>(copy + ctx->x[20], 0);
  }
  guest_return_pointer(ctx, copy);
}

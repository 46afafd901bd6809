// UTF-8 texts one character at a time (the _MLS functions: a text ends at its
// first zero byte or end mark, FE or FF), MyLocalString, an owning holder of
// one text, and MyLocalStringArray, a table of strings packed into one block.
//
// Safe forms (message texts come from the player's files and the language
// pack): no walk steps over a zero byte. A lead byte whose sequence is cut by
// the terminator is a character that ends at the terminator; a walk to an
// index beyond the last character, or to a negative one, stops at the
// terminator; a packed code takes no byte from the terminator on, and a lead
// byte F8 to FB packs its first 4 bytes. Well-formed text is walked by the
// full lengths of its sequences. The packing counts a two-byte length of 32,768 or more (negative as
// read) as 0 and copies nothing for it; a block whose size does not fit an int,
// or whose allocation fails, leaves the entries as they were (and so does a
// failed work array of the one-byte packing); new_array refuses a pointer
// array whose byte size does not fit an int, as a failed allocation.
#include "game/engine/text/local_strings.h"

#include <cstring>

#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/utility.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/text/local_strings.guest.h"
#include "game/math/math_calls.h"
#include "runtime/guest_frame.h"

using namespace engine;
using text::lead_size;
using text::pack_char;
using text::step_size;

namespace {

const uint8_t* bytes_at(uint64_t p) { return guest_ptr<const uint8_t>(p); }
uint64_t addr(const uint8_t* p) { return guest_addr(p); }

size_t byte_length(const uint8_t* s) { return std::strlen(reinterpret_cast<const char*>(s)); }

// The characters before the terminator or the first end mark.
int32_t count_chars(const uint8_t* p) {
  int32_t n = 0;
  while (*p != 0) {
    const int size = lead_size(*p);
    if (size == 0) break;
    ++n;
    p += step_size(p, size);
  }
  return n;
}

// The character at index n, or null where an end mark is met on the way or at
// n. An index beyond the last character, or a negative one, stops at the
// terminator.
const uint8_t* walk_to(const uint8_t* p, int32_t n) {
  for (;;) {
    const int size = lead_size(*p);
    if (size == 0) return nullptr;
    if (n == 0 || *p == 0) return p;
    p += step_size(p, size);
    if (n > 0) --n;
  }
}

// The search from p, whose index is `index`: the first character whose code is
// `code` and its index, or null (an end mark, or the terminator when code is
// not 0). A character of lead FC or FD has the code -1.
const uint8_t* search(const uint8_t* p, int32_t code, int32_t* index) {
  for (;;) {
    const int size = lead_size(*p);
    if (size == 0) return nullptr;
    const int32_t c = pack_char(p);  // -1 for FC and FD
    if (c == code) return p;
    if (*p == 0) return nullptr;
    p += step_size(p, size);
    ++*index;
  }
}

// The byte range [first, last) of characters start to end of the text s, as
// SubString_MLS takes it: last defaults to `fallback`. False when the start
// walk meets an end mark.
bool substring_range(const uint8_t* s, int32_t start, int32_t end, const uint8_t* fallback, const uint8_t** first,
                     const uint8_t** last) {
  const uint8_t* from = walk_to(s, start);
  if (from == nullptr) return false;
  const uint8_t* to = fallback;
  if (end >= 0 && end != start && !(start >= 0 && end < start)) {
    const uint8_t* at = walk_to(s, end);
    // The character at index end is included (the terminator too, as a byte
    // of its own).
    if (at != nullptr) to = at + (*at == 0 ? 1 : step_size(at, lead_size(*at)));
  }
  *first = from;
  *last = to;
  return true;
}

// A zeroed _MALLOC block of n + 1 bytes holding the n bytes at src; 0 when the
// allocation fails.
uint64_t copy_range(GuestFrame& frame, GuestContext* ctx, uint64_t src, int32_t n) {
  const uint64_t block = call_game_malloc(frame, ctx, n + 1);
  if (block == 0) return 0;
  call_memset(frame, ctx, block, 0, static_cast<uint64_t>(n) + 1);
  call_memcpy(frame, ctx, block, src, static_cast<uint64_t>(n));
  return block;
}

MyLocalString* str(uint64_t self) { return guest_ptr<MyLocalString>(self); }
MyLocalStringArray* arr(uint64_t self) { return guest_ptr<MyLocalStringArray>(self); }

void free_text(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  if (str(self)->text != 0) call_game_free(frame, ctx, str(self)->text);
}

// text := ChangeFormatCStringToUTF8NS(s), length := its strlen.
void set_converted(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t s) {
  guest_set_pointer(ctx, 0, s);
  frame.call(ChangeFormatCStringToUTF8NS);
  const uint64_t copy = guest_pointer(ctx, 0);
  str(self)->text = copy;
  if (copy != 0) str(self)->length = static_cast<int32_t>(call_strlen(frame, ctx, copy));
}

void encode(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t s) {
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, s);
  frame.call(MyLocalString_EncodeUTF8);
}

}  // namespace

// ---- Characters --------------------------------------------------------------------------

GUEST_NAMED(GetUTF8Size, "GetUTF8Size(char const*)") {
  const uint64_t p = guest_pointer(ctx, 0);
  guest_return_word(ctx, static_cast<uint32_t>(p == 0 ? -1 : lead_size(*bytes_at(p))));
}

GUEST_NAMED(GetUTF8Char, "GetUTF8Char(char const*)") {
  const uint64_t p = guest_pointer(ctx, 0);
  guest_return_word(ctx, static_cast<uint32_t>(p == 0 ? -1 : pack_char(bytes_at(p))));
}

GUEST_NAMED(Length_MLS, "Length_MLS(char const*)") {
  const uint64_t s = guest_pointer(ctx, 0);
  guest_return_word(ctx, static_cast<uint32_t>(s == 0 ? 0 : count_chars(bytes_at(s))));
}

GUEST_NAMED(PointerOfIndex_MLS, "PointerOfIndex_MLS(char*, int)") {
  const uint64_t s = guest_pointer(ctx, 0);
  const uint8_t* p = s == 0 ? nullptr : walk_to(bytes_at(s), guest_int(ctx, 1));
  guest_return_pointer(ctx, p == nullptr ? 0 : addr(p));
}

// -1 also for a 6-byte character at n (its packed code).
GUEST_NAMED(CharAt_MLS, "CharAt_MLS(char*, int)") {
  const uint64_t s = guest_pointer(ctx, 0);
  const uint8_t* p = s == 0 ? nullptr : walk_to(bytes_at(s), guest_int(ctx, 1));
  guest_return_word(ctx, static_cast<uint32_t>(p == nullptr ? -1 : pack_char(p)));
}

GUEST_NAMED(PointerOfChar_MLS, "PointerOfChar_MLS(char*, int)") {
  const uint64_t s = guest_pointer(ctx, 0);
  int32_t index = 0;
  const uint8_t* p = s == 0 ? nullptr : search(bytes_at(s), guest_int(ctx, 1), &index);
  guest_return_pointer(ctx, p == nullptr ? 0 : addr(p));
}

GUEST_NAMED(IndexOf_MLS, "IndexOf_MLS(char*, int)") {
  const uint64_t s = guest_pointer(ctx, 0);
  int32_t index = 0;
  const uint8_t* p = s == 0 ? nullptr : search(bytes_at(s), guest_int(ctx, 1), &index);
  guest_return_word(ctx, static_cast<uint32_t>(p == nullptr ? -1 : index));
}

// A zero-terminated _MALLOC copy of characters start to end (end included);
// end -1, end equal to start or below it copies to the end of the text.
GUEST_NAMED(SubString_MLS, "SubString_MLS(char*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t s = guest_pointer(ctx, 0);
  const int32_t start = guest_int(ctx, 1), end = guest_int(ctx, 2);
  if (s == 0 || *bytes_at(s) == 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  const uint8_t* text = bytes_at(s);
  const uint8_t *first, *last;
  if (!substring_range(text, start, end, text + byte_length(text), &first, &last) || last <= first) {
    guest_return_pointer(ctx, 0);
    return;
  }
  guest_return_pointer(ctx, copy_range(frame, ctx, addr(first), static_cast<int32_t>(last - first)));
}

GUEST_NAMED(ByteLength_MLS, "ByteLength_MLS(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_word(ctx, static_cast<uint32_t>(call_strlen(frame, ctx, guest_pointer(ctx, 0))));
}

GUEST_NAMED(Copy_MLS, "Copy_MLS(char*, char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t dst = guest_pointer(ctx, 0);
  call_strcpy(frame, ctx, dst, guest_pointer(ctx, 1));
  guest_return_pointer(ctx, dst);
}

// ---- MyLocalString -------------------------------------------------------------------------

GUEST_NAMED(MyLocalString_ctor, "MyLocalString::MyLocalString()") {
  MyLocalString* m = str(guest_pointer(ctx, 0));
  m->text = 0;
  m->length = 0;
}

// Mode 1 copies the text as it is, mode 0 converts it; others leave it empty.
GUEST_NAMED(MyLocalString_ctor_text, "MyLocalString::MyLocalString(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), s = guest_pointer(ctx, 1);
  const int32_t mode = guest_int(ctx, 2);
  str(self)->text = 0;
  str(self)->length = 0;
  if (mode == 1) encode(frame, ctx, self, s);
  if (mode == 0) set_converted(frame, ctx, self, s);
}

GUEST_NAMED(MyLocalString_dtor, "MyLocalString::~MyLocalString()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  free_text(frame, ctx, self);
  str(self)->text = 0;
  str(self)->length = 0;
}

GUEST_NAMED(MyLocalString_SetString, "MyLocalString::SetString(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), s = guest_pointer(ctx, 1);
  const int32_t mode = guest_int(ctx, 2);
  if (mode == 1) encode(frame, ctx, self, s);
  if (mode == 0) {
    free_text(frame, ctx, self);
    str(self)->text = 0;
    str(self)->length = 0;
    set_converted(frame, ctx, self, s);
  }
}

// An empty text leaves text null.
GUEST_NAMED(MyLocalString_EncodeUTF8, "MyLocalString::EncodeUTF8(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), s = guest_pointer(ctx, 1);
  free_text(frame, ctx, self);
  str(self)->text = 0;
  str(self)->length = 0;
  if (s == 0) return;
  const int32_t n = static_cast<int32_t>(call_strlen(frame, ctx, s));
  if (n <= 0) return;
  const uint64_t block = call_game_malloc(frame, ctx, n + 1);
  str(self)->text = block;
  if (block == 0) return;
  str(self)->length = n;
  call_memset(frame, ctx, block, 0, static_cast<uint64_t>(n) + 1);
  call_strcpy(frame, ctx, block, s);
}

// An empty text gives a one-byte copy.
GUEST_NAMED(MyLocalString_SetCString, "MyLocalString::SetCString(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0), s = guest_pointer(ctx, 1);
  free_text(frame, ctx, self);
  str(self)->text = 0;
  str(self)->length = 0;
  set_converted(frame, ctx, self, s);
}

GUEST_NAMED(MyLocalString_GetLength, "MyLocalString::GetLength()") {
  guest_set_pointer(ctx, 0, str(guest_pointer(ctx, 0))->text);
  Length_MLS(ctx);  // a tail call
}

GUEST_NAMED(MyLocalString_GetSize, "MyLocalString::GetSize()") {
  guest_return_word(ctx, static_cast<uint32_t>(str(guest_pointer(ctx, 0))->length));
}

GUEST_NAMED(MyLocalString_PointerOfIndex, "MyLocalString::PointerOfIndex(int)") {
  guest_set_pointer(ctx, 0, str(guest_pointer(ctx, 0))->text);
  PointerOfIndex_MLS(ctx);  // a tail call
}

GUEST_NAMED(MyLocalString_PointerOfChar, "MyLocalString::PointerOfChar(int)") {
  guest_set_pointer(ctx, 0, str(guest_pointer(ctx, 0))->text);
  PointerOfChar_MLS(ctx);  // a tail call
}

GUEST_NAMED(MyLocalString_CharAt, "MyLocalString::CharAt(int)") {
  guest_set_pointer(ctx, 0, str(guest_pointer(ctx, 0))->text);
  CharAt_MLS(ctx);  // a tail call
}

GUEST_NAMED(MyLocalString_IndexOf, "MyLocalString::IndexOf(int)") {
  guest_set_pointer(ctx, 0, str(guest_pointer(ctx, 0))->text);
  IndexOf_MLS(ctx);  // a tail call
}

// The search from index `from`, whose index counts from the first character.
GUEST_NAMED(MyLocalString_IndexOf_from, "MyLocalString::IndexOf(int, int)") {
  const uint64_t s = str(guest_pointer(ctx, 0))->text;
  const int32_t code = guest_int(ctx, 1), from = guest_int(ctx, 2);
  const uint8_t* p = s == 0 ? nullptr : walk_to(bytes_at(s), from);
  int32_t index = p == nullptr ? 0 : count_chars(bytes_at(s)) - count_chars(p);
  if (p != nullptr) p = search(p, code, &index);
  guest_return_word(ctx, static_cast<uint32_t>(p == nullptr ? -1 : index));
}

// A new MyLocalString (operator new) holding the range; its end defaults to
// text + length.
GUEST_NAMED(MyLocalString_SubString, "MyLocalString::SubString(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const MyLocalString* m = str(guest_pointer(ctx, 0));
  const int32_t start = guest_int(ctx, 1), end = guest_int(ctx, 2);
  const uint64_t s = m->text;
  if (s == 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  const uint8_t* text = bytes_at(s);
  const uint8_t *first, *last;
  if (!substring_range(text, start, end, text + m->length, &first, &last) || last <= first) {
    guest_return_pointer(ctx, 0);
    return;
  }
  const int32_t n = static_cast<int32_t>(last - first);
  const uint64_t result = call_new(frame, ctx, sizeof(MyLocalString));
  str(result)->text = 0;
  str(result)->length = 0;
  const uint64_t copy = copy_range(frame, ctx, addr(first), n);
  str(result)->text = copy;
  if (copy != 0) str(result)->length = n;
  guest_return_pointer(ctx, result);
}

// n = length, or at most size when size > 0; the terminator when size < 0
// or n < size.
GUEST_NAMED(MyLocalString_CopyTo, "MyLocalString::CopyTo(char*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const MyLocalString* m = str(guest_pointer(ctx, 0));
  const uint64_t dst = guest_pointer(ctx, 1);
  const int32_t size = guest_int(ctx, 2);
  if (dst == 0 || size == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  const int32_t n = size > 0 ? gmath::call_min(frame, ctx, m->length, size) : m->length;
  if (n > 0) call_memcpy(frame, ctx, dst, m->text, static_cast<uint64_t>(n));
  if (size < 0 || n < size) guest_write<uint8_t>(dst + static_cast<uint64_t>(n), 0);
  guest_return_word(ctx, static_cast<uint32_t>(n));
}

GUEST_NAMED(MyLocalString_CreateCString, "MyLocalString::CreateCString()") {
  GuestFrame frame(ctx, kPlace, 16);
  const MyLocalString* m = str(guest_pointer(ctx, 0));
  if (m->text == 0 || m->length <= 0) {
    guest_return_pointer(ctx, 0);
    return;
  }
  const uint64_t block = call_game_malloc(frame, ctx, m->length + 1);
  if (block != 0) {
    call_memcpy(frame, ctx, block, m->text, static_cast<uint64_t>(m->length));
    guest_write<uint8_t>(block + static_cast<uint64_t>(m->length), 0);
  }
  guest_return_pointer(ctx, block);
}

// The same copy in memory-list type 0 (per-frame scratch).
GUEST_NAMED(MyLocalString_CreateTempCString, "MyLocalString::CreateTempCString()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_set_memory_type(frame, ctx, 0);
  guest_set_pointer(ctx, 0, self);
  frame.call(MyLocalString_CreateCString);
  const uint64_t copy = guest_pointer(ctx, 0);
  call_reset_memory_type(frame, ctx);
  guest_return_pointer(ctx, copy);
}

// ---- MyLocalStringArray ----------------------------------------------------------------------

GUEST_NAMED(MyLocalStringArray_ctor, "MyLocalStringArray::MyLocalStringArray()") {
  MyLocalStringArray* a = arr(guest_pointer(ctx, 0));
  a->entries = 0;
  a->block = 0;
  a->count = 0;
}

// An earlier array is not freed.
GUEST_NAMED(MyLocalStringArray_new_array, "MyLocalStringArray::new_array(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  MyLocalStringArray* a = arr(guest_pointer(ctx, 0));
  const int32_t n = guest_int(ctx, 1);
  const int64_t bytes = int64_t{n} * 8;
  a->entries = bytes > INT32_MAX ? 0 : call_game_malloc(frame, ctx, static_cast<int32_t>(bytes));
  a->count = a->entries != 0 ? n : 0;
}

// No bounds test: 0 <= i < count is the caller's.
GUEST_NAMED(MyLocalStringArray_set, "MyLocalStringArray::set(int, char*)") {
  const MyLocalStringArray* a = arr(guest_pointer(ctx, 0));
  guest_write<uint64_t>(a->entries + 8 * static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 1))),
                        guest_pointer(ctx, 2));
}

// Each entry points at a 16-bit big-endian length and its bytes.
GUEST_NAMED(MyLocalStringArray_create, "MyLocalStringArray::create()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  // A length as GetBuffToWord reads it; one of 32,768 or more reads negative
  // and counts as 0.
  auto length_of = [&](uint64_t entry) {
    guest_set_pointer(ctx, 0, entry);
    guest_set_word(ctx, 1, 0);
    frame.call(GetBuffToWord);
    const int32_t n = guest_int(ctx, 0);
    return n > 0 ? n : 0;
  };
  auto entry_at = [&](int32_t i) { return guest_read<uint64_t>(arr(self)->entries + 8ull * static_cast<uint64_t>(i)); };
  int64_t total = arr(self)->count;
  for (int32_t i = 0; i < arr(self)->count; ++i)
    if (entry_at(i) != 0) total += length_of(entry_at(i));
  if (total > INT32_MAX) return;
  const uint64_t block = call_game_malloc(frame, ctx, static_cast<int32_t>(total));
  if (block == 0) return;
  arr(self)->block = block;
  uint64_t c = block;
  for (int32_t i = 0; i < arr(self)->count; ++i) {
    const uint64_t entry = entry_at(i);
    const int32_t n = entry != 0 ? length_of(entry) : 0;
    if (n > 0) call_memcpy(frame, ctx, c, entry + 2, static_cast<uint64_t>(n));
    guest_write<uint64_t>(arr(self)->entries + 8ull * static_cast<uint64_t>(i), c);
    c += static_cast<uint64_t>(n) + 1;
  }
}

GUEST_NAMED(MyLocalStringArray_create_original, "MyLocalStringArray::create_original()") {
  MyLocalStringArray_create(ctx);  // a tail call
}

// Each entry points at an 8-bit length and its bytes, converted with
// ChangeFormatCStringToUTF8NS.
GUEST_NAMED(MyLocalStringArray_create_converted, "MyLocalStringArray::create_converted()") {
  constexpr uint64_t kBuffer = 0;
  GuestFrame frame(ctx, kPlace, 16 + kConvertBufferSize);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t count = arr(self)->count;
  const int32_t slots = count > 0 ? count : 0;
  const uint64_t copies = call_game_malloc(frame, ctx, slots * 8);
  const uint64_t lengths = copies != 0 ? call_game_malloc(frame, ctx, slots * 4) : 0;
  if (copies == 0 || lengths == 0) {
    call_game_free(frame, ctx, copies);
    call_game_free(frame, ctx, lengths);
    return;
  }
  const uint64_t buffer = frame.local(kBuffer);
  int64_t total = count;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t entry = guest_read<uint64_t>(arr(self)->entries + 8ull * static_cast<uint64_t>(i));
    if (entry == 0) continue;
    const uint8_t n = guest_read<uint8_t>(entry);
    call_memcpy(frame, ctx, buffer, entry + 1, n);
    guest_write<uint8_t>(buffer + n, 0);
    guest_set_pointer(ctx, 0, buffer);
    frame.call(ChangeFormatCStringToUTF8NS);
    const uint64_t copy = guest_pointer(ctx, 0);
    guest_write<uint64_t>(copies + 8ull * static_cast<uint64_t>(i), copy);
    if (copy == 0) continue;
    const int32_t added = static_cast<int32_t>(call_strlen(frame, ctx, copy));
    const uint64_t slot = lengths + 4ull * static_cast<uint64_t>(i);
    guest_write<int32_t>(slot, guest_read<int32_t>(slot) + added);
    total += added;
  }
  const uint64_t block = total > INT32_MAX ? 0 : call_game_malloc(frame, ctx, static_cast<int32_t>(total));
  if (block != 0) {
    arr(self)->block = block;
    uint64_t c = block;
    for (int32_t i = 0; i < count; ++i) {
      const uint64_t copy = guest_read<uint64_t>(copies + 8ull * static_cast<uint64_t>(i));
      const int32_t n = guest_read<int32_t>(lengths + 4ull * static_cast<uint64_t>(i));
      if (copy != 0 && n > 0) call_memcpy(frame, ctx, c, copy, static_cast<uint64_t>(n));
      guest_write<uint64_t>(arr(self)->entries + 8ull * static_cast<uint64_t>(i), c);
      c += static_cast<uint64_t>(n) + 1;
    }
  }
  call_game_free(frame, ctx, lengths);
  for (int32_t i = 0; i < count; ++i)
    call_game_free(frame, ctx, guest_read<uint64_t>(copies + 8ull * static_cast<uint64_t>(i)));
  call_game_free(frame, ctx, copies);
}

GUEST_NAMED(MyLocalStringArray_free, "MyLocalStringArray::free()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  if (arr(self)->entries != 0) call_game_free(frame, ctx, arr(self)->entries);
  arr(self)->entries = 0;
  if (arr(self)->block != 0) call_game_free(frame, ctx, arr(self)->block);
  arr(self)->block = 0;
  arr(self)->count = 0;
}

// The game object's read cursor, the operations on a value at an explicit
// offset of a buffer, one entry of a packed resource, a whole data file and
// the exchange sort of an id array by its keys.
//
// Bad input: the cursor is bounded by its buffer's known end (rom_reader.h).
// A string read with a negative 16-bit length gives an empty string and moves
// past the length field only. GetPackEntry answers null for an entry whose
// offsets lie outside the pack's known extent or end before they start;
// IndexSort sorts no more entries than the ids hold.
#include "game/core/data/rom_reader.h"

#include <algorithm>
#include <cstdio>

#include "game/core/data/rom_reader.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_list_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/tracked_block.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/log.h"

using namespace engine;

namespace {

RomReaderBound g_bound{};
struct Extent {
  uint64_t begin, end;
};
std::vector<Extent> g_extents;
std::vector<std::string> g_failures;
const char* g_scope = nullptr;

GameRomReader& reader(uint64_t game) { return guest_ptr<GameClass>(game)->rom_reader; }

enum class Take { kClosed, kPast, kInside };

// The address of the n bytes at the cursor of `game`. Past its end (or a
// negative n) raises the overrun flag.
Take take(uint64_t game, int64_t n, uint64_t* at) {
  const GameRomReader& r = reader(game);
  if (r.rom_buffer == 0) return Take::kClosed;
  const uint64_t p = r.rom_buffer + static_cast<uint64_t>(static_cast<int64_t>(r.rom_point));
  const bool bounded = g_bound.game == game && g_bound.end != 0;
  if (n < 0 || (bounded && (p < g_bound.begin || p > g_bound.end || static_cast<uint64_t>(n) > g_bound.end - p))) {
    if (g_bound.game == game) g_bound.overrun = true;
    return Take::kPast;
  }
  *at = p;
  return Take::kInside;
}
void advance(uint64_t game, int32_t n) {
  GameRomReader& r = reader(game);
  r.rom_point = arm::add(r.rom_point, n);
}

uint32_t byte_at(uint64_t p) { return guest_read<uint8_t>(p); }
uint32_t big16(uint64_t p) { return byte_at(p) << 8 | byte_at(p + 1); }
uint32_t little16(uint64_t p) { return byte_at(p + 1) << 8 | byte_at(p); }
uint32_t big32(uint64_t p) { return big16(p) << 16 | big16(p + 2); }
uint32_t little32(uint64_t p) { return little16(p + 2) << 16 | little16(p); }

// A number of `bytes` bytes at the cursor; 0 (and no move) when closed or
// past the end.
template <typename Decode>
uint32_t read_number(uint64_t game, int32_t bytes, Decode decode) {
  uint64_t at = 0;
  if (take(game, bytes, &at) != Take::kInside) return 0;
  const uint32_t v = decode(at);
  advance(game, bytes);
  return v;
}

// A string of a `length_bytes` length field (1: a byte, 2: a signed
// big-endian 16-bit value) and its bytes.
void read_string(GuestContext* ctx, GuestCaller caller, int32_t length_bytes) {
  GuestFrame frame(ctx, caller, 32, GuestSaves{}.x(19));
  const uint64_t game = guest_pointer(ctx, 0);
  ctx->x[19] = game;
  uint64_t at = 0;
  int32_t n = 0;
  bool inside = take(game, length_bytes, &at) == Take::kInside;
  if (inside) {
    n = length_bytes == 1 ? static_cast<int32_t>(byte_at(at)) : static_cast<int16_t>(big16(at));
    if (n < 0) {
      advance(game, length_bytes);
      inside = false;
    } else {
      inside = take(game, int64_t{length_bytes} + n, &at) == Take::kInside;
    }
  }
  const uint64_t copy = call_text_copy(frame, ctx, at + static_cast<uint64_t>(length_bytes), inside ? n : 0);
  if (inside) advance(ctx->x[19], arm::add(length_bytes, n));
  guest_return_pointer(ctx, copy);
}

// A call of an engine function that takes the same arguments after `this`.
void without_this(GuestContext* ctx, GuestFn fn, int args) {
  for (int i = 0; i < args; ++i) ctx->x[i] = ctx->x[i + 1];
  fn(ctx, 0);
}

}  // namespace

// ---- The host's side -------------------------------------------------------------------

void data_extent_note(uint64_t data, int64_t size) {
  data_extent_forget(data);
  if (data != 0 && size >= 0) g_extents.push_back({data, data + static_cast<uint64_t>(size)});
}
void data_extent_forget(uint64_t data) {
  std::erase_if(g_extents, [data](const Extent& e) { return e.begin == data; });
}
bool data_extent_of(uint64_t p, uint64_t* begin, uint64_t* end) {
  for (const Extent& e : g_extents) {
    if (p >= e.begin && p < e.end) {
      *begin = e.begin;
      *end = e.end;
      return true;
    }
  }
  const uint64_t tracked = tracked_block_end(p);
  if (tracked == 0) return false;
  *begin = p;
  *end = tracked;
  return true;
}

const RomReaderBound& rom_reader_bound() { return g_bound; }
bool rom_reader_overrun(uint64_t game) { return g_bound.game == game && g_bound.overrun; }
void rom_reader_reset_for_tests() {
  g_bound = {};
  g_extents.clear();
  g_failures.clear();
  g_scope = nullptr;
}

DataFailureScope::DataFailureScope(const char* table) : previous_(g_scope) { g_scope = table; }
DataFailureScope::~DataFailureScope() { g_scope = previous_; }

void data_failure_record(const char* what) {
  std::string line = g_scope != nullptr ? std::string(g_scope) + ": " + what : std::string(what);
  log_printf("game data: %s\n", line.c_str());
  g_failures.push_back(std::move(line));
}
size_t data_failure_count() { return g_failures.size(); }
std::vector<std::string> data_failures() { return g_failures; }
void data_failures_clear() { g_failures.clear(); }

// ---- The cursor ----------------------------------------------------------------------

GUEST_NAMED(GameClass_SetRomRead, "GameClass::SetRomRead(char*, int)") {
  const uint64_t game = guest_pointer(ctx, 0), buffer = guest_pointer(ctx, 1);
  GameRomReader& r = reader(game);
  r.rom_buffer = buffer;
  r.rom_point = guest_int(ctx, 2);
  const bool overrun = g_bound.game == game && g_bound.overrun;
  g_bound = {game, 0, 0, overrun};
  uint64_t begin = 0, end = 0;
  if (buffer != 0 && data_extent_of(buffer, &begin, &end)) {
    g_bound.begin = begin;
    g_bound.end = end;
  }
}

GUEST_NAMED(GameClass_CloseRomRead, "GameClass::CloseRomRead()") {
  const uint64_t game = guest_pointer(ctx, 0);
  GameRomReader& r = reader(game);
  r.rom_buffer = 0;
  r.rom_point = -1;
  if (g_bound.game == game) {
    if (g_bound.overrun) data_failure_record("a read reached past the end of its data");
    g_bound = {game, 0, 0, false};
  }
}

GUEST_NAMED(GameClass_GetRomPoint, "GameClass::GetRomPoint()") {
  guest_return_int(ctx, reader(guest_pointer(ctx, 0)).rom_point);
}

// Bounded like a read: a skip past the end (or before the start) stays put.
GUEST_NAMED(GameClass_RomReadSkip, "GameClass::RomReadSkip(int)") {
  const uint64_t game = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  uint64_t at = 0;
  if (n >= 0) {
    if (take(game, n, &at) == Take::kInside) advance(game, n);
    return;
  }
  const GameRomReader& r = reader(game);
  if (r.rom_buffer == 0) return;
  const bool bounded = g_bound.game == game && g_bound.end != 0;
  const uint64_t p = r.rom_buffer + static_cast<uint64_t>(static_cast<int64_t>(arm::add(r.rom_point, n)));
  if (bounded && (p < g_bound.begin || p > g_bound.end)) {
    g_bound.overrun = true;
    return;
  }
  advance(game, n);
}

GUEST_NAMED(GameClass_RomReadUByte, "GameClass::RomReadUByte()") {
  guest_return_word(ctx, read_number(guest_pointer(ctx, 0), 1, byte_at));
}

// Zero-extended, exactly like RomReadUByte.
GUEST_NAMED(GameClass_RomReadByte, "GameClass::RomReadByte()") {
  guest_return_word(ctx, read_number(guest_pointer(ctx, 0), 1, byte_at));
}

GUEST_NAMED(GameClass_RomReadBoolean, "GameClass::RomReadBoolean()") {
  guest_return_bool(ctx, read_number(guest_pointer(ctx, 0), 1, byte_at) != 0);
}

GUEST_NAMED(GameClass_RomReadShortBig, "GameClass::RomReadShortBig()") {
  guest_return_word(ctx, read_number(guest_pointer(ctx, 0), 2, big16));
}

GUEST_NAMED(GameClass_RomReadShort, "GameClass::RomReadShort()") {
  guest_return_word(ctx, read_number(guest_pointer(ctx, 0), 2, little16));
}

GUEST_NAMED(GameClass_RomReadIntBig, "GameClass::RomReadIntBig()") {
  guest_return_word(ctx, read_number(guest_pointer(ctx, 0), 4, big32));
}

GUEST_NAMED(GameClass_RomReadInt, "GameClass::RomReadInt()") {
  guest_return_word(ctx, read_number(guest_pointer(ctx, 0), 4, little32));
}

// A length byte and the text: a new copy in the current memory list.
GUEST_NAMED(GameClass_RomReadString, "GameClass::RomReadString()") { read_string(ctx, kPlace, 1); }

// A signed big-endian 16-bit length and the text.
GUEST_NAMED(GameClass_RomReadLongString, "GameClass::RomReadLongString()") { read_string(ctx, kPlace, 2); }

// n bytes to the destination; its size is not consulted.
GUEST_NAMED(GameClass_RomRead, "GameClass::RomRead(void*, int, int)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  const uint64_t game = guest_pointer(ctx, 0), dst = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 3);
  uint64_t at = 0;
  if (take(game, n, &at) != Take::kInside) return;
  ctx->x[19] = game;
  ctx->x[20] = static_cast<uint32_t>(n);
  if (n > 0) call_memcpy(frame, ctx, dst, at, static_cast<uint64_t>(n));
  advance(ctx->x[19], static_cast<int32_t>(ctx->x[20]));
}

// ---- Values at an offset ------------------------------------------------------------

GUEST_NAMED(GameClass_GetBuffToByte, "GameClass::GetBuffToByte(char*, int)") { without_this(ctx, GetBuffToByte, 2); }

GUEST_NAMED(GameClass_GetBuffToWord, "GameClass::GetBuffToWord(char*, int)") { without_this(ctx, GetBuffToWord, 2); }

GUEST_NAMED(GameClass_GetBuffToWordLE, "GameClass::GetBuffToWordLE(char*, int)") {
  without_this(ctx, GetBuffToWordLittle, 2);
}

GUEST_NAMED(GameClass_GetBuffToIntLE, "GameClass::GetBuffToIntLE(char*, int)") {
  without_this(ctx, GetBuffToLongLittle, 2);
}

GUEST_NAMED(GameClass_GetBuffToString, "GameClass::GetBuffToString(char*, int)") {
  without_this(ctx, GetBuffToString, 2);
}

GUEST_NAMED(GameClass_SetWordToBuff, "GameClass::SetWordToBuff(int, char*, int)") {
  without_this(ctx, SetWordToBuff, 3);
}

GUEST_NAMED(GameClass_SetInt3ToBuff, "GameClass::SetInt3ToBuff(int, char*, int)") {
  without_this(ctx, SetInt24ToBuff, 3);
}

GUEST_NAMED(GameClass_SetStringToBuff, "GameClass::SetStringToBuff(char const*, char*, int)") {
  without_this(ctx, SetStringToBuff, 3);
}

// ---- Packs and data files ----------------------------------------------------------------

// A copy of entry i: from the little-endian offset at 4 + 4i to the one after
// it. A negative index is no entry.
GUEST_NAMED(GameClass_GetPackEntry, "GameClass::GetPackEntry(char*, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20, 21));
  const uint64_t pack = guest_pointer(ctx, 1);
  const int64_t i = guest_int(ctx, 2);
  const int64_t table = 4 + 4 * i;
  uint64_t begin = 0, end = 0;
  const bool bounded = data_extent_of(pack, &begin, &end);
  const int64_t size = bounded ? static_cast<int64_t>(end - pack) : 0;
  if (i < 0 || (bounded && table + 8 > size)) {
    guest_return_pointer(ctx, 0);
    return;
  }
  const int32_t from = static_cast<int32_t>(little32(pack + static_cast<uint64_t>(table)));
  const int32_t to = static_cast<int32_t>(little32(pack + static_cast<uint64_t>(table) + 4));
  if (to < from || (bounded && (from < 0 || to > size))) {
    guest_return_pointer(ctx, 0);
    return;
  }
  ctx->x[19] = pack + static_cast<uint64_t>(static_cast<int64_t>(from));
  ctx->x[20] = static_cast<uint32_t>(arm::sub(to, from));
  guest_set_word(ctx, 0, static_cast<uint32_t>(ctx->x[20]));
  frame.call(MALLOC_);
  ctx->x[21] = guest_pointer(ctx, 0);
  if (ctx->x[21] != 0 && ctx->x[20] != 0) call_memcpy(frame, ctx, ctx->x[21], ctx->x[19], ctx->x[20]);
  guest_return_pointer(ctx, ctx->x[21]);
}

// A bytearray of `size` bytes filled from the offset of the named data file;
// returned whether or not the read succeeded.
GUEST_NAMED(GameClass_ReadDataFile, "GameClass::ReadDataFile(char const*, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  const uint64_t result = frame.local(0);
  guest_write<bytearray>(result, bytearray{});
  guest_set_pointer(ctx, 0, result);
  guest_set_word(ctx, 1, static_cast<uint32_t>(ctx->x[22]));
  frame.call(bytearray_new_byte);
  const bytearray made = guest_read<bytearray>(result);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, static_cast<uint32_t>(ctx->x[21]));
  guest_set_pointer(ctx, 3, made.data);
  guest_set_word(ctx, 4, static_cast<uint32_t>(ctx->x[22]));
  frame.call(GameClass_loadData);
  const bytearray b = guest_read<bytearray>(result);
  guest_return_bytearray(ctx, b.data, b.size, b.loaded);
}

// ---- Sorting ---------------------------------------------------------------------------

// The exchange sort: for i < k, keys[i] and keys[k] (and their ids) change
// places when (keys[i] < keys[k]) differs from `ascending`.
GUEST_NAMED(GameClass_IndexSort, "GameClass::IndexSort(intarray, intarray, bool)") {
  const uint64_t keys = guest_pointer(ctx, 1), ids = guest_pointer(ctx, 3);
  const int32_t length = std::min(guest_int(ctx, 2), guest_int(ctx, 4));
  const bool ascending = (guest_uint(ctx, 5) & 0xff) != 0;
  if (length <= 0) return;
  for (int32_t i = 0; i < length - 1; ++i) {
    for (int32_t k = i + 1; k < length; ++k) {
      const uint64_t ki = keys + 4 * static_cast<uint64_t>(i), kk = keys + 4 * static_cast<uint64_t>(k);
      const bool less = guest_read<int32_t>(ki) < guest_read<int32_t>(kk);
      if (less == ascending) continue;
      const int32_t key = guest_read<int32_t>(ki);
      guest_write<int32_t>(ki, guest_read<int32_t>(kk));
      guest_write<int32_t>(kk, key);
      const uint64_t ii = ids + 4 * static_cast<uint64_t>(i), ik = ids + 4 * static_cast<uint64_t>(k);
      const int32_t id = guest_read<int32_t>(ii);
      guest_write<int32_t>(ii, guest_read<int32_t>(ik));
      guest_write<int32_t>(ik, id);
    }
  }
}

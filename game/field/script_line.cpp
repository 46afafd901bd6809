/*
 * Finds where an event command line starts and ends and reads its big-endian operands within those
 * bounds. A line comes from the field's tables by index, or from an address checked against the
 * registry's current entry, and script_line_end supplies its end. The readers test their offsets
 * through holds, and wider numbers are put together from single bytes, so a number cut by the end
 * keeps its leading bytes. A ScriptLine stores only addresses, so the line's memory must outlive
 * it.
 */
#include "game/field/script_line.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "game/engine/platform/buffers.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/tracked_block.h"
#include "game/field/field_class.h"
#include "runtime/guest.h"

uint64_t script_line_end(uint64_t table, int32_t count, int32_t index) {
  if (table == 0 || index < 0 || index >= count) return 0;
  const uint64_t line = guest_read<uint64_t>(table + 8 * static_cast<uint64_t>(index));
  const uint64_t first = guest_read<uint64_t>(table);
  const uint64_t block_end = first != 0 ? tracked_block_end(first) : 0;
  if (block_end == 0 || line < first || line >= block_end) return block_end != 0 ? 0 : tracked_block_end(line);
  if (index + 1 < count) {
    const uint64_t next = guest_read<uint64_t>(table + 8 * static_cast<uint64_t>(index + 1));
    if (next > line && next <= block_end) return next;
  }
  return block_end;
}

ScriptLine ScriptLine::of_event(const FieldClass* f, int32_t script, int32_t index) {
  const int64_t total = int64_t{f->event_count} + f->common_event_count;
  if (f->event_lines == 0 || f->event_line_counts == 0 || script < 0 || script >= total) return {0, 0};
  const uint64_t table = guest_read<uint64_t>(f->event_lines + 8 * static_cast<uint64_t>(script));
  const int32_t count = guest_read<int32_t>(f->event_line_counts + 4 * static_cast<uint64_t>(script));
  if (table == 0 || index < 0 || index >= count) return {0, 0};
  return {guest_read<uint64_t>(table + 8 * static_cast<uint64_t>(index)), script_line_end(table, count, index)};
}

ScriptLine ScriptLine::of_command(const FieldClass* f, uint64_t line) {
  const ScriptLine at = of_event(f, f->registry.script, f->registry.line);
  // The null test keeps an empty of_event result from matching a null line.
  if (at.line_ == line && line != 0) return at;
  return {line, line != 0 ? tracked_block_end(line) : 0};
}

int64_t ScriptLine::size() const {
  if (end_ == 0) return -1;
  return end_ > line_ ? static_cast<int64_t>(end_ - line_) : 0;
}

bool ScriptLine::holds(int64_t k, int64_t n) const {
  if (line_ == 0 || k < 0 || n < 0) return false;
  if (end_ == 0) return true;
  const int64_t s = size();
  // Compares with the bytes left, because k + n could overflow: size 5, k 4, n 2 fails as 2 > 1.
  return k <= s && n <= s - k;
}

uint8_t ScriptLine::b(int64_t k) const {
  return holds(k, 1) ? guest_read<uint8_t>(line_ + static_cast<uint64_t>(k)) : 0;
}

int32_t ScriptLine::s8(int64_t k) const { return static_cast<int8_t>(b(k)); }

// The 16-bit cast carries the sign: bytes 0x80 0x01 give -32767.
int32_t ScriptLine::w(int64_t k) const { return static_cast<int16_t>(static_cast<uint16_t>(b(k) << 8 | b(k + 1))); }

int32_t ScriptLine::d(int64_t k) const {
  return static_cast<int32_t>(uint32_t{b(k)} << 24 | uint32_t{b(k + 1)} << 16 | uint32_t{b(k + 2)} << 8 |
                              uint32_t{b(k + 3)});
}

float ScriptLine::f(int64_t k) const { return std::bit_cast<float>(static_cast<uint32_t>(d(k))); }

int32_t ScriptLine::str_length(int64_t k) const {
  if (!holds(k, 1)) return 0;
  int64_t n = b(k);
  if (end_ != 0) n = std::min<int64_t>(n, size() - k - 1);
  return static_cast<int32_t>(n);
}

std::string ScriptLine::str(int64_t k) const {
  const int32_t n = str_length(k);
  std::string s(static_cast<size_t>(n), '\0');
  if (n > 0) std::memcpy(s.data(), guest_ptr<char>(line_ + static_cast<uint64_t>(k) + 1), static_cast<size_t>(n));
  return s;
}

uint64_t ScriptLine::str_copy(GuestFrame& frame, GuestContext* ctx, int64_t k) const {
  const int32_t n = str_length(k);
  // One byte more than the text for the closing zero, so an empty text still gets an allocation; 0
  // comes back only when that allocation fails.
  const uint64_t copy = engine::call_game_malloc(frame, ctx, n + 1);
  if (copy == 0) return 0;
  if (n > 0) engine::call_memcpy(frame, ctx, copy, line_ + static_cast<uint64_t>(k) + 1, static_cast<uint64_t>(n));
  guest_write<uint8_t>(copy + static_cast<uint64_t>(n), 0);
  return copy;
}

int32_t ScriptLine::list_count(int64_t k, int64_t width, int32_t n) const {
  if (n <= 0 || width <= 0) return 0;
  if (end_ == 0) return n;
  const int64_t s = size();
  if (k < 0 || k > s) return 0;
  // Division drops a partial last entry.
  return static_cast<int32_t>(std::min<int64_t>(n, (s - k) / width));
}

int32_t script_line_word(GuestFrame& frame, GuestContext* ctx, const ScriptLine& line, int64_t k) {
  // GetBuffToWord is given no bound, so it is used only when both bytes lie inside.
  if (!line.holds(k, 2)) return line.w(k);
  return static_cast<int16_t>(engine::call_args(frame, ctx, GetBuffToWord, {line.address(), static_cast<uint32_t>(k)}));
}

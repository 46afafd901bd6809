// The operands of one event command line, read inside the line's copy.
//
// A line's copy is part of a tracked game allocation (one block holds an
// event's lines, each followed by a zero byte): a line is bounded by the
// start of the next line of its event, the last one by the block's end.
// Bytes past the bound read as 0, and texts and lists are cut to what the
// line holds. A line whose extent is not known reads as the game reads it.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/guest_frame.h"

struct FieldClass;

class ScriptLine {
 public:
  // The line at `line`, ending at `end` (0: not known).
  ScriptLine(uint64_t line, uint64_t end) : line_(line), end_(end) {}

  // Line `index` of event index `script`'s line table, bounded as above.
  static ScriptLine of_event(const FieldClass* f, int32_t script, int32_t index);
  // The line being executed: bounded through the command record's script
  // and line when that entry is this line, else by its own tracked block.
  static ScriptLine of_command(const FieldClass* f, uint64_t line);

  uint64_t address() const { return line_; }
  // The bytes the line holds from its opcode (-1: not known).
  int64_t size() const;
  // Whether the `n` bytes at offset `k` lie inside the line.
  bool holds(int64_t k, int64_t n) const;

  uint8_t b(int64_t k) const;   // unsigned byte
  int32_t s8(int64_t k) const;  // signed byte
  int32_t w(int64_t k) const;   // signed 16-bit big-endian
  int32_t d(int64_t k) const;   // signed 32-bit big-endian
  float f(int64_t k) const;     // big-endian single-precision
  uint8_t opcode() const { return b(0); }

  // str[k]: the length byte at k cut to the bytes the line holds after it.
  int32_t str_length(int64_t k) const;
  std::string str(int64_t k) const;
  // A new zero-terminated game allocation holding str[k], as
  // FieldClass::ReadString makes it.
  uint64_t str_copy(GuestFrame& frame, GuestContext* ctx, int64_t k) const;
  // How many of `n` entries of `width` bytes from offset k the line holds.
  int32_t list_count(int64_t k, int64_t width, int32_t n) const;

 private:
  uint64_t line_, end_;
};

// w[k] as the game reads it (GetBuffToWord) when the line holds it, else
// the bounded reader's value.
int32_t script_line_word(GuestFrame& frame, GuestContext* ctx, const ScriptLine& line, int64_t k);

// The end of line `index` of the line table `table` holding `count` lines:
// the next line's start when it lies after this one inside the block, else
// the block's tracked end (0: not known).
uint64_t script_line_end(uint64_t table, int32_t count, int32_t index);

// The game object's read cursor over a data file in memory, the int array
// passed by value, and the host's side of the cursor: where its buffer ends
// and the failures the data loaders meet.
//
// The game's data files are the player's. SetRomRead records where the
// buffer ends: the end of a loaded file noted with data_extent_note that
// holds the buffer, else the end of the live tracked allocation whose data
// the buffer is, else none (the cursor is then unbounded). A read that would
// reach past the end, or before the start, returns 0 (an empty string, copies
// nothing), leaves rom_point where it was and raises the cursor's overrun
// flag; CloseRomRead hands the flag to the data failure record and clears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GameRomReader {
  uint64_t rom_buffer;  // char*: the buffer being decoded, null while closed
  int32_t rom_point;    // the next read's byte position; -1 after CloseRomRead
  uint8_t pad12[4];
};
static_assert(sizeof(GameRomReader) == 16);
static_assert(offsetof(GameRomReader, rom_point) == 8);

// int*, length: passed by value in two registers.
struct intarray {
  uint64_t data;
  int32_t length;
  uint8_t pad12[4];
};
static_assert(sizeof(intarray) == 16);
static_assert(offsetof(intarray, length) == 8);

// A loaded data file that the loaders read in place: a cursor set anywhere
// inside [data, data + size) is bounded by its end. Forgotten again when the
// file is freed.
void data_extent_note(uint64_t data, int64_t size);
void data_extent_forget(uint64_t data);
// The bounds of the noted file or live tracked block that holds `p`: false
// when neither is known.
bool data_extent_of(uint64_t p, uint64_t* begin, uint64_t* end);

// The cursor's host-side state (tests and the loaders).
struct RomReaderBound {
  uint64_t game;   // the game object whose cursor it is
  uint64_t begin;  // the known buffer's extent; both 0 when unbounded
  uint64_t end;
  bool overrun;  // a read reached past the end since the last CloseRomRead
};
const RomReaderBound& rom_reader_bound();
// Whether the cursor of `game` has met its end since it was last closed.
bool rom_reader_overrun(uint64_t game);
void rom_reader_reset_for_tests();

// The failures met while the game's data was read, in order: what a loader
// could not read ("item table: ..."). The boot load fails on any of them.
// A scope names the table being read for the failures recorded inside it.
class DataFailureScope {
 public:
  explicit DataFailureScope(const char* table);
  ~DataFailureScope();
  DataFailureScope(const DataFailureScope&) = delete;
  DataFailureScope& operator=(const DataFailureScope&) = delete;

 private:
  const char* previous_;
};
void data_failure_record(const char* what);
size_t data_failure_count();
std::vector<std::string> data_failures();
void data_failures_clear();

// The engine's binary readers: KelBinaryReader, the abstract stream over a
// range of bytes (read, seek and close in its virtual table, typed reads on
// top of them and a window that hides a header), KelFileReader over a range
// of the pack file fetched from the Java side, and KelMemoryReader over a
// buffer in memory.
#pragma once

#include <cstddef>
#include <cstdint>

// Seek origins of the engine (not the C library's whence numbers).
enum : int32_t { kSeekFromCurrent = 0, kSeekFromStart = 1, kSeekFromEnd = 2 };

// Virtual slots of every reader.
enum : int { kReaderRead = 0, kReaderSeek = 1, kReaderClose = 2 };

struct KelBinaryReader {
  uint64_t vtable;
  int32_t start_offset;   // added to every address in the buffer
  int32_t position;       // next byte, from the window start
  int32_t size;           // bytes readable from the window start; negative: unbounded
  int32_t window_offset;  // SetAdjustPosition's offset, 0 otherwise
  int32_t window_tail;    // SetAdjustPosition's tail, 0 otherwise
  uint32_t pad;
};
static_assert(offsetof(KelBinaryReader, start_offset) == 8);
static_assert(offsetof(KelBinaryReader, position) == 12);
static_assert(offsetof(KelBinaryReader, size) == 16);
static_assert(offsetof(KelBinaryReader, window_offset) == 20);
static_assert(offsetof(KelBinaryReader, window_tail) == 24);
static_assert(sizeof(KelBinaryReader) == 32);

struct KelFileReader {
  KelBinaryReader base;
  uint64_t buffer;  // the fetched bytes, descrambled (operator new[]); 0 when closed
  int32_t length;   // bytes fetched at open
  uint8_t key;      // the XOR key given at open
  uint8_t pad[3];
};
static_assert(offsetof(KelFileReader, buffer) == 32);
static_assert(offsetof(KelFileReader, length) == 40);
static_assert(offsetof(KelFileReader, key) == 44);
static_assert(sizeof(KelFileReader) == 48);

struct KelMemoryReader {
  KelBinaryReader base;
  uint64_t buffer;  // the caller's bytes or the reader's own copy; 0 when closed
  bool owns_buffer;
  uint8_t pad[7];
};
static_assert(offsetof(KelMemoryReader, buffer) == 32);
static_assert(offsetof(KelMemoryReader, owns_buffer) == 40);
static_assert(sizeof(KelMemoryReader) == 48);

// The 256-byte name buffers of the readers and the file manager.
constexpr uint32_t kReaderPathSize = 256;

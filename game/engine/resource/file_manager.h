// KelFileManager: the game's file table over one pack file (or numbered data
// files), looked up by name, and the pack's storage formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/engine/platform/bytearray.h"

// One file of the table (24 bytes, little-endian words).
struct FileTableEntry {
  int32_t name_offset;  // from the name section to the entry's name record
  uint32_t unused0;
  uint32_t size;        // bytes
  int32_t file_number;  // mode 1: index into the block offsets; mode 2: the data file's number
  uint32_t offset;      // of the file's first byte inside its block or data file
  uint32_t unused1;
};
static_assert(offsetof(FileTableEntry, size) == 8);
static_assert(offsetof(FileTableEntry, file_number) == 12);
static_assert(offsetof(FileTableEntry, offset) == 16);
static_assert(sizeof(FileTableEntry) == 24);

enum : int32_t { kFilesNotSetUp = 0, kFilesOnePack = 1, kFilesNumbered = 2 };

struct KelFileManager {
  int32_t mode;
  uint32_t pad0;
  uint64_t file_name;  // the pack name or the data files' name pattern (memory-list type 1)
  bool ready;
  uint8_t pad1[3];
  int32_t pack_file_count;  // blocks the pack header announces (mode 1)
  uint64_t pack_offsets;    // pack_file_count + 1 block offsets (mode 1, memory-list type 1)
  bytearray table;          // the file-table block (memory-list type 1)
  int32_t entry_count;
  uint32_t pad2;
  uint64_t entries;  // the first FileTableEntry, inside `table`
  uint64_t names;    // the name section, inside `table`
  bool variant;      // the header layout with the extra word
  bool descramble;   // a nonzero key was given
  uint8_t key;
  uint8_t pad3[5];
};
static_assert(offsetof(KelFileManager, file_name) == 8);
static_assert(offsetof(KelFileManager, ready) == 16);
static_assert(offsetof(KelFileManager, pack_file_count) == 20);
static_assert(offsetof(KelFileManager, pack_offsets) == 24);
static_assert(offsetof(KelFileManager, table) == 32);
static_assert(offsetof(KelFileManager, entry_count) == 48);
static_assert(offsetof(KelFileManager, entries) == 56);
static_assert(offsetof(KelFileManager, names) == 64);
static_assert(offsetof(KelFileManager, variant) == 72);
static_assert(offsetof(KelFileManager, descramble) == 73);
static_assert(offsetof(KelFileManager, key) == 74);
static_assert(sizeof(KelFileManager) == 80);

// The pack header: an unread word, the block count of the plain layout, the
// block count of the variant layout (which the plain layout's offsets
// overlap), then the block offsets from byte 12.
constexpr int32_t kPackHeaderSize = 12;

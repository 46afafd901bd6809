// KelFileManager: the file table of the game's pack (or of numbered data
// files), binary search by strcmp order, whole files in memory and readers
// on a file's range; a name the table does not list is read as a loose file
// of the storage folder by LoadFile.
//
// Safe forms (the pack and its table are the player's files): a table block
// whose section offsets, entry count or entry name records do not lie inside
// it (each name record with its terminator) is refused and the setter fails
// (64-bit arithmetic throughout); a block count whose offset list does not
// fit an int fails likewise. A listed file whose number is outside the
// offset list (0 to the block count), or whose pack offset plus entry offset
// is outside the int range loadAsset takes, gives an empty result (LoadFile)
// or no reader (OpenFileForResource), as a range that cannot be read does.
// FormatFileName writes at most its 256 bytes.
#include "game/engine/resource/file_manager.h"

#include <cstring>

#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/readers.guest.h"
#include "game/engine/resource/readers.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"
#include "runtime/libc_shims.guest.h"
#include "runtime/printf_shims.guest.h"

using namespace engine;

namespace {

KelFileManager* manager_of(uint64_t self) { return guest_ptr<KelFileManager>(self); }

// A frame with a 256-byte name, a KelFileReader and a bytearray as locals.
constexpr uint64_t kNameLocal = 0;
constexpr uint64_t kReaderLocal = kReaderPathSize;
constexpr uint64_t kBytesLocal = kReaderLocal + sizeof(KelFileReader);
constexpr uint64_t kFrameSize = 16 + kBytesLocal + sizeof(bytearray) + 16;

void format_name(GuestFrame& frame, GuestContext* ctx, uint64_t out, uint64_t format, int32_t n) {
  call_args(frame, ctx, FormatFileName, {out, format, static_cast<uint32_t>(n)});
}

uint64_t entry_at(const KelFileManager* m, int32_t index) {
  return m->entries + 24ull * static_cast<uint64_t>(static_cast<int64_t>(index));
}
FileTableEntry entry_of(const KelFileManager* m, int32_t index) {
  return guest_read<FileTableEntry>(entry_at(m, index));
}

// The index of the name's entry, or -1.
int32_t lookup(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t name) {
  const KelFileManager* m = manager_of(self);
  if (!m->ready || m->table.data == 0) return -1;
  int32_t lo = 0, hi = m->entry_count;
  while (lo < hi) {
    const int32_t mid = arm::div(arm::add(lo, hi), 2);
    m = manager_of(self);
    const int32_t name_offset = guest_read<int32_t>(entry_at(m, mid));
    const uint64_t entry_name = m->names + static_cast<uint64_t>(int64_t{name_offset}) + 1;
    guest_set_pointer(ctx, 0, name);
    guest_set_pointer(ctx, 1, entry_name);
    frame.call(libc_strcmp);
    const int32_t c = guest_int(ctx, 0);
    if (c > 0)
      lo = mid + 1;
    else if (c < 0)
      hi = mid;
    else
      return mid;
  }
  return -1;
}

// The table block's sections, when they and every entry's name record lie
// inside it.
bool parse_table(uint64_t self) {
  KelFileManager* m = manager_of(self);
  const uint64_t block = m->table.data;
  const int64_t size = m->table.size;
  const int64_t v = m->variant ? 1 : 0;
  if (block == 0 || size < 4 * (v + 2)) return false;
  const int64_t e = guest_read<int32_t>(block + 4 * v);
  const int64_t names = guest_read<int32_t>(block + 4 * v + 4);
  if (e < 0 || e + 4 > size || names < 0 || names > size) return false;
  const int64_t count = guest_read<int32_t>(block + static_cast<uint64_t>(e));
  if (count < 0 || e + 4 + 24 * count > size) return false;
  const auto* bytes = guest_ptr<const char>(block);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t record = names + guest_read<int32_t>(block + static_cast<uint64_t>(e + 4 + 24 * i));
    if (record < 0 || record + 1 >= size) return false;
    if (std::memchr(bytes + record + 1, 0, static_cast<size_t>(size - record - 1)) == nullptr) return false;
  }
  m->entry_count = static_cast<int32_t>(count);
  m->entries = block + static_cast<uint64_t>(e) + 4;
  m->names = block + static_cast<uint64_t>(names);
  return true;
}

void xor_bytes(uint64_t data, int64_t n, uint8_t key) {
  uint8_t* p = guest_ptr<uint8_t>(data);
  for (int64_t i = 0; i < n; ++i) p[i] ^= key;
}

// A reader in the frame's local, constructed.
uint64_t local_reader(GuestFrame& frame, GuestContext* ctx) {
  const uint64_t reader = frame.local(kReaderLocal);
  guest_set_pointer(ctx, 0, reader);
  frame.call(KelFileReader_ctor);
  return reader;
}
void destroy_reader(GuestFrame& frame, GuestContext* ctx, uint64_t reader) {
  guest_set_pointer(ctx, 0, reader);
  frame.call(KelFileReader_dtor);
}
bool open_reader(GuestFrame& frame, GuestContext* ctx, uint64_t reader, uint64_t name, int32_t offset, int32_t size,
                 uint8_t key) {
  call_args(frame, ctx, KelFileReader_Open,
            {reader, name, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), 0, 0xffffffffu, key});
  return (guest_uint(ctx, 0) & 0xff) != 0;
}
void close_reader(GuestFrame& frame, GuestContext* ctx, uint64_t reader) {
  guest_set_pointer(ctx, 0, reader);
  frame.call(KelFileReader_Close);
}
int32_t read_little_int(GuestFrame& frame, GuestContext* ctx, uint64_t reader) {
  guest_set_pointer(ctx, 0, reader);
  frame.call(KelBinaryReader_ReadIntLittle);
  return guest_int(ctx, 0);
}

// The pack offset of a listed file: -1 when its number is outside the offset
// list or the sum is outside the int range.
int64_t pack_offset_of(const KelFileManager* m, const FileTableEntry& entry) {
  if (m->pack_offsets == 0 || entry.file_number < 0 || entry.file_number > m->pack_file_count) return -1;
  const int64_t at =
      int64_t{guest_read<uint32_t>(m->pack_offsets + 4ull * static_cast<uint32_t>(entry.file_number))} + entry.offset;
  return at <= INT32_MAX ? at : -1;
}

// The one-pack table build: header, block offsets, table block.
bool build_one_pack(GuestContext* ctx, GuestNamedPlace* place, uint64_t self) {
  GuestFrame frame(ctx, place, kFrameSize, true);
  if (manager_of(self)->file_name == 0) return false;
  const uint64_t name = frame.local(kNameLocal);
  format_name(frame, ctx, name, manager_of(self)->file_name, 0);
  const uint64_t reader = local_reader(frame, ctx);
  bool ok = false;
  [&] {
    const uint8_t key = manager_of(self)->key;
    if (!open_reader(frame, ctx, reader, name, 0, kPackHeaderSize, key)) return;
    if (manager_of(self)->variant) read_little_int(frame, ctx, reader);
    read_little_int(frame, ctx, reader);
    const int32_t blocks = read_little_int(frame, ctx, reader);
    manager_of(self)->pack_file_count = blocks;
    close_reader(frame, ctx, reader);
    const int64_t list_bytes = 4 * (int64_t{blocks} + 1);
    if (blocks <= 0 || list_bytes > INT32_MAX) return;
    if (!open_reader(frame, ctx, reader, name, kPackHeaderSize, static_cast<int32_t>(list_bytes), key)) return;
    call_set_memory_type(frame, ctx, 1);
    const uint64_t offsets = call_game_malloc(frame, ctx, static_cast<int32_t>(list_bytes));
    call_reset_memory_type(frame, ctx);
    manager_of(self)->pack_offsets = offsets;
    reader_read(frame, ctx, reader, offsets, static_cast<int32_t>(list_bytes));
    close_reader(frame, ctx, reader);
    if (offsets == 0) return;
    const uint32_t first = guest_read<uint32_t>(offsets), second = guest_read<uint32_t>(offsets + 4);
    const int32_t size = arm::sub(static_cast<int32_t>(second), static_cast<int32_t>(first));
    if (size <= 0) return;
    call_set_memory_type(frame, ctx, 1);
    if (open_reader(frame, ctx, reader, name, static_cast<int32_t>(first), size, key)) {
      const uint64_t table = self + offsetof(KelFileManager, table);
      call_args(frame, ctx, bytearray_new_byte, {table, static_cast<uint32_t>(size)});
      const bytearray t = guest_read<bytearray>(table);
      reader_read(frame, ctx, reader, t.data, t.size);
      close_reader(frame, ctx, reader);
    }
    call_reset_memory_type(frame, ctx);
    if (manager_of(self)->table.data == 0) return;
    ok = parse_table(self);
  }();
  destroy_reader(frame, ctx, reader);
  return ok;
}

// The numbered data files' table build: data file 0 is the whole block.
bool build_numbered(GuestContext* ctx, GuestNamedPlace* place, uint64_t self) {
  GuestFrame frame(ctx, place, kFrameSize, true);
  if (manager_of(self)->file_name == 0) return false;
  const uint64_t name = frame.local(kNameLocal);
  format_name(frame, ctx, name, manager_of(self)->file_name, 0);
  call_set_memory_type(frame, ctx, 1);
  call_args(frame, ctx, loadFile, {name, 0});
  const bytearray table = guest_bytearray_result(ctx);
  call_reset_memory_type(frame, ctx);
  manager_of(self)->table = table;
  if (table.data == 0) return false;
  const KelFileManager* m = manager_of(self);
  if (m->descramble && table.size > 0) xor_bytes(table.data, table.size, m->key);
  return parse_table(self);
}

// The two setters: release, store the name, the variant and the key, build.
void set_up(GuestContext* ctx, GuestNamedPlace* place, int32_t mode, GuestFn build) {
  GuestFrame frame(ctx, place, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t name = guest_pointer(ctx, 1);
  const bool variant = (guest_uint(ctx, 2) & 0xff) != 0;
  const uint8_t key = static_cast<uint8_t>(guest_uint(ctx, 3));
  guest_set_pointer(ctx, 0, self);
  frame.call(KelFileManager_Release);
  call_set_memory_type(frame, ctx, 1);
  const uint64_t copy = call_game_strdup(frame, ctx, name);
  call_reset_memory_type(frame, ctx);
  KelFileManager* m = manager_of(self);
  m->file_name = copy;
  m->variant = variant;
  if (key != 0) {
    m->descramble = true;
    m->key = key;
  }
  guest_set_pointer(ctx, 0, self);
  frame.call(build);
  const bool ok = (guest_uint(ctx, 0) & 0xff) != 0;
  m = manager_of(self);
  m->ready = ok;
  m->mode = ok ? mode : kFilesNotSetUp;
  guest_return_bool(ctx, ok);
}

}  // namespace

GUEST_NAMED(FormatFileName, "FormatFileName(char*, char const*, int)") {
  GuestFrame frame(ctx, kPlace, 16 + 32 + 16);
  const uint64_t out = guest_pointer(ctx, 0);
  const uint64_t format = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 2);
  // A va_list whose one argument, n, is in its general-register save area.
  const uint64_t save = frame.local(32);
  guest_write<int64_t>(save, n);
  const uint64_t list = frame.local(0);
  guest_write<GuestVaList>(list, GuestVaList{save + 8, save + 8, 0, -8, 0});
  call_args(frame, ctx, libc_vsprintf_chk, {out, 0, kReaderPathSize, format, list});
}

GUEST_NAMED(KelFileManager_Initialize, "KelFileManager::Initialize()") {
  std::memset(manager_of(guest_pointer(ctx, 0)), 0, sizeof(KelFileManager));
}

GUEST_NAMED(KelFileManager_Release, "KelFileManager::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_game_free(frame, ctx, manager_of(self)->file_name);
  call_game_free(frame, ctx, manager_of(self)->pack_offsets);
  call_args(frame, ctx, bytearray_free, {self + offsetof(KelFileManager, table)});
  guest_set_pointer(ctx, 0, self);
  frame.call(KelFileManager_Initialize);
}

GUEST_NAMED(KelFileManager_CreateFileTable_ModeOnePack, "KelFileManager::CreateFileTable_ModeOnePack()") {
  guest_return_bool(ctx, build_one_pack(ctx, kPlace, guest_pointer(ctx, 0)));
}

GUEST_NAMED(KelFileManager_CreateFileTable, "KelFileManager::CreateFileTable()") {
  guest_return_bool(ctx, build_numbered(ctx, kPlace, guest_pointer(ctx, 0)));
}

GUEST_NAMED(KelFileManager_SetFileInfo_ModeOnePack,
            "KelFileManager::SetFileInfo_ModeOnePack(char const*, bool, char)") {
  set_up(ctx, kPlace, kFilesOnePack, KelFileManager_CreateFileTable_ModeOnePack);
}

GUEST_NAMED(KelFileManager_SetFileInfo, "KelFileManager::SetFileInfo(char const*, bool, char)") {
  set_up(ctx, kPlace, kFilesNumbered, KelFileManager_CreateFileTable);
}

GUEST_NAMED(KelFileManager_SearchFileInfo, "KelFileManager::SearchFileInfo(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t index = lookup(frame, ctx, self, guest_pointer(ctx, 1));
  guest_return_pointer(ctx, index < 0 ? 0 : entry_at(manager_of(self), index));
}

GUEST_NAMED(KelFileManager_IsFileExist, "KelFileManager::IsFileExist(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_return_bool(ctx, lookup(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1)) >= 0);
}

// The whole file: from the pack or the numbered data file when the table
// lists it, else the loose file of the storage folder.
GUEST_NAMED(KelFileManager_LoadFile, "KelFileManager::LoadFile(char const*)") {
  GuestFrame frame(ctx, kPlace, kFrameSize, true);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t asked = guest_pointer(ctx, 1);
  const int32_t index = lookup(frame, ctx, self, asked);
  const int32_t mode = manager_of(self)->mode;
  if (index < 0 || (mode != kFilesOnePack && mode != kFilesNumbered)) {
    call_args(frame, ctx, loadFile, {asked, 0});
    return;  // its result as it is
  }
  const KelFileManager* m = manager_of(self);
  const FileTableEntry entry = entry_of(m, index);
  const int32_t size = static_cast<int32_t>(entry.size);
  const uint64_t name = frame.local(kNameLocal);
  if (mode == kFilesNumbered) {
    format_name(frame, ctx, name, m->file_name, entry.file_number);
    call_args(frame, ctx, loadFile_range, {name, static_cast<uint32_t>(entry.offset), static_cast<uint32_t>(size), 0});
    const bytearray b = guest_bytearray_result(ctx);
    m = manager_of(self);
    if (b.data != 0 && m->descramble && size > 0) xor_bytes(b.data, b.size, m->key);
    return;  // x0 and x1 hold the result
  }
  const uint64_t result = frame.local(kBytesLocal);
  guest_write<bytearray>(result, bytearray{});
  const int64_t at = pack_offset_of(m, entry);
  if (at >= 0) {
    format_name(frame, ctx, name, m->file_name, 0);
    const uint64_t reader = local_reader(frame, ctx);
    if (open_reader(frame, ctx, reader, name, static_cast<int32_t>(at), size, manager_of(self)->key)) {
      call_args(frame, ctx, bytearray_new_byte, {result, static_cast<uint32_t>(size)});
      const bytearray b = guest_read<bytearray>(result);
      reader_read(frame, ctx, reader, b.data, size);
      close_reader(frame, ctx, reader);
    }
    destroy_reader(frame, ctx, reader);
  }
  const bytearray b = guest_read<bytearray>(result);
  guest_return_bytearray(ctx, b.data, b.size, b.loaded);
}

// A new reader on the file's range (the caller deletes it), or null. A name
// the table does not list opens loadAsset's answer to offset 0, size -1.
GUEST_NAMED(KelFileManager_OpenFileForResource, "KelFileManager::OpenFileForResource(char const*, bool, int)") {
  GuestFrame frame(ctx, kPlace, kFrameSize, true);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t asked = guest_pointer(ctx, 1);
  const uint32_t flag = guest_uint(ctx, 2) & 0xff;
  const int32_t value = guest_int(ctx, 3);
  const int32_t index = lookup(frame, ctx, self, asked);
  const int32_t mode = manager_of(self)->mode;
  const uint64_t reader = call_new(frame, ctx, sizeof(KelFileReader));
  guest_set_pointer(ctx, 0, reader);
  frame.call(KelFileReader_ctor);
  bool ok = false;
  const uint64_t name = frame.local(kNameLocal);
  if (index >= 0 && (mode == kFilesOnePack || mode == kFilesNumbered)) {
    const KelFileManager* m = manager_of(self);
    const FileTableEntry entry = entry_of(m, index);
    const int64_t at = mode == kFilesOnePack ? pack_offset_of(m, entry) : int64_t{static_cast<int32_t>(entry.offset)};
    if (mode == kFilesOnePack && at < 0) {
      ok = false;
    } else {
      format_name(frame, ctx, name, m->file_name, mode == kFilesOnePack ? 0 : entry.file_number);
      call_args(frame, ctx, KelFileReader_OpenResourceFile,
                {reader, name, static_cast<uint32_t>(at), entry.size, flag, static_cast<uint32_t>(value),
                 manager_of(self)->key});
      ok = (guest_uint(ctx, 0) & 0xff) != 0;
    }
  } else {
    ok = open_reader(frame, ctx, reader, asked, 0, -1, 0);
  }
  if (!ok) {
    destroy_reader(frame, ctx, reader);
    call_delete(frame, ctx, reader);
    guest_return_pointer(ctx, 0);
    return;
  }
  guest_return_pointer(ctx, reader);
}

GUEST_NAMED(KelFileManager_DecodeBuffer, "KelFileManager::DecodeBuffer(char*, int)") {
  const KelFileManager* m = manager_of(guest_pointer(ctx, 0));
  const uint64_t data = guest_pointer(ctx, 1);
  const int32_t size = guest_int(ctx, 2);
  if (m->descramble && data != 0 && size > 0) xor_bytes(data, size, m->key);
}

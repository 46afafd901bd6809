// The engine's platform files: the save and storage folders the Java side
// names, the path builders, the whole-file and ranged loaders, the save-file
// functions and bytearray.
//
// Safe forms: a folder text that does not fit its 4,096-byte buffer leaves the
// old text (the setter answers false); a path builder writes at most 256
// bytes and an empty path when the path does not fit; the file functions
// assemble their paths in 4,096 bytes and treat a path that does not fit as a
// file that cannot be opened. A write that is cut short or a close that
// fails makes saveFile and makeSaveFile answer false; loadSaveFile refuses a
// file of 2 GiB or more (101), and a temporary buffer it cannot allocate
// throws 202 rather than std::bad_alloc; loadFile refuses a file of 2 GiB or
// more as an allocation it cannot make, and reads nothing for a negative
// size or an offset it cannot seek to.
#include <cstring>
#include <new>

#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/platform/platform_state.h"
#include "runtime/guest_frame.h"
#include "runtime/guest_hooks.h"

using namespace engine;

namespace {

// A file function's frame: the path (kInternalPathSize bytes), the 8-byte
// file position, and the stack guard.
constexpr uint64_t kPathLocal = 0;
constexpr uint64_t kPositionLocal = kInternalPathSize;
constexpr uint64_t kFileFrame = 16 + kInternalPathSize + 32;

const char* text_at(uint64_t address) { return guest_ptr<const char>(address); }

// dst = dir + separator + name, when it fits `capacity` bytes with its
// terminator; otherwise dst is the empty text (when capacity allows one).
bool assemble_path(uint64_t dst, uint64_t capacity, const char* dir, const char* separator, const char* name) {
  const size_t a = std::strlen(dir), b = std::strlen(separator), c = std::strlen(name);
  char* out = guest_ptr<char>(dst);
  if (a + b + c + 1 > capacity) {
    if (capacity > 0) out[0] = '\0';
    return false;
  }
  std::memcpy(out, dir, a);
  std::memcpy(out + a, separator, b);
  std::memcpy(out + a + b, name, c + 1);
  return true;
}

// Opens `name` of a folder with one of the three modes; 0 when it cannot be
// opened (a path that does not fit included).
uint64_t open_in(GuestFrame& frame, GuestContext* ctx, const char* dir, uint64_t name, PlatformRole mode) {
  const uint64_t path = frame.local(kPathLocal);
  if (!assemble_path(path, kInternalPathSize, dir, text_at(platform_role(PlatformRole::kPathSeparator)), text_at(name)))
    return 0;
  return call_fopen(frame, ctx, path, platform_role(mode));
}

const char* save_dir() { return platform_state().save_directory; }
const char* storage_dir() { return platform_state().storage_directory; }

// The position at the end of the file: fseek to the end, fgetpos (-1 when
// that fails).
int64_t end_position(GuestFrame& frame, GuestContext* ctx, uint64_t file) {
  const uint64_t position = frame.local(kPositionLocal);
  guest_write<int64_t>(position, -1);
  call_fseek(frame, ctx, file, 0, kSeekEnd);
  call_fgetpos(frame, ctx, file, position);
  return guest_read<int64_t>(position);
}

uint64_t new_array(GuestFrame& frame, GuestContext* ctx, uint64_t n) {
  guest_set_int64(ctx, 0, static_cast<int64_t>(n));
  frame.call(operator_new_array);
  return guest_pointer(ctx, 0);
}
void delete_array(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  guest_set_pointer(ctx, 0, p);
  frame.call(operator_delete_array);
}
uint64_t game_malloc(GuestFrame& frame, GuestContext* ctx, int32_t n) {
  guest_set_word(ctx, 0, static_cast<uint32_t>(n));
  frame.call(MALLOC_);
  return guest_pointer(ctx, 0);
}

// A folder from its static Java method (no arguments, byte array).
void set_folder(GuestContext* ctx, GuestNamedPlace* self, PlatformRole method, char* folder) {
  GuestFrame frame(ctx, self, 32);
  const uint64_t array = jni_call_static(frame, ctx, platform_role(method),
                                         platform_role(PlatformRole::kByteArraySignature), kJniCallStaticObjectMethod);
  const bool ok = array != 0 && jni_copy_byte_array(frame, ctx, array, guest_addr(folder), kFolderBufferSize);
  guest_return_bool(ctx, ok);
}

// The path builders: out = folder + "/" + name.
void build_path(GuestContext* ctx, const char* dir) {
  assemble_path(guest_pointer(ctx, 0), kPathBuilderLimit, dir, "/", text_at(guest_pointer(ctx, 1)));
}

// True when the file can be opened for reading.
void file_exists(GuestContext* ctx, GuestNamedPlace* self, const char* dir) {
  GuestFrame frame(ctx, self, kFileFrame, true);
  const uint64_t file = open_in(frame, ctx, dir, guest_pointer(ctx, 0), PlatformRole::kModeRead);
  if (file != 0) call_fclose(frame, ctx, file);
  guest_return_bool(ctx, file != 0);
}

}  // namespace

// ---- bytearray -------------------------------------------------------------------

// An earlier buffer is not freed first.
GUEST_NAMED(bytearray_new_byte, "bytearray::new_byte(int)") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  const uint64_t data = game_malloc(frame, ctx, n);
  auto* b = guest_ptr<bytearray>(self);
  b->data = data;
  b->size = data != 0 ? n : 0;
  b->loaded = true;
}

GUEST_NAMED(bytearray_free, "bytearray::free()") {
  GuestFrame frame(ctx, kPlace, 32);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t data = guest_ptr<bytearray>(self)->data;
  if (data != 0) {
    guest_set_pointer(ctx, 0, data);
    frame.call(FREE_);
  }
  guest_ptr<bytearray>(self)->data = 0;
  guest_ptr<bytearray>(self)->size = 0;
}

// ---- Folders and paths -------------------------------------------------------------

GUEST_NAMED(SetSaveDirectory, "SetSaveDirectory()") {
  set_folder(ctx, kPlace, PlatformRole::kDataPathMethod, platform_state().save_directory);
}

GUEST_NAMED(SetStorageDirectory, "SetStorageDirectory()") {
  set_folder(ctx, kPlace, PlatformRole::kStoragePathMethod, platform_state().storage_directory);
}

GUEST_NAMED(GetStorageDirectory, "GetStorageDirectory()") {
  guest_return_pointer(ctx, guest_addr(platform_state().storage_directory));
}

GUEST_NAMED(CreateSaveFilePath, "CreateSaveFilePath(char*, char const*)") { build_path(ctx, save_dir()); }
GUEST_NAMED(CreateAppFilePath, "CreateAppFilePath(char*, char const*)") { build_path(ctx, storage_dir()); }
GUEST_NAMED(CreateResourceFilePath, "CreateResourceFilePath(char*, char const*)") { build_path(ctx, storage_dir()); }
GUEST_NAMED(CreateStorageFilePath, "CreateStorageFilePath(char*, char const*)") { build_path(ctx, storage_dir()); }

// ---- Files of the save folder --------------------------------------------------------

// The whole file, or a thrown int: 1 when it cannot be opened, 101 when the
// bytes read differ from its size (or it holds 2 GiB or more), 202 when an
// allocation fails. The file is closed and the temporary buffer deleted
// before the throw.
GUEST_FUNCTION(loadSaveFile, 0x38123c, "loadSaveFile(char const*)") {
  HOOK_ENTRY(ctx, enh_hook_game, kOffset);
  GuestFrame frame(ctx, kOffset, kFileFrame, true);
  const uint64_t file = open_in(frame, ctx, save_dir(), guest_pointer(ctx, 0), PlatformRole::kModeRead);
  if (file == 0) throw int{1};
  const int64_t position = end_position(frame, ctx, file);
  call_fseek(frame, ctx, file, 0, kSeekSet);
  if (position < 0 || position > INT32_MAX) {
    call_fclose(frame, ctx, file);
    throw int{101};
  }
  const int32_t size = static_cast<int32_t>(position);
  uint64_t temporary;
  try {
    temporary = new_array(frame, ctx, static_cast<uint64_t>(size));
  } catch (const std::bad_alloc&) {
    call_fclose(frame, ctx, file);
    throw int{202};
  }
  const uint64_t got = call_fread(frame, ctx, temporary, 1, static_cast<uint64_t>(size), file);
  call_fclose(frame, ctx, file);
  if (got != static_cast<uint64_t>(position)) {
    delete_array(frame, ctx, temporary);
    throw int{101};
  }
  const uint64_t block = game_malloc(frame, ctx, size);
  if (block == 0) {
    delete_array(frame, ctx, temporary);
    throw int{202};
  }
  call_memcpy(frame, ctx, block, temporary, static_cast<uint64_t>(size));
  delete_array(frame, ctx, temporary);
  guest_return_bytearray(ctx, block, size, true);
}

// The size truncated to 32 bits; 0 when the file cannot be opened.
GUEST_NAMED(getSaveFileSize, "getSaveFileSize(char const*)") {
  GuestFrame frame(ctx, kPlace, kFileFrame, true);
  const uint64_t name = guest_pointer(ctx, 0);
  uint64_t file = open_in(frame, ctx, save_dir(), name, PlatformRole::kModeRead);
  if (file == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  call_fclose(frame, ctx, file);
  file = open_in(frame, ctx, save_dir(), name, PlatformRole::kModeRead);
  if (file == 0) {
    guest_return_word(ctx, 0);
    return;
  }
  const int64_t position = end_position(frame, ctx, file);
  call_fclose(frame, ctx, file);
  guest_return_word(ctx, static_cast<uint32_t>(position));
}

// The file exists with exactly `size` bytes: an existing file of that size is
// left as it is, any other is replaced by `size` zero bytes.
GUEST_NAMED(makeSaveFile, "makeSaveFile(char const*, int)") {
  GuestFrame frame(ctx, kPlace, kFileFrame, true);
  const uint64_t name = guest_pointer(ctx, 0);
  const int32_t size = guest_int(ctx, 1);
  guest_set_pointer(ctx, 0, name);
  frame.call(getSaveFileSize);
  if (guest_int(ctx, 0) == size) {
    guest_return_bool(ctx, true);
    return;
  }
  uint64_t zeros;
  try {
    zeros = new_array(frame, ctx, static_cast<uint64_t>(static_cast<int64_t>(size)));
  } catch (const std::bad_alloc&) {
    guest_return_bool(ctx, false);
    return;
  }
  call_memset(frame, ctx, zeros, 0, static_cast<uint64_t>(static_cast<int64_t>(size)));
  bool ok = false;
  const uint64_t file = open_in(frame, ctx, save_dir(), name, PlatformRole::kModeWrite);
  if (file != 0) {
    const uint64_t written = call_fwrite(frame, ctx, zeros, 1, static_cast<uint64_t>(size), file);
    const int32_t closed = call_fclose(frame, ctx, file);
    ok = written == static_cast<uint64_t>(size) && closed == 0;
  }
  delete_array(frame, ctx, zeros);
  guest_return_bool(ctx, ok);
}

// Writes the file from scratch. The last argument has no effect.
GUEST_NAMED(saveFile, "saveFile(char const*, char*, int, char const*)") {
  GuestFrame frame(ctx, kPlace, kFileFrame, true);
  const uint64_t data = guest_pointer(ctx, 1);
  const int32_t size = guest_int(ctx, 2);
  const uint64_t file = open_in(frame, ctx, save_dir(), guest_pointer(ctx, 0), PlatformRole::kModeWrite);
  if (file == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const uint64_t written = call_fwrite(frame, ctx, data, 1, static_cast<uint64_t>(static_cast<int64_t>(size)), file);
  const int32_t closed = call_fclose(frame, ctx, file);
  guest_return_bool(ctx, written == static_cast<uint64_t>(static_cast<int64_t>(size)) && closed == 0);
}

// Writes `size` bytes at `offset` of the existing file; the rest stays as it
// was. An offset it cannot seek to writes nothing.
GUEST_NAMED(saveFile_at, "saveFile(char const*, char*, int, int, char const*)") {
  GuestFrame frame(ctx, kPlace, kFileFrame, true);
  const uint64_t data = guest_pointer(ctx, 1);
  const int32_t size = guest_int(ctx, 2);
  const int32_t offset = guest_int(ctx, 3);
  const uint64_t file = open_in(frame, ctx, save_dir(), guest_pointer(ctx, 0), PlatformRole::kModeUpdate);
  if (file == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  bool ok = false;
  if (call_fseek(frame, ctx, file, offset, kSeekSet) == 0) {
    const uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(size));
    ok = call_fwrite(frame, ctx, data, 1, n, file) == n;
  }
  const int32_t closed = call_fclose(frame, ctx, file);
  guest_return_bool(ctx, ok && closed == 0);
}

GUEST_NAMED(isSaveFileExist, "isSaveFileExist(char const*)") { file_exists(ctx, kPlace, save_dir()); }

// ---- Files of the storage folder -------------------------------------------------------

// The whole file: { data, size, true }, { 0, 0, true } when the block cannot
// be allocated, { 0, 0, false } when the file cannot be opened. A short read
// leaves zeros. The last argument has no effect.
GUEST_NAMED(loadFile, "loadFile(char const*, char const*)") {
  GuestFrame frame(ctx, kPlace, kFileFrame, true);
  const uint64_t file = open_in(frame, ctx, storage_dir(), guest_pointer(ctx, 0), PlatformRole::kModeRead);
  if (file == 0) {
    guest_return_bytearray(ctx, 0, 0, false);
    return;
  }
  const int64_t position = end_position(frame, ctx, file);
  call_fseek(frame, ctx, file, 0, kSeekSet);
  const uint64_t block =
      position >= 0 && position <= INT32_MAX ? game_malloc(frame, ctx, static_cast<int32_t>(position)) : 0;
  if (block == 0) {
    call_fclose(frame, ctx, file);
    guest_return_bytearray(ctx, 0, 0, true);
    return;
  }
  call_fread(frame, ctx, block, 1, static_cast<uint64_t>(position), file);
  call_fclose(frame, ctx, file);
  guest_return_bytearray(ctx, block, static_cast<int32_t>(position), true);
}

// `size` bytes from `offset`: as the whole-file form; a negative size reads
// nothing and gives size 0.
GUEST_NAMED(loadFile_range, "loadFile(char const*, int, int, char const*)") {
  GuestFrame frame(ctx, kPlace, kFileFrame, true);
  const int32_t offset = guest_int(ctx, 1);
  const int32_t size = guest_int(ctx, 2);
  const uint64_t file = open_in(frame, ctx, storage_dir(), guest_pointer(ctx, 0), PlatformRole::kModeRead);
  if (file == 0) {
    guest_return_bytearray(ctx, 0, 0, false);
    return;
  }
  const bool placed = call_fseek(frame, ctx, file, offset, kSeekSet) == 0;
  const uint64_t block = game_malloc(frame, ctx, size);
  if (block == 0) {
    call_fclose(frame, ctx, file);
    guest_return_bytearray(ctx, 0, 0, true);
    return;
  }
  const int32_t n = size > 0 ? size : 0;
  if (placed && n > 0) call_fread(frame, ctx, block, 1, static_cast<uint64_t>(n), file);
  call_fclose(frame, ctx, file);
  guest_return_bytearray(ctx, block, n, true);
}

GUEST_NAMED(isStorageFileExist, "isStorageFileExist(char const*)") { file_exists(ctx, kPlace, storage_dir()); }

GUEST_NAMED(SetFixScreen, "SetFixScreen(bool)") {}

// The game's files: fopen and its family over the host's streams. Every open
// and close goes through the safe save writes (host/save_write.h), so a file
// the game writes replaces the old one only once it is complete.
#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine113/guest_memory.h"
#include "engine113/libc113.h"
#include "engine113/libc113_shims.h"
#include "engine113/log113.h"
#include "host/save_write.h"
#include "runtime/host_layer.h"

namespace {

// A slot is open while it holds a host stream; its guest FILE record, made
// the first time the slot is used, stays with the slot.
struct FileSlot {
  FILE* file;
  uint32_t guest;
};

RecursiveMutex g_files_lock;
FileSlot g_files[kLibcFileSlots113];

// The host stream of a standard record of "__sF"; null for another address.
FILE* standard_stream(uint32_t guest) {
  const uint32_t block = libc_stdio_block_113();
  if (block == 0 || guest < block || guest - block >= kGuestStdioSize113) return nullptr;
  switch ((guest - block) / kGuestFileSize113) {
    case 0:
      return stdin;
    case 1:
      return stdout;
    default:
      return stderr;
  }
}

FILE* host_stream(uint32_t guest) {
  if (FILE* standard = standard_stream(guest)) return standard;
  std::lock_guard<RecursiveMutex> hold(g_files_lock);
  for (const FileSlot& s : g_files)
    if (s.file != nullptr && s.guest == guest) return s.file;
  guest_fatal_113("unknown guest FILE* %#x", guest);
}

// The mode with "b" added when it has none (at most 14 characters of it).
void binary_mode(const char* mode, char out[16]) {
  const size_t n = strnlen(mode, 14);
  std::memcpy(out, mode, n);
  out[n] = '\0';
  if (std::strchr(out, 'b') == nullptr) {
    out[n] = 'b';
    out[n + 1] = '\0';
  }
}

}  // namespace

void libc113_fopen(GuestContext113* ctx) {
  const char* path = libc_guest_string_113(ctx->r[0], "fopen");
  const char* mode = libc_guest_string_113(ctx->r[1], "fopen");
  char host_mode[16];
  binary_mode(mode, host_mode);
  FILE* file = save_fopen(path, host_mode);
  log_printf_113("[io] fopen(\"%s\", \"%s\") -> %s\n", path, mode, file != nullptr ? "ok" : "fail");
  if (file == nullptr) return guest_return_113(ctx, 0);
  std::lock_guard<RecursiveMutex> hold(g_files_lock);
  for (FileSlot& s : g_files) {
    if (s.file != nullptr) continue;
    if (s.guest == 0) s.guest = guest_host_data_alloc(kGuestFileSize113, 8);
    s.file = file;
    return guest_return_113(ctx, s.guest);
  }
  guest_fatal_113("too many open files");
}

// A standard record is only flushed: the host's own streams stay open.
void libc113_fclose(GuestContext113* ctx) {
  const uint32_t guest = ctx->r[0];
  if (FILE* standard = standard_stream(guest))
    return guest_return_113(ctx, static_cast<uint32_t>(std::fflush(standard)));
  FILE* file = nullptr;
  {
    std::lock_guard<RecursiveMutex> hold(g_files_lock);
    for (const FileSlot& s : g_files)
      if (s.file != nullptr && s.guest == guest) file = s.file;
    if (file == nullptr) guest_fatal_113("unknown guest FILE* %#x", guest);
    for (FileSlot& s : g_files)
      if (s.file == file) s.file = nullptr;
  }
  int result = 0;
  if (save_fclose(file, &result) == 0) result = std::fclose(file);
  guest_return_113(ctx, static_cast<uint32_t>(result));
}

// Items of r1 bytes, r2 of them: the range is items x size in 64 bits.
void libc113_fread(GuestContext113* ctx) {
  const uint32_t size = ctx->r[1], count = ctx->r[2];
  FILE* file = host_stream(ctx->r[3]);
  void* to = guest_span_113(ctx->r[0], uint64_t{size} * count, "fread");
  const size_t items = size == 0 || count == 0 ? 0 : std::fread(to, size, count, file);
  libc_count_fread_113(uint64_t{items} * size);
  guest_return_113(ctx, static_cast<uint32_t>(items));
}

void libc113_fwrite(GuestContext113* ctx) {
  const uint32_t size = ctx->r[1], count = ctx->r[2];
  FILE* file = host_stream(ctx->r[3]);
  const void* from = guest_span_113(ctx->r[0], uint64_t{size} * count, "fwrite");
  const size_t items = size == 0 || count == 0 ? 0 : std::fwrite(from, size, count, file);
  guest_return_113(ctx, static_cast<uint32_t>(items));
}

void libc113_fseek(GuestContext113* ctx) {
  FILE* file = host_stream(ctx->r[0]);
  const int result = fseeko(file, static_cast<off_t>(static_cast<int32_t>(ctx->r[1])), static_cast<int>(ctx->r[2]));
  guest_return_113(ctx, static_cast<uint32_t>(result));
}

void libc113_ftell(GuestContext113* ctx) {
  guest_return_113(ctx, static_cast<uint32_t>(ftello(host_stream(ctx->r[0]))));
}

void libc113_fgetpos(GuestContext113* ctx) {
  const off_t position = ftello(host_stream(ctx->r[0]));
  if (position < 0) return guest_return_113(ctx, static_cast<uint32_t>(-1));
  guest_store_113<uint32_t>(ctx->r[1], static_cast<uint32_t>(position), "fgetpos");
  guest_return_113(ctx, 0);
}

void libc113_fputs(GuestContext113* ctx) {
  const char* text = libc_guest_string_113(ctx->r[0], "fputs");
  guest_return_113(ctx, static_cast<uint32_t>(std::fputs(text, host_stream(ctx->r[1]))));
}

void libc113_fputc(GuestContext113* ctx) {
  guest_return_113(ctx, static_cast<uint32_t>(std::fputc(static_cast<int>(ctx->r[0]), host_stream(ctx->r[1]))));
}

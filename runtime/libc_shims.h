// The guest C library's standard streams and the stream mapping shared by
// every stream shim.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint64_t kGuestFileRecordSize = 152;
constexpr uint64_t kGuestStdioSize = 3 * kGuestFileRecordSize;

// Stands for the guest's data import __sF (stdin, stdout, stderr records):
// three zeroed records that are never read or written.
extern uint8_t guest_stdio_area[kGuestStdioSize];

// The host stream of a guest FILE pointer: a pointer into guest_stdio_area
// is the host's standard input, output or error by record; any other pointer
// is a host stream that fopen returned and is used as it is.
FILE* libc_stream_map(uint64_t guest_stream);
// True for a pointer into guest_stdio_area.
bool libc_is_std_stream(uint64_t guest_stream);

// The host mode of a guest fopen mode: at most 14 characters of it, with 'b'
// appended when it holds none. `out` holds 16 bytes.
void libc_fopen_mode(const char* game_mode, char out[16]);

// How the guest's fopen and fclose reach files: the host's safe writes
// (host/save_write.h), installed at start-up; both shims stop the program
// while none are installed. The record must outlive its use.
struct LibcFileHooks {
  // Opens a file for the game (the mode as libc_fopen_mode makes it).
  FILE* (*open)(const char* path, const char* mode);
  // 1 when it closed `file` itself (*result then holds fclose's result), 0
  // when the shim closes it.
  int (*close)(FILE* file, int* result);
};
void libc_file_hooks_set(const LibcFileHooks* hooks);

// Told of each block the game frees, just before the free; null for none.
void libc_free_observer_set(void (*observer)(uint64_t block));

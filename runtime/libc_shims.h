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

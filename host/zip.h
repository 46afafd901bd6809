// A reader of zip archives (the game's packages and data files, a zipped
// save): the central directory, and extraction of one stored or deflated
// entry into "<path>.tmp", checked against the directory's CRC-32.
//
// Archives are outside input: every offset and size is checked against the
// archive before it is used, and the archive is never written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr size_t kZipNameSize = 300;  // 299 characters and a NUL

struct ZipEntry {
  char name[kZipNameSize];
  uint16_t method;
  uint32_t crc32;
  uint32_t compressed_size;
  uint32_t uncompressed_size;
  uint32_t local_header_offset;
};

struct ZipReader {
  FILE* file;
  ZipEntry* entries;
  uint32_t count;
  int64_t archive_size;
  uint32_t max_entry_size;  // 0: no limit
};

// 0 with the directory read; -1 when the file cannot be opened, is not a
// regular file or is no readable zip (the reader is then zeroed and closed).
int zip_open(ZipReader* reader, const char* path);
// The index of the entry with exactly this name, or -1.
int zip_find(const ZipReader* reader, const char* name);
// Writes entry `index` to "<path>.tmp". 0 when the data matched its CRC-32
// (the temporary stays for the caller); -1 with a message; -2 when the import
// was cancelled. On -1 and -2 no temporary is left.
int zip_extract(ZipReader* reader, uint32_t index, const char* path, char* message, size_t size);
void zip_close(ZipReader* reader);

// Puts `temporary` in place of `path` by renaming it over the old file, so
// the old file stays until the new one is there. 0, or -1 with the temporary
// deleted and the old file untouched. Counts the file it replaced and the
// file it put in place for the import.
int file_replace(const char* temporary, const char* path);

// Opens a regular file for binary reading; null (errno set) for anything
// else, such as a folder or a FIFO, without blocking on it.
FILE* open_regular_file(const char* path);
// Creates or truncates a regular file for binary writing, never through a
// link and never blocking on a FIFO; null (errno set) on failure.
FILE* open_regular_file_for_write(const char* path);

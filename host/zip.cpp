/*
 * Opens zip archives and unpacks single entries to disk. zip_open finds the end record, then loads
 * the central directory into the reader's entry table; zip_find turns a name into an index for
 * zip_extract, and zip_close frees it all. zip_extract writes only to the path plus ".tmp" and
 * checks the CRC; moving the result into place is a separate call to file_replace. Reads name
 * their offset, so no call depends on where an earlier one stopped. Progress and cancelling go
 * through the import_* functions.
 */
#include "host/zip.h"

#include <fcntl.h>
#include <stb/stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "host/checksum.h"
#include "host/import_progress.h"
#include "runtime/host_layer.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr int64_t kEndRecordSize = 22;
// The archive comment after the end record has a 16-bit length, so the record starts within the
// last 65535 + 22 = 65557 bytes.
constexpr int64_t kLongestTail = 65535 + kEndRecordSize;
constexpr size_t kCentralHeaderSize = 46;
constexpr int64_t kLocalHeaderSize = 30;
constexpr size_t kCopyChunk = 1 << 20;
constexpr uint32_t kLargestDeflated = 0x7FFFFFFE;
// stb_image's inflater (2.27) refuses a valid stream whose last codes end
// within 16 bits of the input's end; zero bytes after the stream let it read
// them. They are never decoded: the stream's final block ends first.
constexpr size_t kInflatePad = 8;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened before its shift; p[3] << 24 as an int would overflow from 0x80 on. Going
// byte by byte also works at any alignment.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Reads exactly n bytes at an offset; false on a short read or an error.
bool read_at(FILE* f, int64_t offset, void* out, size_t n) {
  // pread works on the descriptor and leaves the stream's position and buffer alone.
  int fd = fileno(f);
  uint8_t* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    ssize_t r = pread(fd, p, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    // Zero means the file ended before n bytes were read, which counts as a failure.
    if (r <= 0) return false;
    p += r;
    offset += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool write_all(FILE* f, const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }

void set_message(char* message, size_t size, const std::string& text) {
  if (message == nullptr || size == 0) return;
  std::snprintf(message, size, "%s", text.c_str());
}

// The file opened (without blocking) as `fd`, as a stream in `mode` once it
// is known to be a regular file, blocking again; else null with errno EINVAL
// (and fd closed). Null for fd < 0.
FILE* regular_file_stream(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  // Non-blocking mode was only for the open, which could otherwise wait on a FIFO.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, mode);
  if (f == nullptr) close(fd);
  return f;
}

}  // namespace

FILE* open_regular_file_for_write(const char* path) {
  // O_NOFOLLOW refuses a symbolic link as the last path component, and O_TRUNC empties a leftover
  // file of that name.
  return regular_file_stream(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644),
                             "wb");
}

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<uint8_t, FreeDeleter>;
// malloc(0) may return null, which callers would take for a lack of memory; an empty entry gets
// one byte instead.
Bytes allocate(size_t n) { return Bytes(static_cast<uint8_t*>(std::malloc(n == 0 ? 1 : n))); }

// On failure the partly filled table stays with the reader for zip_close to free. The count is set
// only at the end, so it never covers entries that were not parsed.
int parse_directory(ZipReader* reader, const uint8_t* dir, size_t dir_size, uint32_t count) {
  reader->entries = static_cast<ZipEntry*>(std::calloc(count, sizeof(ZipEntry)));
  if (reader->entries == nullptr) return -1;
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The subtraction cannot wrap: the two checks in this loop keep `at` from passing dir_size.
    if (dir_size - at < kCentralHeaderSize) return -1;
    const uint8_t* h = dir + at;
    if (le32(h) != kCentralSignature) return -1;
    size_t name_length = le16(h + 28);
    // Name, extra field and comment follow the fixed header. With lengths 10, 4 and 0 the next
    // header starts 46 + 14 = 60 bytes on.
    size_t variable = name_length + le16(h + 30) + le16(h + 32);
    if (dir_size - at - kCentralHeaderSize < variable) return -1;
    ZipEntry& e = reader->entries[i];
    e.method = le16(h + 10);
    e.crc32 = le32(h + 16);
    e.compressed_size = le32(h + 20);
    e.uncompressed_size = le32(h + 24);
    e.local_header_offset = le32(h + 42);
    size_t kept = name_length < kZipNameSize - 1 ? name_length : kZipNameSize - 1;
    std::memcpy(e.name, h + kCentralHeaderSize, kept);
    e.name[kept] = '\0';
    at += kCentralHeaderSize + variable;
  }
  reader->count = count;
  return 0;
}

}  // namespace

FILE* open_regular_file(const char* path) {
  return regular_file_stream(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK), "rb");
}

// Overwrites the reader without closing it, so one in use must be closed first, and a
// max_entry_size set before this call is lost.
int zip_open(ZipReader* reader, const char* path) {
  *reader = ZipReader{};
  FILE* f = open_regular_file(path);
  if (f == nullptr) return -1;
  // The reader owns the file from here on, so each failure below only needs zip_close.
  reader->file = f;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size <= 21) {
    zip_close(reader);
    return -1;
  }
  reader->archive_size = st.st_size;

  const int64_t tail_size = st.st_size < kLongestTail ? st.st_size : kLongestTail;
  Bytes tail = allocate(static_cast<size_t>(tail_size));
  if (tail == nullptr || !read_at(f, st.st_size - tail_size, tail.get(), static_cast<size_t>(tail_size))) {
    zip_close(reader);
    return -1;
  }
  int64_t end = -1;
  // Searches backwards for the last signature, starting 22 bytes before the end so that the whole
  // record lies inside the buffer.
  for (int64_t i = tail_size - kEndRecordSize; i >= 0; --i) {
    if (le32(tail.get() + i) == kEndSignature) {
      end = i;
      break;
    }
  }
  if (end < 0) {
    zip_close(reader);
    return -1;
  }
  const uint8_t* rec = tail.get() + end;
  const uint32_t count = le16(rec + 10);
  const uint32_t dir_size = le32(rec + 12);
  const uint32_t dir_offset = le32(rec + 16);
  // All-ones values mark a zip64 archive, which is refused, as is one without entries. The sum is
  // made in 64 bits so that it cannot wrap.
  if (dir_offset == 0xFFFFFFFFu || count == 0xFFFF || count == 0 ||
      st.st_size < static_cast<int64_t>(dir_offset) + dir_size) {
    zip_close(reader);
    return -1;
  }
  tail.reset();
  Bytes dir = allocate(dir_size);
  if (dir == nullptr || !read_at(f, dir_offset, dir.get(), dir_size) ||
      parse_directory(reader, dir.get(), dir_size, count) != 0) {
    zip_close(reader);
    return -1;
  }
  return 0;
}

// The first match wins if a name occurs twice.
int zip_find(const ZipReader* reader, const char* name) {
  for (uint32_t i = 0; i < reader->count; ++i)
    if (std::strcmp(reader->entries[i].name, name) == 0) return static_cast<int>(i);
  return -1;
}

void zip_close(ZipReader* reader) {
  if (reader->file != nullptr) std::fclose(reader->file);
  std::free(reader->entries);
  *reader = ZipReader{};
}

// Returns 0, -1 with a message, or -2 with an empty message when the import was cancelled. No
// failure leaves the temporary file behind once it has been opened.
int zip_extract(ZipReader* reader, uint32_t index, const char* path, char* message, size_t size) {
  set_message(message, size, "");
  if (reader->file == nullptr || index >= reader->count) {
    set_message(message, size, std::string(path) + ": no such zip entry");
    return -1;
  }
  const ZipEntry& e = reader->entries[index];
  const std::string name = e.name;
  const int64_t archive = reader->archive_size;
  const uint32_t limit = reader->max_entry_size;
  // A limit of 0 means no limit.
  if (e.compressed_size > archive || static_cast<int64_t>(e.local_header_offset) + kLocalHeaderSize > archive ||
      (limit != 0 && (e.compressed_size > limit || e.uncompressed_size > limit))) {
    set_message(message, size, name + ": damaged or too large zip entry");
    return -1;
  }
  uint8_t local[kLocalHeaderSize];
  if (!read_at(reader->file, e.local_header_offset, local, sizeof local) || le32(local) != kLocalSignature) {
    set_message(message, size, name + ": damaged zip entry");
    return -1;
  }
  // The lengths come from the local header, whose extra field may differ from the central one.
  // Offset 100 with lengths 10 and 20 puts the data at 100 + 30 + 10 + 20 = 160.
  const int64_t data_start =
      static_cast<int64_t>(e.local_header_offset) + kLocalHeaderSize + le16(local + 26) + le16(local + 28);
  const uint32_t stored_bytes = e.method == 0 ? e.uncompressed_size : e.compressed_size;
  if (data_start + stored_bytes > archive) {
    set_message(message, size, name + ": damaged or too large zip entry");
    return -1;
  }
  const std::string unpack_failed = name + ": could not be unpacked (damaged or unsupported zip entry)";
  if ((e.method != 0 && e.method != 8) ||
      (e.method == 8 && (e.compressed_size > kLargestDeflated || e.uncompressed_size > kLargestDeflated))) {
    set_message(message, size, unpack_failed);
    return -1;
  }

  const std::string temporary = std::string(path) + ".tmp";
  FILE* out = open_regular_file_for_write(temporary.c_str());
  if (out == nullptr) {
    set_message(message, size, "cannot write " + temporary + " (" + std::strerror(errno) + ")");
    return -1;
  }
  auto fail = [&](int result) {
    std::fclose(out);
    unlink(temporary.c_str());
    set_message(message, size, result == -2 ? std::string() : unpack_failed);
    return result;
  };

  uint32_t crc = 0;
  if (e.method == 0) {
    Bytes chunk = allocate(kCopyChunk);
    if (chunk == nullptr) return fail(-1);
    int64_t at = data_start;
    uint64_t left = e.uncompressed_size;
    while (left > 0) {
      // An entry of 2.5 MiB goes in pieces of 1, 1 and 0.5 MiB, with progress and a cancel check
      // after each.
      size_t n = left < kCopyChunk ? static_cast<size_t>(left) : kCopyChunk;
      if (!read_at(reader->file, at, chunk.get(), n) || !write_all(out, chunk.get(), n)) return fail(-1);
      crc = crc32_update(crc, chunk.get(), n);
      at += static_cast<int64_t>(n);
      left -= n;
      import_progress_add(n);
      if (import_cancel_requested()) return fail(-2);
    }
  } else {
    Bytes packed = allocate(static_cast<size_t>(e.compressed_size) + kInflatePad);
    Bytes plain = allocate(e.uncompressed_size);
    if (packed == nullptr || plain == nullptr || !read_at(reader->file, data_start, packed.get(), e.compressed_size))
      return fail(-1);
    std::memset(packed.get() + e.compressed_size, 0, kInflatePad);
    int got = stbi_zlib_decode_noheader_buffer(
        reinterpret_cast<char*>(plain.get()), static_cast<int>(e.uncompressed_size),
        reinterpret_cast<const char*>(packed.get()), static_cast<int>(e.compressed_size + kInflatePad));
    // The inflater returns the number of bytes written or -1; a stream shorter than the directory
    // promised fails here, before anything is written.
    if (got < 0 || static_cast<uint32_t>(got) != e.uncompressed_size ||
        !write_all(out, plain.get(), e.uncompressed_size))
      return fail(-1);
    crc = crc32_update(0, plain.get(), e.uncompressed_size);
    import_progress_add(e.uncompressed_size);
  }
  if (crc != e.crc32) return fail(-1);
  // fclose writes out what is still buffered, so a full disk may show only here. fail() cannot be
  // used, as it would close the stream again.
  if (std::fclose(out) != 0) {
    unlink(temporary.c_str());
    set_message(message, size, unpack_failed);
    return -1;
  }
  return 0;
}

int file_replace(const char* temporary, const char* path) {
  struct stat st;
  // This has to be looked up before the move, after which the path exists either way. The note
  // passes 2 for a replaced file and 1 for a new one, and only once the move has succeeded.
  const bool existed = lstat(path, &st) == 0;
  // The safe-write helper's last step: moved over the old file (synced),
  // or on failure the temporary removed and the old file left as it was.
  HostSafeWrite w;
  w.path = path;
  w.temporary = temporary;
  if (host_safe_write_replace(&w) != 0) return -1;
  import_note_replaced(existed ? 2 : 1);
  return 0;
}

/*
 * Checks the save folder and the save files, and keeps copies before the game can overwrite data
 * it would drop. The folder check reports a problem as text for the caller, while a file that
 * can't be read whole ends in a fatal error. The slot check works on the bytes the game has read:
 * it changes only that buffer, never the file, and first puts the file aside under a rescue name.
 * Flags kept for the process stop repeated copies and log lines.
 */
#include "host/save_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/save_file.h"
#include "host/save_write.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"

namespace {

constexpr size_t kBlock = 65536;

// A zero errno means stat succeeded on something that is not a folder, hence ENOTDIR.
const char* error_text(int error) { return std::strerror(error != 0 ? error : ENOTDIR); }

// Returns -1 every time, so a check can report and leave in one statement. A long message is cut
// to fit, and with size 0 nothing is written.
__attribute__((format(printf, 3, 4))) int fail(char* message, size_t size, const char* format, ...) {
  if (size > 0) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, size, format, args);
    va_end(args);
  }
  return -1;
}

// What save_check_slots remembers for the process.
bool g_clear_copy_made = false;
bool g_damage_copy_made = false;
bool g_damage_logged[kSaveRecordCount] = {};

constexpr int kRescueCopies = 999;
constexpr size_t kLargestRescue = 1 << 20;

// False for a file that can't be opened, fails while reading or exceeds 1 MiB; `out` may then hold
// part of it. Exactly 1 MiB is accepted.
bool read_whole(const std::string& path, std::string* out) {
  out->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<char> block(kBlock);
  size_t n;
  while ((n = std::fread(block.data(), 1, block.size(), f)) > 0 && out->size() <= kLargestRescue)
    out->append(block.data(), n);
  const bool ok = std::ferror(f) == 0 && out->size() <= kLargestRescue;
  std::fclose(f);
  return ok;
}

// A new name survives a power loss only once its folder is synced too. "save.bin" gives ".",
// "/save.bin" gives "/" and "/a/save.bin" gives "/a". Failures are ignored.
void sync_folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Keeps the file at `path` as "<path>.rescue.<n>" with the first free n, a
// name that no later write of the game or of this layer replaces; nothing
// new when such a copy with the same bytes exists. True when one is there.
bool keep_rescue_copy(const std::string& path) {
  std::string content;
  if (!read_whole(path, &content)) {
    log_printf("[save] %s cannot be read for a rescue copy (%s)\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const std::string temporary = path + ".rescue.tmp";
  bool written = false;
  for (int n = 1; n <= kRescueCopies; ++n) {
    const std::string name = path + ".rescue." + std::to_string(n);
    std::string existing;
    if (access(name.c_str(), F_OK) == 0) {
      // An existing copy that can't be read counts as a different one, so its number is passed
      // over.
      if (read_whole(name, &existing) && existing == content) {
        log_printf("[save] %s is already kept as %s\n", path.c_str(), name.c_str());
        if (written) unlink(temporary.c_str());
        return true;
      }
      continue;
    }
    // The temporary file is written once, when the first free number is found, and reused if that
    // name is taken before the link.
    if (!written) {
      if (host_write_file_replace(temporary.c_str(), content.data(), content.size()) != 0) break;
      written = true;
    }
    // A link never replaces a file: a name taken meanwhile is skipped.
    if (link(temporary.c_str(), name.c_str()) == 0) {
      unlink(temporary.c_str());
      sync_folder_of(name);
      log_printf("[save] a copy of %s is kept as %s (no later save replaces it)\n", path.c_str(), name.c_str());
      return true;
    }
    // Only a taken name is worth another number; other errors, such as a file system without hard
    // links, would repeat.
    if (errno != EEXIST) break;
  }
  if (written) unlink(temporary.c_str());
  log_printf("[save] no rescue copy of %s could be made (%s)\n", path.c_str(), std::strerror(errno));
  return false;
}

}  // namespace

bool save_keep_aside(const char* path) { return keep_rescue_copy(path); }

int save_folder_check(const char* folder, char* message, size_t size) {
#if TRX_TEST_HOOKS
  if (std::getenv("TRX_SKIP_SAVE_CHECK") != nullptr) {
    log_printf("[save] TRX_SKIP_SAVE_CHECK: %s is not checked\n", folder);
    return 0;
  }
#else
  log_test_hook_ignored("TRX_SKIP_SAVE_CHECK");
#endif
  // stat leaves errno alone on success, so an old value would be reported as the reason when the
  // path is not a folder.
  errno = 0;
  struct stat st;
  if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(message, size, "The save folder is missing or can't be opened:\n%s\n(%s)", folder, error_text(errno));

  const std::string probe = std::string(folder) + "/.trx-write-test";
  errno = 0;
  FILE* f = std::fopen(probe.c_str(), "wb");
  bool written = f != nullptr && std::fputc(0, f) != EOF;
  int error = errno;
  if (f != nullptr) {
    // The byte may sit in the stream's buffer until fclose, so a full disk can show up only here.
    if (std::fclose(f) != 0) written = false;
    if (error == 0) error = errno;
    std::remove(probe.c_str());
  }
  if (!written)
    return fail(message, size, "The save folder can't be written:\n%s\n(%s)", folder,
                std::strerror(error != 0 ? error : EIO));

  for (const char* name : {"save.bin", "tsl.bin"}) {
    const std::string path = std::string(folder) + "/" + name;
    if (stat(path.c_str(), &st) != 0) continue;  // not there yet: fine
    if (!S_ISREG(st.st_mode)) return fail(message, size, "%s is not a file:\n%s", name, path.c_str());
    errno = 0;
    // "rb+" needs both read and write access but neither creates nor empties the file; "wb" would
    // destroy the save.
    FILE* g = std::fopen(path.c_str(), "rb+");
    if (g == nullptr)
      return fail(message, size, "%s can't be read and written:\n%s\n(%s)", name, path.c_str(), std::strerror(errno));
    std::fclose(g);
    const std::string leftover = path + ".tmp";
    if (std::remove(leftover.c_str()) == 0)
      log_printf("[save] removed %s (an unfinished save from an earlier run)\n", leftover.c_str());
  }
  return 0;
}

void save_read_check(const char* path) {
  FILE* f = std::fopen(path, "rb");
  // The code below uses f without another test, so this call must not return.
  if (f == nullptr) log_fatal_error("Error", "Error Code %d\n\n%s could not be %s.", 1, path, "opened");
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  uint64_t read = 0;
  if (length >= 0 && std::fseek(f, 0, SEEK_SET) == 0) {
    std::vector<char> block(kBlock);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) read += n;
    if (std::ferror(f)) length = -1;
  }
  std::fclose(f);
  // A file that shrank or grew between measuring and reading fails here as well.
  if (length < 0 || read != static_cast<uint64_t>(length))
    log_fatal_error("Error", "Error Code %d\n\n%s could not be %s.", 101, path, "read");
}

void save_check_slots(const char* name, const char* path, uint8_t* data, int size) {
  if (name == nullptr || std::strcmp(name, "save.bin") != 0 || data == nullptr || size != static_cast<int>(kSaveSize))
    return;
  // A first byte other than 0 in any record means there is something to lose; an empty file gets
  // no copies.
  if (data[kSaveInitialisedByte] != 3 && !g_clear_copy_made) {
    bool in_use = false;
    for (int r = 0; r < kSaveRecordCount && !in_use; ++r) in_use = save_record(data, r)[0] != 0;
    if (in_use) {
      const std::string backup = std::string(path) + ".bak";
      if (save_copy_file(path, backup.c_str()) == 0) {
        // Set only when the ".bak" succeeded, so a failed copy is tried again at the next read.
        // Repeats leave no duplicate rescue copies, since equal content is recognised.
        g_clear_copy_made = true;
        log_printf("[save] save.bin is not marked initialised: the game clears its slots; the old file is kept as %s\n",
                   backup.c_str());
      }
      // The ".bak" goes with the game's second rewrite; this copy stays.
      keep_rescue_copy(path);
    }
  }
  for (int r = 0; r < kSaveRecordCount; ++r) {
    uint8_t* record = save_record(data, r);
    if (record[0] != kSaveRecordUsed || save_record_valid(record)) continue;
    if (!g_damage_copy_made) {
      // Once the game saves again the damaged record is gone from the file.
      g_damage_copy_made = true;
      keep_rescue_copy(path);
    }
    // The record no longer reads as used, in memory only. Reading the file again brings the
    // damaged record back, which is why logging has its own flag per record.
    record[0] = 0xFE;
    if (!g_damage_logged[r]) {
      g_damage_logged[r] = true;
      log_printf("[save] save.bin %s %d is damaged (checksum): hidden from the game\n",
                 r == kSaveSuspendRecord ? "suspend slot" : "slot", r);
    }
  }
}

#if TRX_TEST_HOOKS
// The flags last as long as the process, so tests must clear them to see copies and log lines
// again.
void save_checks_reset_for_tests() {
  g_clear_copy_made = false;
  g_damage_copy_made = false;
  for (bool& logged : g_damage_logged) logged = false;
}
#endif

#include "host/save_checks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/save_write.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"

namespace {

constexpr size_t kBlock = 65536;

const char* error_text(int error) { return std::strerror(error != 0 ? error : ENOTDIR); }

__attribute__((format(printf, 3, 4))) int fail(char* message, size_t size, const char* format, ...) {
  if (size > 0) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, size, format, args);
    va_end(args);
  }
  return -1;
}

}  // namespace

int save_folder_check(const char* folder, char* message, size_t size) {
#if !TRX_TEST_HOOKS
  log_test_hook_ignored("TRX_SKIP_SAVE_CHECK");
#endif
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
  if (length < 0 || read != static_cast<uint64_t>(length))
    log_fatal_error("Error", "Error Code %d\n\n%s could not be %s.", 101, path, "read");
}

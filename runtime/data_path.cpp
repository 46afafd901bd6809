/*
 * Keeps the data path in one static buffer that guest_data_path returns directly, so a later
 * successful set changes the text behind pointers already handed out.
 */
#include "runtime/data_path.h"

#include <cstring>

#include "runtime/log.h"

namespace {
char g_data_path[kGuestDataPathSize] = "trx-data";
}

int guest_data_path_set(const char* path) {
  if (path == nullptr) return -1;
  const size_t n = std::strlen(path);
  if (n >= kGuestDataPathSize) {
    log_printf("guest: the data path %s is longer than %u bytes; it stays %s\n", path, kGuestDataPathSize - 1,
               g_data_path);
    return -1;
  }
  std::memcpy(g_data_path, path, n + 1);
  return 0;
}

const char* guest_data_path() { return g_data_path; }

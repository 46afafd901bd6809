/*
 * Formats printf-style messages and writes them to standard error, with a flush after the write.
 * The variadic entry and the two notices go through log_vprintf, which formats before it takes the
 * lock, so the shared mutex is held just for the write and the flush.
 */
#include "runtime/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {
std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}
}  // namespace

int log_vprintf(const char* format, va_list args) {
  char stack_buf[1024];
  // The first formatting pass uses up its va_list, so it runs on a copy and args stays fresh for
  // the second pass.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(stack_buf, sizeof stack_buf, format, copy);
  va_end(copy);
  if (n < 0) return std::fflush(stderr);
  std::string heap;
  const char* text = stack_buf;
  // vsnprintf returns the full length without the terminator: 1023 characters still fit here, 1024
  // do not.
  if (static_cast<size_t>(n) >= sizeof stack_buf) {
    heap.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(heap.data(), heap.size(), format, args);
    text = heap.c_str();
  }
  std::lock_guard<std::mutex> lock(log_mutex());
  std::fwrite(text, 1, static_cast<size_t>(n), stderr);
  return std::fflush(stderr);
}

int log_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = log_vprintf(format, args);
  va_end(args);
  return result;
}

bool log_no_dialogs() {
  const char* v = std::getenv("TRX_NO_DIALOGS");
  return v != nullptr && *v != '\0';
}

void log_dialog_fallback(const char* title, const char* message, const char* choice) {
  log_printf("dialog (TRX_NO_DIALOGS): %s: %s -> %s\n", title, message, choice);
}

bool log_test_hook_ignored(const char* variable) {
  if (std::getenv(variable) == nullptr) return false;
  static std::mutex m;
  static std::set<std::string> told;
  std::lock_guard<std::mutex> lock(m);
  if (told.insert(variable).second)
    log_printf("%s ignored: this build has no test hooks (TRX_TEST_HOOKS=OFF)\n", variable);
  return true;
}

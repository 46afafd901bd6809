/*
 * Formats messages to standard error: ordinary ones go through stdio, while a fatal one is built
 * in a local buffer, written straight to the descriptor and passed on to the crash log.
 */
#include "engine113/log113.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "host/save_write.h"
#include "runtime/crashlog.h"

void guest_fatal_113(const char* format, ...) {
  // One write, so that the line stays whole beside other threads' output.
  char line[1024] = "FATAL: ";
  constexpr size_t kPrefix = 7;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line + kPrefix, sizeof line - kPrefix - 1, format, args);
  va_end(args);
  size_t length = kPrefix + (n < 0 ? 0 : static_cast<size_t>(n));
  // vsnprintf returns the untruncated length: a 2000-character message gives 2007, cut to 1022 so
  // that the line break still fits.
  if (length > sizeof line - 2) length = sizeof line - 2;
  line[length++] = '\n';
  // Text already buffered by stdio must come out before the direct write.
  std::fflush(stderr);
  for (size_t done = 0; done < length;) {
    ssize_t w = write(STDERR_FILENO, line + done, length - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  line[length - 1] = '\0';
  crashlog_fatal_end(line + kPrefix, guest_fatal_box);
}

void log_printf_113(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

bool log_loader_113() { return std::getenv("TRX_LOG_LOADER") != nullptr; }

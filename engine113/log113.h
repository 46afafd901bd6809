// The 1.1.3 engine's log and fatal errors, on standard error.
#pragma once

// "FATAL: ", the message and a line break, flushed; then the fatal error box
// (guest_fatal_box, when the engine installed its box) and the end, exit
// code 1 (log_fatal_end). No register dump.
[[noreturn]] void guest_fatal_113(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formatted text on standard error, not flushed.
void log_printf_113(const char* format, ...) __attribute__((format(printf, 1, 2)));

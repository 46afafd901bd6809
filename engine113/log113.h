// The 1.1.3 engine's log and fatal errors, on standard error.
#pragma once

// "FATAL: ", the message and a line break, flushed; then the fatal error box
// (guest_fatal_box, when the engine installed its box) and the end, exit
// code 1 (log_fatal_end). No register dump.
[[noreturn]] void guest_fatal_113(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formatted text on standard error, not flushed.
void log_printf_113(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether TRX_LOG_LOADER is set (read at each call): the loader's internals
// (segments, relocations, initialisers) and guest thread starts are logged
// only then.
bool log_loader_113();

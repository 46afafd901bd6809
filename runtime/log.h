// The program log on standard error: one module word ("datadir: ") or
// bracketed tag ("[gl1] ") at the start of each line, flushed per line.
#pragma once

#include <cstdarg>

// Returns the flush result (0, or EOF when standard error failed).
int log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int log_vprintf(const char* format, va_list args);

// Exit codes of the programs.
enum ExitCode : int { kExitSuccess = 0, kExitFailure = 1, kExitUsage = 2 };

// True when TRX_NO_DIALOGS is set: user-facing dialogs print a line and take
// their default instead of showing a message box.
bool log_no_dialogs();
// The line a dialog prints in place of itself under TRX_NO_DIALOGS:
// "dialog (TRX_NO_DIALOGS): <title>: <message> -> <choice>".
void log_dialog_fallback(const char* title, const char* message, const char* choice);

// A test-only environment variable in a build without test hooks: prints
// the one notice for it (once per name) and returns true if it is set.
bool log_test_hook_ignored(const char* variable);

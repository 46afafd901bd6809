// The crash log: with TRX_WIN_CRASHLOG set (not empty, not beginning with
// "0") the program catches SIGSEGV, SIGBUS, SIGILL and SIGFPE on an alternate
// stack and writes a short report to standard error before the process ends
// by the same signal:
//
//   [crash] exception 0xc0000005 thread 1234 read 0x0
//   [crash] at trx+0x1a2b3 (pc 0x55d0c001a2b3)
//   [crash]   from trx+0x1a400 (pc 0x55d0c001a400)
//
// Faults carry the Windows exception codes the report has always used:
// 0xC0000005 access violation (with "read", "write" or "exec" and the
// address), 0xC00000FD stack overflow, 0x80000002 misaligned data,
// 0xC000001D illegal instruction, 0xC0000096 privileged instruction,
// 0xC0000094 integer division by zero. Anything else (signals sent by a
// process, other fault kinds) passes through without a report. Only the
// first fault of the process is reported, whichever thread it hits.
#pragma once

#include <csignal>
#include <cstdint>

// Installs the handlers when TRX_WIN_CRASHLOG asks for it. Runs by itself
// among the program's static initialisers; later calls do nothing.
void crashlog_install();
bool crashlog_installed();

// The signal handler (installed for the four signals).
void crashlog_filter(int signal, siginfo_t* info, void* context);

// Writes one frame line: "[crash] <label> <module>+0x<offset> (pc 0x<address>)",
// the module's file name and the address's distance from its base, or "?"
// and the address itself when no module holds it.
void crashlog_frame(const char* label, uint64_t address);

// What a fault is reported as: code 0 means not at all. `access` is null
// unless the code is 0xC0000005.
struct CrashlogFault {
  uint32_t code;
  const char* access;  // "read", "write" or "exec"
  uint64_t address;
};
CrashlogFault crashlog_classify(int signal, const siginfo_t* info, const void* context);

// A check offered every fault before the report (the place for faults that
// another part of the runtime explains, such as a guest stack's guard page).
// True means the check has dealt with the fault and reported it itself: the
// crash log then only ends the process by the same signal. Any thread; the
// check must be async-signal-safe. Null removes it.
using CrashlogFirstCheck = bool (*)(int signal, siginfo_t* info, void* context);
void crashlog_set_first_check(CrashlogFirstCheck check);

// Faults that belong to the signal handler which was in place when the crash
// log was installed (the recompiler's, which serves faults of its own code on
// guest memory): a fault this check accepts goes to that handler, which may
// resume the program, and is not reported. Any thread; async-signal-safe.
// Null removes it.
using CrashlogPassOn = bool (*)(int signal, const siginfo_t* info, const void* context);
void crashlog_set_pass_on(CrashlogPassOn check);

// The end of a fatal stop (guest_fatal) whose lines are written: the first
// call of the process runs `report` (null: none) with the reason, a call on
// another thread meanwhile waits for the end; then exit code 1 without
// clean-up.
[[noreturn]] void crashlog_fatal_end(const char* reason, void (*report)(const char* reason));

// Called by the host layer on every thread it starts, first and last thing:
// while the crash log is installed, the thread gets an alternate signal
// stack (so a stack overflow can still be reported) and its stack's low end
// is noted.
void crashlog_thread_begin();
void crashlog_thread_end();

// The warm-block list: the blocks the recompiler translated in earlier runs,
// translated ahead of need in small time slices between frames.
//
// The per-user list (jit-warm.blocks in the v113 data folder) is plain ASCII:
// the header line "trx113-jit-warm 1 <SHA-256 of the library>\n" (83 bytes),
// then one entry per line, a block descriptor (engine113/jit.h) as exactly 16
// lower-case hex digits and "\n". It is checked strictly; a bad file is
// deleted and rebuilt from this run's recording. Tests and benchmarks may
// give a plain list instead ("TRX113_JITWARM") and record every translated
// block to a file ("TRX113_JITREC").
//
// The reader, the writer and the recording (on any translating thread) share
// one lock; the warm step runs on the main thread between frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kJitWarmCap = 150000;
constexpr size_t kJitWarmHeaderLength = 82;  // without its line break
constexpr size_t kJitWarmEntryLength = 17;

// Reads and checks the per-user list and turns recording on: the number of
// blocks loaded. Only a regular file is read (anything else counts as
// absent), at most header + cap x 17 + 2 bytes. A failed check logs its
// reason and deletes the file.
size_t jit_warm_user_load(const char* path, size_t cap);
// Writes the recorded list when it changed (temporary, forced to disk,
// replace-rename): the number of entries written, 0 when there was nothing
// to do, -1 on failure (the old file stays).
int jit_warm_user_save();
// Appends the values of an explicit list ("%llx" separated by white space,
// up to the first that does not parse) to the warm queue, leaving out those
// whose pc the recompiler may not translate; logs and answers the queue's
// size.
size_t jit_warm_list_load(const char* path);
// Opens the record file: every block translated from now on is written to it
// once, as "%016llx\n".
void jit_record_open(const char* path);
// Translates queued blocks without running them, on the calling thread's
// context, until the queue ends or the budget (milliseconds, checked every 8
// blocks) is used: the number translated (0 without a context).
int jit_warm_step(double budget_ms);
// The header line of the loaded library, without its line break.
std::string jit_warm_header();

// For the statistics: blocks still queued.
size_t jit_warm_queue_left();

#if TRX_TEST_HOOKS
// Test builds: forgets every list, the queue, the seen set and the record
// file, and switches recording off.
void jit_warm_test_reset();
// Test builds: the queue becomes these descriptors, from the first.
void jit_warm_queue_test_set(const uint64_t* descriptors, size_t count);
#endif

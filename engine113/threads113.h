// Guest threads, thread keys and mutexes of the 32-bit game, and the
// lockstep mode of the fixed clock.
//
// Each guest thread (pthread_create) runs on a host thread of its own with
// its own context, recompiler and 1 MiB guest stack; at most 32 are made in a
// process, and their records are never reused. Guest mutexes are host
// recursive mutexes found by guest address (at most 256).
//
// Lockstep: with the fixed clock on, a guest thread runs only between frame
// ticks. A new thread first runs at the tick after its creation; a usleep
// waits for frames instead of time; lockstep_frame_tick releases the threads
// whose frame has come and returns once each of them sleeps again or has
// ended. A released thread that does neither within 2 s (it waits for
// something else) is logged once and left running, and the ticks go on
// without waiting for it until it sleeps or ends.
#pragma once

#include <cstdint>

#include "runtime/host_layer.h"

constexpr uint32_t kGuestThreads113 = 32;
constexpr uint32_t kGuestMutexes113 = 256;
constexpr uint32_t kGuestThreadKeys113 = 64;  // keys 1..63 are handed out
constexpr uint32_t kGuestThreadStack113 = 1u << 20;

// Threads made so far (ended ones included).
uint32_t guest_thread_count();
// The end of a run: asks every guest thread to stop (at its next block
// boundary or stub return, or out of a lockstep wait) and joins each that
// ends within timeout_ns. Answers the number still running, each one
// logged; a later call joins them once they have ended.
uint32_t guest_threads_stop_113(int64_t timeout_ns);
// The wait the runs' ends give their guest threads.
constexpr int64_t kGuestThreadStopNs = 2000000000;
// Guest mutex addresses in the table.
uint32_t guest_mutex_count();
// The host mutex of a guest mutex address, made on first use; fatal "too
// many guest mutexes" beyond 256 addresses.
RecursiveMutex* guest_mutex_for(uint32_t address);

// The fixed clock: set once at game start, before any guest thread exists.
void lockstep_fixed_clock_set(bool on);
bool lockstep_fixed_clock();
// Host frames run so far: the base of the fixed clock.
uint64_t guest_frame_counter_113();
// One frame of the lockstep scheduler (the frame end under the fixed clock).
void lockstep_frame_tick();
// The frame end without the fixed clock: the counter + 1.
void lockstep_frame_advance();
// usleep's lockstep form: under the fixed clock a guest thread waits until
// the frame (1 for 0 microseconds, else (microseconds + 16666) / 16667
// frames on) has been ticked, and the result is true; any other thread
// returns false at once (it sleeps on the host).
bool lockstep_usleep(uint32_t microseconds);

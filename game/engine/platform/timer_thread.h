// KelTimerThread: a listener called on a guest thread of its own, once or at
// a rate (calls per second), the listener's own run time taken off each wait.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/guest.h"

struct KelTimerThread {
  uint64_t thread;  // pthread handle, 0 when none
  float rate;       // calls per second: 1 after Init, at least 0.0001 from SetInterval
  bool periodic;    // false: the listener is called once
  uint8_t pad0[3];
  uint64_t listener;  // KelTimerListener*, or 0: nothing is called
  uint64_t user;      // passed to every OnTimer
  uint8_t running;    // cleared to ask the thread to stop
  uint8_t ended;      // set by Start and again when the loop ends
  uint8_t pad1[6];
};
static_assert(offsetof(KelTimerThread, rate) == 8);
static_assert(offsetof(KelTimerThread, periodic) == 12);
static_assert(offsetof(KelTimerThread, listener) == 16);
static_assert(offsetof(KelTimerThread, user) == 24);
static_assert(offsetof(KelTimerThread, running) == 32);
static_assert(offsetof(KelTimerThread, ended) == 33);
static_assert(sizeof(KelTimerThread) == 40);

// KelTimerListener's slot that the thread calls: OnTimer(user).
enum : int { kTimerListenerOnTimer = 0 };

// A field of a timer as an atomic: running and ended are the flags the
// owner's thread and the timer's thread poll; the listener, its user value,
// the rate and the periodic flag, which SetOneShot and SetInterval may change
// while the thread runs, are read and written atomically too.
template <typename T>
std::atomic_ref<T> timer_field(uint64_t timer, size_t offset) {
  return std::atomic_ref<T>(*guest_ptr<T>(timer + offset));
}
#define TIMER_FIELD(timer, type, name) timer_field<type>((timer), offsetof(KelTimerThread, name))

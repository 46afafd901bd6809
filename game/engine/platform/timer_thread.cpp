// KelTimerThread and SleepMilliSeconds over the guest's pthread_create,
// pthread_join and usleep; the loop runs on a guest thread of its own.
//
// Safe forms: Stop on a timer that was never started (no thread) returns at
// once instead of polling for an end that never comes; a wait beyond
// usleep's 32-bit range of microseconds is slept whole, in pieces, and so is
// a SleepMilliSeconds whose microseconds do not fit 32 bits (a negative one
// sleeps 0).
#include "game/engine/platform/timer_thread.h"

#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/platform/timer_thread.guest.h"
#include "game/math/math_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/pthread_shims.guest.h"
#include "runtime/time_shims.guest.h"

namespace {

constexpr float kMinimumRate = 0.0001f;
constexpr uint32_t kStartDelay = 1000;  // microseconds before the first call
constexpr uint32_t kStopPoll = 100000;  // microseconds between Stop's checks
// The most microseconds one usleep is asked: the whole milliseconds that fit
// its 32 bits, so a wait that fits is one usleep.
constexpr uint64_t kSleepPiece = UINT32_MAX / 1000 * 1000;

void call_usleep(GuestFrame& frame, GuestContext* ctx, uint32_t microseconds) {
  guest_set_word(ctx, 0, microseconds);
  frame.call(libc_usleep);
}

// `microseconds` slept whole, in pieces that fit usleep (one usleep(0) for 0).
void sleep_whole(GuestFrame& frame, GuestContext* ctx, uint64_t microseconds) {
  do {
    const uint64_t piece = microseconds < kSleepPiece ? microseconds : kSleepPiece;
    call_usleep(frame, ctx, static_cast<uint32_t>(piece));
    microseconds -= piece;
  } while (microseconds > 0);
}

// Milliseconds as microseconds, saturated.
uint64_t micros(int64_t milliseconds) {
  if (milliseconds <= 0) return 0;
  const uint64_t ms = static_cast<uint64_t>(milliseconds);
  return ms > UINT64_MAX / 1000 ? UINT64_MAX : ms * 1000;
}

int64_t now_millis(GuestFrame& frame, GuestContext* ctx) {
  frame.call(GetCurrentTimeMillis);
  return guest_int64(ctx, 0);
}

// pthread_join of the timer's thread, then no thread.
void join(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  KelTimerThread* t = guest_ptr<KelTimerThread>(self);
  if (t->thread == 0) return;
  guest_set_pointer(ctx, 0, t->thread);
  guest_set_pointer(ctx, 1, 0);
  frame.call(libc_pthread_join);
  guest_ptr<KelTimerThread>(self)->thread = 0;
}

void set_listener(uint64_t self, uint64_t listener, uint64_t user, float rate, bool periodic) {
  TIMER_FIELD(self, uint64_t, listener).store(listener);
  TIMER_FIELD(self, uint64_t, user).store(user);
  TIMER_FIELD(self, float, rate).store(rate);
  TIMER_FIELD(self, bool, periodic).store(periodic);
  TIMER_FIELD(self, uint8_t, running).store(0);
  TIMER_FIELD(self, uint8_t, ended).store(0);
}

}  // namespace

GUEST_NAMED(KelTimerThread_Init, "KelTimerThread::Init()") {
  const uint64_t self = guest_pointer(ctx, 0);
  guest_ptr<KelTimerThread>(self)->thread = 0;
  TIMER_FIELD(self, uint64_t, listener).store(0);
  TIMER_FIELD(self, uint64_t, user).store(0);
  TIMER_FIELD(self, uint8_t, running).store(0);
  TIMER_FIELD(self, uint8_t, ended).store(0);
  TIMER_FIELD(self, float, rate).store(1.0f);
}

GUEST_NAMED(KelTimerThread_SetOneShot, "KelTimerThread::SetOneShot(KelTimerListener*, void*)") {
  set_listener(guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_pointer(ctx, 2), 0.0f, false);
}

// The rate is at least 0.0001 calls per second (MATH_MAXF).
GUEST_NAMED(KelTimerThread_SetInterval, "KelTimerThread::SetInterval(KelTimerListener*, void*, float)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t listener = guest_pointer(ctx, 1);
  const uint64_t user = guest_pointer(ctx, 2);
  const float rate = gmath::call_maxf(frame, ctx, guest_float(ctx, 0), kMinimumRate);
  set_listener(self, listener, user, rate, true);
}

// True when the thread was created; running is cleared again when it was not.
GUEST_NAMED(KelTimerThread_Start, "KelTimerThread::Start()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  TIMER_FIELD(self, uint8_t, running).store(1);
  TIMER_FIELD(self, uint8_t, ended).store(1);
  guest_set_pointer(ctx, 0, self + offsetof(KelTimerThread, thread));
  guest_set_pointer(ctx, 1, 0);
  // The loop's functions get their guest addresses here, on the owner's
  // thread, rather than first on the timer's (thunks are made on first use).
  guest_named_address(GetCurrentTimeMillis);
  guest_set_pointer(ctx, 2, guest_named_address(KelTimerThread_ThreadMain));
  guest_set_pointer(ctx, 3, self);
  frame.call(libc_pthread_create);
  const bool created = guest_int(ctx, 0) == 0;
  if (!created) TIMER_FIELD(self, uint8_t, running).store(0);
  guest_return_bool(ctx, created);
}

// Asks the loop to stop, waits for its end in 100 ms polls and joins the
// thread. A timer without a thread is left as it is.
GUEST_NAMED(KelTimerThread_Stop, "KelTimerThread::Stop()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  if (guest_ptr<KelTimerThread>(self)->thread == 0) return;
  TIMER_FIELD(self, uint8_t, running).store(0);
  while (TIMER_FIELD(self, uint8_t, ended).load() == 0) call_usleep(frame, ctx, kStopPoll);
  join(frame, ctx, self);
}

GUEST_NAMED(KelTimerThread_Join, "KelTimerThread::Join()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  TIMER_FIELD(self, uint8_t, running).store(0);
  join(frame, ctx, self);
}

// The thread's loop, with the timer as its argument: after 1 ms, the listener
// is called once, or repeatedly with each wait shortened by the time the call
// took (none when it took a period or more), until running is cleared.
GUEST_NAMED(KelTimerThread_ThreadMain, "KelTimerThread::ThreadMain(void*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_usleep(frame, ctx, kStartDelay);
  if (TIMER_FIELD(self, uint8_t, running).load() != 0) {
    const double period = static_cast<double>(1000.0f / TIMER_FIELD(self, float, rate).load());
    for (;;) {
      const int64_t t0 = now_millis(frame, ctx);
      const uint64_t listener = TIMER_FIELD(self, uint64_t, listener).load();
      if (listener != 0) {
        guest_set_pointer(ctx, 0, listener);
        guest_set_pointer(ctx, 1, TIMER_FIELD(self, uint64_t, user).load());
        frame.call_indirect(guest_read<uint64_t>(guest_read<uint64_t>(listener) + 8ull * kTimerListenerOnTimer));
      }
      if (!TIMER_FIELD(self, bool, periodic).load()) break;
      const int64_t took = arm::sub(now_millis(frame, ctx), t0);
      const int64_t wait = arm::d2l(period - static_cast<double>(took));
      if (wait >= 1) sleep_whole(frame, ctx, micros(wait));
      if (TIMER_FIELD(self, uint8_t, running).load() == 0) break;
    }
  }
  TIMER_FIELD(self, uint8_t, ended).store(1);
  guest_return_pointer(ctx, 0);
}

GUEST_NAMED(SleepMilliSeconds, "SleepMilliSeconds(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  sleep_whole(frame, ctx, micros(guest_int(ctx, 0)));
}

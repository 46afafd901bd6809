/*
 * Turns the fast-forward and battle-speed settings into one clock percent and adds up the time
 * that rate gains. tweak_clock_update banks the gain of the old rate and restarts from now;
 * tweak_clock_offset adds the stretch still running to that bank. Both do so under clock_lock.
 */
#include "enhance/tweak_clock.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "enhance/tweak_state.h"
#include "runtime/fixed_clock.h"
#include "runtime/host_layer.h"

namespace {

constexpr int64_t kNsPerSec = 1000000000;
constexpr int kMonotonicClock = 1;

const TweakBinding kNoBinding{};
std::atomic<const TweakBinding*> g_binding{&kNoBinding};

}  // namespace

void tweak_binding_install(const TweakBinding* binding) {
  g_binding.store(binding != nullptr ? binding : &kNoBinding, std::memory_order_release);
}

const TweakBinding& tweak_binding() { return *g_binding.load(std::memory_order_acquire); }

int64_t tweak_host_clock_ns() {
  if (libc_fixed_clock_on()) return static_cast<int64_t>(libc_fixed_clock_ns());
  HostTimespec t{};
  host_clock_gettime(kMonotonicClock, &t);
  return t.sec * kNsPerSec + t.nsec;
}

int64_t tweak_clock_ns() {
  const TweakBinding& b = tweak_binding();
  return b.clock_ns != nullptr ? b.clock_ns() : tweak_host_clock_ns();
}

int64_t tweak_clock_offset() {
  // The acquire pairs with the release store in tweak_clock_update, so a set flag also shows the
  // rebase_time and percent written before it.
  if (g_tweak.clock_rebased.load(std::memory_order_acquire) == 0) return 0;
  std::lock_guard<RecursiveMutex> hold(g_tweak.clock_lock);
  const int64_t now = tweak_clock_ns();
  return (int64_t{g_tweak.clock_percent} - 100) * (now - g_tweak.rebase_time) / 100 + g_tweak.clock_offset_total;
}

int32_t tweak_clock_percent_target() {
  const int64_t fast = g_tweak.fast_forward_on != 0 ? int64_t{g_tweak.fast_forward_speed} * 100 : 100;
  // Speed 3 at battle speed 150 gives 300 x 150 / 100 = 450, held to 400.
  return static_cast<int32_t>(std::min<int64_t>(400, fast * g_tweak.battle_speed / 100));
}

bool tweak_clock_update() {
  const int32_t percent = tweak_clock_percent_target();
  if (percent == g_tweak.clock_percent) return false;
  std::lock_guard<RecursiveMutex> hold(g_tweak.clock_lock);
  const int64_t now = tweak_clock_ns();
  // Banked before rebase_time and clock_percent are overwritten: 3 s at 200 percent add 3 s.
  // Before the first re-base no stretch is running.
  if (g_tweak.clock_rebased.load(std::memory_order_relaxed) != 0)
    g_tweak.clock_offset_total += (int64_t{g_tweak.clock_percent} - 100) * (now - g_tweak.rebase_time) / 100;
  g_tweak.rebase_time = now;
  g_tweak.clock_percent = percent;
  g_tweak.clock_rebased.store(1, std::memory_order_release);
  return true;
}

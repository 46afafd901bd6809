// The hook sites' module switches, shared by both engines: the state of the
// modules that turn them (the controller look, the enhancements) lives in
// code that the 1.1.3 engine links too, each engine with its own word.
#pragma once

#include <atomic>
#include <cstdint>

// ---- Module switches ---------------------------------------------------------
// Bits of one process-wide word: a site tests the bits of its switches and
// calls its dispatcher only when one of them is on. A site without a switch
// (kHookAlways) always calls.
enum GuestHookSwitch : uint32_t {
  kHookAlways = 0,
  kHookSwitchEnhance = 1u << 0,   // enhancements (widescreen and turn-marker settings)
  kHookSwitchCtrlUi = 1u << 1,    // the controller look
  kHookSwitchInterp = 1u << 2,    // motion smoothing (on at game start)
  kHookSwitchSlidePad = 1u << 3,  // the pad UI's slide pad
  kHookSwitchScript = 1u << 4,    // TRX_HOOKS set, or a script tag defined
};

extern std::atomic<uint32_t> guest_hook_switches;
// Turns the switches of `mask` on or off. Any thread.
void guest_hook_switch_set(uint32_t mask, bool on);
// Whether any switch of `mask` is on (true for kHookAlways).
inline bool guest_hook_switch_on(uint32_t mask) {
  return mask == kHookAlways || (guest_hook_switches.load(std::memory_order_relaxed) & mask) != 0;
}

// Scripted key names, the goto walker and the override of the game's random
// numbers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enhance/padui_scene.h"
#include "enhance/tweak_speed.h"
#include "runtime/entry/script_internal.h"
#include "runtime/entry/script_run.h"
#include "runtime/frame_count.h"
#include "runtime/guest.h"
#include "runtime/image.h"
#include "runtime/input_router.h"
#include "runtime/input_state.h"
#include "runtime/jni.h"
#include "runtime/libc_time.h"
#include "runtime/log.h"
#include "runtime/script_trace.h"

namespace {

ScriptKeyHostFn g_handler = nullptr;

// The position in this array is the slot number handed to input_right_stick_key_set, so the order
// matters.
constexpr const char* kStick2Names[] = {"stick2-up", "stick2-down", "stick2-left", "stick2-right"};

int stick2_slot(const char* name) {
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(name, kStick2Names[i]) == 0) return i;
  return -1;
}

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// ---- The goto walker --------------------------------------------------------------

constexpr int32_t kFieldScene = 3;
// The 45th frame without movement: the count was already above 43.
constexpr int32_t kStillLimit = 43;
// These values double as script action indices: the walker passes them to
// input_script_action_name, so they must match that numbering.
enum Direction { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

struct Walker {
  bool active = false;
  int32_t target_x = 0, target_y = 0;
  bool vertical = false;  // the axis flag: off walks horizontally first
  int held = -1;          // the direction key it holds
  // A player position is never negative once the step gets this far, so -1 makes the first step
  // count as movement.
  int32_t last_x = -1, last_y = -1;
  int32_t still = 0;  // frames without movement
  // Set once the walker has changed axis because it was stuck; movement clears it. Stuck again
  // with it set means blocked.
  bool switched = false;
  int32_t map_changes = 0;
};
Walker g_walker;

// Safe to call with nothing held. Any code that clears or replaces held must come here first, or
// the key stays down.
void walker_release() {
  if (g_walker.held < 0) return;
  script_key_press(input_script_action_name(g_walker.held), 0);
  g_walker.held = -1;
}

// ---- Random numbers ------------------------------------------------------------------

// GameClass::Rand's call of rand returns here; n follows that saved address.
constexpr uint64_t kRandReturn = 0x3ec76c;
constexpr int kRandSearchWords = 32;

// Holds three modes: the fixed generator, force-back and force-rand. Both forced modes keep a
// start frame, an optional tag (-1 for none) and their own progress.
struct RandOverride {
  bool fixed = false;
  bool log = false;
  uint32_t seed = 1;  // never reset
  uint32_t calls = 0;
  bool back_on = false;  // "--force-back"
  int32_t back_frame = -1;
  int back_tag = -1;
  int back_forced = 0;
  bool rand_on = false;  // "--force-rand"
  int32_t rand_frame = -1;
  int rand_tag = -1;
  int32_t rand_sequences = 0;
  int rand_step = 0;
  int32_t rand_sequence = 0;
  int64_t rand_last = 0;  // the game frame of the last forced call
};
RandOverride g_rand;

// The argument n of the GameClass::Rand that called rand, from the 32 words
// above sp; the search stops at the stack's end.
bool rand_argument(const GuestContext* ctx, uint32_t* n) {
  if (ctx == nullptr || ctx->stack_base == nullptr || guest_image.base == nullptr) return false;
  const uint64_t base = guest_addr(ctx->stack_base), end = guest_addr(ctx->stack_end);
  // A stack pointer outside the known bounds makes the search meaningless, so the call is treated
  // as not coming from GameClass::Rand.
  if (ctx->sp < base || ctx->sp > end) return false;
  const uint64_t ret = guest_image_addr(kRandReturn);
  for (int i = 0; i < kRandSearchWords; ++i) {
    const uint64_t at = ctx->sp + 8ull * static_cast<uint64_t>(i);
    // 12 is the 8-byte address plus the 4-byte n. Stopping here also keeps the unsigned difference
    // from wrapping, as a step adds only 8.
    if (end - at < 12) break;  // the address and n must both lie in the stack
    if (guest_read<uint64_t>(at) == ret) {
      *n = guest_read<uint32_t>(at + 8);
      return true;
    }
  }
  return false;
}

// Whether a forced mode has begun: from its game frame on (with a tag, once
// the tag has fired).
bool force_begun(bool on, int32_t frame, int tag) {
  if (!on) return false;
  const int64_t start = script_game_frame_of(frame, tag);
  // With a tag, a negative start means it has not fired yet. Without one, the start is compared as
  // it is.
  return (tag < 0 || start >= 0) && guest_frame_count >= start;
}

// Answers the first two Rand(256) calls after the start with 255, the top of the range, then
// declines for good until set again.
bool force_back(uint32_t n, uint32_t* out) {
  if (!force_begun(g_rand.back_on, g_rand.back_frame, g_rand.back_tag) || g_rand.back_forced >= 2 || n != 256)
    return false;
  *out = 255;
  g_rand.back_forced += 1;
  log_printf("force-back: Rand(256) -> 255 (%d of 2) at frame %d\n", g_rand.back_forced, guest_frame_count);
  return true;
}

// Forces runs of three calls whose arguments must come in the order of kSteps. A call that doesn't
// fit is declined and leaves the current step waiting.
bool force_rand(uint32_t n, uint32_t* out) {
  if (!force_begun(g_rand.rand_on, g_rand.rand_frame, g_rand.rand_tag) || g_rand.rand_sequence >= g_rand.rand_sequences)
    return false;
  // n is the argument the call must have; lo and hi are the inclusive bounds of the forced result.
  struct Step {
    uint32_t n, lo, hi;
  };
  static constexpr Step kSteps[3] = {{101, 61, 100}, {40, 31, 39}, {101, 0, 20}};
  const int64_t frame = guest_frame_count;
  if (g_rand.rand_step > 0) {
    // Up to 600 game frames may pass before step 2, 2 before the others.
    const int64_t gap = g_rand.rand_step == 2 ? 600 : 2;
    // A late call drops the run back to step 0 and is then tested against that step itself. With
    // the last forced call at frame 100, step 1 is still accepted at 102 but not at 103. The
    // sequence number stays, as the run was not finished.
    if (frame - g_rand.rand_last > gap) g_rand.rand_step = 0;
  }
  const Step& s = kSteps[g_rand.rand_step];
  if (n != s.n) return false;
  // The result varies by step and sequence but stays within bounds. Step 1 of sequence 1 has span
  // 9 and offset 1 + 3 = 4, giving 31 + 4 = 35.
  const uint32_t span = s.hi - s.lo + 1;
  *out = s.lo + static_cast<uint32_t>(g_rand.rand_step + 3 * static_cast<int64_t>(g_rand.rand_sequence)) % span;
  log_printf("force-rand: Rand(%u) -> %u (step %d, sequence %d) at frame %d\n", n, *out, g_rand.rand_step,
             g_rand.rand_sequence, guest_frame_count);
  g_rand.rand_last = frame;
  // Only a completed third step counts towards the limit on sequences.
  if (++g_rand.rand_step == 3) {
    g_rand.rand_step = 0;
    g_rand.rand_sequence += 1;
  }
  return true;
}

}  // namespace

// ---- Keys ---------------------------------------------------------------------------

void script_key_handler_set(ScriptKeyHostFn handler) { g_handler = handler; }
ScriptKeyHostFn script_key_handler() { return g_handler; }

int script_action_index(const char* name) { return input_script_action(name); }

bool script_key_known(const char* name) {
  if (starts_with(name, "gp-") && script_action_index(name + 3) >= 0) return true;
  if (stick2_slot(name) >= 0 || script_action_index(name) >= 0) return true;
  if (std::strcmp(name, "back") == 0 || std::strcmp(name, "ff") == 0 || std::strcmp(name, "run") == 0) return true;
  // The handler is asked last here but first in script_key_press. For a yes or no the order makes
  // no difference; for a press it decides who acts.
  return g_handler != nullptr && g_handler(name, -1);
}

// The handler comes first and can take over any built-in name. A name nobody knows does nothing,
// so callers wanting an error must ask script_key_known.
void script_key_press(const char* name, int down) {
  if (g_handler != nullptr && g_handler(name, down)) return;
  const bool on = down != 0;
  if (const int slot = stick2_slot(name); slot >= 0) {
    input_right_stick_key_set(slot, on ? 1 : 0);
  } else if (starts_with(name, "gp-") && script_action_index(name + 3) >= 0) {
    // A gp- name and the plain name reach the same action index, but under different first
    // arguments, 1 and 2.
    input_pad_button_set(1, script_action_index(name + 3), on ? 1 : 0);
  } else if (const int action = script_action_index(name); action >= 0) {
    input_pad_button_set(2, action, on ? 1 : 0);
  } else if (std::strcmp(name, "ff") == 0) {
    tweak_fast_forward_set(on);
  } else if (std::strcmp(name, "run") == 0) {
    tweak_run_hold_set(4, on);
  } else if (std::strcmp(name, "back") == 0) {
    // Back acts once on the press; its release does nothing.
    if (on) java_back_key();
  }
}

// ---- The goto walker ---------------------------------------------------------------------

void script_goto_start(int x, int y, int l) {
  // Must come before the reset, which forgets the held key of an earlier goto.
  walker_release();
  g_walker = Walker{};
  g_walker.active = true;
  g_walker.target_x = x;
  g_walker.target_y = y;
  g_walker.map_changes = script_trace_map_changes();
  const ScriptPlayerPosition p = script_trace_player();
  log_printf("script: goto (%d, %d) from (%d, %d) at frame %d\n", x, y, p.x, p.y, l);
}

void script_goto_end(const char* reason, int l) {
  // The target stays in g_walker after the end, and the log line below still reads it.
  walker_release();
  g_walker.active = false;
  const ScriptPlayerPosition p = script_trace_player();
  log_printf("script: goto (%d, %d) %s at (%d, %d), frame %d\n", g_walker.target_x, g_walker.target_y, reason, p.x, p.y,
             l);
  if (script_tag_count() > 0) script_tag_report("goto");
}

bool script_goto_active() { return g_walker.active; }

// Meant to run once per frame, since each call without movement counts as one still frame.
void script_goto_step(int l) {
  Walker& w = g_walker;
  if (!w.active) return;
  const ScriptPlayerPosition p = script_trace_player();
  // Outside the field scene, or with no player position, the goto pauses rather than ends: the key
  // is let go and walking resumes later.
  if (padui_game_scene() != kFieldScene || p.x < 0) {
    walker_release();
    w.still = 0;
    return;
  }
  // Checked before the target, because the same coordinates on another map must not count as
  // reached.
  if (script_trace_map_changes() != w.map_changes) {
    script_goto_end("ended by a map change", l);
    return;
  }
  if (p.x == w.target_x && p.y == w.target_y) {
    script_goto_end("reached", l);
    return;
  }
  if (p.x == w.last_x && p.y == w.last_y) {
    if (w.still++ > kStillLimit) {
      // Changing axis is pointless if the other one already matches the target. Walking vertically
      // with x aligned, for example, a stuck walker is blocked at once.
      const bool other_aligned = w.vertical ? p.x == w.target_x : p.y == w.target_y;
      if (other_aligned || w.switched) {
        script_goto_end("blocked", l);
        return;
      }
      w.vertical = !w.vertical;
      w.still = 0;
      w.switched = true;
    }
  } else {
    // Any movement gives the walker a fresh still count and a new right to change axis.
    w.still = 0;
    w.switched = false;
    w.last_x = p.x;
    w.last_y = p.y;
  }
  // An aligned axis gives way to the other one.
  if (!w.vertical && p.x == w.target_x)
    w.vertical = true;
  else if (w.vertical && p.y == w.target_y)
    w.vertical = false;
  // The chosen axis is never aligned here, since both aligned would have ended as reached. From
  // (5, 3) to (8, 1), horizontal first gives right, then up once x is 8.
  const int direction = w.vertical ? (w.target_y >= p.y ? kDown : kUp) : (w.target_x >= p.x ? kRight : kLeft);
  // The key stays down across frames and changes only with the direction. The old one is released
  // first, so two directions are never held together.
  if (direction != w.held) {
    walker_release();
    script_key_press(input_script_action_name(direction), 1);
    w.held = direction;
  }
}

// ---- Random numbers ------------------------------------------------------------------------

bool script_rand_override(GuestContext* ctx, uint32_t* out, int32_t*) {
  uint32_t n = 0;
  // Calls of rand from anywhere else are declined and don't advance the fixed seed.
  if (!rand_argument(ctx, &n)) return false;
  if (g_rand.fixed) {
    // Wraps modulo 2^32 by design of unsigned arithmetic. From seed 1 it becomes 1103527590, whose
    // upper bits give 16838, so Rand(101) returns 72. The seed moves on even for n below 2, where
    // the result is 0 and the division is avoided.
    g_rand.seed = g_rand.seed * 1103515245u + 12345u;
    *out = n < 2 ? 0 : ((g_rand.seed >> 16) & 0x7fffu) % n;
    g_rand.calls += 1;
    if (g_rand.log) log_printf("rand-fixed %u: Rand(%u) -> %u frame %d\n", g_rand.calls, n, *out, guest_frame_count);
    // The fixed mode answers every recognised call, so force-back and force-rand have no effect
    // while it is on.
    return true;
  }
  return force_back(n, out) || force_rand(n, out);
}

void script_rand_fixed_enable() {
  g_rand.fixed = true;
  // Read once here; changing the variable later has no effect.
  g_rand.log = std::getenv("TRX_RAND_LOG") != nullptr;
  libc_set_rand_hook(script_rand_override);
}

void script_force_back_set(int32_t frame, int tag) {
  g_rand.back_on = true;
  g_rand.back_frame = frame;
  g_rand.back_tag = tag;
  // Setting the mode again allows two more forced results.
  g_rand.back_forced = 0;
}

void script_force_rand_set(int32_t frame, int32_t max_sequences, int tag) {
  g_rand.rand_on = true;
  g_rand.rand_frame = frame;
  g_rand.rand_tag = tag;
  g_rand.rand_sequences = max_sequences;
  // rand_last needs no reset, because the gap is checked only after step 0. A max_sequences of 0
  // or less forces nothing.
  g_rand.rand_step = 0;
  g_rand.rand_sequence = 0;
}

// Restores the seed to 1 and removes the rand hook, but leaves the key handler in place.
void script_input_reset_for_tests() {
  g_walker = Walker{};
  g_rand = RandOverride{};
  libc_set_rand_hook(nullptr);
}

/*
 * Keeps the last two snapshots of the field's positions and overwrites the live words with values
 * between them for drawing. A game frame starts with interp_restore_step, which clears the stepped
 * flag; interp_step_timer sets it when logic runs, and interp_blend then takes a new snapshot.
 * Each overwritten word goes into a list with its real value, which interp_restore writes back
 * before logic reads it.
 */
#include "enhance/interp.h"

#include <cstdlib>
#include <cstring>

#include "runtime/log.h"

namespace {

InterpState g_interp;
int64_t (*g_clock)() = nullptr;

// Without a clock the time stays 0, so last_step_ns also stays 0 and the average never moves.
int64_t now_ns() { return g_clock != nullptr ? g_clock() : 0; }

// Where value i lives: character i / 3's field, then the layers'.
int32_t* place_of(int i, int32_t* characters, int32_t* layers) {
  uint8_t* base = nullptr;
  if (i < 3 * kInterpCharas) {
    // Value 4 is character 1's second word: 200 + 0x54 = byte 284.
    base = reinterpret_cast<uint8_t*>(characters) + (i / 3) * kInterpCharaSize + kInterpCharaOffsets[i % 3];
  } else {
    if (layers == nullptr) return nullptr;
    const int k = i - 3 * kInterpCharas;
    base = reinterpret_cast<uint8_t*>(layers) + (k / 4) * kInterpLayerSize + kInterpLayerOffsets[k % 4];
  }
  return reinterpret_cast<int32_t*>(base);
}

void snapshot(int32_t* out, int32_t* characters, int32_t* layers) {
  for (int i = 0; i < kInterpValues; ++i) {
    const int32_t* p = place_of(i, characters, layers);
    out[i] = p != nullptr ? *p : 0;
  }
}

void read_override() {
  InterpState& s = g_interp;
  if (s.override_ != -2) return;
  const char* v = std::getenv("TRX_MOTION_SMOOTH");
  if (v == nullptr || v[0] == '\0') {
    s.override_ = -1;
    return;
  }
  s.override_ = v[0] == '0' ? 0 : 1;
  log_printf("motion smoothing: %s (TRX_MOTION_SMOOTH)\n", s.override_ != 0 ? "on" : "off");
}

}  // namespace

const InterpState& interp_state() { return g_interp; }

void interp_env_init() {
  InterpState& s = g_interp;
  const char* log = std::getenv("TRX_INTERP_LOG");
  s.log = log != nullptr && log[0] != '0';
  read_override();
  if (s.override_ >= 0) s.enabled = s.override_ != 0;
}

void interp_enable(int setting) {
  InterpState& s = g_interp;
  // Read here too, so the override wins even when the setting arrives before interp_env_init.
  read_override();
  if (s.override_ >= 0) return;
  const bool on = setting != 0;
  if (on == s.enabled) return;
  log_printf("motion smoothing: %s\n", on ? "on" : "off");
  s.enabled = on;
}

void interp_frame() { interp_restore(); }

void interp_restore() {
  InterpState& s = g_interp;
  for (int i = s.list_count - 1; i >= 0; --i) *s.list[i].place = s.list[i].value;
  s.list_count = 0;
}

void interp_restore_step() {
  interp_restore();
  ++g_interp.restores;
  g_interp.stepped = false;
}

void interp_step_timer() {
  InterpState& s = g_interp;
  const int64_t now = now_ns();
  if (s.last_step_ns != 0) {
    const int64_t interval = now - s.last_step_ns;
    // An interval of 16666667 against an average of 33333333 gives 29166666; a long pause is
    // skipped but still moves last_step_ns.
    if (interval > kInterpMinInterval && interval < kInterpMaxInterval)
      s.average_ns = (interval + 3 * s.average_ns) / 4;
  }
  s.last_step_ns = now;
  s.stepped = true;
  ++s.steps;
}

void interp_history_reset() {
  // The next blend captures afresh even without a step, and nothing is blended until a later step
  // supplies the second snapshot.
  g_interp.history = 0;
  if (g_interp.log) log_printf("interp: r%d LoadMap (history reset)\n", static_cast<int>(g_interp.restores));
}

int interp_blend(const void* field, int32_t* characters, int32_t* layers) {
  InterpState& s = g_interp;
  // Values an earlier blend of this frame wrote go back first: the capture
  // reads real values and the list never holds a place twice.
  if (s.list_count != 0) interp_restore();
  // 1. Capture.
  if (field == s.captured_field && s.restores == s.captured_restores + 1) {
    // A frame without a step keeps both snapshots and only a advances.
    if (s.history == 0 || s.stepped) {
      if (s.history >= 1) {
        std::memcpy(s.previous, s.current, sizeof s.current);
        s.history = 2;
      } else {
        s.history = 1;
      }
      snapshot(s.current, characters, layers);
    }
  } else {
    // Another field, or a gap in the game frames, makes the old snapshot useless as a starting
    // point.
    snapshot(s.current, characters, layers);
    s.history = 1;
  }
  s.captured_field = field;
  s.captured_restores = s.restores;

  // 2. How far the frame lies between the steps.
  const int64_t now = now_ns();
  // From 1 upwards the real values stay in place, so positions never run past the last step.
  double a = s.average_ns > 0 ? static_cast<double>(now - s.last_step_ns) / static_cast<double>(s.average_ns) : 1.0;
  if (a < 0) a = 0;

  // 3. Blend.
  int blended = 0, snapped = 0;
  if (s.enabled && g_clock != nullptr && s.history == 2 && a < 1) {
    for (int i = 0; i < kInterpValues; ++i) {
      const int32_t p = s.previous[i], c = s.current[i];
      if (p == c) continue;
      // 64 bits, since the difference of two int32_t values can overflow 32.
      const int64_t d = int64_t{c} - p;
      if (d > kInterpSnapDistance || d < -kInterpSnapDistance) {
        ++snapped;
        continue;
      }
      int32_t* place = place_of(i, characters, layers);
      // A word changed since its capture keeps its new value.
      if (place == nullptr || *place != c) continue;
      // Half a unit is added in the direction of travel before the cast truncates: 10 to 20 at a =
      // 0.25 gives 13.
      const double v = static_cast<double>(d) * a + p + (p < c ? 0.5 : -0.5);
      const int32_t w = static_cast<int32_t>(v);
      if (w == c) continue;
      // Each value adds at most one entry to a list emptied above, so kInterpValues slots suffice.
      s.list[s.list_count++] = {place, c};
      *place = w;
      ++blended;
    }
  }

  // 4. The log.
  if (s.log)
    log_printf("interp: r%d step %d a %.3f blended %d snapped %d L0 %d,%d t %.2f\n", static_cast<int>(s.restores),
               s.stepped ? 1 : 0, a, blended, snapped, s.current[3 * kInterpCharas + 2],
               s.current[3 * kInterpCharas + 3], static_cast<double>(now) / 1e6);
  return blended;
}

uint32_t interp_restore_count() { return g_interp.restores; }

void interp_clock_set(int64_t (*clock_ns)()) { g_clock = clock_ns; }

// The override returns to -2, so the environment is read again.
void interp_reset_for_tests() { g_interp = InterpState{}; }

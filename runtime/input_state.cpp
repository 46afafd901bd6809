/*
 * Keeps one global input state and turns button presses, stick positions and trigger values into
 * held actions, fresh-press counts and a walk direction. Calls that touch the walk also refresh
 * its active flag, which a hook switch mirrors. The left stick feeds two paths at once: a
 * simulated d-pad that goes back through the button setter as source 3, and the walk's own vector.
 * Walk queries compute that vector afresh, from held keys first and the stick only when there are
 * none, and store nothing but the last logged pair. Nothing is locked, so the calls must stay on
 * one thread.
 */
#include "runtime/input_state.h"

#include <cmath>

#include "runtime/hook_switches.h"
#include "runtime/input_seams.h"
#include "runtime/log.h"

namespace {

constexpr float kDpadEngage = 0.5f;
constexpr float kDpadHold = 0.35f;
constexpr int32_t kTriggerPress = 19660;
constexpr int32_t kTriggerHold = 9830;
constexpr uint64_t kSecondPressMs = 2000;
// The two squares add up to 1, so a diagonal of keys keeps unit length, and 40 rather than 45
// degrees leaves it inside the later key's direction band.
constexpr float kCos40 = 0.76604444f;
constexpr float kSin40 = 0.64278764f;
constexpr float kWalkFullStick = 0.6f;
constexpr float kRadToDeg = 57.2957795f;

enum : int { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

struct PadSlot {
  bool active;
  int32_t id;
  float x, y;
  bool trigger[2];
};

constexpr int kRememberedPads = 8;

struct State {
  PadState pad;
  InputWalkState walk;
  PadSlot slots[kPadSlotCount];
  bool virtual_pads_only;
  int32_t refused_ids[kRememberedPads];
  int32_t refused_count;
  uint64_t first_press_ms;  // 0 none
};

// Action 0 is up, so "none" has to be -1; zero filling alone would leave up as the held stick
// direction.
State initial_state() {
  State s{};
  s.pad.stick_direction = -1;
  s.walk.logged[0] = s.walk.logged[1] = -1;
  s.walk.dead_zone = 0.25f;
  return s;
}

State g = initial_state();

uint32_t any_held() { return g.pad.held[0] | g.pad.held[1] | g.pad.held[2] | g.pad.held[3]; }
uint32_t walk_keys() { return g.walk.keys[0] | g.walk.keys[1] | g.walk.keys[2]; }
float stick_length() { return std::sqrt(g.walk.stick[0] * g.walk.stick[0] + g.walk.stick[1] * g.walk.stick[1]); }

// Must run after a change to the keys or the stick, since the flag and the switch are stored, not
// derived on read. Forgetting the logged pair when the walk ends makes the next walk log its line
// even in the same direction.
void walk_update_active() {
  g.walk.active = walk_keys() != 0 || stick_length() >= g.walk.dead_zone ? 1 : 0;
  // The slide pad's sites ask the walk only while there is one.
  guest_hook_switch_set(kHookSwitchSlidePad, g.walk.active != 0);
  if (g.walk.active == 0) g.walk.logged[0] = g.walk.logged[1] = -1;
}

void walk_key_set(int source, int direction, bool down) {
  const uint32_t bit = 1u << direction;
  if (down) {
    // Numbered only while no source holds the direction, before the bit is set; a second source
    // joining a held key thus cannot make it count as the later one.
    if ((walk_keys() & bit) == 0) g.walk.order[direction] = ++g.walk.sequence;
    g.walk.keys[source] |= bit;
  } else {
    g.walk.keys[source] &= ~bit;
  }
  walk_update_active();
}

// The slot of a pad: its active slot, else the first free one (cleared),
// else the first slot, shared.
PadSlot& slot_for(int32_t id) {
  for (PadSlot& s : g.slots)
    if (s.active && s.id == id) return s;
  for (PadSlot& s : g.slots) {
    if (!s.active) {
      s = PadSlot{true, id, 0.0f, 0.0f, {false, false}};
      return s;
    }
  }
  return g.slots[0];
}

bool trigger_held_anywhere(int trigger) {
  for (const PadSlot& s : g.slots)
    if (s.active && s.trigger[trigger]) return true;
  return false;
}

InputWalkVector walk_compute() {
  InputWalkVector w{false, 0.0f, 0.0f, 0.0f, 0};
  const uint32_t keys = walk_keys();
  if (keys != 0) {
    const bool up = keys & 1, down = keys & 2, left = keys & 4, right = keys & 8;
    const int32_t* order = g.walk.order;
    int vertical = -1, horizontal = -1;
    if (up && (!down || order[kUp] >= order[kDown]))
      vertical = kUp;
    else if (down)
      vertical = kDown;
    if (right && (!left || order[kLeft] < order[kRight]))
      horizontal = kRight;
    else if (left)
      horizontal = kLeft;
    w.x = horizontal == kLeft ? -1.0f : horizontal == kRight ? 1.0f : 0.0f;
    w.y = vertical == kUp ? -1.0f : vertical == kDown ? 1.0f : 0.0f;
    if (vertical >= 0 && horizontal >= 0) {
      // The key pressed later takes the larger share.
      const bool vertical_later = order[vertical] > order[horizontal];
      // Left (order 1) then up (order 2) gives x -0.643, y -0.766, an angle of 220 and so the
      // direction up.
      w.x *= vertical_later ? kSin40 : kCos40;
      w.y *= vertical_later ? kCos40 : kSin40;
    }
    if (w.x == 0.0f && w.y == 0.0f) return w;
    w.magnitude = 1.0f;
  } else {
    const float length = stick_length();
    // Negating the comparison also turns away a NaN length, which would slip past a plain
    // less-than test.
    if (!(length >= g.walk.dead_zone) || !std::isfinite(length)) return w;
    w.x = g.walk.stick[0] / length;
    w.y = g.walk.stick[1] / length;
    w.magnitude = length >= kWalkFullStick ? 1.0f : 0.1f;
  }
  w.walking = true;
  // With x first and y pointing down, atan2 gives 0 for down and 90 for right. Rounding goes up:
  // stick (-0.69, 0.7) is at -44.6 degrees, becomes -44 and wraps to 316.
  const int32_t degrees = static_cast<int32_t>(std::ceil(std::atan2(w.x, w.y) * kRadToDeg));
  w.angle = (degrees + 360) % 360;
  return w;
}

int32_t walk_direction(int32_t angle) {
  if (angle < 45 || angle > 315) return 2;
  if (angle < 135) return 8;
  if (angle <= 224) return 1;
  return 4;
}

// The bands reach 25 degrees to both sides of a diagonal and cross the direction borders, so one
// corner can go with either of its two directions: 10 comes with down at 44 and with right at 45.
int32_t walk_corner(int32_t angle) {
  if (angle >= 20 && angle <= 70) return 10;
  if (angle >= 110 && angle <= 160) return 9;
  if (angle >= 200 && angle <= 250) return 5;
  if (angle >= 290 && angle <= 340) return 6;
  return 0;
}

uint32_t direction_key_bit(int32_t direction) {
  switch (direction) {
    case 1:
      return 0x20000;
    case 2:
      return 0x80000;
    case 4:
      return 0x10000;
    case 8:
      return 0x40000;
    default:
      return 0;
  }
}

// Names of the direction bits 1 up, 2 down, 4 left, 8 right and their pairs.
const char* direction_name(int32_t bits) {
  switch (bits) {
    case 1:
      return "up";
    case 2:
      return "down";
    case 4:
      return "left";
    case 8:
      return "right";
    case 5:
      return "up-left";
    case 6:
      return "down-left";
    case 9:
      return "up-right";
    case 10:
      return "down-right";
    default:
      return "none";
  }
}

}  // namespace

PadState& input_pad_state() { return g.pad; }

void input_pad_button_set(int source, int action, int down) {
  if (source < 0 || source >= kPadSourceCount || action < 0 || action >= kPadActionCount) return;
  const uint32_t bit = 1u << action;
  if (down != 0) {
    input_notice_pad(source);
    // Freshness is judged before the bit is set; afterwards the action would look held already. A
    // repeat from the same source still sends the notice but counts no press.
    if ((any_held() & bit) == 0) {
      ++g.pad.presses[action];
      g.pad.hold_frames[action] = 0;
      g.pad.last_source[action] = source;
    }
    g.pad.held[source] |= bit;
  } else {
    g.pad.held[source] &= ~bit;
  }
  // The walk has key sets for three sources only; source 3 reaches it through the stick vector
  // instead.
  if (action <= kRight && source <= 2) {
    // While a modal screen takes the pad actions, presses do not walk;
    // releases still end a walk begun before it opened.
    if (down == 0 || !input_modal_handler_installed()) walk_key_set(source, action, down != 0);
  }
}

void input_stick_dpad_set(float x, float y) {
  g.walk.stick[0] = x;
  g.walk.stick[1] = y;
  walk_update_active();

  const float ax = std::fabs(x), ay = std::fabs(y);
  const int dominant = ay >= ax ? (y >= 0.0f ? kDown : kUp) : (x < 0.0f ? kLeft : kRight);
  const int held = g.pad.stick_direction;
  int next;
  // Once the held axis falls below 0.35 the stick is judged from nothing, which may release it or
  // jump straight to another direction. Until then a new direction must dominate with an axis at
  // 0.5 or more: right holds at (0.4, 0.45) but yields to down at (0.36, 0.5).
  if (held < 0 || (held <= kDown ? ay : ax) < kDpadHold) {
    next = ax < kDpadEngage && ay < kDpadEngage ? -1 : dominant;
  } else {
    next = (ax >= kDpadEngage || ay >= kDpadEngage) && dominant != held ? dominant : held;
  }
  if (next == held) return;
  // Released before the new press, so source 3 holds at most one direction.
  if (held >= 0) input_pad_button_set(3, held, 0);
  g.pad.stick_direction = next;
  if (next >= 0) input_pad_button_set(3, next, 1);
}

void input_right_stick_set(float x, float y) {
  g.pad.right_stick[0] = x < -1.0f ? -1.0f : x;
  g.pad.right_stick[1] = y < -1.0f ? -1.0f : y;
}

void input_right_stick_key_set(int slot, int held) {
  if (slot < 0 || slot > 3) return;
  g.pad.right_stick_keys[slot] = held != 0 ? 1 : 0;
}

// Clears the fields directly, without button calls, so no notices go out. Pad slots, press order,
// dead zone and the remembered first press are kept.
void input_reset() {
  g.pad.right_stick[0] = g.pad.right_stick[1] = 0.0f;
  for (uint32_t& k : g.pad.right_stick_keys) k = 0;
  for (uint32_t& h : g.pad.held) h = 0;
  for (int32_t& p : g.pad.presses) p = 0;
  g.pad.stick_direction = -1;
  for (uint32_t& k : g.walk.keys) k = 0;
  g.walk.stick[0] = g.walk.stick[1] = 0.0f;
  g.walk.active = 0;
  g.walk.logged[0] = g.walk.logged[1] = -1;
  guest_hook_switch_set(kHookSwitchSlidePad, false);
}

void input_pad_stick_axis(int32_t pad_id, int axis, float value, float* out_x, float* out_y) {
  if (pad_id < 0 || axis < 0 || axis > 1) return;
  PadSlot& slot = slot_for(pad_id);
  (axis == 0 ? slot.x : slot.y) = value;
  const PadSlot* best = nullptr;
  float best_length = 0.0f;
  for (const PadSlot& s : g.slots) {
    if (!s.active) continue;
    const float length = s.x * s.x + s.y * s.y;
    if (best == nullptr || length > best_length) {
      best = &s;
      best_length = length;
    }
  }
  if (best == nullptr) return;
  if (out_x != nullptr) *out_x = best->x;
  if (out_y != nullptr) *out_y = best->y;
}

int input_pad_trigger(int32_t pad_id, int trigger, int32_t raw) {
  if (pad_id < 0 || trigger < 0 || trigger > 1) return -1;
  const bool before = trigger_held_anywhere(trigger);
  PadSlot& slot = slot_for(pad_id);
  slot.trigger[trigger] = raw > (slot.trigger[trigger] ? kTriggerHold : kTriggerPress);
  const bool after = trigger_held_anywhere(trigger);
  if (after == before) return -1;
  return after ? 1 : 0;
}

int input_pad_removed(int32_t pad_id) {
  if (pad_id < 0) return 0;
  const bool left = trigger_held_anywhere(0), right = trigger_held_anywhere(1);
  for (PadSlot& s : g.slots) {
    if (s.active && s.id == pad_id) {
      // Only the flag is dropped; stale stick and trigger values are skipped by the readers and
      // cleared when the slot is given out again.
      s.active = false;
      break;
    }
  }
  return (left && !trigger_held_anywhere(0) ? 1 : 0) | (right && !trigger_held_anywhere(1) ? 2 : 0);
}

void input_set_virtual_pads_only(bool on) { g.virtual_pads_only = on; }

int input_gamepad_allowed_pad(int32_t pad_id, bool is_virtual, const char* name) {
  if (!g.virtual_pads_only || is_virtual) return 1;
  for (int32_t i = 0; i < g.refused_count; ++i)
    if (g.refused_ids[i] == pad_id) return 0;
  if (g.refused_count < kRememberedPads) g.refused_ids[g.refused_count++] = pad_id;
  log_printf("gamepad: %s left closed (scripted test run: only virtual pads)\n",
             name != nullptr && *name != '\0' ? name : "a pad");
  return 0;
}

int input_second_press_2s(uint64_t now_ms, int skip) {
  if (skip != 0) return 0;
  // Checking that the clock has not gone back keeps the unsigned subtraction from wrapping.
  if (g.first_press_ms != 0 && now_ms >= g.first_press_ms && now_ms - g.first_press_ms <= kSecondPressMs) {
    g.first_press_ms = 0;
    return 1;
  }
  // Zero marks nothing remembered, so a press at time 0 is stored as 1.
  g.first_press_ms = now_ms != 0 ? now_ms : 1;
  return 0;
}

void input_stick_menu_keys(float x, float y, int keys[4], InputStickKeyFn changed, void* user) {
  if (keys == nullptr) return;
  const float dz = g.walk.dead_zone;
  const float press = dz + 0.25f > 0.6f ? dz + 0.25f : 0.6f;
  const float release = dz + 0.1f;
  const float value[4] = {-y, y, -x, x};
  for (int i = 0; i < 4; ++i) {
    int pressed;
    if (keys[i] == 0 && value[i] > press)
      pressed = 1;
    else if (keys[i] != 0 && !(value[i] > release))
      pressed = 0;
    else
      continue;
    // Stored before the callback, so a handler that reads the array sees the new state.
    keys[i] = pressed;
    if (changed != nullptr) changed(i, pressed, user);
  }
}

float input_stick_deadzone_set(float fraction) {
  // Written as a negation so that NaN lands on 0.05.
  if (!(fraction >= 0.05f))
    fraction = 0.05f;
  else if (fraction > 0.55f)
    fraction = 0.55f;
  g.walk.dead_zone = fraction;
  return fraction;
}

float input_stick_deadzone() { return g.walk.dead_zone; }

uint32_t input_walk_key_bit() {
  const InputWalkVector w = walk_compute();
  return w.walking ? direction_key_bit(walk_direction(w.angle)) : 0;
}

int input_walk_calc_dir(int32_t frame, int32_t* out_direction, int32_t* out_corner, float* out_magnitude) {
  const InputWalkVector w = walk_compute();
  if (!w.walking) return 0;
  const int32_t direction = walk_direction(w.angle);
  const int32_t corner = walk_corner(w.angle);
  // A line is written only on a change. It names the other half of the corner by masking out the
  // direction: corner 5 with direction 1 leaves 4, left.
  if (direction != g.walk.logged[0] || corner != g.walk.logged[1]) {
    log_printf("keys: walk %s (CalcDir %d, key bit %#x, magnitude %.2f, angle %d)%s%s, frame %d\n",
               direction_name(direction), direction, direction_key_bit(direction), w.magnitude, w.angle,
               corner != 0 ? ", corner slide " : "", corner != 0 ? direction_name(corner & ~direction) : "", frame);
    g.walk.logged[0] = direction;
    g.walk.logged[1] = corner;
  }
  if (out_direction != nullptr) *out_direction = direction;
  if (out_corner != nullptr) *out_corner = corner;
  if (out_magnitude != nullptr) *out_magnitude = w.magnitude;
  return 1;
}

InputWalkVector input_walk_vector() { return walk_compute(); }

const InputWalkState& input_walk_state() { return g.walk; }

// Unlike input_reset, this also forgets pad slots, refused ids, dead zone and press order; the
// installed seams stay.
void input_state_reset_for_tests() {
  g = initial_state();
  guest_hook_switch_set(kHookSwitchSlidePad, false);
}
